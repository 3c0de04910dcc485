#include "Support/ControlTestSupport.h"

#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/LMouseButtonParam.h"
#include "KWFramework/Application/LValueParam.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"

#include <gtest/gtest.h>

#include <climits>

using namespace ControlTestSupport;

namespace {

class ControlInputTest : public ::testing::Test {
protected:
    ControlInputTest() { app.factory = MakeTestFactory(); }
    ~ControlInputTest() override
    {
        window.root->SetRootControl(nullptr);
        app.factory = nullptr;
        app.hotKeys = nullptr;
    }

    RCPtr<LControl> Install(std::vector<RCPtr<LControlDescriptor>> children, const RCPtr<LStringTable>& table = nullptr)
    {
        RCPtr<LControl> top;
        app.factory->CreateRootControl(
            top, Describe({u"top", FixedLayout(0, 0, 10, 10), {SolidLook(0xFF000000)}, table, {}, children}), window.root);
        window.root->SetRootControl(top);
        return top;
    }

    void Press(PointT<int> at, std::int32_t button = 1)
    {
        window.services.buttons |= button;
        window.root->DispatchMouseButton(0, button, 0, at, 0);
        window.services.cursor = at;
    }
    void Move(PointT<int> to)
    {
        window.root->DispatchMouseMove(to, 0, 0);
        window.services.cursor = to;
    }
    void Release(PointT<int> at, std::int32_t button = 1)
    {
        window.services.buttons &= ~button;
        window.services.cursor = at;
        window.root->DispatchMouseButton(1, button, 0, at, 0);
    }
    void Key(std::int32_t virtualKey, std::int32_t modifiers = 0)
    {
        window.root->DispatchKey(LKeyParam::Create(KeyCode::FromKeyMessage(virtualKey, true, false, modifiers), true));
    }

