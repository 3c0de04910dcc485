#pragma once

#include "KWFramework/Utilities/Storage/StringArrayT.h"

#include <cstdint>

namespace KW {

// Helpers shared by the interned skin-model registries.

// An automatic name: '*' followed by the object's text form. Explicit names
// never begin with '*'.
bool IsAutomaticName(const WideString& name);

// Whether the name holds a NUL character. Such a name is never given to an
// item: files end their texts at the NUL, so "X", NUL, "one" and "X", NUL,
// "two" would be written as one name.
bool HoldsNulCharacter(const WideString& name);

// Adds every stored name not yet in the list (exact comparison), sorts the
// list by UTF-16 code units and returns its count.
std::int32_t CompleteNameList(StringArray& names, const StringArray& stored);

// Appends "text" to a text form under construction. Text forms are built by
// appending rather than formatting, so long names are never cut.
void AppendInt(WideString& text, std::int32_t value);
// "%.20g" of the value.
void AppendDouble20g(WideString& text, double value);
// "%f" of the value: six decimals.
void AppendFixed6(WideString& text, double value);
void AppendText(WideString& text, const char16_t* literal);

} // namespace KW
