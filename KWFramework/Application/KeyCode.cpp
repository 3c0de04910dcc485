/*
 * Packs a key press or a typed character into one 32-bit word, and turns such words into text and
 * texts into words. A key message puts its virtual key in bits 16 to 23, a character sits in the
 * low 16 bits, and modifier bits are added to either; which side a modifier was pressed on is kept
 * in a separate field. FromString looks names up in a table, ToString searches the same table by
 * code, and ToDisplayText uses a second one. Both tables are built together on first use and only
 * read afterwards. Matches decides whether a key fits a binding.
 */
#include "KWFramework/Application/KeyCode.h"

#include "KWFramework/Application/ModifierFlags.h"

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace KW {

namespace {

// The names are views of string literals, so they stay valid as long as the program runs.
struct NamedKey {
    std::int32_t code;
    std::u16string_view name;
};

// Every "VKEY_" name, by code; a code may have several names.
constexpr NamedKey kKeyNames[] = {
    {0x08, u"VKEY_BACK"}, {0x09, u"VKEY_TAB"}, {0x0C, u"VKEY_CLEAR"}, {0x0D, u"VKEY_RETURN"},
    {0x10, u"VKEY_SHIFT"}, {0x11, u"VKEY_CONTROL"}, {0x12, u"VKEY_MENU"}, {0x13, u"VKEY_PAUSE"},
    {0x14, u"VKEY_CAPITAL"}, {0x15, u"VKEY_KANA"}, {0x15, u"VKEY_HANGEUL"}, {0x15, u"VKEY_HANGUL"},
    {0x17, u"VKEY_JUNJA"}, {0x18, u"VKEY_FINAL"}, {0x19, u"VKEY_HANJA"}, {0x19, u"VKEY_KANJI"},
    {0x1B, u"VKEY_ESCAPE"}, {0x1C, u"VKEY_CONVERT"}, {0x1D, u"VKEY_NONCONVERT"}, {0x1E, u"VKEY_ACCEPT"},
    {0x1F, u"VKEY_MODECHANGE"}, {0x20, u"VKEY_SPACE"}, {0x21, u"VKEY_PAGEUP"}, {0x22, u"VKEY_PAGEDN"},
    {0x23, u"VKEY_END"}, {0x24, u"VKEY_HOME"}, {0x25, u"VKEY_LEFT"}, {0x26, u"VKEY_UP"},
    {0x27, u"VKEY_RIGHT"}, {0x28, u"VKEY_DOWN"}, {0x29, u"VKEY_SELECT"}, {0x2A, u"VKEY_PRINT"},
    {0x2B, u"VKEY_EXECUTE"}, {0x2C, u"VKEY_SNAPSHOT"}, {0x2D, u"VKEY_INSERT"}, {0x2E, u"VKEY_DELETE"},
    {0x2F, u"VKEY_HELP"}, {0x30, u"VKEY_0"}, {0x31, u"VKEY_1"}, {0x32, u"VKEY_2"},
    {0x33, u"VKEY_3"}, {0x34, u"VKEY_4"}, {0x35, u"VKEY_5"}, {0x36, u"VKEY_6"},
    {0x37, u"VKEY_7"}, {0x38, u"VKEY_8"}, {0x39, u"VKEY_9"}, {0x41, u"VKEY_A"},
    {0x42, u"VKEY_B"}, {0x43, u"VKEY_C"}, {0x44, u"VKEY_D"}, {0x45, u"VKEY_E"},
    {0x46, u"VKEY_F"}, {0x47, u"VKEY_G"}, {0x48, u"VKEY_H"}, {0x49, u"VKEY_I"},
    {0x4A, u"VKEY_J"}, {0x4B, u"VKEY_K"}, {0x4C, u"VKEY_L"}, {0x4D, u"VKEY_M"},
    {0x4E, u"VKEY_N"}, {0x4F, u"VKEY_O"}, {0x50, u"VKEY_P"}, {0x51, u"VKEY_Q"},
    {0x52, u"VKEY_R"}, {0x53, u"VKEY_S"}, {0x54, u"VKEY_T"}, {0x55, u"VKEY_U"},
    {0x56, u"VKEY_V"}, {0x57, u"VKEY_W"}, {0x58, u"VKEY_X"}, {0x59, u"VKEY_Y"},
    {0x5A, u"VKEY_Z"}, {0x5B, u"VKEY_LWIN"}, {0x5C, u"VKEY_RWIN"}, {0x5D, u"VKEY_APPS"},
    {0x5F, u"VKEY_SLEEP"}, {0x60, u"VKEY_NUMPAD0"}, {0x61, u"VKEY_NUMPAD1"}, {0x62, u"VKEY_NUMPAD2"},
    {0x63, u"VKEY_NUMPAD3"}, {0x64, u"VKEY_NUMPAD4"}, {0x65, u"VKEY_NUMPAD5"}, {0x66, u"VKEY_NUMPAD6"},
    {0x67, u"VKEY_NUMPAD7"}, {0x68, u"VKEY_NUMPAD8"}, {0x69, u"VKEY_NUMPAD9"}, {0x6A, u"VKEY_MULTIPLY"},
    {0x6B, u"VKEY_ADD"}, {0x6C, u"VKEY_SEPARATOR"}, {0x6D, u"VKEY_SUBTRACT"}, {0x6E, u"VKEY_DECIMAL"},
    {0x6F, u"VKEY_DIVIDE"}, {0x70, u"VKEY_F1"}, {0x71, u"VKEY_F2"}, {0x72, u"VKEY_F3"},
    {0x73, u"VKEY_F4"}, {0x74, u"VKEY_F5"}, {0x75, u"VKEY_F6"}, {0x76, u"VKEY_F7"},
    {0x77, u"VKEY_F8"}, {0x78, u"VKEY_F9"}, {0x79, u"VKEY_F10"}, {0x7A, u"VKEY_F11"},
    {0x7B, u"VKEY_F12"}, {0x7C, u"VKEY_F13"}, {0x7D, u"VKEY_F14"}, {0x7E, u"VKEY_F15"},
    {0x7F, u"VKEY_F16"}, {0x80, u"VKEY_F17"}, {0x81, u"VKEY_F18"}, {0x82, u"VKEY_F19"},
    {0x83, u"VKEY_F20"}, {0x84, u"VKEY_F21"}, {0x85, u"VKEY_F22"}, {0x86, u"VKEY_F23"},
    {0x87, u"VKEY_F24"}, {0x90, u"VKEY_NUMLOCK"}, {0x91, u"VKEY_SCROLL"}, {0x92, u"VKEY_OEM_NEC_EQUAL"},
    {0x92, u"VKEY_OEM_FJ_JISHO"}, {0x93, u"VKEY_OEM_FJ_MASSHOU"}, {0x94, u"VKEY_OEM_FJ_TOUROKU"},
    {0x95, u"VKEY_OEM_FJ_LOYA"}, {0x96, u"VKEY_OEM_FJ_ROYA"}, {0xA0, u"VKEY_LSHIFT"}, {0xA1, u"VKEY_RSHIFT"},
    {0xA2, u"VKEY_LCONTROL"}, {0xA3, u"VKEY_RCONTROL"}, {0xA4, u"VKEY_LMENU"}, {0xA5, u"VKEY_RMENU"},
    {0xA6, u"VKEY_BROWSER_BACK"}, {0xA7, u"VKEY_BROWSER_FORWARD"}, {0xA8, u"VKEY_BROWSER_REFRESH"},
    {0xA9, u"VKEY_BROWSER_STOP"}, {0xAA, u"VKEY_BROWSER_SEARCH"}, {0xAB, u"VKEY_BROWSER_FAVORITES"},
    {0xAC, u"VKEY_BROWSER_HOME"}, {0xAD, u"VKEY_VOLUME_MUTE"}, {0xAE, u"VKEY_VOLUME_DOWN"},
    {0xAF, u"VKEY_VOLUME_UP"}, {0xB0, u"VKEY_MEDIA_NEXT_TRACK"}, {0xB1, u"VKEY_MEDIA_PREV_TRACK"},
    {0xB2, u"VKEY_MEDIA_STOP"}, {0xB3, u"VKEY_MEDIA_PLAY_PAUSE"}, {0xB4, u"VKEY_LAUNCH_MAIL"},
    {0xB5, u"VKEY_LAUNCH_MEDIA_SELECT"}, {0xB6, u"VKEY_LAUNCH_APP1"}, {0xB7, u"VKEY_LAUNCH_APP2"},
};

// Display texts in the order they are offered; the first text of a code wins.
constexpr NamedKey kDisplayNames[] = {
    {0x0C, u"Clear"}, {0x0D, u"Return"}, {0x10, u"Shift"}, {0x11, u"Control"}, {0x12, u"Menu"},
    {0x13, u"Pause"}, {0x14, u"Capital"}, {0x15, u"Kana"}, {0x15, u"Hangeul"}, {0x15, u"Hangul"},
    {0x17, u"Junja"}, {0x18, u"Final"}, {0x19, u"Hanja"}, {0x19, u"Kanji"}, {0x1B, u"Escape"},
    {0x1C, u"Convert"}, {0x1D, u"Non-convert"}, {0x1E, u"Accept"}, {0x1F, u"Mode Change"},
    {0x20, u"Space"}, {0x21, u"Page Up"}, {0x22, u"Page Down"}, {0x23, u"End"}, {0x24, u"Home"},
    {0x25, u"Left Arrow"}, {0x26, u"Up Arrow"}, {0x27, u"Right Arrow"}, {0x28, u"Down Arrow"},
    {0x29, u"Select"}, {0x2A, u"Print"}, {0x2B, u"Execute"}, {0x2C, u"Snapshot"}, {0x2D, u"Insert"},
    {0x2E, u"Del"}, {0x2F, u"Help"}, {0x5B, u"Left Win"}, {0x5C, u"Right Win"}, {0x5D, u"Apps"},
    {0x5F, u"Sleep"}, {0x6A, u"*"}, {0x6B, u"+"}, {0x6C, u"Separator"}, {0x6D, u"-"}, {0x6E, u"."},
    {0x6F, u"/"}, {0x90, u"Numlock"}, {0x91, u"Scroll"}, {0x92, u"NEC Equal"}, {0x92, u"Jisho"},
    {0x93, u"Masshou"}, {0x94, u"Touroku"}, {0x95, u"Loya"}, {0x96, u"Roya"}, {0xA0, u"Left Shift"},
    {0xA1, u"Right Shift"}, {0xA2, u"Left Control"}, {0xA3, u"Right Control"}, {0xA4, u"Left Menu"},
    {0xA5, u"Right Menu"}, {0xA6, u"Browser Back"}, {0xA7, u"Browser Forward"}, {0xA8, u"Browser Refresh"},
    {0xA9, u"Browser Stop"}, {0xAA, u"Browser Search"}, {0xAB, u"Browser Favorites"}, {0xAC, u"Browser Home"},
    {0xAD, u"Volume Mute"}, {0xAE, u"Volume Down"}, {0xAF, u"Volume Up"}, {0xB0, u"Media Next Track"},
    {0xB1, u"Media Prev Track"}, {0xB2, u"Media Stop"}, {0xB3, u"Media Play Pause"}, {0xB4, u"Launch Mail"},
    {0xB5, u"Launch Media Select"}, {0xB6, u"Launch App 1"}, {0xB7, u"Launch App 2"},
};

// Both maps are filled with emplace, which leaves an existing entry as it is; the order of the
// steps in the constructor therefore decides which text a code keeps.
struct KeyTables {
    // Ordered by name, ordinal by UTF-16 code units.
    std::map<std::u16string, std::int32_t> names;
    // One text for each code: 0x15 shows as "Kana", and the later "Hangeul" and "Hangul" are
    // dropped.
    std::map<std::int32_t, std::u16string> display;

    KeyTables()
    {
        for (const NamedKey& key : kKeyNames)
            names.emplace(std::u16string(key.name), key.code);
        for (const NamedKey& key : kDisplayNames)
            display.emplace(key.code, std::u16string(key.name));
        // Digit and letter codes equal their character values, so the cast alone gives the text:
        // 0x30 becomes "0" and, in the next loop, 0x41 becomes "A".
        for (std::int32_t code = 0x30; code <= 0x39; ++code)
            display.emplace(code, std::u16string(1, static_cast<char16_t>(code)));
        for (std::int32_t code = 0x41; code <= 0x5A; ++code)
            display.emplace(code, std::u16string(1, static_cast<char16_t>(code)));
        for (std::int32_t n = 0; n <= 9; ++n)
            display.emplace(0x60 + n, u"Numpad " + std::u16string(1, static_cast<char16_t>(u'0' + n)));
        // The function keys follow 0x6F, so n starts at 1. For n = 12 the code is 0x7B and the
        // text is built from "F", "1" and "2"; below 10 the tens digit is left out.
        for (std::int32_t n = 1; n <= 24; ++n) {
            std::u16string text = u"F";
            if (n >= 10)
                text += static_cast<char16_t>(u'0' + n / 10);
            text += static_cast<char16_t>(u'0' + n % 10);
            display.emplace(0x6F + n, text);
        }
    }
};

// Built on first use by whichever operation comes first, so a key code
// printed before any key text was parsed still shows its name.
const KeyTables& Tables()
{
    // The language makes sure that this is built once, even when several threads arrive together.
    // As nothing changes it later, reading needs no lock.
    static const KeyTables tables;
    return tables;
}

bool Contains(std::u16string_view text, std::u16string_view part)
{
    return text.find(part) != std::u16string_view::npos;
}

// Leading blanks and a sign allowed, digits up to the first non-digit;
// saturates instead of overflowing.
std::int32_t ReadDecimal(std::u16string_view text)
{
    size_t i = 0;
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    // The index moves past a plus sign as well as a minus sign.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Held at 2147483648 after each digit, so the next multiplication stays far inside 64
        // bits. The limit is one above INT32_MAX because the negative range reaches one further: a
        // long run of nines ends as 2147483647, or as -2147483648 after a minus sign. A text
        // without digits gives 0.
        if (value > static_cast<std::int64_t>(INT32_MAX) + 1)
            value = static_cast<std::int64_t>(INT32_MAX) + 1;
    }
    if (negative)
        return static_cast<std::int32_t>(-value);
    return value > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(value);
}

// The order is fixed, so a word with the Shift and Ctrl bits set reads "Ctrl+Shift+" whichever was
// pressed first. kExtraBit adds no text.
void AppendPrefixes(std::u16string& text, std::int32_t keyWord)
{
    if (keyWord & KeyCode::kCtrlBit)
        text += u"Ctrl+";
    if (keyWord & KeyCode::kAltBit)
        text += u"Alt+";
    if (keyWord & KeyCode::kShiftBit)
        text += u"Shift+";
    if (keyWord & KeyCode::kCmdBit)
        text += u"Cmd+";
}

WideString ToWide(const std::u16string& text)
{
    return WideString(std::u16string_view(text));
}

} // namespace

