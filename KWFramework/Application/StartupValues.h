#pragma once

#include <cstdint>

namespace KW {

// Values the process entry records before the application object exists:
// the user's language id and the window class name, which also names the
// single-instance lock and the profile section of the window placement.
// Set and read on the GUI thread.
std::uint32_t GetStartupLocale();
void SetStartupLocale(std::uint32_t locale);

// "Vantor_DEVICE_FAMILY_NAME_String_Tidewell": built once, on first use.
const char16_t* GetWindowClassName();

} // namespace KW
