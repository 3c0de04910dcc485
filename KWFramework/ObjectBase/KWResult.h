#pragma once

#include <cstdint>
#include <string>

namespace KW {

// HRESULT-style result: negative is failure, zero or positive is success.
using KWRESULT = std::int32_t;

inline constexpr KWRESULT S_OK = 0;
inline constexpr KWRESULT S_FALSE = 1;
inline constexpr KWRESULT E_NOTIMPL = static_cast<KWRESULT>(0x80004001u);
inline constexpr KWRESULT E_ABORT = static_cast<KWRESULT>(0x80004004u);
inline constexpr KWRESULT E_FAIL = static_cast<KWRESULT>(0x80004005u);
inline constexpr KWRESULT E_OUTOFMEMORY = static_cast<KWRESULT>(0x8007000Eu);
inline constexpr KWRESULT E_INVALIDARG = static_cast<KWRESULT>(0x80070057u);

// Framework quit codes. KW_E_QUIT is the one in use: the work is done and the
// application is to end without a main window; the others are handled alike.
inline constexpr KWRESULT KW_E_QUIT_A000 = static_cast<KWRESULT>(0x8000A000u);
inline constexpr KWRESULT KW_E_QUIT_A001 = static_cast<KWRESULT>(0x8000A001u);
inline constexpr KWRESULT KW_E_QUIT_A002 = static_cast<KWRESULT>(0x8000A002u);
inline constexpr KWRESULT KW_E_QUIT_A003 = static_cast<KWRESULT>(0x8000A003u);
inline constexpr KWRESULT KW_E_QUIT_A010 = static_cast<KWRESULT>(0x8000A010u);
inline constexpr KWRESULT KW_E_QUIT = static_cast<KWRESULT>(0x8000A020u);

constexpr bool Succeeded(KWRESULT result) { return result >= 0; }
constexpr bool Failed(KWRESULT result) { return result < 0; }

constexpr bool IsFrameworkQuitCode(KWRESULT result)
{
    return result == KW_E_QUIT_A000 || result == KW_E_QUIT_A001 || result == KW_E_QUIT_A002 ||
           result == KW_E_QUIT_A003 || result == KW_E_QUIT_A010 || result == KW_E_QUIT;
}

// "KWRESULT = " and the code's 32 bits in lower-case hexadecimal, without
// prefix or leading zeros.
std::string FormatResultCode(KWRESULT result);

} // namespace KW
