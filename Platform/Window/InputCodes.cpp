/*
 * Translates SDL key presses and modifier state into the framework's numbers, and converts text
 * between UTF-8 and UTF-16. Nothing is kept between calls: each result comes from the arguments
 * and two constant tables, so the functions need no order among themselves. ControlCharacterForKey
 * works on values of the kind that VirtualKeyFromSdl and ModifiersFromSdl return, not on SDL's
 * own. Both text conversions replace what they cannot decode with U+FFFD and go on, so neither
 * reports failure.
 */
#include "Platform/Window/InputCodes.h"

#include <SDL.h>

namespace Platform {

namespace {

// Several positions may share a key (Return and keypad Enter both give 0x0D), so the table cannot
// be read backwards. No position occurs twice, so the order of the rows does not matter.
struct ScanEntry {
    SDL_Scancode scan;
    std::int32_t key;
};

// Keys found by their position. Punctuation keys take the virtual keys of
// their place on a US keyboard, as the system the framework was made for
// does for its "OEM" keys.
constexpr ScanEntry kScanKeys[] = {
    {SDL_SCANCODE_RETURN, 0x0D},     {SDL_SCANCODE_ESCAPE, 0x1B},      {SDL_SCANCODE_BACKSPACE, 0x08},
    {SDL_SCANCODE_TAB, 0x09},        {SDL_SCANCODE_SPACE, 0x20},       {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_EQUALS, 0xBB},     {SDL_SCANCODE_LEFTBRACKET, 0xDB}, {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_BACKSLASH, 0xDC},  {SDL_SCANCODE_NONUSHASH, 0xDC},   {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_APOSTROPHE, 0xDE}, {SDL_SCANCODE_GRAVE, 0xC0},       {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_PERIOD, 0xBE},     {SDL_SCANCODE_SLASH, 0xBF},       {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C}, {SDL_SCANCODE_SCROLLLOCK, 0x91}, {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_INSERT, 0x2D},     {SDL_SCANCODE_HOME, 0x24},        {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_DELETE, 0x2E},     {SDL_SCANCODE_END, 0x23},         {SDL_SCANCODE_PAGEDOWN, 0x22},
    {SDL_SCANCODE_RIGHT, 0x27},      {SDL_SCANCODE_LEFT, 0x25},        {SDL_SCANCODE_DOWN, 0x28},
    {SDL_SCANCODE_UP, 0x26},         {SDL_SCANCODE_NUMLOCKCLEAR, 0x90}, {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A}, {SDL_SCANCODE_KP_MINUS, 0x6D},   {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_ENTER, 0x0D},   {SDL_SCANCODE_NONUSBACKSLASH, 0xE2}, {SDL_SCANCODE_APPLICATION, 0x5D},
    {SDL_SCANCODE_MENU, 0x5D},       {SDL_SCANCODE_LCTRL, 0x11},       {SDL_SCANCODE_RCTRL, 0x11},
    {SDL_SCANCODE_LSHIFT, 0x10},     {SDL_SCANCODE_RSHIFT, 0x10},      {SDL_SCANCODE_LALT, 0x12},
    {SDL_SCANCODE_RALT, 0x12},       {SDL_SCANCODE_LGUI, 0x5B},        {SDL_SCANCODE_RGUI, 0x5C},
    {SDL_SCANCODE_CLEAR, 0x0C},      {SDL_SCANCODE_SELECT, 0x29},      {SDL_SCANCODE_EXECUTE, 0x2B},
    {SDL_SCANCODE_HELP, 0x2F},       {SDL_SCANCODE_SLEEP, 0x5F},
};

// The keypad's digits with NumLock on, and what they stand for with it off.
struct PadEntry {
    SDL_Scancode scan;
    std::int32_t digit;
    std::int32_t navigation;
};
// The third column repeats the keys of the navigation block: keypad 7 gives 0x67 or, like Home,
// 0x24.
constexpr PadEntry kPadKeys[] = {
    {SDL_SCANCODE_KP_0, 0x60, 0x2D}, {SDL_SCANCODE_KP_1, 0x61, 0x23}, {SDL_SCANCODE_KP_2, 0x62, 0x28},
    {SDL_SCANCODE_KP_3, 0x63, 0x22}, {SDL_SCANCODE_KP_4, 0x64, 0x25}, {SDL_SCANCODE_KP_5, 0x65, 0x0C},
    {SDL_SCANCODE_KP_6, 0x66, 0x27}, {SDL_SCANCODE_KP_7, 0x67, 0x24}, {SDL_SCANCODE_KP_8, 0x68, 0x26},
    {SDL_SCANCODE_KP_9, 0x69, 0x21}, {SDL_SCANCODE_KP_PERIOD, 0x6E, 0x2E},
};

} // namespace

std::int32_t VirtualKeyFromSdl(std::int32_t keyCode, std::int32_t scanCode, bool numLock)
{
    // SDL gives letters as lower-case key codes whatever Shift does, while virtual keys are the
    // capitals: 'q' gives 'Q' wherever the layout puts it.
    if (keyCode >= 'a' && keyCode <= 'z')
        return keyCode - 'a' + 'A';
    if (keyCode >= '0' && keyCode <= '9')
        return keyCode;
    const auto scan = static_cast<SDL_Scancode>(scanCode);
    // Keypad digits do not end in the digit test above, because SDL's key codes for them lie
    // outside '0' to '9'.
    for (const PadEntry& pad : kPadKeys)
        if (pad.scan == scan)
            return numLock ? pad.digit : pad.navigation;
    if (scan >= SDL_SCANCODE_F1 && scan <= SDL_SCANCODE_F12)
        return 0x70 + (scan - SDL_SCANCODE_F1);
    // SDL's scan codes for F13 to F24 do not follow F12 directly, hence a second range; the
    // results do run on, F12 being 0x7B and F13 0x7C.
    if (scan >= SDL_SCANCODE_F13 && scan <= SDL_SCANCODE_F24)
        return 0x7C + (scan - SDL_SCANCODE_F13);
    for (const ScanEntry& entry : kScanKeys)
        if (entry.scan == scan)
            return entry.key;
    // Letters and digits of layouts whose keys give other characters still
    // have a key by their position.
    if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z)
        return 'A' + (scan - SDL_SCANCODE_A);
    // SDL's scan codes put 0 after 9, so it is handled apart. A French layout's first digit key,
    // whose key code is '&', arrives here and gives '1'.
    if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_9)
        return '1' + (scan - SDL_SCANCODE_1);
    if (scan == SDL_SCANCODE_0)
        return '0';
    return 0;
}

