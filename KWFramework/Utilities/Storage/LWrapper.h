#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"

#include <utility>

namespace KW {

// Makes a plain class reference-counted, for instance a TrafficLight shared
// between a thread and its owner. Held by RCPtr; the last release deletes it.
template <class T, class Base = LRefCountedObject>
class LWrapper : public T, public Base {
public:
    template <class... Args>
    explicit LWrapper(Args&&... args) : T(std::forward<Args>(args)...)
    {
    }

    LWrapper(const LWrapper&) = delete;
    LWrapper& operator=(const LWrapper&) = delete;
    ~LWrapper() override = default;
};

} // namespace KW
