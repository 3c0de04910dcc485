/*
 * Builds the records that carry captured MIDI bytes and supplies their memory. Create goes through
 * the class's own operator new, which draws on a shared, locked pool, and operator delete gives
 * the block back to it, so records may be made and released on different threads.
 */
#include "KWFramework/Midi/LMidiCaptureNotificationData.h"

#include <cstring>
#include <new>

namespace KW {

LMidiCaptureNotificationData::LMidiCaptureNotificationData(const LRefCountedObject* source, const WideString& portName)
    : mSource(source), mPortName(portName)
{
}

RCPtr<LMidiCaptureNotificationData> LMidiCaptureNotificationData::Create(const LRefCountedObject* source,
                                                                         const WideString& portName)
{
    return RCPtr<LMidiCaptureNotificationData>(new LMidiCaptureNotificationData(source, portName));
}

ReuseAllocator<LMidiCaptureNotificationData, 16>& LMidiCaptureNotificationData::GetAllocator()
{
    // Never destroyed: records may still be given back while the process
    // ends, after any static would be gone.
    static auto* const allocator = new ReuseAllocator<LMidiCaptureNotificationData, 16>(
        ReuseAllocator<LMidiCaptureNotificationData, 16>::Locking::Locked);
    return *allocator;
}

void* LMidiCaptureNotificationData::operator new(std::size_t size)
{
    // The pool hands out blocks of exactly one record's size; another size and a failed allocation
    // both end in bad_alloc.
    void* record = size == sizeof(LMidiCaptureNotificationData) ? GetAllocator().Allocate() : nullptr;
    if (record == nullptr)
        throw std::bad_alloc();
    return record;
}

void LMidiCaptureNotificationData::operator delete(void* record) noexcept
{
    GetAllocator().Free(record);
}

KWRESULT LMidiCaptureNotificationData::AppendBytes(const std::uint8_t* bytes, std::uint32_t count)
{
    // The old count is where the new bytes go: with 3 bytes held and 2 appended, the count becomes
    // 5 and the copy starts at offset 3.
    const std::uint32_t old = mBytes.GetCount();
    if (mBytes.SetCount(old + count) != static_cast<KWRESULT>(old + count))
        return E_OUTOFMEMORY;
    // With a count of zero, bytes may be null, which memcpy does not allow.
    if (count != 0)
        std::memcpy(mBytes.GetData() + old, bytes, count);
    return S_OK;
}

} // namespace KW
