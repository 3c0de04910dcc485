// torvex-sim: the Vantor TORVEX, simulated on virtual MIDI ports, for the
// updater's tests and its demonstration. See --help.

#include "tools/torvex-sim/SimLog.h"
#include "tools/torvex-sim/SimOptions.h"
#include "tools/torvex-sim/TorvexSimulator.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    TorvexSim::SimOptions options;
    std::string error;
    if (!TorvexSim::SimOptions::Parse(argc, argv, options, error)) {
        std::fprintf(stderr, "torvex-sim: %s\n\n%s", error.c_str(), TorvexSim::SimOptions::Usage());
        return 2;
    }
    if (options.help) {
        std::fputs(TorvexSim::SimOptions::Usage(), stdout);
        return 0;
    }

    // The stop signals, SIGUSR1 (release the held answers) and SIGUSR2
    // (plug in a device started unplugged) are taken through a descriptor
    // by the main loop; they are blocked before any thread starts, so every
    // thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    sigaddset(&stopSignals, SIGUSR2);
    if (pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr) != 0) {
        std::fputs("torvex-sim: cannot block the stop signals\n", stderr);
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    const int stopFd = ::signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (stopFd < 0) {
        std::fprintf(stderr, "torvex-sim: signalfd: %s\n", std::strerror(errno));
        return 1;
    }

    TorvexSim::SimLog log;
    log.SetConsole(options.debugConsole);
    if (!options.logFile.empty()) {
        if (const int result = log.OpenFile(options.logFile); result != 0) {
            std::fprintf(stderr, "torvex-sim: cannot open %s: %s\n", options.logFile.c_str(), std::strerror(-result));
            return 1;
        }
    }
    int exitCode = 0;
    {
        TorvexSim::TorvexSimulator simulator(options, log);
        exitCode = simulator.Run(stopFd);
    }
    ::close(stopFd);
    return exitCode;
}
