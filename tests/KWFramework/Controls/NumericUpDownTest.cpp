// The numeric up-down: commits of typed text, decimals, the range keys read
// as one range, arrow keys and buttons, what the box holds from creation on,
// and up-downs that miss their parts.

#include "StandardControlsTestSupport.h"

#include "KWFramework/Application/LClipboard.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/Controls/LTextBox.h"
#include "Platform/Window/ClipboardText.h"

#include <cmath>

namespace {

using namespace StandardControlsTest;

constexpr std::int32_t kUpDownTestUp = 0x26;
constexpr std::int32_t kUpDownTestDown = 0x28;
constexpr std::int32_t kUpDownTestEnter = 0x0D;

// Twelve looks, each with a text area.
std::vector<RCPtr<LLookDescriptor>> UpDownBoxLooks()
{
    std::vector<RCPtr<LLookDescriptor>> looks;
    for (std::uint32_t i = 0; i < 12; ++i)
        looks.push_back(SolidLook(0xFFF0F0F0u + i, {}, SolidPart(0xFF000000u)));
    return looks;
}

// Bits that can be combined, with kUpDownAll being 1 + 2 + 4. Leaving one out builds an up-down
// without that part.
enum UpDownParts : unsigned { kUpDownText = 1, kUpDownUpButton = 2, kUpDownDownButton = 4, kUpDownAll = 7 };

// An up-down at (10, 10), 100 x 20: its box 80 wide, the arrows 20 x 10 at
// its right end.
RCPtr<LControlDescriptor> UpDownDescriptor(RCPtr<LCreateParamTable> params, unsigned parts = kUpDownAll,
                                           const char16_t* boxClass = u"Framework.TextBox")
{
    // The names textBox, buttonUp and buttonDown stay fixed while the class of the box may vary,
    // so a test can put a control of the wrong class under the right name.
    std::vector<RCPtr<LControlDescriptor>> children;
    if (parts & kUpDownText)
        children.push_back(Make({boxClass, u"textBox", FixedLayout(0, 0, 80, 20), UpDownBoxLooks()}));
    if (parts & kUpDownUpButton)
        children.push_back(Make({u"Framework.Button", u"buttonUp", FixedLayout(80, 0, 20, 10), Looks(14)}));
    if (parts & kUpDownDownButton)
        children.push_back(Make({u"Framework.Button", u"buttonDown", FixedLayout(80, 10, 20, 10), Looks(14)}));
    return Make({u"Framework.NumericUpDown", u"upDown", FixedLayout(10, 10, 100, 20), Looks(1), nullptr,
                 std::move(params), std::move(children)});
}

// An owner that may refuse or rewrite the up-down's commits.
class UpDownOwner : public LNotificationClient {
public:
    bool refuse = false;
    std::vector<std::string> seen;

    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr notification) override
    {
        const std::string id = Utf8(WideString(notification->GetId()));
        auto* params = dynamic_cast<LTextValidationParams*>(notification->GetPayload().Get());
        // Records the text before deciding, so refused commits appear in the list too. A payload
        // of another type is noted as "?".
        seen.push_back(id + ":" + (params ? Utf8(params->text) : std::string("?")));
        // A refusal is written into the payload that the sender shares. It is made only while
        // validating, because the later notification reports a commit that is already done.
        if (params != nullptr && id == "NID_TEXTBOX_VALIDATING" && refuse)
            params->valid = false;
    }
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override
    {
        return LNotificationClient::RemoveRegistration(distributor, id);
    }
};

class NumericUpDownTest : public ControlsFixture {
protected:
    // Runs even when an assertion ends a test early, so the in-memory clipboard does not leak into
    // the next test.
    void TearDown() override { Platform::ClipboardText::UseMemoryForTesting(false); }

