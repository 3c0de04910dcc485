#pragma once

#include "KWFramework/Controls/LSplitterBase.h"

namespace KW {

// A vertical splitter bar, dragged left and right. GUI thread only.
class LSplitterV : public LSplitterBase {
public:
    LSplitterV(const RCPtr<LControl>& parent, const WideString& name);

protected:
    ~LSplitterV() override = default;
};

} // namespace KW
