#include "Panel/UI/LMainControl.h"

#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Application/ShellServices.h"
#include "KWFramework/Application/StopRequest.h"
#include "KWFramework/Application/Version.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LLook.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LLabel.h"
#include "KWFramework/Controls/LMainMenu.h"
#include "KWFramework/Controls/LProgressBar.h"
#include "KWFramework/Controls/LStatusBar.h"
#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/Renderer/RendererServices.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/System/DebugLog.h"
#include "Panel/Engine/LDeviceStateChangeNotificationData.h"
#include "Panel/Engine/LFirmwareFileStateChangeNotificationData.h"
#include "Panel/Engine/LFirmwareUpdateCompletedNotificationData.h"
#include "Panel/Engine/LFirmwareUpdateProgressNotificationData.h"
#include "Panel/Engine/LUpdateEngineInterface.h"
#include "Panel/Engine/LUpdateProcessor.h"
#include "Panel/Engine/UpdateEngineNotificationIds.h"
#include "Panel/UI/LApplication.h"
#include "Platform/System/Process.h"
#include "Platform/Window/MessageBox.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace KW {

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

// The wait for update mode: rounds of a pause and a rescan, bounded by the
// clock, as the wait for the device's reset (DeviceWait).
constexpr std::uint32_t kRoundMs = DeviceWait::kRoundMs;
constexpr std::uint32_t kUpdateModeRounds = 20;
constexpr Milliseconds kUpdateModeWait{10000};
constexpr std::uint32_t kBackgroundScanMs = 2000;
constexpr const char16_t* kUpdateModeBusyText = u"WAITING_FOR_DEVICE_TO_ENTER_UPDATE_MODE_CURSOR_TITLE";
constexpr const char16_t* kCloseRefusedText = u"CLOSE_REFUSED_WHILE_WRITING_FIRMWARE";
constexpr const char16_t* kCloseRefusedEnteringUpdateModeText = u"CLOSE_REFUSED_WHILE_DEVICE_ENTERS_UPDATE_MODE";
constexpr const char16_t* kCloseRefusedResettingText = u"CLOSE_REFUSED_WHILE_DEVICE_RESTARTS";
constexpr const char16_t* kCloseRefusedRescanningText = u"CLOSE_REFUSED_WHILE_LOOKING_FOR_DEVICE";
// UPDATE FIRMWARE takes no press this soon after it appeared: the second
// click of a double click whose first one showed it (a scan that found the
// device) would otherwise write the device unasked. SDL counts two clicks
// as a double click within the same time.
constexpr std::uint32_t kUpdateButtonHoldOffMs = 500;
constexpr const char16_t* kResetBusyText = u"Waiting for Device Reset To Complete...";

// Lines near 70 columns, broken at blanks so that a path or a command is
// whole on its line; only a word longer than a line is broken inside (after
// a '/' where it can be), as a message box breaks its text.
std::vector<std::string> BreakAtBlanks(const std::string& text)
{
    constexpr std::size_t kColumns = 70;
    return Platform::MessageBox::WrapLines(text, kColumns);
}

// The text of an id in a control's own string table; empty without one.
WideString StringOf(const LControl* control, const char16_t* id)
{
    WideString text;
    if (control != nullptr && control->GetStringTable())
        control->GetStringTable()->GetString(id, text);
    return text;
}

bool HasString(const LControl* control, const char16_t* id)
{
    WideString text;
    return control != nullptr && control->GetStringTable() && control->GetStringTable()->GetString(id, text);
}

// The application's table is the current app skin's; without an
// application object it is read from the control factory directly.
WideString ApplicationString(const char16_t* id)
{
    WideString text;
    RCPtr<LStringTable> table;
    if (LApplication* application = LApplication::GetCurrent())
        table = application->GetStringTable();
    else if (const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory())
        table = factory->GetCurrentStringTable();
    if (table)
        table->GetString(id, text);
    return text;
}

template <class T>
RCPtr<T> ChildAs(const LControl& parent, const char16_t* name)
{
    const RCPtr<LControl>& child = parent.GetChild(WideString(name));
    return RCPtr<T>(dynamic_cast<T*>(child.Get()));
}

template <class T>
void Show(const RCPtr<T>& control, bool visible)
{
    if (control)
        control->SetVisible(visible);
}

std::string Narrow(const WideString& text)
{
    return std::string(text.ToNarrow().GetText());
}

// The wait cursor, and the text in the status bar, for the life of the scope.
class BusyCursor {
public:
    explicit BusyCursor(const WideString& text)
    {
        if (LMainControl::GetWindowOperations().beginBusy)
            LMainControl::GetWindowOperations().beginBusy(text);
    }
    ~BusyCursor()
    {
        if (LMainControl::GetWindowOperations().endBusy)
            LMainControl::GetWindowOperations().endBusy();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

KWRESULT OpenWithBrowser(const WideString& address)
{
    return Platform::Process::OpenWebLink(Narrow(address)) == 0 ? S_OK : E_FAIL;
}

MainControlWindowOperations MakeDefaultOperations()
{
    MainControlWindowOperations operations;
    operations.openWebLink = &OpenWithBrowser;
    return operations;
}

} // namespace

#define KW_MAIN_CONTROL_MISSING(name) \
    KW_THROW_NULL_POINTER("LMainControl couldn't find " name, "KW::LMainControl::Initialize")

LMainControl::LMainControl(const RCPtr<LControl>& parent, const WideString& name) : LControl(parent, name) {}

LMainControl::~LMainControl() = default;

MainControlWindowOperations& LMainControl::GetWindowOperations()
{
    static MainControlWindowOperations operations = MakeDefaultOperations();
    return operations;
}

std::function<RCPtr<LUpdateProcessor>()>& LMainControl::GetProcessorSource()
{
    static std::function<RCPtr<LUpdateProcessor>()> source;
    return source;
}

RCPtr<LUpdateProcessor> LMainControl::FindUpdateProcessor()
{
    if (GetProcessorSource())
        return GetProcessorSource()();
    LApplication* application = LApplication::GetCurrent();
    return application ? application->GetUpdateProcessor() : RCPtr<LUpdateProcessor>();
}

WideString LMainControl::FillFormat(const WideString& format, const WideString& text)
{
    const std::u16string_view in = format.GetView();
    std::u16string out;
    bool filled = false;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == u'%' && i + 1 < in.size()) {
            if (in[i + 1] == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (in[i + 1] == u's' && !filled) {
                out.append(text.GetView());
                filled = true;
                ++i;
                continue;
            }
        }
        out += in[i];
    }
    return WideString(std::u16string_view(out));
}

bool LMainControl::IsOpenableWebLink(const WideString& address)
{
    const std::u16string_view text = address.GetView();
    auto startsWith = [&](std::u16string_view prefix) {
        if (text.size() <= prefix.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char16_t c = text[i];
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
            if (c != prefix[i])
                return false;
        }
        return true;
    };
    if (!startsWith(u"http://") && !startsWith(u"https://"))
        return false;
    // One address, nothing a program could read as an option or a second
    // word, and none of the characters an address never holds unescaped
    // (the quoting and redirection characters of a shell among them).
    for (char16_t c : text)
        if (c <= u' ' || c == 0x7F || std::u16string_view(u"\"<>\\^`{|}").find(c) != std::u16string_view::npos)
            return false;
    return true;
}

// --- Initialisation ------------------------------------------------------------

