// The entry gallery: text boxes, combo boxes, sliders and the knob in a real
// window on the test's own X server. Characters arrive as the desktop's text
// input events; keys with modifiers and pointer drags come from the X server
// (xdotool); the clipboard is the server's, read and written by xclip.

#include "GalleryHarness.h"

#include "KWFramework/Application/LClipboard.h"
#include "KWFramework/Application/LGlobalHotKeyManager.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LCenteredSlider.h"
#include "KWFramework/Controls/LCheckedComboBox.h"
#include "KWFramework/Controls/LCheckedListBox.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LComboSlider.h"
#include "KWFramework/Controls/LComboView.h"
#include "KWFramework/Controls/LKnob.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LListBoxItem.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/Controls/LSlider.h"
#include "KWFramework/Controls/LTextBox.h"
#include "Platform/Window/ClipboardText.h"
#include "Support/ChildProgram.h"
#include "Support/TorvexTestSupport.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

namespace {

class EntryGalleryWindowTest : public GalleryFixture {
protected:
    static constexpr int kEntryWidth = 640;
    static constexpr int kEntryHeight = 400;

    EntryGalleryWindowTest() : GalleryFixture("entry", u"entry", kEntryWidth, kEntryHeight) {}

    void SetUp() override
    {
        GalleryFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The owner gives the combo slider its range, as an application does.
        auto* comboSlider = Find<LComboSlider>({u"comboSlider"});
        ASSERT_NE(comboSlider, nullptr);
        ASSERT_EQ(comboSlider->SetValueRange(0, 100, 0), 0);
    }

    // Text as the desktop's input method hands it over: one text input
    // event of UTF-8, for the window that has the keyboard.
    void PushText(const char* utf8)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = SdlId(window);
        std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
        SDL_PushEvent(&event);
        Settle();
    }
    // Keys through the X server, modifiers included ("shift+Left").
    void Keys(std::initializer_list<const char*> keys)
    {
        std::vector<std::string> arguments{"key", "--clearmodifiers"};
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        Xdotool(arguments);
    }
    // The window point of a place in a control: fractions of its width and
    // height.
    PointT<int> PointIn(const LControl* control, double fx, double fy)
    {
        const RectT<double> r = ScreenOf(control);
        return {static_cast<int>(std::lround(r.x + r.width * fx)), static_cast<int>(std::lround(r.y + r.height * fy))};
    }
    // The window point of the left edge of a character of a text box, in
    // the middle of its line.
    PointT<int> CharacterPoint(LTextBox* box, std::int32_t index)
    {
        const RectT<float> c = box->GetCharacterRect(index);
        const RectT<double> r = ScreenOf(box);
        const PointT<double> scroll = box->GetScrollOffset();
        return {static_cast<int>(std::lround(r.x + c.x - scroll.x)),
                static_cast<int>(std::lround(r.y + c.y + c.height / 2 - scroll.y))};
    }
    void PointerTo(PointT<int> at) { GalleryFixture::PointerTo(at.x, at.y); }
    // A left drag by the real pointer, through the points, released at
    // the last.
    void Drag(std::initializer_list<PointT<int>> points)
    {
        auto it = points.begin();
        PointerTo(*it);
        Xdotool({"mousedown", "1"});
        for (++it; it != points.end(); ++it)
            PointerTo(*it);
        Xdotool({"mouseup", "1"});
    }
    // A click of the real pointer, which stays where it clicked: the
    // server and the window agree on what is under the pointer, so hover
    // looks in pictures do not depend on when the server's crossing events
    // arrive. (ClickOn pushes the click to SDL alone, for repeated clicks
    // on one spot that must not become a double click.)
    void ClickAt(PointT<int> at)
    {
        PointerTo(at);
        Xdotool({"click", "1"});
    }
    void Click(const LControl* control) { ClickAt(PointIn(control, 0.5, 0.5)); }
    static std::string TextOf(const LControl* control) { return Utf8(control->GetText()); }

    LTextBox* TextBox() { return Find<LTextBox>({u"textBox"}); }
    LNumericUpDown* UpDown() { return Find<LNumericUpDown>({u"upDown"}); }
    LMultiColumnListBox* EditTable() { return Find<LMultiColumnListBox>({u"editTable"}); }

