// The updater's screen on the real description, in a headless root window,
// over a fake engine whose states the test sets, with the waits' sleeps
// counted instead of slept.

#include "KWFramework/Controls/StandardControlsTestSupport.h"

#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LLabel.h"
#include "KWFramework/Controls/LProgressBar.h"
#include "KWFramework/Notification/LNotificationCenterManager.h"
#include "Panel/Engine/LDeviceStateChangeNotificationData.h"
#include "Panel/Engine/LFirmwareUpdateCompletedNotificationData.h"
#include "Panel/Engine/LUpdateEngineInterface.h"
#include "Panel/Engine/LUpdateProcessor.h"
#include "Panel/UI/LMainControl.h"

#include <cairo.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace StandardControlsTest;
using KW::CannotUpdateReason;
using KW::DeviceState;
using KW::FirmwareFileState;
using KW::UpdateResult;

const std::string kResources = std::string(KW_SOURCE_DIR) + "/resources";

// An engine whose states the test sets; what the screen asks of it is
// recorded.
class FakeEngine : public KW::LUpdateEngineInterface {
public:
    ~FakeEngine() override { mWorker.StopAndWait(); }

    DeviceState device = DeviceState::NoDeviceFound;
    FirmwareFileState file = FirmwareFileState::FileFoundVersionKnown;
    UpdateResult result = UpdateResult::Idle;
    bool needed = true;
    KW::VersionNumber deviceVersion{1, 3, 0, 13};
    KW::VersionNumber fileVersion{1, 3, 0, 13};
    CannotUpdateReason reason = CannotUpdateReason::NoReason;
    // Each rescan: the state it leaves, and its result.
    std::function<KWRESULT(FakeEngine&)> rescan = [](FakeEngine&) { return KW::S_OK; };
    int rescans = 0, requests = 0, starts = 0, scans = 0, aborts = 0;
    std::vector<std::uint32_t> selected;
    std::vector<DeviceState> statesSet;
    std::vector<KW::WideString> filesSet;
    // The switch as it stood at the first read of the update result.
    int notificationsAtFirstRead = -1;

    KWRESULT Initialize(const KW::WideString&) override { return KW::S_OK; }
    DeviceState GetDeviceState() const override { return device; }
    FirmwareFileState GetFirmwareFileState() const override { return file; }
    UpdateResult GetUpdateResult(bool) override
    {
        if (notificationsAtFirstRead < 0)
            notificationsAtFirstRead = AreNotificationsEnabled() ? 1 : 0;
        return result;
    }
    bool IsUpdateNeeded() const override { return needed; }
    std::int32_t GetSelectedDeviceIndex() const override { return static_cast<int>(device) > 4 ? 0 : -1; }
    KWRESULT GetCannotUpdateReason(CannotUpdateReason& out) const override
    {
        out = device == DeviceState::DeviceAccessFailure ? reason : CannotUpdateReason::NoReason;
        return device == DeviceState::DeviceAccessFailure ? KW::S_OK : KW::E_FAIL;
    }
    KWRESULT GetDeviceVersionText(KW::WideString& text) const override
    {
        text = u"N/A";
        if (static_cast<int>(device) <= 4)
            return KW::E_FAIL;
        text = deviceVersion.GetText();
        return KW::S_OK;
    }
    KWRESULT GetFirmwareFileVersionText(KW::WideString& text) const override
    {
        text = u"N/A";
        if (file != FirmwareFileState::FileFoundVersionKnown)
            return KW::E_FAIL;
        text = fileVersion.GetText();
        return KW::S_OK;
    }
    KWRESULT GetFirmwareFileVersion(KW::VersionNumber& version) const override
    {
        version = fileVersion;
        return file == FirmwareFileState::FileFoundVersionKnown ? KW::S_OK : KW::E_FAIL;
    }
    KWRESULT ProbeDevices() override { return KW::S_OK; }
    KWRESULT GetFoundDeviceDefinitions(KW::Array<KW::DeviceDefinition>&) const override { return KW::S_OK; }
    std::uint32_t GetFoundDeviceCount() const override { return 1; }
    KWRESULT GetFoundDeviceVersion(std::uint32_t, KW::VersionNumber& version) const override
    {
        version = deviceVersion;
        return KW::S_OK;
    }
    KWRESULT Rescan() override
    {
        ++rescans;
        return rescan(*this);
    }
    KWRESULT EnterUpdateMode() override { return KW::S_OK; }
    KWRESULT RequestUpdateMode() override
    {
        ++requests;
        device = DeviceState::TransitioningToUpdateMode;
        return KW::S_OK;
    }
    KWRESULT StartUpdate() override
    {
        ++starts;
        device = DeviceState::Updating;
        result = UpdateResult::Running;
        return KW::S_OK;
    }
    KWRESULT ScanForDevices() override
    {
        ++scans;
        return KW::S_OK;
    }
    KWRESULT SelectDevice(std::uint32_t index) override
    {
        selected.push_back(index);
        return KW::S_OK;
    }
    KWRESULT AbortUpdate() override
    {
        ++aborts;
        return KW::S_OK;
    }
    void SetDeviceState(DeviceState state, bool) override
    {
        statesSet.push_back(state);
        device = state;
    }
    KWRESULT SetFirmwareFile(const KW::WideString& path) override
    {
        filesSet.push_back(path);
        return KW::S_OK;
    }
    bool IsFoundDeviceInUpdateMode(std::uint32_t) const override { return device == DeviceState::DeviceInUpdateMode; }
    KWRESULT GetFoundDeviceStatus(std::uint32_t, std::int32_t& status) const override
    {
        status = 0;
        return KW::S_OK;
    }
    KWRESULT RunUpdate() override { return KW::S_OK; }
};

