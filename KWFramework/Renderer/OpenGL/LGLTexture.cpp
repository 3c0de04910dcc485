/*
 * Keeps one image in a power-of-two OpenGL texture and draws rectangles of it as textured quads.
 * Loading wraps the bitmap's pixels in a borrowed image record, picks a storage size the driver
 * accepts, rescales or converts the image if needed and uploads it into the corner of that
 * storage. Three pairs of sizes are left behind (image, storage and filled part), and drawing
 * turns image pixels into texture coordinates from them. Until an image has been loaded these
 * sizes are zero and coordinates come out as 0.
 */
#include "KWFramework/Renderer/OpenGL/LGLTexture.h"

#include "KWFramework/Utilities/Graphics/LBitmap.h"
#include "KWFramework/Utilities/Graphics/LBitmapData.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace KW {

// 300 gives 512, 512 stays 512, and 20000 stops at 16384, so the result can be smaller than the
// image; Create then rescales. The halving at the end applies only to n of 0 or less, and the
// 64-bit product keeps a large n from overflowing.
int LGLTexture::RoundUpTextureSize(int n)
{
    int value = 1;
    while (value < n && value <= 16383)
        value *= 2;
    // Below half of the power of two (0 is below half of 1): its half.
    return std::int64_t{n} * 2 < value ? value / 2 : value;
}

LGLTexture::~LGLTexture() { DeleteTexture(); }

void LGLTexture::DeleteTexture()
{
    // The name is held in 64 bits so that -1 can mean "none" beside the whole GLuint range.
    if (mName >= 0) {
        const auto name = static_cast<GLuint>(mName);
        if (glIsTexture(name))
            glDeleteTextures(1, &name);
        DrainGLErrors();
    }
    // Forgetting the name makes a second call do nothing and lets a later Bind generate a new one.
    mName = -1;
}

void LGLTexture::Bind()
{
    // glIsTexture answers false for a name the current context does not know, so a texture whose
    // GL object is gone gets a new name here, though without storage until Create runs again.
    if (mName < 0 || !glIsTexture(static_cast<GLuint>(mName))) {
        GLuint name = 0;
        glGenTextures(1, &name);
        mName = name;
    }
    glBindTexture(mTarget, static_cast<GLuint>(mName));
}

// The order matters: the storage size is settled first, then the image is fitted to it, then
// uploaded. The last parameter is unnamed and has no effect.
void LGLTexture::Create(TextureImage& image, GLint internalFormat, std::uint32_t flags, float)
{
    Bind();
    // For alpha storage the format and type describe the pixels as they will be after
    // ConvertToAlpha below, not as they arrive.
    const bool toAlpha = internalFormat == GL_ALPHA8 || internalFormat == GL_ALPHA4;
    const GLenum pixelFormat = toAlpha ? GL_ALPHA : image.format;
    const GLenum pixelType = toAlpha ? GL_UNSIGNED_BYTE : image.type;
    // Taken before any rescaling, so callers go on addressing the texture in the pixels of the
    // original image.
    mImageWidth = static_cast<float>(image.width);
    mImageHeight = static_cast<float>(image.height);
    int width = RoundUpTextureSize(image.width);
    int height = RoundUpTextureSize(image.height);

    const bool mipmaps = (flags & TextureMipmaps) != 0;
    const bool nearest = (flags & TextureNearest) != 0;
    const bool repeat = (flags & TextureRepeat) != 0;
    // Without mipmaps the minifying filter must be a plain one: GL's default expects a mipmap
    // chain, and a texture lacking it is incomplete and is not applied.
    glTexParameteri(mTarget, GL_TEXTURE_MIN_FILTER,
                    nearest ? (mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST)
                            : (mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    glTexParameteri(mTarget, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(mTarget, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP);
    glTexParameteri(mTarget, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP);
    DrainGLErrors();
    Bind();
    // The proxy loop judges each attempt by glGetError, so an older pending error would count as a
    // refusal.
    DrainGLErrors();

    int shrink = 1;
    GLint proxyFormat = internalFormat;
    // The proxy target tests a size without allocating anything. Both sides are halved together,
    // so 8192 x 128 refused once becomes 4096 x 64 with shrink 2. The loop ends once either side
    // reaches 1, and a size that starts that thin is not tested at all.
    while (width > 1 && height > 1) {
        glTexImage2D(GL_PROXY_TEXTURE_2D, 0, proxyFormat, width, height, 0, pixelFormat, pixelType, nullptr);
        if (glGetError() == GL_NO_ERROR) {
            GLint acceptedWidth = 0;
            glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &acceptedWidth);
            // A proxy that is refused without an error reads back width 0.
            if (acceptedWidth != 0)
                break;
        } else {
            GLint readWidth = 0, readHeight = 0, readFormat = 0;
            glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &readWidth);
            glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &readHeight);
            glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &readFormat);
            proxyFormat = readFormat;
            if (readWidth == width && readHeight == height)
                break;
        }
        width /= 2;
        height /= 2;
        shrink *= 2;
    }
    DrainGLErrors();
    // Allocates the storage without pixels, since the image may cover only its corner.
    glTexImage2D(mTarget, 0, internalFormat, width, height, 0, pixelFormat, pixelType, nullptr);
    DrainGLErrors();
    mTextureWidth = static_cast<float>(width);
    mTextureHeight = static_cast<float>(height);

    // An image that does not fit its storage is scaled down into it; a
    // repeating one is scaled to fill it.
    const bool differs = image.width != width || image.height != height;
    // Catches an image past the 16384 limit even when the driver refused nothing: 20000 x 100 gets
    // 16384 x 128 storage and is scaled to it.
    const bool tooLarge = image.width > width || image.height > height;
    if (differs && (shrink > 1 || repeat || tooLarge))
        image.Rescale(width, height);
    // Read after Rescale, so this is what really gets uploaded. If Rescale left the record
    // cleared, the filled size is 0 and the texture coordinates collapse to 0.
    mFilledWidth = static_cast<float>(image.width);
    mFilledHeight = static_cast<float>(image.height);
    // Comes after Rescale, which works in the image's own format. A successful conversion keeps
    // width and height, so the filled size stays valid.
    if (toAlpha && image.format != GL_ALPHA)
        image.ConvertToAlpha();
    if (image.data != nullptr)
        image.Upload(mTarget, internalFormat, mipmaps);
}

