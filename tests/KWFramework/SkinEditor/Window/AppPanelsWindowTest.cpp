// The application editor's skins and children panels as the editor skin
// draws them, in a real window on the test's own X server, with real
// (SDL-queued) clicks: a row chosen with the left button, the children's
// context menu opened with the right one. A picture of each state is kept
// for a person to look at.

#include "KWFramework/Application/OSWindow.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/SkinEditor/LAddEditAppSkinDlg.h"
#include "KWFramework/SkinEditor/LAppChildrenPanel.h"
#include "KWFramework/SkinEditor/LAppSkinsPanel.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LListBoxItem.h"
#include "KWFramework/Controls/LMenuListBoxItem.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Controls/LPopupMenu.h"
#include "KWFramework/SkinEditor/EditorTestSupport.h"
#include "KWFramework/SkinEditor/Window/EditorWindowFixtures.h"
#include "KWFramework/Controls/StandardControlsTestSupport.h"
#include "KWFramework/ControlBase/LLook.h"
#include "Platform/Graphics/Surface.h"
#include "Platform/Window/EventLoop.h"
#include "Support/GuiTestSupport.h"

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

namespace {

using namespace StandardControlsTest;
using namespace std::chrono_literals;

class AppPanelsWindowTest : public EditorTest::PanelWindowFixture<> {
protected:
    AppPanelsWindowTest() : PanelWindowFixture(u"AppPanelsWindowTest", u"Application panels", {60, 50, 808, 262}) {}

    // The two panels side by side, each in a holder of its size.
    void TopChildren(std::vector<RCPtr<LControlDescriptor>>& holders) override
    {
        holders = {
            Holder(u"holderSkins", u"panelSkins", {8, 8, 344, 246}),
            Holder(u"holderChildren", u"panelAppChildren", {360, 8, 440, 184}),
        };
    }

    // The middle of a shown row of the table, in the window's client
    // coordinates.
    PointT<int> RowPoint(const LMultiColumnListBox& list, std::uint32_t row)
    {
        const RCPtr<LListBox> column = list.GetColumn(0);
        const std::int32_t position = column->GetItemControlIndex(row);
        EXPECT_GE(position, 0) << "row " << row << " is not shown";
        const RCPtr<LListBoxItem> item = column->GetItemControl(position);
        if (!item)
            return {0, 0};
        const RectT<double> r = ClientRect(item.Get());
        return {static_cast<int>(r.x + 20), static_cast<int>(r.y + r.height / 2)};
    }
    // A press and release of a mouse button at the point, as SDL reports
    // them, then time for the window to take them.
    void PushButton(PointT<int> at, std::uint8_t button)
    {
        const std::uint32_t id = SDL_GetWindowID(window->GetNative().GetSdlWindow());
        SDL_Event move{};
        move.type = SDL_MOUSEMOTION;
        move.motion.windowID = id;
        move.motion.x = at.x;
        move.motion.y = at.y;
        SDL_PushEvent(&move);
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event event{};
            event.type = type;
            event.button.windowID = id;
            event.button.button = button;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = at.x;
            event.button.y = at.y;
            SDL_PushEvent(&event);
        }
        Settle();
    }
};

