/*
 * Keeps a row of buttons and a set of pages in step, joined by name. Clicks, index selections and
 * skin changes all lead to SelectTab, which asks receivers for consent, hides the other pages,
 * stores the name, sets the buttons and then shows and announces the new page. Only mSelectedName
 * is stored as the selection; index and page are looked up from it on each request, so they follow
 * changes in the holders. Initialize must find the holders and select a tab before clicks are
 * connected.
 */
#include "KWFramework/Controls/LTabControl.h"

#include "KWFramework/ControlBase/LConditionsParam.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LTabBecomingUnselectedParams.h"

namespace KW {

namespace {

// The getters return references, so a missing control needs a null pointer that outlives the call.
const RCPtr<LControl>& NoControl()
{
    static const RCPtr<LControl> none;
    return none;
}

} // namespace

LTabControl::LTabControl(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LTabControl::~LTabControl()
{
    mSelectedName = WideString();
    mButtonHolderRCPtr = nullptr;
    mPageHolderRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

std::uint32_t LTabControl::GetTabCount() const
{
    return mButtonHolderRCPtr ? mButtonHolderRCPtr->GetChildren().GetCount() : 0;
}

std::int32_t LTabControl::FindTab(const WideString& name) const
{
    if (!mButtonHolderRCPtr)
        return -1;
    const ChildControlList& buttons = mButtonHolderRCPtr->GetChildren();
    // Counting down lets the last of several equal names win, and the test before the decrement
    // makes an empty holder skip the loop although i is unsigned.
    for (std::uint32_t i = buttons.GetCount(); i-- > 0;) {
        if (buttons.GetAt(i)->GetName() == name)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

WideString LTabControl::GetTabName(std::uint32_t index) const
{
    if (!mButtonHolderRCPtr)
        return WideString();
    return mButtonHolderRCPtr->GetChildren().GetAt(index)->GetName();
}

std::int32_t LTabControl::GetSelectedIndex() const
{
    return FindTab(mSelectedName);
}

const RCPtr<LControl>& LTabControl::GetSelectedPage()
{
    // By name: the pages need not lie in the buttons' order, and a page the
    // skin defers is added after the others.
    return GetPage(mSelectedName);
}

const WideString& LTabControl::GetSelectedName() const
{
    return mSelectedName;
}

const RCPtr<LControl>& LTabControl::GetPage(const WideString& name)
{
    // The name is checked against the buttons first, because GetOrCreateChild should not be asked
    // for a page that has no tab.
    if (FindTab(name) < 0 || !mPageHolderRCPtr)
        return NoControl();
    return mPageHolderRCPtr->GetOrCreateChild(name);
}

const RCPtr<LControl>& LTabControl::GetPageAt(std::uint32_t index)
{
    return GetPage(GetTabName(index));
}

const RCPtr<LControl>& LTabControl::GetTabButton(const WideString& name) const
{
    const std::int32_t index = FindTab(name);
    if (index < 0)
        return NoControl();
    return mButtonHolderRCPtr->GetChildren().GetAt(static_cast<std::uint32_t>(index));
}

const RCPtr<LControl>& LTabControl::GetTabButtonAt(std::uint32_t index) const
{
    if (!mButtonHolderRCPtr || index >= GetTabCount())
        return NoControl();
    return mButtonHolderRCPtr->GetChildren().GetAt(index);
}

KWRESULT LTabControl::SelectTabAt(std::int32_t index)
{
    if (!mButtonHolderRCPtr || index < 0 || static_cast<std::uint32_t>(index) >= GetTabCount())
        return E_FAIL;
    // The reference keeps the button alive, and its name is copied below, so the selection does
    // not depend on the button surviving the notifications.
    const RCPtr<LControl> button = mButtonHolderRCPtr->GetChildren().GetAt(static_cast<std::uint32_t>(index), 2);
    if (dynamic_cast<LButton*>(button.Get()) == nullptr)
        return E_FAIL;
    return SelectTab(WideString(button->GetName()));
}

KWRESULT LTabControl::SelectTab(const WideString& name)
{
    if (!mButtonHolderRCPtr || !mPageHolderRCPtr)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    // The name may be one that the receivers below change.
    const WideString wanted = name;
    const std::int32_t previous = GetSelectedIndex();
    const std::int32_t next = FindTab(wanted);
    if (next < 0)
        return E_FAIL;
    // The first selection has no previous tab and selecting the current tab again changes nothing,
    // so neither asks the receivers.
    if (previous >= 0 && previous != next) {
        const RCPtr<LTabBecomingUnselectedParams> change(new LTabBecomingUnselectedParams(previous, next));
        Notify(u"NID_TAB_BECOMING_UNSELECTED", RCPtr<LRefCountedObject>(change.Get()));
        // A changed index starts the selection over through SelectTabAt. An index such as -1 ends
        // there with E_FAIL, before any page has been hidden or the name stored.
        if (change->newIndex != next)
            return SelectTabAt(change->newIndex);
    }
    // Pages the skin defers are not made only to be hidden.
    const RCPtr<LControl> pages = mPageHolderRCPtr;
    for (std::uint32_t i = GetTabCount(); i-- > 0;) {
        if (static_cast<std::int32_t>(i) == next)
            continue;
        if (const RCPtr<LControl> page = pages->GetChild(GetTabName(i)))
            page->SetVisible(false);
    }
    // The name is stored before the hook and the final notification, so code called from them
    // already sees the new selection. The old pages are hidden by then, and the new one is shown
    // only after the buttons are set.
    mSelectedName = wanted;
    ShowSelectedButton(next);
    OnTabSelected(next);
    if (const RCPtr<LControl> page = GetPageAt(static_cast<std::uint32_t>(next)))
        page->SetVisible(true);
    Notify(u"NID_TAB_SELECTED", RCPtr<LRefCountedObject>(GetSelectedPage().Get()));
    return 0;
}

void LTabControl::OnTabSelected(std::int32_t) {}

void LTabControl::ShowSelectedButton(std::int32_t selected)
{
    auto turn = [&](std::uint32_t index, bool on) {
        const RCPtr<LControl> child = GetTabButtonAt(index);
        if (auto* button = dynamic_cast<LButton*>(child.Get()))
            button->SetValue(on ? 1.0 : 0.0);
    };
    // The selected one first: a radio button turns its siblings off itself.
    if (selected >= 0)
        turn(static_cast<std::uint32_t>(selected), true);
    // The count is read on each pass and turn checks the index again, so a row that shrinks while
    // buttons change value is not read past its end.
    for (std::uint32_t i = 0; i < GetTabCount(); ++i)
        if (static_cast<std::int32_t>(i) != selected)
            turn(i, false);
}

NHRESULT LTabControl::OnTabButtonClick(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    const RCPtr<LControl> button(dynamic_cast<LControl*>(distributor.Get()));
    if (!button)
        return 1;
    const RCPtr<LControl> hold(this);
    const WideString name = button->GetName();
    // Gives -1 when the button's name is no longer a tab; the click is then not announced and
    // SelectTab fails without effect.
    const std::int32_t clicked = FindTab(name);
    if (clicked >= 0)
        Notify(u"NID_TAB_BUTTON_CLICKED", RCPtr<LRefCountedObject>(button.Get()));
    SelectTab(name);
    // Reads the selection back instead of trusting the request. If tab 0 is selected, 2 is clicked
    // and a receiver writes -1, current is 0, so button 2 is turned off and page 0 gets the focus.
    const std::int32_t current = GetSelectedIndex();
    if (current >= 0) {
        // A redirected or refused change: the row shows the tab really
        // selected.
        if (current != clicked)
            ShowSelectedButton(current);
        if (const RCPtr<LControl> page = GetPageAt(static_cast<std::uint32_t>(current)))
            page->SetFocus(true);
    }
    return 1;
}

void LTabControl::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    const std::uint32_t oldWord = conditions ? conditions->mOldConditions : 0;
    const std::uint32_t newWord = conditions ? conditions->mNewConditions : GetConditions();
    // Acts only when the control turns visible as a parentless one with a root window; the
    // selected page then takes the focus.
    if ((newWord & kConditionVisible) != 0 && (oldWord & kConditionVisible) == 0 && !mParentRCPtr &&
        mRootWindowRCPtr) {
        const std::int32_t selected = GetSelectedIndex();
        if (selected >= 0) {
            if (const RCPtr<LControl> page = GetPageAt(static_cast<std::uint32_t>(selected)))
                page->SetFocus(true);
        }
    }
    LPanel::OnConditionsChanged(conditions);
}

KWRESULT LTabControl::SetDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    const KWRESULT result = LPanel::SetDescriptor(descriptor);
    if (mCreated) {
        // A new skin may bring new holders; the selection follows by name.
        mButtonHolderRCPtr = GetChild(u"buttonHolder");
        mPageHolderRCPtr = GetChild(u"pageHolder");
        // The stored name is unchanged, so a tab found again counts as its own predecessor: no
        // receiver can refuse, yet its page is shown and NID_TAB_SELECTED sent. If the new skin
        // lacks the name, the failure does not alter the returned result.
        SelectTab(mSelectedName);
    }
    return result;
}

KWRESULT LTabControl::Initialize()
{
    if (LPanel::Initialize() < 0)
        return E_FAIL;
    mButtonHolderRCPtr = GetChild(u"buttonHolder");
    mPageHolderRCPtr = GetChild(u"pageHolder");
    // Success here proves that both holders exist, which the loop below relies on when it uses the
    // button holder unchecked. On failure the handler is not created.
    const KWRESULT result = SelectTabAt(0);
    if (result < 0)
        return result;
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    const RCPtr<LControl> buttons = mButtonHolderRCPtr;
    for (std::uint32_t i = 0; i < buttons->GetChildren().GetCount(); ++i) {
        const RCPtr<LControl> button = buttons->GetChildren().GetAt(i);
        // Children of the holder that are not buttons get no click handler, just as SelectTabAt
        // refuses them.
        if (dynamic_cast<LButton*>(button.Get()) == nullptr)
            continue;
        mNotificationHandlerRCPtr->RegisterForNotification(&LTabControl::OnTabButtonClick,
                                                           RCPtr<LNotificationDistributor>(button.Get()),
                                                           u"NID_LEFT_CLICK");
    }
    return result;
}

} // namespace KW
