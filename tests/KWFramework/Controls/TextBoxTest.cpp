/*
 * Drives LTextBox through its public calls and checks text, caret, selection and look after each
 * step; the free text helpers are checked at the end. The fixture installs two boxes, one below
 * the other, and keeps the clipboard in memory; a test brings the first box into a known state,
 * sends input and reads the box back. Expected positions rest on the recording renderer's fixed 8
 * pixels a character. A key result of 0 means consumed, 1 passed on. The shown text and the last
 * validated text are separate: SetText sets both, while SetTextEx with false leaves the validated
 * one until Enter or a loss of focus commits it.
 */
#include "StandardControlsTestSupport.h"

#include "KWFramework/Application/LClipboard.h"
#include "KWFramework/Application/LMouseButtonParam.h"
#include "KWFramework/Application/ModifierFlags.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/Renderer/RendererServices.h"
#include "Platform/Window/ClipboardText.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace StandardControlsTest;

namespace {

// Single modifier bits, so that a case can combine them, as in ctrl | shift.
constexpr std::int32_t kTextBoxTestCtrl = ModifierFlags::kCtrl;
constexpr std::int32_t kTextBoxTestShift = ModifierFlags::kShift;

// Twelve looks of distinct colours, each with a text area over the whole
// look (every character 8 pixels wide on the recording renderer).
std::vector<RCPtr<LLookDescriptor>> TextBoxLooks(std::uint32_t colour = 0xFFF0F0F0u)
{
    std::vector<RCPtr<LLookDescriptor>> looks;
    // Look i is filled with colour + i, so a test can work out the colour of a given look: with
    // the default colour, look 3 is 0xFFF0F0F3. The caret colour test depends on this sum.
    for (std::uint32_t i = 0; i < 12; ++i)
        looks.push_back(SolidLook(colour + i, {}, SolidPart(0xFF000000u)));
    return looks;
}

// Each box is 200 by 20 pixels. The mouse tests count on the default corner (10, 10): a window
// point at x = 19 is 9 pixels into the box.
RCPtr<LControlDescriptor> TextBoxDescriptor(const char16_t* name, double x = 10, double y = 10,
                                            RCPtr<LStringTable> table = nullptr,
                                            std::uint32_t colour = 0xFFF0F0F0u)
{
    return Make({u"Framework.TextBox", name, FixedLayout(x, y, 200, 20), TextBoxLooks(colour), std::move(table)});
}

// UTF-8 keeps failure messages readable and lets expected texts be plain literals, with characters
// outside ASCII written as their bytes.
std::string TextBoxText(const LTextBox* box)
{
    return Utf8(box->GetText());
}

class TextBoxTest : public ControlsFixture {
protected:
    void SetUp() override
    {
        // Set before any test copies or pastes, so the tests neither read nor overwrite the
        // desktop's clipboard.
        Platform::ClipboardText::UseMemoryForTesting(true);
        // The second box, 40 pixels lower, gives the focus somewhere else to go; its rows 50 to 70
        // do not overlap the first box's 10 to 30.
        Install({TextBoxDescriptor(u"box"), TextBoxDescriptor(u"other", 10, 50)});
        box = Find<LTextBox>(window.root->GetRootControl(), {u"box"});
        other = Find<LTextBox>(window.root->GetRootControl(), {u"other"});
        ASSERT_NE(box, nullptr);
        ASSERT_NE(other, nullptr);
    }
    void TearDown() override { Platform::ClipboardText::UseMemoryForTesting(false); }

    // The box holds text with the selection between anchor and caret.
    void Prepare(const char16_t* text, std::int32_t anchor, std::int32_t caret)
    {
        // Setting the same text again keeps the selection.
        box->ClearSelection();
        // The text goes in before the caret, as the positions are indexes into the new text.
        box->SetText(WideString(text));
        // This sets anchor and caret together; the extension then moves the caret alone. Anchor 3
        // and caret 1 in "abcd" select "bc" with the caret on the left, 1 and 3 select the same
        // letters with the caret on the right. Equal values leave no selection.
        box->SetCaretPosition(anchor, false);
        if (caret != anchor)
            box->ExtendSelectionTo(caret);
    }
    // Hands a key press straight to the box without the window's routing, so the box need not have
    // the focus. The true and false stand for a press; a release has them the other way round.
    KWRESULT KeyPress(std::int32_t virtualKey, std::int32_t modifiers = 0)
    {
        return box->PreviewKey(LKeyParam::Create(KeyCode::FromKeyMessage(virtualKey, true, false, modifiers), true));
    }
    // Sends the character alone, without the key press that comes before it on a real keyboard.
    // The two are handled apart: the press of A leaves the text alone and its character inserts
    // the letter.
    KWRESULT Type(char16_t character)
    {
        return box->PreviewKey(LKeyParam::Create(KeyCode::FromCharacter(character, 0), true));
    }
    // A failed ASSERT_TRUE returns from this helper and not from the calling test, which runs on
    // with the failure recorded.
    void Clip(const char* utf8) { ASSERT_TRUE(Platform::ClipboardText::Set(utf8)); }
    // The marker keeps a clipboard without text apart from one that holds an empty text.
    std::string ClipText() { return Platform::ClipboardText::Get().value_or("<none>"); }

