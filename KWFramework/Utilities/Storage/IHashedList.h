#pragma once

#include <cstdint>

namespace KW {

// A set of items of type T found by key K; each key is held at most once.
// Absence is reported through results, never by failure.
template <class T, class K>
class IHashedList {
public:
    virtual ~IHashedList() = default;

    virtual std::uint32_t GetCount() const = 0;
    virtual void RemoveAll() = 0;

    // Adds the item, or replaces the item with the same key; true when the
    // key was new.
    virtual bool Set(const T& item) = 0;

    // The address of the stored item with that key, or defaultValue.
    virtual T* Find(const K& key, T* defaultValue) = 0;

    // False when no item has that key.
    virtual bool Remove(const K& key) = 0;
};

} // namespace KW
