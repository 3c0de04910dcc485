/*
 * Packs glyph coverage into one texture atlas per font and turns each drawn glyph into a queued
 * quad. A text runs from BeginText to EndText; for each character LookupGlyph must come before
 * ProcessGlyph, because it leaves in mCurrentGlyph either the cached glyph or a blank one that
 * ProcessGlyph then fills and stores. Pixels are collected in the font's mAtlas and reach GL in
 * Upload. Quads refer to atlas positions, so FlushQuads has to run before a change to the atlas.
 */
#include "KWFramework/Renderer/OpenGL/LGLGlyphRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KW {

// Reserves a first row as high as the font's size, so that an atlas exists before the first glyph.
// A null font or a size that is not finite reserves 0 rows.
RCPtr<LGLGlyphRenderer::LCachedFont> LGLGlyphRenderer::LCachedFont::Create(const ConstRCPtr<LFont>& font,
                                                                          int atlasLimit)
{
    RCPtr<LCachedFont> cached(new LCachedFont(font, atlasLimit));
    const float size = font != nullptr ? font->GetSize() : 0.0f;
    const int rows = std::isfinite(size) ? static_cast<int>(std::clamp(size, 0.0f, static_cast<float>(atlasLimit)))
                                         : 0;
    cached->ReserveGlyphSpace(0, rows);
    return cached;
}

LGLGlyphRenderer::LCachedFont::~LCachedFont()
{
    mGlyphs.clear();
    mAtlas = nullptr;
    mFont = nullptr;
}

const LGlyphProcessor::SCachedGlyph* LGLGlyphRenderer::LCachedFont::FindGlyph(long characterCode) const
{
    const auto found = mGlyphs.find(characterCode);
    return found != mGlyphs.end() ? &found->second : nullptr;
}

// Returns the cell layout to the top-left corner and forgets glyphs and pixels together, since a
// kept glyph would point into an atlas that is gone. The GL texture keeps its old content until
// the next Upload.
void LGLGlyphRenderer::LCachedFont::StartAfresh()
{
    mGlyphs.clear();
    mAtlas = nullptr;
    mCursorX = 0;
    mRowTop = 0;
    mRowHeight = 0;
    std::fill(std::begin(mDirty), std::end(mDirty), 0.0f);
    ++mResets;
}

bool LGLGlyphRenderer::LCachedFont::ReserveGlyphSpace(int w, int h)
{
    bool kept = true;
    for (;;) {
        const int rowHeight = std::max(mRowHeight, h);
        int rowTop = mRowTop;
        int cursorX = mCursorX;
        int newRowHeight = rowHeight;
        // A cell may end at column 511 at most: 12 pixels fit at cursor 499, but at 500 they give
        // 512 and start a new row. The widest glyph, 509 plus its margins, makes 511 and fits an
        // empty row.
        if (cursorX + w > kAtlasWidth - 1) {
            rowTop += rowHeight;
            cursorX = 0;
            newRowHeight = h;
        }
        const std::int64_t needed = std::int64_t{rowTop} + h;
        // The test for an atlas in use ends the loop: after StartAfresh all three conditions are
        // false, so the second pass goes on even when the cell alone exceeds the limit.
        if (needed > mLimit && (mAtlas != nullptr || mRowTop != 0 || mCursorX != 0)) {
            // Past the limit the texture cannot hold the atlas: this font's
            // glyphs start again from an empty atlas.
            StartAfresh();
            kept = false;
            continue;
        }
        mRowHeight = newRowHeight;
        mRowTop = rowTop;
        mCursorX = cursorX;
        if (mAtlas == nullptr)
            mAtlas = RCPtr<LPixelBuffer<unsigned char>>(
                new LPixelBuffer<unsigned char>(kAtlasWidth, mRowHeight, kAtlasWidth, nullptr));
        if (mAtlas->GetHeight() <= needed) {
            int height = std::max(RoundUpTextureSize(static_cast<int>(needed)), 1);
            while (height < needed)
                height *= 2;
            height = std::min(height, std::max(mLimit, 1));
            RCPtr<LPixelBuffer<unsigned char>> grown(
                new LPixelBuffer<unsigned char>(kAtlasWidth, height, kAtlasWidth, nullptr));
            // Both buffers are 512 bytes per row, so one memcpy moves all the kept rows and the
            // glyphs stay at their positions.
            const int keep = std::min(mAtlas->GetHeight(), height);
            if (keep > 0 && mAtlas->HasMemory() && grown->HasMemory())
                std::memcpy(grown->GetRow(0), mAtlas->GetRow(0),
                            static_cast<std::size_t>(keep) * static_cast<std::size_t>(kAtlasWidth));
            mAtlas = grown;
            // The new buffer has another height than the texture, so all of it counts as changed.
            mDirty[0] = 0.0f;
            mDirty[1] = 0.0f;
            mDirty[2] = static_cast<float>(kAtlasWidth);
            mDirty[3] = static_cast<float>(height);
        }
        return kept;
    }
}

