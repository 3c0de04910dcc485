#pragma once

#include "KWFramework/Notification/LNotificationCenter.h"
#include "KWFramework/ObjectBase/RCPtr.h"

namespace KW {

// The application-wide notification centre, named "application": the update
// engine, the bootloader protocol object and the MIDI device status checker
// post into its queue from any thread, and the GUI thread drains it at idle.
// The application makes it on the GUI thread at its construction, before any
// other thread posts; the first call makes it when nothing has yet.
const RCPtr<LNotificationCenter>& GetMainNotificationQueue();

} // namespace KW
