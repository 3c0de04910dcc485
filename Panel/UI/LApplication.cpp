#include "Panel/UI/LApplication.h"

#include "KWFramework/Application/StandardControlClassTable.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "Panel/Engine/LUpdateEngineInterface.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace KW {

namespace {

RCPtr<LControl>& CreateMainControl(RCPtr<LControl>&, const RCPtr<LControl>&, const RCPtr<LControlDescriptor>&,
                                   const RCPtr<LRootWindow>&)
{
    ThrowControlClassNotBuilt(u"LMainControl");
}

} // namespace

LApplication::LApplication(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& frameworkStringTable,
                           const WideString& commandLine, const StringArray& arguments,
                           ProcessorFactory processorFactory)
    : LApplicationBase<LApplication>(factory, frameworkStringTable, commandLine),
      mArguments(arguments),
      mProcessorFactory(std::move(processorFactory))
{
    if (!mProcessorFactory)
        mProcessorFactory = [] { return RCPtr<LUpdateProcessor>(new LUpdateProcessor()); };
}

LApplication::~LApplication()
{
    // Stops a running update at its next packet and joins the worker.
    mUpdateProcessorRCPtr = nullptr;
}

KWRESULT LApplication::RunApplicationStartup()
{
    const KWRESULT started = LApplicationBase<LApplication>::RunApplicationStartup();
    if (Failed(started))
        return started;
    // The updater's screen is not part of this build yet.
    mControlFactoryRCPtr->RegisterControlClass(u"Tidewell.MainControl", &CreateMainControl);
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
    const RCPtr<LUpdateEngineInterface> engine =
        mUpdateProcessorRCPtr ? mUpdateProcessorRCPtr->GetEngine() : RCPtr<LUpdateEngineInterface>();
    while (engine && engine->GetUpdateResult(false) == UpdateResult::Running) {
        OnIdle(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(kIdleIntervalMs));
    }
    OnIdle(false);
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