    LTextBox* box = nullptr;
    LTextBox* other = nullptr;
};

// --- Keys --------------------------------------------------------------------------------------

TEST_F(TextBoxTest, KeyTable)
{
    // One row is a starting state, one key press and the state expected after it. The last field
    // is PreviewKey's answer: 0 when the box consumes the key, 1 when it passes it on to others.
    struct Case {
        const char16_t* text;
        std::int32_t anchor, caret;
        std::int32_t key, modifiers;
        const char* after;
        std::int32_t caretAfter, startAfter, lengthAfter;
        KWRESULT result;
    };
    const std::int32_t ctrl = kTextBoxTestCtrl;
    const std::int32_t shift = kTextBoxTestShift;
    // Left and Right with a selection step from the caret and not from the selection's edge:
    // anchor 1 and caret 3 give caret 2 after Left. Shift+Delete acts as Backspace, so "abcd" at 2
    // loses its b, while plain Delete takes the character after the caret.
    const Case cases[] = {
        {u"abcd", 2, 2, 0x25, 0, "abcd", 1, 0, 0, 0},                // Left
        {u"abcd", 0, 0, 0x25, 0, "abcd", 0, 0, 0, 0},                // Left at the start
        {u"abcd", 1, 3, 0x25, 0, "abcd", 2, 0, 0, 0},                // Left clears, one step from the caret
        {u"abcd", 4, 4, 0x27, 0, "abcd", 4, 0, 0, 0},                // Right at the end
        {u"abcd", 3, 1, 0x27, 0, "abcd", 2, 0, 0, 0},                // Right clears
        {u"abcd", 2, 2, 0x24, 0, "abcd", 0, 0, 0, 0},                // Home
        {u"abcd", 1, 1, 0x23, 0, "abcd", 4, 0, 0, 0},                // End
        {u"abcd", 2, 2, 0x24, shift, "abcd", 0, 0, 2, 0},            // Shift+Home
        {u"abcd", 2, 2, 0x23, shift, "abcd", 4, 2, 2, 0},            // Shift+End
        {u"abcd", 0, 0, 0x24, shift, "abcd", 0, 0, 0, 0},            // Shift+Home at 0
        {u"abcd", 2, 2, 0x08, 0, "acd", 1, 0, 0, 0},                 // Backspace
        {u"abcd", 0, 0, 0x08, 0, "abcd", 0, 0, 0, 0},                // Backspace at 0
        {u"abcd", 1, 3, 0x08, 0, "ad", 1, 0, 0, 0},                  // Backspace, selection
        {u"abcd", 2, 2, 0x2E, shift, "acd", 1, 0, 0, 0},             // Shift+Delete
        {u"abcd", 1, 1, 0x2E, 0, "acd", 1, 0, 0, 0},                 // Delete
        {u"abcd", 4, 4, 0x2E, 0, "abcd", 4, 0, 0, 0},                // Delete at the end
        {u"abcd", 3, 1, 0x2E, 0, "ad", 1, 0, 0, 0},                  // Delete, selection
        {u"abcd", 1, 1, 0x2E, ctrl, "a", 1, 0, 0, 0},                // Ctrl+Delete to the end
        {u"ab cd ef", 0, 0, 0x27, ctrl, "ab cd ef", 3, 0, 0, 0},     // Ctrl+Right
        {u"ab cd ef", 8, 8, 0x25, ctrl, "ab cd ef", 6, 0, 0, 0},     // Ctrl+Left
        {u"ab cd ef", 0, 0, 0x27, ctrl | shift, "ab cd ef", 3, 0, 3, 0}, // Ctrl+Shift+Right
        {u"ab cd ef", 8, 8, 0x25, ctrl | shift, "ab cd ef", 6, 6, 2, 0}, // Ctrl+Shift+Left
        {u"abcd", 2, 2, 0x41, ctrl, "abcd", 2, 0, 4, 1},             // Ctrl+A selects all, passes on
        {u"abcd", 2, 2, 0x26, 0, "abcd", 2, 0, 0, 1},                // Up: single line passes it on
        {u"abcd", 2, 2, 0x28, ctrl | shift, "abcd", 2, 0, 0, 1},     // Ctrl+Shift+Down
        {u"abcd", 2, 2, 0x0D, 0, "abcd", 2, 0, 0, 1},                // Enter, accepted
        {u"abcd", 2, 2, 0x41, 0, "abcd", 2, 0, 0, 0},                // A: its character follows
        {u"abcd", 2, 2, 0x35, shift, "abcd", 2, 0, 0, 0},            // Shift+5
        {u"abcd", 2, 2, 0x20, 0, "abcd", 2, 0, 0, 0},                // Space
        {u"abcd", 2, 2, 0x42, ctrl, "abcd", 2, 0, 0, 1},             // Ctrl+B: a hot key
        {u"abcd", 2, 2, 0x74, 0, "abcd", 2, 0, 0, 1},                // F5
        {u"abcd", 2, 2, 0x1B, 0, "abcd", 2, 0, 0, 1},                // Escape
        {u"abcd", 2, 2, 0x09, 0, "abcd", 2, 0, 0, 1},                // Tab
    };
    // Every row is prepared afresh, so no row depends on the one before it and rows can be added
    // or reordered freely.
    for (const Case& c : cases) {
        Prepare(c.text, c.anchor, c.caret);
        // Names the failing row in the output. The numbers print in decimal, so Left, 0x25 in the
        // table, appears as key 37.
        const std::string what = Utf8(WideString(c.text)) + " key " + std::to_string(c.key) + " mods " +
                                 std::to_string(c.modifiers) + " from " + std::to_string(c.anchor) + ".." +
                                 std::to_string(c.caret);
        EXPECT_EQ(KeyPress(c.key, c.modifiers), c.result) << what;
        EXPECT_EQ(TextBoxText(box), c.after) << what;
        EXPECT_EQ(box->GetCaretPosition(), c.caretAfter) << what;
        EXPECT_EQ(box->GetSelectionLength(), c.lengthAfter) << what;
        // Without a selection the start is not compared, so the 0 in those rows is a filler and
        // promises nothing about GetSelectionStart.
        if (c.lengthAfter > 0) {
            EXPECT_EQ(box->GetSelectionStart(), c.startAfter) << what;
        }
    }
    // A key release and the empty key code are consumed without effect.
    Prepare(u"abcd", 2, 2);
    // Left is used because as a press it would move the caret from 2 to 1; the caret check below
    // thus shows that the release did nothing.
    EXPECT_EQ(box->PreviewKey(LKeyParam::Create(KeyCode::FromKeyMessage(0x25, false, true, 0), true)), 0);
    EXPECT_EQ(box->PreviewKey(LKeyParam::Create(KeyCode(), true)), 0);
    EXPECT_EQ(box->GetCaretPosition(), 2);
    // A multi-line box keeps the vertical keys.
    box->SetMultiLine(true);
    // The same Up key returns 1 in the single-line table above. The multi-line box has to consume
    // it even with a single line of text, where the caret has no line to go to.
    EXPECT_EQ(KeyPress(0x26), 0);
    EXPECT_EQ(KeyPress(0x28, kTextBoxTestShift), 0);
}

TEST_F(TextBoxTest, ShiftArrowsGrowAndShrinkTheSelectionAroundTheAnchor)
{
    // The anchor stays at 4 for the whole first part. Three steps left bring the caret to 1, so
    // characters 1 to 3 are selected, and each step right then gives one of them back.
    Prepare(u"abcd", 4, 4);
    for (int i = 0; i < 3; ++i)
        KeyPress(0x25, kTextBoxTestShift);
    EXPECT_EQ(box->GetSelectionStart(), 1);
    EXPECT_EQ(box->GetSelectionLength(), 3);
    EXPECT_EQ(box->GetCaretPosition(), 1);
    KeyPress(0x27, kTextBoxTestShift);
    EXPECT_EQ(box->GetSelectionStart(), 2);
    EXPECT_EQ(box->GetSelectionLength(), 2);
    EXPECT_EQ(box->GetCaretPosition(), 2);
    KeyPress(0x27, kTextBoxTestShift);
    KeyPress(0x27, kTextBoxTestShift);
    EXPECT_EQ(box->GetSelectionLength(), 0) << "back at the anchor";
    EXPECT_EQ(box->GetCaretPosition(), 4);
    // The caret is at the end and equal to the anchor, so one more step may neither move it past
    // index 4 nor start a selection.
    KeyPress(0x27, kTextBoxTestShift);
    EXPECT_EQ(box->GetCaretPosition(), 4) << "nothing past the end";

    Prepare(u"abcdef", 3, 3);
    KeyPress(0x24, kTextBoxTestShift);
    EXPECT_EQ(box->GetSelectionStart(), 0);
    EXPECT_EQ(box->GetSelectionLength(), 3);
    // The anchor is still 3, so the selection turns over from 0..3 to 3..6. Had Shift+Home moved
    // the anchor to 0, Shift+End would select all six characters.
    KeyPress(0x23, kTextBoxTestShift);
    EXPECT_EQ(box->GetSelectionStart(), 3) << "from the old caret to the end";
    EXPECT_EQ(box->GetSelectionLength(), 3);
    EXPECT_EQ(box->GetCaretPosition(), 6);
}

TEST_F(TextBoxTest, WordPositions)
{
    // Both directions are asked from the same caret, which the two queries must leave where it is.
    struct Case {
        const char16_t* text;
        std::int32_t caret;
        std::int32_t next, previous;
    };
    // Indexes count 16-bit units from 0. In "one two three" the words begin at 0, 4 and 8: from 1
    // the next position is 4, but from the blank at 3 it is 8, as the character under the caret is
    // left first. With no further word the next position is the text's length, 7 for "one two".
    const Case cases[] = {
        {u"one two three", 3, 8, 0},  // on the space after the first word: the third word
        {u"one two three", 1, 4, 0},  // inside the first word: the second word
        {u"one two", 7, 7, 4},        // at the end: the start of the second word
        {u"one two", 4, 7, 0},        // at the start of the second word: 0
        {u"  ab", 1, 4, 1},           // after leading blanks index 0 is never stepped over
        {u"  ab", 2, 4, 1},
        {u"a\tb\nc", 0, 2, 0},        // tab and line feed are blanks
        {u"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        box->SetText(WideString(c.text));
        box->SetCaretPosition(c.caret, false);
        EXPECT_EQ(box->GetNextWordPosition(), c.next) << Utf8(WideString(c.text)) << " at " << c.caret;
        EXPECT_EQ(box->GetPreviousWordPosition(), c.previous) << Utf8(WideString(c.text)) << " at " << c.caret;
    }
}

// --- Typing ----------------------------------------------------------------------------------------

TEST_F(TextBoxTest, TypingTakesPrintableUnitsThroughFilterReadOnlyAndMaximumLength)
{
    // The caret stands between the two letters, so the checks show that typing inserts at the
    // caret and moves it one further, not that it appends.
    Prepare(u"ab", 1, 1);
    EXPECT_EQ(Type(u'x'), 0);
    EXPECT_EQ(TextBoxText(box), "axb");
    EXPECT_EQ(box->GetCaretPosition(), 2);
    EXPECT_EQ(Type(u'\u00e9'), 0);
    // The literal is split because a hex escape takes every hex digit that follows: in one piece
    // the b would be read as part of the escape.
    EXPECT_EQ(TextBoxText(box), "ax\xc3\xa9" "b");
    // Units that are not printable pass on; Backspace's character is eaten.
    EXPECT_EQ(Type(u'\t'), 1);
    EXPECT_EQ(Type(u'\n'), 1);
    EXPECT_EQ(Type(u'\x7f'), 1);
    EXPECT_EQ(Type(u'\x85'), 1);
    // One half of a surrogate pair. Typing takes single 16-bit units, so a character that needs
    // two of them does not enter this way.
    EXPECT_EQ(Type(u'\xd83d'), 1);
    EXPECT_EQ(Type(u'\xfffe'), 1);
    // The key press does the deleting, as in the key table. If the character that follows it
    // deleted too, one Backspace would take two characters.
    EXPECT_EQ(Type(u'\b'), 0);
    EXPECT_EQ(TextBoxText(box), "ax\xc3\xa9" "b");

    // An allow-list and a deny-list.
    box->SetText(u"");
    // True makes the list the permitted characters, false the forbidden ones. A filtered character
    // still returns 0, so it cannot reach anything else as a shortcut.
    box->SetCharacterFilter(u"0123456789", true);
    EXPECT_EQ(Type(u'a'), 0);
    EXPECT_EQ(Type(u'5'), 0);
    EXPECT_EQ(TextBoxText(box), "5");
    // The new filter applies to what is typed from now on; the 5 already in the box stays.
    box->SetCharacterFilter(u"-", false);
    EXPECT_EQ(Type(u'-'), 0);
    EXPECT_EQ(Type(u'a'), 0);
    EXPECT_EQ(TextBoxText(box), "5a");
    // Letters must get in again from here on, as the cases below type an x and expect it in the
    // text.
    box->SetCharacterFilter(u"", true);

    // Read-only.
    box->SetReadOnly(true);
    // A read-only box consumes typing and Backspace without a change, so the result alone does not
    // tell whether anything was entered.
    EXPECT_EQ(Type(u'z'), 0);
    EXPECT_EQ(KeyPress(0x08), 0);
    EXPECT_EQ(TextBoxText(box), "5a");
    box->SetReadOnly(false);

    // A full box keeps its text and caret; a selection makes room first.
    Prepare(u"abc", 1, 1);
    // The box already holds exactly three characters, so the maximum cuts nothing and leaves no
    // room.
    box->SetMaxLength(3);
    EXPECT_EQ(Type(u'x'), 0);
    EXPECT_EQ(TextBoxText(box), "abc");
    EXPECT_EQ(box->GetCaretPosition(), 1);
    // The maximum of 3 still holds. Typing over "b" needs 3 - 1 + 1 = 3 places, so it fits;
    // checking the length before taking off the selection would refuse it.
    Prepare(u"abc", 1, 2);
    EXPECT_EQ(Type(u'x'), 0);
    EXPECT_EQ(TextBoxText(box), "axc");
    EXPECT_EQ(box->GetCaretPosition(), 2);
    EXPECT_EQ(box->GetSelectionLength(), 0);
    // Cutting to a shorter maximum puts the caret at the new end; 0 cuts nothing.
    Prepare(u"abcdef", 1, 1);
    box->SetMaxLength(0);
    box->SetMaxLength(3);
    EXPECT_EQ(TextBoxText(box), "abc");
    // The caret was prepared at 1, a place that exists in the shortened text too, and yet it is
    // expected at the new end.
    EXPECT_EQ(box->GetCaretPosition(), 3);
    box->SetMaxLength(0);
    EXPECT_EQ(TextBoxText(box), "abc");

    // A negative maximum cuts nothing and lets nothing be added; a
    // selection typed over is still removed, the caret at its start.
    Prepare(u"abcd", 1, 3);
    box->SetMaxLength(-1);
    EXPECT_EQ(TextBoxText(box), "abcd");
    // The selected "bc" goes first and then the x finds no room, so "abcd" becomes "ad". The call
    // returns 0 although the character did not enter.
    EXPECT_EQ(Type(u'x'), 0);
    EXPECT_EQ(TextBoxText(box), "ad");
    EXPECT_EQ(box->GetCaretPosition(), 1);
    EXPECT_EQ(Type(u'x'), 0);
    EXPECT_EQ(TextBoxText(box), "ad");
}

TEST_F(TextBoxTest, ReplacingWithAShorterTextKeepsCaretAndAnchorWithinIt)
{
    Prepare(u"abcdef", 6, 6);
    // SetTextEx answers 0 when the text changed and 1 when it was the same already.
    EXPECT_EQ(box->SetTextEx(u"ab", false), 0);
    EXPECT_EQ(box->GetCaretPosition(), 2);
    EXPECT_EQ(box->GetAnchor(), 2);
    // Shift+Left shows that the anchor was pulled back as well: from 2 it selects only the b,
    // whereas an anchor left at 6 would give a selection reaching past the end of the text.
    EXPECT_EQ(KeyPress(0x25, kTextBoxTestShift), 0);
    EXPECT_EQ(box->GetSelectionStart(), 1);
    EXPECT_EQ(box->GetSelectionLength(), 1);
    EXPECT_EQ(box->SetTextEx(u"ab", false), 1) << "the same text";
    EXPECT_EQ(TextBoxText(box), "ab");
    EXPECT_EQ(Utf8(box->GetLastValidatedText()), "abcdef") << "SetTextEx leaves the validated text";
}

// --- Mouse -------------------------------------------------------------------------------------------

TEST_F(TextBoxTest, DoubleClickSelectsAWord)
{
    // x counts from the box's left edge and goes to the nearer gap between characters: 42 is 2
    // pixels into character 5, so the caret is 5, inside "two" at 4 to 6. At 33 the caret is 4,
    // right at the start of "two", and the word before it is taken.
    struct Case {
        std::int32_t x;
        std::int32_t start, length;
    };
    // "one two  three": 8 pixels a character from the left edge.
    const Case cases[] = {
        {8 * 5 + 2, 4, 3},  // on "w": "two" without the blanks after it
        {8 * 4 + 1, 0, 3},  // left half of the "t": the caret is at the word start, so the word before
        {8 * 10 + 6, 9, 5}, // right half of the "t" of "three"
        {8 * 1, 0, 3},
    };
    for (const Case& c : cases) {
        Prepare(u"one two  three", 0, 0);
        const RCPtr<LMouseButtonParam> press = LMouseButtonParam::Create(1, c.x, 10, 0, 1, 1, 0);
        // Press and click are sent in the order of a real click. The press puts the caret, and the
        // word is chosen by where the caret stands.
        box->OnLeftMouseDown(press);
        box->OnLeftClick(press);
        EXPECT_EQ(box->GetSelectionStart(), c.start) << c.x;
        EXPECT_EQ(box->GetSelectionLength(), c.length) << c.x;
    }
    // A plain press puts the caret; Shift extends from the anchor.
    Prepare(u"one two  three", 0, 0);
    box->OnLeftMouseDown(LMouseButtonParam::Create(1, 8 * 2 + 5, 10, 0, 0, 1, 0));
    // 8 * 2 + 5 = 21 lies in the right half of character 2, so the caret goes behind it.
    EXPECT_EQ(box->GetCaretPosition(), 3);
    box->OnLeftMouseDown(LMouseButtonParam::Create(1, 8 * 7, 10, ModifierFlags::kShift, 0, 1, 0));
    // x = 56 is the gap before character 7. The anchor left by the plain press is 3, so four
    // characters are selected.
    EXPECT_EQ(box->GetSelectionStart(), 3);
    EXPECT_EQ(box->GetSelectionLength(), 4);
    // Past the text: the end.
    box->OnLeftMouseDown(LMouseButtonParam::Create(1, 190, 10, 0, 0, 1, 0));
    // The text ends at 14 * 8 = 112 pixels, so 190 is still inside the box but beyond the last
    // character.
    EXPECT_EQ(box->GetCaretPosition(), 14);
}

TEST_F(TextBoxTest, DraggingSelectsFromThePressToThePointer)
{
    // Unlike the double click test, this one sends window points through the fixture, so the box's
    // own corner has to be taken off: 19 - 10 = 9 is 1 pixel into character 1.
    Prepare(u"one two three", 0, 0);
    // The box lies at (10, 10); characters are 8 pixels wide.
    Press({10 + 8 * 1 + 1, 20});
    EXPECT_EQ(box->GetCaretPosition(), 1);
    Move({10 + 8 * 4 + 6, 20});
    // 64 - 10 = 54 is 6 pixels into character 6, so the caret goes to 7. The selection runs from
    // the press at 1 and not from the previous move, which had reached 5.
    Move({10 + 8 * 6 + 6, 20});
    EXPECT_EQ(box->GetSelectionStart(), 1);
    EXPECT_EQ(box->GetSelectionLength(), 6);
    EXPECT_EQ(box->GetCaretPosition(), 7);
    // Beyond the box the point is held at the text area's edge.
    Move({10 + 300, 20});
    // The window point 310 is right of the box, which ends at 210. The caret stops at the text's
    // end, 13, and 13 - 1 = 12 characters are selected.
    EXPECT_EQ(box->GetSelectionLength(), 12);
    // Left of the box the caret stops at 0. The drag has now crossed its anchor, so the one
    // character before it is selected.
    Move({0, 20});
    EXPECT_EQ(box->GetSelectionStart(), 0);
    EXPECT_EQ(box->GetSelectionLength(), 1);
    EXPECT_EQ(box->GetCaretPosition(), 0);
    // Letting go outside the box ends the drag and must keep the selection as it is.
    Release({0, 20});
    EXPECT_EQ(box->GetSelectionLength(), 1);
    EXPECT_EQ(box->GetActiveLookIndex(), 3) << "focused, the pointer gone";
    EXPECT_GT(box->GetLookWeight(10), 0.0f) << "the selection is blended over the base look";
}

// --- Validation ----------------------------------------------------------------------------------------

// Records the validation notifications and the previous texts they carry;
// trims blanks or refuses the text when asked.
class TextBoxValidationListener : public LNotificationClient {
public:
    // Both switches take effect in the validating notification alone and may be changed between
    // two steps of a test.
    bool trim = false;
    bool refuse = false;
    // Ids in order of arrival, so a test can compare the sequence and not just the number of
    // notifications.
    std::vector<std::string> ids;
    // Filled only by notifications that carry validation parameters, so it can be shorter than
    // ids.
    std::vector<std::string> previous;

    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr notification) override
    {
        const std::string id = Utf8(WideString(notification->GetId()));
        // Recorded before the payload is looked at, so that a text change, which has no validation
        // parameters, still appears in the sequence.
        ids.push_back(id);
        auto* params = dynamic_cast<LTextValidationParams*>(notification->GetPayload().Get());
        if (params == nullptr)
            return;
        previous.push_back(Utf8(params->previousText));
        if (id != "NID_TEXTBOX_VALIDATING")
            return;
        // The parameters are the way back to the box: clearing valid here is what makes it refuse
        // the text.
        if (refuse)
            params->valid = false;
        if (trim) {
            // A copy is trimmed, as the view into the parameters cannot be shortened in place.
            // Blanks go from both ends, tabs and line feeds stay.
            std::u16string text(params->text.GetView());
            while (!text.empty() && text.back() == u' ')
                text.pop_back();
            while (!text.empty() && text.front() == u' ')
                text.erase(text.begin());
            // Writing the text back is what makes the box take "two" in place of "  two  ".
            params->text = WideString(std::u16string_view(text));
        }
    }
    // Forwards to the base class and leaves the recorded lists alone, so they can still be read
    // after a registration ends.
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override
    {
        return LNotificationClient::RemoveRegistration(distributor, id);
    }
};

TEST_F(TextBoxTest, ValidationLetsAListenerTrimTheText)
{
    RCPtr<TextBoxValidationListener> listener(new TextBoxValidationListener());
    listener->trim = true;
    // The listener receives the ids it registers for and no others, so an unexpected text change
    // can show up in the sequence only because it is registered here too.
    for (const char16_t* id : {u"NID_TEXTBOX_VALIDATING", u"NID_TEXTBOX_TEXT_CHANGE", u"NID_TEXTBOX_VALIDATED"})
        listener->RegisterWithDistributor(RCPtr<LNotificationDistributor>(box), id);
    // SetText makes "first" the last validated text, which the notifications below must report as
    // the previous one.
    box->SetText(u"first");
    listener->ids.clear();
    box->SetTextEx(u"  two  ", false);
    // Drops what the text setting itself raised, so that the sequence below belongs to Enter. The
    // list of previous texts is not cleared: its check for exactly two entries also shows that
    // setting the text ran no validation.
    listener->ids.clear();
    EXPECT_EQ(KeyPress(0x0D), 1);
    EXPECT_EQ(TextBoxText(box), "two");
    EXPECT_EQ(Utf8(box->GetLastValidatedText()), "two");
    // The text change stands in the middle because the trimmed text is put into the box after the
    // listener has answered and before the result is announced.
    EXPECT_EQ(listener->ids, (std::vector<std::string>{"NID_TEXTBOX_VALIDATING", "NID_TEXTBOX_TEXT_CHANGE",
                                                        "NID_TEXTBOX_VALIDATED"}));
    // The validated notification too carries the text from before the commit, "first", and not the
    // one just accepted.
    EXPECT_EQ(listener->previous, (std::vector<std::string>{"first", "first"}));
    // Enter on an unchanged text still runs both notifications.
    listener->ids.clear();
    listener->previous.clear();
    EXPECT_EQ(KeyPress(0x0D), 1);
    // Nothing was trimmed this time, so no text change is raised, and the previous text is now the
    // "two" committed by the first Enter.
    EXPECT_EQ(listener->ids, (std::vector<std::string>{"NID_TEXTBOX_VALIDATING", "NID_TEXTBOX_VALIDATED"}));
    EXPECT_EQ(listener->previous, (std::vector<std::string>{"two", "two"}));
}

TEST_F(TextBoxTest, ARefusedTextKeepsTheFocusAndConsumesEnter)
{
    RCPtr<TextBoxValidationListener> listener(new TextBoxValidationListener());
    listener->RegisterWithDistributor(RCPtr<LNotificationDistributor>(box), u"NID_TEXTBOX_VALIDATING");
    listener->RegisterWithDistributor(RCPtr<LNotificationDistributor>(box), u"NID_TEXTBOX_VALIDATED");
    // Set while the listener still accepts, so "kept" is the validated text that the refusals
    // below must leave in place.
    box->SetText(u"kept");
    ASSERT_GE(box->SetFocus(true), 0);
    ASSERT_TRUE(box->HasFocus());
    box->SetTextEx(u"typed", false);
    listener->refuse = true;
    listener->ids.clear();
    EXPECT_EQ(KeyPress(0x0D), 0) << "a refusal consumes Enter";
    // (20, 60) lies inside the other box, so this click would normally move the focus there.
    Press({20, 60});
    Release({20, 60});
    EXPECT_TRUE(box->HasFocus()) << "a click elsewhere cannot take the focus";
    EXPECT_FALSE(other->HasFocus());
    EXPECT_EQ(TextBoxText(box), "typed") << "the refused text stays as typed";
    EXPECT_EQ(Utf8(box->GetLastValidatedText()), "kept");
    EXPECT_EQ(std::count(listener->ids.begin(), listener->ids.end(), "NID_TEXTBOX_VALIDATED"), 0);

    // The same click now succeeds: it commits the typed text without Enter and then lets the focus
    // go.
    listener->refuse = false;
    Press({20, 60});
    Release({20, 60});
    EXPECT_TRUE(other->HasFocus());
    EXPECT_EQ(Utf8(box->GetLastValidatedText()), "typed");
}

// The native window losing the focus commits what the box holds, as a
// click elsewhere would; the focus goes with the window even from a text
// that is refused, and comes back to the box with it.
TEST_F(TextBoxTest, TheWindowLosingTheFocusCommitsTheTypedText)
{
    RCPtr<TextBoxValidationListener> listener(new TextBoxValidationListener());
    listener->RegisterWithDistributor(RCPtr<LNotificationDistributor>(box), u"NID_TEXTBOX_VALIDATING");
    listener->RegisterWithDistributor(RCPtr<LNotificationDistributor>(box), u"NID_TEXTBOX_VALIDATED");
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "refused" : "accepted");
        // Starts both rounds from the same validated text; otherwise the second would begin with
        // the "typed" that the first one committed.
        box->SetText(u"kept");
        ASSERT_GE(box->SetFocus(true), 0);
        box->SetTextEx(u"typed", false);
        // Switched after the texts are set up, so the answer concerns the commit on losing the
        // focus.
        listener->refuse = refuse;
        listener->ids.clear();
        // In contrast to a click elsewhere, this cannot be held back by a refusal: the focus is
        // gone in both rounds, and only the commit differs.
        window.root->KillFocus();
        EXPECT_FALSE(window.root->GetFocusedControl());
        EXPECT_FALSE(box->HasFocus());
        EXPECT_EQ(TextBoxText(box), "typed");
        EXPECT_EQ(Utf8(box->GetLastValidatedText()), refuse ? "kept" : "typed");
        EXPECT_EQ(std::count(listener->ids.begin(), listener->ids.end(), "NID_TEXTBOX_VALIDATED"), refuse ? 0 : 1);
        // The window remembers which control had the focus. The box gets it back with the text as
        // typed, so a refused entry can be corrected.
        window.root->RestoreFocus();
        EXPECT_TRUE(box->HasFocus());
        EXPECT_EQ(TextBoxText(box), "typed");
    }
}