// Translates the flags of an input event into the bits used inside a key word. The side of a
// modifier is not looked at here; GetSidedModifiers deals with that.
std::int32_t KeyCode::GetModifierBits(std::int32_t modifiers)
{
    std::int32_t bits = 0;
    if (modifiers & ModifierFlags::kCtrl)
        bits |= kCtrlBit;
    if (modifiers & ModifierFlags::kShift)
        bits |= kShiftBit;
    if (modifiers & ModifierFlags::kAlt)
        bits |= kAltBit;
    if (modifiers & ModifierFlags::kCmd)
        bits |= kCmdBit;
    if (modifiers & ModifierFlags::kExtra)
        bits |= kExtraBit;
    return bits;
}

std::int32_t KeyCode::GetSidedModifiers(std::int32_t modifiers)
{
    // A side counts only when the general flag of the same modifier is set too: kLeftShift without
    // kShift adds nothing. With both sides held, both bits are set.
    auto both = [modifiers](std::int32_t generic, std::int32_t sided) {
        return (modifiers & generic) != 0 && (modifiers & sided) != 0;
    };
    std::int32_t sided = 0;
    if (both(ModifierFlags::kShift, ModifierFlags::kLeftShift))
        sided |= kSidedLeftShift;
    if (both(ModifierFlags::kShift, ModifierFlags::kRightShift))
        sided |= kSidedRightShift;
    if (both(ModifierFlags::kCtrl, ModifierFlags::kLeftCtrl))
        sided |= kSidedLeftCtrl;
    if (both(ModifierFlags::kCtrl, ModifierFlags::kRightCtrl))
        sided |= kSidedRightCtrl;
    if (both(ModifierFlags::kAlt, ModifierFlags::kLeftAlt))
        sided |= kSidedLeftAlt;
    if (both(ModifierFlags::kAlt, ModifierFlags::kRightAlt))
        sided |= kSidedRightAlt;
    if (both(ModifierFlags::kCmd, ModifierFlags::kLeftCmd))
        sided |= kSidedLeftCmd;
    if (both(ModifierFlags::kCmd, ModifierFlags::kRightCmd))
        sided |= kSidedRightCmd;
    return sided;
}

