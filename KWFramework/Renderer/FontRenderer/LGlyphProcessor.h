#pragma once

#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Graphics/LPixelBuffer.h"

#include <cstdint>

namespace KW {

class LFont;

// One glyph as a font renderer lays it out. The pen is the glyph's origin
// on the baseline, relative to the text's start, in pixels (pen y counts
// upwards and is 0 for horizontal text). The box is in whole pixels
// relative to the pen, y down (top is minus the highest row above the
// baseline); the advance is in 1/64 pixel. The raster is the glyph's
// coverage, one byte per pixel, 0 transparent to 255 opaque.
struct GlyphRecord {
    int textIndex = 0;
    long characterCode = 0;
    float penX = 0.0f;
    float penY = 0.0f;
    std::int16_t boxLeft = 0;
    std::int16_t boxTop = 0;
    std::int16_t boxRight = 0;
    std::int16_t boxBottom = 0;
    std::int32_t advanceX = 0;
    std::int32_t advanceY = 0;
    int glyphIndex = 0;
    RCPtr<LPixelBuffer<unsigned char>> raster;
};

// What a font renderer hands each glyph of a text to: a cache that draws
// glyphs, or a measurer that collects the text's bounds. The font renderer
// calls BeginText once, then for each character LookupGlyph and (when it
// has the glyph) ProcessGlyph with the pen position, then EndText; the
// bounds are read after that. GUI thread only; one text at a time.
class LGlyphProcessor : public virtual LRefCountedObject {
public:
    // Flags of BeginText. Bit 1 is set by every caller and read by none.
    enum : int { GlyphCollectBounds = 2, GlyphUploadNow = 4, GlyphDraw = 8 };
    // What LookupGlyph asks the font renderer to supply: the glyph and its
    // advance, its box, its raster; 0 when the cache filled the record.
    enum : int { NeedGlyph = 1, NeedBox = 2, NeedRaster = 4, NeedAll = 7 };

    // A glyph as a cache keeps it; character code 0 marks an empty record.
    struct SCachedGlyph {
        long characterCode = 0;
        int glyphIndex = 0;
        std::int16_t boxLeft = 0;
        std::int16_t boxTop = 0;
        std::int16_t boxRight = 0;
        std::int16_t boxBottom = 0;
        std::int32_t advanceX = 0;
        std::int32_t advanceY = 0;
        // The glyph's top-left pixel in its font's atlas.
        std::uint16_t atlasX = 0;
        std::uint16_t atlasY = 0;
        // False for a glyph too large for its font's atlas: it is not drawn.
        bool inAtlas = true;

        long GetUniqueID() const { return characterCode; }
    };

    virtual void BeginText(const ConstRCPtr<LFont>& font, int flags) = 0;
    virtual void EndText() = 0;
    // 0 when the record was filled from the cache, else the Need bits.
    virtual int LookupGlyph(GlyphRecord& record) = 0;
    virtual void ProcessGlyph(const GlyphRecord& record) = 0;
    virtual void GetBounds(float& left, float& top, float& right, float& bottom) const = 0;
};

} // namespace KW
