/*
 * Opens font files through FreeType's cache manager, reads line metrics from the sized faces and
 * lays text out glyph by glyph into a glyph processor. The library and manager live in one
 * function-local state, which the constructor fills and the destructor empties. GetFontMetrics and
 * RenderText both reach a face through LookupSize, and the manager calls RequestFace when it needs
 * a file opened. In RenderText the processor's answer decides how much of a glyph is loaded, boxed
 * and rasterised before it goes back with its pen position.
 */
#include "KWFramework/Renderer/FontRenderer/LFreetypeFontRenderer.h"

#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Renderer/FontRenderer/LFontFileInfo.h"
#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/Utilities/Storage/FileNameText.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_CACHE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace KW {

namespace {

struct FreetypeState {
    bool alive = false;
    FT_Library library = nullptr;
    FTC_Manager manager = nullptr;
};

FreetypeState& State()
{
    static FreetypeState state;
    return state;
}

// The cache's face IDs are file IDs + 1: a null face ID is not allowed.
FT_Error RequestFace(FTC_FaceID faceId, FT_Library library, FT_Pointer, FT_Face* face)
{
    // Takes off the 1 that LookupSize added: face ID 5 opens the file with ID 4. A FreeType error
    // returned from here makes the size lookup fail.
    const int fileId = static_cast<int>(reinterpret_cast<std::uintptr_t>(faceId)) - 1;
    const std::string path = FileNameText::ToNameBytes(LFontFileInfo::GetFilePath(fileId));
    return FT_New_Face(library, path.c_str(), 0, face);
}

// False without a manager, for an unusable size or when FreeType cannot open or scale the face.
// The size and its face belong to the manager, so callers must not release them.
bool LookupSize(const ConstRCPtr<LFont>& font, FT_Size& size)
{
    // The size test also guards the conversion below: a float that is NaN, negative or too large
    // has no defined value as an unsigned integer.
    if (State().manager == nullptr || !LFreetypeFontRenderer::IsUsableSize(font->GetSize()))
        return false;
    const int fileId = LFontFileInfo::GetFileID(font);
    FTC_ScalerRec scaler{};
    scaler.face_id = reinterpret_cast<FTC_FaceID>(static_cast<std::uintptr_t>(fileId) + 1);
    scaler.width = 0;
    // With pixel at 0 the height is in 1/64 point at the given resolution, and width 0 means the
    // same as the height. 12 points give 768, which at 96 dots per inch is 16 pixels per em.
    scaler.height = static_cast<FT_UInt>(font->GetSize() * 64.0f);
    scaler.pixel = 0;
    scaler.x_res = 96;
    scaler.y_res = 96;
    return FTC_Manager_LookupSize(State().manager, &scaler, &size) == 0 && size != nullptr;
}

std::int16_t ToBox(FT_Pos value)
{
    return static_cast<std::int16_t>(std::clamp<FT_Pos>(value, std::numeric_limits<std::int16_t>::min(),
                                                        std::numeric_limits<std::int16_t>::max()));
}

std::int32_t ToAdvance(FT_Pos value)
{
    return static_cast<std::int32_t>(std::clamp<FT_Pos>(value, std::numeric_limits<std::int32_t>::min(),
                                                        std::numeric_limits<std::int32_t>::max()));
}

// The slot's bitmap as a coverage raster: mono bitmaps expanded to 0 and
// 255, grey ones copied row by row. Null for another pixel mode.
RCPtr<LPixelBuffer<unsigned char>> MakeRaster(const FT_Bitmap& bitmap)
{
    const auto width = static_cast<std::int32_t>(bitmap.width);
    const auto rows = static_cast<std::int32_t>(bitmap.rows);
    const int pitch = bitmap.pitch;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        RCPtr<LPixelBuffer<unsigned char>> raster(new LPixelBuffer<unsigned char>(width, rows, width, nullptr));
        for (std::int32_t r = 0; r < rows; ++r) {
            unsigned char* to = raster->GetPixelAddress(0, r);
            if (to == nullptr)
                break;
            const unsigned char* from = bitmap.buffer + static_cast<std::ptrdiff_t>(r) * pitch;
            // One bit per pixel, highest bit first: column 10 is read from byte 1 with mask 0x20.
            for (std::int32_t c = 0; c < width; ++c)
                to[c] = (from[c / 8] & (0x80 >> (c % 8))) != 0 ? 255 : 0;
        }
        return raster;
    }
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        // An empty bitmap with pitch 0 fails this test and gets an empty raster below, not null,
        // so RenderText still processes the glyph and advances the pen.
        if (pitch >= width && pitch > 0)
            return RCPtr<LPixelBuffer<unsigned char>>(
                new LPixelBuffer<unsigned char>(width, rows, pitch, rows > 0 ? bitmap.buffer : nullptr));
        RCPtr<LPixelBuffer<unsigned char>> raster(new LPixelBuffer<unsigned char>(width, rows, width, nullptr));
        for (std::int32_t r = 0; r < rows; ++r) {
            unsigned char* to = raster->GetPixelAddress(0, r);
            if (to == nullptr)
                break;
            std::memcpy(to, bitmap.buffer + static_cast<std::ptrdiff_t>(r) * pitch, static_cast<std::size_t>(width));
        }
        return raster;
    }
    return nullptr;
}

} // namespace

