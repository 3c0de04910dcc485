#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace KW {

// Turns the raw byte stream of a MIDI input, split anywhere, into messages,
// as a driver does: short messages packed into one word (first byte lowest,
// running status expanded) and whole system-exclusive messages.
//
// - Realtime bytes (0xF8-0xFF) are messages of their own wherever they
//   arrive, also inside a system-exclusive message, which goes on.
// - A system-exclusive message runs from 0xF0 to 0xF7. It is dropped when it
//   grows past kMaxSystemExclusiveBytes (the rest of it up to its end is
//   ignored), when a new 0xF0 arrives, or when another status byte breaks it.
// - Data bytes without a status to belong to are ignored.
//
// One thread at a time (the input's reader thread).
class MidiCaptureParser {
public:
    static constexpr std::size_t kMaxSystemExclusiveBytes = 64 * 1024;

    class Sink {
    public:
        virtual ~Sink() = default;
        // The message's bytes in a word, the status byte lowest; unused
        // places are 0.
        virtual void OnShortMessage(std::uint32_t packed) = 0;
        // Valid during the call only.
        virtual void OnSystemExclusive(std::span<const std::uint8_t> bytes) = 0;
    };

    explicit MidiCaptureParser(Sink& sink) : mSink(sink) {}

    void Parse(std::span<const std::uint8_t> bytes);

    // Forgets a message in progress and the running status.
    void Reset();

    // System-exclusive messages dropped so far.
    std::uint32_t GetDroppedCount() const { return mDropped; }

private:
    enum class SysexState { None, Assembling, Discarding };

    void OnStatus(std::uint8_t status);
    void OnData(std::uint8_t data);
    void DropSystemExclusive();

    Sink& mSink;
    SysexState mSysexState = SysexState::None;
    std::vector<std::uint8_t> mSysex;
    std::uint8_t mStatus = 0;          // the status that data bytes belong to, 0 for none
    std::uint32_t mExpected = 0;       // data bytes that complete a message of mStatus
    std::uint32_t mDataCount = 0;
    std::uint8_t mData[2] = {};
    std::uint32_t mDropped = 0;
};

} // namespace KW