KeyCode KeyCode::FromKeyMessage(std::int32_t virtualKey, bool pressed, bool repeat, std::int32_t modifiers)
{
    KeyCode code;
    // The mask keeps the key inside its eight bits, so a larger number cannot spill into the bits
    // above. VKEY_F4, 0x73, becomes 0x730000 before the pressed bit and the modifiers are added.
    code.mKey = ((virtualKey & 0xFF) << 16) | (pressed ? kKeyDownBit : 0) | GetModifierBits(modifiers);
    code.mSidedModifiers = GetSidedModifiers(modifiers);
    code.mRepeat = repeat;
    return code;
}

KeyCode KeyCode::FromCharacter(std::int32_t character, std::int32_t modifiers)
{
    KeyCode code;
    // The virtual key bits stay 0, and by that ToString, ToDisplayText and Matches tell a
    // character from a key. Only one UTF-16 unit fits: 0x1F600 would be cut to 0xF600.
    code.mKey = (character & 0xFFFF) | GetModifierBits(modifiers);
    code.mSidedModifiers = GetSidedModifiers(modifiers);
    code.mRepeat = false;
    return code;
}

KeyCode KeyCode::FromVirtualKey(std::int32_t virtualKey, std::int32_t modifiers)
{
    // Built as a first press, so a binding made this way matches key-down messages with the same
    // modifiers and not the release of the key.
    return FromKeyMessage(virtualKey, true, false, modifiers);
}