    LNumericUpDown* MakeUpDown(RCPtr<LCreateParamTable> params = nullptr, unsigned parts = kUpDownAll,
                               const char16_t* boxClass = u"Framework.TextBox")
    {
        top = Install({UpDownDescriptor(std::move(params), parts, boxClass),
                       Make({u"Framework.Button", u"other", FixedLayout(300, 200, 20, 20), Looks(14)})});
        upDown = Find<LNumericUpDown>(top, {u"upDown"});
        // Null if the up-down has no box or the child of that name is of another class; BoxText
        // and Commit may be used only when it is set.
        box = upDown ? upDown->GetTextBox().Get() : nullptr;
        log = RCPtr<NotificationLog>(new NotificationLog());
        // Listening starts after creation, so notifications sent while the parameters were applied
        // are not counted.
        if (upDown != nullptr)
            log->Listen(RCPtr<LNotificationDistributor>(upDown),
                        {u"NID_VALUE_CHANGE", u"NID_TEXTBOX_VALIDATING", u"NID_TEXTBOX_VALIDATED"});
        return upDown;
    }
    // The control stores its value as a fraction of its range. With a range of -10 to 10, a stored
    // 0.75 is the real value 5.
    double Real() const { return upDown->ValueFromNormalized(upDown->GetValue()); }
    std::string BoxText() const { return Utf8(box->GetText()); }
    // Types the text over the box's own and commits it with Enter.
    void Commit(const char16_t* text)
    {
        // Focusing a focused box would commit its text.
        if (!box->HasFocus())
            box->SetFocus(true);
        // The text is set as a whole and not typed, so it may hold characters the filter would
        // drop, such as "-4" in a range from 0 to 10.
        box->SetTextEx(WideString(text), false);
        Key(kUpDownTestEnter);
    }
    // Sends a character key through the root window, so it passes the box's character filter as
    // real typing does.
    void Type(char16_t character)
    {
        window.root->DispatchKey(LKeyParam::Create(KeyCode::FromCharacter(character, 0), true));
    }

    RCPtr<LControl> top;
    LNumericUpDown* upDown = nullptr;
    LTextBox* box = nullptr;
    RCPtr<NotificationLog> log;
};

// Enter takes the typed text if it is a number, limits it to the range and rounds it to the
// decimal places. Anything else puts the current value back into the box.
TEST_F(NumericUpDownTest, CommittedTextsBecomeTheValueOrShowTheCurrentOne)
{
    struct Case {
        const char* what;
        const char16_t* minimum;
        const char16_t* maximum;
        const char16_t* places;
        double start;
        const char16_t* typed;
        const char* shown;
        double value;
    };
    // Text equal to the value is left as typed, so "03" stays "03" at 3, while 4.26 with one
    // decimal place becomes 4.3 in both box and value. For a start of 2.5, malformed texts such as
    // "5-" or "1.2.3" bring back "2.5".
    const Case cases[] = {
        {"above the maximum", u"0", u"10", u"0", 10, u"15", "10", 10},
        {"above the maximum from inside", u"0", u"10", u"0", 3, u"15", "10", 10},
        {"below the minimum", u"0", u"10", u"0", 3, u"-4", "0", 0},
        {"a new value", u"0", u"10", u"0", 3, u"7", "7", 7},
        {"the same value with a leading zero", u"0", u"10", u"0", 3, u"03", "03", 3},
        {"minus zero", u"-10", u"10", u"0", 0, u"-0", "0", 0},
        {"a negative value", u"-10", u"10", u"0", 0, u"-3", "-3", -3},
        {"a minus sign behind", u"-10", u"10", u"1", 2.5, u"5-", "2.5", 2.5},
        {"a minus sign alone", u"-10", u"10", u"1", 2.5, u"-", "2.5", 2.5},
        {"a point alone", u"-10", u"10", u"1", 2.5, u".", "2.5", 2.5},
        {"two points", u"-10", u"10", u"1", 2.5, u"1.2.3", "2.5", 2.5},
        {"nothing", u"-10", u"10", u"1", 2.5, u"", "2.5", 2.5},
        {"more decimals than shown", u"0", u"10", u"1", 2.5, u"4.26", "4.3", 4.3},
        {"the same value with a trailing zero", u"0", u"10", u"2", 1.5, u"1.50", "1.50", 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(MakeUpDown(Params({{u"DECIMAL_PLACES", c.places},
                                     {u"RANGE_MIN", c.minimum},
                                     {u"RANGE_MAX", c.maximum}})),
                  nullptr);
        ASSERT_NE(box, nullptr);
        upDown->SetScaledValue(c.start);
        ASSERT_NEAR(Real(), c.start, 1e-9);
        // Drops what SetScaledValue reported, so that the counts below belong to the commit alone.
        log->ids.clear();
        Commit(c.typed);
        EXPECT_EQ(BoxText(), c.shown);
        EXPECT_NEAR(Real(), c.value, 1e-9);
        // A change is reported only if the value really moved: 15 typed at 3 gives 10 and one
        // report, 15 typed at 10 gives 10 and none.
        EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), std::fabs(c.value - c.start) > 1e-9 ? 1u : 0u);
        // One commit, one pass: the owner hears it once, whatever the value did.
        EXPECT_EQ(log->Count("NID_TEXTBOX_VALIDATING"), 1u);
        EXPECT_EQ(log->Count("NID_TEXTBOX_VALIDATED"), 1u);
        EXPECT_EQ(Utf8(box->GetLastValidatedText()), c.shown);
        EXPECT_TRUE(box->HasFocus());
    }
}

