#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/ArrayBufferM.h"
#include "KWFramework/Utilities/Storage/ReuseAllocator.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstddef>
#include <cstdint>

namespace KW {

// One captured MIDI message: the payload of "NID_MIDI_DATA_CAPTURED". Made
// on an input's reader thread, read by the clients on the capture pool's
// worker. Its memory comes from one process-wide reuse pool, so the steady
// state allocates no record blocks; a short message fits the inline bytes.
class LMidiCaptureNotificationData final : public virtual LRefCountedObject {
public:
    using Bytes = ArrayBufferM<std::int8_t>;

    // A record without bytes and with time 0.0.
    static RCPtr<LMidiCaptureNotificationData> Create(const LRefCountedObject* source, const WideString& portName);

    static void* operator new(std::size_t size);
    static void operator delete(void* record) noexcept;
    static ReuseAllocator<LMidiCaptureNotificationData, 16>& GetAllocator();

    // The capture port that produced the message. No reference is held: the
    // pointer serves for comparison only.
    const LRefCountedObject* GetSource() const { return mSource; }
    const WideString& GetPortName() const { return mPortName; }

    // Seconds: the arrival time since the input started for short messages,
    // 0.0 for system-exclusive messages.
    double GetTime() const { return mTime; }
    void SetTime(double seconds) { mTime = seconds; }

    const Bytes& GetBytes() const { return mBytes; }
    Bytes& GetBytes() { return mBytes; }
    const std::int8_t* GetData() const { return mBytes.GetData(); }
    std::uint32_t GetCount() const { return mBytes.GetCount(); }

    // E_OUTOFMEMORY when the bytes do not fit.
    KWRESULT AppendBytes(const std::uint8_t* bytes, std::uint32_t count);

private:
    LMidiCaptureNotificationData(const LRefCountedObject* source, const WideString& portName);

    const LRefCountedObject* mSource;
    Bytes mBytes;
    double mTime = 0.0;
    WideString mPortName;
};

} // namespace KW
