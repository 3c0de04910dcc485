#pragma once

#include "Platform/Midi/MidiBackend.h"
#include "Platform/Midi/MidiFd.h"
#include "Platform/Midi/VirtualMidiFolder.h"

#include <string_view>

namespace Platform {

// MIDI ports that are Unix sockets in a VirtualMidiFolder, published by a
// VirtualMidiDevice (the simulated device, tests). A port's id is "virtual:"
// and its id in the folder; ports are listed sorted by it, each with the
// name and the connection its device declares, so that devices named alike
// are listed as ALSA lists sound cards of one name, by their ids.
class VirtualMidiBackend final : public MidiBackend {
public:
    static constexpr std::string_view kIdPrefix = "virtual:";

    // The folder is VirtualMidiFolder::DefaultRoot() as the environment has it now.
    VirtualMidiBackend();
    explicit VirtualMidiBackend(VirtualMidiFolder folder);

    const VirtualMidiFolder& Folder() const { return mFolder; }
    static bool OwnsId(std::string_view id) { return id.starts_with(kIdPrefix); }

    std::vector<MidiDeviceInfo> ListInputs() override;
    std::vector<MidiDeviceInfo> ListOutputs() override;
    MidiResult OpenInput(const std::string& id, MidiInputCallback callback,
                         std::unique_ptr<MidiInput>& input) override;
    MidiResult OpenOutput(const std::string& id, std::unique_ptr<MidiOutput>& output) override;

private:
    std::vector<MidiDeviceInfo> List(MidiDirection direction) const;
    MidiResult Connect(MidiDirection direction, const std::string& id, MidiDeviceInfo& device, MidiFd& socket) const;

    VirtualMidiFolder mFolder;
};

} // namespace Platform