// Tries three forms in turn: a VKEY_ name, a decimal character number in square brackets, and
// otherwise the last character of the text.
KeyCode KeyCode::FromString(const WideString& text)
{
    if (text.IsEmpty())
        return KeyCode{};
    // The answer for an opening bracket that is never closed: the pressed bit without a key or
    // character.
    KeyCode result{kKeyDownBit, 0, false};
    // The names in the table are in capitals, so raising the text lets key names and modifier
    // words be written in any case.
    const WideString upper = text.ToUpper();
    const std::u16string_view view = upper.GetView();
    std::int32_t modifiers = 0;
    // The modifier words are looked for anywhere in the text, so neither their order nor the sign
    // between them matters.
    if (Contains(view, u"CTRL"))
        modifiers |= ModifierFlags::kCtrl;
    if (Contains(view, u"ALT"))
        modifiers |= ModifierFlags::kAlt;
    if (Contains(view, u"SHIFT"))
        modifiers |= ModifierFlags::kShift;
    if (Contains(view, u"COMMAND"))
        modifiers |= ModifierFlags::kCmd;

    const size_t name = view.find(u"VKEY_");
    if (name != std::u16string_view::npos) {
        const auto& names = Tables().names;
        // The name runs to the end of the text, so the key has to come last: "Ctrl+VKEY_F4" looks
        // up "VKEY_F4". An unknown name gives virtual key 0 with the modifiers still set.
        const auto found = names.find(std::u16string(view.substr(name)));
        return FromVirtualKey(found == names.end() ? 0 : found->second, modifiers);
    }
    // Of the modifiers, only Alt goes with a character; Matches would ignore Ctrl and Shift there
    // anyway.
    const std::int32_t alt = modifiers & ModifierFlags::kAlt;
    const size_t open = view.find(u'[');
    if (open != std::u16string_view::npos) {
        const size_t close = view.find(u']', open + 1);
        if (close == std::u16string_view::npos)
            return result;
        // In "Alt+[13]" the brackets stand at 4 and 7, so two characters are read from position 5
        // and the result is character 13 with Alt.
        return FromCharacter(ReadDecimal(view.substr(open + 1, close - open - 1)), alt);
    }
    // Taken from the text as given and not from the raised copy, so "Alt+a" keeps its small
    // letter. The text is not empty here, so the index is valid.
    return FromCharacter(text.GetText()[text.GetLength() - 1], alt);
}

