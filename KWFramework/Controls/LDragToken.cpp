/*
 * Starts a drag as soon as the left button goes down on the token and removes the token when the
 * drag ends. The press is recognised as a change of the left-down bit from clear to set, so
 * holding the button does not set the drag up again.
 */
#include "KWFramework/Controls/LDragToken.h"

#include "KWFramework/ControlBase/LConditionsParam.h"

namespace KW {

LDragToken::LDragToken(const RCPtr<LControl>& parent, const WideString& name) : LControl(parent, name) {}

LDragToken::~LDragToken() = default;

KWRESULT LDragToken::OnCreated()
{
    SetNotFocusable(true);
    SetVisible(true);
    return 0;
}

void LDragToken::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionsChanged(conditions);
    if (!conditions)
        return;
    // Threshold 0: the control base starts the drag at the press itself.
    if ((conditions->mOldConditions & kConditionLeftDown) == 0 &&
        (conditions->mNewConditions & kConditionLeftDown) != 0) {
        SetDragMode(1, 3);
        SetDragThreshold(0);
    }
}

void LDragToken::EndDrag()
{
    const RCPtr<LControl> hold(this);
    LControl::EndDrag();
    // Closing is left to the parent for later, because the token is still inside its own EndDrag
    // here.
    if (const RCPtr<LControl> parent = GetParent())
        parent->CloseChildLater(hold);
}

} // namespace KW
