#include "Panel/UI/LApplication.h"

#include "KWFramework/Application/ProcessExitCode.h"
#include "KWFramework/Application/StandardControlClassTable.h"
#include "KWFramework/Application/StopRequest.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "Panel/Engine/LUpdateEngineInterface.h"
#include "Panel/UI/LMainControl.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "Platform/Window/EventLoop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace KW {

namespace {

LApplication* gCurrentApplication = nullptr;

// The wait cursor over the main window while the screen waits for the
// device, and its texts in the status bar; scopes nest, the outermost one
// puts back the cursor it found, each end the text around it.
std::vector<WideString> gBusyTexts;
CursorHandle gCursorBeforeBusy = 0;
// The screen's own text given during a busy period (why a close was
// refused): it stands over the period's texts until it is taken back.
WideString gOwnTextOverBusy;

RCPtr<LRootWindow> MainRootWindow()
{
    if (GetRootWindows().empty())
        return {};
    return RCPtr<LRootWindow>(GetRootWindows().front());
}

void BeginBusy(const WideString& text)
{
    gBusyTexts.push_back(text);
    LApplication* application = LApplication::GetCurrent();
    if (application != nullptr && gOwnTextOverBusy.IsEmpty())
        application->SetStatusText(text, true);
    if (gBusyTexts.size() > 1)
        return;
    if (const RCPtr<LRootWindow> root = MainRootWindow())
        gCursorBeforeBusy = root->SetCursor(GetApplicationServices().GetCursor(u"UI_CURSOR_WAIT"));
}

void EndBusy()
{
    if (gBusyTexts.empty())
        return;
    gBusyTexts.pop_back();
    LApplication* application = LApplication::GetCurrent();
    if (!gBusyTexts.empty()) {
        if (application != nullptr && gOwnTextOverBusy.IsEmpty())
            application->SetStatusText(gBusyTexts.back(), true);
        return;
    }
    gOwnTextOverBusy.Clear();
    if (application != nullptr)
        application->RestoreStatusText(true);
    if (const RCPtr<LRootWindow> root = MainRootWindow())
        root->SetCursor(gCursorBeforeBusy);
}

// The screen's waits keep the window answering: events are handled (input
// and close requests dropped), update regions painted, and the frame
// callback runs once per tick. A stop signal ends the sleep at its next tick.
// True when a press, a key or a close request was dropped.
bool WaitResponsive(std::uint32_t milliseconds, const std::function<void()>& onFrame)
{
    using Clock = std::chrono::steady_clock;
    const auto tick = std::chrono::milliseconds(Platform::EventLoop::kTickMs);
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    Clock::time_point nextFrame = Clock::now() + tick;
    bool refused = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::min(end, nextFrame) - Clock::now());
        refused = Platform::EventLoop::Pump(static_cast<int>(std::max<std::int64_t>(left.count(), 0)), true) ||
                  refused;
        const Clock::time_point now = Clock::now();
        if (now >= nextFrame) {
            nextFrame = now + tick;
            if (onFrame)
                onFrame();
        }
        if (now >= end || IsStopRequested())
            break;
    }
    return refused;
}

void InstallWindowOperations()
{
    MainControlWindowOperations& operations = LMainControl::GetWindowOperations();
    if (!operations.sleep)
        operations.sleep = &WaitResponsive;
    if (!operations.beginBusy && !operations.endBusy) {
        operations.beginBusy = &BeginBusy;
        operations.endBusy = &EndBusy;
    }
    if (!operations.postStatusText)
        operations.postStatusText = [](const WideString& text) {
            if (LApplication* application = LApplication::GetCurrent())
                application->SetStatusText(text, false);
        };
    if (!operations.setOwnStatusText)
        operations.setOwnStatusText = [](const WideString& text) -> KWRESULT {
            LApplication* application = LApplication::GetCurrent();
            if (application == nullptr)
                return E_FAIL;
            // During a busy period the text shows at once and stands over
            // the period's texts; taken back (empty), the period's text shows
            // again, and the bar's default once the period ends.
            if (!gBusyTexts.empty()) {
                const RCPtr<LStatusBar> bar = application->GetStatusBar();
                if (!bar)
                    return E_FAIL;
                bar->SetOwnStatusText(text);
                if (text.IsEmpty() && gOwnTextOverBusy.IsEmpty())
                    return S_OK;
                gOwnTextOverBusy = text;
                return application->SetStatusText(text.IsEmpty() ? gBusyTexts.back() : text, true);
            }
            return application->SetStatusText(text, true, LFrameworkApp::StatusTextKind::Own);
        };
}

} // namespace

LApplication* LApplication::GetCurrent()
{
    return gCurrentApplication;
}

bool LApplication::OpensWindow(const StringArray& arguments)
{
    WideString ignored;
    return !LUpdateProcessor::FindSwitch(arguments, u"-SILENT", ignored) &&
           !LUpdateProcessor::FindSwitch(arguments, u"-RETURN_UPDATE_MODE_STATUS", ignored);
}

LApplication::LApplication(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& frameworkStringTable,
                           const WideString& commandLine, const StringArray& arguments,
                           ProcessorFactory processorFactory)
    : LApplicationBase<LApplication>(factory, frameworkStringTable, commandLine),
      mArguments(arguments),
      mProcessorFactory(std::move(processorFactory))
{
    if (!mProcessorFactory)
        mProcessorFactory = [] { return RCPtr<LUpdateProcessor>(new LUpdateProcessor()); };
    gCurrentApplication = this;
}

