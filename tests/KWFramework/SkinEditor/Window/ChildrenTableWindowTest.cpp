// The children table of the control editor, with the editor itself as the
// table's owner: every change the table reports makes the editor load its
// description again and hand the table a new copy of it. The editor of
// "mainControl", given 27 more children so that its table of 30 shows part
// of them and scrolls, in its own window on the test's own X server, driven
// with input queued as SDL delivers it. A picture of each state reached is
// kept for a person to look at.

#include "KWFramework/SkinEditor/Window/ChildrenTableFixture.h"

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace EditorTest;
using namespace std::chrono_literals;

namespace {

// A step of labelTitle's zOrder, by its "+" and "-", by the Up and Down keys
// in its editor and by "+" held down, is stored at once, and the editor
// stays open on the row with the keys, ready for the next step.
TEST_F(ChildrenTableWindows, ANumberStepKeepsItsEditorOpen)
{
    ASSERT_TRUE(OpenEditor());
    LMultiColumnListBox& table = *mTable;
    ASSERT_LT(table.GetColumn(0)->GetRowCount(), kAllChildren) << "the table shows part of its rows";
    Shoot("opened");

    enum class Step { PlusClick, MinusClick, UpKey, DownKey, PlusHeld };
    struct Case {
        const char* what;
        Step step;
        int sign;
    };
    const Case cases[] = {
        {"plus-clicks", Step::PlusClick, 1}, {"minus-clicks", Step::MinusClick, -1}, {"up-key", Step::UpKey, 1},
        {"down-key", Step::DownKey, -1},     {"plus-held", Step::PlusHeld, 1},
    };
    const std::string child = "labelTitle";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t row = Row(child);
        ASSERT_GE(row, 0);
        const auto item = static_cast<std::uint32_t>(row);
        ClickCell(table, kZOrderColumn, item);
        ASSERT_TRUE(Until([&] { return CellRow(table, kZOrderColumn, item)->IsEditorShowing(); }))
            << "the editor opened";
        const int start = LiveOrder(child, kZOrderColumn);
        LNumericUpDown* upDown = NumberEditor(CellRow(table, kZOrderColumn, item));
        ASSERT_NE(upDown, nullptr);
        EXPECT_EQ(NumberOf(*upDown), start);
        const RCPtr<LButton> button = c.sign > 0 ? upDown->GetButtonUp() : upDown->GetButtonDown();
        ASSERT_TRUE(button);

        int want = start + 2 * c.sign;
        if (c.step == Step::PlusHeld) {
            const RectT<double> b = TestSupport::ClientRectOf(button.Get());
            const int x = static_cast<int>(b.x + b.width / 2);
            const int y = static_cast<int>(b.y + b.height / 2);
            TestSupport::PushMouseButton(Sdl(), x, y, SDL_BUTTON_LEFT, true);
            const bool twice = Until([&] { return LiveOrder(child, kZOrderColumn) >= start + 2; }, 15s);
            TestSupport::PushMouseButton(Sdl(), x, y, SDL_BUTTON_LEFT, false);
            Pump(150ms);
            EXPECT_TRUE(twice) << "the held + stepped twice; zOrder " << LiveOrder(child, kZOrderColumn);
            want = std::max(want, LiveOrder(child, kZOrderColumn));
        } else {
            const auto step = [&] {
                switch (c.step) {
                case Step::UpKey:
                    TestSupport::PushKey(Sdl(), SDLK_UP);
                    break;
                case Step::DownKey:
                    TestSupport::PushKey(Sdl(), SDLK_DOWN);
                    break;
                default:
                    TestSupport::PushClickOn(*button);
                    break;
                }
            };
            step();
            EXPECT_TRUE(Until([&] { return LiveOrder(child, kZOrderColumn) == start + c.sign; }))
                << "the first step; zOrder " << LiveOrder(child, kZOrderColumn);
            Shoot(std::string(c.what) + "-first-step");
            step();
            EXPECT_TRUE(Until([&] { return LiveOrder(child, kZOrderColumn) == want; }))
                << "the second step; zOrder " << LiveOrder(child, kZOrderColumn);
        }
        Shoot(c.what);

        EXPECT_EQ(LiveOrder(child, kZOrderColumn), want);
        const std::int32_t now = Row(child);
        ASSERT_GE(now, 0);
        EXPECT_EQ(Utf8(table.GetItemText(kZOrderColumn, static_cast<std::uint32_t>(now))), std::to_string(want));
        LListBoxItem* shown = CellRow(table, kZOrderColumn, static_cast<std::uint32_t>(now));
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->IsEditorShowing()) << "the editor stays open";
        EXPECT_TRUE(shown->ContainsFocus()) << "the keys stay in the row";
        if (LNumericUpDown* after = NumberEditor(shown)) {
            EXPECT_EQ(NumberOf(*after), want) << "the editor shows the value";
        }
        // The edit ends for the next case.
        TestSupport::PushKey(Sdl(), SDLK_ESCAPE);
        Until([&] { return !AnyEditorShowing(table); });
    }

    // A number typed and entered is stored on the child, and Return closes
    // the editor.
    const std::int32_t row = Row(child);
    ASSERT_GE(row, 0);
    TypeUnentered(child, kZOrderColumn, "7");
    TestSupport::PushKey(Sdl(), SDLK_RETURN);
    EXPECT_TRUE(Until([&] { return LiveOrder(child, kZOrderColumn) == 7; }))
        << "zOrder " << LiveOrder(child, kZOrderColumn);
    EXPECT_TRUE(Until([&] { return !AnyEditorShowing(table); })) << "Return closed the editor";
    EXPECT_EQ(Utf8(table.GetItemText(kZOrderColumn, static_cast<std::uint32_t>(Row(child)))), "7");
    Shoot("typed-and-entered");
}