    // The editable table's rows: a setting and its value.
    void FillTable()
    {
        LMultiColumnListBox* table = EditTable();
        ASSERT_NE(table, nullptr);
        const std::pair<const char16_t*, const char16_t*> rows[] = {
            {u"Channel", u"1"}, {u"Velocity", u"100"}, {u"Transpose", u"0"}};
        for (const auto& [name, value] : rows)
            ASSERT_GE(table->InsertRow(table->GetItemCount(), {Text(name), Text(value)}), 0);
        Settle();
    }

    // The edit keys as the application binds them: Ctrl+C, Ctrl+X and
    // Ctrl+V fire hot keys whose commands go to the focused control.
    void BindEditKeys()
    {
        editCommands = RCPtr<Listener>(new Listener());
        editCommands->onNotification = [this](const std::string& id, const RCPtr<LRefCountedObject>&) {
            const RCPtr<LControl> focused = root ? root->GetFocusedControl() : nullptr;
            const RCPtr<LControl> target = focused ? focused->GetEditTarget() : nullptr;
            if (!target || !target->AcceptsTextInput())
                return;
            const EditCommand command = id == "NID_EDIT_COPY_REQ" ? EditCopy
                                        : id == "NID_EDIT_CUT_REQ" ? EditCut
                                                                   : EditPaste;
            if (target->CanPerformEdit(command))
                editResults.push_back(target->PerformEdit(command));
            else
                editResults.push_back(E_FAIL);
        };
        app.hotKeys =
            RCPtr<LGlobalHotKeyManager>(new LGlobalHotKeyManager(RCPtr<LNotificationReceiver>(editCommands.Get())));
        app.hotKeys->GetHotKeyMap().Add(KeyCode::FromString(u"CTRL+VKEY_C"), u"NID_EDIT_COPY_REQ");
        app.hotKeys->GetHotKeyMap().Add(KeyCode::FromString(u"CTRL+VKEY_X"), u"NID_EDIT_CUT_REQ");
        app.hotKeys->GetHotKeyMap().Add(KeyCode::FromString(u"CTRL+VKEY_V"), u"NID_EDIT_PASTE_REQ");
    }
    void TearDown() override
    {
        app.hotKeys = nullptr;
        editCommands = nullptr;
        GalleryFixture::TearDown();
    }

