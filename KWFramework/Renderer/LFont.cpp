/*
 * Interns fonts in one static list and measures each of them lazily. GetFont searches the list and
 * appends a new font on a miss, so equal requests share an object for as long as it stays listed.
 * The metric getters all go through Measure, which asks the measurement renderer once and keeps
 * the answer in the font. The installed family names live in a separate static record that is
 * filled by the first query and emptied when the source is replaced.
 */
#include "KWFramework/Renderer/LFont.h"

#include "KWFramework/Renderer/RendererServices.h"
#include "Platform/Graphics/TextFont.h"

#include <utility>

namespace KW {
namespace {

std::vector<RCPtr<LFont>>& FontCache()
{
    static std::vector<RCPtr<LFont>> cache;
    return cache;
}

int& UniqueCounter()
{
    static int counter = 0;
    return counter;
}

struct InstalledFamilies {
    std::vector<WideString> names;
    LFont::FamilySource source;
    int enumerations = 0;
};

InstalledFamilies& Installed()
{
    static InstalledFamilies installed;
    return installed;
}

std::vector<WideString> ReadSystemFamilies()
{
    std::vector<WideString> names;
    for (const std::string& name : Platform::EnumerateFontFullNames()) {
        WideString wide;
        ConvertUtf8ToWide(wide, name.c_str(), static_cast<std::int32_t>(name.size()));
        names.push_back(wide);
    }
    return names;
}

bool SameFamily(const WideString& a, const WideString& b)
{
    // The shared-buffer test is a shortcut that avoids the character comparison for copies of one
    // string.
    return a.UsesSameBuffer(b) || a.Compare(b, CaseSensitivity::Insensitive) == 0;
}

} // namespace

int LFont::FindFont(const WideString& family, float size, std::int32_t style)
{
    const std::vector<RCPtr<LFont>>& cache = FontCache();
    // The search runs from the newest font back. Sizes must match exactly, so 9.0 and 9.01 are two
    // fonts.
    for (std::size_t i = cache.size(); i-- > 0;) {
        const LFont& font = *cache[i];
        if (SameFamily(font.mFamily, family) && font.mSize == size && font.mStyle == style)
            return static_cast<int>(i);
    }
    return -1;
}

RCPtr<LFont> LFont::GetFont(const WideString& family, float size, std::int32_t style)
{
    const int index = FindFont(family, size, style);
    if (index >= 0)
        return FontCache()[static_cast<std::size_t>(index)];
    // Ids start at 1, which leaves 0 for the null font in GetUniqueID.
    RCPtr<LFont> font(new LFont(family, size, style, ++UniqueCounter()));
    FontCache().push_back(font);
    return font;
}

KWRESULT LFont::ReleaseInternalReferences()
{
    // Gives up only the list's reference, so other holders keep the font. A later GetFont with the
    // same values then makes a second object with a new id, and indexes from FindFont past the
    // erased one shift down.
    const int index = FindFont(mFamily, mSize, mStyle);
    if (index < 0)
        return E_FAIL;
    FontCache().erase(FontCache().begin() + index);
    return S_OK;
}

void LFont::Measure() const
{
    if (mHeight >= 0)
        return;
    RCPtr<LMeasurementRenderer> renderer = GetMeasurementRenderer();
    if (renderer == nullptr)
        return;
    // A height still at -1 after the call leaves the font unmeasured, so the next getter tries
    // again.
    int height = -1;
    int ascent = 0;
    int descent = 0;
    renderer->GetFontMetrics(ConstRCPtr<LFont>(const_cast<LFont*>(this)), height, ascent, descent);
    mHeight = height;
    mAscent = ascent;
    mDescent = descent;
}

int LFont::GetHeight() const
{
    Measure();
    return mHeight < 0 ? 0 : mHeight;
}

int LFont::GetAscent() const
{
    Measure();
    // The height's sign is the measured flag for all three values.
    return mHeight < 0 ? 0 : mAscent;
}

int LFont::GetDescent() const
{
    Measure();
    return mHeight < 0 ? 0 : mDescent;
}

void LFont::SetFamilySource(FamilySource source)
{
    Installed().source = std::move(source);
    Installed().names.clear();
}

int LFont::GetFamilyEnumerationCount() { return Installed().enumerations; }

std::vector<WideString> LFont::GetFamilyNames()
{
    std::vector<WideString> names;
    for (const std::string& name : Platform::GetFontFamilies()) {
        WideString wide;
        ConvertUtf8ToWide(wide, name.c_str(), static_cast<std::int32_t>(name.size()));
        names.push_back(wide);
    }
    return names;
}

bool LFont::EnumerateFamilies(const WideString& family)
{
    InstalledFamilies& installed = Installed();
    // An empty list means not read yet, so a source that yields no names is asked again on the
    // next call.
    if (installed.names.empty()) {
        ++installed.enumerations;
        std::vector<WideString> names = installed.source ? installed.source() : ReadSystemFamilies();
        for (WideString& name : names) {
            // The one alias: a family known by its full name only.
            if (name == u"Montserrat Regular")
                name = WideString(u"Montserrat");
            installed.names.push_back(name);
        }
    }
    for (const WideString& name : installed.names)
        if (SameFamily(name, family))
            return true;
    return false;
}

} // namespace KW
