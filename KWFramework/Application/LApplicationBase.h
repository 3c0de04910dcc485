#pragma once

#include "KWFramework/Application/AppCursors.h"
#include "KWFramework/Application/AppRendererErrorReporter.h"
#include "KWFramework/Application/AppIcon.h"
#include "KWFramework/Application/ApplicationFolder.h"
#include "KWFramework/Application/ApplicationWindowServices.h"
#include "KWFramework/Application/OSWindow.h"
#include "KWFramework/Application/ProcessExitCode.h"
#include "KWFramework/Application/StopRequest.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/Controls/LStatusBar.h"
#include "KWFramework/Renderer/RendererServices.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "Platform/System/KeyValueStore.h"
#include "Platform/Window/EventLoop.h"
#include "Platform/Window/InputCodes.h"
#include "Platform/Window/VideoSystem.h"
#include "Platform/Window/WindowPlacement.h"
#include "KWFramework/Application/KeyCode.h"
#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Application/StartupValues.h"
#include "KWFramework/Application/Version.h"
#include "KWFramework/Utilities/Storage/LIniFileManager.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "Platform/Graphics/SystemFont.h"
#include "Platform/Graphics/TextFont.h"
#include "Platform/System/Clock.h"
#include "Platform/Window/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace KW {

// The platform's share of the application object, over the program's own
// application class TApp: version texts, folders, the settings store,
// clocks, message boxes, the exit key, and the main window with its
// placement and message loop. GUI thread only.
template <class TApp>
class LApplicationBase : public LFrameworkApp {
public:
    LApplicationBase(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& frameworkStringTable,
                     const WideString& commandLine)
        : LFrameworkApp(factory, frameworkStringTable, commandLine.ToNarrow()), mSettingsRCPtr(new LIniFileManager())
    {
        mSettingsRCPtr->Initialize(nullptr);
        mLastTickMs = Platform::MonotonicMilliseconds();
        mElapsedSeconds = 0;
        mWindowServices = std::make_unique<ApplicationWindowServices>(*this);
        SetApplicationServices(mWindowServices.get());
    }

    // --- Windows ----------------------------------------------------------------------

    // Whether a run with these arguments (the program's, without its name)
    // would open its main window; a program whose switches make a run
    // without one (and so without a user watching it) says otherwise. Read
    // before the application object is made.
    static bool OpensWindow(const StringArray& /*arguments*/) { return true; }

