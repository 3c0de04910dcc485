#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace TorvexSim {

// Cuts a raw MIDI byte stream, split anywhere, into whole system-exclusive
// messages (F0 ... F7). Realtime bytes (F8 to FF) may come anywhere and are
// skipped; any other byte outside a message, and a message that another
// status byte breaks off or that grows beyond the bound, is dropped.
class SysExAssembler {
public:
    explicit SysExAssembler(size_t maxLength = 4096) : mMaxLength(maxLength) {}

    // Appends every message completed by the bytes to messages.
    void Feed(std::span<const uint8_t> bytes, std::vector<std::vector<uint8_t>>& messages);
    void Reset();

    // Bytes dropped since the last call.
    size_t TakeDroppedCount();

private:
    const size_t mMaxLength;
    std::vector<uint8_t> mCurrent;
    bool mInMessage = false;
    bool mOverlong = false;
    size_t mDropped = 0;
};

} // namespace TorvexSim
