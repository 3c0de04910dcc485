/*
 * Carries a modal window from a button click to its result code. Initialize finds the standard
 * buttons by name and subscribes to their left clicks; OnStandardButtonClick turns the sender's
 * name into a code and hands it to EndDialog. EndDialog gives receivers a chance to veto, then
 * ends the root window's modal loop, whose return value RunModal passes on. A close request of the
 * window enters at EndDialog too, with code 2.
 */
#include "KWFramework/Controls/LDialog.h"

#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/Controls/LCancelArgs.h"

#include <algorithm>

namespace KW {

namespace {

struct StandardButton {
    const char16_t* name;
    KWRESULT code;
    // OK and Close end only once the button could take the focus, so that a
    // control refusing to let the focus go (invalid input) keeps it open.
    bool takesFocus;
};

constexpr StandardButton kStandardButtons[] = {
    {u"buttonOK", 1, true},     {u"buttonClose", 1, true}, {u"buttonCancel", 2, false},
    {u"buttonAbort", 3, false}, {u"buttonRetry", 4, false}, {u"buttonIgnore", 5, false},
    {u"buttonYes", 6, false},   {u"buttonNo", 7, false},
};

} // namespace

LDialog::LDialog(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LDialog::~LDialog()
{
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LDialog::Initialize()
{
    // The buttons are bound even when the scroll view's part failed.
    const KWRESULT result = LScrollView::Initialize();
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    for (const StandardButton& button : kStandardButtons) {
        const RCPtr<LControl>& child = GetChild(button.name);
        // A dialog need not have all the standard buttons; those it lacks are skipped.
        if (!child)
            continue;
        const RCPtr<LNotificationDistributor> distributor(child.Get());
        if (!mNotificationHandlerRCPtr->IsRegisteredForNotification(distributor, u"NID_LEFT_CLICK"))
            mNotificationHandlerRCPtr->RegisterForNotification(&LDialog::OnStandardButtonClick, distributor,
                                                               u"NID_LEFT_CLICK");
    }
    return result;
}

NHRESULT LDialog::OnStandardButtonClick(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    auto* sender = dynamic_cast<LControl*>(distributor.Get());
    if (sender == nullptr)
        return 1;
    // Receivers notified while the dialog ends may drop the last outside reference to the dialog
    // or the button, so both are held until the return.
    const RCPtr<LControl> hold(this);
    const RCPtr<LControl> senderHold(sender);
    for (const StandardButton& button : kStandardButtons) {
        if (sender->GetName() != button.name)
            continue;
        if (button.takesFocus && Failed(sender->SetFocus(true)))
            return 1;
        EndDialog(button.code);
        return 1;
    }
    return 1;
}

bool LDialog::EndDialog(KWRESULT code)
{
    const RCPtr<LControl> hold(this);
    mResult = code;
    // The arguments are shared with the receivers: one that sets cancel is seen here after Notify
    // returns, and then the modal loop keeps running.
    const RCPtr<LCancelArgs> args(new LCancelArgs());
    Notify(u"NID_DIALOG_CLOSING", RCPtr<LRefCountedObject>(args.Get()));
    if (args->cancel != 0)
        return false;
    if (const RCPtr<LRootWindow> root = GetRootWindow())
        root->EndModal(code);
    Notify(u"NID_DIALOG_CLOSED");
    OnClosed();
    return true;
}

void LDialog::OnClosed() {}

bool LDialog::HandleCloseRequest()
{
    // The request counts as handled even when a receiver vetoes the ending, so the result of
    // EndDialog is not passed on.
    EndDialog(2);
    return true;
}

KWRESULT LDialog::RunModal()
{
    const RCPtr<LControl> hold(this);
    const RCPtr<LRootWindow> root = GetRootWindow();
    if (!root || root->GetRootControl().Get() != this)
        return E_FAIL;
    IWindowOSServices* services = root->GetServices();
    if (services == nullptr)
        return E_FAIL;
    // Inside the owner, but aligned with its right and bottom edges when
    // larger; without an owner the window stays where it is.
    const RCPtr<LRootWindow> owner = root->GetParentRootWindow();
    RectT<int> rect = root->GetScreenClientRect();
    if (owner) {
        const RectT<int> area = owner->GetScreenClientRect();
        // The left and top edges are fixed first and the right and bottom ones last, so the latter
        // win. With an owner at x 100 and width 400, a dialog 500 wide at x 50 moves to 100, then
        // to 500 - 500 = 0.
        rect.x = std::max(rect.x, area.x);
        rect.y = std::max(rect.y, area.y);
        if (rect.x + rect.width > area.x + area.width)
            rect.x = area.x + area.width - rect.width;
        if (rect.y + rect.height > area.y + area.height)
            rect.y = area.y + area.height - rect.height;
    }
    root->SetWindowRect(rect);
    // A named object, so that it lasts until the modal loop has returned.
    const ModalChildScope modal(owner, root);
    return services->RunModalLoop();
}

} // namespace KW
