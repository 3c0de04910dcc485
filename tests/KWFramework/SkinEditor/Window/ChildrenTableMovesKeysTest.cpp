// The children table of the control editor when a number typed into a
// child's lOrder, not entered, would give the child another row: whatever
// step follows, by a key, a click or a held button or key, goes to that
// child, whose row holds still while its editor is open; the keys that end
// the edit put the child in its place and act on it, never on the child
// that slides into the row it left. Each case is read back once its
// simulated click, its repeats and the editor's reload are over, in the
// description and in the files a save writes.

#include "KWFramework/SkinEditor/Window/ChildrenTableFixture.h"

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <string>

using namespace EditorTest;
using namespace std::chrono_literals;

namespace {

// A key pressed, or held and repeated by the keyboard, or let go.
void PushKeyEvent(std::uint32_t sdlWindow, SDL_Keycode key, bool down, bool repeat = false)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = sdlWindow;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&event);
}

class ChildrenTableMoves : public ChildrenTableWindows {
protected:
    // Holds the mouse button down on the button until it has stepped the
    // child past a few of its neighbours, as a hand would.
    void HoldOn(const LButton& button, const StepCount& steps)
    {
        const RectT<double> b = TestSupport::ClientRectOf(&button);
        const int x = static_cast<int>(b.x + b.width / 2);
        const int y = static_cast<int>(b.y + b.height / 2);
        TestSupport::PushMouseButton(Sdl(), x, y, SDL_BUTTON_LEFT, true);
        EXPECT_TRUE(Until([&] { return steps.Steps() >= kHeldSteps; }, 15s)) << steps.Steps() << " steps";
        TestSupport::PushMouseButton(Sdl(), x, y, SDL_BUTTON_LEFT, false);
    }

    // Holds the Up key in the editor, the keyboard repeating it, until it
    // has stepped the child past a few of its neighbours.
    void HoldUpKey(const StepCount& steps)
    {
        PushKeyEvent(Sdl(), SDLK_UP, true);
        for (int i = 0; i < 300 && steps.Steps() < kHeldSteps; ++i) {
            Pump(50ms);
            PushKeyEvent(Sdl(), SDLK_UP, true, true);
        }
        EXPECT_GE(steps.Steps(), kHeldSteps);
        PushKeyEvent(Sdl(), SDLK_UP, false);
    }

    static constexpr int kHeldSteps = 5;
};

