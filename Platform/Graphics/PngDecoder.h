#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace Platform {

// Limits checked before any pixel memory is allocated.
constexpr std::int32_t kMaxImageSide = 16384;
constexpr std::uint64_t kMaxImagePixelBytes = 256ull * 1024 * 1024;
// The largest ancillary chunk libpng may allocate while decoding.
constexpr std::size_t kMaxPngChunkBytes = 8u * 1024 * 1024;

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

// A decoded image: width × height pixels, each the 32-bit word 0xAARRGGBB,
// not premultiplied, rows packed (stride width × 4).
struct DecodedImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::unique_ptr<std::uint32_t[], FreeDeleter> pixels;

    bool IsNull() const { return pixels == nullptr; }
};

// Decodes a PNG file of any colour type and bit depth to 8-bit ARGB:
// palettes and grey are expanded to RGB, 16-bit samples keep their high
// byte, transparency chunks become alpha and other images get opaque alpha.
// Sample values are kept as stored (no gamma or colour-space conversion).
// Anything that is not a valid PNG within the limits gives a null image and
// allocates no pixels. Thread-safe: each call has its own decoder.
DecodedImage DecodePng(const void* data, std::size_t size);

// Whether the bytes begin with the PNG signature.
bool HasPngSignature(const void* data, std::size_t size);

} // namespace Platform