WideString KeyCode::ToString(std::int32_t keyWord)
{
    std::u16string text;
    AppendPrefixes(text, keyWord);
    // An empty word shows no key, only the prefixes of modifier bits it may carry.
    if (keyWord & kEmpty)
        return ToWide(text);
    const std::int32_t virtualKey = (keyWord & kVirtualKeyMask) >> 16;
    if (virtualKey != 0) {
        // The map is ordered by name, so a code with several names gets the first in that order:
        // 0x15 prints as VKEY_HANGEUL and not as VKEY_KANA. A code without a name adds nothing.
        for (const auto& [name, code] : Tables().names) {
            if (code == virtualKey) {
                text += name;
                break;
            }
        }
    } else {
        // Written in the bracket form that FromString reads, for example "[13]". The digits are
        // ASCII, so they can be widened one by one.
        const std::string number = std::to_string(keyWord & kCharacterMask);
        text += u'[';
        text.append(number.begin(), number.end());
        text += u']';
    }
    return ToWide(text);
}

WideString KeyCode::ToDisplayText(std::int32_t keyWord)
{
    std::u16string text;
    AppendPrefixes(text, keyWord);
    if (keyWord & kEmpty)
        return ToWide(text);
    const std::int32_t virtualKey = (keyWord & kVirtualKeyMask) >> 16;
    if (virtualKey != 0) {
        // A code can have a VKEY_ name and no display text, as 0x08 does; the result is then only
        // the prefixes.
        const auto& display = Tables().display;
        const auto found = display.find(virtualKey);
        if (found != display.end())
            text += found->second;
    } else {
        // Characters 1 to 26 are shown by their letter: 3 + 64 is 67, so with no modifier bits the
        // text is "Ctrl+C". From 33 to 126 the character stands for itself; others, the space
        // among them, add nothing.
        const std::int32_t character = keyWord & kCharacterMask;
        if (character >= 1 && character <= 26) {
            text += u"Ctrl+";
            text += static_cast<char16_t>(character + 64);
        } else if (character >= 33 && character <= 126) {
            text += static_cast<char16_t>(character);
        }
    }
    return ToWide(text);
}

