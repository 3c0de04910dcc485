/*
 * Runs the list of the application's skins in the application editor, with buttons that add,
 * rename, remove and load one. SetApplicationDescriptor fills the list from a description whose
 * skin array the panel then edits in place; column 0 of each row holds the skin object itself,
 * which ties rows to skins whatever the sort order. Indices into the description and row numbers
 * are therefore different things, and RowOfSkin and GetSelectedIndex translate between them. The
 * current skin is known only by its index, so an insertion or removal ahead of it has to shift
 * that index too. Changes end in NID_VALUE_CHANGE, which tells receivers to take over the edited
 * description.
 */
#include "KWFramework/SkinEditor/LAppSkinsPanel.h"

#include "KWFramework/Application/LClipboard.h"
#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/SkinEditor/LAddEditAppSkinDlg.h"
#include "KWFramework/SkinEditor/LAppEditDlg.h"
#include "KWFramework/SkinEditor/LControlEditDlg.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/SkinEditor/SkinEditorWindows.h"
#include "KWFramework/Utilities/Storage/LIniFileManager.h"

#include <exception>
#include <utility>
#include <vector>

namespace KW {

namespace {

constexpr std::uint32_t kSkinsPanelYesNoQuestion = 0x4 | 0x20;
constexpr std::uint32_t kSkinsPanelWarning = 0x30;

// Each app skin is saved to a file named after its name and suffixes, and
// the editor's own skin to the one of "Framework.Skinning": a second skin of
// a name (compared as the description compares them) would overwrite
// another's file when saved. True when a skin other than self has it.
bool SkinsPanelNameTaken(const LApplicationDescriptor& description, const AppSkinName& name, const LAppSkin* self)
{
    // The editor skin's name counts as taken whatever its case and whoever asks, but only without
    // suffixes; with a suffix the name goes on to the ordinary lookup below.
    if (name.suffixes.GetCount() == 0 &&
        name.name.Compare(WideString(u"Framework.Skinning"), CaseSensitivity::Insensitive) == 0)
        return true;
    // Leaving self out lets a rename to the skin's own unchanged name pass; an addition gives
    // null, so that a match with any skin refuses it.
    const RCPtr<LAppSkin>& found = description.FindAppSkin(name);
    return found && found.Get() != self;
}
// Any other answer leaves the skin in place.
constexpr std::int32_t kSkinsPanelAnswerYes = 6;
constexpr std::int32_t kSkinsPanelDialogOk = 1;
constexpr const char16_t* kSkinsPanelStoredIndexKey = u"CurrentSkinIndex";

template <class T>
RCPtr<T> BindSkinsPanelChild(const LControl* in, const char16_t* name)
{
    return BindChildAs<T>(in, name, "LAppSkinsPanel");
}

const RCPtr<LControlFactory>& SkinsPanelFactory()
{
    // The application's own factory comes first, and the global one serves when there is no
    // application or it holds none. The result can still be null, so callers test it before use.
    if (gFrameworkApp != nullptr && gFrameworkApp->GetControlFactory())
        return gFrameworkApp->GetControlFactory();
    return GetCurrentControlFactory();
}

// The application's current skin: the stored index, else the factory's.
std::int32_t SkinsPanelCurrentIndex()
{
    // A running application decides even when its index is out of the list's range. With neither
    // an application nor a factory the index is -1, which matches no skin.
    if (gFrameworkApp != nullptr)
        return gFrameworkApp->GetCurrentSkinIndex();
    const RCPtr<LControlFactory>& factory = SkinsPanelFactory();
    return factory ? factory->GetCurrentSkinIndex() : -1;
}

// The suffix column's text: each suffix after a ".".
WideString SkinsPanelSuffixText(const AppSkinName& name)
{
    WideString text;
    // The suffixes "Dark" and "Large" give ".Dark.Large"; a skin without suffixes gives an empty
    // text.
    for (std::uint32_t i = 0; i < name.suffixes.GetCount(); ++i) {
        text.Append(WideString(u"."));
        text.Append(name.suffixes.GetAt(i));
    }
    return text;
}

// Where an added skin goes: before the first skin the description file
// keeps apart (named "Framework.Skinning", as the writer tells them), else
// at the end.
std::uint32_t SkinsPanelInsertionIndex(const LApplicationDescriptor& description)
{
    // With the skins A, B and "Framework.Skinning" the result is 2, so the new skin lands between
    // B and the editor's own. Null entries are passed over.
    const RCPtrArray<LAppSkin>& skins = description.mAppSkins;
    for (std::uint32_t i = 0; i < skins.GetCount(); ++i)
        if (skins.GetAt(i) && skins.GetAt(i)->GetName().name == kFrameworkSkinningSkinName)
            return i;
    return skins.GetCount();
}

} // namespace

LAppSkinsPanel::LAppSkinsPanel(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LAppSkinsPanel::~LAppSkinsPanel()
{
    mDescriptionRCPtr = nullptr;
    mLoadRCPtr = nullptr;
    mRemoveRCPtr = nullptr;
    mEditRCPtr = nullptr;
    mAddRCPtr = nullptr;
    mListRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LAppSkinsPanel::Initialize()
{
    // The base result is kept and returned once the children are bound; a child that fails to bind
    // with an exception turns it into E_FAIL.
    const KWRESULT result = LPanel::Initialize();
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    if (!mNotificationHandlerRCPtr)
        return result;
    const RCPtr<LControl> hold(this);
    try {
        mListRCPtr = BindSkinsPanelChild<LMultiColumnListBox>(this, u"multiColumnListBox");
        mListRCPtr->SetColumnHeaderText(0, WideString(u"Skin Name"));
        mListRCPtr->SetColumnHeaderText(1, WideString(u"Skin Suffixes"));
        mAddRCPtr = BindSkinsPanelChild<LButton>(this, u"buttonAddSkin");
        mEditRCPtr = BindSkinsPanelChild<LButton>(this, u"buttonEditSkin");
        mRemoveRCPtr = BindSkinsPanelChild<LButton>(this, u"buttonRemoveSkin");
        mLoadRCPtr = BindSkinsPanelChild<LButton>(this, u"buttonLoadSelectedSkin");
        const RCPtr<Handler> handler = mNotificationHandlerRCPtr;
        // The four buttons share one handler method, which tells them apart by the sender.
        for (LButton* button : {mAddRCPtr.Get(), mEditRCPtr.Get(), mRemoveRCPtr.Get(), mLoadRCPtr.Get()})
            handler->RegisterForNotification(&LAppSkinsPanel::OnButtonClick, RCPtr<LNotificationDistributor>(button),
                                             u"NID_LEFT_CLICK");
        handler->RegisterForNotification(&LAppSkinsPanel::OnListSelectionChange,
                                         RCPtr<LNotificationDistributor>(mListRCPtr.Get()), u"NID_SELECTION_CHANGE");
    } catch (const std::exception&) {
        mRefilling = false;
        return E_FAIL;
    }
    mRefilling = false;
    return result;
}

// --- The list ------------------------------------------------------------------------------

KWRESULT LAppSkinsPanel::SetApplicationDescriptor(const RCPtr<LApplicationDescriptor>& description)
{
    // Without the list, which Initialize binds, there is nothing to fill and the description is
    // not taken.
    if (!mListRCPtr)
        return E_FAIL;
    // The panel holds a reference to itself while it calls out to other controls and receivers, so
    // that it outlives the call even if one of them releases it. The other methods that notify do
    // the same.
    const RCPtr<LControl> hold(this);
    // While this is set, a selection made by the refill updates the buttons but is not passed on
    // to the panel's receivers. It has to be cleared on the way out, or later clicks in the list
    // would go untold.
    mRefilling = true;
    // Stored before the rows are made, because RowOfSkin and GetSelectedIndex look skins up in the
    // member.
    mDescriptionRCPtr = description;
    mListRCPtr->RemoveAllRows();
    const std::int32_t current = SkinsPanelCurrentIndex();
    const std::uint32_t count = description ? description->mAppSkins.GetCount() : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const RCPtr<LAppSkin>& skin = description->mAppSkins.GetAt(i);
        const std::uint32_t row = mListRCPtr->GetItemCount();
        // The skin object is the first cell's data, and later lookups compare its address.
        // Replacing it with a plain text would leave no way from a row back to its skin.
        const LMultiColumnListBox::RowData cells = {
            RCPtr<LTaggableObject>(skin.Get()),
            CreateStringWrapper(skin ? SkinsPanelSuffixText(skin->GetName()) : WideString()),
        };
        mListRCPtr->InsertRow(row, cells);
        // The alternate look marks the application's current skin, which need not be the selected
        // one.
        if (static_cast<std::int32_t>(i) == current)
            mListRCPtr->SetRowAlternate(row, true);
    }
    if (count == 0) {
        mEditRCPtr->SetEnabled(false);
        mRemoveRCPtr->SetEnabled(false);
    } else if (current >= 0 && static_cast<std::uint32_t>(current) < count) {
        // The index goes through RowOfSkin because the selection works on rows, not on positions
        // in the description.
        SelectRow(RowOfSkin(current));
    }
    // A current index outside the list selects nothing.
    if (SelectedRow() < 0)
        UpdateButtons();
    mRefilling = false;
    return 0;
}

std::int32_t LAppSkinsPanel::SelectedRow() const
{
    if (!mListRCPtr)
        return -1;
    // Only the first selected row counts; -1 stands for no selection or no list.
    const std::vector<std::uint32_t>& selected = mListRCPtr->GetSelectedIndices();
    return selected.empty() ? -1 : static_cast<std::int32_t>(selected.front());
}

std::int32_t LAppSkinsPanel::RowOfSkin(std::int32_t index) const
{
    // An index outside the description gives -1, which SelectRow ignores, so the two can be
    // chained without a check between them.
    if (!mListRCPtr || !mDescriptionRCPtr || index < 0 ||
        static_cast<std::uint32_t>(index) >= mDescriptionRCPtr->mAppSkins.GetCount())
        return -1;
    const LAppSkin* skin = mDescriptionRCPtr->mAppSkins.GetAt(static_cast<std::uint32_t>(index)).Get();
    // Rows are matched by object identity, not by name or position: after a sort, skin 0 may well
    // sit in row 2, and 2 is then returned.
    for (std::uint32_t row = 0; row < mListRCPtr->GetItemCount(); ++row)
        if (mListRCPtr->GetItemData(0, row).Get() == static_cast<const LTaggableObject*>(skin))
            return static_cast<std::int32_t>(row);
    return -1;
}

void LAppSkinsPanel::KeepSelected(const RCPtr<LAppSkin>& skin)
{
    // The refill selected the application's current skin without telling
    // anyone, while the editor still shows this one: the list goes back to
    // it, and tells, so that every panel and the list show the same skin.
    if (!skin || !mDescriptionRCPtr || GetSelectedAppSkin().Get() == skin.Get())
        return;
    const RCPtrArray<LAppSkin>& skins = mDescriptionRCPtr->mAppSkins;
    for (std::uint32_t i = 0; i < skins.GetCount(); ++i)
        if (skins.GetAt(i).Get() == skin.Get()) {
            SelectRow(RowOfSkin(static_cast<std::int32_t>(i)));
            return;
        }
}

void LAppSkinsPanel::SelectRow(std::int32_t row)
{
    // Through the first column alone: the box keeps the others in step and
    // tells its receivers once.
    if (row < 0 || !mListRCPtr || mListRCPtr->GetColumnCount() == 0)
        return;
    mListRCPtr->GetColumn(0)->SetSelection(row, -1, true);
}

std::int32_t LAppSkinsPanel::GetSelectedIndex() const
{
    // The index of the row's skin: a sort by a column header reorders the
    // rows, never the description's skins.
    const RCPtr<LAppSkin> skin = GetSelectedAppSkin();
    if (!skin || !mDescriptionRCPtr)
        return -1;
    const RCPtrArray<LAppSkin>& skins = mDescriptionRCPtr->mAppSkins;
    for (std::uint32_t i = 0; i < skins.GetCount(); ++i)
        if (skins.GetAt(i).Get() == skin.Get())
            return static_cast<std::int32_t>(i);
    return -1;
}

RCPtr<LAppSkin> LAppSkinsPanel::GetSelectedAppSkin() const
{
    // A row number of 0 or more also proves that the list is bound, so it is used below without
    // another test.
    const std::int32_t row = SelectedRow();
    if (row < 0)
        return nullptr;
    const RCPtr<LTaggableObject> data = mListRCPtr->GetItemData(0, static_cast<std::uint32_t>(row));
    // Data that is not an app skin, or is null, comes back as null, the same as no selection.
    return RCPtr<LAppSkin>(dynamic_cast<LAppSkin*>(data.Get()));
}

const AppSkinName& LAppSkinsPanel::GetSelectedSkinName() const
{
    // Gives the reference something lasting to refer to when nothing is selected. Otherwise it
    // refers into the skin itself, so a caller that goes on to rename or remove that skin should
    // copy the name first.
    static const AppSkinName kNoName;
    const RCPtr<LAppSkin> skin = GetSelectedAppSkin();
    // The skin stays in the row, which holds it.
    return skin ? skin->GetName() : kNoName;
}

void LAppSkinsPanel::UpdateButtons()
{
    // A selection change can arrive before all the buttons are bound.
    if (!mEditRCPtr || !mRemoveRCPtr || !mLoadRCPtr)
        return;
    const std::int32_t row = SelectedRow();
    if (row < 0) {
        mEditRCPtr->SetEnabled(false);
        mRemoveRCPtr->SetEnabled(false);
        mLoadRCPtr->SetEnabled(false);
        return;
    }
    // The editor's own skin is recognized by the text shown in the first column, and all three
    // buttons are off for it.
    const bool isEditorSkin =
        mListRCPtr->GetItemText(0, static_cast<std::uint32_t>(row)) == WideString(kFrameworkSkinningSkinName);
    // Both sides are indices into the description, so sorting the rows does not matter. The
    // current skin can be loaded again but neither renamed nor removed.
    const bool isCurrent = GetSelectedIndex() == SkinsPanelCurrentIndex();
    mEditRCPtr->SetEnabled(!isCurrent && !isEditorSkin);
    mRemoveRCPtr->SetEnabled(!isCurrent && !isEditorSkin);
    mLoadRCPtr->SetEnabled(!isEditorSkin);
}

NHRESULT LAppSkinsPanel::OnListSelectionChange(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    const RCPtr<LControl> hold(this);
    // Receivers are told before the buttons are set, so a change they make to the current skin or
    // the selection is already counted in UpdateButtons. A selection that has become empty is not
    // told, yet still disables the buttons.
    if (SelectedRow() >= 0 && !mRefilling)
        Notify(u"NID_SELECTION_CHANGE", notification ? notification->GetPayload() : RCPtr<LRefCountedObject>());
    UpdateButtons();
    return 1;
}

// --- Changes -------------------------------------------------------------------------------

void LAppSkinsPanel::MoveCurrentSkinIndex(std::int32_t index)
{
    // Only the number moves, since the same skin now stands at another position; nothing is
    // applied to the windows here, unlike in LoadSelectedSkin. The factory and the stored setting
    // are both given the new index so that they agree.
    if (const RCPtr<LControlFactory>& factory = SkinsPanelFactory())
        factory->SetCurrentSkinIndex(index);
    if (gFrameworkApp == nullptr)
        return;
    // The setting is written only when the settings could be loaded, which a handle other than 0
    // tells.
    if (const std::int32_t handle = gFrameworkApp->LoadSettings(1); handle != 0 && gFrameworkApp->GetSettings())
        gFrameworkApp->GetSettings()->SetInt(handle, WideString(kSkinsPanelStoredIndexKey), index);
}

KWRESULT LAppSkinsPanel::RemoveSkin(std::int32_t index)
{
    if (!mDescriptionRCPtr || !mListRCPtr)
        return E_FAIL;
    RCPtrArray<LAppSkin>& skins = mDescriptionRCPtr->mAppSkins;
    // The last remaining skin cannot be removed. The current skin and the editor's own are not
    // tested here: callers must keep them out, as the panel does by disabling the Remove button
    // for them.
    if (index < 0 || static_cast<std::uint32_t>(index) >= skins.GetCount() || skins.GetCount() <= 1)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    // Read before the array changes: with current skin 3 and skin 1 removed, the same skin is
    // afterwards number 2.
    const std::int32_t current = SkinsPanelCurrentIndex();
    // The row has to be found while the skin is still in the description; after the removal the
    // same index means the skin that followed it.
    const std::int32_t row = RowOfSkin(index);
    RCPtr<LAppSkin> removed;
    skins.RemoveItem(static_cast<std::uint32_t>(index), removed);
    if (row >= 0)
        mListRCPtr->RemoveRow(static_cast<std::uint32_t>(row));
    // The current skin moves down before the selection is told, so that a
    // receiver comparing it with the application's skin sees the new index.
    if (index < current)
        MoveCurrentSkinIndex(current - 1);
    // Selects the skin before the removed one, or the new first one when skin 0 went: removing 2
    // selects 1. This is no refill, so receivers hear of the new selection, and by then the
    // description and the current index already fit together.
    SelectRow(RowOfSkin(index > 0 ? index - 1 : 0));
    UpdateButtons();
    Notify(u"NID_VALUE_CHANGE");
    return 0;
}

KWRESULT LAppSkinsPanel::AddSkin(const AppSkinName& name)
{
    // The selected skin is the template for the new one, so nothing can be added without a
    // selection.
    const RCPtr<LAppSkin> source = GetSelectedAppSkin();
    if (!source || !mDescriptionRCPtr || name.name.IsEmpty() ||
        SkinsPanelNameTaken(*mDescriptionRCPtr, name, nullptr))
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    // The copy's controls keep their skins where the source's are kept; the
    // file the source was read from stays the source's.
    const RCPtr<LAppSkin> copy = CloneAppSkin(*source, AppSkinFileOfCopy::LeftToTheSource);
    copy->SetName(name);
    const std::uint32_t at = SkinsPanelInsertionIndex(*mDescriptionRCPtr);
    // The index from before the insertion: with the new skin put at 2 and the current one at 2,
    // the current one moves to 3, while a current skin at 1 stays.
    const std::int32_t current = SkinsPanelCurrentIndex();
    // A failed insertion returns before the current index or the list has been touched.
    if (mDescriptionRCPtr->mAppSkins.Insert(at, copy) < 0)
        return E_FAIL;
    // A current skin behind the new one keeps being the current one.
    if (current >= 0 && static_cast<std::int32_t>(at) <= current)
        MoveCurrentSkinIndex(current + 1);
    // The refill marks and selects by the current index, so it has to come after that index has
    // moved.
    SetApplicationDescriptor(mDescriptionRCPtr);
    KeepSelected(copy);
    Notify(u"NID_VALUE_CHANGE", RCPtr<LRefCountedObject>(copy.Get()));
    return 0;
}

KWRESULT LAppSkinsPanel::RenameSelectedSkin(const AppSkinName& name)
{
    const RCPtr<LAppSkin> skin = GetSelectedAppSkin();
    // The skin itself is passed as the one to ignore, so that it does not clash with its own name.
    if (!skin || !mDescriptionRCPtr || name.name.IsEmpty() ||
        SkinsPanelNameTaken(*mDescriptionRCPtr, name, skin.Get()))
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    // The skin's top-level controls are known by new identifiers, and so
    // are their open editors and what those would put back.
    std::vector<std::pair<RCPtr<LControlIdentifier>, RCPtr<LControlDescriptor>>> controls;
    // The old identifiers are paired with their controls before SetName, since afterwards the
    // controls no longer give them and their open editors could not be found by them.
    const RCPtrArray<LControlDescriptor>& top = skin->GetControlDescriptors();
    for (std::uint32_t i = 0; i < top.GetCount(); ++i)
        if (top.GetAt(i))
            controls.emplace_back(top.GetAt(i)->GetIdentifier(), top.GetAt(i));
    skin->SetName(name);
    // The whole list is filled again so that both columns show the new name and suffixes.
    SetApplicationDescriptor(mDescriptionRCPtr);
    KeepSelected(skin);
    Notify(u"NID_VALUE_CHANGE", RCPtr<LRefCountedObject>(skin.Get()));
    // Once the description that holds the renamed skin is the one in use.
    for (const auto& [before, control] : controls)
        LControlEditDlg::FollowControlChange(before.Get(), control);
    return 0;
}

KWRESULT LAppSkinsPanel::LoadSelectedSkin()
{
    const std::int32_t index = GetSelectedIndex();
    if (index < 0 || !mListRCPtr)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    // With an application the skin is really switched through it; without one only the factory's
    // index is set.
    if (gFrameworkApp != nullptr)
        gFrameworkApp->SetSkin(index);
    else if (const RCPtr<LControlFactory>& factory = SkinsPanelFactory())
        factory->SetCurrentSkinIndex(index);
    const std::int32_t loaded = RowOfSkin(index);
    // Each row is set, not just the loaded one, which also takes the mark off the skin that was
    // current before.
    for (std::uint32_t row = 0; row < mListRCPtr->GetItemCount(); ++row)
        mListRCPtr->SetRowAlternate(row, static_cast<std::int32_t>(row) == loaded);
    // The loaded skin is now the current one, which is neither edited nor
    // removed.
    UpdateButtons();
    Notify(u"NID_VALUE_CHANGE");
    return 0;
}

// --- Buttons -------------------------------------------------------------------------------

NHRESULT LAppSkinsPanel::OnButtonClick(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    const LNotificationDistributor* sender = distributor.Get();
    // The button is cast to the distributor type first, so that both pointers are compared as the
    // same base class. An unbound button matches nothing.
    const auto is = [sender](const RCPtr<LButton>& button) {
        return button && sender == static_cast<const LNotificationDistributor*>(button.Get());
    };
    if (is(mLoadRCPtr))
        LoadSelectedSkin();
    else if (is(mRemoveRCPtr))
        AskAndRemove();
    else if (is(mAddRCPtr))
        AddOrEdit(false);
    else if (is(mEditRCPtr))
        AddOrEdit(true);
    return 1;
}

void LAppSkinsPanel::AskAndRemove()
{
    const RCPtr<LAppSkin> skin = GetSelectedAppSkin();
    // Without an application there is nobody to ask, and nothing is removed unasked.
    if (!skin || gFrameworkApp == nullptr)
        return;
    const RCPtr<LControl> hold(this);
    const WideString fullName = skin->GetNameText();
    const WideString text = WideString::Format(u"Are you sure you want to remove Skin: %s", fullName);
    // The index is read only after the answer, so it fits the list as it is when the removal
    // starts.
    if (gFrameworkApp->ShowMessageBox(text, WideString(u"Remove Skin"), kSkinsPanelYesNoQuestion) ==
        kSkinsPanelAnswerYes)
        RemoveSkin(GetSelectedIndex());
}

void LAppSkinsPanel::AddOrEdit(bool edit)
{
    // Both start from the selected skin: Add copies it, Edit renames it.
    const std::int32_t selected = GetSelectedIndex();
    if (selected < 0 || !mDescriptionRCPtr)
        return;
    const RCPtr<LControl> hold(this);
    const RCPtr<LRootWindow> window = CreateEditorDialog(WideString(u"dialogAddEditSkin"), kFrameSystemMenu);
    if (!window)
        return;
    // The window and the dialog are separate objects; if the window's root control is of another
    // type the command ends without a change.
    const RCPtr<LAddEditAppSkinDlg> dialog(dynamic_cast<LAddEditAppSkinDlg*>(window->GetRootControl().Get()));
    if (!dialog)
        return;
    Array<AppSkinName> names;
    const RCPtrArray<LAppSkin>& skins = mDescriptionRCPtr->mAppSkins;
    // A null skin still adds an empty name, so that positions in the list of names stay equal to
    // the description's indices, which is what the selected index passed below relies on.
    for (std::uint32_t i = 0; i < skins.GetCount(); ++i)
        names.Add(skins.GetAt(i) ? skins.GetAt(i)->GetName() : AppSkinName());
    // Edit names the skin being renamed by its index; Add passes -1, as no existing skin is being
    // changed.
    dialog->SetSkinNames(names, edit ? selected : -1);
    if (dialog->RunModal() != kSkinsPanelDialogOk)
        return;
    AppSkinName name;
    if (dialog->GetSkinName(name) < 0)
        return;
    // The dialog ran modally: the selection is what it was.
    const RCPtr<LAppSkin> self = edit ? GetSelectedAppSkin() : nullptr;
    const KWRESULT result = edit ? RenameSelectedSkin(name) : AddSkin(name);
    // Only a name clash is explained to the user, by repeating the test that refused it; other
    // failures, such as an empty name, end without a message.
    if (result < 0 && gFrameworkApp != nullptr && SkinsPanelNameTaken(*mDescriptionRCPtr, name, self.Get()))
        gFrameworkApp->ShowMessageBox(
            WideString::Format(u"A skin named %s exists already: the skin was not %s.", name.ToString(),
                               WideString(edit ? u"renamed" : u"added")),
            WideString(edit ? u"Edit Skin" : u"Add Skin"), kSkinsPanelWarning);
}

} // namespace KW