    // The picture of a state already shot, read back from its file.
    std::unique_ptr<Platform::Surface> Picture(const std::string& state)
    {
        return Platform::ReadPngFile((TestSupport::ArtifactFolder(TestName()) + "/" + state + ".png").c_str());
    }
    static std::uint32_t Rgb(const Platform::Surface& picture, int x, int y)
    {
        return picture.Pixels()[static_cast<std::int64_t>(y) * (picture.Stride() / 4) + x] & 0xFFFFFFu;
    }
    // The dark pixels (text, arrows; not faces, frames or the focus ring)
    // of the rectangle from (x0, y0) up to (x1, y1), far edges excluded.
    struct Ink {
        int count = 0;
        int top = std::numeric_limits<int>::max();
    };
    static Ink InkIn(const Platform::Surface& picture, int x0, int y0, int x1, int y1)
    {
        Ink ink;
        for (int y = std::max(0, y0); y < std::min(y1, picture.Height()); ++y) {
            for (int x = std::max(0, x0); x < std::min(x1, picture.Width()); ++x) {
                const std::uint32_t p = Rgb(picture, x, y);
                if (((p >> 16) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3 >= 100)
                    continue;
                ++ink.count;
                ink.top = std::min(ink.top, y);
            }
        }
        return ink;
    }
    // The ink of a drop-down box's text: inside its frame, left of its arrow.
    static Ink TextInkOf(const Platform::Surface& picture, const RectT<double>& box)
    {
        return InkIn(picture, static_cast<int>(box.x) + 2, static_cast<int>(box.y) + 2,
                     static_cast<int>(box.x + box.width) - 20, static_cast<int>(box.y + box.height) - 2);
    }
    // Whether the bottom row of a framed rectangle is its frame all along,
    // the colour of its left edge half-way down.
    static bool BottomFrameIsWhole(const Platform::Surface& picture, const RectT<double>& r)
    {
        const int left = static_cast<int>(r.x);
        const int bottom = static_cast<int>(r.y + r.height) - 1;
        const std::uint32_t frame = Rgb(picture, left, static_cast<int>(r.y + r.height / 2));
        for (int x = left; x < static_cast<int>(r.x + r.width); ++x)
            if (Rgb(picture, x, bottom) != frame)
                return false;
        return true;
    }

    RCPtr<Listener> editCommands;
    std::vector<KWRESULT> editResults;
};

TEST_F(EntryGalleryWindowTest, EveryControlLoadsWithThePromptAndSetValues)
{
    EXPECT_NE(TextBox(), nullptr);
    EXPECT_NE(Find<LTextBox>({u"promptBox"}), nullptr);
    EXPECT_NE(Find<LComboBox>({u"comboBox"}), nullptr);
    EXPECT_NE(Find<LComboBox>({u"bottomCombo"}), nullptr);
    EXPECT_NE(Find<LCheckedComboBox>({u"checkedCombo"}), nullptr);
    EXPECT_NE(Find<LComboView>({u"comboView"}), nullptr);
    EXPECT_NE(Find<LSlider>({u"slider"}), nullptr);
    EXPECT_NE(Find<LCenteredSlider>({u"centeredSlider"}), nullptr);
    EXPECT_NE(Find<LKnob>({u"knob"}), nullptr);
    EXPECT_NE(UpDown(), nullptr);
    EXPECT_NE(Find<LComboSlider>({u"comboSlider"}), nullptr);
    EXPECT_NE(EditTable(), nullptr);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(TextOf(UpDown()->GetTextBox().Get()), "25.0") << "its initial value, with its one decimal";
    ASSERT_EQ(EditTable()->GetColumnCount(), 2u);
    FillTable();
    EXPECT_EQ(Utf8(Find<LTextBox>({u"promptBox"})->GetPromptText()), "Search the firmware");
    EXPECT_DOUBLE_EQ(Find<LCenteredSlider>({u"centeredSlider"})->GetValue(), 0.5) << "its initial value";
    Settle();
    Shoot("1-start");
    // The drop-down boxes of numbers show their value before any change.
    auto* comboView = Find<LComboView>({u"comboView"});
    auto* comboSlider = Find<LComboSlider>({u"comboSlider"});
    EXPECT_EQ(TextOf(comboView), "0");
    EXPECT_EQ(TextOf(comboSlider), "0");
    {
        const std::unique_ptr<Platform::Surface> start = Picture("1-start");
        ASSERT_NE(start, nullptr);
        EXPECT_GT(TextInkOf(*start, ScreenOf(comboView)).count, 10) << "the combo view shows its value";
        EXPECT_GT(TextInkOf(*start, ScreenOf(comboSlider)).count, 10) << "the combo slider shows its value";
    }

    // The owner sets values; the empty, unfocused box shows its prompt.
    Find<LComboBox>({u"comboBox"})->SetSelectedIndex(1);
    Find<LSlider>({u"slider"})->SetValue(0.25);
    Find<LCenteredSlider>({u"centeredSlider"})->SetValue(0.75);
    Find<LKnob>({u"knob"})->SetValue(0.5);
    Find<LComboView>({u"comboView"})->SetValueRange(0, 10, 0);
    Find<LComboView>({u"comboView"})->SetValue(0.37);
    Find<LComboSlider>({u"comboSlider"})->SetValue(0.5);
    UpDown()->SetValue(0.425);
    TextBox()->SetText(u"firmware update");
    Find<LControl>({u"doneButton"})->SetFocus(true);
    Settle();
    EXPECT_EQ(TextOf(Find<LComboView>({u"comboView"})), "4");
    EXPECT_EQ(TextOf(Find<LComboSlider>({u"comboSlider"})), "50");
    EXPECT_EQ(TextOf(UpDown()->GetTextBox().Get()), "42.5");
    Shoot("2-values-and-prompt", "entry-values-and-prompt");
    root->SetRootControl(nullptr);
}

TEST_F(EntryGalleryWindowTest, TypedTextKeepsTheBasicPlaneAndHotKeysFireOutsideTheBox)
{
    RCPtr<NotificationLog> hotKeyLog(new NotificationLog());
    app.hotKeys = RCPtr<LGlobalHotKeyManager>(new LGlobalHotKeyManager(RCPtr<LNotificationReceiver>(hotKeyLog.Get())));
    app.hotKeys->GetHotKeyMap().Add(KeyCode::FromString(u"q"), u"NID_Q_PRESSED");
    LTextBox* box = TextBox();
    Click(box);
    ASSERT_TRUE(box->HasFocus());
    // é and € are one unit each; the face beyond the basic plane (two
    // units) never enters, alone or in the middle of other text.
    PushText("\xC3\xA9");
    PushText("\xE2\x82\xAC");
    PushText("\xF0\x9F\x98\x80");
    PushText("a\xF0\x9F\x98\x80" "b");
    EXPECT_EQ(TextOf(box), "\xC3\xA9\xE2\x82\xAC" "ab");
    EXPECT_EQ(box->GetCaretPosition(), 4);
    // The box takes the hot key's character as text.
    PushText("q");
    EXPECT_EQ(TextOf(box), "\xC3\xA9\xE2\x82\xAC" "abq");
    EXPECT_EQ(hotKeyLog->Count("NID_Q_PRESSED"), 0u);
    Shoot("1-typed");

    // Once the box has lost the focus, the character is the hot key's.
    Click(Find<LControl>({u"doneButton"}));
    ASSERT_FALSE(box->HasFocus());
    EXPECT_EQ(Utf8(box->GetLastValidatedText()), "\xC3\xA9\xE2\x82\xAC" "abq") << "committed on leaving";
    PushText("q");
    EXPECT_EQ(hotKeyLog->Count("NID_Q_PRESSED"), 1u);
    EXPECT_EQ(TextOf(box), "\xC3\xA9\xE2\x82\xAC" "abq");
    Shoot("2-hot-key-outside");
    app.hotKeys = nullptr;
    root->SetRootControl(nullptr);
}

// A text wider than the box scrolls so that the caret stays in view while
// text is typed, the caret moves and text is pasted. The text begins and
// ends with a capital between small letters: a capital shows on the screen
// by ink above the small letters' tops.
TEST_F(EntryGalleryWindowTest, ALongTextKeepsTheCaretInView)
{
    BindEditKeys();
    LTextBox* box = TextBox();
    Click(box);
    ASSERT_TRUE(box->HasFocus());
    PushText("W");
    for (int i = 0; i < 29; ++i)
        PushText("a");
    PushText("M");
    ASSERT_EQ(box->GetTextLength(), 31);
    const RectT<double> r = ScreenOf(box);
    ASSERT_EQ(r.width, 200.0);
    // Where the caret line is drawn, and whether the first or the last
    // capital shows in the left or the right fifth of the box.
    auto caretX = [&] { return box->GetCaretRect().x - box->GetScrollOffset().x; };
    struct Capitals {
        bool left;
        bool right;
    };
    auto capitals = [&](const std::string& state) {
        Shoot(state);
        const std::unique_ptr<Platform::Surface> picture = Picture(state);
        if (picture == nullptr) {
            ADD_FAILURE() << state;
            return Capitals{false, false};
        }
        const int x0 = static_cast<int>(r.x) + 2;
        const int x1 = static_cast<int>(r.x + r.width) - 2;
        const int y0 = static_cast<int>(r.y) + 2;
        const int y1 = static_cast<int>(r.y + r.height) - 2;
        // The small letters' top, read in the middle of the box.
        const int smallTop = InkIn(*picture, x0 + 70, y0, x1 - 70, y1).top;
        return Capitals{InkIn(*picture, x0, y0, x0 + 36, smallTop).count > 0,
                        InkIn(*picture, x1 - 36, y0, x1, smallTop).count > 0};
    };

    EXPECT_GT(box->GetScrollOffset().x, 0.0) << "typed past the right edge";
    EXPECT_LE(caretX(), r.width - 2) << "the caret after the last character typed";
    Capitals shown = capitals("1-typed");
    EXPECT_FALSE(shown.left);
    EXPECT_TRUE(shown.right) << "the last character typed shows";

    Keys({"Home"});
    EXPECT_EQ(box->GetCaretPosition(), 0);
    EXPECT_EQ(box->GetScrollOffset().x, 0.0);
    shown = capitals("2-home");
    EXPECT_TRUE(shown.left);
    EXPECT_FALSE(shown.right);

    Keys({"End"});
    EXPECT_EQ(box->GetCaretPosition(), 31);
    EXPECT_LE(caretX(), r.width - 2);
    EXPECT_GE(caretX(), 0.0);
    shown = capitals("3-end");
    EXPECT_FALSE(shown.left);
    EXPECT_TRUE(shown.right);

    // Back at the start, a paste of a long text leaves the caret after it.
    Keys({"Home"});
    TorvexTest::TempFolder folder;
    std::ofstream(folder.Path("in.txt")) << "aaaaaaaaaaaaaaaaaaaaaaaaaM";
    TestSupport::ChildProgram xclip;
    ASSERT_EQ(xclip.Start({"/usr/bin/xclip", "-selection", "clipboard", "-i", folder.Path("in.txt")}), 0);
    ASSERT_TRUE(TestSupport::WaitUntil([] { return Platform::ClipboardText::Get() == "aaaaaaaaaaaaaaaaaaaaaaaaaM"; },
                                       5s, Pumper()));
    Keys({"ctrl+v"});
    ASSERT_EQ(box->GetTextLength(), 57);
    EXPECT_EQ(box->GetCaretPosition(), 26);
    EXPECT_GT(box->GetScrollOffset().x, 0.0);
    EXPECT_LE(caretX(), r.width - 2);
    EXPECT_GE(caretX(), 0.0);
    shown = capitals("4-pasted");
    EXPECT_FALSE(shown.left) << "the first capital scrolled out";

    // Erasing the pasted text brings the start back into view.
    for (int i = 0; i < 26; ++i)
        Keys({"BackSpace"});
    EXPECT_EQ(box->GetCaretPosition(), 0);
    EXPECT_EQ(box->GetScrollOffset().x, 0.0);
    shown = capitals("5-erased");
    EXPECT_TRUE(shown.left);
    root->SetRootControl(nullptr);
}

TEST_F(EntryGalleryWindowTest, ShiftArrowsAndTheMouseSelect)
{
    LTextBox* box = TextBox();
    box->SetText(u"firmware update");
    Click(box);
    ASSERT_TRUE(box->HasFocus());
    Keys({"End"});
    EXPECT_EQ(box->GetCaretPosition(), 15);
    for (int i = 0; i < 6; ++i)
        Keys({"shift+Left"});
    EXPECT_EQ(box->GetSelectionStart(), 9);
    EXPECT_EQ(box->GetSelectionLength(), 6);
    EXPECT_EQ(box->GetCaretPosition(), 9);
    Shoot("1-shift-left", "entry-text-selection");
    Keys({"shift+Right", "shift+Right"});
    EXPECT_EQ(box->GetSelectionStart(), 11);
    EXPECT_EQ(box->GetSelectionLength(), 4);
    Keys({"Right"});
    EXPECT_EQ(box->GetSelectionLength(), 0);

    // The real pointer drags from before "firmware" to its end.
    const PointT<int> first = CharacterPoint(box, 0);
    Drag({{first.x + 1, first.y}, CharacterPoint(box, 4), CharacterPoint(box, 8)});
    EXPECT_EQ(box->GetSelectionStart(), 0);
    EXPECT_EQ(box->GetSelectionLength(), 8);
    EXPECT_EQ(box->GetCaretPosition(), 8);
    Shoot("2-mouse-selection");
    root->SetRootControl(nullptr);
}

TEST_F(EntryGalleryWindowTest, CopyAndPasteGoThroughTheDesktopClipboard)
{
    BindEditKeys();
    LTextBox* box = TextBox();
    box->SetText(u"firmware update");
    Click(box);
    Keys({"End"});
    for (int i = 0; i < 6; ++i)
        Keys({"shift+Left"});
    ASSERT_EQ(box->GetSelectionLength(), 6);
    Keys({"ctrl+c"});
    EXPECT_EQ(RunTool({"xclip", "-selection", "clipboard", "-target", "UTF8_STRING", "-o"}, Pumper()).output,
              "update");

    // Another program owns the clipboard: a line break and, in a box of
    // digits, the letters are dropped as typing would drop them.
    TorvexTest::TempFolder folder;
    std::ofstream(folder.Path("in.txt")) << "12ab\n34";
    TestSupport::ChildProgram xclip;
    ASSERT_EQ(xclip.Start({"/usr/bin/xclip", "-selection", "clipboard", "-i", folder.Path("in.txt")}), 0);
    ASSERT_TRUE(TestSupport::WaitUntil([] { return Platform::ClipboardText::Get() == "12ab\n34"; }, 5s, Pumper()));
    LTextBox* prompt = Find<LTextBox>({u"promptBox"});
    Click(prompt);
    ASSERT_TRUE(prompt->HasFocus());
    Keys({"ctrl+v"});
    EXPECT_EQ(TextOf(prompt), "12ab34");
    EXPECT_EQ(editResults, (std::vector<KWRESULT>{0, 0}));
    Shoot("1-pasted-single-line");

    // The numeric up-down's box takes digits and the decimal point only.
    const RCPtr<LTextBox> digits = UpDown()->GetTextBox();
    Click(digits.Get());
    ASSERT_TRUE(digits->HasFocus());
    Keys({"ctrl+a"});
    Keys({"ctrl+v"});
    EXPECT_EQ(TextOf(digits.Get()), "1234");
    Shoot("2-pasted-digits");
    Keys({"Return"});
    EXPECT_DOUBLE_EQ(UpDown()->ValueFromNormalized(UpDown()->GetValue()), 100.0) << "committed, held to its range";
    EXPECT_EQ(TextOf(digits.Get()), "100.0");
    // Nothing of the text passes the filter: the paste fails, nothing changes.
    std::ofstream(folder.Path("letters.txt")) << "abc\n";
    TestSupport::ChildProgram letters;
    ASSERT_EQ(letters.Start({"/usr/bin/xclip", "-selection", "clipboard", "-i", folder.Path("letters.txt")}), 0);
    ASSERT_TRUE(TestSupport::WaitUntil([] { return Platform::ClipboardText::Get() == "abc\n"; }, 5s, Pumper()));
    Keys({"ctrl+a"});
    Keys({"ctrl+v"});
    EXPECT_EQ(TextOf(digits.Get()), "100.0");
    EXPECT_EQ(editResults.back(), E_FAIL);
    Keys({"Return"});
    EXPECT_DOUBLE_EQ(UpDown()->ValueFromNormalized(UpDown()->GetValue()), 100.0);
    root->SetRootControl(nullptr);
}

TEST_F(EntryGalleryWindowTest, CombosOpenWhereTheRoomIsAndPickByClickAndByDrag)
{
    auto* combo = Find<LComboBox>({u"comboBox"});
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetItemCount(), 7);
    RCPtr<LListBox> list = combo->GetListBox();
    ASSERT_TRUE(list);
    Click(combo);
    ASSERT_TRUE(combo->IsDroppedDown());
    EXPECT_DOUBLE_EQ(list->GetBounds().y, combo->GetBounds().height) << "below the combo box";
    EXPECT_EQ(std::floor(list->GetBounds().height / 18), 5.0) << "at its maximum: five rows";
    Shoot("1-combo-below", "entry-combo-below");
    EXPECT_EQ(list->GetBounds().height, 5 * 18 + 2) << "five rows inside the frame";
    {
        const std::unique_ptr<Platform::Surface> below = Picture("1-combo-below");
        ASSERT_NE(below, nullptr);
        EXPECT_TRUE(BottomFrameIsWhole(*below, ScreenOf(list.Get()))) << "the open list's frame is closed below";
    }
    // A click on the third item picks it and closes the list.
    const RectT<double> area = ScreenOf(list.Get());
    ClickAt({static_cast<int>(area.x + 40), static_cast<int>(area.y + 1 + 2 * 18 + 9)});
    EXPECT_FALSE(combo->IsDroppedDown());
    EXPECT_EQ(combo->GetSelectedIndex(), 2);
    EXPECT_EQ(TextOf(combo), "Settings");

