/*
 * Drives trees of controls through a test window with synthetic mouse and key input, and checks
 * the notifications, conditions, focus, values, menus, fonts and drags that follow. A test
 * describes its controls, hands them to Install, which creates the root control and attaches it to
 * the window, and then acts through Press, Move, Release and Key or calls the controls directly.
 * The mouse helpers also maintain the button mask and cursor in the window services, so the moment
 * at which they change that shared state is part of the input. Outcomes are read from the controls
 * or from logs and journals of ids, where order often counts. The drag tests build on the same
 * fixture with a control that begins a drag of a chosen mode when pressed.
 */
#include "Support/ControlTestSupport.h"

#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/LMouseButtonParam.h"
#include "KWFramework/Application/LValueParam.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemUpdater.h"

#include <gtest/gtest.h>

#include <climits>

using namespace ControlTestSupport;

namespace {

// googletest makes a new fixture object for each test, so no state passes between tests. Tests
// that loop over cases do share one: the window, its services and the clock carry over from case
// to case, and what gets replaced is the tree, by calling Install again.
class ControlInputTest : public ::testing::Test {
protected:
    // Install creates controls through the factory, so it has to be set before the test body runs.
    ControlInputTest() { app.factory = MakeTestFactory(); }
    ~ControlInputTest() override
    {
        // The tree is detached while the factory and the hot keys are still in place; they are
        // dropped afterwards. The window and the application themselves are destroyed after this
        // body.
        window.root->SetRootControl(nullptr);
        app.factory = nullptr;
        app.hotKeys = nullptr;
    }

    // Builds a root named top around the children and makes it the window's root control. The
    // table belongs to the root itself, which is where a test puts window-wide keys. The 10 by 10
    // layout is not the size the root ends up with: the drag tests rely on it being as wide as the
    // 400-pixel client area.
    RCPtr<LControl> Install(std::vector<RCPtr<LControlDescriptor>> children, const RCPtr<LStringTable>& table = nullptr)
    {
        RCPtr<LControl> top;
        // Creation and attachment are two steps: this call fills top through its first argument,
        // and the window shows the new tree only after SetRootControl.
        app.factory->CreateRootControl(
            top, Describe({u"top", FixedLayout(0, 0, 10, 10), {SolidLook(0xFF000000)}, table, {}, children}), window.root);
        window.root->SetRootControl(top);
        return top;
    }

    void Press(PointT<int> at, std::int32_t button = 1)
    {
        // The mask changes before the dispatch and the cursor after it. While the press is
        // handled, the services already report the button as down but still give the previous
        // pointer position.
        window.services.buttons |= button;
        window.root->DispatchMouseButton(0, button, 0, at, 0);
        window.services.cursor = at;
    }
    void Move(PointT<int> to)
    {
        // As in Press, the cursor follows after the dispatch, so the old position can still be
        // read while the move is handled.
        window.root->DispatchMouseMove(to, 0, 0);
        window.services.cursor = to;
    }
    void Release(PointT<int> at, std::int32_t button = 1)
    {
        // Unlike a press, a release updates both mask and cursor before it is dispatched. Clearing
        // just this bit leaves other held buttons down.
        window.services.buttons &= ~button;
        window.services.cursor = at;
        window.root->DispatchMouseButton(1, button, 0, at, 0);
    }
    // The modifiers travel inside the key code of a single message, so no modifier stays held
    // after the call and nothing has to be undone before the next key.
    void Key(std::int32_t virtualKey, std::int32_t modifiers = 0)
    {
        window.root->DispatchKey(LKeyParam::Create(KeyCode::FromKeyMessage(virtualKey, true, false, modifiers), true));
    }

    // Declared before the window, so it is destroyed after it and outlives everything the window
    // still holds.
    TestApplication app;
    Window window;
};

// A 20 by 20 box whose look has no text settings. The default tabStop of 0 leaves the control
// focusable, while -1 takes it out of the focus order just as NOT_FOCUSABLE does.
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
    // The release reaches the button in every case, even at (60, 60) where the pointer has left
    // it, because the press captured the mouse. A click needs more: the pointer must be over the
    // button and no drag may have started. The same move to (25, 25) therefore ends in a click
    // with mode 0 and without one with mode 2.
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
        // Widened from 20 to 30, the button covers x 10 to 40 and y 10 to 30, so (25, 25) lies on
        // it and (60, 60) does not. ApplyLayout puts the edited layout into effect.
        AsTest(button)->Layout()->x.size.absOffset = 30;
        button->ApplyLayout();
        AsTest(button)->dragModeOnPress = c.dragMode;
        AsTest(button)->dragAxesOnPress = 1;
        RCPtr<NotificationLog> log(new NotificationLog());
        log->Listen(RCPtr<LNotificationDistributor>(button.Get()), {u"NID_MOUSE_DOWN", u"NID_MOUSE_UP", u"NID_LEFT_CLICK"});
        // The control's own handler writes into the same list as the log, so the expected ids also
        // fix the order between the OnLeftClick handler and the notifications around it.
        AsTest(button)->journal = &log->ids;
        Press({15, 15});
        for (const PointT<int>& to : c.moves)
            Move(to);
        Release(c.releaseAt);
        EXPECT_EQ(log->ids, c.expected);
        EXPECT_FALSE(button->IsCaptured());
        // The control stays attached to the window until the next Install, but the log ends with
        // this iteration, so the pointer into it must be cleared first.
        AsTest(button)->journal = nullptr;
    }
}

