#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"

#include <memory>
#include <utility>

namespace KW {

// A reference-counted holder of one value, such as an item index carried by
// a notification. The value is owned through a pointer and deleted with the
// holder.
template <class T>
class LHolder : public LRefCountedObject {
public:
    explicit LHolder(T value) : mValue(std::make_unique<T>(std::move(value))) {}
    explicit LHolder(std::unique_ptr<T> value) : mValue(std::move(value)) {}

    ~LHolder() override = default;

    // Null only when the holder was given no value.
    T* Get() const { return mValue.get(); }

    const T& GetValue() const { return *mValue; }
    T& GetValue() { return *mValue; }

private:
    std::unique_ptr<T> mValue;
};

} // namespace KW