// A step of lOrder that gives the child another place among its siblings
// keeps the child in its row, its editor open, until the edit ends: then it
// moves to its place, selected and in view. buttonApply, at the top of the
// view scrolled by a row, goes one row up, out of that view.
TEST_F(ChildrenTableWindows, AStepThatReordersTheChildrenKeepsTheChildSelectedInView)
{
    ASSERT_TRUE(OpenEditor());
    LMultiColumnListBox& table = *mTable;
    const PointT<int> over = OverColumn(table, kNameColumn);
    TestSupport::PushWheelNotch(Sdl(), over.x, over.y, true);
    ASSERT_TRUE(Until([&] { return TopRow(table) == 1; })) << "top row " << TopRow(table);
    ASSERT_EQ(Row("buttonApply"), 1);
    ClickCell(table, kLOrderColumn, 1);
    ASSERT_TRUE(Until([&] { return CellRow(table, kLOrderColumn, 1)->IsEditorShowing(); }));
    Shoot("editing-buttonApply");
    LNumericUpDown* upDown = NumberEditor(CellRow(table, kLOrderColumn, 1));
    ASSERT_NE(upDown, nullptr);
    TestSupport::PushClickOn(*upDown->GetButtonDown());
    ASSERT_TRUE(Until([&] { return LiveOrder("buttonApply", kLOrderColumn) == 4; }));
    ASSERT_TRUE(Until([&] { return Utf8(table.GetItemText(kLOrderColumn, 1)) == "4"; }));
    Shoot("stepped");
    EXPECT_EQ(Row("buttonApply"), 1) << "buttonApply keeps its row while it is edited";
    EXPECT_TRUE(CellRow(table, kLOrderColumn, 1)->IsEditorShowing()) << "the editor stays open";
    EXPECT_EQ(TopRow(table), 1u);

    TestSupport::PushKey(Sdl(), SDLK_RETURN);
    ASSERT_TRUE(Until([&] { return Row("buttonApply") == 0; })) << "buttonApply comes before labelTitle";
    Until([&] { return !AnyEditorShowing(table); });
    Shoot("moved-up");
    EXPECT_FALSE(AnyEditorShowing(table)) << "the edit ended";
    EXPECT_EQ(SelectedName(), "buttonApply");
    EXPECT_TRUE(RowDrawnWhole(table, 0));
    EXPECT_TRUE(ColumnsAgree());
}

