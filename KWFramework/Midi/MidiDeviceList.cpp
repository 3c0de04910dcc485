#include "KWFramework/Midi/MidiDeviceList.h"

namespace KW {

namespace {

WideString FromUtf8(const std::string& text)
{
    WideString result;
    ConvertUtf8ToWide(result, text.data(), static_cast<std::int32_t>(text.size()));
    return result;
}

} // namespace

MidiDeviceList::MidiDeviceList(const std::vector<Platform::MidiDeviceInfo>& devices)
{
    struct Device {
        WideString name;
        const std::string* id;
        bool taken;
    };
    std::vector<Device> remaining;
    remaining.reserve(devices.size());
    for (const Platform::MidiDeviceInfo& device : devices)
        remaining.push_back({FromUtf8(device.name), &device.id, false});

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
            mEntries.push_back({name, name, *remaining[first].id});
            continue;
        }
        for (std::size_t n = 0; n < copies.size(); ++n) {
            WideString suffix;
            suffix.AssignFormat(u" (%d)", static_cast<std::int32_t>(n + 1));
            WideString unique = name + suffix;
            mEntries.push_back({unique, name, *remaining[copies[n]].id});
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
        if (name == wanted) {
            candidates = 1;
            return static_cast<std::int32_t>(i);
        }
        ++candidates;
        if (chosen < 0 || name.GetLength() < mEntries[static_cast<std::size_t>(chosen)].name.GetLength())
            chosen = static_cast<std::int32_t>(i);
    }
    return chosen;
}

std::int32_t MidiDeviceList::FindDevice(const WideString& deviceName) const
{
    for (std::size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].deviceName == deviceName)
            return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t MidiDeviceList::Find(const WideString& name) const
{
    for (std::size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].name == name)
            return static_cast<std::int32_t>(i);
    for (std::size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].name.Compare(name, CaseSensitivity::Insensitive) == 0)
            return static_cast<std::int32_t>(i);
    return -1;
}

} // namespace KW
