#pragma once

#include "KWFramework/Application/LClipboard.h"
#include "KWFramework/Application/LGlobalHotKeyManager.h"
#include "KWFramework/ControlBase/IWindowOSServices.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/Notification/LNotificationClient.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/LIniFileManager.h"
#include "KWFramework/Utilities/Storage/LRCPtrArray.h"
#include "KWFramework/Utilities/Storage/PointT.h"
#include "KWFramework/Utilities/Storage/RectT.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace KW {

class LAppSkin;
class LFont;
class LFrameworkApp;
class LMeasurementRenderer;
class LRootWindow;
class LStatusBar;

// What a secondary window's frame offers. Resizable gives the sizing border
// (where the layout allows it); the window manager decides which of the
// system menu and the boxes it shows. Ownerless makes a window that is not
// kept above the window it was made from.
enum WindowFrameFlags : std::uint32_t {
    kFrameNone = 0,
    kFrameResizable = 0x1,
    kFrameSystemMenu = 0x2,
    kFrameMinimizeBox = 0x4,
    kFrameMaximizeBox = 0x8,
    kFrameOwnerless = 0x10,
};

// The one application object, set by its constructor and cleared by its
// destructor; services and controls reach the application through it.
// Read and written on the GUI thread.
extern LFrameworkApp* gFrameworkApp;

// The framework's application object, independent of the platform: the
// global hot keys, the clipboard service, the built-in control class names,
// the skin switch, the idle pass that delivers queued notifications, and the
// requests to exit. What needs the platform is left to the virtual
// operations that the application base supplies.
//
// One exists while the application-framework object runs. Everything here
// runs on the GUI thread; notifications posted elsewhere reach it only
// through the queues that the idle pass drains.
class LFrameworkApp : public LNotificationClient {
public:
    // The control factory with the loaded description, the framework string
    // table and the command line in UTF-8.
    LFrameworkApp(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& frameworkStringTable,
                  const NarrowString& commandLine);

