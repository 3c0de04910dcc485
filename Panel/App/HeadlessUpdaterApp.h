#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "Panel/Engine/LUpdateProcessor.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KW {

// The updater's run without a window: start-up creates the update processor
// and applies the command line; when start-up would go on to the window,
// notifications are delivered until any running update has ended, and the
// program says that the window is not part of this build. Everything runs
// on the main thread, which stands for the GUI thread; the program's signal
// thread only makes the stop request (StopRequest).
class HeadlessUpdaterApp {
public:
    // The delivery interval while an update runs, as the window's timer would.
    static constexpr std::uint32_t kIdleIntervalMs = 33;

    using ProcessorFactory = std::function<RCPtr<LUpdateProcessor>()>;

    // The program's arguments without its own name, as UTF-8. The factory
    // makes the update processor (tests give one whose engine stands in for
    // the device); by default the processor makes the real engine.
    explicit HeadlessUpdaterApp(const std::vector<std::string>& arguments, ProcessorFactory factory = {});
    ~HeadlessUpdaterApp();

    // The process exit code: 7 when start-up failed; 128 + the signal when a
    // stop signal came before any update had started; else the processor's.
    std::int32_t Run();

private:
    void DeliverQueuedNotifications();
    void WaitForRunningUpdate();

    std::vector<std::string> mRawArguments;
    StringArray mArguments;
    ProcessorFactory mFactory;
    RCPtr<LUpdateProcessor> mProcessor;
};

} // namespace KW