TEST_F(ControlInputTest, ConditionNotificationsOfAPressAndRelease)
{
    const RCPtr<LControl> top = Install({Button(u"b", 10, 10)});
    const RCPtr<LControl> button = top->GetChild(u"b");
    // Hovering before the log exists keeps the changes caused by the arriving pointer out of the
    // recorded press.
    Move({15, 15});
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(button.Get()),
                {u"NID_CONDITION_CHANGE", u"NID_CAPTURE_CONDITION_CHANGE", u"NID_LEFT_DRAG_CONDITION_CHANGE",
                 u"NID_HAS_FOCUS_CONDITION_CHANGE", u"NID_VISIBLITY_CONDITION_CHANGE"});
    Press({15, 15});
    const std::vector<std::string> pressed = log->ids;
    // The press must report the capture at least once, whereas the left drag change has to come
    // exactly once on the press and once more on the release.
    EXPECT_NE(std::find(pressed.begin(), pressed.end(), "NID_CAPTURE_CONDITION_CHANGE"), pressed.end());
    EXPECT_EQ(log->Count("NID_LEFT_DRAG_CONDITION_CHANGE"), 1u);
    EXPECT_TRUE(button->GetConditions() & kConditionLeftDown);
    // Emptied so that the counts below belong to the release alone.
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
    // One pixel of movement is enough to begin the drag and yields three entries. The size is
    // asserted because the entries are indexed next.
    ASSERT_EQ(log->ids.size(), 3u);
    EXPECT_EQ(log->ids[0], "NID_MOUSE_MOVE");
    // Points in the payload are relative to the control. The press at x 15 on a button at x 10
    // gives 5; the new pointer position would have given 6.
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
    // Disabling in the middle of a press does not take the capture away, so the button still
    // learns of the release and can end its pressed state. The click is withheld, and afterwards
    // neither the control nor the root holds a capture.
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
    // No press came first, so nothing holds the capture and the release is not delivered, although
    // the pointer is over the button.
    Release({15, 15});
    // The press that follows hits the same button, so the window being inactive is what keeps it
    // from arriving.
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
    // Forced hover announces a hover change without claiming that the pointer is there: the
    // mouse-over bit stays clear.
    EXPECT_EQ(box->GetConditions() & kConditionMouseOver, 0u);
    log->ids.clear();
    box->SetEnabled(false);
    // The log listens to both controls. Disabling the box changes the state of the button inside
    // it too, which makes one notification from each.
    EXPECT_EQ(log->Count("NID_ENABLED_CONDITION_CHANGE"), 2u);
}

TEST_F(ControlInputTest, HandlerWithoutDistributorFiresOnlyForDirectSends)
{
    const RCPtr<LControl> top = Install({Button(u"b", 10, 10)});
    const RCPtr<LControl> button = top->GetChild(u"b");
    AsTest(button)->journal = nullptr;
    std::vector<std::string> journal;
    AsTest(button)->journal = &journal;
    // The same id goes out twice, once sent to the control and once announced by it to its
    // listeners, and the journal must hold it just once.
    LControl::SendNotification(button.Get(), u"NID_PING", nullptr);
    button->Notify(u"NID_PING");
    EXPECT_EQ(journal, std::vector<std::string>{"NID_PING"});
    // The journal is a local of this test, while the control lives until the fixture's destructor
    // detaches the tree.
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
    // The counts are running totals, since one control goes through all the rows. 1.5 is clamped
    // to 1.0 and announced; 1.0 again is no change and adds nothing; -3.0 becomes 0.0 and is
    // announced. NaN is stored as 0.0, which is already the value, so the total stays at 2.
    const Case cases[] = {{1.5, 1.0, 1}, {1.0, 1.0, 1}, {-3.0, 0.0, 2}, {std::nan(""), 0.0, 2}, {0.25, 0.25, 3}};
    for (const Case& k : cases) {
        EXPECT_EQ(c->SetValue(k.input), k.stored);
        EXPECT_EQ(log->ids.size(), k.notifications);
    }
    EXPECT_EQ(c->SetValueRange(20, 20000, 1), 0);
    // The value has to differ from the stored 0.25, or no notification would follow and the last
    // payload would be one from the table above.
    c->SetValue(0.5);
    const auto* value = dynamic_cast<const LValueParam*>(log->payloads.back().Get());
    ASSERT_NE(value, nullptr);
    // With 1 as its third argument the range is logarithmic, so the midpoint 0.5 is the geometric
    // mean: the square root of 20 * 20000 is 632.456, where a linear range would give 10010. The
    // payload carries this real value, while SetValue itself takes the position from 0 to 1.
    EXPECT_NEAR(value->mRealValue, 632.456, 1e-3);
    EXPECT_DOUBLE_EQ(c->NormalizedFromValue(20000), 1.0);
    // Real values outside the range are clamped to its nearer end, here 10 to the start at 20.
    EXPECT_DOUBLE_EQ(c->NormalizedFromValue(10), 0.0);
    // A logarithmic range cannot start at zero, and the next line shows that 2 is not accepted as
    // a scale either.
    EXPECT_EQ(c->SetValueRange(0, 100, 1), E_INVALIDARG);
    EXPECT_EQ(c->SetValueRange(0, 100, 2), E_INVALIDARG);
    // A range may run downwards: from 10 to 0, the value 2.5 lies (10 - 2.5) / 10 = 0.75 of the
    // way along.
    EXPECT_EQ(c->SetValueRange(10, 0, 0), 0);
    EXPECT_DOUBLE_EQ(c->NormalizedFromValue(2.5), 0.75);
    // A range without width is accepted and maps values to 0, which avoids dividing by its zero
    // length.
    EXPECT_EQ(c->SetValueRange(5, 5, 0), 0);
    EXPECT_DOUBLE_EQ(c->NormalizedFromValue(7), 0.0);
}