// --- Edit commands -------------------------------------------------------------------------------------

TEST_F(TextBoxTest, PasteRespectsTheMaximumLengthCountingTheFilteredText)
{
    // What counts is the length after filtering: with four characters in the box and a maximum of
    // 5, "xy" would make 6 and is refused as a whole, not cut to fit, while "x" and a line feed
    // make 5 and go in.
    struct Case {
        const char* clip;
        bool can;
        const char* after;
        std::int32_t caret;
    };
    // Maximum 5, holding four characters, caret at 2, no selection.
    const Case cases[] = {
        {"xy", false, "abcd", 2},
        {"x", true, "abxcd", 3},
        {"x\n", true, "abxcd", 3},     // the line feed is dropped before counting
        {"\t\n\r", false, "abcd", 2},  // nothing left to paste
        {"\xf0\x9f\x98\x80", false, "abcd", 2}, // a character beyond the basic plane does not enter
        {"\xc3\xa9", true, "ab\xc3\xa9" "cd", 3},
    };
    for (const Case& c : cases) {
        Prepare(u"abcd", 2, 2);
        box->SetMaxLength(5);
        Clip(c.clip);
        EXPECT_EQ(box->CanPerformEdit(EditPaste), c.can) << c.clip;
        // The query and the command must agree: a paste reported as impossible returns E_FAIL and
        // leaves text and caret alone.
        EXPECT_EQ(box->PerformEdit(EditPaste), c.can ? 0 : E_FAIL) << c.clip;
        EXPECT_EQ(TextBoxText(box), c.after) << c.clip;
        EXPECT_EQ(box->GetCaretPosition(), c.caret) << c.clip;
    }
    // Over a selection the selection's length makes room.
    Prepare(u"abcd", 1, 3);
    // Four characters less two selected plus three pasted make exactly 5. The caret ends behind
    // the pasted text, at 1 + 3 = 4.
    box->SetMaxLength(5);
    Clip("XYZ");
    EXPECT_TRUE(box->CanPerformEdit(EditPaste));
    EXPECT_EQ(box->PerformEdit(EditPaste), 0);
    EXPECT_EQ(TextBoxText(box), "aXYZd");
    EXPECT_EQ(box->GetCaretPosition(), 4);
    EXPECT_EQ(box->GetSelectionLength(), 0);
    // Unlimited, a single-line box takes the letters of lines and tabs.
    box->SetMaxLength(0);
    Prepare(u"", 0, 0);
    Clip("one\ntwo\tthree\r\n");
    EXPECT_EQ(box->PerformEdit(EditPaste), 0);
    EXPECT_EQ(TextBoxText(box), "onetwothree");
    // Line ends and tabs are dropped without a blank in their place, which leaves 3 + 3 + 5 = 11
    // letters.
    EXPECT_EQ(box->GetCaretPosition(), 11);
    // The character filter applies as to typing.
    box->SetCharacterFilter(u"0123456789", true);
    Prepare(u"", 0, 0);
    Clip("abc");
    // No letter passes the filter, so nothing is left to paste and the command is not offered.
    EXPECT_FALSE(box->CanPerformEdit(EditPaste));
    EXPECT_EQ(box->PerformEdit(EditPaste), E_FAIL);
    // A partly permitted text is pasted without its other characters and not refused as a whole.
    Clip("1a2");
    EXPECT_EQ(box->PerformEdit(EditPaste), 0);
    EXPECT_EQ(TextBoxText(box), "12");
    box->SetCharacterFilter(u"", true);
    // An empty clipboard.
    Platform::ClipboardText::UseMemoryForTesting(true);
    // Switching to the memory clipboard again has emptied it, otherwise the "1a2" from above could
    // still be pasted.
    EXPECT_FALSE(box->CanPerformEdit(EditPaste));
    EXPECT_EQ(box->PerformEdit(EditPaste), E_FAIL);
}