    // At the bottom edge the list opens upwards; a press on the combo box
    // dragged onto an item and released there picks that item.
    auto* bottom = Find<LComboBox>({u"bottomCombo"});
    RCPtr<LListBox> upList = bottom->GetListBox();
    const PointT<int> press = PointIn(bottom, 0.3, 0.5);
    PointerTo(press);
    Xdotool({"mousedown", "1"});
    ASSERT_TRUE(bottom->IsDroppedDown());
    EXPECT_DOUBLE_EQ(upList->GetBounds().y + upList->GetBounds().height, 0.0) << "above the combo box";
    const RectT<double> up = ScreenOf(upList.Get());
    PointerTo({press.x, static_cast<int>(up.y + 1 + 18 + 9)});
    Shoot("2-combo-above", "entry-combo-above");
    {
        const std::unique_ptr<Platform::Surface> above = Picture("2-combo-above");
        ASSERT_NE(above, nullptr);
        EXPECT_TRUE(BottomFrameIsWhole(*above, ScreenOf(upList.Get()))) << "the open list's frame is closed below";
    }
    Xdotool({"mouseup", "1"});
    EXPECT_FALSE(bottom->IsDroppedDown());
    EXPECT_EQ(bottom->GetSelectedIndex(), 1);
    EXPECT_EQ(TextOf(bottom), "Application");
    Shoot("3-picked");

