#include "Panel/Engine/LUpdateProcessor.h"

#include "KWFramework/Application/ApplicationFolder.h"
#include "KWFramework/Application/ProcessExitCode.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/System/DebugLog.h"
#include "KWFramework/Utilities/Storage/Array.h"
#include "KWFramework/Utilities/Storage/FileNameText.h"
#include "Panel/Engine/DeviceDefinition.h"
#include "Panel/Engine/LUpdateEngine.h"
#include "Panel/Engine/LUpdateEngineInterface.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace KW {

namespace {

constexpr char16_t kAlwaysUpdate[] = u"-ALWAYS_UPDATE";
constexpr char16_t kReturnUpdateModeStatus[] = u"-RETURN_UPDATE_MODE_STATUS";
constexpr char16_t kSilentIfUpdateNotNeeded[] = u"-SILENT_IF_UPDATE_NOT_NEEDED";
constexpr char16_t kStartUpdateAutomatically[] = u"-START_UPDATE_AUTOMATICALLY";
constexpr char16_t kSilent[] = u"-SILENT";
constexpr char16_t kAbsoluteFirmwareFilePath[] = u"-ABSOLUTE_FIRMWARE_FILE_PATH=";
constexpr char16_t kFirmwareImageName[] = u"-FIRMWARE_IMAGE_NAME=";
constexpr char16_t kDefaultFirmwareFileName[] = u"UpdateImage.kfw";
constexpr char16_t kDeviceFamilyName[] = u"Vantor TORVEX";

// Built in one buffer: appending to a WideString measures the whole text
// each time, which makes many arguments cost their count squared.
WideString JoinArguments(const StringArray& arguments)
{
    std::u16string text;
    for (std::uint32_t i = 0; i < arguments.GetCount(); ++i) {
        if (i != 0)
            text += u' ';
        text += arguments.GetAt(i).GetView();
    }
    return WideString(std::u16string_view(text));
}

// The switches of this program besides those above, which the debug log
// reads: "-DEBUG_CONSOLE" alone or followed by ":" and a port.
constexpr char16_t kDebugConsole[] = u"-DEBUG_CONSOLE";
constexpr char16_t kDebugConsoleUdp[] = u"-DEBUG_CONSOLE:";

bool IsSwitchOfThisProgram(const WideString& argument)
{
    static constexpr const char16_t* kFlags[] = {kAlwaysUpdate, kReturnUpdateModeStatus, kSilentIfUpdateNotNeeded,
                                                 kStartUpdateAutomatically, kSilent, kDebugConsole};
    static constexpr const char16_t* kValueSwitches[] = {kAbsoluteFirmwareFilePath, kFirmwareImageName,
                                                         kDebugConsoleUdp};
    for (const char16_t* flag : kFlags) {
        if (argument.Compare(WideString(flag), CaseSensitivity::Insensitive) == 0)
            return true;
    }
    for (const char16_t* name : kValueSwitches) {
        const WideString wanted(name);
        if (argument.GetLength() >= wanted.GetLength()
            && argument.Mid(0, static_cast<std::int32_t>(wanted.GetLength()))
                    .Compare(wanted, CaseSensitivity::Insensitive) == 0)
            return true;
    }
    return false;
}

// Every argument that is no switch is ignored; each is named on standard
// error, as given, so that a mistyped switch does not go unnoticed.
void ReportIgnoredArguments(const StringArray& arguments)
{
    std::string text;
    for (std::uint32_t i = 0; i < arguments.GetCount(); ++i) {
        if (!IsSwitchOfThisProgram(arguments.GetAt(i)))
            text += "torvex-updater: ignored: " + FileNameText::ToNameBytes(arguments.GetAt(i))
                + " is not a switch of torvex-updater\n";
    }
    if (text.empty())
        return;
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

std::string VersionText(const VersionNumber& version)
{
    return std::to_string(version.GetMajor()) + "." + std::to_string(version.GetMinor()) + "." +
           std::to_string(version.GetBuild()) + "." + std::to_string(version.GetRevision());
}

} // namespace

LUpdateProcessor::LUpdateProcessor() : LUpdateProcessor(LUpdateEngine::Create()) {}

LUpdateProcessor::LUpdateProcessor(const RCPtr<LUpdateEngineInterface>& engine) : mEngine(engine)
{
    // On the signal thread: a probe ends at its next wait for an answer and
    // a running update at its next data packet. The engine outlives the
    // handler, which the destructor removes first. A stop that came before
    // the handler was there is passed on here.
    LUpdateEngineInterface* const target = mEngine.Get();
    if (target != nullptr) {
        mStopHandler = AddStopHandler([target] { target->OnStopRequest(); });
        if (IsStopRequested())
            target->OnStopRequest();
        target->SetImageRefusalReporter([this](const std::string& line) { OnImageRefused(line); });
    }
}

LUpdateProcessor::~LUpdateProcessor()
{
    if (mStopHandler != 0)
        RemoveStopHandler(mStopHandler);
    if (mEngine) {
        mEngine->SetImageRefusalReporter(nullptr);
        mEngine->Shutdown();
    }
}

WideString LUpdateProcessor::GetDeviceFamilyName()
{
    return WideString(kDeviceFamilyName);
}

bool LUpdateProcessor::FindSwitch(const StringArray& arguments, const char16_t* name, WideString& value)
{
    value.Clear();
    const WideString wanted(name);
    if (wanted.GetLength() < 2 || wanted.GetText()[0] != u'-')
        return false;
    const bool takesValue = wanted.GetText()[wanted.GetLength() - 1] == u'=';
    const std::int32_t nameLength = static_cast<std::int32_t>(wanted.GetLength());
    for (std::uint32_t i = 0; i < arguments.GetCount(); ++i) {
        const WideString& argument = arguments.GetAt(i);
        if (!takesValue) {
            if (argument.Compare(wanted, CaseSensitivity::Insensitive) == 0)
                return true;
            continue;
        }
        if (argument.GetLength() >= wanted.GetLength()
            && argument.Mid(0, nameLength).Compare(wanted, CaseSensitivity::Insensitive) == 0) {
            value = argument.Mid(nameLength);
            return true;
        }
    }
    return false;
}

bool LUpdateProcessor::HasSwitch(const char16_t* name) const
{
    WideString ignored;
    return FindSwitch(mArguments, name, ignored);
}

KWRESULT LUpdateProcessor::SetAllowDowngrade(bool allow)
{
    if (mAllowDowngrade == allow)
        return S_FALSE;
    mAllowDowngrade = allow;
    return S_OK;
}

KWRESULT LUpdateProcessor::Reinitialize()
{
    return Initialize(mArguments);
}

KWRESULT LUpdateProcessor::Initialize(const StringArray& arguments)
{
    if (!mArgumentsStored) {
        mArguments = arguments;
        mArgumentsStored = true;
        ReportIgnoredArguments(mArguments);
        if (HasSwitch(kAlwaysUpdate))
            mAllowDowngrade = true;
    }
    mSaysOutcomeAtOnce = HasSwitch(kSilent) && !HasSwitch(kReturnUpdateModeStatus);
    mHoldRefusals = mSaysOutcomeAtOnce;
    mHeldRefusal.clear();
    mNothingUpdatedReason.clear();
    mOutcomeLine.clear();
    struct HeldRefusal {
        LUpdateProcessor* processor;
        ~HeldRefusal() { processor->ReportHeldRefusal(); }
    } const heldRefusal{this};

    // The engine's result is cleared below (and a failed driver check sets
    // one of its own): what the last update came to is kept first.
    switch (mEngine->GetUpdateResult(false)) {
    case UpdateResult::Done:
        mLastUpdateDone = true;
        break;
    case UpdateResult::Failed:
    case UpdateResult::Aborted:
        mLastUpdateDone = false;
        break;
    default:
        break;
    }
    const KWRESULT initialized = mEngine->Initialize(JoinArguments(mArguments));
    if (Failed(initialized))
        KW_THROW_FAILED_RESULT(initialized, "KW::LUpdateProcessor::Initialize");
    mEngine->GetUpdateResult(true);

    if (mEngine->GetDeviceState() == DeviceState::DeviceAccessFailure) {
        // A check that could not be made says why, in every mode; one that
        // found the driver missing or too old is shown by the window.
        const std::string& problem = mEngine->GetDriverCheckProblem();
        const std::string reason = problem.empty()
            ? "the driver check failed: the device's driver package is missing or too old"
            : "the driver check could not be made: " + problem;
        if (!mSaysOutcomeAtOnce && !problem.empty())
            ReportLine(reason);
        if (!HasSwitch(kReturnUpdateModeStatus)) {
            ReportNothingUpdated(reason, true);
            return initialized;
        }
        SetProcessExitCode(1);
        return KW_E_QUIT;
    }

    SetFirmwareFileFromCommandLine();
    if (mEngine->GetDeviceState() == DeviceState::NoDeviceDefined)
        SetupDeviceDefinitions();
    if (mEngine->GetDeviceState() == DeviceState::NoDeviceFound && !IsStopRequested())
        mEngine->ScanForDevices();
    // A stop cuts the scan short: what it found tells nothing, and nothing
    // else is done. The application ends with 128 + the signal. A run that
    // "-START_UPDATE_AUTOMATICALLY" asked to update ends here too, before
    // any window is tried: its last line is the one "-SILENT" says.
    if (IsStopRequested()) {
        if (HasSwitch(kSilent) && !mUpdateStarted) {
            ReportStopped();
        } else if (UpdatesAutomatically() && !HasSwitch(kReturnUpdateModeStatus) && !mUpdateStarted) {
            ReportStopped();
            ReportLine(mOutcomeLine);
        }
        return KW_E_QUIT;
    }
    // The found device has named its prefix words: the image must hold a
    // region for it to be usable.
    if (mEngine->GetFirmwareFileState() == FirmwareFileState::FileFoundVersionKnown)
        mEngine->CheckFirmwareFile();

    if (HasSwitch(kReturnUpdateModeStatus)) {
        SetUpdateModeStatusExitCode();
        SettleOutcome();
        return KW_E_QUIT;
    }
    const KWRESULT applied = ApplyUpdateSwitches();
    return applied == S_OK ? initialized : applied;
}

void LUpdateProcessor::SetUpdateModeStatusExitCode()
{
    // Of several devices none is the one asked about: 0, as for state 4.
    if (mEngine->GetFoundDeviceCount() > 1)
        return;
    switch (mEngine->GetDeviceState()) {
    case DeviceState::NoDeviceFound:
    case DeviceState::DeviceAccessFailure:
        SetProcessExitCode(1);
        break;
    case DeviceState::DeviceInUpdateMode:
        SetProcessExitCode(mEngine->IsUpdateNeeded() ? 3 : 2);
        break;
    case DeviceState::DeviceInNormalMode:
        SetProcessExitCode(mEngine->IsUpdateNeeded() ? 5 : 4);
        break;
    default:
        break;
    }
}

// S_OK to go on to the window, KW_E_QUIT to quit. Under "-SILENT" the run
// ends with one outcome however a stop signal falls: one that comes before
// the request for update mode or the update is committed leaves the device
// untouched and ends the run with 128 + the signal; once either has gone
// out, the run ends as it would have without the signal.
KWRESULT LUpdateProcessor::ApplyUpdateSwitches()
{
    const bool silent = HasSwitch(kSilent);
    const DeviceState state = mEngine->GetDeviceState();
    // Several devices found: none is restarted or written unattended, also
    // once the window has chosen the first of them (TRY AGAIN runs this again).
    if (static_cast<std::int32_t>(state) <= static_cast<std::int32_t>(DeviceState::DeviceAccessFailure)
        || mEngine->GetFoundDeviceCount() > 1
        || mEngine->GetFirmwareFileState() != FirmwareFileState::FileFoundVersionKnown) {
        ReportNothingUpdated(NotReadyReason(), true);
        return S_OK;
    }

    const bool wanted = mEngine->IsUpdateNeeded() || mAllowDowngrade;
    const bool automatic = HasSwitch(kStartUpdateAutomatically);
    if (!wanted && silent && IsStopRequested()) {
        ReportStopped();
        return KW_E_QUIT;
    }
    if (!wanted && HasSwitch(kSilentIfUpdateNotNeeded)) {
        SettleOutcome();
        return KW_E_QUIT;
    }

    if (wanted) {
        if (!silent && !automatic)
            return S_OK;
        if (state == DeviceState::DeviceInNormalMode) {
            // The device restarts into its bootloader; a later run updates it.
            const KWRESULT requested = mEngine->RequestUpdateMode();
            const DeviceState after = mEngine->GetDeviceState();
            if (after == DeviceState::DeviceInUpdateMode) {
                if (!StartUpdateUnlessStopped())
                    ReportNotStarted();
            } else if (Succeeded(requested) && after == DeviceState::TransitioningToUpdateMode) {
                TellOutcome("the device was asked to restart into its bootloader; once it has "
                            "(-RETURN_UPDATE_MODE_STATUS then gives 3), run the same command again to write "
                            "the image");
            } else if (requested == E_ABORT) {
                // A stop came first: nothing was sent.
                ReportStopped();
            } else {
                ReportNothingUpdated(NotReadyReason("the request to restart into the bootloader could not be sent"));
            }
        } else if (!StartUpdateUnlessStopped()) {
            ReportNotStarted();
        }
    }
    if (!silent)
        return S_OK;

    mEngine->WaitForUpdate(kSilentWaitMs);
    WaitForDeviceAfterUpdate();
    SetExitCodeAfterWait();
    ReportUpdateOutcome();
    SettleOutcome();
    return KW_E_QUIT;
}

void LUpdateProcessor::ReportNotStarted()
{
    if (IsStopRequested())
        ReportStopped();
    else
        ReportNothingUpdated(NotReadyReason("the update could not be started"));
}

void LUpdateProcessor::ReportStopped()
{
    if (mSaysOutcomeAtOnce)
        SetProcessExitCode(128 + GetStopSignal());
    TellOutcome(std::string("nothing was updated: stopped by ") + GetStopSignalName());
}

void LUpdateProcessor::SettleOutcome()
{
    mOutcomeSettled = true;
    SettleExitCode(GetProcessExitCode());
}

void LUpdateProcessor::ReportUpdateOutcome()
{
    if (!mUpdateStarted || LastUpdateEndedDone())
        return;
    const std::string by = IsStopRequested() ? std::string(" by ") + GetStopSignalName() : std::string();
    const bool present = mEngine->IsSelectedDevicePresent();
    const LUpdateEngineInterface::UpdateProblem problem = mEngine->GetUpdateProblem();
    std::string line;
    switch (problem) {
    case LUpdateEngineInterface::UpdateProblem::StoppedBeforeWriting:
        line = "the update was stopped" + by + " before anything was written";
        break;
    case LUpdateEngineInterface::UpdateProblem::StoppedWhileWriting:
        line = "the update was stopped" + by + " before the image was written whole";
        break;
    case LUpdateEngineInterface::UpdateProblem::Failed:
        line = present ? "the update failed: " + mEngine->GetUpdateFailure()
                       : "the update failed: the device went away (" + mEngine->GetUpdateFailure() + ")";
        break;
    case LUpdateEngineInterface::UpdateProblem::None:
        line = "the update had not ended after " + std::to_string(kSilentWaitMs / 1000)
            + " s, so it is stopped at its next data packet";
        break;
    }
    const std::string command = "run the same command to write the image";
    if (!present)
        line += std::string(problem == LUpdateEngineInterface::UpdateProblem::Failed ? ";" : ", and the device went away:")
            + " connect it again, then " + command;
    else if (problem == LUpdateEngineInterface::UpdateProblem::StoppedBeforeWriting)
        line += "; the device waits in its bootloader: " + command;
    else
        line += "; the device waits in its bootloader: " + command + " again";
    TellOutcome(line);
}

bool LUpdateProcessor::UpdatesAutomatically() const
{
    return HasSwitch(kStartUpdateAutomatically);
}

void LUpdateProcessor::SetExitCodeAfterWait()
{
    // Only a finished, successful update counts as success: a failure, an
    // abort or an update still running after the wait is reported. In a run
    // that the command line asked to update, so is one after which the
    // device did not come back running the image; a person who started the
    // update by the button has seen that on the screen.
    if (!mUpdateStarted)
        return;
    const bool unattended = HasSwitch(kSilent) || HasSwitch(kStartUpdateAutomatically);
    if (!LastUpdateEndedDone() || (unattended && !DeviceRunsTheImage()))
        SetProcessExitCode(kExitUpdateFailed);
}

bool LUpdateProcessor::DeviceRunsTheImage()
{
    if (mResetOutcome == DeviceWait::ResetOutcome::Updated)
        return true;
    // A device that was not back within the wait may have been found since
    // (TRY AGAIN, a rescan) running the image: the success is known then.
    if (mResetOutcome == DeviceWait::ResetOutcome::NotBack &&
        mEngine->GetDeviceState() == DeviceState::DeviceInNormalMode && DeviceWait::DeviceHasFileVersion(*mEngine))
        mResetOutcome = DeviceWait::ResetOutcome::Updated;
    return mResetOutcome == DeviceWait::ResetOutcome::Updated;
}

DeviceWait::ResetOutcome LUpdateProcessor::WaitForDeviceReset(const DeviceWait::Services& services)
{
    const bool logged = DebugLog::GetInstance().IsRequested();
    if (logged)
        DebugLog::WriteLine("update: done; waiting for the device's restart");
    DeviceWait wait(*mEngine, services);
    wait.WaitForReset();
    const DeviceState state = mEngine->GetDeviceState();
    // A stop ends the wait before the device has had its time: what it
    // answered so far tells nothing.
    mResetWaitStopped = IsStopRequested() && state != DeviceState::DeviceInNormalMode;
    mResetOutcome = mResetWaitStopped ? DeviceWait::ResetOutcome::NotBack : wait.JudgeReset(state);
    if (logged)
        DebugLog::WriteLine("update: the device's restart ended with state " +
                            std::to_string(static_cast<std::int32_t>(state)) + ", outcome " +
                            std::to_string(static_cast<std::int32_t>(*mResetOutcome)));
    return *mResetOutcome;
}

void LUpdateProcessor::WaitForDeviceAfterUpdate()
{
    if (!mUpdateStarted || !LastUpdateEndedDone())
        return;
    if (!mResetOutcome)
        WaitForDeviceReset(mWaitServices);
    ReportResetOutcome();
}

void LUpdateProcessor::ReportResetOutcome()
{
    if (!mResetOutcome)
        return;
    const std::string written = "the image was written, but ";
    const std::string again = "; run the same command to write the image again";
    const std::string check = ": the success of the update is unknown; check it with -RETURN_UPDATE_MODE_STATUS "
                              "(4: the device runs firmware that needs no update)";
    switch (*mResetOutcome) {
    case DeviceWait::ResetOutcome::Updated:
        break;
    case DeviceWait::ResetOutcome::InBootloader:
        TellOutcome(written + "the device came back in its bootloader: its new firmware did not start" + again);
        break;
    case DeviceWait::ResetOutcome::OtherVersion: {
        VersionNumber device;
        VersionNumber file;
        const std::int32_t selected = mEngine->GetSelectedDeviceIndex();
        if (selected >= 0)
            mEngine->GetFoundDeviceVersion(static_cast<std::uint32_t>(selected), device);
        mEngine->GetFirmwareFileVersion(file);
        TellOutcome(written + "the device came back running firmware " + VersionText(device) + ", not the image's " +
                   VersionText(file) + ": the new firmware did not take; run the same command to update it again");
        break;
    }
    case DeviceWait::ResetOutcome::NotBack:
        if (mResetWaitStopped)
            TellOutcome(written + "the device had not come back when " + GetStopSignalName() +
                       " stopped the wait for it" + check);
        else
            TellOutcome(written + "the device did not come back within " +
                       std::to_string(DeviceWait::kResetWait.count() / 1000) + " s" + check);
        break;
    }
}

bool LUpdateProcessor::LastUpdateEndedDone()
{
    const UpdateResult result = mEngine->GetUpdateResult(false);
    return result == UpdateResult::Idle ? mLastUpdateDone : result == UpdateResult::Done;
}

bool LUpdateProcessor::StartUpdateUnlessStopped()
{
    if (IsStopRequested() || Failed(mEngine->StartUpdate()))
        return false;
    mUpdateStarted = true;
    mLastUpdateDone = false;
    mResetOutcome.reset();
    mResetWaitStopped = false;
    // StartUpdate clears the abort flag: a stop that came while it ran
    // would be lost.
    if (IsStopRequested())
        mEngine->AbortUpdate();
    return true;
}

void LUpdateProcessor::OnImageRefused(const std::string& line)
{
    if (mHoldRefusals) {
        mHeldRefusal = line;
        return;
    }
    ReportLine(line);
}

void LUpdateProcessor::ReportHeldRefusal()
{
    mHoldRefusals = false;
    const std::string held = std::exchange(mHeldRefusal, std::string());
    if (!held.empty() && mNothingUpdatedReason.find(held) == std::string::npos)
        OnImageRefused(held);
}

void LUpdateProcessor::ReportNothingUpdated(const std::string& reason, bool windowFollows)
{
    mNothingUpdatedReason = reason;
    if (mSaysOutcomeAtOnce)
        SetProcessExitCode(kExitNothingUpdated);
    TellOutcome("nothing was updated: " + reason, windowFollows);
}

void LUpdateProcessor::TellOutcome(const std::string& line, bool windowFollows)
{
    mOutcomeLine = line;
    if (!mSaysOutcomeAtOnce)
        return;
    if (windowFollows && mKeepLineForWindow)
        mLineForWindow = line;
    else
        ReportLine(line);
}

void LUpdateProcessor::SayLineKeptForWindow()
{
    mKeepLineForWindow = false;
    if (!mLineForWindow.empty())
        ReportLine(std::exchange(mLineForWindow, std::string()));
}

void LUpdateProcessor::ReportOutcomeWithoutWindow()
{
    // "-SILENT" has said its line at once, or kept it for this moment.
    if (mSaysOutcomeAtOnce) {
        SayLineKeptForWindow();
        return;
    }
    if (!UpdatesAutomatically())
        return;
    // An update that did not end done is told now; one that did, by the
    // wait for the device's restart.
    ReportUpdateOutcome();
    if (!mOutcomeLine.empty())
        ReportLine(mOutcomeLine);
}

void LUpdateProcessor::ReportLine(const std::string& text)
{
    const std::string line = "torvex-updater: " + text + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

std::string LUpdateProcessor::NotReadyReason(const std::string& otherwise) const
{
    if (const std::uint32_t found = mEngine->GetFoundDeviceCount(); found > 1)
        return "several devices were found (" + std::to_string(found)
            + "); connect only the one to update, then run the same command again";
    switch (mEngine->GetDeviceState()) {
    case DeviceState::NoDeviceDefined:
    case DeviceState::NoDeviceFound:
        return "no device was found";
    case DeviceState::DevicesAvailableNoneSelected:
        return "several devices were found; connect only the one to update, then run the same command again";
    case DeviceState::DeviceAccessFailure:
        if (otherwise.empty())
            return "the device cannot be updated";
        break;
    default:
        break;
    }
    switch (mEngine->GetFirmwareFileState()) {
    case FirmwareFileState::NoFileDefined:
        return "no firmware image was given";
    case FirmwareFileState::FileMissing:
    case FirmwareFileState::FileInvalid:
        return mEngine->GetFirmwareFileRefusal();
    case FirmwareFileState::FileFoundVersionKnown:
        break;
    }
    return otherwise.empty() ? std::string("the device is not ready") : otherwise;
}

KWRESULT LUpdateProcessor::SetChosenFirmwareFile(const WideString& path)
{
    if (path.IsEmpty())
        return E_INVALIDARG;
    mChosenFirmwareFile = path;
    return mEngine->SetFirmwareFile(path);
}

void LUpdateProcessor::SetFirmwareFileFromCommandLine()
{
    // The user's own choice outlasts the command line's.
    if (!mChosenFirmwareFile.IsEmpty()) {
        mEngine->SetFirmwareFile(mChosenFirmwareFile);
        return;
    }
    WideString path;
    if (!FindSwitch(mArguments, kAbsoluteFirmwareFilePath, path)) {
        WideString name;
        if (!FindSwitch(mArguments, kFirmwareImageName, name) || name.IsEmpty())
            name = kDefaultFirmwareFileName;
        path = GetApplicationFolder(0) + WideString(u"/") + name;
    }
    if (!path.IsEmpty())
        mEngine->SetFirmwareFile(path);
}

void LUpdateProcessor::SetupDeviceDefinitions()
{
    DeviceDefinition definition;
    definition.mNormalCapturePortName = GetDeviceFamilyName();
    definition.mBootloaderCapturePortName = GetDeviceFamilyName();
    definition.mNormalRenderPortName = GetDeviceFamilyName();
    definition.mBootloaderRenderPortName = GetDeviceFamilyName();
    Array<DeviceDefinition> definitions;
    definitions.Insert(0, definition);
    mEngine->SetDeviceDefinitions(definitions);
}

} // namespace KW