TEST_F(TextBoxTest, CopyCutDeleteAndReadOnly)
{
    Prepare(u"abcdef", 1, 4);
    EXPECT_EQ(box->PerformEdit(EditCopy), 0);
    EXPECT_EQ(ClipText(), "bcd");
    EXPECT_EQ(TextBoxText(box), "abcdef");
    // Copying kept both text and selection, so the cut can work on the same "bcd". It leaves the
    // caret where the selection began.
    EXPECT_EQ(box->PerformEdit(EditCut), 0);
    EXPECT_EQ(TextBoxText(box), "aef");
    EXPECT_EQ(box->GetCaretPosition(), 1);
    EXPECT_EQ(box->PerformEdit(EditCopy), E_FAIL) << "no selection";
    EXPECT_EQ(box->PerformEdit(EditDelete), E_FAIL);
    EXPECT_EQ(box->PerformEdit(7), E_FAIL);
    // The same selection drawn from right to left; deleting must not depend on which side the
    // caret is on.
    Prepare(u"abcdef", 4, 1);
    EXPECT_EQ(box->PerformEdit(EditDelete), 0);
    EXPECT_EQ(TextBoxText(box), "aef");

    // Read-only: copy only.
    Prepare(u"abcdef", 0, 2);
    box->SetReadOnly(true);
    // With a selection and a clipboard text both present, the refusals below can come from the
    // read-only state alone.
    Clip("zz");
    EXPECT_TRUE(box->CanPerformEdit(EditCopy));
    EXPECT_FALSE(box->CanPerformEdit(EditCut));
    EXPECT_FALSE(box->CanPerformEdit(EditDelete));
    EXPECT_FALSE(box->CanPerformEdit(EditPaste));
    EXPECT_EQ(box->PerformEdit(EditCut), E_FAIL);
    EXPECT_EQ(box->PerformEdit(EditDelete), E_FAIL);
    EXPECT_EQ(box->PerformEdit(EditPaste), E_FAIL);
    EXPECT_EQ(TextBoxText(box), "abcdef");
    EXPECT_EQ(box->PerformEdit(EditCopy), 0);
    EXPECT_EQ(ClipText(), "ab");
    box->SetReadOnly(false);

    // A negative maximum: nothing pasted.
    box->SetMaxLength(-1);
    // The negative maximum holds back pasting but not this call: the text set here is still "abc"
    // at the end.
    Prepare(u"abc", 3, 3);
    Clip("d");
    EXPECT_FALSE(box->CanPerformEdit(EditPaste));
    EXPECT_EQ(box->PerformEdit(EditPaste), E_FAIL);
    EXPECT_EQ(TextBoxText(box), "abc");
}

