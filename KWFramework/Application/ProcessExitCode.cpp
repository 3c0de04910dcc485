/*
 * Keeps one process-wide number in an atomic, so reads and writes need no lock.
 */
#include "KWFramework/Application/ProcessExitCode.h"

#include <atomic>

namespace KW {

namespace {

std::atomic<std::int32_t> gExitCode{0};

} // namespace

std::int32_t GetProcessExitCode()
{
    return gExitCode.load();
}

void SetProcessExitCode(std::int32_t code)
{
    gExitCode.store(code);
}

} // namespace KW
