/*
 * Supplies fallback behaviour for the parts of the MIDI interface that an implementation may leave
 * alone: unit lookups, device names of ports and time. These fallbacks first empty their output
 * and then return an error code, so a caller that ignores the result still finds no stale value.
 * The port listings do real work, since they build on the device listings that an implementation
 * must supply.
 */
#include "KWFramework/Midi/LMidiCommInterface.h"

namespace KW {

namespace {

KWRESULT FillEntries(KWRESULT listed, const StringArray& names, IArray<std::uint32_t>& entries)
{
    // Dropping to 0 first discards the caller's old values, so that every entry is a fresh
    // default.
    entries.SetCount(0);
    entries.SetCount(names.GetCount());
    return listed;
}

} // namespace

KWRESULT LMidiCommInterface::GetInputPortNames(StringArray& names, IArray<std::uint32_t>& entries)
{
    // The listing is an argument, so it has filled names before FillEntries counts them.
    return FillEntries(GetInputDeviceNames(names), names, entries);
}

KWRESULT LMidiCommInterface::GetOutputPortNames(StringArray& names, IArray<std::uint32_t>& entries)
{
    return FillEntries(GetOutputDeviceNames(names), names, entries);
}

KWRESULT LMidiCommInterface::GetPortDeviceName(const Port&, WideString& name)
{
    name.Clear();
    return E_INVALIDARG;
}

KWRESULT LMidiCommInterface::GetUnits(const WideString&, const WideString&, StringArray& units)
{
    units.SetCount(0);
    return E_NOTIMPL;
}

KWRESULT LMidiCommInterface::OpenCapturePortOfUnit(const WideString&, const WideString&, Port& port)
{
    port = nullptr;
    return E_FAIL;
}

KWRESULT LMidiCommInterface::OpenRenderPortOfUnit(const WideString&, const WideString&, Port& port)
{
    port = nullptr;
    return E_FAIL;
}

KWRESULT LMidiCommInterface::GetPortUnit(const Port&, WideString& unit, WideString& connection)
{
    unit.Clear();
    connection.Clear();
    return E_INVALIDARG;
}

KWRESULT LMidiCommInterface::GetTime(double& seconds)
{
    seconds = 0.0;
    return E_NOTIMPL;
}

} // namespace KW