LApplication::~LApplication()
{
    if (gCurrentApplication == this)
        gCurrentApplication = nullptr;
    const bool updateStarted = mUpdateProcessorRCPtr && mUpdateProcessorRCPtr->HasStartedUpdate();
    const bool outcomeSettled = mUpdateProcessorRCPtr && mUpdateProcessorRCPtr->HasSettledOutcome();
    // An update that did not end done is reported when a stop signal ended
    // it, and, in a run that "-START_UPDATE_AUTOMATICALLY" asked to update,
    // however the window was closed: a script must never read it as
    // success. A person who started it by the button has seen the result.
    if (updateStarted && (IsStopRequested() || mUpdateProcessorRCPtr->UpdatesAutomatically()))
        mUpdateProcessorRCPtr->SetExitCodeAfterWait();
    // Stops a running update at its next packet and joins the worker.
    mUpdateProcessorRCPtr = nullptr;
    OnIdle(false);
    // A stop signal before any update had started in this run ends the
    // program with 128 + the signal, unless start-up had failed or the
    // processor had ended the run with its outcome before.
    if (IsStopRequested() && !updateStarted && !outcomeSettled
        && GetProcessExitCode() != LUpdateProcessor::kExitStartupFailed)
        SetProcessExitCode(128 + GetStopSignal());
}

KWRESULT LApplication::RunApplicationStartup()
{
    const KWRESULT started = LApplicationBase<LApplication>::RunApplicationStartup();
    if (Failed(started))
        return started;
    mControlFactoryRCPtr->RegisterControlClass(u"Tidewell.MainControl", &LControl::Create<LMainControl>);
    mUpdateProcessorRCPtr = mProcessorFactory();
    if (!mUpdateProcessorRCPtr)
        KW_THROW_NULL_POINTER("Update processor", "KW::LApplication::RunApplicationStartup");
    mUpdateProcessorRCPtr->KeepLineForWindow();
    const KWRESULT initialized = mUpdateProcessorRCPtr->Initialize(mArguments);
    if (Failed(initialized))
        return initialized;
    mUpdateProcessorRCPtr->SetAllowDowngrade(true);
    InstallWindowOperations();
    return S_OK;
}

KWRESULT LApplication::OnNoWindow(const std::string& reason)
{
    // Until the worker's run has ended; a stop request aborts it meanwhile.
    const RCPtr<LUpdateEngineInterface> engine =
        mUpdateProcessorRCPtr ? mUpdateProcessorRCPtr->GetEngine() : RCPtr<LUpdateEngineInterface>();
    while (engine && Failed(engine->WaitForUpdate(kIdleIntervalMs)))
        OnIdle(false);
    OnIdle(false);
    if (mUpdateProcessorRCPtr) {
        // An update that ended done is told by the device's restart.
        mUpdateProcessorRCPtr->WaitForDeviceAfterUpdate();
        OnIdle(false);
        mUpdateProcessorRCPtr->SetExitCodeAfterWait();
    }
    const KWRESULT ended = LApplicationBase<LApplication>::OnNoWindow(reason);
    // What became of the device is the last word of the run.
    if (mUpdateProcessorRCPtr)
        mUpdateProcessorRCPtr->ReportOutcomeWithoutWindow();
    return ended;
}

KWRESULT LApplication::CreateMainWindow(std::int32_t rendererKind)
{
    const KWRESULT made = LApplicationBase<LApplication>::CreateMainWindow(rendererKind);
    if (mUpdateProcessorRCPtr)
        mUpdateProcessorRCPtr->SayLineKeptForWindow();
    return made;
}

LMainControl* LApplication::FindMainControl() const
{
    if (GetRootWindows().empty())
        return nullptr;
    const RCPtr<LControl>& root = GetRootWindows().front()->GetRootControl();
    return dynamic_cast<LMainControl*>(root.Get());
}

bool LApplication::CanExit()
{
    // The main control answers when it is there; before, the update itself.
    if (LMainControl* main = FindMainControl())
        return main->CanClose();
    const RCPtr<LUpdateEngineInterface> engine =
        mUpdateProcessorRCPtr ? mUpdateProcessorRCPtr->GetEngine() : RCPtr<LUpdateEngineInterface>();
    return !engine || engine->GetUpdateResult(false) != UpdateResult::Running;
}

void LApplication::ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification)
{
    if (!notification || notification->GetId() != InternNotificationId(u"NID_APP_EXIT_REQ")) {
        LApplicationBase<LApplication>::ReceiveNotification(distributor, notification);
        return;
    }
    // The base asks CanExit and the open skin editor; a refusal leaves the
    // application running. The screen tells a refusal of its own (the
    // firmware is being written): the window close, Alt+F4 and the menu's
    // exit would otherwise do nothing without a word.
    LApplicationBase<LApplication>::ReceiveNotification(distributor, notification);
    if (IsExiting()) {
        mQuitRequested = true;
        return;
    }
    if (LMainControl* main = FindMainControl())
        main->TellCloseRefused();
}

} // namespace KW
