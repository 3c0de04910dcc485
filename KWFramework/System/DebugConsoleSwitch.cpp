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
        if (value > std::numeric_limits<std::int32_t>::max())
            return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

DebugConsoleSwitch DebugConsoleSwitch::Parse(std::string_view commandLine)
{
    std::string text(commandLine);
    for (char& c : text)
        c = ToUpperAscii(c);

    DebugConsoleSwitch result;
    if (text.find(kSwitch) == std::string::npos)
        return result;
    const std::size_t udpAt = text.find(kUdpSwitch);
    if (udpAt == std::string::npos) {
        result.choice = Choice::Console;
        return result;
    }
    const std::size_t start = udpAt + kUdpSwitch.size();
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos)
        end = text.size();
    // The host separator is looked for in the switch's own text only, so a
    // colon in a later switch is not taken for it.
    std::size_t colon = text.find(':', start);
    if (colon == std::string::npos || colon > end)
        colon = end;
    if (colon < start + 2)
        return result;
    result.choice = Choice::Udp;
    result.port = ReadLeadingNumber(std::string_view(text).substr(start, colon - start));
    if (colon + 1 < end)
        result.hostName = text.substr(colon + 1, end - colon - 1);
    return result;
}

} // namespace KW
