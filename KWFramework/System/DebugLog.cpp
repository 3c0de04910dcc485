#include "KWFramework/System/DebugLog.h"

#include "KWFramework/System/DebugConsoleSwitch.h"
#include "KWFramework/System/GlobalOrder.h"
#include "KWFramework/System/ProcessGlobal.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace KW {

namespace {

constinit ProcessGlobal<DebugLog> gDebugLog(GlobalOrder::DebugLog);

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

void DebugLog::ApplyDebugConsoleSwitch(std::string_view commandLine)
{
    const DebugConsoleSwitch choice = DebugConsoleSwitch::Parse(commandLine);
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
