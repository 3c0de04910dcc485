#pragma once

#include "KWFramework/Utilities/Storage/Array.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "KWFramework/Utilities/Storage/StringT.h"

namespace KW {

// The process-wide constant texts and empty containers of the object model
// and the strings. Each is made on first use and destroyed at exit in its
// place (GlobalOrder); the empty texts are the strings' own, which are never
// destroyed. Any thread may read them; nobody changes them.
class ProcessConstants {
public:
    static const WideString& EmptyWideText() { return WideString::GetEmpty(); }
    static const NarrowString& EmptyNarrowText() { return NarrowString::GetEmpty(); }
    // " "
    static const WideString& WideBlank();
    // "\n"
    static const WideString& WideLineFeed();
    // The Base64 alphabet of RFC 4648.
    static const NarrowString& Base64Alphabet();

    static const StringArray& EmptyStringArray();
    static const StringArrayT<char, char16_t>& EmptyNarrowStringArray();
    static const Array<char16_t>& EmptyCharacterArray();
};

} // namespace KW
