/*
 * Runs one update without a window and turns its outcome into a process exit code. Run creates the
 * processor through the factory, initializes it with the converted arguments, waits for a running
 * update while delivering queued notifications, then releases the processor and picks the code.
 * Notifications reach their receivers only when this thread drains the queue, so each waiting
 * stage is followed by a delivery.
 */
#include "Panel/App/HeadlessUpdaterApp.h"

#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Application/ProcessExitCode.h"
#include "KWFramework/Application/StopRequest.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/Notification/LNotificationCenterManager.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/System/DebugLog.h"
#include "Panel/Engine/LUpdateEngineInterface.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace KW {

namespace {

void WriteError(const std::string& text)
{
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

HeadlessUpdaterApp::HeadlessUpdaterApp(const std::vector<std::string>& arguments, ProcessorFactory factory)
    : mRawArguments(arguments), mFactory(std::move(factory))
{
    for (const std::string& argument : arguments) {
        WideString text;
        text.AssignNarrow(argument.c_str());
        mArguments.Insert(mArguments.GetCount(), text);
    }
    if (!mFactory)
        mFactory = [] { return RCPtr<LUpdateProcessor>(new LUpdateProcessor()); };
}

HeadlessUpdaterApp::~HeadlessUpdaterApp()
{
    mProcessor = nullptr;
}

void HeadlessUpdaterApp::DeliverQueuedNotifications()
{
    LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false);
}

void HeadlessUpdaterApp::WaitForRunningUpdate()
{
    // Until the worker's run has ended; a stop request aborts it meanwhile.
    const RCPtr<LUpdateEngineInterface>& engine = mProcessor->GetEngine();
    // A failed result here means that the update still runs after 33 ms; the queue is then drained
    // and the wait repeated. Without an engine the loop is skipped.
    while (engine && Failed(engine->WaitForUpdate(kIdleIntervalMs)))
        DeliverQueuedNotifications();
    DeliverQueuedNotifications();
}

std::int32_t HeadlessUpdaterApp::Run()
{
    DebugLog::GetInstance().ApplyDebugConsoleSwitch(mRawArguments);
    KWRESULT started = S_OK;
    try {
        LNotification::SetPoolingEnabled(true);
        GetMainNotificationQueue();
        mProcessor = mFactory();
        // Thrown inside the try, so a factory that returns null ends as a start-up failure too.
        if (!mProcessor)
            KW_THROW_FAILED_RESULT(E_OUTOFMEMORY, "KW::HeadlessUpdaterApp::Run");
        started = mProcessor->Initialize(mArguments);
        // A quit code is no start-up error even when it counts as failed; it skips the wait below
        // and goes on to the exit code.
        if (Failed(started) && !IsFrameworkQuitCode(started))
            KW_THROW_FAILED_RESULT(started, "KW::HeadlessUpdaterApp::Run");
    } catch (const std::exception& error) {
        WriteError(std::string("torvex-updater: start-up failed: ") + error.what() + "\n");
        mProcessor = nullptr;
        return LUpdateProcessor::kExitStartupFailed;
    }

    if (!IsFrameworkQuitCode(started)) {
        mProcessor->SetAllowDowngrade(true);
        WaitForRunningUpdate();
        mProcessor->SetExitCodeAfterWait();
        WriteError("torvex-updater: the updater's window is not part of this build\n");
    }
    DeliverQueuedNotifications();
    // Must be read before the processor is released in the next step.
    const bool updateStarted = mProcessor->HasStartedUpdate();
    // Stops a running update at its next packet and joins the worker.
    mProcessor = nullptr;
    // Delivers what was queued while the processor was being torn down.
    DeliverQueuedNotifications();
    // With signal 15 and no update started, the result is 143.
    if (IsStopRequested() && !updateStarted)
        return 128 + GetStopSignal();
    return GetProcessExitCode();
}

} // namespace KW
