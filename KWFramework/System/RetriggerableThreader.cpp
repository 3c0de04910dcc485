#include "KWFramework/System/RetriggerableThreader.h"

#include "KWFramework/System/Event.h"
#include "KWFramework/System/ThreadLog.h"
#include "KWFramework/System/WaitResult.h"

#include <atomic>
#include <exception>

namespace KW {

struct RetriggerableThreader::Loop : std::enable_shared_from_this<Loop> {
    // Null once the threader is gone, so the hooks are no longer called.
    std::atomic<RetriggerableThreader*> owner{nullptr};
    Event wakeEvent{Event::ResetMode::Automatic};
    std::atomic<bool> busy{false};
    std::atomic<bool> stop{false};
    std::atomic<KWRESULT> result{S_OK};

    // Guards the item's fields and the name.
    mutable std::mutex mutex;
    RCPtr<LThreadWorker> worker;
    RCPtr<LRefCountedObject> parameter;
    RCPtr<LEvent> doneEvent;
    std::string name;

    std::string Name() const
    {
        std::lock_guard lock(mutex);
        return name;
    }
};

namespace {

KWRESULT RunItem(LThreadWorker& worker, RCPtr<LRefCountedObject>* parameter, const std::string& threadName)
{
    try {
        return worker.DoWork(parameter);
    } catch (const std::exception& exception) {
        LogThreadMessage("Work item on thread \"" + threadName + "\" failed with an exception: " + exception.what());
    } catch (...) {
        LogThreadMessage("Work item on thread \"" + threadName + "\" failed with an unknown exception");
    }
    return E_FAIL;
}

void SkipItem(LThreadWorker& worker, RCPtr<LRefCountedObject>* parameter, const std::string& threadName)
{
    try {
        worker.SkipWork(parameter);
    } catch (const std::exception& exception) {
        LogThreadMessage("Skipped work item on thread \"" + threadName + "\" failed with an exception: " +
                         exception.what());
    } catch (...) {
        LogThreadMessage("Skipped work item on thread \"" + threadName + "\" failed with an unknown exception");
    }
}

template <class Hook>
void CallHook(RetriggerableThreader* owner, Hook hook, const std::string& threadName)
{
    if (owner == nullptr)
        return;
    try {
        hook(*owner);
    } catch (const std::exception& exception) {
        LogThreadMessage("Thread \"" + threadName + "\": exception in a start or end hook: " + exception.what());
    } catch (...) {
        LogThreadMessage("Thread \"" + threadName + "\": unknown exception in a start or end hook");
    }
}

} // namespace

RetriggerableThreader::RetriggerableThreader(std::string name)
    : mLoop(std::make_shared<Loop>()),
      mThread(&RetriggerableThreader::Run, mLoop.get())
{
    mLoop->owner.store(this);
    mLoop->name = std::move(name);
    mThread.SetPriorityBoost(false);
}

RetriggerableThreader::~RetriggerableThreader()
{
    StopAndWait();
    // The loop's block, with the item's references, goes with the last of
    // this object and the thread.
    mLoop->owner.store(nullptr);
}

std::string RetriggerableThreader::ToString() const
{
    return mLoop->Name();
}

void RetriggerableThreader::SetName(std::string name)
{
    std::lock_guard lock(mLoop->mutex);
    mLoop->name = std::move(name);
}

KWRESULT RetriggerableThreader::Trigger(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& parameter,
                                        const RCPtr<LEvent>& doneEvent, int32_t priority)
{
    std::lock_guard trigger(mTriggerMutex);
    if (mLoop->stop.load())
        return E_FAIL;
    if (IsBusy())
        return E_FAIL;
    if (!mStarted) {
        mStarted = true;
        mThread.Start();
    }
    mThread.SetPriority(priority);
    {
        // After the last item's end has set its done event (under the same
        // lock): a late set of that event never tells this item done.
        std::lock_guard lock(mLoop->mutex);
        mLoop->worker = worker;
        mLoop->parameter = parameter;
        mLoop->doneEvent = doneEvent;
        if (doneEvent)
            doneEvent->Reset();
    }
    mLoop->busy.store(true);
    return mLoop->wakeEvent.Set() ? S_OK : E_FAIL;
}

bool RetriggerableThreader::IsBusy()
{
    if (mLoop->busy.load() && mThread.HasEnded())
        mLoop->busy.store(false);
    return mLoop->busy.load();
}

KWRESULT RetriggerableThreader::GetResult() const
{
    return mLoop->result.load();
}

void RetriggerableThreader::StopAndWait()
{
    {
        // Under the trigger's lock: a trigger either fails or has handed its
        // item over before the thread can see the stop, so that the thread
        // runs or skips every item it was given.
        std::lock_guard trigger(mTriggerMutex);
        mLoop->stop.store(true);
    }
    mLoop->wakeEvent.Set();
    mThread.Join();
}

bool RetriggerableThreader::IsStopping() const
{
    return mLoop->stop.load();
}

uint32_t RetriggerableThreader::Run(void* argument)
{
    const std::shared_ptr<Loop> loop = static_cast<Loop*>(argument)->shared_from_this();

    // Runs the item handed over, or skips it once stop is set; then not
    // busy, then done, both under the lock that the next trigger takes
    // before it resets its done event.
    const auto takeItem = [&loop] {
        RCPtr<LThreadWorker> worker;
        RCPtr<LRefCountedObject> parameter;
        {
            std::lock_guard lock(loop->mutex);
            worker = std::move(loop->worker);
            parameter = std::move(loop->parameter);
        }
        if (!worker)
            return;
        if (!loop->stop.load()) {
            loop->result.store(RunItem(*worker, &parameter, loop->Name()));
        } else {
            SkipItem(*worker, &parameter, loop->Name());
            loop->result.store(E_ABORT);
        }
        // Either release may destroy the threader; only the loop's own
        // block is used from here on.
        parameter = nullptr;
        worker = nullptr;
        RCPtr<LEvent> doneEvent;
        std::lock_guard lock(loop->mutex);
        doneEvent = std::move(loop->doneEvent);
        loop->busy.store(false);
        if (doneEvent)
            doneEvent->Set();
    };

    CallHook(loop->owner.load(), [](RetriggerableThreader& owner) { owner.OnThreadStart(); }, loop->Name());
    while (!loop->stop.load()) {
        loop->wakeEvent.Wait(kWaitInfinite);
        takeItem();
    }
    // An item handed over before the stop that the loop has not taken yet.
    takeItem();
    CallHook(loop->owner.load(), [](RetriggerableThreader& owner) { owner.OnThreadEnd(); }, loop->Name());
    return 0;
}

} // namespace KW
