#pragma once

#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cmath>
#include <cstdint>
#include <string_view>

namespace KW {

// Small helpers the standard controls share. GUI thread only.

// Rounds half away from zero.
inline double RoundHalfAway(double value)
{
    return std::round(value);
}

// The leading decimal integer of a text, as the C library's wide atoi reads
// it but independent of the locale: blanks skipped, an optional sign, then
// digits; 0 without digits. The value saturates at the 32-bit limits.
std::int64_t ParseLeadingInteger(std::u16string_view text, bool* hadDigits = nullptr);

// Whether typing may enter the UTF-16 unit, whatever the locale: no control
// character (C0, DEL, C1), no surrogate half, not U+FFFE or U+FFFF.
bool IsPrintableUnit(char16_t unit);

// The blanks that separate words in edited text: space, tab, line feed,
// vertical tab, form feed and carriage return.
bool IsSpaceUnit(char16_t unit);

// The leading decimal number of a text, as the C library's wide atof reads
// it in the "C" locale but without hexadecimal, infinity or NaN forms:
// blanks skipped, an optional sign, digits with an optional '.' and
// fraction, an optional exponent. 0 when no digits lead; a value beyond the
// range of double saturates at the largest finite one.
double ParseLeadingDecimal(std::u16string_view text, bool* hadDigits = nullptr);

// Compares two texts code unit by code unit with only the letters A to Z
// folded to a to z, as list sorting and text search do: no other letter is
// folded, whatever the locale. A text that begins a longer one comes first.
// Negative, 0 or positive.
int CompareFoldingAsciiLetters(std::u16string_view a, std::u16string_view b);

// Compares two sort keys as list and table sorting order them. A whole
// number (an optional '-', then digits, nothing else) comes before every
// other key, and two of them compare by value at any length; two keys of
// equal value ("7", "07"), and two keys that are not both whole numbers,
// compare as CompareFoldingAsciiLetters. One total order: swapping the
// keys gives the exact reverse. Negative, 0 or positive.
int CompareSortKeys(std::u16string_view a, std::u16string_view b);

// A create parameter's switch text: true only for "true" in any case.
bool IsCreateParamTrue(const WideString& text);

// The child of that name when it is of class T, else null.
template <class T>
RCPtr<T> FindChildAs(const LControl* parent, const WideString& name)
{
    if (parent == nullptr)
        return RCPtr<T>();
    const RCPtr<LControl>& child = parent->GetChild(name);
    return RCPtr<T>(dynamic_cast<T*>(child.Get()));
}

// Ends a panel's set-up for a named child that is missing or of another
// class: the skin problem is logged once, naming the panel's class (owner),
// and a runtime error is raised.
[[noreturn]] void ThrowMissingChild(const char* owner, const WideString& name);

// The child a panel needs: of that name and class T, else ThrowMissingChild.
template <class T>
RCPtr<T> BindChildAs(const LControl* parent, const char16_t* name, const char* owner)
{
    RCPtr<T> child = FindChildAs<T>(parent, WideString(name));
    if (!child)
        ThrowMissingChild(owner, WideString(name));
    return child;
}

// The seconds of the application clock.
double NowSeconds();
// The application's millisecond counter.
std::uint32_t NowMilliseconds();

} // namespace KW
