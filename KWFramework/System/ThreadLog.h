#pragma once

#include <string>

namespace KW {

// Where threads report what they cannot return to a caller: an exception
// that left a work item, a wait for a thread's end that runs past its limit.
// Until a handler is installed the messages go to standard error. The debug
// log takes the messages over by installing its handler; a handler may be
// called from any thread and must not throw.
using ThreadLogHandler = void (*)(const std::string& message);

// Installs the handler (null restores standard error); returns the old one.
ThreadLogHandler SetThreadLogHandler(ThreadLogHandler handler);

void LogThreadMessage(const std::string& message);

} // namespace KW
