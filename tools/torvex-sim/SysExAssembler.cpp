/*
 * Runs a small state machine over the MIDI bytes whose state lives in members, so a message may be
 * split over several Feed calls; lost bytes are counted until the count is taken.
 */
#include "tools/torvex-sim/SysExAssembler.h"

namespace TorvexSim {

namespace {
constexpr uint8_t kSysExStart = 0xF0;
constexpr uint8_t kSysExEnd = 0xF7;
constexpr uint8_t kFirstRealtime = 0xF8;
} // namespace

void SysExAssembler::Feed(std::span<const uint8_t> bytes, std::vector<std::vector<uint8_t>>& messages)
{
    for (uint8_t byte : bytes) {
        if (byte >= kFirstRealtime)
            continue;
        if (byte == kSysExStart) {
            if (mInMessage)
                mDropped += mCurrent.size();
            mCurrent.assign(1, byte);
            mInMessage = true;
            mOverlong = false;
            continue;
        }
        if (!mInMessage) {
            ++mDropped;
            continue;
        }
        if (byte == kSysExEnd) {
            if (mOverlong) {
                ++mDropped;
            } else {
                mCurrent.push_back(byte);
                messages.push_back(std::move(mCurrent));
            }
            // A moved-from vector has unspecified contents, so it is cleared before it is used
            // again.
            mCurrent.clear();
            mInMessage = false;
            continue;
        }
        if (byte & 0x80) {
            // Another status byte breaks the message off.
            mDropped += mCurrent.size() + 1;
            mCurrent.clear();
            mInMessage = false;
            continue;
        }
        // The one added leaves room for the closing F7: with a bound of 4096 at most 4095 bytes
        // are held before it. An overlong message stays open until its F7 or another status byte,
        // so a later data byte cannot start a message of its own.
        if (!mOverlong && mCurrent.size() + 1 >= mMaxLength) {
            mOverlong = true;
            mDropped += mCurrent.size();
            mCurrent.clear();
        }
        if (mOverlong)
            ++mDropped;
        else
            mCurrent.push_back(byte);
    }
}

void SysExAssembler::Reset()
{
    mDropped += mCurrent.size();
    mCurrent.clear();
    mInMessage = false;
    mOverlong = false;
}

size_t SysExAssembler::TakeDroppedCount()
{
    const size_t dropped = mDropped;
    mDropped = 0;
    return dropped;
}

} // namespace TorvexSim
