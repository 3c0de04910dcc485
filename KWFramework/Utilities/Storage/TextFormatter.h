#pragma once

#include "KWFramework/Utilities/Storage/FormatArg.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace KW {

// The framework's printf-style formatter. It does not depend on the
// locale, fills only the conversions of the format, and writes at most
// capacity characters including the terminating zero: longer output is cut,
// and never in the middle of a UTF-8 sequence or a surrogate pair. Narrow
// output is UTF-8; text arguments of the other width are converted.
//
// A conversion whose argument is missing or of an unfitting kind writes
// nothing; an unknown conversion is copied as it stands. Callers normally
// reach it through StringT::Format, whose format strings are checked when
// the program is compiled.
class TextFormatter {
public:
    static std::uint32_t Format(char* buffer, std::uint32_t capacity, std::string_view format,
                                std::span<const FormatArg> args);
    static std::uint32_t Format(char16_t* buffer, std::uint32_t capacity, std::u16string_view format,
                                std::span<const FormatArg> args);
};

} // namespace KW
