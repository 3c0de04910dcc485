/*
 * Drives a tab control in a headless window and checks that the selected tab, the visible page,
 * the button row and the notifications sent stay in step. MakeTabs builds the descriptors,
 * installs them as the window's content and then registers the listener with the new tab control.
 * A test next selects a tab, either with mouse input through Click or directly through SelectTab
 * and SelectTabAt, and reads the outcome back as short strings of tab names. The listener is
 * shared state: it records what arrives and, once its answer is set, also steers the change, so it
 * must be in place before MakeTabs runs.
 */
#include "StandardControlsTestSupport.h"

#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LTabBecomingUnselectedParams.h"
#include "KWFramework/Controls/LTabControl.h"

#include <functional>
#include <optional>

using namespace StandardControlsTest;

namespace {

// Records what the tab control sends and, for "NID_TAB_BECOMING_UNSELECTED",
// writes the index it is given into newIndex.
class TabListener : public LNotificationClient {
public:
    // Grows in step with payloads, one entry each per notification, until a test clears ids alone;
    // from then on the two can only be matched from the back.
    std::vector<std::string> ids;
    std::vector<RCPtr<LRefCountedObject>> payloads;
    std::vector<std::pair<std::int32_t, std::int32_t>> changes;
    // Stays in force for each later question, not just the next. Left empty, the proposed index is
    // not touched.
    std::optional<std::int32_t> answer;

    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr notification) override
    {
        ids.push_back(Utf8(WideString(notification->GetId())));
        payloads.push_back(notification->GetPayload());
        // The payload arrives const, but the answer has to be written into the very object the
        // sender reads back, hence the const_cast. Payloads of another type, such as a button or a
        // page, give null here and are only recorded.
        auto* change = dynamic_cast<LTabBecomingUnselectedParams*>(
            const_cast<LRefCountedObject*>(notification->GetPayload().Get()));
        if (change != nullptr) {
            // Stored before the answer overwrites newIndex, so changes holds what the tab control
            // proposed and not what the listener replied.
            changes.emplace_back(change->oldIndex, change->newIndex);
            if (answer)
                change->newIndex = *answer;
        }
    }
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override
    {
        return LNotificationClient::RemoveRegistration(distributor, id);
    }
};

class TabControlTest : public ControlsFixture {
protected:
    // Radio tab buttons (or plain ones) 40 pixels apart at the top; the
    // pages below them, in the given order, each with an inner panel that
    // can take the focus.
    LTabControl* MakeTabs(std::vector<const char16_t*> buttons, std::vector<const char16_t*> pages,
                          std::vector<const char16_t*> deferred = {}, bool withPages = true, bool radio = true)
    {
        std::vector<RCPtr<LControlDescriptor>> buttonList;
        double x = 0;
        for (const char16_t* name : buttons) {
            // The step between buttons equals their width, so tab i covers x from 40 * i up to 40
            // * i + 40 without gaps. Click computes its point from this; change both together.
            buttonList.push_back(Make({u"Framework.Button", name, FixedLayout(x, 0, 40, 20), Looks(14), nullptr,
                                       radio ? Params({{u"IS_RADIO", u"true"}, {u"AUTO_VALUE_SET", u"true"}})
                                             : RCPtr<LCreateParamTable>()}));
            x += 40;
        }
        std::vector<RCPtr<LControlDescriptor>> pageList;
        for (const char16_t* name : pages) {
            // Comparing with a string_view matches the characters; two const char16_t pointers
            // would be compared by address.
            const bool defer = std::find(deferred.begin(), deferred.end(), std::u16string_view(name)) !=
                               deferred.end();
            pageList.push_back(Make({u"Framework.Panel", name, FixedLayout(0, 0, 300, 180), Looks(1), nullptr,
                                     defer ? Params({{u"DEFER_CREATE", u"true"}}) : nullptr,
                                     {Make({u"Framework.Panel", u"inner", FixedLayout(10, 10, 50, 50), Looks(1)})}}));
        }
        std::vector<RCPtr<LControlDescriptor>> holders = {
            Make({u"Framework.ScrollView", u"buttonHolder", FixedLayout(0, 0, 300, 20), Looks(1), nullptr, nullptr,
                  buttonList})};
        if (withPages)
            holders.push_back(Make({u"Framework.Panel", u"pageHolder", FixedLayout(0, 20, 300, 180), Looks(1),
                                    nullptr, nullptr, pageList}));
        // Replaces the previous root control, so a test that calls MakeTabs in a loop gets a fresh
        // tab control each time and must not go on using pointers from the round before.
        Install({Make({u"Framework.TabControl", u"tabs", FixedLayout(0, 0, 300, 200), Looks(1), nullptr, nullptr,
                       holders})});
        auto* tabs = Find<LTabControl>(window.root->GetRootControl(), {u"tabs"});
        // Registered only after Install, so the selection of the first tab during creation is not
        // recorded and the expected sequences start with the test's own action.
        if (tabs != nullptr)
            listener->Listen(RCPtr<LNotificationDistributor>(tabs));
        return tabs;
    }

