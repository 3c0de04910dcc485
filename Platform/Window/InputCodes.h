#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {

// Modifier bits of input events, as the framework's input records carry
// them: generic Ctrl, Shift, Alt and the Windows key, each with a bit for
// the left and the right key.
enum ModifierBits : std::uint32_t {
    kModCtrl = 0x1,
    kModLeftCtrl = 0x2,
    kModRightCtrl = 0x4,
    kModShift = 0x8,
    kModLeftShift = 0x10,
    kModRightShift = 0x20,
    kModAlt = 0x40,
    kModLeftAlt = 0x80,
    kModRightAlt = 0x100,
    kModSuper = 0x200,
    kModLeftSuper = 0x400,
    kModRightSuper = 0x800,
};

// Mouse buttons as the framework counts them.
enum MouseButtonBits : std::int32_t { kButtonLeft = 1, kButtonMiddle = 2, kButtonRight = 4 };

// Translation of SDL's keyboard values (passed as plain integers, so that
// callers need not see SDL) into the framework's virtual keys. Letters and
// digits go by the key code, so they follow the keyboard layout; every other
// key goes by its position (scan code). The keypad gives digits while
// NumLock is on and the navigation keys while it is off. 0 for keys
// without a virtual key.
std::int32_t VirtualKeyFromSdl(std::int32_t keyCode, std::int32_t scanCode, bool numLock);

// The modifier bits, with sides, of SDL's modifier state.
std::uint32_t ModifiersFromSdl(std::uint32_t sdlModifiers);
// The same without the side bits (mouse events and characters).
std::uint32_t GenericModifiers(std::uint32_t modifiers);

// The character that a key press adds to typed text on the system the
// framework was made for, where the text input of SDL gives none:
// Backspace 8, Tab 9, Return 13, Escape 27, and Ctrl+A to Ctrl+Z as 1 to 26
// (not with Alt). 0 for any other key.
char16_t ControlCharacterForKey(std::int32_t virtualKey, std::uint32_t modifiers);

// UTF-8 to UTF-16 code units; malformed bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

} // namespace Platform
