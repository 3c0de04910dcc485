/*
 * Takes a firmware update from device scan to completion, leaving the exchange with the device to
 * virtual methods such as ProbeDevices, EnterUpdateMode and RunUpdate. A scan selects a sole found
 * device, the file check keeps the image's bytes, RequestUpdateMode starts the mode switch, and
 * StartUpdate hands the bytes to a worker that enters at DoWork and finishes in CompleteUpdateRun.
 * Rescans use a second worker, between BeginRescan and WaitForRescan. State changes go out through
 * the main notification queue, while the update's result is polled. Mutexes guard what the threads
 * share beyond single values: the image pointers, the problem with its text, and the withheld
 * completion.
 */
#include "Panel/Engine/LUpdateEngineInterface.h"

#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Application/StopRequest.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/System/DebugLog.h"
#include "KWFramework/System/Thread.h"
#include "KWFramework/System/WaitResult.h"
#include "KWFramework/Utilities/Storage/LHolder.h"
#include "KWFramework/Utilities/Storage/File.h"
#include "KWFramework/Utilities/Storage/FileNameText.h"
#include "Panel/Engine/LDeviceStateChangeNotificationData.h"
#include "Panel/Engine/LFirmwareFileStateChangeNotificationData.h"
#include "Panel/Engine/LFirmwareUpdateCompletedNotificationData.h"
#include "Panel/Engine/LFirmwareUpdateProgressNotificationData.h"
#include "Panel/Engine/LUpdateProcessor.h"
#include "Panel/Engine/UpdateEngineNotificationIds.h"
#include "Panel/Engine/VantorImageFile.h"
#include "Panel/Engine/VantorImageIndex.h"
#include "Platform/System/Path.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>

