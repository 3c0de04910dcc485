/*
 * Makes the buttons among a panel's direct children act as one radio group and reports the choice
 * as an index. Initialize collects and subscribes to the buttons, then switches the first one on.
 * Later value changes reach OnButtonValueChange, which announces the index found by GetSelection.
 */
#include "KWFramework/Controls/LRadioButtonPanel.h"

#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Utilities/Storage/LHolder.h"

namespace KW {

LRadioButtonPanel::LRadioButtonPanel(const RCPtr<LControl>& parent, const WideString& name)
    : LControlLevel(parent, name) {}

LRadioButtonPanel::~LRadioButtonPanel()
{
    mButtons.clear();
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LRadioButtonPanel::Initialize()
{
    const KWRESULT result = LPanel::Initialize();
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    const ChildControlList& children = GetChildren();
    for (std::uint32_t i = 0; i < children.GetCount(); ++i) {
        const RCPtr<LControl>& child = children.GetAt(i, 2);
        RCPtr<LButton> button(dynamic_cast<LButton*>(child.Get()));
        // Other children are skipped, so an index counts buttons only: with a label followed by
        // two buttons, the buttons are 0 and 1.
        if (!button)
            continue;
        button->SetIsRadio(true);
        button->SetAutoValueSet(true);
        mButtons.push_back(button);
        mNotificationHandlerRCPtr->RegisterForNotification(&LRadioButtonPanel::OnButtonValueChange,
                                                           RCPtr<LNotificationDistributor>(button.Get()),
                                                           u"NID_VALUE_CHANGE");
    }
    // While this is set, OnButtonValueChange ignores changes, so the default choice is not
    // announced as a selection.
    mSelectingInitialButton = true;
    if (!mButtons.empty()) {
        const RCPtr<LButton> first = mButtons.front();
        first->SetOn(true);
    }
    mSelectingInitialButton = false;
    (void)result;
    return 0;
}

RCPtr<LButton> LRadioButtonPanel::GetButton(std::uint32_t index) const
{
    return index < mButtons.size() ? mButtons[index] : RCPtr<LButton>();
}

std::uint32_t LRadioButtonPanel::GetSelection() const
{
    for (std::size_t i = 0; i < mButtons.size(); ++i)
        if (mButtons[i]->IsOn())
            return static_cast<std::uint32_t>(i);
    // No button is on, or the panel has none.
    return 0xFFFFFFFFu;
}

NHRESULT LRadioButtonPanel::OnButtonValueChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    if (mSelectingInitialButton)
        return NH_FORWARD_TO_BASE;
    const auto* sender = dynamic_cast<const LButton*>(distributor.Get());
    // A button going off is ignored; only the one going on announces the selection.
    if (sender == nullptr || !sender->IsOn())
        return NH_FORWARD_TO_BASE;
    // Keeps the panel alive while listeners run.
    const RCPtr<LControl> hold(this);
    Notify(u"NID_SELECTION_CHANGE", RCPtr<LRefCountedObject>(new LHolder<unsigned int>(GetSelection())));
    return NH_FORWARD_TO_BASE;
}

} // namespace KW
