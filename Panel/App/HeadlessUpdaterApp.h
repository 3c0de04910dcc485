#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "Panel/Engine/LUpdateProcessor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KW {

// The updater's run without a window: start-up creates the update processor
// and applies the command line; when start-up would go on to the window,
// notifications are delivered until any running update has ended, and the
// program says that the window is not part of this build. Everything runs
// on the main thread, which stands for the GUI thread.
class HeadlessUpdaterApp {
public:
    // The delivery interval while an update runs, as the window's timer would.
    static constexpr std::uint32_t kIdleIntervalMs = 33;

    // The program's arguments without its own name, as UTF-8.
    explicit HeadlessUpdaterApp(const std::vector<std::string>& arguments);
    ~HeadlessUpdaterApp();

    // The process exit code.
    std::int32_t Run();

private:
    void DeliverQueuedNotifications();
    void WaitForRunningUpdate();

    StringArray mArguments;
    std::string mCommandLine;
    RCPtr<LUpdateProcessor> mProcessor;
};

} // namespace KW
