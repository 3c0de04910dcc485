/*
 * Runs modal dialogs against fake window services, so that a test can play the user from inside
 * the loop. MakeDialog builds a dialog as the root of a second window and registers a listener on
 * it. A test then stores a lambda in modalLoop, and RunModal is expected to call it and return its
 * value. Inside the lambda, clicks and close requests go through the window's root, and an idle
 * pass precedes each look at the recorded end codes. What holds only while the loop runs, such as
 * the owner's modal child, has to be sampled in the lambda.
 */
#include "StandardControlsTestSupport.h"

#include "KWFramework/Controls/LCancelArgs.h"
#include "KWFramework/Controls/LDialog.h"

#include <stdexcept>

using namespace StandardControlsTest;

namespace {

// Keeps the focus while it is told to: stands for a text box with invalid
// input.
class FocusKeeper : public LControl {
public:
    FocusKeeper(const RCPtr<LControl>& parent, const WideString& name) : LControl(parent, name) {}
    bool CanReleaseFocus() override { return !keep; }
    bool keep = true;
};

// Records the dialog's notifications and vetoes the next closings it is
// told to.
class ClosingListener : public LNotificationClient {
public:
    std::vector<std::string> ids;
    // Used up one at a time, only by notifications whose payload is an LCancelArgs.
    int vetoes = 0;

    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr notification) override
    {
        // Recorded before the veto is decided, so a vetoed closing still appears in the list.
        ids.push_back(Utf8(WideString(notification->GetId())));
        // The notification hands out its payload as const, but the answer must be written into the
        // sender's own object. Any other payload makes the cast null and is left alone.
        auto* args = dynamic_cast<LCancelArgs*>(const_cast<LRefCountedObject*>(notification->GetPayload().Get()));
        if (args != nullptr && vetoes > 0) {
            --vetoes;
            args->cancel = 1;
        }
    }
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override
    {
        return LNotificationClient::RemoveRegistration(distributor, id);
    }
};

// The order matters: the index gives a button's place in the row for ClickButton and its entry in
// the table of expected codes.
constexpr const char16_t* kButtonNames[] = {u"buttonOK",     u"buttonClose", u"buttonCancel", u"buttonAbort",
                                            u"buttonRetry",  u"buttonIgnore", u"buttonYes",   u"buttonNo"};

// The fixture's window is the owner (client at screen 100, 50, 400 x 300);
// the dialog gets a window of its own, owned by it.
class DialogTest : public ControlsFixture {
protected:
    DialogTest()
    {
        // Must come before a descriptor naming this class is turned into a control.
        app.factory->RegisterControlClass(u"Test.FocusKeeper", &LControl::Create<FocusKeeper>);
        Install({});
        dialogWindow.services.handle = 2;
        dialogWindow.services.parent = window.services.handle;
        // Already inside the owner: 150 to 350 lies within 100 to 500 across, and 100 to 200
        // within 50 to 350 down.
        dialogWindow.services.screenOrigin = {150, 100};
        dialogWindow.services.client = {0, 0, 200, 100};
    }
    // The body runs before the members are destroyed, so the window lets go of its controls while
    // it and the listener's reference still exist.
    ~DialogTest() override { dialogWindow.root->SetRootControl(nullptr); }