KWRESULT LMainControl::Initialize()
{
    const KWRESULT result = LControl::Initialize();
    if (Failed(result))
        return result;
    mNotificationHandler = new MainHandler(this);
    const RCPtr<LNotificationDistributor> center(GetMainNotificationQueue().Get());
    KW_THROW_IF_FAILED(mNotificationHandler->RegisterForNotification(&LMainControl::OnDeviceStateChangeNotification,
                                                                     center, kNidDeviceStateChange),
                       "KW::LMainControl::Initialize");
    KW_THROW_IF_FAILED(mNotificationHandler->RegisterForNotification(
                           &LMainControl::OnFirmwareFileStateChangeNotification, center, kNidFirmwareFileStateChange),
                       "KW::LMainControl::Initialize");
    KW_THROW_IF_FAILED(mNotificationHandler->RegisterForNotification(
                           &LMainControl::OnFoundDeviceListChangeNotification, center, kNidFoundDeviceListChange),
                       "KW::LMainControl::Initialize");
    KW_THROW_IF_FAILED(mNotificationHandler->RegisterForNotification(
                           &LMainControl::OnFirmwareUpdateProgressNotification, center, kNidFirmwareUpdateProgress),
                       "KW::LMainControl::Initialize");
    KW_THROW_IF_FAILED(mNotificationHandler->RegisterForNotification(
                           &LMainControl::OnFirmwareUpdateCompletedNotification, center, kNidFirmwareUpdateCompleted),
                       "KW::LMainControl::Initialize");

    auto bindButton = [this](RCPtr<LButton>& member, const char16_t* name, MainHandler::MemberFunction function) {
        member = ChildAs<LButton>(*this, name);
        if (member)
            KW_THROW_IF_FAILED(mNotificationHandler->RegisterForNotification(
                                   function, RCPtr<LNotificationDistributor>(member.Get()), u"NID_LEFT_CLICK"),
                               "KW::LMainControl::Initialize");
    };
    bindButton(mButtonExit, u"buttonExit", &LMainControl::OnExitClick);
    if (!mButtonExit)
        KW_MAIN_CONTROL_MISSING("buttonExit");
    bindButton(mButtonUpdateFirmware, u"buttonUpdateFirmware", &LMainControl::OnUpdateFirmwareClick);
    if (!mButtonUpdateFirmware)
        KW_MAIN_CONTROL_MISSING("buttonUpdateFirmware");
    mButtonUpdateFirmware->SetPressHoldOff(kUpdateButtonHoldOffMs);
    bindButton(mButtonReinitialize, u"buttonReinitialize", &LMainControl::OnReinitializeClick);
    if (!mButtonReinitialize)
        KW_MAIN_CONTROL_MISSING("buttonReinitialize");
    bindButton(mButtonScanForDevice, u"buttonScanForDevice", &LMainControl::OnScanForDeviceClick);
    bindButton(mButtonManualDeviceReady, u"buttonManualDeviceReadyForUpdateButton",
               &LMainControl::OnManualDeviceReadyForUpdateClick);
    // DEVICE IS READY starts the update too, and stands where UPDATE
    // FIRMWARE stood, taking its focus as it hides: it follows the same
    // rule, and shows no focus during the wait, which takes no key.
    if (mButtonManualDeviceReady)
        mButtonManualDeviceReady->SetPressHoldOff(kUpdateButtonHoldOffMs);
    bindButton(mButtonManualDeviceHasUpdatedRescan, u"buttonManualDeviceHasUpdatedRescanButton",
               &LMainControl::OnManualDeviceHasUpdatedRescanClick);
    bindButton(mButtonSelectFirmwareFile, u"buttonSelectFirmwareFile", &LMainControl::OnSelectFirmwareFileClick);
    bindButton(mButtonAbort, u"buttonAbort", &LMainControl::OnAbortClick);
    bindButton(mButtonWebLink, u"buttonWebLink", &LMainControl::OnWebLinkClick);

    if (!(mLabelDeviceInformation = ChildAs<LLabel>(*this, u"labelDeviceInformation")))
        KW_MAIN_CONTROL_MISSING("labelDeviceInformation");
    if (!(mLabelFirmwareFileInformation = ChildAs<LLabel>(*this, u"labelFirmwareFileInformation")))
        KW_MAIN_CONTROL_MISSING("labelFirmwareFileInformation");
    if (!(mLabelUpdateProcessInformation = ChildAs<LLabel>(*this, u"labelUpdateProcessInformation")))
        KW_MAIN_CONTROL_MISSING("labelUpdateProcessInformation");
    if (!(mLabelFileFirmwareVersion = ChildAs<LLabel>(*this, u"labelFileFirmwareVersion")))
        KW_MAIN_CONTROL_MISSING("labelFileFirmwareVersion");
    if (!(mLabelDeviceFirmwareVersion = ChildAs<LLabel>(*this, u"labelDeviceFirmwareVersion")))
        KW_MAIN_CONTROL_MISSING("labelDeviceFirmwareVersion");
    if (!(mLabelDeviceCannotUpdateError = ChildAs<LLabel>(*this, u"labelDeviceCannotUpdateError")))
        KW_MAIN_CONTROL_MISSING("labelDeviceCannotUpdateError");
    if (!(mProgressBar = ChildAs<LProgressBar>(*this, u"progressBar")))
        KW_MAIN_CONTROL_MISSING("progressBar");
    mControlTransitioningToUpdateMode = GetChild(u"controlTransitioningToUpdateMode");
    mLabelDeviceNotFound = GetChild(u"labelDeviceNotFound");
    mStatusBar = ChildAs<LStatusBar>(*this, u"statusBar");

    const RCPtr<LLabel> versionLabel = ChildAs<LLabel>(*this, u"updaterVersionLabel");
    if (!versionLabel)
        KW_MAIN_CONTROL_MISSING("updaterVersionLabel");
    versionLabel->SetText(FillFormat(StringOf(versionLabel.Get(), u"LABEL"), Version().GetProductVersion()));

    mTransitioningText = StringOf(mLabelUpdateProcessInformation.Get(), u"LABEL_UPDATE_TRANSITIONING_TO_UPDATE_MODE");

    if (const RCPtr<LMainMenu> menu = ChildAs<LMainMenu>(*this, u"mainMenu"))
        menu->SetMenuItemUpdater(GetMenuItemUpdater());

    mUpdateProcessor = FindUpdateProcessor();
    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    mNoScanButton = !mButtonScanForDevice;
    // Notifications go on before the starting picture is read: an update
    // that ends in between is then shown ended (a repeated picture is
    // harmless). An update that ended before, with no window to tell, has
    // its completion posted now; like any other it is followed by the wait
    // for the device's reset, and until then the device is told resetting.
    if (engine)
        engine->SetNotificationsEnabled(true);
    if (engine && engine->GetUpdateResult(false) == UpdateResult::Done &&
        engine->GetDeviceState() == DeviceState::Updating)
        mUpdateStarted = true;
    if (engine)
        UpdateUI(static_cast<std::int32_t>(engine->GetUpdateResult(false)),
                 static_cast<std::int32_t>(engine->GetDeviceState()),
                 static_cast<std::int32_t>(engine->GetFirmwareFileState()));
    // Several devices found by the first scan: the first is the one shown
    // and updated, as when a later scan finds them (its state change follows).
    if (engine && engine->GetDeviceState() == DeviceState::DevicesAvailableNoneSelected)
        engine->SelectDevice(0);
    return result;
}

void LMainControl::ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification)
{
    if (!MainHandler::HandleAtLevel(mNotificationHandler, IsCreated(), distributor, notification))
        LControl::ReceiveNotification(distributor, notification);
}

KWRESULT LMainControl::RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id)
{
    MainHandler::RemoveBindingAtLevel(mNotificationHandler, distributor, id);
    return LControl::RemoveRegistration(distributor, id);
}

void LMainControl::ProcessRootWindowAquired()
{
    LControl::ProcessRootWindowAquired();
    const RCPtr<LRootWindow>& root = GetRootWindow();
    if (!root)
        ThrowRuntimeError("Runtime Error : No Root Window! : " KW_WHERE("KW::LMainControl::ProcessRootWindowAquired"));
    // The window comes to the front: topmost for a moment, cleared by the
    // first idle pass at least 10 ms later, so the first frame is not held
    // back by the wait.
    if (IWindowOSServices* services = root->GetServices(); services && !mTopMostPending) {
        services->SetTopMost(true);
        mTopMostPending = true;
        mTopMostUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
        AcquireIdle();
    }
    if (!mNotificationHandler)
        return;
    const RCPtr<LNotificationDistributor> distributor(root.Get());
    mNotificationHandler->RegisterForNotification(&LMainControl::OnSelectFirmwareFileClick, distributor,
                                                  u"NID_MENU_FILE_SELECT");
    mNotificationHandler->RegisterForNotification(&LMainControl::OnExitClick, distributor, u"NID_MENU_FILE_EXIT_REQ");
    mNotificationHandler->RegisterForNotification(&LMainControl::OnAllowDowngradeMenu, distributor,
                                                  u"NID_MENU_OPTIONS_ALLOW_DOWNGRADE");
}

