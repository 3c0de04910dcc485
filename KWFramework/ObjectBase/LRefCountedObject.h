#pragma once

#include "KWFramework/ObjectBase/IUndoable.h"
#include "KWFramework/ObjectBase/KWResult.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace KW {

template <class T, class TPointer = T*>
class ConstRCPtr;

// The virtual base of every reference-counted framework class. The counts
// live in the object; RCPtr and ConstRCPtr hold references. The release that
// drops the last reference deletes the object, so held objects are made with
// new. A new object has no reference until a pointer takes hold of it.
//
// AddRef, Release and the internal-reference operations may be called from
// any thread. SetUnshareable is called only by the object's one holder.
class LRefCountedObject : public IUndoable {
public:
    // The default text (GetDefaultText) as wide text; classes with a text
    // form of their own override it.
    StringT<char16_t, char> ToString() const override;
    void Undo() override;

    virtual bool IsSameObject(const LRefCountedObject* other) const;
    virtual std::int32_t AddRef();
    virtual std::int32_t Release();

    // Called by the release of the last reference besides the internal ones,
    // while internal references exist: the place where an object makes its
    // holders drop their internal references, breaking reference cycles.
    virtual KWRESULT ReleaseInternalReferences();

    // A new, unheld, shareable copy. Only byte buffers can be copied.
    virtual ConstRCPtr<LRefCountedObject> CreateCopy() const;

    ~LRefCountedObject() override = default;

    // An unshareable object is never shared: a pointer that takes hold of it
    // while it has another holder gets its own copy. Marking an object
    // unshareable while it has more than one holder throws.
    void SetUnshareable(bool unshareable);
    bool IsShareable() const { return mShareable; }

    std::int32_t GetRefCount() const { return mRefCount.load(std::memory_order_acquire); }
    std::int32_t GetInternalRefCount() const { return mInternalRefCount.load(std::memory_order_acquire); }

    // A reference that must not keep the object alive (a back reference, a
    // registry entry): AddRef, then counted as internal; dropped in the
    // reverse order.
    void AddInternalReference();
    std::int32_t ReleaseInternalReference();

    // The most-derived class, as in "class KW::LNotificationQueue".
    std::string GetTypeName() const;

    // The text of an object without a text form of its own.
    std::string GetDefaultText() const;

protected:
    LRefCountedObject() = default;

    // Marks references already held (or about to be dropped) by this
    // object's holders as internal, without taking or releasing any: for
    // holders that take the reference and mark it at different moments.
    void AddInternalCount(std::int32_t count = 1) { mInternalRefCount.fetch_add(count, std::memory_order_acq_rel); }
    void DropInternalCount(std::int32_t count = 1) { mInternalRefCount.fetch_sub(count, std::memory_order_acq_rel); }

    // Copies start with counts of their own.
    LRefCountedObject(const LRefCountedObject&) : IUndoable() {}
    LRefCountedObject& operator=(const LRefCountedObject&) { return *this; }

private:
    std::atomic<std::int32_t> mRefCount{0};
    std::atomic<std::int32_t> mInternalRefCount{0};
    std::atomic<std::int32_t> mReleaseGuard{0};
    bool mShareable = true;
};

} // namespace KW
