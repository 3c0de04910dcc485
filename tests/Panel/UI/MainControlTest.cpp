// The updater's screen on the real description, in a headless root window,
// over a fake engine whose states the test sets, with the waits' sleeps
// counted instead of slept.

#include "KWFramework/Controls/StandardControlsTestSupport.h"

#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LComboMenu.h"
#include "KWFramework/Controls/LLabel.h"
#include "KWFramework/Controls/LMainMenu.h"
#include "KWFramework/Controls/LMenuListBoxItem.h"
#include "KWFramework/Controls/LPopupMenu.h"
#include "KWFramework/Controls/LProgressBar.h"
#include "KWFramework/Controls/LStatusBar.h"
#include "KWFramework/Notification/LNotificationCenterManager.h"
#include "Panel/Engine/LDeviceStateChangeNotificationData.h"
#include "Panel/Engine/LFirmwareUpdateCompletedNotificationData.h"
#include "Panel/Engine/LUpdateEngineInterface.h"
#include "Panel/Engine/LUpdateProcessor.h"
#include "Panel/UI/LMainControl.h"
#include "Support/OwnProcess.h"
#include "Support/TorvexTestSupport.h"
#include "Support/TempFolder.h"

#include <cairo.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace StandardControlsTest;
using KW::CannotUpdateReason;
using KW::DeviceState;
using KW::FirmwareFileState;
using KW::UpdateResult;

// KW_SOURCE_DIR comes from the build, so the tests read the shipped description and its images
// straight from the source tree, whatever the working folder. Build loads this folder by default,
// Variant copies from it, and the description tests parse Application.dsc in it themselves.
const std::string kResources = std::string(KW_SOURCE_DIR) + "/resources";

// An engine whose states the test sets; what the screen asks of it is
// recorded.
class FakeEngine : public KW::LUpdateEngineInterface {
public:
    // The two workers are members of the base class. They are stopped here rather than left to the
    // base destructor because the overrides and fields of this class are gone by then, and a job
    // still running would be calling into an object that is half taken down.
    ~FakeEngine() override
    {
        mProbeWorker.StopAndWait();
        mWorker.StopAndWait();
    }

    // These public fields are the engine's whole state: the getters below read them at call time,
    // so a test can change one between two steps without any notification being posted. A direct
    // write is seen by the screen when it next reads the engine, or when the test calls Refresh,
    // UpdateUI or posts a change.
    DeviceState device = DeviceState::NoDeviceFound;
    FirmwareFileState file = FirmwareFileState::FileFoundVersionKnown;
    UpdateResult result = UpdateResult::Idle;
    // Set on its own and not computed from the two versions. A case can therefore say that no
    // update is needed while the versions differ, which is how a downgrade that never took is set
    // up.
    bool needed = true;
    KW::VersionNumber deviceVersion{1, 3, 0, 13};
    KW::VersionNumber fileVersion{1, 3, 0, 13};
    // Handed out by GetCannotUpdateReason while the device is in DeviceAccessFailure; in other
    // device states the field is kept but not told.
    CannotUpdateReason reason = CannotUpdateReason::NoReason;
    // Each rescan: the state it leaves, and its result.
    std::function<KWRESULT(FakeEngine&)> rescan = [](FakeEngine&) { return KW::S_OK; };
    // Rescans are counted before the rescan function runs, so a function that tests e.rescans == 3
    // acts within the third rescan. A hanging rescan is counted as well, although the function is
    // not called for it.
    int rescans = 0, requests = 0, starts = 0, scans = 0, aborts = 0;
    // The indexes given to SelectDevice, in order of the calls.
    std::vector<std::uint32_t> selected;
    // States that came in through SetDeviceState. Direct writes to the device field by a test, by
    // RequestUpdateMode or by StartUpdate are not listed, so this shows what the screen and the
    // processor set by themselves.
    std::vector<DeviceState> statesSet;
    std::vector<KW::WideString> filesSet;
    // The switch as it stood at the first read of the update result.
    int notificationsAtFirstRead = -1;

    KWRESULT Initialize(const KW::WideString&) override { return KW::S_OK; }
    DeviceState GetDeviceState() const override { return device; }
    FirmwareFileState GetFirmwareFileState() const override { return file; }
    // The first call records whether notifications were on: 1 or 0 replaces the starting -1, and
    // later calls leave it alone. StartUpShowsTheEnginesStateWithNotificationsAlreadyOn reads it
    // to prove the order, notifications first and state second.
    UpdateResult GetUpdateResult(bool) override
    {
        if (notificationsAtFirstRead < 0)
            notificationsAtFirstRead = AreNotificationsEnabled() ? 1 : 0;
        return result;
    }
    bool IsUpdateNeeded() const override { return needed; }
    // The comparison with 4 relies on the order of the DeviceState values: those above 4 count as
    // having a selected device, index 0, the others give -1. GetDeviceVersionText draws the same
    // line, so both must change together if the enumeration does.
    std::int32_t GetSelectedDeviceIndex() const override { return static_cast<int>(device) > 4 ? 0 : -1; }
    // Outside DeviceAccessFailure the call fails and still writes NoReason, so a caller that
    // ignores the result does not read an old value.
    KWRESULT GetCannotUpdateReason(CannotUpdateReason& out) const override
    {
        out = device == DeviceState::DeviceAccessFailure ? reason : CannotUpdateReason::NoReason;
        return device == DeviceState::DeviceAccessFailure ? KW::S_OK : KW::E_FAIL;
    }
    // The text is set to "N/A" before the state is checked. A failing call therefore leaves a
    // printable text behind, and the same holds for the file's version below.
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
    // The version is written even when the call returns E_FAIL; the result, not the version, tells
    // whether the file's version is known.
    KWRESULT GetFirmwareFileVersion(KW::VersionNumber& version) const override
    {
        version = fileVersion;
        return file == FirmwareFileState::FileFoundVersionKnown ? KW::S_OK : KW::E_FAIL;
    }
    KWRESULT ProbeDevices() override { return KW::S_OK; }
    KWRESULT GetFoundDeviceDefinitions(KW::Array<KW::DeviceDefinition>&) const override { return KW::S_OK; }
    // One device is reported as found whatever the state is, and GetFoundDeviceVersion and
    // GetFoundDeviceStatus answer for it without looking at the index.
    std::uint32_t GetFoundDeviceCount() const override { return 1; }
    KWRESULT GetFoundDeviceVersion(std::uint32_t, KW::VersionNumber& version) const override
    {
        version = deviceVersion;
        return KW::S_OK;
    }
    // The function gets the engine itself, so it can read the count just raised and set the state
    // that this rescan is to leave. Most flow tests script the device's restart this way, for
    // example by reaching the bootloader on the third call.
    KWRESULT Rescan() override
    {
        ++rescans;
        return rescan(*this);
    }
    // The rescans run within the call to begin one, unless the device is
    // to keep the rescan waiting: it then ends only when cancelled.
    bool rescanHangs = false;
    // Counts the calls, including those made when no rescan was hanging, so a test for exactly 1
    // also shows that a wait cancels once.
    int cancels = 0;
    // In the normal case the rescan is finished before this returns and its result is kept for
    // WaitForRescan. When it hangs, the count goes up but the rescan function is not run, and
    // mLastRescan keeps its old value until CancelRescan sets E_ABORT.
    KWRESULT BeginRescan() override
    {
        if (rescanHangs) {
            ++rescans;
            mHanging = true;
            return KW::S_OK;
        }
        mLastRescan = Rescan();
        return KW::S_OK;
    }
    // The timeout is ignored: a hanging rescan answers false at once. Time passes only through the
    // sleep operation of the fixture, so a caller that waits for an answer has to sleep between
    // its calls for the test's clock to reach its bound.
    bool WaitForRescan(std::uint32_t, KWRESULT& out) override
    {
        if (mHanging)
            return false;
        out = mLastRescan;
        return true;
    }
    // Ends a hanging rescan with E_ABORT, after which WaitForRescan answers true with that result.
    // With nothing hanging, the result of the last finished rescan stays as it is.
    void CancelRescan() override
    {
        ++cancels;
        if (mHanging) {
            mHanging = false;
            mLastRescan = KW::E_ABORT;
        }
    }
    KWRESULT EnterUpdateMode() override { return KW::S_OK; }
    // The state moves to TransitioningToUpdateMode at once and stays there until a rescan
    // function, or the caller through SetDeviceState, moves it on. That is what keeps the screen's
    // wait going round by round.
    KWRESULT RequestUpdateMode() override
    {
        ++requests;
        device = DeviceState::TransitioningToUpdateMode;
        return KW::S_OK;
    }
    // Nothing in the engine ends the update it starts. A test ends it by setting result and device
    // itself and then posting the completion with PostUpdateCompleted.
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
    // Records the state and takes it over, so the screen reads back what it has just set, for
    // instance NoDeviceFound after a wait that ran out.
    void SetDeviceState(DeviceState state, bool) override
    {
        statesSet.push_back(state);
        device = state;
    }
    // The path is recorded but the file state is left alone; a test that wants the chosen file to
    // count as valid sets the file field too. FileLoadingEngine below does this by itself.
    KWRESULT SetFirmwareFile(const KW::WideString& path) override
    {
        filesSet.push_back(path);
        return KW::S_OK;
    }
    // mDriverCheckProblem belongs to the base class. An empty text stands for a check with nothing
    // to report, as the tests use it when the check passes again.
    void SetDriverCheckProblem(const std::string& problem) { mDriverCheckProblem = problem; }
    // The engine's own check of an image that is not there: it is refused,
    // and told as the engine tells it.
    void RefuseMissingFile(const std::string& path)
    {
        KW::WideString wide;
        wide.AssignNarrow(path.c_str());
        KW::LUpdateEngineInterface::SetFirmwareFile(wide);
        file = FirmwareFileState::FileMissing;
    }
    // Follows the device field, so the found device and the selected one cannot disagree about the
    // bootloader.
    bool IsFoundDeviceInUpdateMode(std::uint32_t) const override { return device == DeviceState::DeviceInUpdateMode; }
    KWRESULT GetFoundDeviceStatus(std::uint32_t, std::int32_t& status) const override
    {
        status = 0;
        return KW::S_OK;
    }
    KWRESULT RunUpdate() override { return KW::S_OK; }

private:
    // True between a BeginRescan with rescanHangs set and the CancelRescan that ends it. Clearing
    // rescanHangs alone does not end a rescan already hanging.
    bool mHanging = false;
    KWRESULT mLastRescan = KW::S_OK;
};

// The fixture puts the real LMainControl on a real description over a FakeEngine. Because the
// processor source and the window operations are static to LMainControl, SetUp replaces them and
// TearDown puts them back, or the next test in the process would call into a fixture that no
// longer exists.
class MainControlTest : public ControlsFixture {
protected:
    void SetUp() override
    {
        // The description names its root control by class, and the factory can only build classes
        // registered with it. This must come before the first Build.
        app.factory->RegisterControlClass(u"Tidewell.MainControl", &LControl::Create<LMainControl>);
        engine = new FakeEngine();
        // The processor and the fixture share one engine: the tests set states through engine
        // while the screen reaches the same object through the processor.
        processor = new KW::LUpdateProcessor(RCPtr<KW::LUpdateEngineInterface>(engine.Get()));
        processor->SetAllowDowngrade(true);
        // The lambda returns the member when it is asked, not the processor of this moment.
        // OptionalControlsTest relies on that: it replaces engine and processor after this SetUp
        // and the screen still gets the new ones.
        LMainControl::GetProcessorSource() = [this] { return processor; };
        // The operations are taken by reference, so the assignments below change what the screen
        // uses. The copy has to be made before the first of them, since TearDown restores from it.
        auto& operations = LMainControl::GetWindowOperations();
        savedOperations = operations;
        // The waits' sleeps are counted and move a clock of the test's own.
        operations.sleep = [this](std::uint32_t ms, const std::function<void()>&) {
            // A sleep of 0 ms is the call with which a wait drops the input that came meanwhile.
            // It is counted apart, so that sleeps holds just the rounds and their lengths and a
            // test can compare it with {500, 500, 500}.
            if (ms == 0)
                ++inputDrops;
            else
                sleeps.push_back(ms);
            // The clock moves before refuseInput is asked, and the sleep is already in the list. A
            // function that reports a dropped input in the second sleep therefore sees
            // sleeps.size() at 2. Without a refuseInput the answer is false: nothing was dropped.
            clockMs += ms;
            return refuseInput && refuseInput(ms);
        };
        // Time points are built from clockMs alone, so a wait of 15 seconds passes in no real time
        // and its length can be checked to the millisecond.
        operations.now = [this] { return std::chrono::steady_clock::time_point() + std::chrono::milliseconds(clockMs); };
        // Begin and end only move a counter. A test that finds busy at 0 afterwards knows that the
        // calls were balanced, also on the paths where a wait failed.
        operations.beginBusy = [this](const WideString&) { ++busy; };
        operations.endBusy = [this] { --busy; };
        operations.openWebLink = [this](const WideString& address) {
            links.push_back(Utf8(address));
            return KW::S_OK;
        };
        // No dialog is set, which leaves the screen to its own. Tests that need an answer without
        // a program being started put a function here; OptionalControlsTest keeps it empty and
        // supplies a fake zenity instead.
        operations.showOpenDialog = nullptr;
    }

    // The order matters: the screen leaves the window first, then the queued notifications are
    // delivered while engine and processor still exist, and only then are the static hooks and the
    // objects behind them given up. Delivering also empties the queue shared by the process, so
    // nothing posted here reaches the next test.
    void TearDown() override
    {
        // A test that took its screen down itself has set screen to null, and the window then has
        // nothing to give back.
        if (screen)
            window.root->SetRootControl(nullptr);
        screen = nullptr;
        KW::LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false);
        // Restores every operation at once, including those a test replaced for itself, such as
        // setOwnStatusText or showOpenDialog.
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
        // 9 is the language the texts are loaded for, the same number that the string tables carry
        // as "lcid". An ASSERT in this function leaves Build alone; the calling test goes on after
        // it, with screen still null.
        ASSERT_EQ(app.factory->LoadApplicationDescriptor(where, 9), KW::S_OK) << location;
        app.factory->SetCurrentSkinIndex(0);
        const RCPtr<LControlDescriptor> descriptor = app.factory->FindControlDescriptor(u"mainControl");
        ASSERT_TRUE(descriptor);
        RCPtr<LControl> control;
        // Creating the control already runs the screen's start-up, which reads the engine. States
        // that the first picture should show must be set before Build; states set afterwards need
        // Refresh, UpdateUI or a notification.
        app.factory->CreateRootControl(control, descriptor, window.root);
        window.root->SetRootControl(control);
        // The member screen is filled last, so it is still null while the control is being created
        // and put into the window. An operation that the screen calls in that time must not use
        // Child; the status text functions that look for the bar test screen first.
        screen = RCPtr<LMainControl>(dynamic_cast<LMainControl*>(control.Get()));
        ASSERT_TRUE(screen);
    }

    // A plain pointer to a child that the screen keeps alive; null when the description has no
    // such child. It must not be used after the screen has been taken down.
    LControl* Child(const char16_t* name) { return screen->GetChild(name).Get(); }
    // A child that is absent counts as not shown, so the same question works for descriptions with
    // and without the optional buttons.
    bool Shown(const char16_t* name)
    {
        LControl* child = Child(name);
        return child != nullptr && child->IsShowing(false);
    }
    // The child must exist, unlike in Shown. The text is what the label holds now, also when the
    // label is hidden, so tests that mean the visible words check Shown as well.
    std::string Text(const char16_t* name) { return Utf8(Child(name)->GetText()); }
    // Posted notifications wait in the shared center until this is called. Several posted in a row
    // arrive within one call, in their order.
    void Deliver() { KW::LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false); }
    // Sends the click notification directly to the control, without mouse, position or a check
    // that the button is visible. Tests use this on purpose to press hidden buttons; those that
    // depend on real presses go through Move, Press and Release or DispatchMouseButton.
    void Click(const char16_t* name) { dynamic_cast<LControl*>(Child(name))->Notify(u"NID_LEFT_CLICK"); }
    // The shown buttons, by their captions.
    std::string Buttons()
    {
        // Captions come in the order of this list and not by their place on the screen, for
        // example "TRY AGAIN,RESCAN,EXIT". The web link and abort buttons are not in it;
        // OptionalControlsTest::Optional covers those.
        std::string shown;
        for (const char16_t* name :
             {u"buttonReinitialize", u"buttonUpdateFirmware", u"buttonScanForDevice",
              u"buttonManualDeviceReadyForUpdateButton", u"buttonManualDeviceHasUpdatedRescanButton",
              u"buttonSelectFirmwareFile", u"buttonExit"})
            if (Shown(name))
                shown += (shown.empty() ? "" : ",") + Utf8(StringOf(Child(name), u"LABEL"));
        return shown;
    }
    // The width of the fill drawn in a bar at the last paint: the image
    // drawn at the bar's left end narrower than the bar; 0 when none is.
    double FillWidth(const char16_t* name)
    {
        // Compares the drawn images with the bar's place exactly, and the last match wins. The
        // narrower image is the fill, the one of full width its track; a fill that reaches the
        // full width is not told from the track and gives 0.
        LControl* bar = Child(name);
        const KW::PointT<double> origin = bar->GetPositionInRoot();
        double width = 0.0;
        for (const RenderOp& op : window.renderer->OpsOf("bitmap"))
            if (op.rect.x == origin.x && op.rect.y == origin.y && op.rect.width < bar->GetBounds().width)
                width = op.rect.width;
        return width;
    }
    // Reads the entry as the description gives it, before a format such as "%s" is filled in. A
    // missing id leaves the text empty.
    static WideString StringOf(LControl* control, const char16_t* id)
    {
        WideString text;
        control->GetStringTable()->GetString(id, text);
        return text;
    }
    // A text the status bar was given, its lines joined by blanks; each line
    // must stay within about 70 characters.
    static std::string JoinedLines(const std::string& text)
    {
        std::string joined;
        // The loop runs up to and including the text's size, so an empty text counts as one empty
        // line. With "ab\ncd", size 5, the lines are 0 to 2 and 3 to 5, then start becomes 6 and
        // the loop ends; the result is "ab cd". The min turns "no more line break" into the text's
        // end.
        for (std::size_t start = 0; start <= text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            const std::string line = text.substr(start, end - start);
            EXPECT_LE(line.size(), 70u) << line;
            joined += (joined.empty() ? "" : " ") + line;
            start = end + 1;
        }
        return joined;
    }
    static PointT<int> Centre(LControl* control)
    {
        // Gives the middle in the window's pixels, cut down to whole numbers, which is the form
        // the mouse functions take. The position is read at the time of the call, so it must be
        // taken again after a layout change.
        const PointT<double> origin = control->GetPositionInRoot();
        const RectT<double>& bounds = control->GetBounds();
        return {static_cast<int>(origin.x + bounds.width / 2), static_cast<int>(origin.y + bounds.height / 2)};
    }

    RCPtr<FakeEngine> engine;
    RCPtr<KW::LUpdateProcessor> processor;
    RCPtr<LMainControl> screen;
    MainControlWindowOperations savedOperations;
    // The lengths of the waits' sleeps, one entry for each, without the 0 ms calls.
    std::vector<std::uint32_t> sleeps;
    // Where the clock starts does not matter: the tests compare differences between two readings.
    std::int64_t clockMs = 1000000;
    // Counts the 0 ms sleeps. A wait that ran to its end adds one, a wait left by an exception
    // adds none.
    int inputDrops = 0;
    // Whether the window dropped a press, a key or a close during a sleep of
    // that many milliseconds (none when unset).
    std::function<bool(std::uint32_t)> refuseInput;
    std::vector<std::string> links;
    // Rises with beginBusy and falls with endBusy; 0 after a flow means that no busy cursor is
    // left behind.
    int busy = 0;
};

