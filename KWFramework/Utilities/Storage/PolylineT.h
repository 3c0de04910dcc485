#pragma once

#include "KWFramework/Utilities/Storage/PointT.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace KW {

// A line through points, drawn with its own pen width. The owner sets the
// changed flag when it changes the points; a renderer that keeps prepared
// geometry for the polyline rebuilds it and clears the flag. The handle is
// the polyline's identity (its address), the key of the renderers' caches.
template <class T>
class PolylineT {
public:
    PolylineT() = default;
    explicit PolylineT(std::vector<PointT<T>> points, T lineWidth = T(1)) : mPoints(std::move(points)), mLineWidth(lineWidth) {}
    // A copy is another polyline: it has its own identity.
    PolylineT(const PolylineT& other) : mPoints(other.mPoints), mLineWidth(other.mLineWidth) {}
    PolylineT& operator=(const PolylineT& other)
    {
        mPoints = other.mPoints;
        mLineWidth = other.mLineWidth;
        mChanged = true;
        return *this;
    }

    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(mPoints.size()); }
    const PointT<T>* GetData() const { return mPoints.data(); }
    // The points as contiguous (x, y) pairs.
    const T* GetCoordinates() const { return mPoints.empty() ? nullptr : &mPoints.front().x; }
    std::vector<PointT<T>>& GetPoints() { return mPoints; }
    const std::vector<PointT<T>>& GetPoints() const { return mPoints; }
    void Add(T x, T y)
    {
        mPoints.push_back({x, y});
        mChanged = true;
    }

    T GetLineWidth() const { return mLineWidth; }
    void SetLineWidth(T width) { mLineWidth = width; }

    bool IsChanged() const { return mChanged; }
    void SetChanged(bool changed = true) const { mChanged = changed; }

    std::uintptr_t GetHandle() const { return reinterpret_cast<std::uintptr_t>(this); }

private:
    static_assert(sizeof(PointT<T>) == 2 * sizeof(T), "points are contiguous pairs");
    std::vector<PointT<T>> mPoints;
    T mLineWidth = T(1);
    mutable bool mChanged = false;
};

} // namespace KW
