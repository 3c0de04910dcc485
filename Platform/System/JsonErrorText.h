#pragma once

#include <string>
#include <string_view>

namespace Platform {

// The text of an error of the JSON library without the library's own tag in
// brackets ("[json.exception.parse_error.101] "), as a user reads it. Any
// other text is returned as it is.
std::string WithoutJsonLibraryTag(std::string_view what);

} // namespace Platform
