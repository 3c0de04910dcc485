#pragma once

// Helpers for tests that run the simulated device (torvex-sim) as its own
// process on a private virtual MIDI folder, and for reading its log.

#include "Panel/Engine/BootloaderMessages.h"
#include "Panel/Engine/VantorImageWriter.h"
#include "Platform/Midi/VirtualMidiBackend.h"
#include "Support/ChildProgram.h"
#include "Support/StartProgram.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace TorvexTest {

using namespace std::chrono_literals;

constexpr uint32_t kPrefixA = 0x00010203;
constexpr uint32_t kPrefixB = 0x00020001;

inline std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    const std::string text = ReadText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A folder under $TMPDIR (else /tmp), removed with everything in it.
class TempFolder : public TestSupport::TempFolder {
public:
    TempFolder() : TestSupport::TempFolder("torvex-test") {}
};

// A small image for the simulator's default prefix words.
inline std::vector<uint8_t> SampleImage(uint32_t regions = 2, uint32_t sections = 2, uint32_t sectionLength = 2000,
                                        uint32_t prefixA = kPrefixA, uint32_t seed = 1)
{
    KW::VantorImageWriter::SampleOptions options;
    options.regionCount = regions;
    options.sectionsPerRegion = sections;
    options.sectionLength = sectionLength;
    options.prefixA = prefixA;
    options.seed = seed;
    return KW::VantorImageWriter::Sample(options).Write();
}

struct ProgramResult {
    int exitCode = -1;
    std::string standardError;
};

