#include "KWFramework/System/DebugLog.h"

#include "KWFramework/System/DebugConsoleSwitch.h"
#include "KWFramework/System/GlobalOrder.h"
#include "KWFramework/System/ProcessGlobal.h"
#include "KWFramework/System/ThreadLog.h"
#include "KWFramework/Utilities/Storage/StorageLog.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <unistd.h>

namespace KW {

namespace {

DebugLog* MakeDebugLog();

constinit ProcessGlobal<DebugLog> gDebugLog(GlobalOrder::DebugLog, &MakeDebugLog);

// Serialises the log lines of the hooks below, which any thread may call.
constinit std::mutex gLineMutex;

// One line, flushed at once: one datagram when the log sends UDP. Once the
// process's log is gone (at exit), the line goes straight to standard error.
void WriteLine(std::string_view line)
{
    std::string text(line);
    text += '\n';
    std::lock_guard lock(gLineMutex);
    if (!gDebugLog.Exists()) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        return;
    }
    std::ostream& stream = gDebugLog.Get().GetNarrowStream();
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    stream.flush();
}

void WriteThreadLine(const std::string& message)
{
    WriteLine(message);
}

DebugLog* MakeDebugLog()
{
    auto* log = new DebugLog();
    // What threads and the storage classes report goes through the log from
    // now on, to whatever target the program chooses for it.
    SetThreadLogHandler(&WriteThreadLine);
    SetStorageLogSink(&WriteLine);
    return log;
}

} // namespace

DebugLog::DebugLog()
    : mNarrowDebugStream(*this),
      mWideDebugStream(*this),
      mWideErrorStream(*this, DebugTarget::StandardError),
      mNarrowStream(&mNarrowDebugStream),
      mWideStream(&mWideDebugStream)
{
}

DebugLog::~DebugLog() = default;

DebugLog& DebugLog::GetInstance()
{
    return gDebugLog.Get();
}

void DebugLog::OpenDebugConsole()
{
    if (mConsoleOpen)
        return;
    mConsoleOpen = true;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::ios_base::sync_with_stdio(true);
    mNarrowStream = &std::cerr;
    mWideStream = &mWideErrorStream;
    if (::isatty(STDERR_FILENO) != 1)
        WriteToStandardError("-DEBUG_CONSOLE: standard error is not a terminal; debug text goes there.\n");
}

void DebugLog::WriteLine(std::string_view line)
{
    KW::WriteLine(line);
}

void DebugLog::ApplyDebugConsoleSwitch(std::span<const std::string> arguments)
{
    const DebugConsoleSwitch choice = DebugConsoleSwitch::Parse(arguments);
    switch (choice.choice) {
    case DebugConsoleSwitch::Choice::None:
        break;
    case DebugConsoleSwitch::Choice::Console:
        OpenDebugConsole();
        break;
    case DebugConsoleSwitch::Choice::Udp:
        if (choice.hostName)
            SetHostName(*choice.hostName);
        SetPort(choice.port);
        break;
    }
}

void DebugLog::Deliver(std::string_view text, DebugTarget target)
{
    if (target == DebugTarget::Log && mPort > 0)
        mSender.Send(mHostName, mPort, text);
    else
        WriteToStandardError(text);
}

void DebugLog::WriteToStandardError(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace KW