    // "NID_OPEN_APP_EDITOR_REQ" opens the skin editor (or brings it
    // forward). "NID_APP_EXIT_REQ" marks the application exiting once
    // CanExit and then the open skin editor agree; either refusal drops the
    // request. Other ids are ignored.
    void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification) override;
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override;

    virtual std::int32_t OnBeforeStartup(const WideString& commandLine);
    virtual std::int32_t OnAfterStartup(const WideString& commandLine);
    // A command line a second instance sent; ignored.
    virtual std::int32_t OnCommandLineFromSecondInstance(const WideString& commandLine);
    virtual bool IsExiting() const { return mExiting; }

    virtual WideString GetCompanyName() = 0;
    virtual WideString GetProductName() = 0;
    virtual WideString GetProductVersion() = 0;
    virtual WideString GetSkinVersion() = 0;
    virtual WideString GetApplicationName() = 0;
    virtual WideString GetMainControlName() = 0;
    virtual std::uint32_t GetStartupLocale() = 0;
    // The desktop's default face, its size in points and style bits
    // (1 bold, 2 italic, 4 underline, 8 strike-out).
    virtual KWRESULT GetSystemFont(WideString& faceName, float& points, std::int32_t& style) = 0;
    virtual WideString GetFolderPath(std::int32_t folderId) = 0;
    // The cursor for a cursor name ("UI_CURSOR_WAIT", ...); the arrow for an
    // unknown name, none for the names that have no cursor.
    virtual CursorHandle LoadCursor(const WideString& name) = 0;
    // The child "statusBar" of the main root control; null when there is none.
    virtual RCPtr<LStatusBar> GetStatusBar();
    // All screens together, in screen coordinates.
    virtual RectT<int> GetVirtualScreenRect() = 0;
    // What text is measured with: the first root window's renderer; null
    // while there is no root window.
    virtual RCPtr<LMeasurementRenderer> GetMeasurementRenderer();

    // The stored "CurrentSkinIndex" of the user's settings, the current
    // skin's index when none is stored.
    virtual std::int32_t GetCurrentSkinIndex();
    // Makes the skin current, gives every root window's root control the
    // new skin's descriptor of its name (under the busy text "Loading
    // Skin...") and stores the index in the user's settings. The windows are
    // taken as they are when the pass starts; one that goes away meanwhile
    // is skipped.
    virtual KWRESULT SetSkin(std::int32_t skinIndex);
    // The skin's font (else the system font) as set by the last SetSkin.
    const RCPtr<LFont>& GetDefaultFont() const { return mDefaultFontRCPtr; }

    // Seconds since the application object was made.
    virtual double GetElapsedSeconds() = 0;
    // Milliseconds of a monotonic clock, wrapping at 2^32.
    virtual std::uint32_t GetTimeMs() = 0;
    // Year, month, day of week, day, hour, minute, second, milliseconds.
    virtual KWRESULT GetLocalTime(std::int32_t fields[8]) = 0;
    // Whether a virtual key (1 left, 2 right, 4 middle button; 16 Shift, 17
    // Ctrl, 18 Alt; 0x14 Caps Lock ...) is down, and whether it is toggled on.
    virtual KWRESULT GetKeyState(std::int32_t virtualKey, bool& down, bool& toggled) = 0;
    // A message box with the system's styles; the pressed button's result.
    // Standard error gets its caption and text too, once, whether the box
    // is shown or not: what a box said can be read where its font lacks a
    // character.
    virtual std::int32_t ShowMessageBox(const WideString& text, const WideString& caption, std::uint32_t style) = 0;
    // ShowMessageBox for an error whose words the program has written to
    // standard error itself, as lines of their own: the box's text goes
    // there only when no box can be shown (IsShowingBoxOfLoggedError).
    std::int32_t ShowMessageBoxForLoggedError(const WideString& text, const WideString& caption, std::uint32_t style);
    // Whether the box being shown is one of ShowMessageBoxForLoggedError.
    bool IsShowingBoxOfLoggedError() const { return mShowingBoxOfLoggedError; }

    virtual RCPtr<LIniFileManager> GetIniFileManager() { return GetSettings(); }
    virtual RCPtr<LIniFileManager> GetSettings() = 0;
    // The handle of a settings file: 0 the application's, 1 the user's; 0
    // for another kind or a file that cannot be opened.
    virtual std::int32_t LoadSettings(std::int32_t kind) = 0;

    // --- Secondary windows -------------------------------------------------------------
    // A window whose root control is made from the descriptor, kept above the
    // active (else the first) root window unless it is resizable or
    // ownerless (an ownerless window may be resizable, as its layout
    // allows); hidden
    // until it runs modally or is shown. Null when no root window exists or
    // the control cannot be made. A null descriptor raises the runtime error
    // "Null Pointer : Control descriptor is null".
    virtual void CreateRootWindow(RCPtr<LRootWindow>& rootWindow, const RCPtr<LControlDescriptor>& descriptor,
                                  std::uint32_t frameFlags);
    // The same for the named top-level control of a skin (of the current
    // skin); a name without a descriptor raises that runtime error.
    void CreateRootWindowForControlInSkin(RCPtr<LRootWindow>& rootWindow, const WideString& controlName,
                                          const LAppSkin* skin, std::uint32_t frameFlags);
    void CreateRootWindowForControl(RCPtr<LRootWindow>& rootWindow, const WideString& controlName,
                                    std::uint32_t frameFlags);

    // --- Pointer ---------------------------------------------------------------------
    // Shows or hides the pointer; the display counter (shown while >= 0).
    virtual std::int32_t ShowCursor(bool show) = 0;
    // Moves the pointer to a screen point; E_FAIL when the desktop refuses.
    virtual KWRESULT SetCursorPos(std::int32_t x, std::int32_t y) = 0;
    // The pointer on the screen: the active root window's last pointer
    // position, else the desktop's.
    virtual PointT<int> GetCursorPos();
    // The buttons held (1 left, 2 middle, 4 right): the active root
    // window's, else from the key states.
    virtual std::int32_t GetMouseButtonState();

    // One idle pass: delivers every queued notification on this thread.
    // True when more work is waiting.
    virtual bool OnIdle(bool firstPass);
    virtual std::int32_t GetRendererType() = 0;
    // Creates the main window with the renderer kind. A stop code means that
    // the program is to end without one.
    virtual KWRESULT CreateMainWindow(std::int32_t rendererKind) = 0;
    virtual std::int32_t DiscardObject(RCPtr<LRefCountedObject>& object, std::int32_t, std::int32_t);
    virtual std::int32_t OnPowerBroadcast(std::int32_t, std::int32_t) = 0;

    // The framework's share of start-up: notification pooling, the standard
    // control classes, the global hot keys, the clipboard and the stored
    // skin. 0, or E_FAIL when an exception ended it. The stored skin is
    // chosen when it exists and holds the main control (GetMainControlName),
    // else the first skin that does, so that a stored choice of a skin
    // without it (the editor's own) never stops the start; when no skin
    // holds it, an index below 0 selects the first skin and one past the
    // last the last skin. Without skins no skin is chosen and nothing is
    // stored.

    virtual KWRESULT RunApplicationStartup();
    virtual void OnBeforeMainLoop() {}
    // Paints the main window, runs one idle pass, the message loop and a
    // last idle pass; the result of that pass. An exception that leaves the
    // loop shows the error box once and asks to exit; while the exit is
    // refused (an update runs) the loop is entered again, later exceptions
    // are only logged, and the exit is asked again once it can be had.
    virtual bool RunMainLoop();
    // The platform's message loop; returns when it has ended.
    virtual void RunMessageLoop() {}
    // Whether the application may exit now.
    virtual bool CanExit() { return true; }

    // The most recently added root window whose native window is active;
    // null when none is.
    RCPtr<LRootWindow> GetActiveRootWindow() const;
    // The status bar's text; E_FAIL while there is no status bar. A passing
    // text (a busy period's) shows until RestoreStatusText puts the text
    // that the bar keeps back; an own text becomes that text (an empty one
    // gives the bar's default back) and shows.
    enum class StatusTextKind { Passing, Own };
    KWRESULT SetStatusText(const WideString& text, bool immediate, StatusTextKind kind = StatusTextKind::Passing);
    KWRESULT RestoreStatusText(bool immediate);
    // Releases the control factory, the hot keys and the clipboard service.
    virtual std::int32_t Shutdown();

    const RCPtr<LControlFactory>& GetControlFactory() const { return mControlFactoryRCPtr; }
    const RCPtr<LGlobalHotKeyManager>& GetGlobalHotKeyManager() const { return mGlobalHotKeyManagerRCPtr; }
    const RCPtr<LClipboard>& GetClipboard() const { return mClipboardRCPtr; }
    const RCPtr<LStringTable>& GetFrameworkStringTable() const { return mFrameworkStringTableRCPtr; }
    const RCPtr<LStringTable>& GetStringTable() const { return mStringTableRCPtr; }
    // The class names of the standard controls, for the code generator.
    const StringArray& GetBuiltInControlClassNames() const { return mBuiltInControlClassNames; }
    // The text of the exception that ended RunApplicationStartup with
    // E_FAIL; empty while none did. The caller reports it.
    const std::string& GetStartupFailure() const { return mStartupFailure; }
    const NarrowString& GetCommandLine() const { return mCommandLine; }

    // Where the idle pass finds a command line that a second instance sent
    // (UTF-8), taken once; it then goes to OnCommandLineFromSecondInstance.
    using SecondInstanceSource = std::function<std::optional<std::string>()>;
    void SetSecondInstanceSource(SecondInstanceSource source) { mSecondInstanceSource = std::move(source); }
    // Told once the main window has come forward for the command line taken
    // last, so that the sender learns its request was seen to.
    void SetSecondInstanceRaisedHandler(std::function<void()> handler) { mSecondInstanceRaised = std::move(handler); }