void LGLTexture::LoadFromBitmap(const ConstRCPtr<LBitmap>& bitmap)
{
    // The bitmap is held even when it is null; in that case the texture loaded before stays as it
    // was.
    mSourceBitmap = bitmap;
    if (bitmap == nullptr)
        return;
    const RCPtr<LBitmapData> data = bitmap->GetBitmapData();
    // The record borrows the bitmap's pixels, and data holds their owner until Create returns.
    // Rescaling puts an owned copy into this local record, so the bitmap itself is not altered.
    // With no pixels the record stays empty and the storage becomes 0 x 0.
    TextureImage image;
    if (data != nullptr && data->GetConstPixelAddress(0, 0) != nullptr)
        image.Set(data->GetConstPixelAddress(0, 0), static_cast<int>(data->GetStride()), 4, data->GetWidth(),
                  data->GetHeight(), GL_BGRA, GL_UNSIGNED_BYTE);
    Create(image, GL_RGBA8, 0, 1.0f);
}

float LGLTexture::TexCoordX(float x) const
{
    if (mImageWidth <= 0.0f || mTextureWidth <= 0.0f)
        return 0.0f;
    // The fraction of the image times the share of the storage it fills. For an image 300 wide in
    // 512 texels, x = 150 gives 0.5 * 300 / 512, about 0.293. If the image was rescaled to fill
    // the storage, the second factor is 1.
    return x / mImageWidth * (mFilledWidth / mTextureWidth);
}

float LGLTexture::TexCoordY(float y) const
{
    if (mImageHeight <= 0.0f || mTextureHeight <= 0.0f)
        return 0.0f;
    return y / mImageHeight * (mFilledHeight / mTextureHeight);
}

void LGLTexture::Draw(float sourceLeft, float sourceTop, float sourceRight, float sourceBottom, float left, float top,
                      float right, float bottom) const
{
    const Quad quad{{sourceLeft, sourceTop, sourceRight, sourceBottom}, {left, top, right, bottom}};
    DrawQuads(&quad, 1);
}

void LGLTexture::DrawQuads(const Quad* quads, std::size_t count) const
{
    glEnable(mTarget);
    // Without a generated name the default texture 0 is bound.
    glBindTexture(mTarget, mName >= 0 ? static_cast<GLuint>(mName) : 0);
    glBegin(GL_QUADS);
    for (std::size_t i = 0; i < count; ++i) {
        const Quad& q = quads[i];
        const float s0 = TexCoordX(q.source[0]);
        const float t0 = TexCoordY(q.source[1]);
        const float s1 = TexCoordX(q.source[2]);
        const float t1 = TexCoordY(q.source[3]);
        // Corners go top left, bottom left, bottom right, top right; texture and vertex corners
        // must keep the same order or the picture twists.
        glTexCoord2f(s0, t0);
        glVertex2f(q.target[0], q.target[1]);
        glTexCoord2f(s0, t1);
        glVertex2f(q.target[0], q.target[3]);
        glTexCoord2f(s1, t1);
        glVertex2f(q.target[2], q.target[3]);
        glTexCoord2f(s1, t0);
        glVertex2f(q.target[2], q.target[1]);
    }
    glEnd();
    glDisable(mTarget);
}

