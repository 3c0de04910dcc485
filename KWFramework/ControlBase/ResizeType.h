#pragma once

#include <cstdint>

namespace KW {

// How a part covers a rectangle of another size; the application description
// names them "stretch", "tile" and "center".
enum ResizeType : std::int32_t {
    kResizeStretch = 0,
    kResizeTile = 1,
    kResizeCenter = 2,
};

} // namespace KW