// Copies row by row, because the raster's rows may be spaced differently from the atlas's. A row
// for which either buffer gives no address is skipped.
void LGLGlyphRenderer::LCachedFont::CopyGlyph(const LPixelBuffer<unsigned char>& raster, int x, int y)
{
    const int width = raster.GetWidth();
    const int height = raster.GetHeight();
    if (height <= 0 || width <= 0 || mAtlas == nullptr)
        return;
    for (int row = 0; row < height; ++row) {
        const unsigned char* from = raster.GetConstPixelAddress(0, row);
        unsigned char* to = mAtlas->GetPixelAddress(x, y + row);
        unsigned char* last = mAtlas->GetPixelAddress(x + width - 1, y + row);
        if (from == nullptr || to == nullptr || last == nullptr)
            continue;
        std::memcpy(to, from, static_cast<std::size_t>(width));
    }
    // Joins the raster and its margin of 1 pixel to the dirty rectangle: 8 × 10 pixels at (1, 1)
    // give 0, 0, 10, 12. A clean rectangle is all zeros, so the union starts at the origin.
    const float dx = std::min(mDirty[0], static_cast<float>(x - 1));
    const float dy = std::min(mDirty[1], static_cast<float>(y - 1));
    const float right = std::max(mDirty[0] + mDirty[2], static_cast<float>(x - 1 + width + 2));
    const float bottom = std::max(mDirty[1] + mDirty[3], static_cast<float>(y - 1 + height + 2));
    mDirty[0] = dx;
    mDirty[1] = dy;
    mDirty[2] = right - dx;
    mDirty[3] = bottom - dy;
}

// Needs a current GL context unless nothing is dirty, in which case it returns at once. The alpha
// format lets the coverage modulate the current colour. The pixels stay in mAtlas, because the
// next upload sends the whole atlas again.
void LGLGlyphRenderer::LCachedFont::Upload()
{
    constexpr float kEpsilon = 1.1920929e-7f;
    if (mDirty[2] <= kEpsilon || mDirty[3] <= kEpsilon || mAtlas == nullptr || !mAtlas->HasMemory())
        return;
    TextureImage image;
    image.Set(mAtlas->GetRow(0), kAtlasWidth, 1, kAtlasWidth, mAtlas->GetHeight(), GL_ALPHA, GL_UNSIGNED_BYTE);
    LGLTexture::Create(image, GL_ALPHA, TextureNearest, 1.0f);
    std::fill(std::begin(mDirty), std::end(mDirty), 0.0f);
}

RCPtr<LGLGlyphRenderer> LGLGlyphRenderer::Create() { return RCPtr<LGLGlyphRenderer>(new LGLGlyphRenderer); }

const LGLGlyphRenderer::LCachedFont* LGLGlyphRenderer::FindCachedFont(const ConstRCPtr<LFont>& font) const
{
    const int id = LFont::GetUniqueID(font);
    for (int i = 0; i < mFonts.GetCapacity(); ++i) {
        const FontCache::Entry& entry = mFonts.GetEntryAt(i);
        if (entry.key == id && entry.object != nullptr)
            return entry.object.Get();
    }
    return nullptr;
}

// Bounds start as zeros, so a measured text's bounds include the origin. mCurrentFont takes its
// own reference, which keeps the atlas alive if the cache drops the entry. The upload sends glyphs
// that an earlier measurement cached without GL.
void LGLGlyphRenderer::BeginText(const ConstRCPtr<LFont>& font, int flags)
{
    mFlags = flags;
    std::fill(std::begin(mBounds), std::end(mBounds), 0.0f);
    RCPtr<LCachedFont>& entry = mFonts.GetEntry(font, false);
    if (entry == nullptr)
        entry = LCachedFont::Create(font, mAtlasLimit);
    mCurrentFont = entry;
    if (mFlags & GlyphUploadNow)
        mCurrentFont->Upload();
}

void LGLGlyphRenderer::FlushQuads()
{
    if (mQuads.empty() || mCurrentFont == nullptr) {
        mQuads.clear();
        return;
    }
    // One batch of textured quads from the atlas as it stands now.
    mCurrentFont->DrawQuads(mQuads.data(), mQuads.size());
    mQuads.clear();
}

void LGLGlyphRenderer::EndText()
{
    FlushQuads();
    mCurrentFont = nullptr;
}

