/*
 * Drives popup menus, context menus and a menu bar inside a test window with pointer, key and idle
 * input, then inspects carets, looks, bounds and notifications. One fixture places a popup under
 * an owner control that answers item states and journals chosen ids. The other builds a bar whose
 * titles and items come from a string table. Removing a closed popup and delivering an item chosen
 * from the bar wait for an idle pass, so tests run one before checking those results. Controls are
 * raw pointers found by name in the installed tree, so they are looked up again after an Install.
 */
#include "StandardControlsTestSupport.h"

#include "KWFramework/Application/LMenuActivationParam.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemUpdater.h"
#include "KWFramework/Controls/LComboMenu.h"
#include "KWFramework/Controls/LMainMenu.h"
#include "KWFramework/Controls/LMenuListBoxItem.h"
#include "KWFramework/Controls/LPopupMenu.h"
#include "KWFramework/Controls/LToolTip.h"

#include <stdexcept>

using namespace StandardControlsTest;

namespace {

// A control that answers item states and counts the questions.
class MenuOwner : public TestControl {
public:
    MenuOwner(const RCPtr<LControl>& parent, const WideString& name) : TestControl(parent, name) {}
    // Only NID_B gets an answer from the test. For other ids the state stays as the caller filled
    // it in, so their default shows through.
    std::int32_t QueryMenuItemState(const RCPtr<LMenuDescriptor>&, std::uint32_t, const WideString& id,
                                    MenuItemState& state) override
    {
        ++questions;
        if (id == WideString(u"NID_B"))
            state.enabled = enableB;
        return 0;
    }
    // Goes up by one per item asked about, not per showing. Tests therefore compare it with an
    // earlier reading instead of a fixed number.
    int questions = 0;
    bool enableB = true;
};

enum class RowText { Plain, Coloured };

// Rows of a coloured-text popup draw their text in 0xFF1000nn, nn the look
// index; the hot-key label's own text is white.
RCPtr<LControlDescriptor> PopupDescriptor(const char16_t* name = u"popup",
                                          const char16_t* className = u"Framework.PopupMenu",
                                          RowText rowText = RowText::Plain)
{
    // Clipping is off because a sub-menu is a child of its popup yet opens beside it; cut to the
    // popup's own bounds it could not be seen there.
    RCPtr<LLayoutDescriptor> layout = FixedLayout(0, 0, 100, 40);
    layout->clip = false;
    layout->zOrder = 999;
    RCPtr<LLayoutDescriptor> labelLayout = FixedLayout(70, 0, 20, 10);
    // Rows span the popup's client width, as menu skins give them.
    RCPtr<LLayoutDescriptor> rowLayout = FixedLayout(0, 0, 100, 10);
    // The width works out as 1.0 times the client width plus 0, so rows stay as wide as the popup
    // when a long text makes it wider than the 100 given above.
    rowLayout->x.size.kind = SizeClient;
    rowLayout->x.size.relOffset = 1.0f;
    rowLayout->x.size.absOffset = 0;
    // Fourteen looks are needed because the tests read indices up to 13: 0 for a plain row, 6 for
    // a disabled one, 7 for the current one and 13 for a separator.
    std::vector<RCPtr<LLookDescriptor>> rowLooks = Looks(14);
    std::vector<RCPtr<LLookDescriptor>> labelLooks = Looks(1);
    // Look 7, for example, draws its text in 0xFF100007. The label's white matches none of these,
    // so a label that kept its own colour would stand out at once.
    if (rowText == RowText::Coloured) {
        for (std::uint32_t i = 0; i < rowLooks.size(); ++i)
            rowLooks[i] = SolidLook(0xFF000000u + i, {}, SolidPart(0xFF100000u + i));
        labelLooks = {SolidLook(0xFF000000u, {}, SolidPart(0xFFFFFFFFu))};
    }
    // The popup's single child is the row template. The name hotKeyLabel matters, since the
    // hot-key test finds the label under it in a finished row.
    return Make({className, name, layout, Looks(3), nullptr, nullptr,
                 {Make({u"Framework.MenuItem", u"templateItem", rowLayout, rowLooks, nullptr, nullptr,
                        {CheckBox(), Make({u"Framework.Label", u"hotKeyLabel", labelLayout, labelLooks})}})}});
}

// Popup classes whose sub-menus cannot be made: the creator throws, or it
// makes a control of another class.
RCPtr<LControl>& CreatePopupWhoseSubMenusThrow(RCPtr<LControl>& control, const RCPtr<LControl>& parent,
                                               const RCPtr<LControlDescriptor>& descriptor,
                                               const RCPtr<LRootWindow>& root)
{
    // The class is used for the top popup and its sub-menus alike, and the parent tells them
    // apart: the top one hangs under the owner control, a sub-menu under a popup.
    if (dynamic_cast<LPopupMenu*>(parent.Get()) != nullptr)
        throw std::runtime_error("Runtime Error : no sub-menu here");
    return LControl::Create<LPopupMenu>(control, parent, descriptor, root);
}

// Unlike the throwing creator, this one succeeds and leaves a real child behind that is no
// LPopupMenu. The popup then has something to take away again, not merely an exception to survive.
RCPtr<LControl>& CreatePopupWhoseSubMenusAreNoPopups(RCPtr<LControl>& control, const RCPtr<LControl>& parent,
                                                     const RCPtr<LControlDescriptor>& descriptor,
                                                     const RCPtr<LRootWindow>& root)
{
    if (dynamic_cast<LPopupMenu*>(parent.Get()) != nullptr)
        return LControl::Create<TestControl>(control, parent, descriptor, root);
    return LControl::Create<LPopupMenu>(control, parent, descriptor, root);
}

// Turns text and id pairs into a descriptor, where the text "-" stands for a separator and its id
// is ignored. Separators use up an index too: A, "-", B get 0, 1 and 2, and the tests count rows
// the same way.
RCPtr<LMenuDescriptor> Menu(std::initializer_list<std::pair<const char16_t*, const char16_t*>> items)
{
    RCPtr<LMenuDescriptor> menu(new LMenuDescriptor());
    std::uint32_t i = 0;
    for (const auto& [text, id] : items) {
        // Comparing through a string compares the characters; comparing the two pointers would
        // only compare addresses.
        if (std::u16string(text) == u"-")
            menu->AddSeparator(i++);
        else
            menu->AddItem(i++, WideString(text), WideString(id), true, false);
    }
    return menu;
}

// Fixture for popups under a MenuOwner, either placed there directly by OpenPopup or created from
// the skin as a context menu.
class MenuTest : public ControlsFixture {
protected:
    MenuTest()
    {
        // Descriptors name the class by text, so it has to be registered before the first Install
        // asks for it. The skin entries supply the context menu and tool tip, which the tests
        // later find as children of the owner under these names.
        app.factory->RegisterControlClass(u"Test.MenuOwner", &LControl::Create<MenuOwner>);
        InstallSkin(app.factory, {PopupDescriptor(u"contextMenu"),
                                  Make({u"Framework.ToolTip", u"toolTip", FixedLayout(0, 0, 60, 16), Looks(1)})});
    }
    // A popup showing the menu as the child of an owner control.
    LPopupMenu* OpenPopup(const RCPtr<LMenuDescriptor>& menu, const RCPtr<LStringTable>& ownerTable = nullptr,
                          const RCPtr<LControlDescriptor>& popupDescriptor = PopupDescriptor())
    {
        // The tree is built afresh on each call, so a test can open several popups in a loop. The
        // owner's table is where hot-key texts with the LHK prefix are looked up.
        Install({Make({u"Test.MenuOwner", u"owner", FixedLayout(0, 0, 400, 300), Looks(1), ownerTable, nullptr,
                       {popupDescriptor}})});
        owner = Find<MenuOwner>(window.root->GetRootControl(), {u"owner"});
        LPopupMenu* popup = Find<LPopupMenu>(window.root->GetRootControl(), {u"owner", u"popup"});
        if (popup != nullptr) {
            // The descriptor goes in before the popup is shown, because showing is what asks the
            // owner for the item states.
            popup->SetMenuDescriptor(menu);
            popup->SetVisible(true);
            // Focusing a focused popup closes it, as a click elsewhere would.
            if (!popup->HasFocus())
                popup->SetFocus(true);
        }
        return popup;
    }
    // Set again by each OpenPopup and pointing into the tree installed by it; null until the first
    // call.
    MenuOwner* owner = nullptr;
};

// A separator takes a row index and some height but can be neither reached by the arrow keys nor
// activated.
TEST_F(MenuTest, SeparatorsTakeTheirHeightAndAreSkipped)
{
    LPopupMenu* popup = OpenPopup(Menu({{u"A", u"NID_A"}, {u"-", u""}, {u"B", u"NID_B"}}));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetItemCount(), 3u);
    // Two ordinary rows plus the separator's own height. Counting three full rows would make the
    // popup too tall.
    EXPECT_EQ(popup->GetContentHeight(), 2 * popup->GetRowHeight() + popup->GetItemControl(1)->GetSeparatorHeight());
    EXPECT_EQ(popup->GetMenuItemControl(1)->GetActiveLookIndex(), 13);
    popup->SetSelection(0, -1, true);
    // 0x28 is the virtual key for Down and 0x26 the one for Up. Row 1 is the separator, so the
    // caret goes from 0 straight to 2 and back.
    Key(0x28);
    EXPECT_EQ(popup->GetCaret(), 2) << "Down skips the separator";
    Key(0x26);
    EXPECT_EQ(popup->GetCaret(), 0) << "Up skips it too";
    EXPECT_FALSE(popup->CanActivateItem(1));
}

