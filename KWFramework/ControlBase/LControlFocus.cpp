/*
 * Moves the keyboard focus through a tree of controls and routes keys along that tree. mHasFocus
 * marks the control holding the focus and mContainsFocus the ancestors leading to it; SetFocus,
 * ChildGainedFocus and LoseFocus change these flags together, and GetFocusedChild follows them
 * down. KeyInput first announces a key, then previews it, and then either moves the focus for Tab
 * through ProcessKey or tries sibling, root window and application hot keys in that order. In the
 * key methods the result 1 means unhandled and lets the next stage try. The last control in an
 * event's mPath tells a parent where the key came from.
 */
#include "KWFramework/Application/LGlobalHotKeyManager.h"
#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LSiblingKeyParam.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/ObjectBase/Throw.h"

#include <algorithm>
#include <climits>

namespace KW {

namespace {

// Gives GetFocusedChild a null pointer it can return by reference; it is never freed, so the
// reference cannot dangle.
const RCPtr<LControl>& NullControlRef()
{
    static const RCPtr<LControl>* const null = new RCPtr<LControl>();
    return *null;
}

bool AcceptsKeys(const LControl& control)
{
    if (!control.IsShowing(true) || !control.GetLayout() || !control.GetLayout()->enabled)
        return false;
    return !control.GetParent() || control.GetParent()->IsEnabled(true);
}

// Shift and Ctrl are not tested here; ProcessKey reads them to choose the direction and the level.
// A key without the key-down bit is not a Tab.
bool IsTab(const KeyCode& key)
{
    return (key.mKey & KeyCode::kEmpty) == 0 && (key.mKey & KeyCode::kKeyDownBit) != 0 && key.GetVirtualKey() == 9;
}

// A cheap filter on the child's own state and the parent's enabled state. It ignores
// mNotFocusable, so callers still have to ask CanTakeOrLeadFocus before giving the child the
// focus.
bool ChildQualifies(const LControl& parent, const LControl& child)
{
    return child.IsShowing(false) && child.GetLayout() && child.GetLayout()->enabled && parent.IsEnabled(true);
}

} // namespace

bool LControl::IsNotFocusable(bool inherit) const
{
    if (!inherit)
        return mNotFocusable;
    // The flag is tested before the scope ends the walk, so a scope's own mark counts while marks
    // above it do not. For a control inside an unmarked scope whose parent is marked, the answer
    // is false.
    for (const LControl* c = this; c != nullptr; c = c->mParentRCPtr.Get()) {
        if (c->mNotFocusable)
            return true;
        if (c->mFocusScope)
            break;
    }
    return false;
}

// Whether the control or one of its descendants can take the focus, for a
// control whose ancestors are all shown and enabled; parentNotFocusable is
// the parent's IsNotFocusable(true). One walk of the subtree: asking each
// child both CanTakeFocus and HasFocusableDescendant would walk a subtree
// twice a level, which a deep window pays for exponentially.
bool LControl::FocusableWithin(bool parentNotFocusable) const
{
    // Returning before the children are visited closes the whole subtree: below a hidden,
    // disabled, empty-sized or marked control nothing is focusable, not even a focus scope.
    if (!mLayoutRCPtr || !mLayoutRCPtr->visible || !mLayoutRCPtr->enabled || mNotFocusable ||
        !(mBounds.width > 0) || !(mBounds.height > 0))
        return false;
    // This control's own mark is known to be false here, so only the inherited one is left, and a
    // focus scope cuts that off.
    const bool notFocusable = !mFocusScope && parentNotFocusable;
    for (std::uint32_t i = mChildren.GetCount(); i-- > 0;)
        if (mChildren.GetAt(i)->FocusableWithin(notFocusable))
            return true;
    return mFocusScope || !parentNotFocusable;
}

// Whether the control may hold the focus or lead it to a descendant: shown,
// enabled, under enabled ancestors and not marked as not focusable.
bool LControl::FocusGateOpen() const
{
    if (!IsShowing(true) || !mLayoutRCPtr || !mLayoutRCPtr->enabled || mNotFocusable)
        return false;
    return !mParentRCPtr || mParentRCPtr->IsEnabled(true);
}

bool LControl::AnyChildFocusable() const
{
    const bool notFocusable = IsNotFocusable(true);
    for (std::uint32_t i = mChildren.GetCount(); i-- > 0;)
        if (mChildren.GetAt(i)->FocusableWithin(notFocusable))
            return true;
    return false;
}

// Whether no ancestor up to the nearest focus scope is marked not focusable.
bool LControl::FocusScopeAllows() const
{
    return !mParentRCPtr || mFocusScope || !mParentRCPtr->IsNotFocusable(true);
}

bool LControl::CanTakeFocus()
{
    // A container with a focusable descendant does not take the focus itself; SetFocus passes it
    // down instead. The gate comes first, so the subtree is walked only when it is open.
    return FocusGateOpen() && !AnyChildFocusable() && FocusScopeAllows();
}

bool LControl::HasFocusableDescendant()
{
    return FocusGateOpen() && AnyChildFocusable();
}

bool LControl::CanTakeOrLeadFocus()
{
    // Gives the same answer as CanTakeFocus() || HasFocusableDescendant(), but walks the subtree
    // at most once.
    return FocusGateOpen() && (AnyChildFocusable() || FocusScopeAllows());
}

KWRESULT LControl::SetFocus(bool forward)
{
    const RCPtr<LControl> hold(this);
    const RCPtr<LRootWindow> root = GetRootWindow();
    // The present holder is asked before any flag changes, so a refusal leaves the focus state as
    // it was.
    if (!mHasFocus && root) {
        const RCPtr<LControl>& focused = root->GetFocusedControl();
        if (focused && focused.Get() != this && !focused->CanReleaseFocus())
            return E_FAIL;
    }
    const bool canTake = CanTakeFocus();
    if (mHasFocus && canTake)
        return 0;
    if (HasFocusableDescendant()) {
        // When the focus is already somewhere below, the child on that path is preferred. With
        // children A, B and C and the focus in B, focusing the parent stays in B. A first or last
        // child is chosen only if B can no longer take or lead it.
        if (mContainsFocus) {
            const RCPtr<LControl> child = GetFocusedChild();
            if (!child)
                return E_FAIL;
            if (child->CanTakeOrLeadFocus())
                return child->SetFocus(forward);
        }
        // Moving backward enters at the last child, and the recursion repeats that choice at each
        // level below.
        const RCPtr<LControl> target = forward ? GetFirstFocusableChild() : GetLastFocusableChild();
        return target ? target->SetFocus(forward) : E_FAIL;
    }
    if (canTake) {
        mHasFocus = true;
        KWRESULT result = 0;
        // The focus comes up from a descendant. The ancestors are already marked as containing it,
        // so just the path below is cleared and the parent is not told.
        if (mContainsFocus) {
            mContainsFocus = false;
            const RCPtr<LControl> child = GetFocusedChild();
            result = child ? (child->LoseFocus() ? 0 : E_FAIL) : E_FAIL;
        } else if (mParentRCPtr) {
            result = mParentRCPtr->ChildGainedFocus(this);
        }
        // The root window is told after the flags are set, and this happens even when the result
        // above is a failure.
        if (root)
            root->SetFocusedControl(RCPtr<LControl>(this));
        UpdateConditions();
        return result;
    }
    // This control still holds the focus but may not take it any more, and nothing below it can
    // either.
    if (mHasFocus)
        return E_FAIL;
    const RCPtr<LControl> top = GetTopControl();
    if (!top)
        return E_FAIL;
    // The comparison with this keeps the top control from calling itself without end. When the top
    // control is not on the focus path either, the result is 1 and nothing has changed.
    if (top.Get() != this && (top->mHasFocus || top->mContainsFocus))
        return top->SetFocus(true);
    return 1;
}

KWRESULT LControl::ChildGainedFocus(LControl* child)
{
    const RCPtr<LControl> hold(this);
    // The focus moves between two children here. The other child loses it, and the climb stops,
    // because every ancestor is already marked. At most one other child can be on the focus path,
    // so the first one found settles it.
    if (mContainsFocus) {
        for (std::uint32_t i = mChildren.GetCount(); i-- > 0;) {
            const RCPtr<LControl> other = mChildren.GetAt(i);
            if (other.Get() == child || (!other->mHasFocus && !other->mContainsFocus))
                continue;
            return other->LoseFocus() ? 1 : 0;
        }
        return 0;
    }
    mContainsFocus = true;
    bool result = true;
    // If this control held the focus itself, its ancestors are already marked and only its own
    // flag changes hands. Otherwise the mark climbs until it meets an ancestor that held or
    // contained the focus.
    if (mHasFocus)
        mHasFocus = false;
    else if (mParentRCPtr)
        result = mParentRCPtr->ChildGainedFocus(this) >= 0;
    UpdateConditions();
    return result ? 1 : 0;
}

bool LControl::CanReleaseFocus()
{
    return true;
}

bool LControl::LoseFocus()
{
    // Keeps the control alive to the end, should a call below drop its last reference.
    const RCPtr<LControl> hold(this);
    if (mHasFocus) {
        mHasFocus = false;
        UpdateConditions();
        if (const RCPtr<LRootWindow>& root = GetRootWindow())
            root->SaveFocusedControl();
        return true;
    }
    // Not the holder itself, so the marks are cleared on the way down to it. The result is false
    // when no child is on the focus path, as for a control that had no part in the focus.
    mContainsFocus = false;
    const RCPtr<LControl> child = GetFocusedChild();
    const bool result = child ? child->LoseFocus() : false;
    UpdateConditions();
    return result;
}

KWRESULT LControl::RequestFocus(LControl*)
{
    // The request climbs to the first control that no mark bars, so a click on a marked label
    // inside an unmarked panel goes to the panel. The result of SetFocus is dropped: 0 does not
    // tell that the focus moved.
    if (!mNotFocusable && (!mParentRCPtr || mFocusScope || !mParentRCPtr->IsNotFocusable(true))) {
        SetFocus(true);
        return 0;
    }
    if (mParentRCPtr)
        return mParentRCPtr->RequestFocus(this);
    return 0;
}

void LControl::SetNotFocusable(bool notFocusable)
{
    // The sign of tabStop carries the same information as the flag, negative meaning not
    // focusable, and both have to agree. A missing layout counts as agreeing.
    const bool signAgrees = !mLayoutRCPtr || ((mLayoutRCPtr->tabStop < 0) == notFocusable);
    if (mNotFocusable == notFocusable && signAgrees)
        return;
    const RCPtr<LControl> hold(this);
    mNotFocusable = notFocusable;
    // Negating keeps the number: 3 becomes -3 and later 3 again. Zero has no sign to flip, so it
    // becomes -1, and marking the control focusable again gives 1, not 0.
    if (!signAgrees)
        mLayoutRCPtr->tabStop = mLayoutRCPtr->tabStop == 0 ? -1 : -mLayoutRCPtr->tabStop;
    if (mParentRCPtr)
        mParentRCPtr->mChildren.Touch();
    // The parent held the focus for lack of a focusable child. Now that this child can take or
    // lead it, the focus moves down.
    if (mParentRCPtr && mParentRCPtr->mHasFocus && CanTakeOrLeadFocus()) {
        SetFocus(true);
        return;
    }
    // The parent chooses the successor. Its SetFocus finds this control on the focus path, sees
    // that it can no longer take the focus, and goes on to its first focusable child or takes the
    // focus itself.
    if (notFocusable && mHasFocus && mParentRCPtr)
        mParentRCPtr->SetFocus(true);
}

const RCPtr<LControl>& LControl::GetFocusedChild() const
{
    // The direction does not matter, as at most one child is on the focus path. The reference may
    // point into the child list, so callers copy it before doing anything that could change that
    // list.
    for (std::uint32_t i = mChildren.GetCount(); i-- > 0;) {
        const RCPtr<LControl>& child = mChildren.GetAt(i);
        if (child->mHasFocus || child->mContainsFocus)
            return child;
    }
    return NullControlRef();
}

RCPtr<LControl> LControl::GetNextFocusChild(const LControl* child, bool backward)
{
    if (child == nullptr)
        return {};
    const std::int32_t position = mChildren.IndexOf(child, 2);
    if (position < 0)
        return {};
    const auto count = static_cast<std::int32_t>(mChildren.GetCount());
    // With the last step the search is back at the starting child. That one is skipped while there
    // are others, but an only child can be returned as its own successor.
    for (std::int32_t step = 1; step <= count; ++step) {
        // The count is added because a C++ remainder keeps the sign of the dividend: backward from
        // position 0 of 3, -1 % 3 is -1, and -1 + 3 gives 2.
        const std::int32_t index = ((position + (backward ? -step : step)) % count + count) % count;
        const RCPtr<LControl>& candidate = mChildren.GetAt(static_cast<std::uint32_t>(index), 2);
        if (candidate.Get() == child && count > 1)
            continue;
        if (ChildQualifies(*this, *candidate))
            return candidate;
    }
    return {};
}

RCPtr<LControl> LControl::GetFirstFocusableChild()
{
    for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i) {
        const RCPtr<LControl>& child = mChildren.GetAt(i, 2);
        // The cheap filter runs first, so CanTakeOrLeadFocus walks the subtrees of shown and
        // enabled children only.
        if (ChildQualifies(*this, *child) && (child->CanTakeOrLeadFocus()))
            return child;
    }
    return {};
}