TEST_F(TextBoxTest, ContextMenuStatesFollowTheFocusedBox)
{
    const RCPtr<LMenuDescriptor> menu(new LMenuDescriptor());
    // Asks for one entry with a fresh state each time, so an answer cannot be carried over from
    // the query before. The result 0 means that the box knows the command, whether enabled or not.
    auto enabled = [&](const char16_t* id) {
        MenuItemState state;
        EXPECT_EQ(box->QueryMenuItemState(menu, 0, WideString(id), state), 0);
        return state.enabled;
    };
    Prepare(u"abcdef", 0, 2);
    // Paste is enabled only with something to paste, so the clipboard is filled before the states
    // are read.
    Clip("zz");
    box->SetFocus(true);
    EXPECT_TRUE(enabled(u"NID_EDIT_COPY_REQ"));
    EXPECT_TRUE(enabled(u"NID_EDIT_CUT_REQ"));
    EXPECT_TRUE(enabled(u"NID_EDIT_DELETE_REQ"));
    EXPECT_TRUE(enabled(u"NID_EDIT_PASTE_REQ"));
    box->SetReadOnly(true);
    EXPECT_TRUE(enabled(u"NID_EDIT_COPY_REQ"));
    EXPECT_FALSE(enabled(u"NID_EDIT_CUT_REQ"));
    EXPECT_FALSE(enabled(u"NID_EDIT_DELETE_REQ"));
    EXPECT_FALSE(enabled(u"NID_EDIT_PASTE_REQ"));
    box->SetReadOnly(false);
    // Without a selection only paste remains.
    box->SetSelection(-1, 0);
    EXPECT_FALSE(enabled(u"NID_EDIT_COPY_REQ"));
    EXPECT_FALSE(enabled(u"NID_EDIT_CUT_REQ"));
    EXPECT_TRUE(enabled(u"NID_EDIT_PASTE_REQ"));
    MenuItemState state;
    // For a command it does not know, the box returns 1 and so leaves the entry to others.
    EXPECT_EQ(box->QueryMenuItemState(menu, 0, u"NID_SOMETHING_ELSE", state), 1);
}

