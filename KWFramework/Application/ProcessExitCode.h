#pragma once

#include <cstdint>

namespace KW {

// The process's exit code, 0 at start. The update processor writes it
// during start-up; the program's main routine returns it. Any thread.
std::int32_t GetProcessExitCode();
void SetProcessExitCode(std::int32_t code);

} // namespace KW