// Item states are fetched when the popup is shown, so a change at the owner takes effect with the
// next showing.
TEST_F(MenuTest, StatesAreAskedAtEveryShowing)
{
    LPopupMenu* popup = OpenPopup(Menu({{u"A", u"NID_A"}, {u"B", u"NID_B"}}));
    // Opening the popup has already asked once, so this reading is the baseline for the later
    // comparison.
    const int first = owner->questions;
    EXPECT_GT(first, 0);
    owner->enableB = false;
    // Hiding and showing again is what makes the popup ask. Setting enableB alone sends it
    // nothing.
    popup->SetVisible(false);
    popup->SetVisible(true);
    EXPECT_GT(owner->questions, first);
    EXPECT_FALSE(popup->CanActivateItem(1));
    EXPECT_EQ(popup->GetMenuItemControl(1)->GetActiveLookIndex(), 6) << "disabled look";
    // The way back is tested as well: a row disabled at one showing must not stay disabled at the
    // next.
    owner->enableB = true;
    popup->SetVisible(false);
    popup->SetVisible(true);
    EXPECT_TRUE(popup->CanActivateItem(1));
}

// A hot-key text is sought in the owner's string table first and in the global key map after that.
// An item with an entry in neither keeps the text from its descriptor.
TEST_F(MenuTest, HotKeyTextsComeFromTheOwnerFirst)
{
    app.hotKeys = RCPtr<LGlobalHotKeyManager>(new LGlobalHotKeyManager(nullptr));
    app.hotKeys->GetHotKeyMap().Add(KeyCode::FromString(u"Ctrl+VKEY_F2"), u"NID_A");
    app.hotKeys->GetHotKeyMap().Add(KeyCode::FromString(u"Ctrl+VKEY_F3"), u"NID_B");
    RCPtr<LMenuDescriptor> menu = Menu({{u"A", u"NID_A"}, {u"B", u"NID_B"}, {u"C", u"NID_C"}});
    // NID_C has no entry in the owner's table or in the global map, so nothing replaces this text.
    menu->GetItem(2)->hotKeyText = u"Given";
    // NID_A now has two candidates, F5 from the owner's table and F2 from the global map. NID_B
    // has only F3 from the map.
    LPopupMenu* popup = OpenPopup(menu, Table({{u"LHK.NID_A", u"Ctrl+VKEY_F5"}}));
    ASSERT_NE(popup, nullptr);
    // The resolved texts are read from the popup's menu after the showing.
    const RCPtr<LMenuDescriptor>& shown = popup->GetMenu();
    EXPECT_EQ(Utf8(shown->GetItem(0)->hotKeyText), Utf8(KeyCode::FromString(u"Ctrl+VKEY_F5").ToDisplayText()));
    EXPECT_EQ(Utf8(shown->GetItem(1)->hotKeyText), Utf8(KeyCode::FromString(u"Ctrl+VKEY_F3").ToDisplayText()));
    EXPECT_EQ(Utf8(shown->GetItem(2)->hotKeyText), "Given");
    // An id without a key yields a key code marked empty, so callers can ask for ids that have no
    // hot key.
    EXPECT_EQ(app.hotKeys->GetFirstKeyCode(u"NID_NONE").mKey, KeyCode::kEmpty);
    // The row's label has to show the same resolved text as the descriptor, not merely exist.
    EXPECT_EQ(Utf8(popup->GetMenuItemControl(1)->GetChild(u"hotKeyLabel")->GetText()),
              Utf8(KeyCode::FromString(u"Ctrl+VKEY_F3").ToDisplayText()));
}

