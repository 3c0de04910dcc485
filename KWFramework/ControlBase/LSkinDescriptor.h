#pragma once

#include "KWFramework/ControlBase/LControlIdentifier.h"
#include "KWFramework/ControlBase/LSkinIdentifier.h"
#include "KWFramework/Utilities/Storage/LRCPtrArray.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

#include <cstdint>
#include <utility>

namespace KW {

class LControlDescriptor;
class LLookDescriptor;

using LookDescriptorList = LRCPtrArray<LLookDescriptor>;
using SubControlList = LRCPtrArray<LControlDescriptor>;

// What a class and a skin name define: the control's look list and the
// descriptors of its children (kept in sub-control order: layout lOrder, then
// instance name; children without a layout last). Several skin descriptors
// may share one sub-control list.
//
// Every skin descriptor is entered in the process-wide registry of skin
// descriptors, in creation order, with an internal reference; the last
// outside release takes it out. GUI thread only.
class LSkinDescriptor : public virtual LRefCountedObject {
public:
    // Interns the skin identifier (class, skin); the sub-control list starts
    // empty, the look list null.
    LSkinDescriptor(const WideString& skinName, const WideString& className,
                    const RCPtr<LControlIdentifier>& ownerIdentifier);
    ~LSkinDescriptor() override;

    const RCPtr<LSkinIdentifier>& GetSkinIdentifier() const { return mSkinIdentifier; }
    const WideString& GetClassName() const { return mSkinIdentifier->GetClassName(); }
    const WideString& GetSkinName() const { return mSkinIdentifier->GetSkinName(); }
    // For the editors' renames; null is refused with E_INVALIDARG.
    KWRESULT SetSkinIdentifier(const RCPtr<LSkinIdentifier>& identifier);

    const RCPtr<LControlIdentifier>& GetOwnerIdentifier() const { return mOwnerIdentifier; }
    // E_INVALIDARG for null; 0 otherwise.
    KWRESULT SetOwnerIdentifier(const RCPtr<LControlIdentifier>& identifier);

    const RCPtr<LookDescriptorList>& GetLooks() const { return mLooks; }
    void SetLooks(const RCPtr<LookDescriptorList>& looks) { mLooks = looks; }
    // The same, leaving the skin alone when it already holds that list.
    void SetLookList(const RCPtr<LookDescriptorList>& looks)
    {
        if (mLooks.Get() != looks.Get())
            mLooks = looks;
    }

    const RCPtr<SubControlList>& GetSubControls() const { return mSubControls; }
    // Shares another list object (null is ignored).
    void ShareSubControls(const RCPtr<SubControlList>& list);
    // Replaces the entries of the list object (seen by every sharer) with the
    // given ones, in the given order. E_INVALIDARG, nothing changed, when an
    // entry's own sub-control tree holds this list.
    KWRESULT SetSubControls(const RCPtrArray<LControlDescriptor>& list);

    // The index of the last sub-control of that instance name; -1 when none.
    std::int32_t FindSubControl(const WideString& instanceName) const;
    // The largest orders of the sub-controls with a layout; 0 each without
    // any; a negative tab stop is reported as 0.
    void GetMaxOrders(std::int32_t& lOrder, std::int32_t& tabStop, std::int32_t& zOrder) const;
    // Sets each look entry's part overrides from the entry of the same index,
    // null where the list is shorter. E_INVALIDARG for null.
    KWRESULT CopyLookOverrides(const ConstRCPtr<LookDescriptorList>& looks);

    // A new skin descriptor of the same class and owner, with the skin name
    // (this one's when empty), new look entries over the same base looks
    // (overrides copied unless dropped) and this sub-control list shared.
    // Neither the stored-externally flag nor the suffixes are copied; the
    // read-file key is, unless the clone takes another name: that makes a
    // new skin, which has no file yet.
    RCPtr<LSkinDescriptor> Clone(const WideString& skinName, bool dropOverrides) const;

    // The class and skin name the skin was read for from a control-skin
    // file of its own: the key of that file among the description's held
    // control-skin files. Empty for a skin not read from a file. Renames
    // leave it, so that a save finds the file the skin was read from.
    const std::pair<WideString, WideString>& GetReadFileKey() const { return mReadFileKey; }
    void SetReadFileKey(const WideString& className, const WideString& skinName)
    {
        mReadFileKey = {className, skinName};
    }

    bool IsStoredExternally() const { return mStoredExternally; }
    void SetStoredExternally(bool stored) { mStoredExternally = stored; }
    const StringArray& GetSuffixes() const { return mSuffixes; }
    StringArray& GetSuffixes() { return mSuffixes; }
    // Takes where the other skin is stored: the stored-externally flag and
    // the suffixes, which Clone leaves out.
    void CopyStorage(const LSkinDescriptor& other)
    {
        mStoredExternally = other.mStoredExternally;
        mSuffixes = other.mSuffixes;
    }

    KWRESULT ReleaseInternalReferences() override;

    // The registry of skin descriptors, in creation order.
    static std::uint32_t GetRegisteredCount();
    static const RCPtr<LSkinDescriptor>& GetRegistered(std::uint32_t index);

private:
    RCPtr<LSkinIdentifier> mSkinIdentifier;
    RCPtr<LControlIdentifier> mOwnerIdentifier;
    RCPtr<LookDescriptorList> mLooks;
    RCPtr<SubControlList> mSubControls;
    bool mStoredExternally = false;
    StringArray mSuffixes;
    std::pair<WideString, WideString> mReadFileKey;
};

// A new look list of count null entries, without spare room; the capacity
// is only a hint.
RCPtr<LookDescriptorList> NewLookDescriptorList(std::uint32_t count, std::uint32_t capacity);

// The first registered skin descriptor with that skin identifier; null when
// none.
RCPtr<LSkinDescriptor> FindSkinDescriptor(const LSkinIdentifier* identifier);

} // namespace KW