    TestApplication app;
    Window window;
};

RCPtr<LControlDescriptor> Button(const char16_t* name, double x, double y, const RCPtr<LStringTable>& table = nullptr,
                                 const RCPtr<LCreateParamTable>& params = nullptr, std::int32_t tabStop = 0)
{
    RCPtr<LLayoutDescriptor> layout = FixedLayout(x, y, 20, 20);
    layout->tabStop = tabStop;
    return Describe({name, layout, {SolidLook(0xFF808080)}, table, params});
}

// --- Mouse and clicks ------------------------------------------------------------------

TEST_F(ControlInputTest, ClickGesturesAndTheirNotifications)
{
    struct Case {
        const char* what;
        std::vector<PointT<int>> moves;
        PointT<int> releaseAt;
        std::int32_t dragMode;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"press and release in place", {}, {15, 15}, 0,
         {"NID_MOUSE_DOWN", "NID_MOUSE_UP", "OnLeftClick", "NID_LEFT_CLICK"}},
        {"released outside", {{60, 60}}, {60, 60}, 0, {"NID_MOUSE_DOWN", "NID_MOUSE_UP"}},
        {"dragged without drag mode", {{25, 25}}, {25, 25}, 0,
         {"NID_MOUSE_DOWN", "NID_MOUSE_UP", "OnLeftClick", "NID_LEFT_CLICK"}},
        {"dragged with a drag mode", {{25, 25}}, {25, 25}, 2, {"NID_MOUSE_DOWN", "NID_MOUSE_UP"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<LControl> top = Install({Button(u"b", 10, 10)});
        const RCPtr<LControl> button = top->GetChild(u"b");
        AsTest(button)->Layout()->x.size.absOffset = 30;
        button->ApplyLayout();
        AsTest(button)->dragModeOnPress = c.dragMode;
        AsTest(button)->dragAxesOnPress = 1;
        RCPtr<NotificationLog> log(new NotificationLog());
        log->Listen(RCPtr<LNotificationDistributor>(button.Get()), {u"NID_MOUSE_DOWN", u"NID_MOUSE_UP", u"NID_LEFT_CLICK"});
        AsTest(button)->journal = &log->ids;
        Press({15, 15});
        for (const PointT<int>& to : c.moves)
            Move(to);
        Release(c.releaseAt);
        EXPECT_EQ(log->ids, c.expected);
        EXPECT_FALSE(button->IsCaptured());
        AsTest(button)->journal = nullptr;
    }
}

TEST_F(ControlInputTest, ConditionNotificationsOfAPressAndRelease)
{
    const RCPtr<LControl> top = Install({Button(u"b", 10, 10)});
    const RCPtr<LControl> button = top->GetChild(u"b");
    Move({15, 15});
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(button.Get()),
                {u"NID_CONDITION_CHANGE", u"NID_CAPTURE_CONDITION_CHANGE", u"NID_LEFT_DRAG_CONDITION_CHANGE",
                 u"NID_HAS_FOCUS_CONDITION_CHANGE", u"NID_VISIBLITY_CONDITION_CHANGE"});
    Press({15, 15});
    const std::vector<std::string> pressed = log->ids;
    EXPECT_NE(std::find(pressed.begin(), pressed.end(), "NID_CAPTURE_CONDITION_CHANGE"), pressed.end());
    EXPECT_EQ(log->Count("NID_LEFT_DRAG_CONDITION_CHANGE"), 1u);
    EXPECT_TRUE(button->GetConditions() & kConditionLeftDown);
    log->ids.clear();
    Release({15, 15});
    EXPECT_EQ(log->Count("NID_CAPTURE_CONDITION_CHANGE"), 1u);
    EXPECT_EQ(log->Count("NID_LEFT_DRAG_CONDITION_CHANGE"), 1u);
    EXPECT_EQ(button->GetConditions() & (kConditionCaptured | kConditionLeftDown), 0u);
}

TEST_F(ControlInputTest, ThresholdOneSendsAMoveAtThePressPointBeforeTheDrag)
{
    const RCPtr<LControl> top = Install({Button(u"b", 10, 10)});
    const RCPtr<LControl> button = top->GetChild(u"b");
    Move({15, 15});
    Press({15, 15});
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(button.Get()), {u"NID_MOUSE_MOVE", u"NID_LEFT_DRAG_CONDITION_CHANGE"});
    Move({16, 15});
    ASSERT_EQ(log->ids.size(), 3u);
    EXPECT_EQ(log->ids[0], "NID_MOUSE_MOVE");
    EXPECT_EQ(dynamic_cast<const LPointParam*>(log->payloads[0].Get())->mX, 5);
    EXPECT_EQ(log->ids[1], "NID_LEFT_DRAG_CONDITION_CHANGE");
    EXPECT_TRUE(button->GetConditions() & kConditionLeftDrag);
    Release({16, 15});
}

TEST_F(ControlInputTest, CapturingControlGetsItsReleaseWhenDisabled)
{
    const RCPtr<LControl> top = Install({Button(u"b", 10, 10)});
    const RCPtr<LControl> button = top->GetChild(u"b");
    AsTest(button)->journal = nullptr;
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(button.Get()), {u"NID_MOUSE_UP", u"NID_LEFT_CLICK"});
    Press({15, 15});
    button->SetEnabled(false);
    Release({15, 15});
    EXPECT_EQ(log->ids, std::vector<std::string>{"NID_MOUSE_UP"});
    EXPECT_FALSE(button->IsCaptured());
    EXPECT_FALSE(window.root->GetCaptureControl());
}

TEST_F(ControlInputTest, ReleaseWithoutCaptureReachesNoControlAndInactiveWindowIgnoresPresses)
{
    const RCPtr<LControl> top = Install({Button(u"b", 10, 10)});
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(top->GetChild(u"b").Get()), {u"NID_MOUSE_DOWN", u"NID_MOUSE_UP"});
    Release({15, 15});
    window.services.active = false;
    Press({15, 15});
    EXPECT_TRUE(log->ids.empty());
}