// --- Focus and keys ------------------------------------------------------------------------

TEST_F(ControlInputTest, TabCyclesThroughTheContainerAndShiftTabWalksBack)
{
    const RCPtr<LControl> top = Install({Button(u"a", 0, 0), Button(u"b", 30, 0), Button(u"c", 60, 0)});
    // Asks the root anew on every call and dereferences the answer, so some control must have the
    // focus.
    auto focused = [&] { return Utf8(window.root->GetFocusedControl()->GetName()); };
    // Installing the tree gives the focus to its first focusable child without a call to SetFocus.
    EXPECT_EQ(focused(), "a");
    EXPECT_TRUE(top->ContainsFocus());
    EXPECT_FALSE(top->HasFocus());
    Key(9);
    EXPECT_EQ(focused(), "b");
    // Two more steps go from b to c and then wrap round to a; the backward step below wraps the
    // other way, from a to c.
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
    // The focus moves at once, without waiting for a key: the box becomes the target as soon as
    // nothing inside it can be.
    inner->SetNotFocusable(true);
    EXPECT_TRUE(box->HasFocus());
    EXPECT_EQ(AsTest(inner)->Layout()->tabStop, -1);
    inner->SetNotFocusable(false);
    // Switching back does not restore the tabStop of 0 the button was described with. Off writes
    // -1 and on writes 1.
    EXPECT_EQ(AsTest(inner)->Layout()->tabStop, 1);
    EXPECT_TRUE(inner->HasFocus());
    EXPECT_FALSE(box->HasFocus());
    // Hiding the child has the same effect on the box as making it not focusable.
    inner->SetVisible(false);
    EXPECT_TRUE(box->HasFocus());
}

// Each focus question walks a subtree once: a deep window (the editor's
// nests panels a dozen levels) answered as fast as a flat one, where asking
// every child both questions cost two walks a level, 2^depth in all.
TEST_F(ControlInputTest, FocusQuestionsOverADeepTreeWalkItOnce)
{
    // At this depth two walks a level would take about 2^64 steps, so a return to that cost shows
    // as a test that never ends and not as a failed expectation.
    constexpr int kDepth = 64;
    RCPtr<LControlDescriptor> chain = Button(u"leaf", 0, 0);
    // The chain is built from the inside out. The loop body sees 63 down to 0, so the wrapper made
    // last, levelA, is the outermost.
    for (int level = kDepth; level-- > 0;) {
        // The letters repeat after 26 levels. That does no harm, since each level has a single
        // child and the names need to differ only among siblings.
        const std::u16string name = u"level" + std::u16string(1, static_cast<char16_t>(u'A' + level % 26));
        RCPtr<LControlDescriptor> wrap =
            Describe({name.c_str(), FixedLayout(0, 0, 50, 50), {SolidLook(0xFF000000)}, {}, {}, {chain}});
        chain = wrap;
    }
    const RCPtr<LControl> top = Install({chain, Button(u"other", 60, 0)});
    std::vector<RCPtr<LControl>> levels{top->GetChild(u"levelA")};
    while (levels.back()->GetChildren().GetCount() > 0)
        levels.push_back(levels.back()->GetChildren().GetAt(0));
    // Index 0 is the outermost level and index 64 the leaf, which makes 65 entries. The indices
    // used below depend on this.
    ASSERT_EQ(levels.size(), static_cast<std::size_t>(kDepth + 1));
    const RCPtr<LControl> leaf = levels.back();
    const RCPtr<LControl> first = levels.front();

    EXPECT_TRUE(first->HasFocusableDescendant());
    // A control with a target below it does not take the focus itself but can still lead to it,
    // which is why the two questions get different answers here.
    EXPECT_FALSE(first->CanTakeFocus());
    EXPECT_TRUE(first->CanTakeOrLeadFocus());
    EXPECT_TRUE(leaf->CanTakeFocus());
    EXPECT_FALSE(leaf->HasFocusableDescendant());

    // Not focusable half-way down: the leaf below it is no longer a target;
    // the level above it, left without one, takes the focus itself.
    const RCPtr<LControl> middle = levels[kDepth / 2];
    middle->SetNotFocusable(true);
    EXPECT_FALSE(leaf->CanTakeFocus());
    // The middle is index 32. Level 31 now has nothing to pass the focus to and becomes a target,
    // and for that reason level 30 above it is none.
    EXPECT_TRUE(levels[kDepth / 2 - 1]->CanTakeFocus());
    EXPECT_FALSE(levels[kDepth / 2 - 2]->CanTakeFocus());
    EXPECT_TRUE(first->CanTakeOrLeadFocus());
    // A focus scope below it takes the focus again, and so leads to it.
    levels[kDepth / 2 + 5]->SetFocusScope(true);
    EXPECT_TRUE(leaf->CanTakeFocus());
    // The not focusable level answers no for itself, although the scope at index 37 beneath it
    // answers yes.
    EXPECT_FALSE(middle->HasFocusableDescendant());
    EXPECT_TRUE(levels[kDepth / 2 + 5]->HasFocusableDescendant());
    EXPECT_TRUE(first->HasFocusableDescendant());
    EXPECT_FALSE(first->CanTakeFocus());

    // A hidden or disabled level cuts its subtree off.
    middle->SetNotFocusable(false);
    levels[3]->SetVisible(false);
    EXPECT_FALSE(leaf->CanTakeFocus());
    EXPECT_FALSE(levels[2]->HasFocusableDescendant());
    EXPECT_TRUE(levels[2]->CanTakeFocus());
    // Shown again before it is disabled, so that the next answer is due to the disabled state
    // alone.
    levels[3]->SetVisible(true);
    levels[3]->SetEnabled(false);
    EXPECT_FALSE(levels[2]->HasFocusableDescendant());
    levels[3]->SetEnabled(true);

    // Focus moves down the whole chain when the outer level is focused.
    top->GetChild(u"other")->SetFocus(true);
    first->SetFocus(true);
    EXPECT_TRUE(leaf->HasFocus());
    EXPECT_TRUE(first->ContainsFocus());
}

