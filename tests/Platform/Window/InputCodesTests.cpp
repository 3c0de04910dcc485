/*
 * Checks the translation of SDL key events into virtual-key codes, modifier bits and control
 * characters, and the conversion between UTF-8 and UTF-16. The functions are called directly with
 * constant input, so no window or SDL start-up is needed and the cases don't depend on each other.
 * The key and modifier tests walk tables whose expected value 0 means that there is no such key,
 * modifier or character.
 */
#include "Platform/Window/InputCodes.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using namespace Platform;

struct KeyCase {
    const char* name;
    // What the layout makes of the key, whereas scan is its place on the keyboard; the rows where
    // the two disagree show which one decides.
    SDL_Keycode key;
    SDL_Scancode scan;
    bool numLock;
    std::int32_t expected;
};

TEST(InputCodes, VirtualKeysFollowLettersByLayoutAndTheRestByPosition)
{
    // Function keys count up in step: F4 is 0x73, so F13, nine further on, is 0x7C. NumLock
    // changes the keypad's digits and period (7 gives 0x67 with it, 0x24 without), and keypad
    // Enter shares Return's 0x0D.
    const KeyCase cases[] = {
        {"letter", SDLK_a, SDL_SCANCODE_A, false, 'A'},
        // An AZERTY keyboard: the key at Q's place types 'a' and is VK 'A'.
        {"letter by layout", SDLK_a, SDL_SCANCODE_Q, false, 'A'},
        {"digit", SDLK_7, SDL_SCANCODE_7, false, '7'},
        // A layout whose digit row types other characters keeps the digits.
        {"digit by position", SDLK_AMPERSAND, SDL_SCANCODE_1, false, '1'},
        {"non-latin letter by position", 0x43F, SDL_SCANCODE_G, false, 'G'},
        {"F4", SDLK_F4, SDL_SCANCODE_F4, false, 0x73},
        {"F13", SDLK_F13, SDL_SCANCODE_F13, false, 0x7C},
        {"left arrow", SDLK_LEFT, SDL_SCANCODE_LEFT, false, 0x25},
        {"delete", SDLK_DELETE, SDL_SCANCODE_DELETE, false, 0x2E},
        {"return", SDLK_RETURN, SDL_SCANCODE_RETURN, false, 0x0D},
        {"keypad enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, false, 0x0D},
        {"left shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, false, 0x10},
        {"right ctrl", SDLK_RCTRL, SDL_SCANCODE_RCTRL, false, 0x11},
        {"left alt", SDLK_LALT, SDL_SCANCODE_LALT, false, 0x12},
        {"minus by position", SDLK_MINUS, SDL_SCANCODE_MINUS, false, 0xBD},
        {"keypad 7 with NumLock", SDLK_KP_7, SDL_SCANCODE_KP_7, true, 0x67},
        {"keypad 7 without NumLock", SDLK_KP_7, SDL_SCANCODE_KP_7, false, 0x24},
        {"keypad 5 without NumLock", SDLK_KP_5, SDL_SCANCODE_KP_5, false, 0x0C},
        {"keypad period with NumLock", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, true, 0x6E},
        {"keypad period without NumLock", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, false, 0x2E},
        {"keypad plus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, false, 0x6B},
        {"unknown", SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, false, 0},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(VirtualKeyFromSdl(c.key, c.scan, c.numLock), c.expected) << c.name;
}

TEST(InputCodes, ModifiersCarryTheirSides)
{
    // A pressed side sets two bits, the generic one and its own, so callers can test either. The
    // lock keys set none.
    struct Case {
        std::uint32_t sdl;
        std::uint32_t expected;
    } const cases[] = {
        {KMOD_NONE, 0},
        {KMOD_LCTRL, kModCtrl | kModLeftCtrl},
        {KMOD_RCTRL, kModCtrl | kModRightCtrl},
        {KMOD_LCTRL | KMOD_LSHIFT, kModCtrl | kModLeftCtrl | kModShift | kModLeftShift},
        {KMOD_RSHIFT, kModShift | kModRightShift},
        {KMOD_LALT, kModAlt | kModLeftAlt},
        {KMOD_RALT, kModAlt | kModRightAlt},
        {KMOD_LGUI, kModSuper | kModLeftSuper},
        {KMOD_NUM | KMOD_CAPS, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModifiersFromSdl(c.sdl), c.expected) << std::hex << c.sdl;
    // The side bits are dropped, and so is kModSuper, although it is a generic bit itself.
    EXPECT_EQ(GenericModifiers(kModCtrl | kModLeftCtrl | kModAlt | kModRightAlt | kModSuper),
              kModCtrl | kModAlt);
}

TEST(InputCodes, KeysThatTypeControlCharacters)
{
    // Ctrl with a letter gives its place in the alphabet: 'Z' is 90, and 90 - 65 + 1 = 26. Shift
    // doesn't change that, but Alt held as well does, and a digit gives nothing.
    struct Case {
        std::int32_t key;
        std::uint32_t modifiers;
        char16_t expected;
    } const cases[] = {
        {0x08, 0, 8},
        {0x09, kModShift, 9},
        {0x0D, 0, 13},
        {0x1B, 0, 27},
        {'A', kModCtrl, 1},
        {'Z', kModCtrl | kModShift, 26},
        {'A', 0, 0},
        {'A', kModCtrl | kModAlt, 0}, // AltGr combinations type through text input
        {'5', kModCtrl, 0},
        {0x73, kModAlt, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ControlCharacterForKey(c.key, c.modifiers), c.expected) << c.key << " " << c.modifiers;
}

TEST(InputCodes, Utf8AndUtf16)
{
    EXPECT_EQ(Utf8ToUtf16("\xC3\xA9"), u"\u00E9");
    EXPECT_EQ(Utf8ToUtf16("a\xE2\x82\xAC"), u"a\u20AC");
    // Beyond U+FFFF one character takes two UTF-16 units, here 0xD83C and 0xDFB9.
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x8E\xB9"), u"\U0001F3B9");
    // Truncated, overlong and surrogate encodings become U+FFFD, one per byte
    // that cannot start a character, and never read past the end.
    EXPECT_EQ(Utf8ToUtf16("\xC3"), u"\uFFFD");
    // An overlong form of '/', which must not decode to that character.
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");
    // These three bytes would decode to the surrogate 0xD800, so each is replaced on its own.
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(Utf16ToUtf8(u"\u00E9\U0001F3B9"), "\xC3\xA9\xF0\x9F\x8E\xB9");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

} // namespace
