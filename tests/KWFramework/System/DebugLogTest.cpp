/*
 * Checks where a debug log delivers its text: as UDP datagrams, on standard error, or nowhere. The
 * fixture binds a loopback socket; its tests point a log at that socket, write to the narrow or
 * wide stream and compare the datagrams that arrive, the launch banner first. The other tests work
 * without the socket and look at captured standard error, the state of the datagram sender, or the
 * log's settings. Host and port have to be set before the first flush, because the destination is
 * kept from then on.
 */
#include "KWFramework/System/DebugLog.h"

#include <algorithm>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using KW::DebugLog;

// The banner comes as three separate datagrams, the second being the address. They precede the
// first text, so the texts of a test start at index 3.
const std::vector<std::string> kBanner = {"*** APPLICATION Launched on ", "127.0.0.1", "***\n"};

// A UDP socket on 127.0.0.1 that collects what the log sends.
class DebugLogUdpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(mSocket, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The socket is bound before a test writes anything, so datagrams queue in it and a test
        // can send first and call Receive afterwards.
        ASSERT_EQ(::bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        // The port was left at 0, which lets the system pick a free one; it has to be read back to
        // tell the log where to send.
        ASSERT_EQ(::getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length), 0);
        mPort = ntohs(address.sin_port);
    }

    void TearDown() override { ::close(mSocket); }

    // The datagrams that arrive until none has come for a while.
    std::vector<std::string> Receive()
    {
        std::vector<std::string> datagrams;
        for (;;) {
            pollfd wanted {mSocket, POLLIN, 0};
            // UDP has no end marker, so silence ends the collection. The first datagram may take 5
            // s; after that a gap of 300 ms is enough, which each successful call spends once at
            // its end.
            if (::poll(&wanted, 1, datagrams.empty() ? 5000 : 300) <= 0)
                return datagrams;
            // Larger than the biggest UDP payload, so no datagram is cut on reading and the sizes
            // seen are those sent.
            char buffer[65536];
            const ssize_t count = ::recv(mSocket, buffer, sizeof buffer, 0);
            if (count < 0)
                return datagrams;
            datagrams.emplace_back(buffer, static_cast<std::size_t>(count));
        }
    }

    static std::vector<std::string> WithBanner(std::vector<std::string> texts)
    {
        std::vector<std::string> all = kBanner;
        all.insert(all.end(), texts.begin(), texts.end());
        return all;
    }

    int mSocket = -1;
    std::int32_t mPort = 0;
};

TEST_F(DebugLogUdpTest, FlushedLinesArriveAfterTheLaunchBanner)
{
    DebugLog log;
    log.SetHostName("127.0.0.1");
    log.SetPort(mPort);
    log.GetNarrowStream() << "first line " << 42 << std::endl;
    log.GetNarrowStream() << "second" << std::flush;
    // Nothing was written since the last flush, so this one must not send an empty datagram; the
    // expected list has only two texts.
    log.GetNarrowStream() << std::flush;
    EXPECT_EQ(Receive(), WithBanner({"first line 42\n", "second"}));
    EXPECT_EQ(log.GetDatagramSender().GetAddress(), "127.0.0.1");
}

TEST_F(DebugLogUdpTest, BlockWritesAreCutAt1023Characters)
{
    DebugLog log;
    log.SetHostName("127.0.0.1");
    log.SetPort(mPort);
    const std::string block(2500, 'x');
    log.GetNarrowStream() << block << std::flush;
    const std::vector<std::string> got = Receive();
    // Three banner datagrams plus three pieces: 2500 = 1023 + 1023 + 454. The ASSERT also guards
    // the indexing below.
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[3].size(), 1023u);
    EXPECT_EQ(got[4].size(), 1023u);
    EXPECT_EQ(got[5].size(), 454u);
}

TEST_F(DebugLogUdpTest, WideTextArrivesAsUtf8AndTextEndsAtAZero)
{
    DebugLog log;
    log.SetHostName("127.0.0.1");
    log.SetPort(mPort);
    log.GetWideStream() << u"Grüße → ✓" << std::flush;
    // The length of 8 covers "cut", the zero and "here". Inserting the literal with << would
    // already stop at the zero and test nothing.
    log.GetNarrowStream().write("cut\0here", 8);
    log.GetNarrowStream().flush();
    // The literal is split before the "e" because that letter is a hex digit and would otherwise
    // become part of the \x9F escape.
    EXPECT_EQ(Receive(), WithBanner({"Gr\xC3\xBC\xC3\x9F" "e \xE2\x86\x92 \xE2\x9C\x93", "cut"}));
}

