/*
 * Edits a control's look list through the text of list rows: the rows are the working state, and a
 * look is remembered there by its name alone. SetLookList writes the rows, GetLookList turns the
 * names back into entries, and RebuildWith chains the two around a change, so that insert, remove
 * and copy all take the same path. The buttons and the context menu end in these three operations.
 * Initialize has to run first, because it finds the list box the others work on; a caller then
 * shows a list with SetLookList and collects the outcome with GetLookList.
 */
#include "KWFramework/SkinEditor/LEditLookListDlg.h"

#include "KWFramework/Application/LClipboard.h"
#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/Application/LMenuActivationParam.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"

#include <exception>

namespace KW {

namespace {

// The numbers follow the order of the cells in the RowData that SetLookList builds: label first,
// choice second.
constexpr std::uint32_t kLookListLabelColumn = 0;
constexpr std::uint32_t kLookListChoiceColumn = 1;

using LookListChoices = LRCPtrArray<LTaggableObject, 1, 0>;

// A control that is null never matches, so a null sender cannot be taken for a button the skin
// lacks.
bool IsLookListSender(NotificationDistributorRCPtr distributor, const LControl* control)
{
    return control != nullptr && distributor.Get() == static_cast<const LNotificationDistributor*>(control);
}

} // namespace

// The text itself is the marker: GetLookList compares a row's choice with it, so a registered look
// of exactly this name would read back as an entry without a look.
const char16_t* const LEditLookListDlg::kNoLookDefined = u"< No Look Defined >";

LEditLookListDlg::LEditLookListDlg(const RCPtr<LControl>& parent, const WideString& name)
    : LControlLevel(parent, name) {}

LEditLookListDlg::~LEditLookListDlg()
{
    mAddLookRCPtr = nullptr;
    mRemoveLookRCPtr = nullptr;
    mListRCPtr = nullptr;
    mLabelControlRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

// A skin that lacks one of the three children does not make this fail: its registration is
// skipped, and the operations that change rows answer E_FAIL when the list box is the one missing.
KWRESULT LEditLookListDlg::Initialize()
{
    const KWRESULT result = LDialog::Initialize();
    if (result < 0)
        return result;
    try {
        mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    } catch (const std::exception&) {
        return E_FAIL;
    }
    mAddLookRCPtr = FindChildAs<LButton>(this, u"buttonAddLook");
    mRemoveLookRCPtr = FindChildAs<LButton>(this, u"buttonRemoveLook");
    mListRCPtr = FindChildAs<LMultiColumnListBox>(this, u"multiColumnListBoxLooksLookNames");

    const RCPtr<Handler> handler = mNotificationHandlerRCPtr;
    for (const RCPtr<LButton>& button : {mAddLookRCPtr, mRemoveLookRCPtr})
        if (button)
            handler->RegisterForNotification(&LEditLookListDlg::OnButtonClick,
                                             RCPtr<LNotificationDistributor>(button.Get()), u"NID_LEFT_CLICK");
    if (mListRCPtr)
        handler->RegisterForNotification(&LEditLookListDlg::OnListItemRightClick,
                                         RCPtr<LNotificationDistributor>(mListRCPtr.Get()), u"NID_ITEM_RIGHT_CLICK");
    // The context menu is built anew for each right click, so there is no lasting sender to
    // register with; these ids are accepted from whichever distributor sends them.
    for (const char16_t* id :
         {u"NID_INSERT_LOOK_REQ", u"NID_REMOVE_LOOK_REQ", u"NID_COPY_TO_LOOK_REQ", u"NID_COPY_FROM_LOOK_REQ"})
        handler->RegisterForNotificationFromAny(&LEditLookListDlg::OnMenuItem, id);
    // Stays disabled until SetLookList has shown more than one row.
    if (mRemoveLookRCPtr)
        mRemoveLookRCPtr->SetEnabled(false);
    return result;
}

// The number is padded to two digits: without a labelling control, index 3 gives "Look Index 03:".
WideString LEditLookListDlg::RowLabel(std::uint32_t index) const
{
    if (mLabelControlRCPtr)
        return mLabelControlRCPtr->GetLookName(index);
    return WideString::Format(u"Look Index %02u:", index);
}

KWRESULT LEditLookListDlg::SetLookList(const RCPtr<LookDescriptorList>& looks, const RCPtr<LControl>& labelControl)
{
    mLabelControlRCPtr = labelControl;
    if (!mListRCPtr)
        return E_FAIL;
    // Keeps a reference to the dialog, so that it outlives the replacement of its rows.
    const RCPtr<LControl> hold(this);
    mListRCPtr->RemoveAllRows();

    StringArray names;
    GetLookNames(names, false);
    StringArray choices;
    choices.Add(WideString(kNoLookDefined));
    for (std::uint32_t i = 0; i < names.GetCount(); ++i)
        choices.Add(names.GetAt(i));

    // A null list and an empty one are treated alike: no rows, no selection and a disabled remove
    // button.
    const std::uint32_t count = looks ? looks->GetCount() : 0;
    if (count > 0)
        mListRCPtr->SetRowCount(count);
    // The test comes before the decrement, so the unsigned index ends cleanly: a count of 3 visits
    // 2, 1 and 0 and does not wrap around.
    for (std::uint32_t i = count; i-- > 0;) {
        const RCPtr<LLookDescriptor>& entry = looks->GetAt(i);
        WideString chosen(kNoLookDefined);
        if (entry && entry->GetBaseLook())
            chosen = entry->GetBaseLook()->GetName();
        // Made anew for each row, because the object carries that row's chosen text as well as the
        // choices it offers.
        RCPtr<LookListChoices> offered;
        // Look index 0 always names a look: without one it shows the first
        // registered look, and it offers no "none" while there is a look to
        // name.
        if (i == 0 && names.GetCount() > 0) {
            CreateTaggableStringList(offered, names);
            if (chosen == WideString(kNoLookDefined))
                chosen = names.GetAt(0);
        } else {
            CreateTaggableStringList(offered, choices);
        }
        offered->SetText(chosen);
        const LMultiColumnListBox::RowData row = {CreateStringWrapper(RowLabel(i)),
                                                  RCPtr<LTaggableObject>(offered.Get())};
        mListRCPtr->SetRow(i, row);
    }
    if (count > 0)
        mListRCPtr->SetSelection(0, 0, true);
    // The button cannot remove the last entry.
    if (mRemoveLookRCPtr)
        mRemoveLookRCPtr->SetEnabled(count > 1);
    return 0;
}

KWRESULT LEditLookListDlg::GetLookList(RCPtr<LookDescriptorList>& looks) const
{
    // A list passed in is emptied and reused, so entries it held before do not mix with those read
    // from the rows.
    if (!looks)
        looks = RCPtr<LookDescriptorList>(new LookDescriptorList());
    if (looks->GetCount() > 0)
        looks->RemoveRange(0, looks->GetCount());
    // Without the list box the result is an empty list and success, not a failure.
    if (!mListRCPtr)
        return 0;
    for (std::uint32_t row = 0; row < mListRCPtr->GetItemCount(); ++row) {
        const WideString name = mListRCPtr->GetItemText(kLookListChoiceColumn, row);
        RCPtr<LLookDescriptor> entry;
        // An entry stays null in two cases: the row shows the marker text, or no look is found for
        // its name. Otherwise it is created from the look found, since a row holds nothing but the
        // name. The null is added too, which keeps list index and row number equal.
        if (!(name == WideString(kNoLookDefined)))
            if (const RCPtr<LLookDescriptorBase> look = FindLookDescriptor(name, true))
                entry = LLookDescriptor::Create(look);
        looks->Add(entry);
    }
    return 0;
}

// Callers must have checked that the list box exists, as the selection step uses it
// unconditionally.
template <class Change>
KWRESULT LEditLookListDlg::RebuildWith(Change change, std::int32_t selectAfter)
{
    const RCPtr<LControl> hold(this);
    RCPtr<LookDescriptorList> looks;
    GetLookList(looks);
    change(*looks);
    // SetLookList assigns its argument to this very member, so it is given a separate reference
    // rather than the member itself.
    const RCPtr<LControl> label = mLabelControlRCPtr;
    const KWRESULT result = SetLookList(looks, label);
    // SetLookList has already selected row 0, which remains when the wanted row is gone: removing
    // row 2 of three leaves rows 0 and 1, so row 0 is selected.
    if (selectAfter >= 0 && static_cast<std::uint32_t>(selectAfter) < mListRCPtr->GetItemCount())
        mListRCPtr->SetSelection(selectAfter, selectAfter, true);
    return result;
}

// As the new entry equals the selected one, inserting before or after gives the same list: A, B
// with row 1 selected becomes A, B, B, and row 1 stays selected.
KWRESULT LEditLookListDlg::InsertLook()
{
    const std::int32_t selected = mListRCPtr ? mListRCPtr->GetSelectedIndex() : -1;
    if (selected < 0)
        return E_FAIL;
    const auto at = static_cast<std::uint32_t>(selected);
    return RebuildWith(
        [at](LookDescriptorList& looks) {
            // Copied out first, since a reference into the array need not survive the array's
            // growth.
            const RCPtr<LLookDescriptor> entry = looks.GetAt(at);
            looks.Insert(at, entry);
        },
        selected);
}

KWRESULT LEditLookListDlg::RemoveLook()
{
    const std::int32_t selected = mListRCPtr ? mListRCPtr->GetSelectedIndex() : -1;
    if (selected < 0)
        return E_FAIL;
    // Look index 0 always names a look: the last entry stays.
    if (mListRCPtr->GetItemCount() <= 1)
        return E_FAIL;
    // The following entry moves up into the freed row and gets the selection, so repeated removal
    // works downwards through the list.
    const auto at = static_cast<std::uint32_t>(selected);
    return RebuildWith([at](LookDescriptorList& looks) { looks.RemoveRange(at, 1); }, selected);
}

// Afterwards both indices share one entry object, but only until the rebuild ends: the rows keep
// names, and the next GetLookList creates an entry for each row. CopyLook(0, 2) on A, B, C shows
// A, B, A. Equal indices change nothing.
KWRESULT LEditLookListDlg::CopyLook(std::uint32_t from, std::uint32_t to)
{
    if (!mListRCPtr)
        return E_FAIL;
    const std::uint32_t rows = mListRCPtr->GetItemCount();
    if (from >= rows || to >= rows)
        return E_INVALIDARG;
    const std::int32_t selected = mListRCPtr->GetSelectedIndex();
    return RebuildWith([from, to](LookDescriptorList& looks) { looks.GetAt(to) = looks.GetAt(from); }, selected);
}

// Works from the selection and row count at the time of the call, so it has to be built again
// whenever the rows may have changed.
RCPtr<LMenuDescriptor> LEditLookListDlg::BuildContextMenu() const
{
    RCPtr<LMenuDescriptor> menu(new LMenuDescriptor());
    const std::int32_t selected = mListRCPtr ? mListRCPtr->GetSelectedIndex() : -1;
    if (selected < 0)
        return menu;
    const std::uint32_t rows = mListRCPtr->GetItemCount();
    menu->AddItem(0, WideString(u"Insert After"), WideString(u"NID_INSERT_LOOK_REQ"), true, false);
    // Removing the only entry would leave look index 0 without a look.
    menu->AddItem(1, WideString(u"Remove Selected"), WideString(u"NID_REMOVE_LOOK_REQ"), rows > 1, false);
    RCPtr<LMenuItemDescriptor> copyTo(
        new LMenuItemDescriptor(WideString(u"Copy Look To (Replaces Look)"), WideString(), true, false, false));
    RCPtr<LMenuItemDescriptor> copyFrom(
        new LMenuItemDescriptor(WideString(u"Copy Look From (Replaces Look)"), WideString(), true, false, false));
    // Every row gets an item in both submenus, the selected one disabled instead of left out. This
    // keeps the item index equal to the row number, which OnMenuItem relies on.
    for (std::uint32_t row = 0; row < rows; ++row) {
        const WideString label = mListRCPtr->GetItemText(kLookListLabelColumn, row);
        const bool other = row != static_cast<std::uint32_t>(selected);
        copyTo->AddItem(row, label, WideString(u"NID_COPY_TO_LOOK_REQ"), other, false);
        copyFrom->AddItem(row, label, WideString(u"NID_COPY_FROM_LOOK_REQ"), other, false);
    }
    if (copyTo->GetItemCount() > 0) {
        menu->AddSeparator(2);
        menu->InsertItem(3, copyTo);
        menu->InsertItem(4, copyFrom);
    }
    return menu;
}

NHRESULT LEditLookListDlg::OnButtonClick(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    if (IsLookListSender(distributor, mAddLookRCPtr.Get()))
        InsertLook();
    else if (IsLookListSender(distributor, mRemoveLookRCPtr.Get()))
        RemoveLook();
    return 1;
}

NHRESULT LEditLookListDlg::OnListItemRightClick(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    // The menu acts on the row already selected, not the one under the
    // pointer.
    const RCPtr<LMenuDescriptor> menu = BuildContextMenu();
    if (menu->GetItemCount() > 0)
        ShowContextMenu(menu);
    return 1;
}

// Insert and remove need only the id, while the copy commands also need the activation payload to
// tell which row was picked. The selection is read when the command arrives, not when the menu was
// opened.
NHRESULT LEditLookListDlg::OnMenuItem(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    if (!notification)
        return 1;
    const RCPtr<LControl> hold(this);
    const auto* activation = dynamic_cast<const LMenuActivationParam*>(notification->GetPayload().Get());
    const NotificationId id = notification->GetId();
    const std::int32_t selected = mListRCPtr ? mListRCPtr->GetSelectedIndex() : -1;
    if (id == InternNotificationId(u"NID_INSERT_LOOK_REQ")) {
        InsertLook();
    } else if (id == InternNotificationId(u"NID_REMOVE_LOOK_REQ")) {
        RemoveLook();
    } else if (activation != nullptr && activation->mItemIndex >= 0 && selected >= 0) {
        // The picked item is the target for "copy to" and the source for "copy from": with row 1
        // selected and item 3 picked, the calls are CopyLook(1, 3) and CopyLook(3, 1).
        const auto item = static_cast<std::uint32_t>(activation->mItemIndex);
        const auto row = static_cast<std::uint32_t>(selected);
        if (id == InternNotificationId(u"NID_COPY_TO_LOOK_REQ"))
            CopyLook(row, item);
        else if (id == InternNotificationId(u"NID_COPY_FROM_LOOK_REQ"))
            CopyLook(item, row);
    }
    return 1;
}

} // namespace KW
