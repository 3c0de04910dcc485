#pragma once

#include "KWFramework/Utilities/Storage/StringT.h"

namespace KW {

// Writes "<what>: <name>" to the debug log the first time that pair is
// reported in the run, so that a broken skin item that is drawn on every
// paint is named once. GUI thread only.
void LogSkinProblemOnce(const char* what, const WideString& name);

} // namespace KW