// --- Prompt, caret -----------------------------------------------------------------------------------

TEST_F(TextBoxTest, ALabelIsShownAsPromptWhileEmptyAndUnfocused)
{
    // After this second Install the boxes are looked up again, as the fixture's two pointers
    // belong to the controls installed before.
    Install({Make({u"Framework.TextBox", u"search", FixedLayout(10, 10, 200, 20), TextBoxLooks(),
                   Table({{u"LABEL", u"Search"}})}),
             TextBoxDescriptor(u"other", 10, 50)});
    auto* search = Find<LTextBox>(window.root->GetRootControl(), {u"search"});
    ASSERT_NE(search, nullptr);
    // The prompt needs the search box to be without the focus, so the focus is put on the other
    // box first.
    Find<LTextBox>(window.root->GetRootControl(), {u"other"})->SetFocus(true);
    EXPECT_EQ(TextBoxText(search), "") << "the label never becomes the content";
    EXPECT_EQ(Utf8(search->GetPromptText()), "Search");
    EXPECT_EQ(Utf8(search->GetLook(9)->GetTextLayout()->GetText()), "Search");
    // Look 2 is the empty, unfocused state, and look 9 carries the prompt over it at full weight.
    // With the focus the box shows look 3, and with text but no focus look 0.
    EXPECT_EQ(search->GetActiveLookIndex(), 2);
    EXPECT_FLOAT_EQ(search->GetLookWeight(9), 1.0f);
    search->SetFocus(true);
    EXPECT_EQ(search->GetActiveLookIndex(), 3) << "focused: no prompt";
    search->SetTextEx(u"x", false);
    Find<LTextBox>(window.root->GetRootControl(), {u"other"})->SetFocus(true);
    EXPECT_EQ(search->GetActiveLookIndex(), 0) << "not empty: no prompt";
    search->SetText(u"");
    EXPECT_EQ(search->GetActiveLookIndex(), 2);
    EXPECT_EQ(Utf8(search->GetLook(9)->GetTextLayout()->GetText()), "Search") << "the prompt goes back into look 9";
}

