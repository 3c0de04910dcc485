/*
 * Loads fonts through Pango, Cairo and fontconfig for measuring and drawing text, and lists the
 * names of the installed ones. All fonts share one Pango context, made on first use; each has a
 * description and a layout of its own, and the layout's text is replaced at each measurement.
 * While a font is created, the face that Pango picked is traced to its file, from which FreeType
 * reads the design metrics, kept per file and face index. The list of families is likewise read
 * once and kept until its source is replaced.
 */
#include "Platform/Graphics/TextFont.h"

#include "Platform/Graphics/SystemFont.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace Platform {
namespace {

// At this resolution a font of 12 points is 16 pixels high: 12 * 96 / 72.
constexpr double kDotsPerInch = 96.0;

// One font map and one context for the whole process (GUI thread), with the
// drawing settings fixed here rather than taken from the desktop. They live
// until the process ends.
PangoContext* SharedContext()
{
    static PangoContext* context = [] {
        // The font map sets fontconfig up on its own thread, once the
        // desktop's family is no longer being looked up on another. A run
        // whose lookup is held draws nothing (its window is never made), so
        // the map is made regardless.
        (void)FinishSystemSansFamilyLookup();
        PangoFontMap* map = pango_cairo_font_map_new();
        PangoContext* made = pango_font_map_create_context(map);
        // The context holds its own reference to the map, so this one can go; the options below
        // are likewise copied by the context before they are destroyed.
        g_object_unref(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(made, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(made, kDotsPerInch);
        // Glyphs keep their fractional advances, as the layout measures them.
        pango_context_set_round_glyph_positions(made, FALSE);
        return made;
    }();
    return context;
}

// The first value of a string property (FC_FULLNAME, FC_FAMILY) of each
// installed font that covers English, in the font system's order.
std::vector<std::string> ListFontProperty(const char* property)
{
    std::vector<std::string> names;
    // Fontconfig held by a file it reads would hold this list too.
    if (!FinishSystemSansFamilyLookup())
        return names;
    FcPattern* pattern = FcPatternCreate();
    FcLangSet* languages = FcLangSetCreate();
    FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>("en"));
    FcPatternAddLangSet(pattern, FC_LANG, languages);
    FcLangSetDestroy(languages);
    FcObjectSet* objects = FcObjectSetBuild(property, nullptr);
    // A null configuration means the process's current one, which fontconfig loads here if nothing
    // has loaded it before.
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    if (fonts != nullptr) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* name = nullptr;
            // Fonts without the property are left out. The names belong to the font set and are
            // copied before it is destroyed.
            if (FcPatternGetString(fonts->fonts[i], property, 0, &name) == FcResultMatch)
                names.emplace_back(reinterpret_cast<const char*>(name));
        }
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return names;
}

// The design metrics of a face, read from its file once: the fonts of one
// face at other sizes and styles share them. Unknown (all zero) when the
// file cannot be read.
FontDesignMetrics DesignMetricsOf(const std::string& file, std::int32_t index)
{
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::int32_t>, FontDesignMetrics> read;
    // Held while the file is read too, so that two threads asking for the same face do not both
    // read it.
    const std::lock_guard<std::mutex> lock(mutex);
    // The index is part of the key because one collection file holds several faces.
    const auto key = std::make_pair(file, index);
    const auto found = read.find(key);
    if (found != read.end())
        return found->second;
    FontDesignMetrics metrics;
    if (!ReadFontDesignMetrics(file.c_str(), index, metrics))
        metrics = FontDesignMetrics();
    // A failed read is kept as well, as all zeros, so that an unreadable file is not tried again
    // for each font.
    read.emplace(key, metrics);
    return metrics;
}

} // namespace

// The returned context is not needed; the first call makes it, and later ones find it made.
void PrepareTextFonts() { SharedContext(); }