RCPtr<LControl> LControl::GetLastFocusableChild()
{
    for (std::uint32_t i = mChildren.GetCount(); i-- > 0;) {
        const RCPtr<LControl>& child = mChildren.GetAt(i, 2);
        if (ChildQualifies(*this, *child) && (child->CanTakeOrLeadFocus()))
            return child;
    }
    return {};
}

// --- Keys ------------------------------------------------------------------------------

KWRESULT LControl::KeyInput(const RCPtr<LKeyParam>& event)
{
    if (!event || !AcceptsKeys(*this))
        return 1;
    const RCPtr<LControl> hold(this);
    const RCPtr<LSiblingKeyParam> sibling = LSiblingKeyParam::Create(event->mKeyCode, hold);
    SendNotification(this, u"NID_SIBLING_KEY", sibling);
    // A listener that recognised the key sets mUnhandled to 0, and then PreviewKey is not called
    // at all.
    if (sibling->mUnhandled == 0 || PreviewKey(event) != 1)
        return 0;
    // The parent's methods read the end of this path as the source of the key, so it has to be
    // added before the key is passed on.
    event->mPath.push_back(hold);
    if (IsTab(event->mKeyCode)) {
        // Answering 0 ends the key here, so no focus move follows.
        if (mWantsTab)
            return 0;
        const RCPtr<LRootWindow> root = GetRootWindow();
        // Marks the root window as moving the focus by key for as long as this block runs. The
        // destructor restores the former value on every return and on an exception, so a nested
        // move does not clear the mark of the outer one.
        struct ByKey {
            LRootWindow* root;
            const bool was;
            explicit ByKey(LRootWindow* r) : root(r), was(r != nullptr && r->IsMovingFocusByKey())
            {
                if (root != nullptr)
                    root->SetMovingFocusByKey(true);
            }
            ~ByKey()
            {
                if (root != nullptr)
                    root->SetMovingFocusByKey(was);
            }
        } byKey(root.Get());
        if (mParentRCPtr)
            return mParentRCPtr->ProcessKey(event);
        if (root)
            return root->MoveFocus(event);
        return 1;
    }
    if (mParentRCPtr)
        return mParentRCPtr->HandleSiblingKey(event);
    KWRESULT result = 1;
    // Reached by a control without a parent, which has no siblings to ask; a child's key gets to
    // the same two hot key stages through HandleSiblingKey.
    if (const RCPtr<LRootWindow>& root = GetRootWindow())
        result = root->GetHotKeys()->ProcessKey(event->mKeyCode);
    if (result == 1) {
        if (const RCPtr<LGlobalHotKeyManager> app = GetApplicationServices().GetGlobalHotKeyManager())
            result = app->ProcessKey(event->mKeyCode);
    }
    return result;
}