// The label has its own look, but its text must be painted in the colour of the row it sits in,
// also when the row becomes current.
TEST_F(MenuTest, HotKeyTextTakesTheColourOfItsRowsText)
{
    app.hotKeys = RCPtr<LGlobalHotKeyManager>(new LGlobalHotKeyManager(nullptr));
    app.hotKeys->GetHotKeyMap().Add(KeyCode::FromString(u"Ctrl+VKEY_F2"), u"NID_A");
    app.hotKeys->GetHotKeyMap().Add(KeyCode::FromString(u"Ctrl+VKEY_F3"), u"NID_B");
    LPopupMenu* popup = OpenPopup(Menu({{u"A", u"NID_A"}, {u"B", u"NID_B"}}), nullptr,
                                  PopupDescriptor(u"popup", u"Framework.PopupMenu", RowText::Coloured));
    ASSERT_NE(popup, nullptr);
    const std::string keys[] = {Utf8(KeyCode::FromString(u"Ctrl+VKEY_F2").ToDisplayText()),
                                Utf8(KeyCode::FromString(u"Ctrl+VKEY_F3").ToDisplayText())};
    // Finds the first drawn text equal to the given one. If there is none, it records a failure
    // and returns 0, which equals neither expected colour. The literal is 0u because both returns
    // of the lambda must have the same type.
    auto colourOf = [&](const std::string& text) {
        for (const RenderOp& op : window.renderer->OpsOf("text"))
            if (op.text == text)
                return op.colour;
        ADD_FAILURE() << "\"" << text << "\" not drawn";
        return 0u;
    };
    // The row's look index is the low byte of its text colour.
    const std::uint32_t plain = 0xFF100000u;
    const std::uint32_t selected = 0xFF100007u;
    // Row 1 is made current first and row 0 after it, so both rows are painted once as current and
    // once as plain. A label that keeps the colour of an earlier paint fails in the second round.
    for (std::uint32_t current : {1u, 0u}) {
        popup->SetSelection(std::int32_t(current), -1, true);
        window.PaintAll();
        for (std::uint32_t i = 0; i < 2; ++i) {
            // With row 1 current, "A" and its key are expected in 0xFF100000, and "B" and its key
            // in 0xFF100007.
            const std::uint32_t want = i == current ? selected : plain;
            EXPECT_EQ(colourOf(i == 0 ? "A" : "B"), want) << "row " << i;
            EXPECT_EQ(colourOf(keys[i]), want) << "hot key of row " << i;
        }
    }
}