// Listeners are asked with the text as typed before the value is set. If one refuses, the value,
// the box and the later notifications are left alone.
TEST_F(NumericUpDownTest, AnOwnerSeesTheCommitFirstAndMayRefuseIt)
{
    ASSERT_NE(MakeUpDown(Params({{u"RANGE_MIN", u"0"}, {u"RANGE_MAX", u"10"}})), nullptr);
    upDown->SetScaledValue(3);
    RCPtr<UpDownOwner> owner(new UpDownOwner());
    owner->RegisterWithDistributor(RCPtr<LNotificationDistributor>(upDown), u"NID_TEXTBOX_VALIDATING");
    owner->RegisterWithDistributor(RCPtr<LNotificationDistributor>(upDown), u"NID_TEXTBOX_VALIDATED");
    Commit(u"8");
    EXPECT_EQ(owner->seen, (std::vector<std::string>{"NID_TEXTBOX_VALIDATING:8", "NID_TEXTBOX_VALIDATED:8"}));
    EXPECT_DOUBLE_EQ(Real(), 8.0);

    owner->seen.clear();
    owner->refuse = true;
    log->ids.clear();
    Commit(u"9");
    // The second notification is missing here: a refused commit ends after the question.
    EXPECT_EQ(owner->seen, (std::vector<std::string>{"NID_TEXTBOX_VALIDATING:9"}));
    EXPECT_DOUBLE_EQ(Real(), 8.0) << "a refused text sets nothing";
    EXPECT_EQ(BoxText(), "9") << "and stays as typed";
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 0u);
}

TEST_F(NumericUpDownTest, DecimalPlacesShowAndRoundTheValue)
{
    ASSERT_NE(MakeUpDown(Params({{u"DECIMAL_PLACES", u"2"}, {u"RANGE_MIN", u"0"}, {u"RANGE_MAX", u"10"}})), nullptr);
    EXPECT_EQ(upDown->GetDecimalPlaces(), 2);
    // The point is allowed because there are decimal places; the minus sign is not, because the
    // range starts at 0.
    EXPECT_EQ(Utf8(upDown->GetAllowedCharacters()), "0123456789.");
    upDown->SetScaledValue(1.5);
    EXPECT_EQ(BoxText(), "1.50");
    // A value from outside with more decimals becomes what the box shows.
    upDown->SetScaledValue(1.234);
    EXPECT_EQ(BoxText(), "1.23");
    EXPECT_NEAR(Real(), 1.23, 1e-12);
    // The point can be typed.
    box->SetFocus(true);
    box->SetText(u"");
    Type(u'4');
    Type(u'.');
    Type(u'5');
    // The filter drops this letter, so the four keys leave "4.5", which Enter then writes out as
    // "4.50".
    Type(u'x');
    EXPECT_EQ(BoxText(), "4.5");
    Key(kUpDownTestEnter);
    EXPECT_EQ(BoxText(), "4.50");
    EXPECT_DOUBLE_EQ(Real(), 4.5);
    // Fewer decimals later: the text follows, the filter drops the point.
    upDown->SetDecimalPlaces(0);
    EXPECT_EQ(BoxText(), "4");
    EXPECT_EQ(Utf8(upDown->GetAllowedCharacters()), "0123456789");
    upDown->SetDecimalPlaces(-1);
    EXPECT_EQ(upDown->GetDecimalPlaces(), 0) << "a negative count is ignored";
}

