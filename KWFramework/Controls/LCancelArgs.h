#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"

#include <cstdint>

namespace KW {

// The payload of a notification that announces an action its receivers may
// stop ("NID_DIALOG_CLOSING"): a receiver sets cancel to nonzero, and the
// sender reads it back once the synchronous delivery has returned.
class LCancelArgs : public virtual LRefCountedObject {
public:
    std::uint8_t cancel = 0;
};

} // namespace KW