bool LMainControl::CanClose()
{
    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    return !engine || engine->GetDeviceState() != DeviceState::Updating;
}

void LMainControl::TellCloseRefused()
{
    if (CanClose())
        return;
    mCloseRefused = true;
    Refresh();
}

void LMainControl::TellInputRefusedDuringWait()
{
    if (mWaitKind == WaitKind::None || mWaitRefusalTold)
        return;
    mWaitRefusalTold = true;
    ShowStatusDetail();
    LogRefresh(mShownCodes[0], mShownCodes[1], mShownCodes[2]);
}

RCPtr<LUpdateEngineInterface> LMainControl::GetEngine() const
{
    return mUpdateProcessor ? mUpdateProcessor->GetEngine() : RCPtr<LUpdateEngineInterface>();
}

// --- State presentation -----------------------------------------------------------

bool LMainControl::IsUpdateWanted() const
{
    if (mUpdateProcessor && mUpdateProcessor->GetAllowDowngrade())
        return true;
    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    return engine && engine->IsUpdateNeeded();
}

bool LMainControl::DeviceHasFileVersion() const
{
    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    return engine && DeviceWait::DeviceHasFileVersion(*engine);
}

void LMainControl::UpdateDeviceLabel(DeviceState deviceState)
{
    const char16_t* id = nullptr;
    switch (deviceState) {
    case DeviceState::NoDeviceDefined:
        id = u"LABEL_NO_DEVICE_DEFINED";
        break;
    case DeviceState::NoDriverInstalled:
        id = u"LABEL_NO_DRIVER_INSTALLED";
        break;
    case DeviceState::NoDeviceFound:
        id = u"LABEL_NO_DEVICE_FOUND";
        break;
    case DeviceState::Scanning:
        id = u"LABEL_SCANNING_FOR_DEVICE";
        break;
    case DeviceState::DevicesAvailableNoneSelected:
        id = u"LABEL_DEVICES_AVAILABLE_NONE_SELECTED";
        break;
    case DeviceState::DeviceInNormalMode:
        id = u"LABEL_DEVICE_NOT_IN_UPDATE_MODE";
        break;
    case DeviceState::DeviceInUpdateMode:
        id = u"LABEL_DEVICE_IN_UPDATE_MODE";
        break;
    default:
        break;
    }
    mLabelDeviceInformation->SetText(id ? StringOf(mLabelDeviceInformation.Get(), id)
                                        : WideString(mLabelDeviceInformation->GetText()));
}

void LMainControl::UpdateFileLabel(FirmwareFileState fileState)
{
    const char16_t* id = nullptr;
    switch (fileState) {
    case FirmwareFileState::NoFileDefined:
        id = u"LABEL_NO_FILE_DEFINED";
        break;
    case FirmwareFileState::FileMissing:
    case FirmwareFileState::FileInvalid:
        id = u"LABEL_FIRMARE_FILE_INVALID";
        break;
    case FirmwareFileState::FileFoundVersionKnown:
        id = u"LABEL_FIRMARE_FILE_FOUND_VERSION_KNOWN";
        break;
    }
    mLabelFirmwareFileInformation->SetText(id ? StringOf(mLabelFirmwareFileInformation.Get(), id)
                                              : WideString(mLabelFirmwareFileInformation->GetText()));
}

void LMainControl::UpdateProcessLabel(UpdateResult updateResult, DeviceState deviceState)
{
    const LLabel* label = mLabelUpdateProcessInformation.Get();
    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    const bool needed = engine && engine->IsUpdateNeeded();
    WideString text = label->GetText();
    switch (updateResult) {
    case UpdateResult::Idle:
        if (deviceState == DeviceState::TransitioningToUpdateMode)
            text = mTransitioningText;
        else if (deviceState == DeviceState::DeviceInUpdateMode || needed)
            text = StringOf(label, u"LABEL_READY_FOR_UPDATE");
        else
            text = StringOf(label, u"LABEL_READY_FOR_DOWNGRADE_UPDATE");
        break;
    case UpdateResult::Running:
        text = StringOf(label, u"LABEL_UPDATE_IN_PROGRESS");
        break;
    case UpdateResult::Aborted:
        text = StringOf(label, u"LABEL_UPDATE_ABORTED");
        break;
    case UpdateResult::Done:
        if (mUpdateStarted && deviceState != DeviceState::DeviceInNormalMode) {
            text = StringOf(label, HasString(label, u"LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE")
                                       ? u"LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE"
                                       : u"LABEL_UPDATE_IN_PROGRESS");
            break;
        }
        // As the command line judges it: back in its bootloader after the
        // wait, the device answers, but its new firmware did not start.
        switch (engine ? DeviceWait(*engine).JudgeReset(deviceState) : DeviceWait::ResetOutcome::NotBack) {
        case DeviceWait::ResetOutcome::Updated:
            text = StringOf(label, u"LABEL_UPDATE_SUCCEEDED");
            break;
        case DeviceWait::ResetOutcome::OtherVersion:
        case DeviceWait::ResetOutcome::InBootloader:
            text = StringOf(label, u"LABEL_UPDATE_SENT_BUT_NOT_SUCCESSFUL");
            break;
        case DeviceWait::ResetOutcome::NotBack:
            text = StringOf(label, u"LABEL_UPDATE_SUCESS_UNKNOWN");
            break;
        }
        break;
    default:
        break;
    }
    mLabelUpdateProcessInformation->SetText(text);
}

void LMainControl::UpdateDeviceVersionLabel()
{
    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    WideString version;
    if (engine && Succeeded(engine->GetDeviceVersionText(version)))
        mLabelDeviceFirmwareVersion->SetText(FillFormat(StringOf(mLabelDeviceFirmwareVersion.Get(), u"LABEL"), version));
}

void LMainControl::UpdateFileVersionLabel()
{
    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    WideString version;
    if (engine && Succeeded(engine->GetFirmwareFileVersionText(version)))
        mLabelFileFirmwareVersion->SetText(FillFormat(StringOf(mLabelFileFirmwareVersion.Get(), u"LABEL"), version));
}

void LMainControl::UpdateCannotUpdateLabel(bool updateWanted)
{
    const LLabel* label = mLabelDeviceCannotUpdateError.Get();
    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    CannotUpdateReason reason = CannotUpdateReason::NoReason;
    if (engine)
        engine->GetCannotUpdateReason(reason);
    const char16_t* id = nullptr;
    // Why the driver check failed holds whether an update is wanted or not:
    // a driver missing or too old, or a check that could not be made.
    if (reason == CannotUpdateReason::DriverTooOld) {
        id = u"LABEL_DRIVER_IS_TOO_OLD";
    } else if (reason == CannotUpdateReason::FileAccessFailure) {
        id = u"LABEL_CANNOT_UPDATE_FILE_ACCESS_FAILURE";
    } else if (!updateWanted) {
        id = u"LABEL_UPDATE_NOT_NEEDED";
    } else {
        switch (reason) {
        case CannotUpdateReason::NoReason:
            id = u"LABEL_DEVICE_CANNOT_BE_UPDATED_NO_REASON";
            break;
        case CannotUpdateReason::SystemFailure:
            id = u"LABEL_CANNOT_UPDATE_SYSTEM_FAILURE";
            break;
        case CannotUpdateReason::FileAccessFailure:
            id = u"LABEL_CANNOT_UPDATE_FILE_ACCESS_FAILURE";
            break;
        case CannotUpdateReason::DeviceAccessFailure:
            id = u"LABEL_DEVICE_DEVICE_ACCESS_FAILURE";
            break;
        default:
            break;
        }
    }
    mLabelDeviceCannotUpdateError->SetText(id ? StringOf(label, id) : WideString(label->GetText()));
}