// Returns NeedAll when the glyph has to be rasterised, or 0 with the record filled from the cache.
// Character code 0 in mCurrentGlyph means not cached.
int LGLGlyphRenderer::LookupGlyph(GlyphRecord& record)
{
    if (mCurrentFont == nullptr)
        return 0;
    const SCachedGlyph* found = mCurrentFont->FindGlyph(record.characterCode);
    mCurrentGlyph = found != nullptr ? *found : SCachedGlyph{};
    if (mCurrentGlyph.characterCode == 0)
        return NeedAll;
    record.boxLeft = mCurrentGlyph.boxLeft;
    record.boxTop = mCurrentGlyph.boxTop;
    record.boxRight = mCurrentGlyph.boxRight;
    record.boxBottom = mCurrentGlyph.boxBottom;
    record.advanceX = mCurrentGlyph.advanceX;
    record.advanceY = mCurrentGlyph.advanceY;
    record.glyphIndex = mCurrentGlyph.glyphIndex;
    return 0;
}

void LGLGlyphRenderer::ProcessGlyph(const GlyphRecord& record)
{
    if (mCurrentFont == nullptr)
        return;
    if (mCurrentGlyph.characterCode == 0) {
        mCurrentGlyph.characterCode = record.characterCode;
        mCurrentGlyph.boxLeft = record.boxLeft;
        mCurrentGlyph.boxTop = record.boxTop;
        mCurrentGlyph.boxRight = record.boxRight;
        mCurrentGlyph.boxBottom = record.boxBottom;
        mCurrentGlyph.advanceX = record.advanceX;
        mCurrentGlyph.advanceY = record.advanceY;
        mCurrentGlyph.glyphIndex = record.glyphIndex;
        const int w = record.raster != nullptr ? record.raster->GetWidth() : 0;
        const int h = record.raster != nullptr ? record.raster->GetHeight() : 0;
        // Such a glyph gets no atlas cell but is still stored below, so its box and advance are
        // found the next time.
        if (w > kMaxGlyphWidth || std::int64_t{h} + 2 > mAtlasLimit || w < 0 || h < 0) {
            mCurrentGlyph.inAtlas = false;
        } else {
            // ReserveGlyphSpace may move to an empty atlas, which would leave the queued quads
            // pointing at other glyphs.
            if (!mQuads.empty() && (mFlags & GlyphDraw))
                FlushQuads();
            mCurrentFont->ReserveGlyphSpace(w + 2, h + 2);
            // The raster sits 1 pixel inside its cell. In an empty atlas an 8 × 10 glyph takes a
            // 10 × 12 cell and lands at (1, 1); the cursor moves to 10, and the next glyph on that
            // row lands at x = 11.
            mCurrentGlyph.atlasX = static_cast<std::uint16_t>(mCurrentFont->GetCursorX() + 1);
            mCurrentGlyph.atlasY = static_cast<std::uint16_t>(mCurrentFont->GetRowTop() + 1);
            if (record.raster != nullptr)
                mCurrentFont->CopyGlyph(*record.raster, mCurrentGlyph.atlasX, mCurrentGlyph.atlasY);
            mCurrentFont->AdvanceCursor(w + 2);
            if (mFlags & GlyphUploadNow) {
                // Glyphs waiting to be drawn go out before the atlas changes.
                FlushQuads();
                mCurrentFont->Upload();
            }
        }
        mCurrentFont->AddGlyph(mCurrentGlyph);
    }
    if (!(mFlags & (GlyphDraw | GlyphCollectBounds)))
        return;
    const float bl = mCurrentGlyph.boxLeft;
    const float bt = mCurrentGlyph.boxTop;
    const float br = mCurrentGlyph.boxRight;
    const float bb = mCurrentGlyph.boxBottom;
    const float px = record.penX;
    const float py = record.penY;
    if ((mFlags & GlyphDraw) && mCurrentGlyph.inAtlas) {
        const float ascent = mCurrentFont->GetFont() != nullptr ? mCurrentFont->GetFont()->GetAscent() : 0.0f;
        const float ax = mCurrentGlyph.atlasX;
        const float ay = mCurrentGlyph.atlasY;
        // Both rectangles have the box's size, so one texel falls on one pixel. With pen x 20, box
        // 1 to 9 covers 21 to 29; with ascent 12 and pen y 0, box 14 to 24 covers rows 2 to 12.
        mQuads.push_back({{ax, ay, ax + br - bl, ay + bb - bt},
                          {px + bl, bt - (ascent + py), px + br, bb - (ascent + py)}});
    }
    if (mFlags & GlyphCollectBounds) {
        mBounds[0] = std::min(mBounds[0], px);
        mBounds[1] = std::min(mBounds[1], bt + py);
        // The advance counts 64ths of a pixel: 640 >> 6 adds 10 pixels, and a fraction is dropped.
        mBounds[2] = std::max(mBounds[2], px + static_cast<float>(mCurrentGlyph.advanceX >> 6));
        mBounds[3] = std::max(mBounds[3], bb + py);
    }
}

void LGLGlyphRenderer::GetBounds(float& left, float& top, float& right, float& bottom) const
{
    left = mBounds[0];
    top = mBounds[1];
    right = mBounds[2];
    bottom = mBounds[3];
}

} // namespace KW
