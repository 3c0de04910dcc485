#pragma once

#include "KWFramework/Midi/LMidiCaptureNotificationData.h"
#include "KWFramework/Midi/LMidiCommInterface.h"
#include "KWFramework/System/LThreadWorker.h"
#include "KWFramework/System/Mutex.h"
#include "KWFramework/System/TThreadPool.h"
#include "KWFramework/Utilities/Storage/Array.h"

namespace KW {

// What every MIDI back end shares: the capture pool on whose one worker
// captured messages reach the clients, the per-client capture filters and
// the two optional notification centres.
//
// Threads: capture ports queue records from their reader threads; the
// pool's worker delivers them one at a time, in the order queued, to every
// client registered here for "NID_MIDI_DATA_CAPTURED" whose filter lets the
// message through. Handlers run on that worker with no lock of this object
// held, and hand results to other threads through events or queues. The
// filter table and each target have their own lock.
class LMidiCommBase : public LMidiCommInterface, public LThreadWorker {
public:
    struct MidiFilterEntry {
        ClientKey client = nullptr;
        RCPtr<LIMidiFilter> filter;
    };

    // Any thread: hands the record to the capture pool.
    void QueueCapturedData(const RCPtr<LMidiCaptureNotificationData>& record);

    // The capture dispatch of one record, on the pool's worker.
    KWRESULT DoWork(RCPtr<LRefCountedObject>* parameter) override;

    RCPtr<LNotificationCenter> SetNotificationQueue(const RCPtr<LNotificationCenter>& center) override;
    RCPtr<LNotificationCenter> GetNotificationQueue() override;
    RCPtr<LNotificationCenter> SetSecondTarget(const RCPtr<LNotificationCenter>& center) override;
    RCPtr<LNotificationCenter> GetSecondTarget() override;

    RCPtr<LIMidiFilter> GetMidiFilter(ClientKey client) override;
    KWRESULT SetMidiFilter(ClientKey client, const ConstRCPtr<LRefCountedObject>& filter) override;

    // Waits, at most timeoutMs, until the captured data handed to the
    // delivery thread has reached every client; true when it has.
    bool WaitForCapturedDataDelivered(std::uint32_t timeoutMs);

protected:
    LMidiCommBase();
    ~LMidiCommBase() override;

private:
    bool Passes(LNotificationClientPool& pool, std::int32_t index, const LMidiCaptureNotificationData* record);

    // Declared in the reverse order of their destruction: the pool goes
    // first, then the targets, then the filter table.
    Mutex mFilterMutex;
    Array<MidiFilterEntry> mFilters;
    Mutex mQueueTargetMutex;
    RCPtr<LNotificationCenter> mQueueTarget;
    Mutex mSecondTargetMutex;
    RCPtr<LNotificationCenter> mSecondTarget;
    RCPtr<TThreadPool<RetriggerableThreader>> mCapturePool;
};

} // namespace KW
