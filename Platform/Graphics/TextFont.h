#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// A face's design metrics, in font units, read from its font file:
// ascent and descent are the OS/2 table's winAscent and winDescent (the
// horizontal header's ascender and -descender when there is no OS/2 table),
// lineGap the horizontal header's line gap. unitsPerEm 0 when unknown.
struct FontDesignMetrics {
    std::int32_t unitsPerEm = 0;
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    std::int32_t lineGap = 0;
};

// The logical extent of a line of text, in pixels.
struct TextExtent {
    double x = 0.0;
    double width = 0.0;
};

// A font for drawing and measuring text at 96 dots per inch, with the
// drawing library's own settings (grey antialiasing, no hinting) rather
// than the desktop's. A family that is not installed is replaced by the
// font system's nearest substitute. GUI thread only.
class TextFont {
public:
    // Style bits: 1 bold, 2 italic, 4 underline, 8 strikethrough. The size
    // is in points.
    static std::unique_ptr<TextFont> Create(std::string_view family, double points, std::int32_t style);
    ~TextFont();
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

    double GetPoints() const { return mPoints; }
    // The metrics of the face the font system chose.
    const FontDesignMetrics& GetDesignMetrics() const { return mMetrics; }
    // The file and face index of the chosen face.
    const std::string& GetFaceFile() const { return mFaceFile; }
    // The family name of the chosen face.
    const std::string& GetFaceFamily() const { return mFaceFamily; }

    // The logical extent of the text set on one line; trailing spaces count.
    TextExtent Measure(std::string_view utf8) const;

    // For this library's own use: a text layout with the text set.
    void* PrepareLayout(std::string_view utf8) const;

private:
    TextFont() = default;

    double mPoints = 0.0;
    void* mDescription = nullptr;
    void* mLayout = nullptr;
    FontDesignMetrics mMetrics;
    std::string mFaceFile;
    std::string mFaceFamily;
};

// Makes the fonts' shared font map now rather than at the first text. The
// font system then loads its configuration and font list on a thread of its
// own while the caller goes on (a window's set-up, say); the first font
// waits only for what is left. That thread reads the environment: nothing
// may set or unset a variable while it runs (VideoSystem::PrepareProcess
// comes first). GUI thread only; later calls do nothing.
void PrepareTextFonts();

// The full names of the installed fonts that cover Latin text, in the
// font system's order.
std::vector<std::string> EnumerateFontFullNames();

// The families of the installed fonts that cover Latin text: each family
// once (by its first, usually English, name), sorted by UTF-16 code units,
// in UTF-8. Read on the first call and kept for the run; a new source
// forgets them. GUI thread only.
const std::vector<std::string>& GetFontFamilies();
// Where the families come from: by default the font system. The source's
// names are taken as they come, then made unique and sorted. The number of
// reads counts the times the list was made.
using FontFamilySource = std::function<std::vector<std::string>()>;
void SetFontFamilySource(FontFamilySource source);
int GetFontFamilyReadCount();

// Reads a face's design metrics from its file; false when it cannot.
bool ReadFontDesignMetrics(const char* file, std::int32_t index, FontDesignMetrics& metrics);

} // namespace Platform