TEST_F(ControlInputTest, ClickInANotFocusableContainerPassesTheFocusRequestUp)
{
    // outer > box (NOT_FOCUSABLE) > inner, scope; other beside outer.
    RCPtr<LControlDescriptor> box = Describe({u"box", FixedLayout(0, 0, 80, 80), {SolidLook(0xFF000000)}, {},
                                              Params({{u"NOT_FOCUSABLE", u" TRUE\r\n"}}),
                                              {Button(u"inner", 0, 0), Button(u"scope", 40, 0)}});
    const RCPtr<LControl> top = Install({Describe({u"outer", FixedLayout(0, 0, 100, 100), {SolidLook(0xFF000000)},
                                                   {}, {}, {box}}),
                                         Button(u"other", 200, 0)});
    const RCPtr<LControl> outer = top->GetChild(u"outer");
    const RCPtr<LControl> inner = outer->GetChild(u"box")->GetChild(u"inner");
    const RCPtr<LControl> scope = outer->GetChild(u"box")->GetChild(u"scope");
    // The setting was made on the box, not on inner, so passing true takes the containers above
    // into account. Other tests pass false to ask about a control's own setting.
    EXPECT_TRUE(inner->IsNotFocusable(true));
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(inner.Get()), {u"NID_LEFT_CLICK"});

    top->GetChild(u"other")->SetFocus(true);
    // The point lies on inner. Neither inner nor the box may take the focus, so it goes to outer,
    // the nearest container that can; the click itself is still delivered to inner.
    Press({5, 5});
    Release({5, 5});
    EXPECT_TRUE(outer->HasFocus());
    EXPECT_FALSE(inner->HasFocus());
    EXPECT_FALSE(outer->GetChild(u"box")->HasFocus());
    EXPECT_EQ(log->ids, std::vector<std::string>{"NID_LEFT_CLICK"});

    // A focus scope below the container takes the focus itself.
    scope->SetFocusScope(true);
    // Being a scope cuts the control off from the setting it would otherwise take over from the
    // box.
    EXPECT_FALSE(scope->IsNotFocusable(true));
    // The scope button spans x 40 to 60, so this press lands on it and not on inner.
    Press({45, 5});
    Release({45, 5});
    EXPECT_TRUE(scope->HasFocus());
    EXPECT_FALSE(outer->HasFocus());
}

TEST_F(ControlInputTest, TabWithOneFocusableChildKeepsTheFocusThere)
{
    const RCPtr<LControl> top = Install({Button(u"only", 0, 0), Button(u"off", 30, 0, nullptr, nullptr, -1)});
    EXPECT_TRUE(top->GetChild(u"only")->HasFocus());
    // With the other button out of the focus order, both directions come back to the same control
    // instead of leaving the window without a focus.
    for (const std::int32_t modifiers : {0, 0x8}) {
        Key(9, modifiers);
        EXPECT_TRUE(top->GetChild(u"only")->HasFocus());
    }
}

TEST_F(ControlInputTest, CtrlTabFromTheLastGroupReachesTheWindowsFocusMove)
{
    auto group = [](const char16_t* name, double y, const char16_t* first, const char16_t* second) {
        return Describe({name, FixedLayout(0, y, 100, 40), {SolidLook(0xFF000000)}, {}, {},
                         {Button(first, 0, 0), Button(second, 30, 0)}});
    };
    const RCPtr<LControl> top = Install({group(u"g1", 0, u"a1", u"a2"), group(u"g2", 50, u"b1", u"b2")});
    // The focus starts in the first group, so it is put on the last button of the last group to
    // make the next step wrap.
    top->GetChild(u"g2")->GetChild(u"b2")->SetFocus(true);
    EXPECT_EQ(Utf8(window.root->GetFocusedControl()->GetName()), "b2");
    // This modifier moves by group and not by sibling: from b2 the step passes the end of the
    // groups and lands on a1, the first button of the first one.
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
    // The result follows the new state, false after hiding and true after showing, so it is not a
    // success flag.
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
    // The key is shown to the control as a preview, and the focus does not move.
    EXPECT_EQ(AsTest(edit)->events, std::vector<std::string>{"PreviewKey"});
}

