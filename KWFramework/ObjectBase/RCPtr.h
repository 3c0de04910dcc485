/*
 * Gives modifying access to a reference-counted object by hiding the read-only accessors of
 * ConstRCPtr, which keeps the pointer and does the counting.
 */
#pragma once

#include "KWFramework/ObjectBase/ConstRCPtr.h"

namespace KW {

// Smart pointer with modifying access; otherwise the rules of ConstRCPtr.
template <class T, class TPointer = T*>
class RCPtr : public ConstRCPtr<T, TPointer> {
    using Base = ConstRCPtr<T, TPointer>;

public:
    RCPtr() noexcept = default;
    RCPtr(std::nullptr_t) noexcept {}
    RCPtr(TPointer pointer) : Base(pointer) {}
    RCPtr(const RCPtr&) = default;
    RCPtr(RCPtr&&) noexcept = default;

    // Takes only another RCPtr, so read-only access through a ConstRCPtr cannot turn into
    // modifying access here.
    template <class U, class UPointer>
        requires std::is_convertible_v<UPointer, TPointer>
    RCPtr(const RCPtr<U, UPointer>& other) : Base(other)
    {
    }

    ~RCPtr() = default;

    RCPtr& operator=(const RCPtr&) = default;
    RCPtr& operator=(RCPtr&&) noexcept = default;
    RCPtr& operator=(TPointer pointer)
    {
        this->Assign(pointer);
        return *this;
    }

    // Not virtual: through a ConstRCPtr reference to this same pointer, the base's read-only Get
    // is called.
    T* Get() const noexcept { return this->mPtr; }
    T* operator->() const noexcept { return this->mPtr; }
    T& operator*() const noexcept { return *this->mPtr; }
};

} // namespace KW
