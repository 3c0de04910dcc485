#include "Platform/Graphics/SystemFont.h"

#include <fontconfig/fontconfig.h>

namespace Platform {

namespace {

std::string ResolveSansFamily()
{
    // A configuration of our own, destroyed afterwards: the library's
    // default one keeps allocations that it never gives back.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return std::string();
    std::string family;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (pattern != nullptr) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        if (match != nullptr) {
            FcChar8* name = nullptr;
            if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name != nullptr)
                family = reinterpret_cast<const char*>(name);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return family;
}

} // namespace

std::string SystemSansFamily()
{
    // Resolved once: the installed fonts do not change while the program runs.
    static const std::string family = [] {
        const std::string resolved = ResolveSansFamily();
        return resolved.empty() ? std::string("Sans") : resolved;
    }();
    return family;
}

} // namespace Platform
