#pragma once

#include "Platform/Midi/AlsaMidiBackend.h"
#include "Platform/Midi/MidiBackend.h"
#include "Platform/Midi/VirtualMidiBackend.h"

namespace Platform {

// Every MIDI device of the machine: the ALSA ports first, then the virtual
// ports sorted by name. An id opens on the backend that listed it.
class MidiSystem final : public MidiBackend {
public:
    // The virtual folder is VirtualMidiFolder::DefaultRoot() as the environment has it now.
    MidiSystem() = default;
    explicit MidiSystem(VirtualMidiFolder virtualFolder);

    std::vector<MidiDeviceInfo> ListInputs() override;
    std::vector<MidiDeviceInfo> ListOutputs() override;
    MidiResult OpenInput(const std::string& id, MidiInputCallback callback,
                         std::unique_ptr<MidiInput>& input) override;
    MidiResult OpenOutput(const std::string& id, std::unique_ptr<MidiOutput>& output) override;

private:
    AlsaMidiBackend mAlsa;
    VirtualMidiBackend mVirtual;
};

} // namespace Platform