class MainControlTest : public ControlsFixture {
protected:
    void SetUp() override
    {
        app.factory->RegisterControlClass(u"Tidewell.MainControl", &LControl::Create<LMainControl>);
        engine = new FakeEngine();
        processor = new KW::LUpdateProcessor(RCPtr<KW::LUpdateEngineInterface>(engine.Get()));
        processor->SetAllowDowngrade(true);
        LMainControl::GetProcessorSource() = [this] { return processor; };
        auto& operations = LMainControl::GetWindowOperations();
        savedOperations = operations;
        operations.sleep = [this](std::uint32_t ms) { sleeps.push_back(ms); };
        operations.beginBusy = [this](const WideString&) { ++busy; };
        operations.endBusy = [this] { --busy; };
        operations.openWebLink = [this](const WideString& address) {
            links.push_back(Utf8(address));
            return KW::S_OK;
        };
        operations.showOpenDialog = nullptr;
    }

    void TearDown() override
    {
        if (screen)
            window.root->SetRootControl(nullptr);
        screen = nullptr;
        KW::LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false);
        LMainControl::GetWindowOperations() = savedOperations;
        LMainControl::GetProcessorSource() = nullptr;
        processor = nullptr;
        engine = nullptr;
    }

    // Loads a description folder and builds "mainControl" in the window.
    void Build(const std::string& location = kResources)
    {
        WideString where;
        where.AssignNarrow(location.c_str());
        ASSERT_EQ(app.factory->LoadApplicationDescriptor(where, 9), KW::S_OK) << location;
        app.factory->SetCurrentSkinIndex(0);
        const RCPtr<LControlDescriptor> descriptor = app.factory->FindControlDescriptor(u"mainControl");
        ASSERT_TRUE(descriptor);
        RCPtr<LControl> control;
        app.factory->CreateRootControl(control, descriptor, window.root);
        window.root->SetRootControl(control);
        screen = RCPtr<LMainControl>(dynamic_cast<LMainControl*>(control.Get()));
        ASSERT_TRUE(screen);
    }

    LControl* Child(const char16_t* name) { return screen->GetChild(name).Get(); }
    bool Shown(const char16_t* name)
    {
        LControl* child = Child(name);
        return child != nullptr && child->IsShowing(false);
    }
    std::string Text(const char16_t* name) { return Utf8(Child(name)->GetText()); }
    void Deliver() { KW::LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false); }
    void Click(const char16_t* name) { dynamic_cast<LControl*>(Child(name))->Notify(u"NID_LEFT_CLICK"); }
    // The shown buttons, by their captions.
    std::string Buttons()
    {
        std::string shown;
        for (const char16_t* name :
             {u"buttonReinitialize", u"buttonUpdateFirmware", u"buttonScanForDevice",
              u"buttonManualDeviceReadyForUpdateButton", u"buttonManualDeviceHasUpdatedRescanButton", u"buttonExit"})
            if (Shown(name))
                shown += (shown.empty() ? "" : ",") + Utf8(StringOf(Child(name), u"LABEL"));
        return shown;
    }
    static WideString StringOf(LControl* control, const char16_t* id)
    {
        WideString text;
        control->GetStringTable()->GetString(id, text);
        return text;
    }

    RCPtr<FakeEngine> engine;
    RCPtr<KW::LUpdateProcessor> processor;
    RCPtr<LMainControl> screen;
    MainControlWindowOperations savedOperations;
    std::vector<std::uint32_t> sleeps;
    std::vector<std::string> links;
    int busy = 0;
};

