#pragma once

// The control editor of "mainControl", given 27 more children so that its
// children table of 30 shows part of them and scrolls, in its own window on
// the test's own X server, driven with input queued as SDL delivers it: the
// editor is the table's owner, and every change the table reports makes it
// load its description again and hand the table a new copy of it.

#include "KWFramework/Application/OSWindow.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LComboMenu.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LListBoxItem.h"
#include "KWFramework/Controls/LMainMenu.h"
#include "KWFramework/Controls/LMenuListBoxItem.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/Controls/LPopupMenu.h"
#include "KWFramework/Controls/LScrollbar.h"
#include "KWFramework/Controls/LTabControl.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/SkinEditor/EditorTestSupport.h"
#include "KWFramework/SkinEditor/LAppEditDlg.h"
#include "KWFramework/SkinEditor/LControlEditDlg.h"
#include "KWFramework/SkinEditor/LControlEditStringPropertyPanel.h"
#include "KWFramework/SkinEditor/Window/EditorWindowFixtures.h"
#include "KWFramework/SkinEditor/Window/TableDriver.h"
#include "Support/EditorDriver.h"

#include <SDL2/SDL.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace EditorTest {

using namespace std::chrono_literals;

// The columns of the children table.
constexpr std::uint32_t kClassColumn = 0;
constexpr std::uint32_t kNameColumn = 1;
constexpr std::uint32_t kLOrderColumn = 2;
constexpr std::uint32_t kZOrderColumn = 4;
// mainControl's own three children (labelTitle, buttonApply and
// panelInner, lOrder 4 to 6) and probeChild01 to probeChild27 after them,
// probeChildNN with lOrder 6 + NN: the table shows them in that order.
constexpr int kProbeChildren = 27;
constexpr std::uint32_t kAllChildren = 30;

// Each child's lOrder, tabStop and zOrder, by its name.
using Orders = std::map<std::string, std::array<int, 3>>;

// The children whose numbers differ from the other map's, for a message.
inline std::string OrdersText(const Orders& orders, const Orders& against)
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

// Counts the steps a number editor's button makes while it lives: its
// auto-repeat notifications, one for a click and one for each repeat of
// the button or the key held on it.
class StepCount {
public:
    explicit StepCount(LButton& button) : mCounter(new NotificationCounter())
    {
        EXPECT_NE(mCounter->RegisterWithDistributor(RCPtr<LNotificationDistributor>(&button), u"NID_BUTTON_AUTOREPEAT"),
                  nullptr);
    }
    ~StepCount() { mCounter->UnregisterFromAllDistributors(); }
    StepCount(const StepCount&) = delete;
    StepCount& operator=(const StepCount&) = delete;
    int Steps() const { return mCounter->changes; }

private:
    RCPtr<NotificationCounter> mCounter;
};

class ChildrenTableWindows : public EditorAppFixture {
protected:
    static void SetUpTestSuite() { sSuite.StartWithConfigFolders("kwchildrentable", 1600, 1024); }

    void SetUp() override
    {
        EditorAppFixture::SetUp();
        if (HasFatalFailure())
            return;
        const RCPtr<LControlDescriptor> main = MainControl();
        ASSERT_TRUE(main && main->GetSkin());
        const std::int32_t at = main->GetSkin()->FindSubControl(WideString(u"labelTitle"));
        ASSERT_GE(at, 0);
        const RCPtr<LControlDescriptor> title = main->GetSkin()->GetSubControls()->GetAt(static_cast<std::uint32_t>(at));
        ASSERT_TRUE(title->GetLayout());
        for (int i = 1; i <= kProbeChildren; ++i) {
            const RCPtr<LControlDescriptor> probe = title->Clone(WideString::Format(u"probeChild%02d", i));
            const RCPtr<LLayoutDescriptor> layout = title->GetLayout()->Clone();
            layout->lOrder = 6 + i;
            layout->tabStop = i;
            layout->zOrder = i;
            probe->SetLayoutDescriptor(layout);
            ASSERT_GE(main->AddSubControl(probe), 0) << i;
        }
        mOriginal = LiveOrders();
        ASSERT_EQ(mOriginal.size(), kAllChildren);
    }