KWRESULT LControl::PreviewKey(const RCPtr<LKeyParam>&)
{
    return 1;
}

NHRESULT LControl::OnSiblingKey(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    const LSiblingKeyParam* param = notification ? notification->GetPayloadAs<LSiblingKeyParam>() : nullptr;
    if (param == nullptr || !AcceptsKeys(*this))
        return 1;
    const WideString id = mHotKeys.FindByKeyCode(param->mKeyCode);
    if (!id.IsEmpty()) {
        // mUnhandled is the reply read by KeyInput and PostSiblingKey, which is why the const is
        // cast away. It is set before sending, and the receiver gets the same object, so a change
        // made there is what the sender of the key sees.
        const_cast<LSiblingKeyParam*>(param)->mUnhandled = 0;
        SendNotification(this, id.GetText(), RCPtr<LRefCountedObject>(const_cast<LSiblingKeyParam*>(param)));
    }
    return 1;
}

KWRESULT LControl::PostSiblingKey(const RCPtr<LKeyParam>& event)
{
    if (!event)
        return 1;
    const RCPtr<LNotificationClientPool> pool = FindClientPool(InternNotificationId(u"NID_SIBLING_KEY"));
    // Without listeners the children need not be collected and sorted.
    if (!pool || pool->GetCount() == 0)
        return 1;
    std::vector<RCPtr<LControl>> clients;
    for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i) {
        const RCPtr<LControl>& child = mChildren.GetAt(i);
        if (pool->FindClient(child.Get()) >= 0)
            clients.push_back(child);
    }
    if (clients.empty())
        return 1;
    std::vector<RCPtr<LControl>> current;
    if (!event->mPath.empty())
        current.push_back(event->mPath.back());
    std::vector<RCPtr<LControl>> ordered;
    SortByTabOrder(current, clients, ordered);
    const RCPtr<LControl> source = event->mPath.empty() ? RCPtr<LControl>() : event->mPath.back();
    const RCPtr<LSiblingKeyParam> param = LSiblingKeyParam::Create(event->mKeyCode, source);
    const RCPtr<LNotification> notification = LNotification::Create(u"NID_SIBLING_KEY", param);
    const RCPtr<LNotificationDistributor> self(this);
    // Runs backward, nearest predecessor first. With five focusable children and the source at 2,
    // the sorted order is 3, 4, 0, 1, 2, so the visit goes 1, 0, 4, 3. The source itself is
    // skipped, since KeyInput has already notified it. One parameter object serves all of them,
    // and the first to clear mUnhandled ends the round.
    for (std::size_t i = ordered.size(); i-- > 0;) {
        if (ordered[i].Get() == source.Get())
            continue;
        ordered[i]->ReceiveNotification(self, ConstRCPtr<LNotification>(notification));
        if (param->mUnhandled == 0)
            return 0;
    }
    return 1;
}