bool KeyCode::Matches(const KeyCode& bound) const
{
    // If either word holds a virtual key or is empty, the whole words must be equal, with the
    // pressed bit and all modifiers. The repeat flag and the sides are not compared, so a held key
    // still matches.
    auto exact = [](std::int32_t key) { return (key & (kVirtualKeyMask | kEmpty)) != 0; };
    if (exact(mKey) || exact(bound.mKey))
        return mKey == bound.mKey;
    // For two characters Ctrl and Shift are left out on both sides: a capital A typed with Shift
    // matches a binding to "A" made without it. Alt and the other bits must still agree.
    const std::int32_t ignored = kCtrlBit | kShiftBit;
    return (mKey & ~ignored) == (bound.mKey & ~ignored);
}

// Unlike FromString, this compares the name exactly as given, case included. No table entry has
// code 0, so 0 clearly means unknown.
std::int32_t KeyCode::FindVirtualKey(const WideString& name)
{
    const auto& names = Tables().names;
    const auto found = names.find(std::u16string(name.GetView()));
    return found == names.end() ? 0 : found->second;
}

std::int32_t KeyCode::GetNameCount()
{
    // Counts names, not codes: the three names of 0x15 count as three.
    return static_cast<std::int32_t>(Tables().names.size());
}

} // namespace KW