    // The checked combo box: two items checked by their boxes.
    auto* checked = Find<LCheckedComboBox>({u"checkedCombo"});
    Click(checked);
    ASSERT_TRUE(checked->IsDroppedDown());
    const RCPtr<LCheckedListBox>& checks = checked->GetCheckedListBox();
    ASSERT_TRUE(checks);
    const RectT<double> rows = ScreenOf(checks.Get());
    for (int row : {0, 2})
        ClickAt({static_cast<int>(rows.x + 1 + 4 + 6), static_cast<int>(rows.y + 1 + row * 18 + 9)});
    EXPECT_TRUE(checks->IsItemChecked(0));
    EXPECT_FALSE(checks->IsItemChecked(1));
    EXPECT_TRUE(checks->IsItemChecked(2));
    EXPECT_EQ(checks->GetCheckedCount(), 2);
    EXPECT_DOUBLE_EQ(checked->GetCheckBoxChild()->GetValue(), 0.5) << "some checked";
    Shoot("4-checked-items");

    // A click outside the open list closes it and goes no further; the
    // next one on the combo view drops its view.
    auto* view = Find<LComboView>({u"comboView"});
    Click(view);
    EXPECT_FALSE(checked->IsDroppedDown());
    EXPECT_FALSE(view->IsDroppedDown());
    EXPECT_EQ(checks->GetCheckedCount(), 2);
    EXPECT_GE(checked->GetActiveLookIndex(), 7) << "the looks of a combo box with checked items";
    Shoot("5-checked-closed");
    ClickOn(view);
    EXPECT_TRUE(view->IsDroppedDown());
    Shoot("6-combo-view-open");
    EXPECT_EQ(TextOf(view), "0");
    const std::unique_ptr<Platform::Surface> open = Picture("6-combo-view-open");
    ASSERT_NE(open, nullptr);
    EXPECT_GT(TextInkOf(*open, ScreenOf(view)).count, 10) << "the open combo view shows its value";
    root->SetRootControl(nullptr);
}

