#pragma once

#include "KWFramework/Controls/LSplitterBase.h"

namespace KW {

// A horizontal splitter bar, dragged up and down. GUI thread only.
class LSplitterH : public LSplitterBase {
public:
    LSplitterH(const RCPtr<LControl>& parent, const WideString& name);

protected:
    ~LSplitterH() override = default;
};

} // namespace KW
