// A number typed into a child's lOrder and not entered, then a press on the
// children table: the press ends the edit, the number moves its child to
// another row, and the editor fills the table again, so that another child
// slides into the row the edited one left. The press acts on the child its
// row showed when it was pressed, whatever row that child shows in now.

#include "KWFramework/SkinEditor/Window/ChildrenTableFixture.h"

#include <algorithm>

using namespace EditorTest;
using namespace std::chrono_literals;

namespace {

class ChildrenTableMovesPress : public ChildrenTableWindows {
protected:
    LPopupMenu* ShownMenu() const
    {
        auto* menu = dynamic_cast<LPopupMenu*>(mPanel->GetChild(u"contextMenu").Get());
        return menu != nullptr && menu->GetLayout() && menu->GetLayout()->visible ? menu : nullptr;
    }
};

// 77 typed into buttonApply's lOrder (row 1) moves it to the end, and
// panelInner slides up into its row; 3 typed into probeChild05's lOrder
// (row 7) moves it to the top, and probeChild04 slides down into its row.
// A left or a right press on the row above, the row below or beside the
// edited cell, in every column, then acts on the child that row showed: a
// left press selects it, and in a number column opens its editor there
// with its number; a right press selects it and opens the menu with its
// corner on that child's row as it now shows, at the press's x, and "Edit
// This Child" opens that child's editor. Only the typed number changes,
// in the description and in the saved file.
TEST_F(ChildrenTableMovesPress, APressActsOnTheChildItsRowShowedWhenTheEditMovesTheEditedChild)
{
    ASSERT_TRUE(OpenEditor());
    LMultiColumnListBox& table = *mTable;
    struct Number {
        const char* what;
        const char* child;
        const char* typed;
        int value;
    };
    const Number numbers[] = {{"down", "buttonApply", "77", 77}, {"up", "probeChild05", "3", 3}};
    enum class Where { Above, Below, Edited };
    const std::pair<Where, const char*> places[] = {
        {Where::Above, "above"}, {Where::Below, "below"}, {Where::Edited, "edited"}};
    const std::pair<std::uint8_t, const char*> buttons[] = {{SDL_BUTTON_LEFT, "left"}, {SDL_BUTTON_RIGHT, "right"}};
    for (const Number& number : numbers) {
        for (const auto& [where, place] : places) {
            for (const auto& [button, side] : buttons) {
                for (std::uint32_t column = 0; column < 5; ++column) {
                    // Beside the edited cell, not on it: the press there is
                    // the editor's own.
                    if (where == Where::Edited && column == kLOrderColumn)
                        continue;
                    const std::string what = std::string(number.what) + "-" + place + "-" + side + "-column" +
                                             std::to_string(column);
                    SCOPED_TRACE(what);
                    StartAgain();
                    TypeUnentered(number.child, kLOrderColumn, number.typed);
                    ASSERT_EQ(TopRow(table), 0u);
                    const std::int32_t edited = Row(number.child);
                    const std::uint32_t pressedRow = static_cast<std::uint32_t>(
                        edited + (where == Where::Above ? -1 : where == Where::Below ? 1 : 0));
                    const std::string name = NameAt(pressedRow);
                    const PointT<int> at = CellPoint(table, column, pressedRow);
                    ASSERT_EQ(NameShownAt(at.y), name);
                    Shoot(what + "-typed");

                    TestSupport::PushMouseButton(Sdl(), at.x, at.y, button, true);
                    TestSupport::PushMouseButton(Sdl(), at.x, at.y, button, false);
                    const bool opensEditor = button == SDL_BUTTON_LEFT && column >= kLOrderColumn;
                    const auto editorOnPressed = [&] {
                        const std::int32_t row = Row(name);
                        const LListBoxItem* cell =
                            row >= 0 ? CellRow(table, column, static_cast<std::uint32_t>(row)) : nullptr;
                        return cell != nullptr && cell->IsEditorShowing();
                    };
                    // The reload is over: the number landed on its child,
                    // the pressed child is selected and shows what the
                    // press opened.
                    EXPECT_TRUE(Until([&] {
                        return LiveOrder(number.child, kLOrderColumn) == number.value && SelectedName() == name &&
                               (button == SDL_BUTTON_RIGHT ? ShownMenu() != nullptr
                                                           : !opensEditor || editorOnPressed());
                    })) << "lOrder " << LiveOrder(number.child, kLOrderColumn) << ", selected " << SelectedName()
                        << ", menu " << (ShownMenu() != nullptr) << ", editor on " << name << " "
                        << editorOnPressed();
                    Shoot(what);

                    Orders want = mOriginal;
                    want[number.child][0] = number.value;
                    EXPECT_EQ(LiveOrders(), want) << "in the description";
                    EXPECT_EQ(SavedOrders(), want) << "in the saved file";

                    if (opensEditor) {
                        const std::int32_t row = Row(name);
                        ASSERT_GE(row, 0);
                        const LNumericUpDown* upDown =
                            NumberEditor(CellRow(table, column, static_cast<std::uint32_t>(row)));
                        ASSERT_NE(upDown, nullptr);
                        EXPECT_EQ(NumberOf(*upDown), LiveOrder(name, column)) << "the editor shows " << name;
                    }
                    if (button != SDL_BUTTON_RIGHT)
                        continue;

                    LPopupMenu* menu = ShownMenu();
                    ASSERT_NE(menu, nullptr);
                    const std::int32_t row = Row(name);
                    ASSERT_GE(row, 0);
                    const LListBoxItem* cell = CellRow(table, column, static_cast<std::uint32_t>(row));
                    ASSERT_NE(cell, nullptr) << name << " shows";
                    const RectT<double> rowRect = TestSupport::ClientRectOf(cell);
                    const RectT<double> menuRect = TestSupport::ClientRectOf(menu);
                    // At the press's x, unless the menu would end past the
                    // window's right edge.
                    const double rightmost =
                        mEditor->GetRootWindow()->GetScreenClientRect().width - std::trunc(menuRect.width);
                    EXPECT_NEAR(menuRect.x, std::max(0.0, std::min<double>(at.x, rightmost)), 1.0)
                        << "the menu opens at the press's x";
                    EXPECT_TRUE(menuRect.y >= rowRect.y && menuRect.y < rowRect.y + rowRect.height)
                        << "the menu's corner at y " << menuRect.y << ", " << name << "'s row "
                        << RectText(rowRect);
                    if (column != kClassColumn) {
                        TestSupport::PushKey(Sdl(), SDLK_ESCAPE);
                        ASSERT_TRUE(Until([&] { return ShownMenu() == nullptr; }));
                        continue;
                    }
                    RCPtr<LMenuListBoxItem> goTo;
                    for (std::uint32_t k = 0; k < menu->GetRowCount() && !goTo; ++k) {
                        const RCPtr<LMenuListBoxItem> entry = menu->GetMenuItemControl(static_cast<std::int32_t>(k));
                        if (entry && entry->GetText() == u"Edit This Child")
                            goTo = entry;
                    }
                    ASSERT_TRUE(goTo) << "the menu offers to edit the child";
                    TestSupport::PushClickOn(*goTo);
                    ASSERT_TRUE(Until([] { return LControlEditDlg::GetOpenEditors().size() == 2u; }, 10s))
                        << "a child's editor opened";
                    const RCPtr<LControlEditDlg> opened = LControlEditDlg::GetOpenEditors().back();
                    EditorAppFixture::Shoot(opened->GetRootWindow(), what + "-child-editor");
                    EXPECT_EQ(Utf8(opened->GetName()).substr(Utf8(opened->GetName()).rfind('|') + 1), name);
                    opened->GetRootWindow()->RequestClose();
                    ASSERT_TRUE(Until([] { return LControlEditDlg::GetOpenEditors().size() == 1u; }, 10s));
                }
            }
        }
    }
}

} // namespace