TEST_F(EntryGalleryWindowTest, TheNumberEntryFiltersStepsAndCommits)
{
    LNumericUpDown* upDown = UpDown();
    ASSERT_NE(upDown, nullptr);
    const RCPtr<LTextBox> box = upDown->GetTextBox();
    auto real = [&] { return upDown->ValueFromNormalized(upDown->GetValue()); };
    Click(box.Get());
    ASSERT_TRUE(box->HasFocus());
    Keys({"ctrl+a"});
    // Letters never enter; Enter commits the number.
    PushText("7");
    PushText("a");
    PushText("2.5");
    PushText("x");
    EXPECT_EQ(TextOf(box.Get()), "72.5");
    Shoot("1-typed");
    Keys({"Return"});
    EXPECT_DOUBLE_EQ(real(), 72.5);
    // An arrow click steps by the increment, once.
    ClickOn(upDown->GetButtonUp().Get());
    EXPECT_DOUBLE_EQ(real(), 73.0);
    ClickOn(upDown->GetButtonDown().Get());
    ClickOn(upDown->GetButtonDown().Get());
    EXPECT_DOUBLE_EQ(real(), 72.0);
    EXPECT_EQ(TextOf(box.Get()), "72.0");
    Shoot("2-stepped");
    root->SetRootControl(nullptr);
}

