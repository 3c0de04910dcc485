#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace KW {

// Pixels in memory as a texture upload takes them: format and component
// type, size, bytes from row to row and bytes per pixel. The pixels are
// borrowed, or owned (and freed when the record is cleared, replaced or
// destroyed). Moving a record hands its pixels over and clears the source.
// Uploads and rescaling need a current GL context; GUI thread only.
struct TextureImage {
    TextureImage() = default;
    TextureImage(const TextureImage&) = delete;
    TextureImage& operator=(const TextureImage&) = delete;
    TextureImage(TextureImage&& other) noexcept;
    TextureImage& operator=(TextureImage&& other) noexcept;
    ~TextureImage() { Clear(); }

    // Describes borrowed pixels, freeing owned ones first.
    void Set(const void* pixels, int rowStride, int pixelBytes, int pixelWidth, int pixelHeight, GLenum pixelFormat,
             GLenum pixelType);
    void Clear();
    // A 32-bit 0xAARRGGBB image becomes an owned 8-bit GL_ALPHA image: 0
    // where the pixel is all zero, else 255 minus its luminance; the source
    // alpha is not used. A size past the pixel limits leaves the record
    // cleared.
    void ConvertToAlpha();
    // Sends the pixels to the texture bound to the target (whole mipmap
    // chain with mipmaps); GL errors are dropped.
    void Upload(GLenum target, GLint internalFormat, bool mipmaps) const;
    // Replaces the pixels by an owned copy scaled to the size (GLU); a size
    // past the pixel limits leaves the record cleared.
    void Rescale(int newWidth, int newHeight);

    GLenum format = 0;
    GLenum type = 0;
    bool ownsData = false;
    const unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    int bytesPerPixel = 0;
};

// Reads and drops every pending GL error.
void DrainGLErrors();

} // namespace KW
