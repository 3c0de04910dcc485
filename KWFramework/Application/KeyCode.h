#pragma once

#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// One key event or one key binding: a virtual key or a character with its
// modifier bits. A plain value, copied, never shared.
//
// The key word: bits 0-15 a character code (bits 16-23 then 0), bits 16-23
// a virtual key, bit 24 Ctrl, 25 Shift, 26 Alt, 27 Cmd, 28 the further
// modifier, 29 the key-down marker (a pressed virtual key, every key named
// "VKEY_..."), 31 alone the empty key code.
//
// Key texts such as "Alt+VKEY_F4" are written in string tables and parsed
// by FromString; ToString writes that form back and ToDisplayText the form
// menus show. The name tables are built once, on first use, by any thread.
struct KeyCode {
    static constexpr std::int32_t kEmpty = static_cast<std::int32_t>(0x80000000u);
    static constexpr std::int32_t kCtrlBit = 1 << 24;
    static constexpr std::int32_t kShiftBit = 1 << 25;
    static constexpr std::int32_t kAltBit = 1 << 26;
    static constexpr std::int32_t kCmdBit = 1 << 27;
    static constexpr std::int32_t kExtraBit = 1 << 28;
    static constexpr std::int32_t kKeyDownBit = 1 << 29;
    static constexpr std::int32_t kVirtualKeyMask = 0x00FF0000;
    static constexpr std::int32_t kCharacterMask = 0x0000FFFF;

    // Sided modifier bits.
    static constexpr std::int32_t kSidedLeftShift = 0x1;
    static constexpr std::int32_t kSidedRightShift = 0x2;
    static constexpr std::int32_t kSidedLeftCtrl = 0x4;
    static constexpr std::int32_t kSidedRightCtrl = 0x8;
    static constexpr std::int32_t kSidedLeftAlt = 0x10;
    static constexpr std::int32_t kSidedRightAlt = 0x20;
    static constexpr std::int32_t kSidedLeftCmd = 0x40;
    static constexpr std::int32_t kSidedRightCmd = 0x80;

    std::int32_t mKey = kEmpty;
    std::int32_t mSidedModifiers = 0;
    // The key was already down (auto-repeat); set on every key-up.
    bool mRepeat = false;

    bool operator==(const KeyCode&) const = default;

    bool IsEmpty() const { return (mKey & kEmpty) != 0; }
    std::int32_t GetVirtualKey() const { return (mKey & kVirtualKeyMask) >> 16; }
    std::int32_t GetCharacter() const { return mKey & kCharacterMask; }

    // From a key message; modifiers are ModifierFlags.
    static KeyCode FromKeyMessage(std::int32_t virtualKey, bool pressed, bool repeat, std::int32_t modifiers);
    // From a character message.
    static KeyCode FromCharacter(std::int32_t character, std::int32_t modifiers);
    // A pressed virtual key, as key texts name it.
    static KeyCode FromVirtualKey(std::int32_t virtualKey, std::int32_t modifiers);
    // Parses a key text; the empty text gives the empty key code.
    static KeyCode FromString(const WideString& text);

    // The key-word bits of the modifier bits (Ctrl, Shift, Alt, Cmd, extra).
    static std::int32_t GetModifierBits(std::int32_t modifiers);
    // The sided bits of the modifier bits.
    static std::int32_t GetSidedModifiers(std::int32_t modifiers);

    // The storage text, which FromString reads back; empty for the empty key code.
    static WideString ToString(std::int32_t keyWord);
    WideString ToString() const { return ToString(mKey); }
    // The text a menu shows as the shortcut.
    static WideString ToDisplayText(std::int32_t keyWord);
    WideString ToDisplayText() const { return ToDisplayText(mKey); }

    // Whether this key event matches the bound key code: every bit equal
    // when either has a virtual key or is empty, else (two characters)
    // every bit but Ctrl and Shift.
    bool Matches(const KeyCode& bound) const;

    // The virtual key of a "VKEY_" name (exact, upper case), 0 when unknown.
    static std::int32_t FindVirtualKey(const WideString& name);
    // How many names the name table holds.
    static std::int32_t GetNameCount();
};

} // namespace KW
