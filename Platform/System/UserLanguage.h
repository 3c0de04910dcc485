#pragma once

#include <cstdint>
#include <string_view>

namespace Platform {

// The user's language as a Windows language id, from the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty. A locale name such as
// "de_DE.UTF-8@euro" is read as language and territory; a language alone,
// or with a territory the table lacks, gets its default territory; "C",
// "POSIX", nothing and unknown languages give 0x0409 (English, US).
// The environment is read on every call.
std::uint16_t UserLanguageId();
// The same for one locale name.
std::uint16_t LanguageIdOfLocale(std::string_view locale);

} // namespace Platform
