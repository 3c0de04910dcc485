/*
 * Keeps rectangles and colours in two parallel vectors, where one index names a pair; Add and
 * Clear change both together. Changes to content or scale raise a flag that a reader can clear.
 */
#pragma once

#include "KWFramework/Utilities/Storage/PointT.h"
#include "KWFramework/Utilities/Storage/RectT.h"

#include <cstdint>
#include <vector>

namespace KW {

// Rectangles, each with its packed 0xAARRGGBB colour, drawn scaled by one
// scale. The changed flag and the handle mean what they mean for PolylineT.
template <class T>
class ColorRectListT {
public:
    ColorRectListT() = default;
    // The flag is not copied, so a new copy starts unchanged, whereas assignment marks its target
    // as changed.
    ColorRectListT(const ColorRectListT& other)
        : mRects(other.mRects), mColours(other.mColours), mScale(other.mScale)
    {
    }
    ColorRectListT& operator=(const ColorRectListT& other)
    {
        mRects = other.mRects;
        mColours = other.mColours;
        mScale = other.mScale;
        mChanged = true;
        return *this;
    }

    void Add(const RectT<T>& rect, std::uint32_t argb)
    {
        mRects.push_back(rect);
        mColours.push_back(argb);
        mChanged = true;
    }
    void Clear()
    {
        mRects.clear();
        mColours.clear();
        mChanged = true;
    }

    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(mRects.size()); }
    // An index past the end throws std::out_of_range, here and in GetColor.
    const RectT<T>& GetRect(std::uint32_t index) const { return mRects.at(index); }
    std::uint32_t GetColor(std::uint32_t index) const { return mColours.at(index); }

    PointT<T> GetScale() const { return mScale; }
    void SetScale(T x, T y)
    {
        mScale = {x, y};
        mChanged = true;
    }

    bool IsChanged() const { return mChanged; }
    // Const, with a mutable flag, so code that holds only a const list can reset it after use.
    void SetChanged(bool changed = true) const { mChanged = changed; }

    // The handle is the object's address: a copy has its own, and assignment keeps the target's.
    std::uintptr_t GetHandle() const { return reinterpret_cast<std::uintptr_t>(this); }

private:
    std::vector<RectT<T>> mRects;
    std::vector<std::uint32_t> mColours;
    PointT<T> mScale {T(1), T(1)};
    mutable bool mChanged = false;
};

} // namespace KW
