#pragma once

namespace KW {

// A point or a size, in ints, floats or doubles.
template <class T>
struct PointT {
    T x {};
    T y {};

    bool operator==(const PointT&) const = default;
};

} // namespace KW
