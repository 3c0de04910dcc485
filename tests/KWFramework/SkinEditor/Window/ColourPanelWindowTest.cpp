// The colorizer panel and its colour selectors in a window of their own on
// the test's own X server, driven with the pointer and the keyboard.

#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LCheckedComboBox.h"
#include "KWFramework/SkinEditor/LColorizerColorSelectorPanel.h"
#include "KWFramework/SkinEditor/LColorizerEditPanel.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/SkinEditor/EditorTestSupport.h"
#include "KWFramework/SkinEditor/Window/EditorWindowFixtures.h"
#include "Support/EditorDriver.h"

#include <memory>

using namespace EditorTest;
using namespace std::chrono_literals;

namespace {

// The fixture's main window, and the colorizer panel opened beside it as
// the editor opens its windows.
class ColourPanelWindow : public EditorAppFixture {
protected:
    static void SetUpTestSuite() { sSuite.StartWithConfigFolders("kwcolourwin"); }

    // Runs the event loop until the script is done or 20 s have passed.
    void RunScript()
    {
        const auto end = std::chrono::steady_clock::now() + 20s;
        script->SetDeadline(end);
        Platform::EventLoop::Run([&] { return !script->Done() && std::chrono::steady_clock::now() < end; });
        EXPECT_TRUE(script->Done()) << "left waiting at: " << script->Waiting();
    }
};

std::uint32_t ColourOf(const LColorizerEditPanel& panel)
{
    RCPtr<LColorizer> colorizer;
    float alphaModifier = 0.0f;
    panel.GetColorizer(colorizer, alphaModifier);
    return colorizer ? colorizer->GetColor().ToARGB() : 0u;
}

TEST_F(ColourPanelWindow, TheColorizerIsSwitchedOnAndItsColourPickedAndTyped)
{
    const RCPtr<LRootWindow> panelRoot = CreateEditorDialog(u"colorizerEditPanel", kFrameSystemMenu);
    ASSERT_TRUE(panelRoot);
    const RCPtr<LColorizerEditPanel> panel(dynamic_cast<LColorizerEditPanel*>(panelRoot->GetRootControl().Get()));
    ASSERT_TRUE(panel);
    panel->SetColorizer(nullptr, 1.0f);
    // Not a dialog: nothing runs a modal loop that would show it.
    panelRoot->GetServices()->ShowWindow(5);
    const RCPtr<LControl> top = panelRoot->GetRootControl();
    auto* enabled = TestSupport::FindControlAs<LButton>(top, u"buttonEnabled");
    auto* selector = TestSupport::FindControlAs<LColorizerColorSelectorPanel>(top, u"colorSelector");
    auto* gradient = TestSupport::FindControlByName(top, u"gradientEditPanel").Get();
    ASSERT_TRUE(enabled && selector && gradient);
    auto* combo = dynamic_cast<LCheckedComboBox*>(selector->GetChild(u"comboBoxColor").Get());
    auto* hex = TestSupport::FindControlAs<LTextBox>(RCPtr<LControl>(selector), u"textBox");
    ASSERT_TRUE(combo && hex);
    const RCPtr<LListBox> list = combo->GetListBox();
    ASSERT_TRUE(list);
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(panel.Get()), {u"NID_VALUE_CHANGE"});
    const std::uint32_t sdl = TestSupport::SdlWindowId(*panelRoot);
    // Grown to its full height (the skin's 74 pixels).
    const auto opened = [selector] { return selector->GetBounds().height >= 74.0; };
    std::int32_t picked = -1;
    std::string pickedName;

    script->Then("the panel shows", [&] {
        Shoot(panelRoot, "1-off");
        // On its box: the rest of a check box is transparent to the pointer.
        TestSupport::PushClickOn(*enabled, PointT<int>{7, 10});
    }, [&] {
        // Shown, with the colour sections closed.
        return OSWindow::FromRootWindow(panelRoot.Get())->GetNative().IsVisible() &&
               selector->GetBounds().height == 0.0 && gradient->GetBounds().height == 0.0;
    });
    script->Then("the colour sections open", [&] {
        Shoot(panelRoot, "2-on");
        // Switched on without a colorizer, the fill type shown is the one
        // that applies: solid.
        auto* fill = TestSupport::FindControlAs<LComboBox>(top, u"comboBoxFillType");
        ASSERT_TRUE(fill);
        EXPECT_EQ(fill->GetSelectedIndex(), 0);
        // The named colours' box shows its drop-down arrow at its right end.
        const RectT<double> box = TestSupport::ClientRectOf(combo);
        const int right = static_cast<int>(box.x + box.width);
        const int boxTop = static_cast<int>(box.y);
        EXPECT_EQ(TestSupport::PixelsDarkerThan(TestSupport::ArtifactFolder(TestName()) + "/2-on.png", 100,
                                                right - 18, boxTop + 2, right - 2,
                                                boxTop + static_cast<int>(box.height) - 2),
                  16);
        TestSupport::PushClickOn(*combo);
    }, [&] { return enabled->IsOn() && opened(); });
    script->Then("the named colours drop down", [&] {
        Shoot(panelRoot, "3-list");
        // The fourth row shown.
        const RectT<double> rows = TestSupport::ClientRectOf(list.Get());
        picked = static_cast<std::int32_t>(list->GetTopItem()) + 3;
        pickedName = Utf8(list->GetItemData(static_cast<std::uint32_t>(picked))->ToString());
        TestSupport::PushClick(sdl, static_cast<int>(rows.x + 40), static_cast<int>(rows.y + 3 * 18 + 9));
    }, [&] {
        return combo->IsDroppedDown() && list->IsShowing(true) && list->GetBounds().height > 0 &&
               panelRoot->GetPendingLayoutCount() == 0;
    });
    script->Then("a colour is picked", [&] {
        Shoot(panelRoot, "4-picked");
        TestSupport::PushClickOn(*hex);
    }, [&] { return !combo->IsDroppedDown() && combo->GetSelectedIndex() == picked; });
    script->Then("the hex box has the focus", [&] {
        for (int i = 0; i < 8; ++i)
            TestSupport::PushKey(sdl, SDLK_BACKSPACE);
        TestSupport::PushKey(sdl, SDLK_END);
        for (int i = 0; i < 8; ++i)
            TestSupport::PushKey(sdl, SDLK_BACKSPACE);
        TestSupport::PushText(sdl, "ff");
        TestSupport::PushText(sdl, "80FF8000");
        TestSupport::PushKey(sdl, SDLK_RETURN);
    }, [&] { return hex->HasFocus(); });
    script->Then("the typed colour is taken", [&] { Shoot(panelRoot, "5-typed"); },
                 [&] { return ColourOf(*panel) == 0x80FF8000u; });
    RunScript();

    EXPECT_TRUE(enabled->IsOn());
    EXPECT_EQ(Utf8(combo->GetText()), "") << "no named colour is half transparent orange";
    EXPECT_EQ(Utf8(hex->GetText()), "80FF8000") << "lower-case letters were refused as typed";
    // Switching on, the pick and the typed colour: one report each.
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 3u);
    EXPECT_FALSE(pickedName.empty());

    // The window goes at the next idle pass.
    panelRoot->EndModal(0);
    const auto end = std::chrono::steady_clock::now() + 10s;
    Platform::EventLoop::Run([end] { return GetRootWindows().size() > 1 && std::chrono::steady_clock::now() < end; });
    EXPECT_EQ(GetRootWindows().size(), 1u);
}

} // namespace