protected:
    ~LFrameworkApp() override;

    // The skin start-up applies for the stored index; at least one skin.
    std::int32_t ChooseStartupSkin(std::int32_t stored);

    RCPtr<LControlFactory> mControlFactoryRCPtr;
    NarrowString mCommandLine;
    RCPtr<LStringTable> mFrameworkStringTableRCPtr;
    // The application's table: the current skin's when the object was made.
    RCPtr<LStringTable> mStringTableRCPtr;
    bool mExiting = false;
    RCPtr<LGlobalHotKeyManager> mGlobalHotKeyManagerRCPtr;
    RCPtr<LClipboard> mClipboardRCPtr;
    RCPtr<LFont> mDefaultFontRCPtr;
    StringArray mBuiltInControlClassNames;
    std::string mStartupFailure;
    SecondInstanceSource mSecondInstanceSource;
    std::function<void()> mSecondInstanceRaised;
    // An exit asked after an exception in the loop, to be asked again.
    bool mExitAfterLoopError = false;
    // While ShowMessageBoxForLoggedError shows its box.
    bool mShowingBoxOfLoggedError = false;
};

// A new list holding, in order, a text object (CreateStringWrapper) for each
// text: the items of list and combo boxes.
void CreateTaggableStringList(RCPtr<LRCPtrArray<LTaggableObject, 1, 0>>& list, const StringArray& texts);

} // namespace KW
