#pragma once

#include "KWFramework/Controls/LPanel.h"

namespace KW {

class LAppSkin;

// The application editor's list of the shown app skin's top-level controls:
// add, edit, remove and open their editors. GUI thread only.
class LAppChildrenPanel : public LPanel {
public:
    LAppChildrenPanel(const RCPtr<LControl>& parent, const WideString& name);

    // Stores the skin and refills the list; E_INVALIDARG for null.
    KWRESULT SetAppSkin(const RCPtr<LAppSkin>& appSkin);

protected:
    ~LAppChildrenPanel() override;
};

} // namespace KW
