/*
 * Cuts an error text after its first "] " when it opens with the library's tag; an unclosed tag
 * stays.
 */
#include "Platform/System/JsonErrorText.h"

namespace Platform {

std::string WithoutJsonLibraryTag(std::string_view what)
{
    if (what.starts_with("[json.exception.")) {
        if (const std::size_t end = what.find("] "); end != std::string_view::npos)
            what.remove_prefix(end + 2);
    }
    return std::string(what);
}

} // namespace Platform
