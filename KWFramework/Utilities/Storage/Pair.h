#pragma once

#include <utility>

namespace KW {

// Two values, first and second, in that order.
template <class A, class B>
struct Pair {
    Pair() = default;
    Pair(A firstValue, B secondValue) : first(std::move(firstValue)), second(std::move(secondValue)) {}

    A first{};
    B second{};
};

} // namespace KW