    // The main window, sized and styled from the "mainControl" descriptor
    // (a layout whose limits are equal and not zero gives a window of fixed
    // size), with its saved placement, renderer and root window. Without a
    // display the reason goes to OnNoWindow.
    KWRESULT CreateMainWindow(std::int32_t rendererKind) override
    {
        const RCPtr<LControlDescriptor> descriptor =
            mControlFactoryRCPtr ? mControlFactoryRCPtr->FindControlDescriptor(GetMainControlName()) : nullptr;
        if (!descriptor)
            KW_THROW_NULL_POINTER("Invalid Control Name", "KW::LApplicationBase<class LApplication>::CreateMainWindow");
        std::string reason;
        // The desktop's font family may still be looked up on a thread of its
        // own, which uses fontconfig and reads the environment and the
        // locale: the font system and video start once it has ended. A lookup
        // that fontconfig holds (a file it reads does not answer) would hold
        // them too, so no window can be opened then. The font system then
        // sets itself up on its own thread while video starts. That thread
        // reads the environment, which video changes: the change comes first,
        // as a variable set while another thread reads the environment can
        // crash that thread. A stop ends the wait at once, and the run with it.
        const std::string windowClass = ToUtf8(WideString(GetWindowClassName()));
        if (!Platform::VideoSystem::IsStarted()) {
            if (!Platform::FinishSystemSansFamilyLookup() || !Platform::VideoSystem::PrepareProcess(windowClass))
                return OnNoWindow(IsStopRequested() ? std::string() : Platform::HeldSystemSansFamilyLookupReason());
        }
        Platform::PrepareTextFonts();
        if (!Platform::VideoSystem::IsStarted() && !Platform::VideoSystem::Start(windowClass, reason))
            return OnNoWindow(reason);
        RectT<int> rect{Platform::WindowCreateParams::kCentred, Platform::WindowCreateParams::kCentred, 640, 480};
        bool fixed = false;
        if (const RCPtr<LLayoutDescriptor>& layout = descriptor->GetLayout()) {
            // The window is made at the size its root control takes on this
            // display, so that it is centred at that size; the root window's
            // scale is the same (x DPI + y DPI) / 192 of the display.
            const int dpi = Platform::VideoSystem::GetDpi();
            const double scale = layout->scaled ? static_cast<float>(dpi + dpi) / 192.0f : 1.0;
            rect.width = std::max(1, static_cast<int>(std::lround(std::trunc(layout->x.size.absOffset) * scale)));
            rect.height = std::max(1, static_cast<int>(std::lround(std::trunc(layout->y.size.absOffset) * scale)));
            fixed = !IsResizableLayout(*layout);
        }
        OSWindow::Style style;
        style.resizable = !fixed;
        style.openGL = rendererKind == kRendererOpenGL;
        // The saved placement decides where the window is made: a window
        // moved after it was made may be put back by the first events.
        const RectT<int> described = rect;
        RestoreWindowPlacement(rect);
        if (fixed) {
            rect.width = described.width;
            rect.height = described.height;
        }
        if (rect.x != Platform::WindowCreateParams::kCentred && mPlacementScreen.width > 0) {
            const Platform::ScreenRect fitted =
                Platform::FitRectToScreen({rect.x, rect.y, rect.width, rect.height}, mPlacementScreen);
            rect = {fitted.x, fitted.y, fitted.width, fitted.height};
        }
        mMainWindow = OSWindow::Create(GetCompanyName(), rect, style, reason);
        if (mMainWindow == nullptr)
            return OnNoWindow(reason);
        SetAppIcon(*mMainWindow);
        if (!mRendererErrors)
            mRendererErrors = std::make_unique<AppRendererErrorReporter>();
        const KWRESULT initialized = mMainWindow->Initialize(rendererKind);
        if (Succeeded(initialized) && !mMeasurementSourceInstalled) {
            // Text is measured with the first root window's renderer from now on.
            SetMeasurementRendererSource(
                [] { return gFrameworkApp != nullptr ? gFrameworkApp->GetMeasurementRenderer() : nullptr; });
            mMeasurementSourceInstalled = true;
        }
        return initialized;
    }

    // No window can be made: the reason goes to standard error and the
    // program ends with exit 7 (unless a failure chose a code before),
    // without a message loop. No reason: a stop came first; the stop's own
    // line says why the run ends, and the stop chooses its code.
    virtual KWRESULT OnNoWindow(const std::string& reason)
    {
        if (reason.empty())
            return KW_E_QUIT;
        std::fprintf(stderr, "%s: no window can be opened: %s\n", "torvex-updater", reason.c_str());
        std::fflush(stderr);
        if (GetProcessExitCode() == 0)
            SetProcessExitCode(7);
        return KW_E_QUIT;
    }

    // The saved placement "WP" of the profile store: the window's client
    // rectangle (its frame without the borders, unknown before the window is
    // made) replaces the given one. The fitting to the screen and to the root
    // control waits for FitMainWindow.
    void RestoreWindowPlacement(RectT<int>& rect)
    {
        mPlacementScreen = Platform::VideoSystem::GetWorkArea(0);
        const std::string path =
            Platform::KeyValueStore::ProfileFilePath(ToUtf8(GetCompanyName()), ToUtf8(GetProductName()));
        if (path.empty())
            return;
        Platform::KeyValueStore store(path);
        const Platform::KeyValueStore::LoadResult loaded = store.Load();
        if (loaded != Platform::KeyValueStore::LoadResult::Loaded &&
            loaded != Platform::KeyValueStore::LoadResult::Partial)
            return;
        const auto value = store.Get(ToUtf8(WideString(GetWindowClassName())), "WP");
        const auto* bytes = value ? std::get_if<Platform::KeyValueStore::Bytes>(&*value) : nullptr;
        const auto placement = bytes ? Platform::WindowPlacement::FromBytes(*bytes) : std::nullopt;
        if (!placement)
            return;
        mPlacementScreen = Platform::VideoSystem::GetVirtualScreen();
        // A window saved minimised comes back normal.
        mRestoreMaximized = placement->showCommand == Platform::WindowPlacement::kShowMaximized;
        const Platform::ScreenRect frame = placement->NormalRect();
        rect = {frame.x, frame.y, std::max(1, frame.width), std::max(1, frame.height)};
    }

