#pragma once

#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "KWFramework/Utilities/Storage/StringT.h"
#include "Platform/Midi/MidiTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KW {

// The MIDI devices of one direction under names that are unique within the
// list. Equal device names are told apart by " (1)", " (2)" and so on, and
// their copies are gathered at the place of the first one: devices named A,
// B and A are listed as "A (1)", "A (2)" and "B". Every entry keeps the id of
// the device it stands for, so that opening an entry opens exactly that
// device, and its unit: what the ports of one device share and another
// device's do not. A unit is its connection where the system tells one,
// else its ALSA card, else the port itself. A plain value; no lock.
class MidiDeviceList {
public:
    struct Entry {
        WideString name;        // the unique name
        WideString deviceName;  // the device's own name
        std::string deviceId;   // the platform layer's id
        WideString connection;  // where it is plugged in; empty when not known
        WideString unit;        // "connection <connection>", else "alsa:hw:<card>", else the id
    };

    // The unit of a listed device (Entry::unit).
    static WideString UnitOf(const Platform::MidiDeviceInfo& device);

    MidiDeviceList() = default;
    // The devices in listing order; names are UTF-8.
    explicit MidiDeviceList(const std::vector<Platform::MidiDeviceInfo>& devices);

    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(mEntries.size()); }
    const Entry& GetAt(std::uint32_t index) const { return mEntries.at(index); }

    // Replaces the array's contents with the unique names in list order.
    void GetNames(StringArray& names) const;

    // Chooses the entry for a requested name, ignoring letter case: an entry
    // whose name equals the requested text is chosen at once (candidates 1);
    // otherwise the shortest name that contains it, the first of equal
    // lengths (candidates: how many names contain it). -1 when none does.
    std::int32_t Choose(const WideString& requested, std::uint32_t& candidates) const;

    // The first entry whose device's own name is exactly this one, letter
    // case and all; else -1.
    std::int32_t FindDevice(const WideString& deviceName) const;

    // The first entry of the unit whose device's own name holds the
    // requested text, ignoring letter case; else -1.
    std::int32_t FindInUnit(const WideString& requested, const WideString& unit) const;

    // The units, in list order, of the entries whose own names hold the
    // requested text, ignoring letter case; each once.
    std::vector<WideString> UnitsHolding(const WideString& requested) const;

    // The entry whose unique name is exactly this one; else the first that
    // equals it ignoring letter case; else -1.
    std::int32_t Find(const WideString& name) const;

private:
    std::vector<Entry> mEntries;
};

} // namespace KW
