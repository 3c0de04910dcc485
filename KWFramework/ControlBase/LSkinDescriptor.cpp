/*
 * Creates, registers, edits, copies and looks up skin descriptors. The constructor enters each
 * object in one registry and ReleaseInternalReferences takes it out again, with the internal count
 * changed in step with the entry. Sub-control lists are shared objects: SetSubControls changes the
 * entries in place for every holder, while ShareSubControls only points this descriptor at another
 * list. Clone shares the list in the same way but makes look entries of its own, so looks can then
 * differ where children do not.
 */
#include "KWFramework/ControlBase/LSkinDescriptor.h"

#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/RegistrationList.h"
#include "KWFramework/ObjectBase/NullRCPtr.h"

#include <climits>

namespace KW {

namespace {

// Never destroyed: descriptors still held at exit find it.
RegistrationList<LSkinDescriptor>& Registry()
{
    static RegistrationList<LSkinDescriptor>* const registry = new RegistrationList<LSkinDescriptor>();
    return *registry;
}

} // namespace

LSkinDescriptor::LSkinDescriptor(const WideString& skinName, const WideString& className,
                                 const RCPtr<LControlIdentifier>& ownerIdentifier)
    : mSkinIdentifier(MakeSkinIdentifier(className, skinName)), mOwnerIdentifier(ownerIdentifier),
      mSubControls(new SubControlList())
{
    // The internal count rises only when the registry took the entry, so that it matches the drop
    // made on removal.
    if (Registry().Add(this))
        AddInternalCount();
}

LSkinDescriptor::~LSkinDescriptor() = default;

KWRESULT LSkinDescriptor::ReleaseInternalReferences()
{
    {
        // The inner scope ends before the counts are read, so the reference handed out here is
        // gone by then; still held, it would be counted and S_OK could not be returned.
        RCPtr<LSkinDescriptor> removed;
        if (Registry().Remove(this, removed))
            DropInternalCount();
    }
    // S_OK means that the caller's reference is the only one left.
    return GetInternalRefCount() == 0 && GetRefCount() == 1 ? S_OK : E_FAIL;
}

std::uint32_t LSkinDescriptor::GetRegisteredCount()
{
    return Registry().GetCount();
}

const RCPtr<LSkinDescriptor>& LSkinDescriptor::GetRegistered(std::uint32_t index)
{
    return Registry().GetAt(index);
}

KWRESULT LSkinDescriptor::SetSkinIdentifier(const RCPtr<LSkinIdentifier>& identifier)
{
    if (!identifier)
        return E_INVALIDARG;
    mSkinIdentifier = identifier;
    return S_OK;
}

KWRESULT LSkinDescriptor::SetOwnerIdentifier(const RCPtr<LControlIdentifier>& identifier)
{
    if (!identifier)
        return E_INVALIDARG;
    mOwnerIdentifier = identifier;
    return S_OK;
}

void LSkinDescriptor::ShareSubControls(const RCPtr<SubControlList>& list)
{
    if (list)
        mSubControls = list;
}

KWRESULT LSkinDescriptor::SetSubControls(const RCPtrArray<LControlDescriptor>& list)
{
    // Checked before anything changes: a list reachable from its own entries would form a cycle of
    // references that keeps itself alive.
    if (SubControlTreesHold(list, mSubControls.Get()))
        return E_INVALIDARG;
    // The given list may be this very list, or be held only by it.
    RCPtrArray<LControlDescriptor> entries;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i)
        entries.Add(list.GetAt(i));
    mSubControls->RemoveAll();
    for (std::uint32_t i = 0; i < entries.GetCount(); ++i)
        mSubControls->Add(entries.GetAt(i));
    return S_OK;
}

std::int32_t LSkinDescriptor::FindSubControl(const WideString& instanceName) const
{
    // The unsigned counter runs one above the index, so the loop can stop at 0 without wrapping.
    // Three entries are tried as 2, 1, 0, and an empty list goes straight to -1.
    for (std::uint32_t i = mSubControls->GetCount(); i > 0; --i) {
        const RCPtr<LControlDescriptor>& entry = mSubControls->GetAt(i - 1);
        if (entry && entry->GetIdentifier() && entry->GetIdentifier()->GetInstanceName() == instanceName)
            return static_cast<std::int32_t>(i - 1);
    }
    return -1;
}