KWRESULT LControl::HandleSiblingKey(const RCPtr<LKeyParam>& event)
{
    // Only this level's children are asked. An unhandled key then goes straight to the root
    // window's hot keys and does not climb through further parents.
    if (PostSiblingKey(event) != 1)
        return 0;
    KWRESULT result = 1;
    if (const RCPtr<LRootWindow>& root = GetRootWindow())
        result = root->GetHotKeys()->ProcessKey(event->mKeyCode);
    if (result == 1) {
        if (const RCPtr<LGlobalHotKeyManager> app = GetApplicationServices().GetGlobalHotKeyManager())
            result = app->ProcessKey(event->mKeyCode);
    }
    return result;
}

KWRESULT LControl::ProcessKey(const RCPtr<LKeyParam>& event)
{
    if (!event)
        return 1;
    const RCPtr<LControl> hold(this);
    const bool backward = (event->mKeyCode.mKey & KeyCode::kShiftBit) != 0;
    // Passes the move one level up with a new event. Its path holds just this control, so the
    // parent starts searching from here, and only the direction is taken over from the old key.
    auto handUp = [&]() -> KWRESULT {
        KeyCode key;
        key.mKey = backward ? 0x2000009 : 9;
        const RCPtr<LKeyParam> up = LKeyParam::Create(key, false);
        up->mPath.push_back(hold);
        if (mParentRCPtr)
            return mParentRCPtr->ProcessKey(up);
        if (const RCPtr<LRootWindow>& root = GetRootWindow())
            return root->MoveFocus(up);
        return 1;
    };
    // With Ctrl the children of this control are not searched, so the focus leaves this container
    // at once.
    if ((event->mKeyCode.mKey & KeyCode::kCtrlBit) != 0)
        return handUp();
    RCPtr<LControl> from = event->mPath.empty() ? RCPtr<LControl>() : event->mPath.back();
    if (from && from->mParentRCPtr.Get() != this) {
        // The path's last control is a descendant: use the child it lies in.
        LControl* c = from.Get();
        // Climbs to the direct child that contains the source. If the source does not lie below
        // this control, the result is null and no candidate is found.
        while (c != nullptr && c->mParentRCPtr.Get() != this)
            c = c->mParentRCPtr.Get();
        from = c;
    }
    RCPtr<LControl> candidate = GetNextFocusChild(from.Get(), backward);
    while (candidate && candidate.Get() != from.Get()) {
        // A control reached at or before the starting position means the search has wrapped. Going
        // forward from 2 in a list of three, the candidate 0 is not above 2, so the move goes up.
        // An event with mPrimary set skips this test and wraps around.
        if (!event->mPrimary && from) {
            const std::int32_t a = mChildren.IndexOf(candidate.Get(), 2);
            const std::int32_t b = mChildren.IndexOf(from.Get(), 2);
            if ((!backward && a <= b) || (backward && a >= b))
                return handUp();
        }
        if (candidate->CanTakeOrLeadFocus())
            return candidate->SetFocus(!backward);
        // A hidden or disabled start is never offered by GetNextFocusChild, so the loop would not
        // meet it again and could run forever. Moving the start to a candidate gives the loop an
        // end it will reach.
        if (from && (!from->IsShowing(true) || !from->IsEnabled(true)))
            from = candidate;
        candidate = GetNextFocusChild(candidate.Get(), backward);
    }
    if (!event->mPrimary)
        return handUp();
    return 1;
}

