/*
 * A panel on top of LPanel whose SetAppSkin tells a null skin, E_INVALIDARG, from a real one,
 * S_OK.
 */
#include "KWFramework/Controls/LAppChildrenPanel.h"

#include "KWFramework/ControlBase/LAppSkin.h"

namespace KW {

LAppChildrenPanel::LAppChildrenPanel(const RCPtr<LControl>& parent, const WideString& name) : LPanel(parent, name) {}

LAppChildrenPanel::~LAppChildrenPanel() = default;

KWRESULT LAppChildrenPanel::SetAppSkin(const RCPtr<LAppSkin>& appSkin) { return appSkin ? S_OK : E_INVALIDARG; }

} // namespace KW
