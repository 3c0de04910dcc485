#pragma once

#include "Platform/System/UserFolders.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace Platform {

// How a second instance hands its command line to the running one: one
// frame over a Unix socket at <name>[@<host>].sock in the instance lock's
// place, answered by one byte. The frame is the magic, the id 1125 and the text's length, each a
// little-endian 32-bit word, followed by the command line as UTF-8.
namespace InstanceFrame {
constexpr std::uint32_t kMagic = 0x4B574931; // "1IWK" in memory: KW instance, version 1
constexpr std::uint32_t kId = 1125;
constexpr std::uint32_t kMaxText = 64 * 1024;
constexpr std::chrono::milliseconds kTimeout{2000};
// The answer bytes: the text was taken; the running instance also raised its window.
constexpr std::uint8_t kAnswerTaken = 0;
constexpr std::uint8_t kAnswerRaised = 1;
// How long the running instance waits for its window to come forward before
// it answers that the text was merely taken.
constexpr std::chrono::milliseconds kRaiseWait{1000};
} // namespace InstanceFrame

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates
// or code points above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);
// The bytes with each one that is not part of a well-formed UTF-8 sequence
// replaced by U+FFFD.
std::string ReplaceInvalidUtf8(std::string_view bytes);

// The socket path for a program name in the place that the instance lock
// took (InstanceLock::Place); empty when its folder is not usable.
std::string InstanceSocketPath(std::string_view name, const UserFolders::InstancePlace& place);

// The running instance's side. Start removes what a killed holder left at
// the path and listens there (mode 0600) on a thread of its own, which
// accepts only peers of this user, reads one frame within the time-out, and
// drops frames that are too long, truncated or not UTF-8. A valid text goes
// into a locked slot that the GUI thread reads with TakeCommandLine; the
// thread then answers the byte that the answer function gives (0 without
// one). The answer function runs on the listener's thread and must return
// within about a second. Only the holder of the instance lock may start a
// listener. Stop (also by the destructor) wakes the thread and joins it;
// the socket file is removed. Start and Stop are called on one thread.
class InstanceListener {
public:
    using AnswerFunction = std::function<std::uint8_t()>;

    InstanceListener() = default;
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;
    ~InstanceListener();

    // 0, or a negative errno value. A path too long for a socket address is
    // reached through a descriptor of its folder; -ENAMETOOLONG when even
    // that is too long.
    int Start(const std::string& socketPath, AnswerFunction answer = nullptr);
    void Stop();
    bool IsListening() const { return mListener >= 0; }
    const std::string& GetPath() const { return mPath; }

    // The last command line received and not yet taken.
    std::optional<std::string> TakeCommandLine();
    // Called by the GUI thread once it has brought its window forward for
    // the text it took last (and so for every text received before it).
    void ConfirmRaised();
    // Whether the GUI thread has a window to bring forward for a text. While
    // it has none (the default), AnswerOnceRaised answers kAnswerTaken at
    // once; clearing it ends a wait under way. Any thread.
    void SetRaiseExpected(bool expected);
    // An answer function for Start: kAnswerRaised when ConfirmRaised covers
    // the frame just received within the limit, else kAnswerTaken. A
    // confirmation given for an earlier frame does not count; Stop, or no
    // window to raise, ends the wait at once.
    AnswerFunction AnswerOnceRaised(std::chrono::milliseconds limit = InstanceFrame::kRaiseWait);
    // How many frames were accepted and how many dropped (for tests and logs).
    std::uint32_t GetAcceptedCount() const;
    std::uint32_t GetDroppedCount() const;

private:
    void Run();
    void Serve(int connection);

    std::string mPath;
    int mListener = -1;
    int mWakeup = -1;
    AnswerFunction mAnswer;
    std::thread mThread;
    mutable std::mutex mLock;
    std::optional<std::string> mCommandLine;
    // Serial numbers of the frames received, of the text last taken, and of
    // the last text whose window raise was confirmed.
    std::uint64_t mReceivedSerial = 0;
    std::uint64_t mTakenSerial = 0;
    std::uint64_t mRaisedSerial = 0;
    bool mStopping = false;
    bool mRaiseExpected = false;
    std::condition_variable mRaised;
    std::uint32_t mAccepted = 0;
    std::uint32_t mDropped = 0;
};

// The second instance's side: sends the command line, with each byte that
// is not UTF-8 replaced by U+FFFD, and waits for the answer, all within the
// time-out.
class InstanceMessenger {
public:
    enum class Result {
        Taken,      // the running instance took the text
        Raised,     // and raised its window
        NoListener, // nobody listens at the path
        NoAnswer,   // the connection closed or the time-out passed without an answer
        Refused,    // the listener runs as another user, or the path is unusable
    };

    static Result Send(const std::string& socketPath, std::string_view commandLine,
                       std::chrono::milliseconds timeout = InstanceFrame::kTimeout);
};

} // namespace Platform