TEST_F(ControlInputTest, ForcedHoverAndDisablingAContainer)
{
    const RCPtr<LControl> top =
        Install({Describe({u"box", FixedLayout(0, 0, 50, 50), {SolidLook(0xFF000000)}, {}, {}, {Button(u"inner", 0, 0)}})});
    const RCPtr<LControl> box = top->GetChild(u"box");
    const RCPtr<LControl> inner = box->GetChild(u"inner");
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(box.Get()), {u"NID_HOVER_CONDITION_CHANGE", u"NID_ENABLED_CONDITION_CHANGE"});
    log->Listen(RCPtr<LNotificationDistributor>(inner.Get()), {u"NID_ENABLED_CONDITION_CHANGE"});
    box->SetForcedHover(true);
    EXPECT_EQ(log->ids, std::vector<std::string>{"NID_HOVER_CONDITION_CHANGE"});
    EXPECT_EQ(box->GetConditions() & kConditionMouseOver, 0u);
    log->ids.clear();
    box->SetEnabled(false);
    EXPECT_EQ(log->Count("NID_ENABLED_CONDITION_CHANGE"), 2u);
}

TEST_F(ControlInputTest, HandlerWithoutDistributorFiresOnlyForDirectSends)
{
    const RCPtr<LControl> top = Install({Button(u"b", 10, 10)});
    const RCPtr<LControl> button = top->GetChild(u"b");
    AsTest(button)->journal = nullptr;
    std::vector<std::string> journal;
    AsTest(button)->journal = &journal;
    LControl::SendNotification(button.Get(), u"NID_PING", nullptr);
    button->Notify(u"NID_PING");
    EXPECT_EQ(journal, std::vector<std::string>{"NID_PING"});
    AsTest(button)->journal = nullptr;
}

// --- Values --------------------------------------------------------------------------

TEST_F(ControlInputTest, ValuesAreClampedAndAnnouncedOnChange)
{
    const RCPtr<LControl> top = Install({Button(u"b", 10, 10)});
    const RCPtr<LControl> c = top->GetChild(u"b");
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(c.Get()), {u"NID_VALUE_CHANGE"});
    struct Case {
        double input;
        double stored;
        std::size_t notifications;
    };
    const Case cases[] = {{1.5, 1.0, 1}, {1.0, 1.0, 1}, {-3.0, 0.0, 2}, {std::nan(""), 0.0, 2}, {0.25, 0.25, 3}};
    for (const Case& k : cases) {
        EXPECT_EQ(c->SetValue(k.input), k.stored);
        EXPECT_EQ(log->ids.size(), k.notifications);
    }
    EXPECT_EQ(c->SetValueRange(20, 20000, 1), 0);
    c->SetValue(0.5);
    const auto* value = dynamic_cast<const LValueParam*>(log->payloads.back().Get());
    ASSERT_NE(value, nullptr);
    EXPECT_NEAR(value->mRealValue, 632.456, 1e-3);
    EXPECT_DOUBLE_EQ(c->NormalizedFromValue(20000), 1.0);
    EXPECT_DOUBLE_EQ(c->NormalizedFromValue(10), 0.0);
    EXPECT_EQ(c->SetValueRange(0, 100, 1), E_INVALIDARG);
    EXPECT_EQ(c->SetValueRange(0, 100, 2), E_INVALIDARG);
    EXPECT_EQ(c->SetValueRange(10, 0, 0), 0);
    EXPECT_DOUBLE_EQ(c->NormalizedFromValue(2.5), 0.75);
    EXPECT_EQ(c->SetValueRange(5, 5, 0), 0);
    EXPECT_DOUBLE_EQ(c->NormalizedFromValue(7), 0.0);
}

// --- Focus and keys ------------------------------------------------------------------------

TEST_F(ControlInputTest, TabCyclesThroughTheContainerAndShiftTabWalksBack)
{
    const RCPtr<LControl> top = Install({Button(u"a", 0, 0), Button(u"b", 30, 0), Button(u"c", 60, 0)});
    auto focused = [&] { return Utf8(window.root->GetFocusedControl()->GetName()); };
    EXPECT_EQ(focused(), "a");
    EXPECT_TRUE(top->ContainsFocus());
    EXPECT_FALSE(top->HasFocus());
    Key(9);
    EXPECT_EQ(focused(), "b");
    Key(9);
    Key(9);
    EXPECT_EQ(focused(), "a");
    Key(9, 0x8);
    EXPECT_EQ(focused(), "c");
    EXPECT_FALSE(top->GetChild(u"a")->HasFocus());
}

