#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace TorvexSim {

// The device's flash memory as runs of programmed bytes, kept merged and
// ordered by address. Bytes written twice keep the later value.
class SimFlash {
public:
    // False (nothing written) when the bytes would run past address 0xFFFFFFFF.
    bool Write(uint32_t address, std::span<const uint8_t> bytes);
    void Erase() { mSegments.clear(); }

    // Start address to bytes; no two runs overlap or touch.
    const std::map<uint32_t, std::vector<uint8_t>>& Segments() const { return mSegments; }
    uint64_t ByteCount() const;

private:
    std::map<uint32_t, std::vector<uint8_t>> mSegments;
};

} // namespace TorvexSim
