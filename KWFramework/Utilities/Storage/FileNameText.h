#pragma once

#include "KWFramework/Utilities/Storage/StringT.h"

#include <string>
#include <string_view>

namespace KW {

// File names and program arguments are bytes, which need not be UTF-8 (a
// Latin-1 name, say). FileNameText carries them through wide text whole:
// every well-formed UTF-8 sequence becomes its characters, and every other
// byte becomes one unpaired low surrogate, U+DC00 plus the byte, which no
// UTF-8 text can yield. ToBytes turns such text back into the same bytes, so
// that a name read this way opens the file it named and is printed as it
// was given.
//
// ConvertUtf8ToWide stops at the first bad byte instead; use this pair
// wherever a name or an argument may come from outside.
class FileNameText {
public:
    static constexpr char16_t kEscapeBase = 0xDC00;

    // Never fails and never cuts the text short. A zero byte becomes U+DC00.
    static WideString FromBytes(std::string_view bytes);

    // The bytes of the text: characters as UTF-8, escaped bytes as
    // themselves. False, with bytes empty, when the text holds a surrogate
    // that FromBytes cannot have made, or a zero byte: no file has such a name.
    static bool ToBytes(const WideString& text, std::string& bytes);

    // The bytes of ToBytes; for a text that FromBytes cannot have made, its
    // UTF-8 as ConvertWideToUtf8 gives it (which names no file that
    // FromBytes read).
    static std::string ToNameBytes(const WideString& text);
};

} // namespace KW
