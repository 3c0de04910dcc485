#pragma once

#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/Renderer/FontRenderer/LGlyphProcessor.h"
#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/Renderer/OpenGL/LGLTexture.h"
#include "KWFramework/Renderer/PurgableObjectCache.h"
#include "KWFramework/Utilities/Storage/HashBits.h"

#include <unordered_map>
#include <vector>

namespace KW {

inline int GetFontCacheId(const ConstRCPtr<LFont>& font) { return LFont::GetUniqueID(font); }
inline std::uint32_t GetFontCacheBits(const int& id) { return GetBits<8, 4>(id); }

// The OpenGL renderer's glyph processor: per font one texture atlas, 512
// pixels wide and a power of two high, into which each glyph's coverage is
// copied once (with a margin of 1 pixel) and from which each glyph is drawn
// as one textured quad in the current GL colour. It also collects the
// bounds of a measured text. Measuring (flags without GlyphUploadNow)
// caches glyphs without any GL call; the next drawn text uploads the atlas.
//
// A glyph wider than 509 pixels, or one whose cell is taller than the atlas
// limit, is neither copied nor drawn (its advance still counts). When the
// atlas would grow past the limit, the font's atlas and glyph list start
// afresh. Sixteen fonts keep atlases; a seventeenth evicts the least
// recently used. GUI thread only; one text at a time.
class LGLGlyphRenderer : public LGlyphProcessor {
public:
    static constexpr int kAtlasWidth = 512;
    static constexpr int kMaxGlyphWidth = 509;
    static constexpr int kDefaultAtlasLimit = 16384;
    static constexpr int kFontCapacity = 16;

    // One font's atlas, which is the texture itself, and its glyphs.
    class LCachedFont : public LGLTexture {
    public:
        static RCPtr<LCachedFont> Create(const ConstRCPtr<LFont>& font, int atlasLimit);
        ~LCachedFont() override;

        // Makes room for a cell of w × h pixels (margins included): a new
        // row when the current one is full, the atlas grown when too low.
        // False when the atlas had to start afresh for it.
        bool ReserveGlyphSpace(int w, int h);
        // Copies a raster with its top-left pixel at (x, y).
        void CopyGlyph(const LPixelBuffer<unsigned char>& raster, int x, int y);
        void AdvanceCursor(int w) { mCursorX += w; }
        // Uploads the whole atlas when part of it changed.
        void Upload();

        const ConstRCPtr<LFont>& GetFont() const { return mFont; }
        int GetCursorX() const { return mCursorX; }
        int GetRowTop() const { return mRowTop; }
        int GetRowHeight() const { return mRowHeight; }
        int GetAtlasHeight() const { return mAtlas != nullptr ? mAtlas->GetHeight() : 0; }
        const RCPtr<LPixelBuffer<unsigned char>>& GetAtlas() const { return mAtlas; }
        // x, y, width, height; zeros when clean.
        const float* GetDirtyRect() const { return mDirty; }
        const SCachedGlyph* FindGlyph(long characterCode) const;
        void AddGlyph(const SCachedGlyph& glyph) { mGlyphs[glyph.characterCode] = glyph; }
        std::size_t GetGlyphCount() const { return mGlyphs.size(); }
        int GetResetCount() const { return mResets; }

    private:
        LCachedFont(const ConstRCPtr<LFont>& font, int atlasLimit) : mFont(font), mLimit(atlasLimit) {}
        void StartAfresh();

        ConstRCPtr<LFont> mFont;
        int mLimit;
        int mCursorX = 0;
        int mRowTop = 0;
        int mRowHeight = 0;
        RCPtr<LPixelBuffer<unsigned char>> mAtlas;
        float mDirty[4] = {0, 0, 0, 0};
        std::unordered_map<long, SCachedGlyph> mGlyphs;
        int mResets = 0;
    };

    using FontCache = PurgableObjectCache<LCachedFont, ConstRCPtr<LFont>, int, &GetFontCacheId, 8, &GetFontCacheBits>;

    static RCPtr<LGLGlyphRenderer> Create();

    void BeginText(const ConstRCPtr<LFont>& font, int flags) override;
    void EndText() override;
    int LookupGlyph(GlyphRecord& record) override;
    void ProcessGlyph(const GlyphRecord& record) override;
    void GetBounds(float& left, float& top, float& right, float& bottom) const override;

    // The height an atlas may reach; tests lower it.
    void SetAtlasLimit(int rows) { mAtlasLimit = rows; }
    int GetAtlasLimit() const { return mAtlasLimit; }
    const FontCache& GetFontCache() const { return mFonts; }
    // The font's atlas when it has one, without counting a use.
    const LCachedFont* FindCachedFont(const ConstRCPtr<LFont>& font) const;

private:
    // A glyph to draw: its atlas and target rectangles (left, top, right,
    // bottom). A text's glyphs go out together at its end, or before the
    // atlas changes.
    using Quad = LGLTexture::Quad;

    LGLGlyphRenderer() = default;
    void FlushQuads();

    FontCache mFonts{kFontCapacity};
    RCPtr<LCachedFont> mCurrentFont;
    SCachedGlyph mCurrentGlyph;
    float mBounds[4] = {0, 0, 0, 0};
    int mFlags = 0;
    int mAtlasLimit = kDefaultAtlasLimit;
    std::vector<Quad> mQuads;
};

} // namespace KW
