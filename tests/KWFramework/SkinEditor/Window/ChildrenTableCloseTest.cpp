// A number typed into a cell of the control editor's children table and
// not entered, then the editor left: closed as the application editor
// closes it, closed by the window manager, or left for another control's
// editor through its navigation menu or the table's "Edit This Child". The
// number lands on its own child before anything else happens: the closing
// question counts it, Yes saves it with the other edits, No drops it with
// them, and the other control's editor opens on the description that holds
// it. The application editor is open, as saving goes through it.

#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/Controls/LComboMenu.h"
#include "KWFramework/Controls/LMainMenu.h"
#include "KWFramework/SkinEditor/LAppEditDlg.h"
#include "KWFramework/SkinEditor/Window/ChildrenTableFixture.h"
#include "KWFramework/Notification/LNotificationClient.h"

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace EditorTest;
using namespace std::chrono_literals;

namespace {

// Refuses every text its number editor is asked to take, as an owner that
// checks what is typed may.
class TextRefuser : public LNotificationClient {
public:
    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr notification) override
    {
        const RCPtr<LRefCountedObject> payload = notification ? notification->GetPayload() : nullptr;
        if (auto* params = dynamic_cast<LTextValidationParams*>(payload.Get()))
            params->valid = false;
    }
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override
    {
        return LNotificationClient::RemoveRegistration(distributor, id);
    }
};

class ChildrenTableLeaving : public ChildrenTableWithAppEditor {
protected:
    void TearDown() override
    {
        if (mRefuser)
            mRefuser->UnregisterFromAllDistributors();
        mRefuser = nullptr;
        ChildrenTableWithAppEditor::TearDown();
    }

    // The "Navigate" menu of the editor, dropped down by a click.
    LPopupMenu* DropNavigateMenu() { return DropMenu(*mEditor, 1); }

    RCPtr<TextRefuser> mRefuser;
};

