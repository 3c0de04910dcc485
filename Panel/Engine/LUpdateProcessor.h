#pragma once

#include "KWFramework/Application/StopRequest.h"
#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "KWFramework/Utilities/Storage/StringT.h"
#include "Panel/Engine/DeviceWait.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace KW {

class LUpdateEngineInterface;

// The application's owner of the update engine. Initialize prepares the
// engine (driver check, firmware file, device definition, first scan) and
// applies the command-line switches: it can start or request the update
// without a window, wait for it, or report the device's mode as the process
// exit code. Everything runs on the GUI thread.
//
// Exit codes, the first rule that applies (the application adds 7 for a
// failed start-up and 128 + the signal for a stop before any update began):
//   "-RETURN_UPDATE_MODE_STATUS": 1 to 5 as the device is found, else 0;
//   6: the last update started in this run did not end Done (failed,
//      aborted, or still running after the wait), or it did, but the device
//      did not come back from its restart running the image (back in its
//      bootloader, back with another version, not back within the wait, or
//      a stop during that wait), however the screen went on after it (TRY
//      AGAIN clears the engine's result, not this); "-SILENT" says on one
//      line what happened and what to do;
//   "-SILENT": 0 when the update ended Done and the device came back
//      running the image, when none was wanted and the image is usable, or
//      when the device was asked to restart into its bootloader (one line
//      says so, and when to run again); otherwise 9,
//      with one line on standard error naming why nothing was updated;
//   otherwise 0.
// A stop request (StopRequest) is kept: a scan under way ends at its next
// wait for an answer and Initialize quits ("-SILENT" says "nothing was
// updated: stopped by SIGTERM" and sets 128 + the signal); neither the
// request for update mode nor an update is started after it, and an update
// that is running is aborted at its next data packet. A stop that comes
// once the request or the update has been committed changes nothing of
// the run's outcome, nor does one that comes after Initialize has settled
// it (HasSettledOutcome), except that one during the wait for the device's
// restart ends that wait and leaves the update's success unknown (6).
//
// A run that "-START_UPDATE_AUTOMATICALLY" asked to update and whose window
// cannot be opened ends with the line that "-SILENT" says for the same end
// (ReportOutcomeWithoutWindow), after the line that no window can be
// opened; one that a stop ends during the scan, before any window is tried,
// says it at once. Its exit codes stay those of a run without "-SILENT".
// "-SILENT" itself goes on to the window when the device or the image is
// not ready: where the application keeps its line for the window
// (KeepLineForWindow), it is said as the window opens, or after the line
// that none can be opened.
//
// Switches are separate arguments. A flag is an argument equal to its name,
// ignoring case; a value switch is an argument that begins with its name
// (ignoring case) and the rest of that argument, in its own letter case, is
// the value, blanks and all.
class LUpdateProcessor : public virtual LRefCountedObject {
public:
    // Exit codes besides those of "-RETURN_UPDATE_MODE_STATUS" (1 to 5).
    static constexpr std::int32_t kExitUpdateFailed = 6;
    static constexpr std::int32_t kExitStartupFailed = 7;
    static constexpr std::int32_t kExitNothingUpdated = 9;
    static constexpr std::uint32_t kSilentWaitMs = 600000;

    LUpdateProcessor();
    // With an engine of the caller's (tests stand in for the device with one).
    explicit LUpdateProcessor(const RCPtr<LUpdateEngineInterface>& engine);
    // Stops a running update at its next packet and waits for the worker.
    ~LUpdateProcessor() override;

    // 0 (or the engine's non-negative result) to go on to the window;
    // KW_E_QUIT to quit at once. The arguments of the first call are kept.
    // A failed engine initialisation is thrown as a failed-result exception.
    KWRESULT Initialize(const StringArray& arguments);
    KWRESULT Reinitialize();

    bool GetAllowDowngrade() const { return mAllowDowngrade; }
    // 0 when the flag changed, 1 when it already had that value.
    KWRESULT SetAllowDowngrade(bool allow);

    const RCPtr<LUpdateEngineInterface>& GetEngine() const { return mEngine; }

    // A firmware file the user chose (the screen's SELECT FILE): given to
    // the engine now, and kept in place of the command line's file by every
    // later Initialize that sets a file (TRY AGAIN), so that a check that
    // passes again does not drop it. The engine's result.
    KWRESULT SetChosenFirmwareFile(const WideString& path);

