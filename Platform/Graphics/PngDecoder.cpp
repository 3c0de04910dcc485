/*
 * Turns a PNG held in memory into packed 32-bit ARGB pixels with libpng. DecodePng checks the
 * signature, then DecodeInto pulls the bytes through ReadFromMemory, checks the size, sets the
 * transforms and reads the rows. Once the setjmp point is set, a failure found by libpng or by the
 * checks here goes through png_error and jumps back there, where the memory is released. On
 * success the two malloc blocks pass to DecodePng, which frees the row table and gives the pixels
 * to the image.
 */
#include "Platform/Graphics/PngDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace Platform {
namespace {

// libpng reports errors by longjmp. Every frame the jump can cross (the
// callbacks and DecodeInto) holds only plain data, and the pixel memory is
// released by DecodeInto itself after the jump, so no C++ object is skipped.
struct PngInput {
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
};

struct PngOutput {
    std::int32_t width;
    std::int32_t height;
    std::uint32_t* pixels;
    png_bytep* rows;
};

extern "C" void ReadFromMemory(png_structp png, png_bytep target, png_size_t length)
{
    PngInput* input = static_cast<PngInput*>(png_get_io_ptr(png));
    // The position never exceeds the size, so this subtraction cannot wrap, as position + length
    // could. With 10 bytes left, a request for 12 ends the decode instead of reading beyond the
    // buffer.
    if (length > input->size - input->position)
        png_error(png, "read past the end of the data");
    std::memcpy(target, input->data + input->position, length);
    input->position += length;
}

extern "C" void QuietWarning(png_structp, png_const_charp) {}

extern "C" void JumpOnError(png_structp png, png_const_charp)
{
    // libpng requires that an error handler does not return; the 1 makes setjmp return nonzero, so
    // DecodeInto takes its cleanup branch.
    png_longjmp(png, 1);
}

// Fills output; false on any error, with nothing left allocated.
bool DecodeInto(PngInput* input, PngOutput* output)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, QuietWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Volatile: these change between setjmp and a possible longjmp.
    std::uint32_t* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        // A block not yet allocated is still null here, and free ignores null.
        std::free(pixels);
        std::free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
    png_set_read_fn(png, input, ReadFromMemory);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Widened to 64 bits before multiplying. The side limits alone would let 16384 × 16384 × 4 = 1
    // GiB through; 8192 × 8192 × 4 = 256 MiB just passes the byte limit.
    const std::uint64_t bytes = std::uint64_t{width} * height * 4;
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide || bytes > kMaxImagePixelBytes)
        png_error(png, "image too large");

    const int colorType = png_get_color_type(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Bytes in memory blue, green, red, alpha: the word 0xAARRGGBB.
    png_set_bgr(png);
    // Takes effect only for images that still have no alpha after the expansion.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below stand width × 4 bytes apart: a longer row would overwrite the next
    // one, and the last would run past the block.
    if (png_get_rowbytes(png, info) != std::size_t{width} * 4)
        png_error(png, "unexpected row size");

    pixels = static_cast<std::uint32_t*>(std::malloc(bytes));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (pixels == nullptr || rows == nullptr)
        png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(pixels + std::size_t{y} * width);
    png_read_image(png, rows);
    png_read_end(png, nullptr);

    output->width = static_cast<std::int32_t>(width);
    output->height = static_cast<std::int32_t>(height);
    output->pixels = pixels;
    output->rows = rows;
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

bool HasPngSignature(const void* data, std::size_t size)
{
    return data != nullptr && size >= 8 && png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) == 0;
}

DecodedImage DecodePng(const void* data, std::size_t size)
{
    DecodedImage image;
    if (!HasPngSignature(data, size))
        return image;
    PngInput input{static_cast<const unsigned char*>(data), size, 0};
    PngOutput output{0, 0, nullptr, nullptr};
    if (!DecodeInto(&input, &output))
        return image;
    std::free(output.rows);
    image.width = output.width;
    image.height = output.height;
    image.pixels.reset(output.pixels);
    return image;
}

} // namespace Platform
