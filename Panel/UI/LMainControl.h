#pragma once

#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/Notification/LNotificationHandler.h"
#include "Panel/Engine/DeviceWait.h"
#include "Panel/Engine/UpdateEngineStates.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace KW {

class LButton;
class LFileDialog;
class LLabel;
class LProgressBar;
class LStatusBar;
class LUpdateEngineInterface;
class LUpdateProcessor;

// What the screen needs of the window side beyond its control tree. The
// window layer installs its own; tests install theirs. Every member may be
// empty: the screen then sleeps with the thread, reads the steady clock,
// shows no busy cursor or status text, uses its own file dialog and opens
// no link.
struct MainControlWindowOperations {
    // Waits that many milliseconds on the GUI thread while the window keeps
    // answering: the desktop's pings, exposed areas repainted, onFrame run
    // about every 33 ms. Pointer and key input and close requests that
    // arrive meanwhile are dropped, never to be carried out after: true
    // when a press, a key going down or a close request was among them.
    // With 0 it handles what is queued the same way and returns. It may
    // return early once a stop signal has come.
    std::function<bool(std::uint32_t, const std::function<void()>& onFrame)> sleep;
    // The clock that bounds the waits for the device.
    std::function<std::chrono::steady_clock::time_point()> now;
    // The wait cursor with a text in the status bar, and its end; scopes
    // nest, each end shows the text of the scope around it again.
    std::function<void(const WideString&)> beginBusy;
    std::function<void()> endBusy;
    // A text for the status bar, shown at the next idle pass.
    std::function<void(const WideString&)> postStatusText;
    // The status bar's own text, shown now and again after every busy
    // text; an empty one gives the bar's default back. Negative while the
    // status bar cannot be reached (the window is not made yet).
    std::function<KWRESULT(const WideString&)> setOwnStatusText;
    // The open dialog in place of the screen's own: filter list, default
    // extension, title; negative when the user cancels.
    std::function<KWRESULT(const WideString&, const WideString&, const WideString&, WideString&)> showOpenDialog;
    // Opens an http or https address in the user's browser.
    std::function<KWRESULT(const WideString&)> openWebLink;
};

// The updater's screen: the root control "mainControl" of the one window.
// It binds the named children of its description, reads the engine's
// state through the application's update processor on every refresh (it
// keeps no copy of it), drives the update from its buttons and shows every
// device, file and update state in words.
//
// GUI thread only. The two waits for the device (entering update mode,
// resetting after an update) hold the handler that runs them, bounded by
// the clock: each round's rescan runs on the engine's probe thread while
// this thread keeps the window answering and drops the input and the close
// requests that come, the status bar saying why.
// The engine's notifications queued meanwhile arrive afterwards, in order.
class LMainControl : public LControl {
public:
    using MainHandler = LNotificationHandler<LMainControl>;

    LMainControl(const RCPtr<LControl>& parent, const WideString& name);

