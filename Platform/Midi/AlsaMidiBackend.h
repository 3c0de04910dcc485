#pragma once

#include "Platform/Midi/MidiBackend.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Platform {

// MIDI hardware through ALSA's raw MIDI devices. Each subdevice is one port,
// listed in card, device and subdevice order under the card's name (for a USB
// device its product name): the card's first port of a direction carries the
// name alone, its later ones "<card name> 2", " 3" and so on, so that a
// device whose port count changes (its bootloader offers one port where its
// firmware offers two) keeps its first port's name. Ids are
// "alsa:hw:<card>,<device>,<subdevice>". Every port of a card carries the
// card's connection (CardConnection). A machine without a sound system lists
// nothing. alsa-lib's own error messages are silenced for the whole process;
// failures come back as results.
class AlsaMidiBackend final : public MidiBackend {
public:
    static constexpr std::string_view kIdPrefix = "alsa:";

    AlsaMidiBackend();

    static bool OwnsId(std::string_view id) { return id.starts_with(kIdPrefix); }

    // The listed name of a card's port number index (from 0) among the
    // card's ports of one direction: the card's name for the first, else
    // "<card name> <index + 1>".
    static std::string PortName(std::string_view cardName, std::size_t index);

    // Where a card is plugged in, whatever its card number: the USB path of
    // its device ("USB 1-2"), which stays when the device re-enumerates on
    // the same socket. It is read from sysfs, where the card's device is a
    // USB interface ("1-2:1.0") whose parent is the device ("1-2"); else from
    // the long name's "usb-..." part without the speed, which a bootloader
    // may change ("usb-0000:00:14.0-2"). Empty when neither tells it (a card
    // that is not on USB).
    static std::string CardConnection(const std::string& sysfsRoot, int card, std::string_view longName);
    // The connection told by the resolved path of a card's sysfs device, and
    // by a card's long name; empty when it tells none.
    static std::string ConnectionFromDevicePath(std::string_view devicePath);
    static std::string ConnectionFromLongName(std::string_view longName);

    std::vector<MidiDeviceInfo> ListInputs() override;
    std::vector<MidiDeviceInfo> ListOutputs() override;
    MidiResult OpenInput(const std::string& id, MidiInputCallback callback,
                         std::unique_ptr<MidiInput>& input) override;
    MidiResult OpenOutput(const std::string& id, std::unique_ptr<MidiOutput>& output) override;
};

} // namespace Platform
