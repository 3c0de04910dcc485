/*
 * Builds a menu bar from descriptors made in code, shows it in a real window and drives it with
 * xdotool: press a title, drag onto an item, release. MenuBar() describes the tree through Make(),
 * the fixture's factory turns it into controls, and a NotificationLog on the root window records
 * the chosen item's id. Input is handled while events are pumped, but queued notifications come
 * out only in idle passes, so the test has to do both, in that order.
 */
#include "KWFramework/Application/LMenuActivationParam.h"
#include "KWFramework/Application/OSWindow.h"
#include "KWFramework/Application/StandardControlClassTable.h"
#include "KWFramework/Controls/LComboMenu.h"
#include "KWFramework/Controls/LMainMenu.h"
#include "KWFramework/Controls/LPopupMenu.h"
#include "Platform/Window/EventLoop.h"
#include "Support/ControlTestSupport.h"
#include "Support/EditorDriver.h"
#include "Support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ControlTestSupport;
using namespace std::chrono_literals;
using TestSupport::RunTool;
using TestSupport::Screenshot;

namespace {

// The position of a colour in the list is the index of the look it makes, so {0xFFC0C0C0,
// 0xFFD0D0FF, ...} gives look 0, look 1 and so on. A control that needs 14 looks must be given 14
// colours.
RCPtr<LControlDescriptor> Make(const char16_t* className, const char16_t* name, const RCPtr<LLayoutDescriptor>& layout,
                               std::vector<std::uint32_t> colours, const RCPtr<LStringTable>& table = nullptr,
                               std::vector<RCPtr<LControlDescriptor>> children = {})
{
    RCPtr<LControlDescriptor> descriptor(
        new LControlDescriptor(WideString(className), WideString(name), u"Test.Owner", u"TestSkin"));
    descriptor->SetLayoutDescriptor(layout);
    descriptor->SetSkin(RCPtr<LSkinDescriptor>(new LSkinDescriptor(u"Skin", WideString(className), nullptr)));
    RCPtr<LookDescriptorList> looks(new LookDescriptorList());
    for (std::uint32_t i = 0; i < colours.size(); ++i)
        looks->Insert(i, SolidLook(colours[i]));
    descriptor->GetSkin()->SetLooks(looks);
    if (table)
        descriptor->SetStringTable(table);
    std::int32_t order = 0;
    // Numbers the children 0, 1, 2 in list order by writing into each child's own layout, so every
    // child must come with one: checkBox gets 0 and hotKeyLabel 1.
    for (const auto& child : children) {
        child->GetLayout()->lOrder = order++;
        descriptor->InsertSubControl(child);
    }
    return descriptor;
}

std::vector<std::uint32_t> Repeat(std::uint32_t colour, std::uint32_t count)
{
    return std::vector<std::uint32_t>(count, colour);
}

// The bar of the updater's kind: a template title dropping a popup menu.
RCPtr<LControlDescriptor> MenuBar()
{
    RCPtr<LLayoutDescriptor> rowLayout = FixedLayout(0, 0, 100, 20);
    // The width becomes 1.0 times the client width plus 0, so a row spans the popup instead of
    // keeping the 100 passed above. The height stays 20, which the pointer positions in the test
    // rely on.
    rowLayout->x.size.kind = SizeClient;
    rowLayout->x.size.relOffset = 1.0f;
    rowLayout->x.size.absOffset = 0;
    std::vector<std::uint32_t> rowLooks = Repeat(0xFFE0E0E0, 14);
    // Looks 7 to 12 turn blue while 0 to 6 and 13 stay grey, so a row drawn with one of the blue
    // looks stands out in the screenshots.
    for (std::uint32_t i = 7; i < 13; ++i)
        rowLooks[i] = 0xFF3366CC;
    RCPtr<LLayoutDescriptor> popupLayout = FixedLayout(0, 0, 120, 40);
    // The popup's top sits at 1.0 times its parent's height, right below the 24 pixel title. That
    // is outside the title's own area, so clipping is turned off, and the high z-order puts it
    // above its neighbours.
    popupLayout->y.position.kind = PositionParent;
    popupLayout->y.position.relOffset = 1.0f;
    popupLayout->clip = false;
    popupLayout->zOrder = 999;
    RCPtr<LControlDescriptor> popup =
        Make(u"Framework.PopupMenu", u"popupMenu", popupLayout, Repeat(0xFF808080, 3), nullptr,
             {Make(u"Framework.MenuItem", u"templateItem", rowLayout, rowLooks, nullptr,
                   {Make(u"Framework.Button", u"checkBox", FixedLayout(2, 2, 12, 12), Repeat(0x00000000, 14)),
                    Make(u"Framework.Label", u"hotKeyLabel", FixedLayout(90, 0, 20, 20), {0x00000000})})});
    RCPtr<LControlDescriptor> title =
        Make(u"Framework.ComboMenu", u"templateMenu", FixedLayout(0, 0, 60, 24),
             {0xFFC0C0C0, 0xFFD0D0FF, 0xFF8080FF, 0xFF909090}, nullptr, {popup});
    // The tree holds one title template with one item template; the string table supplies the
    // rest. Two MENU_LABEL entries give the two menus the test counts. In the CONTEXT_MENU keys
    // the first number picks the menu, the second the row, and the last part is the id sent when
    // that row is chosen.
    return Make(u"Framework.MainMenu", u"mainMenu", FixedLayout(0, 0, 320, 24), {0xFFB0B0B0},
                Table({{u"MENU_LABEL.00", u"File"},
                       {u"MENU_LABEL.01", u"Help"},
                       {u"CONTEXT_MENU0.00.NID_MENU_FILE_ITEM_1", u"Select Firmware File"},
                       {u"CONTEXT_MENU0.01.NID_MENU_FILE_ITEM_2", u"Exit"},
                       {u"CONTEXT_MENU1.00.NID_MENU_HELP_ABOUT", u"About"}}),
                {title});
}

class MenuBarWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sSuite.StartWithVideo(); }
    static void TearDownTestSuite() { sSuite.Stop(); }
    void SetUp() override
    {
        ASSERT_TRUE(sSuite.Started()) << sSuite.Failure();
        Platform::EventLoop::ClearQuit();
        app.factory = LControlFactory::Create(u"MenuBarWindowTest");
        // The descriptors name their classes by string, such as Framework.ComboMenu, so the
        // classes must be registered before a test creates controls.
        for (const StandardControlRegistration& r : GetStandardControlRegistrations())
            app.factory->RegisterControlClass(r.skinClassName, GetStandardControlCreator(r.controlClass));
    }
    void TearDown() override
    {
        // The handler holds a reference to the root window and calls into it, so it goes before
        // the window is destroyed. The window is still null when a test stopped before creating
        // it.
        Platform::EventLoop::SetIdleHandler({});
        if (window != nullptr)
            window->Destroy();
        app.factory = nullptr;
    }
    static std::function<void()> Pumper()
    {
        // Handed to helpers that wait for another process, so the window keeps handling its events
        // meanwhile.
        return [] { Platform::EventLoop::Pump(5, false); };
    }
    static void Pump(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end)
            Platform::EventLoop::Pump(5, false);
    }
    void Xdotool(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "xdotool");
        RunTool(arguments, Pumper());
        // xdotool returns once the input is sent; this wait gives the events time to arrive and be
        // handled before the test looks at the result.
        Pump(150ms);
    }
    std::string Id() const { return std::to_string(window->GetWindowHandle()); }

    static inline TestSupport::SuiteDisplay sSuite;
    TestApplication app;
    OSWindow* window = nullptr;
};

