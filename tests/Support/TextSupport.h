#pragma once

// Text conversions the tests use to print and compare framework strings.

#include "KWFramework/Utilities/Storage/StringT.h"

#include <string>

namespace TestSupport {

// The UTF-8 form of a framework string, whole (a NUL inside it kept).
inline std::string Utf8(const KW::WideString& text)
{
    const KW::NarrowString narrow = text.ToNarrow();
    return std::string(narrow.GetText(), narrow.GetLength());
}

// The UTF-16 form of a framework string.
inline std::u16string Utf16(const KW::WideString& text)
{
    return std::u16string(text.GetView());
}

} // namespace TestSupport