    // A 200 x 100 dialog with the eight standard buttons in a row (20 pixels
    // apart at y 70) and the given further children.
    LDialog* MakeDialog(std::vector<RCPtr<LControlDescriptor>> extra = {})
    {
        std::vector<RCPtr<LControlDescriptor>> children;
        double x = 0;
        for (const char16_t* name : kButtonNames) {
            children.push_back(Make({u"Framework.Button", name, FixedLayout(x, 70, 20, 20), Looks(14)}));
            x += 20;
        }
        for (RCPtr<LControlDescriptor>& child : extra)
            children.push_back(child);
        RCPtr<LControl> top;
        app.factory->CreateRootControl(top,
                                       Make({u"Framework.Dialog", u"dialog", FixedLayout(0, 0, 200, 100),
                                             {SolidLook(0xFF202020)}, nullptr, nullptr, std::move(children)}),
                                       dialogWindow.root);
        // The local reference ends with this method, so the raw pointer returned relies on the
        // window keeping its root. A second call replaces that root; don't use the earlier pointer
        // after it.
        dialogWindow.root->SetRootControl(top);
        auto* dialog = dynamic_cast<LDialog*>(top.Get());
        if (dialog != nullptr) {
            listener->RegisterWithDistributor(RCPtr<LNotificationDistributor>(dialog), u"NID_DIALOG_CLOSING");
            listener->RegisterWithDistributor(RCPtr<LNotificationDistributor>(dialog), u"NID_DIALOG_CLOSED");
        }
        return dialog;
    }

    // The fake's cursor and button state is changed before each event is dispatched, so code that
    // asks the window sees the same state as the event tells.
    void ClickInDialog(PointT<int> at)
    {
        FakeWindowServices& services = dialogWindow.services;
        services.cursor = at;
        dialogWindow.root->DispatchMouseMove(at, 0, 0);
        services.buttons |= 1;
        dialogWindow.root->DispatchMouseButton(0, 1, 0, at, 0);
        services.buttons &= ~1;
        dialogWindow.root->DispatchMouseButton(1, 1, 0, at, 0);
    }
    // The middle of the button: index 2 (Cancel) covers 40 to 60 by 70 to 90 and is clicked at
    // (50, 80).
    void ClickButton(std::size_t index) { ClickInDialog({static_cast<int>(index) * 20 + 10, 80}); }

    // The dialog window's idle pass, then the code the loop was ended with
    // (-99 while it runs on).
    KWRESULT IdleAndEndCode()
    {
        // The idle pass comes first, so an end that is carried out only there is counted too. The
        // codes pile up until a test clears them, and the last one is returned.
        dialogWindow.root->ProcessIdle(true);
        const std::vector<KWRESULT>& ended = dialogWindow.services.endModalResults;
        return ended.empty() ? -99 : ended.back();
    }

    Window dialogWindow;
    RCPtr<ClosingListener> listener{new ClosingListener()};
};

TEST_F(DialogTest, EachStandardButtonEndsTheLoopWithItsCode)
{
    // Paired by index with kButtonNames. OK and Close share 1, then Cancel is 2, and so on up to
    // No with 7.
    const KWRESULT codes[] = {1, 1, 2, 3, 4, 5, 6, 7};
    for (std::size_t i = 0; i < std::size(kButtonNames); ++i) {
        SCOPED_TRACE(Utf8(WideString(kButtonNames[i])));
        // Without this a button that did nothing could pass on the code of the one before: Close
        // would find the 1 left by OK.
        dialogWindow.services.endModalResults.clear();
        listener->ids.clear();
        LDialog* dialog = MakeDialog();
        ASSERT_NE(dialog, nullptr);
        bool ownerKnewTheDialog = false;
        dialogWindow.services.modalLoop = [&] {
            ownerKnewTheDialog = window.root->GetModalChild() == dialogWindow.root;
            ClickButton(i);
            return IdleAndEndCode();
        };
        EXPECT_EQ(dialog->RunModal(), codes[i]);
        EXPECT_EQ(dialog->GetResult(), codes[i]);
        EXPECT_EQ(listener->ids, (std::vector<std::string>{"NID_DIALOG_CLOSING", "NID_DIALOG_CLOSED"}));
        EXPECT_TRUE(ownerKnewTheDialog);
        EXPECT_FALSE(window.root->GetModalChild()) << "cleared after the loop";
    }
}