TEST_F(ControlInputTest, ContainerTakesTheFocusOnlyWhenNoChildCan)
{
    const RCPtr<LControl> top = Install({Describe({u"box", FixedLayout(0, 0, 50, 50), {SolidLook(0xFF000000)}, {}, {},
                                                   {Button(u"inner", 0, 0)}})});
    const RCPtr<LControl> box = top->GetChild(u"box");
    const RCPtr<LControl> inner = box->GetChild(u"inner");
    EXPECT_TRUE(inner->HasFocus());
    inner->SetNotFocusable(true);
    EXPECT_TRUE(box->HasFocus());
    EXPECT_EQ(AsTest(inner)->Layout()->tabStop, -1);
    inner->SetNotFocusable(false);
    EXPECT_EQ(AsTest(inner)->Layout()->tabStop, 1);
    EXPECT_TRUE(inner->HasFocus());
    EXPECT_FALSE(box->HasFocus());
    inner->SetVisible(false);
    EXPECT_TRUE(box->HasFocus());
}

TEST_F(ControlInputTest, CtrlTabFromTheLastGroupReachesTheWindowsFocusMove)
{
    auto group = [](const char16_t* name, double y, const char16_t* first, const char16_t* second) {
        return Describe({name, FixedLayout(0, y, 100, 40), {SolidLook(0xFF000000)}, {}, {},
                         {Button(first, 0, 0), Button(second, 30, 0)}});
    };
    const RCPtr<LControl> top = Install({group(u"g1", 0, u"a1", u"a2"), group(u"g2", 50, u"b1", u"b2")});
    top->GetChild(u"g2")->GetChild(u"b2")->SetFocus(true);
    EXPECT_EQ(Utf8(window.root->GetFocusedControl()->GetName()), "b2");
    Key(9, 0x1);
    EXPECT_EQ(Utf8(window.root->GetFocusedControl()->GetName()), "a1");
    EXPECT_FALSE(top->GetChild(u"g2")->ContainsFocus());
}

TEST_F(ControlInputTest, HidingSendsTheVisibilityConditionChange)
{
    const RCPtr<LControl> top = Install({Button(u"b", 10, 10)});
    const RCPtr<LControl> b = top->GetChild(u"b");
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(b.Get()), {u"NID_VISIBLITY_CONDITION_CHANGE"});
    EXPECT_FALSE(b->SetVisible(false));
    EXPECT_EQ(log->ids, std::vector<std::string>{"NID_VISIBLITY_CONDITION_CHANGE"});
    EXPECT_TRUE(b->SetVisible(true));
    EXPECT_EQ(log->ids.size(), 2u);
}

TEST_F(ControlInputTest, WantsTabKeepsTheFocusAndSeesTheKey)
{
    const RCPtr<LControl> top = Install({Button(u"edit", 0, 0, nullptr, Params({{u"WANTS_TAB", u"true"}})), Button(u"b", 30, 0)});
    const RCPtr<LControl> edit = top->GetChild(u"edit");
    Key(9);
    EXPECT_TRUE(edit->HasFocus());
    EXPECT_EQ(AsTest(edit)->events, std::vector<std::string>{"PreviewKey"});
}

TEST_F(ControlInputTest, LocalHotKeyFiresFromTheButtonAndItsSiblingsWhileShowingAndEnabled)
{
    const RCPtr<LControl> top =
        Install({Button(u"other", 0, 0), Button(u"ok", 30, 0, Table({{u"LHK.NID_OK_KEY", u"Alt+VKEY_F5"}}))});
    const RCPtr<LControl> ok = top->GetChild(u"ok");
    std::vector<std::string> journal;
    AsTest(ok)->journal = &journal;
    EXPECT_TRUE(top->GetChild(u"other")->HasFocus());
    Key(0x74, 0x40);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "NID_OK_KEY"), 1);
    ok->SetFocus(true);
    Key(0x74, 0x40);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "NID_OK_KEY"), 2);
    top->GetChild(u"other")->SetFocus(true);
    ok->SetEnabled(false);
    Key(0x74, 0x40);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "NID_OK_KEY"), 2);
    EXPECT_TRUE(ok->GetHotKey(u"NID_MISSING").IsEmpty());
    EXPECT_EQ(ok->GetHotKey(u"NID_MISSING").mKey, KeyCode::kEmpty);
    AsTest(ok)->journal = nullptr;
}