TEST_F(ControlInputTest, LocalHotKeyFiresFromTheButtonAndItsSiblingsWhileShowingAndEnabled)
{
    // The key text belongs to ok alone, under its LHK prefix, and the rest of the entry's name is
    // the notification that the key sends.
    const RCPtr<LControl> top =
        Install({Button(u"other", 0, 0), Button(u"ok", 30, 0, Table({{u"LHK.NID_OK_KEY", u"Alt+VKEY_F5"}}))});
    const RCPtr<LControl> ok = top->GetChild(u"ok");
    std::vector<std::string> journal;
    AsTest(ok)->journal = &journal;
    EXPECT_TRUE(top->GetChild(u"other")->HasFocus());
    // The focus is on other, so the key has to find its way to a sibling's hot key. The code and
    // modifier match the Alt+VKEY_F5 entry.
    Key(0x74, 0x40);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "NID_OK_KEY"), 1);
    ok->SetFocus(true);
    Key(0x74, 0x40);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "NID_OK_KEY"), 2);
    // The focus returns to other before ok is disabled. The key worked from there earlier, so the
    // count staying at 2 is due to the disabled state.
    top->GetChild(u"other")->SetFocus(true);
    ok->SetEnabled(false);
    Key(0x74, 0x40);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "NID_OK_KEY"), 2);
    // An id without an entry yields an empty hot key and not a null one, so its mKey can be read.
    EXPECT_TRUE(ok->GetHotKey(u"NID_MISSING").IsEmpty());
    EXPECT_EQ(ok->GetHotKey(u"NID_MISSING").mKey, KeyCode::kEmpty);
    AsTest(ok)->journal = nullptr;
}

TEST_F(ControlInputTest, UnhandledKeyReachesTheApplicationsHotKeys)
{
    RCPtr<NotificationLog> posted(new NotificationLog());
    // The log serves as the manager's receiver, so the notification for a matched key ends up in
    // its list of ids.
    app.hotKeys = RCPtr<LGlobalHotKeyManager>(new LGlobalHotKeyManager(RCPtr<LNotificationReceiver>(posted.Get())));
    app.hotKeys->GetHotKeyMap().Add(KeyCode::FromKeyMessage(0x73, true, false, 0x40), u"NID_APP_EXIT_REQ");
    Install({Button(u"a", 0, 0)});
    // No control in the tree has a hot key for this code, so the key passes through it unhandled
    // and reaches the manager.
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
    // Truth values ignore case and surrounding white space, so " TRUE\r\n" counts while "yes" does
    // not. Numbers go through the usual clamping, which turns "2" into 1.0, and text that is no
    // number leaves the value at 0.0.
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
    // The result is 1 although two menus were built, so it must not be read as a count.
    EXPECT_EQ(numbered->GetChild(u"m")->BuildContextMenuItems(menus), 1);
    ASSERT_EQ(menus.size(), 2u);
    // Menu 10 comes before menu 2, as comparing the keys as text gives, since '1' sorts below '2'.
    // Neither numeric order nor the order of the table would put it first.
    EXPECT_EQ(Utf8(menus[0]->GetItem(0)->notificationId), "NID_TEN");
    EXPECT_EQ(Utf8(menus[1]->GetItem(0)->notificationId), "NID_TWO");

    const RCPtr<LControl> dotted = Install(
        {Button(u"m", 0, 0, Table({{u"CONTEXT_MENU.0.NID_ONE", u"One"}, {u"CONTEXT_MENU1.0.NID_OTHER", u"Other"}}))});
    // The list is reused, so it is emptied to make the size below count this control's menus
    // alone.
    menus.clear();
    dotted->GetChild(u"m")->BuildContextMenuItems(menus);
    // Once there is an entry without a number, the numbered menus are left out.
    ASSERT_EQ(menus.size(), 1u);
    ASSERT_EQ(menus[0]->GetItemCount(), 1u);
    EXPECT_EQ(Utf8(menus[0]->GetItem(0)->notificationId), "NID_ONE");
}