// OK and Close end the dialog only once the focus can move to the button.
TEST_F(DialogTest, OkWaitsForTheFocusToBeLetGo)
{
    LDialog* dialog =
        MakeDialog({Make({u"Test.FocusKeeper", u"keeper", FixedLayout(0, 0, 50, 20), Looks(1)})});
    ASSERT_NE(dialog, nullptr);
    auto* keeper = Find<FocusKeeper>(RCPtr<LControl>(dialog), {u"keeper"});
    ASSERT_NE(keeper, nullptr);
    keeper->SetNotFocusable(false);
    // The keeper must hold the focus before the click, or nothing would stand in the way of OK.
    keeper->SetFocus(true);
    ASSERT_TRUE(keeper->HasFocus());
    dialogWindow.services.modalLoop = [&] {
        ClickButton(0);
        EXPECT_EQ(IdleAndEndCode(), -99) << "the keeper holds the focus";
        EXPECT_TRUE(listener->ids.empty()) << "nothing is sent";
        keeper->keep = false;
        // The same button again, in the same loop: the refused click must not have used up the
        // dialog's one chance to end.
        ClickButton(0);
        return IdleAndEndCode();
    };
    EXPECT_EQ(dialog->RunModal(), 1);
    EXPECT_TRUE(dialog->GetChild(u"buttonOK")->HasFocus());
}

// A veto keeps the dialog open, whether Cancel or the close box asked; the
// close box counts as Cancel.
TEST_F(DialogTest, AClosingListenerCanKeepTheDialogOpen)
{
    LDialog* dialog = MakeDialog();
    ASSERT_NE(dialog, nullptr);
    dialogWindow.services.modalLoop = [&] {
        // One veto for the Cancel click and one for the first close request; the second close
        // request finds none left and goes through.
        listener->vetoes = 2;
        ClickButton(2);
        EXPECT_EQ(IdleAndEndCode(), -99);
        dialogWindow.root->RequestClose();
        EXPECT_EQ(IdleAndEndCode(), -99);
        EXPECT_EQ(listener->ids, (std::vector<std::string>{"NID_DIALOG_CLOSING", "NID_DIALOG_CLOSING"}));
        EXPECT_EQ(dialog->GetResult(), 2) << "the vetoed code is kept";
        dialogWindow.root->RequestClose();
        return IdleAndEndCode();
    };
    EXPECT_EQ(dialog->RunModal(), 2);
    EXPECT_EQ(listener->ids.back(), "NID_DIALOG_CLOSED");
    // The two vetoed attempts must not have announced a closed dialog, so only the third counts.
    EXPECT_EQ(std::count(listener->ids.begin(), listener->ids.end(), "NID_DIALOG_CLOSED"), 1);
}

TEST_F(DialogTest, EndDialogReportsAVeto)
{
    LDialog* dialog = MakeDialog();
    ASSERT_NE(dialog, nullptr);
    listener->vetoes = 1;
    // Called without a running loop: the veto shows in the return value, while the code 4 is
    // stored all the same.
    EXPECT_FALSE(dialog->EndDialog(4));
    EXPECT_EQ(dialog->GetResult(), 4);
    EXPECT_TRUE(dialogWindow.services.endModalResults.empty());
    // A further idle pass shows that the vetoed end was not merely put off.
    dialogWindow.root->ProcessIdle(true);
    EXPECT_TRUE(dialogWindow.services.endModalResults.empty());
    EXPECT_TRUE(dialog->EndDialog(5));
    EXPECT_EQ(IdleAndEndCode(), 5);
}

// The close box of a window whose root control is no dialog ends its loop
// with 0, as before.
TEST_F(DialogTest, TheCloseBoxOfAnotherWindowEndsItsLoopWithZero)
{
    window.root->RequestClose();
    window.root->ProcessIdle(true);
    EXPECT_EQ(window.services.endModalResults, std::vector<KWRESULT>{0});
}

