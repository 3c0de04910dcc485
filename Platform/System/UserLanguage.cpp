/*
 * Picks a Windows language id for a locale name by cutting the name down to language and territory
 * and looking both up in one table. UserLanguageId chooses which environment variable supplies the
 * name, and LanguageIdOfLocale does the parsing and falls back to English. An id of 0 means "not
 * in the table" inside this file and does not leave it.
 */
#include "Platform/System/UserLanguage.h"

#include <cstdlib>

namespace Platform {

namespace {

struct LocaleId {
    std::string_view name; // "ll" for a language's default, else "ll_TT"
    std::uint16_t id;
};

// Language defaults first, then the territories that differ from them.
constexpr LocaleId kLocales[] = {
    {"ar", 0x0401}, {"bg", 0x0402}, {"ca", 0x0403}, {"zh", 0x0804}, {"cs", 0x0405}, {"da", 0x0406},
    {"de", 0x0407}, {"el", 0x0408}, {"en", 0x0409}, {"es", 0x0C0A}, {"fi", 0x040B}, {"fr", 0x040C},
    {"he", 0x040D}, {"hu", 0x040E}, {"is", 0x040F}, {"it", 0x0410}, {"ja", 0x0411}, {"ko", 0x0412},
    {"nl", 0x0413}, {"nb", 0x0414}, {"no", 0x0414}, {"nn", 0x0814}, {"pl", 0x0415}, {"pt", 0x0416},
    {"ro", 0x0418}, {"ru", 0x0419}, {"hr", 0x041A}, {"sk", 0x041B}, {"sv", 0x041D}, {"th", 0x041E},
    {"tr", 0x041F}, {"id", 0x0421}, {"uk", 0x0422}, {"sl", 0x0424}, {"et", 0x0425}, {"lv", 0x0426},
    {"lt", 0x0427}, {"vi", 0x042A}, {"hi", 0x0439},
    {"zh_CN", 0x0804}, {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"zh_MO", 0x1404},
    {"de_DE", 0x0407}, {"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"de_LU", 0x1007}, {"de_LI", 0x1407},
    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en_NZ", 0x1409},
    {"en_IE", 0x1809}, {"en_ZA", 0x1C09}, {"en_IN", 0x4009},
    {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"es_AR", 0x2C0A}, {"es_CO", 0x240A}, {"es_CL", 0x340A},
    {"es_US", 0x540A},
    {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"fr_LU", 0x140C},
    {"it_IT", 0x0410}, {"it_CH", 0x0810}, {"nl_NL", 0x0413}, {"nl_BE", 0x0813},
    {"pt_BR", 0x0416}, {"pt_PT", 0x0816}, {"sv_SE", 0x041D}, {"sv_FI", 0x081D},
};

// The match is exact and case-sensitive, so "de_ch" does not find "de_CH". No entry has the id 0,
// which leaves 0 free to mean no match.
std::uint16_t Find(std::string_view name)
{
    for (const LocaleId& entry : kLocales) {
        if (entry.name == name)
            return entry.id;
    }
    return 0;
}

} // namespace

std::uint16_t LanguageIdOfLocale(std::string_view locale)
{
    constexpr std::uint16_t kEnglishUs = 0x0409;
    // Without an encoding or modifier, end is npos and substr keeps the whole name.
    const size_t end = locale.find_first_of(".@");
    const std::string_view base = locale.substr(0, end);
    const size_t underscore = base.find('_');
    const std::string_view language = base.substr(0, underscore);
    // "POSIX" stops here by its length; "C" passes and gets English because the table lacks it.
    if (language.empty() || language.size() > 3)
        return kEnglishUs;
    if (underscore != std::string_view::npos) {
        // "de_CH.UTF-8" ends here with 0x0807; "de_BE" is not listed, so the lookup of "de" below
        // gives 0x0407.
        if (const std::uint16_t id = Find(base))
            return id;
    }
    const std::uint16_t id = Find(language);
    return id != 0 ? id : kEnglishUs;
}

std::uint16_t UserLanguageId()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return LanguageIdOfLocale(value);
    }
    return LanguageIdOfLocale("");
}

} // namespace Platform