TEST_F(ControlInputTest, MenuItemsWithHotKeysActLikeTheirKeys)
{
    RCPtr<NotificationLog> posted(new NotificationLog());
    app.hotKeys = RCPtr<LGlobalHotKeyManager>(new LGlobalHotKeyManager(RCPtr<LNotificationReceiver>(posted.Get())));
    app.hotKeys->GetHotKeyMap().Add(KeyCode::FromKeyMessage(0x53, true, false, 0x1), u"NID_SAVE");
    // NID_SHARED gets a key here and another in the window's table below, which makes it the id
    // that shows which side is asked first. NID_PLAIN has a key in neither.
    app.hotKeys->GetHotKeyMap().Add(KeyCode::FromKeyMessage(0x57, true, false, 0x1), u"NID_SHARED");
    const RCPtr<LControl> top = Install(
        {Button(u"m", 0, 0,
                Table({{u"CONTEXT_MENU.0.NID_SAVE", u"Save"}, {u"CONTEXT_MENU.1.NID_PLAIN", u"Plain"},
                       {u"CONTEXT_MENU.2.NID_SHARED", u"Shared"}, {u"CONTEXT_MENU.3.NID_WINDOW", u"Window"}}))},
        Table({{u"GHK.0.NID_WINDOW", u"Ctrl+VKEY_Q"}, {u"GHK.1.NID_SHARED", u"Ctrl+VKEY_E"}}));
    RCPtr<NotificationLog> windowLog(new NotificationLog());
    windowLog->Listen(RCPtr<LNotificationDistributor>(window.root.Get()), {u"NID_WINDOW", u"NID_SHARED"});
    const RCPtr<LControl> m = top->GetChild(u"m");
    std::vector<RCPtr<LMenuDescriptor>> menus;
    m->BuildContextMenuItems(menus);
    ASSERT_EQ(menus.size(), 1u);
    // A missing menu is refused as an argument. Clearing the context menu is done with
    // SetContextMenu(nullptr) instead.
    EXPECT_EQ(m->RegisterMenuHotKeys(nullptr, true), E_INVALIDARG);
    m->SetContextMenu(menus[0]);

    // Stands in for a user picking an item: the id is delivered to the control with no
    // distributor, and the queue is then run so that posted notifications have arrived before the
    // logs are read.
    auto choose = [&](const char16_t* id) {
        m->ReceiveNotification(RCPtr<LNotificationDistributor>(),
                               ConstNotificationRCPtr(LNotification::Create(id, nullptr)));
        window.root->DispatchQueuedNotifications(false);
    };
    for (const char16_t* id : {u"NID_SAVE", u"NID_PLAIN", u"NID_SHARED", u"NID_WINDOW"})
        choose(id);
    // The window's keys come before the application's.
    EXPECT_EQ(posted->ids, std::vector<std::string>{"NID_SAVE"});
    // The ids appear in the order in which they were chosen. The extra parentheses are needed
    // because the preprocessor would otherwise split the macro's arguments at the comma inside the
    // braces.
    EXPECT_EQ(windowLog->ids, (std::vector<std::string>{"NID_SHARED", "NID_WINDOW"}));

    // Replacing the menu removes what the old one registered.
    m->SetContextMenu(nullptr);
    choose(u"NID_SAVE");
    choose(u"NID_WINDOW");
    // Both ids were forwarded while the menu was set, so unchanged sizes mean that the keys of the
    // window and of the application are both released.
    EXPECT_EQ(posted->ids.size(), 1u);
    EXPECT_EQ(windowLog->ids.size(), 2u);
}

TEST_F(ControlInputTest, MenuItemUpdaterAsksItsOwnerAndDoesNotKeepIt)
{
    RCPtr<LControl> m =
        Install({Button(u"m", 0, 0, Table({{u"CONTEXT_MENU.0.NID_ONE", u"One"}}))})->GetChild(u"m");
    std::vector<RCPtr<LMenuDescriptor>> menus;
    m->BuildContextMenuItems(menus);
    const RCPtr<LMenuItemUpdater> updater = m->GetMenuItemUpdater();
    // Repeated calls hand out the same updater, so the one kept by the test is the one a menu
    // would use.
    EXPECT_EQ(m->GetMenuItemUpdater().Get(), updater.Get());
    ASSERT_EQ(updater->GetOwner().Get(), m.Get());
    MenuItemState state;
    state.enabled = true;
    state.text = u"One";
    // The query returns 1 and leaves the state as the caller filled it, so the values set
    // beforehand act as defaults.
    EXPECT_EQ(updater->GetOwner()->QueryMenuItemState(menus[0], 0, u"NID_ONE", state), 1);
    EXPECT_TRUE(state.enabled);
    EXPECT_FALSE(state.checked);
    EXPECT_EQ(Utf8(state.text), "One");

    // A menu still holding the updater after the tree went keeps no control.
    m = nullptr;
    window.root->SetRootControl(nullptr);
    EXPECT_FALSE(updater->GetOwner());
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
    // The menu built from the table is set, yet the right click is merely announced and no child
    // control appears.
    EXPECT_EQ(log->ids, std::vector<std::string>{"NID_RIGHT_CLICK"});
    EXPECT_EQ(m->GetChildren().GetCount(), 0u);
}