// --- What every state shows ------------------------------------------------------------

struct StateCase {
    const char* situation;
    UpdateResult result;
    DeviceState device;
    FirmwareFileState file;
    bool allowDowngrade;
    bool needed;
    bool started;
    bool deviceHasFileVersion;
    const char* words; // a piece of the words shown, from the label that shows them
    const char16_t* wordsLabel;
    const char* buttons;
};

const StateCase kStateCases[] = {
    {"NoDevice", UpdateResult::Idle, DeviceState::NoDeviceFound, FirmwareFileState::FileFoundVersionKnown, true, true,
     false, true, "No Vantor TORVEX device was found", u"labelDeviceInformation", "SCAN FOR DEVICE,EXIT"},
    {"ReadyInNormalMode", UpdateResult::Idle, DeviceState::DeviceInNormalMode, FirmwareFileState::FileFoundVersionKnown,
     true, true, false, true, "Click the \"UPDATE FIRMWARE\" button", u"labelUpdateProcessInformation",
     "UPDATE FIRMWARE,EXIT"},
    {"DowngradeWarning", UpdateResult::Idle, DeviceState::DeviceInNormalMode, FirmwareFileState::FileFoundVersionKnown,
     true, false, false, true, "WARNING: You are attempting", u"labelUpdateProcessInformation", "UPDATE FIRMWARE,EXIT"},
    {"ReadyInBootloader", UpdateResult::Idle, DeviceState::DeviceInUpdateMode, FirmwareFileState::FileFoundVersionKnown,
     true, false, false, true, "Click the \"UPDATE FIRMWARE\" button", u"labelUpdateProcessInformation",
     "UPDATE FIRMWARE,EXIT"},
    {"UpToDateWithDowngradeOff", UpdateResult::Idle, DeviceState::DeviceInNormalMode,
     FirmwareFileState::FileFoundVersionKnown, false, false, false, true, "is up to date. An update is not needed.",
     u"labelDeviceCannotUpdateError", "EXIT"},
    {"FileMissing", UpdateResult::Idle, DeviceState::DeviceInNormalMode, FirmwareFileState::FileMissing, true, true,
     false, true, "The firmware update file is missing or invalid.", u"labelFirmwareFileInformation", "EXIT"},
    {"NoFile", UpdateResult::Idle, DeviceState::NoDeviceFound, FirmwareFileState::NoFileDefined, true, true, false,
     true, "Use the file menu to open a firmware file.", u"labelFirmwareFileInformation", "EXIT"},
    {"CannotUpdate", UpdateResult::Idle, DeviceState::DeviceAccessFailure, FirmwareFileState::FileFoundVersionKnown,
     true, true, false, true, "can not be accessed", u"labelDeviceCannotUpdateError", "TRY AGAIN,EXIT"},
    {"Switching", UpdateResult::Idle, DeviceState::TransitioningToUpdateMode, FirmwareFileState::FileFoundVersionKnown,
     true, true, false, true, "Your Vantor TORVEX is resetting.", u"labelUpdateProcessInformation", "DEVICE IS READY"},
    {"Updating", UpdateResult::Running, DeviceState::Updating, FirmwareFileState::FileFoundVersionKnown, true, true,
     true, true, "Firmware update in progress", u"labelUpdateProcessInformation", ""},
    {"ResettingAfterUpdate", UpdateResult::Done, DeviceState::DeviceInUpdateMode,
     FirmwareFileState::FileFoundVersionKnown, true, true, true, true, "Your Vantor TORVEX is resetting.",
     u"labelUpdateProcessInformation", "RESCAN,EXIT"},
    {"Succeeded", UpdateResult::Done, DeviceState::DeviceInNormalMode, FirmwareFileState::FileFoundVersionKnown, true,
     false, false, true, "successfully updated", u"labelUpdateProcessInformation", "EXIT"},
    // A downgrade that never took: no update is "needed", yet the versions differ.
    {"DowngradeNotTaken", UpdateResult::Done, DeviceState::DeviceInNormalMode,
     FirmwareFileState::FileFoundVersionKnown, true, false, false, false, "does not appear to have been successful",
     u"labelUpdateProcessInformation", "TRY AGAIN,EXIT"},
    {"Unknown", UpdateResult::Done, DeviceState::NoDeviceFound, FirmwareFileState::FileFoundVersionKnown, true, true,
     false, true, "The success of the update is unknown", u"labelUpdateProcessInformation", "TRY AGAIN,RESCAN,EXIT"},
    {"Failed", UpdateResult::Failed, DeviceState::DeviceAccessFailure, FirmwareFileState::FileFoundVersionKnown, true,
     true, false, true, "can not be accessed", u"labelDeviceCannotUpdateError", "TRY AGAIN,EXIT"},
    {"Aborted", UpdateResult::Aborted, DeviceState::DeviceInUpdateMode, FirmwareFileState::FileFoundVersionKnown, true,
     true, false, true, "Update aborted.", u"labelUpdateProcessInformation", "TRY AGAIN,EXIT"},
};