bool LMainControl::IsHeldByDriverCheck() const
{
    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    CannotUpdateReason reason = CannotUpdateReason::NoReason;
    if (!engine || Failed(engine->GetCannotUpdateReason(reason)))
        return false;
    // A found device is never refused for these two: only the check is.
    return reason == CannotUpdateReason::DriverTooOld || reason == CannotUpdateReason::FileAccessFailure;
}

void LMainControl::Refresh()
{
    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    if (!engine)
        return;
    UpdateUI(static_cast<std::int32_t>(engine->GetUpdateResult(false)),
             static_cast<std::int32_t>(engine->GetDeviceState()),
             static_cast<std::int32_t>(engine->GetFirmwareFileState()));
}

void LMainControl::UpdateUI(std::int32_t updateResult, std::int32_t deviceState, std::int32_t fileState)
{
    if (!mLabelDeviceInformation)
        return;
    const auto result = static_cast<UpdateResult>(updateResult);
    const auto device = static_cast<DeviceState>(deviceState);
    const auto file = static_cast<FirmwareFileState>(fileState);
    // The write has ended: a close is granted again, and nothing more is
    // said of the one refused.
    if (result == UpdateResult::Failed || result == UpdateResult::Aborted || result == UpdateResult::Done)
        mCloseRefused = false;
    const bool fileUsable = file == FirmwareFileState::FileFoundVersionKnown;
    const bool wanted = IsUpdateWanted();
    UpdateDeviceLabel(device);
    UpdateFileLabel(file);
    UpdateProcessLabel(result, device);
    UpdateDeviceVersionLabel();
    UpdateFileVersionLabel();
    UpdateCannotUpdateLabel(wanted);
    Show(mButtonSelectFirmwareFile, !fileUsable);

    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    bool deviceVersionShown = false;
    if (engine) {
        WideString version;
        engine->GetDeviceVersionText(version);
        deviceVersionShown = !version.IsEmpty() && engine->GetDeviceState() == DeviceState::DeviceInNormalMode &&
                             engine->GetFirmwareFileState() == FirmwareFileState::FileFoundVersionKnown;
    }
    const bool noDeviceYet = device <= DeviceState::DevicesAvailableNoneSelected;
    const bool deviceReady = device == DeviceState::DeviceInNormalMode || device == DeviceState::DeviceInUpdateMode;
    const bool switching = device == DeviceState::TransitioningToUpdateMode;
    const bool updateOffered = fileUsable && wanted && deviceReady;
    const bool cannotUpdateShown = device == DeviceState::DeviceAccessFailure ||
                                   (device > DeviceState::DeviceAccessFailure && fileUsable && !wanted);
    // A device that is there without a usable image is told about the
    // image: a device in its bootloader as well as one in normal mode.
    const bool fileWordsShown = (noDeviceYet || deviceReady) && !fileUsable;
    const bool deviceWordsShown = !fileWordsShown && device != DeviceState::DeviceAccessFailure &&
                                  (noDeviceYet || !fileUsable || wanted);
    const bool tryAgainAfterDone =
        !mUpdateStarted && (device != DeviceState::DeviceInNormalMode || !DeviceHasFileVersion());
    const bool imageReadable = file == FirmwareFileState::FileInvalid || fileUsable;
    // A failed driver check leaves no image set; its words come with TRY
    // AGAIN, which makes the check again.
    const bool driverCheckFailed = IsHeldByDriverCheck();
    const RCPtr<LProgressBar> indicator(dynamic_cast<LProgressBar*>(mControlTransitioningToUpdateMode.Get()));

    switch (result) {
    case UpdateResult::Idle: {
        Show(mLabelFirmwareFileInformation, fileWordsShown);
        bool showDeviceWords = deviceWordsShown;
        bool showCannotUpdate = cannotUpdateShown;
        Show(mLabelFileFirmwareVersion, fileUsable && device != DeviceState::NoDriverInstalled);
        Show(mLabelDeviceFirmwareVersion, deviceVersionShown);
        Show(mProgressBar, device == DeviceState::Updating);
        Show(mButtonUpdateFirmware, updateOffered);
        Show(mLabelUpdateProcessInformation, updateOffered || switching || device == DeviceState::Updating);
        Show(mButtonReinitialize, device == DeviceState::DeviceAccessFailure && (imageReadable || driverCheckFailed));
        Show(mButtonScanForDevice, !mNoScanButton && fileUsable &&
                                       (device == DeviceState::NoDeviceFound ||
                                        device == DeviceState::DevicesAvailableNoneSelected));
        Show(mButtonManualDeviceReady, switching);
        Show(mButtonManualDeviceHasUpdatedRescan, false);
        Show(mLabelDeviceNotFound, device == DeviceState::NoDeviceFound && imageReadable);
        Show(mButtonExit, !switching);
        Show(mButtonAbort, true);
        Show(mButtonWebLink, device == DeviceState::NoDriverInstalled);
        HoldIndicatorIdle(indicator && switching);
        if (mControlTransitioningToUpdateMode && switching) {
            showDeviceWords = false;
            showCannotUpdate = false;
        }
        Show(mLabelDeviceInformation, showDeviceWords);
        Show(mLabelDeviceCannotUpdateError, showCannotUpdate);
        Show(mControlTransitioningToUpdateMode, switching);
        // Switching without a wait of this screen (an update started from
        // the command line asked for update mode): the next idle pass waits.
        if (switching && !mInDeviceWait && !mUpdateModeWaitPending) {
            mUpdateModeWaitPending = true;
            AcquireIdle();
        }
        break;
    }
    case UpdateResult::Running:
    case UpdateResult::Failed:
    case UpdateResult::Aborted:
    case UpdateResult::Done: {
        const bool running = result == UpdateResult::Running;
        const bool failed = result == UpdateResult::Failed;
        const bool done = result == UpdateResult::Done;
        Show(mLabelFirmwareFileInformation, failed);
        Show(mLabelDeviceInformation, false);
        Show(mLabelFileFirmwareVersion, true);
        Show(mLabelDeviceFirmwareVersion, deviceVersionShown);
        Show(mProgressBar, running);
        Show(mButtonUpdateFirmware, false);
        Show(mLabelUpdateProcessInformation, !failed);
        Show(mLabelDeviceCannotUpdateError, failed);
        Show(mButtonReinitialize, failed || result == UpdateResult::Aborted || (done && tryAgainAfterDone));
        Show(mButtonScanForDevice, false);
        Show(mButtonManualDeviceReady, false);
        Show(mButtonManualDeviceHasUpdatedRescan, done && device != DeviceState::DeviceInNormalMode);
        HoldIndicatorIdle(false);
        Show(mControlTransitioningToUpdateMode, false);
        Show(mLabelDeviceNotFound, false);
        Show(mButtonExit, !running);
        Show(mButtonAbort, running);
        break;
    }
    default:
        break;
    }
    ShowStatusDetail();
    mShownCodes[0] = updateResult;
    mShownCodes[1] = deviceState;
    mShownCodes[2] = fileState;
    LogRefresh(updateResult, deviceState, fileState);
}

std::string LMainControl::SeveralDevicesText(const LUpdateEngineInterface& engine)
{
    const std::uint32_t found = engine.GetFoundDeviceCount();
    const std::int32_t selected = engine.GetSelectedDeviceIndex();
    if (found < 2 || selected < 0)
        return {};
    WideString connection;
    WideString portName;
    engine.GetFoundDeviceConnection(static_cast<std::uint32_t>(selected), connection, portName);
    std::string which = selected == 0 ? "the first" : "number " + std::to_string(selected + 1);
    if (!connection.IsEmpty())
        which += ", the one connected at " + Narrow(connection) + ",";
    else if (!portName.IsEmpty())
        which += ", the one on the ports \"" + Narrow(portName) + "\",";
    return std::to_string(found) + " devices were found. Only " + which
        + " is updated. To update another, connect only that one and start the updater again.";
}

