/*
 * Holds the description of one control and the operations on the tree that descriptions form
 * through the sub-control lists of their skins. Construction enters a descriptor in a shared
 * registry, and ReleaseInternalReferences takes it out. Lists may be shared between skins, so the
 * recursive walks carry a DescriptorPath that limits their depth and remembers lists. Insertions
 * pass a cycle check and keep the SubControlLess order, on which the binary search of
 * InsertSubControl depends. Owner lookups start from the names in the identifier and go through
 * the current control factory to the application skins and down their trees.
 */
#include "KWFramework/ControlBase/LControlDescriptor.h"

#include "KWFramework/ControlBase/DescriptorPath.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/ControlBase/RegistrationList.h"
#include "KWFramework/ObjectBase/NullRCPtr.h"

#include <algorithm>

namespace KW {

namespace {

// Never destroyed: descriptors still held at exit find it.
RegistrationList<LControlDescriptor>& Registry()
{
    static RegistrationList<LControlDescriptor>* const registry = new RegistrationList<LControlDescriptor>();
    return *registry;
}

RCPtr<LFontDescriptor> MakeClipFont()
{
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    font->SetXOverflow(kOverflowClip);
    font->SetYOverflow(kOverflowClip);
    return font;
}

// Looks for the list by address, not by contents, depth first through the skins below the
// descriptor. If the descriptor's own list is P and a child's list is Q, a search for Q compares
// P, enters it, then matches Q at that child.
bool TreeHolds(const LControlDescriptor& descriptor, const SubControlList* list, DescriptorPath& path)
{
    const RCPtr<LSkinDescriptor>& skin = descriptor.GetSkin();
    if (!skin || !skin->GetSubControls())
        return false;
    const SubControlList* own = skin->GetSubControls().Get();
    if (own == list)
        return true;
    // A list already on the path is a cycle of its own, and one already
    // explored did not hold the list; one beyond the depth limit counts as
    // holding it, so that nothing deeper is added.
    if (path.Contains(own) || path.WasVisited(own))
        return false;
    if (!path.Enter(own))
        return true;
    bool holds = false;
    for (std::uint32_t i = 0; i < own->GetCount() && !holds; ++i)
        if (own->GetAt(i))
            holds = TreeHolds(*own->GetAt(i), list, path);
    // Runs on both outcomes, so each successful Enter is undone and a path that
    // SubControlTreesHold hands on to the next descriptor starts at the top again.
    path.Leave();
    return holds;
}

const LApplicationDescriptor* CurrentDescription()
{
    const RCPtr<LControlFactory>& factory = GetCurrentControlFactory();
    return factory ? factory->GetApplicationDescriptor().Get() : nullptr;
}

// Tests an entry before its own children and searches its whole subtree before the next sibling: a
// list of A (with child X) and B is tried as A, X, B. The first match of class and skin name wins.
// A list that the path refuses to enter counts as holding no match.
RCPtr<LControlDescriptor> FindDepthFirst(const RCPtrArray<LControlDescriptor>& list, const WideString& className,
                                         const WideString& skinName, DescriptorPath& path)
{
    if (!path.Enter(&list))
        return nullptr;
    RCPtr<LControlDescriptor> found;
    for (std::uint32_t i = 0; i < list.GetCount() && !found; ++i) {
        const RCPtr<LControlDescriptor>& entry = list.GetAt(i);
        if (!entry)
            continue;
        if (entry->GetClassName() == className && entry->GetSkin() && entry->GetSkin()->GetSkinName() == skinName)
            found = entry;
        else if (entry->GetSkin() && entry->GetSkin()->GetSubControls())
            found = FindDepthFirst(*entry->GetSkin()->GetSubControls(), className, skinName, path);
    }
    path.Leave();
    return found;
}

// Writes the two languages straight into the string tables, so other descriptors that share a
// table, such as clones, see the change too. When the path refuses a sub-control list, the
// children are passed over but this descriptor's own table is still set.
void SetLanguageOfTree(LControlDescriptor& descriptor, std::uint32_t current, std::uint32_t second,
                       DescriptorPath& path)
{
    const RCPtr<LSkinDescriptor>& skin = descriptor.GetSkin();
    if (skin && skin->GetSubControls() && path.Enter(skin->GetSubControls().Get())) {
        const SubControlList& list = *skin->GetSubControls();
        for (std::uint32_t i = 0; i < list.GetCount(); ++i)
            if (list.GetAt(i))
                SetLanguageOfTree(*list.GetAt(i), current, second, path);
        path.Leave();
    }
    if (descriptor.GetStringTable()) {
        descriptor.GetStringTable()->mCurrentLanguage = current;
        descriptor.GetStringTable()->mSecondLanguage = second;
    }
}

} // namespace

bool SubControlLess(const LControlDescriptor& a, const LControlDescriptor& b)
{
    const LLayoutDescriptor* la = a.GetLayout().Get();
    const LLayoutDescriptor* lb = b.GetLayout().Get();
    // If just one side has a layout, that side sorts first. Past this test both have one or
    // neither has, so testing la alone below also covers lb. Two descriptors without a layout
    // compare by name.
    if ((la == nullptr) != (lb == nullptr))
        return la != nullptr;
    if (la != nullptr && la->lOrder != lb->lOrder)
        return la->lOrder < lb->lOrder;
    return a.GetInstanceName() < b.GetInstanceName();
}

bool SubControlTreeHolds(const LControlDescriptor& descriptor, const SubControlList* list)
{
    DescriptorPath path;
    return TreeHolds(descriptor, list, path);
}

bool SubControlTreesHold(const RCPtrArray<LControlDescriptor>& descriptors, const SubControlList* list)
{
    // One walk for all: a list that one descriptor's tree reached without
    // finding the list does not hold it for the next descriptor either.
    DescriptorPath path;
    for (std::uint32_t i = 0; i < descriptors.GetCount(); ++i)
        if (descriptors.GetAt(i) && TreeHolds(*descriptors.GetAt(i), list, path))
            return true;
    return false;
}

// With an empty ownerSkin no identifier is made, and since the instance name is stored in the
// identifier alone, GetInstanceName then returns an empty string whatever was passed in.
LControlDescriptor::LControlDescriptor(const WideString& className, const WideString& instanceName,
                                       const WideString& ownerClass, const WideString& ownerSkin)
    : mClassName(className), mFont(MakeClipFont())
{
    if (!ownerSkin.IsEmpty())
        mIdentifier = MakeControlIdentifier(ownerClass, ownerSkin, instanceName);
    Register();
}

// The empty owner class in the identifier is the mark of a top-level descriptor; GetOwnerAppSkin,
// FindOwnerDescriptor and FindCurrentInstance branch on it.
LControlDescriptor::LControlDescriptor(const WideString& className, const WideString& instanceName,
                                       const LAppSkin* appSkin)
    : mClassName(className), mFont(MakeClipFont())
{
    if (appSkin != nullptr)
        mIdentifier = MakeControlIdentifier(WideString(), appSkin->GetNameText(), instanceName);
    Register();
}

LControlDescriptor::~LControlDescriptor() = default;

void LControlDescriptor::Register()
{
    if (Registry().Add(this))
        AddInternalCount();
}

KWRESULT LControlDescriptor::ReleaseInternalReferences()
{
    {
        // The inner block ends the life of this pointer before the counts are read; a reference it
        // took over from the registry would otherwise still show in GetRefCount. S_OK then means
        // that no internal reference is left and exactly one other remains.
        RCPtr<LControlDescriptor> removed;
        if (Registry().Remove(this, removed))
            DropInternalCount();
    }
    return GetInternalRefCount() == 0 && GetRefCount() == 1 ? S_OK : E_FAIL;
}

std::uint32_t LControlDescriptor::GetRegisteredCount()
{
    return Registry().GetCount();
}

const RCPtr<LControlDescriptor>& LControlDescriptor::GetRegistered(std::uint32_t index)
{
    return Registry().GetAt(index);
}

const WideString& LControlDescriptor::GetInstanceName() const
{
    return mIdentifier ? mIdentifier->GetInstanceName() : WideString::GetEmpty();
}

const WideString& LControlDescriptor::GetOwnerClassName() const
{
    return mIdentifier ? mIdentifier->GetOwnerClassName() : WideString::GetEmpty();
}

const WideString& LControlDescriptor::GetOwnerSkinName() const
{
    return mIdentifier ? mIdentifier->GetOwnerSkinName() : WideString::GetEmpty();
}

KWRESULT LControlDescriptor::SetIdentifier(const RCPtr<LControlIdentifier>& identifier)
{
    if (!identifier)
        return E_INVALIDARG;
    // The skin is given the same identifier object, because SetSkin later compares owner and
    // descriptor identifiers by pointer. Other holders of that skin object see the new owner as
    // well.
    mIdentifier = identifier;
    if (mSkin)
        mSkin->SetOwnerIdentifier(identifier);
    return S_OK;
}

KWRESULT LControlDescriptor::SetName(const WideString& name)
{
    if (name.IsEmpty() || !mIdentifier)
        return E_INVALIDARG;
    if (name == mIdentifier->GetInstanceName())
        return 1;
    // Owner class and owner skin carry over, and just the instance name changes. AddSubControl
    // names children after this descriptor's class and skin, not its instance name, so a rename
    // leaves the children's identifiers valid.
    const RCPtr<LControlIdentifier> identifier =
        MakeControlIdentifier(mIdentifier->GetOwnerClassName(), mIdentifier->GetOwnerSkinName(), name);
    mIdentifier = identifier;
    if (mSkin && mSkin->GetOwnerIdentifier().Get() != identifier.Get())
        mSkin->SetOwnerIdentifier(identifier);
    return 0;
}

KWRESULT LControlDescriptor::SetClassName(const WideString& className)
{
    if (className.IsEmpty())
        return E_INVALIDARG;
    if (className == mClassName)
        return 1;
    // Stored first so that a descriptor without a skin keeps the name as given; with a skin, the
    // class of the interned identifier replaces it below.
    mClassName = className;
    if (mSkin) {
        // Two pairs may give one text form; the interned identifier's class
        // is the one kept.
        const RCPtr<LSkinIdentifier> identifier = MakeSkinIdentifier(className, mSkin->GetSkinName());
        mClassName = identifier->GetClassName();
        if (mSkin->GetSkinIdentifier().Get() != identifier.Get())
            mSkin->SetSkinIdentifier(identifier);
    }
    return 0;
}

void LControlDescriptor::SetOwnerAppSkin(const LAppSkin* appSkin)
{
    if (appSkin == nullptr)
        return;
    SetIdentifier(MakeControlIdentifier(WideString(), appSkin->GetNameText(), GetInstanceName()));
}

void LControlDescriptor::SetFont(const RCPtr<LFontDescriptor>& font)
{
    mFont = font;
}

KWRESULT LControlDescriptor::SetLayoutDescriptor(const RCPtr<LLayoutDescriptor>& layout)
{
    if (!layout)
        return E_INVALIDARG;
    if (mLayout && *mLayout == *layout)
        return S_FALSE;
    mLayout = layout;
    return S_OK;
}

// Ends in one of three ways. The children are copied into a fresh list when they belong to another
// skin than the current one; the skin is cloned when just the owner identifier differs, so that
// its other holders keep theirs; otherwise the skin object itself is taken. The skin passed in
// must have a sub-control list, since it is dereferenced without a test.
KWRESULT LControlDescriptor::SetSkin(const RCPtr<LSkinDescriptor>& skin)
{
    if (!skin)
        return E_INVALIDARG;
    if (!(skin->GetClassName() == mClassName))
        mClassName = skin->GetClassName();
    const SubControlList& subControls = *skin->GetSubControls();
    bool reown = false;
    if (mSkin && subControls.GetCount() != 0) {
        // The owner of the first child stands for the whole list. It is compared with the skin
        // being replaced, so mSkin must still be the old one here. A first child that is null or
        // has no identifier yields an empty text.
        const RCPtr<LControlDescriptor>& first = subControls.GetAt(0);
        const WideString ownerText = first && first->GetIdentifier()
                                         ? first->GetIdentifier()->GetOwnerSkinIdentifier()->GetText()
                                         : WideString();
        reown = !(ownerText == mSkin->GetSkinIdentifier()->GetText());
    }
    if (reown) {
        RCPtr<LSkinDescriptor> clone = skin->Clone(WideString(), false);
        // The clone comes with the source's list, so it needs an empty one of its own before
        // children are added; otherwise the copies would land in the source's list. AddSubControl
        // works on mSkin, hence the clone is stored there before the loop.
        clone->ShareSubControls(RCPtr<SubControlList>(new SubControlList()));
        if (mIdentifier)
            clone->SetOwnerIdentifier(mIdentifier);
        mSkin = clone;
        // Copies of S's children, owned by this class and the clone's skin;
        // S keeps its own list.
        const RCPtr<SubControlList> sourceList = skin->GetSubControls();
        for (std::uint32_t i = 0; i < sourceList->GetCount(); ++i)
            if (sourceList->GetAt(i))
                AddSubControl(sourceList->GetAt(i));
    } else if (mIdentifier && skin->GetOwnerIdentifier().Get() != mIdentifier.Get()) {
        RCPtr<LSkinDescriptor> clone = skin->Clone(WideString(), false);
        clone->SetOwnerIdentifier(mIdentifier);
        mSkin = clone;
    } else {
        mSkin = skin;
    }
    return S_OK;
}

RCPtr<LControlDescriptor> LControlDescriptor::Clone(const WideString& instanceName) const
{
    const WideString& name = instanceName.IsEmpty() ? GetInstanceName() : instanceName;
    RCPtr<LControlDescriptor> copy;
    RCPtr<LAppSkin> appSkin;
    // A top-level descriptor is tied to its application skin again. If the current description
    // does not have that skin, the other constructor builds the identifier from the same owner
    // names.
    if (GetOwnerClassName().IsEmpty() && !GetOwnerSkinName().IsEmpty())
        appSkin = GetOwnerAppSkin();
    if (appSkin)
        copy = new LControlDescriptor(mClassName, name, appSkin.Get());
    else
        copy = new LControlDescriptor(mClassName, name, GetOwnerClassName(), GetOwnerSkinName());
    if (mSkin) {
        copy->mSkin = mSkin->Clone(WideString(), false);
        if (mIdentifier && copy->mIdentifier)
            copy->mSkin->SetOwnerIdentifier(copy->mIdentifier);
    }
    // Because the layout object is shared, SetSubControlOrders on the copy also writes into the
    // original's layout, unless ReplaceLayout has given the copy one of its own.
    copy->mLayout = mLayout;
    copy->mCreateParams = mCreateParams;
    copy->mStringTable = mStringTable;
    copy->mFont = mFont;
    copy->mCreateFunction = mCreateFunction;
    copy->mFontInheritsFromParent = mFontInheritsFromParent;
    return copy;
}

// A descriptor without identifier or skin equals nothing, not even itself. Identifier, skin
// identifier, layout, tables and font are compared by value, base looks and sub-controls by
// address; the create function is not compared.
bool LControlDescriptor::IsEqual(const LControlDescriptor* other) const
{
    if (other == nullptr || !mIdentifier || !other->mIdentifier || !mSkin || !other->mSkin)
        return false;
    if (!(mIdentifier->GetText() == other->mIdentifier->GetText()))
        return false;
    if (!(mSkin->GetSkinIdentifier()->GetText() == other->mSkin->GetSkinIdentifier()->GetText()))
        return false;
    if ((mLayout == nullptr) != (other->mLayout == nullptr) || (mLayout && !(*mLayout == *other->mLayout)))
        return false;
    if ((mCreateParams == nullptr) != (other->mCreateParams == nullptr) ||
        (mCreateParams && !mCreateParams->IsEqual(*other->mCreateParams)))
        return false;
    if ((mStringTable == nullptr) != (other->mStringTable == nullptr) ||
        (mStringTable && !mStringTable->IsEqual(*other->mStringTable)))
        return false;
    if ((mFont == nullptr) != (other->mFont == nullptr) || (mFont && !mFont->IsEqual(*other->mFont)))
        return false;
    if (mFontInheritsFromParent != other->mFontInheritsFromParent)
        return false;
    const LookDescriptorList* looks = mSkin->GetLooks().Get();
    const LookDescriptorList* otherLooks = other->mSkin->GetLooks().Get();
    const std::uint32_t lookCount = looks != nullptr ? looks->GetCount() : 0;
    if (lookCount != (otherLooks != nullptr ? otherLooks->GetCount() : 0))
        return false;
    for (std::uint32_t i = 0; i < lookCount; ++i) {
        const LLookDescriptor* a = looks->GetAt(i).Get();
        const LLookDescriptor* b = otherLooks->GetAt(i).Get();
        if ((a == nullptr) != (b == nullptr))
            return false;
        if (a != nullptr && a->GetBaseLook().Get() != b->GetBaseLook().Get())
            return false;
    }
    const SubControlList& subs = *mSkin->GetSubControls();
    const SubControlList& otherSubs = *other->mSkin->GetSubControls();
    if (subs.GetCount() != otherSubs.GetCount())
        return false;
    // Comparing addresses keeps this from descending, so no DescriptorPath is needed; two separate
    // copies of one sub-control count as different.
    for (std::uint32_t i = 0; i < subs.GetCount(); ++i)
        if (subs.GetAt(i).Get() != otherSubs.GetAt(i).Get())
            return false;
    return true;
}

KWRESULT LControlDescriptor::InsertSubControl(const RCPtr<LControlDescriptor>& descriptor)
{
    if (!descriptor)
        return E_INVALIDARG;
    if (!mSkin)
        return E_FAIL;
    SubControlList& list = *mSkin->GetSubControls();
    if (SubControlTreeHolds(*descriptor, &list))
        return E_INVALIDARG;
    // Finds the first entry that is not less than the new one. With lOrders 1, 2, 2, 4 and a new
    // entry equal to both 2s, middle goes 2, 1, 0 and low ends at 1, ahead of its equals. A null
    // entry counts as not less, which fits the sort in SetSubControlOrders that puts nulls last.
    std::uint32_t low = 0;
    std::uint32_t high = list.GetCount();
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const RCPtr<LControlDescriptor>& entry = list.GetAt(middle);
        if (entry && SubControlLess(*entry, *descriptor))
            low = middle + 1;
        else
            high = middle;
    }
    return list.Insert(low, descriptor);
}

