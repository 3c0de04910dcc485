/*
 * Answers as a list without rows: the selected index is -1, the selected skin null and its name
 * empty, and setting a description or removing a skin gives E_FAIL.
 */
#include "KWFramework/Controls/LAppSkinsPanel.h"

#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"

namespace KW {

LAppSkinsPanel::LAppSkinsPanel(const RCPtr<LControl>& parent, const WideString& name) : LPanel(parent, name) {}

LAppSkinsPanel::~LAppSkinsPanel() = default;

KWRESULT LAppSkinsPanel::SetApplicationDescriptor(const RCPtr<LApplicationDescriptor>&) { return E_FAIL; }

std::int32_t LAppSkinsPanel::GetSelectedIndex() const { return -1; }

RCPtr<LAppSkin> LAppSkinsPanel::GetSelectedAppSkin() const { return nullptr; }

const AppSkinName& LAppSkinsPanel::GetSelectedSkinName() const
{
    // Static because a reference to it is returned.
    static const AppSkinName empty;
    return empty;
}

KWRESULT LAppSkinsPanel::RemoveSkin(std::int32_t) { return E_FAIL; }

} // namespace KW
