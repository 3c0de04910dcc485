#pragma once

#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// A rectangle of an image file. An empty file name means no image; the
// default value is the empty name with all four numbers 0.
//
// File names compare exactly, since files may differ only by case; names of
// embedded resources (beginning "::") compare ignoring case.
struct ImageSource {
    WideString fileName;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    // Equal file names and, unless the names are empty, the same rectangle.
    bool operator==(const ImageSource& other) const;

    // File names first; then, for rectangles of one size, x and y, else the
    // size order. Equal empty names are not ordered.
    static bool IsBefore(const ImageSource& a, const ImageSource& b);

    // The file name and ":%d:%d:%d:%d" of top, left, bottom and right.
    WideString ToString() const;
};

// -1, 0 or 1 for two file names as ImageSource compares them.
int CompareImageFileNames(const WideString& a, const WideString& b);

// Sizes by area, then width, then height; -1, 0 or 1.
int CompareSizes(std::int32_t widthA, std::int32_t heightA, std::int32_t widthB, std::int32_t heightB);

} // namespace KW