TEST_F(TextBoxTest, TheCaretIsWhiteOnDarkLooksAndBlackOnLightOnes)
{
    struct Case {
        // The colour given is that of look 0. 0xFF80807D + 3 makes the focused look 0xFF808080,
        // which still counts as dark; 0xFF81817E + 3 makes 0xFF818181, which counts as light. The
        // two cases lie on either side of the switch.
        std::uint32_t colour;
        std::uint32_t caret;
    };
    // The focused look is look 3: the colour plus 3.
    const Case cases[] = {{0xFF80807Du, 0xFFFFFFFFu}, {0xFF81817Eu, 0xFF000000u}};
    for (const Case& c : cases) {
        Install({TextBoxDescriptor(u"box", 10, 10, nullptr, c.colour)});
        auto* shaded = Find<LTextBox>(window.root->GetRootControl(), {u"box"});
        ASSERT_NE(shaded, nullptr);
        shaded->SetText(u"ab");
        shaded->SetFocus(true);
        shaded->SetCaretPosition(2, false);
        // The colours above are worked out for look 3, so with another look active the comparison
        // would mean nothing.
        ASSERT_EQ(shaded->GetActiveLookIndex(), 3);
        window.PaintAll();
        const std::vector<RenderOp> lines = window.renderer->OpsOf("line");
        // The caret is the one thing here drawn as a line, so a single line operation must be the
        // caret.
        ASSERT_EQ(lines.size(), 1u) << std::hex << c.colour;
        EXPECT_EQ(lines[0].colour, c.caret) << std::hex << c.colour;
        EXPECT_DOUBLE_EQ(lines[0].rect.x, 10 + 16 - 1) << "just before the third character";
        EXPECT_DOUBLE_EQ(lines[0].rect.height, 16);
    }
}

TEST_F(TextBoxTest, TheCaretBlinksHalfASecondOnAndAThirdOff)
{
    box->SetText(u"abc");
    box->SetFocus(true);
    ASSERT_TRUE(box->HasFocus());
    // The caret is put at 1 so that Left further down has somewhere to go.
    box->SetCaretPosition(1, false);
    EXPECT_TRUE(box->IsCaretVisible());
    // Times are in milliseconds and sit 20 on either side of a toggle: 480 is before the half
    // second and 480 + 40 = 520 after it.
    IdleAfter(480);
    EXPECT_TRUE(box->IsCaretVisible());
    IdleAfter(40);
    EXPECT_FALSE(box->IsCaretVisible());
    // Hidden from the tick at 0.52 s for 0.3 s.
    IdleAfter(260);
    EXPECT_FALSE(box->IsCaretVisible());
    // Hidden at 520, the caret is due again at 820. The idle step at 780 is too early, the one at
    // 840 shows it, and the next half second counts from 840.
    IdleAfter(60);
    EXPECT_TRUE(box->IsCaretVisible());
    IdleAfter(480);
    EXPECT_TRUE(box->IsCaretVisible());
    IdleAfter(40);
    EXPECT_FALSE(box->IsCaretVisible());
    // A caret move shows it again for a full half second.
    KeyPress(0x25);
    // Left moved the caret from 1 to 0, which shows it at once even though it was in its hidden
    // phase.
    EXPECT_TRUE(box->IsCaretVisible());
    IdleAfter(480);
    EXPECT_TRUE(box->IsCaretVisible());
    IdleAfter(40);
    EXPECT_FALSE(box->IsCaretVisible());
    // Home with the caret already at 0 leaves the phase alone.
    KeyPress(0x24);
    // A key that does not move the caret must not restart the blinking.
    EXPECT_FALSE(box->IsCaretVisible());
    // Losing the focus hides it; gaining it again shows it at the next
    // toggle, half a second later.
    other->SetFocus(true);
    IdleAfter(300);
    EXPECT_FALSE(box->IsCaretVisible());
    window.PaintAll();
    // The first box ends at y = 30 and the other begins at 50, so a line above 50 would be the
    // caret of the box that lost the focus.
    for (const RenderOp& line : window.renderer->OpsOf("line"))
        EXPECT_GE(line.rect.y, 50) << "only the other box draws a caret";
    box->SetFocus(true);
    IdleAfter(480);
    EXPECT_FALSE(box->IsCaretVisible());
    IdleAfter(40);
    EXPECT_TRUE(box->IsCaretVisible());
}

