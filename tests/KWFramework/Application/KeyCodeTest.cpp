/*
 * Pins down the key code, a 32-bit word that holds either a virtual key from bit 16 up or a
 * character in its low 16 bits, with flags for the modifiers and for key down. The sides of the
 * modifiers and the repeat flag are kept outside the word. The tests go from text to word, from
 * word to storage and display text, from key messages and characters to word, and end with the
 * matching that hot keys rely on. Most rules stand in tables whose case names become test names.
 */
#include "KWFramework/Application/KeyCode.h"
#include "KWFramework/Application/ModifierFlags.h"
#include "Support/TextSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace {

using KW::KeyCode;
using KW::WideString;
namespace Mod = KW::ModifierFlags;

using TestSupport::Utf8;

constexpr std::int32_t kDown = KeyCode::kKeyDownBit;
constexpr std::int32_t kAlt = KeyCode::kAltBit;
constexpr std::int32_t kCtrl = KeyCode::kCtrlBit;
constexpr std::int32_t kShift = KeyCode::kShiftBit;
constexpr std::int32_t kCmd = KeyCode::kCmdBit;

// Vk(0x73) is 0x730000; the low 16 bits stay 0, which is where a character would be.
constexpr std::int32_t Vk(std::int32_t key)
{
    return key << 16;
}

struct ParseCase {
    const char* name;
    const char16_t* text;
    // The whole expected word, modifier and down bits included.
    std::int32_t key;
};

// Shows the word in hex, then sets the stream back to decimal for whatever is printed next.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name << " (\"" << Utf8(c.text) << "\" gives 0x" << std::hex << c.key << std::dec << ")";
}

class KeyTextParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(KeyTextParse, GivesTheKeyWord)
{
    const KeyCode code = KeyCode::FromString(GetParam().text);
    EXPECT_EQ(code.mKey, GetParam().key) << std::hex << code.mKey;
    // Text has no way to name a side or a repeat, so both stay clear.
    EXPECT_EQ(code.mSidedModifiers, 0);
    EXPECT_FALSE(code.mRepeat);
}

// A VKEY_ name gives the key with the down bit, so that it can match a press; an unknown name or a
// broken bracket leaves the down bit alone. Characters are made without it. The cut to 16 bits
// turns 65537, which is 0x10001, into 1.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyTextParse,
    ::testing::Values(
        ParseCase{"AltF4", u"Alt+VKEY_F4", Vk(0x73) | kAlt | kDown},
        ParseCase{"AltF4InLowerCase", u"alt+vkey_f4", Vk(0x73) | kAlt | kDown},
        ParseCase{"CtrlShiftF4", u"Ctrl+Shift+VKEY_F4", Vk(0x73) | kCtrl | kShift | kDown},
        ParseCase{"CommandA", u"Command+VKEY_A", Vk(0x41) | kCmd | kDown},
        // "SHIFT" anywhere turns Shift on, even inside a key name.
        ParseCase{"ShiftInsideAKeyName", u"VKEY_LSHIFT", Vk(0xA0) | kShift | kDown},
        ParseCase{"UnknownKeyName", u"VKEY_NOSUCHKEY", kDown},
        ParseCase{"KeyPrefixAlone", u"VKEY_", kDown},
        ParseCase{"SecondNameOfAKey", u"VKEY_HANGUL", Vk(0x15) | kDown},
        // Character keys keep Alt only.
        ParseCase{"CtrlDroppedFromANumberedCharacter", u"Ctrl+[65]", 65},
        ParseCase{"AltKeptOnANumberedCharacter", u"Alt+[65]", 65 | kAlt},
        ParseCase{"CtrlDroppedFromACharacter", u"Ctrl+A", u'A'},
        ParseCase{"LowerCaseCharacter", u"q", u'q'},
        ParseCase{"AltInUpperCase", u"ALT+Q", u'Q' | kAlt},
        ParseCase{"NumberWithoutItsBracket", u"[65", kDown},
        ParseCase{"BracketsTheWrongWayRound", u"]65[", kDown},
        ParseCase{"EmptyBrackets", u"[]", 0},
        ParseCase{"BlankBeforeTheNumber", u"[ 66]", 66},
        // Out-of-range numbers saturate before the character is cut to 16 bits.
        ParseCase{"HugeNumberSaturates", u"[99999999999999999999]", 0xFFFF},
        ParseCase{"NegativeNumberSaturates", u"[-1]", 0xFFFF},
        ParseCase{"NumberCutTo16Bits", u"[65537]", 1},
        // A text of blanks ends in a blank; the empty text is the empty key code.
        ParseCase{"Blanks", u"   ", u' '},
        ParseCase{"EmptyText", u"", KeyCode::kEmpty}),
    [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
    const char* name;
    std::int32_t key;
    // The form that FromString reads: key names with VKEY_, characters as decimal numbers in
    // brackets.
    const char* storage;
    // The form for people; it is empty where a key has nothing to show, even if it has a storage
    // text.
    const char* display;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name << " (0x" << std::hex << c.key << std::dec << " as \"" << c.storage << "\", shown \"" << c.display
        << "\")";
}

