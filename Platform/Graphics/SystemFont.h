#pragma once

#include <string>

namespace Platform {

// The desktop's sans-serif family as fontconfig resolves it, "Sans" when
// it resolves none; resolved once per process. Any thread.
std::string SystemSansFamily();

} // namespace Platform
