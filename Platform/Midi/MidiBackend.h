#pragma once

#include "Platform/Midi/MidiInput.h"
#include "Platform/Midi/MidiOutput.h"
#include "Platform/Midi/MidiTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace Platform {

// A source of MIDI devices. Every operation may be called from any thread.
// Listing looks at the system each time, so it shows devices as they come
// and go; the order is stable (see each backend).
class MidiBackend {
public:
    virtual ~MidiBackend() = default;

    virtual std::vector<MidiDeviceInfo> ListInputs() = 0;
    virtual std::vector<MidiDeviceInfo> ListOutputs() = 0;

    // Opens the input whose listed id is `id`. The callback is not called
    // before the input's Start(). On failure `input` is left null.
    virtual MidiResult OpenInput(const std::string& id, MidiInputCallback callback,
                                 std::unique_ptr<MidiInput>& input) = 0;
    virtual MidiResult OpenOutput(const std::string& id, std::unique_ptr<MidiOutput>& output) = 0;
};

} // namespace Platform