    // Looks among the holder's present children, so a deferred page gives null until it has been
    // made. The tab control must have a page holder.
    LControl* Page(LTabControl* tabs, const WideString& name) { return tabs->GetPageHolder()->GetChild(name).Get(); }
    LButton* TabButton(LTabControl* tabs, const char16_t* name)
    {
        return dynamic_cast<LButton*>(tabs->GetButtonHolder()->GetChild(name).Get());
    }
    void Click(std::int32_t tab)
    {
        // The middle of the button: tab 1 gives (60, 10), inside 40 to 80 across and 0 to 20 down.
        // This works in window coordinates because the panel, the tab control and the button
        // holder all start at the origin.
        const PointT<int> at{tab * 40 + 20, 10};
        Move(at);
        Press(at);
        Release(at);
    }
    std::string VisiblePages(LTabControl* tabs)
    {
        // Joins the names of all visible pages in child order, so a result of "A" also proves that
        // the other pages are hidden.
        std::string shown;
        const auto& pages = tabs->GetPageHolder()->GetChildren();
        for (std::uint32_t i = 0; i < pages.GetCount(); ++i)
            if (pages.GetAt(i)->GetLayout()->visible)
                shown += Utf8(pages.GetAt(i)->GetName());
        return shown;
    }
    std::string ButtonsOn(LTabControl* tabs)
    {
        std::string on;
        for (std::uint32_t i = 0; i < tabs->GetTabCount(); ++i)
            if (tabs->GetTabButtonAt(i)->GetValue() >= 0.5)
                on += Utf8(tabs->GetTabName(i));
        return on;
    }

    struct Listener : TabListener {
        void Listen(const RCPtr<LNotificationDistributor>& tabs)
        {
            // Other notifications are not registered for, which lets the tests compare ids as an
            // exact sequence.
            for (const char16_t* id : {u"NID_TAB_BUTTON_CLICKED", u"NID_TAB_BECOMING_UNSELECTED", u"NID_TAB_SELECTED"})
                RegisterWithDistributor(tabs, id);
        }
    };
    RCPtr<Listener> listener{new Listener()};
};

TEST_F(TabControlTest, TheFirstTabStartsSelected)
{
    LTabControl* tabs = MakeTabs({u"A", u"B", u"C"}, {u"A", u"B", u"C"});
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(Utf8(tabs->GetSelectedName()), "A");
    EXPECT_EQ(tabs->GetSelectedIndex(), 0);
    EXPECT_EQ(VisiblePages(tabs), "A");
    EXPECT_EQ(ButtonsOn(tabs), "A") << "the row shows the first tab selected before any click";
    EXPECT_EQ(tabs->GetSelectedPage().Get(), Page(tabs, u"A"));
    EXPECT_EQ(tabs->FindTab(u"C"), 2);
    EXPECT_EQ(tabs->FindTab(u"Z"), -1);
    EXPECT_FALSE(tabs->GetTabButtonAt(3));
    EXPECT_FALSE(tabs->GetPage(u"Z"));
}