    // StartUpdate unless a stop was requested; true when the update started.
    // Every start of this run goes through it, from the switches or the
    // screen, so that the exit code knows of it.
    bool StartUpdateUnlessStopped();
    // True once StartUpdate succeeded in this run.
    bool HasStartedUpdate() const { return mUpdateStarted; }
    // True when "-START_UPDATE_AUTOMATICALLY" asked this run to update.
    bool UpdatesAutomatically() const;
    // After the application has waited for the update that
    // "-START_UPDATE_AUTOMATICALLY" started without "-SILENT": exit code 6
    // when it did not end Done, or, in a run that the command line asked to
    // update, when the device was not seen running the image after it (not
    // back from its restart running it, nor found so since).
    void SetExitCodeAfterWait();
    // After an update that ended Done (its done command acknowledged): waits
    // for the device's restart as DeviceWait::WaitForReset does, with the
    // caller's pause and clock (the screen's keep its window answering), and
    // keeps what it came to for the exit code. A stop during the wait ends
    // it at once, and the device counts as not back. GUI thread.
    DeviceWait::ResetOutcome WaitForDeviceReset(const DeviceWait::Services& services);
    // Without a window, once the update has ended: the wait for the
    // device's restart when the update ended Done and none has been made,
    // with the pause of SetDeviceWaitServices; then, unless the device came
    // back running the image, the line that says so and what to do (said at
    // once under "-SILENT", else kept for ReportOutcomeWithoutWindow).
    void WaitForDeviceAfterUpdate();
    // The last line of a run that "-START_UPDATE_AUTOMATICALLY" asked to
    // update and whose window cannot be opened, once the update and the wait
    // for the device's restart have ended: the line "-SILENT" says for the
    // same end (what became of the update or the device and what to do, or
    // why nothing was updated); nothing when the device runs the image or
    // none was wanted, nor when "-SILENT" has said it already.
    void ReportOutcomeWithoutWindow();
    // Asked before the first Initialize by an application that opens a
    // window when Initialize does not quit: "-SILENT"'s line of a run that
    // goes on to the window is kept for SayLineKeptForWindow instead of said
    // at once.
    void KeepLineForWindow() { mKeepLineForWindow = true; }
    // The line kept for the window, said once: as the window opens, or after
    // the line that none can be opened. Later lines are said at once.
    void SayLineKeptForWindow();
    // The pause and clock of the waits without a window (tests stand in for
    // the time); by default the thread sleeps.
    void SetDeviceWaitServices(DeviceWait::Services services) { mWaitServices = std::move(services); }
    // Whether the last update started in this run ended Done, also after
    // Reinitialize has cleared the engine's result.
    bool LastUpdateEndedDone();
    // True once Initialize has ended the run with the outcome it chose
    // (the update's, the device's status, or that nothing was wanted): a
    // stop signal that comes later changes neither its code nor its words.
    bool HasSettledOutcome() const { return mOutcomeSettled; }

    // The switch's value (empty for a flag) when an argument names it.
    static bool FindSwitch(const StringArray& arguments, const char16_t* name, WideString& value);

    static WideString GetDeviceFamilyName();

    // One line on standard error, after the program's name. Any thread.
    static void ReportLine(const std::string& text);

private:
    bool HasSwitch(const char16_t* name) const;
    void SetFirmwareFileFromCommandLine();
    void SetupDeviceDefinitions();
    void SetUpdateModeStatusExitCode();
    KWRESULT ApplyUpdateSwitches();
    // The line that says what the run came to: on standard error at once
    // under "-SILENT" (for a run that goes on to the window, kept for it
    // where the application asked so); kept in every run, for
    // ReportOutcomeWithoutWindow.
    void TellOutcome(const std::string& line, bool windowFollows = false);
    // Exit code 9 (under "-SILENT") and the reason, told.
    void ReportNothingUpdated(const std::string& reason, bool windowFollows = false);
    // Exit code 128 + the signal (under "-SILENT"), and "nothing was
    // updated: stopped by ...", told.
    void ReportStopped();
    // Why the update did not start: a stop, or ReportNothingUpdated.
    void ReportNotStarted();
    // After the wait: what an update that did not end done came to, and
    // what to do, on one line, told.
    void ReportUpdateOutcome();
    // What the device came to after a done command, unless it runs the
    // image, told.
    void ReportResetOutcome();
    // The device came back from the last update's restart running the image,
    // or, not back then, has been found running it since.
    bool DeviceRunsTheImage();
    void SettleOutcome();
    // A refused image is named on standard error at once, in every mode;
    // while "-SILENT" decides, it waits for the end of Initialize and is
    // left out when the "nothing was updated" line gave it already.
    void OnImageRefused(const std::string& line);
    void ReportHeldRefusal();
    // Why the device or the firmware file is not ready; otherwise when both are.
    std::string NotReadyReason(const std::string& otherwise = std::string()) const;

    StringArray mArguments;
    bool mArgumentsStored = false;
    WideString mChosenFirmwareFile;
    RCPtr<LUpdateEngineInterface> mEngine;
    bool mAllowDowngrade = false;
    bool mUpdateStarted = false;
    // The outcome of the last update, kept when Initialize clears the
    // engine's result: true when it ended Done.
    bool mLastUpdateDone = false;
    // What the device came to after the last update's done command, and
    // whether a stop ended that wait.
    std::optional<DeviceWait::ResetOutcome> mResetOutcome;
    bool mResetWaitStopped = false;
    DeviceWait::Services mWaitServices;
    bool mOutcomeSettled = false;
    StopHandlerId mStopHandler = 0;
    bool mHoldRefusals = false;
    std::string mHeldRefusal;
    std::string mNothingUpdatedReason;
    // Whether this Initialize says the run's outcome line at once ("-SILENT"
    // without "-RETURN_UPDATE_MODE_STATUS"), and the last line told.
    bool mSaysOutcomeAtOnce = false;
    std::string mOutcomeLine;
    // Whether "-SILENT"'s line before the window waits for it, and that line.
    bool mKeepLineForWindow = false;
    std::string mLineForWindow;
};

} // namespace KW