// Sets up a FreeType library of its own on each call, so calls share no state. When it returns
// false, metrics is as the caller left it: the fields are written only once the face has shown a
// horizontal header and an em size above 0.
bool ReadFontDesignMetrics(const char* file, std::int32_t index, FontDesignMetrics& metrics)
{
    if (file == nullptr)
        return false;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    bool read = false;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file, index, &face) == 0) {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
        if (face->units_per_EM > 0 && hhea != nullptr) {
            metrics.unitsPerEm = face->units_per_EM;
            // FreeType sets the version to 0xFFFF when the face has no OS/2 table, so a pointer
            // that is not null does not prove the table is there.
            if (os2 != nullptr && os2->version != 0xFFFF) {
                metrics.ascent = os2->usWinAscent;
                metrics.descent = os2->usWinDescent;
            } else {
                metrics.ascent = hhea->Ascender;
                // The header gives the descender as a negative number below the baseline: -400
                // becomes a descent of 400.
                metrics.descent = -hhea->Descender;
            }
            metrics.lineGap = hhea->Line_Gap;
            read = true;
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return read;
}

std::unique_ptr<TextFont> TextFont::Create(std::string_view family, double points, std::int32_t style)
{
    std::unique_ptr<TextFont> font(new TextFont);
    font->mPoints = points;
    PangoFontDescription* description = pango_font_description_new();
    // Pango needs a terminating null, which a string_view does not promise.
    const std::string familyText(family);
    pango_font_description_set_family(description, familyText.c_str());
    // A size that is not finite or is negative becomes 0, and the upper bound keeps the scaled
    // number within a gint. Pango counts in 1/1024 of a point, so 12.5 points are set as 12800.
    // GetPoints still returns the number that was passed in.
    const double size = std::isfinite(points) ? std::clamp(points, 0.0, 10000.0) : 0.0;
    pango_font_description_set_size(description, static_cast<gint>(std::lround(size * PANGO_SCALE)));
    pango_font_description_set_weight(description, (style & 1) != 0 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description, (style & 2) != 0 ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    font->mDescription = description;

    PangoContext* context = SharedContext();
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, description);
    // Line breaks in the text then start no new paragraph, so Measure gets the extent of one line.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    // Underline and strikethrough are not part of a Pango font description, so they are set as
    // attributes of the layout, over the whole text. The attribute list takes over each attribute,
    // and the layout keeps its own reference to the list.
    if ((style & (4 | 8)) != 0) {
        PangoAttrList* attributes = pango_attr_list_new();
        if ((style & 4) != 0)
            pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if ((style & 8) != 0)
            pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    font->mLayout = layout;

    // Loaded only to learn which face Pango picks for the description. If none loads, the font is
    // still returned, with zero metrics and empty face names.
    PangoFont* loaded = pango_context_load_font(context, description);
    if (loaded != nullptr) {
        if (PANGO_IS_FC_FONT(loaded)) {
            // The pattern belongs to the loaded font, so its strings are copied before that font
            // is released below.
            FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(loaded));
            FcChar8* file = nullptr;
            int index = 0;
            FcChar8* chosenFamily = nullptr;
            if (FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch) {
                FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
                font->mFaceFile = reinterpret_cast<const char*>(file);
                font->mMetrics = DesignMetricsOf(font->mFaceFile, index);
            }
            if (FcPatternGetString(pattern, FC_FAMILY, 0, &chosenFamily) == FcResultMatch)
                font->mFaceFamily = reinterpret_cast<const char*>(chosenFamily);
        }
        g_object_unref(loaded);
    }
    return font;
}

TextFont::~TextFont()
{
    if (mLayout != nullptr)
        g_object_unref(static_cast<PangoLayout*>(mLayout));
    if (mDescription != nullptr)
        pango_font_description_free(static_cast<PangoFontDescription*>(mDescription));
}

// Hands out the font's one layout, not a copy: the next call, also one made through Measure,
// replaces its text. The method can be const because the object itself holds just a pointer to the
// layout.
void* TextFont::PrepareLayout(std::string_view utf8) const
{
    auto* layout = static_cast<PangoLayout*>(mLayout);
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    return layout;
}

TextExtent TextFont::Measure(std::string_view utf8) const
{
    TextExtent extent;
    if (utf8.empty())
        return extent;
    auto* layout = static_cast<PangoLayout*>(PrepareLayout(utf8));
    // Pango's extents are in 1/1024 of a pixel here, so a width of 1536 is returned as 1.5.
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    extent.x = static_cast<double>(logical.x) / PANGO_SCALE;
    extent.width = static_cast<double>(logical.width) / PANGO_SCALE;
    return extent;
}

std::vector<std::string> EnumerateFontFullNames()
{
    return ListFontProperty(FC_FULLNAME);
}

namespace {

struct FontFamilyList {
    std::vector<std::string> names;
    FontFamilySource source;
    // Kept apart from names, so that an empty list counts as read too.
    bool read = false;
    int reads = 0;
};

FontFamilyList& InstalledFontFamilies()
{
    static FontFamilyList families;
    return families;
}

// The UTF-16 form of a name, for ordering only: invalid UTF-8 orders as the
// replacement character.
std::u16string FamilySortKey(const std::string& utf8)
{
    // Above U+FFFF this order differs from that of the UTF-8 bytes: U+10000 begins with the unit
    // D800 and so comes before U+FFFD.
    std::u16string key;
    glong written = 0;
    gunichar2* units = g_utf8_to_utf16(utf8.c_str(), static_cast<glong>(utf8.size()), nullptr, &written, nullptr);
    if (units == nullptr) {
        // Each byte from 0x80 up gives one replacement character, so the byte 41 followed by FF
        // gives "A" and U+FFFD.
        for (const char c : utf8)
            key.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : u'\uFFFD');
        return key;
    }
    key.assign(reinterpret_cast<const char16_t*>(units), static_cast<std::size_t>(written));
    g_free(units);
    return key;
}

} // namespace

const std::vector<std::string>& GetFontFamilies()
{
    FontFamilyList& families = InstalledFontFamilies();
    if (!families.read) {
        // Set before the source runs, so that a source asking for the families itself gets the
        // list as it stands instead of starting another read.
        families.read = true;
        ++families.reads;
        std::vector<std::string> names = families.source ? families.source() : ListFontProperty(FC_FAMILY);
        std::vector<std::pair<std::u16string, std::string>> keyed;
        keyed.reserve(names.size());
        // The key is complete before the name is moved into the pair, as std::move by itself
        // changes nothing.
        for (std::string& name : names)
            if (!name.empty())
                keyed.emplace_back(FamilySortKey(name), std::move(name));
        std::sort(keyed.begin(), keyed.end());
        keyed.erase(std::unique(keyed.begin(), keyed.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    keyed.end());
        families.names.clear();
        for (auto& [key, name] : keyed)
            families.names.push_back(std::move(name));
    }
    return families.names;
}

// Empties the list that GetFontFamilies returned by reference, so callers must not go on using its
// elements. The next GetFontFamilies call reads the new source, or the font system when the source
// is empty; the count of reads goes on.
void SetFontFamilySource(FontFamilySource source)
{
    FontFamilyList& families = InstalledFontFamilies();
    families.source = std::move(source);
    families.names.clear();
    families.read = false;
}

int GetFontFamilyReadCount() { return InstalledFontFamilies().reads; }

} // namespace Platform