// --- What every state shows ------------------------------------------------------------

struct StateCase {
    // Also the name of the generated test, so it must be unique in the table and made of letters
    // and digits. The test compares it with "Updating", "Switching" and "Succeeded" for its extra
    // checks, so renaming one of those rows drops a check without an error.
    const char* situation;
    UpdateResult result;
    DeviceState device;
    FirmwareFileState file;
    bool allowDowngrade;
    // Goes to the engine's needed field and can contradict the versions on purpose:
    // DowngradeNotTaken says that nothing is needed while the device holds another version than
    // the file.
    bool needed;
    // Whether the screen itself has an update under way. The same engine state reads differently
    // with it: a finished update with the device in its bootloader is "resetting" when started is
    // true, and not successful when it is false.
    bool started;
    bool deviceHasFileVersion;
    const char* words; // a piece of the words shown, from the label that shows them
    const char16_t* wordsLabel;
    const char* buttons;
};

// GoogleTest finds this by the argument's type and prints the case by name in a failure message,
// instead of listing the bytes of the struct.
void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.situation;
}

// Each row is one combination of result, device and file and goes directly into UpdateUI.
// Neighbouring rows often differ in one value: DowngradeWarning is ReadyInNormalMode with needed
// set to false, and ReadyInBootloader has needed false too and yet shows no warning. A new state
// of the screen belongs here as a row with its words and its full list of buttons.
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
     false, true, "The firmware update file is missing or invalid.", u"labelFirmwareFileInformation",
     "SELECT FILE,EXIT"},
    // An empty path: the words name the file menu, the button is the way.
    {"NoFile", UpdateResult::Idle, DeviceState::NoDeviceFound, FirmwareFileState::NoFileDefined, true, true, false,
     true, "Use the file menu to open a firmware file.", u"labelFirmwareFileInformation", "SELECT FILE,EXIT"},
    // A device in its bootloader is told about its image as one in normal
    // mode is: never a screen without words.
    {"BootloaderWithoutImage", UpdateResult::Idle, DeviceState::DeviceInUpdateMode, FirmwareFileState::FileInvalid,
     true, true, false, true, "The firmware update file is missing or invalid.", u"labelFirmwareFileInformation",
     "SELECT FILE,EXIT"},
    {"BootloaderWithEmptyPath", UpdateResult::Idle, DeviceState::DeviceInUpdateMode, FirmwareFileState::NoFileDefined,
     true, true, false, true, "Use the file menu to open a firmware file.", u"labelFirmwareFileInformation",
     "SELECT FILE,EXIT"},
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
    // After the wait for its reset the device answers from its bootloader:
    // the new firmware did not start.
    {"BackInBootloaderAfterTheWait", UpdateResult::Done, DeviceState::DeviceInUpdateMode,
     FirmwareFileState::FileFoundVersionKnown, true, true, false, true, "does not appear to have been successful",
     u"labelUpdateProcessInformation", "TRY AGAIN,RESCAN,EXIT"},
    {"Failed", UpdateResult::Failed, DeviceState::DeviceAccessFailure, FirmwareFileState::FileFoundVersionKnown, true,
     true, false, true, "can not be accessed", u"labelDeviceCannotUpdateError", "TRY AGAIN,EXIT"},
    {"Aborted", UpdateResult::Aborted, DeviceState::DeviceInUpdateMode, FirmwareFileState::FileFoundVersionKnown, true,
     true, false, true, "Update aborted.", u"labelUpdateProcessInformation", "TRY AGAIN,EXIT"},
};

// Joins the fixture with the table, so every row gets a fresh window, engine and screen.
class ScreenStateTest : public MainControlTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(ScreenStateTest, ShowsItsWordsAndButtons)
{
    const StateCase& c = GetParam();
    // Built while the engine still has its defaults; the row's values are set afterwards. What is
    // checked is therefore the picture made by UpdateUI, and not one left over from start-up.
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
        // StartFirmwareUpdate needs a device that can start at once, and StartUpdate overwrites
        // device and result. So the bootloader is put in for the call and the row's own values are
        // put back after it; what remains is the flag inside the screen.
        const DeviceState device = engine->device;
        engine->device = DeviceState::DeviceInUpdateMode;
        screen->StartFirmwareUpdate();
        engine->result = result;
        engine->device = device;
    }
    // The three states are passed as numbers, while the reason, the versions and needed are read
    // from the engine. Both sides are set to the same row, as they are when a notification
    // arrives.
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
    // The opposite check for the whole table: the label may keep old words while hidden, but the
    // success words must not be visible in a row other than Succeeded.
    EXPECT_FALSE(std::string(c.situation) != "Succeeded" && Text(u"labelUpdateProcessInformation").find("successfully") != std::string::npos &&
                 Shown(u"labelUpdateProcessInformation"))
        << "success shown where it is not";
}

// The situation becomes part of the test's name, such as
// States/ScreenStateTest.ShowsItsWordsAndButtons/NoDevice, which allows one row to be run alone.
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
    // Checks the starting point: notifications are off before Build, so finding them on afterwards
    // is the work of the screen and not of the fixture.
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

// Ended while no screen was there, the device not yet seen back: the
// screen tells it resetting, and the completion the engine hands over when
// the screen turns its notifications on is followed by the reset wait, so
// that the device leaves the updating state.
TEST_F(MainControlTest, AnUpdateEndedBeforeTheScreenWhileTheDeviceResetsIsWaitedFor)
{
    engine->result = UpdateResult::Done;
    engine->device = DeviceState::Updating;
    engine->deviceVersion = engine->fileVersion;
    // The first rescan leaves the device in Updating, the second brings it to normal mode. The
    // count of 2 expected below shows that the wait goes on past an answer that changes nothing.
    engine->rescan = [](FakeEngine& e) {
        if (e.rescans == 2)
            e.device = DeviceState::DeviceInNormalMode;
        return KW::S_OK;
    };
    Build();
    // Nobody pressed a button on this screen: it takes the update as started from the engine's
    // state alone. As long as that holds, the outcome is not shown and the window does not close.
    EXPECT_TRUE(screen->IsUpdateStarted());
    EXPECT_NE(Text(u"labelUpdateProcessInformation").find("is resetting"), std::string::npos)
        << Text(u"labelUpdateProcessInformation");
    EXPECT_FALSE(Shown(u"buttonReinitialize"));
    EXPECT_FALSE(screen->CanClose());

    // Posted by hand, since the fake engine ends no update by itself. The reset wait then runs
    // entirely inside Deliver, so the checks after it see the finished state.
    engine->PostUpdateCompleted(true);
    Deliver();
    EXPECT_EQ(engine->rescans, 2);
    EXPECT_FALSE(screen->IsUpdateStarted());
    EXPECT_NE(Text(u"labelUpdateProcessInformation").find("successfully updated"), std::string::npos);
    EXPECT_TRUE(screen->CanClose());
    EXPECT_EQ(busy, 0);
}

// A refused close is told in the status bar, in lines near 70 characters,
// through the update's steps (whose texts would replace it) until the write
// ends, however it ends.
TEST_F(MainControlTest, ARefusedCloseIsToldInTheStatusBarUntilTheWriteEnds)
{
    // The words are those of CLOSE_REFUSED_WHILE_WRITING_FIRMWARE in the description, written out
    // here so that a change of either is noticed.
    const std::string reason =
        "The window cannot be closed while the firmware is being written. Close it when the update has ended.";
    // Two ways lead to the status bar: own collects the texts that stay until taken back, where an
    // empty text takes them back, and posted collects the passing texts of the update's steps.
    // While the first holds a reason, the second has to stay silent.
    std::vector<std::string> own;
    std::vector<std::string> posted;
    auto& operations = LMainControl::GetWindowOperations();
    operations.setOwnStatusText = [&](const WideString& text) {
        own.push_back(Utf8(text));
        return KW::S_OK;
    };
    operations.postStatusText = [&](const WideString& text) { posted.push_back(Utf8(text)); };
    // The ways in which a write can end. Done goes through the reset wait, which its rescan ends
    // in the first round; Failed and Aborted have no such wait. In each of them the reason must be
    // gone after the completion was delivered.
    const std::vector<std::pair<const char*, std::function<void()>>> ends{
        {"Done",
         [&] {
             engine->result = UpdateResult::Done;
             engine->rescan = [](FakeEngine& e) {
                 e.device = DeviceState::DeviceInNormalMode;
                 return KW::S_OK;
             };
             engine->PostUpdateCompleted(true);
         }},
        {"Failed",
         [&] {
             engine->result = UpdateResult::Failed;
             engine->device = DeviceState::DeviceAccessFailure;
             engine->PostUpdateCompleted(false);
         }},
        {"Aborted",
         [&] {
             engine->result = UpdateResult::Aborted;
             engine->device = DeviceState::DeviceInUpdateMode;
             engine->PostUpdateCompleted(false);
         }},
    };
    // Each pass sets result and device back and builds a new screen, because the flag of a started
    // update lives in the screen. The lists are not cleared with it, so the checks look at the
    // last entry and not at the number of entries.
    for (const auto& [name, end] : ends) {
        SCOPED_TRACE(name);
        engine->result = UpdateResult::Idle;
        engine->device = DeviceState::DeviceInUpdateMode;
        Build();
        // Asked before an update runs, the screen has nothing to tell. An empty text is allowed
        // here, since after the first pass the list ends with the one that took the reason back.
        screen->TellCloseRefused();
        EXPECT_TRUE(own.empty() || own.back().empty()) << "refused before the update: " << own.back();
        Click(u"buttonUpdateFirmware");
        ASSERT_FALSE(screen->CanClose());
        screen->TellCloseRefused();
        ASSERT_FALSE(own.empty());
        EXPECT_EQ(JoinedLines(own.back()), reason);
        posted.clear();
        // The engine posts progress and completion only while its notifications are on, so they
        // are switched on explicitly before the first post.
        engine->SetNotificationsEnabled(true);
        // One step of the update arriving after the refusal. Without the screen holding it back,
        // the step would replace the reason within a fraction of a second.
        engine->PostUpdateProgress(0, 0.5, true, -1, false, u"");
        Deliver();
        EXPECT_TRUE(posted.empty()) << "a step's text replaced the reason";
        EXPECT_FALSE(own.back().empty());
        end();
        Deliver();
        EXPECT_EQ(own.back(), "") << "the reason stays after the write";
        EXPECT_TRUE(screen->CanClose());
        // The window must hold no screen when the next pass builds its own; the completion has
        // already been delivered to this one.
        window.root->SetRootControl(nullptr);
        screen = nullptr;
    }
    // The functions refer to own and posted, which end with this test body, while TearDown still
    // delivers notifications before it restores the saved operations. They are therefore removed
    // here.
    operations.setOwnStatusText = nullptr;
    operations.postStatusText = nullptr;
}

