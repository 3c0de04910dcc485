#include "KWFramework/Application/MFCFrameworkApp.h"
#include "KWFramework/Application/StopRequest.h"
#include "Panel/UI/LApplication.h"
#include "Platform/System/Process.h"
#include "Platform/System/SignalWatcher.h"

#include <chrono>
#include <cstring>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// How long a stop may take before the process is ended from outside: a
// thread held inside a library (a font configuration that cannot be read,
// a folder on a mount that stopped answering) never sees the request.
constexpr std::chrono::milliseconds kStopGrace{5000};

void WriteError(const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

void OnStopSignal(int signal, int count)
{
    // The line goes out before the request: once it is made, the run may end
    // at once and write its last line, which says how the run ended and so
    // must stay last.
    static constexpr char kStopping[] = "torvex-updater: stopping\n";
    static constexpr char kStoppingUpdate[] = "torvex-updater: stopping; an update stops at its next data packet\n";
    if (KW::IsUpdateUnderWay())
        WriteError(kStoppingUpdate, sizeof kStoppingUpdate - 1);
    else
        WriteError(kStopping, sizeof kStopping - 1);
    if (count == 1)
        KW::RequestStop(signal);
}

// On the signal thread, after a stop signal. Never while an update runs
// (the gate stays committed then): only once nothing under way can leave
// the device half changed. write(2) and the exit system call itself, since
// the held thread may own the stdio lock or be inside what the exit
// handlers would tear down; a sanitizer's own _exit would also run its
// end-of-process reports first, which may wait on that thread too.
void WatchStop()
{
    const std::optional<int> exitCode = KW::GetOverdueStopExitCode(kStopGrace);
    if (!exitCode)
        return;
    char line[160] = "torvex-updater: stopped by ";
    std::strncat(line, KW::GetStopSignalName(), sizeof line - std::strlen(line) - 1);
    std::strncat(line, ": the program did not end within 5 s, so it was ended\n", sizeof line - std::strlen(line) - 1);
    WriteError(line, std::strlen(line));
    ::syscall(SYS_exit_group, *exitCode);
}

} // namespace

int main(int argc, char** argv)
{
    // Before any other thread exists, so that every thread inherits the mask
    // and only the watcher's thread sees the stop signals.
    Platform::SignalWatcher::BlockStopSignals();
    Platform::SignalWatcher signals(&OnStopSignal, &WatchStop);
    if (!signals.IsRunning())
        Platform::SignalWatcher::UnblockStopSignals();

    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    KW::MFCFrameworkApp<KW::LApplication> framework;
    return framework.RunEntry(arguments, Platform::Process::CommandLineText());
}
