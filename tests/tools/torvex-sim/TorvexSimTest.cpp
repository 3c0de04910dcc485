// The simulated device, run as its own program against a program side made
// of the virtual MIDI backend: its frames, its restarts, a whole update and
// its faults.

#include "Panel/Engine/BootloaderMessages.h"
#include "Panel/Engine/Crc32.h"
#include "Panel/Engine/SevenBitPacking.h"
#include "Panel/Engine/VantorImageIndex.h"
#include "Panel/Engine/VantorImageWriter.h"
#include "Platform/Midi/VirtualMidiBackend.h"
#include "Platform/Midi/VirtualMidiFolder.h"
#include "Support/ChildProgram.h"
#include "Support/StartProgram.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using KW::BootloaderAnswerFields;
using KW::BootloaderCommand;

// Generous bound for what must happen; a passing test never reaches it.
constexpr auto kWait = 10s;
// How long a test listens for an answer that must not come.
constexpr auto kSilence = 500ms;
// Given to the simulator as --reboot-ms. Checks that the ports stay away listen for three times
// this, 900 ms, so a restart that did happen would show within that time.
constexpr int kRebootMs = 300;
// The prefix words travel lowest byte first: 0x00010203 goes out as 03 02 01 00 and 0x00020001 as
// 01 00 02 00. All their bytes differ from the plain zero padding somewhere, so a swapped word or
// byte order shows.
constexpr uint32_t kPrefixA = 0x00010203;
constexpr uint32_t kPrefixB = 0x00020001;
const std::string kPortName = "Vantor TORVEX";

// The program side: one input and one output on the simulator's ports, and
// what arrived on the input cut into system-exclusive messages.
class Host {
public:
    // The ports are not touched here. Open does that, since the simulator publishes them later
    // than the host is made.
    explicit Host(Platform::VirtualMidiFolder folder) : mBackend(std::move(folder)) {}
    ~Host() { Close(); }

    // The input first, so that no answer to what the output sends is missed.
    bool Open(const std::string& portName = kPortName)
    {
        // A test opens the same host again after each restart. The former ports go before the
        // state is cleared, so that what they brought does not count for the new connection.
        Close();
        const std::string id = std::string(Platform::VirtualMidiBackend::kIdPrefix) + portName;
        {
            // Bytes left from before a restart would be taken for the first new answer, and a
            // disconnect flag left set would end the next WaitForDisconnect at once.
            std::lock_guard lock(mMutex);
            mPending.clear();
            mRaw.clear();
            mDisconnected = false;
        }
        // Runs on the input's thread, hence the lock. It only gathers bytes. Cutting them into
        // messages is left to the thread that waits in Next, so a message may arrive in any number
        // of pieces.
        auto callback = [this](Platform::MidiInputEvent event, std::span<const uint8_t> bytes) {
            std::lock_guard lock(mMutex);
            if (event == Platform::MidiInputEvent::Data) {
                // Nothing pending means that these are the first bytes since the last message was
                // taken. The observer runs with mMutex held, so one that calls Next, Raw or
                // OnArrival would block for good.
                if (mPending.empty() && mOnArrival)
                    mOnArrival();
                mPending.insert(mPending.end(), bytes.begin(), bytes.end());
                mRaw.insert(mRaw.end(), bytes.begin(), bytes.end());
            } else {
                // Any event other than data counts as the loss of the device.
                mDisconnected = true;
            }
            // Next and WaitForDisconnect wait on the same condition for different things, so all
            // waiters are woken and each checks its own.
            mChanged.notify_all();
        };
        // The && chain keeps the order and stops at the first failure. What was opened by then
        // stays open until the next Close.
        return mBackend.OpenInput(id, callback, mInput) == Platform::MidiResult::Ok
            && mInput->Start() == Platform::MidiResult::Ok
            && mBackend.OpenOutput(id, mOutput) == Platform::MidiResult::Ok;
    }

    // May be called again, or before Open: both pointers are null then and nothing happens.
    // Messages that have arrived are kept, so Next can still hand them out until Open clears them.
    void Close()
    {
        if (mInput)
            mInput->Close();
        if (mOutput)
            mOutput->Close();
        mInput.reset();
        mOutput.reset();
    }

    // False also when no output is open, so a send before Open or after Close fails rather than
    // dereferencing null.
    bool Send(const Bytes& message) { return mOutput && mOutput->SendLong(message) == Platform::MidiResult::Ok; }

    // Called on the input's thread as the first bytes of a message arrive,
    // the earliest moment a program could act on it.
    void OnArrival(std::function<void()> observer)
    {
        // An empty function takes the observer away. Because the callback holds the same lock, no
        // observer is still running once this returns, and what it captured may go out of scope.
        std::lock_guard lock(mMutex);
        mOnArrival = std::move(observer);
    }

    // The next whole system-exclusive message, realtime bytes left out.
    std::optional<Bytes> Next(std::chrono::milliseconds timeout = kWait)
    {
        std::unique_lock lock(mMutex);
        std::optional<Bytes> message;
        // The predicate removes the message it finds, and the wait ends on its first success, so
        // one call takes one message. It is checked before sleeping too: an answer that is already
        // there is returned at once, even if it came before this call.
        mChanged.wait_for(lock, timeout, [&] { return (message = TakeMessage()).has_value(); });
        return message;
    }

    // Takes the oldest message not yet read, which is the answer only if no earlier one was left
    // unread. An empty result stands both for a failed send and for no answer in time.
    std::optional<Bytes> Exchange(const Bytes& request, std::chrono::milliseconds timeout = kWait)
    {
        if (!Send(request))
            return std::nullopt;
        return Next(timeout);
    }

    // The flag stays set until the next Open, so a disconnect that came before this call is not
    // missed.
    bool WaitForDisconnect()
    {
        std::unique_lock lock(mMutex);
        return mChanged.wait_for(lock, kWait, [&] { return mDisconnected; });
    }