// The bounds and the type are judged together, not key by key. A combination that makes no valid
// range is refused as a whole, and a new control then stays at 0 to 0.
TEST_F(NumericUpDownTest, TheRangeKeysMakeOneRange)
{
    struct Case {
        const char* what;
        std::initializer_list<std::pair<const char16_t*, const char16_t*>> params;
        double minimum;
        double maximum;
        // For 1 to 100 a linear range would give 50.5 here and a logarithmic one gives 10, the
        // square root of 1 times 100.
        double middle; // the real value at 0.5: tells a linear range from a logarithmic one
        const char* allowed;
    };
    const Case cases[] = {
        {"both bounds above 0", {{u"RANGE_MIN", u"5"}, {u"RANGE_MAX", u"20"}}, 5, 20, 12.5, "0123456789"},
        {"below and above 0", {{u"RANGE_MIN", u"-5"}, {u"RANGE_MAX", u"5"}}, -5, 5, 0, "0123456789-"},
        {"logarithmic", {{u"RANGE_MIN", u"1"}, {u"RANGE_MAX", u"100"}, {u"RANGE_TYPE", u"1"}}, 1, 100, 10,
         "0123456789"},
        {"a type of 2 keeps the current type", {{u"RANGE_MAX", u"20"}, {u"RANGE_TYPE", u"2"}}, 0, 20, 10,
         "0123456789"},
        {"the maximum alone", {{u"RANGE_MAX", u"8"}}, 0, 8, 4, "0123456789"},
        {"bounds the wrong way round: refused", {{u"RANGE_MIN", u"20"}, {u"RANGE_MAX", u"5"}}, 0, 0, 0,
         "0123456789"},
        {"logarithmic from 0: refused", {{u"RANGE_MIN", u"0"}, {u"RANGE_MAX", u"10"}, {u"RANGE_TYPE", u"1"}}, 0, 0,
         0, "0123456789"},
        {"logarithmic alone on a new control: refused", {{u"RANGE_TYPE", u"1"}}, 0, 0, 0, "0123456789"},
        {"a negative type: refused", {{u"RANGE_MIN", u"1"}, {u"RANGE_MAX", u"2"}, {u"RANGE_TYPE", u"-1"}}, 0, 0, 0,
         "0123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(MakeUpDown(Params(c.params)), nullptr);
        EXPECT_DOUBLE_EQ(upDown->ValueFromNormalized(0.0), c.minimum);
        EXPECT_DOUBLE_EQ(upDown->ValueFromNormalized(1.0), c.maximum);
        EXPECT_NEAR(upDown->ValueFromNormalized(0.5), c.middle, 1e-9);
        EXPECT_EQ(Utf8(upDown->GetAllowedCharacters()), c.allowed);
    }
    // Applied to a control that has a range, the absent keys keep theirs.
    ASSERT_NE(MakeUpDown(Params({{u"RANGE_MIN", u"5"}, {u"RANGE_MAX", u"20"}})), nullptr);
    // Only the maximum is given, so the minimum stays 5 and the range becomes 5 to 30.
    EXPECT_EQ(LNumericUpDown::ApplyCreateParams(Params({{u"RANGE_MAX", u"30"}, {u"INCREMENT", u"2.5"}}).Get(), upDown),
              0);
    EXPECT_DOUBLE_EQ(upDown->ValueFromNormalized(0.0), 5.0);
    EXPECT_DOUBLE_EQ(upDown->ValueFromNormalized(1.0), 30.0);
    EXPECT_DOUBLE_EQ(upDown->GetIncrement(), 2.5);
    EXPECT_EQ(LNumericUpDown::ApplyCreateParams(nullptr, upDown), E_INVALIDARG);
    // Direct calls report what they refuse and change nothing then.
    EXPECT_EQ(upDown->SetValueRange(3, 2, 0), E_FAIL);
    EXPECT_EQ(upDown->SetValueRange(0, 2, 1), E_INVALIDARG);
    // A direct call refuses type 2, whereas the same number in the parameter table above keeps the
    // current type.
    EXPECT_EQ(upDown->SetValueRange(1, 2, 2), E_INVALIDARG);
    EXPECT_DOUBLE_EQ(upDown->ValueFromNormalized(1.0), 30.0);
    EXPECT_EQ(upDown->SetValueRange(4, 4, 0), 0) << "equal bounds are a range";
}

// Changing the range keeps the stored fraction, so the real value moves: 5 in 0 to 10 is 0.5, and
// 0.5 in -20 to 20 is 0. No change is reported, because the fraction is the same.
TEST_F(NumericUpDownTest, TheRangeKeepsTheNormalisedValueAndUpdatesTheBox)
{
    ASSERT_NE(MakeUpDown(Params({{u"RANGE_MIN", u"0"}, {u"RANGE_MAX", u"10"}})), nullptr);
    upDown->SetScaledValue(5);
    log->ids.clear();
    ASSERT_EQ(upDown->SetValueRange(-20, 20, 0), 0);
    EXPECT_DOUBLE_EQ(Real(), 0.0);
    EXPECT_EQ(BoxText(), "0");
    EXPECT_EQ(Utf8(upDown->GetAllowedCharacters()), "0123456789-");
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 0u);
    Type(u'-');
    EXPECT_EQ(BoxText(), "-0") << "the minus sign now passes the filter";
}

