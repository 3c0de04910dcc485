/*
 * Joins the ALSA and virtual backends into one: lists are concatenated, and an open goes to the
 * backend whose prefix starts the id.
 */
#include "Platform/Midi/MidiSystem.h"

namespace Platform {

MidiSystem::MidiSystem(VirtualMidiFolder virtualFolder) : mVirtual(std::move(virtualFolder)) {}

std::vector<MidiDeviceInfo> MidiSystem::ListInputs()
{
    std::vector<MidiDeviceInfo> devices = mAlsa.ListInputs();
    // The returned vector is a temporary that lives until the loop ends, so its entries can be
    // moved out.
    for (MidiDeviceInfo& device : mVirtual.ListInputs())
        devices.push_back(std::move(device));
    return devices;
}

std::vector<MidiDeviceInfo> MidiSystem::ListOutputs()
{
    std::vector<MidiDeviceInfo> devices = mAlsa.ListOutputs();
    for (MidiDeviceInfo& device : mVirtual.ListOutputs())
        devices.push_back(std::move(device));
    return devices;
}

MidiResult MidiSystem::OpenInput(const std::string& id, MidiInputCallback callback, std::unique_ptr<MidiInput>& input)
{
    // Cleared before the choice of backend, so that an id with neither prefix, such as "usb:1",
    // leaves input null too.
    input.reset();
    if (AlsaMidiBackend::OwnsId(id))
        return mAlsa.OpenInput(id, std::move(callback), input);
    if (VirtualMidiBackend::OwnsId(id))
        return mVirtual.OpenInput(id, std::move(callback), input);
    return MidiResult::InvalidArgument;
}

MidiResult MidiSystem::OpenOutput(const std::string& id, std::unique_ptr<MidiOutput>& output)
{
    output.reset();
    if (AlsaMidiBackend::OwnsId(id))
        return mAlsa.OpenOutput(id, output);
    if (VirtualMidiBackend::OwnsId(id))
        return mVirtual.OpenOutput(id, output);
    return MidiResult::InvalidArgument;
}

} // namespace Platform
