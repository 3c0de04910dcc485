#include "KWFramework/Application/MFCFrameworkApp.h"
#include "KWFramework/Application/StopRequest.h"
#include "Panel/UI/LApplication.h"
#include "Platform/System/Process.h"
#include "Platform/System/SignalWatcher.h"

#include <string>
#include <unistd.h>
#include <vector>

namespace {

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
    if (count == 1)
        KW::RequestStop(signal);
    static constexpr char kStopping[] = "torvex-updater: stopping; an update stops at its next data packet\n";
    WriteError(kStopping, sizeof kStopping - 1);
}

} // namespace

int main(int argc, char** argv)
{
    // Before any other thread exists, so that every thread inherits the mask
    // and only the watcher's thread sees the stop signals.
    Platform::SignalWatcher::BlockStopSignals();
    Platform::SignalWatcher signals(&OnStopSignal);
    if (!signals.IsRunning())
        Platform::SignalWatcher::UnblockStopSignals();

    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    KW::MFCFrameworkApp<KW::LApplication> framework;
    return framework.RunEntry(arguments, Platform::Process::CommandLineText());
}