    // Once the root control is installed, before the window shows: the
    // window takes the root control's size limits and is kept inside the
    // screen without changing its size.
    void FitMainWindow()
    {
        if (mMainWindow == nullptr || !mMainWindow->GetRootWindow())
            return;
        Platform::NativeWindow& native = mMainWindow->GetNative();
        const RCPtr<LRootWindow> root = mMainWindow->GetRootWindow();
        PointT<int> smallest{1, 1};
        PointT<int> largest{16384, 16384};
        root->LimitClientSize(smallest);
        root->LimitClientSize(largest);
        if (native.IsResizable())
            native.SetSizeLimits(smallest.x, smallest.y, largest.x < 16384 ? largest.x : 0,
                                 largest.y < 16384 ? largest.y : 0);
        Platform::ScreenRect client = native.GetClientRect();
        const Platform::ScreenRect screen = mPlacementScreen;
        PointT<int> size{std::min(client.width, screen.width > 0 ? screen.width : client.width),
                         std::min(client.height, screen.height > 0 ? screen.height : client.height)};
        root->LimitClientSize(size);
        std::int32_t left, top, right, bottom;
        native.GetBorders(left, top, right, bottom);
        Platform::ScreenRect frame{client.x - left, client.y - top, size.x + left + right, size.y + top + bottom};
        if (screen.width > 0 && screen.height > 0)
            frame = Platform::FitRectToScreen(frame, screen);
        // Moving a window to where it already is costs round trips to the
        // display before the first frame.
        const Platform::ScreenRect fitted{frame.x + left, frame.y + top, size.x, size.y};
        if (fitted.x != client.x || fitted.y != client.y || fitted.width != client.width ||
            fitted.height != client.height)
            native.SetClientRect(fitted);
        root->SyncWindowRect();
    }

    OSWindow* GetMainWindow() const { return mMainWindow; }

    // Fits the main window to its root control and the screen, shows it and
    // paints it at once.
    void ShowMainWindow()
    {
        if (mMainWindow == nullptr)
            return;
        FitMainWindow();
        mMainWindow->Show(true);
        if (mRestoreMaximized && mMainWindow->GetNative().IsResizable())
            mMainWindow->GetNative().Maximize();
        mMainWindow->RedrawWindow();
    }

    // --- Secondary windows -----------------------------------------------------------

    void CreateRootWindow(RCPtr<LRootWindow>& rootWindow, const RCPtr<LControlDescriptor>& descriptor,
                          std::uint32_t frameFlags) override
    {
        rootWindow = nullptr;
        if (!descriptor)
            KW_THROW_NULL_POINTER("Control descriptor is null",
                                  "KW::LApplicationBase<class LApplication>::CreateRootWindow");
        const RCPtr<LLayoutDescriptor>& layout = descriptor->GetLayout();
        const bool ownerless = (frameFlags & kFrameOwnerless) != 0;
        const bool resizable =
            (frameFlags & (kFrameResizable | kFrameOwnerless)) != 0 && layout && IsResizableLayout(*layout);
        OSWindow* parent = ReferenceWindow();
        if (parent == nullptr)
            return;
        WideString title;
        if (const RCPtr<LStringTable>& table = descriptor->GetStringTable())
            table->GetString(u"LABEL", title);
        RectT<int> rect{Platform::WindowCreateParams::kCentred, Platform::WindowCreateParams::kCentred, 320, 240};
        if (layout)
            ComputeRootWindowRect(*layout, rect);
        OSWindow::Style style;
        style.resizable = resizable;
        style.owner = resizable || ownerless ? nullptr : parent;
        OSWindow* window = MakeSecondaryWindow(title, rect, style, *parent);
        if (window == nullptr)
            return;
        const RCPtr<LRootWindow> created = window->GetRootWindow();
        RCPtr<LControl> control;
        try {
            if (mControlFactoryRCPtr)
                mControlFactoryRCPtr->CreateRootControl(control, descriptor, created);
        } catch (...) {
            // A creator's error leaves no half-made window listed.
            created->EndModal(0);
            throw;
        }
        if (!control) {
            // The window goes at the next idle pass.
            created->EndModal(0);
            return;
        }
        if (layout && (layout->x.minSize.named || layout->x.maxSize.named || layout->y.minSize.named ||
                       layout->y.maxSize.named)) {
            created->ApplyQueuedLayouts(static_cast<std::int32_t>(created->GetPendingLayoutCount()));
            const RectT<int> client = created->GetScreenClientRect();
            const RectT<double>& bounds = control->GetBounds();
            created->SetWindowRect({client.x, client.y, static_cast<int>(std::lround(bounds.width)),
                                    static_cast<int>(std::lround(bounds.height))});
        }
        created->SetRootControl(control);
        KeepInsideVirtualScreen(*window);
        rootWindow = created;
    }

