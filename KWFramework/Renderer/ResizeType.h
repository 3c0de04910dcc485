#pragma once

#include "KWFramework/ControlBase/ResizeType.h"

namespace KW {

// How DrawBitmap fits a bitmap into its destination: stretch (scaled to the
// destination's width and height), tile (repeated from the top-left corner,
// cut at the right and bottom), center (own size, centred, cut when larger),
// and, for the renderer only, fit (scaled uniformly to the largest size that
// fits, centred). Other values are refused, except when the destination has
// the bitmap's own size.
inline constexpr ResizeType kResizeFit = static_cast<ResizeType>(3);

} // namespace KW
