#pragma once

#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// The application's folders by number. 0 is the folder of the program's
// own file, without a trailing separator; it never fails. Other numbers
// are not kept by this build and raise "Out of Range : Unknown Path ID.".
WideString GetApplicationFolder(std::int32_t folderId);

} // namespace KW