TEST_F(ControlInputTest, ReappliedDescriptorKeepsSameNamedChildrenWithTheirState)
{
    const RCPtr<LControl> top = Install({Button(u"keep", 0, 0), Button(u"gone", 30, 0)});
    const RCPtr<LControl> kept = top->GetChild(u"keep");
    // A value other than the initial 0, so a control that had been created anew would be noticed.
    kept->SetValue(0.7);
    RCPtr<LControlDescriptor> again = Describe({u"top", FixedLayout(0, 0, 10, 10), {SolidLook(0xFF000000)}, {}, {},
                                                {Button(u"keep", 0, 0), Button(u"new", 60, 0)}});
    EXPECT_EQ(top->SetDescriptor(again), 0);
    // Compares the objects themselves: the child was matched by name and kept, not rebuilt with
    // the same name. Names missing from the new descriptor lose their control, and new ones gain
    // one.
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
    // Set before Install, because the fonts are made for the scale in force when the controls are
    // created. 120 against the standard 96 gives a factor of 1.25.
    window.services.dpiX = 120;
    window.services.dpiY = 120;
    const RCPtr<LControl> top = Install({WithFont(Button(u"base", 0, 0), 0.0f, false),
                                         WithFont(Button(u"relative", 0, 0), 1.5f, true),
                                         WithFont(Button(u"absolute", 0, 0), 18.0f, false),
                                         WithFont(Button(u"inherits", 0, 0), 2.0f, true, true)});
    auto size = [&](const char16_t* name) { return top->GetChild(name)->GetFont()->GetSize(); };
    // A size of 0 asks for the base font, 9 * 1.25 = 11.25. The relative request multiplies that
    // by 1.5, and the absolute one scales to 18 * 1.25 = 22.5.
    EXPECT_FLOAT_EQ(size(u"base"), 9.0f * 1.25f);
    EXPECT_FLOAT_EQ(size(u"relative"), 9.0f * 1.25f * 1.5f);
    EXPECT_FLOAT_EQ(size(u"absolute"), 22.5f);
    // An inheriting control applies its factor to the parent's font instead of the base font.
    EXPECT_FLOAT_EQ(size(u"inherits"), top->GetFont()->GetSize() * 2.0f);
    EXPECT_EQ(Utf8(top->GetChild(u"base")->GetFont()->GetFamily()), "Test Sans");
    const RCPtr<LControl> absolute = top->GetChild(u"absolute");
    // Setting a font equal to the current one returns 1, which marks it as no change and is
    // distinct from the error for null below.
    EXPECT_EQ(absolute->SetFont(LFont::GetFont(u"Test Sans", 22.5f, 0)), 1);
    EXPECT_EQ(absolute->SetFont(nullptr), E_INVALIDARG);
    window.root->SetDpi(240, 240);
    // The size is worked out again from the requested 18 and the new factor of 240 / 96 = 2.5,
    // without the controls being rebuilt.
    EXPECT_FLOAT_EQ(size(u"absolute"), 45.0f);
    EXPECT_FLOAT_EQ(size(u"relative"), 9.0f * 2.5f * 1.5f);
}

RCPtr<LLookDescriptor> LookWithFont(std::uint32_t argb, const RCPtr<LFontDescriptor>& font)
{
    return TextLook(argb, WholeTextBox(), SolidPart(0xFFFFFFFF), font.Get());
}

TEST_F(ControlInputTest, TextIsTruncatedWhenItsFirstLineIsWiderThanTheTextBox)
{
    const RCPtr<LControl> top = Install({Describe({u"label", FixedLayout(0, 0, 40, 20),
                                                   {SolidLook(0xFF000000, {}, SolidPart(0xFFFFFFFF))}}),
                                         Button(u"plain", 0, 30)});
    const RCPtr<LControl> label = top->GetChild(u"label");
    struct Case {
        const char16_t* text;
        bool truncated;
    };
    // Five characters fit into the 40-pixel label and six do not. In the last row the eight
    // characters of the second line would not fit either, but "abc" is the line that is measured.
    const Case cases[] = {{u"", false}, {u"abcde", false}, {u"abcdef", true}, {u"abc\nabcdefgh", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.text));
        label->SetText(c.text);
        EXPECT_EQ(label->IsTextTruncated(), c.truncated);
    }
    // Without text settings in its look nothing counts as cut off.
    top->GetChild(u"plain")->SetText(u"a long text for a small button");
    EXPECT_FALSE(top->GetChild(u"plain")->IsTextTruncated());
}

TEST_F(ControlInputTest, EffectiveTextDescriptionLetsTheTopWeightedLookOverrideTheFont)
{
    RCPtr<LFontDescriptor> over;
    LFontDescriptor::Create(over);
    over->SetFamily(u"Serif");
    over->SetSize(1.5f);
    over->SetSizeRelative(true);
    over->SetYOverflow(kOverflowExpand);
    RCPtr<LFontDescriptor> bold;
    LFontDescriptor::Create(bold);
    bold->SetStyle(1);
    RCPtr<LControlDescriptor> d = WithFont(Describe({u"label", FixedLayout(0, 0, 40, 20),
                                                     {LookWithFont(0xFF000000, over), LookWithFont(0xFF111111, bold)}}),
                                           12.0f, false);
    // The horizontal overflow is set on the control's font and the vertical one on the first
    // look's, so the merged result shows which side each setting came from.
    d->GetFont()->SetXOverflow(kOverflowExpand);
    const RCPtr<LControl> top = Install({d});
    const RCPtr<LControl> label = top->GetChild(u"label");
    const float fontSize = label->GetFont()->GetSize();

    RCPtr<LLookTextDescriptor> effective = label->GetEffectiveTextDescriptor();
    ASSERT_TRUE(effective->GetFont());
    EXPECT_EQ(Utf8(effective->GetFont()->GetFamily()), "Serif");
    // The look's size is a factor on the control's resolved font, so it is compared with the
    // scaled size and not with the 12 that was requested.
    EXPECT_FLOAT_EQ(effective->GetFont()->GetSize(), 1.5f * fontSize);
    // What the look leaves unset falls back to the control's own font, as the style does here.
    EXPECT_EQ(effective->GetFont()->GetStyle(), label->GetFont()->GetStyle());
    EXPECT_EQ(effective->GetFont()->GetXOverflow(), kOverflowExpand);
    EXPECT_EQ(effective->GetFont()->GetYOverflow(), kOverflowExpand);

    // With both looks weighted, the one with the higher index decides alone.
    label->SetLookWeight(1, 0.5f, false);
    // Fetched again, as the descriptor describes the weights at the time of the call. Even at a
    // weight of 0.5 there is no blending: the second look adds its style, and the family, size
    // factor and vertical overflow of the first one are gone.
    effective = label->GetEffectiveTextDescriptor();
    EXPECT_EQ(effective->GetFont()->GetFamily(), label->GetFont()->GetFamily());
    EXPECT_FLOAT_EQ(effective->GetFont()->GetSize(), fontSize);
    EXPECT_EQ(effective->GetFont()->GetStyle(), 1);
    EXPECT_EQ(effective->GetFont()->GetYOverflow(), 0);
}

