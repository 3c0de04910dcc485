// Decodes arbitrary bytes as a PNG image: the decoder must reject what is
// not a valid image within its limits without crashing, leaking or reading
// out of bounds, and a decoded image must hold width × height pixels.
#include "Platform/Graphics/PngDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Platform::DecodedImage image = Platform::DecodePng(data, size);
    if (!image.IsNull()) {
        if (image.width <= 0 || image.height <= 0 || image.width > Platform::kMaxImageSide ||
            image.height > Platform::kMaxImageSide)
            std::abort();
        // Touch the last pixel: the buffer must be as large as it claims.
        volatile std::uint32_t last = image.pixels[static_cast<std::size_t>(image.width) * image.height - 1];
        (void)last;
    }
    return 0;
}
