#pragma once

#include "KWFramework/Utilities/Storage/LTaggableObject.h"
#include "KWFramework/Utilities/Storage/Pair.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <utility>

namespace KW {

// A reference-counted Pair. Its text form is TextFunction applied to first
// (a function from const A& to WideString).
template <class A, class B, auto TextFunction, class Base = LTaggableObject>
class LPair : public Pair<A, B>, public Base {
public:
    LPair() = default;
    LPair(A firstValue, B secondValue) : Pair<A, B>(std::move(firstValue), std::move(secondValue)) {}

    LPair(const LPair&) = delete;
    LPair& operator=(const LPair&) = delete;
    ~LPair() override = default;

    WideString ToString() const override { return TextFunction(this->first); }
};

} // namespace KW