bool LFreetypeFontRenderer::IsUsableSize(float points)
{
    return std::isfinite(points) && points > 0.0f && points <= 1000.0f;
}

LFreetypeFontRenderer::LFreetypeFontRenderer(const RCPtr<LGlyphProcessor>& first, const RCPtr<LGlyphProcessor>& own)
    : LFontRenderer(first, own)
{
    FreetypeState& state = State();
    if (state.alive)
        ThrowLogicErrorText("Logic Error : one FreeType font renderer at a time : " KW_WHERE(
            "KW::LFreetypeFontRenderer::LFreetypeFontRenderer"));
    state.alive = true;
    LFontFileInfo::ScanFonts();
    // Without a library or a manager the object still lives, but LookupSize fails, so metrics
    // return E_FAIL and RenderText returns 0.
    if (FT_Init_FreeType(&state.library) != 0) {
        state.library = nullptr;
        return;
    }
    if (FTC_Manager_New(state.library, 8, 16, 4194304, &RequestFace, this, &state.manager) != 0)
        state.manager = nullptr;
}

LFreetypeFontRenderer::~LFreetypeFontRenderer()
{
    FreetypeState& state = State();
    // The manager goes first because its cached faces belong to the library.
    if (state.manager != nullptr)
        FTC_Manager_Done(state.manager);
    if (state.library != nullptr)
        FT_Done_FreeType(state.library);
    state.manager = nullptr;
    state.library = nullptr;
    LFontFileInfo::Clear();
    ReleaseProcessors();
    state.alive = false;
}

KWRESULT LFreetypeFontRenderer::GetFontMetrics(const ConstRCPtr<LFont>& font, int& height, int& ascent,
                                               int& descent)
{
    FT_Size size = nullptr;
    if (font == nullptr || !LookupSize(font, size))
        return E_FAIL;
    const FT_Size_Metrics& metrics = size->metrics;
    // FreeType gives 26.6 values with y up, so the signs flip here. The shift rounds down: a
    // descender of -200 becomes -4 and so a descent of 4.
    ascent = -static_cast<int>(metrics.ascender >> 6);
    descent = -static_cast<int>(metrics.descender >> 6);
    // The line is at least one em high, 16 pixels at 12 points, and at least as tall as ascent and
    // descent together: -15 and 4 need 19.
    height = std::max(static_cast<int>(metrics.height >> 6), static_cast<int>(96.0f * font->GetSize() / 72.0f));
    height = std::max(height, descent - ascent);
    return S_OK;
}