// A click on B, with the listener leaving the change alone, redirecting it
// to C, keeping A (its old index) or refusing it (an index without a tab).
TEST_F(TabControlTest, AListenerMayLetRedirectKeepOrRefuseTheChange)
{
    struct Case {
        const char* what;
        std::optional<std::int32_t> answer;
        const char16_t* selected;
        std::vector<std::string> ids;
        std::vector<std::pair<std::int32_t, std::int32_t>> changes;
    };
    const std::vector<std::string> selectedAfter = {"NID_TAB_BUTTON_CLICKED", "NID_TAB_BECOMING_UNSELECTED",
                                                    "NID_TAB_SELECTED"};
    // A redirect selects the other tab as SelectTabAt does, which asks again;
    // keeping the old tab asks only once.
    const Case cases[] = {
        {"let", std::nullopt, u"B", selectedAfter, {{0, 1}}},
        {"redirect", 2, u"C",
         {"NID_TAB_BUTTON_CLICKED", "NID_TAB_BECOMING_UNSELECTED", "NID_TAB_BECOMING_UNSELECTED", "NID_TAB_SELECTED"},
         {{0, 1}, {0, 2}}},
        {"keep", 0, u"A", selectedAfter, {{0, 1}}},
        {"refuse", 7, u"A", {"NID_TAB_BUTTON_CLICKED", "NID_TAB_BECOMING_UNSELECTED"}, {{0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before MakeTabs, which registers whichever listener is current; a new one also
        // drops the records and the answer of the previous case.
        listener = RCPtr<Listener>(new Listener());
        LTabControl* tabs = MakeTabs({u"A", u"B", u"C"}, {u"A", u"B", u"C"});
        ASSERT_NE(tabs, nullptr);
        listener->answer = c.answer;
        Click(1);
        EXPECT_EQ(listener->ids, c.ids);
        ASSERT_FALSE(listener->payloads.empty());
        EXPECT_EQ(listener->payloads[0].Get(), static_cast<LRefCountedObject*>(TabButton(tabs, u"B")));
        EXPECT_EQ(listener->changes, c.changes);
        const std::string selected = Utf8(WideString(c.selected));
        EXPECT_EQ(Utf8(tabs->GetSelectedName()), selected);
        EXPECT_EQ(VisiblePages(tabs), selected);
        // In the keep and refuse cases the click landed on B, yet the row has to show A.
        EXPECT_EQ(ButtonsOn(tabs), selected) << "the row shows the tab really selected";
        LControl* page = Page(tabs, c.selected);
        ASSERT_NE(page, nullptr);
        // The focus may sit on the page itself or on its inner panel, so either is accepted.
        EXPECT_TRUE(page->HasFocus() || page->ContainsFocus()) << "the selected page takes the focus";
        // In the refuse case the last payload belongs to the question and is not a page. Calling
        // back() is fine here since ids is filled together with payloads, checked above.
        if (listener->ids.back() == "NID_TAB_SELECTED") {
            EXPECT_EQ(listener->payloads.back().Get(), static_cast<LRefCountedObject*>(page));
        }
    }
}

// The selected page is found by name: with pages in another order than the
// buttons and a page the skin makes only when asked for, the notification
// carries the page of the selected tab.
TEST_F(TabControlTest, ADeferredPageIsMadeWhenItsTabIsSelected)
{
    // Tab order and page order differ on purpose: B is tab 1, while the holder starts with C and A
    // only, so a lookup by index would show A for B.
    LTabControl* tabs = MakeTabs({u"A", u"B", u"C"}, {u"C", u"A", u"B"}, {u"B"});
    ASSERT_NE(tabs, nullptr);
    EXPECT_FALSE(Page(tabs, u"B")) << "not made yet";
    EXPECT_EQ(VisiblePages(tabs), "A");
    EXPECT_EQ(tabs->SelectTab(u"B"), 0);
    LControl* b = Page(tabs, u"B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(tabs->GetPageHolder()->IndexOfChild(b), 2) << "appended after the others";
    EXPECT_EQ(VisiblePages(tabs), "B");
    EXPECT_EQ(tabs->GetSelectedPage().Get(), b);
    ASSERT_FALSE(listener->payloads.empty());
    EXPECT_EQ(listener->ids.back(), "NID_TAB_SELECTED");
    EXPECT_EQ(listener->payloads.back().Get(), static_cast<LRefCountedObject*>(b));
    EXPECT_EQ(tabs->SelectTab(u"C"), 0);
    EXPECT_EQ(listener->payloads.back().Get(), static_cast<LRefCountedObject*>(Page(tabs, u"C")));
}

TEST_F(TabControlTest, AnUnknownTabChangesNothing)
{
    LTabControl* tabs = MakeTabs({u"A", u"B", u"C"}, {u"A", u"B", u"C"});
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->SelectTab(u"B"), 0);
    listener->ids.clear();
    EXPECT_EQ(tabs->SelectTab(u"Z"), E_FAIL);
    EXPECT_EQ(tabs->SelectTabAt(3), E_FAIL);
    EXPECT_EQ(tabs->SelectTabAt(-1), E_FAIL);
    EXPECT_TRUE(listener->ids.empty());
    EXPECT_EQ(Utf8(tabs->GetSelectedName()), "B");
    EXPECT_EQ(VisiblePages(tabs), "B");

    // Selecting the current tab succeeds and reports it again, but asks no question because
    // nothing becomes unselected.
    EXPECT_EQ(tabs->SelectTab(u"B"), 0);
    EXPECT_EQ(listener->ids, std::vector<std::string>{"NID_TAB_SELECTED"}) << "the same tab again";
}

// A descriptor applied again (a new skin) keeps the selected tab by name.
TEST_F(TabControlTest, ANewDescriptorKeepsTheSelectedTab)
{
    LTabControl* tabs = MakeTabs({u"A", u"B", u"C"}, {u"A", u"B", u"C"});
    ASSERT_NE(tabs, nullptr);
    // C and not A, since A is the default and a lost selection would otherwise go unnoticed.
    ASSERT_EQ(tabs->SelectTab(u"C"), 0);
    listener->ids.clear();
    const RCPtr<LControlDescriptor> descriptor = tabs->GetDescriptor();
    EXPECT_EQ(tabs->SetDescriptor(descriptor), 0);
    EXPECT_EQ(Utf8(tabs->GetSelectedName()), "C");
    EXPECT_EQ(VisiblePages(tabs), "C");
    EXPECT_EQ(ButtonsOn(tabs), "C");
    EXPECT_EQ(listener->ids, std::vector<std::string>{"NID_TAB_SELECTED"});
}

// A tab selected by the program, not by a click, shows in the row too:
// its button on, every other off, with radio buttons and with plain ones.
TEST_F(TabControlTest, TheRowShowsATabSelectedWithoutAClick)
{
    for (const bool radio : {true, false}) {
        SCOPED_TRACE(radio ? "radio buttons" : "plain buttons");
        LTabControl* tabs = MakeTabs({u"A", u"B", u"C"}, {u"A", u"B", u"C"}, {}, true, radio);
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(ButtonsOn(tabs), "A");
        // B comes twice to show that selecting the current tab again leaves its button on instead
        // of toggling it off.
        for (const char16_t* tab : {u"C", u"B", u"B", u"A"}) {
            ASSERT_EQ(tabs->SelectTab(tab), 0);
            EXPECT_EQ(ButtonsOn(tabs), Utf8(WideString(tab)));
        }
        ASSERT_EQ(tabs->SelectTabAt(2), 0);
        EXPECT_EQ(ButtonsOn(tabs), "C");
        EXPECT_EQ(tabs->SelectTab(u"Z"), E_FAIL);
        EXPECT_EQ(ButtonsOn(tabs), "C") << "a failed selection leaves the row alone";
    }
}

TEST_F(TabControlTest, WithoutAPageHolderNothingIsSelected)
{
    LTabControl* tabs = MakeTabs({u"A", u"B"}, {}, {}, false);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetSelectedIndex(), -1);
    EXPECT_EQ(tabs->SelectTab(u"A"), E_FAIL);
    EXPECT_FALSE(tabs->GetSelectedPage());
    // The button row still exists and the point lies on B, so the silence comes from the absent
    // page holder and not from a missed click.
    Click(1);
    EXPECT_TRUE(listener->ids.empty()) << "no clicks are handled";
}

} // namespace