class ScreenStateTest : public MainControlTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(ScreenStateTest, ShowsItsWordsAndButtons)
{
    const StateCase& c = GetParam();
    Build();
    engine->result = c.result;
    engine->device = c.device;
    engine->file = c.file;
    engine->needed = c.needed;
    engine->reason = CannotUpdateReason::DeviceAccessFailure;
    if (!c.deviceHasFileVersion)
        engine->deviceVersion = KW::VersionNumber(1, 3, 0, 14);
    processor->SetAllowDowngrade(c.allowDowngrade);
    if (c.started) {
        // The screen's own flag comes from starting an update on it.
        const UpdateResult result = engine->result;
        const DeviceState device = engine->device;
        engine->device = DeviceState::DeviceInUpdateMode;
        screen->StartFirmwareUpdate();
        engine->result = result;
        engine->device = device;
    }
    screen->UpdateUI(static_cast<int>(c.result), static_cast<int>(c.device), static_cast<int>(c.file));

    EXPECT_TRUE(Shown(c.wordsLabel)) << Utf8(Child(c.wordsLabel)->GetName());
    EXPECT_NE(Text(c.wordsLabel).find(c.words), std::string::npos) << Text(c.wordsLabel);
    EXPECT_EQ(Buttons(), c.buttons);
    if (std::string(c.situation) == "Updating") {
        EXPECT_TRUE(Shown(u"progressBar"));
    }
    if (std::string(c.situation) == "Switching") {
        EXPECT_TRUE(Shown(u"controlTransitioningToUpdateMode"));
    }
    EXPECT_FALSE(std::string(c.situation) != "Succeeded" && Text(u"labelUpdateProcessInformation").find("successfully") != std::string::npos &&
                 Shown(u"labelUpdateProcessInformation"))
        << "success shown where it is not";
}

INSTANTIATE_TEST_SUITE_P(States, ScreenStateTest, ::testing::ValuesIn(kStateCases),
                         [](const auto& info) { return std::string(info.param.situation); });

TEST_F(MainControlTest, VersionLabelsShowTheFileWhenValidAndTheDeviceOnlyInNormalMode)
{
    engine->device = DeviceState::DeviceInNormalMode;
    engine->deviceVersion = KW::VersionNumber(1, 2, 0, 5);
    Build();
    EXPECT_EQ(Text(u"labelFileFirmwareVersion"), "Update to firmware version: 1.3.0.13");
    EXPECT_EQ(Text(u"labelDeviceFirmwareVersion"), "Device's current firmware version: 1.2.0.5");
    EXPECT_TRUE(Shown(u"labelDeviceFirmwareVersion"));
    engine->device = DeviceState::DeviceInUpdateMode;
    screen->Refresh();
    EXPECT_FALSE(Shown(u"labelDeviceFirmwareVersion"));
    EXPECT_TRUE(Shown(u"labelFileFirmwareVersion"));
    EXPECT_NE(Text(u"updaterVersionLabel").find("Updater: "), std::string::npos);
}

// --- Start-up ------------------------------------------------------------------------

TEST_F(MainControlTest, StartUpShowsTheEnginesStateWithNotificationsAlreadyOn)
{
    engine->device = DeviceState::DeviceInUpdateMode;
    EXPECT_FALSE(engine->AreNotificationsEnabled());
    Build();
    EXPECT_TRUE(engine->AreNotificationsEnabled());
    EXPECT_EQ(engine->notificationsAtFirstRead, 1) << "an update ending during start-up would be lost";
    EXPECT_EQ(Buttons(), "UPDATE FIRMWARE,EXIT");
}