TEST_F(ControlInputTest, UnhandledKeyReachesTheApplicationsHotKeys)
{
    RCPtr<NotificationLog> posted(new NotificationLog());
    app.hotKeys = RCPtr<LGlobalHotKeyManager>(new LGlobalHotKeyManager(RCPtr<LNotificationReceiver>(posted.Get())));
    app.hotKeys->GetHotKeyMap().Add(KeyCode::FromKeyMessage(0x73, true, false, 0x40), u"NID_APP_EXIT_REQ");
    Install({Button(u"a", 0, 0)});
    Key(0x73, 0x40);
    EXPECT_EQ(posted->ids, std::vector<std::string>{"NID_APP_EXIT_REQ"});
}

// --- Create parameters, menus ------------------------------------------------------------

TEST_F(ControlInputTest, CreateParametersAreReadAsTheirTexts)
{
    struct Case {
        const char16_t* id;
        const char16_t* text;
        bool notFocusable;
        double value;
    };
    const Case cases[] = {
        {u"NOT_FOCUSABLE", u" TRUE\r\n", true, 0.0}, {u"NOT_FOCUSABLE", u"yes", false, 0.0},
        {u"INITIAL_VALUE", u"0.25", false, 0.25},   {u"INITIAL_VALUE", u"2", false, 1.0},
        {u"INITIAL_VALUE", u"abc", false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.text));
        const RCPtr<LControl> top = Install({Button(u"x", 0, 0, nullptr, Params({{c.id, c.text}}))});
        const RCPtr<LControl> x = top->GetChild(u"x");
        EXPECT_EQ(x->IsNotFocusable(false), c.notFocusable);
        EXPECT_DOUBLE_EQ(x->GetValue(), c.value);
    }
    const RCPtr<LControl> top = Install({Button(u"neg", 0, 0, nullptr, nullptr, -1), Button(u"pos", 30, 0)});
    EXPECT_TRUE(top->GetChild(u"neg")->IsNotFocusable(false));
    EXPECT_FALSE(top->GetChild(u"pos")->IsNotFocusable(false));
}

TEST_F(ControlInputTest, ContextMenusFromTheStringTable)
{
    const RCPtr<LControl> numbered = Install(
        {Button(u"m", 0, 0, Table({{u"CONTEXT_MENU2.0.NID_TWO", u"Two"}, {u"CONTEXT_MENU10.0.NID_TEN", u"Ten"}}))});
    std::vector<RCPtr<LMenuDescriptor>> menus;
    EXPECT_EQ(numbered->GetChild(u"m")->BuildContextMenuItems(menus), 1);
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(Utf8(menus[0]->GetItem(0)->notificationId), "NID_TEN");
    EXPECT_EQ(Utf8(menus[1]->GetItem(0)->notificationId), "NID_TWO");

    const RCPtr<LControl> dotted = Install(
        {Button(u"m", 0, 0, Table({{u"CONTEXT_MENU.0.NID_ONE", u"One"}, {u"CONTEXT_MENU1.0.NID_OTHER", u"Other"}}))});
    menus.clear();
    dotted->GetChild(u"m")->BuildContextMenuItems(menus);
    ASSERT_EQ(menus.size(), 1u);
    ASSERT_EQ(menus[0]->GetItemCount(), 1u);
    EXPECT_EQ(Utf8(menus[0]->GetItem(0)->notificationId), "NID_ONE");
}

