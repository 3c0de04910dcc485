#include "KWFramework/ObjectBase/LRefCountedObject.h"

#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/ObjectBase/TypeName.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <typeinfo>

namespace KW {

void LRefCountedObject::Undo()
{
    ThrowLogicErrorText("Logic Error : Undo() not implemented for RefCountedObject : " KW_WHERE("KW::LRefCountedObject::Undo"));
}

bool LRefCountedObject::IsSameObject(const LRefCountedObject* other) const
{
    return other == this;
}

std::int32_t LRefCountedObject::AddRef()
{
    return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::int32_t LRefCountedObject::Release()
{
    std::int32_t remaining = 0;
    for (;;) {
        std::int32_t count = mRefCount.load(std::memory_order_acquire);
        const std::int32_t internal = mInternalRefCount.load(std::memory_order_acquire);
        if (count - internal == 1) {
            // The last reference besides the internal ones. The guard lets one
            // release at a time (and no release nested in the call) run
            // ReleaseInternalReferences.
            std::int32_t expected = 0;
            if (mReleaseGuard.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
                if (internal > 0)
                    ReleaseInternalReferences();
                if (mRefCount.load(std::memory_order_acquire) != 1) {
                    expected = 1;
                    mReleaseGuard.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
                }
            }
            remaining = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
            break;
        }
        // Other holders remain. The count is only lowered when it is still
        // the one that was checked, so that of two holders releasing at once
        // the second sees itself as the last and the cycle is still broken.
        if (mRefCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) {
            remaining = count - 1;
            break;
        }
    }
    if (remaining == 0)
        delete this;
    return remaining;
}

KWRESULT LRefCountedObject::ReleaseInternalReferences()
{
    return GetInternalRefCount() == 0 && GetRefCount() == 1 ? S_OK : E_FAIL;
}

ConstRCPtr<LRefCountedObject> LRefCountedObject::CreateCopy() const
{
    ThrowLogicErrorText("Logic Error : CreateCopy() not implemented for RefCountedObject : " KW_WHERE("KW::LRefCountedObject::CreateCopy"));
}

void LRefCountedObject::SetUnshareable(bool unshareable)
{
    if (unshareable && GetRefCount() > 1)
        ThrowRuntimeError("Runtime Error : " KW_WHERE("KW::LRefCountedObject::SetUnshareable"));
    mShareable = !unshareable;
}

void LRefCountedObject::AddInternalReference()
{
    AddRef();
    mInternalRefCount.fetch_add(1, std::memory_order_acq_rel);
}

std::int32_t LRefCountedObject::ReleaseInternalReference()
{
    mInternalRefCount.fetch_sub(1, std::memory_order_acq_rel);
    return Release();
}

std::string LRefCountedObject::GetTypeName() const
{
    return KW::GetTypeName(typeid(*this));
}

WideString LRefCountedObject::ToString() const
{
    const std::string text = GetDefaultText();
    WideString result;
    result.AssignNarrow(text.c_str(), static_cast<std::uint32_t>(text.size()));
    return result;
}

std::string LRefCountedObject::GetDefaultText() const
{
    return "LRefCountedObject::ToString() not overridden. Returning TypeName: " + GetTypeName();
}

} // namespace KW