// An arrow key does not step the value itself. It presses the matching button for a short time,
// and the step comes when that press ends.
TEST_F(NumericUpDownTest, AnArrowKeyClicksItsButtonOnceAfterTheShortPress)
{
    ASSERT_NE(MakeUpDown(Params({{u"RANGE_MIN", u"0"}, {u"RANGE_MAX", u"10"}})), nullptr);
    upDown->SetScaledValue(3);
    box->SetFocus(true);
    log->ids.clear();
    Key(kUpDownTestUp);
    EXPECT_TRUE(upDown->GetButtonUp()->IsSimulatingClick());
    // At 100 ms the press is still showing; at 160 ms it has ended and the value goes from 3 to 4.
    IdleAfter(100);
    EXPECT_DOUBLE_EQ(Real(), 3.0) << "not before the press has shown";
    IdleAfter(60);
    EXPECT_DOUBLE_EQ(Real(), 4.0);
    EXPECT_EQ(BoxText(), "4");
    // Two long waits show that the simulated press is over and does not repeat like a held button.
    IdleAfter(1000);
    IdleAfter(1000);
    EXPECT_DOUBLE_EQ(Real(), 4.0) << "one step only";
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u);
    Key(kUpDownTestDown);
    IdleAfter(150);
    IdleAfter(1000);
    EXPECT_DOUBLE_EQ(Real(), 3.0);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 2u);
    EXPECT_TRUE(box->HasFocus()) << "the buttons never take the focus";
    EXPECT_TRUE(upDown->GetButtonUp()->IsNotFocusable(false));
    EXPECT_FALSE(upDown->IsNotFocusable(false));
}

// The first step comes with the press, the next after a longer wait and the following ones faster.
TEST_F(NumericUpDownTest, HoldingAButtonRepeatsAndStopsAtTheBounds)
{
    ASSERT_NE(MakeUpDown(Params({{u"RANGE_MIN", u"0"}, {u"RANGE_MAX", u"10"}, {u"INCREMENT", u"2"}})), nullptr);
    upDown->SetScaledValue(5);
    // The up arrow's centre: (10 + 90, 10 + 5).
    Move({100, 15});
    Press({100, 15});
    EXPECT_DOUBLE_EQ(Real(), 7.0) << "a press steps at once";
    IdleAfter(200);
    EXPECT_DOUBLE_EQ(Real(), 7.0);
    IdleAfter(150);
    EXPECT_DOUBLE_EQ(Real(), 9.0);
    // A full step of 2 from 9 would give 11, so the value stops at 10 and further repeats leave it
    // there.
    IdleAfter(110);
    EXPECT_DOUBLE_EQ(Real(), 10.0);
    IdleAfter(110);
    IdleAfter(110);
    EXPECT_DOUBLE_EQ(Real(), 10.0) << "held at the maximum";
    EXPECT_EQ(BoxText(), "10");
    Release({100, 15});
    // The down arrow's centre: (100, 25).
    Move({100, 25});
    Press({100, 25});
    Release({100, 25});
    EXPECT_DOUBLE_EQ(Real(), 8.0);
}