// When a sub-menu cannot be created, the popup must stay open, focused and on the same row, with
// no child left over.
TEST_F(MenuTest, ASubMenuThatCannotBeMadeLeavesTheChainAsItWas)
{
    app.factory->RegisterControlClass(u"Test.PopupWhoseSubMenusThrow", &CreatePopupWhoseSubMenusThrow);
    app.factory->RegisterControlClass(u"Test.PopupWhoseSubMenusAreNoPopups", &CreatePopupWhoseSubMenusAreNoPopups);
    for (const char16_t* className : {u"Test.PopupWhoseSubMenusThrow", u"Test.PopupWhoseSubMenusAreNoPopups"}) {
        const std::string what = Utf8(WideString(className));
        // Giving an item children turns it into a sub-menu title, so row 1 can open one and row 0
        // cannot.
        RCPtr<LMenuDescriptor> menu = Menu({{u"Plain", u"NID_PLAIN"}, {u"More", u""}});
        menu->GetItem(1)->AddItem(0, u"Inner", u"NID_INNER", true, false);
        LPopupMenu* popup = OpenPopup(menu, nullptr, PopupDescriptor(u"popup", className));
        ASSERT_NE(popup, nullptr) << what;
        popup->SetSelection(1, -1, true);
        // 0x27 is the Right key, which opens the sub-menu of the current row. Here the registered
        // creator spoils the attempt.
        Key(0x27);
        EXPECT_FALSE(popup->GetSubMenu()) << what;
        // Looks for the child by its name as well as through GetSubMenu: a control of the wrong
        // class could still hang in the tree while the sub-menu pointer is null.
        EXPECT_FALSE(popup->GetChild(u"submenu")) << what << ": nothing half made is left";
        EXPECT_TRUE(popup->GetLayout()->visible) << what;
        EXPECT_FALSE(popup->IsClosing()) << what;
        EXPECT_TRUE(popup->HasFocus()) << what;
        EXPECT_EQ(popup->GetCaret(), 1) << what;
        // Closed popups are removed at an idle pass, so a close begun by the failed attempt would
        // show up after this one.
        window.Idle();
        // Still a working menu: the keys move, and losing the focus closes it.
        Key(0x26);
        EXPECT_EQ(popup->GetCaret(), 0) << what;
        // Setting the focus on the popup that already has it closes it, the effect OpenPopup takes
        // care to avoid.
        popup->SetFocus(true);
        EXPECT_TRUE(popup->IsClosing()) << what;
        // Lets the close finish before the next round installs a new tree.
        window.Idle();
    }
}

// A sub-menu normally starts at the popup's right edge, level with its title row. It moves left or
// up only if it would leave the 400 x 300 window and there is room on the other side.
TEST_F(MenuTest, ASubMenuOpensLeftOrHigherAtTheWindowsEdges)
{
    struct Case {
        const char* what;
        double x, y;
        const char16_t* inner;
        bool left, up;
    };
    // At x 330 the right side is too narrow, but 330 units are free on the left. At x 100 the long
    // text needs more than the 100 units there, so the right side is kept. At y 280 with rows 10
    // high, row 1 starts at 290 and three inner rows would reach 320, so the sub-menu is pushed up
    // to end at 300.
    const Case cases[] = {
        {"room right and below", 0, 0, u"Inner", false, false},
        {"at the right edge it opens on the left", 330, 0, u"Inner", true, false},
        {"at the bottom it ends at the window's bottom", 0, 280, u"Inner", false, true},
        {"no room on the left either keeps the right", 100, 0, u"A very long inner item name here", false, false},
    };
    for (const Case& c : cases) {
        RCPtr<LMenuDescriptor> menu = Menu({{u"Plain", u"NID_PLAIN"}, {u"More", u""}});
        // Three inner items make the sub-menu high enough to run past the bottom in the third
        // case.
        for (std::uint32_t i = 0; i < 3; ++i)
            menu->GetItem(1)->AddItem(i, c.inner, u"NID_INNER", true, false);
        LPopupMenu* popup = OpenPopup(menu);
        ASSERT_NE(popup, nullptr);
        for (std::int32_t axis = 0; axis < 2; ++axis) {
            PositionSpec position;
            SizeSpec size;
            // Reads the current placement first and replaces only the offset, so the size and the
            // other position fields go back unchanged. Axis 0 is x and axis 1 is y.
            popup->GetAxisPlacement(axis, position, size);
            position.absOffset = axis == 0 ? c.x : c.y;
            popup->SetAxisPlacement(axis, position, size);
        }
        popup->SetSelection(1, -1, true);
        Key(0x27);
        LPopupMenu* sub = popup->GetSubMenu().Get();
        ASSERT_NE(sub, nullptr) << c.what;
        // Both positions are taken in root coordinates, because the sub-menu's own bounds are
        // relative to its parent. From the bounds only the sizes are used.
        const PointT<double> p = popup->GetPositionInRoot();
        const PointT<double> s = sub->GetPositionInRoot();
        const RectT<double>& pb = popup->GetBounds();
        const RectT<double>& sb = sub->GetBounds();
        const RectT<double> row = popup->GetItemRect(1);
        if (c.left)
            EXPECT_EQ(s.x + sb.width, p.x) << c.what;
        else
            EXPECT_EQ(s.x, p.x + pb.width) << c.what;
        if (c.up)
            EXPECT_EQ(s.y + sb.height, 300.0) << c.what;
        else
            EXPECT_EQ(s.y, p.y + row.y) << c.what;
        // Escape closes the whole chain, and the idle pass removes it before the next case begins.
        Key(0x1B);
        window.Idle();
    }
}

