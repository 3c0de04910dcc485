#pragma once

#include "KWFramework/Utilities/Storage/VersionNumber.h"
#include "Panel/Engine/DeviceDefinition.h"

#include <cstdint>

namespace KW {

// A found device: its definition and what its version answer carried.
struct DeviceDefinitionEx : DeviceDefinition {
    // What the status means.
    enum Status : std::int32_t { kUsable = 0, kUnreachable = 4 };

    DeviceDefinitionEx() = default;
    explicit DeviceDefinitionEx(const DeviceDefinition& definition) : DeviceDefinition(definition) {}
    DeviceDefinitionEx(const DeviceDefinitionEx&) = default;
    DeviceDefinitionEx& operator=(const DeviceDefinitionEx&) = default;
    virtual ~DeviceDefinitionEx() = default;

    // The firmware version the device reported. A device found in its
    // bootloader shows the text "Unknown" and keeps the earlier numbers.
    VersionNumber mVersion;
    // Found on its bootloader ports.
    bool mInUpdateMode = false;
    std::int32_t mStatus = kUsable;
    // The two words of its version answer that every bootloader frame carries.
    std::uint32_t mPrefixA = 0;
    std::uint32_t mPrefixB = 0;
    // The own names of the devices whose ports it last answered on (the
    // definition's names may be held by several); empty until it answered.
    WideString mCaptureDeviceName;
    WideString mRenderDeviceName;
    // The unit those ports are on (LMidiCommInterface::GetUnits), which no
    // other device's ports share, and its connection where the system tells
    // one: what stays the same across the device's restarts, whatever its
    // ports are named then. Empty until it answered, and where not known.
    WideString mUnit;
    WideString mConnection;
};

} // namespace KW