TEST_F(DialogTest, ADialogThatIsNotItsWindowsRootIsRefused)
{
    // This dialog has a window, but sits as a child below the window's root control, which is what
    // RunModal must refuse.
    Install({Make({u"Framework.Dialog", u"inner", FixedLayout(10, 10, 100, 50), Looks(1)})});
    auto* inner = Find<LDialog>(window.root->GetRootControl(), {u"inner"});
    ASSERT_NE(inner, nullptr);
    bool ran = false;
    // Set only to prove that the refusal comes before any loop starts.
    window.services.modalLoop = [&] {
        ran = true;
        return 0;
    };
    EXPECT_EQ(inner->RunModal(), E_FAIL);
    EXPECT_FALSE(ran);

    RCPtr<LControl> loose;
    app.factory->CreateControl(loose, Make({u"Framework.Dialog", u"loose", FixedLayout(0, 0, 100, 50), Looks(1)}),
                               nullptr);
    auto* windowless = dynamic_cast<LDialog*>(loose.Get());
    ASSERT_NE(windowless, nullptr);
    EXPECT_EQ(windowless->RunModal(), E_FAIL);
    // No window holds this control, so the fixture's cleanup does not reach it and the test closes
    // it itself.
    loose->Close();
}

// The window is moved inside its owner's client area; one larger than the
// owner lines up with its right and bottom edges. Without an owner it stays.
TEST_F(DialogTest, TheWindowIsPlacedInsideItsOwner)
{
    struct Case {
        const char* what;
        RectT<int> start;
        WindowHandle owner;
        RectT<int> expected;
    };
    // The owner's client area ends at 500 across and 350 down. Past the edges, x becomes 500 - 200
    // = 300 and y 350 - 100 = 250; the larger window gets 500 - 500 = 0 and 350 - 400 = -50, so
    // its top left corner may leave the owner.
    const Case cases[] = {
        {"inside", {150, 100, 200, 100}, 1, {150, 100, 200, 100}},
        {"left of and above", {20, 10, 200, 100}, 1, {100, 50, 200, 100}},
        {"past the right and bottom", {450, 300, 200, 100}, 1, {300, 250, 200, 100}},
        {"larger than the owner", {120, 70, 500, 400}, 1, {0, -50, 500, 400}},
        {"without owner", {20, 10, 200, 100}, 0, {20, 10, 200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindowServices& services = dialogWindow.services;
        // Emptied for each case, because an empty list is read below as a window that was never
        // moved.
        services.windowRects.clear();
        services.parent = c.owner;
        services.screenOrigin = {c.start.x, c.start.y};
        services.client = {0, 0, c.start.width, c.start.height};
        LDialog* dialog = MakeDialog();
        ASSERT_NE(dialog, nullptr);
        RectT<int> placed{};
        bool ownerKnewTheDialog = false;
        services.modalLoop = [&] {
            placed = services.windowRects.empty() ? c.start : services.windowRects.back();
            ownerKnewTheDialog = window.root->GetModalChild() == dialogWindow.root;
            // Ends the loop directly, without a click, since only the placement matters here.
            return 2;
        };
        EXPECT_EQ(dialog->RunModal(), 2);
        EXPECT_EQ(placed.x, c.expected.x);
        EXPECT_EQ(placed.y, c.expected.y);
        EXPECT_EQ(placed.width, c.expected.width);
        EXPECT_EQ(placed.height, c.expected.height);
        EXPECT_EQ(ownerKnewTheDialog, c.owner != 0);
    }
}

TEST_F(DialogTest, TheOwnerForgetsItsModalChildWhenTheLoopThrows)
{
    LDialog* dialog = MakeDialog();
    ASSERT_NE(dialog, nullptr);
    // The return type has to be spelled out: a body that only throws would be deduced as void and
    // could not serve as a loop returning a code.
    dialogWindow.services.modalLoop = [&]() -> KWRESULT {
        EXPECT_EQ(window.root->GetModalChild(), dialogWindow.root);
        throw std::runtime_error("the window went");
    };
    EXPECT_THROW(dialog->RunModal(), std::runtime_error);
    // The owner's link must be undone while the exception unwinds as well, not just after a normal
    // return.
    EXPECT_FALSE(window.root->GetModalChild());
}

} // namespace
