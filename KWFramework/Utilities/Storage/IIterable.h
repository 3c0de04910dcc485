/*
 * Adds writing to the read-only container interface. An iterator holds the container, an element
 * pointer and a step; reading, writing and moving all go through the container's virtual Deref and
 * Advance.
 */
#pragma once

#include "KWFramework/Utilities/Storage/IConstIterable.h"

namespace KW {

template <class T>
class IIterable;

template <class T>
struct Iterator {
    IIterable<T>* mContainer = nullptr;
    T* mPosition = nullptr;
    std::int32_t mStep = 1;

    T& operator*() const { return mContainer->Deref(mPosition); }
    Iterator& operator++()
    {
        mPosition = mContainer->Advance(mPosition, mStep);
        return *this;
    }
    // Ignores container and step, so it is meaningful only between iterators of one container.
    bool operator==(const Iterator& other) const { return mPosition == other.mPosition; }
};

// Modifiable access to a container's elements.
template <class T>
class IIterable : public IConstIterable<T> {
public:
    using IConstIterable<T>::Begin;
    using IConstIterable<T>::End;
    using IConstIterable<T>::RBegin;
    using IConstIterable<T>::REnd;
    using IConstIterable<T>::Deref;
    using IConstIterable<T>::GetAt;
    using IConstIterable<T>::GetAtUnchecked;
    using IConstIterable<T>::GetData;

    // These overload on constness alone; without the using declarations above they would hide the
    // const versions.
    virtual Iterator<T> Begin() = 0;
    virtual Iterator<T> End() = 0;
    virtual Iterator<T> RBegin() = 0;
    virtual Iterator<T> REnd() = 0;
    virtual T& Deref(T* position) = 0;
    virtual T& GetAt(std::uint32_t index) = 0;
    virtual T& GetAtUnchecked(std::uint32_t index) = 0;
    virtual T* GetData() = 0;

protected:
    ~IIterable() = default;
};

} // namespace KW
