#pragma once

#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// The application's folders by number, without a trailing separator:
// 0 the folder of the program's own file; 1 "::", the embedded resources;
// 2 $XDG_CONFIG_HOME/<company>/<product> and 3 $XDG_DATA_HOME/<company>/
// <product>, each level made a valid file name and created with mode 0700
// (the path is given even when creating it failed); 4 the user's documents
// folder. Company and product come from the version block. Another number
// raises "Out of Range : Unknown Path ID.". Any thread.
WideString GetApplicationFolder(std::int32_t folderId);

} // namespace KW
