#include "Panel/UI/LApplication.h"

#include "KWFramework/Application/ProcessExitCode.h"
#include "KWFramework/Application/StandardControlClassTable.h"
#include "KWFramework/Application/StopRequest.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "Panel/Engine/LUpdateEngineInterface.h"
#include "Panel/UI/LMainControl.h"

#include <cstdio>

namespace KW {

namespace {

LApplication* gCurrentApplication = nullptr;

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
    const bool updateStarted = mUpdateProcessorRCPtr && mUpdateProcessorRCPtr->HasStartedUpdate();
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
    return S_OK;
}

KWRESULT LApplication::CreateMainWindow(std::int32_t)
{
    if (!mControlFactoryRCPtr || !mControlFactoryRCPtr->FindControlDescriptor(GetMainControlName()))
        KW_THROW_NULL_POINTER("Invalid Control Name", "KW::LApplicationBase<class LApplication>::CreateMainWindow");
    // Until the worker's run has ended; a stop request aborts it meanwhile.
    const RCPtr<LUpdateEngineInterface> engine =
        mUpdateProcessorRCPtr ? mUpdateProcessorRCPtr->GetEngine() : RCPtr<LUpdateEngineInterface>();
    while (engine && Failed(engine->WaitForUpdate(kIdleIntervalMs)))
        OnIdle(false);
    OnIdle(false);
    if (mUpdateProcessorRCPtr)
        mUpdateProcessorRCPtr->SetExitCodeAfterWait();
    std::fputs("torvex-updater: the updater's window is not part of this build\n", stderr);
    std::fflush(stderr);
    return KW_E_QUIT;
}

bool LApplication::CanExit()
{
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
