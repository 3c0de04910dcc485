/*
 * Checks how command-line arguments become a debug output choice, first as a plain parse and then
 * as applied to a log. A table of named cases feeds one parameterized test, which compares the
 * choice, port and host of each parse result. Two further tests hand arguments to a DebugLog and
 * read back its port, host and console state, so they also show which settings a switch leaves
 * alone.
 */
#include "KWFramework/System/DebugConsoleSwitch.h"
#include "KWFramework/System/DebugLog.h"

#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using KW::DebugConsoleSwitch;
using Choice = DebugConsoleSwitch::Choice;
using Arguments = std::vector<std::string>;

// One row of the table. Rows that expect Choice::None also expect port 0 and no host, so a
// rejected switch must not leave half-read values behind.
struct SwitchCase {
    const char* name;
    std::vector<std::string> arguments;
    Choice choice;
    std::int32_t port;
    const char* hostName; // nullptr: no host
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of SwitchCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const SwitchCase& c, std::ostream* out)
{
    *out << c.name << ": ";
    for (const std::string& argument : c.arguments)
        *out << '"' << argument << "\" ";
}

class DebugConsoleSwitchParse : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(DebugConsoleSwitchParse, ChoosesConsoleOrUdpOrNothing)
{
    const SwitchCase& c = GetParam();
    const DebugConsoleSwitch result = DebugConsoleSwitch::Parse(c.arguments);
    EXPECT_EQ(result.choice, c.choice);
    EXPECT_EQ(result.port, c.port);
    if (c.hostName == nullptr) {
        // The message is evaluated only when the assertion fails, which is just when a host is
        // present, so the dereference is valid.
        EXPECT_FALSE(result.hostName.has_value()) << *result.hostName;
    } else {
        // Has to be an ASSERT: it leaves the test before the next line can dereference an empty
        // optional.
        ASSERT_TRUE(result.hostName.has_value());
        EXPECT_EQ(*result.hostName, c.hostName);
    }
}

constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();

// A port text of one character voids the whole switch ("9:host" gives None), while two are enough
// even if they are no digits: "12ab" gives port 12 and "ab" gives port 0, both as Udp. Everything
// after the second colon is the host, in upper case, so "5000:h:7" gives "H:7". The lambda at the
// end makes the row names test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, DebugConsoleSwitchParse,
    ::testing::Values(
        SwitchCase{"NoArguments", {}, Choice::None, 0, nullptr},
        SwitchCase{"OtherSwitchOnly", {"-SILENT"}, Choice::None, 0, nullptr},
        SwitchCase{"Console", {"-DEBUG_CONSOLE"}, Choice::Console, 0, nullptr},
        SwitchCase{"ConsoleInLowerCaseWithOthers", {"-debug_console", "-SILENT"}, Choice::Console, 0, nullptr},
        SwitchCase{"LongerSwitchName", {"-DEBUG_CONSOLEX"}, Choice::None, 0, nullptr},
        SwitchCase{"PortOnly", {"-DEBUG_CONSOLE:9000"}, Choice::Udp, 9000, nullptr},
        SwitchCase{"PortAndHost", {"-DEBUG_CONSOLE:9000:logger.local"}, Choice::Udp, 9000, "LOGGER.LOCAL"},
        SwitchCase{"MixedCaseWithHostAndOthers", {"-Debug_Console:9000:myHost", "-SILENT"}, Choice::Udp, 9000, "MYHOST"},
        SwitchCase{"TwoDigitPort", {"-DEBUG_CONSOLE:12"}, Choice::Udp, 12, nullptr},
        SwitchCase{"OneDigitPort", {"-DEBUG_CONSOLE:9"}, Choice::None, 0, nullptr},
        SwitchCase{"OneDigitPortWithHost", {"-DEBUG_CONSOLE:9:host"}, Choice::None, 0, nullptr},
        SwitchCase{"ColonWithoutPort", {"-DEBUG_CONSOLE:"}, Choice::None, 0, nullptr},
        SwitchCase{"ColonWithoutPortAndOthers", {"-DEBUG_CONSOLE:", "-SILENT"}, Choice::None, 0, nullptr},
        SwitchCase{"HostWithoutPort", {"-DEBUG_CONSOLE::host"}, Choice::None, 0, nullptr},
        SwitchCase{"PortAndEmptyHost", {"-DEBUG_CONSOLE:9000:", "-SILENT"}, Choice::Udp, 9000, nullptr},
        SwitchCase{"PortNotANumber", {"-DEBUG_CONSOLE:ab:host"}, Choice::Udp, 0, "HOST"},
        SwitchCase{"PortWithTrailingLetters", {"-DEBUG_CONSOLE:12ab"}, Choice::Udp, 12, nullptr},
        SwitchCase{"OneDigitPortBeforeAnotherSwitch", {"-DEBUG_CONSOLE:9", "-FILE:c:x"}, Choice::None, 0, nullptr},
        SwitchCase{"PortBeforeAnotherSwitch", {"-DEBUG_CONSOLE:9000", "-FILE:c:x"}, Choice::Udp, 9000, nullptr},
        SwitchCase{"PortSaturates", {"-DEBUG_CONSOLE:99999999999"}, Choice::Udp, kMaxInt, nullptr},
        SwitchCase{"LaterSwitchWins", {"-DEBUG_CONSOLE", "-DEBUG_CONSOLE:80"}, Choice::Udp, 80, nullptr},
        SwitchCase{"HostKeepsItsColons", {"-DEBUG_CONSOLE:5000:h:7"}, Choice::Udp, 5000, "H:7"},
        // A value keeps its blanks, and text inside it is no switch.
        SwitchCase{"ValueThatLooksLikeTheSwitch",
                   {"-ABSOLUTE_FIRMWARE_FILE_PATH=/media/usb/-DEBUG_CONSOLE:5140:collector.example.org fw/a.kfw"},
                   Choice::None, 0, nullptr},
        SwitchCase{"ImageNameThatLooksLikeTheSwitch", {"-FIRMWARE_IMAGE_NAME=-DEBUG_CONSOLE"}, Choice::None, 0, nullptr},
        SwitchCase{"HostWithABlank", {"-DEBUG_CONSOLE:5140:a host"}, Choice::Udp, 5140, "A HOST"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DebugConsoleSwitchApply, UdpSetsPortAndUpperCasedHostOfTheLog)
{
    KW::DebugLog log;
    log.ApplyDebugConsoleSwitch(Arguments{"-debug_console:9000:localhost"});
    EXPECT_EQ(log.GetPort(), 9000);
    EXPECT_EQ(log.GetHostName(), "LOCALHOST");
    EXPECT_FALSE(log.IsConsoleOpen());

    // With a port but no host, the switch moves the port from 9000 to 7777 and keeps the earlier
    // host.
    log.ApplyDebugConsoleSwitch(Arguments{"-DEBUG_CONSOLE:7777"});
    EXPECT_EQ(log.GetPort(), 7777);
    EXPECT_EQ(log.GetHostName(), "LOCALHOST") << "no host in the switch leaves the host";
}

TEST(DebugConsoleSwitchApply, ShortPortOrNoSwitchChangesNothing)
{
    KW::DebugLog log;
    log.ApplyDebugConsoleSwitch(Arguments{"-DEBUG_CONSOLE:9:host"});
    log.ApplyDebugConsoleSwitch(Arguments{"-SILENT"});
    // -1 and the empty host are the values of a new log, so neither call has stored anything.
    EXPECT_EQ(log.GetPort(), -1);
    EXPECT_EQ(log.GetHostName(), "");
    EXPECT_FALSE(log.IsConsoleOpen());
}

} // namespace