// A program started with extra environment variables and without the ones
// named in `removed`: standard output goes nowhere, standard error into a
// file. The test may signal it while it runs.
class RunningProgram {
public:
    RunningProgram() = default;
    // A test that ends early (a failed assertion) may leave its program
    // running: it gets a while to end, then it is killed, so that a failure
    // never turns into a hang until the test's time-out.
    ~RunningProgram()
    {
        if (mPid > 0 && !TestSupport::WaitForProgramWithin(mPid, std::chrono::seconds(30))) {
            ::kill(mPid, SIGKILL);
            TestSupport::WaitForProgram(mPid);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // With a user, the program runs as that account (ProgramLaunch::user).
    bool Start(std::vector<std::string> arguments, const std::map<std::string, std::string>& env,
               const std::string& errorFile, const std::vector<std::string>& removed = {},
               std::optional<uid_t> user = std::nullopt)
    {
        mErrorFile = errorFile;
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text(*entry);
            const std::string name = text.substr(0, text.find('='));
            if (env.count(name) == 0 && std::find(removed.begin(), removed.end(), name) == removed.end())
                environment.push_back(text);
        }
        for (const auto& [name, value] : env)
            environment.push_back(name + "=" + value);
        return TestSupport::StartProgram(
                   {.arguments = std::move(arguments), .error = errorFile, .environment = &environment, .user = user},
                   mPid)
            == 0;
    }

    // A program the test forked itself, with its standard error in that
    // file: signalled and waited for as one started here.
    void Adopt(pid_t pid, const std::string& errorFile)
    {
        mPid = pid;
        mErrorFile = errorFile;
    }

    // 0 once it has been waited for, or when nothing ran.
    pid_t Pid() const { return mPid; }

    void Signal(int signal) const
    {
        if (mPid > 0)
            ::kill(mPid, signal);
    }

    // Wait, bounded: false, with the program left running, when it has not
    // ended within the timeout.
    bool WaitFor(std::chrono::milliseconds timeout, ProgramResult& result)
    {
        if (mPid > 0) {
            const std::optional<int> exitCode = TestSupport::WaitForProgramWithin(mPid, timeout);
            if (!exitCode)
                return false;
            Collect(*exitCode);
        }
        result = mResult;
        return true;
    }

    // The exit code (128 + the signal when one ended it); -1 when nothing ran.
    ProgramResult Wait()
    {
        if (mPid <= 0)
            return mResult;
        Collect(TestSupport::WaitForProgram(mPid));
        return mResult;
    }

    // Wait for a program that must end by itself: false, with the program
    // killed, when it is still running after the given seconds, so that a
    // program that hangs fails its test instead of holding it.
    bool WaitAtMost(int seconds, ProgramResult& result)
    {
        if (WaitFor(std::chrono::seconds(seconds), result))
            return true;
        ::kill(mPid, SIGKILL);
        result = Wait();
        return false;
    }

private:
    void Collect(int exitCode)
    {
        mPid = 0;
        mResult.exitCode = exitCode;
        mResult.standardError = ReadText(mErrorFile);
    }

    pid_t mPid = 0;
    std::string mErrorFile;
    ProgramResult mResult;
};

// Runs a program to its end; see RunningProgram.
inline ProgramResult RunProgram(std::vector<std::string> arguments, const std::map<std::string, std::string>& env,
                                const std::string& errorFile, const std::vector<std::string>& removed = {})
{
    RunningProgram program;
    program.Start(std::move(arguments), env, errorFile, removed);
    return program.Wait();
}

// A private runtime folder (mode 0700) inside the test's folder, so that
// programs run side by side never share their instance lock.
inline std::string MakeRuntimeFolder(const std::string& path)
{
    std::filesystem::create_directories(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    return path;
}

// The variables that name a display: removed so that nothing waits for a box.
inline const std::vector<std::string>& DisplayVariables()
{
    static const std::vector<std::string> names = {"DISPLAY", "WAYLAND_DISPLAY"};
    return names;
}

// The simulated device, running until Stop or destruction.
class Simulator {
public:
    explicit Simulator(const TempFolder& temp) : mTemp(temp) {}
    // Another device beside the first: on the same port folder, with files
    // of its own named after the tag.
    Simulator(const TempFolder& temp, const std::string& tag) : mTemp(temp), mTag("-" + tag) {}
    // Runs it as another account: its folders must be that account's.
    // Sync then needs a connection of that account too (AsOtherUser).
    void SetUser(uid_t user) { mUser = user; }
    ~Simulator() { Stop(); }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    std::string PortFolder() const { return mTemp.Path("ports"); }
    std::string LogPath() const { return mTemp.Path("sim" + mTag + ".log"); }
    std::string FlashPath() const { return mTemp.Path("flash" + mTag + ".bin"); }

    // Starts it and waits until its ports are published.
    bool Start(const std::vector<std::string>& options, int rebootMs = 300)
    {
        Stop();
        const std::string ready = mTemp.Path("ready" + mTag);
        std::filesystem::remove(ready);
        std::vector<std::string> arguments = {KW_BIN_DIR "/torvex-sim", "--folder", PortFolder(), "--ready-file",
                                              ready, "--log", LogPath(), "--flash-out", FlashPath(),
                                              "--reboot-ms", std::to_string(rebootMs)};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const auto value = [&](const char* option, const std::string& otherwise) {
            const auto found = std::find(options.begin(), options.end(), option);
            return found != options.end() && found + 1 != options.end() ? *(found + 1) : otherwise;
        };
        // The ids its ports are opened by, in each mode.
        const std::string portName = value("--name", "Vantor TORVEX");
        mPortId = value("--id", portName);
        mBootloaderPortId = value("--bootloader-id", value("--id", value("--bootloader-name", portName)));
        // The bound only ends a start that never comes: a sanitizer build of
        // the simulator on a busy machine has been seen to need more than 10 s.
        return mProgram.Start(std::move(arguments), mUser) == 0
            && TestSupport::ChildProgram::WaitForFile(ready, 60s);
    }

    // Waits until the log holds the text (the device has done something).
    // The bound only ends a wait for what never comes: a sanitizer build of
    // the updater on a busy machine has been seen to need more than 10 s to
    // send its first request.
    bool WaitForLog(const std::string& text, std::chrono::milliseconds timeout = 60s) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (ReadText(LogPath()).find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    // Waits until the device has read everything that was sent to it before
    // the call: a marker message on a connection of its own, which the
    // device reads after the bytes already waiting on older connections,
    // shows in its log. A device that restarts drops what it has not read,
    // the marker too: it is sent again once the device is back. False when
    // the device is gone or the marker does not show in time.
    bool Sync(std::chrono::milliseconds timeout = 20s) const
    {
        static constexpr char kMarkerLine[] = "rx ignored: unknown message type";
        static constexpr uint8_t kMarker[] = {0xF0, 0x00, 0x00, 0x17, 0x7F, 0xF7};
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        const size_t before = CountText(ReadText(LogPath()), kMarkerLine);
        Platform::VirtualMidiBackend backend{Platform::VirtualMidiFolder(PortFolder())};
        // Under the id of whichever mode runs.
        bool bootloaderId = false;
        while (std::chrono::steady_clock::now() < deadline) {
            std::unique_ptr<Platform::MidiOutput> output;
            const std::string& id = bootloaderId ? mBootloaderPortId : mPortId;
            bootloaderId = !bootloaderId;
            if (backend.OpenOutput(std::string(Platform::VirtualMidiBackend::kIdPrefix) + id, output)
                    != Platform::MidiResult::Ok
                || output->SendLong(kMarker) != Platform::MidiResult::Ok) {
                std::this_thread::sleep_for(20ms);
                continue;
            }
            const auto attemptEnds = std::min(deadline, std::chrono::steady_clock::now() + 2s);
            while (std::chrono::steady_clock::now() < attemptEnds) {
                if (CountText(ReadText(LogPath()), kMarkerLine) > before)
                    return true;
                std::this_thread::sleep_for(10ms);
            }
        }
        return false;
    }

    // With the fault "hold": waits until an answer is held, which the device
    // keeps until Release. Its sender waits for it (within its own time-out),
    // so whatever the test does meanwhile happens while that exchange is open.
    bool WaitForHold(std::chrono::milliseconds timeout = 60s) const
    {
        return WaitForLog(" held until released", timeout);
    }

    // Sends the held answer (unless its sender has moved on) and ends every
    // hold for good; true once the device has logged it.
    bool Release() const
    {
        return mProgram.Signal(SIGUSR1) && WaitForLog("hold released");
    }

    // A device started "--unplugged": its ports are published, and the
    // device has logged it.
    bool PlugIn() const { return mProgram.Signal(SIGUSR2) && WaitForLog("plugged in: ports"); }

    int Stop() { return mProgram.Stop(); }

private:
    static size_t CountText(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++count;
        return count;
    }

    std::string mPortId = "Vantor TORVEX";
    std::string mBootloaderPortId = "Vantor TORVEX";
    const TempFolder& mTemp;
    const std::string mTag;
    std::optional<uid_t> mUser;
    TestSupport::ChildProgram mProgram;
};

// One bootloader command that the simulator received, from its log.
struct ReceivedCommand {
    double seconds = 0;
    uint8_t command = 0;
    uint32_t address = 0;
    uint32_t length = 0;
};

inline std::vector<uint8_t> ParseHex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::istringstream stream(text);
    std::string word;
    while (stream >> word)
        bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    return bytes;
}

// Every bootloader frame the simulator received, in order.
inline std::vector<ReceivedCommand> ReceivedCommands(const std::string& log)
{
    std::vector<ReceivedCommand> commands;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t bar = line.find(" | ");
        const size_t space = line.find(' ');
        if (bar == std::string::npos || space == std::string::npos || line.compare(space, 4, " rx ") != 0)
            continue;
        KW::BootloaderCommandFrame frame;
        if (KW::Failed(KW::DecodeBootloaderCommand(ParseHex(line.substr(bar + 3)), frame)))
            continue;
        ReceivedCommand command;
        command.seconds = std::stod(line.substr(0, space));
        command.command = frame.command;
        if (frame.arguments.size() >= 5 && (frame.command == 0xC6 || frame.command == 0xC7)) {
            command.address = static_cast<uint32_t>(frame.arguments[0]) | (frame.arguments[1] << 8)
                | (frame.arguments[2] << 16) | (static_cast<uint32_t>(frame.arguments[3]) << 24);
            command.length = frame.arguments[4];
        }
        commands.push_back(command);
    }
    return commands;
}

inline size_t CountCommands(const std::vector<ReceivedCommand>& commands, uint8_t code)
{
    size_t count = 0;
    for (const ReceivedCommand& command : commands)
        count += command.command == code ? 1 : 0;
    return count;
}

// Where the sections of an image begin, as device addresses.
inline std::vector<uint32_t> SectionStarts(const std::vector<uint8_t>& image)
{
    std::vector<uint32_t> starts;
    auto field = [&](size_t offset) {
        return static_cast<uint32_t>(image[offset]) | (image[offset + 1] << 8) | (image[offset + 2] << 16)
            | (static_cast<uint32_t>(image[offset + 3]) << 24);
    };
    for (size_t position = 0; position + 68 <= image.size();) {
        const uint32_t regionSize = field(position + 60);
        for (uint32_t s = 0; s < field(position + 64); ++s)
            starts.push_back(field(position + 68 + 16 * s));
        if (regionSize == 0)
            break;
        position += regionSize;
    }
    return starts;
}

// Checks the pattern of the data packets as the device received them:
// within each section the 8th, 16th, ... packet asks for an acknowledgement
// and no other does. The pauses themselves are checked on the sender's
// side (BootloaderProtocolTest), where a busy machine cannot blur them.
inline void ExpectPacketPacing(const std::vector<ReceivedCommand>& commands, const std::vector<uint8_t>& image)
{
    const std::vector<uint32_t> starts = SectionStarts(image);
    int packetInSection = 0;
    size_t packets = 0;
    for (size_t i = 0; i < commands.size(); ++i) {
        const ReceivedCommand& command = commands[i];
        if (command.command != 0xC6 && command.command != 0xC7)
            continue;
        ++packets;
        if (std::find(starts.begin(), starts.end(), command.address) != starts.end())
            packetInSection = 0;
        ++packetInSection;
        EXPECT_EQ(command.command == 0xC6, packetInSection % 8 == 0) << "packet " << i;
    }
    EXPECT_GT(packets, 0u);
}

// The section data of an image in address order, as --flash-out writes it
// for an image whose sections do not overlap.
inline std::vector<uint8_t> ImageDataInAddressOrder(const std::vector<uint8_t>& image)
{
    std::map<uint32_t, std::vector<uint8_t>> runs;
    size_t position = 0;
    auto field = [&](size_t offset) {
        return static_cast<uint32_t>(image[offset]) | (image[offset + 1] << 8) | (image[offset + 2] << 16)
            | (static_cast<uint32_t>(image[offset + 3]) << 24);
    };
    while (position + 68 <= image.size()) {
        const uint32_t regionSize = field(position + 60);
        const uint32_t sectionCount = field(position + 64);
        for (uint32_t s = 0; s < sectionCount; ++s) {
            const size_t record = position + 68 + 16 * s;
            const uint32_t address = field(record);
            const uint32_t length = field(record + 4);
            const uint32_t offset = field(record + 12);
            runs[address].assign(image.begin() + position + offset, image.begin() + position + offset + length);
        }
        if (regionSize == 0)
            break;
        position += regionSize;
    }
    std::vector<uint8_t> data;
    for (const auto& [address, bytes] : runs)
        data.insert(data.end(), bytes.begin(), bytes.end());
    return data;
}

} // namespace TorvexTest