TEST_F(EntryGalleryWindowTest, ACellEditIsLeftWithTab)
{
    FillTable();
    LMultiColumnListBox* table = EditTable();
    const RCPtr<LListBox> values = table->GetColumn(1);
    ASSERT_TRUE(values);
    LListBoxItem* first = values->GetItemControl(0).Get();
    LListBoxItem* second = values->GetItemControl(1).Get();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(first->HasEditor());
    RCPtr<NotificationLog> edits(new NotificationLog());
    edits->Listen(RCPtr<LNotificationDistributor>(table), {u"NID_ITEM_EDITED"});

    // A click on the cell shows its editor with the cell's text.
    Click(first);
    ASSERT_TRUE(first->IsEditorShowing());
    auto* editor = dynamic_cast<LTextBox*>(first->GetEditor().Get());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->HasFocus());
    EXPECT_EQ(TextOf(editor), "1");
    Keys({"ctrl+a"});
    PushText("1");
    PushText("0");
    EXPECT_EQ(TextOf(editor), "10");
    Shoot("1-editing");

    // Tab commits the cell and goes on to the next row's editor.
    Keys({"Tab"});
    EXPECT_EQ(Utf8(table->GetItemText(1, 0)), "10");
    EXPECT_EQ(Utf8(table->GetItemText(0, 0)), "Channel");
    EXPECT_GE(edits->Count("NID_ITEM_EDITED"), 1u);
    EXPECT_FALSE(first->IsEditorShowing());
    EXPECT_TRUE(second->IsEditorShowing());
    EXPECT_TRUE(second->GetEditor()->HasFocus());
    Shoot("2-left-with-tab");
    root->SetRootControl(nullptr);
}

