#pragma once

#include "Platform/Midi/MidiTypes.h"

#include <span>

namespace Platform {

// One open MIDI output. Made by MidiBackend::OpenOutput.
//
// Threads: every operation may be called from any thread (not while the
// object is being destroyed). Sends are serialised: the bytes of one message
// never mix with another's. Close() from another thread ends a send that is
// waiting for the device with Closed.
class MidiOutput {
public:
    virtual ~MidiOutput() = default;

    // Writes the bytes as they are (one short message, status byte first).
    // Returns once the bytes are handed to the system or device.
    virtual MidiResult SendShort(std::span<const std::uint8_t> bytes) = 0;

    // Writes a long message (typically system exclusive) and returns when it
    // has gone out: for a virtual port when all of it is written to the
    // socket, for ALSA when the driver has drained it. TimedOut when the
    // device took no byte for the whole time-out; part of the message may
    // then be out already.
    virtual MidiResult SendLong(std::span<const std::uint8_t> bytes,
                                std::chrono::milliseconds timeout = kMidiSendTimeout) = 0;

    // Whether the device is still there; does not wait for a send.
    virtual bool IsConnected() = 0;

    // Lets the device go. Safe to call more than once; sends afterwards
    // return Closed.
    virtual void Close() = 0;

    virtual const MidiDeviceInfo& Device() const = 0;
};

} // namespace Platform