TEST_F(MenuBarWindowTest, PressATitleDragOntoAnItemAndRelease)
{
    const char* test = "PressATitleDragOntoAnItemAndRelease";
    std::string error;
    window = OSWindow::Create(u"Menu bar", {60, 50, 320, 200}, OSWindow::Style{}, error);
    ASSERT_NE(window, nullptr) << error;
    ASSERT_EQ(window->Initialize(kRendererGDI), 0);
    const RCPtr<LRootWindow> root = window->GetRootWindow();
    RCPtr<LControl> top;
    app.factory->CreateRootControl(top,
                                   Make(u"Framework.Panel", u"top", FixedLayout(0, 0, 320, 200), {0xFFFFFFFF}, nullptr,
                                        {MenuBar()}),
                                   root);
    root->SetRootControl(top);
    auto* bar = dynamic_cast<LMainMenu*>(top->GetChild(u"mainMenu").Get());
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    RCPtr<NotificationLog> log(new NotificationLog());
    // Only this one id is logged, so choosing the wrong item leaves the count at 0, and the last
    // payload is sure to belong to "Exit".
    log->Listen(RCPtr<LNotificationDistributor>(root.Get()), {u"NID_MENU_FILE_ITEM_2"});
    // The idle pass delivers the window's queue.
    Platform::EventLoop::SetIdleHandler([root](int count) { return root->ProcessIdle(count == 0); });

    window->Show(true);
    window->RedrawWindow();
    Pump(200ms);
    RunTool({"xdotool", "windowfocus", "--sync", Id()}, Pumper());
    Pump(100ms);
    ASSERT_FALSE(Screenshot(test, "1-bar", window->GetWindowHandle(), Pumper()).empty());

    // Press "File", drag onto "Exit" (second row, 24 + 20..40), release.
    Xdotool({"mousemove", "--window", Id(), "20", "12"});
    Xdotool({"mousedown", "1"});
    // Checked while the button is still down: the menu opens on the press, not on the release.
    EXPECT_TRUE(bar->GetMenuAt(0)->IsDroppedDown());
    Screenshot(test, "2-open", window->GetWindowHandle(), Pumper());
    // The popup starts at y 24 with rows of 20, so y 40 is in the first row (24 to 44) and y 54 in
    // the second (44 to 64). The drag crosses "Select Firmware File" before it reaches "Exit".
    Xdotool({"mousemove", "--window", Id(), "20", "40"});
    Xdotool({"mousemove", "--window", Id(), "22", "54"});
    Screenshot(test, "3-over-exit", window->GetWindowHandle(), Pumper());
    Xdotool({"mouseup", "1"});
    // Pumping runs no idle pass: the id is not there yet.
    EXPECT_EQ(log->Count("NID_MENU_FILE_ITEM_2"), 0u);
    // The event loop's idle passes deliver the window's queue.
    TestSupport::RunFor(300ms);
    Screenshot(test, "4-released", window->GetWindowHandle(), Pumper());
    ASSERT_EQ(log->Count("NID_MENU_FILE_ITEM_2"), 1u);
    auto* param = dynamic_cast<LMenuActivationParam*>(log->payloads.back().Get());
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->mItemIndex, 1);
    EXPECT_FALSE(bar->GetMenuAt(0)->IsDroppedDown());
    // Takes the controls off the window while it still exists; TearDown destroys it afterwards.
    root->SetRootControl(nullptr);
}

} // namespace