// The popup's listeners hear of a choice twice, while the owner must receive the command just
// once.
TEST_F(MenuTest, ChoosingAnItemReportsTwiceAtTheTopAndOnceToTheOwner)
{
    LPopupMenu* popup = OpenPopup(Menu({{u"A", u"NID_A"}, {u"B", u"NID_B"}}));
    RCPtr<NotificationLog> log(new NotificationLog());
    // The log listens at the popup and the journal belongs to the owner, so the two counts can be
    // checked apart from each other.
    log->Listen(RCPtr<LNotificationDistributor>(popup), {u"NID_ITEM_ACTIVATED"});
    std::vector<std::string> journal;
    owner->journal = &journal;
    popup->SetSelection(1, -1, true);
    Key(0x0D);
    EXPECT_EQ(log->Count("NID_ITEM_ACTIVATED"), 2u);
    EXPECT_EQ(journal, (std::vector<std::string>{"NID_B"}));
    // The popup is marked as closing straight away but stays in the tree until the idle pass. Code
    // that runs in between can still meet it.
    EXPECT_TRUE(popup->IsClosing());
    window.Idle();
    EXPECT_FALSE(owner->GetChild(u"popup")) << "closed and removed at the idle pass";
}

// Resting on a title opens its sub-menu once more than 250 ms have gone by, while the keys open
// and close it without delay.
TEST_F(MenuTest, SubMenusOpenAfterTheHoverDelayAndFollowTheKeys)
{
    RCPtr<LMenuDescriptor> menu = Menu({{u"Plain", u"NID_PLAIN"}, {u"More", u""}});
    menu->GetItem(1)->AddItem(0, u"Inner", u"NID_INNER", true, false);
    menu->GetItem(1)->AddItem(1, u"Other", u"NID_OTHER", true, false);
    LPopupMenu* popup = OpenPopup(menu);
    ASSERT_NE(popup, nullptr);
    const RectT<double> row = popup->GetItemRect(1);
    const PointT<double> at = popup->GetPositionInRoot();
    // The row rectangle is relative to the popup, so the popup's root position is added. The extra
    // 5 puts the pointer inside the row instead of on its edge.
    Move({static_cast<int>(at.x + row.x + 5), static_cast<int>(at.y + row.y + 5)});
    ASSERT_EQ(popup->GetCaret(), 1);
    EXPECT_TRUE(popup->IsHoverPending());
    // Exactly 250 ms is still too early, and one further millisecond is enough: the comparison is
    // "more than", not "at least".
    IdleAfter(250);
    EXPECT_FALSE(popup->GetSubMenu()) << "not at 250 ms";

    IdleAfter(1);
    ASSERT_TRUE(popup->GetSubMenu()) << "after more than 250 ms";
    EXPECT_EQ(popup->GetSubMenu()->GetName().ToNarrow().GetText(), std::string("submenu"));
    EXPECT_EQ(popup->GetSubMenu()->GetItemCount(), 2u);

    // Left in the sub-menu closes it; Right opens it at once with its first
    // item current; Escape closes the whole chain.
    LPopupMenu* sub = popup->GetSubMenu().Get();
    // The key goes to the sub-menu directly, because Key reaches the top popup, where Left does
    // nothing, as checked further down. The sub pointer must not be used after this call, since
    // the sub-menu is closed by it.
    sub->PreviewKey(LKeyParam::Create(KeyCode::FromVirtualKey(0x25, 0), true));
    EXPECT_FALSE(popup->GetSubMenu());
    EXPECT_EQ(popup->GetCaret(), 1);
    Key(0x27);
    ASSERT_TRUE(popup->GetSubMenu());
    EXPECT_EQ(popup->GetSubMenu()->GetCaret(), 0);
    Key(0x25);
    EXPECT_TRUE(popup->GetSubMenu()) << "Left in a top-level popup does nothing";
    Key(0x1B);
    EXPECT_TRUE(popup->IsClosing());
    EXPECT_FALSE(popup->GetSubMenu());
    window.Idle();
}

// A choice made in a sub-menu travels up the chain: listeners at the top popup hear of it, and the
// owner gets the id of the inner item.
TEST_F(MenuTest, ASubMenuItemReportsItsOwnMenu)
{
    RCPtr<LMenuDescriptor> menu = Menu({{u"More", u""}});
    menu->GetItem(0)->AddItem(0, u"Inner", u"NID_INNER", true, false);
    LPopupMenu* popup = OpenPopup(menu);
    popup->SetSelection(0, -1, true);
    Key(0x0D);
    ASSERT_TRUE(popup->GetSubMenu()) << "Enter on a sub-menu title opens it";
    // This Enter reaches the top popup again, whose current row is still the title. It must
    // neither close the open sub-menu nor count as a choice.
    Key(0x0D);
    EXPECT_TRUE(popup->GetSubMenu()) << "again does nothing";
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(popup), {u"NID_ITEM_ACTIVATED"});
    struct Capture : TestControl {
        using TestControl::TestControl;
    };
    std::vector<std::string> journal;
    owner->journal = &journal;
    // Handed straight to the sub-menu so that Enter acts on "Inner" and not on the title in the
    // top popup.
    popup->GetSubMenu()->PreviewKey(LKeyParam::Create(KeyCode::FromVirtualKey(0x0D, 0), true));
    EXPECT_GE(log->Count("NID_ITEM_ACTIVATED"), 1u);
    EXPECT_EQ(journal, (std::vector<std::string>{"NID_INNER"}));
    window.Idle();
}

