/*
 * Shows one non-client list in a panel, lets the user pick another by name, edit, add or remove
 * its docked parts, and tells the owner of changes. SetNonClientList is the centre: the name
 * selection, part edits and the add and remove buttons lead back to it, and it fills the controls
 * from the list. A list is not altered in place by an edit; its parts are copied into a new array,
 * a list is made from that and becomes the current one. The updating flag keeps values set by code
 * from being taken for user edits. Owners hear "NID_VALUE_CHANGE" and then read the result with
 * GetNonClientList. Initialize must have bound the children before a list can be shown.
 */
#include "KWFramework/SkinEditor/LNonClientListEditPanel.h"

#include "KWFramework/Application/LClipboard.h"
#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/ControlBase/SkinLog.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LLabel.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/SkinEditor/LPartEditPanel.h"
#include "KWFramework/SkinEditor/SkinEditorWindows.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Utilities/Storage/TextFormatter.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace KW {

namespace {

// Axis arguments for BeginGrow and BeginShrink: the override button folds away sideways, the
// sections fold in height.
constexpr std::int32_t kNonClientHorizontalAxis = 0;
constexpr std::int32_t kNonClientHeightAxis = 1;
// Stands in for a source line in the error text of a failed rename registration. It is a fixed
// figure and does not follow edits to this file.
constexpr std::int32_t kNonClientRenameLine = 109;

// The name box's first entry: no list.
const WideString& NoNonClientListEntry()
{
    // FillListNames puts this text at index 0 of the name box, and the handlers recognise it by
    // that index, not by its wording.
    static const WideString text(u"<No NonClientList defined>");
    return text;
}

// The child of that name and class; a missing one is named in the debug log
// and ends the set-up with a runtime error.
template <class T>
RCPtr<T> BindNonClientPanelChild(const LControl* in, const char16_t* name)
{
    return BindChildAs<T>(in, name, "LNonClientListEditPanel");
}

// A number entry's value as an integer, halves away from zero.
std::int32_t NonClientPanelNumber(const LControl& upDown)
{
    // GetValue gives the normalized position, so it is mapped back to the entry's range before
    // rounding: 2.5 becomes 3 and -2.5 becomes -3.
    return static_cast<std::int32_t>(RoundHalfAway(upDown.ValueFromNormalized(upDown.GetValue())));
}

// Gives a child as the distributor to register on. The handlers later compare the same base
// pointer with the sender to tell which button reported.
RCPtr<LNotificationDistributor> NonClientPanelSource(LControl* control)
{
    return RCPtr<LNotificationDistributor>(control);
}

// The format with one integer, as the framework's formatter writes it.
WideString FormatWithCount(const WideString& format, std::int32_t count)
{
    // The result is built in a buffer of 512 characters, which is also the limit given to the
    // formatter, so formats passed here have to stay short.
    const std::array<FormatArg, 1> args{FormatArg(count)};
    char16_t buffer[512];
    TextFormatter::Format(buffer, 512, format.GetView(), std::span<const FormatArg>(args));
    return WideString(buffer);
}

// Appends the list's part pointers to the array; the parts themselves are shared, not duplicated.
// A null list adds nothing. Callers change the array freely, because the list it came from keeps
// its own.
void CopyDockedParts(const LNonClientList* list, ConstRCPtrArray<LDockedPart>& parts)
{
    if (list == nullptr)
        return;
    const ConstRCPtrArray<LDockedPart>& from = list->GetParts();
    for (std::uint32_t i = 0; i < from.GetCount(); ++i)
        parts.Add(from.GetAt(i));
}

} // namespace

LNonClientListEditPanel::LNonClientListEditPanel(const RCPtr<LControl>& parent, const WideString& name)
    : LControlLevel(parent, name)
{
}