    void TearDown() override
    {
        if (app) {
            app->boxes.answers = {7, 7, 7};
            CloseAllControlEditors();
            Pump(150ms);
        }
        mTable = nullptr;
        mPanel = nullptr;
        mEditor = nullptr;
        EditorAppFixture::TearDown();
    }

    RCPtr<LControlDescriptor> MainControl()
    {
        const RCPtr<LApplicationDescriptor>& description = factory->GetApplicationDescriptor();
        return description ? factory->FindTopLevelDescriptor(u"mainControl", description->mAppSkins.GetAt(0).Get())
                           : nullptr;
    }

    // The editor of mainControl in a window that shows part of the
    // children table, its class tab chosen; false when it did not open.
    bool OpenEditor()
    {
        mEditor = LControlEditDlg::OpenForDescriptor(MainControl(), StringArray{WideString(u"Default")});
        if (!mEditor || !mEditor->GetRootWindow())
            return false;
        mEditor->GetRootWindow()->SetWindowRect({40, 40, 900, 720});
        auto* tabs = dynamic_cast<LTabControl*>(mEditor->GetChild(u"tabControl").Get());
        if (tabs == nullptr || tabs->SelectTab(WideString(u"class")) < 0)
            return false;
        mPanel = TestSupport::FindControlAs<LControlEditStringPropertyPanel>(RCPtr<LControl>(mEditor.Get()),
                                                                             u"panelViewChildren");
        mTable = mPanel ? mPanel->GetList().Get() : nullptr;
        Pump(200ms);
        return mTable != nullptr && mTable->GetItemCount() == kAllChildren;
    }

    std::uint32_t Sdl() const { return TestSupport::SdlWindowId(*mEditor->GetRootWindow()); }
    void Shoot(const std::string& state) { EditorAppFixture::Shoot(mEditor->GetRootWindow(), state); }

    // A child's lOrder, tabStop and zOrder in the live description (what
    // the running program and the saver read); none when it has no such
    // child.
    std::optional<std::array<int, 3>> LiveOrdersOf(const std::string& name)
    {
        const RCPtr<LControlDescriptor> main = MainControl();
        const RCPtr<LSkinDescriptor> skin = main ? main->GetSkin() : RCPtr<LSkinDescriptor>();
        const std::int32_t at = skin ? skin->FindSubControl(Wide(name)) : -1;
        if (at < 0)
            return std::nullopt;
        const RCPtr<LLayoutDescriptor>& layout =
            skin->GetSubControls()->GetAt(static_cast<std::uint32_t>(at))->GetLayout();
        if (!layout)
            return std::nullopt;
        return std::array<int, 3>{layout->lOrder, layout->tabStop, layout->zOrder};
    }
    // One of them, by the table's column (2 lOrder, 3 tabStop, 4 zOrder).
    int LiveOrder(const std::string& name, std::uint32_t column)
    {
        const auto orders = LiveOrdersOf(name);
        return orders ? (*orders)[column - kLOrderColumn] : INT_MIN;
    }
    std::map<std::string, std::array<int, 3>> LiveOrders()
    {
        std::map<std::string, std::array<int, 3>> orders;
        const RCPtr<LControlDescriptor> main = MainControl();
        const SubControlList& children = *main->GetSkin()->GetSubControls();
        for (std::uint32_t i = 0; i < children.GetCount(); ++i) {
            const std::string name = Utf8(children.GetAt(i)->GetInstanceName());
            orders[name] = *LiveOrdersOf(name);
        }
        return orders;
    }

