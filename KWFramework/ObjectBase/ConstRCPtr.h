#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/ObjectBase/TypeName.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace KW {

// Smart pointer with read-only access to a reference-counted object. A
// non-null pointer owns one reference. Taking hold of an unshareable object
// that has another holder gives this pointer its own copy (Unshare).
// A pointer variable has no lock: one thread at a time assigns or destroys it.
template <class T, class TPointer>
class ConstRCPtr {
public:
    ConstRCPtr() noexcept = default;
    ConstRCPtr(std::nullptr_t) noexcept {}
    ConstRCPtr(TPointer pointer) : mPtr(pointer) { TakeHoldOrRelease(); }
    ConstRCPtr(const ConstRCPtr& other) : mPtr(other.mPtr) { TakeHoldOrRelease(); }
    ConstRCPtr(ConstRCPtr&& other) noexcept : mPtr(std::exchange(other.mPtr, nullptr)) {}

    template <class U, class UPointer>
        requires std::is_convertible_v<UPointer, TPointer>
    ConstRCPtr(const ConstRCPtr<U, UPointer>& other) : mPtr(other.mPtr)
    {
        TakeHoldOrRelease();
    }

    ~ConstRCPtr()
    {
        if (mPtr != nullptr)
            mPtr->Release();
    }

    // The new pointee is held before the old one is released, so assigning
    // a pointer that only the old pointee keeps alive is safe.
    ConstRCPtr& operator=(const ConstRCPtr& other)
    {
        Assign(other.mPtr);
        return *this;
    }

    ConstRCPtr& operator=(ConstRCPtr&& other) noexcept
    {
        if (this != &other) {
            TPointer old = std::exchange(mPtr, std::exchange(other.mPtr, nullptr));
            if (old != nullptr)
                old->Release();
        }
        return *this;
    }

    ConstRCPtr& operator=(TPointer pointer)
    {
        Assign(pointer);
        return *this;
    }

    const T* Get() const noexcept { return mPtr; }
    const T* operator->() const noexcept { return mPtr; }
    const T& operator*() const noexcept { return *mPtr; }
    explicit operator bool() const noexcept { return mPtr != nullptr; }

    template <class U, class UPointer>
    bool operator==(const ConstRCPtr<U, UPointer>& other) const noexcept
    {
        return mPtr == other.mPtr;
    }
    bool operator==(std::nullptr_t) const noexcept { return mPtr == nullptr; }

    // Copy on write: a pointer that shares its object with other holders
    // replaces it by a copy of its own.
    void Unshare();

protected:
    void Assign(TPointer pointer)
    {
        if (pointer == mPtr)
            return;
        ConstRCPtr held(pointer);
        std::swap(mPtr, held.mPtr);
    }

    TPointer mPtr = nullptr;

private:
    template <class, class>
    friend class ConstRCPtr;

    void TakeHoldOrRelease()
    {
        if (mPtr == nullptr)
            return;
        mPtr->AddRef();
        if (mPtr->IsShareable())
            return;
        try {
            Unshare();
        } catch (...) {
            if (mPtr != nullptr)
                mPtr->Release();
            throw;
        }
    }
};

template <class T, class TPointer>
void ConstRCPtr<T, TPointer>::Unshare()
{
    if (mPtr == nullptr || mPtr->GetRefCount() <= 1)
        return;
    {
        ConstRCPtr<LRefCountedObject> copy = mPtr->CreateCopy();
        ConstRCPtr local(dynamic_cast<TPointer>(copy.mPtr));
        Assign(local.mPtr);
    }
    if (mPtr == nullptr) {
        const std::string typeName = KW::GetTypeName<T>();
        ThrowLogicError("Logic Error : " + typeName + " : " +
                        KW_WHERE_STRING("KW::ConstRCPtr<" + typeName + "," + KW::GetTypeName<TPointer>() + ">::Unshare"));
    }
}

} // namespace KW
