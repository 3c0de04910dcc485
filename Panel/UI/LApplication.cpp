#include "Panel/UI/LApplication.h"

#include "KWFramework/Application/ProcessExitCode.h"
#include "KWFramework/Application/StandardControlClassTable.h"
#include "KWFramework/Application/StopRequest.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "Panel/Engine/LUpdateEngineInterface.h"
#include "Panel/UI/LMainControl.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "Platform/Window/EventLoop.h"

#include <cstdio>

namespace KW {

namespace {

LApplication* gCurrentApplication = nullptr;

// The wait cursor over the main window while the screen blocks; scopes
// nest, the outermost one puts back the cursor it found.
std::int32_t gBusyDepth = 0;
CursorHandle gCursorBeforeBusy = 0;

RCPtr<LRootWindow> MainRootWindow()
{
    if (GetRootWindows().empty())
        return {};
    return RCPtr<LRootWindow>(GetRootWindows().front());
}

void BeginBusy(const WideString&)
{
    if (gBusyDepth++ > 0)
        return;
    if (const RCPtr<LRootWindow> root = MainRootWindow())
        gCursorBeforeBusy = root->SetCursor(GetApplicationServices().GetCursor(u"UI_CURSOR_WAIT"));
}

void EndBusy()
{
    if (gBusyDepth <= 0 || --gBusyDepth > 0)
        return;
    if (const RCPtr<LRootWindow> root = MainRootWindow())
        root->SetCursor(gCursorBeforeBusy);
}

// The screen's waits block the GUI thread; the window still answers the
// desktop and keeps its picture meanwhile.
void InstallWindowOperations()
{
    MainControlWindowOperations& operations = LMainControl::GetWindowOperations();
    if (!operations.sleep)
        operations.sleep = [](std::uint32_t milliseconds) {
            Platform::EventLoop::SleepResponsive(static_cast<int>(milliseconds));
        };
    if (!operations.beginBusy && !operations.endBusy) {
        operations.beginBusy = &BeginBusy;
        operations.endBusy = &EndBusy;
    }
}

} // namespace

LApplication* LApplication::GetCurrent()
{
    return gCurrentApplication;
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
    LMainControl::SetUpdateProcessor(nullptr);
    const bool updateStarted = mUpdateProcessorRCPtr && mUpdateProcessorRCPtr->HasStartedUpdate();
    // An update that a stop signal ended under the window is a failed one.
    if (updateStarted && IsStopRequested())
        mUpdateProcessorRCPtr->SetExitCodeAfterWait();
    // Stops a running update at its next packet and joins the worker.
    mUpdateProcessorRCPtr = nullptr;
    OnIdle(false);
    // A stop signal before any update had started in this run ends the
    // program with 128 + the signal, unless start-up had failed.
    if (IsStopRequested() && !updateStarted && GetProcessExitCode() != LUpdateProcessor::kExitStartupFailed)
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
    const KWRESULT initialized = mUpdateProcessorRCPtr->Initialize(mArguments);
    if (Failed(initialized))
        return initialized;
    mUpdateProcessorRCPtr->SetAllowDowngrade(true);
    LMainControl::SetUpdateProcessor(mUpdateProcessorRCPtr.Get());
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
    if (mUpdateProcessorRCPtr)
        mUpdateProcessorRCPtr->SetExitCodeAfterWait();
    return LApplicationBase<LApplication>::OnNoWindow(reason);
}

bool LApplication::CanExit()
{
    // The main control answers when it is there; before, the update itself.
    if (!GetRootWindows().empty())
        if (const RCPtr<LControl>& root = GetRootWindows().front()->GetRootControl())
            if (auto* main = dynamic_cast<LMainControl*>(root.Get()))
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
    if (!CanExit())
        return;
    LApplicationBase<LApplication>::ReceiveNotification(distributor, notification);
    mQuitRequested = true;
}

} // namespace KW