void LMainControl::ShowStatusDetail()
{
    // The screen's words are those of a file access error, or of an image
    // that is missing or invalid; the reason, on standard error too, is what
    // a user started from a menu needs: which file, and why. While a wait
    // for the device has refused a close, the bar says why, and nothing of
    // the engine is read: its rescan may run.
    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    std::string reason;
    if (mWaitRefusalTold) {
        const char16_t* id = mWaitKind == WaitKind::UpdateMode ? kCloseRefusedEnteringUpdateModeText
                             : mWaitKind == WaitKind::Reset    ? kCloseRefusedResettingText
                                                               : kCloseRefusedRescanningText;
        reason = Narrow(ApplicationString(id));
    } else if (engine && IsHeldByDriverCheck()) {
        if (!engine->GetDriverCheckProblem().empty())
            reason = "The driver check could not be made: " + engine->GetDriverCheckProblem();
    } else if (engine && mLabelFirmwareFileInformation->IsShowing(false)) {
        // "the firmware image "<path>" is missing", as a sentence of its own.
        reason = engine->GetFirmwareFileRefusal();
        if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z')
            reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
    } else if (mCloseRefused) {
        reason = Narrow(ApplicationString(kCloseRefusedText));
    } else if (engine) {
        // The found devices are read only outside the waits, whose rescans
        // change them on the engine's probe thread; which of them is
        // updated does not change meanwhile.
        if (!mInDeviceWait)
            mSeveralDevicesText = SeveralDevicesText(*engine);
        reason = mSeveralDevicesText;
    }
    WideString detail;
    if (!reason.empty()) {
        std::string lines;
        for (const std::string& line : BreakAtBlanks(reason))
            lines += (lines.empty() ? "" : "\n") + line;
        detail = NarrowString(lines.c_str()).ToWide();
    }
    const WideString shownBefore = mStatusShown;
    const bool hadDetail = !mStatusDetail.IsEmpty();
    mStatusDetail = detail;
    // Placed again on every refresh while the detail is kept: the words
    // and what stands around them change with the state, and a layout of
    // the bar's own (a new skin, another scale) puts it back in its strip.
    if (hadDetail || !detail.IsEmpty())
        PlaceStatusBar();
    else
        mStatusShown = detail;
    const bool changed = mStatusShown != shownBefore;
    if (!changed && mStatusDetailGiven)
        return;
    if (changed && DebugLog::GetInstance().IsConsoleOpen()) {
        std::string logged;
        for (const char c : Narrow(mStatusShown))
            logged += c == '\n' ? std::string("\\n") : std::string(1, c);
        DebugLog::WriteLine("screen: status bar keeps \"" + logged + "\"");
    }
    const auto& give = GetWindowOperations().setOwnStatusText;
    const bool given = !give || Succeeded(give(mStatusShown));
    // The starting picture is drawn before the window holds this screen,
    // and so the status bar: idle passes give the detail once it does.
    if (given != mStatusDetailGiven) {
        if (given)
            ReleaseIdle();
        else
            AcquireIdle();
    }
    mStatusDetailGiven = given;
}

namespace {

// The height of a label's text laid out at its width, from the label's top;
// its whole height while nothing can measure the text.
double TextBottomOf(const LControl& label)
{
    const RectT<double>& bounds = label.GetBounds();
    const std::int32_t active = label.GetActiveLookIndex();
    const LLook* look = active >= 0 ? label.GetLook(active).Get() : nullptr;
    if (look == nullptr || look->GetTextSettings() == nullptr || !look->GetTextLayout() || !GetMeasurementRenderer())
        return bounds.height;
    const RectT<float> box = look->GetTextRect(static_cast<float>(bounds.width), static_cast<float>(bounds.height));
    const int width = static_cast<int>(std::round(box.width));
    return std::ceil(static_cast<double>(box.y) + look->GetTextLayout()->GetTextHeight(width));
}

// The lines of a text, split at its line feeds.
std::vector<WideString> LinesOf(const WideString& text)
{
    std::vector<WideString> lines;
    std::int32_t start = 0;
    const std::int32_t length = static_cast<std::int32_t>(text.GetLength());
    for (std::int32_t i = 0; i <= length; ++i)
        if (i == length || text.GetText()[i] == u'\n') {
            lines.push_back(text.Mid(start, i - start));
            start = i + 1;
        }
    return lines;
}

} // namespace

void LMainControl::PlaceStatusBar()
{
    // Everything moved for the last detail goes back to the description's
    // place first: the new places are worked out from there.
    for (auto it = mMovedForDetail.rbegin(); it != mMovedForDetail.rend(); ++it)
        it->second.Apply(*it->first);
    mMovedForDetail.clear();
    mStatusShown = mStatusDetail;
    if (!mStatusBar || mStatusDetail.IsEmpty())
        return;
    const RCPtr<LControl> label = mStatusBar->GetChild(u"label1");
    const double scale = GetScaleFactor();
    const double gap = std::round(8.0 * scale);
    const RectT<double>& screen = GetBounds();

    // The words: the information labels shown, and where their text ends.
    std::vector<LControl*> words;
    for (const RCPtr<LLabel>* each : {&mLabelDeviceInformation, &mLabelFirmwareFileInformation,
                                      &mLabelUpdateProcessInformation, &mLabelDeviceCannotUpdateError})
        if (*each && (*each)->IsShowing(false))
            words.push_back(each->Get());
    const RectT<double>& barPlace = mStatusBar->GetBounds();
    double wordsTop = screen.height, textBottom = 0.0;
    double left = barPlace.x, right = screen.width - barPlace.x;
    if (!words.empty()) {
        left = screen.width;
        right = 0.0;
    }
    for (LControl* each : words) {
        const RectT<double>& r = each->GetBounds();
        wordsTop = std::min(wordsTop, r.y);
        textBottom = std::max(textBottom, r.y + TextBottomOf(*each));
        left = std::min(left, r.x);
        right = std::max(right, r.x + r.width);
    }
    // What stands above the words bounds how far they may rise: the
    // controls shown there, and the highest place the description gives a
    // label (above it the background draws the title). What stands below
    // them (the button row) bounds the bar. Without words, the upper half
    // of the screen is above and the lower half below.
    const double divide = words.empty() ? std::round(screen.height / 2.0) : 0.0;
    double top = screen.height, bottom = screen.height, above = 0.0;
    for (std::uint32_t i = 0; i < GetChildren().GetCount(); ++i) {
        const RCPtr<LControl>& child = GetChildren().GetAt(i);
        if (!child || child == mStatusBar)
            continue;
        const RectT<double>& r = child->GetBounds();
        if (dynamic_cast<LLabel*>(child.Get()) != nullptr)
            top = std::min(top, r.y);
        if (std::find(words.begin(), words.end(), child.Get()) != words.end() || !child->IsShowing(false))
            continue;
        if (words.empty() ? r.y < divide : r.y + r.height <= wordsTop)
            above = std::max(above, r.y + r.height + gap);
        else if (r.y >= (words.empty() ? divide : textBottom))
            bottom = std::min(bottom, r.y - gap);
    }
    top = std::max(top == screen.height ? 0.0 : top, above);
    if (words.empty())
        wordsTop = textBottom = top - gap;

    double lineHeight = label && label->GetFont() ? label->GetFont()->GetHeight() : 0.0;
    if (lineHeight <= 0.0)
        lineHeight = 16.0 * scale;
    lineHeight = std::ceil(lineHeight);
    std::vector<WideString> lines = LinesOf(mStatusDetail);
    // The words rise by what the bar lacks under them, as far as they can.
    const double lacking = textBottom + gap - (bottom - lineHeight * static_cast<double>(lines.size()));
    const double rise = std::max(0.0, std::min(std::ceil(lacking), wordsTop - top));
    const double room = bottom - (textBottom - rise + gap);
    const std::size_t fits = static_cast<std::size_t>(std::max(1.0, std::floor(room / lineHeight)));
    if (lines.size() > fits) {
        lines.resize(fits - 1);
        lines.push_back(u"\u2026 and more: standard error holds the whole reason");
        WideString shown;
        for (const WideString& line : lines) {
            if (!shown.IsEmpty())
                shown += u"\n";
            shown += line;
        }
        mStatusShown = shown;
    }

    // As wide as the words, or wider (in the middle of the screen) for a
    // line that needs it.
    double width = right - left;
    if (const RCPtr<LMeasurementRenderer> measurer = GetMeasurementRenderer(); measurer && label && label->GetFont())
        for (const WideString& line : lines) {
            const RectT<float> box = measurer->MeasureText(line, label->GetFont());
            width = std::max(width, std::ceil(static_cast<double>(box.x) + box.width));
        }
    width = std::min(width, screen.width);
    if (left + width > screen.width - left)
        left = std::floor((screen.width - width) / 2.0);
    const double height = lineHeight * static_cast<double>(lines.size());

    // The words keep their places against each other, each as tall as its
    // text.
    for (LControl* each : words) {
        const RectT<double> r = each->GetBounds();
        MoveForDetail(*each, {r.x, r.y - rise, r.width, TextBottomOf(*each)});
    }
    MoveForDetail(*mStatusBar, {left, bottom - height, width, height});
    if (label)
        MoveForDetail(*label, {0.0, 0.0, width, height});
}

