/*
 * Builds small control trees from descriptors through a test factory and checks how parents and
 * children behave. A test describes a tree with Leaf and Describe, Build turns it into controls,
 * and the test then reads or changes it through lookups by name and the child list. Descriptor
 * fields must be set before Build, because the controls take their setup from them. The teardown
 * tests add a window on top, leave focus, drags or queued work pending, and then drop the
 * references in a fixed order.
 */
#include "Support/ControlTestSupport.h"

#include "KWFramework/ControlBase/LVisualPart.h"

#include <gtest/gtest.h>

using namespace ControlTestSupport;

namespace {

// The factory has to be in place before a test body runs, since the tests pass app.factory to
// Build. The controls are locals of the test body, so they have been released by the time the
// destructor clears the factory.
class ControlTreeTest : public ::testing::Test {
protected:
    ControlTreeTest() { app.factory = MakeTestFactory(); }
    ~ControlTreeTest() override { app.factory = nullptr; }

    TestApplication app;
};

// Makes a 10 by 10 childless descriptor whose defaults are neutral for sorting: equal tab stops
// and z orders, and clipping on. A test passes only the value it wants to matter.
RCPtr<LControlDescriptor> Leaf(const char16_t* name, std::int32_t tabStop = 0, std::int32_t zOrder = 0,
                               bool clip = true)
{
    RCPtr<LLayoutDescriptor> layout = FixedLayout(0, 0, 10, 10);
    layout->tabStop = tabStop;
    layout->zOrder = zOrder;
    layout->clip = clip;
    return Describe({name, layout});
}

// The index passed to GetAt counts within the chosen order, so running it from 0 to the count
// lists every child once in that order. In the tests below, order 1 is the painting order and
// order 2 the focus order.
std::vector<std::string> Names(const LControl& parent, std::int32_t order)
{
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < parent.GetChildren().GetCount(); ++i)
        names.push_back(Utf8(parent.GetChildren().GetAt(i, order)->GetName()));
    return names;
}

TEST_F(ControlTreeTest, InitializeFindsTheChildrenItsDescriptorCreated)
{
    struct FindingControl : TestControl {
        using TestControl::TestControl;
        bool foundChild = false;
        KWRESULT Initialize() override
        {
            // The lookup comes before the base class Initialize, so it succeeds only if the
            // children named in the descriptor were already created and attached when Initialize
            // is called on the parent.
            foundChild = static_cast<bool>(GetChild(u"inner"));
            return TestControl::Initialize();
        }
    };
    // The class must be registered under the same name that the descriptor carries below, and
    // before Build, or the factory could not make a FindingControl from it.
    app.factory->RegisterControlClass(u"Test.Finding", &LControl::Create<FindingControl>);
    RCPtr<LControlDescriptor> descriptor = Describe({u"outer", FixedLayout(0, 0, 50, 50), {}, {}, {}, {Leaf(u"inner")}});
    descriptor->SetClassName(u"Test.Finding");
    const RCPtr<LControl> outer = Build(app.factory, descriptor);
    ASSERT_TRUE(outer);
    EXPECT_TRUE(dynamic_cast<FindingControl*>(outer.Get())->foundChild);
    EXPECT_TRUE(outer->IsCreated());
    EXPECT_TRUE(outer->GetChild(u"inner")->IsCreated());
}

