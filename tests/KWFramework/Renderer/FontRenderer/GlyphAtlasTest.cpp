/*
 * Drives the glyph cache of the OpenGL text renderer through the begin, lookup, process and end
 * calls a font renderer makes, then inspects the atlas it filled. A fake font renderer supplies
 * glyphs of chosen sizes when a lookup asks for them, so its counter tells cache misses from hits.
 * The tests follow a glyph from packing and the dirty area to the eviction of whole fonts and the
 * reset of an atlas that outgrows its limit.
 */
#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/Renderer/OpenGL/LGLGlyphRenderer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace KW;

namespace {

// Plays the font renderer's part with made-up glyphs: each character has a
// raster of a chosen size filled with its own byte, a box of that size
// above the baseline and an advance of its width + 1 pixels. Counts the
// glyphs it had to rasterise. Flags 3 never reach GL.
class FakeFontRenderer {
public:
    struct Glyph {
        int width;
        int height;
    };

    void Set(long code, int width, int height) { mGlyphs[code] = {width, height}; }

    // One record serves the whole text, so penX adds up from character to character. A code must
    // have been given to Set before its first lookup misses, or at() throws.
    void Render(LGLGlyphRenderer& processor, const ConstRCPtr<LFont>& font, const std::u16string& text, int flags = 3)
    {
        processor.BeginText(font, flags);
        GlyphRecord record;
        for (std::size_t i = 0; i < text.size(); ++i) {
            record.characterCode = text[i];
            // Clears what the previous character left behind. After a hit the pen can then move
            // only by the advance that LookupGlyph writes back, so a cache that forgot to restore
            // it would pile glyphs up.
            record.raster = nullptr;
            record.boxLeft = record.boxTop = record.boxRight = record.boxBottom = 0;
            record.advanceX = record.advanceY = 0;
            if (processor.LookupGlyph(record) != 0) {
                ++rasterised;
                const Glyph glyph = mGlyphs.at(text[i]);
                record.raster = RCPtr<LPixelBuffer<unsigned char>>(
                    new LPixelBuffer<unsigned char>(glyph.width, glyph.height, 0, nullptr));
                for (int y = 0; y < glyph.height; ++y)
                    for (int x = 0; x < glyph.width; ++x)
                        *record.raster->GetPixelAddress(x, y) = static_cast<unsigned char>(text[i]);
                record.boxLeft = 0;
                record.boxTop = static_cast<std::int16_t>(-glyph.height);
                record.boxRight = static_cast<std::int16_t>(glyph.width);
                record.boxBottom = 0;
                // In 1/64 pixel: a width of 5 gives 384, which the shift below turns back into 6.
                record.advanceX = (glyph.width + 1) * 64;
                record.glyphIndex = static_cast<int>(text[i]);
            }
            processor.ProcessGlyph(record);
            record.penX += static_cast<float>(record.advanceX >> 6);
        }
        processor.EndText();
    }

    int rasterised = 0;

private:
    std::map<long, Glyph> mGlyphs;
};

class GlyphAtlas : public ::testing::Test {
protected:
    // Call it only after a Render with this font: FindCachedFont returns null for a font the cache
    // does not hold.
    const LGLGlyphRenderer::LCachedFont& Cached() { return *glyphs->FindCachedFont(font); }