// The ways out of the editor, each read back once its reload is over.
TEST_F(ChildrenTableLeaving, ATypedNumberLandsOnItsChildBeforeTheEditorIsLeft)
{
    enum class Way { AppEditorClose, WindowClose, GoToParent, GoToChild, EditThisChild };
    struct Case {
        const char* what;
        Way way;
        // An entered edit of labelTitle's zOrder (7) before the number.
        bool otherEdit;
        // The answer to the closing question; 0 when none is asked.
        std::int32_t answer;
        // The number editor's owner refuses the typed text.
        bool refused;
    };
    const Case cases[] = {
        {"app-editor-close-yes", Way::AppEditorClose, false, kAnswerYes, false},
        {"app-editor-close-no", Way::AppEditorClose, false, kAnswerNo, false},
        {"window-close-yes", Way::WindowClose, false, kAnswerYes, false},
        {"window-close-no", Way::WindowClose, false, kAnswerNo, false},
        {"window-close-other-edit-yes", Way::WindowClose, true, kAnswerYes, false},
        {"window-close-other-edit-no", Way::WindowClose, true, kAnswerNo, false},
        {"app-editor-close-other-edit-yes", Way::AppEditorClose, true, kAnswerYes, false},
        {"window-close-refused-other-edit-yes", Way::WindowClose, true, kAnswerYes, true},
        {"window-close-refused", Way::WindowClose, false, 0, true},
        {"go-to-parent", Way::GoToParent, false, 0, false},
        {"go-to-child", Way::GoToChild, false, 0, false},
        {"edit-this-child", Way::EditThisChild, false, 0, false},
        {"edit-this-child-refused", Way::EditThisChild, false, 0, true},
    };
    // The child the number is typed into: with another edit, the one the
    // question was seen with.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string child = c.otherEdit ? "probeChild02" : "buttonApply";
        // The description as the test began, in a new editor.
        ReopenEditors();
        if (HasFatalFailure())
            return;
        ASSERT_FALSE(mEditor->HasUnsavedEdits());
        ASSERT_FALSE(LControlEditDlg::HasPendingEdits());
        const Orders savedBefore = OrdersOnDisk();

        Orders expected = mOriginal;
        if (c.otherEdit) {
            TypeUnentered("labelTitle", kZOrderColumn, "7");
            TestSupport::PushKey(Sdl(), SDLK_RETURN);
            ASSERT_TRUE(Until([&] { return LiveOrder("labelTitle", kZOrderColumn) == 7; }));
            ASSERT_TRUE(Until([&] { return !AnyEditorShowing(*mTable); }));
            expected["labelTitle"][2] = 7;
        }
        TypeUnentered(child, kLOrderColumn, "77");
        if (c.refused) {
            const std::int32_t row = Row(child);
            ASSERT_GE(row, 0);
            LNumericUpDown* upDown = NumberEditor(CellRow(*mTable, kLOrderColumn, static_cast<std::uint32_t>(row)));
            ASSERT_NE(upDown, nullptr);
            mRefuser = RCPtr<TextRefuser>(new TextRefuser());
            ASSERT_NE(mRefuser->RegisterWithDistributor(RCPtr<LNotificationDistributor>(upDown),
                                                        u"NID_TEXTBOX_VALIDATING"),
                      nullptr);
        } else {
            expected[child][0] = 77;
        }
        Shoot(std::string(c.what) + "-typed");

        const RCPtr<LControlEditDlg> editor = mEditor;
        bool saved = false;
        switch (c.way) {
        case Way::AppEditorClose:
        case Way::WindowClose: {
            // Any question of the application editor after it is answered No.
            app->boxes.answers = {c.answer != 0 ? c.answer : kAnswerNo, kAnswerNo};
            const RCPtr<LRootWindow> closed =
                c.way == Way::WindowClose ? editor->GetRootWindow() : GetOpenAppEditor()->GetRootWindow();
            ASSERT_TRUE(TestSupport::SendDeleteWindow(closed->GetServices()->GetWindowHandle()));
            ASSERT_TRUE(Until([] { return LControlEditDlg::GetOpenEditors().empty(); }, 10s))
                << "the editor closed";
            Pump(150ms);
            if (c.answer == 0) {
                EXPECT_TRUE(app->boxes.shown.empty()) << "nothing to ask about: " << app->boxes.shown[0].text;
            } else {
                EXPECT_FALSE(app->boxes.shown.empty()) << "no question was asked";
                if (!app->boxes.shown.empty()) {
                    EXPECT_EQ(app->boxes.shown[0].caption, "Save Changes ");
                    EXPECT_NE(app->boxes.shown[0].text.find("ROOT|Default|mainControl"), std::string::npos)
                        << app->boxes.shown[0].text;
                }
            }
            saved = c.answer == kAnswerYes;
            if (c.answer == kAnswerNo)
                expected = mOriginal;
            mEditor = nullptr;
            mPanel = nullptr;
            mTable = nullptr;
            break;
        }
        case Way::GoToParent:
        case Way::GoToChild: {
            LPopupMenu* popup = DropNavigateMenu();
            ASSERT_NE(popup, nullptr);
            Shoot(std::string(c.what) + "-menu");
            if (c.way == Way::GoToParent) {
                const RCPtr<LMenuListBoxItem> parent = MenuRow(*popup, "Go to Parent");
                ASSERT_TRUE(parent);
                TestSupport::PushClickOn(*parent);
                ASSERT_TRUE(Until([&] { return !popup->GetLayout()->visible; }, 10s)) << "the menu closed";
                break;
            }
            const RCPtr<LMenuListBoxItem> children = MenuRow(*popup, "Go to Child");
            ASSERT_TRUE(children);
            TestSupport::PushClickOn(*children);
            ASSERT_TRUE(Until([&] { return popup->GetSubMenu() && popup->GetSubMenu()->GetRowCount() > 0; }, 10s))
                << "the children's sub-menu opened";
            Shoot(std::string(c.what) + "-sub-menu");
            const RCPtr<LMenuListBoxItem> target = MenuRow(*popup->GetSubMenu(), child);
            ASSERT_TRUE(target);
            TestSupport::PushClickOn(*target);
            break;
        }
        case Way::EditThisChild: {
            // A right press on the child's class, beside the number.
            const std::int32_t row = Row(child);
            ASSERT_GE(row, 0);
            const PointT<int> at = CellPoint(*mTable, kClassColumn, static_cast<std::uint32_t>(row));
            TestSupport::PushMouseButton(Sdl(), at.x, at.y, SDL_BUTTON_RIGHT, true);
            TestSupport::PushMouseButton(Sdl(), at.x, at.y, SDL_BUTTON_RIGHT, false);
            LPopupMenu* menu = nullptr;
            ASSERT_TRUE(Until([&] {
                menu = dynamic_cast<LPopupMenu*>(mPanel->GetChild(u"contextMenu").Get());
                return menu != nullptr && menu->GetLayout() && menu->GetLayout()->visible;
            })) << "the context menu opened";
            Shoot(std::string(c.what) + "-menu");
            const RCPtr<LMenuListBoxItem> edit = MenuRow(*menu, "Edit This Child");
            ASSERT_TRUE(edit);
            TestSupport::PushClickOn(*edit);
            break;
        }
        }

        if (c.way == Way::GoToChild || c.way == Way::EditThisChild) {
            ASSERT_TRUE(Until([] { return LControlEditDlg::GetOpenEditors().size() == 2u; }, 10s))
                << "the child's editor opened";
            const RCPtr<LControlEditDlg> opened = LControlEditDlg::GetOpenEditors().back();
            Pump(150ms);
            EditorAppFixture::Shoot(opened->GetRootWindow(), std::string(c.what) + "-child-editor");
            EXPECT_EQ(Utf8(opened->GetName()), "Framework.Panel|Fixture.Main|" + child);
            const RCPtr<LControlDescriptor>& shown = opened->GetWorkingDescriptor();
            ASSERT_TRUE(shown && shown->GetLayout());
            EXPECT_EQ(shown->GetLayout()->lOrder, expected[child][0]) << "the child's editor opened on its number";
            EXPECT_FALSE(AnyEditorShowing(*mTable)) << "the cell's edit ended first";
            opened->GetRootWindow()->RequestClose();
            ASSERT_TRUE(Until([] { return LControlEditDlg::GetOpenEditors().size() == 1u; }, 10s));
        }
        if (c.way == Way::GoToParent || c.way == Way::GoToChild || c.way == Way::EditThisChild) {
            // Left in the description at once; the save of the File menu
            // then writes it.
            EXPECT_EQ(LiveOrders(), expected) << "before the save";
            Until([&] { return !AnyEditorShowing(*mTable); });
            mEditor->GetRootWindow()->GetServices()->BringWindowToTop();
            ChooseFromFileMenu(*mEditor, "Save Skin Files");
            ASSERT_TRUE(Until([&] { return !mEditor->HasUnsavedEdits(); }, 10s)) << "the save was announced";
            saved = true;
        }
        Pump(150ms);
        if (mEditor)
            Shoot(std::string(c.what) + "-after");

        EXPECT_EQ(LiveOrders(), expected) << "in the description";
        EXPECT_EQ(OrdersOnDisk(), saved ? expected : savedBefore) << "in the saved file";
        if (mRefuser)
            mRefuser->UnregisterFromAllDistributors();
        mRefuser = nullptr;
    }
}

} // namespace