// A context menu opened near the bottom right corner is moved back into the window, and the
// owner's listeners hear of the click before it exists.
TEST_F(MenuTest, ContextMenuAtTheCornerAndRightClickFirst)
{
    Install({Make({u"Test.MenuOwner", u"owner", FixedLayout(0, 0, 400, 300), Looks(1)})});
    auto* target = Find<MenuOwner>(window.root->GetRootControl(), {u"owner"});
    target->SetContextMenu(Menu({{u"A", u"NID_A"}, {u"B", u"NID_B"}}));
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(target), {u"NID_RIGHT_CLICK"});
    // Starts as true so that the check below also fails if the probe is not called at all.
    bool popupAtClick = true;
    struct Probe : NotificationLog {
        LControl* target = nullptr;
        bool* popupAtClick = nullptr;
        // Runs while the notification is being delivered, which is the only moment that shows
        // whether the popup was there already. It then passes the call on so that the base log
        // still records it.
        void ReceiveNotification(NotificationDistributorRCPtr d, ConstNotificationRCPtr n) override
        {
            *popupAtClick = static_cast<bool>(target->GetChild(u"contextMenu"));
            NotificationLog::ReceiveNotification(d, n);
        }
    };
    RCPtr<Probe> probe(new Probe());
    probe->target = target;
    probe->popupAtClick = &popupAtClick;
    probe->Listen(RCPtr<LNotificationDistributor>(target), {u"NID_RIGHT_CLICK"});
    Press({395, 295}, 4);
    Release({395, 295}, 4);
    EXPECT_FALSE(popupAtClick) << "NID_RIGHT_CLICK comes before the popup";
    auto* popup = Find<LPopupMenu>(window.root->GetRootControl(), {u"owner", u"contextMenu"});
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->GetLayout()->visible);
    const RectT<double>& b = popup->GetBounds();
    // The click is 5 units away from both edges. The popup ends exactly at 400 and 300 instead of
    // starting at the pointer.
    EXPECT_EQ(b.x + b.width, 400.0);
    EXPECT_EQ(b.y + b.height, 300.0);
}

// If a popup is wider than the window, its start wins over its end, so the beginning of the texts
// stays readable.
TEST_F(MenuTest, AContextMenuWiderThanTheWindowStartsAtItsLeftEdge)
{
    Install({Make({u"Test.MenuOwner", u"owner", FixedLayout(0, 0, 400, 300), Looks(1)})});
    auto* target = Find<MenuOwner>(window.root->GetRootControl(), {u"owner"});
    target->SetContextMenu(Menu({{u"An item whose text is far wider than the whole window", u"NID_A"}}));
    Press({200, 100}, 4);
    Release({200, 100}, 4);
    auto* popup = Find<LPopupMenu>(window.root->GetRootControl(), {u"owner", u"contextMenu"});
    ASSERT_NE(popup, nullptr);
    const RectT<double>& b = popup->GetBounds();
    // Makes sure the text really is too wide; a popup that fits would not test the rule. At a
    // width of 450, ending at 400 would mean starting at -50, and the expected start is 0.
    ASSERT_GT(b.width, 400.0);
    EXPECT_EQ(b.x, 0.0);
    EXPECT_EQ(b.y, 100.0) << "the other axis still follows the pointer";
}

TEST_F(MenuTest, ToolTipsAndPopupsLeftOpenAreFreedWithTheTree)
{
    Install({Make({u"Test.MenuOwner", u"owner", FixedLayout(0, 0, 400, 300), Looks(1),
                   Table({{u"TOOLTIP", u"Helpful"}})})});
    auto* target = Find<MenuOwner>(window.root->GetRootControl(), {u"owner"});
    target->SetContextMenu(Menu({{u"A", u"NID_A"}}));
    // The tool tip takes its text from the TOOLTIP entry of the owner's table, and this first move
    // over the control is enough to create it.
    Move({50, 50});
    ASSERT_TRUE(target->GetChild(u"toolTip"));
    EXPECT_EQ(Utf8(target->GetChild(u"toolTip")->GetText()), "Helpful");
    Press({60, 60}, 4);
    Release({60, 60}, 4);
    ASSERT_TRUE(target->GetChild(u"contextMenu"));
    // The fixture's teardown releases the tree; the sanitizer build checks
    // that nothing stays alive.
}

// --- Menu bar ---------------------------------------------------------------------------

RCPtr<LControlDescriptor> Title(const char16_t* name, double x)
{
    // A vertical offset of 1.0 times the parent's height puts the popup right under its title:
    // with titles 20 high it starts at y 20. Clipping is off because all of it lies outside the
    // title's bounds.
    RCPtr<LLayoutDescriptor> popupLayout = FixedLayout(0, 0, 100, 40);
    popupLayout->y.position.kind = PositionParent;
    popupLayout->y.position.relOffset = 1.0f;
    popupLayout->clip = false;
    popupLayout->zOrder = 999;
    RCPtr<LControlDescriptor> popup = PopupDescriptor(u"popupMenu");
    popup->SetLayoutDescriptor(popupLayout);
    // The popup is a child of the title, so copies made from this template each need a popup of
    // their own.
    return Make({u"Framework.ComboMenu", name, FixedLayout(x, 0, 40, 20), Looks(4), nullptr, nullptr, {popup}});
}

