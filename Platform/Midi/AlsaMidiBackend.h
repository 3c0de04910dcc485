#pragma once

#include "Platform/Midi/MidiBackend.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Platform {

// MIDI hardware through ALSA's raw MIDI devices. Each subdevice is one port,
// listed in card, device and subdevice order under the card's name (for a USB
// device its product name) when the card has one port of that direction, and
// "<card name> <n>" (n from 1) otherwise. Ids are "alsa:hw:<card>,<device>,<subdevice>".
// A machine without a sound system lists nothing. alsa-lib's own error
// messages are silenced for the whole process; failures come back as results.
class AlsaMidiBackend final : public MidiBackend {
public:
    static constexpr std::string_view kIdPrefix = "alsa:";

    AlsaMidiBackend();

    static bool OwnsId(std::string_view id) { return id.starts_with(kIdPrefix); }

    // The listed name of a card's port number index (from 0) among the
    // card's ports of one direction: the card's name when it has one such
    // port, else "<card name> <index + 1>".
    static std::string PortName(std::string_view cardName, std::size_t portsOfCard, std::size_t index);

    std::vector<MidiDeviceInfo> ListInputs() override;
    std::vector<MidiDeviceInfo> ListOutputs() override;
    MidiResult OpenInput(const std::string& id, MidiInputCallback callback,
                         std::unique_ptr<MidiInput>& input) override;
    MidiResult OpenOutput(const std::string& id, std::unique_ptr<MidiOutput>& output) override;
};

} // namespace Platform
