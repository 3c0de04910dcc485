#pragma once

#include <cstdint>
#include <string>

namespace KW {

// The version a device reports in its version answer, one byte per part.
// The framework's VersionNumber is filled from these four numbers.
struct FirmwareVersionFields {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
    uint32_t revision = 0;

    // "major.minor.build.revision" in decimal.
    std::string Text() const;
    bool IsZero() const { return major == 0 && minor == 0 && build == 0 && revision == 0; }
    bool operator==(const FirmwareVersionFields&) const = default;
};

} // namespace KW
