#include "Panel/App/HeadlessUpdaterApp.h"

#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Application/ProcessExitCode.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/Notification/LNotificationCenterManager.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/System/DebugLog.h"
#include "Panel/Engine/LUpdateEngineInterface.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

namespace KW {

namespace {

void WriteError(const std::string& text)
{
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

HeadlessUpdaterApp::HeadlessUpdaterApp(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        WideString text;
        text.AssignNarrow(argument.c_str());
        mArguments.Insert(mArguments.GetCount(), text);
        if (!mCommandLine.empty())
            mCommandLine += ' ';
        mCommandLine += argument;
    }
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
    const RCPtr<LUpdateEngineInterface>& engine = mProcessor->GetEngine();
    while (engine && engine->GetUpdateResult(false) == UpdateResult::Running) {
        DeliverQueuedNotifications();
        std::this_thread::sleep_for(std::chrono::milliseconds(kIdleIntervalMs));
    }
    DeliverQueuedNotifications();
}

std::int32_t HeadlessUpdaterApp::Run()
{
    DebugLog::GetInstance().ApplyDebugConsoleSwitch(mCommandLine);
    KWRESULT started = S_OK;
    try {
        LNotification::SetPoolingEnabled(true);
        GetMainNotificationQueue();
        mProcessor = new LUpdateProcessor();
        started = mProcessor->Initialize(mArguments);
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
        WriteError("torvex-updater: the updater's window is not part of this build\n");
    }
    DeliverQueuedNotifications();
    // Stops a running update at its next packet and joins the worker.
    mProcessor = nullptr;
    DeliverQueuedNotifications();
    return GetProcessExitCode();
}

} // namespace KW
