/*
 * Builds a list of devices once and answers name lookups on it by linear search. The constructor
 * copies what it needs, so the list does not depend on the platform's device data afterwards. Find
 * and Choose compare with the unique names, suffixes such as " (2)" included; FindDevice,
 * FindInUnit and UnitsHolding compare with the device's own name, which copies share. A returned
 * index is a place in this list only and need not fit one built later.
 */
#include "KWFramework/Midi/MidiDeviceList.h"

#include <algorithm>

namespace KW {

namespace {

WideString FromUtf8(const std::string& text)
{
    WideString result;
    ConvertUtf8ToWide(result, text.data(), static_cast<std::int32_t>(text.size()));
    return result;
}

// The requested text must already be in lower case, since only the name is converted here; callers
// convert it once before their loop.
bool Holds(const WideString& name, const WideString& lowerRequested)
{
    return name.ToLower().Find(lowerRequested) >= 0;
}

} // namespace

WideString MidiDeviceList::UnitOf(const Platform::MidiDeviceInfo& device)
{
    if (!device.connection.empty())
        return WideString(u"connection ") + FromUtf8(device.connection);
    // "alsa:hw:<card>,<device>,<subdevice>": every port of the card.
    if (device.id.starts_with("alsa:"))
        return FromUtf8(device.id.substr(0, device.id.find(',')));
    return FromUtf8(device.id);
}

MidiDeviceList::MidiDeviceList(const std::vector<Platform::MidiDeviceInfo>& devices)
{
    struct Device {
        WideString name;
        const Platform::MidiDeviceInfo* info;
        // Set once the device is gathered as a copy of an earlier one, so that the outer loop does
        // not list it a second time.
        bool taken;
    };
    std::vector<Device> remaining;
    remaining.reserve(devices.size());
    for (const Platform::MidiDeviceInfo& device : devices)
        remaining.push_back({FromUtf8(device.name), &device, false});
    const auto entry = [](const WideString& unique, const WideString& name, const Platform::MidiDeviceInfo& device) {
        return Entry{unique, name, device.id, FromUtf8(device.connection), UnitOf(device)};
    };

    for (std::size_t first = 0; first < remaining.size(); ++first) {
        if (remaining[first].taken)
            continue;
        std::vector<std::size_t> copies{first};
        for (std::size_t later = first + 1; later < remaining.size(); ++later) {
            if (!remaining[later].taken && remaining[later].name == remaining[first].name) {
                remaining[later].taken = true;
                copies.push_back(later);
            }
        }
        const WideString& name = remaining[first].name;
        if (copies.size() == 1) {
            mEntries.push_back(entry(name, name, *remaining[first].info));
            continue;
        }
        for (std::size_t n = 0; n < copies.size(); ++n) {
            WideString suffix;
            suffix.AssignFormat(u" (%d)", static_cast<std::int32_t>(n + 1));
            mEntries.push_back(entry(name + suffix, name, *remaining[copies[n]].info));
        }
    }
}

void MidiDeviceList::GetNames(StringArray& names) const
{
    names.SetCount(0);
    for (const Entry& entry : mEntries)
        names.Add(entry.name);
}

std::int32_t MidiDeviceList::Choose(const WideString& requested, std::uint32_t& candidates) const
{
    candidates = 0;
    const WideString wanted = requested.ToLower();
    std::int32_t chosen = -1;
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        const WideString name = mEntries[i].name.ToLower();
        if (name.Find(wanted) < 0)
            continue;
        // An equal name ends the search and sets the count back to 1, even when longer names
        // holding the text were counted before it.
        if (name == wanted) {
            candidates = 1;
            return static_cast<std::int32_t>(i);
        }
        ++candidates;
        // Only a strictly shorter name replaces the choice, which keeps the first of equal
        // lengths. With "Synth MIDI 1" and "Synth" listed, a request for "syn" counts 2 and
        // chooses "Synth".
        if (chosen < 0 || name.GetLength() < mEntries[static_cast<std::size_t>(chosen)].name.GetLength())
            chosen = static_cast<std::int32_t>(i);
    }
    return chosen;
}

// Copies share the device name, so with "A (1)" and "A (2)" listed, a search for "A" gives the
// first of them.
std::int32_t MidiDeviceList::FindDevice(const WideString& deviceName) const
{
    for (std::size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].deviceName == deviceName)
            return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t MidiDeviceList::FindInUnit(const WideString& requested, const WideString& unit) const
{
    const WideString wanted = requested.ToLower();
    for (std::size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].unit == unit && Holds(mEntries[i].deviceName, wanted))
            return static_cast<std::int32_t>(i);
    return -1;
}

std::vector<WideString> MidiDeviceList::UnitsHolding(const WideString& requested) const
{
    const WideString wanted = requested.ToLower();
    std::vector<WideString> units;
    for (const Entry& entry : mEntries)
        if (Holds(entry.deviceName, wanted) && std::find(units.begin(), units.end(), entry.unit) == units.end())
            units.push_back(entry.unit);
    return units;
}

std::int32_t MidiDeviceList::Find(const WideString& name) const
{
    // The exact pass covers the whole list before letter case is ignored: with "SYNTH" listed
    // before "Synth", a search for "Synth" gives 1, not 0.
    for (std::size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].name == name)
            return static_cast<std::int32_t>(i);
    for (std::size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].name.Compare(name, CaseSensitivity::Insensitive) == 0)
            return static_cast<std::int32_t>(i);
    return -1;
}

} // namespace KW