KWRESULT LMainControl::OnScaleChanged(float oldScale, float newScale)
{
    const KWRESULT result = LControl::OnScaleChanged(oldScale, newScale);
    // The fonts' lines do not grow quite as the scale does: the room for
    // the bar's lines is worked out again, once the children stand where
    // the new scale puts them.
    if (!mStatusDetail.IsEmpty()) {
        if (const RCPtr<LRootWindow>& root = GetRootWindow())
            root->ApplyQueuedLayouts(std::numeric_limits<std::int32_t>::max());
        ShowStatusDetail();
    }
    return result;
}

void LMainControl::MoveForDetail(LControl& control, const RectT<double>& rect)
{
    Placement described;
    described.Take(control);
    described.Moved(rect, control.GetScaleFactor()).Apply(control);
    mMovedForDetail.emplace_back(RCPtr<LControl>(&control), described);
}

void LMainControl::Placement::Take(const LControl& control)
{
    const double scale = control.GetScaleFactor();
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        control.GetAxisPlacement(axis, position[axis], size[axis]);
        control.GetAxisSizeLimits(axis, minimum[axis], maximum[axis]);
        position[axis].absOffset /= scale;
        size[axis].absOffset /= scale;
        minimum[axis].absOffset /= scale;
        maximum[axis].absOffset /= scale;
    }
}

void LMainControl::Placement::Apply(LControl& control) const
{
    const double scale = control.GetScaleFactor();
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        SizeLimitSpec low = minimum[axis], high = maximum[axis];
        low.absOffset *= scale;
        high.absOffset *= scale;
        control.SetAxisSizeLimits(axis, low, high);
        PositionSpec at = position[axis];
        SizeSpec extent = size[axis];
        at.absOffset *= scale;
        extent.absOffset *= scale;
        control.SetAxisPlacement(axis, at, extent);
    }
}

LMainControl::Placement LMainControl::Placement::Moved(const RectT<double>& rect, double scale) const
{
    Placement moved = *this;
    const double at[2] = {rect.x, rect.y};
    const double extent[2] = {rect.width, rect.height};
    for (std::size_t axis = 0; axis < 2; ++axis) {
        moved.position[axis].absOffset = at[axis] / scale;
        moved.size[axis].absOffset = extent[axis] / scale;
        moved.minimum[axis].absOffset = extent[axis] / scale;
        moved.maximum[axis].absOffset = extent[axis] / scale;
    }
    return moved;
}

void LMainControl::LogRefresh(std::int32_t updateResult, std::int32_t deviceState, std::int32_t fileState)
{
    if (!DebugLog::GetInstance().IsConsoleOpen())
        return;
    if (!mPainted) {
        mRefreshLogPending = true;
        mPendingLogCodes[0] = updateResult;
        mPendingLogCodes[1] = deviceState;
        mPendingLogCodes[2] = fileState;
        return;
    }
    WriteRefreshLine(updateResult, deviceState, fileState);
}

KWRESULT LMainControl::Paint(const RCPtr<LRenderer>& renderer, const RectList& dirty,
                             std::vector<RCPtr<LControl>>& nonClipping, bool secondPass)
{
    const KWRESULT result = LControl::Paint(renderer, dirty, nonClipping, secondPass);
    if (!mPainted && !secondPass) {
        mPainted = true;
        if (mRefreshLogPending) {
            mRefreshLogPending = false;
            WriteRefreshLine(mPendingLogCodes[0], mPendingLogCodes[1], mPendingLogCodes[2]);
        }
    }
    return result;
}

void LMainControl::WriteRefreshLine(std::int32_t updateResult, std::int32_t deviceState, std::int32_t fileState)
{
    std::ostringstream line;
    line << "screen: result " << updateResult << " device " << deviceState << " file " << fileState << " text \""
         << Narrow(mLabelUpdateProcessInformation->IsShowing(false) ? mLabelUpdateProcessInformation->GetText()
                                                                    : WideString())
         << "\"";
    for (std::uint32_t i = 0; i < GetChildren().GetCount(); ++i) {
        const RCPtr<LControl>& child = GetChildren().GetAt(i);
        if (!child || !child->IsShowing(false))
            continue;
        const PointT<double> origin = child->GetPositionInRoot();
        const RectT<double>& bounds = child->GetBounds();
        line << ' ' << Narrow(child->GetName()) << '=' << std::lround(origin.x) << ',' << std::lround(origin.y) << ','
             << std::lround(bounds.width) << ',' << std::lround(bounds.height);
    }
    DebugLog::WriteLine(line.str());
}

// --- Notifications from the engine -----------------------------------------------

NHRESULT LMainControl::OnDeviceStateChangeNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    const auto* data = notification ? notification->GetPayloadAs<LDeviceStateChangeNotificationData>() : nullptr;
    if (data == nullptr)
        return 1;
    const auto state = static_cast<DeviceState>(data->mNewState);
    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    const UpdateResult result = engine ? engine->GetUpdateResult(false) : UpdateResult::Idle;
    // Changes queued while the screen waited for the device's reset arrive
    // after the outcome is shown. Told with the outcome's words, a state the
    // device has left since would show an outcome that never was (a device
    // not answering while it restarted reads "success unknown" after it
    // came back updated): once the update is done, the words follow the
    // device's current state.
    const DeviceState shown = result == UpdateResult::Done ? engine->GetDeviceState() : state;
    UpdateDeviceLabel(shown);
    if (!engine)
        return 1;
    const FirmwareFileState fileState = engine->GetFirmwareFileState();
    if (const RCPtr<LRootWindow>& root = GetRootWindow())
        root->SetCursor(GetApplicationServices().GetDefaultCursor());
    if (state == DeviceState::DevicesAvailableNoneSelected) {
        // Only the first connected device is ever updated.
        engine->SelectDevice(0);
        return 1;
    }
    UpdateUI(static_cast<std::int32_t>(result), static_cast<std::int32_t>(shown),
             static_cast<std::int32_t>(fileState));
    if (shown == DeviceState::NoDeviceFound && mNoScanButton)
        ScanForDeviceInBackground();
    return 1;
}

NHRESULT LMainControl::OnFirmwareFileStateChangeNotification(NotificationDistributorRCPtr,
                                                             ConstNotificationRCPtr notification)
{
    if (const auto* data = notification ? notification->GetPayloadAs<LFirmwareFileStateChangeNotificationData>() : nullptr) {
        const auto state = static_cast<FirmwareFileState>(data->mNewState);
        UpdateFileLabel(state);
        if (state == FirmwareFileState::FileFoundVersionKnown)
            UpdateFileVersionLabel();
    }
    Refresh();
    return 1;
}

NHRESULT LMainControl::OnFoundDeviceListChangeNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    return 1;
}