TEST_F(NumericUpDownTest, TheBoxHoldsTheFilterAndTheInitialValueFromCreation)
{
    // Keeps the test away from the system clipboard; TearDown switches back.
    Platform::ClipboardText::UseMemoryForTesting(true);
    ASSERT_NE(MakeUpDown(Params({{u"INITIAL_VALUE", u"0.75"},
                                 {u"DECIMAL_PLACES", u"1"},
                                 {u"RANGE_MIN", u"-10"},
                                 {u"RANGE_MAX", u"10"}})),
              nullptr);
    ASSERT_NE(box, nullptr);
    // INITIAL_VALUE is a fraction of the range, not a real value: -10 + 0.75 * 20 is 5, shown as
    // "5.0" with one decimal place.
    EXPECT_DOUBLE_EQ(upDown->GetValue(), 0.75);
    EXPECT_DOUBLE_EQ(Real(), 5.0);
    EXPECT_EQ(BoxText(), "5.0");
    EXPECT_EQ(Utf8(box->GetLastValidatedText()), "5.0");
    // Letters never enter, typed or pasted.
    box->SetFocus(true);
    // With the caret at the end and nothing selected, a letter that got through would be appended
    // and seen.
    box->SetCaretPosition(box->GetTextLength(), false);
    for (char16_t c : std::u16string(u"abc"))
        Type(c);
    EXPECT_EQ(BoxText(), "5.0");
    ASSERT_TRUE(Platform::ClipboardText::Set("abc"));
    // Nothing of "abc" passes the filter, so pasting is reported as impossible, and trying it
    // anyway fails and leaves the text alone.
    EXPECT_FALSE(box->CanPerformEdit(EditPaste));
    EXPECT_EQ(box->PerformEdit(EditPaste), E_FAIL);
    Key(kUpDownTestEnter);
    EXPECT_EQ(BoxText(), "5.0");
    EXPECT_DOUBLE_EQ(Real(), 5.0);
    // Pasted text keeps only a number's characters.
    box->SetText(u"");
    ASSERT_TRUE(Platform::ClipboardText::Set("x-2.5y\n"));
    // The filter drops x, y and the line break and keeps the rest in order.
    EXPECT_EQ(box->PerformEdit(EditPaste), 0);
    EXPECT_EQ(BoxText(), "-2.5");
    Key(kUpDownTestEnter);
    EXPECT_DOUBLE_EQ(Real(), -2.5);
}

// The value has to work without the box and the buttons, which are only ways to show and change
// it.
TEST_F(NumericUpDownTest, MissingPartsLeaveAWorkingValue)
{
    struct Case {
        const char* what;
        unsigned parts;
        const char16_t* boxClass;
    };
    const Case cases[] = {
        {"no children", 0, u"Framework.TextBox"},
        {"a box alone", kUpDownText, u"Framework.TextBox"},
        {"buttons alone", kUpDownUpButton | kUpDownDownButton, u"Framework.TextBox"},
        {"a box of another class", kUpDownAll, u"Framework.Label"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(MakeUpDown(Params({{u"INITIAL_VALUE", u"0.5"}, {u"RANGE_MIN", u"0"}, {u"RANGE_MAX", u"10"}}),
                             c.parts, c.boxClass),
                  nullptr);
        // A box is expected only if the part was asked for and has the right class. Index 10 is
        // the first letter after "Framework.", a T for TextBox and an L for Label.
        EXPECT_EQ(upDown->GetTextBox().Get() != nullptr, c.parts & kUpDownText && c.boxClass[10] == u'T');
        EXPECT_DOUBLE_EQ(Real(), 5.0);
        upDown->SetScaledValue(7);
        EXPECT_DOUBLE_EQ(Real(), 7.0);
        // Text set on the up-down itself becomes its value, whether or not there is a box to show
        // it.
        EXPECT_EQ(upDown->SetText(u"2"), 0);
        EXPECT_DOUBLE_EQ(Real(), 2.0);
        upDown->SetDecimalPlaces(1);
        // The fraction for 2 in 0 to 10 is 0.2, so after this the real value would be -3.
        EXPECT_EQ(upDown->SetValueRange(-5, 5, 0), 0);
        // Arrow keys with or without buttons, and idle passes, do nothing harmful.
        upDown->SetFocus(true);
        Key(kUpDownTestUp);
        Key(kUpDownTestDown);
        IdleAfter(200);
        // Whether the arrow keys step the value depends on the buttons being there, so only the
        // limits of the fraction are checked.
        EXPECT_GE(upDown->GetValue(), 0.0);
        EXPECT_LE(upDown->GetValue(), 1.0);
    }
}

} // namespace
