/*
 * Gives thread tests a work item they can hold, a thread-safe record of the order in which items
 * ran, and a capture of thread log messages. A worker thread enters DoWork, which announces its
 * start, waits at a gate and then adds the item's id to a RunRecord shared between items. The test
 * meanwhile waits for the start, opens the gate with Finish and waits for the record to reach a
 * count. LogCapture swaps the process's log handler for its lifetime and stores messages in static
 * storage, so captures that overlap share the same lines.
 */
#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/System/LThreadWorker.h"
#include "KWFramework/System/ThreadLog.h"
#include "KWFramework/System/TrafficLight.h"
#include "KWFramework/System/WaitResult.h"
#include "KWFramework/System/TestWaiting.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace KW::Testing {

inline constexpr uint32_t kGenerousWait = 10000;

// The order in which work items ran, written from the worker threads.
class RunRecord {
public:
    void Add(int id)
    {
        std::lock_guard lock(mMutex);
        mIds.push_back(id);
    }

    std::vector<int> Ids() const
    {
        std::lock_guard lock(mMutex);
        return mIds;
    }

    size_t Count() const
    {
        std::lock_guard lock(mMutex);
        return mIds.size();
    }

    // Waits for at least this many ids, so a caller that needs an exact number has to compare
    // Count afterwards.
    bool WaitForCount(size_t count) const
    {
        return Eventually([&] { return Count() >= count; });
    }

private:
    mutable std::mutex mMutex;
    std::vector<int> mIds;
};

// A work item that records its id when it runs. A held item waits until it
// is released; a throwing item throws after recording.
class RecordingWorker : public LThreadWorker {
public:
    enum class Start { Free, Held };
    enum class Outcome { Return, Throw };

    RecordingWorker(RunRecord& record, int id, Start start = Start::Free, Outcome outcome = Outcome::Return,
                    KWRESULT result = S_OK)
        : mRecord(record), mId(id), mOutcome(outcome), mResult(result)
    {
        if (start == Start::Free)
            mGate.SetGreen();
    }

    KWRESULT DoWork(RCPtr<LRefCountedObject>* parameter) override
    {
        // Stored before mStarted turns green, so a test that has returned from WaitUntilStarted
        // can read LastParameter. It is a bare pointer and keeps nothing alive.
        mLastParameter.store(parameter != nullptr ? parameter->Get() : nullptr);
        mStarted.SetGreen();
        mGate.Wait(kWaitInfinite);
        // Recorded before mRuns goes up: once Runs shows a run, its id is in the record, but a
        // test released by WaitForCount may still read the old Runs value.
        mRecord.Add(mId);
        mRuns.fetch_add(1);
        if (mOutcome == Outcome::Throw)
            throw std::runtime_error("work item " + std::to_string(mId) + " broke");
        return mResult;
    }

    std::string GetWorkerName() const override { return "worker " + std::to_string(mId); }

    bool WaitUntilStarted() { return mStarted.Wait(kGenerousWait) == kWaitObject0; }
    void Finish() { mGate.SetGreen(); }
    int Runs() const { return mRuns.load(); }
    LRefCountedObject* LastParameter() const { return mLastParameter.load(); }

private:
    // Held by reference, so the record must outlive the item and any run still in progress.
    RunRecord& mRecord;
    const int mId;
    const Outcome mOutcome;
    const KWRESULT mResult;
    TrafficLight mStarted;
    TrafficLight mGate;
    std::atomic<int> mRuns{0};
    std::atomic<LRefCountedObject*> mLastParameter{nullptr};
};

// Collects what threads log while it exists.
class LogCapture {
public:
    LogCapture() { mPrevious = SetThreadLogHandler(&LogCapture::Handle); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture()
    {
        // The previous handler goes back first, so that new messages stop arriving here before the
        // shared lines are cleared.
        SetThreadLogHandler(mPrevious);
        onMessage.store(nullptr);
        std::lock_guard lock(Mutex());
        Lines().clear();
    }

    static std::vector<std::string> Messages()
    {
        std::lock_guard lock(Mutex());
        return Lines();
    }

    static bool Contains(const std::string& part)
    {
        // Messages returns a copy made under the lock, so the search runs without holding it.
        for (const std::string& line : Messages())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    // Called for each message after it is stored; may be set by a test.
    static inline std::atomic<void (*)()> onMessage{nullptr};

private:
    static void Handle(const std::string& message)
    {
        {
            std::lock_guard lock(Mutex());
            Lines().push_back(message);
        }
        // Runs outside the locked block, so the callback may itself call Messages or Contains;
        // std::mutex must not be locked twice by one thread.
        if (const auto callback = onMessage.load())
            callback();
    }

    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }

    ThreadLogHandler mPrevious = nullptr;
};

} // namespace KW::Testing
