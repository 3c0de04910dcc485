/*
 * Carries captured MIDI records from the threads that queue them to the registered clients.
 * QueueCapturedData gives a record to the pool, whose worker runs DoWork: it posts the record to
 * the queue target, if one is set, then asks Passes about each client before notifying it. Filters
 * can be changed from other threads meanwhile, since the table is locked for each check and
 * released before the client is called.
 */
#include "KWFramework/Midi/LMidiCommBase.h"

#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/System/MutexLock.h"

namespace KW {

namespace {

constexpr char16_t kDataCaptured[] = u"NID_MIDI_DATA_CAPTURED";

} // namespace

LMidiCommBase::LMidiCommBase() : mCapturePool(new TThreadPool<RetriggerableThreader>(1, 2))
{
    mCapturePool->SetName("MidiCommBaseThreadPool");
}

LMidiCommBase::~LMidiCommBase() = default;

void LMidiCommBase::QueueCapturedData(const RCPtr<LMidiCaptureNotificationData>& record)
{
    mCapturePool->QueueWork(RCPtr<LThreadWorker>(this), RCPtr<LRefCountedObject>(record), 0);
}

bool LMidiCommBase::WaitForCapturedDataDelivered(std::uint32_t timeoutMs)
{
    return mCapturePool->WaitUntilIdle(timeoutMs);
}

KWRESULT LMidiCommBase::DoWork(RCPtr<LRefCountedObject>* parameter)
{
    // This counted copy holds the record until the last client has been served; the cast below
    // yields null for any other kind of payload.
    RCPtr<LRefCountedObject> payload = parameter != nullptr ? *parameter : nullptr;
    const auto* record = dynamic_cast<const LMidiCaptureNotificationData*>(payload.Get());

    // The notification centre gets the record unfiltered, even when no client is registered here.
    if (const RCPtr<LNotificationCenter> target = GetNotificationQueue())
        target->PostNotification(LNotification::Create(kDataCaptured, payload));

    const RCPtr<LNotificationClientPool> pool = FindClientPool(InternNotificationId(kDataCaptured));
    if (!pool)
        return S_OK;
    const RCPtr<LNotificationDistributor> self(this);
    RCPtr<LNotification> notification;
    // Runs from the last client to the first. NotifyClient returns the index from which the loop
    // counts on, so the walk follows the pool's answer rather than its own old position.
    for (std::int32_t index = static_cast<std::int32_t>(pool->GetCount()) - 1; index >= 0; --index) {
        if (!Passes(*pool, index, record))
            continue;
        // Made for the first client that passes and shared by the rest; when every filter refuses,
        // none is made.
        if (!notification)
            notification = LNotification::Create(kDataCaptured, payload);
        index = pool->NotifyClient(self, index, notification);
    }
    return S_OK;
}

bool LMidiCommBase::Passes(LNotificationClientPool& pool, std::int32_t index, const LMidiCaptureNotificationData* record)
{
    MutexLock lock(mFilterMutex);
    // The index is checked against the present count, because the client list may have shrunk
    // since the loop began.
    if (index >= static_cast<std::int32_t>(pool.GetCount()))
        return false;
    for (std::uint32_t i = 0; i < mFilters.GetCount(); ++i) {
        const MidiFilterEntry& entry = mFilters.GetAt(i);
        // Filters are stored by client key while the loop works by position, so each key is looked
        // up in the pool to find the entry for this index.
        if (pool.FindClient(entry.client) != index)
            continue;
        if (entry.filter && record != nullptr)
            return entry.filter->Accept(record->GetData(), static_cast<std::int32_t>(record->GetCount()));
        // An entry without a filter, or a payload that is not a MIDI record, blocks nothing, just
        // like a client with no entry.
        return true;
    }
    return true;
}

RCPtr<LNotificationCenter> LMidiCommBase::SetNotificationQueue(const RCPtr<LNotificationCenter>& center)
{
    MutexLock lock(mQueueTargetMutex);
    // The replaced centre goes back to the caller still referenced, so its last release cannot
    // happen under this lock.
    RCPtr<LNotificationCenter> previous = mQueueTarget;
    mQueueTarget = center;
    return previous;
}

RCPtr<LNotificationCenter> LMidiCommBase::GetNotificationQueue()
{
    MutexLock lock(mQueueTargetMutex);
    return mQueueTarget;
}

RCPtr<LNotificationCenter> LMidiCommBase::SetSecondTarget(const RCPtr<LNotificationCenter>& center)
{
    MutexLock lock(mSecondTargetMutex);
    RCPtr<LNotificationCenter> previous = mSecondTarget;
    mSecondTarget = center;
    return previous;
}

RCPtr<LNotificationCenter> LMidiCommBase::GetSecondTarget()
{
    MutexLock lock(mSecondTargetMutex);
    return mSecondTarget;
}

RCPtr<LIMidiFilter> LMidiCommBase::GetMidiFilter(ClientKey client)
{
    MutexLock lock(mFilterMutex);
    for (std::uint32_t i = 0; i < mFilters.GetCount(); ++i)
        if (mFilters.GetAt(i).client == client)
            return mFilters.GetAt(i).filter;
    return nullptr;
}

KWRESULT LMidiCommBase::SetMidiFilter(ClientKey client, const ConstRCPtr<LRefCountedObject>& filter)
{
    // An object that is not an LIMidiFilter casts to null but still gets an entry, which lets
    // everything through. Only a null argument removes the client's entry.
    RCPtr<LIMidiFilter> cast(dynamic_cast<LIMidiFilter*>(const_cast<LRefCountedObject*>(filter.Get())));
    MutexLock lock(mFilterMutex);
    for (std::uint32_t i = 0; i < mFilters.GetCount(); ++i) {
        if (mFilters.GetAt(i).client != client)
            continue;
        if (filter)
            mFilters.GetAt(i).filter = cast;
        else
            mFilters.RemoveRange(i, 1);
        return S_OK;
    }
    if (filter)
        mFilters.Add(MidiFilterEntry{client, cast});
    return S_OK;
}

} // namespace KW