KWRESULT LControl::SortByTabOrder(const std::vector<RCPtr<LControl>>& current,
                                  const std::vector<RCPtr<LControl>>& controls, std::vector<RCPtr<LControl>>& out)
{
    out.clear();
    struct Record {
        std::int32_t key;
        bool flagged;
        RCPtr<LControl> control;
    };
    std::vector<Record> records;
    // Controls that are not children of this one get keys from INT_MIN upward. They therefore sort
    // ahead of all child positions and keep the order in which they were given.
    std::int32_t nextOther = INT_MIN;
    for (const RCPtr<LControl>& control : controls) {
        const std::int32_t position = control && control->mParentRCPtr.Get() == this
                                          ? mChildren.IndexOf(control.Get(), 2)
                                          : -1;
        if (position >= 0)
            records.push_back({position, !control->mNotFocusable, control});
        else
            records.push_back({nextOther++, false, control});
    }
    // The sort is not stable, but equal keys arise only when the same child is given twice.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.key < b.key; });
    // The records ahead of the first focusable child stay in front and take no part in the
    // rotation below.
    std::size_t firstFlagged = records.size();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].flagged) {
            firstFlagged = i;
            break;
        }
    for (std::size_t i = 0; i < firstFlagged; ++i)
        out.push_back(records[i].control);
    // Rotates the rest to begin after the current control: positions 0, 1, 2, 3 with the current
    // one at 1 come out as 2, 3, 0, 1. Without a current child p stays -1, all keys lie above it,
    // and the order is plain.
    std::int32_t p = -1;
    if (!current.empty() && current.back() && current.back()->mParentRCPtr.Get() == this)
        p = mChildren.IndexOf(current.back().Get(), 2);
    for (std::size_t i = firstFlagged; i < records.size(); ++i)
        if (records[i].key > p)
            out.push_back(records[i].control);
    for (std::size_t i = firstFlagged; i < records.size(); ++i)
        if (records[i].key <= p)
            out.push_back(records[i].control);
    return 0;
}