// --- Degenerate skins -----------------------------------------------------------------------------------

// Measures every font with no height at all.
class TextBoxFlatRenderer : public RecordingRenderer {
public:
    // Reports success with zero heights, so the box has to cope with the values and cannot fall
    // back on a failed call.
    KWRESULT GetFontMetrics(const ConstRCPtr<LFont>&, int& height, int& ascent, int& descent) const override
    {
        height = 0;
        ascent = 0;
        descent = 0;
        return 0;
    }
    // The width stays the usual advance, so just the vertical arithmetic is degenerate.
    RectT<float> MeasureText(const WideString& text, const ConstRCPtr<LFont>&) const override
    {
        return {0.0f, 0.0f, static_cast<float>(kAdvance * text.GetLength()), 0.0f};
    }
};

TEST_F(TextBoxTest, AFontWithoutHeightNeitherDividesByZeroNorHangs)
{
    // Held by a pointer that is not freed, as the source installed below fetches the renderer on
    // each call and may be called after this test has ended.
    static const RCPtr<TextBoxFlatRenderer>* const flat = new RCPtr<TextBoxFlatRenderer>(new TextBoxFlatRenderer());
    SetMeasurementRendererSource([] { return RCPtr<LMeasurementRenderer>(flat->Get()); });
    box->SetFont(LFont::GetFont(u"Text Box Flat Test", 3.25f, 0));
    // Confirms the premise: with any other height the loop below would not reach the division by
    // zero.
    ASSERT_EQ(box->GetFont()->GetHeight(), 0);
    box->SetText(u"ab\ncd\nef");
    // Finding a line from y divides by the line height. Besides zero, the values try results that
    // do not fit an integer or are not numbers, whose conversion C++ leaves undefined. Whatever
    // index comes out must lie within the text.
    for (const double y : {-1e9, 0.0, 5.0, 15.0, 19.0, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
        const std::int32_t index = box->GetCharacterIndexAt({12.0, y});
        EXPECT_GE(index, 0) << y;
        EXPECT_LE(index, box->GetTextLength()) << y;
    }
    EXPECT_TRUE(std::isfinite(box->GetCaretRect().x));
    box->SetFocus(true);
    // Painted with the focus, so that the caret is drawn with this font too.
    window.PaintAll();
}

TEST_F(TextBoxTest, ABoxWithOneLookAndNoTextAreaStillEdits)
{
    // With a single look, the looks for focus, prompt and selection used in the other tests do not
    // exist, and there is no text area to place characters in.
    Install({Make({u"Framework.TextBox", u"bare", FixedLayout(10, 10, 100, 20), Looks(1)})});
    auto* bare = Find<LTextBox>(window.root->GetRootControl(), {u"bare"});
    ASSERT_NE(bare, nullptr);
    bare->SetFocus(true);
    for (const char16_t c : std::u16string_view(u"abc"))
        bare->PreviewKey(LKeyParam::Create(KeyCode::FromCharacter(c, 0), true));
    bare->PreviewKey(LKeyParam::Create(KeyCode::FromKeyMessage(0x25, true, false, ModifierFlags::kShift), true));
    EXPECT_EQ(TextBoxText(bare), "abc");
    // The caret stood at 3 after typing, so Shift+Left selects the c.
    EXPECT_EQ(bare->GetSelectionLength(), 1);
    // Each switch makes the box choose a look again, with just the one to choose from.
    bare->SetEnabled(false);
    bare->SetEnabled(true);
    window.PaintAll();
    // Without a text area no exact index is fixed; the point must just give an index that can be
    // used.
    EXPECT_GE(bare->GetCharacterIndexAt({50.0, 5.0}), 0);
}

// --- Text helpers -----------------------------------------------------------------------------------------

TEST(TextBoxHelpers, PrintableAndSpaceUnits)
{
    // The values stand at the edges of the ranges: 0x7F to 0x9F are control characters and 0xA0 is
    // the first printable one after them; 0xFFFD is still printable, while 0xFFFE and 0xFFFF are
    // no characters.
    const std::pair<char16_t, bool> printable[] = {
        {u'a', true},     {u' ', true},      {u'\u00a0', true}, {u'\u20ac', true},  {u'\0', false},
        {u'\t', false},   {u'\x1f', false},  {u'\x7f', false},  {u'\x80', false},   {u'\x9f', false},
        {u'\xd800', false}, {u'\xdfff', false}, {u'\xfffe', false}, {u'\xffff', false}, {u'\xfffd', true},
    };
    for (const auto& [unit, expected] : printable)
        EXPECT_EQ(IsPrintableUnit(unit), expected) << std::hex << int(unit);
    // These six are the blanks of the C locale's isspace. The no-break space is printable and yet
    // no blank here.
    for (const char16_t unit : {u' ', u'\t', u'\n', u'\v', u'\f', u'\r'})
        EXPECT_TRUE(IsSpaceUnit(unit)) << int(unit);
    for (const char16_t unit : {u'a', u'\0', u'\u00a0', u'\x85', u'\x1c'})
        EXPECT_FALSE(IsSpaceUnit(unit)) << int(unit);
}

TEST(TextBoxHelpers, LeadingDecimalReadsNoHexInfinityOrNaN)
{
    // The digits flag tells a text that really says 0 from one without a number, as both give the
    // value 0.
    struct Case {
        const char16_t* text;
        double value;
        bool digits;
    };
    // Reading stops at the first character that does not fit: "0x10" gives 0 and "1.2.3" gives
    // 1.2. An exponent without digits is left out, so "1e" is 1. Too large a value becomes the
    // largest finite double of its sign, too small a one 0.
    const Case cases[] = {
        {u"12.5", 12.5, true},     {u"  -3.25xyz", -3.25, true}, {u"+.5", 0.5, true},   {u"5.", 5.0, true},
        {u"1e3", 1000.0, true},    {u"1e", 1.0, true},           {u"2E-2", 0.02, true}, {u"0x10", 0.0, true},
        {u"inf", 0.0, false},      {u"nan", 0.0, false},         {u"-", 0.0, false},    {u".", 0.0, false},
        {u"", 0.0, false},         {u"1.2.3", 1.2, true},        {u"\t\n7", 7.0, true},
        {u"1e999", std::numeric_limits<double>::max(), true},    {u"-1e999", -std::numeric_limits<double>::max(), true},
        {u"1e-999", 0.0, true},
    };
    for (const Case& c : cases) {
        // Preset to the opposite of what is expected, so the check fails if the function does not
        // write the flag.
        bool digits = !c.digits;
        EXPECT_DOUBLE_EQ(ParseLeadingDecimal(std::u16string_view(c.text), &digits), c.value) << Utf8(WideString(c.text));
        EXPECT_EQ(digits, c.digits) << Utf8(WideString(c.text));
    }
}

} // namespace
