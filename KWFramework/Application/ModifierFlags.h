#pragma once

#include <cstdint>

namespace KW {

// The modifier bits of every input record and key code. A sided bit is set
// only together with its generic bit.
namespace ModifierFlags {
constexpr std::int32_t kCtrl = 0x1;
constexpr std::int32_t kLeftCtrl = 0x2;
constexpr std::int32_t kRightCtrl = 0x4;
constexpr std::int32_t kShift = 0x8;
constexpr std::int32_t kLeftShift = 0x10;
constexpr std::int32_t kRightShift = 0x20;
constexpr std::int32_t kAlt = 0x40;
constexpr std::int32_t kLeftAlt = 0x80;
constexpr std::int32_t kRightAlt = 0x100;
// The Windows key; shown as "Cmd+" in key texts.
constexpr std::int32_t kCmd = 0x200;
constexpr std::int32_t kLeftCmd = 0x400;
constexpr std::int32_t kRightCmd = 0x800;
// A further modifier that no input of this program sets; a key code keeps it.
constexpr std::int32_t kExtra = 0x1000;
} // namespace ModifierFlags

} // namespace KW