TEST_F(MainControlTest, AnUpdateEndedBeforeTheScreenIsShownEnded)
{
    engine->result = UpdateResult::Done;
    engine->device = DeviceState::DeviceInNormalMode;
    Build();
    EXPECT_NE(Text(u"labelUpdateProcessInformation").find("successfully updated"), std::string::npos);
    EXPECT_TRUE(screen->CanClose());
}

TEST_F(MainControlTest, CanCloseExceptWhileUpdating)
{
    Build();
    for (int state = 0; state <= 9; ++state) {
        engine->device = static_cast<DeviceState>(state);
        EXPECT_EQ(screen->CanClose(), state != 9) << state;
    }
}

// --- The update flow ---------------------------------------------------------------------

TEST_F(MainControlTest, UpdateWithoutAValidFileDoesNothing)
{
    engine->device = DeviceState::DeviceInNormalMode;
    engine->file = FirmwareFileState::FileMissing;
    Build();
    Click(u"buttonUpdateFirmware");
    EXPECT_EQ(engine->requests, 0);
    EXPECT_EQ(engine->starts, 0);
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(MainControlTest, UpdateInBootloaderStartsAtOnce)
{
    engine->device = DeviceState::DeviceInUpdateMode;
    Build();
    Click(u"buttonUpdateFirmware");
    EXPECT_EQ(engine->requests, 0);
    EXPECT_EQ(engine->starts, 1);
    EXPECT_TRUE(sleeps.empty());
    EXPECT_TRUE(Shown(u"progressBar"));
    EXPECT_FALSE(screen->CanClose());
}

TEST_F(MainControlTest, UpdateModeReachedStartsTheUpdateWithinTheClick)
{
    engine->device = DeviceState::DeviceInNormalMode;
    engine->rescan = [](FakeEngine& e) {
        if (e.rescans == 3)
            e.device = DeviceState::DeviceInUpdateMode;
        return KW::S_OK;
    };
    Build();
    Click(u"buttonUpdateFirmware");
    EXPECT_EQ(engine->requests, 1);
    EXPECT_EQ(sleeps, (std::vector<std::uint32_t>{500, 500, 500}));
    EXPECT_EQ(engine->starts, 1);
    EXPECT_EQ(busy, 0) << "every busy cursor ended";
}

TEST_F(MainControlTest, UpdateModeNeverReachedEndsAfterTwentyRoundsAsNoDeviceFound)
{
    engine->device = DeviceState::DeviceInNormalMode;
    engine->rescan = [](FakeEngine& e) { return e.rescans % 2 ? KW::E_FAIL : KW::S_OK; };
    Build();
    Click(u"buttonUpdateFirmware");
    EXPECT_EQ(sleeps.size(), 20u);
    EXPECT_EQ(engine->statesSet, std::vector<DeviceState>{DeviceState::NoDeviceFound});
    EXPECT_EQ(engine->starts, 0);
}

TEST_F(MainControlTest, AnotherStateDuringTheWaitEndsItAtOnce)
{
    engine->device = DeviceState::DeviceInNormalMode;
    engine->rescan = [](FakeEngine& e) {
        e.device = DeviceState::DeviceAccessFailure;
        return KW::S_OK;
    };
    Build();
    Click(u"buttonUpdateFirmware");
    EXPECT_EQ(sleeps.size(), 1u);
    EXPECT_EQ(engine->statesSet, std::vector<DeviceState>{DeviceState::NoDeviceFound});
}

struct ResetCase {
    const char* name;
    std::function<KWRESULT(FakeEngine&)> rescan;
    std::size_t rounds;
};

class ResetWaitTest : public MainControlTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetWaitTest, EndsAtTheFirstAnswerInNormalModeAFailedRescanOrThirtyRounds)
{
    engine->device = DeviceState::DeviceInUpdateMode;
    Build();
    Click(u"buttonUpdateFirmware");
    engine->result = UpdateResult::Done;
    engine->device = DeviceState::DeviceInUpdateMode;
    engine->rescan = GetParam().rescan;
    engine->SetNotificationsEnabled(true);
    engine->PostUpdateCompleted(true);
    Deliver();
    EXPECT_EQ(sleeps.size(), GetParam().rounds);
    EXPECT_FALSE(screen->IsUpdateStarted());
    EXPECT_EQ(busy, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ResetWaitTest,
    ::testing::Values(ResetCase{"NormalModeOnTheThirdRound",
                                [](FakeEngine& e) {
                                    if (e.rescans == 3)
                                        e.device = DeviceState::DeviceInNormalMode;
                                    return KW::S_OK;
                                },
                                3},
                      ResetCase{"RescanFails", [](FakeEngine&) { return KW::E_FAIL; }, 1},
                      ResetCase{"NeverBack", [](FakeEngine&) { return KW::S_OK; }, 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainControlTest, AbortWhileRunningShowsAbortedWithTryAgain)
{
    engine->device = DeviceState::DeviceInUpdateMode;
    Build();
    Click(u"buttonUpdateFirmware");
    screen->OnAbortClick(nullptr, nullptr);
    EXPECT_EQ(engine->aborts, 1);
    engine->result = UpdateResult::Aborted;
    engine->device = DeviceState::DeviceInUpdateMode;
    engine->SetNotificationsEnabled(true);
    engine->PostUpdateCompleted(false);
    Deliver();
    EXPECT_EQ(Text(u"labelUpdateProcessInformation"), "Update aborted.");
    EXPECT_EQ(Buttons(), "TRY AGAIN,EXIT");
    EXPECT_TRUE(sleeps.empty()) << "a failed or aborted update has no reset wait";
}

TEST_F(MainControlTest, SeveralDevicesSelectTheFirst)
{
    Build();
    engine->PostDeviceStateChange(DeviceState::DevicesAvailableNoneSelected, DeviceState::Scanning);
    Deliver();
    EXPECT_EQ(engine->selected, std::vector<std::uint32_t>{0});
}

TEST_F(MainControlTest, NotificationsQueuedDuringAWaitArriveAfterItInOrder)
{
    engine->device = DeviceState::DeviceInNormalMode;
    std::vector<int> seen;
    engine->rescan = [](FakeEngine& e) {
        e.PostDeviceStateChange(DeviceState::DeviceInUpdateMode, DeviceState::TransitioningToUpdateMode);
        e.device = DeviceState::DeviceInUpdateMode;
        return KW::S_OK;
    };
    Build();
    Click(u"buttonUpdateFirmware");
    EXPECT_TRUE(Shown(u"progressBar")) << "nothing delivered inside the click";
    engine->PostDeviceStateChange(DeviceState::Updating, DeviceState::DeviceInUpdateMode);
    Deliver();
    // The last one delivered wins: the screen ends on the latest state.
    EXPECT_TRUE(Shown(u"progressBar"));
    EXPECT_FALSE(Shown(u"buttonUpdateFirmware"));
}

TEST_F(MainControlTest, TheIndicatorMovesTwoUnitsAndWrapsPastOneHundred)
{
    engine->device = DeviceState::TransitioningToUpdateMode;
    Build();
    auto* indicator = dynamic_cast<LProgressBar*>(Child(u"controlTransitioningToUpdateMode"));
    ASSERT_NE(indicator, nullptr);
    for (const auto& [from, to] : {std::pair{99.0, 0.0}, std::pair{98.0, 100.0}, std::pair{10.0, 12.0}}) {
        indicator->SetValue(indicator->NormalizedFromValue(from));
        screen->OnIdle();
        EXPECT_DOUBLE_EQ(indicator->ValueFromNormalized(indicator->GetValue()), to) << from;
    }
}

TEST_F(MainControlTest, ExitPostsTheExitRequest)
{
    Build();
    struct Listener : KW::LNotificationClient {
        int exits = 0;
        void ReceiveNotification(KW::NotificationDistributorRCPtr, KW::ConstNotificationRCPtr) override { ++exits; }
    };
    const RCPtr<Listener> listener(new Listener());
    listener->RegisterWithDistributor(KW::GetMainNotificationQueue(), u"NID_APP_EXIT_REQ");
    Click(u"buttonExit");
    Deliver();
    EXPECT_EQ(listener->exits, 1);
    listener->UnregisterFromAllDistributors();
}

// --- Options menu, file and web link ---------------------------------------------------------

TEST_F(MainControlTest, TheDowngradeOptionTogglesTheOfferAndTheCheckMark)
{
    engine->device = DeviceState::DeviceInNormalMode;
    engine->needed = false;
    Build();
    KW::MenuItemState state;
    screen->QueryMenuItemState(nullptr, 0, u"NID_MENU_OPTIONS_ALLOW_DOWNGRADE", state);
    EXPECT_TRUE(state.checked);
    EXPECT_EQ(Buttons(), "UPDATE FIRMWARE,EXIT");
    screen->OnAllowDowngradeMenu(nullptr, nullptr);
    screen->QueryMenuItemState(nullptr, 0, u"NID_MENU_OPTIONS_ALLOW_DOWNGRADE", state);
    EXPECT_FALSE(state.checked);
    EXPECT_EQ(Buttons(), "EXIT");
    EXPECT_NE(Text(u"labelDeviceCannotUpdateError").find("up to date"), std::string::npos);
    KW::MenuItemState other;
    other.checked = true;
    screen->QueryMenuItemState(nullptr, 0, u"NID_MENU_FILE_SELECT", other);
    EXPECT_TRUE(other.checked) << "other items stay as the menu filled them";
}

TEST_F(MainControlTest, TheFileDialogSetsTheChosenFileAndACancelChangesNothing)
{
    Build();
    std::vector<std::string> filters;
    KWRESULT answer = KW::E_ABORT;
    LMainControl::GetWindowOperations().showOpenDialog = [&](const WideString& filter, const WideString& extension,
                                                             const WideString&, WideString& path) {
        filters.push_back(Utf8(filter) + " " + Utf8(extension));
        path = u"/tmp/chosen.kfw";
        return answer;
    };
    screen->OnSelectFirmwareFileClick(nullptr, nullptr);
    EXPECT_TRUE(engine->filesSet.empty());
    answer = KW::S_OK;
    screen->OnSelectFirmwareFileClick(nullptr, nullptr);
    ASSERT_EQ(engine->filesSet.size(), 1u);
    EXPECT_EQ(Utf8(engine->filesSet[0]), "/tmp/chosen.kfw");
}

TEST(MainControlText, TheLabelFormatTakesTheTextInItsFirstPlaceholderOnly)
{
    const struct {
        const char16_t* format;
        const char* expected;
    } cases[] = {
        {u"Updater: %s", "Updater: 1.3"},
        {u"%s and %s", "1.3 and %s"},
        {u"100%% %d %n %s", "100% %d %n 1.3"},
        {u"no placeholder", "no placeholder"},
        {u"trailing %", "trailing %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8(LMainControl::FillFormat(c.format, u"1.3")), c.expected);
}

TEST(MainControlText, OnlyWebAddressesAreOpened)
{
    const struct {
        const char16_t* address;
        bool opened;
    } cases[] = {
        {u"https://example.com/support", true}, {u"HTTP://example.com", true},
        {u"file:///etc/passwd", false},         {u"https://x.com/a b", false},
        {u"$(reboot)", false},                  {u"--help", false},
        {u"https://", false},                   {u"javascript:alert(1)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LMainControl::IsOpenableWebLink(c.address), c.opened) << Utf8(c.address);
}

// --- The description ---------------------------------------------------------------------

TEST_F(MainControlTest, TheDescriptionHoldsEveryChildOfItsClassAndNoneOfTheAbsentOnes)
{
    Build();
    for (const char16_t* name : {u"buttonExit", u"buttonUpdateFirmware", u"buttonReinitialize", u"buttonScanForDevice",
                                 u"buttonManualDeviceReadyForUpdateButton",
                                 u"buttonManualDeviceHasUpdatedRescanButton"})
        EXPECT_NE(dynamic_cast<LButton*>(Child(name)), nullptr) << Utf8(name);
    for (const char16_t* name : {u"labelDeviceInformation", u"labelFirmwareFileInformation",
                                 u"labelUpdateProcessInformation", u"labelFileFirmwareVersion",
                                 u"labelDeviceFirmwareVersion", u"labelDeviceCannotUpdateError",
                                 u"updaterVersionLabel"})
        EXPECT_NE(dynamic_cast<LLabel*>(Child(name)), nullptr) << Utf8(name);
    EXPECT_NE(dynamic_cast<LProgressBar*>(Child(u"progressBar")), nullptr);
    EXPECT_NE(dynamic_cast<LProgressBar*>(Child(u"controlTransitioningToUpdateMode")), nullptr);
    EXPECT_NE(Child(u"mainMenu"), nullptr);
    EXPECT_FALSE(Shown(u"mainMenu"));
    for (const char16_t* name : {u"buttonAbort", u"buttonSelectFirmwareFile", u"buttonWebLink", u"statusBar"})
        EXPECT_EQ(Child(name), nullptr) << Utf8(name);
    WideString unused;
    EXPECT_FALSE(Child(u"labelDeviceInformation")->GetStringTable()->GetString(u"LABEL_NO_DEVICE_DEFINED", unused));
    EXPECT_FALSE(Child(u"labelDeviceInformation")->GetStringTable()->GetString(u"LABEL_NO_DRIVER_INSTALLED", unused));
    EXPECT_TRUE(app.factory->FindControlDescriptor(u"toolTip"));
}

TEST(MainControlDescription, ImagesDecodeAtTheirSizes)
{
    const struct {
        const char* file;
        int width, height;
    } images[] = {{"UpdaterBackground.png", 800, 630}, {"UpdaterButton.png", 200, 132},
                  {"UpdaterProgress.png", 600, 48}};
    for (const auto& image : images) {
        cairo_surface_t* surface = cairo_image_surface_create_from_png((kResources + "/" + image.file).c_str());
        EXPECT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS) << image.file;
        EXPECT_EQ(cairo_image_surface_get_width(surface), image.width) << image.file;
        EXPECT_EQ(cairo_image_surface_get_height(surface), image.height) << image.file;
        cairo_surface_destroy(surface);
    }
}

// A description whose named child is of another class, or missing.
class VariantDescriptionTest : public MainControlTest {
protected:
    std::string Variant(const std::function<void(nlohmann::ordered_json&)>& edit)
    {
        const std::string folder =
            (std::filesystem::temp_directory_path() / ("main-control-variant-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(folder);
        for (const auto& entry : std::filesystem::directory_iterator(kResources))
            if (entry.path().extension() == ".png")
                std::filesystem::copy_file(entry.path(), folder + "/" + entry.path().filename().string(),
                                           std::filesystem::copy_options::overwrite_existing);
        nlohmann::ordered_json description = nlohmann::ordered_json::parse(std::ifstream(kResources + "/Application.dsc"));
        edit(description);
        std::ofstream(folder + "/Application.dsc") << description.dump();
        mFolder = folder;
        return folder;
    }
    void TearDown() override
    {
        MainControlTest::TearDown();
        if (!mFolder.empty())
            std::filesystem::remove_all(mFolder);
    }
    static nlohmann::ordered_json& MainChildren(nlohmann::ordered_json& description)
    {
        return description["controls"][0]["subControls"];
    }
    std::string mFolder;
};

TEST_F(VariantDescriptionTest, AMissingOrMistypedRequiredChildIsNamedInTheError)
{
    const struct {
        const char* child;
        bool makeLabel; // else removed
    } cases[] = {{"buttonExit", true}, {"labelFileFirmwareVersion", false}, {"updaterVersionLabel", false},
                 {"progressBar", false}};
    for (const auto& c : cases) {
        const std::string folder = Variant([&](nlohmann::ordered_json& description) {
            auto& children = MainChildren(description);
            for (auto it = children.begin(); it != children.end(); ++it) {
                if ((*it)["name"] != c.child)
                    continue;
                if (c.makeLabel) {
                    (*it)["class"] = "Framework.Label";
                    (*it)["skin"] = "Gantry.Label.Info";
                } else {
                    children.erase(it);
                }
                break;
            }
        });
        WideString where;
        where.AssignNarrow(folder.c_str());
        ASSERT_EQ(app.factory->LoadApplicationDescriptor(where, 9), KW::S_OK);
        app.factory->SetCurrentSkinIndex(0);
        RCPtr<LControl> control;
        try {
            app.factory->CreateRootControl(control, app.factory->FindControlDescriptor(u"mainControl"), window.root);
            ADD_FAILURE() << c.child << ": no error";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(std::string("Runtime Error : Null Pointer : LMainControl couldn't find ") +
                                                     c.child),
                      std::string::npos)
                << error.what();
        }
    }
}

TEST_F(VariantDescriptionTest, WithoutAScanButtonNoDeviceFoundScansInTheBackgroundEveryTwoSeconds)
{
    const std::string folder = Variant([](nlohmann::ordered_json& description) {
        auto& children = MainChildren(description);
        for (auto it = children.begin(); it != children.end(); ++it)
            if ((*it)["name"] == "buttonScanForDevice") {
                children.erase(it);
                break;
            }
    });
    Build(folder);
    engine->SetNotificationsEnabled(true);
    engine->PostDeviceStateChange(DeviceState::NoDeviceFound, DeviceState::Scanning);
    Deliver();
    EXPECT_NE(Text(u"labelDeviceInformation").find("No Vantor TORVEX device was found"), std::string::npos);
    IdleAfter(1000);
    EXPECT_EQ(engine->scans, 0);
    IdleAfter(1100);
    EXPECT_EQ(engine->scans, 1);
    IdleAfter(2100);
    EXPECT_EQ(engine->scans, 2);
}

} // namespace