    // A window for a control that exists: its text as the title, its bounds
    // taken from the active (else the first) root window's client area. Kept
    // above that window unless ownerless; an ownerless window gets a sizing
    // border unless the control's layout is of fixed size. The new root
    // window's index, or E_FAIL (no root window, or no window made).
    KWRESULT CreateRootWindow(const RCPtr<LControl>& control, std::uint32_t frameFlags)
    {
        if (!control)
            return E_INVALIDARG;
        OSWindow* reference = ReferenceWindow();
        if (reference == nullptr)
            return E_FAIL;
        const bool ownerless = (frameFlags & kFrameOwnerless) != 0;
        const RCPtr<LControlDescriptor>& descriptor = control->GetDescriptor();
        const RCPtr<LLayoutDescriptor> layout = descriptor ? descriptor->GetLayout() : nullptr;
        const RectT<int> client = reference->GetRootWindow()->GetScreenClientRect();
        const RectT<double>& bounds = control->GetBounds();
        const RectT<int> rect{client.x + static_cast<int>(std::lround(bounds.x)),
                              client.y + static_cast<int>(std::lround(bounds.y)),
                              std::max(1, static_cast<int>(std::lround(bounds.width))),
                              std::max(1, static_cast<int>(std::lround(bounds.height)))};
        OSWindow::Style style;
        style.resizable = ownerless && (!layout || IsResizableLayout(*layout));
        style.owner = ownerless ? nullptr : reference;
        OSWindow* window = MakeSecondaryWindow(control->GetText(), rect, style, *reference);
        if (window == nullptr)
            return E_FAIL;
        KeepInsideVirtualScreen(*window);
        const std::vector<LRootWindow*>& windows = GetRootWindows();
        const auto index = std::find(windows.begin(), windows.end(), window->GetRootWindow().Get()) - windows.begin();
        window->GetRootWindow()->SetRootControl(control);
        return static_cast<KWRESULT>(index);
    }

    // Runs the control in a window modal over the active (else the first)
    // root window; the result its loop ends with (the window's EndModal
    // result; for its close box 0, or 2 when the control is a dialog), or
    // E_FAIL when no window was made. The owner knows the window as its
    // modal child while the loop runs, and forgets it however the loop ends.
    virtual KWRESULT RunModalWindow(const RCPtr<LControl>& control, bool systemMenu)
    {
        const KWRESULT index = CreateRootWindow(control, systemMenu ? kFrameSystemMenu : kFrameNone);
        if (Failed(index))
            return E_FAIL;
        const RCPtr<LRootWindow> modal(GetRootWindows()[static_cast<std::size_t>(index)]);
        RCPtr<LRootWindow> owner = GetActiveRootWindow();
        if (!owner || owner == modal)
            owner = modal->GetParentRootWindow();
        const ModalChildScope modalChild(owner, modal);
        IWindowOSServices* services = modal->GetServices();
        return services != nullptr ? services->RunModalLoop() : E_FAIL;
    }

    // A window of its own for the control, not kept above any other; the
    // new root window's index or E_FAIL.
    virtual KWRESULT CreateChildRootWindow(const RCPtr<LControl>& control, std::uint32_t frameFlags)
    {
        return CreateRootWindow(control, frameFlags | kFrameOwnerless);
    }

    // The named top-level control of the current skin, made without a window.
    virtual RCPtr<LControl>& CreateTopLevelControl(RCPtr<LControl>& control, const WideString& controlName)
    {
        control = nullptr;
        if (mControlFactoryRCPtr)
            mControlFactoryRCPtr->CreateTopLevelControl(control, controlName, nullptr);
        return control;
    }