// A number typed into the lOrder of buttonApply (row 1, to 77: its place
// is the end) or of probeChild05 (row 7, to 3: its place is the top), not
// entered, then a key or a step; a button held on an lOrder and a key held
// in it, past the child's neighbours; Tab and Shift+Tab from a cell
// without a typed number. A step keeps the editor open on the child, every
// row where it stood; a key that ends the edit puts the rows in the
// description's order. Tab selects the child whose cell it opens, and
// Remove... names that child. Every child's numbers are as the case says,
// in the description and in the saved files; no editor opens but where the
// case says.
TEST_F(ChildrenTableMoves, InputAfterANumberThatMovesItsChildActsOnThatChild)
{
    ASSERT_TRUE(OpenEditor());
    LMultiColumnListBox& table = *mTable;
    enum class Act { Up, Down, Plus, Minus, Escape, Tab, ShiftTab, Return, KeypadEnter, HeldPlus, HeldMinus, HeldUp };
    struct Case {
        const char* what;
        const char* child;
        const char* typed; // nothing typed when null
        Act act;
        // The child's lOrder after; for a held act, before, and then it
        // takes each step made (perStep).
        int lOrder;
        int perStep;
        const char* editing; // whose lOrder editor shows after; none when empty
        bool keysInFirstColumn;
    };
    const Case cases[] = {
        // 77 then "+" steps from the typed number.
        {"down-up-key", "buttonApply", "77", Act::Up, 78, 0, "buttonApply", false},
        {"down-down-key", "buttonApply", "77", Act::Down, 76, 0, "buttonApply", false},
        {"down-plus-click", "buttonApply", "77", Act::Plus, 78, 0, "buttonApply", false},
        {"down-minus-click", "buttonApply", "77", Act::Minus, 76, 0, "buttonApply", false},
        {"down-escape", "buttonApply", "77", Act::Escape, 77, 0, "", true},
        {"down-tab", "buttonApply", "77", Act::Tab, 77, 0, "panelInner", false},
        {"down-shift-tab", "buttonApply", "77", Act::ShiftTab, 77, 0, "labelTitle", false},
        {"down-return", "buttonApply", "77", Act::Return, 77, 0, "", true},
        {"down-keypad-enter", "buttonApply", "77", Act::KeypadEnter, 77, 0, "", true},
        {"up-up-key", "probeChild05", "3", Act::Up, 4, 0, "probeChild05", false},
        {"up-down-key", "probeChild05", "3", Act::Down, 2, 0, "probeChild05", false},
        {"up-plus-click", "probeChild05", "3", Act::Plus, 4, 0, "probeChild05", false},
        {"up-minus-click", "probeChild05", "3", Act::Minus, 2, 0, "probeChild05", false},
        {"up-escape", "probeChild05", "3", Act::Escape, 3, 0, "", true},
        {"up-tab", "probeChild05", "3", Act::Tab, 3, 0, "probeChild06", false},
        {"up-shift-tab", "probeChild05", "3", Act::ShiftTab, 3, 0, "probeChild04", false},
        {"up-return", "probeChild05", "3", Act::Return, 3, 0, "", true},
        {"up-keypad-enter", "probeChild05", "3", Act::KeypadEnter, 3, 0, "", true},
        // From 8 up past probeChild03 (9), probeChild04 (10) and on; from
        // 11 down past probeChild04 (10), probeChild03 (9) and on.
        {"held-plus", "probeChild02", nullptr, Act::HeldPlus, 8, 1, "probeChild02", false},
        {"held-minus", "probeChild05", nullptr, Act::HeldMinus, 11, -1, "probeChild05", false},
        {"held-up-key", "probeChild02", nullptr, Act::HeldUp, 8, 1, "probeChild02", false},
        // Nothing typed: the key goes on to the next child's cell.
        {"tab", "probeChild02", nullptr, Act::Tab, 8, 0, "probeChild03", false},
        {"shift-tab", "probeChild03", nullptr, Act::ShiftTab, 9, 0, "probeChild02", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartAgain();
        const std::string child = c.child;
        if (c.typed != nullptr) {
            TypeUnentered(child, kLOrderColumn, c.typed);
        } else {
            const std::int32_t row = Row(child);
            ASSERT_GE(row, 0);
            ClickCell(table, kLOrderColumn, static_cast<std::uint32_t>(row));
            ASSERT_TRUE(Until([&] { return CellRow(table, kLOrderColumn, static_cast<std::uint32_t>(row))->IsEditorShowing(); }));
        }
        Shoot(std::string(c.what) + "-before");
        const std::vector<std::string> rowsBefore = ShownNames();
        LNumericUpDown* upDown = NumberEditor(CellRow(table, kLOrderColumn, static_cast<std::uint32_t>(Row(child))));
        ASSERT_NE(upDown, nullptr);
        const StepCount upSteps(*upDown->GetButtonUp());
        const StepCount downSteps(*upDown->GetButtonDown());

        switch (c.act) {
        case Act::Up:
            TestSupport::PushKey(Sdl(), SDLK_UP);
            break;
        case Act::Down:
            TestSupport::PushKey(Sdl(), SDLK_DOWN);
            break;
        case Act::Plus:
            TestSupport::PushClickOn(*upDown->GetButtonUp());
            break;
        case Act::Minus:
            TestSupport::PushClickOn(*upDown->GetButtonDown());
            break;
        case Act::Escape:
            TestSupport::PushKey(Sdl(), SDLK_ESCAPE);
            break;
        case Act::Tab:
            TestSupport::PushKey(Sdl(), SDLK_TAB);
            break;
        case Act::ShiftTab:
            TestSupport::PushKey(Sdl(), SDLK_TAB, KMOD_LSHIFT);
            break;
        case Act::Return:
            TestSupport::PushKey(Sdl(), SDLK_RETURN);
            break;
        case Act::KeypadEnter:
            TestSupport::PushKey(Sdl(), SDLK_KP_ENTER);
            break;
        case Act::HeldPlus:
            HoldOn(*upDown->GetButtonUp(), upSteps);
            break;
        case Act::HeldMinus:
            HoldOn(*upDown->GetButtonDown(), downSteps);
            break;
        case Act::HeldUp:
            HoldUpKey(upSteps);
            break;
        }
        EXPECT_TRUE(Until([&] { return !StepPending() && TableShowsTheDescription(); })) << "the steps and the reload end";
        // What a step left pending would do has been done.
        Pump(100ms);
        ASSERT_TRUE(Until([&] { return !StepPending() && TableShowsTheDescription(); }));
        Shoot(c.what);

        const int lOrder = c.lOrder + c.perStep * (c.perStep > 0 ? upSteps.Steps() : downSteps.Steps());
        EXPECT_EQ(LiveOrder(child, kLOrderColumn), lOrder) << "every step made went to " << child;
        Orders want = mOriginal;
        want[child][0] = lOrder;
        const Orders live = LiveOrders();
        EXPECT_TRUE(live == want) << "stored:" << OrdersText(live, want);
        const Orders saved = SavedOrders();
        EXPECT_TRUE(saved == want) << "saved:" << OrdersText(saved, want);
        EXPECT_EQ(EditingIn(kLOrderColumn), c.editing);
        for (std::uint32_t k = 0; k < table.GetColumnCount(); ++k) {
            if (k != kLOrderColumn) {
                EXPECT_EQ(EditingIn(k), "") << "column " << k;
            }
        }
        if (c.editing == child) {
            EXPECT_TRUE(ShownNames() == rowsBefore) << "the rows hold still while " << child << " is edited";
        } else {
            EXPECT_TRUE(ShownNames() == DescriptionNames()) << "the edit's end put the rows in order";
        }
        if (!std::string(c.editing).empty()) {
            const std::int32_t row = Row(c.editing);
            ASSERT_GE(row, 0);
            LListBoxItem* shown = CellRow(table, kLOrderColumn, static_cast<std::uint32_t>(row));
            EXPECT_TRUE(shown != nullptr && shown->ContainsFocus()) << "the keys go to " << c.editing << "'s editor";
            if (const LNumericUpDown* editor = NumberEditor(shown)) {
                EXPECT_EQ(NumberOf(*editor), LiveOrder(c.editing, kLOrderColumn));
            }
        }
        if (c.keysInFirstColumn) {
            EXPECT_TRUE(KeysInFirstColumn()) << "the keys stay in the table's first column";
        }
        if (c.act != Act::Tab && c.act != Act::ShiftTab) {
            EXPECT_EQ(SelectedName(), child);
            continue;
        }
        // Tab selects the child whose cell it opened, and Remove... asks
        // about that child.
        EXPECT_EQ(SelectedName(), c.editing) << "the edited child is the selected one";
        auto* remove = dynamic_cast<LButton*>(mPanel->GetChild(u"buttonRemoveChild").Get());
        ASSERT_NE(remove, nullptr);
        app->boxes.shown.clear();
        app->boxes.answers = {7};
        TestSupport::PushClickOn(*remove);
        ASSERT_TRUE(Until([&] { return !app->boxes.shown.empty(); })) << "Remove... asks";
        EXPECT_EQ(app->boxes.shown.front().text, std::string("Are you sure you want to remove Control: ") + c.editing);
        EXPECT_EQ(LiveOrders().count(c.editing), 1u) << "No keeps the child";
        Shoot(std::string(c.what) + "-removal-asked");
    }
}

} // namespace
