#include "Platform/Graphics/SystemFont.h"

#include <fontconfig/fontconfig.h>

namespace Platform {

namespace {

std::string ResolveSansFamily()
{
    // The library's current configuration, which pango's font map uses
    // too: loading one of our own read every font file's entry a second
    // time at start-up. The reference is given back below.
    FcConfig* config = FcConfigReference(nullptr);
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