    // The children's orders as the test began, the editor's tabs loaded
    // again, the table at its top with its first row selected.
    void StartAgain()
    {
        TestSupport::PushKey(Sdl(), SDLK_ESCAPE);
        Until([&] { return !AnyEditorShowing(*mTable); });
        const RCPtr<LControlDescriptor> main = MainControl();
        for (const auto& [name, orders] : mOriginal)
            main->SetSubControlOrders(Wide(name), orders[0], orders[1], orders[2]);
        ASSERT_EQ(mEditor->LoadDescriptor(MainControl()), 0);
        ASSERT_GE(mTable->SetSelection(0, 0, true), 0);
        mTable->SetScrollOffset({0.0, 0.0});
        ASSERT_TRUE(Until([&] { return TopRow(*mTable) == 0 && mTable->GetScrollOffset().y == 0.0; }));
        ASSERT_EQ(LiveOrders(), mOriginal);
    }

    // The row that shows the child, by its name; -1 when none does.
    std::int32_t Row(const std::string& name) const { return mTable->FindItemByText(Wide(name), kNameColumn, true); }
    std::string NameAt(std::uint32_t row) const { return Utf8(mTable->GetItemText(kNameColumn, row)); }
    std::string SelectedName() const
    {
        const std::int32_t selected = mTable->GetSelectedIndex();
        return selected >= 0 ? NameAt(static_cast<std::uint32_t>(selected)) : std::string("(none)");
    }
    // The name the name column shows at that height of the window; empty
    // when no row of it shows there.
    std::string NameShownAt(int y) const
    {
        const RCPtr<LListBox> names = mTable->GetColumn(kNameColumn);
        for (std::uint32_t p = 0; p < names->GetRowCount(); ++p) {
            const RCPtr<LListBoxItem> row = names->GetItemControl(static_cast<std::int32_t>(p));
            const RectT<double> r = TestSupport::ClientRectOf(row.Get());
            const std::int32_t item = names->GetItemIndexOfControl(row.Get());
            if (item >= 0 && row->IsShowing(true) && y >= r.y && y < r.y + r.height)
                return NameAt(static_cast<std::uint32_t>(item));
        }
        return std::string();
    }

    static LNumericUpDown* NumberEditor(const LListBoxItem* row)
    {
        return row != nullptr ? dynamic_cast<LNumericUpDown*>(row->GetEditor().Get()) : nullptr;
    }
    // The editor's value, as a whole number (its real value comes back from
    // a normalised one a hair off).
    static int NumberOf(const LNumericUpDown& upDown)
    {
        return static_cast<int>(std::lround(upDown.ValueFromNormalized(upDown.GetValue())));
    }