    void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification) override;
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override;
    void ProcessRootWindowAquired() override;
    std::int32_t QueryMenuItemState(const RCPtr<LMenuDescriptor>& menu, std::uint32_t itemIndex,
                                    const WideString& notificationId, MenuItemState& state) override;
    void OnIdle() override;
    KWRESULT Initialize() override;
    KWRESULT OnScaleChanged(float oldScale, float newScale) override;
    KWRESULT Paint(const RCPtr<LRenderer>& renderer, const RectList& dirty,
                   std::vector<RCPtr<LControl>>& nonClipping, bool secondPass) override;

    // False while the device is being updated.
    bool CanClose();
    // A close that CanClose refused: while the firmware is being written the
    // status bar says why (the application string
    // "CLOSE_REFUSED_WHILE_WRITING_FIRMWARE"), through the update's steps,
    // until the write ends (the result Done, Failed or Aborted).
    void TellCloseRefused();
    // A close, a press or a key that the window dropped while the screen
    // waits for the device (the wait for update mode, the wait for its
    // restart after the update, a rescan): the status bar says why and for
    // how long at most, until the wait ends. Nothing else happens: what was
    // dropped is never carried out. Reads nothing of the engine, whose
    // rescan may run meanwhile.
    void TellInputRefusedDuringWait();
    RCPtr<LUpdateEngineInterface> GetEngine() const;
    const RCPtr<LUpdateProcessor>& GetUpdateProcessor() const { return mUpdateProcessor; }

    // Sets every label text and every child's visibility for these codes
    // (UpdateResult, DeviceState, FirmwareFileState).
    void UpdateUI(std::int32_t updateResult, std::int32_t deviceState, std::int32_t fileState);
    // Reads the three codes from the engine and shows them.
    void Refresh();
    bool IsUpdateWanted() const;
    bool IsUpdateStarted() const { return mUpdateStarted; }

    static MainControlWindowOperations& GetWindowOperations();
    // Where the screen finds its update processor: when set (tests), this
    // source; else the running application's.
    static std::function<RCPtr<LUpdateProcessor>()>& GetProcessorSource();

    // The label's "LABEL" format with the text in its first "%s"; "%%" is
    // "%", every other "%" sequence is shown as written.
    static WideString FillFormat(const WideString& format, const WideString& text);
    // Whether a web address may be opened: http or https, without blanks,
    // control characters or characters an address never holds unescaped.
    static bool IsOpenableWebLink(const WideString& address);

    // Handlers of the engine's notifications.
    NHRESULT OnDeviceStateChangeNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr);
    NHRESULT OnFirmwareFileStateChangeNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr);
    NHRESULT OnFoundDeviceListChangeNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr);
    NHRESULT OnFirmwareUpdateProgressNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr);
    NHRESULT OnFirmwareUpdateCompletedNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr);
    // Clicks and menu items.
    NHRESULT OnExitClick(NotificationDistributorRCPtr, ConstNotificationRCPtr);
    NHRESULT OnUpdateFirmwareClick(NotificationDistributorRCPtr, ConstNotificationRCPtr);
    NHRESULT OnReinitializeClick(NotificationDistributorRCPtr, ConstNotificationRCPtr);
    NHRESULT OnScanForDeviceClick(NotificationDistributorRCPtr, ConstNotificationRCPtr);
    NHRESULT OnManualDeviceReadyForUpdateClick(NotificationDistributorRCPtr, ConstNotificationRCPtr);
    NHRESULT OnManualDeviceHasUpdatedRescanClick(NotificationDistributorRCPtr, ConstNotificationRCPtr);
    NHRESULT OnSelectFirmwareFileClick(NotificationDistributorRCPtr, ConstNotificationRCPtr);
    NHRESULT OnAbortClick(NotificationDistributorRCPtr, ConstNotificationRCPtr);
    NHRESULT OnWebLinkClick(NotificationDistributorRCPtr, ConstNotificationRCPtr);
    NHRESULT OnAllowDowngradeMenu(NotificationDistributorRCPtr, ConstNotificationRCPtr);

    void StartFirmwareUpdate();
    // At most 20 rounds within 10 s: 0 once the device is in update mode.
    // A stop signal ends it at once.
    KWRESULT WaitForUpdateMode();
    // The wait for the device's restart after an update (DeviceWait::
    // WaitForReset: at most 30 rounds within 15 s, until the device is back
    // in normal mode or a rescan fails), with this window kept answering; a
    // stop signal ends it at once. The update processor keeps what the
    // device came to.
    void WaitForReset(LUpdateEngineInterface& engine);
    KWRESULT RescanWithBusyCursor();
    void PostAppExitRequest();
    // Without a scan button: looks for the device on idle passes, every 2 s,
    // while none is found.
    void ScanForDeviceInBackground();

protected:
    ~LMainControl() override;

