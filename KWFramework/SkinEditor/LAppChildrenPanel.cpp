/*
 * Shows the controls of an app skin as rows and turns clicks on its buttons and menu into changes
 * of the skin's own descriptor list. The skin is the only lasting state: a change edits its list,
 * sends the notification and then calls SetAppSkin again, which rebuilds the rows from it. Rows
 * are tied to descriptors by control name, not by index, so lookups search from the end and the
 * last of several equal names counts. Initialize must have bound the children before the list can
 * show anything. Methods that call out to receivers or dialogs first take a reference to the
 * panel, so it outlives the call.
 */
#include "KWFramework/SkinEditor/LAppChildrenPanel.h"

#include "KWFramework/Application/LClipboard.h"
#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/ControlBase/DescriptorOperations.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/LSkinIdentifier.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/SkinEditor/LAddEditControlDlg.h"
#include "KWFramework/SkinEditor/LAppEditDlg.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/SkinEditor/LControlEditDlg.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/SkinEditor/SkinEditorWindows.h"
#include "KWFramework/ObjectBase/Throw.h"

#include <stdexcept>
#include <vector>

namespace KW {

namespace {

constexpr std::uint32_t kChildrenPanelYesNoQuestion = 0x4 | 0x20;
constexpr std::int32_t kChildrenPanelAnswerYes = 6;
constexpr std::int32_t kChildrenPanelDialogOk = 1;
// These indices tie together the headers, the order of the cells in SetAppSkin and the text read
// back in SelectedName and AddOrEdit. Changing one means changing the cell order with it.
constexpr std::uint32_t kChildrenPanelClassColumn = 0;
constexpr std::uint32_t kChildrenPanelNameColumn = 1;

template <class T>
RCPtr<T> BindChildrenPanelChild(const LControl* in, const char16_t* name)
{
    return BindChildAs<T>(in, name, "LAppChildrenPanel");
}

// The index of the last descriptor of the list with that instance name
// (case counts); -1 when none.
std::int32_t ChildrenPanelFindByName(const RCPtrArray<LControlDescriptor>& list, const WideString& name)
{
    // Counting down with i-- > 0 keeps the unsigned index from wrapping: a count of 3 visits 2, 1,
    // 0 and an empty list visits nothing. Null slots are passed over, so for OK, null, OK the
    // result is 2.
    for (std::uint32_t i = list.GetCount(); i-- > 0;)
        if (list.GetAt(i) && list.GetAt(i)->GetInstanceName() == name)
            return static_cast<std::int32_t>(i);
    return -1;
}

// The skin descriptor a control chosen in the dialog gets: for an empty
// skin name one of its own, class ":" name, looking as the first named
// look; else a copy of the registered skin of that class and name as it is
// kept, in its file of its own when it has one (null when there is none).
RCPtr<LSkinDescriptor> ChildrenPanelSkinFor(const WideString& className, const WideString& controlName,
                                            const WideString& skinName)
{
    // This branch cannot return null, so only a named skin can make ApplyControl fail here. Class
    // LButton with control name ok gives the skin name "LButton:ok".
    if (skinName.IsEmpty()) {
        WideString ownName(className);
        ownName.Append(WideString(u":"));
        ownName.Append(controlName);
        RCPtr<LSkinDescriptor> skin(new LSkinDescriptor(ownName, className, RCPtr<LControlIdentifier>()));
        const RCPtr<LookDescriptorList> looks = NewLookDescriptorList(1, 0);
        StringArray lookNames;
        GetLookNames(lookNames, false);
        // With no named look, or one that is not found, the list keeps its single entry as
        // NewLookDescriptorList made it.
        if (lookNames.GetCount() > 0)
            if (const RCPtr<LLookDescriptorBase> look = FindLookDescriptor(lookNames.GetAt(0), true))
                looks->GetAt(0) = LLookDescriptor::Create(look);
        skin->SetLookList(looks);
        return skin;
    }
    // A copy of the skin as it is kept, its storage with it.
    return SkinUtils::SetControlDescriptorSkin(className, skinName);
}

} // namespace

LAppChildrenPanel::LAppChildrenPanel(const RCPtr<LControl>& parent, const WideString& name)
    : LControlLevel(parent, name) {}

LAppChildrenPanel::~LAppChildrenPanel()
{
    mAppSkinRCPtr = nullptr;
    mRemoveRCPtr = nullptr;
    mEditRCPtr = nullptr;
    mAddRCPtr = nullptr;
    mListRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LAppChildrenPanel::Initialize()
{
    const KWRESULT base = LPanel::Initialize();
    if (Failed(base))
        return base;
    // The handler has to exist before the children are bound, since the registrations below and
    // those in RegisterContextMenu go through it.
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    const RCPtr<LControl> hold(this);
    // A missing child is a runtime error; a context-menu id that cannot be
    // registered is a failed result, which goes on to the caller.
    try {
        mListRCPtr = BindChildrenPanelChild<LMultiColumnListBox>(this, u"multiColumnListBox");
        mListRCPtr->SetColumnHeaderText(kChildrenPanelClassColumn, WideString(u"Control Class"));
        mListRCPtr->SetColumnHeaderText(kChildrenPanelNameColumn, WideString(u"Control Name"));
        mAddRCPtr = BindChildrenPanelChild<LButton>(this, u"buttonAddChild");
        mEditRCPtr = BindChildrenPanelChild<LButton>(this, u"buttonEditChild");
        mRemoveRCPtr = BindChildrenPanelChild<LButton>(this, u"buttonRemoveChild");
        const RCPtr<Handler> handler = mNotificationHandlerRCPtr;
        for (LButton* button : {mAddRCPtr.Get(), mEditRCPtr.Get(), mRemoveRCPtr.Get()})
            handler->RegisterForNotification(&LAppChildrenPanel::OnButtonClick,
                                             RCPtr<LNotificationDistributor>(button), u"NID_LEFT_CLICK");
        const RCPtr<LNotificationDistributor> list(mListRCPtr.Get());
        handler->RegisterForNotification(&LAppChildrenPanel::OnListSelectionChange, list, u"NID_SELECTION_CHANGE");
        handler->RegisterForNotification(&LAppChildrenPanel::OnListItemRightClick, list, u"NID_ITEM_RIGHT_CLICK");
        RegisterContextMenu();
    } catch (const std::runtime_error&) {
        return E_FAIL;
    }
    return 0;
}

void LAppChildrenPanel::RegisterContextMenu()
{
    std::vector<RCPtr<LMenuDescriptor>> menus;
    BuildContextMenuItems(menus);
    // Only a result of exactly one menu is used; with none or several the panel keeps no context
    // menu from here and registers nothing.
    if (menus.size() != 1 || !menus.front())
        return;
    const RCPtr<LMenuDescriptor> menu = menus.front();
    SetContextMenu(menu);
    const RCPtr<Handler> handler = mNotificationHandlerRCPtr;
    // Items without an id (separators) send nothing and are passed over.
    for (std::uint32_t i = 0; i < menu->GetItemCount(); ++i) {
        const RCPtr<LMenuItemDescriptor>& item = menu->GetItem(i);
        if (!item)
            continue;
        // Two levels are covered. An item without sub-items is registered itself; for one with
        // sub-items only these are registered, not the parent's own id and nothing deeper. All of
        // them lead to OnGotoMenuItem, which tells them apart by id.
        if (item->GetItemCount() == 0) {
            if (item->notificationId.IsEmpty())
                continue;
            const KWRESULT registered =
                handler->RegisterForNotificationFromAny(&LAppChildrenPanel::OnGotoMenuItem, item->notificationId.GetText());
            if (Failed(registered))
                KW_THROW_FAILED_RESULT(registered, "KW::LAppChildrenPanel::Initialize");
            continue;
        }
        for (std::uint32_t k = 0; k < item->GetItemCount(); ++k) {
            const RCPtr<LMenuItemDescriptor>& sub = item->GetItem(k);
            if (!sub || sub->notificationId.IsEmpty())
                continue;
            const KWRESULT registered =
                handler->RegisterForNotificationFromAny(&LAppChildrenPanel::OnGotoMenuItem, sub->notificationId.GetText());
            if (Failed(registered))
                KW_THROW_FAILED_RESULT(E_FAIL, "KW::LAppChildrenPanel::Initialize");
        }
    }
}

// --- The list ------------------------------------------------------------------------------

KWRESULT LAppChildrenPanel::SetAppSkin(const RCPtr<LAppSkin>& appSkin)
{
    if (!appSkin)
        return E_INVALIDARG;
    // The skin is stored even when there is no list yet, so GetAppSkin and ApplyControl work on it
    // without any rows being shown.
    mAppSkinRCPtr = appSkin;
    if (!mListRCPtr)
        return 0;
    const RCPtr<LControl> hold(this);
    mListRCPtr->RemoveAllRows();
    const RCPtrArray<LControlDescriptor>& controls = appSkin->GetControlDescriptors();
    for (std::uint32_t i = 0; i < controls.GetCount(); ++i) {
        const RCPtr<LControlDescriptor>& control = controls.GetAt(i);
        // A null slot gets no row, so row numbers can fall behind list indices: A, null, B gives
        // row 0 for A and row 1 for B. SelectRowOf counts in the same way, and the two must stay
        // in step.
        if (!control)
            continue;
        const LMultiColumnListBox::RowData cells = {CreateStringWrapper(control->GetClassName()),
                                                    CreateStringWrapper(control->GetInstanceName())};
        mListRCPtr->InsertRow(mListRCPtr->GetItemCount(), cells);
    }
    if (mListRCPtr->GetItemCount() == 0) {
        mEditRCPtr->SetEnabled(false);
        mRemoveRCPtr->SetEnabled(false);
    } else if (mListRCPtr->GetSelectedIndices().empty() && mListRCPtr->GetColumnCount() > 0) {
        // Through the first column: the box keeps the others in step and
        // tells its receivers once.
        mListRCPtr->GetColumn(0)->SetSelection(0, -1, true);
    }
    UpdateButtons();
    return 0;
}

void LAppChildrenPanel::UpdateButtons()
{
    if (!mListRCPtr || !mEditRCPtr || !mRemoveRCPtr)
        return;
    // Edit and Remove both need a selected row; Add is left alone because it works without one.
    const bool selected = !mListRCPtr->GetSelectedIndices().empty();
    mEditRCPtr->SetEnabled(selected);
    mRemoveRCPtr->SetEnabled(selected);
}

WideString LAppChildrenPanel::SelectedName() const
{
    if (!mListRCPtr)
        return WideString();
    // Only the first selected row counts. Callers get a name and not an index, because a row
    // number is not a valid index into the skin's list when that list has null slots.
    const std::vector<std::uint32_t>& selected = mListRCPtr->GetSelectedIndices();
    return selected.empty() ? WideString() : mListRCPtr->GetItemText(kChildrenPanelNameColumn, selected.front());
}

void LAppChildrenPanel::SendValueChange()
{
    Notify(u"NID_VALUE_CHANGE");
}

NHRESULT LAppChildrenPanel::OnListSelectionChange(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    UpdateButtons();
    return 1;
}

NHRESULT LAppChildrenPanel::OnListItemRightClick(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    const RCPtr<LControl> hold(this);
    const auto* cell = notification ? notification->GetPayloadAs<LMultiColumnListBox::ColumnRowParam>() : nullptr;
    // The second part of the payload is the row. The clicked row is selected before the menu opens
    // because OnGotoMenuItem later works on the selection, not on the click. A negative row leaves
    // the selection as it was, and the menu still opens.
    if (cell != nullptr && cell->second >= 0 && mListRCPtr && mListRCPtr->GetColumnCount() > 0) {
        mListRCPtr->GetColumn(0)->SetSelection(cell->second, -1, true);
        UpdateButtons();
    }
    if (const RCPtr<LMenuDescriptor>& menu = GetContextMenu())
        ShowContextMenu(menu);
    return 1;
}

NHRESULT LAppChildrenPanel::OnGotoMenuItem(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    const LMenuItemDescriptor* item = ActivatedMenuItem(notification);
    if (item == nullptr)
        return 1;
    bool showLive = false;
    // The two ids differ only in the flag handed to OpenControlEditor: true for the live control,
    // false for the child. Any other id of the menu also arrives here and is passed over.
    if (item->notificationId == WideString(u"NID_MENU_GOTO_CONTROL"))
        showLive = true;
    else if (!(item->notificationId == WideString(u"NID_MENU_GOTO_CHILD")))
        return 1;
    const RCPtr<LControl> hold(this);
    const WideString name = SelectedName();
    // The panel opens no editor itself. When its top control is not an LAppEditDlg, the menu item
    // does nothing.
    auto* editor = dynamic_cast<LAppEditDlg*>(GetTopControl().Get());
    // Without a selected row there is no control to open.
    if (editor == nullptr || name.IsEmpty())
        return 1;
    const RCPtr<LAppEditDlg> editorHold(editor);
    editor->OpenControlEditor(name, showLive);
    return 1;
}

// --- Changes -------------------------------------------------------------------------------

KWRESULT LAppChildrenPanel::RemoveSelectedControl()
{
    if (!mAppSkinRCPtr)
        return E_FAIL;
    const WideString name = SelectedName();
    // S_FALSE is not a failure code, so a caller that tests with Failed sees "nothing to remove"
    // as success.
    if (name.IsEmpty())
        return S_FALSE;
    RCPtrArray<LControlDescriptor>& controls = mAppSkinRCPtr->GetControlDescriptors();
    // The search goes by name alone. If rows 0 and 2 share a name and row 0 is selected, the
    // descriptor at the later place is the one removed.
    const std::int32_t at = ChildrenPanelFindByName(controls, name);
    if (at < 0)
        return S_FALSE;
    const RCPtr<LControl> hold(this);
    RCPtr<LControlDescriptor> removed;
    controls.RemoveItem(static_cast<std::uint32_t>(at), removed);
    // Receivers are told after the skin's list has changed but before the rows are rebuilt, so
    // they should read the skin and not the list box.
    SendValueChange();
    SetAppSkin(mAppSkinRCPtr);
    return 0;
}

KWRESULT LAppChildrenPanel::ApplyControl(const WideString& className, const WideString& controlName,
                                         const WideString& skinName, const WideString& editedName)
{
    // A missing skin is reported before the arguments are looked at, so empty names without a skin
    // give E_FAIL and not E_INVALIDARG. The new name is not compared with those of the other
    // controls here; a duplicate is accepted, and later lookups find the last one.
    if (!mAppSkinRCPtr)
        return E_FAIL;
    if (className.IsEmpty() || controlName.IsEmpty())
        return E_INVALIDARG;
    const RCPtr<LControl> hold(this);
    // This reference keeps the skin, and with it the list that controls refers to, alive even if a
    // receiver of the notifications below gives the panel another skin.
    const RCPtr<LAppSkin> appSkin = mAppSkinRCPtr;
    RCPtrArray<LControlDescriptor>& controls = appSkin->GetControlDescriptors();
    // The skin is found before anything changes: a skin that is not
    // registered for the class changes nothing.
    const RCPtr<LSkinDescriptor> skin = ChildrenPanelSkinFor(className, controlName, skinName);
    if (!skin)
        return E_FAIL;

    // An empty old name means a new control. It gets a fresh layout descriptor and the chosen skin
    // before it joins the list, so receivers never see it half built.
    if (editedName.IsEmpty()) {
        RCPtr<LControlDescriptor> added(new LControlDescriptor(className, controlName, appSkin.Get()));
        added->SetLayoutDescriptor(RCPtr<LLayoutDescriptor>(new LLayoutDescriptor()));
        SetSkinAsKept(*added, skin, *skin);
        controls.Add(added);
        SendValueChange();
        SetAppSkin(appSkin);
        return 0;
    }

    const std::int32_t at = ChildrenPanelFindByName(controls, editedName);
    // When no control has the old name, no descriptor changes, but receivers are still told once,
    // the rows are rebuilt and the result is 0.
    if (at < 0) {
        SendValueChange();
        SetAppSkin(appSkin);
        return 0;
    }
    // While the control is out of the list, this pointer holds it. The first notification
    // therefore goes out with the list one shorter, the second with the control back in it.
    RCPtr<LControlDescriptor> edited;
    controls.RemoveItem(static_cast<std::uint32_t>(at), edited);
    SendValueChange();
    // The old identifier is fetched before SetClassName and SetName run, because
    // FollowControlChange needs to be told which control this was as well as what it is now.
    const RCPtr<LControlIdentifier> before = edited->GetIdentifier();
    edited->SetClassName(className);
    edited->SetName(controlName);
    // The control takes the skin as it is kept: an edit that changes
    // nothing leaves it in its file of its own.
    SetSkinAsKept(*edited, skin, *skin);
    // An edited control moves to the end of the list.
    controls.Add(edited);
    SendValueChange();
    // The control's open editor, and what it and the closed ones would put
    // back, take the new name, class and skin, once the description that
    // holds them is the one in use.
    LControlEditDlg::FollowControlChange(before.Get(), edited);
    // The refill comes first, since it removes all rows and may select row 0; only then can the
    // edited row be selected. Editing B in A, B, C to D leaves A, C, D, and row 2 ends up
    // selected.
    SetAppSkin(appSkin);
    SelectRowOf(*edited);
    return 0;
}

void LAppChildrenPanel::SelectRowOf(const LControlDescriptor& control)
{
    if (!mAppSkinRCPtr || !mListRCPtr || mListRCPtr->GetColumnCount() == 0)
        return;
    // A row per control the skin lists.
    const RCPtrArray<LControlDescriptor>& controls = mAppSkinRCPtr->GetControlDescriptors();
    std::int32_t row = 0;
    for (std::uint32_t i = 0; i < controls.GetCount(); ++i) {
        if (!controls.GetAt(i))
            continue;
        // The descriptor is compared by address, so the right row is found even when several
        // controls share a name. In A, null, B the control B has index 2 but row 1, because the
        // null slot is not counted.
        if (controls.GetAt(i).Get() == &control) {
            mListRCPtr->GetColumn(0)->SetSelection(row, -1, true);
            UpdateButtons();
            return;
        }
        ++row;
    }
}

// --- Buttons -------------------------------------------------------------------------------

NHRESULT LAppChildrenPanel::OnButtonClick(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    const LNotificationDistributor* sender = distributor.Get();
    // All three buttons share this handler. Remove is told apart first; of the rest, the Edit
    // button gives true and Add gives false.
    if (mRemoveRCPtr && sender == static_cast<const LNotificationDistributor*>(mRemoveRCPtr.Get()))
        AskAndRemove();
    else
        AddOrEdit(mEditRCPtr && sender == static_cast<const LNotificationDistributor*>(mEditRCPtr.Get()));
    return 1;
}

void LAppChildrenPanel::AskAndRemove()
{
    const WideString name = SelectedName();
    // Without the application object the question cannot be asked, and nothing is removed unasked.
    if (name.IsEmpty() || gFrameworkApp == nullptr)
        return;
    const RCPtr<LControl> hold(this);
    const WideString text = WideString::Format(u"Are you sure you want to remove Control: %s", name);
    // Any answer other than yes leaves the skin untouched. The name above serves only the
    // question; RemoveSelectedControl looks up the selected name itself.
    if (gFrameworkApp->ShowMessageBox(text, WideString(u"Remove Control"), kChildrenPanelYesNoQuestion) ==
        kChildrenPanelAnswerYes)
        RemoveSelectedControl();
}

void LAppChildrenPanel::AddOrEdit(bool edit)
{
    if (!mAppSkinRCPtr || !mListRCPtr)
        return;
    const RCPtr<LControl> hold(this);
    const RCPtr<LAppSkin> appSkin = mAppSkinRCPtr;
    const std::vector<std::uint32_t>& selection = mListRCPtr->GetSelectedIndices();
    // The row is copied out as a number, with -1 for none, so nothing after the dialog depends on
    // the list box's selection. Adding goes on without a row; editing stops.
    const std::int32_t row = selection.empty() ? -1 : static_cast<std::int32_t>(selection.front());
    if (edit && row < 0)
        return;
    const RCPtr<LRootWindow> window = CreateEditorDialog(WideString(u"dialogAddEditChildControl"), kFrameSystemMenu);
    if (!window)
        return;
    const RCPtr<LAddEditControlDlg> dialog(dynamic_cast<LAddEditControlDlg*>(window->GetRootControl().Get()));
    if (!dialog)
        return;
    const RCPtrArray<LControlDescriptor>& controls = appSkin->GetControlDescriptors();
    WideString editedName;
    if (edit) {
        const WideString editedClass = mListRCPtr->GetItemText(kChildrenPanelClassColumn, static_cast<std::uint32_t>(row));
        editedName = mListRCPtr->GetItemText(kChildrenPanelNameColumn, static_cast<std::uint32_t>(row));
        dialog->SetupForEdit(editedClass, editedName);
        // The search runs from the end, like ChildrenPanelFindByName, but also compares the class.
        // It serves only to preselect the current skin; a control without a skin leaves the
        // dialog's choice as SetupForEdit made it.
        for (std::uint32_t i = controls.GetCount(); i-- > 0;) {
            const RCPtr<LControlDescriptor>& control = controls.GetAt(i);
            if (control && control->GetClassName() == editedClass && control->GetInstanceName() == editedName) {
                if (control->GetSkin())
                    dialog->SelectSkin(control->GetSkin()->GetSkinName());
                break;
            }
        }
    }
    StringArray names;
    // Null slots go in as empty names, so the array has one entry per slot of the list. When
    // editing, the control's own present name is among them.
    for (std::uint32_t i = 0; i < controls.GetCount(); ++i)
        names.Add(controls.GetAt(i) ? controls.GetAt(i)->GetInstanceName() : WideString());
    dialog->SetExistingNames(names);
    if (dialog->RunModal() != kChildrenPanelDialogOk)
        return;
    WideString className, controlName, skinName;
    if (Failed(dialog->GetClassAndName(className, controlName)) || Failed(dialog->GetSkinName(skinName)))
        return;
    // editedName is still empty when adding, and that is what makes ApplyControl add a control
    // instead of changing one.
    ApplyControl(className, controlName, skinName, editedName);
}

} // namespace KW