    // A second instance's command line: ignored, but the main window comes
    // to the front with the keyboard focus.
    std::int32_t OnCommandLineFromSecondInstance(const WideString&) override
    {
        if (mMainWindow == nullptr)
            return 0;
        mMainWindow->GetNative().Activate();
        if (mSecondInstanceRaised)
            mSecondInstanceRaised();
        return 0;
    }

    // The loop of the main window: idle passes (at most three per idle
    // period, none once exiting) and the 33 ms tick. When it ends the main
    // window is closed, which saves its placement.
    void RunMessageLoop() override
    {
        Platform::EventLoop::SetIdleHandler([this](int count) {
            if (IsExiting())
                return false;
            // A stop signal is an exit request, granted once no update runs
            // (the update itself stops at its next packet).
            if (IsStopRequested() && !mStopPosted && CanExit()) {
                mStopPosted = true;
                if (const RCPtr<LNotificationCenter>& queue = GetMainNotificationQueue())
                    queue->PostNotification(LNotification::Create(u"NID_APP_EXIT_REQ"));
            }
            return OnIdle(count == 0) && count < 2;
        });
        Platform::EventLoop::Run();
        Platform::EventLoop::SetIdleHandler({});
        CloseMainWindow();
    }

    void CloseMainWindow()
    {
        if (mMainWindow != nullptr) {
            OSWindow* window = mMainWindow;
            mMainWindow = nullptr;
            window->Destroy();
        }
    }

