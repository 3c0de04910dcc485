#pragma once

#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/System/LEvent.h"
#include "KWFramework/System/LThreadWorker.h"
#include "KWFramework/System/RetriggerableThreader.h"
#include "KWFramework/Utilities/Storage/Array.h"
#include "KWFramework/Utilities/Storage/StringT.h"
#include "KWFramework/Utilities/Storage/VersionNumber.h"
#include "Panel/Engine/DeviceDefinition.h"
#include "Panel/Engine/UpdateEngineStates.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace KW {

// The update engine as the update processor and the updater screen see it.
// It keeps the device state, the firmware file state and the result of the
// last update, and posts every change of the two states into the
// application's notification queue. Everything that talks MIDI is left to
// LUpdateEngine.
//
// Threads: the GUI thread calls every operation; RunUpdate (and DoWork) run
// on the engine's worker thread. The state codes are atomic, so the GUI
// thread may read what the worker writes; notifications may be posted from
// either thread and are delivered on the GUI thread.
class LUpdateEngineInterface : public virtual LThreadWorker, public virtual LRefCountedObject {
public:
    virtual KWRESULT Initialize(const WideString& commandLine);
    virtual DeviceState GetDeviceState() const;
    virtual KWRESULT NoOperation2(std::int32_t ignored);
    // E_FAIL in the busy states; else copies the definitions, selects none
    // and goes to NoDeviceFound.
    virtual KWRESULT SetDeviceDefinitions(const Array<DeviceDefinition>& definitions);
    // Probes every definition, then selects the one device found or reports
    // how many were found. The probe's result.
    virtual KWRESULT ScanForDevices();
    virtual KWRESULT ProbeDevices() = 0;
    virtual KWRESULT GetFoundDeviceDefinitions(Array<DeviceDefinition>& definitions) const = 0;
    virtual std::uint32_t GetFoundDeviceCount() const = 0;
    virtual KWRESULT GetFoundDeviceVersion(std::uint32_t index, VersionNumber& version) const = 0;
    virtual KWRESULT SelectDevice(std::uint32_t index);
    virtual std::int32_t GetSelectedDeviceIndex() const;
    virtual KWRESULT GetCannotUpdateReason(CannotUpdateReason& reason) const;
    // "N/A" unless a device is selected whose version can be read.
    virtual KWRESULT GetDeviceVersionText(WideString& text) const;
    virtual KWRESULT Rescan() = 0;
    // Rescan off the calling thread, so that a window keeps answering
    // while the device is probed. BeginRescan hands one Rescan to the
    // engine's probe thread (E_FAIL while one runs); WaitForRescan waits at
    // most that long and tells whether it has ended, with its result;
    // CancelRescan asks a running one to end at its next wait for an
    // answer, leaving the device state as it was (its result is then
    // E_ABORT). GUI thread; the probe thread only reads the atomic state
    // codes that the GUI thread reads too.
    virtual KWRESULT BeginRescan();
    virtual bool WaitForRescan(std::uint32_t milliseconds, KWRESULT& result);
    virtual void CancelRescan();
    // 4: after RequestUpdateMode the caller waits for the device by Rescan.
    virtual std::int32_t GetModeSwitchKind() const;
    virtual KWRESULT EnterUpdateMode() = 0;
    virtual KWRESULT RequestUpdateMode();
    // True when the file's version is above the selected device's, part by part.
    virtual bool IsUpdateNeeded() const;
    virtual bool IsAvailable() const;
    // E_FAIL, with nothing started, unless the device is in update mode and
    // the firmware file checks out again (file state 3). The worker then
    // gets exactly the bytes that were checked.
    virtual KWRESULT StartUpdate();
    // Returns at once when no update runs and the worker is idle; otherwise
    // waits until the worker's run has ended (its completion posted when
    // notifications are on), whether notifications are on or off. E_FAIL
    // on time-out.
    virtual KWRESULT WaitForUpdate(std::uint32_t milliseconds);
    virtual KWRESULT AbortUpdate() = 0;
    // With reset, a finished result (Failed, Aborted, Done) reads as Idle afterwards.
    virtual UpdateResult GetUpdateResult(bool reset);
    // How the last update that did not end done ended, for the words that
    // tell it: stopped before anything was written (the device still holds
    // what it held), stopped once writing had begun, or failed. Written on
    // the worker before its run ends; read once WaitForUpdate or the
    // completion says it has. StartUpdate sets None.
    enum class UpdateProblem { None, StoppedBeforeWriting, StoppedWhileWriting, Failed };
    UpdateProblem GetUpdateProblem() const;
    // With Failed: what failed, in words that follow "the update failed: "
    // ("the device did not answer the start of the update").
    std::string GetUpdateFailure() const;
    // After an update that ended done, until the next one starts: whether
    // the selected device is the one it wrote, on ports of the names it
    // wrote through and with the prefix words it wrote with. Any other
    // device that answers since, whatever its version or mode, tells
    // nothing of that update. True when no update ended done in this run.
    // GUI thread, once the update's end is known.
    virtual bool IsSelectedDeviceTheWrittenOne() const;
    // Whether the selected device's ports are there now, as after an update
    // that did not end done: a device that went away does not wait in its
    // bootloader. GUI thread.
    virtual bool IsSelectedDevicePresent();
    // Where a found device is plugged in, when the system tells it (empty
    // otherwise), and the own name of the input it answered on. E_FAIL for
    // an index out of range. GUI thread.
    virtual KWRESULT GetFoundDeviceConnection(std::uint32_t index, WideString& connection, WideString& portName) const;
    virtual FirmwareFileState GetFirmwareFileState() const;
    // Both set the path and check the file (CheckFirmwareFile): E_FAIL when
    // it is missing or not a usable image.
    virtual KWRESULT SetFirmwareFileAndVersion(const WideString& path, const VersionNumber& version);
    // An existing file gets the version 1.3.0.13.
    virtual KWRESULT SetFirmwareFile(const WideString& path);
    // Stores the version; the file state stays as it is.
    virtual KWRESULT SetFirmwareFileVersion(const VersionNumber& version);
    // Reads the firmware file through the image reader and checks it: a
    // valid image and, once the selected device's prefix word A is known,
    // a region for it. The file state becomes FileFoundVersionKnown, with
    // the bytes kept for the next update, or FileMissing, or FileInvalid.
    // RequestUpdateMode and StartUpdate check again first. S_OK or E_FAIL;
    // E_FAIL and no change without a path; E_ABORT and no change once a stop
    // has come (OnStopRequest), which also ends a read under way.
    virtual KWRESULT CheckFirmwareFile();
    // Why the last check found the file unusable, in words that follow the
    // file's name ("is empty", "cannot be read: Permission denied", "holds
    // no region for this device"); empty when the file was usable or has not
    // been checked. GUI thread, as the check.
    const std::string& GetFirmwareFileProblem() const { return mFirmwareFileProblem; }
    // The refusal of a missing or unusable image as a sentence part:
    // the firmware image "<path>" <problem> ("is missing", "is a symbolic
    // link to a file that does not exist", "is a folder, not a regular
    // file", or what the last check found). Empty in every other file state.
    // GUI thread, as the check.
    std::string GetFirmwareFileRefusal() const;
    // Each time a check refuses the image (nothing is there, or it cannot be
    // read or used) the reporter gets one line that says why
    // (GetFirmwareFileRefusal).
    // Without a reporter the line goes to standard error after the
    // program's name. GUI thread, as the check.
    using ImageRefusalReporter = std::function<void(const std::string& line)>;
    void SetImageRefusalReporter(ImageRefusalReporter reporter) { mImageRefusalReporter = std::move(reporter); }
    // Why the last driver check could not be made, in words that follow
    // "the driver check could not be made: " (the registry file that cannot
    // be read and why, or which value is of which wrong kind); empty when
    // the check was made, whether it passed or not. GUI thread, as
    // Initialize.
    const std::string& GetDriverCheckProblem() const { return mDriverCheckProblem; }
    virtual KWRESULT GetFirmwareFilePath(WideString& path) const;
    virtual KWRESULT GetFirmwareFileVersionText(WideString& text) const;
    virtual KWRESULT GetFirmwareFileVersion(VersionNumber& version) const;
    // Reads "..._V<1 or 2 digits>_<digit><digit>..." in the file's name.
    virtual bool ParseVersionText();
    // Posts the change unless quiet.
    virtual void SetDeviceState(DeviceState state, bool quiet = false);
    virtual bool IsThreaded() const;
    virtual void PostUpdateProgress(std::int32_t code, double fractionDone, bool estimateTimeRemaining,
                                    std::int32_t secondsRemaining, bool secondFlag, const WideString& text);
    virtual void PostDeviceStateChange(DeviceState newState, DeviceState oldState);
    virtual void PostFirmwareFileStateChange(FirmwareFileState newState, FirmwareFileState oldState);
    virtual void PostFoundDeviceListChange();
    virtual void PostUpdateCompleted(bool success);
    // Off at construction: the device-state, file-state, found-device-list
    // and completion notifications are then not posted (progress always is).
    // The screen turns them on once it has read the starting picture. Any
    // thread may call these; the worker reads the switch when it completes.
    // An update that completed while they were off is not lost: its
    // completion is posted when they are turned on, once.
    void SetNotificationsEnabled(bool enabled);
    bool AreNotificationsEnabled() const { return mNotificationsEnabled; }
    virtual void SetFirmwareFileState(FirmwareFileState state);
    virtual bool IsFoundDeviceInUpdateMode(std::uint32_t index) const = 0;
    virtual KWRESULT GetFoundDeviceStatus(std::uint32_t index, std::int32_t& status) const = 0;
    // On the worker thread.
    virtual KWRESULT RunUpdate() = 0;

