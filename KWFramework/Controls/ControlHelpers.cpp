#include "KWFramework/Controls/ControlHelpers.h"

#include "KWFramework/ControlBase/ApplicationServices.h"

#include <algorithm>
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
    constexpr std::int64_t kLimit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        digits = true;
        if (value < kLimit)
            value = value * 10 + (text[i] - u'0');
    }
    if (hadDigits != nullptr)
        *hadDigits = digits;
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        value = std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        value = std::numeric_limits<std::int32_t>::min();
    return value;
}

int CompareFoldingAsciiLetters(std::u16string_view a, std::u16string_view b)
{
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