// A close, a press or a key that the window drops while the screen waits
// for the device is told in the status bar at once, with what it waits for
// and for how long at most, and taken back when the wait ends; nothing else
// comes of it. Meanwhile no button shows the keyboard focus, which no key
// reaches, not even one that takes it during the wait; after the wait the
// focus shows again.
TEST_F(MainControlTest, AnInputDroppedDuringEachWaitIsToldUntilTheWaitEnds)
{
    // Keeps with each text the number of sleeps made up to then, so the test can tell that the
    // words came right after the dropped input and not at the start or the end of the wait.
    struct Given {
        std::string text;
        std::size_t afterSleeps;
    };
    std::vector<Given> own;
    auto& operations = LMainControl::GetWindowOperations();
    operations.setOwnStatusText = [&](const WideString& text) {
        own.push_back({Utf8(text), sleeps.size()});
        return KW::S_OK;
    };
    const auto focusShown = [](LControl* button) {
        // The looks of a button come in groups of seven here, and places 3 to 5 of a group are
        // those that show the focus: index 10 counts, since 10 % 7 is 3, and index 9 does not. A
        // negative index means no look at all.
        const std::int32_t look = button->GetActiveLookIndex();
        return look >= 0 && look % 7 >= 3 && look % 7 <= 5;
    };
    struct Case {
        // Name and words identify the wait; run brings the screen into it and out again, and
        // carries its own checks of how the wait ended.
        const char* name;
        const char* words;
        // Shown during the wait: it takes the focus there.
        const char16_t* focusTaker;
        // Brings the screen to the wait and through it.
        std::function<void()> run;
    };
    // Leaves the state unchanged, so the wait runs through all its rounds.
    const auto neverBack = [](FakeEngine&) { return KW::S_OK; };
    const std::vector<Case> cases{
        {"UpdateMode",
         "The window cannot be closed while the device restarts into its bootloader (up to about 10 s). It takes no "
         "clicks or keys until then.",
         nullptr,
         [&] {
             // The bootloader is reached in the fourth round, so there are sleeps both before and
             // after the second one, in which the input is dropped.
             engine->device = DeviceState::DeviceInNormalMode;
             engine->rescan = [](FakeEngine& e) {
                 if (e.rescans == 4)
                     e.device = DeviceState::DeviceInUpdateMode;
                 return KW::S_OK;
             };
             Build();
             Click(u"buttonUpdateFirmware");
             EXPECT_EQ(engine->starts, 1);
         }},
        {"Reset",
         "The window cannot be closed while the device restarts after the update (up to about 15 s). It takes no "
         "clicks or keys until then.",
         u"buttonManualDeviceHasUpdatedRescanButton",
         [&] {
             // The click starts the update without a wait, so the sleeps counted belong to the
             // reset wait alone. With a device that never comes back, it ends in the words about
             // an unknown success.
             engine->device = DeviceState::DeviceInUpdateMode;
             Build();
             Click(u"buttonUpdateFirmware");
             engine->result = UpdateResult::Done;
             engine->rescan = neverBack;
             engine->SetNotificationsEnabled(true);
             engine->PostUpdateCompleted(true);
             Deliver();
             EXPECT_NE(Text(u"labelUpdateProcessInformation").find("unknown"), std::string::npos);
         }},
        {"Rescan",
         "The window cannot be closed while the program looks for the device (up to about 10 s). It takes no clicks "
         "or keys until then.",
         u"buttonExit",
         [&] {
             // A finished update whose device cannot be reached shows RESCAN. The hanging is
             // switched on after Build so that it affects this click and not the start-up; the
             // cancel counted at the end shows that the wait gave up by itself.
             engine->result = UpdateResult::Done;
             engine->device = DeviceState::DeviceAccessFailure;
             Build();
             engine->rescanHangs = true;
             Click(u"buttonManualDeviceHasUpdatedRescanButton");
             EXPECT_EQ(engine->cancels, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lists and counters start anew for each wait, or the 2 compared with afterSleeps
        // would include sleeps of the wait before. The device state is set by each run function
        // itself.
        own.clear();
        sleeps.clear();
        engine->rescans = 0;
        engine->starts = 0;
        engine->result = UpdateResult::Idle;
        engine->rescanHangs = false;
        std::size_t waitSleeps = 0;
        LControl* taker = nullptr;
        // Called in every sleep of the wait. The 0 ms call that drops the remaining input at the
        // end is passed over; the second real sleep reports a dropped input by returning true, and
        // just before that the focus is moved to a button shown during the wait.
        refuseInput = [&](std::uint32_t ms) {
            if (ms == 0)
                return false;
            if (++waitSleeps == 2 && c.focusTaker != nullptr) {
                taker = Child(c.focusTaker);
                EXPECT_TRUE(taker->IsShowing(false));
                taker->SetFocus(true);
                // The button does have the focus; what must not be visible is its sign. Both are
                // checked, or a button that merely refused the focus would pass.
                EXPECT_TRUE(taker->HasFocus());
                EXPECT_FALSE(focusShown(taker)) << "the focus shows during the wait";
            }
            return waitSleeps == 2;
        };
        c.run();
        refuseInput = nullptr;
        // At least one sleep has to follow the one with the dropped input. Otherwise the taking
        // back of the words could not be told from words that were never held during the wait.
        ASSERT_GE(waitSleeps, 3u) << "the wait ended too early to tell";
        std::vector<std::string> told;
        // Empty entries are the taking back and are skipped. What remains must be one text, given
        // after exactly two sleeps: the second sleep is in the list before refuseInput answers.
        for (const Given& given : own) {
            if (given.text.empty())
                continue;
            told.push_back(JoinedLines(given.text));
            EXPECT_EQ(given.afterSleeps, 2u) << "told at another moment than the input came";
        }
        EXPECT_EQ(told, std::vector<std::string>{c.words});
        ASSERT_FALSE(own.empty());
        EXPECT_EQ(own.back().text, "") << "the words stay after the wait";
        // The button may be hidden once the wait is over, as its state decides. Where it is still
        // shown and focused, the sign of the focus has to be back.
        if (taker != nullptr && taker->IsShowing(false) && taker->HasFocus()) {
            EXPECT_TRUE(focusShown(taker)) << "the focus does not show again after the wait";
        }
        EXPECT_EQ(busy, 0);
        window.root->SetRootControl(nullptr);
        screen = nullptr;
    }
    operations.setOwnStatusText = nullptr;
}

// UPDATE FIRMWARE takes no press, by the press's own time, in the half
// second after it appeared (the scan that found the device showed it), nor
// in the half second after a press it ignored; a later one starts the
// update.
TEST_F(MainControlTest, UpdateFirmwareTakesNoPressInTheHalfSecondAfterItAppeared)
{
    engine->device = DeviceState::NoDeviceFound;
    // Used by the accepted press at the end: it reaches the bootloader in the first round, so one
    // click leads to one request and one start.
    engine->rescan = [](FakeEngine& e) {
        e.device = DeviceState::DeviceInUpdateMode;
        return KW::S_OK;
    };
    Build();
    // The window needs a size, and the screen a first paint, before a press can be led to the
    // button by its position.
    window.services.client = {0, 0, 800, 630};
    window.PaintAll();
    ASSERT_FALSE(Shown(u"buttonUpdateFirmware"));
    engine->device = DeviceState::DeviceInNormalMode;
    // The time at which the button appears, as the application's clock has it. The presses below
    // carry times counted from here, while the clock itself is moved 2000 ms on: a screen that
    // judged by the time of reading would accept the first of them.
    const std::uint32_t shown = app.timeMs;
    screen->Refresh();
    ASSERT_TRUE(Shown(u"buttonUpdateFirmware"));
    window.PaintAll();
    const PointT<int> at = Centre(Child(u"buttonUpdateFirmware"));
    Move(at);
    // The presses are read a while after they were made.
    app.Advance(2000);
    // 0, 80 and 499 fall within 500 ms of the button's appearance. 998 is 499 ms after the press
    // ignored at 499, so it is ignored as well; 1498 is 500 ms after that one and is taken. The
    // half second therefore counts from the last ignored press, and 500 itself is outside it.
    for (const std::uint32_t after : {0u, 80u, 499u, 998u, 1498u}) {
        // Press and release are sent separately, the release 60 ms later, with the state of the
        // buttons set to match before each. The click counts by the time of its press.
        window.services.buttons = 1;
        window.root->DispatchMouseButton(0, 1, 0, at, 0, shown + after);
        window.services.buttons = 0;
        window.root->DispatchMouseButton(1, 1, 0, at, 0, shown + after + 60);
        EXPECT_EQ(engine->requests, after < 1498 ? 0 : 1) << after;
    }
    EXPECT_EQ(engine->starts, 1);
}

TEST_F(MainControlTest, CanCloseExceptWhileUpdating)
{
    Build();
    // Runs over the numbers of the device states, 0 to 9, of which 9 is the updating state. Only
    // the engine's field changes, so CanClose has to read the engine at the time of the call and
    // not a state remembered from the last picture.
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
    // The button is not offered in this state; Click reaches it nevertheless. The screen must
    // refuse by its own check of the file, and no request may have been sent to the device.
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
    // A device already in its bootloader is not asked to switch, and no wait comes between the
    // click and the start.
    EXPECT_EQ(engine->requests, 0);
    EXPECT_EQ(engine->starts, 1);
    EXPECT_TRUE(sleeps.empty());
    EXPECT_TRUE(Shown(u"progressBar"));
    EXPECT_FALSE(screen->CanClose());
    // The run's exit code counts the update the screen started.
    EXPECT_TRUE(processor->HasStartedUpdate());
}

TEST_F(MainControlTest, UpdateModeReachedStartsTheUpdateWithinTheClick)
{
    engine->device = DeviceState::DeviceInNormalMode;
    // The bootloader answers in the third rescan. With one sleep of 500 ms a round, that gives the
    // three entries expected below, and the update starts within the same click without a second
    // press.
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
    // Odd rescans fail, even ones succeed without a change. A failed rescan does not end this
    // wait, unlike the wait after an update, because the device drops off the bus while it
    // switches.
    engine->rescan = [](FakeEngine& e) { return e.rescans % 2 ? KW::E_FAIL : KW::S_OK; };
    Build();
    Click(u"buttonUpdateFirmware");
    // 20 rounds of 500 ms make the 10 seconds that the refusal words announce. Then the screen
    // sets NoDeviceFound itself, which is the one entry in statesSet.
    EXPECT_EQ(sleeps.size(), 20u);
    EXPECT_EQ(engine->statesSet, std::vector<DeviceState>{DeviceState::NoDeviceFound});
    EXPECT_EQ(engine->starts, 0);
}

TEST_F(MainControlTest, AnotherStateDuringTheWaitEndsItAtOnce)
{
    engine->device = DeviceState::DeviceInNormalMode;
    // Neither still switching nor in the bootloader: a state like this cannot turn into the one
    // waited for, so one round is enough. The screen does not keep it but sets NoDeviceFound.
    engine->rescan = [](FakeEngine& e) {
        e.device = DeviceState::DeviceAccessFailure;
        return KW::S_OK;
    };
    Build();
    Click(u"buttonUpdateFirmware");
    EXPECT_EQ(sleeps.size(), 1u);
    EXPECT_EQ(engine->statesSet, std::vector<DeviceState>{DeviceState::NoDeviceFound});
}

// One way for the reset wait to end: the rescan function that brings it about, and the number of
// sleeps it must have taken.
struct ResetCase {
    const char* name;
    std::function<KWRESULT(FakeEngine&)> rescan;
    std::size_t rounds;
};

// Prints the name; the struct holds a function, whose bytes would say nothing in a failure
// message.
void PrintTo(const ResetCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResetWaitTest : public MainControlTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetWaitTest, EndsAtTheFirstAnswerInNormalModeAFailedRescanOrThirtyRounds)
{
    engine->device = DeviceState::DeviceInUpdateMode;
    Build();
    Click(u"buttonUpdateFirmware");
    engine->result = UpdateResult::Done;
    // StartUpdate left the device in Updating; after the write it answers from its bootloader
    // while it restarts. The wait must not take that for an answer and has to go on until normal
    // mode.
    engine->device = DeviceState::DeviceInUpdateMode;
    engine->rescan = GetParam().rescan;
    engine->SetNotificationsEnabled(true);
    engine->PostUpdateCompleted(true);
    Deliver();
    // A rescan that fails ends this wait after one round. Without either a failure or normal mode,
    // 30 rounds are the limit.
    EXPECT_EQ(sleeps.size(), GetParam().rounds);
    EXPECT_FALSE(screen->IsUpdateStarted());
    EXPECT_EQ(busy, 0);
}

// The rows give 3, 1 and 30 rounds. A new way of ending needs its rescan function and the rounds
// that follow from it.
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

// Whoever started the update (the button, the command line as the program
// started, TRY AGAIN running the command line again), the device is told
// as resetting through the whole wait after it, and the outcome only after.
struct StarterCase {
    const char* name;
    // An unscoped enumeration inside the struct, so that the rows and the switch can write
    // StarterCase::Button.
    enum { Button, CommandLine, TryAgain } starter;
    // When false, the rescans change nothing and the wait runs to its bound, which must lead to
    // the words about an unknown success.
    bool deviceComesBack;
    const char* outcome;
};

void PrintTo(const StarterCase& c, std::ostream* os)
{
    *os << c.name;
}

class UpdateStarterTest : public MainControlTest, public ::testing::WithParamInterface<StarterCase> {};

TEST_P(UpdateStarterTest, TheResetWaitShowsTheDeviceResettingAndThenTheOutcome)
{
    // The switch brings each starter to the same point, an update running on a built screen.
    // Everything after it is shared, so a difference between the starters shows up as a failure of
    // a single row.
    const StarterCase& c = GetParam();
    KW::StringArray arguments;
    arguments.Insert(0, WideString(u"-START_UPDATE_AUTOMATICALLY"));
    switch (c.starter) {
    case StarterCase::Button:
        engine->device = DeviceState::DeviceInUpdateMode;
        Build();
        Click(u"buttonUpdateFirmware");
        break;
    case StarterCase::CommandLine:
        engine->device = DeviceState::DeviceInUpdateMode;
        // The command line starts the update before there is a screen. The screen has to recognise
        // it from the engine alone, which is what this row is about.
        processor->Initialize(arguments);
        Build();
        break;
    case StarterCase::TryAgain:
        // An aborted update leaves the device in its bootloader.
        engine->device = DeviceState::DeviceAccessFailure;
        // With the device out of reach, Initialize remembers the arguments but starts nothing, as
        // the single start asserted below shows. The state then becomes that of an aborted update,
        // and TRY AGAIN runs the remembered command line.
        processor->Initialize(arguments);
        engine->device = DeviceState::DeviceInUpdateMode;
        engine->result = UpdateResult::Aborted;
        Build();
        ASSERT_EQ(Buttons(), "TRY AGAIN,EXIT");
        Click(u"buttonReinitialize");
        break;
    }
    // Confirms the common starting point before the outcome is tested: started once, device
    // updating, words of progress shown.
    ASSERT_EQ(engine->starts, 1);
    ASSERT_EQ(engine->device, DeviceState::Updating);
    ASSERT_NE(Text(u"labelUpdateProcessInformation").find("update in progress"), std::string::npos);

    std::vector<std::string> during;
    // Called in the middle of the wait, so it records what the user sees in each round. A screen
    // that showed an outcome too early would leave another text in the list.
    engine->rescan = [&](FakeEngine& e) {
        during.push_back(Text(u"labelUpdateProcessInformation") + " | " + Buttons());
        if (c.deviceComesBack && e.rescans == 3)
            e.device = DeviceState::DeviceInNormalMode;
        return KW::S_OK;
    };
    engine->result = UpdateResult::Done;
    engine->SetNotificationsEnabled(true);
    engine->PostUpdateCompleted(true);
    Deliver();
    ASSERT_FALSE(during.empty());
    // Words and buttons must be the same in every round, whoever started the update.
    for (const std::string& shown : during)
        EXPECT_EQ(shown, "Your Vantor TORVEX is resetting. | RESCAN,EXIT");
    EXPECT_NE(Text(u"labelUpdateProcessInformation").find(c.outcome), std::string::npos)
        << Text(u"labelUpdateProcessInformation");
    EXPECT_FALSE(screen->IsUpdateStarted());
}

INSTANTIATE_TEST_SUITE_P(
    Starters, UpdateStarterTest,
    ::testing::Values(StarterCase{"Button", StarterCase::Button, true, "successfully updated"},
                      StarterCase{"CommandLine", StarterCase::CommandLine, true, "successfully updated"},
                      StarterCase{"TryAgain", StarterCase::TryAgain, true, "successfully updated"},
                      StarterCase{"CommandLineDeviceNeverBack", StarterCase::CommandLine, false,
                                  "The success of the update is unknown"}),
    [](const auto& info) { return std::string(info.param.name); });

// The switching indicator moves on idle passes only while it is shown: a
// wait for update mode that fails leaves no idle subscription behind, one
// after another.
TEST_F(MainControlTest, AFailedWaitForUpdateModeLeavesNoIdleSubscription)
{
    engine->device = DeviceState::DeviceInNormalMode;
    engine->rescan = [](FakeEngine& e) {
        e.device = DeviceState::DeviceAccessFailure;
        return KW::S_OK;
    };
    Build();
    // The window's short time in front ends at the first idle pass 10 ms on.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    screen->OnIdle();
    // The number of idle subscriptions before the attempts. It has to be 0 here, or a count left
    // by start-up would hide one left by a wait.
    ASSERT_EQ(screen->GetIdleCount(), 0);
    // Repeated because a leftover would add up: a single attempt could end at a count that looks
    // accidental. Each attempt starts from normal mode again, since the failed one set
    // NoDeviceFound.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        engine->device = DeviceState::DeviceInNormalMode;
        Click(u"buttonUpdateFirmware");
        ASSERT_EQ(engine->device, DeviceState::NoDeviceFound) << attempt;
        // An idle pass after the wait gives the screen its chance to drop the indicator's
        // subscription before the count is read.
        screen->OnIdle();
        EXPECT_EQ(screen->GetIdleCount(), 0) << attempt;
    }
}

// A failure that ends a wait for the device by an exception leaves nothing
// pumped or painted on the way out, and the next wait runs as usual.
TEST_F(MainControlTest, AWaitLeftByAnExceptionDropsNoInputAndTheNextWaitRuns)
{
    auto& operations = LMainControl::GetWindowOperations();
    // A copy of the fixture's function. It still serves the sleeps that do not throw and is put
    // back for the second half.
    const auto counting = operations.sleep;
    operations.sleep = [&](std::uint32_t ms, const std::function<void()>& onFrame) {
        // The first round's sleep throws. The 0 ms sleep still goes to the counting function, so
        // input dropped while the wait unwinds would be counted.
        if (ms == 500)
            throw std::runtime_error("the window went away");
        return counting(ms, onFrame);
    };
    engine->device = DeviceState::DeviceInNormalMode;
    Build();
    // The exception has to come out of the click itself: the screen passes it on after cleaning up
    // and does not swallow it.
    EXPECT_THROW(Click(u"buttonUpdateFirmware"), std::runtime_error);
    EXPECT_EQ(inputDrops, 0) << "input dropped while the wait unwound";

    operations.sleep = counting;
    // The first attempt left the state at switching. Setting normal mode again makes the second
    // click a full attempt, with request, wait and start.
    engine->device = DeviceState::DeviceInNormalMode;
    engine->rescan = [](FakeEngine& e) {
        e.device = DeviceState::DeviceInUpdateMode;
        return KW::S_OK;
    };
    Click(u"buttonUpdateFirmware");
    EXPECT_EQ(engine->starts, 1);
    EXPECT_EQ(inputDrops, 1) << "the input that came during the second wait is dropped once it ends";
}

TEST_F(MainControlTest, AbortWhileRunningShowsAbortedWithTryAgain)
{
    engine->device = DeviceState::DeviceInUpdateMode;
    Build();
    Click(u"buttonUpdateFirmware");
    // Called directly, because the shipped description has no abort button to click;
    // OptionalControlsTest clicks a real one. The arguments are not needed for the decision.
    screen->OnAbortClick(nullptr, nullptr);
    EXPECT_EQ(engine->aborts, 1);
    // The engine counts the abort but does not carry it out. The end of the update is therefore
    // set and posted here, with false for an update that did not succeed.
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
    // The new state comes first and the old one second. No switch is set beforehand, since the
    // screen turned the notifications on while it was built.
    engine->PostDeviceStateChange(DeviceState::DevicesAvailableNoneSelected, DeviceState::Scanning);
    Deliver();
    EXPECT_EQ(engine->selected, std::vector<std::uint32_t>{0});
}

// Two changes posted during the wait for update mode: neither is shown
// while it runs, and after it they arrive in the order posted, so the
// screen ends on the later one.
TEST_F(MainControlTest, NotificationsQueuedDuringAWaitArriveAfterItInOrder)
{
    engine->device = DeviceState::DeviceInNormalMode;
    std::vector<std::string> buttonsDuringTheWait;
    // Two rescans post a change, the third ends the wait with a state other than the bootloader.
    // Since the buttons are read before each post, a change delivered during the wait would show
    // up in the next entry.
    engine->rescan = [&](FakeEngine& e) {
        buttonsDuringTheWait.push_back(Buttons());
        if (e.rescans == 1)
            e.PostDeviceStateChange(DeviceState::DeviceAccessFailure, DeviceState::TransitioningToUpdateMode);
        if (e.rescans == 2)
            e.PostDeviceStateChange(DeviceState::DeviceInUpdateMode, DeviceState::DeviceAccessFailure);
        if (e.rescans == 3)
            e.device = DeviceState::NoDeviceFound;
        return KW::S_OK;
    };
    engine->SetNotificationsEnabled(true);
    Build();
    // Empties the queue before the click, so that what arrives afterwards are the two changes
    // posted in the wait.
    Deliver();
    Click(u"buttonUpdateFirmware");
    // Three equal entries: neither the first nor the second change was shown while the wait was
    // running.
    EXPECT_EQ(buttonsDuringTheWait, (std::vector<std::string>(3, "DEVICE IS READY"))) << "delivered during the wait";
    EXPECT_EQ(Buttons(), "SCAN FOR DEVICE,EXIT") << "delivered inside the click";
    Deliver();
    // The engine still stands at NoDeviceFound, so these buttons can only come from the state
    // carried by the second change. Had the order been reversed, the failure would be shown
    // instead.
    EXPECT_EQ(Buttons(), "UPDATE FIRMWARE,EXIT") << "the later change must be shown last";
}

// A device that keeps its ports but never answers: each rescan waits for an
// answer that never comes. The wait ends by the clock, one answer time
// after its bound at the latest, and the device is shown as not found.
TEST_F(MainControlTest, TheWaitForUpdateModeEndsByTheClockWhenTheDeviceNeverAnswers)
{
    engine->device = DeviceState::DeviceInNormalMode;
    engine->rescanHangs = true;
    Build();
    // Read before the click; the difference afterwards is the length of the wait as the screen
    // experienced it. The clock moves through the sleeps alone.
    const std::int64_t clicked = clockMs;
    Click(u"buttonUpdateFirmware");
    EXPECT_GE(clockMs - clicked, 10000);
    // The bound is 10000 ms. A rescan begun just before it may still use up its answer time of
    // 2000 ms, and the remainder allows for the last short sleep.
    EXPECT_LE(clockMs - clicked, 12000 + 33);
    // The hanging rescan has to be cancelled, or it would still be open when the next one begins;
    // once is enough, since the wait ends with it.
    EXPECT_EQ(engine->cancels, 1);
    EXPECT_EQ(engine->statesSet, std::vector<DeviceState>{DeviceState::NoDeviceFound});
    EXPECT_EQ(engine->starts, 0);
    EXPECT_EQ(Buttons(), "SCAN FOR DEVICE,EXIT");
    EXPECT_NE(Text(u"labelDeviceInformation").find("No Vantor TORVEX device was found"), std::string::npos);
    EXPECT_EQ(busy, 0);
    EXPECT_EQ(inputDrops, 1) << "the input that came during the wait is dropped once it ends";
}

TEST_F(MainControlTest, TheResetWaitEndsByTheClockWhenTheDeviceNeverAnswers)
{
    engine->device = DeviceState::DeviceInUpdateMode;
    Build();
    Click(u"buttonUpdateFirmware");
    engine->result = UpdateResult::Done;
    engine->rescanHangs = true;
    engine->SetNotificationsEnabled(true);
    engine->PostUpdateCompleted(true);
    // Taken after the completion was posted and before it is delivered, because the wait runs
    // inside Deliver.
    const std::int64_t completed = clockMs;
    Deliver();
    EXPECT_GE(clockMs - completed, 15000);
    // The bound of this wait is 15000 ms, with the same 2000 ms for an answer that does not come.
    EXPECT_LE(clockMs - completed, 17000 + 33);
    EXPECT_EQ(engine->cancels, 1);
    EXPECT_FALSE(screen->IsUpdateStarted());
    EXPECT_NE(Text(u"labelUpdateProcessInformation").find("The success of the update is unknown"), std::string::npos);
    EXPECT_EQ(inputDrops, 1);
    // No rescan ended: the update is over all the same. The device is told
    // as not answering, so the window closes and TRY AGAIN scans again.
    EXPECT_EQ(engine->device, DeviceState::DeviceAccessFailure);
    EXPECT_TRUE(screen->CanClose());
    EXPECT_EQ(Buttons(), "TRY AGAIN,RESCAN,EXIT");
}

// Switching without a wait of the screen (an update started from the
// command line asked for update mode before the window showed): the next
// idle pass waits for update mode, and the screen never stays without EXIT.
struct StrandedCase {
    // One ending of the wait that an idle pass takes over; buttons are those shown after it.
    const char* name;
    bool reachesUpdateMode;
    const char* buttons;
};

class StrandedSwitchTest : public MainControlTest, public ::testing::WithParamInterface<StrandedCase> {};

// The switch was requested before the screen existed, so no click is waiting for it. The screen
// starts with DEVICE IS READY alone and has to find its own way back to a picture with EXIT.
TEST_P(StrandedSwitchTest, TheNextIdlePassWaitsForUpdateMode)
{
    engine->device = DeviceState::TransitioningToUpdateMode;
    engine->rescan = [&](FakeEngine& e) {
        if (GetParam().reachesUpdateMode && e.rescans == 4)
            e.device = DeviceState::DeviceInUpdateMode;
        return KW::S_OK;
    };
    Build();
    EXPECT_EQ(Buttons(), "DEVICE IS READY");
    screen->OnIdle();
    // The whole wait runs within one idle pass: 4 rounds when the bootloader answers in the
    // fourth, otherwise the full 20.
    EXPECT_EQ(engine->rescans, GetParam().reachesUpdateMode ? 4 : 20);
    EXPECT_EQ(Buttons(), GetParam().buttons);
    EXPECT_EQ(engine->starts, 0) << "the user starts the update";
    // A second idle pass must not begin another wait, as the state is no longer switching.
    screen->OnIdle();
    EXPECT_EQ(engine->rescans, GetParam().reachesUpdateMode ? 4 : 20) << "one wait only";
    EXPECT_EQ(busy, 0);
}

INSTANTIATE_TEST_SUITE_P(Switching, StrandedSwitchTest,
                         ::testing::Values(StrandedCase{"ReachesUpdateMode", true, "UPDATE FIRMWARE,EXIT"},
                                           StrandedCase{"NeverComes", false, "SCAN FOR DEVICE,EXIT"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The busy texts and the update's status text go to the status bar.
TEST_F(MainControlTest, TheWaitsAndTheProgressTellTheStatusBar)
{
    // One list for both kinds of text, so that their order against each other is tested as well.
    // Posted texts carry a prefix to tell them apart.
    std::vector<std::string> texts;
    auto& operations = LMainControl::GetWindowOperations();
    // Replaces the fixture's function and must keep raising busy, since the fixture's endBusy
    // still lowers it.
    operations.beginBusy = [&](const WideString& text) {
        ++busy;
        texts.push_back(Utf8(text));
    };
    operations.postStatusText = [&](const WideString& text) { texts.push_back("posted " + Utf8(text)); };
    engine->device = DeviceState::DeviceInNormalMode;
    engine->rescan = [](FakeEngine& e) {
        e.device = DeviceState::DeviceInUpdateMode;
        return KW::S_OK;
    };
    Build();
    Click(u"buttonUpdateFirmware");
    engine->SetNotificationsEnabled(true);
    // Progress and completion are both queued before Deliver. The step's text must therefore come
    // before the text of the reset wait, which starts when the completion is handled.
    engine->PostUpdateProgress(0, 0.5, true, -1, false, u"Writing region 1 of 2");
    engine->result = UpdateResult::Done;
    engine->rescan = [](FakeEngine& e) {
        e.device = DeviceState::DeviceInNormalMode;
        return KW::S_OK;
    };
    engine->PostUpdateCompleted(true);
    Deliver();
    EXPECT_EQ(texts, (std::vector<std::string>{"Putting Device in Update Mode...", "Putting Device in Update Mode...",
                                               "posted Writing region 1 of 2",
                                               "Waiting for Device Reset To Complete..."}));
    EXPECT_EQ(busy, 0);
    operations.postStatusText = nullptr;
}

TEST_F(MainControlTest, TheIndicatorMovesTwoUnitsAndWrapsPastOneHundred)
{
    engine->device = DeviceState::DeviceInNormalMode;
    Build();
    engine->device = DeviceState::TransitioningToUpdateMode;
    auto* indicator = dynamic_cast<LProgressBar*>(Child(u"controlTransitioningToUpdateMode"));
    ASSERT_NE(indicator, nullptr);
    // 99 + 2 is 101, past 100, and goes back to 0; 98 + 2 is exactly 100 and stays; 10 becomes 12.
    // The last pair shows a plain step.
    for (const auto& [from, to] : {std::pair{99.0, 0.0}, std::pair{98.0, 100.0}, std::pair{10.0, 12.0}}) {
        // The bar keeps its value as a share, while the steps are counted in its own units, so the
        // values are converted on the way in and on the way out.
        indicator->SetValue(indicator->NormalizedFromValue(from));
        screen->OnIdle();
        EXPECT_DOUBLE_EQ(indicator->ValueFromNormalized(indicator->GetValue()), to) << from;
    }
}

// The rounds of the wait run no idle pass: each moves the indicator on by
// itself, and the picture painted in that round shows the new fill.
TEST_F(MainControlTest, EachRoundOfTheWaitForUpdateModeMovesTheIndicatorOn)
{
    // Without a client area nothing would be painted, and the widths of the fill could not be
    // read.
    window.services.client = {0, 0, 800, 630};
    engine->device = DeviceState::DeviceInNormalMode;
    std::vector<double> values;
    std::vector<double> fills;
    // Runs in the middle of a round, after the indicator was moved. Value and picture are taken at
    // the same moment, so a value that changed without a repaint would show as a fill left behind.
    engine->rescan = [&](FakeEngine& e) {
        auto* indicator = dynamic_cast<LProgressBar*>(Child(u"controlTransitioningToUpdateMode"));
        values.push_back(indicator->ValueFromNormalized(indicator->GetValue()));
        window.Paint();
        fills.push_back(FillWidth(u"controlTransitioningToUpdateMode"));
        if (e.rescans == 3)
            e.device = DeviceState::DeviceInUpdateMode;
        return KW::S_OK;
    };
    Build();
    window.PaintAll();
    Click(u"buttonUpdateFirmware");
    // One step of 2 a round, starting from 0. On a bar 600 pixels wide, 2, 4 and 6 percent are 12,
    // 24 and 36 pixels.
    EXPECT_EQ(values, (std::vector<double>{2.0, 4.0, 6.0}));
    EXPECT_EQ(fills, (std::vector<double>{12.0, 24.0, 36.0})) << "the 600 pixel bar, 2% a round";
    EXPECT_EQ(engine->starts, 1);
}

// Once the outcome of an update is shown, device-state changes queued while
// the screen waited for the device's reset are delivered; one the device has
// since left must not turn the outcome into another, while a change that is
// still the device's is shown.
struct LateStateCase {
    // A change that arrives late: payload is what it says, current is what the engine says by
    // then. In two rows they differ and the success must stay; in the third they agree and the
    // success is no longer certain.
    const char* name;
    DeviceState payload;  // the state the queued change carries
    DeviceState current;  // the engine's state when it is delivered
    const char* words;
    const char* buttons;
};

void PrintTo(const LateStateCase& c, std::ostream* out)
{
    *out << c.name;
}

class LateStateChangeTest : public MainControlTest, public ::testing::WithParamInterface<LateStateCase> {};

// The first half brings the screen to a shown success by the usual way; the second half posts one
// change and checks that the engine's current state decides about it.
TEST_P(LateStateChangeTest, AfterTheResetWaitTheOutcomeFollowsTheDevicesCurrentState)
{
    const LateStateCase& c = GetParam();
    engine->device = DeviceState::DeviceInUpdateMode;
    Build();
    Click(u"buttonUpdateFirmware");
    engine->result = UpdateResult::Done;
    engine->rescan = [](FakeEngine& e) {
        e.device = DeviceState::DeviceInNormalMode;
        return KW::S_OK;
    };
    engine->SetNotificationsEnabled(true);
    engine->PostUpdateCompleted(true);
    Deliver();
    ASSERT_NE(Text(u"labelUpdateProcessInformation").find("successfully updated"), std::string::npos);
    // Written directly, without a notification, as the device may have moved on between the
    // posting of a change and its delivery.
    engine->device = c.current;
    engine->PostDeviceStateChange(c.payload, DeviceState::Updating);
    Deliver();
    EXPECT_NE(Text(u"labelUpdateProcessInformation").find(c.words), std::string::npos)
        << Text(u"labelUpdateProcessInformation");
    EXPECT_EQ(Buttons(), c.buttons);
}

// The first two rows keep "successfully updated" with EXIT alone, although the changes carry a
// failure and a missing device. GoneSince is the counterpart that keeps the screen from ignoring
// such changes altogether.
INSTANTIATE_TEST_SUITE_P(
    Queued, LateStateChangeTest,
    ::testing::Values(LateStateCase{"NoAnswerWhileRestarting", DeviceState::DeviceAccessFailure,
                                    DeviceState::DeviceInNormalMode, "successfully updated", "EXIT"},
                      LateStateCase{"GoneWhileRestarting", DeviceState::NoDeviceFound, DeviceState::DeviceInNormalMode,
                                    "successfully updated", "EXIT"},
                      LateStateCase{"GoneSince", DeviceState::NoDeviceFound, DeviceState::NoDeviceFound,
                                    "The success of the update is unknown", "TRY AGAIN,RESCAN,EXIT"}),
    [](const auto& info) { return std::string(info.param.name); });

// The update's bar on the real description: the fill is as tall as the
// track it runs in, and the percentage and the time remaining are drawn
// whole, inside the bar and off the track.
TEST_F(MainControlTest, TheUpdateBarsFillCoversItsTrackAndItsTextsAreWhole)
{
    window.services.client = {0, 0, 800, 630};
    engine->device = DeviceState::DeviceInUpdateMode;
    Build();
    Click(u"buttonUpdateFirmware");
    auto* bar = dynamic_cast<LProgressBar*>(Child(u"progressBar"));
    ASSERT_NE(bar, nullptr);
    // Half of the bar and 65 seconds, so the expected texts are "50" with its "%" and "1 Minute 5
    // Seconds Remaining".
    bar->SetValue(0.5);
    bar->SetTimeRemaining(65);
    window.PaintAll();
    const KW::PointT<double> origin = bar->GetPositionInRoot();
    const RectT<double> area{origin.x, origin.y, bar->GetBounds().width, bar->GetBounds().height};
    std::vector<RenderOp> track, fill;
    // The track and the fill both start at the bar's top left corner and are told apart by their
    // width: the full width is the track, anything narrower the fill. Exactly one of each is
    // expected.
    for (const RenderOp& op : window.renderer->OpsOf("bitmap"))
        if (op.rect.x == area.x && op.rect.y == area.y)
            (op.rect.width == area.width ? track : fill).push_back(op);
    ASSERT_EQ(track.size(), 1u);
    ASSERT_EQ(fill.size(), 1u);
    EXPECT_EQ(fill[0].rect.width, area.width / 2);
    EXPECT_EQ(fill[0].rect.height, track[0].rect.height) << "the fill runs in part of its track only";
    const double trackBottom = track[0].rect.y + track[0].rect.height;
    // Touching edges count as inside, so a text that ends exactly at the edge of its label is
    // still whole.
    const auto inside = [](const RectT<double>& box, const RectT<double>& in) {
        return box.x >= in.x && box.y >= in.y && box.x + box.width <= in.x + in.width &&
               box.y + box.height <= in.y + in.height;
    };
    for (const char* text : {"50", "%", "1 Minute 5 Seconds Remaining"}) {
        SCOPED_TRACE(text);
        const std::vector<RenderOp> texts = window.renderer->OpsOf("text");
        // Looked up by the exact text, so a text drawn in two pieces or with an ending cut off
        // would not be found.
        const auto drawn = std::find_if(texts.begin(), texts.end(), [&](const RenderOp& op) { return op.text == text; });
        ASSERT_NE(drawn, texts.end()) << "not drawn";
        // Every character is 8 pixels wide and a line 16 high.
        const RectT<double> box{drawn->rect.x, drawn->rect.y, 8.0 * std::string(text).size(), 16.0};
        // The clip is the area in which the label lets the text appear. With 8 pixels a character,
        // the time remaining has 28 characters and needs 224 pixels within it.
        EXPECT_TRUE(inside(box, drawn->clip)) << "cut by its label";
        EXPECT_TRUE(inside(box, area)) << "cut by the bar";
        EXPECT_GE(box.y, trackBottom) << "drawn over the track";
    }
}

TEST_F(MainControlTest, ExitPostsTheExitRequest)
{
    Build();
    // Counts what it receives without looking at it; it is registered for the exit request alone,
    // so the count is the number of those requests.
    struct Listener : KW::LNotificationClient {
        int exits = 0;
        void ReceiveNotification(KW::NotificationDistributorRCPtr, KW::ConstNotificationRCPtr) override { ++exits; }
    };
    const RCPtr<Listener> listener(new Listener());
    listener->RegisterWithDistributor(KW::GetMainNotificationQueue(), u"NID_APP_EXIT_REQ");
    Click(u"buttonExit");
    Deliver();
    EXPECT_EQ(listener->exits, 1);
    // Taken out of the distributor before the test ends, so that the main queue, which outlives
    // the test, keeps no client of it.
    listener->UnregisterFromAllDistributors();
}

// A failed driver check names its cause whether an update is wanted or not:
// the install words for a driver missing or too old, a file access error
// for a check that could not be made. No image is set after either; both
// come with TRY AGAIN, which makes the check again.
TEST_F(MainControlTest, AFailedDriverCheckNamesItsCauseWantedOrNot)
{
    engine->device = DeviceState::DeviceAccessFailure;
    engine->file = FirmwareFileState::NoFileDefined;
    engine->needed = false;
    Build();
    const struct {
        CannotUpdateReason reason;
        const char* words;
        bool tryAgain;
    } cases[] = {{CannotUpdateReason::DriverTooOld, "install the latest Vantor TORVEX driver software", true},
                 {CannotUpdateReason::FileAccessFailure, "because of a file access error. Click the \"TRY AGAIN\"",
                  true}};
    for (const auto& c : cases) {
        // With needed set to false, the downgrade option decides whether an update is wanted. The
        // cause must be named in both cases and must not give way to the words that the device is
        // up to date.
        for (const bool wanted : {true, false}) {
            SCOPED_TRACE(std::string(c.words) + (wanted ? ", wanted" : ", not wanted"));
            engine->reason = c.reason;
            processor->SetAllowDowngrade(wanted);
            screen->UpdateUI(static_cast<int>(UpdateResult::Idle), static_cast<int>(engine->device),
                             static_cast<int>(engine->file));
            EXPECT_TRUE(Shown(u"labelDeviceCannotUpdateError"));
            EXPECT_NE(Text(u"labelDeviceCannotUpdateError").find(c.words), std::string::npos)
                << Text(u"labelDeviceCannotUpdateError");
            EXPECT_EQ(Shown(u"buttonReinitialize"), c.tryAgain);
        }
    }
}

// While the driver check fails, nothing looks for the device: TRY AGAIN
// that finds the check failing still, SCAN FOR DEVICE and a file chosen
// meanwhile leave the device state at the failure, its cause shown with
// TRY AGAIN. Once the check passes, TRY AGAIN goes on as a start does,
// with the image the user chose in place of the command line's: the
// image, the device definitions, the scan.
TEST_F(MainControlTest, WhileTheDriverCheckFailsNothingScansAndItsCauseStaysWithTryAgain)
{
    const struct {
        CannotUpdateReason reason;
        const char* words;
    } cases[] = {{CannotUpdateReason::DriverTooOld, "install the latest Vantor TORVEX driver software"},
                 {CannotUpdateReason::FileAccessFailure, "because of a file access error"}};
    // The path need not exist: the fake engine records it and does not open it.
    const WideString chosen(u"/images/chosen.kfw");
    LMainControl::GetWindowOperations().showOpenDialog = [&chosen](const WideString&, const WideString&,
                                                                   const WideString&, WideString& path) {
        path = chosen;
        return KW::S_OK;
    };
    engine->device = DeviceState::DeviceAccessFailure;
    engine->file = FirmwareFileState::NoFileDefined;
    Build();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        engine->device = DeviceState::DeviceAccessFailure;
        engine->file = FirmwareFileState::NoFileDefined;
        engine->reason = c.reason;
        engine->scans = 0;
        engine->filesSet.clear();
        // The whole picture of a failed check in one place, called after every step: state
        // unchanged, no scan, the given buttons, the cause shown and no words about looking for a
        // device. The step's name marks the failure.
        const auto expectCause = [&](const char* step, const char* buttons) {
            EXPECT_EQ(engine->device, DeviceState::DeviceAccessFailure) << step;
            EXPECT_EQ(engine->scans, 0) << step;
            EXPECT_EQ(Buttons(), buttons) << step;
            EXPECT_TRUE(Shown(u"labelDeviceCannotUpdateError")) << step;
            EXPECT_NE(Text(u"labelDeviceCannotUpdateError").find(c.words), std::string::npos)
                << step << ": " << Text(u"labelDeviceCannotUpdateError");
            EXPECT_FALSE(Shown(u"labelDeviceInformation")) << step;
        };
        screen->Refresh();
        expectCause("start", "TRY AGAIN,SELECT FILE,EXIT");
        Click(u"buttonReinitialize");
        expectCause("TRY AGAIN", "TRY AGAIN,SELECT FILE,EXIT");
        // This button is hidden while the check fails; the click is sent anyway, so the screen
        // itself has to refuse the scan.
        Click(u"buttonScanForDevice");
        expectCause("SCAN FOR DEVICE", "TRY AGAIN,SELECT FILE,EXIT");
        Click(u"buttonSelectFirmwareFile");
        ASSERT_EQ(engine->filesSet.size(), 1u);
        EXPECT_EQ(engine->filesSet[0], chosen);
        // The fake engine only notes the chosen path. The test supplies the result of loading it,
        // as a state and as the posted change, so that the screen learns of the valid file.
        engine->file = FirmwareFileState::FileFoundVersionKnown;
        engine->SetNotificationsEnabled(true);
        engine->PostFirmwareFileStateChange(FirmwareFileState::FileFoundVersionKnown, FirmwareFileState::NoFileDefined);
        Deliver();
        engine->SetNotificationsEnabled(false);
        // A valid file takes SELECT FILE away, but the failed check stays in front: TRY AGAIN
        // remains and no update is offered.
        expectCause("file chosen", "TRY AGAIN,EXIT");
        Click(u"buttonScanForDevice");
        Click(u"buttonReinitialize");
        expectCause("TRY AGAIN with a file", "TRY AGAIN,EXIT");

        // The engine's initialisation found the check passing.
        engine->device = DeviceState::NoDeviceDefined;
        // TRY AGAIN now finds the engine past the check, without device definitions. It has to set
        // the image again, give the definitions and scan, which the four checks below follow.
        Click(u"buttonReinitialize");
        ASSERT_EQ(engine->filesSet.size(), 2u) << "the image is set again";
        EXPECT_EQ(engine->filesSet[1], chosen) << "the chosen image is kept, not the command line's";
        EXPECT_EQ(engine->scans, 2) << "the start's scan and TRY AGAIN's";
        EXPECT_EQ(engine->device, DeviceState::NoDeviceFound) << "the device definitions were given";
    }
}

// While the driver check cannot be made, its reason (the file or folder,
// and what to do) is the status bar's own text, in lines near 70
// characters, and the bar stands between the words and the buttons, where
// all its lines fit; a check that passes gives the bar's default back, in
// its place. A driver that is only too old has no more to say than the
// words. Before the window holds the screen the text cannot be given: an
// idle pass gives it then.
TEST_F(MainControlTest, AFailingDriverChecksReasonIsTheStatusBarsOwnTextUntilTheCheckPasses)
{
    const std::string problem = "others may write to /home/somebody/.config, above "
                                "/home/somebody/.config/kw-registry (mode 0777): take their access away: "
                                "chmod go-w /home/somebody/.config";
    std::vector<std::string> own;
    // What the status bar answers. It refuses at first, like a window that does not hold the
    // screen yet, and accepts once this is changed to S_OK.
    KWRESULT answer = KW::E_FAIL;
    LMainControl::GetWindowOperations().setOwnStatusText = [&](const WideString& text) {
        own.push_back(Utf8(text));
        return answer;
    };
    engine->device = DeviceState::DeviceAccessFailure;
    engine->file = FirmwareFileState::NoFileDefined;
    engine->reason = CannotUpdateReason::FileAccessFailure;
    engine->SetDriverCheckProblem(problem);
    Build();
    auto* bar = dynamic_cast<KW::LStatusBar*>(Child(u"statusBar"));
    ASSERT_NE(bar, nullptr);
    ASSERT_FALSE(own.empty()) << "the starting picture gives the reason";
    const std::string given = own.back();
    // The number of texts offered so far. How often the screen tried during start-up does not
    // matter; the counts below are all relative to this one.
    const std::size_t tries = own.size();
    answer = KW::S_OK;
    window.Idle();
    // Exactly one more offer after the answer changed, with the same text. The following idle pass
    // and Refresh must add none, or the bar would be set again on every pass.
    ASSERT_EQ(own.size(), tries + 1) << "an idle pass gives it again once it could not be given";
    EXPECT_EQ(own.back(), given);
    window.Idle();
    screen->Refresh();
    EXPECT_EQ(own.size(), tries + 1) << "given once";

    // Lines near 70 characters that hold the whole reason.
    std::string joined;
    std::size_t lines = 0;
    for (std::size_t start = 0; start <= given.size();) {
        const std::size_t end = std::min(given.find('\n', start), given.size());
        const std::string line = given.substr(start, end - start);
        EXPECT_LE(line.size(), 70u) << line;
        // "/home/somebody/.config" has 22 characters. Wherever a path begins in a line, those 22
        // must follow in the same line, so that a line break does not cut a folder's name that the
        // user has to type.
        for (std::size_t at = line.find("/home/"); at != std::string::npos; at = line.find("/home/", at + 1))
            EXPECT_EQ(line.compare(at, 22, "/home/somebody/.config"), 0) << "a path is whole: " << line;
        // Lines are joined with a blank, except after a '/', where a long path was broken and goes
        // on without one. Put together this way, the lines must give the reason word for word.
        joined += (joined.empty() || joined.back() == '/' ? "" : " ") + line;
        ++lines;
        start = end + 1;
    }
    EXPECT_EQ(joined, "The driver check could not be made: " + problem);
    EXPECT_GE(lines, 3u);

    // Between the words and the button row, as wide as the words.
    const KW::RectT<double> words = Child(u"labelDeviceCannotUpdateError")->GetBounds();
    const KW::RectT<double> place = bar->GetBounds();
    const KW::RectT<double> label = bar->GetChild(u"label1")->GetBounds();
    EXPECT_EQ(place.x, words.x);
    EXPECT_EQ(place.width, words.width);
    EXPECT_GE(place.y, words.y + 40) << "below the words' lines";
    EXPECT_LE(place.y + place.height, Child(u"buttonReinitialize")->GetBounds().y);
    // The place must grow with the text: at least 15 pixels for each line that was counted.
    EXPECT_GE(place.height, 15.0 * lines) << "a line of the font for each line";
    EXPECT_EQ(label.width, place.width);
    EXPECT_EQ(label.height, place.height);

    // TRY AGAIN that finds the check passing: the default, in its place.
    engine->device = DeviceState::NoDeviceDefined;
    // An empty problem and a state past the check are what the engine shows once the check has
    // passed.
    engine->SetDriverCheckProblem("");
    Click(u"buttonReinitialize");
    // One further text, and an empty one: it hands the bar back to its default. The bar's place
    // then has to be the description's, 20 and 600 with 400 by 22, and the label inside it
    // follows.
    ASSERT_EQ(own.size(), tries + 2);
    EXPECT_EQ(own.back(), "");
    const KW::RectT<double> back = bar->GetBounds();
    EXPECT_EQ(back.x, 20.0);
    EXPECT_EQ(back.y, 600.0);
    EXPECT_EQ(back.width, 400.0);
    EXPECT_EQ(back.height, 22.0);
    EXPECT_EQ(bar->GetChild(u"label1")->GetBounds().height, 22.0);

    // Too old a driver: the words say it all.
    engine->device = DeviceState::DeviceAccessFailure;
    engine->reason = CannotUpdateReason::DriverTooOld;
    screen->Refresh();
    // No text is added for an old driver, and the bar stays in its own place, because the words on
    // the screen already tell everything.
    EXPECT_EQ(own.size(), tries + 2);
    EXPECT_EQ(bar->GetBounds().y, 600.0);
}

// An image that is refused (here one chosen and then removed) is told on
// the screen in the description's words, which name no file: which file,
// and why, is the status bar's own text too, as the driver check's reason
// is, in lines near 70 characters between the words and the buttons, until
// the screen no longer says that the image is missing or invalid.
TEST_F(MainControlTest, ARefusedImagesFileAndWhyAreTheStatusBarsOwnTextWhileTheScreenSaysItIsMissing)
{
    std::vector<std::string> own;
    LMainControl::GetWindowOperations().setOwnStatusText = [&](const WideString& text) {
        own.push_back(Utf8(text));
        return KW::S_OK;
    };
    // Contains blanks inside names, so that the break into lines has places to choose from within
    // the path itself.
    const std::string missing = "/home/somebody/Downloads/firmware images/TORVEX firmware update V1_30.kfw";
    engine->device = DeviceState::DeviceInNormalMode;
    // Done before Build, so the refusal is already there when the first picture is made.
    engine->RefuseMissingFile(missing);
    Build();
    EXPECT_EQ(Text(u"labelFirmwareFileInformation"), "The firmware update file is missing or invalid.");
    ASSERT_TRUE(Shown(u"labelFirmwareFileInformation"));
    ASSERT_FALSE(own.empty()) << "the starting picture gives the reason";
    const std::string given = own.back();
    std::string joined;
    std::size_t lines = 0;
    for (std::size_t start = 0; start <= given.size();) {
        const std::size_t end = std::min(given.find('\n', start), given.size());
        const std::string line = given.substr(start, end - start);
        EXPECT_LE(line.size(), 70u) << line;
        // The same joining as for the driver check: no blank after a line that ends in '/'.
        joined += (joined.empty() || joined.back() == '/' ? "" : " ") + line;
        ++lines;
        start = end + 1;
    }
    EXPECT_EQ(joined, "The firmware image \"" + missing + "\" is missing");
    EXPECT_GE(lines, 2u);

    // Below the words, above the button row.
    auto* bar = dynamic_cast<KW::LStatusBar*>(Child(u"statusBar"));
    ASSERT_NE(bar, nullptr);
    const KW::RectT<double> words = Child(u"labelFirmwareFileInformation")->GetBounds();
    const KW::RectT<double> place = bar->GetBounds();
    EXPECT_GE(place.y, words.y + words.height);
    EXPECT_LE(place.y + place.height, Child(u"buttonExit")->GetBounds().y);
    EXPECT_GE(place.height, 15.0 * lines) << "a line of the font for each line";

    // A usable image: the words go, and the bar's default comes back, in
    // its place.
    const std::size_t told = own.size();
    // The file becomes valid without a notification; Refresh alone has to notice that the words
    // went and give the bar back.
    engine->file = FirmwareFileState::FileFoundVersionKnown;
    screen->Refresh();
    ASSERT_EQ(own.size(), told + 1);
    EXPECT_EQ(own.back(), "");
    EXPECT_EQ(bar->GetBounds().y, 600.0);
    EXPECT_EQ(bar->GetBounds().height, 22.0);
}

// Reasons of growing length, as the driver check and the image's refusal
// give them for account names of up to 32 characters and the paths they
// name, at 96 and 192 dpi: the words' text and the status bar stand apart,
// inside the screen and above the buttons, the words rising into the free
// space above them when the bar needs it; every line of the bar is shown
// within its width, or, for a reason longer than the room, its last line
// says that standard error holds the whole of it.
struct LongReason {
    // Part of the test's name, and read by the test: names beginning with RootsConfig must be
    // shown in full, and ImagePath100 must be cut.
    std::string name;
    // The driver check's problem; empty: the image's path is refused.
    std::string problem;
    std::string image;
};

void PrintTo(const LongReason& c, std::ostream* out)
{
    *out << c.name;
}

// Builds texts whose lengths sit at the edges of the bar's 70 columns and of the room between
// words and buttons. They are written in the form the engine uses, because where such a text
// breaks depends on its paths, commands and punctuation.
std::vector<LongReason> LongReasons()
{
    // A root-owned ~/.config, as the driver check tells it.
    const auto rootsConfig = [](const std::string& account, const std::string& home) {
        // The home folder appears several times in the text and the account once more, so one long
        // name lengthens several places at once.
        return home + "/.config/kw-registry/HKEY_LOCAL_MACHINE.json: cannot be read: Permission denied; " + home +
               "/.config, in your home folder, belongs to root: give it back with everything in it: sudo chown -R " +
               account + ": " + home + "/.config; without sudo, ask the machine's administrator to";
    };
    // Others may write to a folder above the records.
    const auto othersWrite = [](const std::string& folder) {
        return "others may write to " + folder + ", above " + folder + "/kw-registry (mode 0777): take their access "
               "away: chmod go-w " + folder;
    };
    std::vector<LongReason> reasons;
    // 20: the command fills the bar's 70 columns, and its ';' makes the
    // line one longer.
    for (const std::size_t length : {6u, 16u, 20u, 32u}) {
        // An account of the wanted length that starts with "kwd": 6 gives "kwdkkk". With 20
        // characters, "sudo chown -R " (14), the name (20), ": " (2) and "/home/" with the name
        // and "/.config" (34) make the 70 columns.
        std::string account(length, 'k');
        account.replace(0, 3, "kwd");
        reasons.push_back({"RootsConfig" + std::to_string(length), rootsConfig(account, "/home/" + account), ""});
    }
    // A name from an e-mail address, as directory-backed desktops give.
    const std::string mail = "jean-baptiste.delacroix@example.o";
    // The address has 33 characters and is cut to the 32 an account name may have, so the name
    // ends in a dot. That puts punctuation right where the text's own punctuation follows.
    reasons.push_back({"RootsConfigMail", rootsConfig(mail.substr(0, 32), "/home/" + mail.substr(0, 32)), ""});
    // A home whose ".config" fills the bar's 70 columns: with the ',' and
    // the ';' joined to it, the path stands whole on a line one longer.
    {
        // The account has 22 characters and the home 10 + 29 + 1 + 22 = 62; with "/.config" the
        // path is 70 long, exactly a full line.
        const std::string account = "kbcdefghijklmnopqrstuv";
        const std::string home = "/srv/home/" + std::string(29, 'd') + "/" + account;
        reasons.push_back({"RootsConfigOfTheBarsWidth", rootsConfig(account, home), ""});
    }
    reasons.push_back({"RootsConfigDeepHome",
                       rootsConfig("abcdefghijklmnopqrstuvwxyz012345",
                                   "/srv/home/directory-users/example.org/abcdefghijklmnopqrstuvwxyz012345"),
                       ""});
    // The same with two more lines, as a reason that gives its command on
    // a line of its own makes it.
    reasons.push_back({"RootsConfigTwoLinesMore",
                       rootsConfig("abcdefghijklmnopqrstuvwxyz012345", "/home/abcdefghijklmnopqrstuvwxyz012345") +
                           " do it; or set XDG_CONFIG_HOME to a folder of your own (mode 0700) and start again, "
                           "as the other lines say",
                       ""});
    reasons.push_back({"OthersMayWrite", othersWrite("/home/abcdefghijklmnopqrstuvwxyz012345/.config"), ""});
    // Images at paths of growing length, to a path longer than the room.
    for (const std::size_t depth : {1u, 4u, 8u, 16u, 100u}) {
        // Each folder adds 31 characters and its number. With 100 of them the path is longer than
        // 3000 characters and cannot fit between the words and the buttons; the smaller depths
        // move towards that limit.
        std::string path = "/home/abcdefghijklmnopqrstuvwxyz012345";
        for (std::size_t i = 0; i < depth; ++i)
            path += "/firmware images of the studio " + std::to_string(i);
        reasons.push_back({"ImagePath" + std::to_string(depth), "", path + "/TORVEX firmware update V1_30.kfw"});
    }
    return reasons;
}

// Each reason is combined with each scale, so the parameter is a pair of both.
class LongReasonTest : public MainControlTest, public ::testing::WithParamInterface<std::tuple<int, LongReason>> {};

TEST_P(LongReasonTest, TheWordsAndTheStatusBarStandApartAndShowEveryLine)
{
    const auto& [dpi, c] = GetParam();
    // Set before Build, so that the screen is laid out at this scale from the start. A change of
    // scale afterwards has its own test below.
    window.services.dpiX = dpi;
    window.services.dpiY = dpi;
    std::vector<std::string> own;
    // The bar is reached once the window holds the screen, as the
    // application's is.
    LMainControl::GetWindowOperations().setOwnStatusText = [&](const WideString& text) {
        // The member screen is still null during Build, so the text is refused then and has to
        // come again with the idle pass. Other than in the tests above, the text is really put
        // into the bar, because here its lines and its place are measured.
        auto* bar = screen ? dynamic_cast<KW::LStatusBar*>(Child(u"statusBar")) : nullptr;
        if (bar == nullptr)
            return KW::E_FAIL;
        own.push_back(Utf8(text));
        bar->SetStatusText(text);
        return KW::S_OK;
    };
    const char16_t* wordsName = u"labelDeviceCannotUpdateError";
    std::string whole;
    // An empty problem means that the image is refused. Each branch also says which label carries
    // the words and what the complete text is, against which the lines are compared at the end.
    if (!c.problem.empty()) {
        engine->device = DeviceState::DeviceAccessFailure;
        engine->file = FirmwareFileState::NoFileDefined;
        engine->reason = CannotUpdateReason::FileAccessFailure;
        engine->SetDriverCheckProblem(c.problem);
        whole = "The driver check could not be made: " + c.problem;
    } else {
        engine->device = DeviceState::DeviceInNormalMode;
        engine->RefuseMissingFile(c.image);
        wordsName = u"labelFirmwareFileInformation";
        whole = "The firmware image \"" + c.image + "\" is missing";
    }
    Build();
    window.Idle();
    // 96 dpi is a scale of 1 and 192 one of 2; a scale that was not taken over would make the
    // second half of the tests repeat the first.
    ASSERT_EQ(window.root->GetDpiScale(), dpi / 96.0f);
    ASSERT_TRUE(Shown(wordsName));
    ASSERT_FALSE(own.empty());
    auto* bar = dynamic_cast<KW::LStatusBar*>(Child(u"statusBar"));
    ASSERT_NE(bar, nullptr);

    // The words' text: the lines that their label lays out, from its top.
    LControl* words = Child(wordsName);
    // The layout of the look in use tells how many lines the label really broke its words into,
    // which depends on the width at this scale.
    const KW::RCPtr<KW::LLook>& look = words->GetLook(words->GetActiveLookIndex());
    ASSERT_TRUE(look && look->GetTextLayout());
    const double lineHeight = RecordingRenderer::kLineHeight;
    const KW::RectT<double> wordsBox = words->GetBounds();
    // The lower end of the written text and not of the label's box, since the bar may use the
    // empty part of the label but must not cover a line.
    const double wordsBottom = wordsBox.y + lineHeight * look->GetTextLayout()->GetLineCount();
    EXPECT_GE(look->GetTextLayout()->GetLineCount(), 1u);
    EXPECT_LE(wordsBottom, wordsBox.y + wordsBox.height) << "the words are cut";

    const KW::RectT<double> screenBox = screen->GetBounds();
    const KW::RectT<double> place = bar->GetBounds();
    const KW::RectT<double> buttons = Child(u"buttonExit")->GetBounds();
    EXPECT_LE(wordsBottom, place.y) << "the bar lies over the words";
    EXPECT_LE(place.y + place.height, buttons.y) << "the bar lies over the buttons";
    // Positions are relative to the screen, so 0 and its size are the limits in both directions.
    for (const KW::RectT<double>& r : {wordsBox, place}) {
        EXPECT_GE(r.x, 0.0);
        EXPECT_GE(r.y, 0.0);
        EXPECT_LE(r.x + r.width, screenBox.width);
        EXPECT_LE(r.y + r.height, screenBox.height);
    }
    // Nothing shown above the words is covered by them.
    for (const char16_t* above : {u"labelFileFirmwareVersion", u"labelDeviceFirmwareVersion"})
        if (Shown(above)) {
            // The words rise when the bar needs room. They may use the free space above, but not
            // cover the version labels where these are shown.
            const KW::RectT<double> r = Child(above)->GetBounds();
            EXPECT_LE(r.y + r.height, wordsBox.y) << Utf8(WideString(above)) << " is covered";
        }

    // Every line the bar was given is shown, within its width.
    const std::string given = own.back();
    std::vector<std::string> lines;
    for (std::size_t start = 0; start <= given.size();) {
        const std::size_t end = std::min(given.find('\n', start), given.size());
        lines.push_back(given.substr(start, end - start));
        start = end + 1;
    }
    const KW::RectT<double> text = bar->GetChild(u"label1")->GetBounds();
    // As many line heights as there are lines, or the last ones would be cut off at the label's
    // edge.
    EXPECT_GE(text.height, lineHeight * lines.size()) << "a line of the bar is cut";
    // The recording renderer gives every character the same advance, so the width of a line is its
    // number of characters times that advance, counted in the wide form of the text.
    for (const std::string& line : lines)
        EXPECT_LE(RecordingRenderer::kAdvance * WideString(KW::NarrowString(line.c_str()).ToWide()).GetLength(),
                  text.width)
            << line;
    // The whole reason, or its first lines and where the rest is.
    std::string joined;
    // Tells the two forms apart by the last line: if it points to standard error, it is a note and
    // not part of the reason. Both loops below then leave that line out.
    const bool cut = lines.back().find("standard error") != std::string::npos;
    for (std::size_t i = 0; i + (cut ? 1 : 0) < lines.size(); ++i)
        joined += (joined.empty() || joined.back() == '/' ? "" : " ") + lines[i];
    // A word shown that fits a line but for the punctuation joined to it
    // ('(' before it, two of ";,.)" after it) is whole on one: broken after
    // a '/', a path would be read with a blank there.
    std::vector<std::string> wordsOnLines;
    // The pieces between blanks as they stand on the lines. A word broken across two lines is in
    // this list in two parts and not as a whole.
    for (std::size_t i = 0; i + (cut ? 1 : 0) < lines.size(); ++i)
        for (std::size_t start = 0; start < lines[i].size();) {
            const std::size_t end = std::min(lines[i].find(' ', start), lines[i].size());
            wordsOnLines.push_back(lines[i].substr(start, end - start));
            start = end + 1;
        }
    // Goes through the words of the text put together again and asks of each that fits a line
    // whether it stands whole on one. A path of 70 characters followed by ',' is 71 long, but
    // without the mark it fits, so it must not be broken.
    for (std::size_t start = 0; start < joined.size();) {
        const std::size_t end = std::min(joined.find(' ', start), joined.size());
        std::string_view bare = std::string_view(joined).substr(start, end - start);
        const std::string word(bare);
        for (int marks = 0; marks < 2 && !bare.empty() && std::string_view(";,.)").find(bare.back()) != bare.npos;
             ++marks)
            bare.remove_suffix(1);
        if (!bare.empty() && bare.front() == '(')
            bare.remove_prefix(1);
        // Words of more than 70 characters may be broken, as they have no line that holds them. In
        // a text cut short the last word is left out too, since the cut may have gone through it.
        if (bare.size() <= 70 && (!cut || end < joined.size())) {
            EXPECT_NE(std::find(wordsOnLines.begin(), wordsOnLines.end(), word), wordsOnLines.end())
                << "broken though it fits: " << word;
        }
        start = end + 1;
    }
    if (cut) {
        // Searching backwards from position 0 finds the text at the very beginning or not at all,
        // so this says that the shown lines are the start of the reason. They must also be fewer
        // than all of it, and 8 lines at least, so that the cut does not come early.
        EXPECT_EQ(whole.rfind(joined, 0), 0u) << "the first lines of the reason: " << given;
        EXPECT_LT(joined.size(), whole.size());
        EXPECT_GE(lines.size(), 8u) << "the room is used";
    } else {
        EXPECT_EQ(joined, whole);
    }
    if (c.name == "ImagePath100") {
        EXPECT_TRUE(cut) << "a reason longer than any room is told as cut short: " << given;
    }
    // These reasons contain the command that repairs the folder, usually near their end, so they
    // have to be shown completely at both scales.
    if (c.name.rfind("RootsConfig", 0) == 0) {
        EXPECT_FALSE(cut) << given;
    }
}

INSTANTIATE_TEST_SUITE_P(Reasons, LongReasonTest,
                         ::testing::Combine(::testing::Values(96, 192), ::testing::ValuesIn(LongReasons())),
                         [](const auto& info) {
                             // Gives names such as RootsConfig20At192dpi. Name and scale together
                             // keep them unique.
                             return std::get<1>(info.param).name + "At" + std::to_string(std::get<0>(info.param)) +
                                    "dpi";
                         });

// A desktop that changes its scale while the bar keeps a reason: the words
// and the bar stand apart at the new scale, and once the reason goes, each
// is back in the place the description gives it at that scale.
TEST_F(MainControlTest, AScaleChangeWhileTheBarKeepsAReasonKeepsThemApartAndGivesThePlacesBack)
{
    LMainControl::GetWindowOperations().setOwnStatusText = [&](const WideString& text) {
        auto* bar = screen ? dynamic_cast<KW::LStatusBar*>(Child(u"statusBar")) : nullptr;
        if (bar == nullptr)
            return KW::E_FAIL;
        bar->SetStatusText(text);
        return KW::S_OK;
    };
    // 30 folders make the path long enough that the words have to rise, which the check against
    // 310, their place in the description, confirms before the scale is changed.
    std::string path = "/home/abcdefghijklmnopqrstuvwxyz012345";
    for (int i = 0; i < 30; ++i)
        path += "/firmware images of the studio " + std::to_string(i);
    engine->device = DeviceState::DeviceInNormalMode;
    engine->RefuseMissingFile(path + "/TORVEX firmware update V1_30.kfw");
    Build();
    window.Idle();
    LControl* words = Child(u"labelFirmwareFileInformation");
    LControl* bar = Child(u"statusBar");
    const KW::RectT<double> wordsAt96 = words->GetBounds(), barAt96 = bar->GetBounds();
    EXPECT_LT(wordsAt96.y, 310.0) << "the words rose for the bar";

    // The idle pass after the change lets the screen arrange words and bar again for the new scale
    // before they are measured.
    window.root->SetDpi(192, 192);
    window.root->ProcessIdle(false);
    const KW::RectT<double> wordsAt192 = words->GetBounds(), barAt192 = bar->GetBounds();
    EXPECT_LE(wordsAt192.y + wordsAt192.height, barAt192.y);
    EXPECT_LE(barAt192.y + barAt192.height, Child(u"buttonExit")->GetBounds().y);
    // Place and width across simply double. The heights are not compared, since the room that the
    // lines need is worked out anew.
    EXPECT_EQ(barAt192.x, 2 * barAt96.x);
    EXPECT_EQ(barAt192.width, 2 * barAt96.width);

    // A usable image: the description's places at the new scale.
    engine->file = FirmwareFileState::FileFoundVersionKnown;
    // The valid file ends the reason, and the idle pass completes the layout. The numbers below
    // are the description's doubled: 20, 600, 400 and 22 for the bar, 310 and 40 for the words.
    // Places remembered from the old scale would show up as the undoubled ones.
    screen->Refresh();
    window.root->ProcessIdle(false);
    const KW::RectT<double> back = bar->GetBounds();
    EXPECT_EQ(back.x, 40.0);
    EXPECT_EQ(back.y, 1200.0);
    EXPECT_EQ(back.width, 800.0);
    EXPECT_EQ(back.height, 44.0);
    EXPECT_EQ(bar->GetChild(u"label1")->GetBounds().height, 44.0);
    const KW::RectT<double> place = words->GetBounds();
    EXPECT_EQ(place.y, 620.0);
    EXPECT_EQ(place.height, 80.0);
}

// --- Options menu, file and web link ---------------------------------------------------------

TEST_F(MainControlTest, TheDowngradeOptionTogglesTheOfferAndTheCheckMark)
{
    engine->device = DeviceState::DeviceInNormalMode;
    engine->needed = false;
    Build();
    KW::MenuItemState state;
    // The menu asks for the state of an item by its id, and the screen fills it in. It is called
    // directly here, as the shipped menu has no such item; OptionalControlsTest goes through a
    // real popup.
    screen->QueryMenuItemState(nullptr, 0, u"NID_MENU_OPTIONS_ALLOW_DOWNGRADE", state);
    EXPECT_TRUE(state.checked);
    EXPECT_EQ(Buttons(), "UPDATE FIRMWARE,EXIT");
    screen->OnAllowDowngradeMenu(nullptr, nullptr);
    screen->QueryMenuItemState(nullptr, 0, u"NID_MENU_OPTIONS_ALLOW_DOWNGRADE", state);
    EXPECT_FALSE(state.checked);
    // With needed at false the offer depends on the option alone: on, it is a downgrade with its
    // button; off, the device counts as up to date and only EXIT is left.
    EXPECT_EQ(Buttons(), "EXIT");
    EXPECT_NE(Text(u"labelDeviceCannotUpdateError").find("up to date"), std::string::npos);
    KW::MenuItemState other;
    // Set to true beforehand, so that a screen that cleared the state of an item it does not know
    // would be noticed.
    other.checked = true;
    screen->QueryMenuItemState(nullptr, 0, u"NID_MENU_FILE_SELECT", other);
    EXPECT_TRUE(other.checked) << "other items stay as the menu filled them";
}

TEST_F(MainControlTest, TheFileDialogSetsTheChosenFileAndACancelChangesNothing)
{
    Build();
    std::vector<std::string> filters;
    // The first answer stands for a cancelled dialog. The function writes a path in that case too,
    // so the test shows that the result decides and not whether a path is there.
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
    // Both calls must hand over the same filter and extension, taken from the description's texts.
    EXPECT_EQ(filters, std::vector<std::string>(2, "Firmware Files (*.kfw)|*.kfw|All files (*.*)|*.* kfw"));
}

TEST(MainControlText, TheLabelFormatTakesTheTextInItsFirstPlaceholderOnly)
{
    // "%%" becomes a single '%', the first "%s" takes the text, and a further "%s" stays. Other
    // placeholders such as "%d" and "%n" stay as they are and take nothing: "100%% %d %n %s" gives
    // "100% %d %n 1.3". A '%' at the end is kept.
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
    // The scheme has to be http or https in either case of letters, with something after it.
    // Blanks, quotes, backticks and '|' are refused, while '&', ';', '=' and '$' pass, since
    // ordinary addresses contain them.
    const struct {
        const char16_t* address;
        bool opened;
    } cases[] = {
        {u"https://example.com/support", true}, {u"HTTP://example.com", true},
        {u"file:///etc/passwd", false},         {u"https://x.com/a b", false},
        {u"$(reboot)", false},                  {u"--help", false},
        {u"https://", false},                   {u"javascript:alert(1)", false},
        {u"https://x.com/?a=1&b=2;c=$3", true}, {u"https://x.com/`id`", false},
        {u"https://x.com/a|b", false},          {u"https://x.com/a\"b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LMainControl::IsOpenableWebLink(c.address), c.opened) << Utf8(c.address);
}

// --- The description ---------------------------------------------------------------------

TEST_F(MainControlTest, TheDescriptionHoldsEveryChildOfItsClassAndNoneOfTheAbsentOnes)
{
    Build();
    // The cast checks the class and not just the presence: the screen's construction needs these
    // children to be of their own classes.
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
    // The menu is part of the description but hidden, so it must exist and must not be shown. The
    // file is chosen with a button instead.
    EXPECT_FALSE(Shown(u"mainMenu"));
    EXPECT_NE(dynamic_cast<LButton*>(Child(u"buttonSelectFirmwareFile")), nullptr);
    EXPECT_NE(dynamic_cast<KW::LStatusBar*>(Child(u"statusBar")), nullptr);
    // These two are optional to the screen, which is built here without them. Tests that need them
    // add them to a copy of the description.
    for (const char16_t* name : {u"buttonAbort", u"buttonWebLink"})
        EXPECT_EQ(Child(name), nullptr) << Utf8(name);
    WideString unused;
    // Texts that the shipped description deliberately does not have; the variable receives nothing
    // that is used.
    EXPECT_FALSE(Child(u"labelDeviceInformation")->GetStringTable()->GetString(u"LABEL_NO_DEVICE_DEFINED", unused));
    EXPECT_FALSE(Child(u"labelDeviceInformation")->GetStringTable()->GetString(u"LABEL_NO_DRIVER_INSTALLED", unused));
    EXPECT_TRUE(app.factory->FindControlDescriptor(u"toolTip"));
}

TEST(MainControlDescription, ImagesDecodeAtTheirSizes)
{
    const struct {
        const char* file;
        int width, height;
    } images[] = {{"UpdaterBackground.png", 800, 630}, {"UpdaterButton.png", 200, 264},
                  {"UpdaterProgress.png", 600, 48}};
    for (const auto& image : images) {
        // cairo returns a surface object even when the file cannot be read, with the failure in
        // its status. So the status is checked first, and the surface is destroyed in either case.
        cairo_surface_t* surface = cairo_image_surface_create_from_png((kResources + "/" + image.file).c_str());
        EXPECT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS) << image.file;
        EXPECT_EQ(cairo_image_surface_get_width(surface), image.width) << image.file;
        EXPECT_EQ(cairo_image_surface_get_height(surface), image.height) << image.file;
        cairo_surface_destroy(surface);
    }
}

TEST_F(MainControlTest, EveryStringTheScreenAsksForHasItsText)
{
    Build();
    // Owner null: the application's own table, that of the current app skin.
    const struct {
        const char16_t* owner;
        const char16_t* id;
        const char* text;
    } strings[] = {
        {u"labelDeviceInformation", u"LABEL_NO_DEVICE_FOUND",
         "No Vantor TORVEX device was found.\n\nTurn on and connect your Vantor TORVEX and click the \"SCAN FOR "
         "DEVICE\" button."},
        {u"labelDeviceInformation", u"LABEL_SCANNING_FOR_DEVICE", "Looking for device."},
        {u"labelDeviceInformation", u"LABEL_DEVICES_AVAILABLE_NONE_SELECTED", "  "},
        {u"labelDeviceInformation", u"LABEL_DEVICE_NOT_IN_UPDATE_MODE", "  "},
        {u"labelDeviceInformation", u"LABEL_DEVICE_IN_UPDATE_MODE", "  "},
        {u"labelFirmwareFileInformation", u"LABEL_NO_FILE_DEFINED", "Use the file menu to open a firmware file."},
        {u"labelFirmwareFileInformation", u"LABEL_FIRMARE_FILE_INVALID",
         "The firmware update file is missing or invalid."},
        {u"labelFirmwareFileInformation", u"LABEL_FIRMARE_FILE_FOUND_VERSION_KNOWN", "   "},
        {u"labelUpdateProcessInformation", u"LABEL_UPDATE_TRANSITIONING_TO_UPDATE_MODE",
         "Your Vantor TORVEX is resetting."},
        {u"labelUpdateProcessInformation", u"LABEL_READY_FOR_UPDATE",
         "Click the \"UPDATE FIRMWARE\" button to start the update process."},
        {u"labelUpdateProcessInformation", u"LABEL_READY_FOR_DOWNGRADE_UPDATE",
         "WARNING: You are attempting to update the firmware to a version that is either lower or the same as what "
         "is currently on the device."},
        {u"labelUpdateProcessInformation", u"LABEL_UPDATE_IN_PROGRESS",
         "Firmware update in progress. Do not disconnect the Vantor TORVEX."},
        {u"labelUpdateProcessInformation", u"LABEL_UPDATE_ABORTED", "Update aborted."},
        {u"labelUpdateProcessInformation", u"LABEL_UPDATE_SUCCEEDED",
         "Your Vantor TORVEX has been successfully updated. You may now close this application."},
        {u"labelUpdateProcessInformation", u"LABEL_UPDATE_SENT_BUT_NOT_SUCCESSFUL",
         "The update does not appear to have been successful. Click the \"TRY AGAIN\" button to try again."},
        {u"labelUpdateProcessInformation", u"LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE",
         "Your Vantor TORVEX is resetting."},
        {u"labelUpdateProcessInformation", u"LABEL_UPDATE_SUCESS_UNKNOWN",
         "Your Vantor TORVEX is not responding after an update. The success of the update is unknown. Unplug and "
         "replug in the device and click \"TRY AGAIN\""},
        {u"labelDeviceCannotUpdateError", u"LABEL_DEVICE_CANNOT_BE_UPDATED_NO_REASON",
         "The device can not be updated because of an unknown error. Click the \"TRY AGAIN\" button to attempt "
         "restart the update process."},
        {u"labelDeviceCannotUpdateError", u"LABEL_CANNOT_UPDATE_SYSTEM_FAILURE",
         "The device can not be updated because of a system failure. Click the \"TRY AGAIN\" button to attempt "
         "restart the update process."},
        {u"labelDeviceCannotUpdateError", u"LABEL_CANNOT_UPDATE_FILE_ACCESS_FAILURE",
         "The device can not be updated because of a file access error. Click the \"TRY AGAIN\" button to attempt "
         "restart the update process."},
        {u"labelDeviceCannotUpdateError", u"LABEL_DEVICE_DEVICE_ACCESS_FAILURE",
         "The update has failed because the device can not be accessed. Unplug and replug in the device and click "
         "\"TRY AGAIN\""},
        {u"labelDeviceCannotUpdateError", u"LABEL_UPDATE_NOT_NEEDED",
         "The Vantor TORVEX device is up to date. An update is not needed."},
        {u"labelDeviceFirmwareVersion", u"LABEL", "Device's current firmware version: %s"},
        {u"labelFileFirmwareVersion", u"LABEL", "Update to firmware version: %s"},
        {u"updaterVersionLabel", u"LABEL", "Updater: %s"},
        {u"buttonUpdateFirmware", u"LABEL", "UPDATE FIRMWARE"},
        {u"buttonScanForDevice", u"LABEL", "SCAN FOR DEVICE"},
        {u"buttonReinitialize", u"LABEL", "TRY AGAIN"},
        {u"buttonExit", u"LABEL", "EXIT"},
        {u"buttonManualDeviceReadyForUpdateButton", u"LABEL", "DEVICE IS READY"},
        {u"buttonManualDeviceHasUpdatedRescanButton", u"LABEL", "RESCAN"},
        {u"mainMenu", u"MENU_LABEL.00", "File"},
        {u"mainMenu", u"CONTEXT_MENU0.00.NID_MENU_FILE_ITEM_1", "Select Firmware File"},
        {nullptr, u"WAITING_FOR_DEVICE_TO_ENTER_UPDATE_MODE_CURSOR_TITLE", "Putting Device in Update Mode..."},
        {nullptr, u"CLOSE_REFUSED_WHILE_WRITING_FIRMWARE",
         "The window cannot be closed while the firmware is being written. Close it when the update has ended."},
        {nullptr, u"CLOSE_REFUSED_WHILE_DEVICE_ENTERS_UPDATE_MODE",
         "The window cannot be closed while the device restarts into its bootloader (up to about 10 s). It takes no "
         "clicks or keys until then."},
        {nullptr, u"CLOSE_REFUSED_WHILE_DEVICE_RESTARTS",
         "The window cannot be closed while the device restarts after the update (up to about 15 s). It takes no "
         "clicks or keys until then."},
        {nullptr, u"CLOSE_REFUSED_WHILE_LOOKING_FOR_DEVICE",
         "The window cannot be closed while the program looks for the device (up to about 10 s). It takes no clicks "
         "or keys until then."},
        {nullptr, u"SELECT_FIRMWARE_FILE_DIALOG_TITLE", "Select Firmware File"},
        {nullptr, u"SELECT_FIRMWARE_FILE_DIALOG_FILE_FILTER", "Firmware Files (*.kfw)|*.kfw|All files (*.*)|*.*"},
        {nullptr, u"SELECT_FIRMWARE_FILE_DEFAULT_FILE_EXTENSION", "kfw"},
        {nullptr, u"STARTUP_ERROR", "The application encountered problems during startup and will now close."},
        {nullptr, u"STARTUP_ERROR_CAPTION", "Error"},
    };
    // Compares the whole text and not a part of it. A row needs the owner whose table holds the
    // id; the ids are written as in the description, including their unusual spellings, because
    // the lookup goes by the exact id.
    for (const auto& s : strings) {
        const RCPtr<LStringTable> table =
            s.owner != nullptr ? Child(s.owner)->GetStringTable() : app.factory->GetCurrentStringTable();
        ASSERT_TRUE(table) << Utf8(WideString(s.id));
        WideString text;
        EXPECT_TRUE(table->GetString(s.id, text)) << Utf8(WideString(s.id));
        EXPECT_EQ(Utf8(text), s.text) << Utf8(WideString(s.id));
    }
    // The driver text names no address.
    const std::string driver = Utf8(StringOf(Child(u"labelDeviceCannotUpdateError"), u"LABEL_DRIVER_IS_TOO_OLD"));
    // A search that starts at position 0 and goes backwards can only match the beginning, so the
    // text may go on after these words.
    EXPECT_EQ(driver.rfind("To proceed with this firmware update, you must first install the latest Vantor TORVEX "
                           "driver software. ",
                           0),
              0u)
        << driver;
    for (const char* address : {"http", "www.", ".com"})
        EXPECT_EQ(driver.find(address), std::string::npos) << driver;
}

// Every control the description describes is built by its class's own
// creator: no class is left to a stand-in, and no sub-control is dropped.
TEST_F(MainControlTest, EveryControlOfTheDescriptionIsBuiltWithEveryChild)
{
    Build();
    const nlohmann::json description = nlohmann::json::parse(std::ifstream(kResources + "/Application.dsc"));
    std::set<std::string> classes;
    // Walks through objects and arrays alike and collects every "class" that is a text, wherever
    // it stands. It is a std::function because a lambda needs a name to call itself by.
    std::function<void(const nlohmann::json&)> collect = [&](const nlohmann::json& value) {
        if (value.is_object() && value.contains("class") && value["class"].is_string())
            classes.insert(value["class"].get<std::string>());
        if (value.is_structured())
            for (const auto& item : value)
                collect(item);
    };
    collect(description);
    EXPECT_TRUE(classes.count("Tidewell.MainControl"));
    for (const std::string& name : classes) {
        WideString wide;
        wide.AssignNarrow(name.c_str());
        // A class without its own creator is reported by the factory's result; the creator itself
        // is not called here.
        ControlCreateFunction creator = nullptr;
        EXPECT_EQ(app.factory->GetControlCreateFunction(wide, creator), KW::S_OK) << name;
    }
    // The children a class entry lists, by class and skin.
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> listed;
    // An entry without "subControls" counts as one with an empty list. The key is class and skin
    // together, since the same class can list other children under another skin.
    for (const auto& entry : description["controls"])
        for (const auto& child : entry.value("subControls", nlohmann::json::array()))
            listed[{entry["class"], entry["skin"]}].push_back(child["name"]);
    std::size_t checked = 0;
    // Goes down from the screen through the controls that were really built, and compares each
    // with the list for its class and skin. Empty places among the children are passed over.
    std::function<void(LControl*)> walk = [&](LControl* control) {
        const RCPtr<LSkinDescriptor> skin = control->GetDescriptor()->GetSkin();
        const auto found = listed.find({Utf8(skin->GetClassName()), Utf8(skin->GetSkinName())});
        if (found != listed.end())
            for (const std::string& name : found->second) {
                WideString wide;
                wide.AssignNarrow(name.c_str());
                EXPECT_TRUE(control->GetChild(wide)) << Utf8(control->GetName()) << " lacks " << name;
                ++checked;
            }
        for (std::uint32_t i = 0; i < control->GetChildren().GetCount(); ++i)
            if (const RCPtr<LControl>& child = control->GetChildren().GetAt(i))
                walk(child.Get());
    };
    walk(screen.Get());
    // Guards the walk itself: if the keys did not match, nothing would be compared and the test
    // would pass without having checked anything.
    EXPECT_GT(checked, 20u);
    RCPtr<LControl> tip;
    EXPECT_NO_THROW(app.factory->CreateControl(tip, app.factory->FindControlDescriptor(u"toolTip"), nullptr));
    EXPECT_TRUE(tip);
    // The tool tip was created without a parent that would close it, so the test does it.
    if (tip)
        tip->Close();
}

TEST(MainControlDescription, EveryImagePartLiesInsideItsImage)
{
    const nlohmann::json description = nlohmann::json::parse(std::ifstream(kResources + "/Application.dsc"));
    std::size_t parts = 0;
    // Parts without an image have no source area to compare. The rest are counted, and the minimum
    // at the end makes sure that the loop found some.
    for (const auto& part : description["parts"]) {
        if (!part.contains("imageFile"))
            continue;
        ++parts;
        const std::string file = part["imageFile"];
        cairo_surface_t* surface = cairo_image_surface_create_from_png((kResources + "/" + file).c_str());
        EXPECT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS) << file;
        const int x = part["imageLocX"], y = part["imageLocY"], width = part["width"], height = part["height"];
        // The right and lower edge may touch the image's border: a part at x 0 with the image's
        // full width is allowed, one pixel more is not.
        EXPECT_TRUE(x >= 0 && y >= 0 && width > 0 && height > 0 &&
                    x + width <= cairo_image_surface_get_width(surface) &&
                    y + height <= cairo_image_surface_get_height(surface))
            << part["name"] << " in " << file;
        cairo_surface_destroy(surface);
    }
    EXPECT_GE(parts, 6u);
}

// A description whose named child is of another class, or missing.
class VariantDescriptionTest : public MainControlTest {
protected:
    // Each call starts again from the shipped description, so the edits of one call are not
    // carried into the next. The images are copied beside the changed file because the description
    // names them without a folder, and they may overwrite those of an earlier call in the same
    // test.
    std::string Variant(const std::function<void(nlohmann::ordered_json&)>& edit)
    {
        const std::string folder = mMade.Path();
        for (const auto& entry : std::filesystem::directory_iterator(kResources))
            if (entry.path().extension() == ".png")
                std::filesystem::copy_file(entry.path(), folder + "/" + entry.path().filename().string(),
                                           std::filesystem::copy_options::overwrite_existing);
        nlohmann::ordered_json description = nlohmann::ordered_json::parse(std::ifstream(kResources + "/Application.dsc"));
        edit(description);
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the caller loads the folder.
        std::ofstream(folder + "/Application.dsc") << description.dump();
        return folder;
    }
    static nlohmann::ordered_json& MainChildren(nlohmann::ordered_json& description)
    {
        // Takes the first entry of "controls" to be that of the main control. An edit that adds
        // entries has to append them, as BuildVariant does, or this would point to another one.
        return description["controls"][0]["subControls"];
    }
    // A member, so that the folder exists as long as the fixture and not just until Variant
    // returns.
    TestSupport::TempFolder mMade{"main-control-variant"};
};

// --- Firmware file, options menu and web link on a description that has them ------------

using Json = nlohmann::ordered_json;

// One axis of a layout in the description's own form: a fixed place in the
// parent's client area and a size of its own or relative to the parent.
Json Axis(double position, double size, const char* sizeReference = "self", double sizeRelative = 0.0,
          const char* positionReference = "client", double positionRelative = 0.0)
{
    // Zero offsets in both limits, shared by the smallest and the largest size. Layouts made here
    // are held by their size entry alone.
    const Json noLimit = {{"reference", "self"}, {"relOffset", 0.0}, {"absOffset", 0}};
    return {{"position",
             {{"anchor", 0.0},
              {"docked", false},
              {"reference", positionReference},
              {"relOffset", positionRelative},
              {"absOffset", position}}},
            {"size", {{"reference", sizeReference}, {"relOffset", sizeRelative}, {"absOffset", size}}},
            {"minSize", noLimit},
            {"maxSize", noLimit}};
}

Json Layout(Json x, Json y, int zOrder = 0, bool clip = true)
{
    // The order of the keys is kept by the ordered JSON type. The z-order is raised for a popup,
    // which must lie above the rest of the screen, and its clipping is switched off because it
    // opens outside its parent.
    return {{"clip", clip}, {"zOrder", zOrder}, {"lOrder", 0}, {"tabStop", 0}, {"visible", true},
            {"xPlacement", std::move(x)}, {"yPlacement", std::move(y)}};
}

Json Strings(std::initializer_list<std::pair<const char*, const char*>> texts)
{
    // The texts are entered under language 9, the one that Build loads; under another one they
    // would not be found.
    Json table = Json::array();
    for (const auto& [id, text] : texts)
        table.push_back({{"id", id}, {"strings", Json::array({{{"lcid", 9}, {"text", text}}})}});
    return table;
}

Json Entry(const char* name, const char* className, const char* skin, Json layout, Json table = Json::array())
{
    // The string table is left out when there is none to give, so the entry looks like one in the
    // shipped file.
    Json entry = {{"name", name}, {"class", className}, {"skin", skin}, {"layout", std::move(layout)}};
    if (!table.empty())
        entry["stringTable"] = std::move(table);
    return entry;
}

Json ClassSkin(const char* className, const char* skin, const char* look, std::size_t looks, Json children)
{
    // The same look is repeated as often as the class has states. The tests with these menus look
    // at behaviour and not at appearance, so one look can serve for all.
    Json entry = {{"class", className}, {"skin", skin}, {"lookList", Json::array()}};
    for (std::size_t i = 0; i < looks; ++i)
        entry["lookList"].push_back(look);
    entry["subControls"] = std::move(children);
    return entry;
}

// An engine that takes a chosen file as the real one does: a file that
// exists is valid, any other missing, and a change of state is posted.
class FileLoadingEngine : public FakeEngine {
public:
    // Records the path through the base class first, so filesSet works as with FakeEngine. The
    // change is posted only when the state differs: a second valid file after a first one posts
    // nothing.
    KWRESULT SetFirmwareFile(const KW::WideString& path) override
    {
        FakeEngine::SetFirmwareFile(path);
        const FirmwareFileState old = file;
        file = std::filesystem::exists(Utf8(path)) ? FirmwareFileState::FileFoundVersionKnown
                                                   : FirmwareFileState::FileMissing;
        if (file != old)
            PostFirmwareFileStateChange(file, old);
        return KW::S_OK;
    }
};

// The shipped description with what it leaves out: a visible menu bar
// answering the screen's three menu ids, and the select-file, web-link and
// abort buttons. The desktop's dialog and browser are fake programs on a
// PATH of their own; the file dialog and the web link are the screen's own.
class OptionalControlsTest : public VariantDescriptionTest {
protected:
    void SetUp() override
    {
        // The base SetUp has already made an engine and a processor. Both are replaced here, and
        // the screen will get the new pair because the processor source reads the member when it
        // is asked.
        MainControlTest::SetUp();
        engine = new FileLoadingEngine();
        processor = new KW::LUpdateProcessor(RCPtr<KW::LUpdateEngineInterface>(engine.Get()));
        processor->SetAllowDowngrade(true);
        // Puts the screen's own way of opening a link back in, which the base SetUp had replaced
        // with a list. It starts xdg-open, found on the PATH set below.
        LMainControl::GetWindowOperations().openWebLink = savedOperations.openWebLink;
        const char* path = std::getenv("PATH");
        // Kept to be restored in TearDown; a missing variable is kept as an empty text.
        mOldPath = path != nullptr ? path : "";
        ::setenv("PATH", mPrograms.Path().c_str(), 1);
        InstallPrograms();
    }
    void TearDown() override
    {
        ::setenv("PATH", mOldPath.c_str(), 1);
        VariantDescriptionTest::TearDown();
    }

    void BuildVariant()
    {
        Build(Variant([](Json& description) {
            Json& children = MainChildren(description);
            // A copy of the exit button serves as the pattern for the added ones: class, skin and
            // size come from it. It is copied before the list is changed, since erasing and
            // appending move the elements.
            Json exit;
            for (const Json& child : children)
                if (child["name"] == "buttonExit")
                    exit = child;
            const struct {
                const char* name;
                const char* caption;
                int x, y;
            } buttons[] = {{"buttonSelectFirmwareFile", "OPEN FILE", 20, 540},
                           {"buttonWebLink", "DRIVERS", 20, 490},
                           {"buttonAbort", "ABORT", 300, 490}};
            for (const auto& button : buttons) {
                // Takes out a button of the same name first, as the shipped description already
                // has one for selecting the file and two children of one name would be ambiguous.
                // The iterator comes from erase after a removal and is moved on by hand otherwise.
                for (auto it = children.begin(); it != children.end();)
                    it = (*it)["name"] == button.name ? children.erase(it) : it + 1;
                Json added = exit;
                added["name"] = button.name;
                added["layout"]["xPlacement"]["position"]["absOffset"] = button.x;
                added["layout"]["yPlacement"]["position"]["absOffset"] = button.y;
                added["stringTable"] = Strings({{"LABEL", button.caption}});
                // Only the web link button has an address, in its own string table, where the
                // screen looks for it and where setLink later changes it.
                if (std::string(button.name) == "buttonWebLink")
                    added["stringTable"] =
                        Strings({{"LABEL", button.caption}, {"WEB_LINK", "https://example.com/drivers"}});
                children.push_back(added);
            }
            for (Json& child : children) {
                if (child["name"] != "mainMenu")
                    continue;
                // The shipped menu is hidden. Making it visible and replacing its table turns it
                // into a bar with two titles; the ids give the number of the menu, the number of
                // the row and the notification that the row sends.
                child["layout"]["visible"] = true;
                child["stringTable"] = Strings({{"MENU_LABEL.00", "File"},
                                                {"MENU_LABEL.01", "Options"},
                                                {"CONTEXT_MENU0.00.NID_MENU_FILE_SELECT", "Select Firmware File"},
                                                {"CONTEXT_MENU0.01.NID_MENU_FILE_EXIT_REQ", "Exit"},
                                                {"CONTEXT_MENU1.00.NID_MENU_OPTIONS_ALLOW_DOWNGRADE",
                                                 "Allow Downgrade"}});
            }
            // The bar's titles are copies of a template title whose popup
            // shows rows with a check box.
            Json& controls = description["controls"];
            // The loop finishes before new entries are appended, because appending could move the
            // elements it is going through.
            for (Json& entry : controls)
                if (entry["class"] == "Framework.MainMenu")
                    entry["subControls"] = Json::array({Entry("templateMenu", "Framework.ComboMenu",
                                                              "Variant.MenuTitle", Layout(Axis(0, 80), Axis(0, 24)))});
            controls.push_back(ClassSkin(
                "Framework.ComboMenu", "Variant.MenuTitle", "ButtonNormal", 4,
                Json::array({Entry("popupMenu", "Framework.PopupMenu", "Variant.Popup",
                                   Layout(Axis(0, 200), Axis(0, 60, "self", 0.0, "parent", 1.0), 999, false))})));
            controls.push_back(ClassSkin(
                "Framework.PopupMenu", "Variant.Popup", "ButtonNormal", 3,
                Json::array({Entry("templateItem", "Framework.MenuItem", "Variant.MenuRow",
                                   Layout(Axis(0, 0, "client", 1.0), Axis(0, 20)))})));
            controls.push_back(ClassSkin(
                "Framework.MenuItem", "Variant.MenuRow", "ButtonNormal", 14,
                Json::array({Entry("checkBox", "Framework.Button", "Gantry.Button.UpdaterButton",
                                   Layout(Axis(2, 16), Axis(2, 16))),
                             Entry("hotKeyLabel", "Framework.Label", "Gantry.Label.Info",
                                   Layout(Axis(150, 40), Axis(0, 20)))})));
        }));
    }

    // zenity answers with zenity.answer and the exit code in zenity.code,
    // and logs each run as "start", its arguments, "end" (and "overlap"
    // when another run was still open); xdg-open logs its argument count,
    // its arguments and "end".
    void InstallPrograms()
    {
        // The fake programs call cat and rm by their full paths, since the PATH they run with
        // holds just this folder. The marker file zenity.open exists while a run lasts, and a
        // second run that finds it writes "overlap" into the log.
        const std::string folder = mPrograms.Path();
        Script("zenity", "log='" + folder + "/zenity.log'\n"
                         "[ -e '" + folder + "/zenity.open' ] && echo overlap >> \"$log\"\n"
                         ": > '" + folder + "/zenity.open'\n"
                         "echo start >> \"$log\"\n"
                         "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$log\"\n"
                         "/bin/cat '" + folder + "/zenity.answer'\n"
                         "code=$(/bin/cat '" + folder + "/zenity.code')\n"
                         "/bin/rm -f '" + folder + "/zenity.open'\n"
                         "echo end >> \"$log\"\n"
                         "exit $code\n");
        Script("xdg-open", "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo end; }"
                           " >> '" + folder + "/xdg-open.log'\n");
        // Unless a test says otherwise, the dialog is cancelled: no path and exit code 1.
        Answer("", 1);
    }
    void Script(const std::string& name, const std::string& body)
    {
        const std::string file = mPrograms.Path(name);
        // Written and closed within the statement, then made executable; a script still open for
        // writing could not be started.
        std::ofstream(file) << "#!/bin/sh\n" << body;
        ::chmod(file.c_str(), 0700);
    }
    // Path and exit code are independent of each other, so a test can have a path printed and the
    // dialog cancelled all the same. An empty path prints nothing at all.
    void Answer(const std::string& path, int code)
    {
        std::ofstream(mPrograms.Path("zenity.answer")) << path << (path.empty() ? "" : "\n");
        std::ofstream(mPrograms.Path("zenity.code")) << code << "\n";
    }
    std::string Log(const std::string& program) const { return TorvexTest::ReadText(mPrograms.Path(program + ".log")); }
    // Waits until the log holds that many complete runs.
    bool WaitForRuns(const std::string& program, std::size_t runs) const
    {
        // Up to 300 tries 10 ms apart, about 3 seconds. The browser is started without waiting for
        // it, so its log appears some time after the click; counting "end" lines makes sure that a
        // run is complete and not just begun.
        for (int i = 0; i < 300; ++i) {
            const std::string log = Log(program);
            std::size_t ends = 0;
            for (std::size_t at = log.find("end\n"); at != std::string::npos; at = log.find("end\n", at + 1))
                ++ends;
            if (ends >= runs)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // A click on a title of the bar opens its popup, or closes it when open.
    LPopupMenu* ClickTitle(std::uint32_t index)
    {
        // Null is returned when the bar or the title is missing, and also when the click closed a
        // popup that was open. Tests use the second case to check that the popup is gone.
        auto* bar = dynamic_cast<LMainMenu*>(Child(u"mainMenu"));
        const RCPtr<LComboMenu> title = bar != nullptr ? bar->GetMenuAt(index) : RCPtr<LComboMenu>();
        if (!title)
            return nullptr;
        const PointT<int> at = Centre(title.Get());
        Move(at);
        Press(at);
        Release(at);
        return title->IsDroppedDown() ? title->GetPopupMenuChild().Get() : nullptr;
    }
    // Chooses a row of an open popup, and lets the chosen item arrive as it
    // does at the window's next idle pass.
    void Choose(LPopupMenu* popup, std::int32_t row)
    {
        // The row is clicked where it is shown, so the popup has to be open. Afterwards the
        // notifications of the window are delivered and an idle pass is run, in which the chosen
        // item reaches the screen.
        const PointT<int> at = Centre(popup->GetMenuItemControl(row).Get());
        Move(at);
        Press(at);
        Release(at);
        window.root->DispatchQueuedNotifications(false);
        window.Idle();
    }
    // The counterpart of Buttons for the three added ones, again in the order of the list.
    std::string Optional()
    {
        std::string shown;
        for (const char16_t* name : {u"buttonSelectFirmwareFile", u"buttonWebLink", u"buttonAbort"})
            if (Shown(name))
                shown += (shown.empty() ? "" : ",") + Utf8(StringOf(Child(name), u"LABEL"));
        return shown;
    }

    // Holds the fake programs with their answers and logs, and also the image files some tests
    // create.
    TorvexTest::TempFolder mPrograms;
    std::string mOldPath;
};
// The tests set PATH to their own desktop programs.
KW_EACH_TEST_IN_ITS_OWN_PROCESS(OptionalControlsTest);

TEST_F(OptionalControlsTest, TheMenuBarShowsItsTwoMenusAndTheOptionalButtonsExist)
{
    BuildVariant();
    auto* bar = dynamic_cast<LMainMenu*>(Child(u"mainMenu"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(Shown(u"mainMenu"));
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    EXPECT_EQ(Utf8(bar->GetMenuAt(0)->GetText()), "File");
    EXPECT_EQ(Utf8(bar->GetMenuAt(1)->GetText()), "Options");
    for (const char16_t* name : {u"buttonSelectFirmwareFile", u"buttonWebLink", u"buttonAbort"})
        EXPECT_NE(dynamic_cast<LButton*>(Child(name)), nullptr) << Utf8(name);
}

TEST_F(OptionalControlsTest, TheOptionalButtonsFollowTheState)
{
    // ABORT is there before and during an update and disappears once there is a result. OPEN FILE
    // follows the file's state, and DRIVERS appears for the missing driver alone; the last row has
    // all three together.
    const struct {
        UpdateResult result;
        DeviceState device;
        FirmwareFileState file;
        const char* shown;
    } cases[] = {
        {UpdateResult::Idle, DeviceState::DeviceInNormalMode, FirmwareFileState::FileFoundVersionKnown, "ABORT"},
        {UpdateResult::Running, DeviceState::Updating, FirmwareFileState::FileFoundVersionKnown, "ABORT"},
        {UpdateResult::Failed, DeviceState::DeviceAccessFailure, FirmwareFileState::FileFoundVersionKnown, ""},
        {UpdateResult::Aborted, DeviceState::DeviceInUpdateMode, FirmwareFileState::FileFoundVersionKnown, ""},
        {UpdateResult::Done, DeviceState::DeviceInNormalMode, FirmwareFileState::FileFoundVersionKnown, ""},
        {UpdateResult::Idle, DeviceState::DeviceInNormalMode, FirmwareFileState::FileMissing, "OPEN FILE,ABORT"},
        {UpdateResult::Idle, DeviceState::NoDriverInstalled, FirmwareFileState::NoFileDefined,
         "OPEN FILE,DRIVERS,ABORT"},
    };
    BuildVariant();
    for (const auto& c : cases) {
        engine->device = c.device;
        engine->file = c.file;
        screen->UpdateUI(static_cast<int>(c.result), static_cast<int>(c.device), static_cast<int>(c.file));
        EXPECT_EQ(Optional(), c.shown) << static_cast<int>(c.result) << " " << static_cast<int>(c.device) << " "
                                       << static_cast<int>(c.file);
    }
}

// ABORT, clicked as the user does: while the update runs it asks the engine
// to abort; ready, before any update, it asks nothing.
TEST_F(OptionalControlsTest, AClickOnAbortAbortsOnlyARunningUpdate)
{
    engine->device = DeviceState::DeviceInUpdateMode;
    BuildVariant();
    window.services.client = {0, 0, 800, 630};
    window.PaintAll();
    // A real click through the mouse, after checking that the button is shown. An ASSERT in here
    // leaves the lambda and not the test, so the counts after each call are still compared.
    const auto clickAbort = [&] {
        ASSERT_TRUE(Shown(u"buttonAbort"));
        const PointT<int> at = Centre(Child(u"buttonAbort"));
        Move(at);
        Press(at);
        Release(at);
    };
    // The button is visible although nothing runs, so the handler has to decide by the state of
    // the update. The same click after the start does reach the engine.
    clickAbort();
    EXPECT_EQ(engine->aborts, 0) << "nothing runs to abort";
    Click(u"buttonUpdateFirmware");
    ASSERT_EQ(engine->device, DeviceState::Updating);
    clickAbort();
    EXPECT_EQ(engine->aborts, 1);
}

TEST_F(OptionalControlsTest, AChosenFileIsLoadedAndShownWithoutAnotherClick)
{
    engine->device = DeviceState::DeviceInNormalMode;
    engine->file = FirmwareFileState::FileMissing;
    BuildVariant();
    EXPECT_EQ(Text(u"labelFirmwareFileInformation"), "The firmware update file is missing or invalid.");
    EXPECT_EQ(Buttons(), "OPEN FILE,EXIT");
    // The name contains a blank, to show that the path arrives in one piece from the program's
    // output to the engine.
    const std::string chosen = mPrograms.Path("chosen image.kfw");
    std::ofstream(chosen) << "image";
    Answer(chosen, 0);
    Click(u"buttonSelectFirmwareFile");
    // The description's filter is turned into zenity's form: each pair of name and pattern becomes
    // one argument with " | " between them, and "*.*" becomes "*", which also matches names
    // without a dot.
    EXPECT_EQ(Log("zenity"), "start\n--file-selection\n--title=Select Firmware File\n"
                             "--file-filter=Firmware Files (*.kfw) | *.kfw\n--file-filter=All files (*.*) | *\nend\n");
    ASSERT_EQ(engine->filesSet.size(), 1u);
    EXPECT_EQ(Utf8(engine->filesSet[0]), chosen) << "the path as one, blanks and all";
    // FileLoadingEngine posted the change when the file was set; delivering it is all that is
    // needed for the new picture, without another click.
    Deliver();
    EXPECT_FALSE(Shown(u"labelFirmwareFileInformation"));
    EXPECT_EQ(Text(u"labelFileFirmwareVersion"), "Update to firmware version: 1.3.0.13");
    EXPECT_TRUE(Shown(u"labelFileFirmwareVersion"));
    EXPECT_EQ(Buttons(), "UPDATE FIRMWARE,EXIT");
    EXPECT_FALSE(Shown(u"buttonSelectFirmwareFile")) << "a valid file needs no other";
}

TEST_F(OptionalControlsTest, ACancelledDialogChangesNothing)
{
    engine->device = DeviceState::DeviceInNormalMode;
    engine->file = FirmwareFileState::FileMissing;
    BuildVariant();
    const std::string before = Text(u"labelFirmwareFileInformation") + "|" + Buttons() + "|" + Optional();
    // The program prints a path and still ends with 1. The path has to be ignored, and the picture
    // must stay the same as the text taken before.
    Answer(mPrograms.Path("ignored.kfw"), 1);
    Click(u"buttonSelectFirmwareFile");
    Deliver();
    EXPECT_NE(Log("zenity").find("start\n"), std::string::npos) << "the dialog was shown";
    EXPECT_TRUE(engine->filesSet.empty());
    EXPECT_EQ(Text(u"labelFirmwareFileInformation") + "|" + Buttons() + "|" + Optional(), before);
}

TEST_F(OptionalControlsTest, OneDialogServesTheButtonAndTheMenuOneOpeningAtATime)
{
    engine->device = DeviceState::DeviceInNormalMode;
    engine->file = FirmwareFileState::FileMissing;
    BuildVariant();
    std::filesystem::create_directories(mPrograms.Path("images"));
    const std::string first = mPrograms.Path("images/first.kfw");
    std::ofstream(first) << "image";
    // The first opening chooses a file in a folder of its own, the second, from the menu, is
    // cancelled. Since both use the same dialog, the second should start in that folder.
    Answer(first, 0);
    Click(u"buttonSelectFirmwareFile");
    Answer("", 1);
    LPopupMenu* file = ClickTitle(0);
    ASSERT_NE(file, nullptr);
    Choose(file, 0);
    const std::string log = Log("zenity");
    EXPECT_EQ(log.find("overlap"), std::string::npos) << log;
    // Two runs, one after the other; the second starts where the first chose.
    const std::size_t second = log.find("end\nstart\n");
    ASSERT_NE(second, std::string::npos) << log;
    const std::size_t folder = log.find("--filename=" + mPrograms.Path("images") + "/\n", second);
    EXPECT_NE(folder, std::string::npos) << log;
    // The first occurrence in the whole log is the one found in the second run, so the first run
    // had no such argument.
    EXPECT_EQ(log.find("--filename="), folder) << "the first starts in the current folder";
    EXPECT_EQ(log.substr(log.size() - 4), "end\n");
    EXPECT_EQ(engine->filesSet.size(), 1u);
}

TEST_F(OptionalControlsTest, TheMenuExitAsksToExit)
{
    BuildVariant();
    RCPtr<NotificationLog> exits(new NotificationLog());
    // Listens on the main queue for the exit request alone, and is taken off it again at the end
    // of the test.
    exits->Listen(RCPtr<LNotificationDistributor>(KW::GetMainNotificationQueue().Get()), {u"NID_APP_EXIT_REQ"});
    LPopupMenu* file = ClickTitle(0);
    ASSERT_NE(file, nullptr);
    Choose(file, 1);
    Deliver();
    EXPECT_EQ(exits->Count("NID_APP_EXIT_REQ"), 1u);
    exits->UnregisterFromAllDistributors();
}

TEST_F(OptionalControlsTest, TheDowngradeItemIsCheckedExactlyWhileTheOptionIsOn)
{
    engine->device = DeviceState::DeviceInNormalMode;
    engine->needed = false;
    BuildVariant();
    LPopupMenu* options = ClickTitle(1);
    ASSERT_NE(options, nullptr);
    // The mark is asked for each time a popup opens, so the test opens the menu again after every
    // choice and takes the new pointer.
    EXPECT_TRUE(options->IsItemChecked(0));
    EXPECT_EQ(Buttons(), "UPDATE FIRMWARE,EXIT");

    // Off: the same version on both sides is up to date, nothing to offer.
    Choose(options, 0);
    EXPECT_FALSE(processor->GetAllowDowngrade());
    EXPECT_EQ(Buttons(), "EXIT");
    EXPECT_TRUE(Shown(u"labelDeviceCannotUpdateError"));
    EXPECT_EQ(Text(u"labelDeviceCannotUpdateError"),
              "The Vantor TORVEX device is up to date. An update is not needed.");
    EXPECT_FALSE(Shown(u"labelUpdateProcessInformation"));
    EXPECT_FALSE(Shown(u"labelDeviceInformation"));
    EXPECT_EQ(Text(u"labelDeviceFirmwareVersion"), "Device's current firmware version: 1.3.0.13");
    options = ClickTitle(1);
    ASSERT_NE(options, nullptr);
    EXPECT_FALSE(options->IsItemChecked(0));

    Choose(options, 0);
    EXPECT_TRUE(processor->GetAllowDowngrade());
    EXPECT_EQ(Buttons(), "UPDATE FIRMWARE,EXIT");
    options = ClickTitle(1);
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->IsItemChecked(0));
    // A further click on the title closes the popup, which ClickTitle tells by returning null. It
    // has to be closed before the other menu is opened.
    EXPECT_EQ(ClickTitle(1), nullptr);

    LPopupMenu* file = ClickTitle(0);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->IsItemChecked(0)) << "other items stay as the menu made them";
    EXPECT_FALSE(file->IsItemChecked(1));
    EXPECT_EQ(ClickTitle(0), nullptr);
}

TEST_F(OptionalControlsTest, OnlyAWebAddressStartsTheBrowserAndAsOneArgument)
{
    BuildVariant();
    // Changes the entry in the table of the existing button, so that many addresses can be tried
    // without building the screen again.
    auto setLink = [this](const char* address) {
        WideString text;
        text.AssignNarrow(address);
        Child(u"buttonWebLink")->GetStringTable()->SetEntry(u"WEB_LINK", StringTableEntry(WideString(), {{9, text}}));
    };
    // None of these may start the program. They are tried before the allowed ones, so a run
    // started by one of them would stand in the log and break the comparison at the end.
    for (const char* refused :
         {"file:///etc/passwd", "javascript:alert(1)", "FILE:/bin/sh", "/usr/bin/xterm", "--help", "`touch pwned`",
          "$(touch pwned)", "https://example.com/a b;touch pwned", "https://example.com/\ntouch pwned",
          "https://example.com/`touch pwned`", "https://example.com/a|touch pwned", "https://example.com/a>pwned",
          "https://example.com/\"a\"", "https://", ""}) {
        setLink(refused);
        Click(u"buttonWebLink");
    }
    const char* opened[] = {"https://example.com/drivers", "http://example.com/get?os=linux&arch=x86_64;v=$2"};
    std::string expected;
    for (std::size_t i = 0; i < std::size(opened); ++i) {
        setLink(opened[i]);
        Click(u"buttonWebLink");
        ASSERT_TRUE(WaitForRuns("xdg-open", i + 1)) << opened[i];
        // A run is logged as the number of its arguments, the arguments and "end". The leading 1
        // shows that an address containing '&', ';' and '$' arrived as one argument and unchanged.
        expected += std::string("1\n") + opened[i] + "\nend\n";
    }
    // Gives a run that should not have been started the time to write its log, since such runs
    // would come in later than the click.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Log("xdg-open"), expected);
    EXPECT_FALSE(std::filesystem::exists(mPrograms.Path("pwned")));
}

TEST_F(VariantDescriptionTest, AMissingOrMistypedRequiredChildIsNamedInTheError)
{
    const struct {
        const char* child;
        bool makeLabel; // else removed
    } cases[] = {{"buttonExit", true}, {"labelFileFirmwareVersion", false}, {"updaterVersionLabel", false},
                 {"progressBar", false}};
    for (const auto& c : cases) {
        // One child is changed for each case, starting from the shipped description every time.
        // The loop stops right after the change, because an erased element's iterator must not be
        // moved on.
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
        // Does by hand what Build does, since here the creation is expected to throw and no screen
        // comes out of it.
        ASSERT_EQ(app.factory->LoadApplicationDescriptor(where, 9), KW::S_OK);
        app.factory->SetCurrentSkinIndex(0);
        RCPtr<LControl> control;
        try {
            app.factory->CreateRootControl(control, app.factory->FindControlDescriptor(u"mainControl"), window.root);
            // Reached only when the creation went through without an error; the failure is noted
            // and the remaining cases still run.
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
        // Without the button the user cannot start a scan, so the screen has to do it by itself
        // while no device is found.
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
    // 1000 ms are too short, 1000 + 1100 = 2100 are past the 2 seconds and give the first scan.
    // The next one comes 2100 ms later, which shows that the time is counted anew after each scan.
    IdleAfter(1000);
    EXPECT_EQ(engine->scans, 0);
    IdleAfter(1100);
    EXPECT_EQ(engine->scans, 1);
    IdleAfter(2100);
    EXPECT_EQ(engine->scans, 2);
}

} // namespace