class MenuBarTest : public ControlsFixture {
protected:
    // Installs a bar that builds its titles from the table and the templateMenu child, plus a
    // button that a test can focus. The template is 40 wide, which sets the distance between
    // titles.
    LMainMenu* MakeBar(const RCPtr<LStringTable>& table)
    {
        Install({Make({u"Framework.MainMenu", u"mainMenu", FixedLayout(0, 0, 400, 20), Looks(1), table, nullptr,
                       {Title(u"templateMenu", 0)}}),
                 Make({u"Framework.Button", u"button", FixedLayout(10, 200, 40, 20), Looks(14)})});
        return Find<LMainMenu>(window.root->GetRootControl(), {u"mainMenu"});
    }
};

// MENU_LABEL.nn names a title. CONTEXT_MENUn.mm.ID adds an item with that command id to title n,
// so the numbers tie the two lists together.
TEST_F(MenuBarTest, TitlesFromLabelsAndItemLists)
{
    LMainMenu* bar = MakeBar(Table({{u"MENU_LABEL.00", u"File"},
                                    {u"MENU_LABEL.01", u"Edit"},
                                    {u"CONTEXT_MENU0.00.NID_FILE_OPEN", u"Open"},
                                    {u"CONTEXT_MENU1.00.NID_EDIT_COPY", u"Copy"}}));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    EXPECT_EQ(Utf8(bar->GetMenuAt(0)->GetName()), "File");
    EXPECT_EQ(Utf8(bar->GetMenuAt(1)->GetName()), "Edit");
    EXPECT_EQ(Utf8(bar->GetMenuAt(1)->GetText()), "Edit");
    EXPECT_EQ(bar->GetMenuAt(1)->GetBounds().x, bar->GetMenuAt(0)->GetBounds().x + 40);
    EXPECT_FALSE(bar->CanTakeFocus());

    // Inserting before "Edit" moves it right with its menu and label; a
    // refused name touches nothing.
    EXPECT_EQ(bar->InsertMenu(u"Edit", u"View", u"View", bar->GetItemAt(0)), 1);
    // The result above is the index of the new title: it takes the place of "Edit", which moves
    // from 1 to 2.
    EXPECT_EQ(Utf8(bar->GetMenuAt(1)->GetName()), "View");
    EXPECT_EQ(Utf8(bar->GetMenuAt(2)->GetName()), "Edit");
    EXPECT_EQ(Utf8(bar->GetItemAt(2)->GetItem(0)->text), "Copy");
    // "File" is taken already, so the call is refused and the count stays at 3. Further down, an
    // unknown title to insert before is refused the same way.
    EXPECT_EQ(bar->InsertMenu(u"Edit", u"File", u"Again", bar->GetItemAt(0)), E_INVALIDARG);
    EXPECT_EQ(bar->GetMenuCount(), 3u);
    EXPECT_EQ(bar->InsertMenu(u"Nothing", u"New", u"New", bar->GetItemAt(0)), E_INVALIDARG);
}

TEST_F(MenuBarTest, LabelNumbersOutOfRangeAreSkipped)
{
    // A negative number, one too big for 32 bits and 256 are all refused. Only "File" remains, so
    // one title is expected in each case.
    const std::pair<const char16_t*, std::uint32_t> cases[] = {
        {u"MENU_LABEL.-1", 1},
        {u"MENU_LABEL.99999999999", 1},
        {u"MENU_LABEL.256", 1},
    };
    for (const auto& [id, titles] : cases) {
        LMainMenu* bar = MakeBar(Table({{u"MENU_LABEL.00", u"File"}, {id, u"Bad"},
                                        {u"CONTEXT_MENU0.00.NID_FILE_OPEN", u"Open"}}));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetMenuCount(), titles) << Utf8(WideString(id));
    }
    // Labels 0 and 2 make three labels; with two item lists no title is built.
    LMainMenu* bar = MakeBar(Table({{u"MENU_LABEL.00", u"File"}, {u"MENU_LABEL.02", u"Help"},
                                    {u"CONTEXT_MENU0.00.NID_A", u"A"}, {u"CONTEXT_MENU1.00.NID_B", u"B"}}));
    EXPECT_EQ(bar->GetMenuCount(), 0u);
}

