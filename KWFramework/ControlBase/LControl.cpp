/*
 * Builds, links, runs and tears down the nodes of a control tree. A child list owns its children
 * through counted references, and each child points back at its parent with a reference counted as
 * internal; names, indices, non-clipping counts and cached orders must change together with that
 * list. Creation runs through CreateStep, which makes the children from the descriptor's skin
 * before the control's own notification handler exists. Per-frame work such as growing, shrinking
 * and postponed closing hangs on a counted idle registration with the root window. Teardown breaks
 * the reference cycles in ReleaseInternalReferences, or in AbandonCreation when creation is given
 * up.
 */
#include "KWFramework/ControlBase/LControl.h"

#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/DescriptorPath.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemUpdater.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LSiblingKeyParam.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/LMouseButtonParam.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/Notification/LNotificationCenter.h"
#include "KWFramework/ObjectBase/Throw.h"

#include <algorithm>
#include <cstdio>

namespace KW {

namespace {

const RCPtr<LControl>& NullControl()
{
    // Allocated once and left undeleted, so the reference handed out stays valid even while other
    // static objects are being destroyed.
    static const RCPtr<LControl>* const null = new RCPtr<LControl>();
    return *null;
}

bool ClipsOf(const LControl& control)
{
    return control.GetClipFlag();
}

// Case-sensitive, ordinal; two empty names are equal.
bool SameName(const WideString& a, const WideString& b)
{
    return a.GetBuffer() == b.GetBuffer() || a == b;
}

} // namespace

// Trims blanks, tabs and line ends, then compares with "true" ignoring ASCII case: " TRUE\n" is
// true, while "1", "yes", "true x" and an empty text are false.
bool IsTrueText(const WideString& text)
{
    const std::u16string_view view = text.GetView();
    const std::size_t first = view.find_first_not_of(u" \t\r\n");
    if (first == std::u16string_view::npos)
        return false;
    const std::size_t last = view.find_last_not_of(u" \t\r\n");
    const std::u16string_view word = view.substr(first, last - first + 1);
    // The length test also keeps word[i] in range in the loop below.
    if (word.size() != 4)
        return false;
    const char16_t* expected = u"true";
    for (std::size_t i = 0; i < 4; ++i) {
        char16_t c = word[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != expected[i])
            return false;
    }
    return true;
}

WideString ControlNameOf(const RCPtr<LControlDescriptor>& descriptor)
{
    return descriptor ? descriptor->GetInstanceName() : WideString();
}

// --- LConditionsParam, LSiblingKeyParam, LMenuItemUpdater -------------------

RCPtr<LConditionsParam> LConditionsParam::Create()
{
    return RCPtr<LConditionsParam>(new LConditionsParam());
}

WideString LConditionsParam::ToString() const
{
    // %g prints at most 13 characters here, as in -1.79769e+308, so two numbers with their
    // punctuation and the terminator fit easily.
    char text[64];
    std::snprintf(text, sizeof text, "(%g, %g)", mX, mY);
    WideString result;
    result.AssignNarrow(text);
    return result;
}

RCPtr<LSiblingKeyParam> LSiblingKeyParam::Create(const KeyCode& keyCode, const RCPtr<LControl>& source)
{
    RCPtr<LSiblingKeyParam> param(new LSiblingKeyParam());
    param->mKeyCode = keyCode;
    param->mSourceRCPtr = source;
    return param;
}

LSiblingKeyParam::~LSiblingKeyParam() = default;

ControlPath::ControlPath() = default;

ControlPath::~ControlPath() = default;

void ControlPath::push_back(const RCPtr<LControl>& control)
{
    mControls.push_back(control);
}

// The updater holds a counted reference to its owner while the owner holds the updater.
// GetMenuItemUpdater counts that reference as internal, and DetachOwner ends the cycle.
LMenuItemUpdater::LMenuItemUpdater(LControl* owner) : mOwnerRCPtr(owner) {}

LMenuItemUpdater::~LMenuItemUpdater() = default;

void LMenuItemUpdater::DetachOwner()
{
    mOwnerRCPtr = nullptr;
}

// --- ChildControlList ---------------------------------------------------------

LControl::ChildControlList::~ChildControlList() = default;

// Appends the child, or fails with E_FAIL when a sibling has its name; an empty name counts like
// any other, so a list takes one unnamed child. The child must have left its old parent first,
// since that parent's list is not touched here.
KWRESULT LControl::ChildControlList::Add(const RCPtr<LControl>& child)
{
    if (!child)
        return E_INVALIDARG;
    if (FindByName(child->mName) != nullptr)
        return E_FAIL;
    // The child brings its own count, plus one when its layout has clip off. A child with count 2
    // and clip off raises the owner and each ancestor above it by 3; Detach computes the same
    // amount to take it back.
    const std::int32_t raise = child->mNonClippingCount + (child->mLayoutRCPtr && !child->mLayoutRCPtr->clip ? 1 : 0);
    for (LControl* c = mOwner; c != nullptr; c = c->mParentRCPtr.Get())
        c->mNonClippingCount += raise;
    child->mParentRCPtr = mOwner;
    // The child's pointer to the owner is a real reference. Counting it as internal lets the
    // owner's teardown tell it from references held outside the tree.
    mOwner->AddInternalCount();
    child->mChildIndex = static_cast<std::uint32_t>(mChildren.size());
    mChildren.push_back(child);
    mNames.emplace(child->mName.GetView(), child.Get());
    // Marks the cached paint and focus orders as stale; Rebuild compares this counter with the one
    // it last built for.
    ++mChangeCounter;
    return 0;
}

// Undoes Add step by step. The index must be valid, as nothing here checks it.
void LControl::ChildControlList::Detach(std::uint32_t index)
{
    // A copy, because erasing the list entry below may drop the last other reference while the
    // child is still in use.
    const RCPtr<LControl> child = mChildren[index];
    const std::int32_t lower = child->mNonClippingCount + (child->mLayoutRCPtr && !child->mLayoutRCPtr->clip ? 1 : 0);
    for (LControl* c = mOwner; c != nullptr; c = c->mParentRCPtr.Get())
        c->mNonClippingCount -= lower;
    // The internal mark goes before the reference it stands for, so the internal count does not
    // exceed the references really held.
    mOwner->DropInternalCount();
    child->mParentRCPtr = nullptr;
    if (const auto named = mNames.find(child->mName.GetView());
        named != mNames.end() && named->second == child.Get())
        mNames.erase(named);
    mChildren.erase(mChildren.begin() + index);
    // Later siblings move down one place: after removing index 1 of four, the children at 2 and 3
    // become 1 and 2. GetChild and RenameChild rely on mChildIndex matching the position.
    for (std::size_t i = index; i < mChildren.size(); ++i)
        mChildren[i]->mChildIndex = static_cast<std::uint32_t>(i);
    ++mChangeCounter;
    // Called last, when names, indices and counts agree again, so an override sees a consistent
    // list. The index is the place the child had.
    mOwner->OnChildRemoved(child, static_cast<std::int32_t>(index));
}

// Returns the position the child had, or -1 when it is not in this list.
std::int32_t LControl::ChildControlList::Remove(const RCPtr<LControl>& child)
{
    for (std::size_t i = mChildren.size(); i-- > 0;) {
        if (mChildren[i].Get() == child.Get()) {
            Detach(static_cast<std::uint32_t>(i));
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// Removes from the end, so no sibling has to be renumbered. The size is read afresh each time
// because OnChildRemoved runs in between.
void LControl::ChildControlList::Clear()
{
    while (!mChildren.empty())
        Detach(static_cast<std::uint32_t>(mChildren.size() - 1));
}

// Returns 1 when the name stays the same, E_FAIL when another child has the new name, and
// E_INVALIDARG when the control is not in this list. On success the name map and the layouts of
// later siblings follow the new name.
KWRESULT LControl::ChildControlList::RenameChild(const RCPtr<LControl>& child, const WideString& newName)
{
    if (!child)
        return E_INVALIDARG;
    if (SameName(child->mName, newName))
        return 1;
    if (const LControl* named = FindByName(newName); named != nullptr && named != child.Get())
        return E_FAIL;
    // The index is checked for range before it is used, and the entry there must be this very
    // control.
    if (child->mParentRCPtr.Get() != mOwner || child->mChildIndex >= mChildren.size() ||
        mChildren[child->mChildIndex].Get() != child.Get())
        return E_INVALIDARG;
    const auto position = static_cast<std::int32_t>(child->mChildIndex);
    // Copied because the child's name is overwritten next, and the sibling references are still
    // compared with the old one.
    const WideString oldName = child->mName;
    // The entry must go while the child still carries the old name, which is its key. The change
    // counter can stay as it is, since neither cached order depends on names.
    mNames.erase(child->mName.GetView());
    child->mName = newName;
    mNames.emplace(child->mName.GetView(), child.Get());
    // Only later siblings can refer to this one. A reference is renamed when
    // it is exactly the old name, never as part of another name.
    for (std::size_t i = static_cast<std::size_t>(position) + 1; i < mChildren.size(); ++i) {
        LLayoutDescriptor* layout = mChildren[i]->mLayoutRCPtr.Get();
        if (layout == nullptr)
            continue;
        for (WideString* name : {&layout->x.position.name, &layout->y.position.name, &layout->x.size.name,
                                 &layout->y.size.name})
            if (*name == oldName)
                *name = newName;
    }
    return 0;
}

LControl* LControl::ChildControlList::FindByName(const WideString& name) const
{
    const auto found = mNames.find(name.GetView());
    return found != mNames.end() ? found->second : nullptr;
}

// Order 0 is list order, 1 paint order and 2 focus order; any other order or an index past the end
// throws. The result refers to a slot of the list, so adding or removing a child can invalidate
// it: copy it before changing the tree.
const RCPtr<LControl>& LControl::ChildControlList::GetAt(std::uint32_t index, std::int32_t order) const
{
    if (index >= mChildren.size() || order < 0 || order > 2)
        ThrowRuntimeError("Runtime Error : " KW_WHERE("LControl::ChildControlList::GetAt"));
    if (order == 0)
        return mChildren[index];
    Rebuild();
    return mChildren[order == 1 ? mPaintOrder[index] : mFocusOrder[index]];
}

// The inverse of GetAt: gives the place of the child within the chosen order. A control that is
// not a child, or an unknown order, gives -1 instead of throwing.
std::int32_t LControl::ChildControlList::IndexOf(const LControl* child, std::int32_t order) const
{
    if (order < 0 || order > 2)
        return -1;
    if (order != 0)
        Rebuild();
    for (std::size_t i = mChildren.size(); i-- > 0;) {
        const std::uint32_t position =
            order == 0 ? static_cast<std::uint32_t>(i) : (order == 1 ? mPaintOrder[i] : mFocusOrder[i]);
        if (mChildren[position].Get() == child)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// Sorts both orders on demand and keeps them until the list changes. The keys read clip, docking,
// zOrder and tabStop, so a change to one of these takes effect here once mChangeCounter has moved
// on.
void LControl::ChildControlList::Rebuild() const
{
    if (mBuiltCounter == mChangeCounter && mPaintOrder.size() == mChildren.size())
        return;
    const std::size_t count = mChildren.size();
    mPaintOrder.resize(count);
    mFocusOrder.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        mPaintOrder[i] = mFocusOrder[i] = static_cast<std::uint32_t>(i);
    // Sorts clipping children before non-clipping ones, then by the number of docked axes (0 to
    // 2), then by zOrder, then by list position. Undocked children A (clips, z 5), B (clips, z 1)
    // and C (does not clip, z 0) come out as B, A, C. The position makes every key different, so
    // the unstable std::sort still gives a fixed result.
    auto paintKey = [this](std::uint32_t i) {
        const LControl& c = *mChildren[i];
        const LLayoutDescriptor* layout = c.mLayoutRCPtr.Get();
        const int clipRank = ClipsOf(c) ? 0 : 1;
        const int docked = (c.IsDocked(0) ? 1 : 0) + (c.IsDocked(1) ? 1 : 0);
        const std::int32_t z = layout ? layout->zOrder : 0;
        return std::make_tuple(clipRank, docked, z, i);
    };
    std::sort(mPaintOrder.begin(), mPaintOrder.end(),
              [&](std::uint32_t a, std::uint32_t b) { return paintKey(a) < paintKey(b); });
    // Equal tabStop values, including the 0 used without a layout, fall back to list position.
    auto focusKey = [this](std::uint32_t i) {
        const LLayoutDescriptor* layout = mChildren[i]->mLayoutRCPtr.Get();
        return std::make_pair(layout ? layout->tabStop : 0, i);
    };
    std::sort(mFocusOrder.begin(), mFocusOrder.end(),
              [&](std::uint32_t a, std::uint32_t b) { return focusKey(a) < focusKey(b); });
    mBuiltCounter = mChangeCounter;
}

// --- Construction, creation and teardown --------------------------------------

LControl::LControl(const RCPtr<LControl>& parent, const WideString& name)
    : mName(name), mConditionsParam(LConditionsParam::Create()), mChildren(this)
{
    if (parent)
        AttachToParent(parent);
}

LControl::~LControl()
{
    // The drop target carries an internal count for this slot. Letting the member destructor
    // release it alone would leave that count behind on the target.
    DropTreeReference(mDropTarget);
}

// Children waiting to be closed still occupy their names, so they are closed first and a new
// control can reuse one. If the name is still taken, the control simply ends up without a parent.
void LControl::AttachToParent(const RCPtr<LControl>& parent)
{
    // Called from the constructor, where nothing holds this control yet: the
    // parent's list takes the first reference.
    parent->CloseDeferredChildren();
    // A refused child must not be held even for a moment: the only
    // reference would be the last one.
    if (parent->mChildren.FindByName(mName) != nullptr)
        return;
    parent->mChildren.Add(RCPtr<LControl>(this));
}

// Stores a reference to another control and adds one internal count on it. Slots filled here must
// be emptied through DropTreeReference, which takes back both.
void LControl::HoldTreeReference(RCPtr<LControl>& slot, LControl* target)
{
    if (slot.Get() == target)
        return;
    DropTreeReference(slot);
    if (target != nullptr) {
        slot = target;
        target->AddInternalCount();
    }
}

void LControl::DropTreeReference(RCPtr<LControl>& slot)
{
    if (!slot)
        return;
    slot->DropInternalCount();
    slot = nullptr;
}

// The caller must already hold a reference: later steps wrap this in temporary RCPtrs, and with no
// other holder the release of the first one would be the last. The string table comes before
// Initialize, which reads the tooltip and hot keys from it. MarkCreated comes last, as
// ReceiveNotification ignores everything until mCreated is set.
KWRESULT LControl::CreateStep(const RCPtr<LControlDescriptor>& descriptor, const RCPtr<LRootWindow>& rootWindow)
{
    mRootWindowRCPtr = rootWindow;
    InitStringTable(descriptor);
    SetDescriptor(descriptor);
    CreateChildren(descriptor);
    Initialize();
    OnCreated();
    MarkCreated();
    return 0;
}

void LControl::AbandonCreation()
{
    // The parent's list may hold the last other reference, and the control is still used after
    // leaving it.
    const RCPtr<LControl> hold(this);
    ReleaseTransientState();
    if (mParentRCPtr) {
        // Remove clears mParentRCPtr while it is still working on the parent's list, so the call
        // goes through a separate reference. SetParent does the same.
        const RCPtr<LControl> parent = mParentRCPtr;
        parent->mChildren.Remove(hold);
    }
    mRootWindowRCPtr = nullptr;
    UnregisterAllClients();
    mChildren.Clear();
    UnregisterFromAllDistributors();
    mNotificationHandlerRCPtr = nullptr;
}

// Without a table in the descriptor nothing is set; if none is present later, Initialize skips the
// tooltip and the sibling hot keys.
KWRESULT LControl::InitStringTable(const RCPtr<LControlDescriptor>& descriptor)
{
    if (!descriptor || !descriptor->GetStringTable())
        return 0;
    mStringTableRCPtr = CopyStringTable(descriptor->GetStringTable());
    return 0;
}

namespace {

// A sub-control list shared by several skins holds the same descriptors each
// time: the walk enters it once.
void AttachTablesOfTree(const RCPtr<LControlDescriptor>& descriptor, std::uint32_t language,
                        const LControl::LoadedStringTables& tables, const WideString& applicationName,
                        DescriptorPath& path)
{
    // Enter is tested last, so the Leave at the end is reached only after an Enter that succeeded.
    if (!descriptor || !descriptor->GetSkin() || !descriptor->GetSkin()->GetSubControls() ||
        !path.Enter(descriptor->GetSkin()->GetSubControls().Get()))
        return;
    // Tables are looked up by owner name and child name. A descriptor without an identifier goes
    // by the application's name as owner, so its sub-control "OK" in application "Demo" is found
    // under ("Demo", "OK").
    const WideString owner = descriptor->GetIdentifier() ? descriptor->GetInstanceName() : applicationName;
    const SubControlList& list = *descriptor->GetSkin()->GetSubControls();
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
        const RCPtr<LControlDescriptor> sub = list.GetAt(i);
        if (!sub)
            continue;
        const WideString child = sub->GetIdentifier() ? sub->GetInstanceName() : WideString();
        const auto found = tables.find({std::u16string(owner.GetView()), std::u16string(child.GetView())});
        if (found != tables.end() && found->second) {
            // The languages are set on a copy, so the entry in the caller's map is left as it was
            // loaded.
            RCPtr<LStringTable> copy = CopyStringTable(found->second);
            copy->mCurrentLanguage = language;
            copy->mSecondLanguage = kLanguageEnglish;
            sub->SetStringTable(copy);
        }
        // The walk goes on below a sub-control even when no table was found for it.
        AttachTablesOfTree(sub, language, tables, applicationName, path);
    }
    path.Leave();
}

} // namespace

KWRESULT LControl::AttachLoadedStringTables(const RCPtr<LControlDescriptor>& descriptor, std::uint32_t language,
                                            const LoadedStringTables& tables, const WideString& applicationName)
{
    DescriptorPath path;
    AttachTablesOfTree(descriptor, language, tables, applicationName, path);
    return 0;
}

// Reads the DEFER_CREATE create parameter. CreateChildren passes over such sub-controls, and
// GetOrCreateChild makes them when they are first asked for by name.
bool LControl::IsCreateDeferred(const RCPtr<LControlDescriptor>& descriptor)
{
    if (!descriptor)
        return false;
    WideString text;
    if (!FindCreateParam(descriptor->GetCreateParams().Get(), u"DEFER_CREATE", text))
        return false;
    return IsTrueText(text);
}

// Replaces whatever children exist with those of the descriptor's skin. The local child pointer
// may go out of scope at once, because a created child is kept by this control's list.
KWRESULT LControl::CreateChildren(const RCPtr<LControlDescriptor>& descriptor)
{
    mChildren.Clear();
    if (descriptor && descriptor->GetSkin() && descriptor->GetSkin()->GetSubControls()) {
        const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory();
        const SubControlList& list = *descriptor->GetSkin()->GetSubControls();
        for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
            const RCPtr<LControlDescriptor> sub = list.GetAt(i);
            if (!sub || IsCreateDeferred(sub) || !factory)
                continue;
            RCPtr<LControl> child;
            factory->CreateControl(child, sub, RCPtr<LControl>(this));
        }
    }
    // Runs after the loop so that every sibling a layout may refer to by name is already there.
    ApplyLayout();
    return 0;
}

KWRESULT LControl::Initialize()
{
    mNotificationQueue = GetMainNotificationQueue();
    // Must exist before anything registers: the bindings below, and those of AcquireIdle, are made
    // through it.
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    ProcessCreateParams();
    if (!mStringTableRCPtr)
        return 0;
    mStringTableRCPtr->GetString(u"TOOLTIP", mToolTipText);
    mHotKeys.AddFromStringTable(mStringTableRCPtr.Get(), u"LHK");
    // Sibling keys are bound only if the control has a parent at this moment.
    if (mParentRCPtr && !mHotKeys.IsEmpty()) {
        mNotificationHandlerRCPtr->RegisterForNotification(&LControl::OnSiblingKey, mParentRCPtr,
                                                           u"NID_SIBLING_KEY");
        // This binding also accepts the notification when the parent is not its distributor;
        // SendNotification, for one, passes a null distributor.
        mNotificationHandlerRCPtr->RegisterForNotificationFromAny(&LControl::OnSiblingKey, u"NID_SIBLING_KEY");
    }
    return 0;
}

KWRESULT LControl::OnCreated()
{
    return 0;
}

// With both arguments the control is moved here and then given the descriptor, also when it was a
// child already (result 1). A control alone changes nothing and returns 1, a descriptor alone is
// built through the factory, and with neither the result is E_FAIL.
KWRESULT LControl::AddChild(const RCPtr<LControl>& control, const RCPtr<LControlDescriptor>& descriptor)
{
    if (control && descriptor) {
        const KWRESULT result = control->SetParent(RCPtr<LControl>(this));
        if (result == 0 || result == 1)
            control->SetDescriptor(descriptor);
        return result;
    }
    if (control)
        return 1;
    if (descriptor) {
        if (const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory()) {
            RCPtr<LControl> child;
            factory->CreateControl(child, descriptor, RCPtr<LControl>(this));
        }
        return 0;
    }
    return E_FAIL;
}

// Moves the control to another parent, or out of the tree for null; the present parent gives 1 and
// no change.
KWRESULT LControl::SetParent(const RCPtr<LControl>& newParent)
{
    if (newParent.Get() == mParentRCPtr.Get())
        return 1;
    const RCPtr<LControl> hold(this);
    if (mParentRCPtr) {
        // Must come before the removal: the root window is found by climbing the parents, and that
        // path is gone afterwards. The rectangle is the whole control in its own coordinates.
        Invalidate({0.0, 0.0, mBounds.width, mBounds.height}, GetClipFlag());
        const RCPtr<LControl> parent = mParentRCPtr;
        parent->mChildren.Remove(hold);
    } else {
        // A parentless control may carry a root window of its own. It is dropped because the
        // window is from now on taken from the top of the new tree.
        mRootWindowRCPtr = nullptr;
    }
    if (newParent) {
        newParent->CloseDeferredChildren();
        newParent->mChildren.Add(hold);
    }
    return 0;
}

// Under a parent the change goes through its list, because the name is a key there and siblings'
// layouts may refer to it. Setting mName directly would leave both out of date.
KWRESULT LControl::SetName(const WideString& name)
{
    if (mParentRCPtr)
        return mParentRCPtr->mChildren.RenameChild(RCPtr<LControl>(this), name);
    if (SameName(mName, name))
        return 1;
    mName = name;
    return 0;
}

// The result refers to a slot of the child list or to the shared null control, so it is good only
// until the list changes.
const RCPtr<LControl>& LControl::GetChild(const WideString& name) const
{
    if (const LControl* child = mChildren.FindByName(name))
        return mChildren.GetAt(child->mChildIndex);
    return NullControl();
}

// Returns the existing child, or builds it from the sub-control of that name in this control's own
// skin, whether deferred or not. The result is null when there is no such sub-control or no
// factory.
const RCPtr<LControl>& LControl::GetOrCreateChild(const WideString& name)
{
    if (const RCPtr<LControl>& found = GetChild(name))
        return found;
    const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory();
    if (factory && mDescriptorRCPtr && mDescriptorRCPtr->GetSkin() && mDescriptorRCPtr->GetSkin()->GetSubControls()) {
        const SubControlList& list = *mDescriptorRCPtr->GetSkin()->GetSubControls();
        for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
            const RCPtr<LControlDescriptor> sub = list.GetAt(i);
            if (sub && sub->GetInstanceName() == name) {
                RCPtr<LControl> child;
                factory->CreateControl(child, sub, RCPtr<LControl>(this));
            }
        }
    }
    // Looked up again, since creating a child changes the list.
    return GetChild(name);
}

std::int32_t LControl::IndexOfChild(const LControl* child, std::int32_t order) const
{
    return mChildren.IndexOf(child, order);
}

RCPtr<LControl> LControl::GetTopControl()
{
    LControl* top = this;
    while (top->mParentRCPtr)
        top = top->mParentRCPtr.Get();
    return RCPtr<LControl>(top);
}

// Only the topmost control's pointer counts; a child's own mRootWindowRCPtr is not consulted. The
// result is null while the tree has no window.
const RCPtr<LRootWindow>& LControl::GetRootWindow() const
{
    const LControl* top = this;
    while (top->mParentRCPtr)
        top = top->mParentRCPtr.Get();
    return top->mRootWindowRCPtr;
}

// Only a control without a parent can take a window; others get E_FAIL. Null just clears the
// pointer.
KWRESULT LControl::SetRootWindow(const RCPtr<LRootWindow>& rootWindow)
{
    if (mParentRCPtr)
        return E_FAIL;
    mRootWindowRCPtr = rootWindow;
    if (rootWindow) {
        if (const RCPtr<LControl>& root = rootWindow->GetRootControl(); root && root.Get() != this)
            root->SetText(mText);
        if (IWindowOSServices* services = rootWindow->GetServices())
            services->SetWindowText(mText);
        // Comes after the pointer is set, because the walk finds the window through GetRootWindow.
        ProcessRootWindowAquired();
    }
    return 0;
}

void LControl::ProcessRootWindowLost()
{
    for (std::uint32_t i = mChildren.GetCount(); i-- > 0;)
        mChildren.GetAt(i)->ProcessRootWindowLost();
}

// AcquireIdle only counts while there is no window; the registration it owed is made up here, for
// this control and then for its descendants.
void LControl::ProcessRootWindowAquired()
{
    if (mIdleCount > 0 && mNotificationHandlerRCPtr) {
        const RCPtr<LRootWindow>& root = GetRootWindow();
        if (root && root->GetRootControl()) {
            if (mNotificationHandlerRCPtr->RegisterForNotification(&LControl::OnIdleNotification,
                                                                   RCPtr<LNotificationDistributor>(root.Get()),
                                                                   u"NID_IDLE") < 0)
                mIdleCount = 0;
        }
    }
    for (std::uint32_t i = mChildren.GetCount(); i-- > 0;)
        mChildren.GetAt(i)->ProcessRootWindowAquired();
}

void LControl::OnChildRemoved(const RCPtr<LControl>&, std::int32_t) {}

// A control shows if its layout does not hide it and both sides are above zero; with inherit the
// same must hold for each ancestor. Written as !(x > 0), the size test also rejects NaN.
bool LControl::IsShowing(bool inherit) const
{
    for (const LControl* c = this; c != nullptr; c = c->mParentRCPtr.Get()) {
        if ((c->mLayoutRCPtr && !c->mLayoutRCPtr->visible) || !(c->mBounds.width > 0) || !(c->mBounds.height > 0))
            return false;
        if (!inherit)
            break;
    }
    return true;
}

bool LControl::IsEnabled(bool inherit) const
{
    for (const LControl* c = this; c != nullptr; c = c->mParentRCPtr.Get()) {
        // Without a layout record the record's defaults apply: enabled.
        if (c->mLayoutRCPtr && !c->mLayoutRCPtr->enabled)
            return false;
        if (!inherit)
            break;
    }
    return true;
}

// Starts with this control itself, not with its parent. Each call needs a matching
// DecrementAncestorCounts, or the counts that Add and Detach pass on drift.
void LControl::IncrementAncestorCounts()
{
    for (LControl* c = this; c != nullptr; c = c->mParentRCPtr.Get())
        ++c->mNonClippingCount;
}

void LControl::DecrementAncestorCounts()
{
    for (LControl* c = this; c != nullptr; c = c->mParentRCPtr.Get())
        --c->mNonClippingCount;
}

// Hiding, releasing capture and giving up idle happen while the control is still in the tree,
// because the idle registration is removed through the root window that its ancestors lead to. The
// local reference keeps it alive when its parent's list lets go.
KWRESULT LControl::Close()
{
    const RCPtr<LControl> hold(this);
    if (!mParentRCPtr)
        ProcessRootWindowLost();
    SetVisible(false);
    SetClip(true);
    if (mCaptured)
        ReleaseCapture();
    while (mIdleCount > 0)
        ReleaseIdle();
    if (mParentRCPtr)
        return SetParent(nullptr);
    mRootWindowRCPtr = nullptr;
    return 0;
}

bool LControl::HandleCloseRequest()
{
    return false;
}

KWRESULT LControl::EndHeldEdit(EditEnd)
{
    return 1;
}

// Hides the child at once and queues it, to be closed at the next idle pass or before another
// child is attached. The queue's reference keeps it alive until then.
KWRESULT LControl::CloseChildLater(const RCPtr<LControl>& child)
{
    if (!child || child->mParentRCPtr.Get() != this)
        return E_INVALIDARG;
    if (child->mCaptured)
        child->ReleaseCapture();
    child->SetVisible(false);
    mPendingClose.push_back(child);
    // One idle request serves the whole queue: the first entry acquires it, a second or third does
    // not.
    if (mPendingClose.size() == 1)
        AcquireIdle();
    return 0;
}

KWRESULT LControl::CloseDeferredChildren()
{
    if (mPendingClose.empty())
        return 0;
    // Fixed at the start, so children queued while these close wait for a later pass.
    const std::size_t count = mPendingClose.size();
    for (std::size_t i = 0; i < count && !mPendingClose.empty(); ++i) {
        const RCPtr<LControl> child = mPendingClose.front();
        child->Close();
        // Removed only after Close: a child queued in the meantime makes the size 2, not 1, and so
        // does not acquire idle a second time.
        mPendingClose.erase(mPendingClose.begin());
    }
    if (mPendingClose.empty())
        ReleaseIdle();
    return 0;
}

// Requests are counted and the first one registers for NID_IDLE. Without a window or handler just
// the count is kept and 0 returned. Each call needs one ReleaseIdle.
KWRESULT LControl::AcquireIdle()
{
    if (++mIdleCount != 1)
        return 0;
    const RCPtr<LRootWindow>& root = GetRootWindow();
    if (!root || !root->GetRootControl() || !mNotificationHandlerRCPtr)
        return 0;
    const KWRESULT result = mNotificationHandlerRCPtr->RegisterForNotification(
        &LControl::OnIdleNotification, RCPtr<LNotificationDistributor>(root.Get()), u"NID_IDLE");
    // A failed registration forgets the request, so the next AcquireIdle counts from 0 and tries
    // again.
    if (result < 0)
        mIdleCount = 0;
    return result;
}

// The release that brings the count to 0 unregisters; one without a matching AcquireIdle gives
// E_FAIL and leaves the count alone.
KWRESULT LControl::ReleaseIdle()
{
    if (mIdleCount <= 0)
        return E_FAIL;
    if (--mIdleCount != 0)
        return 0;
    const RCPtr<LRootWindow>& root = GetRootWindow();
    if (!root || !mNotificationHandlerRCPtr)
        return 0;
    return mNotificationHandlerRCPtr->UnregisterForNotification(RCPtr<LNotificationDistributor>(root.Get()),
                                                                u"NID_IDLE");
}

// Lets go of references to other controls that could keep parts of the tree alive in a circle,
// here first and then in each descendant. The drop target goes through DropTreeReference because
// it also carries an internal count.
void LControl::ReleaseTransientState()
{
    DropTreeReference(mDropTarget);
    for (RCPtr<LControl>& target : mAutoScrollDragTarget)
        target = nullptr;
    mAutoScrolling[0] = mAutoScrolling[1] = false;
    mAutoScrollActive[0] = mAutoScrollActive[1] = false;
    mGrowing[0] = mGrowing[1] = mShrinking[0] = mShrinking[1] = false;
    mPendingClose.clear();
    mMenuTargetRCPtr = nullptr;
    mLastLeftMouseDown = nullptr;
    // A child's menu target may be a control that counts that reference as
    // its own internal one (a panel whose name box's menu reports to it):
    // dropping it can release that control's internal references, children
    // included, while this loop runs. The children are taken first.
    std::vector<RCPtr<LControl>> children;
    children.reserve(mChildren.GetCount());
    for (std::uint32_t i = mChildren.GetCount(); i-- > 0;)
        children.push_back(mChildren.GetAt(i));
    for (const RCPtr<LControl>& child : children)
        child->ReleaseTransientState();
}

// Breaks the cycles that keep the control alive from within: three children and a menu updater
// account for four internal counts, and all are given back here. Success means no internal count
// remains and a single reference is left; otherwise the result is E_FAIL.
KWRESULT LControl::ReleaseInternalReferences()
{
    ReleaseTransientState();
    UnregisterAllClients();
    if (mMenuItemUpdaterRCPtr) {
        // Matches the AddInternalCount in GetMenuItemUpdater. Detaching is needed as well, because
        // someone else may still hold the updater and with it this control.
        DropInternalCount();
        mMenuItemUpdaterRCPtr->DetachOwner();
        mMenuItemUpdaterRCPtr = nullptr;
    }
    mChildren.Clear();
    UnregisterFromAllDistributors();
    mNotificationHandlerRCPtr = nullptr;
    return GetInternalRefCount() == 0 && GetRefCount() == 1 ? 0 : E_FAIL;
}

// Made on first use. Its reference back to this control is counted as internal, so the updater
// alone does not look like an outside holder.
const RCPtr<LMenuItemUpdater>& LControl::GetMenuItemUpdater()
{
    if (!mMenuItemUpdaterRCPtr) {
        mMenuItemUpdaterRCPtr = RCPtr<LMenuItemUpdater>(new LMenuItemUpdater(this));
        AddInternalCount();
    }
    return mMenuItemUpdaterRCPtr;
}

// --- Notifications ---------------------------------------------------------------

void LControl::ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification)
{
    if (!mNotificationHandlerRCPtr || !mCreated)
        return;
    // Handling may tear the control down and clear the member, so a local reference keeps the
    // handler alive until the call returns.
    const RCPtr<Handler> handler = mNotificationHandlerRCPtr;
    handler->HandleNotification(distributor, notification);
}

KWRESULT LControl::RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id)
{
    if (mNotificationHandlerRCPtr)
        mNotificationHandlerRCPtr->RemoveBinding(distributor.Get(), id);
    return LNotificationClient::RemoveRegistration(distributor, id);
}

// Delivers straight to one receiver, without registrations and with a null distributor, unlike
// Notify, which goes through this control as distributor.
void LControl::SendNotification(LNotificationReceiver* receiver, const char16_t* id,
                                 const RCPtr<LRefCountedObject>& payload)
{
    if (receiver == nullptr)
        return;
    const RCPtr<LNotification> notification = LNotification::Create(id, payload);
    receiver->ReceiveNotification(RCPtr<LNotificationDistributor>(), ConstRCPtr<LNotification>(notification));
}

void LControl::Notify(const char16_t* id, const RCPtr<LRefCountedObject>& payload)
{
    const RCPtr<LNotification> notification = LNotification::Create(id, payload);
    LNotificationDistributor::Notify(ConstRCPtr<LNotification>(notification));
}

void LControl::OnIdle() {}

// Advances auto-scroll and size changes on both axes, then closes queued children and runs the
// OnIdle hook. A size moves one unit per millisecond: with the last step at 1000 and the clock at
// 1016, it grows or shrinks by 16.
NHRESULT LControl::OnIdleNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    // Closing children or OnIdle may drop the last other reference to this control.
    const RCPtr<LControl> hold(this);
    IApplicationServices& app = GetApplicationServices();
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        if (mAutoScrolling[axis])
            AutoScrollStep(axis);
        if (mGrowing[axis] || mShrinking[axis]) {
            LLayoutDescriptor* layout = mLayoutRCPtr.Get();
            if (layout == nullptr)
                continue;
            SizeSpec& size = axis == 0 ? layout->x.size : layout->y.size;
            const std::uint32_t now = app.GetTimeMs();
            // A pass within the same millisecond as the last step changes
            // nothing, which must not read as the size having reached its
            // limit: the next pass goes on.
            if (now == (mGrowing[axis] ? mGrowTime[axis] : mShrinkTime[axis]))
                continue;
            if (mGrowing[axis]) {
                size.absOffset += static_cast<double>(now - mGrowTime[axis]);
                mGrowTime[axis] = now;
                // A result of 1 means the layout did not change, so the size has reached its
                // limit: the growth ends and gives back its idle request.
                if (ApplyLayout() == 1) {
                    mGrowing[axis] = false;
                    ReleaseIdle();
                }
            } else {
                // Clamped at zero: an offset of 10 after 16 milliseconds becomes 0, not -6. The
                // next step then changes nothing, which ends the shrinking.
                size.absOffset = std::max(0.0, size.absOffset - static_cast<double>(now - mShrinkTime[axis]));
                mShrinkTime[axis] = now;
                if (ApplyLayout() == 1) {
                    mShrinking[axis] = false;
                    ReleaseIdle();
                }
            }
        }
    }
    CloseDeferredChildren();
    OnIdle();
    return 1;
}

} // namespace KW