    // A copy of what arrived since Open, with realtime bytes. Next takes nothing away from it, so
    // offsets into it stay put.
    Bytes Raw()
    {
        std::lock_guard lock(mMutex);
        return mRaw;
    }

private:
    // The caller holds mMutex. Without an F0, or with its F7 still to come, nothing is removed and
    // the bytes wait for the next piece.
    std::optional<Bytes> TakeMessage()
    {
        const auto start = std::find(mPending.begin(), mPending.end(), 0xF0);
        const auto end = std::find(start, mPending.end(), 0xF7);
        if (end == mPending.end())
            return std::nullopt;
        Bytes message;
        // Realtime bytes, F8 and above, may stand inside a system-exclusive message. F7 is below
        // that limit, so the message keeps its end.
        std::copy_if(start, end + 1, std::back_inserter(message), [](uint8_t byte) { return byte < 0xF8; });
        // Goes from the very beginning, so stray bytes ahead of the F0 are dropped as well. Of F8
        // F0 01 F7 FE, the message is F0 01 F7 and the FE stays pending.
        mPending.erase(mPending.begin(), end + 1);
        return message;
    }

    Platform::VirtualMidiBackend mBackend;
    std::mutex mMutex;
    std::condition_variable mChanged;
    // Bytes not yet handed out by Next, guarded by mMutex like the members down to mOnArrival.
    Bytes mPending;
    Bytes mRaw;
    bool mDisconnected = false;
    std::function<void()> mOnArrival;
    // Last, so that their threads stop before the rest goes.
    std::unique_ptr<Platform::MidiInput> mInput;
    std::unique_ptr<Platform::MidiOutput> mOutput;
};

// Addresses the command with the simulator's own prefix words by default. Tests pass others to
// play a frame meant for another device.
Bytes Frame(const Bytes& command, uint32_t prefixA = kPrefixA, uint32_t prefixB = kPrefixB)
{
    Bytes message;
    KW::BuildBootloaderFrameSysEx(prefixA, prefixB, command, message);
    return message;
}

Bytes Frame(BootloaderCommand command)
{
    return Frame(KW::MakeBootloaderCommand(command));
}

// The check is an EXPECT because gtest's ASSERT can only be used in a function that returns void.
// On failure the test is marked failed and goes on.
Bytes DataFrame(BootloaderCommand command, uint32_t address, std::span<const uint8_t> data)
{
    Bytes bytes;
    EXPECT_EQ(KW::MakeDataCommand(command, address, data, bytes), KW::S_OK);
    return Frame(bytes);
}

// A missing or unreadable answer gets code 0, which no test expects, so a comparison fails instead
// of reading an empty optional. The tests look for 0x80 after a hello, 0x84 after a start, 0x83
// after a region is selected, 0x81 for consent and 0x82 for a refusal.
BootloaderAnswerFields Decode(const std::optional<Bytes>& message)
{
    BootloaderAnswerFields answer;
    if (!message || KW::Failed(KW::DecodeBootloaderAnswer(*message, answer)))
        answer.code = 0;
    return answer;
}

// Takes no prefix words, so a test can ask before it knows them, and reads them from the answer.
Bytes VersionRequest()
{
    Bytes message;
    KW::BuildVersionRequestSysEx(message);
    return message;
}

// Two regions of two sections each: a section length of 2000 gives regions of 4000 bytes and 8000
// in all. Prefix word A is the one the simulator is started with.
std::vector<uint8_t> SampleImage(uint32_t sectionLength)
{
    KW::VantorImageWriter::SampleOptions options;
    options.regionCount = 2;
    options.sectionsPerRegion = 2;
    options.sectionLength = sectionLength;
    options.prefixA = kPrefixA;
    return KW::VantorImageWriter::Sample(options).Write();
}

// A file that is not there reads as empty text, which lets Log be polled before the simulator has
// written anything.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Each test gets a folder of its own for the ports, the ready file, the log and the flash image.
// Start and Stop may run several times within a test, and the host is opened again whenever the
// ports come back.
class TorvexSimTest : public ::testing::Test {
protected:
    // Static because it fills the first member, while the rest of the object does not exist yet.
    static std::string MakeTemporaryFolder()
    {
        std::string folder = TestSupport::MakeTempFolder("torvex-sim-test");
        EXPECT_FALSE(folder.empty());
        return folder;
    }

    ~TorvexSimTest() override
    {
        // The host lets go of the ports first, then the simulator ends, and the folder both of
        // them use goes last.
        host.Close();
        const int exitCode = Stop();
        // -1 is fine because a test may have stopped the simulator itself. A crash shows up as 128
        // plus the signal and fails the test, even if all its own checks passed.
        EXPECT_TRUE(exitCode == 0 || exitCode == -1) << "the simulator ended with " << exitCode;
        std::error_code ignored;
        std::filesystem::remove_all(mTemp, ignored);
    }

    // The same root is handed to the simulator with --folder, so both sides look at one set of
    // ports.
    Platform::VirtualMidiFolder Folder() const { return Platform::VirtualMidiFolder(mTemp + "/ports"); }
    std::string Path(const std::string& name) const { return mTemp + "/" + name; }
    std::string Log() const { return ReadFile(Path("sim.log")); }