KWRESULT LControlDescriptor::AddSubControl(const RCPtr<LControlDescriptor>& descriptor)
{
    if (!descriptor)
        return E_INVALIDARG;
    if (!mSkin)
        return E_FAIL;
    // Tested before cloning, so a refused descriptor does not first put a copy into the registry.
    if (SubControlTreeHolds(*descriptor, mSkin->GetSubControls().Get()))
        return E_INVALIDARG;
    RCPtr<LControlDescriptor> copy = descriptor->Clone(WideString());
    RCPtr<LControlIdentifier> identifier =
        MakeControlIdentifier(mClassName, mSkin->GetSkinName(), copy->GetInstanceName());
    if (identifier)
        copy->SetIdentifier(identifier);
    return InsertSubControl(copy);
}

KWRESULT LControlDescriptor::SetSubControlOrders(const WideString& instanceName, std::int32_t lOrder,
                                                 std::int32_t tabStop, std::int32_t zOrder)
{
    if (!mSkin)
        return E_FAIL;
    const std::int32_t index = mSkin->FindSubControl(instanceName);
    if (index < 0)
        return E_FAIL;
    SubControlList& list = *mSkin->GetSubControls();
    const RCPtr<LControlDescriptor>& entry = list.GetAt(static_cast<std::uint32_t>(index));
    if (!entry->GetLayout())
        return E_FAIL;
    const bool same = entry->GetLayout()->lOrder == lOrder && entry->GetLayout()->tabStop == tabStop &&
                      entry->GetLayout()->zOrder == zOrder;
    // The writes must precede the sort: entry refers to a slot of the array, and after sorting
    // that slot may hold another sub-control. For the same reason the old values were compared
    // above.
    entry->GetLayout()->lOrder = lOrder;
    entry->GetLayout()->tabStop = tabStop;
    entry->GetLayout()->zOrder = zOrder;
    RCPtr<LControlDescriptor>* begin = list.GetData();
    std::stable_sort(begin, begin + list.GetCount(),
                     [](const RCPtr<LControlDescriptor>& a, const RCPtr<LControlDescriptor>& b) {
                         // Nulls go last. Two nulls give false both ways, as std::stable_sort
                         // requires of equivalent elements.
                         if (!a || !b)
                             return a && !b;
                         return SubControlLess(*a, *b);
                     });
    return same ? S_FALSE : S_OK;
}