    // An accepted exit request ends the message loop.
    void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification) override
    {
        LFrameworkApp::ReceiveNotification(distributor, notification);
        if (notification && notification->GetId() == InternNotificationId(u"NID_APP_EXIT_REQ") && IsExiting())
            Platform::EventLoop::RequestQuit();
    }

    CursorHandle LoadCursor(const WideString& name) override { return LoadAppCursor(name); }

    // The child "statusBar" of the main root control, when it is a status bar.
    RCPtr<LStatusBar> GetStatusBar() override
    {
        const std::vector<LRootWindow*>& windows = GetRootWindows();
        if (windows.empty() || !windows.front()->GetRootControl())
            return nullptr;
        const RCPtr<LControl>& child = windows.front()->GetRootControl()->GetChild(u"statusBar");
        return RCPtr<LStatusBar>(dynamic_cast<LStatusBar*>(child.Get()));
    }

    std::int32_t ShowCursor(bool show) override { return Platform::VideoSystem::ShowCursor(show); }

    KWRESULT SetCursorPos(std::int32_t x, std::int32_t y) override
    {
        return Platform::VideoSystem::WarpMouse(x, y) ? S_OK : E_FAIL;
    }

    RectT<int> GetVirtualScreenRect() override
    {
        const Platform::ScreenRect r = Platform::VideoSystem::GetVirtualScreen();
        return {r.x, r.y, r.width, r.height};
    }

    RectT<int> GetWorkArea()
    {
        const Platform::ScreenRect r = Platform::VideoSystem::GetWorkArea(0);
        return {r.x, r.y, r.width, r.height};
    }

    KWRESULT GetKeyState(std::int32_t virtualKey, bool& down, bool& toggled) override
    {
        down = Platform::VideoSystem::IsKeyDown(virtualKey);
        toggled = Platform::VideoSystem::IsKeyToggled(virtualKey);
        return S_OK;
    }

    WideString GetCompanyName() override { return Version().GetCompanyName(); }
    WideString GetProductName() override { return Version().GetProductName(); }
    WideString GetProductVersion() override { return Version().GetProductVersion(); }
    WideString GetApplicationName() override { return Version().GetProductName(); }
    std::uint32_t GetStartupLocale() override { return KW::GetStartupLocale(); }

    // Fontconfig's sans-serif family, 9 points, plain; never fails. Before
    // the run goes on to its window (the skin is set at start-up) the answer
    // is fontconfig's name for that family, given without waiting.
    KWRESULT GetSystemFont(WideString& faceName, float& points, std::int32_t& style) override
    {
        faceName.AssignNarrow(Platform::SystemSansFamilyOnceLookedUp().c_str());
        points = 9;
        style = 0;
        return S_OK;
    }

    WideString GetFolderPath(std::int32_t folderId) override { return GetApplicationFolder(folderId); }

    // Counts from the object's construction, across the clock's wrap.
    double GetElapsedSeconds() override
    {
        const std::uint32_t now = GetTimeMs();
        mElapsedSeconds += static_cast<double>(static_cast<std::int32_t>(now - mLastTickMs)) / 1000.0;
        mLastTickMs = now;
        return mElapsedSeconds;
    }

    std::uint32_t GetTimeMs() override { return Platform::MonotonicMilliseconds(); }

    KWRESULT GetLocalTime(std::int32_t fields[8]) override
    {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        std::tm local{};
        ::localtime_r(&now.tv_sec, &local);
        fields[0] = local.tm_year + 1900;
        fields[1] = local.tm_mon + 1;
        fields[2] = local.tm_wday;
        fields[3] = local.tm_mday;
        fields[4] = local.tm_hour;
        fields[5] = local.tm_min;
        fields[6] = local.tm_sec;
        fields[7] = static_cast<std::int32_t>(now.tv_nsec / 1000000);
        return S_OK;
    }

    // Over the active root window (else the first) while the main window
    // exists; without an owner otherwise. Standard error gets the caption
    // and the unbroken text once, whether the box is shown or not; the box
    // of an error the program has logged itself, only when none can be.
    std::int32_t ShowMessageBox(const WideString& text, const WideString& caption, std::uint32_t style) override
    {
        const Platform::NativeWindow* owner = nullptr;
        if (mMainWindow != nullptr) {
            RCPtr<LRootWindow> root = GetActiveRootWindow();
            if (!root && !GetRootWindows().empty())
                root = RCPtr<LRootWindow>(GetRootWindows().front());
            if (OSWindow* window = root ? OSWindow::FromRootWindow(root.Get()) : nullptr)
                owner = &window->GetNative();
        }
        const Platform::MessageBox::Tell tell = IsShowingBoxOfLoggedError() ? Platform::MessageBox::Tell::kWhenNotShown
                                                                            : Platform::MessageBox::Tell::kAlways;
        return Platform::MessageBox::Show(text.ToNarrow().GetText(), caption.ToNarrow().GetText(), style, owner,
                                          tell);
    }

    RCPtr<LIniFileManager> GetSettings() override { return mSettingsRCPtr; }

    // Kind 0 the application's "AppSettings.ini", 1 the user's
    // "UserSettings.ini", both in the configuration folder (folder 2);
    // opened once, saved when the application object goes.
    std::int32_t LoadSettings(std::int32_t kind) override
    {
        if (kind != 0 && kind != 1)
            return 0;
        std::int32_t& handle = kind == 0 ? mAppSettingsHandle : mUserSettingsHandle;
        if (handle != 0)
            return handle;
        const WideString path = LIniFileManager::GetSettingsFilePath(
            kind == 0 ? LIniFileManager::Store::Application : LIniFileManager::Store::User, GetCompanyName(),
            GetProductName());
        // A folder that may not be used was told at start-up: the settings
        // keep their defaults and are not saved.
        if (path.IsEmpty())
            return 0;
        std::int32_t opened = 0;
        if (Failed(mSettingsRCPtr->Open(path, GetSkinVersion(), GetProductName(), opened)))
            return 0;
        handle = opened;
        return handle;
    }

    std::int32_t GetRendererType() override { return 1; }
    std::int32_t OnPowerBroadcast(std::int32_t, std::int32_t) override { return 1; }

    // The framework's start-up, then the requests: the application is
    // registered for "NID_APP_EXIT_REQ" and "NID_OPEN_APP_EDITOR_REQ" on the
    // main queue, and Alt+F4 posts the exit request unless a global hot key
    // of the skin already uses that key. The skin editor opens only when a
    // hot key of the skin posts its request and the description holds the
    // editor's own skin.
    KWRESULT RunApplicationStartup() override
    {
        if (Failed(LFrameworkApp::RunApplicationStartup()))
            return E_FAIL;
        const RCPtr<LNotificationDistributor> mainQueue(GetMainNotificationQueue().Get());
        RegisterWithDistributor(mainQueue, u"NID_APP_EXIT_REQ");
        RegisterWithDistributor(mainQueue, u"NID_OPEN_APP_EDITOR_REQ");
        const KeyCode altF4 = KeyCode::FromString(u"Alt+VKEY_F4");
        HotKeyMap& hotKeys = mGlobalHotKeyManagerRCPtr->GetHotKeyMap();
        if (hotKeys.FindByKeyCode(altF4).IsEmpty())
            hotKeys.Add(altF4, u"NID_APP_EXIT_REQ");
        return S_OK;
    }

