/*
 * Turns a result into its enumerator's name, a string literal the caller must not free. A value
 * outside the enumeration matches no case and gives "Unknown".
 */
#include "Platform/Midi/MidiTypes.h"

namespace Platform {

const char* MidiResultName(MidiResult result)
{
    switch (result) {
    case MidiResult::Ok: return "Ok";
    case MidiResult::NotFound: return "NotFound";
    case MidiResult::InvalidArgument: return "InvalidArgument";
    case MidiResult::Busy: return "Busy";
    case MidiResult::AccessDenied: return "AccessDenied";
    case MidiResult::Disconnected: return "Disconnected";
    case MidiResult::TimedOut: return "TimedOut";
    case MidiResult::Closed: return "Closed";
    case MidiResult::IoError: return "IoError";
    }
    return "Unknown";
}

} // namespace Platform