void LSkinDescriptor::GetMaxOrders(std::int32_t& lOrder, std::int32_t& tabStop, std::int32_t& zOrder) const
{
    // Starting at the smallest value lets negative orders count: lOrder values -5 and -2 give -2,
    // where a start at 0 would give 0.
    std::int32_t maxL = INT32_MIN;
    std::int32_t maxTab = INT32_MIN;
    std::int32_t maxZ = INT32_MIN;
    bool any = false;
    for (std::uint32_t i = 0; i < mSubControls->GetCount(); ++i) {
        const RCPtr<LControlDescriptor>& entry = mSubControls->GetAt(i);
        if (!entry || !entry->GetLayout())
            continue;
        const LLayoutDescriptor& layout = *entry->GetLayout();
        maxL = std::max(maxL, layout.lOrder);
        maxTab = std::max(maxTab, layout.tabStop);
        maxZ = std::max(maxZ, layout.zOrder);
        any = true;
    }
    lOrder = any ? maxL : 0;
    zOrder = any ? maxZ : 0;
    tabStop = any && maxTab >= 0 ? maxTab : 0;
}

KWRESULT LSkinDescriptor::CopyLookOverrides(const ConstRCPtr<LookDescriptorList>& looks)
{
    if (!looks)
        return E_INVALIDARG;
    if (!mLooks)
        return S_OK;
    for (std::uint32_t i = 0; i < mLooks->GetCount(); ++i) {
        const RCPtr<LLookDescriptor>& entry = mLooks->GetAt(i);
        if (!entry)
            continue;
        // With three entries here and one in the given list, entry 0 takes its overrides from it
        // and entries 1 and 2 are cleared. A null entry in the given list clears too; surplus ones
        // are ignored.
        const LLookDescriptor* source = i < looks->GetCount() ? looks->GetAt(i).Get() : nullptr;
        if (source != nullptr)
            entry->SetParts(source->GetClientPartOverride(), source->GetNonClientListOverride(),
                            source->GetTextOverride());
        else
            entry->SetParts(nullptr, nullptr, nullptr);
    }
    return S_OK;
}

RCPtr<LSkinDescriptor> LSkinDescriptor::Clone(const WideString& skinName, bool dropOverrides) const
{
    // The constructor registers the copy at once, so it shows up in the registry before its looks
    // and sub-controls are filled in.
    RCPtr<LSkinDescriptor> copy(
        new LSkinDescriptor(skinName.IsEmpty() ? GetSkinName() : skinName, GetClassName(), mOwnerIdentifier));
    if (mLooks) {
        RCPtr<LookDescriptorList> looks(new LookDescriptorList());
        for (std::uint32_t i = 0; i < mLooks->GetCount(); ++i) {
            const RCPtr<LLookDescriptor>& entry = mLooks->GetAt(i);
            // Null entries are kept as null, so that each look keeps its index in the copy.
            looks->Add(entry ? entry->Clone(dropOverrides) : RCPtr<LLookDescriptor>());
        }
        copy->mLooks = looks;
    }
    copy->mSubControls = mSubControls;
    if (skinName.IsEmpty() || skinName == GetSkinName())
        copy->mReadFileKey = mReadFileKey;
    return copy;
}

RCPtr<LookDescriptorList> NewLookDescriptorList(std::uint32_t count, std::uint32_t)
{
    return RCPtr<LookDescriptorList>(new LookDescriptorList(count, count));
}

RCPtr<LSkinDescriptor> FindSkinDescriptor(const LSkinIdentifier* identifier)
{
    // Compares identifier objects, not their names. The constructor interns identifiers, so equal
    // class and skin names lead to the same object.
    return Registry().FindFirst(
        [identifier](const LSkinDescriptor& skin) { return skin.GetSkinIdentifier().Get() == identifier; });
}

} // namespace KW
