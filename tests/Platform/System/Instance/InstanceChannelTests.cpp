/*
 * Drives the socket channel through which a second instance hands its command line to the running
 * one. InstanceMessenger sends a frame, InstanceListener puts its text in a slot and answers one
 * byte, and the test takes the text from the slot as the GUI thread would. RawPeer goes round the
 * messenger to send malformed frames. The fixture's listener is shared by the helper methods and
 * has to be started before a frame can arrive; the raise tests also depend on the order of taking,
 * confirming and stopping.
 */
#include "Platform/System/InstanceChannel.h"
#include "Platform/System/InstanceLock.h"

#include "../TestEnvironment.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>

namespace {

using namespace Platform;
using namespace std::chrono_literals;

// A raw client that writes what a test wants and reads the answer byte.
class RawPeer {
public:
    explicit RawPeer(const std::string& path)
    {
        mFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address is zeroed and the last byte is left alone, so the path stays terminated even
        // when it is cut.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        mConnected = ::connect(mFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        // Without this limit a listener that neither answers nor closes would hang the test; after
        // five seconds ReadAnswer gives -1 as well.
        timeval timeout{5, 0};
        ::setsockopt(mFd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~RawPeer() { ::close(mFd); }

    bool Connected() const { return mConnected; }
    // MSG_NOSIGNAL turns a write to a closed socket into a failed assertion instead of a SIGPIPE
    // that ends the process.
    void Write(const std::string& bytes) { ASSERT_EQ(::send(mFd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
    // Closes only the sending half: the listener sees the end of the data, while the answer can
    // still be read.
    void CloseWriting() { ::shutdown(mFd, SHUT_WR); }
    // The answer byte, or -1 when the listener closed without one.
    int ReadAnswer()
    {
        std::uint8_t byte = 0;
        return ::recv(mFd, &byte, 1, 0) == 1 ? byte : -1;
    }

private:
    int mFd = -1;
    bool mConnected = false;
};

// Lowest byte first, whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
std::string Word(std::uint32_t value)
{
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>(value >> shift);
    return bytes;
}

// The length is given apart from the text so that a test can announce a wrong one. The header is
// three words, 12 bytes, in the order magic, id, length.
std::string Frame(const std::string& text, std::uint32_t length, std::uint32_t magic = InstanceFrame::kMagic,
                  std::uint32_t id = InstanceFrame::kId)
{
    return Word(magic) + Word(id) + Word(length) + text;
}

std::string Frame(const std::string& text)
{
    return Frame(text, static_cast<std::uint32_t>(text.size()));
}

class InstanceChannelTest : public TestEnvironment {
protected:
    std::string SocketPath() const { return InstanceSocketPath("Vantor_Test_Instance", UserFolders::Instances()); }

    void StartListener(InstanceListener::AnswerFunction answer = nullptr)
    {
        ASSERT_EQ(listener.Start(SocketPath(), std::move(answer)), 0);
    }

    // A fixture member outlives the test body, so an answer function that captures the body's
    // locals by reference must not be called after the body ends.
    InstanceListener listener;
};

TEST_F(InstanceChannelTest, AFrameReachesTheSlotAndIsAnswered)
{
    StartListener();
    struct stat info {};
    ASSERT_EQ(::lstat(SocketPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(InstanceMessenger::Send(SocketPath(), "torvex-updater -SILENT \xC3\xA4"),
              InstanceMessenger::Result::Taken);
    EXPECT_EQ(listener.TakeCommandLine(), std::optional<std::string>("torvex-updater -SILENT \xC3\xA4"));
    EXPECT_EQ(listener.TakeCommandLine(), std::nullopt) << "taken once";
    // An empty command line is still a message: the slot then holds an empty string, which differs
    // from the nullopt of an empty slot.
    EXPECT_EQ(InstanceMessenger::Send(SocketPath(), ""), InstanceMessenger::Result::Taken);
    EXPECT_EQ(listener.TakeCommandLine(), std::optional<std::string>(""));

    listener.Stop();
    EXPECT_NE(::lstat(SocketPath().c_str(), &info), 0) << "the socket file goes with the listener";
    EXPECT_EQ(InstanceMessenger::Send(SocketPath(), "x"), InstanceMessenger::Result::NoListener);
}

TEST_F(InstanceChannelTest, TheAnswerFunctionDecidesTheByte)
{
    StartListener([] { return InstanceFrame::kAnswerRaised; });
    EXPECT_EQ(InstanceMessenger::Send(SocketPath(), "a"), InstanceMessenger::Result::Raised);
}

// What the GUI thread has done for the frame when the listener answers.
struct RaiseCase {
    const char* name;
    bool taken;
    bool confirmed;
    InstanceMessenger::Result expected;
};

TEST_F(InstanceChannelTest, TheRaiseAnswerWaitsForTheWindowOfThisFrame)
{
    const RaiseCase cases[] = {
        {"taken and raised", true, true, InstanceMessenger::Result::Raised},
        {"taken, no window to raise", true, false, InstanceMessenger::Result::Taken},
        {"not taken in time", false, false, InstanceMessenger::Result::Taken},
    };
    // The 50 ms bound matters for the cases without a confirmation, which fall back to Taken.
    const InstanceListener::AnswerFunction wait = listener.AnswerOnceRaised(50ms);
    listener.SetRaiseExpected(true);
    const RaiseCase* current = nullptr;
    // The GUI thread's work is done before the wait begins, the order that a
    // fast GUI thread can give.
    StartListener([&] {
        // This runs on the listener's thread once the text is in the slot, so taking it here must
        // succeed.
        if (current->taken) {
            EXPECT_TRUE(listener.TakeCommandLine().has_value());
        }
        if (current->confirmed)
            listener.ConfirmRaised();
        return wait();
    });
    for (const RaiseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before sending, because the answer function reads it while Send waits for the
        // answer.
        current = &c;
        EXPECT_EQ(InstanceMessenger::Send(SocketPath(), c.name), c.expected);
        // Empties the slot where the case left the text untaken, so that no case sees the text of
        // another.
        listener.TakeCommandLine();
    }
}

TEST_F(InstanceChannelTest, TheRaiseAnswerComesWhenTheGuiThreadConfirms)
{
    // Both waits are made very long, so the confirmation has to end the first one and Stop the
    // second, not a time-out.
    StartListener(listener.AnswerOnceRaised(InstanceFrame::kRaiseWait * 60));
    listener.SetRaiseExpected(true);
    std::thread gui([this] {
        while (!listener.TakeCommandLine())
            std::this_thread::sleep_for(5ms);
        listener.ConfirmRaised();
    });
    EXPECT_EQ(InstanceMessenger::Send(SocketPath(), "x", 120s), InstanceMessenger::Result::Raised);
    gui.join();

    // That confirmation does not answer a later frame that nobody handles:
    // Stop ends its wait, and the sender learns only that the text was taken.
    std::thread sender([this] {
        EXPECT_EQ(InstanceMessenger::Send(SocketPath(), "y", 120s), InstanceMessenger::Result::Taken);
    });
    // The count includes the first frame, so 2 means that "y" has been accepted. Stopping earlier
    // could leave its sender with no listener to reach.
    while (listener.GetAcceptedCount() < 2)
        std::this_thread::sleep_for(5ms);
    listener.Stop();
    sender.join();
}

// A holder without a window answers at once that it took the text: the
// answer's wait is far longer than the sender's, so a waiting holder would
// leave the sender without an answer.
TEST_F(InstanceChannelTest, WithoutAWindowToRaiseTheAnswerComesAtOnce)
{
    StartListener(listener.AnswerOnceRaised(InstanceFrame::kRaiseWait * 600));
    EXPECT_EQ(InstanceMessenger::Send(SocketPath(), "a", 60s), InstanceMessenger::Result::Taken);

    // A window that goes away ends a wait under way.
    listener.SetRaiseExpected(true);
    std::thread sender([this] {
        EXPECT_EQ(InstanceMessenger::Send(SocketPath(), "b", 120s), InstanceMessenger::Result::Taken);
    });
    // Frame "a" was the first accepted, so 2 means that the connection for "b" is in and the flag
    // changes only after that.
    while (listener.GetAcceptedCount() < 2)
        std::this_thread::sleep_for(5ms);
    listener.SetRaiseExpected(false);
    sender.join();
    EXPECT_TRUE(listener.IsListening()) << "the listener goes on";
    EXPECT_EQ(InstanceMessenger::Send(SocketPath(), "c", 60s), InstanceMessenger::Result::Taken);
}

// With closeAfterWriting the listener learns from the end of the data that a frame is cut short;
// without it, the peer stays open and the listener has to give up by itself.
struct BadPeerCase {
    const char* name;
    std::string bytes;
    bool closeAfterWriting;
};

// GoogleTest finds this overload by the argument's type and prints the case's name rather than its
// raw bytes.
void PrintTo(const BadPeerCase& value, std::ostream* out)
{
    *out << value.name;
}

class BadPeerTest : public InstanceChannelTest, public ::testing::WithParamInterface<BadPeerCase> {};

TEST_P(BadPeerTest, IsDroppedAndTheNextFrameIsStillAnswered)
{
    StartListener();
    {
        RawPeer peer(SocketPath());
        ASSERT_TRUE(peer.Connected());
        if (!GetParam().bytes.empty())
            peer.Write(GetParam().bytes);
        if (GetParam().closeAfterWriting)
            peer.CloseWriting();
        // Waiting here for the connection to end puts the checks of the slot and the drop count
        // after the listener has dealt with the peer.
        EXPECT_EQ(peer.ReadAnswer(), -1) << "no answer";
    }
    EXPECT_EQ(listener.TakeCommandLine(), std::nullopt);
    EXPECT_EQ(listener.GetDroppedCount(), 1u);
    EXPECT_EQ(InstanceMessenger::Send(SocketPath(), "-RETURN_UPDATE_MODE_STATUS"), InstanceMessenger::Result::Taken);
    EXPECT_EQ(listener.TakeCommandLine(), std::optional<std::string>("-RETURN_UPDATE_MODE_STATUS"));
}

// Each case breaks one rule. Oversized sends only a header, so the announced length alone must
// condemn it. TruncatedText announces 10 bytes and gives 3; TruncatedHeader stops after 5 of 12.
// Overlong spells '/' in two bytes, and Surrogate encodes U+D800, which UTF-8 forbids. The names
// become part of the test names, so they can hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, BadPeerTest,
    ::testing::Values(BadPeerCase{"Oversized", Frame("", InstanceFrame::kMaxText + 1), false},
                      BadPeerCase{"TruncatedText", Frame("abc", 10), true},
                      BadPeerCase{"TruncatedHeader", Word(InstanceFrame::kMagic) + "\x65", true},
                      BadPeerCase{"NotUtf8", Frame("a\xC3"), false},
                      BadPeerCase{"Overlong", Frame("\xC0\xAF"), false},
                      BadPeerCase{"Surrogate", Frame("\xED\xA0\x80"), false},
                      BadPeerCase{"WrongMagic", Frame("a", 1, 0x12345678), false},
                      BadPeerCase{"WrongId", Frame("a", 1, InstanceFrame::kMagic, 1126), false},
                      // Says nothing: dropped when the time-out passes.
                      BadPeerCase{"Silent", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstanceChannelTest, AFrameOfTheLargestSizeIsTaken)
{
    StartListener();
    const std::string text(InstanceFrame::kMaxText, 'x');
    EXPECT_EQ(InstanceMessenger::Send(SocketPath(), text), InstanceMessenger::Result::Taken);
    EXPECT_EQ(listener.TakeCommandLine()->size(), text.size());
    // One byte past the limit is refused on the sending side, with a result of its own.
    EXPECT_EQ(InstanceMessenger::Send(SocketPath(), text + "x"), InstanceMessenger::Result::Refused)
        << "the sender does not send what the listener would drop";
}

TEST_F(InstanceChannelTest, SocketLeftByAKilledHolderIsReplaced)
{
    // The fork comes before this process starts its listener, since a child gets a copy of the
    // calling thread only.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstanceLock lock("Vantor_Test_Instance");
        InstanceListener holder;
        // The child takes the lock before it listens, as a real holder would. If either fails it
        // exits, and the parent's sending loop runs out without a Taken.
        if (lock.GetState() != InstanceLock::State::Held || holder.Start(SocketPath()) != 0)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    // The holder is killed however the test ends: left alive, it would keep
    // the test's output open.
    struct KilledAtEnd {
        pid_t pid;
        ~KilledAtEnd()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                // A signal can interrupt the wait, so it is repeated until the child is reaped and
                // no zombie stays behind.
                while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                }
            }
        }
    } holder{child};
    // Its socket file appears before it listens: the first frame is sent
    // until the holder takes it.
    auto sent = InstanceMessenger::Result::NoListener;
    // Up to 1000 tries with 10 ms between them give the child about ten seconds to start.
    for (int i = 0; i < 1000; ++i) {
        sent = InstanceMessenger::Send(SocketPath(), "first");
        if (sent == InstanceMessenger::Result::Taken)
            break;
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(sent, InstanceMessenger::Result::Taken);
    ::kill(child, SIGKILL);
    int status = 0;
    // Only after the child is reaped is it certain that its descriptors are closed and its lock is
    // free.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child is reaped and its number may be used again, so the destructor must not signal it.
    holder.pid = 0;
    struct stat info {};
    ASSERT_EQ(::lstat(SocketPath().c_str(), &info), 0) << "a killed holder leaves its socket file";
    EXPECT_EQ(InstanceMessenger::Send(SocketPath(), "x"), InstanceMessenger::Result::NoListener);

    InstanceLock lock("Vantor_Test_Instance");
    ASSERT_EQ(lock.GetState(), InstanceLock::State::Held) << "the system dropped the killed holder's lock";
    // With the lock held, Start may take the place of the dead socket file, which would otherwise
    // make a bind fail.
    StartListener();
    EXPECT_EQ(InstanceMessenger::Send(SocketPath(), "second"), InstanceMessenger::Result::Taken);
    EXPECT_EQ(listener.TakeCommandLine(), std::optional<std::string>("second"));
}

TEST_F(InstanceChannelTest, StartRefusesWhatItCannotUse)
{
    // The file name alone has 125 characters, more than a socket address holds, so reaching it
    // through its folder would not help.
    EXPECT_EQ(listener.Start(Sub("run/") + std::string(120, 'n') + ".sock"), -ENAMETOOLONG);
    EXPECT_FALSE(listener.IsListening());
    // A file that is not a socket is never removed.
    { std::ofstream(SocketPath()) << "keep"; }
    EXPECT_EQ(listener.Start(SocketPath()), -EEXIST);
    EXPECT_EQ(Contents(SocketPath()), "keep");
}

// A home folder deep enough makes the socket's path longer than a socket
// address holds; the holder and a second instance still meet there.
TEST_F(InstanceChannelTest, ASocketPathLongerThanAnAddressIsReachedThroughItsFolder)
{
    const std::string folder = Sub("run/") + std::string(100, 'd');
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // The folder's 100 characters, a slash and the 30 of the file name already make 131, while the
    // file name by itself fits an address easily.
    const std::string path = folder + "/Vantor_Test_Instance@host.sock";
    ASSERT_GT(path.size(), sizeof(sockaddr_un::sun_path));
    ASSERT_EQ(listener.Start(path), 0);
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(InstanceMessenger::Send(path, "torvex-updater -SILENT"), InstanceMessenger::Result::Taken);
    EXPECT_EQ(listener.TakeCommandLine(), std::optional<std::string>("torvex-updater -SILENT"));
    listener.Stop();
    EXPECT_NE(::lstat(path.c_str(), &info), 0) << "the socket file goes with the listener";
    EXPECT_EQ(InstanceMessenger::Send(path, "x"), InstanceMessenger::Result::NoListener);
}

TEST_F(InstanceChannelTest, ASenderGivesUpWhenNobodyAnswers)
{
    // A socket that listens but never accepts.
    const int mute = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, SocketPath().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(mute, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes connections into the backlog without an accept, so Send connects and
    // then waits in vain for 300 ms. That is NoAnswer, unlike the NoListener of a refused
    // connection.
    ASSERT_EQ(::listen(mute, 4), 0);
    EXPECT_EQ(InstanceMessenger::Send(SocketPath(), "x", 300ms), InstanceMessenger::Result::NoAnswer);
    ::close(mute);
}

TEST_F(InstanceChannelTest, StopEndsAWaitForASilentPeer)
{
    StartListener();
    RawPeer peer(SocketPath());
    ASSERT_TRUE(peer.Connected());
    // Gives the listener time to accept the peer and begin reading, so that Stop has a wait to
    // interrupt.
    std::this_thread::sleep_for(50ms);
    const auto before = std::chrono::steady_clock::now();
    listener.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1500ms);
}

struct Utf8Case {
    std::string bytes;
    bool valid;
    // What the second instance sends for them.
    std::string sent;
};

// U+FFFD in UTF-8. As a literal it joins its neighbours in the table, and a letter that follows in
// the next literal is not read as part of its last hex escape.
#define FFFD "\xEF\xBF\xBD"

// Each byte that belongs to no valid sequence is replaced on its own: F4 90 80 80 would be
// U+110000, past the last code point, and gives four replacements, while in "a\xC3z" only C3
// changes and the z survives. Valid text, a NUL inside it included, passes unchanged.
TEST(IsValidUtf8, Table)
{
    const Utf8Case cases[] = {
        {"", true, ""},
        {"plain", true, "plain"},
        {"\xC3\xA4", true, "\xC3\xA4"},
        {"\xE2\x82\xAC", true, "\xE2\x82\xAC"},
        {"\xF0\x9F\x8E\xB9", true, "\xF0\x9F\x8E\xB9"},
        {"\xF4\x90\x80\x80", false, FFFD FFFD FFFD FFFD},
        {"\xC3", false, FFFD},
        {"a\xC3z", false, "a" FFFD "z"},
        {"\x80", false, FFFD},
        {"\xE0\x80\x80", false, FFFD FFFD FFFD},
        {"\xED\xA0\x80", false, FFFD FFFD FFFD},
        {"\xF8\x88\x80\x80\x80", false, FFFD FFFD FFFD FFFD FFFD},
        {"\xFF", false, FFFD},
        {"caf\xE9 \xC3\xA4", false, "caf" FFFD " \xC3\xA4"},
        {std::string("nul\0byte", 8), true, std::string("nul\0byte", 8)},
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(ReplaceInvalidUtf8(c.bytes), c.sent) << c.bytes;
        // Whatever goes in, the replaced text has to pass the check that the listener makes.
        EXPECT_TRUE(IsValidUtf8(ReplaceInvalidUtf8(c.bytes))) << c.bytes;
    }
}

// Part of a command line that is not UTF-8 (a Latin-1 file name) must not
// cost the running instance its cue to come forward: the listener drops
// such frames, so the sender replaces each such byte.
TEST_F(InstanceChannelTest, ACommandLineThatIsNotUtf8ArrivesWithReplacementCharacters)
{
    StartListener();
    EXPECT_EQ(InstanceMessenger::Send(SocketPath(), "-ABSOLUTE_FIRMWARE_FILE_PATH=/caf\xE9/x.kfw -SILENT"),
              InstanceMessenger::Result::Taken);
    EXPECT_EQ(listener.TakeCommandLine(),
              std::optional<std::string>("-ABSOLUTE_FIRMWARE_FILE_PATH=/caf" FFFD "/x.kfw -SILENT"));
    // No drop shows that the text was already valid on arrival: the single byte E9 became one
    // replacement character before sending, and the options around it are intact.
    EXPECT_EQ(listener.GetDroppedCount(), 0u);
}

} // namespace
