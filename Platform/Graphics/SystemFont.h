#pragma once

#include <string>

namespace Platform {

// The desktop's sans-serif family as fontconfig resolves it, "Sans" when
// it resolves none. Any thread.
std::string SystemSansFamily();

} // namespace Platform