namespace KW {

namespace {

// A notification that cannot be posted is dropped; the caller goes on.
void Post(const char16_t* id, const RCPtr<LRefCountedObject>& payload)
{
    const RCPtr<LNotificationCenter>& queue = GetMainNotificationQueue();
    if (!queue)
        return;
    const RCPtr<LNotification> notification = LNotification::Create(id, payload);
    if (notification)
        queue->PostNotification(notification);
}

bool FileExists(const WideString& path)
{
    return !path.IsEmpty() && File::FileExists(path);
}

// Accepts the ASCII digits only, so subtracting u'0' from an accepted character gives its value, 0
// to 9; ParseVersionText relies on that.
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

// Both events are created here, so a wait on either has an object to wait on even before the first
// rescan or update is triggered.
LUpdateEngineInterface::LUpdateEngineInterface()
    : mWorker(std::string()), mProbeWorker(std::string("probe")), mRescanDoneEvent(new LEvent()),
      mDoneEvent(new LEvent())
{
}

LUpdateEngineInterface::~LUpdateEngineInterface()
{
    // The workers run DoWork on this object: stop them while the object is whole.
    mProbeWorker.StopAndWait();
    mWorker.StopAndWait();
}

KWRESULT LUpdateEngineInterface::Initialize(const WideString&)
{
    return S_OK;
}

DeviceState LUpdateEngineInterface::GetDeviceState() const
{
    return mDeviceState.load();
}

KWRESULT LUpdateEngineInterface::NoOperation2(std::int32_t)
{
    return S_OK;
}

// Replaces the definitions that the next scan looks for. A busy state refuses the change, because
// a running exchange may still depend on the current ones; the selection is dropped because it was
// made under the old definitions.
KWRESULT LUpdateEngineInterface::SetDeviceDefinitions(const Array<DeviceDefinition>& definitions)
{
    if (IsBusyDeviceState(GetDeviceState()))
        return E_FAIL;
    mDeviceDefinitions = definitions;
    mSelectedIndex = -1;
    SetDeviceState(DeviceState::NoDeviceFound);
    return S_OK;
}

// Probes for devices and derives the state from the count: one is selected at once, two or more
// wait for a choice, none gives NoDeviceFound. A probe that fails also gives NoDeviceFound,
// whatever the count says, and its result is passed on to the caller.
KWRESULT LUpdateEngineInterface::ScanForDevices()
{
    if (IsBusyDeviceState(GetDeviceState()))
        return E_FAIL;
    mSelectedIndex = -1;
    const KWRESULT result = ProbeDevices();
    const std::uint32_t found = GetFoundDeviceCount();
    if (found == 1 && Succeeded(result)) {
        // Written without a notification: the selection's change reports the
        // new state with 4 as the old one.
        mDeviceState = DeviceState::DevicesAvailableNoneSelected;
        // SelectDevice refuses states below DevicesAvailableNoneSelected, so the state has to be
        // raised before this call; after a first scan it would otherwise return E_FAIL and leave
        // the sole device unselected.
        SelectDevice(0);
    } else if (found >= 2 && Succeeded(result)) {
        SetDeviceState(DeviceState::DevicesAvailableNoneSelected);
    } else {
        SetDeviceState(DeviceState::NoDeviceFound);
    }
    return result;
}

KWRESULT LUpdateEngineInterface::SelectDevice(std::uint32_t index)
{
    const DeviceState state = GetDeviceState();
    // The comparison rests on the order of the enum's values: states below
    // DevicesAvailableNoneSelected offer no device to select. The two states of a running exchange
    // lie above it and are therefore refused by name, so that the selection cannot move to another
    // device meanwhile.
    if (state < DeviceState::DevicesAvailableNoneSelected || state == DeviceState::TransitioningToUpdateMode ||
        state == DeviceState::Updating)
        return E_FAIL;
    // Cleared before the range check, so an index out of range leaves nothing selected rather than
    // the previous device.
    mSelectedIndex = -1;
    if (index >= GetFoundDeviceCount()) {
        SetDeviceState(DeviceState::DevicesAvailableNoneSelected);
        return E_INVALIDARG;
    }
    mSelectedIndex = static_cast<std::int32_t>(index);
    std::int32_t status = 0;
    // A device with a status other than 0 is still selected and S_OK is still returned; callers
    // learn of the trouble from the state and ask GetCannotUpdateReason for the cause. The status
    // is tested before the mode, so a device in trouble is not shown as ready in either mode.
    if (Failed(GetFoundDeviceStatus(index, status)) || status != 0)
        SetDeviceState(DeviceState::DeviceAccessFailure);
    else if (IsFoundDeviceInUpdateMode(index))
        SetDeviceState(DeviceState::DeviceInUpdateMode);
    else
        SetDeviceState(DeviceState::DeviceInNormalMode);
    return S_OK;
}

std::int32_t LUpdateEngineInterface::GetSelectedDeviceIndex() const
{
    return mSelectedIndex.load();
}

// Gives the selected device's status as the reason, which has a meaning only in
// DeviceAccessFailure. In any other state the answer is NoReason with E_FAIL, so the returned code
// tells "no reason applies" from a reason that was read.
KWRESULT LUpdateEngineInterface::GetCannotUpdateReason(CannotUpdateReason& reason) const
{
    if (GetDeviceState() != DeviceState::DeviceAccessFailure) {
        reason = CannotUpdateReason::NoReason;
        return E_FAIL;
    }
    std::int32_t status = 0;
    const KWRESULT result = GetFoundDeviceStatus(static_cast<std::uint32_t>(GetSelectedDeviceIndex()), status);
    reason = static_cast<CannotUpdateReason>(status);
    return result;
}

KWRESULT LUpdateEngineInterface::GetDeviceVersionText(WideString& text) const
{
    // Set before the checks, so that each failing return leaves a text that can be displayed.
    text = u"N/A";
    if (GetDeviceState() < DeviceState::DeviceAccessFailure)
        return E_FAIL;
    VersionNumber version;
    if (Failed(GetFoundDeviceVersion(static_cast<std::uint32_t>(GetSelectedDeviceIndex()), version)))
        return E_FAIL;
    text = version.GetText();
    return S_OK;
}

std::int32_t LUpdateEngineInterface::GetModeSwitchKind() const
{
    return 4;
}

// Needs a checked image, a state of at least DeviceAccessFailure and a selection within the found
// devices; without one of them the answer is false, not an error. The range test also covers a
// found list that has become shorter since the selection was made.
bool LUpdateEngineInterface::IsUpdateNeeded() const
{
    const std::int32_t selected = GetSelectedDeviceIndex();
    if (mFirmwareFileState < FirmwareFileState::FileFoundVersionKnown ||
        GetDeviceState() < DeviceState::DeviceAccessFailure || selected < 0 ||
        static_cast<std::uint32_t>(selected) >= GetFoundDeviceCount())
        return false;
    VersionNumber deviceVersion;
    if (Failed(GetFoundDeviceVersion(static_cast<std::uint32_t>(selected), deviceVersion)))
        return false;
    // The comparison is strict: a device that already runs the file's version needs no update, nor
    // does one with a newer version.
    return mFirmwareFileVersion.Compare(deviceVersion) > 0;
}

bool LUpdateEngineInterface::IsAvailable() const
{
    return true;
}

UpdateResult LUpdateEngineInterface::GetUpdateResult(bool reset)
{
    const UpdateResult result = mUpdateResult.load();
    // Only the three end results are reset, so a reader that asks for a reset during a run does
    // not wipe out Running, on which WaitForUpdate depends. The value returned is the one from
    // before the reset, so an end result can be consumed once.
    if (reset && (result == UpdateResult::Failed || result == UpdateResult::Aborted || result == UpdateResult::Done))
        mUpdateResult = UpdateResult::Idle;
    return result;
}

LUpdateEngineInterface::UpdateProblem LUpdateEngineInterface::GetUpdateProblem() const
{
    std::lock_guard lock(mProblemMutex);
    return mUpdateProblem;
}

std::string LUpdateEngineInterface::GetUpdateFailure() const
{
    std::lock_guard lock(mProblemMutex);
    return mUpdateFailure;
}

// Stores the problem and its text under one lock, as the worker may write them while the GUI
// thread reads; the getters return copies for the same reason.
void LUpdateEngineInterface::SetUpdateProblem(UpdateProblem problem, std::string failure)
{
    std::lock_guard lock(mProblemMutex);
    mUpdateProblem = problem;
    mUpdateFailure = std::move(failure);
}

bool LUpdateEngineInterface::IsSelectedDeviceTheWrittenOne() const
{
    return true;
}

bool LUpdateEngineInterface::IsSelectedDevicePresent()
{
    return true;
}

KWRESULT LUpdateEngineInterface::GetFoundDeviceConnection(std::uint32_t index, WideString& connection,
                                                          WideString& portName) const
{
    connection.Clear();
    portName.Clear();
    return index < GetFoundDeviceCount() ? S_OK : E_FAIL;
}

FirmwareFileState LUpdateEngineInterface::GetFirmwareFileState() const
{
    return mFirmwareFileState;
}

// Path and version are stored before the file is looked at, so they stay set when it is missing,
// and GetFirmwareFileRefusal can name the path.
KWRESULT LUpdateEngineInterface::SetFirmwareFileAndVersion(const WideString& path, const VersionNumber& version)
{
    mFirmwareFilePath = path;
    mFirmwareFileVersion = version;
    if (!FileExists(path)) {
        SetFirmwareFileMissing();
        return E_FAIL;
    }
    return CheckFirmwareFile();
}

KWRESULT LUpdateEngineInterface::SetFirmwareFile(const WideString& path)
{
    mFirmwareFilePath = path;
    if (!FileExists(path)) {
        SetFirmwareFileMissing();
        return E_FAIL;
    }
    // This version is assumed for a file given without one, until ParseVersionText or
    // SetFirmwareFileVersion replaces it. It is set before the check, so whoever reacts to the
    // file state's change already reads it; a missing file returns earlier and keeps the former
    // version.
    mFirmwareFileVersion.Set(1, 3, 0, 13);
    return CheckFirmwareFile();
}

KWRESULT LUpdateEngineInterface::SetFirmwareFileVersion(const VersionNumber& version)
{
    // A version makes no file usable: only CheckFirmwareFile sets state 3.
    mFirmwareFileVersion = version;
    return S_OK;
}

// Reads the image whole, validates it and, if usable, keeps the bytes for StartUpdate, so that
// what is written is what was checked, even if the file changes on disk afterwards. E_ABORT means
// a stop came first and leaves file state, problem text and kept image untouched; E_FAIL means the
// image was refused or no path is set.
KWRESULT LUpdateEngineInterface::CheckFirmwareFile()
{
    if (mFirmwareFilePath.IsEmpty())
        return E_FAIL;
    if (!FileExists(mFirmwareFilePath)) {
        SetFirmwareFileMissing();
        return E_FAIL;
    }
    // After a stop the image is not read (again): nothing more is sent, and
    // a large image takes long. What was known of it stays as it was.
    if (mStopped)
        return E_ABORT;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    FirmwareFileState state = FirmwareFileState::FileInvalid;
    std::string problem;
    // The stop flag is handed to the reader so that a stop can also end a read already under way,
    // not just one about to begin.
    const KWRESULT read =
        VantorImageFile::Read(FileNameText::ToNameBytes(mFirmwareFilePath), *bytes, &problem, &mStopped);
    if (read == E_ABORT)
        return E_ABORT;
    if (Succeeded(read) && IsUsableImage(*bytes, &problem))
        state = FirmwareFileState::FileFoundVersionKnown;
    // Has to be stored before the state changes and before ReportImageRefusal, which builds its
    // line from this text.
    mFirmwareFileProblem = problem;
    {
        std::lock_guard lock(mImageMutex);
        // A refused image also drops the one kept from an earlier check, so no older bytes can be
        // written under the new path. The pointer is swapped under the lock, while the slow
        // reading and validation above run outside it.
        mCheckedImage = state == FirmwareFileState::FileFoundVersionKnown ? std::move(bytes) : nullptr;
    }
    SetFirmwareFileState(state);
    if (state != FirmwareFileState::FileFoundVersionKnown)
        ReportImageRefusal();
    return state == FirmwareFileState::FileFoundVersionKnown ? S_OK : E_FAIL;
}

// Drops the kept image and the old problem text before the state changes, so that no reader finds
// FileMissing next to the remains of a former file. The report comes last because its wording
// follows from the state.
void LUpdateEngineInterface::SetFirmwareFileMissing()
{
    DropCheckedImage();
    mFirmwareFileProblem.clear();
    SetFirmwareFileState(FirmwareFileState::FileMissing);
    ReportImageRefusal();
}

// Builds a full sentence from path and cause, for example: the firmware image "fw.img" is empty.
// The problem texts are therefore written as predicates without a subject. States other than
// missing and invalid give an empty string.
std::string LUpdateEngineInterface::GetFirmwareFileRefusal() const
{
    const std::string path = FileNameText::ToNameBytes(mFirmwareFilePath);
    switch (mFirmwareFileState) {
    case FirmwareFileState::FileMissing:
        // Nothing there, a link to nothing, or a folder, which does not
        // count as an image.
        return "the firmware image \"" + path + "\" " + VantorImageFile::WhyAbsent(Platform::Path::ToPosix(path));
    case FirmwareFileState::FileInvalid:
        return "the firmware image \"" + path + "\" " +
               (mFirmwareFileProblem.empty() ? "is not valid, or holds nothing for this device" : mFirmwareFileProblem);
    default:
        return {};
    }
}

void LUpdateEngineInterface::ReportImageRefusal()
{
    const std::string line = GetFirmwareFileRefusal();
    if (mImageRefusalReporter)
        mImageRefusalReporter(line);
    else
        LUpdateProcessor::ReportLine(line);
}

// Checks the layout first and then, where the device's prefix A is known, that the image has a
// region for it. The problem pointer may be null; it is written only on a refusal.
bool LUpdateEngineInterface::IsUsableImage(std::span<const std::uint8_t> image, std::string* problem) const
{
    const auto refuse = [problem](const char* why) {
        if (problem != nullptr)
            *problem = why;
        return false;
    };
    VantorImageIndex index;
    VantorImageIndex::Problem invalid = VantorImageIndex::Problem::None;
    if (!index.ValidateImage(image, &invalid)) {
        switch (invalid) {
        case VantorImageIndex::Problem::Empty:
            return refuse("is empty");
        case VantorImageIndex::Problem::CheckValue:
            return refuse("is damaged: a section's check value is wrong");
        default:
            return refuse("is not a firmware image: its layout is wrong");
        }
    }
    std::uint32_t prefixA = 0;
    // Without a known prefix there is nothing to match against, so a valid layout alone is enough;
    // this base class never knows one.
    if (!GetKnownDevicePrefixA(prefixA))
        return true;
    // An image for another model would be refused by the protocol only
    // after the device has left its firmware.
    if (std::ranges::none_of(index.Regions(), [prefixA](const VantorFileRegion& region) {
            // A region without the magic is passed over before its prefix is compared. One
            // matching region is enough, so an image for several models is accepted; an image with
            // no regions is refused here.
            return region.HasMagic() && region.PrefixA() == prefixA;
        }))
        return refuse("holds no region for this device");
    return true;
}

// Releases only this reference: bytes that StartUpdate has already put aside in mUpdateImage stay
// alive for the run.
void LUpdateEngineInterface::DropCheckedImage()
{
    std::lock_guard lock(mImageMutex);
    mCheckedImage = nullptr;
}

bool LUpdateEngineInterface::GetKnownDevicePrefixA(std::uint32_t&) const
{
    return false;
}

// Hands the image over once: the member is emptied in the same locked step, so a second call
// returns null and the bytes are freed when the run lets go of them.
std::shared_ptr<const std::vector<std::uint8_t>> LUpdateEngineInterface::TakeUpdateImage()
{
    std::lock_guard lock(mImageMutex);
    return std::exchange(mUpdateImage, nullptr);
}

KWRESULT LUpdateEngineInterface::GetFirmwareFilePath(WideString& path) const
{
    path = mFirmwareFilePath;
    return path.IsEmpty() ? E_FAIL : S_OK;
}

KWRESULT LUpdateEngineInterface::GetFirmwareFileVersionText(WideString& text) const
{
    if (mFirmwareFileState != FirmwareFileState::FileFoundVersionKnown) {
        text = u"N/A";
        return E_FAIL;
    }
    text = mFirmwareFileVersion.GetText();
    return S_OK;
}

// The version is written even when E_FAIL is returned, so the output alone does not show that a
// usable file stands behind it.
KWRESULT LUpdateEngineInterface::GetFirmwareFileVersion(VersionNumber& version) const
{
    version = mFirmwareFileVersion;
    return mFirmwareFileState == FirmwareFileState::FileFoundVersionKnown ? S_OK : E_FAIL;
}

// Reads the version from the file name: after "_V" come one or two digits of major, an underscore,
// then one digit each of minor and build. "Device_V12_34.img" has its marker at 6, so major is 12
// from positions 8 and 9, and minor 3 and build 4 follow the underscore at 10, giving "12.3.4".
// Further characters are ignored: "_V1_305" gives 1.3.0. On a mismatch the stored version stays as
// it was.
bool LUpdateEngineInterface::ParseVersionText()
{
    WideString path;
    if (Failed(GetFirmwareFilePath(path)))
        return false;
    const WideString name = File::ExtractFileName(path);
    // The upper-case copy makes "_v" match too. The position found is then used in the original
    // name, which holds as long as the conversion keeps the length.
    const std::int32_t marker = name.ToUpper().Find(WideString(u"_V"));
    if (marker < 0)
        return false;
    const std::u16string_view text = name.GetView();
    size_t p = static_cast<size_t>(marker) + 2;
    auto digitAt = [&](size_t i) { return i < text.size() && IsDigit(text[i]); };
    if (!digitAt(p))
        return false;
    std::uint32_t major = text[p] - u'0';
    if (digitAt(p + 1)) {
        major = major * 10 + (text[p + 1] - u'0');
        p += 2;
    } else {
        p += 1;
    }
    // A third digit in the major part fails here: "_V123_45" takes 12 as major and then finds 3
    // where the underscore must be.
    if (p >= text.size() || text[p] != u'_' || !digitAt(p + 1) || !digitAt(p + 2))
        return false;
    const std::uint32_t minor = text[p + 1] - u'0';
    const std::uint32_t build = text[p + 2] - u'0';
    VersionNumber version;
    version.SetParts(major, minor, build, 0);
    version.SetText(WideString::Format(u"%d.%d.%d", static_cast<std::int32_t>(major),
                                       static_cast<std::int32_t>(minor), static_cast<std::int32_t>(build)));
    SetFirmwareFileVersion(version);
    return true;
}

void LUpdateEngineInterface::SetDeviceState(DeviceState state, bool quiet)
{
    // The exchange stores the new state and fetches the old one in a single atomic step, so if two
    // threads change the state, each reports the value it actually replaced. Setting the same
    // state again posts nothing.
    const DeviceState old = mDeviceState.exchange(state);
    if (old != state && !quiet)
        PostDeviceStateChange(state, old);
}

bool LUpdateEngineInterface::IsThreaded() const
{
    return mThreaded;
}

// Unlike the state changes and the completion, progress is posted even while notifications are
// disabled.
void LUpdateEngineInterface::PostUpdateProgress(std::int32_t code, double fractionDone, bool estimateTimeRemaining,
                                                std::int32_t secondsRemaining, bool secondFlag,
                                                const WideString& text)
{
    Post(kNidFirmwareUpdateProgress, new LFirmwareUpdateProgressNotificationData(
                                         code, fractionDone, secondsRemaining, estimateTimeRemaining, secondFlag, text));
}

void LUpdateEngineInterface::PostDeviceStateChange(DeviceState newState, DeviceState oldState)
{
    if (!mNotificationsEnabled)
        return;
    Post(kNidDeviceStateChange, new LDeviceStateChangeNotificationData(static_cast<std::int32_t>(newState),
                                                                       static_cast<std::int32_t>(oldState)));
}

void LUpdateEngineInterface::PostFirmwareFileStateChange(FirmwareFileState newState, FirmwareFileState oldState)
{
    if (!mNotificationsEnabled)
        return;
    Post(kNidFirmwareFileStateChange, new LFirmwareFileStateChangeNotificationData(
                                          static_cast<std::int32_t>(newState), static_cast<std::int32_t>(oldState)));
}

void LUpdateEngineInterface::PostFoundDeviceListChange()
{
    if (!mNotificationsEnabled)
        return;
    Post(kNidFoundDeviceListChange, nullptr);
}

// Turning notifications on also delivers the completion of an update that ended while they were
// off. mWithheldCompletion is -1 for none, 0 for a failed run and 1 for a successful one. State
// changes missed meanwhile are not made up for.
void LUpdateEngineInterface::SetNotificationsEnabled(bool enabled)
{
    // CompleteUpdateRun takes the same lock around its test of the flag. Without it, a run could
    // see notifications disabled and withhold its completion just after this method had looked for
    // one, and nobody would be told.
    std::lock_guard lock(mCompletionMutex);
    mNotificationsEnabled = enabled;
    if (enabled && mWithheldCompletion >= 0) {
        const bool success = mWithheldCompletion == 1;
        // Cleared as it is delivered, so that enabling notifications again does not announce the
        // same update twice.
        mWithheldCompletion = -1;
        PostUpdateCompleted(success);
    }
}

void LUpdateEngineInterface::PostUpdateCompleted(bool success)
{
    if (!mNotificationsEnabled)
        return;
    Post(kNidFirmwareUpdateCompleted, new LFirmwareUpdateCompletedNotificationData(success));
}

void LUpdateEngineInterface::SetFirmwareFileState(FirmwareFileState state)
{
    const FirmwareFileState old = mFirmwareFileState;
    if (old == state)
        return;
    mFirmwareFileState = state;
    PostFirmwareFileStateChange(state, old);
}

// The update run: switching into update mode, starting, waiting for and
// aborting an update on the worker thread.

KWRESULT LUpdateEngineInterface::RequestUpdateMode()
{
    // Clears an abort left over from an earlier attempt, which would otherwise still stand when
    // this mode switch begins.
    mAbortRequested = false;
    // The device leaves its firmware only for an image it can take; a stop
    // that came first sends nothing.
    const KWRESULT checked = CheckFirmwareFile();
    if (Failed(checked))
        return checked == E_ABORT ? E_ABORT : E_FAIL;
    return EnterUpdateMode();
}

// Starts the update on the worker and returns without waiting for it. The device must already be
// in update mode, and the image is read and checked again, because the file may have changed since
// RequestUpdateMode. A successful CommitToDeviceChange must be matched by EndDeviceChange:
// CompleteUpdateRun does that after a run, the failure branch below when none starts.
KWRESULT LUpdateEngineInterface::StartUpdate()
{
    if (mDeviceState.load() != DeviceState::DeviceInUpdateMode || Failed(CheckFirmwareFile()))
        return E_FAIL;
    // From here until the worker's run has ended the process is not ended
    // from outside; after a stop nothing is written.
    if (!CommitToDeviceChange(DeviceChange::Update))
        return E_ABORT;
    {
        std::lock_guard lock(mImageMutex);
        // The run gets its own reference to the bytes, so a later check that replaces or drops
        // mCheckedImage does not touch an update under way.
        mUpdateImage = mCheckedImage;
    }
    const DeviceState previousState = mDeviceState.load();
    const UpdateResult previousResult = mUpdateResult.load();
    mAbortRequested = false;
    SetUpdateProblem(UpdateProblem::None);
    {
        std::lock_guard lock(mCompletionMutex);
        // A completion still withheld from an earlier run is discarded, or it could be delivered
        // as if it belonged to this one.
        mWithheldCompletion = -1;
    }
    // State and result are set before the trigger because the worker may finish before Trigger
    // returns; set afterwards, they would overwrite its final values and the update would seem to
    // run for good.
    SetDeviceState(DeviceState::Updating);
    mUpdateResult = UpdateResult::Running;
    const KWRESULT triggered = mWorker.Trigger(RCPtr<LThreadWorker>(this),
                                               new LHolder<ThreadWorkerTask>(ThreadWorkerTask::RunUpdate), mDoneEvent,
                                               Thread::kPriorityNormal);
    if (Failed(triggered)) {
        // Nothing runs: nobody may wait for an update that never started.
        mUpdateResult = previousResult;
        // Takes back in turn what was set above: result, state and image, then the commitment. The
        // state change is posted again, so listeners that saw Updating also see it end.
        SetDeviceState(previousState);
        {
            std::lock_guard lock(mImageMutex);
            mUpdateImage = nullptr;
        }
        EndDeviceChange();
    }
    return triggered;
}

// Returns S_OK once the run is over, or at once if none is running, and E_FAIL when the time runs
// out first. A time of 0 makes it a poll. S_OK says nothing about success; GetUpdateResult tells
// that.
KWRESULT LUpdateEngineInterface::WaitForUpdate(std::uint32_t milliseconds)
{
    // The result is final before the worker's run has ended: the device
    // state and the completion notification follow it. The worker sets the
    // done event after it has cleared its busy flag.
    if (mUpdateResult.load() != UpdateResult::Running && !mWorker.IsBusy())
        return S_OK;
    return mDoneEvent->Wait(milliseconds) == kWaitObject0 ? S_OK : E_FAIL;
}

// Entry point of both workers; the task held in the parameter picks the operation. A null
// parameter or one of another type gives E_FAIL without touching the device.
KWRESULT LUpdateEngineInterface::DoWork(RCPtr<LRefCountedObject>* parameter)
{
    const auto* task = parameter != nullptr ? dynamic_cast<const LHolder<ThreadWorkerTask>*>(parameter->Get()) : nullptr;
    if (task == nullptr)
        return E_FAIL;
    switch (task->GetValue()) {
    case ThreadWorkerTask::EnterUpdateMode:
        return EnterUpdateMode();
    case ThreadWorkerTask::Rescan:
        return Rescan();
    case ThreadWorkerTask::RunUpdate: {
        // Stays E_FAIL if RunUpdate throws, so CompleteUpdateRun then announces a failure.
        // Catching here is what lets the completion and EndDeviceChange follow an exception too.
        KWRESULT result = E_FAIL;
        try {
            result = RunUpdate();
        } catch (const std::exception& error) {
            DebugLog::WriteLine(std::string("update: ") + error.what());
            // Only a general text is kept for the user; the exception's own message goes to the
            // debug log.
            SetUpdateProblem(UpdateProblem::Failed, "an unexpected error stopped it");
            mUpdateResult = UpdateResult::Failed;
            SetDeviceState(DeviceState::DeviceAccessFailure);
        } catch (...) {
            SetUpdateProblem(UpdateProblem::Failed, "an unexpected error stopped it");
            mUpdateResult = UpdateResult::Failed;
            SetDeviceState(DeviceState::DeviceAccessFailure);
        }
        CompleteUpdateRun(result);
        return result;
    }
    }
    return E_FAIL;
}

// Stands in for DoWork when a task is dropped unrun. Only RunUpdate needs it, since StartUpdate
// has already announced that run as Updating and Running; both are taken back here and the
// completion is posted as failed, so nobody is left waiting.
void LUpdateEngineInterface::SkipWork(RCPtr<LRefCountedObject>* parameter)
{
    const auto* task = parameter != nullptr ? dynamic_cast<const LHolder<ThreadWorkerTask>*>(parameter->Get()) : nullptr;
    if (task == nullptr || task->GetValue() != ThreadWorkerTask::RunUpdate)
        return;
    // The worker was stopped before the update began: nothing was sent, and
    // the device waits in its bootloader as StartUpdate found it.
    {
        std::lock_guard lock(mImageMutex);
        mUpdateImage = nullptr;
    }
    SetUpdateProblem(UpdateProblem::StoppedBeforeWriting);
    mUpdateResult = UpdateResult::Aborted;
    SetDeviceState(DeviceState::DeviceInUpdateMode);
    CompleteUpdateRun(E_ABORT);
}

void LUpdateEngineInterface::CompleteUpdateRun(KWRESULT result)
{
    // Called before the completion goes out and outside the lock, so the hook itself may call
    // SetNotificationsEnabled without a deadlock.
    if (mBeforeCompletionHook)
        mBeforeCompletionHook();
    // The one completion notification of this update, now or when the
    // notifications are turned on.
    {
        std::lock_guard lock(mCompletionMutex);
        if (mNotificationsEnabled)
            PostUpdateCompleted(Succeeded(result));
        else
            mWithheldCompletion = Succeeded(result) ? 1 : 0;
    }
    // Nothing more goes to the device. Ended from outside after a stop
    // from here on, the run's code is that of an update that did not end
    // well: even one that ended done is told only by the device's restart,
    // which the stop leaves unseen.
    EndDeviceChange(LUpdateProcessor::kExitUpdateFailed);
}

void LUpdateEngineInterface::OnStopRequest()
{
    // The flag is set before the abort, so code that reacts to the abort already finds the stop in
    // place and CheckFirmwareFile reads no further image.
    mStopped = true;
    AbortUpdate();
}

// Raises the abort and cancel flags first, so that running tasks can end early, and then waits for
// both workers. After it returns, neither of them is running a task on this object.
void LUpdateEngineInterface::Shutdown()
{
    mAbortRequested = true;
    CancelRescan();
    mProbeWorker.StopAndWait();
    mWorker.StopAndWait();
}

KWRESULT LUpdateEngineInterface::BeginRescan()
{
    // One rescan at a time: a second request during a probe is refused rather than queued.
    if (mProbeWorker.IsBusy())
        return E_FAIL;
    // Has to come before the trigger; cleared afterwards, it could erase a cancel meant for the
    // probe just started.
    mProbeCancelled = false;
    return mProbeWorker.Trigger(RCPtr<LThreadWorker>(this), new LHolder<ThreadWorkerTask>(ThreadWorkerTask::Rescan),
                                mRescanDoneEvent, Thread::kPriorityNormal);
}

// Returns false only while the rescan is still running after the wait; otherwise it fills in the
// worker's result. The second look at the busy flag catches a probe that ended just as the wait
// timed out, which then counts as finished.
bool LUpdateEngineInterface::WaitForRescan(std::uint32_t milliseconds, KWRESULT& result)
{
    // The threader clears its busy flag before it sets the done event.
    if (mProbeWorker.IsBusy() && mRescanDoneEvent->Wait(milliseconds) != kWaitObject0 && mProbeWorker.IsBusy())
        return false;
    result = mProbeWorker.GetResult();
    // A cancel that came after the end touches no later probe.
    mProbeCancelled = false;
    return true;
}

// Ignored while no rescan runs, because a flag left standing would end the next probe at its first
// wait for an answer. It only asks: the worker goes on until the probe notices, so WaitForRescan
// is still needed.
void LUpdateEngineInterface::CancelRescan()
{
    if (mProbeWorker.IsBusy())
        mProbeCancelled = true;
}

} // namespace KW
