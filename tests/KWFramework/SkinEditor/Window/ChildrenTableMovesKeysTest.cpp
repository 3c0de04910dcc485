// The children table of the control editor when a number typed into a
// child's lOrder, not entered, gives the child another row: whatever key,
// step or held button follows acts on that child, and never on the child
// that slides into the row it left. Each case is read back once its
// simulated click, its repeats and the editor's reload are over, in the
// description and in the files a save writes.

#include "KWFramework/SkinEditor/LAppEditDlg.h"
#include "KWFramework/SkinEditor/Window/ChildrenTableFixture.h"

#include <SDL2/SDL.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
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

using Orders = std::map<std::string, std::array<int, 3>>;

std::string OrdersText(const Orders& orders, const Orders& against)
{
    std::string text;
    for (const auto& [name, o] : orders) {
        const auto other = against.find(name);
        if (other != against.end() && other->second == o)
            continue;
        text += " " + name + "=" + std::to_string(o[0]) + "/" + std::to_string(o[1]) + "/" + std::to_string(o[2]);
    }
    return text.empty() ? std::string(" (as expected)") : text;
}

class ChildrenTableMoves : public ChildrenTableWindows {
protected:
    // Whether a number editor of the table still has a step coming: a
    // simulated click in its pressed phase or a held button's repeats.
    bool StepPending() const
    {
        for (std::uint32_t k = kLOrderColumn; k < mTable->GetColumnCount(); ++k)
            if (const RCPtr<LListBox> column = mTable->GetColumn(k); column && NumberStepComing(*column))
                return true;
        return false;
    }

    // Every row shows its child's stored numbers: the editor's reload has
    // reached the table.
    bool TableShowsTheDescription()
    {
        for (std::uint32_t r = 0; r < mTable->GetItemCount(); ++r) {
            const auto orders = LiveOrdersOf(NameAt(r));
            if (!orders)
                return false;
            for (std::uint32_t k = 0; k < 3; ++k)
                if (Utf8(mTable->GetItemText(kLOrderColumn + k, r)) != std::to_string((*orders)[k]))
                    return false;
        }
        return true;
    }

