/*
 * Reduces the argument list to one choice in a single pass. Each argument is copied, upper-cased
 * and compared with the two spellings. A plain switch is only remembered, while the first one with
 * a colon ends the pass, so it wins even over an earlier plain one.
 */
#include "KWFramework/System/DebugConsoleSwitch.h"

#include <limits>

namespace KW {

namespace {

constexpr std::string_view kSwitch = "-DEBUG_CONSOLE";
constexpr std::string_view kUdpSwitch = "-DEBUG_CONSOLE:";

char ToUpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Leading decimal digits; saturates instead of overflowing.
std::int32_t ReadLeadingNumber(std::string_view text)
{
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        // Checked after each digit, so the 64-bit value stops growing long before it could
        // overflow.
        if (value > std::numeric_limits<std::int32_t>::max())
            return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

DebugConsoleSwitch DebugConsoleSwitch::Parse(std::span<const std::string> arguments)
{
    DebugConsoleSwitch result;
    bool console = false;
    for (const std::string& argument : arguments) {
        std::string text(argument);
        for (char& c : text)
            c = ToUpperAscii(c);
        if (text == kSwitch) {
            console = true;
            continue;
        }
        if (!text.starts_with(kUdpSwitch))
            continue;
        // The port runs to the first colon of the argument's own text, the
        // host from there to the argument's end.
        const std::size_t start = kUdpSwitch.size();
        const std::size_t end = text.size();
        std::size_t colon = text.find(':', start);
        if (colon == std::string::npos)
            colon = end;
        // For "-DEBUG_CONSOLE:7" start is 15 and colon 16, below 17: the result stays None, even
        // when a plain switch came earlier.
        if (colon < start + 2)
            return result;
        result.choice = Choice::Udp;
        result.port = ReadLeadingNumber(std::string_view(text).substr(start, colon - start));
        if (colon + 1 < end)
            result.hostName = text.substr(colon + 1, end - colon - 1);
        return result;
    }
    if (console)
        result.choice = Choice::Console;
    return result;
}

} // namespace KW