namespace {

// One run of a quad along one axis: destination from d0 to d1 with texture
// coordinates from s0 to s1.
struct Run {
    float d0, d1, s0, s1;
};

// The runs of a destination edge pair whose texture coordinates go from s0
// to s1, held between low and high: the coordinate is linear in the
// destination, so clamping it cuts the span where it crosses either bound,
// and the parts outside take the bound alone. At most three runs.
int ClampedRuns(double d0, double d1, double s0, double s1, double low, double high, Run* runs)
{
    // Also absorbs rounding, so a coordinate computed at a cut cannot land just outside the
    // bounds.
    auto clamp = [&](double s) { return std::min(std::max(s, low), high); };
    // Cuts are fractions along the span. With s from 0 to 1, bounds 0.25 and 0.75 and d from 0 to
    // 100, the cuts are 0, 0.25, 0.75 and 1: the runs are 0 to 25 at a constant 0.25, 25 to 75
    // from 0.25 to 0.75, and 75 to 100 at a constant 0.75.
    double cuts[4] = {0.0, 0.0, 0.0, 1.0};
    int cutCount = 1;
    // A constant coordinate crosses no bound and would divide by zero; it yields one run with the
    // clamped value.
    if (s1 != s0)
        for (double bound : {low, high}) {
            const double u = (bound - s0) / (s1 - s0);
            if (u > 0.0 && u < 1.0)
                cuts[cutCount++] = u;
        }
    // In a mirrored span (s1 below s0) the high bound is crossed first, so the cuts arrive in
    // reverse.
    if (cutCount == 3 && cuts[2] < cuts[1])
        std::swap(cuts[1], cuts[2]);
    cuts[cutCount++] = 1.0;
    int made = 0;
    for (int i = 0; i + 1 < cutCount; ++i) {
        const double ua = cuts[i];
        const double ub = cuts[i + 1];
        // Equal bounds give two equal cuts, and the empty run between them is dropped.
        if (ub <= ua)
            continue;
        runs[made++] = {static_cast<float>(d0 + ua * (d1 - d0)), static_cast<float>(d0 + ub * (d1 - d0)),
                        static_cast<float>(clamp(s0 + ua * (s1 - s0))), static_cast<float>(clamp(s0 + ub * (s1 - s0)))};
    }
    return made;
}

} // namespace

void LGLTexture::DrawQuadsWithin(const Quad* quads, std::size_t count, const float within[4]) const
{
    if (mTextureWidth <= 0.0f || mTextureHeight <= 0.0f)
        return;
    // The outer texel centres of the rectangle; a rectangle less than a
    // texel across samples its middle.
    const double halfS = 0.5 / mTextureWidth;
    const double halfT = 0.5 / mTextureHeight;
    // Linear filtering at a texel's centre reads that texel alone, so half a texel is taken off
    // each side. A cell from 0 to 16 in an unscaled texture 512 wide is sampled from 0.5 / 512 to
    // 15.5 / 512.
    double lowS = TexCoordX(within[0]) + halfS;
    double highS = TexCoordX(within[2]) - halfS;
    double lowT = TexCoordY(within[1]) + halfT;
    double highT = TexCoordY(within[3]) - halfT;
    if (lowS > highS)
        lowS = highS = (lowS + highS) / 2.0;
    if (lowT > highT)
        lowT = highT = (lowT + highT) / 2.0;
    glEnable(mTarget);
    glBindTexture(mTarget, mName >= 0 ? static_cast<GLuint>(mName) : 0);
    glBegin(GL_QUADS);
    for (std::size_t i = 0; i < count; ++i) {
        const Quad& q = quads[i];
        Run columns[3];
        Run rows[3];
        // s depends on x alone and t on y alone, so each axis is cut by itself and the pieces are
        // the products of columns and rows.
        const int columnCount = ClampedRuns(q.target[0], q.target[2], TexCoordX(q.source[0]),
                                            TexCoordX(q.source[2]), lowS, highS, columns);
        const int rowCount = ClampedRuns(q.target[1], q.target[3], TexCoordY(q.source[1]), TexCoordY(q.source[3]),
                                         lowT, highT, rows);
        for (int c = 0; c < columnCount; ++c)
            for (int r = 0; r < rowCount; ++r) {
                const Run& x = columns[c];
                const Run& y = rows[r];
                glTexCoord2f(x.s0, y.s0);
                glVertex2f(x.d0, y.d0);
                glTexCoord2f(x.s0, y.s1);
                glVertex2f(x.d0, y.d1);
                glTexCoord2f(x.s1, y.s1);
                glVertex2f(x.d1, y.d1);
                glTexCoord2f(x.s1, y.s0);
                glVertex2f(x.d1, y.d0);
            }
    }
    glEnd();
    glDisable(mTarget);
}

} // namespace KW