TEST_F(ControlInputTest, RightClickWithoutAContextMenuDescriptorOpensNothing)
{
    const RCPtr<LControl> top = Install({Button(u"m", 10, 10, Table({{u"CONTEXT_MENU.0.NID_ONE", u"One"}}))});
    const RCPtr<LControl> m = top->GetChild(u"m");
    std::vector<RCPtr<LMenuDescriptor>> menus;
    m->BuildContextMenuItems(menus);
    m->SetContextMenu(menus[0]);
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(m.Get()), {u"NID_RIGHT_CLICK"});
    Press({15, 15}, 4);
    Release({15, 15}, 4);
    EXPECT_EQ(log->ids, std::vector<std::string>{"NID_RIGHT_CLICK"});
    EXPECT_EQ(m->GetChildren().GetCount(), 0u);
}

TEST_F(ControlInputTest, ReappliedDescriptorKeepsSameNamedChildrenWithTheirState)
{
    const RCPtr<LControl> top = Install({Button(u"keep", 0, 0), Button(u"gone", 30, 0)});
    const RCPtr<LControl> kept = top->GetChild(u"keep");
    kept->SetValue(0.7);
    RCPtr<LControlDescriptor> again = Describe({u"top", FixedLayout(0, 0, 10, 10), {SolidLook(0xFF000000)}, {}, {},
                                                {Button(u"keep", 0, 0), Button(u"new", 60, 0)}});
    EXPECT_EQ(top->SetDescriptor(again), 0);
    EXPECT_EQ(top->GetChild(u"keep").Get(), kept.Get());
    EXPECT_DOUBLE_EQ(kept->GetValue(), 0.7);
    EXPECT_TRUE(top->GetChild(u"new"));
    EXPECT_FALSE(top->GetChild(u"gone"));
}

// --- Fonts ---------------------------------------------------------------------------------

RCPtr<LControlDescriptor> WithFont(const RCPtr<LControlDescriptor>& d, float size, bool relative, bool inherits = false)
{
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    font->SetSize(size);
    font->SetSizeRelative(relative);
    d->SetFont(font);
    d->SetFontInheritsFromParent(inherits);
    return d;
}

TEST_F(ControlInputTest, FontRequestsAgainstTheBaseFontAndTheDisplayScale)
{
    window.services.dpiX = 120;
    window.services.dpiY = 120;
    const RCPtr<LControl> top = Install({WithFont(Button(u"base", 0, 0), 0.0f, false),
                                         WithFont(Button(u"relative", 0, 0), 1.5f, true),
                                         WithFont(Button(u"absolute", 0, 0), 18.0f, false),
                                         WithFont(Button(u"inherits", 0, 0), 2.0f, true, true)});
    auto size = [&](const char16_t* name) { return top->GetChild(name)->GetFont()->GetSize(); };
    EXPECT_FLOAT_EQ(size(u"base"), 9.0f * 1.25f);
    EXPECT_FLOAT_EQ(size(u"relative"), 9.0f * 1.25f * 1.5f);
    EXPECT_FLOAT_EQ(size(u"absolute"), 22.5f);
    EXPECT_FLOAT_EQ(size(u"inherits"), top->GetFont()->GetSize() * 2.0f);
    EXPECT_EQ(Utf8(top->GetChild(u"base")->GetFont()->GetFamily()), "Test Sans");
    const RCPtr<LControl> absolute = top->GetChild(u"absolute");
    EXPECT_EQ(absolute->SetFont(LFont::GetFont(u"Test Sans", 22.5f, 0)), 1);
    EXPECT_EQ(absolute->SetFont(nullptr), E_INVALIDARG);
    window.root->SetDpi(240, 240);
    EXPECT_FLOAT_EQ(size(u"absolute"), 45.0f);
    EXPECT_FLOAT_EQ(size(u"relative"), 9.0f * 2.5f * 1.5f);
}

// --- Drag ----------------------------------------------------------------------------------