TEST_F(EntryGalleryWindowTest, SliderAndKnobDragsFollowTheRealPointer)
{
    // The slider's thumb, dragged by half the track (186 pixels long).
    auto* slider = Find<LSlider>({u"slider"});
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(slider->GetThumb());
    const PointT<int> grip = PointIn(slider->GetThumb().Get(), 0.5, 0.5);
    PointerTo(grip);
    Xdotool({"mousedown", "1"});
    PointerTo({grip.x + 40, grip.y});
    PointerTo({grip.x + 93, grip.y + 5});
    EXPECT_TRUE(slider->IsDragging());
    Shoot("1-slider-dragging");
    Xdotool({"mouseup", "1"});
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.5);

    // The centred slider, from the middle to three quarters.
    auto* centred = Find<LCenteredSlider>({u"centeredSlider"});
    const PointT<int> middle = PointIn(centred->GetThumb().Get(), 0.5, 0.5);
    Drag({middle, {middle.x + 20, middle.y}, {middle.x + 46, middle.y}});
    EXPECT_NEAR(centred->GetValue(), 0.75, 1.0 / 186.0);
    Shoot("2-centred-dragged");

    // The knob turns around its centre: straight above is the middle of
    // its arc, straight right three quarters of the way further.
    auto* knob = Find<LKnob>({u"knob"});
    const PointT<int> centre = PointIn(knob, 0.5, 0.5);
    Drag({{centre.x, centre.y - 10}, {centre.x - 15, centre.y - 15}, {centre.x, centre.y - 20}});
    EXPECT_NEAR(knob->GetValue(), 0.5, 0.03);
    Drag({{centre.x, centre.y - 10}, {centre.x + 20, centre.y}});
    EXPECT_NEAR(knob->GetValue(), 225.0 / 270.0, 0.03);
    Shoot("3-knob-turned");

    // The combo slider opens its panel, moved left to stay inside the
    // window; the panel's slider, dragged by half its track, sets the
    // value, and the end of the drag reports the value once more.
    auto* comboSlider = Find<LComboSlider>({u"comboSlider"});
    RCPtr<NotificationLog> changes(new NotificationLog());
    changes->Listen(RCPtr<LNotificationDistributor>(comboSlider), {u"NID_VALUE_CHANGE"});
    Click(comboSlider);
    ASSERT_TRUE(comboSlider->IsDroppedDown());
    const RectT<double> panel = ScreenOf(comboSlider->GetDropDownPanel().Get());
    EXPECT_EQ(panel.x + panel.width, kEntryWidth);
    const RCPtr<LSlider> panelSlider = comboSlider->GetSlider();
    ASSERT_TRUE(panelSlider);
    ASSERT_TRUE(panelSlider->GetThumb());
    const PointT<int> thumb = PointIn(panelSlider->GetThumb().Get(), 0.5, 0.5);
    PointerTo(thumb);
    Xdotool({"mousedown", "1"});
    PointerTo({thumb.x + 30, thumb.y});
    PointerTo({thumb.x + 93, thumb.y});
    Shoot("4-combo-slider-dragging");
    const std::size_t duringDrag = changes->Count("NID_VALUE_CHANGE");
    EXPECT_GE(duringDrag, 1u);
    Xdotool({"mouseup", "1"});
    EXPECT_EQ(changes->Count("NID_VALUE_CHANGE"), duringDrag + 1) << "the final value once more";
    EXPECT_DOUBLE_EQ(comboSlider->GetValue(), 0.5);
    EXPECT_EQ(TextOf(comboSlider), "50");
    Shoot("5-combo-slider-dragged");
    root->SetRootControl(nullptr);
}

} // namespace
