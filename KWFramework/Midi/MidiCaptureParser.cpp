/*
 * Runs a byte stream through a small state machine and calls the sink as soon as a message is
 * complete. Parse sorts each byte by value into realtime, status or data; the unfinished message
 * lives in the members and so carries over to the next Parse call. A system-exclusive message and
 * a pending short message exclude each other, since 0xF0 clears the status.
 */
#include "KWFramework/Midi/MidiCaptureParser.h"

namespace KW {

namespace {

// Data bytes that follow a status byte on the wire.
std::uint32_t DataBytesOf(std::uint8_t status)
{
    // The mask takes 0xC0 to 0xDF together: 0xD5 & 0xE0 is 0xC0, so one data byte follows, while
    // 0x93 gives 0x80 and two.
    if (status < 0xF0)
        return (status & 0xE0) == 0xC0 ? 1 : 2;
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    default:
        return 0;
    }
}

} // namespace

void MidiCaptureParser::Parse(std::span<const std::uint8_t> bytes)
{
    for (const std::uint8_t byte : bytes) {
        if (byte >= 0xF8)
            mSink.OnShortMessage(byte);
        else if (byte >= 0x80)
            OnStatus(byte);
        else
            OnData(byte);
    }
}

void MidiCaptureParser::Reset()
{
    mSysexState = SysexState::None;
    mSysex.clear();
    mStatus = 0;
    mDataCount = 0;
}

void MidiCaptureParser::OnStatus(std::uint8_t status)
{
    if (status == 0xF7) {
        if (mSysexState == SysexState::Assembling) {
            // Leaves room for the 0xF7, so a message of exactly 65536 bytes, both ends included,
            // still goes out.
            if (mSysex.size() < kMaxSystemExclusiveBytes) {
                mSysex.push_back(status);
                mSysexState = SysexState::None;
                mSink.OnSystemExclusive(mSysex);
                mSysex.clear();
            } else {
                DropSystemExclusive();
            }
        }
        // Overrides the Discarding that DropSystemExclusive sets, since 0xF7 is the end which that
        // state waits for.
        mSysexState = SysexState::None;
        return;
    }

    if (mSysexState == SysexState::Assembling)
        DropSystemExclusive();
    mSysexState = SysexState::None;
    mStatus = 0;
    mDataCount = 0;

    if (status == 0xF0) {
        mSysexState = SysexState::Assembling;
        mSysex.push_back(status);
        return;
    }
    const std::uint32_t expected = DataBytesOf(status);
    if (expected == 0) {
        mSink.OnShortMessage(status);
        return;
    }
    mStatus = status;
    mExpected = expected;
}

void MidiCaptureParser::OnData(std::uint8_t data)
{
    if (mSysexState == SysexState::Discarding)
        return;
    if (mSysexState == SysexState::Assembling) {
        if (mSysex.size() < kMaxSystemExclusiveBytes)
            mSysex.push_back(data);
        else
            DropSystemExclusive();
        return;
    }
    if (mStatus == 0)
        return;
    // The index stays below 2: mExpected is 1 or 2 whenever mStatus is set, and the count returns
    // to 0 once it is reached.
    mData[mDataCount++] = data;
    if (mDataCount < mExpected)
        return;
    // The bytes 0x90 0x3C 0x40 become 0x00403C90.
    std::uint32_t packed = mStatus | (std::uint32_t{mData[0]} << 8);
    if (mExpected == 2)
        packed |= std::uint32_t{mData[1]} << 16;
    mDataCount = 0;
    // Channel messages keep their status for the data that follow (running
    // status); system common messages do not.
    if (mStatus >= 0xF0)
        mStatus = 0;
    mSink.OnShortMessage(packed);
}

void MidiCaptureParser::DropSystemExclusive()
{
    mSysex.clear();
    mSysex.shrink_to_fit();
    mSysexState = SysexState::Discarding;
    ++mDropped;
}

} // namespace KW