TEST_F(AppPanelsWindowTest, TheSkinsAndTheControlsAreListedAndAnswerTheMouse)
{
    auto* skins = Panel<LAppSkinsPanel>(u"panelSkins");
    auto* children = Panel<LAppChildrenPanel>(u"panelAppChildren");
    ASSERT_TRUE(skins && children);
    const RCPtr<LApplicationDescriptor> description = factory->GetApplicationDescriptor();
    ASSERT_EQ(skins->SetApplicationDescriptor(description), S_OK);
    ASSERT_EQ(children->SetAppSkin(description->mAppSkins.GetAt(0)), S_OK);
    Settle();
    ASSERT_EQ(skins->GetList()->GetItemCount(), 3u);
    EXPECT_EQ(skins->GetSelectedIndex(), 0);
    auto* edit = dynamic_cast<LButton*>(skins->GetChild(u"buttonEditSkin").Get());
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->IsEnabled(true)) << "the current skin is not edited";
    Shoot("loaded");

    // The second skin, chosen with the left button.
    RCPtr<EditorTest::NotificationCounter> chosen(new EditorTest::NotificationCounter());
    chosen->RegisterWithDistributor(RCPtr<LNotificationDistributor>(skins), u"NID_SELECTION_CHANGE");
    PushButton(RowPoint(*skins->GetList(), 1), SDL_BUTTON_LEFT);
    EXPECT_EQ(skins->GetSelectedIndex(), 1);
    EXPECT_EQ(chosen->changes, 1);
    EXPECT_TRUE(edit->IsEnabled(true));
    Shoot("second-skin-chosen");

    // The children's context menu, opened on the third row.
    PushButton(RowPoint(*children->GetList(), 2), SDL_BUTTON_RIGHT);
    EXPECT_EQ(children->GetList()->GetSelectedIndex(), 2);
    auto* menu = dynamic_cast<LPopupMenu*>(children->GetChild(u"contextMenu").Get());
    ASSERT_NE(menu, nullptr) << "the context menu opened";
    ASSERT_TRUE(menu->GetLayout());
    EXPECT_TRUE(menu->GetLayout()->visible);
    Shoot("context-menu");
    // Each row's text shows whole, after its check mark: the ink right of
    // the check mark (the row's frame lines aside) is as wide as the text.
    const std::unique_ptr<Platform::Surface> picture = Platform::ReadPngFile(
        (TestSupport::ArtifactFolder(TestSupport::SuiteAndTestName()) + "/context-menu.png").c_str());
    ASSERT_NE(picture, nullptr);
    int rows = 0;
    for (std::uint32_t k = 0; k < menu->GetRowCount(); ++k) {
        const RCPtr<LMenuListBoxItem> row = menu->GetMenuItemControl(static_cast<std::int32_t>(k));
        if (!row || row->GetText().IsEmpty())
            continue;
        SCOPED_TRACE(Utf8(row->GetText()));
        const RectT<double> r = ClientRect(row.Get());
        const RCPtr<LButton> box = row->GetCheckBox();
        const double boxRight = box ? ClientRect(box.Get()).x + ClientRect(box.Get()).width : r.x;
        const RCPtr<LLook>& look = row->GetLook(row->GetActiveLookIndex());
        ASSERT_TRUE(look && look->GetTextLayout());
        const int width = look->GetTextLayout()->GetBoundingRect().x;
        int left = picture->Width();
        int right = -1;
        for (int y = static_cast<int>(r.y) + 1; y < static_cast<int>(r.y + r.height) - 1; ++y) {
            for (int x = static_cast<int>(boxRight); x < static_cast<int>(r.x + r.width); ++x) {
                const std::uint32_t p = picture->Pixels()[static_cast<std::int64_t>(y) * (picture->Stride() / 4) + x];
                if ((((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3 < 100) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        // The laid-out width holds the glyphs' side bearings: a few pixels
        // more than their ink. A check mark over the first letters hides
        // two of them.
        EXPECT_GE(right - left + 1, width - 8) << "the text shows whole, from " << left - r.x;
        ++rows;
    }
    EXPECT_GT(rows, 0);
    chosen->UnregisterFromDistributor(RCPtr<LNotificationDistributor>(skins), u"NID_SELECTION_CHANGE");
}

} // namespace

namespace {

// The add/edit dialog of an app skin, drawn in a holder of the window.
class AppSkinDialogWindowTest : public EditorTest::PanelWindowFixture<> {
protected:
    AppSkinDialogWindowTest() : PanelWindowFixture(u"AppSkinDialogWindowTest", u"App skin dialog", {60, 50, 396, 166}) {}

    void TopChildren(std::vector<RCPtr<LControlDescriptor>>& holders) override
    {
        holders = {Holder(u"holderDialog", u"dialogAddEditSkin", {8, 8, 380, 150})};
    }
};

TEST_F(AppSkinDialogWindowTest, AnEditedSkinShowsItsNameAndItsSuffixes)
{
    auto* dialog = Panel<LAddEditAppSkinDlg>(u"dialogAddEditSkin");
    ASSERT_NE(dialog, nullptr);
    Array<AppSkinName> names;
    names.Add(AppSkinName(WideString(u"Default")));
    names.Add(AppSkinName(WideString(u"Default"), StringArray{WideString(u"Large"), WideString(u"Dark")}));
    ASSERT_EQ(dialog->SetSkinNames(names, 1), S_OK);
    Settle();
    AppSkinName read;
    ASSERT_EQ(dialog->GetSkinName(read), S_OK);
    EXPECT_EQ(Utf8(read.ToString()), "Default--Large_Dark");
    Shoot("edit-mode");
}

} // namespace
