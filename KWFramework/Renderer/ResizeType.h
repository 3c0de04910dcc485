#pragma once

namespace KW {

// How DrawBitmap fits a bitmap into its destination. Other values are
// refused, except when the destination has the bitmap's own size.
enum ResizeType : int {
    kResizeStretch = 0, // scaled to the destination's width and height
    kResizeTile = 1,    // repeated from the top-left corner, cut at the right and bottom
    kResizeCenter = 2,  // own size, centred, cut when larger
    kResizeFit = 3      // scaled uniformly to the largest size that fits, centred
};

} // namespace KW