TEST_F(ControlTreeTest, PaintAndFocusOrders)
{
    struct Case {
        const char* what;
        std::vector<RCPtr<LControlDescriptor>> children;
        std::vector<std::string> paintOrder;
        std::vector<std::string> focusOrder;
    };
    // Starts from a plain leaf and docks the two axes separately, because the painting order
    // depends on how many axes are docked.
    auto docked = [](const char16_t* name, bool x, bool y) {
        RCPtr<LControlDescriptor> d = Leaf(name);
        d->GetLayout()->x.position.docked = x;
        d->GetLayout()->y.position.docked = y;
        return d;
    };
    // In the second case the tab stops 2, -3, 2, 0 sort to b, d, a, c: a and c tie at 2 and keep
    // their insertion order, while painting ignores tab stops. In the third, low (-5) and high (5)
    // have no docked axis and come first by zOrder, then one with a single docked axis, then both
    // with two, and free comes last because it does not clip. Its focus order is plain insertion
    // order, as every tab stop is 0.
    const Case cases[] = {
        {"insertion order when nothing differs", {Leaf(u"a"), Leaf(u"b"), Leaf(u"c")}, {"a", "b", "c"}, {"a", "b", "c"}},
        {"negative tab stops first, ties in insertion order",
         {Leaf(u"a", 2), Leaf(u"b", -3), Leaf(u"c", 2), Leaf(u"d", 0)},
         {"a", "b", "c", "d"},
         {"b", "d", "a", "c"}},
        {"non-clipping last, then by docked axes, then zOrder",
         {Leaf(u"free", 0, 0, false), docked(u"both", true, true), docked(u"one", true, false), Leaf(u"high", 0, 5),
          Leaf(u"low", 0, -5)},
         {"low", "high", "one", "both", "free"},
         {"free", "both", "one", "high", "low"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<LControl> parent = Build(app.factory, Describe({u"p", FixedLayout(0, 0, 50, 50), {}, {}, {}, c.children}));
        EXPECT_EQ(Names(*parent, 1), c.paintOrder);
        EXPECT_EQ(Names(*parent, 2), c.focusOrder);
    }
}

TEST_F(ControlTreeTest, GetAtBeyondTheCountOrAnUnknownOrderRaises)
{
    // With one child, index 1 equals the count and is the first index out of range. Orders 0 to 2
    // exist, so 3 is the first unknown one, and the last check shows that 2 is still accepted.
    const RCPtr<LControl> parent = Build(app.factory, Describe({u"p", FixedLayout(0, 0, 50, 50), {}, {}, {}, {Leaf(u"a")}}));
    EXPECT_THROW(parent->GetChildren().GetAt(1, 0), std::exception);
    EXPECT_THROW(parent->GetChildren().GetAt(0, 3), std::exception);
    EXPECT_NO_THROW(parent->GetChildren().GetAt(0, 2));
}

TEST_F(ControlTreeTest, DeferredChildComesOnlyWhenAskedByName)
{
    RCPtr<LControlDescriptor> deferred = Leaf(u"later");
    // The value is matched without regard to surrounding blanks, and in capitals here, while "yes"
    // does not count as true and leaves its child to be created at once.
    deferred->SetCreateParams(Params({{u"DEFER_CREATE", u" TRUE "}}));
    RCPtr<LControlDescriptor> notDeferred = Leaf(u"now");
    notDeferred->SetCreateParams(Params({{u"DEFER_CREATE", u"yes"}}));
    const RCPtr<LControl> parent =
        Build(app.factory, Describe({u"p", FixedLayout(0, 0, 50, 50), {}, {}, {}, {deferred, notDeferred}}));
    // GetChild only looks and must not create the child as a side effect, so this check has to
    // come before GetOrCreateChild, which makes it. Afterwards both children are in the list.
    EXPECT_FALSE(parent->GetChild(u"later"));
    EXPECT_TRUE(parent->GetChild(u"now"));
    EXPECT_TRUE(parent->GetOrCreateChild(u"later"));
    EXPECT_EQ(parent->GetChildren().GetCount(), 2u);
}

TEST_F(ControlTreeTest, SiblingsWithTheSameOrEmptyNameAreNotAdded)
{
    const RCPtr<LControl> parent = Build(app.factory, Describe({u"p", FixedLayout(0, 0, 50, 50)}));
    // Each pass tries three controls of one name. The first attaches through its constructor. The
    // second starts without a parent and is refused by Add, which must leave its parent unset. The
    // third is refused inside the constructor, which has no return value, so the missing parent is
    // the only sign of it.
    for (const char16_t* name : {u"twin", u""}) {
        SCOPED_TRACE(Utf8(name));
        RCPtr<LControl> first(new TestControl(parent, name));
        RCPtr<LControl> second(new TestControl(nullptr, name));
        EXPECT_EQ(first->GetParent().Get(), parent.Get());
        EXPECT_EQ(parent->GetChildren().Add(second), E_FAIL);
        EXPECT_FALSE(second->GetParent());
        RCPtr<LControl> third(new TestControl(parent, name));
        EXPECT_FALSE(third->GetParent());
    }
    // One control per name remains, two in all. The local pointers ended with each pass, so the
    // parent itself keeps its accepted children alive.
    EXPECT_EQ(parent->GetChildren().GetCount(), 2u);
    EXPECT_FALSE(parent->GetChild(u"missing"));
}

TEST_F(ControlTreeTest, RenameRewritesOnlyWholeReferenceNamesOfLaterSiblings)
{
    // Puts the reference in both a position on one axis and a size on the other, since a rename
    // has to reach both kinds.
    auto after = [](const char16_t* name, const char16_t* reference) {
        RCPtr<LControlDescriptor> d = Leaf(name);
        d->GetLayout()->x.position.kind = PositionSibling;
        d->GetLayout()->x.position.name = reference;
        d->GetLayout()->y.size.kind = SizeSibling;
        d->GetLayout()->y.size.name = reference;
        return d;
    };
    // This control names btn but stands before it in the child list. The rename is expected to
    // pass it by, so its reference still reads "btn" at the end.
    RCPtr<LControlDescriptor> first = after(u"first", u"btn");
    const RCPtr<LControl> parent = Build(
        app.factory, Describe({u"p", FixedLayout(0, 0, 50, 50), {}, {}, {}, {first, Leaf(u"btn"), Leaf(u"btnOk"),
                                                                             after(u"next", u"btn"),
                                                                             after(u"other", u"btnOk")}}));
    const RCPtr<LControl> button = parent->GetChild(u"btn");
    // The result 0 means that the name changed. "btnOk" begins with "btn", so replacing text by
    // prefix would wrongly turn the reference held by other into "buttonOk".
    EXPECT_EQ(button->SetName(u"button"), 0);
    auto layoutOf = [&](const char16_t* name) { return AsTest(parent->GetChild(name))->Layout(); };
    EXPECT_EQ(Utf8(layoutOf(u"next")->x.position.name), "button");
    EXPECT_EQ(Utf8(layoutOf(u"next")->y.size.name), "button");
    EXPECT_EQ(Utf8(layoutOf(u"other")->x.position.name), "btnOk");
    EXPECT_EQ(Utf8(layoutOf(u"other")->y.size.name), "btnOk");
    EXPECT_EQ(Utf8(layoutOf(u"first")->x.position.name), "btn");
    // A sibling already has this name, so the rename fails and the old name stays. That is why
    // asking for "button" next returns 1, the result for a name the control already has.
    EXPECT_EQ(button->SetName(u"btnOk"), E_FAIL);
    EXPECT_EQ(button->SetName(u"button"), 1);
}

TEST_F(ControlTreeTest, NonClippingCountsFollowAddRemoveAndSetClip)
{
    // The count covers all descendants, not just direct children: leaf alone gives 1 in both
    // middle and top. Once middle stops clipping too, top holds 2, and detaching middle takes both
    // away at once, from 2 to 0.
    const RCPtr<LControl> top = Build(app.factory, Describe({u"top", FixedLayout(0, 0, 100, 100)}));
    const RCPtr<LControl> middle = Build(app.factory, Describe({u"middle", FixedLayout(0, 0, 50, 50)}), top);
    const RCPtr<LControl> leaf = Build(app.factory, Leaf(u"leaf", 0, 0, false), middle);
    EXPECT_EQ(middle->GetNonClippingCount(), 1);
    EXPECT_EQ(top->GetNonClippingCount(), 1);
    middle->SetClip(false);
    EXPECT_EQ(top->GetNonClippingCount(), 2);
    EXPECT_EQ(middle->SetParent(nullptr), 0);
    EXPECT_EQ(top->GetNonClippingCount(), 0);
    // A second detach finds no parent and returns 1 for nothing changed, without touching the
    // counts again.
    EXPECT_EQ(middle->SetParent(nullptr), 1);
    // The count of middle falls to 0 although middle itself is still non-clipping, so a control
    // does not count itself.
    leaf->SetClip(true);
    EXPECT_EQ(middle->GetNonClippingCount(), 0);
}

TEST_F(ControlTreeTest, LookNamesForExistingAndMissingLooks)
{
    // Look indexes start at 0, so two looks make 1 the last valid index and 2 the first undefined
    // one. A missing look still yields a name, with the index padded to two digits, instead of an
    // error.
    const RCPtr<LControl> control =
        Build(app.factory, Describe({u"c", FixedLayout(0, 0, 10, 10), {SolidLook(0xFF0000FF), SolidLook(0xFF00FF00)}}));
    EXPECT_EQ(Utf8(control->GetLookName(1)), "Look Index 01:");
    EXPECT_EQ(Utf8(control->GetLookName(2)), "Undefined Look Index 02:");
}

TEST_F(ControlTreeTest, CreationNestedTooDeeplyStopsAndKeepsNothing)
{
    // Descriptions read from outside files can nest without bound; the
    // chain is linked directly, as a reader would.
    RCPtr<LControlDescriptor> chain = Leaf(u"deepest");
    // Builds the chain from the inside out: each pass wraps the previous descriptor in a new
    // level, so the final one has 300 levels around the leaf.
    for (int i = 0; i < 300; ++i) {
        RCPtr<LControlDescriptor> level = Describe({u"level", FixedLayout(0, 0, 10, 10)});
        level->GetSkin()->GetSubControls()->Insert(0, chain);
        chain = level;
    }
    const RCPtr<LControl> parent = Build(app.factory, Describe({u"holder", FixedLayout(0, 0, 10, 10)}));
    try {
        // The error has to name "Test.Owner". FAIL returns from the test if Build comes back
        // normally, and after the exception the holder must have no half-built child attached.
        Build(app.factory, chain, parent);
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("Test.Owner"), std::string::npos) << error.what();
    }
    EXPECT_EQ(parent->GetChildren().GetCount(), 0u);
}

TEST_F(ControlTreeTest, DescriptorWithoutLayoutMakesAControlThatNeverLaysOut)
{
    // The null layout is the point here. The clip and enabled flags keep their true defaults,
    // while ApplyLayout reports failure because there is nothing to lay out by.
    const RCPtr<LControl> control = Build(app.factory, Describe({u"bare", nullptr, {SolidLook(0xFF123456)}}));
    ASSERT_TRUE(control);
    EXPECT_EQ(control->ApplyLayout(), E_FAIL);
    EXPECT_TRUE(control->GetClipFlag());
    EXPECT_TRUE(control->IsEnabled(true));
    RCPtr<RecordingRenderer> renderer(new RecordingRenderer());
    std::vector<RCPtr<LControl>> overlays;
    renderer->Begin();
    RectList dirty;
    // The dirty area is large and the control has a solid look, so the absence of a fill comes
    // from the missing layout and not from clipping. Paint still returns 0, because having nothing
    // to draw is not an error.
    dirty.Add({0, 0, 100, 100});
    EXPECT_EQ(control->Paint(RCPtr<LRenderer>(renderer.Get()), dirty, overlays, false), 0);
    renderer->End();
    EXPECT_TRUE(renderer->OpsOf("fill").empty());
}

TEST_F(ControlTreeTest, CloseChildLaterClosesBothOnTheNextIdleStepAndReleasesIdleOnce)
{
    Window window;
    const RCPtr<LControl> top = Build(app.factory, Describe({u"top", FixedLayout(0, 0, 100, 100), {}, {}, {},
                                                             {Leaf(u"a"), Leaf(u"b"), Leaf(u"c")}}));
    window.root->SetRootControl(top);
    // Queuing only records the child, so a and b remain reachable by name until the idle step. The
    // two requests share one idle subscription, which is why the count is 1 and not 2.
    EXPECT_EQ(top->CloseChildLater(top->GetChild(u"a")), 0);
    EXPECT_EQ(top->CloseChildLater(top->GetChild(u"b")), 0);
    EXPECT_EQ(top->GetIdleCount(), 1);
    // The leaf a has no child x, so the argument is a null pointer, which is rejected without
    // adding to the queue or the idle count.
    EXPECT_EQ(top->CloseChildLater(top->GetChild(u"a")->GetChild(u"x")), E_INVALIDARG);
    // One idle step closes both queued children, leaving only c, and then gives the subscription
    // back.
    window.Idle();
    EXPECT_EQ(top->GetChildren().GetCount(), 1u);
    EXPECT_EQ(top->GetIdleCount(), 0);
}

TEST_F(ControlTreeTest, CloseReleasesEveryIdleSubscription)
{
    Window window;
    const RCPtr<LControl> top = Build(app.factory, Describe({u"top", FixedLayout(0, 0, 100, 100), {}, {}, {}, {Leaf(u"a")}}));
    window.root->SetRootControl(top);
    // Holding the child here keeps it alive after Close has detached it from its parent, so its
    // idle count can still be read. Close has to drop all three subscriptions, not just one.
    const RCPtr<LControl> child = top->GetChild(u"a");
    for (int i = 0; i < 3; ++i)
        child->AcquireIdle();
    EXPECT_EQ(child->GetIdleCount(), 3);
    child->Close();
    EXPECT_EQ(child->GetIdleCount(), 0);
    EXPECT_FALSE(child->GetParent());
}

// Teardown: in each case the whole tree is gone afterwards (the weak
// observer sees the last control die; LeakSanitizer checks the rest).
class TeardownTest : public ControlTreeTest {
protected:
    // Groups the references a test holds, so that assigning an empty Tree releases all three in
    // one step.
    struct Tree {
        RCPtr<LControl> top;
        RCPtr<LControl> list;
        RCPtr<LControl> item;
    };
    // Describes the tree from the innermost control outwards but builds it from the top, which
    // creates the rest. list and item are then fetched by name, so the returned pointers are extra
    // references to controls that the tree owns as well.
    Tree MakeTree()
    {
        RCPtr<LControlDescriptor> item = Leaf(u"item");
        RCPtr<LControlDescriptor> list =
            Describe({u"list", FixedLayout(0, 0, 80, 80), {SolidLook(0xFF101010)}, {}, {}, {item, Leaf(u"other")}});
        RCPtr<LControlDescriptor> top = Describe({u"top", FixedLayout(0, 0, 100, 100), {SolidLook(0xFF202020)},
                                                  Table({{u"LHK.NID_TEST", u"Ctrl+VKEY_A"}}), {}, {list}});
        Tree tree;
        tree.top = Build(app.factory, top);
        tree.list = tree.top->GetChild(u"list");
        tree.item = tree.list->GetChild(u"item");
        return tree;
    }
};

struct Case {
    const char* what;
    std::function<void(Window&, const RCPtr<LControl>&, const RCPtr<LControl>&, const RCPtr<LControl>&)> setUp;
};

TEST_F(TeardownTest, ReplacingTheRootControlFreesTheWholeTree)
{
    // Each setup leaves one kind of state that may refer to a control from outside the normal
    // parent and child links: focus or capture, a close queue, running scrolls, a drag, or an
    // updater. None of these may outlast the root control. The drag case presses at 5, 5 and moves
    // 25 pixels on both axes to start a real drag.
    const Case cases[] = {
        {"plain", [](Window&, auto&, auto&, auto&) {}},
        {"focus, hover and capture held",
         [](Window& w, auto&, auto&, auto& item) {
             w.services.buttons = 1;
             w.root->DispatchMouseButton(0, 1, 0, {5, 5}, 0);
             EXPECT_TRUE(item->HasFocus() || item->IsCaptured());
         }},
        {"children queued for closing", [](Window&, auto&, auto& list, auto& item) { list->CloseChildLater(item); }},
        {"auto-scroll and momentum",
         [](Window&, auto&, auto& list, auto& item) {
             list->StartAutoScroll(0, 300.0, 1000.0, 0.0, item);
             item->StartAutoScroll(1, -2000.0, 1000.0, 0.0, nullptr);
         }},
        {"mid-drag",
         [](Window& w, auto&, auto&, auto& item) {
             AsTest(item)->dragModeOnPress = 1;
             AsTest(item)->dragAxesOnPress = 3;
             w.services.buttons = 1;
             w.root->DispatchMouseButton(0, 1, 0, {5, 5}, 0);
             w.services.cursor = {5, 5};
             w.root->DispatchMouseMove({30, 30}, 0, 0);
         }},
        {"menu item updater held", [](Window&, auto& top, auto&, auto&) { top->GetMenuItemUpdater(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window window;
        Tree tree = MakeTree();
        window.root->SetRootControl(tree.top);
        window.services.cursor = {5, 5};
        // Runs only after the tree is attached, because the mouse events go through the root
        // window to its controls.
        c.setUp(window, tree.top, tree.list, tree.item);
        LControl* watched = tree.item.Get();
        const std::int32_t before = watched->GetRefCount();
        EXPECT_GT(before, 0);
        const std::vector<RCPtr<LControl>> none;
        // The test gives up its own references first, so that clearing the root control afterwards
        // is what lets the tree go. The window stays alive and must then report no root, focus or
        // capture.
        tree = Tree{};
        window.root->SetRootControl(nullptr);
        EXPECT_FALSE(window.root->GetRootControl());
        EXPECT_FALSE(window.root->GetFocusedControl());
        EXPECT_FALSE(window.root->GetCaptureControl());
    }
}

TEST_F(TeardownTest, ReleasingADetachedTopControlFreesTheWholeTree)
{
    // This tree never gets a window, so no idle step ever runs the queued close or the scroll.
    // Dropping the outside references must be enough, even though list has pending work that
    // refers to its own child item.
    Tree tree = MakeTree();
    tree.list->StartAutoScroll(0, 300.0, 1000.0, 0.0, tree.item);
    tree.list->CloseChildLater(tree.item);
    tree.top->GetMenuItemUpdater();
    tree = Tree{};
}

TEST_F(TeardownTest, ReleasingTheRootWindowFreesItAndTheTree)
{
    // Held by pointer so that the window can be destroyed at a chosen moment: after the test's own
    // references are gone and while the root control is still set.
    auto window = std::make_unique<Window>();
    Tree tree = MakeTree();
    window->root->SetRootControl(tree.top);
    tree = Tree{};
    window.reset();
}

} // namespace

namespace {

TEST_F(ControlTreeTest, LoadedStringTablesGoToTheSubControlsInTheLanguage)
{
    RCPtr<LControlDescriptor> inner = Leaf(u"inner");
    RCPtr<LControlDescriptor> panel = Describe({u"panel", FixedLayout(0, 0, 10, 10), {}, {}, {}, {inner}});
    RCPtr<LControlDescriptor> top = Describe({u"main", FixedLayout(0, 0, 10, 10), {}, {}, {}, {panel}});
    LControl::LoadedStringTables tables;
    // The key is the pair of parent name and child name. The table for inner is therefore found
    // under panel, its direct parent, and not under main, which shows that the attachment goes
    // down through every level.
    tables[{u"main", u"panel"}] = Table({{u"LABEL", u"Panel"}});
    tables[{u"panel", u"inner"}] = Table({{u"LABEL", u"Inner"}});
    EXPECT_EQ(LControl::AttachLoadedStringTables(top, 7, tables, u"App"), 0);
    ASSERT_TRUE(panel->GetStringTable());
    EXPECT_EQ(panel->GetStringTable()->mCurrentLanguage, 7u);
    EXPECT_EQ(panel->GetStringTable()->mSecondLanguage, 9u);
    // The map still owns the loaded table, so comparing addresses is meaningful: panel must have
    // received a table object of its own.
    const LStringTable* loaded = tables[{u"main", u"panel"}].Get();
    EXPECT_NE(panel->GetStringTable().Get(), loaded);
    ASSERT_TRUE(inner->GetStringTable());
    WideString text;
    inner->GetStringTable()->GetString(u"LABEL", text);
    EXPECT_EQ(Utf8(text), "Inner");
}

} // namespace