private:
    using RescanEnd = DeviceWait::RescanEnd;
    // Which wait for the device runs: what the status bar says of a close
    // refused during it.
    enum class WaitKind { None, UpdateMode, Reset, Rescan };
    // Marks the screen as waiting for the device while it lives (the
    // outermost scope names the wait): no button shows the keyboard focus,
    // which no key reaches meanwhile. End, on the wait's normal way out,
    // drops the input that came meanwhile and takes back what the status
    // bar said of it (the outermost scope only); a scope left by an
    // exception drops nothing.
    class WaitScope {
    public:
        WaitScope(LMainControl& screen, WaitKind kind);
        ~WaitScope();
        void End();
        WaitScope(const WaitScope&) = delete;
        WaitScope& operator=(const WaitScope&) = delete;

    private:
        LMainControl& mScreen;
        bool mOuter;
    };

    static RCPtr<LUpdateProcessor> FindUpdateProcessor();
    void UpdateDeviceLabel(DeviceState deviceState);
    void UpdateFileLabel(FirmwareFileState fileState);
    void UpdateProcessLabel(UpdateResult updateResult, DeviceState deviceState);
    void UpdateDeviceVersionLabel();
    void UpdateFileVersionLabel();
    void UpdateCannotUpdateLabel(bool updateWanted);
    // The selected device reports exactly the file's version.
    bool DeviceHasFileVersion() const;
    // The driver check failed (a driver missing or too old, or a check that
    // could not be made): the device state stays at that failure, and no
    // device is looked for, until TRY AGAIN finds the check passing.
    bool IsHeldByDriverCheck() const;
    void RepaintNow();
    // While the driver check cannot be made, why (the file or folder and
    // what to do about it) is the status bar's own text, broken into lines
    // near 70 characters; so is why the image is refused while the screen
    // says that it is missing or invalid (the file and why), and why a close
    // was refused while the firmware is written, and, with several devices
    // found, which one is updated. Once none holds, the bar's default comes
    // back.
    void ShowStatusDetail();
    // With several devices found, how many, and which one the screen
    // updates: by its connection where the system tells one, else by the
    // name of its ports. Empty otherwise.
    static std::string SeveralDevicesText(const LUpdateEngineInterface& engine);
    // While the bar keeps a detail, it stands between the words and the
    // controls below them (the button row), a line of its font for each
    // line. When it needs the room, the words rise into the free space
    // above them, as far as the controls shown there or the screen's first
    // label place. A detail longer than all that room shows its first lines
    // and, on its last, that standard error holds the whole of it.
    void PlaceStatusBar();
    // One step of the indicator shown while the device changes into update
    // mode: two units on, back to 0 past 100.
    void StepTransitionIndicator();
    // Takes or drops the indicator's idle subscription.
    void HoldIndicatorIdle(bool hold);
    // What each frame of a wait does: the indicator moves while switching.
    void OnWaitFrame();
    // Whether the buttons may show the keyboard focus.
    void ShowFocusOnButtons(bool shown);
    // The window operations' sleep and clock.
    void Sleep(std::uint32_t milliseconds);
    static std::chrono::steady_clock::time_point Now();
    // The pause (the window kept answering, the frame callback run) and the
    // clock of the waits for the device.
    DeviceWait::Services WaitServices();
    // One rescan on the engine's probe thread while the window keeps
    // answering. It ends with its answer, or is cancelled once the deadline
    // (at least one answer time from now) has passed or a stop signal came.
    RescanEnd RescanUntil(LUpdateEngineInterface& engine, std::chrono::steady_clock::time_point deadline,
                          KWRESULT& result);
    // The device is switching without a wait of this screen (an update
    // started from the command line): the wait for update mode, the device
    // then shown as not found when it never came.
    void WaitForUpdateModeOnIdle();
    // With the debug console, one line per refresh: the codes, the process
    // text and each shown child's rectangle in window client pixels. The
    // children are laid out in the window only by the first paint: a
    // refresh before it is logged then, the last one only.
    void LogRefresh(std::int32_t updateResult, std::int32_t deviceState, std::int32_t fileState);
    void WriteRefreshLine(std::int32_t updateResult, std::int32_t deviceState, std::int32_t fileState);

    RCPtr<MainHandler> mNotificationHandler;
    RCPtr<LButton> mButtonUpdateFirmware;
    RCPtr<LButton> mButtonScanForDevice;
    RCPtr<LButton> mButtonExit;
    RCPtr<LButton> mButtonReinitialize;
    RCPtr<LButton> mButtonManualDeviceReady;
    RCPtr<LButton> mButtonManualDeviceHasUpdatedRescan;
    RCPtr<LButton> mButtonSelectFirmwareFile;
    RCPtr<LButton> mButtonAbort;
    RCPtr<LButton> mButtonWebLink;
    RCPtr<LLabel> mLabelDeviceInformation;
    RCPtr<LLabel> mLabelFirmwareFileInformation;
    RCPtr<LLabel> mLabelUpdateProcessInformation;
    RCPtr<LLabel> mLabelFileFirmwareVersion;
    RCPtr<LLabel> mLabelDeviceFirmwareVersion;
    RCPtr<LLabel> mLabelDeviceCannotUpdateError;
    RCPtr<LControl> mControlTransitioningToUpdateMode;
    RCPtr<LControl> mLabelDeviceNotFound;
    RCPtr<LProgressBar> mProgressBar;
    RCPtr<LStatusBar> mStatusBar;
    // A control's placement record, its pixel offsets kept at scale 1 so
    // that it holds at whatever scale it is applied.
    struct Placement {
        PositionSpec position[2];
        SizeSpec size[2];
        SizeLimitSpec minimum[2];
        SizeLimitSpec maximum[2];
        void Take(const LControl& control);
        void Apply(LControl& control) const;
        // The same record at a fixed rectangle of the parent, in pixels at
        // the scale given.
        Placement Moved(const RectT<double>& rect, double scale) const;
    };
    // Moves a control to a rectangle of its parent (pixels), keeping the
    // description's record to give back.
    void MoveForDetail(LControl& control, const RectT<double>& rect);
    // The controls moved for the detail (the bar, its label, the words),
    // with the records the description gives them.
    std::vector<std::pair<RCPtr<LControl>, Placement>> mMovedForDetail;
    // The detail that the status bar keeps (empty: none), what of it the
    // bar shows (all of it, or its first lines and where the rest is), and
    // whether the status bar has that yet.
    WideString mStatusDetail;
    WideString mStatusShown;
    bool mStatusDetailGiven = true;
    // A close was refused during this write: the status bar says why.
    bool mCloseRefused = false;
    // The wait for the device that runs, and whether a close or input was
    // refused during it: the status bar says why until it ends.
    WaitKind mWaitKind = WaitKind::None;
    bool mWaitRefusalTold = false;
    // Which of several devices found is updated, as last read.
    std::string mSeveralDevicesText;
    RCPtr<LUpdateProcessor> mUpdateProcessor;
    // Made at the first opening and kept, so that each opening starts in
    // the folder of the last choice.
    RCPtr<LFileDialog> mFileDialog;
    bool mNoScanButton = false;
    bool mPainted = false;
    bool mRefreshLogPending = false;
    std::int32_t mPendingLogCodes[3] = {0, 0, 0};
    // The codes of the last refresh, logged again when the status bar moves
    // for a refusal during a wait.
    std::int32_t mShownCodes[3] = {0, 0, 0};
    bool mUpdateStarted = false;
    WideString mTransitioningText;
    // The background scan without a scan button: one idle subscription
    // while it is on, and the time of the next scan.
    bool mBackgroundScan = false;
    // The window is topmost until then (it was brought to the front).
    bool mTopMostPending = false;
    std::chrono::steady_clock::time_point mTopMostUntil;
    std::uint32_t mNextBackgroundScanMs = 0;
    // The one idle subscription of the switching indicator, held while it
    // is shown: a wait that fails ends it as well as an update that starts.
    bool mIndicatorIdleHeld = false;
    // A wait for the device runs; the next idle pass is to wait for update
    // mode (one idle subscription while it is pending).
    bool mInDeviceWait = false;
    bool mUpdateModeWaitPending = false;
};

} // namespace KW