    RCPtr<LGLGlyphRenderer> glyphs = LGLGlyphRenderer::Create();
    ConstRCPtr<LFont> font = LFont::GetFont(u"Atlas Test", 12, 0);
    FakeFontRenderer fake;
};

TEST_F(GlyphAtlas, FirstTextMakesADirtyAtlasOfThePowerOfTwoAboveTheSize)
{
    fake.Render(*glyphs, font, u"");
    // Even an empty text creates the atlas. The font size is 12 and the next power of two is 16.
    EXPECT_EQ(16, Cached().GetAtlasHeight());
    EXPECT_EQ(512, Cached().GetAtlas()->GetWidth());
    // Rows follow each other without padding, one byte per pixel.
    EXPECT_EQ(512, Cached().GetAtlas()->GetStride());
    const float* dirty = Cached().GetDirtyRect();
    EXPECT_EQ((std::vector<float>{0, 0, 512, 16}), std::vector<float>(dirty, dirty + 4));
    EXPECT_FALSE(Cached().HasName()) << "measuring makes no texture";
}

TEST_F(GlyphAtlas, GlyphsArePackedInRowsWithAMargin)
{
    fake.Set('a', 10, 14);
    fake.Render(*glyphs, font, u"a");
    const LGlyphProcessor::SCachedGlyph* a = Cached().FindGlyph('a');
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(1, a->atlasX);
    EXPECT_EQ(1, a->atlasY);
    // Each cell has a margin of one pixel on every side: 10 + 2 wide and 14 + 2 high. The raster
    // thus fills columns 1 to 10 and rows 1 to 14, and the pixels around it stay 0.
    EXPECT_EQ(12, Cached().GetCursorX());
    EXPECT_EQ(16, Cached().GetRowHeight());
    // Its coverage went into the atlas inside the margin.
    EXPECT_EQ('a', *Cached().GetAtlas()->GetConstPixelAddress(1, 1));
    EXPECT_EQ('a', *Cached().GetAtlas()->GetConstPixelAddress(10, 14));
    EXPECT_EQ(0, *Cached().GetAtlas()->GetConstPixelAddress(11, 14));
    EXPECT_EQ(0, *Cached().GetAtlas()->GetConstPixelAddress(0, 0));

}

TEST_F(GlyphAtlas, ACursorAt500OpensARowFor12AndNotFor11)
{
    struct Case {
        int width;
        bool newRow;
    };
    for (const Case c : {Case{10, true}, Case{9, false}}) {
        // A fresh renderer for each case, since 'x' would otherwise be a hit with the first case's
        // width.
        RCPtr<LGLGlyphRenderer> fresh = LGLGlyphRenderer::Create();
        // 498 and two margins put the cursor at 500. A cell of 12 would end exactly at 512 and
        // already opens a new row, while one of 11 ends at 511 and stays, its raster at 501.
        fake.Set('w', 498, 3);
        fake.Set('x', c.width, 4);
        fake.Render(*fresh, font, u"w");
        EXPECT_EQ(500, fresh->FindCachedFont(font)->GetCursorX());
        fake.Render(*fresh, font, u"x");
        const auto* glyph = fresh->FindCachedFont(font)->FindGlyph('x');
        EXPECT_EQ(c.newRow ? 1 : 501, glyph->atlasX) << c.width;
        EXPECT_EQ(c.newRow, fresh->FindCachedFont(font)->GetRowTop() > 0) << c.width;
    }
}

TEST_F(GlyphAtlas, BlanksAreCachedWithoutDirtyingTheAtlas)
{
    fake.Set(' ', 0, 0);
    fake.Set('b', 4, 4);
    fake.Render(*glyphs, font, u"b");
    // Copied, because the pointer leads to the cached font's own array, which a later glyph may
    // change.
    const std::vector<float> before(Cached().GetDirtyRect(), Cached().GetDirtyRect() + 4);
    const int cursor = Cached().GetCursorX();
    fake.Render(*glyphs, font, u" ");
    EXPECT_NE(nullptr, Cached().FindGlyph(' '));
    // An empty raster still takes its two margin columns.
    EXPECT_EQ(cursor + 2, Cached().GetCursorX());
    EXPECT_EQ(before, std::vector<float>(Cached().GetDirtyRect(), Cached().GetDirtyRect() + 4));
}

// Six characters in two texts cost two rasterisations, so the entries outlive EndText.
TEST_F(GlyphAtlas, EachCharacterIsRasterisedOnce)
{
    fake.Set('a', 5, 7);
    fake.Set('b', 6, 7);
    fake.Render(*glyphs, font, u"abab");
    fake.Render(*glyphs, font, u"ba");
    EXPECT_EQ(2, fake.rasterised);
    EXPECT_EQ(2u, Cached().GetGlyphCount());
}

TEST_F(GlyphAtlas, MeasuringCollectsBounds)
{
    fake.Set('a', 5, 7);
    fake.Set('g', 6, 9);
    fake.Render(*glyphs, font, u"ag");
    // Starts with values that are all wrong for this text, so an output left unwritten would show.
    float left = 1, top = 1, right = 0, bottom = 0;
    glyphs->GetBounds(left, top, right, bottom);
    // Pens 0 and 6; boxes above the baseline; right is the last pen + advance.
    EXPECT_EQ(0, left);
    EXPECT_EQ(-9, top);
    EXPECT_EQ(6 + 7, right);
    EXPECT_EQ(0, bottom);
    EXPECT_FALSE(Cached().HasName());
}

// The cache holds sixteen fonts. They are used in order, so the first is the oldest when the
// seventeenth arrives.
TEST_F(GlyphAtlas, ASeventeenthFontEvictsTheLeastRecentlyUsed)
{
    fake.Set('a', 5, 7);
    std::vector<ConstRCPtr<LFont>> fonts;
    for (int i = 0; i < 17; ++i)
        fonts.push_back(LFont::GetFont(u"Atlas Test", 20.0f + static_cast<float>(i), 0));
    for (int i = 0; i < 16; ++i)
        fake.Render(*glyphs, fonts[i], u"a");
    // Looking a font up here must not count as using it, or fonts[1] would be evicted next instead
    // of fonts[0].
    EXPECT_NE(nullptr, glyphs->FindCachedFont(fonts[0]));
    fake.Render(*glyphs, fonts[16], u"a");
    EXPECT_EQ(nullptr, glyphs->FindCachedFont(fonts[0]));
    EXPECT_NE(nullptr, glyphs->FindCachedFont(fonts[1]));
    EXPECT_EQ(17, fake.rasterised);
    fake.Render(*glyphs, fonts[0], u"a");
    EXPECT_EQ(18, fake.rasterised) << "the evicted font starts from scratch";
}

TEST_F(GlyphAtlas, ARasterTooWideStaysOutsideTheAtlas)
{
    // Wider than the 512 of a row, so no new row could help. The glyph is still cached for its
    // advance, marked as outside the atlas.
    fake.Set('W', 600, 8);
    fake.Set('a', 5, 7);
    fake.Render(*glyphs, font, u"Wa");
    const auto* wide = Cached().FindGlyph('W');
    ASSERT_NE(nullptr, wide);
    EXPECT_FALSE(wide->inAtlas);
    EXPECT_EQ(16, Cached().GetAtlasHeight());
    // The next glyph is placed as if the wide one had not come.
    EXPECT_EQ(1, Cached().FindGlyph('a')->atlasX);
    float left = 0, top = 0, right = 0, bottom = 0;
    glyphs->GetBounds(left, top, right, bottom);
    EXPECT_EQ(601 + 6, right) << "the pen still advanced past it";
    for (int y = 0; y < Cached().GetAtlasHeight(); ++y)
        for (int x = 0; x < 512; ++x)
            ASSERT_NE('W', *Cached().GetAtlas()->GetConstPixelAddress(x, y));
}

// Each of the first three cells is 402 by 30, so a row holds one. Two rows end at 60 and fit under
// 64; a third would end at 90, so the atlas is emptied and 'v' becomes its first glyph.
TEST_F(GlyphAtlas, AnAtlasPastItsLimitStartsAfresh)
{
    glyphs->SetAtlasLimit(64);
    fake.Set('t', 400, 28);
    fake.Set('u', 400, 28);
    fake.Set('v', 400, 28);
    fake.Set('T', 10, 70);
    fake.Render(*glyphs, font, u"tu");
    EXPECT_EQ(64, Cached().GetAtlasHeight());
    EXPECT_EQ(2u, Cached().GetGlyphCount());
    EXPECT_EQ(0, Cached().GetResetCount());
    fake.Render(*glyphs, font, u"v");
    EXPECT_EQ(1, Cached().GetResetCount());
    EXPECT_EQ(1u, Cached().GetGlyphCount());
    EXPECT_EQ(1, Cached().FindGlyph('v')->atlasY);
    EXPECT_EQ(nullptr, Cached().FindGlyph('t'));
    // A cell taller than the limit is never copied.
    fake.Render(*glyphs, font, u"T");
    EXPECT_FALSE(Cached().FindGlyph('T')->inAtlas);
    // With margins 'T' needs 72 rows, more than an empty atlas of 64 offers, so a reset would lose
    // the other glyphs for nothing.
    EXPECT_EQ(1, Cached().GetResetCount());
}

} // namespace