TEST_F(DebugLogUdpTest, UpperCasedHostNameFromTheSwitchResolves)
{
    DebugLog log;
    // The real port goes into the switch, so this covers the whole way from argument to datagram,
    // including the lookup of the upper-cased name.
    const std::vector<std::string> arguments = {"-DEBUG_CONSOLE:" + std::to_string(mPort) + ":localhost"};
    log.ApplyDebugConsoleSwitch(arguments);
    EXPECT_EQ(log.GetHostName(), "LOCALHOST");
    log.GetNarrowStream() << "hello" << std::flush;
    EXPECT_EQ(Receive(), WithBanner({"hello"}));
}

TEST_F(DebugLogUdpTest, TextNeverFlushedIsSentWhenTheLogGoes)
{
    {
        DebugLog log;
        log.SetHostName("127.0.0.1");
        log.SetPort(mPort);
        log.GetNarrowStream() << "narrow";
        log.GetWideStream() << u"wide";
    }
    std::vector<std::string> got = Receive();
    ASSERT_EQ(got.size(), 5u);
    // The order in which the two streams send their rest is not part of the test, so the texts
    // after the banner are sorted before comparing.
    std::sort(got.begin() + 3, got.end());
    EXPECT_EQ(got[3], "narrow");
    EXPECT_EQ(got[4], "wide");
}

TEST_F(DebugLogUdpTest, TheDestinationIsKeptOnceSetUp)
{
    DebugLog log;
    log.SetHostName("127.0.0.1");
    log.SetPort(mPort);
    log.GetNarrowStream() << "one" << std::flush;
    // Any other valid port will do; 1 is used when adding one to 65535 would leave the range.
    // "two" must still reach the old port.
    log.SetPort(mPort == 65535 ? 1 : mPort + 1);
    log.GetNarrowStream() << "two" << std::flush;
    EXPECT_EQ(Receive(), WithBanner({"one", "two"}));
}

TEST(DebugLogTest, PortOutsideTheUdpRangeSendsNothing)
{
    DebugLog log;
    log.SetHostName("127.0.0.1");
    // 70000 is above 65535, the highest UDP port, so the sender must not be set up.
    log.SetPort(70000);
    log.GetNarrowStream() << "lost" << std::flush;
    EXPECT_FALSE(log.GetDatagramSender().IsSetUp());
}

TEST(DebugLogTest, WithoutAPortTextGoesToStandardErrorOnceWithoutPrefix)
{
    DebugLog log;
    ::testing::internal::CaptureStderr();
    log.GetNarrowStream() << "plain line" << std::endl;
    log.GetWideStream() << u"wïde" << std::flush;
    // Port 0 counts as no port, just like the initial -1, so this text joins the others on
    // standard error.
    log.SetPort(0);
    log.GetNarrowStream() << "port 0" << std::flush;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "plain line\nw\xC3\xAF" "deport 0");
    EXPECT_FALSE(log.GetDatagramSender().IsSetUp());
}

TEST(DebugLogTest, ConsoleMakesTheCurrentStreamsStandardError)
{
    DebugLog log;
    // Before the switch the current stream is the log's own debug stream; afterwards it is
    // std::cerr itself.
    EXPECT_EQ(&log.GetNarrowStream(), &log.GetNarrowDebugStream());
    ::testing::internal::CaptureStderr();
    // Capturing has to start before this call, since applying the switch already writes the notice
    // about the terminal.
    log.ApplyDebugConsoleSwitch(std::vector<std::string>{"-DEBUG_CONSOLE"});
    EXPECT_TRUE(log.IsConsoleOpen());
    EXPECT_EQ(&log.GetNarrowStream(), &std::cerr);
    log.GetNarrowStream() << "to the terminal\n";
    log.GetWideStream() << u"wide ✓\n" << std::flush;
    const std::string got = ::testing::internal::GetCapturedStderr();
    // Captured standard error is a file, not a terminal, and the log says so.
    EXPECT_EQ(got,
              "-DEBUG_CONSOLE: standard error is not a terminal; debug text goes there.\n"
              "to the terminal\nwide \xE2\x9C\x93\n");
    EXPECT_EQ(log.GetPort(), -1);
}

TEST(DebugLogTest, TheProcessHasOneLogStartingWithoutPortOrHost)
{
    DebugLog& log = DebugLog::GetInstance();
    EXPECT_EQ(&log, &DebugLog::GetInstance());
    // Holds only while no earlier test in the same process changes the shared instance; the tests
    // above use logs of their own.
    EXPECT_EQ(log.GetPort(), -1);
    EXPECT_EQ(log.GetHostName(), "");
    EXPECT_FALSE(log.IsConsoleOpen());
}

} // namespace