// The command of a chosen item is sent only after the click is over, at the idle pass, and the
// focus then returns to where it was before the menu opened.
TEST_F(MenuBarTest, AChosenItemArrivesAtTheNextIdlePass)
{
    LMainMenu* bar = MakeBar(Table({{u"MENU_LABEL.00", u"File"}, {u"MENU_LABEL.01", u"Edit"},
                                    {u"CONTEXT_MENU0.00.NID_FILE_OPEN", u"Open"},
                                    {u"CONTEXT_MENU0.01.NID_FILE_SAVE", u"Save"},
                                    {u"CONTEXT_MENU1.00.NID_EDIT_COPY", u"Copy"}}));
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(window.root.Get()), {u"NID_FILE_SAVE"});
    LControl* button = Find<LControl>(window.root->GetRootControl(), {u"button"});
    // Gives the focus a known home, so that its return can be checked at the end.
    button->SetFocus(true);

    // Press "File", drag onto "Save", release.
    Move({20, 10});
    Press({20, 10});
    LComboMenu* file = bar->GetMenuAt(0).Get();
    ASSERT_TRUE(file->IsDroppedDown());
    // Look 2 is the look of a title whose popup is open.
    EXPECT_EQ(file->GetActiveLookIndex(), 2);
    // The popup starts at y 20 with rows 10 high, so y 25 lies on "Open" and y 35 on "Save", the
    // row where the button is released.
    Move({20, 25});
    Move({20, 35});
    Release({20, 35});
    EXPECT_EQ(log->Count("NID_FILE_SAVE"), 0u) << "not during the click";
    // The idle pass: the window's queue, then the idle notification.
    window.root->DispatchQueuedNotifications(false);
    window.Idle();
    ASSERT_EQ(log->Count("NID_FILE_SAVE"), 1u);
    // The payload carries the index within the item list, so "Save" is expected as 1.
    auto* param = dynamic_cast<LMenuActivationParam*>(log->payloads.back().Get());
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->mItemIndex, 1);
    EXPECT_FALSE(file->IsDroppedDown());
    EXPECT_EQ(window.root->GetFocusedControl().Get(), button) << "the focus is back";
}

TEST_F(MenuBarTest, AHeldPressMovesFromTitleToTitle)
{
    LMainMenu* bar = MakeBar(Table({{u"MENU_LABEL.00", u"File"}, {u"MENU_LABEL.01", u"Edit"},
                                    {u"CONTEXT_MENU0.00.NID_FILE_OPEN", u"Open"},
                                    {u"CONTEXT_MENU1.00.NID_EDIT_COPY", u"Copy"}}));
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    Move({20, 10});
    Press({20, 10});
    ASSERT_TRUE(bar->GetMenuAt(0)->IsDroppedDown());
    // Titles are 40 wide, so "File" covers x 0 to 40 and "Edit" 40 to 80. With the button still
    // down, entering "Edit" closes the first popup and opens the second.
    Move({60, 10});
    Move({61, 10});
    EXPECT_FALSE(bar->GetMenuAt(0)->IsDroppedDown());
    EXPECT_TRUE(bar->GetMenuAt(1)->IsDroppedDown());
    Release({61, 10});
}

// The bar can take item states from a control outside its own tree, through that control's
// updater.
TEST_F(MenuBarTest, StatesComeFromTheUpdaterTarget)
{
    LMainMenu* bar = MakeBar(Table({{u"MENU_LABEL.00", u"File"}, {u"CONTEXT_MENU0.00.NID_B", u"B"}}));
    // This fixture does not register the class itself, so the test has to do it before creating
    // the control.
    app.factory->RegisterControlClass(u"Test.MenuOwner", &LControl::Create<MenuOwner>);
    RCPtr<LControl> answering;
    app.factory->CreateControl(answering, Make({u"Test.MenuOwner", u"answering", FixedLayout(0, 0, 1, 1), Looks(1)}),
                               nullptr);
    auto* target = dynamic_cast<MenuOwner*>(answering.Get());
    target->enableB = false;
    // The result is not a success flag: the first call returns false, and the repeated one with
    // the same target returns true.
    EXPECT_FALSE(bar->SetMenuItemUpdater(target->GetMenuItemUpdater()));
    EXPECT_TRUE(bar->SetMenuItemUpdater(target->GetMenuItemUpdater()));
    Move({20, 10});
    Press({20, 10});
    Release({20, 10});
    LPopupMenu* popup = bar->GetMenuAt(0)->GetPopupMenuChild().Get();
    EXPECT_GT(target->questions, 0);
    EXPECT_FALSE(popup->CanActivateItem(0));
    // The bar lets go of the updater before the answering control is closed. That control has no
    // parent, so the test has to close it by hand.
    bar->SetMenuItemUpdater(nullptr);
    answering->Close();
}

TEST_F(MenuBarTest, AClickOnAnOpenTitleClosesItAndATitleWithoutPopupNeverOpens)
{
    LMainMenu* bar = MakeBar(Table({{u"MENU_LABEL.00", u"File"}, {u"CONTEXT_MENU0.00.NID_FILE_OPEN", u"Open"}}));
    LComboMenu* file = bar->GetMenuAt(0).Get();
    Move({20, 10});
    Press({20, 10});
    Release({20, 10});
    ASSERT_TRUE(file->IsDroppedDown());
    // The press closes the open popup, and the release after it must not open it again. The next
    // full click opens it once more, so clicks alternate.
    Press({20, 10});
    Release({20, 10});
    EXPECT_FALSE(file->IsDroppedDown()) << "the press that closes does not reopen";
    Press({20, 10});
    Release({20, 10});
    EXPECT_TRUE(file->IsDroppedDown());

    // A title without a popup child takes the click but has nothing to drop down, so it must not
    // report itself as open.
    Install({Make({u"Framework.ComboMenu", u"bare", FixedLayout(0, 0, 40, 20), Looks(4)})});
    auto* bare = Find<LComboMenu>(window.root->GetRootControl(), {u"bare"});
    ASSERT_NE(bare, nullptr);
    Press({10, 10});
    Release({10, 10});
    EXPECT_FALSE(bare->IsDroppedDown());
}

} // namespace