class KeyTextForms : public ::testing::TestWithParam<TextCase> {};

TEST_P(KeyTextForms, PrintsStorageAndDisplayText)
{
    // Both functions take the bare word, so sides and repeat cannot show up in either text.
    EXPECT_EQ(Utf8(KeyCode::ToString(GetParam().key)), GetParam().storage);
    EXPECT_EQ(Utf8(KeyCode::ToDisplayText(GetParam().key)), GetParam().display);
}

// Modifiers come out as Ctrl, Alt, Shift, Cmd, however the word was put together. The down bit
// leaves no trace in the text, so the key-up cases print like pressed keys. Control character 3 is
// shown as Ctrl+C because 3 + 0x40 is 0x43, the letter C.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyTextForms,
    ::testing::Values(TextCase{"CtrlShiftF4", Vk(0x73) | kCtrl | kShift | kDown, "Ctrl+Shift+VKEY_F4",
                               "Ctrl+Shift+F4"},
                      TextCase{"EveryModifierInItsOrder", Vk(0x73) | kShift | kAlt | kCtrl | kCmd,
                               "Ctrl+Alt+Shift+Cmd+VKEY_F4", "Ctrl+Alt+Shift+Cmd+F4"},
                      // The first name in name order wins; the first display text offered wins.
                      TextCase{"FirstNameAndFirstDisplayText", Vk(0x15) | kDown, "VKEY_HANGEUL", "Kana"},
                      TextCase{"FirstNameInNameOrder", Vk(0x19) | kDown, "VKEY_HANJA", "Hanja"},
                      TextCase{"OemKeyWithAnotherDisplayText", Vk(0x92) | kDown, "VKEY_OEM_FJ_JISHO", "NEC Equal"},
                      TextCase{"KeyWithoutDisplayText", Vk(0x08) | kDown, "VKEY_BACK", ""},
                      TextCase{"KeyUpMultiply", Vk(0x6A), "VKEY_MULTIPLY", "*"},
                      TextCase{"KeyUpNumpad5", Vk(0x65), "VKEY_NUMPAD5", "Numpad 5"},
                      TextCase{"KeyUpF24", Vk(0x87), "VKEY_F24", "F24"},
                      TextCase{"KeyUpDigit7", Vk(0x37), "VKEY_7", "7"},
                      TextCase{"KeyWithoutName", Vk(0xB8), "", ""},
                      TextCase{"AltCharacter", 65 | kAlt, "Alt+[65]", "Alt+A"},
                      TextCase{"ControlCharacter", 3, "[3]", "Ctrl+C"},
                      TextCase{"Blank", 32, "[32]", ""},
                      TextCase{"Delete", 127, "[127]", ""},
                      TextCase{"Empty", KeyCode::kEmpty, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyCode, StorageTextReadsBackToTheSameKey)
{
    // Covers named keys and a numbered character. The words are compared and not the texts,
    // because several texts can mean one key, as Command+ and Cmd+ do.
    for (const char16_t* text : {u"Alt+VKEY_F4", u"Ctrl+Shift+VKEY_DELETE", u"Cmd+VKEY_Q", u"Alt+[81]"}) {
        const KeyCode code = KeyCode::FromString(text);
        EXPECT_EQ(KeyCode::FromString(code.ToString()).mKey, code.mKey) << Utf8(code.ToString());
    }
}

TEST(KeyCode, NameTableHasEveryNameOnce)
{
    // Counts names, not keys: VKEY_HANJA and VKEY_KANJI both stand for 0x19.
    EXPECT_EQ(KeyCode::GetNameCount(), 149);
    EXPECT_EQ(KeyCode::FindVirtualKey(u"VKEY_KANJI"), 0x19);
    // 0 means not found. FromString does accept alt+vkey_f4, so ignoring case is its work and not
    // that of this lookup.
    EXPECT_EQ(KeyCode::FindVirtualKey(u"vkey_f4"), 0) << "lookups are exact";
}

TEST(KeyCode, MadeWithoutAValueIsEmpty)
{
    const KeyCode code;
    // kEmpty is a value of its own and differs from character 0, as EmptyIsNoCharacter shows
    // below.
    EXPECT_EQ(code.mKey, KeyCode::kEmpty);
    EXPECT_EQ(code.mSidedModifiers, 0);
    EXPECT_FALSE(code.mRepeat);
    EXPECT_TRUE(code.IsEmpty());
}

TEST(KeyCode, KeyMessagesCarryModifiersSidesAndRepeat)
{
    const std::int32_t modifiers = Mod::kCtrl | Mod::kRightCtrl | Mod::kShift | Mod::kLeftShift | Mod::kAlt |
                                   Mod::kLeftAlt | Mod::kCmd | Mod::kRightCmd | Mod::kExtra;
    // Bit 8 of 0x173 is dropped, leaving key 0x73. Each modifier is given with its generic bit and
    // one side, so the word gets the generic bits and mSidedModifiers the sides.
    const KeyCode down = KeyCode::FromKeyMessage(0x173, true, true, modifiers);
    EXPECT_EQ(down.mKey, Vk(0x73) | kDown | kCtrl | kShift | kAlt | kCmd | KeyCode::kExtraBit);
    EXPECT_EQ(down.mSidedModifiers,
              KeyCode::kSidedRightCtrl | KeyCode::kSidedLeftShift | KeyCode::kSidedLeftAlt | KeyCode::kSidedRightCmd);
    EXPECT_TRUE(down.mRepeat);

    // A released key differs from a pressed one by the missing down bit.
    const KeyCode up = KeyCode::FromKeyMessage(0x73, false, true, 0);
    EXPECT_EQ(up.mKey, Vk(0x73));

    // A sided bit without its generic bit counts for nothing.
    EXPECT_EQ(KeyCode::GetSidedModifiers(Mod::kLeftCtrl | Mod::kRightAlt), 0);

    // 0x10041 is cut to its low 16 bits, 0x41. Shift stays in the word of a character; it is
    // Matches that ignores it.
    const KeyCode character = KeyCode::FromCharacter(0x10041, Mod::kShift | Mod::kLeftShift);
    EXPECT_EQ(character.mKey, 0x41 | kShift);
    EXPECT_EQ(character.mSidedModifiers, KeyCode::kSidedLeftShift);
}

struct MatchCase {
    const char* name;
    // The key as it arrives, on which Matches is called; bound is passed as the argument.
    KeyCode event;
    KeyCode bound;
    bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* os)
{
    *os << c.name << " (0x" << std::hex << c.event.mKey << " against 0x" << c.bound.mKey << std::dec << ": "
        << (c.matches ? "matches" : "does not match") << ")";
}

class KeyMatching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(KeyMatching, FollowsTheRules)
{
    EXPECT_EQ(GetParam().event.Matches(GetParam().bound), GetParam().matches);
}

// A named key needs the same key, the same modifiers and the down bit, which FromString sets, so a
// key-up fails even with Alt held. A character needs the same character, case included, and the
// same Alt state, while Shift and Ctrl are ignored. Sides and repeat do not count for either. The
// empty key code matches itself but not character 0.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyMatching,
    ::testing::Values(
        MatchCase{"PressedKeyMatchesItsName", KeyCode::FromKeyMessage(0x73, true, false, Mod::kAlt),
                  KeyCode::FromString(u"Alt+VKEY_F4"), true},
        MatchCase{"RepeatIsNotCompared", KeyCode::FromKeyMessage(0x73, true, true, Mod::kAlt | Mod::kLeftAlt),
                  KeyCode::FromString(u"Alt+VKEY_F4"), true},
        MatchCase{"KeyUpNeverMatchesANamedKey", KeyCode::FromKeyMessage(0x73, false, true, Mod::kAlt),
                  KeyCode::FromString(u"Alt+VKEY_F4"), false},
        MatchCase{"ModifiersCountForKeys", KeyCode::FromKeyMessage(0x73, true, false, 0),
                  KeyCode::FromString(u"Alt+VKEY_F4"), false},
        MatchCase{"CharacterIgnoresShift", KeyCode::FromCharacter(u'Q', Mod::kShift), KeyCode::FromString(u"Q"),
                  true},
        MatchCase{"CharacterIgnoresCtrl", KeyCode::FromCharacter(u'A', Mod::kCtrl), KeyCode::FromString(u"Ctrl+A"),
                  true},
        MatchCase{"OtherCaseIsAnotherCharacter", KeyCode::FromCharacter(u'q', 0), KeyCode::FromString(u"Q"), false},
        MatchCase{"CharacterNeedsAlt", KeyCode::FromCharacter(u'Q', 0), KeyCode::FromString(u"alt+Q"), false},
        MatchCase{"CharacterWithAlt", KeyCode::FromCharacter(u'Q', Mod::kAlt), KeyCode::FromString(u"alt+Q"), true},
        MatchCase{"EmptyMatchesOnlyEmpty", KeyCode{}, KeyCode{}, true},
        MatchCase{"EmptyIsNoCharacter", KeyCode{}, KeyCode::FromCharacter(0, 0), false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
