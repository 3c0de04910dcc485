#pragma once

#include "Platform/Midi/MidiTypes.h"

namespace Platform {

// One open MIDI input. Made by MidiBackend::OpenInput with a callback.
//
// Threads: after Start(), the input's own reader thread calls the callback,
// one call at a time, in the order the bytes arrived, until the device goes
// away (a last Disconnected call) or Close(). The callback may call anything
// of this layer (send on outputs, list devices, open other ports) except
// Close() or the destruction of its own input, which would wait for itself.
// It must not throw; an exception it throws is dropped. Close() waits for a
// callback in progress to return; after Close() returns no callback runs.
//
// The other operations may be called from any thread, but not while the
// object is being destroyed.
class MidiInput {
public:
    virtual ~MidiInput() = default;

    // Starts delivering bytes to the callback. Bytes the device sent after the
    // open and before Start() are kept and delivered then. InvalidArgument
    // when already started or closed.
    virtual MidiResult Start() = 0;

    // Stops the reader and lets the device go. Safe to call more than once.
    virtual void Close() = 0;

    // False once the device went away (or after Close()).
    virtual bool IsConnected() = 0;

    virtual const MidiDeviceInfo& Device() const = 0;
};

} // namespace Platform