    // The children's numbers in the files a save writes now.
    Orders SavedOrders()
    {
        const SkinFilesSaveReport report = WriteSkinFilesAndSources(factory, factory->GetApplicationDescriptor());
        EXPECT_TRUE(report.Written()) << Utf8(report.reason);
        const auto read = [&](const std::string& relative) {
            std::ifstream in(root->Path(relative), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            return bytes.str();
        };
        nlohmann::json skin;
        const std::string own = "AppSkins/Framework.Panel/Fixture.Main.skn";
        if (std::filesystem::exists(root->Path(own))) {
            skin = nlohmann::json::parse(read(own));
        } else {
            const nlohmann::json description = nlohmann::json::parse(read("AppSkins/Application.dsc"));
            for (const nlohmann::json& entry : description.value("controls", nlohmann::json::array()))
                if (entry.value("class", "") == "Framework.Panel" && entry.value("skin", "") == "Fixture.Main")
                    skin = entry;
        }
        Orders orders;
        if (!skin.is_object())
            return orders;
        for (const nlohmann::json& entry : skin.value("subControls", nlohmann::json::array())) {
            const nlohmann::json layout = entry.value("layout", nlohmann::json::object());
            orders[entry.value("name", "")] = {layout.value("lOrder", INT_MIN), layout.value("tabStop", INT_MIN),
                                               layout.value("zOrder", INT_MIN)};
        }
        return orders;
    }

    // The child whose cell of that column shows its editor; empty when none
    // does, "(several)" when more than one does.
    std::string EditingIn(std::uint32_t columnIndex) const
    {
        std::string editing;
        const RCPtr<LListBox> column = mTable->GetColumn(columnIndex);
        for (std::uint32_t p = 0; p < column->GetRowCount(); ++p) {
            const RCPtr<LListBoxItem> row = column->GetItemControl(static_cast<std::int32_t>(p));
            const std::int32_t item = column->GetItemIndexOfControl(row.Get());
            if (row->IsEditorShowing() && item >= 0)
                editing = editing.empty() ? NameAt(static_cast<std::uint32_t>(item)) : "(several)";
        }
        return editing;
    }

    // Whether the keys go to the table's first column itself.
    bool KeysInFirstColumn() const
    {
        const RCPtr<LControl>& focused = mEditor->GetRootWindow()->GetFocusedControl();
        return focused && focused.Get() == mTable->GetColumn(0).Get();
    }

    // Holds the mouse button down on the button until its steps have moved
    // the child to another row, and a while longer, as a hand would.
    void HoldOn(const LButton& button, const std::string& child)
    {
        const std::int32_t from = Row(child);
        const RectT<double> b = TestSupport::ClientRectOf(&button);
        const int x = static_cast<int>(b.x + b.width / 2);
        const int y = static_cast<int>(b.y + b.height / 2);
        TestSupport::PushMouseButton(Sdl(), x, y, SDL_BUTTON_LEFT, true);
        EXPECT_TRUE(Until([&] { return Row(child) != from; }, 15s)) << child << " moved";
        // Repeats come every 0.1 s while the button is held.
        Pump(600ms);
        TestSupport::PushMouseButton(Sdl(), x, y, SDL_BUTTON_LEFT, false);
    }

    // Holds the Up key in the editor, the keyboard repeating it, until the
    // child has moved to another row, and for a few repeats more.
    void HoldUpKey(const std::string& child)
    {
        const std::int32_t from = Row(child);
        PushKeyEvent(Sdl(), SDLK_UP, true);
        int more = 8;
        for (int i = 0; i < 300 && more > 0; ++i) {
            Pump(50ms);
            PushKeyEvent(Sdl(), SDLK_UP, true, true);
            if (Row(child) != from)
                --more;
        }
        EXPECT_NE(Row(child), from) << child << " moved";
        PushKeyEvent(Sdl(), SDLK_UP, false);
    }
};

// A number typed into the lOrder of buttonApply (row 1, to 77: it goes to
// the end) or of probeChild05 (row 7, to 3: it goes to the top), not
// entered, then a key or a step; a button held on an lOrder and a key held
// in it. Every child's numbers are as the case says, in the description and
// in the saved files; no editor opens but where the case says.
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
        int lOrder;          // the child's lOrder after
        const char* editing; // whose lOrder editor shows after; none when empty
        bool keysInFirstColumn;
    };
    const Case cases[] = {
        // 77 then "+" steps from the typed number.
        {"down-up-key", "buttonApply", "77", Act::Up, 78, "", false},
        {"down-down-key", "buttonApply", "77", Act::Down, 76, "", false},
        {"down-plus-click", "buttonApply", "77", Act::Plus, 78, "", false},
        {"down-minus-click", "buttonApply", "77", Act::Minus, 76, "", false},
        {"down-escape", "buttonApply", "77", Act::Escape, 77, "", true},
        {"down-tab", "buttonApply", "77", Act::Tab, 77, "panelInner", false},
        {"down-shift-tab", "buttonApply", "77", Act::ShiftTab, 77, "labelTitle", false},
        {"down-return", "buttonApply", "77", Act::Return, 77, "", true},
        {"down-keypad-enter", "buttonApply", "77", Act::KeypadEnter, 77, "", true},
        {"up-up-key", "probeChild05", "3", Act::Up, 4, "", false},
        {"up-down-key", "probeChild05", "3", Act::Down, 2, "", false},
        {"up-plus-click", "probeChild05", "3", Act::Plus, 4, "", false},
        {"up-minus-click", "probeChild05", "3", Act::Minus, 2, "", false},
        {"up-escape", "probeChild05", "3", Act::Escape, 3, "", true},
        {"up-tab", "probeChild05", "3", Act::Tab, 3, "probeChild06", false},
        {"up-shift-tab", "probeChild05", "3", Act::ShiftTab, 3, "probeChild04", false},
        {"up-return", "probeChild05", "3", Act::Return, 3, "", true},
        {"up-keypad-enter", "probeChild05", "3", Act::KeypadEnter, 3, "", true},
        // 8 to 9 ties with probeChild03 and keeps the row; 10 moves it.
        {"held-plus", "probeChild02", nullptr, Act::HeldPlus, 10, "", false},
        {"held-minus", "probeChild05", nullptr, Act::HeldMinus, 9, "", false},
        {"held-up-key", "probeChild02", nullptr, Act::HeldUp, 10, "", false},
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
        LNumericUpDown* upDown = NumberEditor(CellRow(table, kLOrderColumn, static_cast<std::uint32_t>(Row(child))));
        ASSERT_NE(upDown, nullptr);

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
            HoldOn(*upDown->GetButtonUp(), child);
            break;
        case Act::HeldMinus:
            HoldOn(*upDown->GetButtonDown(), child);
            break;
        case Act::HeldUp:
            HoldUpKey(child);
            break;
        }
        EXPECT_TRUE(Until([&] { return LiveOrder(child, kLOrderColumn) == c.lOrder; }))
            << child << "'s lOrder " << LiveOrder(child, kLOrderColumn);
        EXPECT_TRUE(Until([&] { return !StepPending() && TableShowsTheDescription(); })) << "the steps and the reload end";
        // What a step left pending would do has been done.
        Pump(100ms);
        ASSERT_TRUE(Until([&] { return !StepPending() && TableShowsTheDescription(); }));
        Shoot(c.what);

        Orders want = mOriginal;
        want[child][0] = c.lOrder;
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
        if (c.editing[0] == '\0' && c.act != Act::HeldUp) {
            EXPECT_EQ(SelectedName(), child);
        }
    }
}

} // namespace
