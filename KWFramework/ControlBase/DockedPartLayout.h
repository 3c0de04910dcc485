#pragma once

#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// The edges a docked part is anchored to.
enum DockSide : std::int32_t {
    kDockLeft = 1,
    kDockTop = 2,
    kDockRight = 4,
    kDockBottom = 8,
};

// Where a docked part sits in a rectangle, compared as a value. Offsets are
// unscaled pixels: left and top from those edges (positive inwards), right
// and bottom added to the right and bottom edges (negative inwards). A width
// or height counts only when its flag is set.
struct DockedPartLayout {
    std::int32_t sideMask = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool hasWidth = false;
    std::int32_t width = 0;
    bool hasHeight = false;
    std::int32_t height = 0;

    bool operator==(const DockedPartLayout& other) const;
    // Field by field, signed; flags false first; sizes only when both are set.
    static bool IsBefore(const DockedPartLayout& a, const DockedPartLayout& b);

    // "%d:%d:%d:%d:%d" of the mask and the four offsets, then ":W%d" and
    // ":H%d" for a set width and height.
    WideString ToString() const;
};

} // namespace KW
