/*
 * Describes a block of pixels for OpenGL and turns it into what a texture needs: a scaled copy, an
 * 8-bit alpha copy, or an upload to the bound texture. Borrowed pixels are only read; scaling and
 * conversion write to a new buffer that the record then owns. Every path that replaces pixels goes
 * through Clear, which frees just the owned ones. Uploading and scaling set the context's pixel
 * store state for the record's stride and put fixed values back afterwards.
 */
#include "KWFramework/Renderer/OpenGL/TextureImage.h"

#include "KWFramework/Utilities/Graphics/PixelLimits.h"

#include <GL/glu.h>

#include <cstring>
#include <utility>

namespace KW {

namespace {

// The smallest power of two above the bytes left over when the stride is divided into whole
// pixels. Rows of 101 three-byte pixels padded to 304 bytes leave 1, so the alignment is 2: GL
// takes 101 pixels as 303 bytes and rounds up to 304.
int UnpackAlignment(int stride, int pixelBytes)
{
    const int rest = pixelBytes > 0 ? stride % pixelBytes : 0;
    int alignment = 1;
    while (alignment <= rest)
        alignment *= 2;
    return alignment;
}

// 5 gives 8 and 8 stays 8; the sum is made in 64 bits before narrowing.
int RoundUpTo4(std::int64_t bytes) { return static_cast<int>((bytes + 3) & ~std::int64_t{3}); }

} // namespace

void DrainGLErrors()
{
    // A bounded drain: without a current context glGetError may keep
    // answering an error.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// The member initialisers have already run, so the assignment's Clear finds nothing to free.
TextureImage::TextureImage(TextureImage&& other) noexcept { *this = std::move(other); }

TextureImage& TextureImage::operator=(TextureImage&& other) noexcept
{
    // Moving a record onto itself would otherwise free its pixels and then copy the cleared
    // fields.
    if (this != &other) {
        Clear();
        format = other.format;
        type = other.type;
        ownsData = other.ownsData;
        data = other.data;
        width = other.width;
        height = other.height;
        stride = other.stride;
        bytesPerPixel = other.bytesPerPixel;
        // Ownership has to be dropped before the source is cleared, or Clear would delete the
        // pixels just taken over.
        other.ownsData = false;
        other.Clear();
    }
    return *this;
}

// The pixels are not copied, so they must outlive their use through this record.
void TextureImage::Set(const void* pixels, int rowStride, int pixelBytes, int pixelWidth, int pixelHeight,
                       GLenum pixelFormat, GLenum pixelType)
{
    Clear();
    data = static_cast<const unsigned char*>(pixels);
    stride = rowStride;
    bytesPerPixel = pixelBytes;
    width = pixelWidth;
    height = pixelHeight;
    format = pixelFormat;
    type = pixelType;
    ownsData = false;
}

void TextureImage::Clear()
{
    // Matches the new[] in ConvertToAlpha and Rescale. Resetting the fields afterwards makes
    // repeated calls harmless.
    if (ownsData)
        delete[] data;
    format = 0;
    type = 0;
    ownsData = false;
    data = nullptr;
    width = 0;
    height = 0;
    stride = 0;
    bytesPerPixel = 0;
}

void TextureImage::ConvertToAlpha()
{
    if (data == nullptr || bytesPerPixel != 4 || !IsAllowedPixelSize(width, height)) {
        Clear();
        return;
    }
    const int outStride = RoundUpTo4(width);
    auto* alpha = new unsigned char[static_cast<std::size_t>(outStride) * static_cast<std::size_t>(height)]();
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel;
            // Copied rather than read through a cast pointer, so rows need no 4-byte alignment.
            std::memcpy(&pixel, row + 4 * x, 4);
            unsigned char value = 0;
            if (pixel != 0) {
                const double red = (pixel >> 16) & 0xFF;
                const double green = (pixel >> 8) & 0xFF;
                const double blue = pixel & 0xFF;
                // The weights add up to 1, which keeps the result within 0 to 255. Opaque black
                // gives 255, and pure green gives 255 - 150 = 105, as 0.59 * 255 = 150.45 is cut
                // to 150.
                value = static_cast<unsigned char>(255 - static_cast<int>(0.59 * green + 0.3 * red + 0.11 * blue));
            }
            alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(outStride) + static_cast<std::size_t>(x)] =
                value;
        }
    }
    // Clear zeroes the size and frees the source if it was owned, so it may run only after the
    // loop has read the last pixel.
    const int keptWidth = width;
    const int keptHeight = height;
    Clear();
    data = alpha;
    ownsData = true;
    width = keptWidth;
    height = keptHeight;
    stride = outStride;
    bytesPerPixel = 1;
    format = GL_ALPHA;
    type = GL_UNSIGNED_BYTE;
}

void TextureImage::Upload(GLenum target, GLint internalFormat, bool mipmaps) const
{
    if (bytesPerPixel <= 0)
        return;
    // The row length is counted in pixels and lets GL step over the padding between rows; the
    // alignment covers what is left of a partial pixel.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / bytesPerPixel);
    glPixelStorei(GL_UNPACK_ALIGNMENT, UnpackAlignment(stride, bytesPerPixel));
    // GLU defines the texture levels itself, whereas the plain path writes into the corner of
    // storage that must already be allocated and at least as large as the image.
    if (mipmaps)
        gluBuild2DMipmaps(target, internalFormat, width, height, format, type, data);
    else if (width > 0 && height > 0)
        glTexSubImage2D(target, 0, 0, 0, width, height, format, type, data);
    DrainGLErrors();
    // This state belongs to the context and would skew later uploads that expect tightly packed
    // rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void TextureImage::Rescale(int newWidth, int newHeight)
{
    // Moving the pixels out leaves this record cleared, which is the result of the early return
    // below. The old pixels live until the end of the function and are then freed if they were
    // owned.
    TextureImage old(std::move(*this));
    if (old.data == nullptr || old.bytesPerPixel <= 0 || !IsAllowedPixelSize(newWidth, newHeight))
        return;
    // Must agree with the pack alignment of 4 set below, by which GLU spaces the rows it writes: 5
    // pixels of 3 bytes take 15 bytes, padded to 16.
    const int newStride = RoundUpTo4(std::int64_t{newWidth} * old.bytesPerPixel);
    auto* scaled = new unsigned char[static_cast<std::size_t>(newStride) * static_cast<std::size_t>(newHeight)]();
    glPixelStorei(GL_UNPACK_ROW_LENGTH, old.stride / old.bytesPerPixel);
    glPixelStorei(GL_UNPACK_ALIGNMENT, UnpackAlignment(old.stride, old.bytesPerPixel));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gluScaleImage(old.format, old.width, old.height, old.type, old.data, newWidth, newHeight, old.type, scaled);
    DrainGLErrors();
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    data = scaled;
    ownsData = true;
    width = newWidth;
    height = newHeight;
    stride = newStride;
    bytesPerPixel = old.bytesPerPixel;
    format = old.format;
    type = old.type;
}

} // namespace KW
