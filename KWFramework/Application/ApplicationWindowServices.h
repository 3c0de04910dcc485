#pragma once

#include "KWFramework/ControlBase/ApplicationServices.h"

namespace KW {

class LFrameworkApp;

// What controls and root windows ask of a running application with
// windows: keys, buttons and the pointer from the desktop, the screens, the
// application's cursors, hot keys and control factory. The application
// installs it while it lives. GUI thread only.
class ApplicationWindowServices : public IApplicationServices {
public:
    explicit ApplicationWindowServices(LFrameworkApp& application) : mApplication(application) {}

    std::uint32_t GetTimeMs() override;
    double GetElapsedSeconds() override;
    bool GetSystemFont(WideString& family, float& size, std::int32_t& style) override;
    bool IsKeyDown(std::int32_t virtualKey) override;
    std::int32_t GetMouseButtonState() override;
    PointT<int> GetCursorPos() override;
    // Warps the pointer with the window layer; false when it refuses.
    bool SetCursorPos(const PointT<int>& point) override;
    RectT<int> GetVirtualScreenRect() override;
    CursorHandle GetDefaultCursor() override;
    CursorHandle GetCursor(const WideString& name) override;
    RCPtr<LGlobalHotKeyManager> GetGlobalHotKeyManager() override;
    RCPtr<LControlFactory> GetControlFactory() override;

private:
    LFrameworkApp& mApplication;
};

} // namespace KW