// A number typed into buttonApply's lOrder and not entered, then the table
// scrolled: the number lands on buttonApply, the edit's end makes the
// editor load its description again, and still every column, the table and
// its bar show the same rows, so that a click beside a name picks that
// name's child.
TEST_F(ChildrenTableWindows, TheColumnsStayTogetherWhenAScrollEndsAnEdit)
{
    ASSERT_TRUE(OpenEditor());
    LMultiColumnListBox& table = *mTable;
    enum class Move { Wheel, BarArrow, ThumbDrag };
    struct Case {
        const char* what;
        Move move;
        std::uint32_t column;
    };
    const Case cases[] = {
        {"wheel-over-class", Move::Wheel, 0},   {"wheel-over-name", Move::Wheel, 1},
        {"wheel-over-lorder", Move::Wheel, 2},  {"wheel-over-tabstop", Move::Wheel, 3},
        {"wheel-over-zorder", Move::Wheel, 4},  {"bar-arrow", Move::BarArrow, 0},
        {"thumb-drag", Move::ThumbDrag, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartAgain();
        TypeUnentered("buttonApply", kLOrderColumn, "77");
        Shoot(std::string(c.what) + "-typed");

        const RCPtr<LScrollbar>& bar = table.GetVBar();
        ASSERT_TRUE(bar);
        switch (c.move) {
        case Move::Wheel: {
            const PointT<int> over = OverColumn(table, c.column);
            TestSupport::PushWheelNotch(Sdl(), over.x, over.y, true);
            break;
        }
        case Move::BarArrow: {
            const RCPtr<LControl> inc = bar->GetChild(u"inc");
            ASSERT_TRUE(inc);
            TestSupport::PushClickOn(*inc);
            break;
        }
        case Move::ThumbDrag: {
            const RCPtr<LButton>& thumb = bar->GetThumb();
            ASSERT_TRUE(thumb);
            const RectT<double> t = TestSupport::ClientRectOf(thumb.Get());
            const PointT<int> from{static_cast<int>(t.x + t.width / 2), static_cast<int>(t.y + t.height / 2)};
            TestSupport::PushLeftDrag(Sdl(), from, {from.x, from.y + 60});
            break;
        }
        }
        EXPECT_TRUE(Until([&] { return LiveOrder("buttonApply", kLOrderColumn) == 77; }))
            << "the typed number landed on buttonApply; lOrder " << LiveOrder("buttonApply", kLOrderColumn);
        Until([&] { return !AnyEditorShowing(table) && table.GetScrollOffset().y > 0.0; });
        Shoot(c.what);

        EXPECT_GT(table.GetScrollOffset().y, 0.0) << "the table moved";
        EXPECT_TRUE(ColumnsAgree());
        const std::int32_t applied = Row("buttonApply");
        ASSERT_GE(applied, 0);
        EXPECT_EQ(Utf8(table.GetItemText(kLOrderColumn, static_cast<std::uint32_t>(applied))), "77");
        for (const auto& [name, orders] : mOriginal) {
            if (name != "buttonApply") {
                EXPECT_EQ(LiveOrder(name, kLOrderColumn), orders[0]) << name;
            }
        }

        // A click in the class column, beside the second name that shows.
        const RectT<double> names = TestSupport::ClientRectOf(table.GetColumn(kNameColumn).Get());
        const int y = static_cast<int>(names.y + table.GetColumn(0)->GetRowHeight() * 1.5);
        const std::string shownName = NameShownAt(y);
        ASSERT_FALSE(shownName.empty());
        const RectT<double> classes = TestSupport::ClientRectOf(table.GetColumn(kClassColumn).Get());
        TestSupport::PushClick(Sdl(), static_cast<int>(classes.x + 12), y);
        Until([&] { return SelectedName() == shownName; });
        EXPECT_EQ(SelectedName(), shownName) << "the click beside " << shownName;
        Shoot(std::string(c.what) + "-clicked");
    }
}

// A number typed into buttonApply's lOrder and not entered, then a press on
// another child's row, which ends the edit (the editor then loads its
// description again and buttonApply goes to the end of the table): the
// press acts on the child the row showed when it was pressed, in any
// column, with either button; a number editor opened by the press shows
// that child's number and what is entered in it lands on that child.
TEST_F(ChildrenTableWindows, APressActsOnTheChildUnderThePointer)
{
    ASSERT_TRUE(OpenEditor());
    LMultiColumnListBox& table = *mTable;
    struct Case {
        const char* what;
        std::uint32_t column;
        std::uint8_t button;
    };
    const Case cases[] = {
        {"left-class", 0, SDL_BUTTON_LEFT},   {"left-name", 1, SDL_BUTTON_LEFT},
        {"left-lorder", 2, SDL_BUTTON_LEFT},  {"left-tabstop", 3, SDL_BUTTON_LEFT},
        {"left-zorder", 4, SDL_BUTTON_LEFT},  {"right-class", 0, SDL_BUTTON_RIGHT},
        {"right-lorder", 2, SDL_BUTTON_RIGHT},
    };
    // The sixth row that shows, well away from buttonApply's.
    constexpr std::uint32_t kPressed = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartAgain();
        TypeUnentered("buttonApply", kLOrderColumn, "77");
        ASSERT_EQ(TopRow(table), 0u);
        const std::string name = NameAt(kPressed);
        ASSERT_NE(name, "buttonApply");
        const PointT<int> at = CellPoint(table, c.column, kPressed);
        ASSERT_EQ(NameShownAt(at.y), name);

        TestSupport::PushMouseButton(Sdl(), at.x, at.y, c.button, true);
        TestSupport::PushMouseButton(Sdl(), at.x, at.y, c.button, false);
        EXPECT_TRUE(Until([&] { return LiveOrder("buttonApply", kLOrderColumn) == 77; }))
            << "the press ended the edit; lOrder " << LiveOrder("buttonApply", kLOrderColumn);
        Until([&] { return SelectedName() == name; });
        EXPECT_EQ(SelectedName(), name) << "the pressed child is selected";

        if (c.button == SDL_BUTTON_RIGHT) {
            auto* menu = dynamic_cast<LPopupMenu*>(mPanel->GetChild(u"contextMenu").Get());
            ASSERT_TRUE(Until([&] {
                menu = dynamic_cast<LPopupMenu*>(mPanel->GetChild(u"contextMenu").Get());
                return menu != nullptr && menu->GetLayout() && menu->GetLayout()->visible;
            })) << "the context menu opened";
            Shoot(std::string(c.what) + "-menu");
            RCPtr<LMenuListBoxItem> goTo;
            for (std::uint32_t k = 0; k < menu->GetRowCount() && !goTo; ++k) {
                const RCPtr<LMenuListBoxItem> row = menu->GetMenuItemControl(static_cast<std::int32_t>(k));
                if (row && row->GetText() == u"Edit This Child")
                    goTo = row;
            }
            ASSERT_TRUE(goTo) << "the menu offers to edit the child";
            TestSupport::PushClickOn(*goTo);
            ASSERT_TRUE(Until([] { return LControlEditDlg::GetOpenEditors().size() == 2u; }, 10s))
                << "a child's editor opened";
            const RCPtr<LControlEditDlg> opened = LControlEditDlg::GetOpenEditors().back();
            Pump(150ms);
            EditorAppFixture::Shoot(opened->GetRootWindow(), std::string(c.what) + "-child-editor");
            EXPECT_EQ(Utf8(opened->GetName()), "Framework.Panel|Fixture.Main|" + name);
            EXPECT_EQ(Utf8(opened->GetTitle()), "Framework.Panel:Fixture.Main : Framework.Label : " + name);
            opened->GetRootWindow()->RequestClose();
            ASSERT_TRUE(Until([] { return LControlEditDlg::GetOpenEditors().size() == 1u; }, 10s));
            continue;
        }

        Shoot(c.what);
        if (c.column < kLOrderColumn)
            continue;
        // The pressed cell's editor opens on that child, showing its own
        // number.
        EXPECT_TRUE(Until([&] {
            const std::int32_t row = Row(name);
            return row >= 0 && CellRow(table, c.column, static_cast<std::uint32_t>(row)) != nullptr &&
                   CellRow(table, c.column, static_cast<std::uint32_t>(row))->IsEditorShowing();
        })) << "the editor of " << name << " opened";
        std::string editing = "(none)";
        int shownNumber = INT_MIN;
        const RCPtr<LListBox> column = table.GetColumn(c.column);
        for (std::uint32_t p = 0; p < column->GetRowCount(); ++p) {
            const RCPtr<LListBoxItem> row = column->GetItemControl(static_cast<std::int32_t>(p));
            const std::int32_t item = column->GetItemIndexOfControl(row.Get());
            if (row->IsEditorShowing() && item >= 0) {
                editing = NameAt(static_cast<std::uint32_t>(item));
                if (const LNumericUpDown* upDown = NumberEditor(row.Get()))
                    shownNumber = NumberOf(*upDown);
            }
        }
        EXPECT_EQ(editing, name) << "the editor shows on the pressed child's row";
        EXPECT_EQ(shownNumber, LiveOrder(name, c.column)) << "the editor shows the pressed child's number";
        if (c.column != kLOrderColumn)
            continue;

        // 12 typed and entered lands on the pressed child, and on no other.
        PushKeys(Sdl(), SDLK_END);
        PushKeys(Sdl(), SDLK_BACKSPACE, 4);
        TestSupport::PushText(Sdl(), "12");
        TestSupport::PushKey(Sdl(), SDLK_RETURN);
        EXPECT_TRUE(Until([&] { return LiveOrder(name, kLOrderColumn) == 12; }))
            << name << "'s lOrder " << LiveOrder(name, kLOrderColumn);
        // The child moves to its new place among its siblings: Return
        // closed its editor, and no other child's opened in the row it left.
        EXPECT_TRUE(Until([&] { return !AnyEditorShowing(table); })) << "Return closed the editor";
        Shoot(std::string(c.what) + "-entered");
        for (const auto& [other, orders] : mOriginal) {
            if (other != name && other != "buttonApply") {
                EXPECT_EQ(LiveOrder(other, kLOrderColumn), orders[0]) << other << " keeps its lOrder";
            }
        }
    }
}

} // namespace