    // Starts the simulator, waits until it says it is ready and opens the
    // host on the ports of that id (none for an empty one).
    void Start(std::vector<std::string> options, const std::string& openedId = kPortName)
    {
        // The former simulator has to be gone before the wait for the ready file, as a file left
        // by it would end that wait at once. The first test checks that a stopped simulator takes
        // its file away.
        Stop();
        std::vector<std::string> arguments = {KW_BIN_DIR "/torvex-sim", "--folder", Folder().Root(), "--ready-file",
                                              Path("ready"), "--log", Path("sim.log"), "--reboot-ms",
                                              std::to_string(kRebootMs), "--prefix-a", std::to_string(kPrefixA),
                                              "--prefix-b", std::to_string(kPrefixB)};
        // A test's options come after the defaults and the later one counts. That is how
        // "--prefix-b 0" replaces the word given above, and how a fault case turns "--mode
        // bootloader" into "--mode normal".
        arguments.insert(arguments.end(), options.begin(), options.end());
        // A failed ASSERT leaves this function only. The test itself goes on unless it asks
        // HasFatalFailure.
        ASSERT_EQ(mProgram.Start(std::move(arguments)), 0);
        ASSERT_TRUE(TestSupport::ChildProgram::WaitForFile(Path("ready"), kWait)) << "the simulator did not get ready";
        // An unplugged device has no ports to open yet, so its test passes an empty id and opens
        // the host later.
        if (!openedId.empty()) {
            ASSERT_TRUE(host.Open(openedId));
        }
    }

    // SIGTERM; the exit code, -1 when none was running, 128 + the signal when one ended it.
    int Stop() { return mProgram.Stop(); }

    // SIGUSR1: the held answers go out; true once the simulator has logged it.
    bool Release() { return SignalAndWaitForLog(SIGUSR1, "hold released"); }
    // SIGUSR2: an unplugged device publishes its ports.
    bool PlugIn() { return SignalAndWaitForLog(SIGUSR2, "plugged in: ports"); }

