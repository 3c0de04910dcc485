#pragma once

#include "KWFramework/ControlBase/LControl.h"

namespace KW {

// Static text. Never takes the focus; selecting a look can also change the
// text, from the string table's "LABEL.LOOK.<n>" entries. GUI thread only.
class LLabel : public LControl {
public:
    LLabel(const RCPtr<LControl>& parent, const WideString& name);

    KWRESULT SelectLook(std::uint32_t index) override;
    KWRESULT OnCreated() override;
    WideString GetToolTipText() override;
};

} // namespace KW
