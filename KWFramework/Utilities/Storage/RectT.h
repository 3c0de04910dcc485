#pragma once

namespace KW {

// A rectangle by its origin and size, in ints, floats or doubles.
template <class T>
struct RectT {
    T x {};
    T y {};
    T width {};
    T height {};
};

} // namespace KW
