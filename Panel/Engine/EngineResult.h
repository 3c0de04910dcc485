#pragma once

#include <cstdint>

// Result codes of the engine's image and message functions. They carry the
// framework's HRESULT-style values, so they can be swapped for the framework's
// own result header without changing any caller: negative is failure.
namespace KW::EngineResult {

using Code = int32_t;

inline constexpr Code kOk = 0;
inline constexpr Code kFalse = 1;
inline constexpr Code kFail = static_cast<Code>(0x80004005u);
inline constexpr Code kInvalidArg = static_cast<Code>(0x80070057u);
inline constexpr Code kOutOfMemory = static_cast<Code>(0x8007000Eu);

constexpr bool Succeeded(Code code) { return code >= 0; }
constexpr bool Failed(Code code) { return code < 0; }

} // namespace KW::EngineResult
