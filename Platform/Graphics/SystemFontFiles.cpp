/*
 * Lists the installed font files by loading a private fontconfig configuration, asking it for the
 * file property of its fonts, and sorting the paths into two groups by their endings. The lookup
 * of the desktop's family has to be over first, since it uses fontconfig on another thread; when
 * that wait fails, the list stays empty. Nothing is kept from one call to the next.
 */
#include "Platform/Graphics/SystemFontFiles.h"

#include "Platform/Graphics/SystemFont.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>

namespace Platform {

namespace {

bool EndsWithIgnoringCase(const std::string& text, const char* suffix)
{
    const std::string tail(suffix);
    if (text.size() < tail.size())
        return false;
    return std::equal(tail.begin(), tail.end(), text.end() - static_cast<std::ptrdiff_t>(tail.size()),
                      [](char a, char b) {
                          // std::tolower takes no negative values, which a plain char may hold for
                          // the bytes of a non-ASCII path; hence the casts.
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

} // namespace

std::vector<std::string> SystemFontFiles()
{
    std::vector<std::string> faces;
    std::vector<std::string> collections;
    // A configuration of our own, destroyed afterwards, as in SystemFont;
    // none while fontconfig is held by a file it reads.
    if (!FinishSystemSansFamilyLookup())
        return faces;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return faces;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    // The pattern holds no conditions, so it matches every font of the configuration.
    FcFontSet* set = (pattern != nullptr && objects != nullptr) ? FcFontList(config, pattern, objects) : nullptr;
    if (set != nullptr) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
                continue;
            // The string belongs to the font set, so it is copied before the set is destroyed.
            const std::string path(reinterpret_cast<const char*>(file));
            if (EndsWithIgnoringCase(path, ".ttf") || EndsWithIgnoringCase(path, ".otf"))
                faces.push_back(path);
            else if (EndsWithIgnoringCase(path, ".ttc"))
                collections.push_back(path);
        }
        FcFontSetDestroy(set);
    }
    if (objects != nullptr)
        FcObjectSetDestroy(objects);
    if (pattern != nullptr)
        FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    for (std::vector<std::string>* group : {&faces, &collections}) {
        std::sort(group->begin(), group->end());
        // std::unique drops equal neighbours only, so the sort has to come first.
        group->erase(std::unique(group->begin(), group->end()), group->end());
    }
    faces.insert(faces.end(), collections.begin(), collections.end());
    return faces;
}

} // namespace Platform