std::uint32_t ModifiersFromSdl(std::uint32_t sdl)
{
    // Each side sets the generic bit too, so callers can test either. Left Ctrl with right Shift
    // gives 0x1 | 0x2 | 0x8 | 0x20 = 0x2B. Lock states such as Caps Lock have no bit here and are
    // dropped.
    std::uint32_t bits = 0;
    if (sdl & KMOD_LCTRL)
        bits |= kModCtrl | kModLeftCtrl;
    if (sdl & KMOD_RCTRL)
        bits |= kModCtrl | kModRightCtrl;
    if (sdl & KMOD_LSHIFT)
        bits |= kModShift | kModLeftShift;
    if (sdl & KMOD_RSHIFT)
        bits |= kModShift | kModRightShift;
    if (sdl & KMOD_LALT)
        bits |= kModAlt | kModLeftAlt;
    if (sdl & KMOD_RALT)
        bits |= kModAlt | kModRightAlt;
    if (sdl & KMOD_LGUI)
        bits |= kModSuper | kModLeftSuper;
    if (sdl & KMOD_RGUI)
        bits |= kModSuper | kModRightSuper;
    return bits;
}

std::uint32_t GenericModifiers(std::uint32_t modifiers)
{
    // The Windows key's generic bit goes along with the sides: left Ctrl and left Windows key,
    // 0x603, become 0x1.
    return modifiers & (kModCtrl | kModShift | kModAlt);
}

char16_t ControlCharacterForKey(std::int32_t virtualKey, std::uint32_t modifiers)
{
    // These four give their character whatever modifiers are held.
    switch (virtualKey) {
    case 0x08:
    case 0x09:
    case 0x0D:
    case 0x1B:
        return static_cast<char16_t>(virtualKey);
    default:
        break;
    }
    // Expects the capital that VirtualKeyFromSdl returns: Ctrl+C is 0x43 - 0x41 + 1 = 3. Shift
    // makes no difference.
    if ((modifiers & kModCtrl) && !(modifiers & kModAlt) && virtualKey >= 'A' && virtualKey <= 'Z')
        return static_cast<char16_t>(virtualKey - 'A' + 1);
    return 0;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for any input: no byte yields more than one unit, and four-byte sequences yield two.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::uint32_t code = 0xFFFD;
        std::size_t length = 1;
        // The smallest code that needs this length. It rejects overlong forms, such as C0 80 for
        // zero.
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, minimum = 0x10000;
        } else {
            // A continuation byte without a lead, or a byte from F8 up; the length becomes 1
            // below, since the loop would never advance on 0.
            length = 0;
        }
        if (length > 1) {
            // A sequence cut off by the end of the text fails here, before any byte past the end
            // is read.
            bool valid = i + length <= text.size();
            for (std::size_t k = 1; valid && k < length; ++k) {
                const auto next = static_cast<unsigned char>(text[i + k]);
                valid = (next & 0xC0) == 0x80;
                code = (code << 6) | (next & 0x3F);
            }
            // Only the lead byte is consumed, so the bytes after it are read afresh and a good
            // character among them survives: E2 82 41 gives U+FFFD twice, then 'A'.
            if (!valid || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
                code = 0xFFFD;
                length = 1;
            }
        } else if (length == 0) {
            code = 0xFFFD;
            length = 1;
        }
        // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, whose upper ten bits
        // give D83D and lower ten DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    // Only a starting size; a single unit can take three bytes.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Undoes the split in Utf8ToUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The low half is then skipped, or it would be read again as a lone one.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // A half without its partner has no valid UTF-8 form, so it does not survive a round
            // trip.
            code = 0xFFFD;
        }
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            // U+20AC becomes E2 82 AC: four bits in the lead, then six in each byte after it.
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

} // namespace Platform
