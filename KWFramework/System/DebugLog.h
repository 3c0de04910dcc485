#pragma once

#include "KWFramework/System/DebugDatagramSender.h"
#include "KWFramework/System/basic_dostream.h"

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace KW {

// The debug log: two output streams for diagnostic text, one narrow (UTF-8)
// and one wide (UTF-16), without levels or time stamps. Each flush sends the
// collected text to the log's target:
//   - standard error (the default);
//   - UDP datagrams to the port on the host, when a port above 0 is set;
//   - with the console open, the current streams are the standard error
//     streams of the process, shown on the terminal.
// The process has one log (GetInstance), made on first use and destroyed at
// exit, when text that was never flushed is sent.
//
// The log has no lock: its streams are used from one thread at a time, and
// the host and port are set at start-up before anything is logged.
class DebugLog {
public:
    DebugLog();
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;
    ~DebugLog();

    static DebugLog& GetInstance();

    // The streams that logging code writes to.
    std::ostream& GetNarrowStream() { return *mNarrowStream; }
    std::basic_ostream<char16_t>& GetWideStream() { return *mWideStream; }

    // The debug streams themselves, which keep the log's target even when the
    // console is open.
    basic_dostream<char>& GetNarrowDebugStream() { return mNarrowDebugStream; }
    basic_dostream<char16_t>& GetWideDebugStream() { return mWideDebugStream; }

    // There is no console window to make: the current streams become the
    // process's standard error, and standard input, output and error are made
    // unbuffered. When standard error is not a terminal, a line says so there.
    void OpenDebugConsole();
    bool IsConsoleOpen() const { return mConsoleOpen; }
    // True when "-DEBUG_CONSOLE" chose where debug text goes (the console,
    // or UDP): only then is text that is for debugging alone written.
    bool IsRequested() const { return mConsoleOpen || mPort > 0; }

    // An empty host name means none: the datagrams go to this computer.
    void SetHostName(std::string_view hostName) { mHostName = hostName; }
    const std::string& GetHostName() const { return mHostName; }
    // Above 0 selects UDP; 0 or below standard error.
    void SetPort(std::int32_t port) { mPort = port; }
    std::int32_t GetPort() const { return mPort; }

    // Applies the "-DEBUG_CONSOLE" switch among the program's arguments
    // (DebugConsoleSwitch): opens the console, or sets the port and the
    // host, or does nothing.
    void ApplyDebugConsoleSwitch(std::span<const std::string> arguments);

    // The line hook: writes one line (a line feed is added) through the
    // process's log and flushes it, so that it makes one datagram under UDP.
    // Any thread may call it; lines are serialised.
    static void WriteLine(std::string_view line);

    // Called by the debug buffers with UTF-8 text.
    void Deliver(std::string_view text, DebugTarget target);

    const DebugDatagramSender& GetDatagramSender() const { return mSender; }

private:
    static void WriteToStandardError(std::string_view text);

    // Declared first so that it outlives the streams, whose buffers send
    // their last text when they are destroyed.
    DebugDatagramSender mSender;
    std::string mHostName;
    std::int32_t mPort = -1;
    basic_dostream<char> mNarrowDebugStream;
    basic_dostream<char16_t> mWideDebugStream;
    // The wide standard error stream, UTF-8 on the process's standard error.
    basic_dostream<char16_t> mWideErrorStream;
    std::ostream* mNarrowStream;
    std::basic_ostream<char16_t>* mWideStream;
    bool mConsoleOpen = false;
};

} // namespace KW