class DragTest : public ControlInputTest {
protected:
    RCPtr<LControl> Draggable(std::int32_t mode, std::int32_t axes, RectT<double> at)
    {
        const RCPtr<LControl> top = Install({Button(u"d", at.x, at.y)});
        const RCPtr<LControl> d = top->GetChild(u"d");
        AsTest(d)->Layout()->x.size.absOffset = at.width;
        AsTest(d)->Layout()->y.size.absOffset = at.height;
        d->ApplyLayout();
        AsTest(d)->dragModeOnPress = mode;
        AsTest(d)->dragAxesOnPress = axes;
        return d;
    }
};

TEST_F(DragTest, MoveWithinLimitsAndResizeKeepingOnePixel)
{
    // The client area is 400 wide: a 400-wide control cannot move sideways.
    const RCPtr<LControl> wide = Draggable(2, 1, {0, 0, 400, 20});
    Press({10, 10});
    Move({60, 10});
    EXPECT_EQ(wide->GetBounds().x, 0);
    Release({60, 10});

    const RCPtr<LControl> edge = Draggable(4, 0x8, {100, 100, 50, 20});
    Press({101, 110});
    Move({200, 110});
    Move({300, 110});
    EXPECT_EQ(edge->GetBounds().width, 1);
    Release({300, 110});
}

TEST_F(DragTest, EdgeZoneAutoScrollsTheParent)
{
    const RCPtr<LControl> d = Draggable(3, 1, {200, 100, 20, 20});
    const RCPtr<LControl> top = d->GetParent();
    // Held near its right edge, the control still fits when the pointer is
    // 10 pixels inside the parent's right edge.
    Press({215, 105});
    Move({390, 105});
    ASSERT_TRUE(top->IsAutoScrolling(0));
    EXPECT_DOUBLE_EQ(top->GetAutoScrollSpeed(0), (20 + 1) * 15.0);
    Move({200, 105});
    EXPECT_FALSE(top->IsAutoScrolling(0));
    Release({200, 105});
}

TEST_F(DragTest, MomentumAcrossTheMillisecondWrapThenDecay)
{
    for (const std::uint32_t releaseDelay : {50u, 150u}) {
        SCOPED_TRACE(releaseDelay);
        app.timeMs = 0xFFFFFFFFu - 40u;
        const RCPtr<LControl> d = Draggable(6, 1, {0, 0, 200, 50});
        Press({150, 10});
        for (int step = 1; step <= 4; ++step) {
            app.Advance(10);
            Move({150 - 15 * step, 10});
        }
        app.Advance(releaseDelay);
        Release({90, 10});
        if (releaseDelay > 100) {
            EXPECT_FALSE(d->IsAutoScrolling(0));
            continue;
        }
        // Moves of 15 pixels every 10 ms: the averaged speed is above
        // 1000 pixels a second, towards the content's end.
        ASSERT_TRUE(d->IsAutoScrolling(0));
        const double speed = d->GetAutoScrollSpeed(0);
        EXPECT_GE(speed, 1500.0);
        const double before = d->GetScrollOffset().x;
        app.Advance(500);
        window.Idle();
        EXPECT_DOUBLE_EQ(d->GetAutoScrollSpeed(0), speed);
        EXPECT_DOUBLE_EQ(d->GetScrollOffset().x, before + std::round(0.5 * speed));
        app.Advance(600);
        window.Idle();
        EXPECT_DOUBLE_EQ(d->GetAutoScrollSpeed(0), speed - 600.0);
        app.Advance(3000);
        window.Idle();
        EXPECT_FALSE(d->IsAutoScrolling(0));
    }
}

TEST_F(DragTest, MoveDragWithoutDropTargetShowsNoDropCursor)
{
    const RCPtr<LControl> d = Draggable(1, 3, {50, 50, 20, 20});
    Press({55, 55});
    Move({80, 80});
    EXPECT_EQ(window.services.cursorHandle, 71);
    Move({90, 85});
    EXPECT_EQ(window.services.cursorHandle, 71);
    EXPECT_EQ(d->GetBounds().x, 85);
    Release({90, 85});
    EXPECT_TRUE(d->GetClipFlag());
    EXPECT_EQ(window.services.cursorHandle, 7);
}

} // namespace