LNonClientListEditPanel::~LNonClientListEditPanel()
{
    mHeaderRCPtr = nullptr;
    mNameCollapseButtonRCPtr = nullptr;
    mEditNonClientListRCPtr = nullptr;
    mDockedPartSelectionRCPtr = nullptr;
    mOverrideRCPtr = nullptr;
    mExpandCollapseRCPtr = nullptr;
    mNameRCPtr = nullptr;
    mAddDockedPartRCPtr = nullptr;
    mShowDockedPartRCPtr = nullptr;
    mNumberDockedPartsRCPtr = nullptr;
    mRemoveDockedPartRCPtr = nullptr;
    mDockingRCPtr = nullptr;
    mPartRCPtr = nullptr;
    mEnabledBottomRCPtr = nullptr;
    mEnabledHeightRCPtr = nullptr;
    mEnabledLeftRCPtr = nullptr;
    mEnabledRightRCPtr = nullptr;
    mEnabledTopRCPtr = nullptr;
    mEnabledWidthRCPtr = nullptr;
    mDockingBottomRCPtr = nullptr;
    mDockingHeightRCPtr = nullptr;
    mDockingLeftRCPtr = nullptr;
    mDockingRightRCPtr = nullptr;
    mDockingTopRCPtr = nullptr;
    mDockingWidthRCPtr = nullptr;
    mCurrentRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

// Undoes the loop made in Initialize, where the name box, a child inside this panel, was given a
// reference to the panel as its menu target.
KWRESULT LNonClientListEditPanel::ReleaseInternalReferences()
{
    if (mMenuTargetHeld) {
        // Cleared first, so a second call finds nothing to undo and the internal count is dropped
        // once for the one time it was raised.
        mMenuTargetHeld = false;
        DropInternalCount();
        if (mNameRCPtr)
            mNameRCPtr->SetMenuTarget(nullptr);
    }
    return LPanel::ReleaseInternalReferences();
}

// Works in a fixed order: base set-up, handler, children, number ranges, registrations, context
// menu. A missing child ends it with E_FAIL and leaves the panel unbound.
KWRESULT LNonClientListEditPanel::Initialize()
{
    const KWRESULT base = LPanel::Initialize();
    if (base < 0)
        return base;
    try {
        mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    } catch (const std::exception&) {
        return E_FAIL;
    }
    // Keeps the panel alive through the calls below, which may run code outside this class. The
    // other operations that call into children or notify owners do the same.
    const RCPtr<LControl> hold(this);
    const RCPtr<Handler> handler = mNotificationHandlerRCPtr;
    try {
        mHeaderRCPtr = BindNonClientPanelChild<LPanel>(this, u"panelHeader");
        mNameCollapseButtonRCPtr = BindNonClientPanelChild<LPanel>(this, u"panelNameCollapseButton");
        mEditNonClientListRCPtr = BindNonClientPanelChild<LPanel>(this, u"panelEditNonClientList");
        mDockedPartSelectionRCPtr = BindNonClientPanelChild<LPanel>(this, u"panelDockedPartSelection");
        // Children are looked up inside their own container, so the four panels above have to be
        // bound before anything within them.
        mOverrideRCPtr = BindNonClientPanelChild<LButton>(mHeaderRCPtr.Get(), u"buttonOverrideNonClientList");
        mExpandCollapseRCPtr = BindNonClientPanelChild<LButton>(mNameCollapseButtonRCPtr.Get(), u"buttonExpandCollapse");
        mExpandCollapseRCPtr->SetAutoValueSet(true);
        mNameRCPtr = BindNonClientPanelChild<LComboBox>(mNameCollapseButtonRCPtr.Get(), u"comboTextBoxName");
        LPanel* selection = mDockedPartSelectionRCPtr.Get();
        mAddDockedPartRCPtr = BindNonClientPanelChild<LButton>(selection, u"buttonAddDockedPart");
        mShowDockedPartRCPtr = BindNonClientPanelChild<LComboBox>(selection, u"comboBoxShowDockedPart");
        mNumberDockedPartsRCPtr = BindNonClientPanelChild<LLabel>(selection, u"labelNumberDockedParts");
        mRemoveDockedPartRCPtr = BindNonClientPanelChild<LButton>(selection, u"buttonRemoveDockedPart");
        mDockingRCPtr = BindNonClientPanelChild<LPanel>(mEditNonClientListRCPtr.Get(), u"panelDocking");
        mPartRCPtr = BindNonClientPanelChild<LPartEditPanel>(mEditNonClientListRCPtr.Get(), u"panelPart");
        LPanel* docking = mDockingRCPtr.Get();
        mEnabledBottomRCPtr = BindNonClientPanelChild<LButton>(docking, u"buttonEnabledBottom");
        mEnabledHeightRCPtr = BindNonClientPanelChild<LButton>(docking, u"buttonEnabledHeight");
        mEnabledLeftRCPtr = BindNonClientPanelChild<LButton>(docking, u"buttonEnabledLeft");
        mEnabledRightRCPtr = BindNonClientPanelChild<LButton>(docking, u"buttonEnabledRight");
        mEnabledTopRCPtr = BindNonClientPanelChild<LButton>(docking, u"buttonEnabledTop");
        mEnabledWidthRCPtr = BindNonClientPanelChild<LButton>(docking, u"buttonEnabledWidth");
        mDockingBottomRCPtr = BindNonClientPanelChild<LNumericUpDown>(docking, u"numericUpDownDockingBottom");
        mDockingHeightRCPtr = BindNonClientPanelChild<LNumericUpDown>(docking, u"numericUpDownDockingHeight");
        mDockingLeftRCPtr = BindNonClientPanelChild<LNumericUpDown>(docking, u"numericUpDownDockingLeft");
        mDockingRightRCPtr = BindNonClientPanelChild<LNumericUpDown>(docking, u"numericUpDownDockingRight");
        mDockingTopRCPtr = BindNonClientPanelChild<LNumericUpDown>(docking, u"numericUpDownDockingTop");
        mDockingWidthRCPtr = BindNonClientPanelChild<LNumericUpDown>(docking, u"numericUpDownDockingWidth");
        // These labels are bound just to prove that they exist; the result is dropped.
        // OnDockedPartSelection finds them again by name when it shows or hides them.
        for (const char16_t* label : {u"labelTopOffset", u"labelLeftOffset", u"labelBottomOffset", u"labelRightOffset"})
            BindNonClientPanelChild<LControl>(docking, label);

        // Offsets may be negative, while width and height below start at 1. The ranges are set
        // before the handlers are registered, so a value moved by its new range is not taken for
        // an edit.
        for (LNumericUpDown* offset :
             {mDockingTopRCPtr.Get(), mDockingLeftRCPtr.Get(), mDockingBottomRCPtr.Get(), mDockingRightRCPtr.Get()})
            offset->SetValueRange(-9999.0, 9999.0, 0);
        mDockingWidthRCPtr->SetValueRange(1.0, 9999.0, 0);
        mDockingHeightRCPtr->SetValueRange(1.0, 9999.0, 0);
        // From here the handlers pass their first check. A failure further down sets it back to
        // false.
        mBound = true;

        // Both buttons share one handler, which sets the section heights from the two states
        // together and uses the sender only to single out the override button.
        handler->RegisterForNotification(&LNonClientListEditPanel::OnOverrideOrExpandChange,
                                         NonClientPanelSource(mOverrideRCPtr.Get()), u"NID_VALUE_CHANGE");
        handler->RegisterForNotification(&LNonClientListEditPanel::OnOverrideOrExpandChange,
                                         NonClientPanelSource(mExpandCollapseRCPtr.Get()), u"NID_VALUE_CHANGE");
        handler->RegisterForNotification(&LNonClientListEditPanel::OnNameSelection,
                                         NonClientPanelSource(mNameRCPtr.Get()), u"NID_SELECTION_CHANGE");
        handler->RegisterForNotification(&LNonClientListEditPanel::OnDockedPartSelection,
                                         NonClientPanelSource(mShowDockedPartRCPtr.Get()), u"NID_SELECTION_CHANGE");
        // One handler serves the side and size buttons, the numbers and the part panel. It reads
        // the whole layout afresh, so it does not need to know which of them changed.
        for (LControl* edited :
             {static_cast<LControl*>(mEnabledBottomRCPtr.Get()), static_cast<LControl*>(mEnabledHeightRCPtr.Get()),
              static_cast<LControl*>(mEnabledLeftRCPtr.Get()), static_cast<LControl*>(mEnabledRightRCPtr.Get()),
              static_cast<LControl*>(mEnabledTopRCPtr.Get()), static_cast<LControl*>(mEnabledWidthRCPtr.Get()),
              static_cast<LControl*>(mDockingTopRCPtr.Get()), static_cast<LControl*>(mDockingLeftRCPtr.Get()),
              static_cast<LControl*>(mDockingBottomRCPtr.Get()), static_cast<LControl*>(mDockingRightRCPtr.Get()),
              static_cast<LControl*>(mDockingWidthRCPtr.Get()), static_cast<LControl*>(mDockingHeightRCPtr.Get()),
              static_cast<LControl*>(mPartRCPtr.Get())})
            handler->RegisterForNotification(&LNonClientListEditPanel::OnDockedPartEdit, NonClientPanelSource(edited),
                                             u"NID_VALUE_CHANGE");
        handler->RegisterForNotification(&LNonClientListEditPanel::OnAddRemoveClick,
                                         NonClientPanelSource(mAddDockedPartRCPtr.Get()), u"NID_LEFT_CLICK");
        handler->RegisterForNotification(&LNonClientListEditPanel::OnAddRemoveClick,
                                         NonClientPanelSource(mRemoveDockedPartRCPtr.Get()), u"NID_LEFT_CLICK");

        const RCPtr<LMenuDescriptor> menu(new LMenuDescriptor());
        menu->AddItem(0, WideString(u"Rename NonClientList..."), WideString(u"NID_RENAME_COMPONENT"), true, false);
        mNameRCPtr->SetContextMenu(menu);
        mNameRCPtr->SetMenuTarget(RCPtr<LNotificationReceiver>(this));
        // Matches the reference just handed to the name box; ReleaseInternalReferences takes back
        // both, guided by the flag.
        AddInternalCount();
        mMenuTargetHeld = true;
        // Registered for any sender, unlike the registrations above, so OnRenameNonClientList has
        // to check for itself that the notification is the menu item's.
        if (Failed(handler->RegisterForNotificationFromAny(&LNonClientListEditPanel::OnRenameNonClientList,
                                                           u"NID_RENAME_COMPONENT")))
            ThrowFailedResult(FormatFailedResult(
                E_FAIL,
                " : " + FormatWhere("KW::LNonClientListEditPanel::Initialize", __FILE__, kNonClientRenameLine)));
    } catch (const std::runtime_error&) {
        // The menu flag is left alone here: if the panel was already given to the name box,
        // ReleaseInternalReferences still has that to undo.
        mBound = false;
        return E_FAIL;
    }
    return 0;
}

// Gives 0 both for no list and for an empty one; callers that must tell them apart look at the
// pointer.
std::uint32_t LNonClientListEditPanel::GetDockedPartCount() const
{
    return mCurrentRCPtr ? mCurrentRCPtr->GetCount() : 0;
}

// The fixed entry goes in front after the names are set. A list's own entry therefore starts at
// index 1, and a selected index of 0 means no list throughout this class.
void LNonClientListEditPanel::FillListNames()
{
    StringArray names;
    GetNonClientListNames(names, false);
    mNameRCPtr->SetItems(names);
    mNameRCPtr->InsertItem(0, CreateStringWrapper(NoNonClientListEntry()));
}

// Fills the controls from the list and makes it the current one, without notifying the owner. Null
// means no list; an empty list, where overriding is allowed, means overridden with nothing. The
// overrideOn argument counts only for a list that has parts.
KWRESULT LNonClientListEditPanel::SetNonClientList(const RCPtr<LNonClientList>& list, bool overrideAllowed,
                                                   bool overrideOn)
{
    if (!mBound)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    // OnNameSelection passes mCurrentRCPtr itself by reference, and that member is reassigned
    // below, so the list is held in a copy of its own.
    const RCPtr<LNonClientList> shown = list;
    // Setting values below can make the children report. With the flag set, OnNameSelection,
    // OnDockedPartSelection and OnDockedPartEdit return at once instead of acting on half-filled
    // controls.
    mUpdating = true;
    mOverrideAllowed = overrideAllowed;
    // Without the choice the button is folded away but kept on, because OnOverrideOrExpandChange
    // opens the sections by its state alone.
    if (!overrideAllowed) {
        mOverrideRCPtr->SetOn(true);
        mOverrideRCPtr->BeginShrink(kNonClientHorizontalAxis);
    } else {
        mOverrideRCPtr->SetOn(false);
        // Offered again after a list shown without the choice.
        mOverrideRCPtr->BeginGrow(kNonClientHorizontalAxis);
    }
    FillListNames();

    const std::uint32_t count = shown ? shown->GetCount() : 0;
    if (count == 0) {
        mNameRCPtr->SetSelectedIndex(0);
        mShowDockedPartRCPtr->SetSelectedIndex(-1);
        // With no parts there is nothing to open, so the details are closed and the button for
        // them is hidden.
        mExpandCollapseRCPtr->SetOn(false);
        mExpandCollapseRCPtr->SetVisible(false);
        // Keeps the two empty cases apart: an empty list turns the override on and stays a
        // non-null empty list, while null leaves the override off and the current list null.
        if (overrideAllowed && shown) {
            mOverrideRCPtr->SetOn(true);
            mCurrentRCPtr = LNonClientList::GetEmpty();
        } else {
            mCurrentRCPtr = nullptr;
        }
    } else {
        if (overrideAllowed)
            mOverrideRCPtr->SetOn(overrideOn);
        mExpandCollapseRCPtr->SetVisible(true);
        mCurrentRCPtr = shown;
        const WideString& name = shown->GetName();
        // A name that starts with an asterisk is not looked up among the entries; it is shown as
        // plain text with no entry selected.
        if (name.GetView().starts_with(u"*")) {
            mNameRCPtr->SetSelectedIndex(-1);
            mNameRCPtr->SetText(name);
        } else if (const RCPtr<LListBox> names = mNameRCPtr->GetListBox()) {
            mNameRCPtr->SetSelectedIndex(names->FindItemByText(name, true));
        }
        // The format is taken from the string table on each call, since the label's own text is
        // replaced by the finished count and can't serve as a format again.
        WideString format;
        if (const RCPtr<LStringTable>& table = mNumberDockedPartsRCPtr->GetStringTable())
            table->GetString(u"LABEL", format);
        mNumberDockedPartsRCPtr->SetText(FormatWithCount(format, static_cast<std::int32_t>(count)));

        // Read before the entries are replaced, so that the same position can be selected again.
        // Index 2 stays 2 in a list of three parts, but falls back to 0 when removing a part
        // leaves two.
        const std::int32_t selected = mShowDockedPartRCPtr->GetSelectedIndex();
        StringArray entries;
        entries.SetCount(count);
        const WideString entryFormat(u"Docked Part %d");
        // Entries are numbered from 1 for display, so index 0 reads "Docked Part 1".
        for (std::uint32_t i = 0; i < count; ++i)
            entries.GetAt(i) = FormatWithCount(entryFormat, static_cast<std::int32_t>(i + 1));
        mShowDockedPartRCPtr->SetItems(entries);
        // The last remaining part can't be removed with the button, so removing does not turn a
        // list into an empty one.
        mRemoveDockedPartRCPtr->SetEnabled(count > 1);
        mShowDockedPartRCPtr->SetSelectedIndex(
            selected >= 0 && static_cast<std::uint32_t>(selected) < count ? selected : 0);
    }
    // With a null sender this only adjusts the section heights; the branch for the override button
    // is not taken.
    OnOverrideOrExpandChange(nullptr, nullptr);
    // Has to be cleared before the next call, which returns at once while it is set. The part
    // selected above has not been shown yet for the same reason.
    mUpdating = false;
    if (mCurrentRCPtr)
        OnDockedPartSelection(nullptr, nullptr);
    return 0;
}

// With the choice offered and the override off the result is null, even though mCurrentRCPtr may
// still hold a list. That list is what comes back when the override is turned on again.
KWRESULT LNonClientListEditPanel::GetNonClientList(RCPtr<LNonClientList>& list) const
{
    list = mOverrideAllowed && mOverrideRCPtr && !mOverrideRCPtr->IsOn() ? nullptr : mCurrentRCPtr;
    return 0;
}

// Docking and part details need both buttons on; the name row needs just the override. With the
// override on and the details closed, a list can still be chosen by name.
NHRESULT LNonClientListEditPanel::OnOverrideOrExpandChange(NotificationDistributorRCPtr distributor,
                                                           ConstNotificationRCPtr notification)
{
    if (!mBound)
        return 1;
    const RCPtr<LControl> hold(this);
    if (mOverrideRCPtr->IsOn() && mExpandCollapseRCPtr->IsOn()) {
        mDockedPartSelectionRCPtr->BeginGrow(kNonClientHeightAxis);
        mDockingRCPtr->BeginGrow(kNonClientHeightAxis);
        mPartRCPtr->SetCollapsed(false);
    } else {
        mDockedPartSelectionRCPtr->BeginShrink(kNonClientHeightAxis);
        mDockingRCPtr->BeginShrink(kNonClientHeightAxis);
        mPartRCPtr->SetCollapsed(true);
    }
    if (mOverrideRCPtr->IsOn())
        mNameCollapseButtonRCPtr->BeginGrow(kNonClientHeightAxis);
    else
        mNameCollapseButtonRCPtr->BeginShrink(kNonClientHeightAxis);
    // Only a change of the override button itself goes on to the list. Without a current list the
    // name box is moved to entry 0, whose selection report then runs OnNameSelection; if it is
    // there already no new selection is made, so the handler is called directly.
    if (distributor.Get() == static_cast<LNotificationDistributor*>(mOverrideRCPtr.Get())) {
        if (!mCurrentRCPtr && mNameRCPtr->GetSelectedIndex() != 0)
            mNameRCPtr->SetSelectedIndex(0);
        else
            OnNameSelection(distributor, notification);
    }
    return 1;
}

// Finds the list that the name box stands for, shows it and tells the owner once.
NHRESULT LNonClientListEditPanel::OnNameSelection(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    if (!mBound || mUpdating)
        return 1;
    const RCPtr<LControl> hold(this);
    // Entry 0 means "overridden with nothing" while the override is on, and "no list" otherwise.
    // So turning the override on at entry 0 changes the current list from null to the empty one.
    if (mNameRCPtr->GetSelectedIndex() == 0)
        mCurrentRCPtr = mOverrideAllowed && mOverrideRCPtr->IsOn() ? LNonClientList::GetEmpty() : nullptr;
    else
        mCurrentRCPtr = FindNonClientList(mNameRCPtr->GetText(), true);
    SetNonClientList(mCurrentRCPtr, mOverrideAllowed, mOverrideRCPtr->IsOn());
    // Sent after the list is in place, so an owner that calls GetNonClientList from its handler
    // gets the new one.
    if (!mUpdating)
        Notify(u"NID_VALUE_CHANGE");
    return 1;
}

// Copies the selected part's layout and visual part into the controls. It changes no list and
// sends nothing to the owner.
NHRESULT LNonClientListEditPanel::OnDockedPartSelection(NotificationDistributorRCPtr distributor,
                                                        ConstNotificationRCPtr notification)
{
    if (!mBound)
        return 1;
    const std::int32_t count = static_cast<std::int32_t>(GetDockedPartCount());
    // Limits the selection to the parts there are: index 4 with three parts becomes 2, and with no
    // parts the result is -1, which ends the call below.
    const std::int32_t index = std::min(mShowDockedPartRCPtr->GetSelectedIndex(), count - 1);
    if (index < 0 || mUpdating)
        return 1;
    const RCPtr<LControl> hold(this);
    // The docked part below is a reference into this list's array, so the list is held here in
    // case a child's reaction replaces mCurrentRCPtr.
    const RCPtr<LNonClientList> current = mCurrentRCPtr;
    const ConstRCPtr<LDockedPart>& docked = current->GetParts().GetAt(static_cast<std::uint32_t>(index));
    if (!docked)
        return 1;
    // Without the flag the first button or number set below would reach OnDockedPartEdit, which
    // would build a list from controls still showing the previous part.
    mUpdating = true;
    const RCPtr<LVisualPartDescriptor> part = docked->GetPart();
    RCPtr<LVisualPartDescriptor> shownPart;
    // The part panel is filled again only when it shows a different descriptor, so an edit made in
    // it does not reset it. mPartShown covers the first call, when a null part would otherwise
    // look as if it were already shown.
    if (mPartShown)
        mPartRCPtr->GetPart(shownPart);
    if (!mPartShown || shownPart.Get() != part.Get()) {
        mPartRCPtr->SetPart(part);
        mPartShown = true;
    }
    OnOverrideOrExpandChange(distributor, notification);

    const DockedPartLayout& layout = docked->GetLayout();
    mEnabledTopRCPtr->SetOn((layout.sideMask & kDockTop) != 0);
    mEnabledLeftRCPtr->SetOn((layout.sideMask & kDockLeft) != 0);
    mEnabledBottomRCPtr->SetOn((layout.sideMask & kDockBottom) != 0);
    mEnabledRightRCPtr->SetOn((layout.sideMask & kDockRight) != 0);
    mEnabledWidthRCPtr->SetOn(layout.hasWidth);
    mEnabledHeightRCPtr->SetOn(layout.hasHeight);

    // Ties each enabling button to its number entry and, for the four sides, to the offset label.
    // Width and height have no label to show or hide.
    const struct {
        LButton* button;
        LNumericUpDown* number;
        const char16_t* label;
    } rows[] = {
        {mEnabledTopRCPtr.Get(), mDockingTopRCPtr.Get(), u"labelTopOffset"},
        {mEnabledLeftRCPtr.Get(), mDockingLeftRCPtr.Get(), u"labelLeftOffset"},
        {mEnabledBottomRCPtr.Get(), mDockingBottomRCPtr.Get(), u"labelBottomOffset"},
        {mEnabledRightRCPtr.Get(), mDockingRightRCPtr.Get(), u"labelRightOffset"},
        {mEnabledWidthRCPtr.Get(), mDockingWidthRCPtr.Get(), nullptr},
        {mEnabledHeightRCPtr.Get(), mDockingHeightRCPtr.Get(), nullptr},
    };
    for (const auto& row : rows) {
        row.number->SetVisible(row.button->IsOn());
        if (row.label != nullptr)
            if (const RCPtr<LControl>& label = mDockingRCPtr->GetChild(row.label))
                label->SetVisible(row.button->IsOn());
        // Either arrow of a number entry may be missing and is then passed over.
        for (const RCPtr<LButton>& arrow : {row.number->GetButtonUp(), row.number->GetButtonDown()})
            if (arrow)
                arrow->SetAutoRepeat(true);
    }

    mDockingTopRCPtr->SetScaledValue(layout.top);
    mDockingLeftRCPtr->SetScaledValue(layout.left);
    mDockingBottomRCPtr->SetScaledValue(layout.bottom);
    mDockingRightRCPtr->SetScaledValue(layout.right);
    // A size that is not fixed shows the part's own. With hasWidth off and a part 24 wide the
    // entry holds 24, so turning the width on starts from 24 rather than from the stored layout
    // value. Without a part the layout's value is shown.
    mDockingWidthRCPtr->SetScaledValue(layout.hasWidth || !part ? layout.width : part->GetWidth());
    mDockingHeightRCPtr->SetScaledValue(layout.hasHeight || !part ? layout.height : part->GetHeight());
    mUpdating = false;
    return 1;
}

// Rebuilds the selected docked part from the controls and puts it into a new list. Edits with no
// valid selection are ignored.
NHRESULT LNonClientListEditPanel::OnDockedPartEdit(NotificationDistributorRCPtr distributor,
                                                   ConstNotificationRCPtr notification)
{
    if (!mBound || mUpdating)
        return 1;
    const std::int32_t index = mShowDockedPartRCPtr->GetSelectedIndex();
    if (index < 0 || static_cast<std::uint32_t>(index) >= GetDockedPartCount())
        return 1;
    const RCPtr<LControl> hold(this);
    RCPtr<LVisualPartDescriptor> part;
    mPartRCPtr->GetPart(part);

    // The numbers are read even for sides and sizes that are switched off; the mask and the two
    // flags say which of them apply.
    DockedPartLayout layout;
    layout.sideMask = (mEnabledLeftRCPtr->IsOn() ? kDockLeft : 0) | (mEnabledTopRCPtr->IsOn() ? kDockTop : 0) |
                      (mEnabledRightRCPtr->IsOn() ? kDockRight : 0) | (mEnabledBottomRCPtr->IsOn() ? kDockBottom : 0);
    layout.left = NonClientPanelNumber(*mDockingLeftRCPtr);
    layout.top = NonClientPanelNumber(*mDockingTopRCPtr);
    layout.right = NonClientPanelNumber(*mDockingRightRCPtr);
    layout.bottom = NonClientPanelNumber(*mDockingBottomRCPtr);
    layout.hasWidth = mEnabledWidthRCPtr->IsOn();
    layout.width = NonClientPanelNumber(*mDockingWidthRCPtr);
    layout.hasHeight = mEnabledHeightRCPtr->IsOn();
    layout.height = NonClientPanelNumber(*mDockingHeightRCPtr);

    // The replacement is made in a copied array, so the list shown so far keeps its parts for
    // anyone else who holds it.
    ConstRCPtrArray<LDockedPart> parts;
    CopyDockedParts(mCurrentRCPtr.Get(), parts);
    parts.GetAt(static_cast<std::uint32_t>(index)) = ConstRCPtr<LDockedPart>(MakeDockedPart(part, layout));
    const RCPtr<LNonClientList> edited = MakeNonClientList(parts);
    // Getting the current list back means that nothing changed, so the owner is not told.
    if (!edited || edited.Get() == mCurrentRCPtr.Get())
        return 1;
    mCurrentRCPtr = edited;
    // The name is shown without the selection's own report: the one below
    // shows the list and reports it once.
    mUpdating = true;
    // OnNameSelection below looks the list up by the name box's text. The edited list's name must
    // be there first, or the lookup would return the list from before the edit.
    mNameRCPtr->SetText(edited->GetName());
    if (const RCPtr<LListBox> names = mNameRCPtr->GetListBox())
        mNameRCPtr->SetSelectedIndex(names->FindItemByText(edited->GetName(), true));
    mUpdating = false;
    OnNameSelection(distributor, notification);
    return 1;
}

// Serves both buttons and picks the action by the sender; a click from anything else is ignored.
NHRESULT LNonClientListEditPanel::OnAddRemoveClick(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    const LNotificationDistributor* sender = distributor.Get();
    if (sender == static_cast<LNotificationDistributor*>(mAddDockedPartRCPtr.Get()))
        AddDockedPart();
    else if (sender == static_cast<LNotificationDistributor*>(mRemoveDockedPartRCPtr.Get()))
        RemoveDockedPart();
    return 1;
}

// Shared end of adding and removing. The override state is read before SetNonClientList runs,
// which switches the button off first and then sets it from this argument.
void LNonClientListEditPanel::ShowEditedList(const RCPtr<LNonClientList>& list)
{
    SetNonClientList(list, mOverrideAllowed, mOverrideRCPtr->IsOn());
    // Owners read the list when told: a change they are not told of is lost.
    Notify(u"NID_VALUE_CHANGE");
}

// Adds a second entry for the last part, so it needs at least one to start from and returns E_FAIL
// otherwise. A list of two becomes three, with the last two entries alike; the selection stays
// where it was.
KWRESULT LNonClientListEditPanel::AddDockedPart()
{
    if (!mBound || GetDockedPartCount() == 0)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    ConstRCPtrArray<LDockedPart> parts;
    CopyDockedParts(mCurrentRCPtr.Get(), parts);
    const ConstRCPtr<LDockedPart> last = parts.GetAt(parts.GetCount() - 1);
    // Both entries point to the same part object. They can still be edited apart, since an edit
    // replaces the pointer at one index and leaves the object alone.
    parts.Add(last);
    ShowEditedList(MakeNonClientList(parts));
    return 0;
}

// Removes the part selected in the box, or returns E_INVALIDARG when the selection is not within
// the list. Later parts move down by one, so the kept index then shows the part that followed.
KWRESULT LNonClientListEditPanel::RemoveDockedPart()
{
    if (!mBound)
        return E_FAIL;
    const std::int32_t index = mShowDockedPartRCPtr->GetSelectedIndex();
    if (index < 0 || static_cast<std::uint32_t>(index) >= GetDockedPartCount())
        return E_INVALIDARG;
    const RCPtr<LControl> hold(this);
    ConstRCPtrArray<LDockedPart> parts;
    CopyDockedParts(mCurrentRCPtr.Get(), parts);
    ConstRCPtr<LDockedPart> removed;
    parts.RemoveItem(static_cast<std::uint32_t>(index), removed);
    ShowEditedList(MakeNonClientList(parts));
    return 0;
}

// Asks for a new name for the list named in the name box. It needs a descriptor and the menu
// item's own notification; when the question gives no name, nothing is changed.
NHRESULT LNonClientListEditPanel::OnRenameNonClientList(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    if (!mBound || !GetDescriptor() || !notification)
        return 0;
    if (!IsMenuItemActivation(notification, u"NID_RENAME_COMPONENT"))
        return 0;
    const RCPtr<LControl> hold(this);
    StringArray names;
    GetNonClientListNames(names, true);
    WideString newName;
    if (!AskNewComponentName(WideString(u"NonClientList"), mNameRCPtr->GetText(), names, newName))
        return 0;
    // The old name is read from the name box, so this has to come before the entries are filled
    // again.
    RenameNonClientList(mNameRCPtr->GetText(), newName);
    // Refilling and selecting the new name would otherwise count as choosing a list. The flag
    // keeps the rename from replacing mCurrentRCPtr or sending a value change.
    mUpdating = true;
    FillListNames();
    if (const RCPtr<LListBox> names = mNameRCPtr->GetListBox())
        mNameRCPtr->SetSelectedIndex(names->FindItemByText(newName, true));
    mUpdating = false;
    return 0;
}

} // namespace KW
