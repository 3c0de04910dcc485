/*
 * Parses, classifies and compares text for the controls, and gives them the application clock. The
 * two parsers read a number at the front and stop at the first unit that does not fit; hadDigits
 * tells a real 0 from no number. CompareSortKeys ranks whole numbers by value and falls back to
 * CompareFoldingAsciiLetters for the rest.
 */
#include "KWFramework/Controls/ControlHelpers.h"

#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/SkinLog.h"
#include "KWFramework/ObjectBase/Throw.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <limits>

namespace KW {

std::int64_t ParseLeadingInteger(std::u16string_view text, bool* hadDigits)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::int64_t value = 0;
    bool digits = false;
    // One past the largest 32-bit value, so that the magnitude of the smallest one still fits.
    // Once value reaches it, further digits are read but not added, which keeps the 64-bit sum
    // from overflowing: "99999999999" stops at 9999999999 and is cut to 2147483647 below.
    constexpr std::int64_t kLimit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        digits = true;
        if (value < kLimit)
            value = value * 10 + (text[i] - u'0');
    }
    if (hadDigits != nullptr)
        *hadDigits = digits;
    // The sign goes on before the limits are applied, as they differ by one: "-2147483648" must
    // come through whole.
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        value = std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        value = std::numeric_limits<std::int32_t>::min();
    return value;
}

bool IsPrintableUnit(char16_t unit)
{
    if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F))
        return false;
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return false;
    return unit != 0xFFFE && unit != 0xFFFF;
}

bool IsSpaceUnit(char16_t unit)
{
    return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

double ParseLeadingDecimal(std::u16string_view text, bool* hadDigits)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpaceUnit(text[i]))
        ++i;
    std::string number;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        // Only a minus is copied: std::from_chars accepts no leading plus.
        if (text[i] == u'-')
            number.push_back('-');
        ++i;
    }
    auto isDigit = [&](std::size_t at) { return at < text.size() && text[at] >= u'0' && text[at] <= u'9'; };
    bool digits = false;
    for (; isDigit(i); ++i) {
        number.push_back(static_cast<char>(text[i]));
        digits = true;
    }
    if (i < text.size() && text[i] == u'.') {
        std::size_t j = i + 1;
        std::string fraction;
        for (; isDigit(j); ++j)
            fraction.push_back(static_cast<char>(text[j]));
        // A point needs a digit on at least one side: "5." and ".5" are numbers, "." alone is not.
        if (digits || !fraction.empty()) {
            number += '.';
            number += fraction;
            digits = true;
            i = j;
        }
    }
    if (hadDigits != nullptr)
        *hadDigits = digits;
    if (!digits)
        return 0.0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
            exponent.push_back(static_cast<char>(text[j++]));
        // An exponent counts only with a digit in it, so "2em" reads as 2 and "1e+" as 1.
        if (isDigit(j)) {
            for (; isDigit(j); ++j)
                exponent.push_back(static_cast<char>(text[j]));
            number += exponent;
        }
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    // from_chars leaves value untouched in this case, so the result is chosen from the text:
    // "-1e999" gives the lowest finite double, "1e-999" gives 0.
    if (error == std::errc::result_out_of_range) {
        // Too large saturates; too small is zero with the sign.
        const bool negative = !number.empty() && number[0] == '-';
        const std::size_t e = number.find('e');
        const bool tiny = e != std::string::npos && e + 1 < number.size() && number[e + 1] == '-';
        if (tiny)
            return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    }
    return std::isfinite(value) ? value : 0.0;
}

int CompareFoldingAsciiLetters(std::u16string_view a, std::u16string_view b)
{
    // Folding to lower case also fixes where the units between Z and a fall: '_' comes before
    // every letter, so "A_" sorts before "AB".
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = fold(a[i]);
        const char16_t y = fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

namespace {

// A whole number's sign and its digits without leading zeros (none for
// zero, which has no sign); false for any other text.
bool ReadWholeNumber(std::u16string_view text, bool& negative, std::u16string_view& digits)
{
    // "-007" gives negative and "7"; "-0" gives no digits and no sign, so it equals "0" by value.
    // A lone "-" is refused, being empty once the sign is off.
    negative = !text.empty() && text.front() == u'-';
    if (negative)
        text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return false;
    const std::size_t first = text.find_first_not_of(u'0');
    digits = first == std::u16string_view::npos ? std::u16string_view() : text.substr(first);
    negative = negative && !digits.empty();
    return true;
}

} // namespace

int CompareSortKeys(std::u16string_view a, std::u16string_view b)
{
    bool aNegative = false;
    bool bNegative = false;
    std::u16string_view aDigits;
    std::u16string_view bDigits;
    const bool aNumber = ReadWholeNumber(a, aNegative, aDigits);
    const bool bNumber = ReadWholeNumber(b, bNegative, bDigits);
    // Numbers must stay apart from other keys to keep one order. Compared as text with them, "9" <
    // "10" by value, "10" < "1a" and "1a" < "9" would form a circle.
    if (aNumber != bNumber)
        return aNumber ? -1 : 1;
    if (aNumber) {
        if (aNegative != bNegative)
            return aNegative ? -1 : 1;
        // Digit strings without leading zeros: the longer is the larger,
        // and of one length the first differing digit decides.
        int magnitude = 0;
        if (aDigits.size() != bDigits.size())
            magnitude = aDigits.size() < bDigits.size() ? -1 : 1;
        else if (const int c = aDigits.compare(bDigits); c != 0)
            magnitude = c < 0 ? -1 : 1;
        // Below zero the larger magnitude is the smaller number: "-12" against "-5" has magnitude
        // 1 and returns -1.
        if (magnitude != 0)
            return aNegative ? -magnitude : magnitude;
    }
    // Numbers of equal value are told apart by their text, so "07" comes before "7" and only
    // identical number texts give 0.
    return CompareFoldingAsciiLetters(a, b);
}

void ThrowMissingChild(const char* owner, const WideString& name)
{
    // The owner is the bare class name; the namespace and "::Initialize" are put around it below.
    LogSkinProblemOnce((std::string(owner) + ": missing or mistyped child").c_str(), name);
    ThrowRuntimeErrorString(std::string("Runtime Error : Null Pointer : ") + name.ToNarrow().GetText() + " : " +
                            KW_WHERE_STRING(std::string("KW::") + owner + "::Initialize"));
}

bool IsCreateParamTrue(const WideString& text)
{
    return text.Compare(WideString(u"true"), CaseSensitivity::Insensitive) == 0;
}

double NowSeconds()
{
    return GetApplicationServices().GetElapsedSeconds();
}

std::uint32_t NowMilliseconds()
{
    return GetApplicationServices().GetTimeMs();
}

} // namespace KW
