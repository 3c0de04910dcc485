#pragma once

#include "KWFramework/Utilities/Storage/FormatArg.h"
#include "KWFramework/Utilities/Storage/FormatSpec.h"

#include <string_view>
#include <type_traits>

namespace KW {

// Called only while a format string is checked at compile time: reaching it
// makes the format string's construction fail to compile.
void FormatStringDoesNotMatchItsArguments();

// A printf-style format that is known when the program is compiled and
// whose conversions fit the argument types: outside text can never become a
// format, and a conversion never meets an argument of the wrong kind. Pass
// outside text as an argument of "%s".
template <class C, class... Args>
class BasicFormatString {
public:
    template <class T>
        requires std::is_convertible_v<const T&, const C*>
    consteval BasicFormatString(const T& text) : mText(text)
    {
        if (!Check(mText))
            FormatStringDoesNotMatchItsArguments();
    }

    std::basic_string_view<C> Get() const { return mText; }

private:
    static constexpr bool Check(std::basic_string_view<C> text)
    {
        constexpr FormatArg::Kind kinds[] = {FormatArg::KindOf<Args>()..., FormatArg::Kind::Signed};
        constexpr std::size_t count = sizeof...(Args);
        std::size_t next = 0;
        const C* p = text.data();
        const C* end = p + text.size();
        while (p < end) {
            if (*p++ != C('%'))
                continue;
            FormatSpec spec;
            if (!FormatSpec::Parse(p, end, spec))
                return false;
            if (spec.conversion == '%')
                continue;
            if (spec.widthFromArgument && (next >= count || !FormatSpec::AcceptsCount(kinds[next++])))
                return false;
            if (spec.precisionFromArgument && (next >= count || !FormatSpec::AcceptsCount(kinds[next++])))
                return false;
            if (next >= count || !spec.Accepts(kinds[next++]))
                return false;
        }
        return next == count;
    }

    std::basic_string_view<C> mText;
};

template <class... Args>
using FormatString = BasicFormatString<char, std::type_identity_t<Args>...>;
template <class... Args>
using WideFormatString = BasicFormatString<char16_t, std::type_identity_t<Args>...>;

} // namespace KW
