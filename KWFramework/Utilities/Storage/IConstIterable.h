#pragma once

#include <cstdint>

namespace KW {

template <class T>
class IConstIterable;

// A read-only iterator: the container, the position (a pointer to the
// current element) and the step, +1 forward or -1 in reverse. The position
// moves only through the container's Advance.
template <class T>
struct ConstIterator {
    const IConstIterable<T>* mContainer = nullptr;
    T* mPosition = nullptr;
    std::int32_t mStep = 1;

    const T& operator*() const { return mContainer->Deref(mPosition); }
    ConstIterator& operator++()
    {
        mPosition = mContainer->Advance(mPosition, mStep);
        return *this;
    }
    bool operator==(const ConstIterator& other) const { return mPosition == other.mPosition; }
};

// Read-only access to a container. An empty container has a null position
// everywhere, so its Begin equals its End.
template <class T>
class IConstIterable {
public:
    virtual std::uint32_t GetCount() const = 0;
    virtual std::uint32_t GetMaxCount() const = 0;
    virtual ConstIterator<T> Begin() const = 0;
    virtual ConstIterator<T> End() const = 0;
    virtual ConstIterator<T> RBegin() const = 0;
    virtual ConstIterator<T> REnd() const = 0;
    virtual const T& Deref(T* position) const = 0;
    virtual const T& GetAt(std::uint32_t index) const = 0;
    virtual const T& GetAtUnchecked(std::uint32_t index) const = 0;

    // position + n elements, clamped to [REndPos, EndPos].
    virtual T* Advance(T* position, std::int32_t n) const = 0;

    virtual T* BeginPos() const = 0;
    virtual T* EndPos() const = 0;
    virtual T* RBeginPos() const = 0;
    virtual T* REndPos() const = 0;

    // The first element; null when the container has no storage.
    virtual const T* GetData() const = 0;

protected:
    ~IConstIterable() = default;
};

} // namespace KW
