#pragma once

#include "KWFramework/Utilities/Storage/StringT.h"

#include <ostream>
#include <string>

namespace KW {

// Test output shows wide text as UTF-8 and narrow text as it stands.
inline void PrintTo(const WideString& text, std::ostream* os)
{
    const NarrowString narrow = text.ToNarrow();
    *os << '"' << narrow.GetView() << '"';
}

inline void PrintTo(const NarrowString& text, std::ostream* os) { *os << '"' << text.GetView() << '"'; }

inline std::u16string Text(const WideString& text) { return std::u16string(text.GetView()); }
inline std::string Bytes(const NarrowString& text) { return std::string(text.GetView()); }

} // namespace KW
