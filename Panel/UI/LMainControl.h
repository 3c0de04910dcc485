#pragma once

#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/Notification/LNotificationHandler.h"
#include "Panel/Engine/UpdateEngineStates.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace KW {

class LButton;
class LFileDialog;
class LLabel;
class LProgressBar;
class LUpdateEngineInterface;
class LUpdateProcessor;

// What the screen needs of the window side beyond its control tree. The
// window layer installs its own; tests install theirs. Every member may be
// empty: the screen then sleeps with the thread, shows no busy cursor, uses
// its own file dialog and opens no link.
struct MainControlWindowOperations {
    // Blocks the GUI thread for that many milliseconds. The application's
    // keeps the window answering the desktop meanwhile; input and close
    // requests wait in the queue until the sleep ends.
    std::function<void(std::uint32_t)> sleep;
    // The wait cursor with a text, and its end; scopes nest.
    std::function<void(const WideString&)> beginBusy;
    std::function<void()> endBusy;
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
// GUI thread only. The two waits (the device entering update mode, the
// device resetting after an update) block that thread; the engine's
// notifications queued meanwhile arrive afterwards, in order.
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
    KWRESULT Paint(const RCPtr<LRenderer>& renderer, const RectList& dirty,
                   std::vector<RCPtr<LControl>>& nonClipping, bool secondPass) override;

    // False while the device is being updated.
    bool CanClose();
    RCPtr<LUpdateEngineInterface> GetEngine() const;
    const RCPtr<LUpdateProcessor>& GetUpdateProcessor() const { return mUpdateProcessor; }

    // Sets every label text and every child's visibility for these codes.
    void UpdateUI(std::int32_t updateResult, std::int32_t deviceState, std::int32_t fileState);
    // Reads the three codes from the engine and shows them.
    void Refresh();
    bool IsUpdateWanted() const;
    bool IsUpdateStarted() const { return mUpdateStarted; }

    static MainControlWindowOperations& GetWindowOperations();
    // The application's update processor; the application sets it during
    // start-up and clears it at its end.
    static void SetUpdateProcessor(LUpdateProcessor* processor);
    // Where the screen finds its update processor; by default the running
    // application's.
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
    KWRESULT WaitForUpdateMode();
    KWRESULT RescanWithBusyCursor();
    void PostAppExitRequest();
    // Without a scan button: looks for the device on idle passes, every 2 s,
    // while none is found.
    void ScanForDeviceInBackground();

protected:
    ~LMainControl() override;

private:
    void UpdateDeviceLabel(std::int32_t deviceState);
    void UpdateFileLabel(std::int32_t fileState);
    void UpdateProcessLabel(std::int32_t updateResult, std::int32_t deviceState);
    void UpdateDeviceVersionLabel();
    void UpdateFileVersionLabel();
    void UpdateCannotUpdateLabel(bool updateWanted);
    // The selected device reports exactly the file's version.
    bool DeviceHasFileVersion() const;
    void RepaintNow();
    // One step of the indicator shown while the device changes into update
    // mode: two units on, back to 0 past 100.
    void StepTransitionIndicator();
    void Sleep(std::uint32_t milliseconds);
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
    RCPtr<LUpdateProcessor> mUpdateProcessor;
    // Made at the first opening and kept, so that each opening starts in
    // the folder of the last choice.
    RCPtr<LFileDialog> mFileDialog;
    bool mNoScanButton = false;
    bool mPainted = false;
    bool mRefreshLogPending = false;
    std::int32_t mPendingLogCodes[3] = {0, 0, 0};
    bool mUpdateStarted = false;
    WideString mTransitioningText;
    // The background scan without a scan button: one idle subscription
    // while it is on, and the time of the next scan.
    bool mBackgroundScan = false;
    // The window is topmost until then (it was brought to the front).
    bool mTopMostPending = false;
    std::chrono::steady_clock::time_point mTopMostUntil;
    std::uint32_t mNextBackgroundScanMs = 0;
};

} // namespace KW
