/*
 * Keeps programmed bytes in a map of runs by start address, where each write folds the runs it
 * overlaps or touches into one, so the byte count is a plain sum with nothing counted twice.
 */
#include "tools/torvex-sim/SimFlash.h"

#include <algorithm>
#include <iterator>

namespace TorvexSim {

bool SimFlash::Write(uint32_t address, std::span<const uint8_t> bytes)
{
    const uint64_t start = address;
    const uint64_t end = start + bytes.size();
    // A write may end exactly at 0x100000000, just past the last 32-bit address; the sums are
    // 64-bit so that this end does not wrap to 0.
    if (end > 0x100000000ull)
        return false;
    if (bytes.empty())
        return true;

    // The first run that overlaps or touches [start, end).
    auto first = mSegments.upper_bound(address);
    if (first != mSegments.begin()) {
        auto before = std::prev(first);
        if (before->first + uint64_t(before->second.size()) >= start)
            first = before;
    }
    auto last = first;
    uint64_t mergedStart = start;
    uint64_t mergedEnd = end;
    while (last != mSegments.end() && last->first <= end) {
        mergedStart = std::min<uint64_t>(mergedStart, last->first);
        mergedEnd = std::max<uint64_t>(mergedEnd, last->first + uint64_t(last->second.size()));
        ++last;
    }

    // The usual case: the bytes continue the run before them and touch nothing else.
    if (first != last && std::next(first) == last && first->first + uint64_t(first->second.size()) == start) {
        first->second.insert(first->second.end(), bytes.begin(), bytes.end());
        return true;
    }

    std::vector<uint8_t> merged(mergedEnd - mergedStart);
    for (auto it = first; it != last; ++it)
        std::copy(it->second.begin(), it->second.end(), merged.begin() + (it->first - mergedStart));
    // Copied after the old runs so that the new bytes win where they overlap; 4 bytes at 0x102
    // over a run from 0x100 to 0x103 give one run of 6.
    std::copy(bytes.begin(), bytes.end(), merged.begin() + (start - mergedStart));
    mSegments.erase(first, last);
    mSegments.emplace(static_cast<uint32_t>(mergedStart), std::move(merged));
    return true;
}

uint64_t SimFlash::ByteCount() const
{
    uint64_t count = 0;
    for (const auto& [address, bytes] : mSegments)
        count += bytes.size();
    return count;
}

} // namespace TorvexSim