protected:
    // The settings files are written here, when the application goes.
    ~LApplicationBase() override
    {
        CloseMainWindow();
        if (mMeasurementSourceInstalled)
            SetMeasurementRendererSource(nullptr);
        if (&GetApplicationServices() == mWindowServices.get())
            SetApplicationServices(nullptr);
        if (mSettingsRCPtr)
            mSettingsRCPtr->CloseAll();
        mSettingsRCPtr = nullptr;
    }

    // Starts the elapsed-seconds count again from the clock's present value;
    // for a class that supplies its own clock.
    void RestartElapsedSeconds()
    {
        mLastTickMs = GetTimeMs();
        mElapsedSeconds = 0;
    }

    std::uint32_t mLastTickMs = 0;
    double mElapsedSeconds = 0;
    RCPtr<LIniFileManager> mSettingsRCPtr;
    std::int32_t mAppSettingsHandle = 0;
    std::int32_t mUserSettingsHandle = 0;
    OSWindow* mMainWindow = nullptr;
    bool mStopPosted = false;
    Platform::ScreenRect mPlacementScreen;
    std::unique_ptr<ApplicationWindowServices> mWindowServices;
    bool mRestoreMaximized = false;
    bool mMeasurementSourceInstalled = false;
    // The renderers' errors reach the user through the string table and a
    // message box while the application lives.
    std::unique_ptr<AppRendererErrorReporter> mRendererErrors;

private:
    static void SetAppIcon(OSWindow& window)
    {
        window.GetNative().SetIcon(GetAppIconPixels().data(), kAppIconSize, kAppIconSize);
    }

    // The window secondary windows are made from: the active root window's,
    // else the first root window's; null without any.
    OSWindow* ReferenceWindow() const
    {
        RCPtr<LRootWindow> root = GetActiveRootWindow();
        if (!root && !GetRootWindows().empty())
            root = RCPtr<LRootWindow>(GetRootWindows().front());
        return root ? OSWindow::FromRootWindow(root.Get()) : nullptr;
    }

    // A hidden window with the icon that shares the reference window's
    // renderer; null, with nothing left behind, when it could not be made or
    // its root window did not join the application's list.
    static OSWindow* MakeSecondaryWindow(const WideString& title, const RectT<int>& rect, const OSWindow::Style& style,
                                         OSWindow& reference)
    {
        std::string error;
        OSWindow::Style made = style;
        // A window sharing an OpenGL renderer is made for OpenGL too.
        made.openGL = reference.GetRenderer() && reference.GetRenderer()->GetRendererType() == kRendererOpenGL;
        OSWindow* window = OSWindow::Create(title, rect, made, error);
        if (window == nullptr)
            return nullptr;
        SetAppIcon(*window);
        const std::size_t before = GetRootWindows().size();
        if (Failed(window->AttachRenderer(reference.GetRenderer())) || GetRootWindows().size() != before + 1) {
            window->Destroy();
            return nullptr;
        }
        return window;
    }

    // Moves the window, without changing its size, so that it starts inside
    // the virtual screen and, where it fits, ends inside it too.
    static void KeepInsideVirtualScreen(OSWindow& window)
    {
        Platform::NativeWindow& native = window.GetNative();
        const Platform::ScreenRect screen = Platform::VideoSystem::GetVirtualScreen();
        const Platform::ScreenRect client = native.GetClientRect();
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
        native.GetBorders(left, top, right, bottom);
        Platform::ScreenRect frame{client.x - left, client.y - top, client.width + left + right,
                                   client.height + top + bottom};
        const Platform::ScreenRect before = frame;
        if (frame.x < screen.x)
            frame.x = screen.x;
        if (frame.y < screen.y)
            frame.y = screen.y;
        if (frame.x + frame.width > screen.x + screen.width)
            frame.x = screen.x + screen.width - frame.width;
        if (frame.y + frame.height > screen.y + screen.height)
            frame.y = screen.y + screen.height - frame.height;
        if (!(frame == before))
            native.SetClientRect({frame.x + left, frame.y + top, client.width, client.height});
    }

    static std::string ToUtf8(const WideString& text)
    {
        return Platform::Utf16ToUtf8(std::u16string_view(text.GetText()));
    }
};

} // namespace KW