    // Opens the number editor of the child's cell in the column with a
    // click and types the text into it, not entered.
    void TypeUnentered(const std::string& name, std::uint32_t column, const std::string& text)
    {
        const std::int32_t row = Row(name);
        ASSERT_GE(row, 0) << name;
        const auto item = static_cast<std::uint32_t>(row);
        ClickCell(*mTable, column, item);
        ASSERT_TRUE(Until([&] { return CellRow(*mTable, column, item)->IsEditorShowing(); }))
            << "the editor of " << name << " opened";
        LNumericUpDown* upDown = NumberEditor(CellRow(*mTable, column, item));
        ASSERT_NE(upDown, nullptr);
        const std::string before = Utf8(mTable->GetItemText(column, item));
        PushKeys(Sdl(), SDLK_END);
        PushKeys(Sdl(), SDLK_BACKSPACE, 4);
        TestSupport::PushText(Sdl(), text);
        ASSERT_TRUE(Until([&] { return Utf8(upDown->GetTextBox()->GetText()) == text; }));
        ASSERT_EQ(Utf8(mTable->GetItemText(column, item)), before) << "not entered yet";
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

    // The children as the table's rows show them, top first.
    std::vector<std::string> ShownNames() const
    {
        std::vector<std::string> names;
        for (std::uint32_t r = 0; r < mTable->GetItemCount(); ++r)
            names.push_back(NameAt(r));
        return names;
    }
    // The children in the description's order.
    std::vector<std::string> DescriptionNames()
    {
        std::vector<std::string> names;
        const SubControlList& children = *MainControl()->GetSkin()->GetSubControls();
        for (std::uint32_t i = 0; i < children.GetCount(); ++i)
            names.push_back(Utf8(children.GetAt(i)->GetInstanceName()));
        return names;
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

    // Every column, the table itself and its bar show the same top row.
    ::testing::AssertionResult ColumnsAgree() const
    {
        const double offset = mTable->GetScrollOffset().y;
        const double rowHeight = mTable->GetColumn(0)->GetRowHeight();
        const auto top = static_cast<std::uint32_t>(std::lround(offset / rowHeight));
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        bool agree = true;
        std::string told = "the table's offset " + std::to_string(offset) + " (top row " + std::to_string(top) + ")";
        for (std::uint32_t k = 0; k < mTable->GetColumnCount(); ++k) {
            const RCPtr<LListBox> column = mTable->GetColumn(k);
            told += ", column " + std::to_string(k) + " " + std::to_string(column->GetScrollOffset().y) +
                    " (top row " + std::to_string(column->GetTopItem()) + ")";
            agree = agree && column->GetScrollOffset().y == offset && column->GetTopItem() == top;
        }
        const RCPtr<LScrollbar>& bar = mTable->GetVBar();
        const long barRows = bar ? std::lround(bar->ValueFromNormalized(bar->GetValue())) : -1;
        told += ", the bar " + std::to_string(barRows) + " rows";
        agree = agree && barRows == static_cast<long>(top);
        return agree ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << told;
    }

    std::map<std::string, std::array<int, 3>> mOriginal;
    RCPtr<LControlEditDlg> mEditor;
    RCPtr<LControlEditStringPropertyPanel> mPanel;
    LMultiColumnListBox* mTable = nullptr;
};

// The children table's editor beside the application editor, through which
// it saves: what a close or a save leaves is read back in the description
// and in the files that a program started on the skin root reads.
class ChildrenTableWithAppEditor : public ChildrenTableWindows {
protected:
    static constexpr std::int32_t kAnswerYes = 6;
    static constexpr std::int32_t kAnswerNo = 7;

    void TearDown() override
    {
        if (app) {
            app->boxes.answers = {kAnswerNo, kAnswerNo, kAnswerNo, kAnswerNo};
            CloseAllControlEditors();
            if (const RCPtr<LAppEditDlg> open = GetOpenAppEditor())
                open->RequestClose();
            Pump(150ms);
        }
        ChildrenTableWindows::TearDown();
    }

    bool OpenAppEditor()
    {
        if (!GetOpenAppEditor() && !LAppEditDlg::Open())
            return false;
        return Until([] { return GetOpenAppEditor() && GetOpenAppEditor()->GetRootWindow(); }, 10s);
    }

    // The window takes the keyboard focus as the X server gives it (no
    // window manager runs), and has heard so.
    static bool FocusWindow(const RCPtr<LRootWindow>& window)
    {
        TestSupport::RunTool({"xdotool", "windowraise", TestSupport::XWindowId(*window)}, Pumper());
        TestSupport::RunTool({"xdotool", "windowfocus", "--sync", TestSupport::XWindowId(*window)}, Pumper());
        return Until([&] { return window->GetServices() && window->GetServices()->IsActive(); }, 10s);
    }

    // Starts a case afresh: the control editors closed (No to every
    // question), the children's orders as the test began, the application
    // editor open and the children table's editor open in front of it
    // with the keyboard focus.
    void ReopenEditors()
    {
        if (!LControlEditDlg::GetOpenEditors().empty()) {
            app->boxes.answers = {kAnswerNo, kAnswerNo, kAnswerNo};
            CloseAllControlEditors();
            ASSERT_TRUE(Until([] { return LControlEditDlg::GetOpenEditors().empty(); }, 10s));
        }
        const RCPtr<LControlDescriptor> main = MainControl();
        for (const auto& [name, orders] : mOriginal)
            main->SetSubControlOrders(Wide(name), orders[0], orders[1], orders[2]);
        ASSERT_EQ(LiveOrders(), mOriginal);
        ASSERT_TRUE(OpenAppEditor());
        ASSERT_TRUE(OpenEditor());
        ASSERT_TRUE(FocusWindow(mEditor->GetRootWindow()));
        app->boxes.shown.clear();
        app->boxes.answers.clear();
    }

    // What read gives of the description (and its mainControl) that a
    // program started on the skin root reads.
    template <class Result>
    Result ReadSaved(const std::function<Result(const LApplicationDescriptor&, const LControlDescriptor&)>& read)
    {
        const RCPtr<LControlFactory> fresh = LControlFactory::Create(u"SavedReadBack");
        RegisterStandardClasses(fresh);
        EXPECT_EQ(fresh->LoadApplicationDescriptor(SkinUtils::GetSkinFolder(), 9), S_OK);
        const RCPtr<LApplicationDescriptor>& description = fresh->GetApplicationDescriptor();
        const RCPtr<LControlDescriptor> main =
            description ? fresh->FindTopLevelDescriptor(u"mainControl", description->mAppSkins.GetAt(0).Get())
                        : nullptr;
        EXPECT_TRUE(main) << "the saved description holds mainControl";
        return main ? read(*description, *main) : Result();
    }

    // Every child's orders as a program started on the skin root reads them
    // from what was saved last (SavedOrders saves first).
    Orders OrdersOnDisk()
    {
        return ReadSaved<Orders>([](const LApplicationDescriptor&, const LControlDescriptor& main) {
            Orders orders;
            if (!main.GetSkin() || !main.GetSkin()->GetSubControls())
                return orders;
            const SubControlList& children = *main.GetSkin()->GetSubControls();
            for (std::uint32_t i = 0; i < children.GetCount(); ++i) {
                const RCPtr<LControlDescriptor>& child = children.GetAt(i);
                if (child && child->GetLayout())
                    orders[Utf8(child->GetInstanceName())] = {child->GetLayout()->lOrder,
                                                              child->GetLayout()->tabStop,
                                                              child->GetLayout()->zOrder};
            }
            return orders;
        });
    }

    // The row of the menu that shows that text; null when none does.
    static RCPtr<LMenuListBoxItem> MenuRow(LPopupMenu& menu, const std::string& text)
    {
        for (std::uint32_t k = 0; k < menu.GetRowCount(); ++k) {
            const RCPtr<LMenuListBoxItem> row = menu.GetMenuItemControl(static_cast<std::int32_t>(k));
            if (row && Utf8(row->GetText()) == text)
                return row;
        }
        return nullptr;
    }

    // The menu at that place of the dialog's menu bar, dropped down by a
    // click; null when it did not drop down.
    static LPopupMenu* DropMenu(const LControl& dialog, std::uint32_t index)
    {
        auto* bar = TestSupport::FindControlAs<LMainMenu>(RCPtr<LControl>(const_cast<LControl*>(&dialog)), u"mainMenu");
        EXPECT_NE(bar, nullptr);
        const RCPtr<LComboMenu> menu = bar ? bar->GetMenuAt(index) : nullptr;
        if (!menu)
            return nullptr;
        TestSupport::PushClickOn(*menu);
        EXPECT_TRUE(Until([&] { return menu->IsDroppedDown(); }, 10s)) << "the menu did not drop down";
        return menu->IsDroppedDown() ? dynamic_cast<LPopupMenu*>(menu->GetChild(u"popupMenu").Get()) : nullptr;
    }

    // Clicks the entry of that text in the dialog's File menu.
    static void ChooseFromFileMenu(const LControl& dialog, const std::string& entry)
    {
        LPopupMenu* popup = DropMenu(dialog, 0);
        ASSERT_NE(popup, nullptr);
        const RCPtr<LMenuListBoxItem> row = MenuRow(*popup, entry);
        ASSERT_TRUE(row) << entry;
        TestSupport::PushClickOn(*row);
    }
};

} // namespace EditorTest
