#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace KW {

// What the "-DEBUG_CONSOLE" switch among a program's arguments asks of the
// debug log. Like every other switch it is a whole argument, matched
// ignoring case:
//   -DEBUG_CONSOLE                  the console (the terminal);
//   -DEBUG_CONSOLE:port[:host]      UDP datagrams to the port on the host,
//                                   when the port text has two characters
//                                   or more; otherwise nothing.
// The first argument of the second form decides; without one, the first
// form opens the console. Text inside another argument (a firmware path,
// say) is never taken for the switch. The argument is upper-cased first,
// so the host arrives upper-cased. The port is read like atoi: its leading
// digits, 0 when there are none.
struct DebugConsoleSwitch {
    enum class Choice { None, Console, Udp };

    Choice choice = Choice::None;
    std::int32_t port = 0;
    // Set only when the switch names a host.
    std::optional<std::string> hostName;

    static DebugConsoleSwitch Parse(std::span<const std::string> arguments);
};

} // namespace KW
