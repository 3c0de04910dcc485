#pragma once

#include "KWFramework/Midi/LIMidiFilter.h"
#include "KWFramework/Notification/LNotificationCenter.h"
#include "KWFramework/Notification/LNotificationDistributor.h"
#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/IArray.h"
#include "KWFramework/Utilities/Storage/LIBuffer.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

#include <cstdint>

namespace KW {

class LNotificationClient;

// The MIDI interface that the rest of the system sees. Clients open ports by
// name, send through it and receive what the devices send as
// "NID_MIDI_DATA_CAPTURED" (payload LMidiCaptureNotificationData), for which
// they register on this object: it is their distributor. Ports are handed
// out as plain reference-counted objects that clients only pass back.
//
// Port connection changes found by the checks are delivered as
// "NID_MIDI_INPUT_CONNECTION_STATUS_CHANGED" and
// "NID_MIDI_OUTPUT_CONNECTION_STATUS_CHANGED" (payload
// LMidiConnectionStatusChangedNotificationData).
class LMidiCommInterface : public LNotificationDistributor {
public:
    using Port = ConstRCPtr<LRefCountedObject>;
    // The identity of a client in the filter table: the client as it is
    // registered here.
    using ClientKey = const LNotificationClient*;

    enum class Ambiguity : std::uint8_t {
        Refuse,     // a name that several devices contain opens nothing
        TakeFirst,  // it opens the shortest (the first of equal lengths)
        // Only a device whose own name is the name, letter case and all,
        // opens (the first of several such): no other name that holds it.
        Exact,
    };

    // 1 when the port's connection changed and was reported, 0 when not,
    // E_INVALIDARG when the pointer is not a port of this direction here.
    virtual KWRESULT CheckCapturePortConnection(const Port& port) = 0;
    virtual KWRESULT CheckRenderPortConnection(const Port& port) = 0;
    // 0, or E_FAIL when any single check failed.
    virtual KWRESULT CheckAllPortConnections() = 0;

    // The unique device names of each direction. The entries array is
    // emptied and then holds one default entry (0) per name.
    virtual KWRESULT GetInputPortNames(StringArray& names, IArray<std::uint32_t>& entries);
    virtual KWRESULT GetOutputPortNames(StringArray& names, IArray<std::uint32_t>& entries);

    // Not kept: writes 0.0 and returns E_NOTIMPL.
    virtual KWRESULT GetTime(double& seconds);

    // 0 when one device name contained the name, 1 when several did and the
    // first was taken; E_FAIL when none did or the port could not be
    // opened; E_INVALIDARG when several did and ambiguity is refused (Exact
    // gives 0 or E_FAIL). The port is null on failure. Opening the same device again hands out the
    // same port.
    virtual KWRESULT OpenCapturePort(const WideString& name, Port& port, Ambiguity ambiguity) = 0;
    virtual KWRESULT OpenRenderPort(const WideString& name, Port& port, Ambiguity ambiguity) = 0;
    // The own name of the device that a port of this object was opened on
    // (not the name it was asked for); E_INVALIDARG for any other pointer.
    virtual KWRESULT GetPortDeviceName(const Port& port, WideString& name);

    // Devices are told apart by their unit, which the ports of one device
    // share and no other device's do (MidiDeviceList::Entry): its
    // connection where the system tells one, which stays across the
    // device's restarts whatever its ports are named then, else its ALSA
    // card, else the port itself.
    //
    // The units that have an input whose own name holds the input name and
    // an output whose own name holds the output name (ignoring letter
    // case), in input list order, each once. E_NOTIMPL where devices have
    // no units.
    virtual KWRESULT GetUnits(const WideString& inputName, const WideString& outputName, StringArray& units);
    // Opens the unit's first device of that direction whose own name holds
    // the name, ignoring letter case: 0, or E_FAIL when the unit has none
    // or it could not be opened. No device of another unit ever opens.
    virtual KWRESULT OpenCapturePortOfUnit(const WideString& name, const WideString& unit, Port& port);
    virtual KWRESULT OpenRenderPortOfUnit(const WideString& name, const WideString& unit, Port& port);
    // The unit and the connection (empty when not known) of the device that
    // a port of this object was opened on; E_INVALIDARG for any other pointer.
    virtual KWRESULT GetPortUnit(const Port& port, WideString& unit, WideString& connection);

    // The bytes sent, or E_INVALIDARG (no render port of this object, or no
    // bytes) or E_FAIL (the device failed, or a long message did not go out
    // within 10000 ms). See LWinmmMidiComm for the rules.
    virtual KWRESULT SendBytes(const Port& port, const ConstRCPtr<LIBuffer>& bytes) = 0;
    virtual KWRESULT SendByteArray(const Port& port, const IArray<std::int8_t>& bytes) = 0;

    // Centres that receive copies of what this object reports: the first
    // gets "NID_MIDI_DATA_CAPTURED", the second the connection changes. Each
    // setter returns the centre set before.
    virtual RCPtr<LNotificationCenter> SetNotificationQueue(const RCPtr<LNotificationCenter>& center) = 0;
    virtual RCPtr<LNotificationCenter> GetNotificationQueue() = 0;
    virtual RCPtr<LNotificationCenter> SetSecondTarget(const RCPtr<LNotificationCenter>& center) = 0;
    virtual RCPtr<LNotificationCenter> GetSecondTarget() = 0;

    // The client's capture filter, or null. Setting a null filter removes
    // the client's entry; an object that is no LIMidiFilter gives an entry
    // that lets everything through. Returns 0.
    virtual RCPtr<LIMidiFilter> GetMidiFilter(ClientKey client) = 0;
    virtual KWRESULT SetMidiFilter(ClientKey client, const ConstRCPtr<LRefCountedObject>& filter) = 0;

    // The unique device lists; 0, or E_FAIL when the listing broke off.
    virtual KWRESULT GetInputDeviceNames(StringArray& names) = 0;
    virtual KWRESULT GetOutputDeviceNames(StringArray& names) = 0;

protected:
    LMidiCommInterface() = default;
    ~LMidiCommInterface() override = default;
};

} // namespace KW
