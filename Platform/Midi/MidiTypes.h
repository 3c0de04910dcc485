#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace Platform {

// The outcome of a MIDI platform operation.
enum class MidiResult {
    Ok,
    NotFound,         // no device or port of that id (or it went away before opening)
    InvalidArgument,  // an empty message, a malformed id or port name, a call in the wrong state
    Busy,             // the device is held by someone else
    AccessDenied,     // permissions, or a peer of another user
    Disconnected,     // the device went away while open
    TimedOut,         // the device took nothing for the whole time-out; part of the message may be out
    Closed,           // the port was closed while the operation waited
    IoError,          // any other error of the system or the driver
};

const char* MidiResultName(MidiResult result);

enum class MidiDirection { Input, Output };

// One listed device. The id stays the same for as long as the device exists,
// so the entry can be opened later even when other devices come and go;
// opening an id whose device has gone gives NotFound.
struct MidiDeviceInfo {
    std::string id;    // "alsa:hw:<card>,<device>,<subdevice>" or "virtual:<port id>"
    std::string name;  // UTF-8
    // Where the device is plugged in (UTF-8): the same for every port of
    // one device, whatever its ports are named, and across its restarts,
    // as long as it stays on that socket ("USB 1-2" for an ALSA card on
    // USB; what a virtual device declares). Empty when it is not known.
    std::string connection = {};
    bool operator==(const MidiDeviceInfo&) const = default;
};

enum class MidiInputEvent {
    Data,          // bytes as they arrived: a raw MIDI stream, split anywhere
    Disconnected,  // the device went away; sent once, and nothing follows it
};

// Called on the input's own reader thread; see MidiInput for the rules.
// The bytes are valid only during the call; they are empty for Disconnected.
using MidiInputCallback = std::function<void(MidiInputEvent event, std::span<const std::uint8_t> bytes)>;

// How long a send waits, at most, for the device to take more bytes.
inline constexpr std::chrono::milliseconds kMidiSendTimeout{10000};

} // namespace Platform