RCPtr<LControlDescriptor> LControlDescriptor::FindOwnerDescriptor() const
{
    const WideString& ownerClass = GetOwnerClassName();
    if (ownerClass.IsEmpty())
        return nullptr;
    const LApplicationDescriptor* description = CurrentDescription();
    if (description == nullptr)
        return nullptr;
    for (std::uint32_t i = 0; i < description->mAppSkins.GetCount(); ++i) {
        const RCPtr<LAppSkin>& skin = description->mAppSkins.GetAt(i);
        if (!skin)
            continue;
        DescriptorPath path;
        // The application skins are tried in their order, so the first one with a match wins even
        // if a later one has the same class and skin name.
        RCPtr<LControlDescriptor> found =
            FindDepthFirst(skin->GetControlDescriptors(), ownerClass, GetOwnerSkinName(), path);
        if (found)
            return found;
    }
    return nullptr;
}

RCPtr<LAppSkin> LControlDescriptor::GetOwnerAppSkin() const
{
    if (!mIdentifier || !GetOwnerClassName().IsEmpty())
        return nullptr;
    const LApplicationDescriptor* description = CurrentDescription();
    if (description == nullptr)
        return nullptr;
    for (std::uint32_t i = 0; i < description->mAppSkins.GetCount(); ++i) {
        const RCPtr<LAppSkin>& skin = description->mAppSkins.GetAt(i);
        if (skin && skin->GetNameText() == GetOwnerSkinName())
            return skin;
    }
    return nullptr;
}