KeyCode LControl::GetHotKey(const WideString& notificationId) const
{
    const Array<KeyCode> keys = mHotKeys.GetKeyCodes(notificationId);
    // A notification may have several keys; just the first is reported. With none, the result
    // carries kEmpty, which a caller has to test for.
    if (keys.GetCount() > 0)
        return keys.GetAt(0);
    KeyCode empty;
    empty.mKey = KeyCode::kEmpty;
    return empty;
}

bool LControl::HasHotKey(const WideString& notificationId) const
{
    return mHotKeys.Contains(notificationId);
}

// --- Edit targets -------------------------------------------------------------------------

bool LControl::AcceptsTextInput() const
{
    return false;
}

RCPtr<LControl> LControl::GetEditTarget()
{
    // Finds the nearest control that accepts text, starting with this one and climbing through the
    // parents; null when there is none.
    if (AcceptsTextInput())
        return RCPtr<LControl>(this);
    return mParentRCPtr ? mParentRCPtr->GetEditTarget() : RCPtr<LControl>();
}

bool LControl::CanPerformEdit(std::int32_t)
{
    return false;
}

KWRESULT LControl::PerformEdit(std::int32_t)
{
    // CanPerformEdit answers false in this class, so a caller that asks it first does not get
    // here. A class that answers true has to supply both methods.
    ThrowLogicErrorText("Logic Error : LControl::PerformEdit must be overridden : " KW_WHERE("KW::LControl::PerformEdit"));
}

} // namespace KW
