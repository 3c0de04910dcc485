#pragma once

#include "KWFramework/ControlBase/AppSkinName.h"
#include "KWFramework/Controls/LPanel.h"

namespace KW {

class LAppSkin;
class LApplicationDescriptor;

// The application editor's list of app skins: select, load, add, rename and
// remove skins of the working copy. GUI thread only.
class LAppSkinsPanel : public LPanel {
public:
    LAppSkinsPanel(const RCPtr<LControl>& parent, const WideString& name);

    // Stores the working copy and refills the list, selecting the
    // application's current skin without notifying.
    virtual KWRESULT SetApplicationDescriptor(const RCPtr<LApplicationDescriptor>& description);
    // The selected row, -1 when none.
    std::int32_t GetSelectedIndex() const;
    // The selected row's app skin, null when none.
    RCPtr<LAppSkin> GetSelectedAppSkin() const;
    // The selected row's skin name, an empty name when none.
    const AppSkinName& GetSelectedSkinName() const;
    // Removes one app skin; E_FAIL for an index out of range or the last one.
    KWRESULT RemoveSkin(std::int32_t index);

protected:
    ~LAppSkinsPanel() override;
};

} // namespace KW
