#pragma once

#include <cstdint>
#include <vector>

namespace KW {

// The application's window icon, drawn here rather than loaded: a square of
// kAppIconSize pixels, 32-bit ARGB (not premultiplied), rows top down: a
// rounded dark blue tile with a white arrow pointing down onto a bar.
constexpr int kAppIconSize = 32;
const std::vector<std::uint32_t>& GetAppIconPixels();

} // namespace KW