RCPtr<LControlDescriptor> LControlDescriptor::FindCurrentInstance() const
{
    if (!mIdentifier)
        return nullptr;
    // A sub-control is looked up by name in its owner's list, a top-level descriptor in the list
    // of its application skin. The result may be another object than this one, for example after
    // the owner got copies of its children.
    if (!GetOwnerClassName().IsEmpty()) {
        RCPtr<LControlDescriptor> owner = FindOwnerDescriptor();
        if (!owner || !owner->GetSkin())
            return nullptr;
        const std::int32_t index = owner->GetSkin()->FindSubControl(GetInstanceName());
        return index < 0 ? nullptr : owner->GetSkin()->GetSubControls()->GetAt(static_cast<std::uint32_t>(index));
    }
    RCPtr<LAppSkin> appSkin = GetOwnerAppSkin();
    if (!appSkin)
        return nullptr;
    const RCPtrArray<LControlDescriptor>& list = appSkin->GetControlDescriptors();
    // Goes from the back, so of several entries with one name the last wins. Counting from
    // GetCount down to 1 and reading i - 1 keeps the unsigned index from wrapping: three entries
    // are read as 2, 1, 0.
    for (std::uint32_t i = list.GetCount(); i > 0; --i)
        if (list.GetAt(i - 1) && list.GetAt(i - 1)->GetInstanceName() == GetInstanceName())
            return list.GetAt(i - 1);
    return nullptr;
}

KWRESULT LControlDescriptor::SetLanguage(std::uint32_t currentLanguage, std::uint32_t secondLanguage)
{
    DescriptorPath path;
    SetLanguageOfTree(*this, currentLanguage, secondLanguage, path);
    return S_OK;
}

} // namespace KW