int LFreetypeFontRenderer::RenderText(const WideString& text, const ConstRCPtr<LFont>& font,
                                      const RCPtr<LGlyphProcessor>& processor, int start, float, int flags)
{
    FT_Size size = nullptr;
    if (font == nullptr || processor == nullptr || !LookupSize(font, size))
        return 0;
    const FT_Face face = size->face;
    const bool kerning = FT_HAS_KERNING(face);
    const bool antialiased = font->GetSize() >= 8.0f;

    GlyphRecord record;
    record.textIndex = start;
    FT_UInt previous = 0;
    processor->BeginText(font, flags);
    const char16_t* units = text.GetText();
    const std::uint32_t length = text.GetLength();
    for (std::uint32_t i = 0; i < length; ++i) {
        record.characterCode = units[i];
        record.glyphIndex = 0;
        record.raster = nullptr;
        record.boxLeft = record.boxTop = record.boxRight = record.boxBottom = 0;
        record.advanceX = record.advanceY = 0;

        const int need = processor->LookupGlyph(record);
        const FT_UInt index =
            need != 0 ? FT_Get_Char_Index(face, static_cast<FT_ULong>(units[i])) : static_cast<FT_UInt>(record.glyphIndex);
        // Index 0 is FreeType's missing glyph. Such a character is dropped without moving the pen
        // or changing previous, so kerning joins its neighbours; a glyph that fails to load or
        // render is dropped the same way.
        if (index == 0)
            continue;
        FT_Glyph glyph = nullptr;
        if (need != 0) {
            if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 || FT_Get_Glyph(face->glyph, &glyph) != 0)
                continue;
            record.glyphIndex = static_cast<int>(index);
            // The slot's advance is in 1/64 pixel, as the record needs; the copied glyph holds its
            // own in 16.16.
            record.advanceX = ToAdvance(face->glyph->advance.x);
            record.advanceY = ToAdvance(face->glyph->advance.y);
            if (need & (LGlyphProcessor::NeedBox | LGlyphProcessor::NeedRaster)) {
                FT_BBox box;
                FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
                record.boxLeft = ToBox(box.xMin);
                // FreeType's box has y up: a glyph from 10 rows above the baseline to 3 below has
                // yMax 10 and yMin -3, giving top -10 and bottom 3.
                record.boxTop = ToBox(-box.yMax);
                record.boxRight = ToBox(box.xMax);
                record.boxBottom = ToBox(-box.yMin);
            }
            if (need & LGlyphProcessor::NeedRaster) {
                const FT_Render_Mode first = antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
                const FT_Render_Mode second = antialiased ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
                // The other mode is the fallback when the preferred one fails. The copy made by
                // FT_Get_Glyph is owned here, so every way out past it must release it.
                if (FT_Render_Glyph(face->glyph, first) != 0 && FT_Render_Glyph(face->glyph, second) != 0) {
                    FT_Done_Glyph(glyph);
                    continue;
                }
                record.raster = MakeRaster(face->glyph->bitmap);
                if (record.raster == nullptr) {
                    FT_Done_Glyph(glyph);
                    continue;
                }
            }
        }
        // Kerning shifts the pen against the previous glyph: a delta of -64 moves it one pixel
        // left. The first glyph has no partner and is instead moved right by its overhang, so a
        // left bound of -2 puts the pen at 2 and the box at 0.
        if (kerning) {
            if (previous != 0) {
                FT_Vector delta{};
                if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta) == 0)
                    record.penX += static_cast<float>(delta.x) / 64.0f;
            } else if (record.boxLeft < 0) {
                record.penX -= record.boxLeft;
            }
        }
        processor->ProcessGlyph(record);
        if (glyph != nullptr)
            FT_Done_Glyph(glyph);
        record.penX += static_cast<float>(record.advanceX) / 64.0f;
        record.penY += static_cast<float>(record.advanceY) / 64.0f;
        record.raster = nullptr;
        previous = index;
        record.textIndex = static_cast<int>(i) + 1;
    }
    processor->EndText();
    return static_cast<int>(length);
}

} // namespace KW
