#pragma once

#include "KWFramework/Utilities/Storage/LTaggableObject.h"
#include "KWFramework/Utilities/Storage/Pair.h"

#include <utility>

namespace KW {

// A reference-counted Pair. TextFunction gives the pair's text form from
// first (a function taking const A&).
template <class A, class B, auto TextFunction, class Base = LTaggableObject>
class LPair : public Pair<A, B>, public Base {
public:
    LPair() = default;
    LPair(A firstValue, B secondValue) : Pair<A, B>(std::move(firstValue), std::move(secondValue)) {}

    LPair(const LPair&) = delete;
    LPair& operator=(const LPair&) = delete;
    ~LPair() override = default;
};

} // namespace KW