NHRESULT LMainControl::OnFirmwareUpdateProgressNotification(NotificationDistributorRCPtr,
                                                            ConstNotificationRCPtr notification)
{
    const auto* data = notification ? notification->GetPayloadAs<LFirmwareUpdateProgressNotificationData>() : nullptr;
    if (data == nullptr)
        return 1;
    mProgressBar->SetValue(data->mFractionDone);
    if (!data->mEstimateTimeRemaining)
        mProgressBar->SetTimeRemaining(data->mSecondsRemaining);
    mProgressBar->SetEstimateTimeRemaining(data->mEstimateTimeRemaining);
    // A detail the bar keeps (why a close was refused, until the write
    // ends; which of several devices is updated) stays: the steps' texts
    // (empty ones, from the engine) would put the bar's default back.
    if (mStatusDetail.IsEmpty() && GetWindowOperations().postStatusText)
        GetWindowOperations().postStatusText(data->mStatusText);
    return 1;
}

NHRESULT LMainControl::OnFirmwareUpdateCompletedNotification(NotificationDistributorRCPtr,
                                                             ConstNotificationRCPtr notification)
{
    const auto* data = notification ? notification->GetPayloadAs<LFirmwareUpdateCompletedNotificationData>() : nullptr;
    if (data == nullptr)
        return 1;
    if (!data->mSuccess) {
        mUpdateStarted = false;
        Refresh();
        return 1;
    }
    // A completed update was started, by this screen or by the processor
    // (the command line, TRY AGAIN): either way the device now resets, and
    // is told as resetting until the wait for it has ended.
    mUpdateStarted = true;
    BusyCursor busy(kResetBusyText);
    // From its first picture the wait shows no focus on a button.
    WaitScope scope(*this, WaitKind::Reset);
    Refresh();
    RepaintNow();
    if (const RCPtr<LUpdateEngineInterface> engine = GetEngine())
        WaitForReset(*engine);
    mUpdateStarted = false;
    scope.End();
    Refresh();
    return 1;
}

// --- The update flow ----------------------------------------------------------------

Clock::time_point LMainControl::Now()
{
    return GetWindowOperations().now ? GetWindowOperations().now() : Clock::now();
}

void LMainControl::Sleep(std::uint32_t milliseconds)
{
    const auto onFrame = [this] { OnWaitFrame(); };
    if (!GetWindowOperations().sleep)
        std::this_thread::sleep_for(Milliseconds(milliseconds));
    else if (GetWindowOperations().sleep(milliseconds, onFrame))
        TellInputRefusedDuringWait();
}

void LMainControl::ShowFocusOnButtons(bool shown)
{
    for (const RCPtr<LButton>* button :
         {&mButtonUpdateFirmware, &mButtonScanForDevice, &mButtonExit, &mButtonReinitialize, &mButtonManualDeviceReady,
          &mButtonManualDeviceHasUpdatedRescan, &mButtonSelectFirmwareFile, &mButtonAbort, &mButtonWebLink})
        if (*button)
            (*button)->SetFocusShown(shown);
}

void LMainControl::OnWaitFrame()
{
    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    if (engine && engine->GetDeviceState() == DeviceState::TransitioningToUpdateMode)
        StepTransitionIndicator();
}

void LMainControl::RepaintNow()
{
    if (const RCPtr<LRootWindow>& root = GetRootWindow())
        root->RepaintNow();
}

DeviceWait::Services LMainControl::WaitServices()
{
    return {[this](std::uint32_t milliseconds) { Sleep(milliseconds); }, &LMainControl::Now};
}

LMainControl::RescanEnd LMainControl::RescanUntil(LUpdateEngineInterface& engine, Clock::time_point deadline,
                                                  KWRESULT& result)
{
    return DeviceWait(engine, WaitServices()).RescanUntil(deadline, result);
}

void LMainControl::StartFirmwareUpdate()
{
    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    if (!engine || engine->GetFirmwareFileState() != FirmwareFileState::FileFoundVersionKnown)
        return;
    // After a stop signal the program is ending: nothing new starts.
    if (IsStopRequested())
        return;
    if (engine->GetDeviceState() == DeviceState::DeviceInNormalMode) {
        UpdateUI(static_cast<std::int32_t>(UpdateResult::Idle),
                 static_cast<std::int32_t>(DeviceState::TransitioningToUpdateMode),
                 static_cast<std::int32_t>(FirmwareFileState::FileFoundVersionKnown));
        RepaintNow();
        BusyCursor busy(ApplicationString(kUpdateModeBusyText));
        if (Succeeded(engine->RequestUpdateMode()) &&
            engine->GetDeviceState() == DeviceState::TransitioningToUpdateMode && Failed(WaitForUpdateMode()))
            engine->SetDeviceState(DeviceState::NoDeviceFound);
    }
    if (engine->GetDeviceState() == DeviceState::DeviceInUpdateMode) {
        mUpdateStarted = true;
        mProgressBar->SetValue(0.0);
        mProgressBar->SetEstimateTimeRemaining(false);
        // Through the processor, so that a stop signal during the update
        // ends the program with the failed update's code.
        if (mUpdateProcessor)
            mUpdateProcessor->StartUpdateUnlessStopped();
        else
            engine->StartUpdate();
    }
    Refresh();
    RepaintNow();
}

KWRESULT LMainControl::WaitForUpdateMode()
{
    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    if (!engine)
        return E_FAIL;
    WaitScope scope(*this, WaitKind::UpdateMode);
    KWRESULT reached = E_FAIL;
    const Clock::time_point deadline = Now() + kUpdateModeWait;
    for (std::uint32_t round = 0; round < kUpdateModeRounds && Now() < deadline && !IsStopRequested(); ++round) {
        OnWaitFrame();
        RepaintNow();
        BusyCursor busy(ApplicationString(kUpdateModeBusyText));
        const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Now()).count();
        Sleep(static_cast<std::uint32_t>(std::clamp<long long>(left, 0, kRoundMs)));
        // A stop signal ends the wait at once: the program is ending.
        if (IsStopRequested())
            break;
        KWRESULT rescanned = E_FAIL;
        if (RescanUntil(*engine, deadline, rescanned) != RescanEnd::Answered)
            break;
        if (Succeeded(rescanned)) {
            const DeviceState state = engine->GetDeviceState();
            if (state == DeviceState::DeviceInUpdateMode)
                reached = S_OK;
            if (state != DeviceState::TransitioningToUpdateMode)
                break;
        }
    }
    scope.End();
    return reached;
}

void LMainControl::WaitForReset(LUpdateEngineInterface& engine)
{
    WaitScope scope(*this, WaitKind::Reset);
    // Through the processor, which keeps what the device came to for the
    // exit code of a run that the command line asked to update.
    if (mUpdateProcessor && mUpdateProcessor->GetEngine().Get() == &engine)
        mUpdateProcessor->WaitForDeviceReset(WaitServices());
    else
        DeviceWait(engine, WaitServices()).WaitForReset();
    scope.End();
}

LMainControl::WaitScope::WaitScope(LMainControl& screen, WaitKind kind)
    : mScreen(screen), mOuter(!screen.mInDeviceWait)
{
    if (!mOuter)
        return;
    screen.mInDeviceWait = true;
    screen.mWaitKind = kind;
    screen.mWaitRefusalTold = false;
    screen.ShowFocusOnButtons(false);
}

LMainControl::WaitScope::~WaitScope()
{
    // Left by an exception: nothing is pumped or painted while it unwinds.
    if (!mOuter || !mScreen.mInDeviceWait)
        return;
    mScreen.mInDeviceWait = false;
    mScreen.mWaitKind = WaitKind::None;
    mScreen.mWaitRefusalTold = false;
    mScreen.ShowFocusOnButtons(true);
}

void LMainControl::WaitScope::End()
{
    if (!mOuter || !mScreen.mInDeviceWait)
        return;
    // Input and closes that came during the wait were aimed at what stood
    // there then: they are dropped with what is still queued, and what
    // comes at this last moment is not told any more.
    mScreen.mWaitKind = WaitKind::None;
    mScreen.Sleep(0);
    mScreen.mInDeviceWait = false;
    mScreen.ShowFocusOnButtons(true);
    if (std::exchange(mScreen.mWaitRefusalTold, false))
        mScreen.ShowStatusDetail();
}