// --- Drag ----------------------------------------------------------------------------------

class DragTest : public ControlInputTest {
protected:
    // Installs a new tree whose single child starts a drag with the given mode and axes when
    // pressed, so it has to be called before Press. The size goes into the layout afterwards
    // because Button is fixed at 20 by 20.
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
    // The left edge is pulled from 101 to 300, far past the right edge at 150, and the width stops
    // at 1 instead of reaching zero or turning negative.
    EXPECT_EQ(edge->GetBounds().width, 1);
    Release({300, 110});
}

TEST_F(DragTest, OffsetDragMeasuresTheNextStepFromWhereTheControlIsNow)
{
    // Both runs make the same moves; OffsetDrag is the one difference between them.
    for (const bool offset : {false, true}) {
        SCOPED_TRACE(offset ? "re-based" : "not re-based");
        const RCPtr<LControl> d = Draggable(2, 1, {100, 100, 20, 20});
        Press({105, 105});
        Move({125, 105});
        EXPECT_EQ(d->GetBounds().x, 120);
        // The program puts the control elsewhere in the middle of the drag.
        AsTest(d)->Layout()->x.position.absOffset = 50;
        d->ApplyLayout();
        if (offset)
            d->OffsetDrag();
        Move({135, 105});
        // Re-based, the step counts from the pointer's last position: 50 + (135 - 125) = 60.
        // Otherwise the whole way since the press is applied to the starting position, 100 + (135
        // - 105) = 130, and the program's change is lost.
        EXPECT_EQ(d->GetBounds().x, offset ? 60 : 130);
        Release({135, 105});
    }
}

TEST_F(DragTest, EdgeZoneAutoScrollsTheParent)
{
    const RCPtr<LControl> d = Draggable(3, 1, {200, 100, 20, 20});
    const RCPtr<LControl> top = d->GetParent();
    // Held near its right edge, the control still fits when the pointer is
    // 10 pixels inside the parent's right edge.
    Press({215, 105});
    // The pointer holds the control 15 pixels from its left side, so it now spans 375 to 395
    // within a parent 400 wide.
    Move({390, 105});
    ASSERT_TRUE(top->IsAutoScrolling(0));
    EXPECT_DOUBLE_EQ(top->GetAutoScrollSpeed(0), (20 + 1) * 15.0);
    // Pulling back from the edge ends the scrolling at once, before the button is released.
    Move({200, 105});
    EXPECT_FALSE(top->IsAutoScrolling(0));
    Release({200, 105});
}

TEST_F(DragTest, MomentumAcrossTheMillisecondWrapThenDecay)
{
    // A pause of 50 ms before the release keeps the momentum, while after 150 ms the pointer
    // counts as having come to rest.
    for (const std::uint32_t releaseDelay : {50u, 150u}) {
        SCOPED_TRACE(releaseDelay);
        // Four steps of 10 ms end exactly at 0xFFFFFFFF, so the delay before the release carries
        // the clock across the wrap, to 49 or 149. Elapsed times must come out right although the
        // later reading is the smaller number.
        app.timeMs = 0xFFFFFFFFu - 40u;
        const RCPtr<LControl> d = Draggable(6, 1, {0, 0, 200, 50});
        Press({150, 10});
        for (int step = 1; step <= 4; ++step) {
            app.Advance(10);
            // The pointer goes left from 150 to 90, which scrolls the content forward and makes
            // the speed positive.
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
        // Advancing the clock moves nothing by itself; the scroll position and speed are brought
        // up to date when the window is idle.
        window.Idle();
        EXPECT_DOUBLE_EQ(d->GetAutoScrollSpeed(0), speed);
        // The speed holds for the first 500 ms, so at 1500 pixels a second the offset would grow
        // by 750. After 600 ms more it has fallen by 600, and a further 3 seconds bring the
        // scrolling to an end.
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
    // Checked after a second move too, since the cursor has to persist for as long as no target is
    // found.
    EXPECT_EQ(window.services.cursorHandle, 71);
    // The control follows the pointer even without a target: gripped 5 pixels from its left side,
    // it stands at 90 - 5 = 85.
    EXPECT_EQ(d->GetBounds().x, 85);
    Release({90, 85});
    EXPECT_TRUE(d->GetClipFlag());
    // The release replaces the drag's cursor, so 71 does not remain once the drag is over.
    EXPECT_EQ(window.services.cursorHandle, 7);
}

} // namespace