    // The worker's task: the parameter holds a ThreadWorkerTask. A task
    // that runs the update posts exactly one completion notification.
    KWRESULT DoWork(RCPtr<LRefCountedObject>* parameter) override;
    // A task to run the update that the worker was stopped before: it ends
    // aborted, as an update stopped before anything was written, with its
    // one completion notification, and the device change ends with it.
    void SkipWork(RCPtr<LRefCountedObject>* parameter) override;

    // A stop request, on any thread (the signal thread): probing ends at its
    // next wait for an answer and sends no further request, for the rest of
    // the run, and a running update stops at its next data packet.
    virtual void OnStopRequest();

    // At shutdown, on the GUI thread: asks a running update to stop at its
    // next data packet and waits for the worker to end. The worker is never
    // killed, so nothing writes to the device once this returns.
    virtual void Shutdown();

    // Called on the worker between the end of its update run and the
    // completion notification; for tests that stand for a slow machine.
    void SetBeforeCompletionHook(std::function<void()> hook) { mBeforeCompletionHook = std::move(hook); }

protected:
    LUpdateEngineInterface();
    ~LUpdateEngineInterface() override;

    // The selected device's prefix word A, when the device has named it.
    virtual bool GetKnownDevicePrefixA(std::uint32_t& prefixA) const;
    // On the worker: the bytes that StartUpdate checked last; null when none.
    virtual std::shared_ptr<const std::vector<std::uint8_t>> TakeUpdateImage();
    // problem, when given, says why an image is not usable.
    bool IsUsableImage(std::span<const std::uint8_t> image, std::string* problem = nullptr) const;
    void DropCheckedImage();
    // No file is there: state FileMissing, reported as a refusal.
    void SetFirmwareFileMissing();
    void ReportImageRefusal();
    // On the worker, before the result turns final.
    void SetUpdateProblem(UpdateProblem problem, std::string failure = {});

