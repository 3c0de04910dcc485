#include "Panel/Engine/FirmwareVersionFields.h"

namespace KW {

std::string FirmwareVersionFields::Text() const
{
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build) + "."
        + std::to_string(revision);
}

} // namespace KW