void LMainControl::WaitForUpdateModeOnIdle()
{
    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    if (!engine || engine->GetDeviceState() != DeviceState::TransitioningToUpdateMode)
        return;
    {
        BusyCursor busy(ApplicationString(kUpdateModeBusyText));
        if (Failed(WaitForUpdateMode()) && engine->GetDeviceState() == DeviceState::TransitioningToUpdateMode)
            engine->SetDeviceState(DeviceState::NoDeviceFound);
    }
    Refresh();
    RepaintNow();
}

KWRESULT LMainControl::RescanWithBusyCursor()
{
    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    BusyCursor busy(WideString{});
    if (!engine)
        return E_FAIL;
    WaitScope scope(*this, WaitKind::Rescan);
    KWRESULT result = E_FAIL;
    RescanUntil(*engine, Now() + kUpdateModeWait, result);
    scope.End();
    return result;
}

void LMainControl::PostAppExitRequest()
{
    RCPtr<LRefCountedObject> payload;
    if (LApplication* application = LApplication::GetCurrent())
        payload = RCPtr<LRefCountedObject>(application);
    if (const RCPtr<LNotificationCenter>& queue = GetMainNotificationQueue())
        queue->PostNotification(LNotification::Create(u"NID_APP_EXIT_REQ", payload));
}

void LMainControl::ScanForDeviceInBackground()
{
    mNextBackgroundScanMs = GetApplicationServices().GetTimeMs() + kBackgroundScanMs;
    if (!mBackgroundScan) {
        mBackgroundScan = true;
        AcquireIdle();
    }
}

void LMainControl::OnIdle()
{
    if (mTopMostPending && Clock::now() >= mTopMostUntil) {
        mTopMostPending = false;
        ReleaseIdle();
        if (const RCPtr<LRootWindow>& root = GetRootWindow())
            if (IWindowOSServices* services = root->GetServices())
                services->SetTopMost(false);
    }
    if (!mStatusDetailGiven)
        ShowStatusDetail();
    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    if (!engine)
        return;
    if (mBackgroundScan) {
        if (engine->GetDeviceState() != DeviceState::NoDeviceFound) {
            mBackgroundScan = false;
            ReleaseIdle();
        } else if (static_cast<std::int32_t>(GetApplicationServices().GetTimeMs() - mNextBackgroundScanMs) >= 0) {
            mNextBackgroundScanMs = GetApplicationServices().GetTimeMs() + kBackgroundScanMs;
            engine->ScanForDevices();
        }
    }
    if (engine->GetDeviceState() == DeviceState::TransitioningToUpdateMode)
        StepTransitionIndicator();
    if (mUpdateModeWaitPending && !mInDeviceWait) {
        mUpdateModeWaitPending = false;
        ReleaseIdle();
        const RCPtr<LControl> hold(this);
        WaitForUpdateModeOnIdle();
    }
}

void LMainControl::HoldIndicatorIdle(bool hold)
{
    if (hold == mIndicatorIdleHeld)
        return;
    mIndicatorIdleHeld = hold;
    if (hold)
        AcquireIdle();
    else
        ReleaseIdle();
}

void LMainControl::StepTransitionIndicator()
{
    LProgressBar* indicator = dynamic_cast<LProgressBar*>(mControlTransitioningToUpdateMode.Get());
    if (indicator == nullptr)
        return;
    double value = indicator->ValueFromNormalized(indicator->GetValue()) + 2.0;
    if (value > 100.0)
        value = 0.0;
    indicator->SetValue(indicator->NormalizedFromValue(value));
}

// --- Clicks -----------------------------------------------------------------------

NHRESULT LMainControl::OnExitClick(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    PostAppExitRequest();
    return 1;
}

NHRESULT LMainControl::OnUpdateFirmwareClick(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    StartFirmwareUpdate();
    return 1;
}

NHRESULT LMainControl::OnAbortClick(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    if (engine && (engine->GetDeviceState() == DeviceState::TransitioningToUpdateMode ||
                   engine->GetDeviceState() == DeviceState::Updating))
        engine->AbortUpdate();
    return 1;
}

NHRESULT LMainControl::OnScanForDeviceClick(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    if (IsHeldByDriverCheck())
        return 1;
    if (const RCPtr<LUpdateEngineInterface> engine = GetEngine())
        engine->ScanForDevices();
    return 1;
}

NHRESULT LMainControl::OnReinitializeClick(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    if (mUpdateProcessor)
        mUpdateProcessor->Reinitialize();
    mNoScanButton = !mButtonScanForDevice;
    Refresh();
    // A check that fails again gave the engine no device definitions: a
    // scan would only find no device, and the failure's words would go.
    if (IsHeldByDriverCheck())
        return 1;
    if (const RCPtr<LUpdateEngineInterface> engine = GetEngine())
        engine->ScanForDevices();
    return 1;
}

NHRESULT LMainControl::OnManualDeviceReadyForUpdateClick(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    if (engine && Succeeded(RescanWithBusyCursor()) && engine->GetDeviceState() == DeviceState::DeviceInUpdateMode)
        StartFirmwareUpdate();
    return 1;
}

NHRESULT LMainControl::OnManualDeviceHasUpdatedRescanClick(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    BusyCursor busy(ApplicationString(kUpdateModeBusyText));
    const RCPtr<LUpdateEngineInterface> engine = GetEngine();
    const bool rescanned = engine && Succeeded(RescanWithBusyCursor());
    if (DebugLog::GetInstance().IsRequested())
        DebugLog::WriteLine("screen: the rescan after the update ended with device state " +
                            std::to_string(engine ? static_cast<std::int32_t>(engine->GetDeviceState()) : -1));
    if (rescanned && engine->GetDeviceState() == DeviceState::DeviceInNormalMode) {
        mUpdateStarted = false;
        Refresh();
    }
    return 1;
}

// --- Firmware file, options and web link --------------------------------------------

NHRESULT LMainControl::OnSelectFirmwareFileClick(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    const WideString title = ApplicationString(u"SELECT_FIRMWARE_FILE_DIALOG_TITLE");
    const WideString filter = ApplicationString(u"SELECT_FIRMWARE_FILE_DIALOG_FILE_FILTER");
    const WideString extension = ApplicationString(u"SELECT_FIRMWARE_FILE_DEFAULT_FILE_EXTENSION");
    const auto& replacement = GetWindowOperations().showOpenDialog;
    WideString path;
    if (replacement) {
        if (Failed(replacement(filter, extension, title, path)))
            return 1;
    } else {
        if (!mFileDialog)
            mFileDialog = new LFileDialog(WideString{});
        if (Failed(mFileDialog->ShowOpen(filter, extension, title, false)))
            return 1;
        path = mFileDialog->GetFilePath();
    }
    if (path.IsEmpty())
        return 1;
    // Through the processor, which keeps the choice for TRY AGAIN.
    if (mUpdateProcessor)
        mUpdateProcessor->SetChosenFirmwareFile(path);
    else if (const RCPtr<LUpdateEngineInterface> engine = GetEngine())
        engine->SetFirmwareFile(path);
    return 1;
}

NHRESULT LMainControl::OnAllowDowngradeMenu(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    if (!mUpdateProcessor)
        return 1;
    mUpdateProcessor->SetAllowDowngrade(!mUpdateProcessor->GetAllowDowngrade());
    Refresh();
    return 1;
}

std::int32_t LMainControl::QueryMenuItemState(const RCPtr<LMenuDescriptor>&, std::uint32_t,
                                              const WideString& notificationId, MenuItemState& state)
{
    if (!notificationId.IsEmpty() && notificationId.GetView() == u"NID_MENU_OPTIONS_ALLOW_DOWNGRADE" &&
        mUpdateProcessor)
        state.checked = mUpdateProcessor->GetAllowDowngrade();
    return 0;
}

NHRESULT LMainControl::OnWebLinkClick(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    if (!mButtonWebLink)
        return 1;
    const WideString address = StringOf(mButtonWebLink.Get(), u"WEB_LINK");
    // Only a web address is handed on: a file or a command never is.
    if (IsOpenableWebLink(address) && GetWindowOperations().openWebLink)
        GetWindowOperations().openWebLink(address);
    return 1;
}

} // namespace KW
