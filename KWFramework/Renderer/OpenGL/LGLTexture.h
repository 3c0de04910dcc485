#pragma once

#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/Renderer/OpenGL/TextureImage.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

namespace KW {

// One 2D texture made from an image. Its storage is a power of two a side
// (at most 16384, halved while the driver refuses it); the image is
// uploaded at its own size into the corner of the storage and texture
// coordinates are scaled by image size over storage size. An image that
// does not fit its storage, or one that must fill it (TextureRepeat), is
// rescaled first; Draw keeps mapping source pixels by the image's own size.
//
// Every GL call needs the rendering context that made the texture to be
// current; GL errors are read and dropped. GUI thread only.
class LGLTexture : public virtual LRefCountedObject {
public:
    enum : std::uint32_t { TextureNearest = 1, TextureRepeat = 2, TextureMipmaps = 4 };

    // 1, 2, 4 ... 16384: the smallest power of two not below n (0 for 0).
    static int RoundUpTextureSize(int n);

    LGLTexture() = default;
    ~LGLTexture() override;

    // Generates a name when the current one is not a texture, and binds it.
    void Bind();
    // Allocates the storage, sets filtering and wrapping and uploads the
    // image, which it may rescale or convert in place.
    void Create(TextureImage& image, GLint internalFormat, std::uint32_t flags, float scale);
    // Holds the bitmap and uploads its root image.
    void LoadFromBitmap(const ConstRCPtr<LBitmap>& bitmap);
    // One textured quad from a source rectangle in image pixels to a
    // destination rectangle (left, top, right, bottom each); texturing is
    // enabled for the quad alone.
    void Draw(float sourceLeft, float sourceTop, float sourceRight, float sourceBottom, float left, float top,
              float right, float bottom) const;

    // Several such quads with one bind: each entry holds a source and a
    // destination rectangle, as Draw takes them.
    struct Quad {
        float source[4];
        float target[4];
    };
    void DrawQuads(const Quad* quads, std::size_t count) const;
    // The same quads sampled inside one rectangle of the image alone (left,
    // top, right, bottom in image pixels; a sprite sheet's cell): linear
    // filtering never reaches the texels around it, and where a quad's
    // mapping would sample past the rectangle's outer texel centres it takes
    // the edge texels, as a stretch of the cell on its own, padded at its
    // edges, would. A quad may go out as up to nine.
    void DrawQuadsWithin(const Quad* quads, std::size_t count, const float within[4]) const;

    // -1 while no name was generated.
    std::int64_t GetName() const { return mName; }
    bool HasName() const { return mName >= 0; }
    float GetTextureWidth() const { return mTextureWidth; }
    float GetTextureHeight() const { return mTextureHeight; }
    float GetImageWidth() const { return mImageWidth; }
    float GetImageHeight() const { return mImageHeight; }
    // The part of the storage the image covers, in texels.
    float GetFilledWidth() const { return mFilledWidth; }
    float GetFilledHeight() const { return mFilledHeight; }
    // The texture coordinates of an image pixel position.
    float TexCoordX(float x) const;
    float TexCoordY(float y) const;
    const ConstRCPtr<LBitmap>& GetSourceBitmap() const { return mSourceBitmap; }

protected:
    // Deletes the GL texture (when the current context knows it).
    void DeleteTexture();

private:
    GLenum mTarget = GL_TEXTURE_2D;
    std::int64_t mName = -1;
    float mTextureWidth = 0.0f;
    float mTextureHeight = 0.0f;
    float mImageWidth = 0.0f;
    float mImageHeight = 0.0f;
    float mFilledWidth = 0.0f;
    float mFilledHeight = 0.0f;
    ConstRCPtr<LBitmap> mSourceBitmap;
};

} // namespace KW