    // Searches the whole log, so a text that was there before the signal ends the wait at once.
    // Each signal needs a text of its own.
    bool SignalAndWaitForLog(int signal, const std::string& text)
    {
        if (!mProgram.Signal(signal))
            return false;
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (Log().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    // Both directions must be listed. One of them missing already counts as absent.
    bool PortsPresent(const std::string& portName = kPortName) const
    {
        const auto has = [&](const std::vector<std::string>& names) {
            return std::find(names.begin(), names.end(), portName) != names.end();
        };
        return has(Folder().ListPorts(Platform::MidiDirection::Input)) && has(Folder().ListPorts(Platform::MidiDirection::Output));
    }

    // Waits for either state and looks before it sleeps. After a restart under the same name, wait
    // for false first: waiting for true straight away would be met by the old ports. An
    // EXPECT_FALSE on it takes the whole timeout.
    bool WaitForPorts(bool present, std::chrono::milliseconds timeout = kWait,
                      const std::string& portName = kPortName) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (PortsPresent(portName) != present) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    // Hello and start, with their answers checked.
    void Greet()
    {
        // The tests send this pair ahead of the region commands. Reading both answers here also
        // leaves none behind for the next Exchange to mistake for its own.
        EXPECT_EQ(Decode(host.Exchange(Frame(BootloaderCommand::Hello))).code, 0x80u);
        EXPECT_EQ(Decode(host.Exchange(Frame(BootloaderCommand::Start))).code, 0x84u);
    }

    // Selects and describes region 0 of the indexed image.
    void SelectFirstRegion(const KW::VantorImageIndex& index)
    {
        // The region is selected first and described second, each with its own answer: 0x83 for
        // the selection and 0x81 for the descriptor.
        const BootloaderAnswerFields region = Decode(host.Exchange(Frame(KW::MakeSelectRegionCommand(0))));
        EXPECT_EQ(region.code, 0x83u);
        Bytes descriptor;
        ASSERT_EQ(KW::MakeRegionDescriptorCommand(index.Regions()[0].HeaderBytes(), descriptor), KW::S_OK);
        EXPECT_EQ(Decode(host.Exchange(Frame(descriptor))).code, 0x81u);
    }

private:
    // Before the host, which is made in its folder.
    const std::string mTemp = MakeTemporaryFolder();
    TestSupport::ChildProgram mProgram;

protected:
    Host host {Folder()};
};

TEST_F(TorvexSimTest, FirmwareAnswersTheVersionRequestByteForByte)
{
    Start({"--version", "1.3.0.12"});
    // The request is written out rather than built with the helper, so that the bytes on the wire
    // are checked without the code that the program side shares.
    const std::optional<Bytes> answer = host.Exchange({0xF0, 0x00, 0x00, 0x17, 0x70, 0xF7});
    ASSERT_TRUE(answer);
    // The 68-byte body: prefix A at 0-3, revision, build, minor and major at
    // 12-15, prefix B at 16-19, packed into 78 bytes.
    Bytes expected = {0xF0, 0x00, 0x00, 0x17, 0x71,                    //
                      0x00, 0x03, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00,  //
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00,  //
                      0x00, 0x03, 0x01, 0x01, 0x00, 0x02, 0x00, 0x00};
    // 68 bytes make nine groups of seven and one of five. Each group has a byte of high bits ahead
    // of it, which gives 9 * 8 + 6 = 78. With the five header bytes and the F7 that is 84, and the
    // F7 is added next. The revision 12 is the 0x0C at body byte 12.
    expected.resize(6 + 78 - 1, 0x00);
    expected.push_back(0xF7);
    EXPECT_EQ(*answer, expected);

    KW::FirmwareVersionFields version;
    ASSERT_EQ(KW::ParseVersionAnswer(*answer, version), KW::S_OK);
    EXPECT_EQ(version.Text(), "1.3.0.12");
    EXPECT_TRUE(KW::IsNormalModeVersionAnswer(*answer));
    // SIGTERM is an orderly end: exit code 0, with the ports and the ready file taken away.
    EXPECT_EQ(Stop(), 0);
    EXPECT_FALSE(PortsPresent());
    EXPECT_FALSE(std::filesystem::exists(Path("ready")));
}

TEST_F(TorvexSimTest, BootloaderAnswersZeroVersionHelloAndTheStartFrameExample)
{
    Start({"--mode", "bootloader", "--prefix-b", "0"});
    const std::optional<Bytes> version = host.Exchange(VersionRequest());
    ASSERT_TRUE(version);
    EXPECT_TRUE(KW::IsBootloaderVersionAnswer(*version));
    // Both start with values other than the expected ones, so a parser that left them alone would
    // fail the checks.
    uint32_t prefixA = 0;
    uint32_t prefixB = 1;
    // Prefix word B comes before A in this call, the other way round from the frame builders.
    ASSERT_EQ(KW::ParseDeviceInfoReply(*version, prefixB, prefixA), KW::S_OK);
    EXPECT_EQ(prefixA, kPrefixA);
    EXPECT_EQ(prefixB, 0u);

    // Prefix word A not known yet (all ones), prefix word B 0, command C2.
    const std::optional<Bytes> start = host.Exchange(
        {0xF0, 0x00, 0x00, 0x17, 0x73, 0x0F, 0x7F, 0x7F, 0x7F, 0x7F, 0x00, 0x00, 0x00, 0x02, 0x00, 0x42, 0xF7});
    // 03 02 01 00, 00 00 00 00, 84 00 packed.
    EXPECT_EQ(start, (Bytes {0xF0, 0x00, 0x00, 0x17, 0x73, 0x00, 0x03, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,
                             0x04, 0x00, 0xF7}));

    Bytes hello;
    KW::BuildBootloaderHelloSysEx(hello, kPrefixA, 0);
    const std::optional<Bytes> helloAnswer = host.Exchange(hello);
    ASSERT_TRUE(helloAnswer);
    // Five header bytes, nine body bytes packed into eleven, and the F7. The start answer above
    // has one body byte more and is 18 long.
    EXPECT_EQ(helloAnswer->size(), 17u);
    EXPECT_TRUE(KW::IsHelloAnswer(*helloAnswer));
}

TEST_F(TorvexSimTest, EnterUpdateModeMakesThePortsVanishAndReturnAsTheBootloader)
{
    Start({});
    Bytes enter;
    KW::BuildEnterUpdateModeSysEx(enter);
    // Only sent, not exchanged: the sign that it worked is the loss of the ports, not a message.
    ASSERT_TRUE(host.Send(enter));
    EXPECT_TRUE(host.WaitForDisconnect());
    // The absence has to be seen before the return, or the ports from before the restart would
    // pass for the new ones.
    EXPECT_TRUE(WaitForPorts(false));
    EXPECT_TRUE(WaitForPorts(true));
    // The old input was disconnected with its ports, so the host needs a new connection to the new
    // ones.
    ASSERT_TRUE(host.Open());
    const std::optional<Bytes> version = host.Exchange(VersionRequest());
    ASSERT_TRUE(version);
    EXPECT_TRUE(KW::IsBootloaderVersionAnswer(*version));
    EXPECT_NE(Log().find("restarting into the bootloader"), std::string::npos);
}

// Its connection is declared beside its ports (by default its name), and
// stays the same when a restart brings the ports back under the bootloader's
// name, and back again under the firmware's.
TEST_F(TorvexSimTest, ARestartBringsThePortsBackUnderTheModesNameOnTheSameConnection)
{
    const std::string bootloaderName = "Vantor TORVEX Boot";
    Start({"--bootloader-name", bootloaderName, "--connection", "usb 7"});
    EXPECT_EQ(Folder().ReadConnection(kPortName), "usb 7");
    Bytes enter;
    KW::BuildEnterUpdateModeSysEx(enter);
    ASSERT_TRUE(host.Send(enter));
    EXPECT_TRUE(host.WaitForDisconnect());
    // No wait for absence is needed here, as this name did not exist before the restart.
    ASSERT_TRUE(WaitForPorts(true, kWait, bootloaderName));
    EXPECT_FALSE(PortsPresent(kPortName));
    EXPECT_EQ(Folder().ReadConnection(bootloaderName), "usb 7");
    EXPECT_FALSE(std::filesystem::exists(Folder().ConnectionPath(kPortName))) << "it went with the ports";
    ASSERT_TRUE(host.Open(bootloaderName));
    const std::optional<Bytes> version = host.Exchange(VersionRequest());
    ASSERT_TRUE(version);
    EXPECT_TRUE(KW::IsBootloaderVersionAnswer(*version));

    // The done command brings the firmware back under its own name.
    Greet();
    // The firmware's name is absent at this point, so the wait that follows can only be met by
    // ports published anew.
    ASSERT_TRUE(host.Send(Frame(BootloaderCommand::Done)));
    ASSERT_TRUE(WaitForPorts(true, kWait, kPortName));
    EXPECT_EQ(Folder().ReadConnection(kPortName), "usb 7");
    EXPECT_NE(Log().find("ports published again: normal firmware, version 1.3.0.13, as \"Vantor TORVEX\""),
              std::string::npos)
        << Log();

    Stop();
    Start({});
    EXPECT_EQ(Folder().ReadConnection(kPortName), kPortName) << "by default, its name";
}

// Its ports are known by their id and show its name, as a sound card's
// number and name; a restart brings them back under the id of the mode it
// runs then, as a card may come back under another number, with the same
// name on the same connection.
TEST_F(TorvexSimTest, ARestartBringsThePortsBackUnderTheModesIdWithTheSameName)
{
    // A second backend on the same folder, used for listing only. The host keeps its own for the
    // open ports.
    Platform::VirtualMidiBackend backend{Folder()};
    Start({"--mode", "normal", "--id", "card 2", "--bootloader-id", "card 0", "--connection", "usb 7"}, "card 2");
    // The listed id is the port's id behind the backend's prefix, while the name stays that of the
    // device.
    EXPECT_EQ(backend.ListInputs(), (std::vector<Platform::MidiDeviceInfo>{{"virtual:card 2", kPortName, "usb 7"}}));
    Bytes enter;
    KW::BuildEnterUpdateModeSysEx(enter);
    ASSERT_TRUE(host.Send(enter));
    EXPECT_TRUE(host.WaitForDisconnect());
    ASSERT_TRUE(WaitForPorts(true, kWait, "card 0"));
    EXPECT_FALSE(PortsPresent("card 2"));
    EXPECT_FALSE(std::filesystem::exists(Folder().NamePath("card 2"))) << "it went with the ports";
    EXPECT_EQ(backend.ListOutputs(), (std::vector<Platform::MidiDeviceInfo>{{"virtual:card 0", kPortName, "usb 7"}}));
    ASSERT_TRUE(host.Open("card 0"));
    const std::optional<Bytes> version = host.Exchange(VersionRequest());
    ASSERT_TRUE(version);
    EXPECT_TRUE(KW::IsBootloaderVersionAnswer(*version));
    EXPECT_NE(Log().find("ports published again: bootloader, version 0.0.0.0 (id \"card 0\")"), std::string::npos)
        << Log();

    // By default the connection is the id, and the bootloader's id the
    // firmware's.
    Stop();
    Start({"--mode", "normal", "--id", "card 5"}, "card 5");
    EXPECT_EQ(Folder().ReadConnection("card 5"), "card 5");
    ASSERT_TRUE(host.Send(enter));
    EXPECT_TRUE(host.WaitForDisconnect());
    // The bootloader uses the same id here, so the ports must be seen to go before their return
    // means anything, unlike with "card 0" above.
    EXPECT_TRUE(WaitForPorts(false, kWait, "card 5"));
    EXPECT_TRUE(WaitForPorts(true, kWait, "card 5"));
    EXPECT_EQ(Folder().ReadName("card 5"), kPortName);
}

// Started unplugged, it is ready at once and publishes its ports only when
// SIGUSR2 comes, so that a test plugs a device in at a moment of its own
// choosing, without waiting for a program to start.
TEST_F(TorvexSimTest, AnUnpluggedDeviceIsPluggedInBySigusr2)
{
    Start({"--mode", "normal", "--unplugged"}, "");
    EXPECT_FALSE(PortsPresent());
    EXPECT_NE(Log().find("unplugged: the ports are published when SIGUSR2 comes"), std::string::npos) << Log();
    ASSERT_TRUE(PlugIn());
    // Checked without waiting: the log line that PlugIn waits for is expected to come after the
    // ports are published.
    EXPECT_TRUE(PortsPresent());
    ASSERT_TRUE(host.Open());
    const std::optional<Bytes> version = host.Exchange(VersionRequest());
    ASSERT_TRUE(version);
    EXPECT_TRUE(KW::IsNormalModeVersionAnswer(*version));
    ASSERT_TRUE(SignalAndWaitForLog(SIGUSR2, "SIGUSR2 ignored: plugged in already"));
    // The answer comes over the connection opened before the second signal, so the ports were not
    // replaced.
    EXPECT_TRUE(host.Exchange(VersionRequest())) << "a second SIGUSR2 changes nothing";
}

TEST_F(TorvexSimTest, AWholeUpdateProgramsTheImageAndRestartsWithTheNewVersion)
{
    // Sections of 2000 bytes: eight full packets and a short one, the eighth acknowledged.
    const std::vector<uint8_t> image = SampleImage(2000);
    KW::VantorImageIndex index;
    ASSERT_TRUE(index.ValidateImage(image));
    Start({"--mode", "bootloader", "--flash-out", Path("flash.bin"), "--new-version", "1.3.0.13"});

    Greet();
    // No answer is awaited. If one came, the next Exchange would take it for the answer to the
    // region selection.
    ASSERT_TRUE(host.Send(Frame(KW::MakeRegionCountCommand(index.RegionCount()))));
    // Gathers the section data in the order it is sent, to be compared with the flash file at the
    // end.
    std::string expectedFlash;
    for (uint32_t i = 0; i < index.RegionCount(); ++i) {
        const KW::VantorFileRegion& region = index.Regions()[i];
        const BootloaderAnswerFields selected = Decode(host.Exchange(Frame(KW::MakeSelectRegionCommand(i))));
        EXPECT_EQ(selected.code, 0x83u);
        EXPECT_EQ(selected.key, kPrefixA);
        EXPECT_EQ(selected.value, i);
        Bytes descriptor;
        ASSERT_EQ(KW::MakeRegionDescriptorCommand(region.HeaderBytes(), descriptor), KW::S_OK);
        EXPECT_EQ(Decode(host.Exchange(Frame(descriptor))).code, 0x81u);
        for (const KW::VantorFileSection& section : region.sections) {
            const std::span<const uint8_t> data = section.Data();
            expectedFlash.append(data.begin(), data.end());
            // Starts anew in each section, so the short ninth packet of one section does not count
            // towards the next.
            int counter = 0;
            for (size_t offset = 0; offset < data.size(); offset += KW::kMaxDataPacketLength) {
                // The last packet carries only what is left, so it never reads past the section.
                const auto packet = data.subspan(offset, std::min(KW::kMaxDataPacketLength, data.size() - offset));
                const uint32_t address = section.Address() + static_cast<uint32_t>(offset);
                // Packets 1 to 7 see the counter at 0 to 6 and go unanswered. The eighth sees 7,
                // is sent with acknowledgement and sets the counter back, so the ninth goes
                // unanswered again.
                if (counter++ < 7) {
                    ASSERT_TRUE(host.Send(DataFrame(BootloaderCommand::Data, address, packet)));
                    continue;
                }
                counter = 0;
                const BootloaderAnswerFields ack =
                    Decode(host.Exchange(DataFrame(BootloaderCommand::DataWithAcknowledgement, address, packet)));
                EXPECT_EQ(ack.code, 0x81u);
                // The acknowledgement carries the checksum of this one packet, not of the seven
                // before it.
                EXPECT_EQ(ack.value, KW::ComputeCrc32(packet));
            }
        }
        const BootloaderAnswerFields verified = Decode(host.Exchange(Frame(KW::MakeVerifyRegionCommand(i))));
        EXPECT_EQ(verified.code, 0x81u);
        // The value covers the whole region, and so also the packets that were not acknowledged.
        EXPECT_EQ(verified.value, region.CheckValue()) << "region " << i;
    }
    ASSERT_TRUE(host.Send(Frame(BootloaderCommand::Done)));
    EXPECT_TRUE(host.WaitForDisconnect());
    EXPECT_TRUE(WaitForPorts(false));
    EXPECT_TRUE(WaitForPorts(true));

    // The sample's sections follow each other in address order.
    EXPECT_EQ(ReadFile(Path("flash.bin")), expectedFlash);
    const std::string flashIndex = ReadFile(Path("flash.bin.index"));
    // Four sections of 2000 bytes without a gap are recorded as a single run of 8000, even though
    // they belong to two regions.
    EXPECT_NE(flashIndex.find("run 0x08000000 8000 0\n"), std::string::npos) << flashIndex;
    EXPECT_NE(flashIndex.find("region 0 4000 "), std::string::npos) << flashIndex;
    EXPECT_NE(flashIndex.find("region 1 4000 "), std::string::npos) << flashIndex;

    ASSERT_TRUE(host.Open());
    const std::optional<Bytes> version = host.Exchange(VersionRequest());
    ASSERT_TRUE(version);
    KW::FirmwareVersionFields fields;
    ASSERT_EQ(KW::ParseVersionAnswer(*version, fields), KW::S_OK);
    EXPECT_EQ(fields.Text(), "1.3.0.13");
}

TEST_F(TorvexSimTest, BootloaderRefusesMalformedFrames)
{
    Start({"--mode", "bootloader"});
    // A hello whose last group (high bits and two data bytes) sets the high
    // bit of a data byte that is not there.
    Bytes badPacking = Frame(BootloaderCommand::Hello);
    // Guards the index below. Bytes 5 to 12 are the first packed group, 13 holds the high bits of
    // the last one, 14 and 15 are its data and 16 is the F7.
    ASSERT_EQ(badPacking.size(), 17u);
    // Bit 5 belongs to a sixth data byte, but this group has two, so only bits 0 and 1 may be set.
    badPacking[13] |= 0x20;
    // A frame that cannot be unpacked, or is meant for another device, gets no answer at all, not
    // even a refusal.
    EXPECT_FALSE(host.Exchange(badPacking, kSilence));
    // Frames for another device.
    EXPECT_FALSE(host.Exchange(Frame(KW::MakeBootloaderCommand(BootloaderCommand::Hello), kPrefixA + 1), kSilence));
    EXPECT_FALSE(host.Exchange(Frame(KW::MakeBootloaderCommand(BootloaderCommand::Hello), kPrefixA, kPrefixB + 1), kSilence));

    // The same device still answers properly after the frames it ignored.
    Greet();
    const std::vector<uint8_t> image = SampleImage(16);
    KW::VantorImageIndex index;
    ASSERT_TRUE(index.ValidateImage(image));
    SelectFirstRegion(index);
    // A data packet that announces more bytes than it carries.
    Bytes packet;
    ASSERT_EQ(KW::MakeDataCommand(BootloaderCommand::DataWithAcknowledgement, 0x08000000, Bytes(8, 0x11), packet),
              KW::S_OK);
    // Byte 5 holds the data length, behind the command code and four address bytes. It now says 9
    // where 8 bytes follow. The frame itself is sound, so the device answers, with 0x82.
    packet[5] = 9;
    EXPECT_EQ(Decode(host.Exchange(Frame(packet))).code, 0x82u);
    // A region whose packets were refused does not verify.
    EXPECT_EQ(Decode(host.Exchange(Frame(KW::MakeVerifyRegionCommand(0)))).code, 0x82u);
}

// One row of the fault test. The options are added to "--mode bootloader", and the check runs with
// the simulator ready and the host open.
struct FaultCase {
    const char* name;
    std::vector<std::string> options;
    std::function<void()> check;
};

// One packet of 16 bytes, acknowledged, at the first section's address.
const Bytes kPacketData(16, 0x5A);

// Fits SampleImage(16), whose first section is 16 bytes long, so the packet fills that section
// exactly.
Bytes AcknowledgedPacket()
{
    return DataFrame(BootloaderCommand::DataWithAcknowledgement, 0x08000000, kPacketData);
}

// Each case has a simulator of its own. In a fault such as vanish@data:2 the number picks the
// message that is hit: the first data packet is still acknowledged and the second makes the ports
// vanish.
TEST_F(TorvexSimTest, EachFaultChangesWhatTheDeviceDoes)
{
    const std::vector<uint8_t> image = SampleImage(16);
    KW::VantorImageIndex index;
    ASSERT_TRUE(index.ValidateImage(image));
    const auto hello = [] { return Frame(BootloaderCommand::Hello); };

    const FaultCase cases[] = {
        {"no-hello", {"--fault", "no-hello"},
         [&] {
             // Asked twice to tell this fault from no-answer@hello:1, where the second hello is
             // answered.
             EXPECT_FALSE(host.Exchange(hello(), kSilence));
             EXPECT_FALSE(host.Exchange(hello(), kSilence));
         }},
        {"no-answer@hello:1", {"--fault", "no-answer@hello:1"},
         [&] {
             EXPECT_FALSE(host.Exchange(hello(), kSilence));
             EXPECT_EQ(Decode(host.Exchange(hello())).code, 0x80u);
         }},
        {"late=900@hello:1", {"--fault", "late=900@hello:1"},
         [&] {
             // 900 ms is longer than the 500 ms of silence, so the exchange ends empty and the
             // same answer is picked up by the next wait, with nothing sent in between.
             EXPECT_FALSE(host.Exchange(hello(), kSilence));
             EXPECT_EQ(Decode(host.Next()).code, 0x80u);
         }},
        {"hold@hello:1", {"--fault", "hold@hello:1"},
         [&] {
             EXPECT_FALSE(host.Exchange(hello(), kSilence));
             EXPECT_NE(Log().find("hello answer held until released"), std::string::npos) << Log();
             ASSERT_TRUE(Release());
             // Only listens. Sending something before the release would make the device drop the
             // held answer, as the next case shows.
             EXPECT_EQ(Decode(host.Next()).code, 0x80u);
             EXPECT_EQ(Decode(host.Exchange(hello())).code, 0x80u) << "released for good";
         }},
        {"hold@hello (dropped by the next message)", {"--fault", "hold@hello"},
         [&] {
             EXPECT_FALSE(host.Exchange(hello(), kSilence));
             EXPECT_EQ(Decode(host.Exchange(Frame(BootloaderCommand::Start))).code, 0x84u);
             EXPECT_NE(Log().find("hello answer dropped unsent: another message came first"), std::string::npos)
                 << Log();
             ASSERT_TRUE(Release());
             // The release finds nothing left to send, but it does end the hold: the hello that
             // follows is answered at once.
             EXPECT_FALSE(host.Next(kSilence)) << "the dropped answer never comes";
             EXPECT_EQ(Decode(host.Exchange(hello())).code, 0x80u);
         }},
        {"negative@start", {"--fault", "negative@start"},
         [&] {
             EXPECT_EQ(Decode(host.Exchange(hello())).code, 0x80u);
             EXPECT_EQ(Decode(host.Exchange(Frame(BootloaderCommand::Start))).code, 0x82u);
         }},
        {"wrong-crc@ack:1", {"--fault", "wrong-crc@ack:1"},
         [&] {
             Greet();
             SelectFirstRegion(index);
             const BootloaderAnswerFields first = Decode(host.Exchange(AcknowledgedPacket()));
             EXPECT_EQ(first.code, 0x81u);
             // The code is still 0x81, so the checksum is the only sign of the fault. The same
             // packet sent again gets the right one.
             EXPECT_NE(first.value, KW::ComputeCrc32(kPacketData));
             EXPECT_EQ(Decode(host.Exchange(AcknowledgedPacket())).value, KW::ComputeCrc32(kPacketData));
         }},
        {"wrong-region-index@select", {"--fault", "wrong-region-index@select"},
         [&] {
             Greet();
             const BootloaderAnswerFields region = Decode(host.Exchange(Frame(KW::MakeSelectRegionCommand(0))));
             EXPECT_EQ(region.code, 0x83u);
             EXPECT_EQ(region.key, kPrefixA);
             // Region 0 was asked for. The key is right, so only the index gives the fault away,
             // and the next case is the reverse.
             EXPECT_EQ(region.value, 1u);
         }},
        {"wrong-key@select", {"--fault", "wrong-key@select"},
         [&] {
             Greet();
             const BootloaderAnswerFields region = Decode(host.Exchange(Frame(KW::MakeSelectRegionCommand(0))));
             EXPECT_EQ(region.code, 0x83u);
             EXPECT_NE(region.key, kPrefixA);
             EXPECT_EQ(region.value, 0u);
         }},
        {"wrong-verify@verify", {"--fault", "wrong-verify@verify"},
         [&] {
             Greet();
             SelectFirstRegion(index);
             EXPECT_EQ(Decode(host.Exchange(AcknowledgedPacket())).code, 0x81u);
             const BootloaderAnswerFields verified = Decode(host.Exchange(Frame(KW::MakeVerifyRegionCommand(0))));
             EXPECT_EQ(verified.code, 0x81u);
             EXPECT_NE(verified.value, KW::ComputeCrc32(kPacketData));
         }},
        {"foreign-prefix@version", {"--fault", "foreign-prefix@version"},
         [&] {
             const std::optional<Bytes> version = host.Exchange(VersionRequest());
             ASSERT_TRUE(version);
             uint32_t prefixA = 0;
             uint32_t prefixB = 0;
             ASSERT_EQ(KW::ParseDeviceInfoReply(*version, prefixB, prefixA), KW::S_OK);
             EXPECT_NE(prefixA, kPrefixA);
             EXPECT_NE(prefixB, kPrefixB);
             // The device takes frames addressed with the words it gave.
             EXPECT_EQ(Decode(host.Exchange(Frame(KW::MakeBootloaderCommand(BootloaderCommand::Hello), prefixA, prefixB))).code,
                       0x80u);
         }},
        {"vanish@data:2", {"--fault", "vanish@data:2"},
         [&] {
             Greet();
             SelectFirstRegion(index);
             EXPECT_EQ(Decode(host.Exchange(AcknowledgedPacket())).code, 0x81u);
             // The packet that makes the device vanish brings no acknowledgement, so none is
             // awaited.
             ASSERT_TRUE(host.Send(AcknowledgedPacket()));
             EXPECT_TRUE(host.WaitForDisconnect());
             EXPECT_TRUE(WaitForPorts(false));
             EXPECT_FALSE(WaitForPorts(true, std::chrono::milliseconds(3 * kRebootMs)));
         }},
        {"vanish-after@version:1", {"--fault", "vanish-after@version:1"},
         [&] {
             // -1 means that the observer did not run, which is told apart from 0, ports gone, and
             // 1, ports still there. Atomic because the input's thread writes it.
             std::atomic<int> presentOnArrival{-1};
             // The observer looks at the folder and not at the host, whose lock is held while it
             // runs.
             host.OnArrival([&] { presentOnArrival = PortsPresent() ? 1 : 0; });
             const std::optional<Bytes> version = host.Exchange(VersionRequest());
             // Comes before the ASSERT, which can leave this lambda: the observer refers to a
             // local variable that would be gone.
             host.OnArrival({});
             ASSERT_TRUE(version) << "answered before the ports go";
             EXPECT_TRUE(KW::IsBootloaderVersionAnswer(*version));
             EXPECT_EQ(presentOnArrival, 0) << "the ports were there still as the answer came";
             EXPECT_TRUE(host.WaitForDisconnect());
             EXPECT_TRUE(WaitForPorts(false));
             EXPECT_FALSE(WaitForPorts(true, std::chrono::milliseconds(3 * kRebootMs)));
         }},
        {"split=3 realtime", {"--fault", "split=3", "--fault", "realtime"},
         [&] {
             const std::optional<Bytes> answer = host.Exchange(hello());
             ASSERT_TRUE(answer);
             EXPECT_TRUE(KW::IsHelloAnswer(*answer));
             // The active-sensing byte follows the answer's last piece, a split
             // write later, so it may still be on its way.
             Bytes raw = host.Raw();
             const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             // One realtime byte ahead of the answer and one behind it make two more than its
             // length. With a 17-byte hello answer the raw bytes are 19 long and the FE stands at
             // index 18.
             while (raw.size() < answer->size() + 2 && std::chrono::steady_clock::now() < deadline) {
                 std::this_thread::sleep_for(std::chrono::milliseconds(5));
                 raw = host.Raw();
             }
             ASSERT_GE(raw.size(), answer->size() + 2);
             EXPECT_EQ(raw.front(), 0xF8);
             EXPECT_EQ(raw[answer->size() + 1], 0xFE);
         }},
        {"back-to-bootloader@done", {"--fault", "back-to-bootloader@done"},
         [&] {
             Greet();
             ASSERT_TRUE(host.Send(Frame(BootloaderCommand::Done)));
             EXPECT_TRUE(host.WaitForDisconnect());
             EXPECT_TRUE(WaitForPorts(false));
             EXPECT_TRUE(WaitForPorts(true));
             ASSERT_TRUE(host.Open());
             const std::optional<Bytes> version = host.Exchange(VersionRequest());
             ASSERT_TRUE(version);
             // Done normally brings the firmware back, so the mode of the version answer is what
             // shows this fault.
             EXPECT_TRUE(KW::IsBootloaderVersionAnswer(*version)) << "the device came back in its bootloader";
         }},
        {"hold@enter:1 (the restart held)", {"--mode", "normal", "--fault", "hold@enter:1"},
         [&] {
             Bytes enter;
             KW::BuildEnterUpdateModeSysEx(enter);
             ASSERT_TRUE(host.Send(enter));
             EXPECT_TRUE(host.WaitForDisconnect());
             EXPECT_TRUE(WaitForPorts(false));
             // Three times the restart time passes without the ports, so it is the hold that keeps
             // them away and not a slow restart.
             EXPECT_FALSE(WaitForPorts(true, std::chrono::milliseconds(3 * kRebootMs))) << "back before SIGUSR1";
             EXPECT_NE(Log().find("and the restart held until released"), std::string::npos) << Log();
             ASSERT_TRUE(Release());
             EXPECT_TRUE(WaitForPorts(true));
             ASSERT_TRUE(host.Open());
             const std::optional<Bytes> version = host.Exchange(VersionRequest());
             ASSERT_TRUE(version);
             EXPECT_TRUE(KW::IsBootloaderVersionAnswer(*version));
         }},
        {"no-answer@version:1 (firmware)", {"--mode", "normal", "--fault", "no-answer@version:1"},
         [&] {
             EXPECT_FALSE(host.Exchange(VersionRequest(), kSilence));
             const std::optional<Bytes> version = host.Exchange(VersionRequest());
             ASSERT_TRUE(version);
             EXPECT_TRUE(KW::IsNormalModeVersionAnswer(*version));
         }},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options = {"--mode", "bootloader"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        Start(options);
        // Start failing ends only Start. A fatal failure inside a check ends only that check, and
        // the loop then stops here in the next round.
        if (HasFatalFailure())
            return;
        c.check();
        host.Close();
        // Checked for each case, as the fixture's destructor sees only the last program and gets
        // -1 once it has been stopped here.
        EXPECT_EQ(Stop(), 0);
    }
}

TEST(TorvexSimOptions, UsageErrorsExitWithTwo)
{
    // Each row is wrong in one way. For instance, 256 does not fit the single byte a version part
    // has in the answer, a count of 0 names no message, since counting starts at 1, and
    // --reboot-ms stands without its value.
    const std::vector<std::vector<std::string>> cases = {
        {"--fault", "wrong-crc@select"}, {"--fault", "late=0"},     {"--fault", "no-answer@data:0"},
        {"--fault", "frobnicate"},       {"--version", "1.2.3.256"}, {"--version", "0.0.0.0"},
        {"--mode", "sleepy"},            {"--name", "a/b"},          {"--reboot-ms"},
        {"--bootloader-name", ""},       {"--connection", ""},       {"--connection", "two\nlines"},
        {"--id", "a/b"},                 {"--bootloader-id", ""},    {"--id", "two\nlines"},
        {"--unplugged=yes"},
    };
    for (const auto& options : cases) {
        // Runs without the fixture: the wrong options are the only arguments, and the program is
        // expected to end by itself.
        std::vector<std::string> arguments = {KW_BIN_DIR "/torvex-sim"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        pid_t pid = 0;
        ASSERT_EQ(TestSupport::StartProgram({.arguments = std::move(arguments), .output = TestSupport::kKeepStream}, pid),
                  0);
        // Exactly 2 is expected, so a crash or another kind of failure does not pass for a usage
        // error.
        EXPECT_EQ(TestSupport::WaitForProgram(pid), 2) << ::testing::PrintToString(options);
    }
}

} // namespace
