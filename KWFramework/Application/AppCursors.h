#pragma once

#include "KWFramework/ControlBase/IWindowOSServices.h"
#include "KWFramework/Utilities/Storage/StringT.h"

namespace KW {

// The cursor for one of the application's cursor names ("UI_CURSOR_WAIT",
// "UI_CURSOR_IBEAM", ...): the desktop's cursor of that kind; the up arrow
// and help cursors are the arrow, as is any unknown name; the split,
// rotate and magnifier names have none (0). The drop cursors are small
// images of our own. GUI thread only, once the video system runs.
CursorHandle LoadAppCursor(const WideString& name);

} // namespace KW