    RetriggerableThreader mWorker;
    // Runs the rescans of BeginRescan. A derived class stops it in its own
    // destructor, as it does mWorker.
    RetriggerableThreader mProbeWorker;
    RCPtr<LEvent> mRescanDoneEvent;
    std::atomic<bool> mProbeCancelled{false};
    // Set by OnStopRequest, never cleared.
    std::atomic<bool> mStopped{false};
    // Reset when a task starts, set when it ends.
    RCPtr<LEvent> mDoneEvent;
    std::atomic<DeviceState> mDeviceState{DeviceState::NoDeviceDefined};
    Array<DeviceDefinition> mDeviceDefinitions;
    // -1 when nothing is selected.
    std::atomic<std::int32_t> mSelectedIndex{-1};
    // Written by RunUpdate: 3 after a file failure, 4 after a port failure.
    std::atomic<std::int32_t> mFailureCode{0};
    std::atomic<UpdateResult> mUpdateResult{UpdateResult::Idle};
    std::atomic<bool> mAbortRequested{false};
    std::atomic<bool> mNotificationsEnabled{false};
    bool mThreaded = false;
    FirmwareFileState mFirmwareFileState = FirmwareFileState::NoFileDefined;
    WideString mFirmwareFilePath;
    VersionNumber mFirmwareFileVersion;
    std::string mFirmwareFileProblem;
    std::string mDriverCheckProblem;

private:
    // Guards the checked bytes, which the worker takes while the GUI thread
    // may check the file again.
    std::mutex mImageMutex;
    std::shared_ptr<const std::vector<std::uint8_t>> mCheckedImage;
    std::shared_ptr<const std::vector<std::uint8_t>> mUpdateImage;
    std::function<void()> mBeforeCompletionHook;
    // The completion notification and the end of the device change, once
    // the worker's run of the update has ended with that result.
    void CompleteUpdateRun(KWRESULT result);
    mutable std::mutex mProblemMutex;
    UpdateProblem mUpdateProblem = UpdateProblem::None;
    std::string mUpdateFailure;
    ImageRefusalReporter mImageRefusalReporter;
    // Orders the worker's completion against the switch: a completion that
    // came while notifications were off waits here (-1 none, 0 failed,
    // 1 succeeded) until they are turned on; a new update drops it.
    std::mutex mCompletionMutex;
    int mWithheldCompletion = -1;
};

} // namespace KW
