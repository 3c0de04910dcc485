#include "KWFramework/System/ThreadLog.h"

#include <atomic>
#include <cstdio>

namespace KW {

namespace {

std::atomic<ThreadLogHandler> gHandler{nullptr};

} // namespace

ThreadLogHandler SetThreadLogHandler(ThreadLogHandler handler)
{
    return gHandler.exchange(handler);
}

void LogThreadMessage(const std::string& message)
{
    if (const ThreadLogHandler handler = gHandler.load()) {
        handler(message);
        return;
    }
    // One write per message keeps lines of several threads apart.
    const std::string line = message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace KW
