/*
 * Runs one editing panel that serves as an editor for creation parameters, string table entries or
 * child controls, with the mode picked in BindChildren from the add button it finds. A setter
 * hands over the data, a fill method writes it into the multi-column list, and the dialogs opened
 * by the buttons return values that the Apply methods write back before refilling the list.
 * mRefreshing marks a running fill: value change notifications are held back meanwhile, and an
 * edit that arrives then is remembered and handled by FinishRefill. In child mode an open cell
 * editor also freezes the order of the rows, and the end of the edit or idle time puts them back
 * into the description's order. Initialize has to succeed before the setters can fill anything.
 */
#include "KWFramework/SkinEditor/LControlEditStringPropertyPanel.h"

#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/ControlBase/AppSkinName.h"
#include "KWFramework/ControlBase/DescriptorOperations.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/ControlBase/SkinLog.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/SkinEditor/LAddEditControlDlg.h"
#include "KWFramework/SkinEditor/LAddEditCreateParamEntryDlg.h"
#include "KWFramework/SkinEditor/LAddEditStringTableEntryDlg.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LCheckedComboBox.h"
#include "KWFramework/Controls/LCheckedListBox.h"
#include "KWFramework/SkinEditor/LControlEditDlg.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LListBoxItem.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/SkinEditor/SkinEditorWindows.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Utilities/Storage/LTaggableObject.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <unordered_map>

namespace KW {

namespace {

constexpr std::uint32_t kStringPanelYesNoQuestion = 0x4 | 0x20;
constexpr std::int32_t kStringPanelAnswerYes = 6;
// AddOrEdit applies a dialog's values only when RunModal returns this; another result leaves the
// data untouched.
constexpr std::int32_t kStringPanelDialogOk = 1;

// One entry of the language combo box: the text it shows and the code under which a string entry's
// texts and the application's locales are kept.
struct StringPanelLanguage {
    const char16_t* name;
    std::uint32_t code;
};

// BindChildren adds these to the combo box and to mLanguageCodes in the same order, so a combo
// index is also an index into the codes. With the full table, index 1 shows French and stands for
// code 12. Whoever removes an item from one has to remove it from the other.
constexpr StringPanelLanguage kStringPanelLanguages[] = {
    {u"English", 9},
    {u"French", 12},
    {u"Italian", 16},
    {u"German", 7},
    {u"Spanish", 10},
    {u"Simplified Chinese", 4},
    {u"Traditional Chinese", 31748},
    {u"Japanese", 17},
    {u"Korean", 18},
    {u"Portugese", 22},
    {u"Brazilian Portugese", 1046},
    {u"Russian", 25},
    {u"Turkish", 31},
    {u"Polish", 21},
    {u"Swedish", 29},
};

// Per mode: buttons, list, default column headers, removal prompt.
struct StringPanelModeNames {
    // The add button's name also decides the mode: BindChildren looks for it among the panel's
    // children.
    const char16_t* add;
    const char16_t* edit;
    const char16_t* remove;
    const char16_t* list;
    const char16_t* leftHeader;
    const char16_t* rightHeader;
    // The format ends in %s, because AskAndRemove joins the text before the mark with the entry's
    // name and takes nothing from behind it.
    const char16_t* removeFormat;
    const char16_t* removeCaption;
    // The dialog's name as given to CreateEditorDialog. The root control of that window has to be
    // of the dialog class AddOrEdit casts to for the mode, or the command ends without showing
    // anything.
    const char16_t* dialog;
};

// Indexed by mMode, so the rows must stay in the order of kCreateParams, kStringTable and
// kChildControls.
constexpr StringPanelModeNames kStringPanelModes[] = {
    {u"buttonAddCreateParam", u"buttonEditCreateParam", u"buttonRemoveCreateParam",
     u"listBox2ColumnSortableCreateParams", u"CREATE PARAM ID", u"VALUE",
     u"Are you sure you want to remove Create Param ID: %s", u"Remove Create Param Entry",
     u"dialogAddEditCreateParam"},
    {u"buttonAddStringTableEntry", u"buttonEditStringTableEntry", u"buttonRemoveStringTableEntry",
     u"listBox2ColumnSortableStringTable", u"STRING ID", u"VALUE", u"Are you sure you want to remove String ID: %s",
     u"Remove String Table Entry", u"dialogAddEditStringTableEntry"},
    {u"buttonAddChild", u"buttonEditChild", u"buttonRemoveChild", u"childViewMultiColumnListBox", u"CHILD CLASS",
     u"CHILD NAME", u"Are you sure you want to remove Control: %s", u"Remove Control", u"dialogAddEditChildControl"},
};

// Child list columns.
constexpr std::uint32_t kStringPanelClassColumn = 0;
constexpr std::uint32_t kStringPanelNameColumn = 1;
// The tab stop column lies between this one and the z-order column and is addressed as this
// constant plus one, so the three must stay next to each other.
constexpr std::uint32_t kStringPanelLOrderColumn = 2;
constexpr std::uint32_t kStringPanelZOrderColumn = 4;

template <class T>
RCPtr<T> BindStringPanelChild(const LControl* in, const char16_t* name)
{
    return BindChildAs<T>(in, name, "LControlEditStringPropertyPanel");
}

// A list cell showing a text.
class StringPanelTextCell final : public LTaggableObject {
public:
    explicit StringPanelTextCell(const WideString& text) : mText(text) {}
    WideString ToString() const override { return mText; }
    // The buffer test comes first because it needs no reading of the text. Unlike ShowsSharing
    // this leaves the cell as it is, so it also works on a const cell.
    bool Shows(const WideString& text) const { return mText.UsesSameBuffer(text) || mText == text; }
    // As Shows, and a cell showing an equal text from elsewhere takes the
    // text's own buffer: the next refill from the same table then compares
    // buffers only, without reading either text.
    bool ShowsSharing(const WideString& text)
    {
        if (mText.UsesSameBuffer(text))
            return true;
        if (!(mText == text))
            return false;
        mText = text;
        return true;
    }

private:
    WideString mText;
};

// The row's cell when it is one of the panel's text cells, else null. The
// class is final and its base is not virtual, so its exact type tells it
// and a cast follows: cheaper than a dynamic cast, which walks the type
// graph of each row's cell on every refill.
StringPanelTextCell* StringPanelTextCellOf(LTaggableObject* held)
{
    // The null test has to come first: typeid applied to a dereferenced null pointer throws
    // std::bad_typeid.
    return held != nullptr && typeid(*held) == typeid(StringPanelTextCell) ? static_cast<StringPanelTextCell*>(held)
                                                                         : nullptr;
}

RCPtr<LTaggableObject> StringPanelCell(const WideString& text)
{
    return RCPtr<LTaggableObject>(new StringPanelTextCell(text));
}

// Writes a text cell at a row of a column, unless the row shows that text
// already. The column's bulk update begins with the first row written
// (bulk tells whether it has), so a column without a change is not
// measured again when its update ends.
void StringPanelWriteCell(LListBox& column, std::uint32_t row, const WideString& text, bool& bulk)
{
    // Read in place: the row's cell is only looked at.
    LTaggableObject* held = column.EntryAt(row).data.Get();
    // A null cell or one of another type fails this test and is replaced below by a text cell.
    if (StringPanelTextCell* cell = StringPanelTextCellOf(held); cell != nullptr && cell->ShowsSharing(text))
        return;
    // The flag is set after BeginBulkUpdate has returned, so if that call throws, the caller does
    // not end an update that never began. The caller must end the update when the flag is set.
    if (!bulk) {
        column.BeginBulkUpdate();
        bulk = true;
    }
    column.SetItemData(row, StringPanelCell(text));
}

// The cell for a text at that row of a column: the one the row holds when
// it shows that text already, else a new one. A refill after one edit so
// makes a cell only where a text changed, and the rows' cells are not all
// freed and made again on every refill.
RCPtr<LTaggableObject> StringPanelCellAt(LListBox* column, std::uint32_t row, const WideString& text)
{
    // The list may have fewer rows than the refill will write. Going from 3 rows to 5, rows 0 to 2
    // can give back their cells, while rows 3 and 4 get new ones. This must run before the rows
    // are replaced, as it reads what they show now.
    if (column != nullptr && row < column->GetItemCount()) {
        RCPtr<LTaggableObject> held = column->GetItemData(row);
        if (const auto* cell = dynamic_cast<const StringPanelTextCell*>(held.Get()); cell != nullptr && cell->Shows(text))
            return held;
    }
    return StringPanelCell(text);
}

// The value cell of a creation parameter: it shows the value and keeps the
// type name beside it.
WideString StringPanelPairFirst(const WideString& text)
{
    return text;
}
using StringPanelValueCell = LPair<WideString, WideString, &StringPanelPairFirst, LTaggableObject>;

WideString StringPanelDecimal(std::int32_t value)
{
    return WideString::Format(u"%d", value);
}

// Reads a number cell back for SetSubControlOrders, the way back from StringPanelDecimal. The
// parsed value is narrowed to 32 bits, which is wide enough for the ranges set in
// SetNumberEditorRange.
std::int32_t StringPanelInteger(const WideString& text)
{
    return static_cast<std::int32_t>(ParseLeadingInteger(std::u16string_view(text.GetText(), text.GetLength())));
}

// The registered skin descriptor of that class and skin name as it is
// kept; null when none.
RCPtr<LSkinDescriptor> StringPanelFindSkin(const WideString& className, const WideString& skinName)
{
    // The identifier is a temporary that lives until the end of this statement, so its raw pointer
    // is good for the call alone.
    return FindSkinAsKept(MakeSkinIdentifier(className, skinName).Get());
}

// The cells of a list, column by column.
using StringPanelColumns = std::vector<std::vector<RCPtr<LTaggableObject>>>;

// Replaces every row of the list with the given cells, each column written
// in one bulk pass so that nothing is measured until its widest cell is
// found once at the end: the cost grows with the rows. The rows the list
// has already are written over, so a refill of the same length allocates
// nothing in the list; the caller sets the selection afterwards.
void StringPanelReplaceRows(LMultiColumnListBox& list, const StringPanelColumns& columns)
{
    // The first column decides the number of rows. The others must hold at least as many cells,
    // since the loop below reads that many from each column without a further check.
    const std::size_t rows = columns.empty() ? 0 : columns.front().size();
    if (rows == 0) {
        list.RemoveAllRows();
        return;
    }
    // The rows have to exist before cells are set by index.
    list.SetRowCount(static_cast<std::uint32_t>(rows));
    // Stops at the shorter of the two, so a list with more columns than were given keeps the
    // contents of the rest in the rows that remain.
    for (std::uint32_t column = 0; column < list.GetColumnCount() && column < columns.size(); ++column) {
        const RCPtr<LListBox> target = list.GetColumn(column);
        // This stands before the try block: if it throws, there is no bulk update to end.
        target->BeginBulkUpdate();
        try {
            for (std::uint32_t row = 0; row < rows; ++row)
                target->SetItemData(row, columns[column][row]);
        } catch (...) {
            // The bulk update must be ended even after a failure, or the column would stay in it.
            // A second exception raised here is swallowed so that the first one is the one
            // rethrown.
            try {
                target->EndBulkUpdate();
            } catch (...) {
            }
            throw;
        }
        target->EndBulkUpdate();
    }
}

// The entry's text in the table's current language, else its second
// language, else English, as the table itself resolves it.
const WideString* StringPanelResolvedText(const LStringTable& table, const StringTableEntry& entry)
{
    // The first language with a text wins, even when that text is empty. FillStringRows sets the
    // second language to English when a language is selected, so the last lookup then merely
    // repeats the second. The result points into the entry and is good only while the entry stays
    // unchanged.
    for (const std::uint32_t language : {table.mCurrentLanguage, table.mSecondLanguage, kLanguageEnglish}) {
        const auto found = entry.texts.find(language);
        if (found != entry.texts.end())
            return &found->second;
    }
    // The entry has none of the three languages; the caller shows an empty text.
    return nullptr;
}

// Whether two descriptions stand for one control: a copy of the control's
// description loaded again finds the same live description.
bool SameControl(const RCPtr<LControlDescriptor>& held, const RCPtr<LControlDescriptor>& given)
{
    // A missing description matches nothing, not even another missing one, so the caller treats it
    // as a change of control.
    if (!held || !given)
        return false;
    const RCPtr<LControlDescriptor> live = held->FindCurrentInstance();
    // The live instance has to exist: two descriptions that both find none would otherwise compare
    // equal as null pointers.
    return live && live.Get() == given->FindCurrentInstance().Get();
}

// The children's indices in the order the list's rows show them: each
// row's child where the row stands (by name, twins in their order), then
// the children no row shows, in the description's order.
std::vector<std::uint32_t> StringPanelShownOrder(LMultiColumnListBox& list, const SubControlList* children)
{
    const std::uint32_t count = children != nullptr ? children->GetCount() : 0;
    std::unordered_map<std::u16string, std::vector<std::uint32_t>> byName;
    // Walks backwards so that each name's indices lie in descending order and back() gives the
    // lowest. For children A, B, A the entry for A holds 2, 0: the first row named A takes child
    // 0, the second takes child 2. The loop form also copes with a count of zero in an unsigned
    // counter.
    for (std::uint32_t i = count; i-- > 0;) {
        const WideString name = children->GetAt(i)->GetInstanceName();
        byName[std::u16string(name.GetView())].push_back(i);
    }
    std::vector<std::uint32_t> order;
    std::vector<bool> placed(count, false);
    for (std::uint32_t row = 0; row < list.GetItemCount(); ++row) {
        const WideString name = list.GetItemText(kStringPanelNameColumn, row);
        const auto found = byName.find(std::u16string(name.GetView()));
        // The row's child is gone or renamed, or its twins are all used up. The row gives no
        // index, so the ones after it move up.
        if (found == byName.end() || found->second.empty())
            continue;
        order.push_back(found->second.back());
        placed[found->second.back()] = true;
        found->second.pop_back();
    }
    // Adds the children without a row. With rows B, A and children A, C, B the loop above gives 2,
    // 0 and this one appends 1, so C comes last while the edit runs.
    for (std::uint32_t i = 0; i < count; ++i)
        if (!placed[i])
            order.push_back(i);
    return order;
}

bool StringPanelHasCode(const Array<std::uint32_t>& codes, std::uint32_t code)
{
    for (std::uint32_t i = 0; i < codes.GetCount(); ++i)
        if (codes.GetAt(i) == code)
            return true;
    return false;
}

} // namespace

// Binds nothing yet. Until Initialize has bound the children, the setters find no list or language
// box and return E_FAIL.
LControlEditStringPropertyPanel::LControlEditStringPropertyPanel(const RCPtr<LControl>& parent,
                                                                 const WideString& name)
    : LControlLevel(parent, name)
{
}

LControlEditStringPropertyPanel::~LControlEditStringPropertyPanel()
{
    mAddRCPtr = nullptr;
    mEditRCPtr = nullptr;
    mRemoveRCPtr = nullptr;
    mListRCPtr = nullptr;
    mLanguageRCPtr = nullptr;
    mControlDescriptorRCPtr = nullptr;
    mStringTableRCPtr = nullptr;
    mCreateParamsRCPtr = nullptr;
    mApplicationRCPtr = nullptr;
    mAppSkinRCPtr = nullptr;
    mContextMenuRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

// Returns the base's result only on failure. An exception derived from std::exception during the
// binding becomes E_FAIL.
KWRESULT LControlEditStringPropertyPanel::Initialize()
{
    const KWRESULT base = LPanel::Initialize();
    if (base < 0)
        return base;
    // The handler has to exist before BindChildren, which registers all notifications through it.
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    // Keeps the panel alive while the binding hands out references to it.
    const RCPtr<LControl> hold(this);
    // Filling the language box and setting up the list must not count as the user's edits. The
    // flag is cleared on both ways out, since a flag left set would silence the panel for good.
    mRefreshing = true;
    try {
        BindChildren();
    } catch (const std::exception&) {
        mRefreshing = false;
        return E_FAIL;
    }
    mRefreshing = false;
    return 0;
}

void LControlEditStringPropertyPanel::BindChildren()
{
    // The create parameter button is tested first, and child controls are the fallback without a
    // test of their own. The mode must be settled before anything below, which picks its names
    // from the mode's row of the table.
    if (GetChild(WideString(kStringPanelModes[kCreateParams].add)))
        mMode = kCreateParams;
    else if (GetChild(WideString(kStringPanelModes[kStringTable].add)))
        mMode = kStringTable;
    else
        mMode = kChildControls;
    const StringPanelModeNames& names = kStringPanelModes[mMode];
    mAddRCPtr = BindStringPanelChild<LButton>(this, names.add);
    mEditRCPtr = BindStringPanelChild<LButton>(this, names.edit);
    mRemoveRCPtr = BindStringPanelChild<LButton>(this, names.remove);
    mListRCPtr = BindStringPanelChild<LMultiColumnListBox>(this, names.list);
    // The child list needs its class, name and three order columns, and later code takes columns 2
    // to 4 without checking again. The other modes show an id and a value.
    if (mListRCPtr->GetColumnCount() < (mMode == kChildControls ? 5u : 2u)) {
        LogSkinProblemOnce("LControlEditStringPropertyPanel: too few columns", WideString(names.list));
        ThrowRuntimeErrorString("Runtime Error : too few columns : " +
                                KW_WHERE_STRING("KW::LControlEditStringPropertyPanel::Initialize"));
    }

    WideString left, right;
    // These headers come from the string table that GetStringTable gives for the panel, not from
    // the table being edited in mStringTableRCPtr. A text that stays empty gives way to the mode's
    // default.
    if (const RCPtr<LStringTable>& table = GetStringTable()) {
        table->GetString(u"COLUMN_LEFT_HEADER", left);
        table->GetString(u"COLUMN_RIGHT_HEADER", right);
    }
    mListRCPtr->SetColumnHeaderText(0, left.IsEmpty() ? WideString(names.leftHeader) : left);
    mListRCPtr->SetColumnHeaderText(1, right.IsEmpty() ? WideString(names.rightHeader) : right);

    const RCPtr<Handler> handler = mNotificationHandlerRCPtr;
    const auto source = [](LControl* control) { return RCPtr<LNotificationDistributor>(control); };
    const RCPtr<LNotificationDistributor> list = source(mListRCPtr.Get());

    if (mMode == kStringTable) {
        mLanguageRCPtr = BindStringPanelChild<LCheckedComboBox>(this, u"checkedComboBoxLanguage");
        // Cleared so that the codes start at the same index as the items added in the loop.
        mLanguageCodes.clear();
        for (const StringPanelLanguage& language : kStringPanelLanguages) {
            mLanguageRCPtr->AddItemText(WideString(language.name));
            mLanguageCodes.push_back(language.code);
        }
        // Both notifications go to one handler, which tells them apart by their id.
        handler->RegisterForNotification(&LControlEditStringPropertyPanel::OnLanguageNotification,
                                         source(mLanguageRCPtr.Get()), u"NID_SELECTION_CHANGE");
        handler->RegisterForNotification(&LControlEditStringPropertyPanel::OnLanguageNotification,
                                         source(mLanguageRCPtr.Get()), u"NID_ITEM_CHECK_CHANGE");
    }
    if (mMode == kChildControls) {
        handler->RegisterForNotification(&LControlEditStringPropertyPanel::OnItemRightClick, list,
                                         u"NID_ITEM_RIGHT_CLICK");
        std::vector<RCPtr<LMenuDescriptor>> menus;
        // A context menu is used only when exactly one was built; otherwise a right click just
        // selects the row.
        if (BuildContextMenuItems(menus) >= 0 && menus.size() == 1)
            mContextMenuRCPtr = menus.front();
        if (mContextMenuRCPtr) {
            // The menu's choices come back to the panel, whoever sends them.
            SetMenuTarget(RCPtr<LNotificationReceiver>(this));
            // The flag makes sure the extra count is taken once. ReleaseInternalReferences gives
            // it back.
            if (!mMenuTargetHeld) {
                AddInternalCount();
                mMenuTargetHeld = true;
            }
            for (std::uint32_t i = 0; i < mContextMenuRCPtr->GetItemCount(); ++i) {
                const RCPtr<LMenuItemDescriptor>& item = mContextMenuRCPtr->GetItem(i);
                if (!item)
                    continue;
                // An item without sub-items is registered under its own id. One with sub-items is
                // not registered itself; its sub-items are, one level deep.
                if (item->GetItemCount() == 0) {
                    if (!item->notificationId.IsEmpty() &&
                        Failed(handler->RegisterForNotificationFromAny(
                            &LControlEditStringPropertyPanel::OnMenuItemActivated, item->notificationId.GetText())))
                        ThrowFailedResult(FormatFailedResult(
                            E_FAIL, " : " + KW_WHERE_STRING("KW::LControlEditStringPropertyPanel::Initialize")));
                    continue;
                }
                for (std::uint32_t j = 0; j < item->GetItemCount(); ++j) {
                    const RCPtr<LMenuItemDescriptor>& sub = item->GetItem(j);
                    if (sub && !sub->notificationId.IsEmpty() &&
                        Failed(handler->RegisterForNotificationFromAny(
                            &LControlEditStringPropertyPanel::OnMenuItemActivated, sub->notificationId.GetText())))
                        ThrowFailedResult(FormatFailedResult(
                            E_FAIL, " : " + KW_WHERE_STRING("KW::LControlEditStringPropertyPanel::Initialize")));
                }
            }
        }
        // Rows that exist already get their number ranges here. Rows created later get theirs
        // through the notification registered below, so both steps are needed.
        for (std::uint32_t column = kStringPanelLOrderColumn; column <= kStringPanelZOrderColumn; ++column) {
            const RCPtr<LListBox> columnList = mListRCPtr->GetColumn(column);
            for (std::uint32_t row = 0; row < columnList->GetRowCount(); ++row)
                SetNumberEditorRange(columnList->GetItemControl(static_cast<std::int32_t>(row)).Get(), column);
            handler->RegisterForNotification(&LControlEditStringPropertyPanel::OnItemControlCreated,
                                             source(columnList.Get()), u"NID_ITEM_CONTROL_CREATED");
        }
        for (std::uint32_t column = 0; column < mListRCPtr->GetColumnCount(); ++column) {
            const RCPtr<LListBox> columnList = mListRCPtr->GetColumn(column);
            // The end of an edit in any column may free the held rows, so all columns are listened
            // to and not just the number columns.
            handler->RegisterForNotification(&LControlEditStringPropertyPanel::OnItemEditEnded,
                                             source(columnList.Get()), u"NID_ITEM_EDIT_ENDED");
            // Edit..., Remove... and the menu act on the selected child: a
            // Tab to another child's cell selects that child.
            columnList->SetTabSelectsEditedItem(true);
        }
    }
    for (LButton* button : {mAddRCPtr.Get(), mEditRCPtr.Get(), mRemoveRCPtr.Get()})
        handler->RegisterForNotification(&LControlEditStringPropertyPanel::OnButtonClick, source(button),
                                         u"NID_LEFT_CLICK");
    handler->RegisterForNotification(&LControlEditStringPropertyPanel::OnItemEdited, list, u"NID_ITEM_EDITED");
    handler->RegisterForNotification(&LControlEditStringPropertyPanel::OnListSelectionChange, list,
                                     u"NID_SELECTION_CHANGE");
    // Sets the Edit and Remove buttons to match the list's selection from the start.
    UpdateButtons();
}

// --- Setters -------------------------------------------------------------------------------------

KWRESULT LControlEditStringPropertyPanel::SetChildControls(const RCPtr<LControlDescriptor>& descriptor)
{
    if (!descriptor)
        return E_INVALIDARG;
    // Unlike the other setters this one refuses before it stores anything, so in another mode the
    // panel keeps the data it had.
    if (mMode != kChildControls || !mListRCPtr)
        return E_FAIL;
    // The dialog hands over a fresh copy of the same control after every
    // change: the rows then show the same children, and an edit goes on
    // unless its row comes to show another child (the list's own rule).
    if (descriptor.Get() != mControlDescriptorRCPtr.Get() && !SameControl(mControlDescriptorRCPtr, descriptor)) {
        // Must come before the new descriptor is stored: OnItemEdited writes an ending edit to
        // mControlDescriptorRCPtr, which still has to be the control the rows belong to.
        EndCellEdit();
        // Rows that an edit held showed the control shown before.
        ForgetHeldRows();
    }
    mControlDescriptorRCPtr = descriptor;
    // One source is held at a time, so the table references are dropped when a control is set.
    mStringTableRCPtr = nullptr;
    mCreateParamsRCPtr = nullptr;
    FillChildList();
    return 0;
}

KWRESULT LControlEditStringPropertyPanel::SetCreateParams(const RCPtr<LCreateParamTable>& table)
{
    if (!table)
        return E_INVALIDARG;
    // The open edit ends while the old table is still held. Setting the same table again leaves
    // the edit alone here.
    if (table.Get() != mCreateParamsRCPtr.Get())
        EndCellEdit();
    mCreateParamsRCPtr = table;
    mControlDescriptorRCPtr = nullptr;
    mStringTableRCPtr = nullptr;
    // The table is stored before this check, so it is held even when the call returns E_FAIL.
    if (mMode != kCreateParams || !mListRCPtr)
        return E_FAIL;
    FillCreateParamList();
    return 0;
}

KWRESULT LControlEditStringPropertyPanel::SetStringTable(const RCPtr<LStringTable>& table)
{
    if (!table)
        return E_INVALIDARG;
    // As in SetCreateParams, an edit ends before its table is exchanged.
    if (table.Get() != mStringTableRCPtr.Get())
        EndCellEdit();
    mStringTableRCPtr = table;
    mControlDescriptorRCPtr = nullptr;
    mCreateParamsRCPtr = nullptr;
    if (mMode != kStringTable || !mLanguageRCPtr)
        return E_FAIL;
    // Without an application descriptor the locales stay empty. SetLanguageChecks then drops every
    // language from the box, and the rows follow the table's own language settings.
    Array<std::uint32_t> locales;
    std::uint32_t language = kLanguageEnglish;
    const RCPtr<LControlFactory>& factory = GetCurrentControlFactory();
    if (factory && factory->GetApplicationDescriptor()) {
        locales = factory->GetApplicationDescriptor()->mLocales;
        language = factory->GetApplicationDescriptor()->mLanguage;
    }
    SetLanguageChecks(locales, language, true);
    return 0;
}

KWRESULT LControlEditStringPropertyPanel::SetLanguages(const RCPtr<LApplicationDescriptor>& description,
                                                       const AppSkinName& appSkinName)
{
    if (!description)
        return E_INVALIDARG;
    // Here the edit ends unconditionally, since the table is looked up anew even for the same
    // description.
    EndCellEdit();
    mApplicationRCPtr = description;
    mAppSkinRCPtr = description->FindAppSkin(appSkinName);
    // An application skin that is not found leaves the table null, and FillStringRows then empties
    // the list.
    mStringTableRCPtr = mAppSkinRCPtr ? mAppSkinRCPtr->GetStringTable() : RCPtr<LStringTable>();
    mControlDescriptorRCPtr = nullptr;
    mCreateParamsRCPtr = nullptr;
    if (mMode != kStringTable || !mLanguageRCPtr)
        return E_FAIL;
    // No language is dropped here: the user has to see the unlisted ones to check them. With
    // mApplicationRCPtr set, a changed check mark is written back to its locales.
    SetLanguageChecks(description->mLocales, description->mLanguage, false);
    return 0;
}

// --- Filling ---------------------------------------------------------------------------------------

void LControlEditStringPropertyPanel::FillChildList()
{
    // Fills can be nested, so the earlier value is put back at the end instead of false. An outer
    // refill so stays silent until it is done itself.
    const bool wasRefreshing = mRefreshing;
    mRefreshing = true;
    mNotificationHandlerRCPtr->RegisterForNotification(&LControlEditStringPropertyPanel::OnItemRightClick,
                                                       RCPtr<LNotificationDistributor>(mListRCPtr.Get()),
                                                       u"NID_RIGHT_CLICK");
    // The selection and the sort order are read before the rows are replaced, as both have to be
    // restored from the old state.
    const std::int32_t selected = mListRCPtr->GetSelectedIndex();
    const WideString selectedName =
        selected >= 0 ? mListRCPtr->GetItemText(kStringPanelNameColumn, static_cast<std::uint32_t>(selected))
                      : WideString();
    const std::int32_t sortColumn = mListRCPtr->GetLastSortColumn();
    const bool sortAscending = mListRCPtr->WasLastSortAscending();
    // An open cell editor holds the rows where they stand; without one they
    // take the description's order, and an edit that held them has ended.
    const std::int32_t edited = OpenCellEditItem();
    // Three states follow from this: an open editor freezes the rows, a hold without an open
    // editor has ended and is undone by this fill, and with neither the fill is a plain one.
    const bool hold = edited >= 0;
    const bool ended = !hold && mRowsHeld;
    // Done once when the hold begins. AcquireIdle makes a pair with the ReleaseIdle in
    // ForgetHeldRows, and the child's name is kept so that its row can be found again after the
    // rows have moved.
    if (hold && !mRowsHeld) {
        mRowsHeld = true;
        mHeldChild = mListRCPtr->GetItemText(kStringPanelNameColumn, static_cast<std::uint32_t>(edited));
        AcquireIdle();
    }

    // The caller guarantees a descriptor. A missing skin or child list counts as no children and
    // empties the list.
    const RCPtr<LSkinDescriptor>& skin = mControlDescriptorRCPtr->GetSkin();
    const RCPtr<SubControlList> children = skin ? skin->GetSubControls() : RCPtr<SubControlList>();
    const std::uint32_t count = children ? children->GetCount() : 0;
    std::vector<std::uint32_t> order;
    if (hold) {
        order = StringPanelShownOrder(*mListRCPtr, children.Get());
    } else {
        for (std::uint32_t i = 0; i < count; ++i)
            order.push_back(i);
    }
    StringPanelColumns columns(5);
    std::vector<RCPtr<LListBox>> shownColumns;
    for (std::uint32_t column = 0; column < 5; ++column)
        shownColumns.push_back(mListRCPtr->GetColumn(column));
    for (std::uint32_t row = 0; row < order.size(); ++row) {
        const RCPtr<LControlDescriptor>& child = children->GetAt(order[row]);
        const RCPtr<LLayoutDescriptor>& layout = child->GetLayout();
        // The order of these texts is the order of the columns, so it must match the column
        // constants. A child without a layout shows 0 in its three number columns.
        const WideString texts[] = {child->GetClassName(), child->GetInstanceName(),
                                    StringPanelDecimal(layout ? layout->lOrder : 0),
                                    StringPanelDecimal(layout ? layout->tabStop : 0),
                                    StringPanelDecimal(layout ? layout->zOrder : 0)};
        // Cells are reused by position. When a child moves to another row, the cell there shows
        // another text and a new one is made.
        for (std::uint32_t column = 0; column < 5; ++column)
            columns[column].push_back(StringPanelCellAt(shownColumns[column].Get(), row, texts[column]));
    }
    StringPanelReplaceRows(*mListRCPtr, columns);
    const std::uint32_t shown = mListRCPtr->GetItemCount();
    // The index alone proves nothing after a refill, so the row must still show the same name too.
    const bool stillSelected =
        selected >= 0 && static_cast<std::uint32_t>(selected) < shown &&
        mListRCPtr->GetItemText(kStringPanelNameColumn, static_cast<std::uint32_t>(selected)) == selectedName;
    // While an editor is open and its list still has the same selected row, the selection is not
    // touched at all.
    if (shown > 0 && !(hold && stillSelected)) {
        // Nothing was selected and no hold has ended, as on the first fill: the first row is
        // taken.
        if (selected < 0 && !ended) {
            mListRCPtr->SetSelection(0, 0, true);
        } else {
            // The user's last sorting is applied again before the rows are searched, because it
            // moves them. It is left out during a hold, where it would move the row being edited.
            if (sortColumn >= 0 && !hold)
                mListRCPtr->SetColumnSortOrder(static_cast<std::uint32_t>(sortColumn), sortAscending);
            // The child whose edit held the rows is selected in its place.
            std::int32_t row = -1;
            if (ended)
                row = mListRCPtr->FindItemByText(mHeldChild, kStringPanelNameColumn, true);
            // The name is tried before the index, so the selection follows a child that now stands
            // in another row.
            if (row < 0 && !selectedName.IsEmpty())
                row = mListRCPtr->FindItemByText(selectedName, kStringPanelNameColumn, true);
            // Neither name was found, so the nearest row by index is taken. With 3 rows shown, an
            // old index of 4 becomes 2, and an index of -1 becomes 0.
            if (row < 0)
                row = std::clamp(selected, 0, static_cast<std::int32_t>(shown) - 1);
            mListRCPtr->SetSelection(row, row, true);
        }
    }
    // Must wait until the search above is done, since it clears mHeldChild.
    if (ended)
        ForgetHeldRows();
    UpdateButtons();
    // Restored before FinishRefill, which does nothing while the flag is set.
    mRefreshing = wasRefreshing;
    FinishRefill(&LControlEditStringPropertyPanel::FillChildList);
    // An edit that the refill ended (its row came to show another child).
    PutRowsInOrder();
}

// Writes the ids and values of the table, which the caller must have set. The id cells are reused
// where the text is unchanged, while the value cells are made anew on each fill.
void LControlEditStringPropertyPanel::FillCreateParamList()
{
    const bool wasRefreshing = mRefreshing;
    mRefreshing = true;
    // The table keeps its ids in ascending order already.
    const CreateParamMap& entries = mCreateParamsRCPtr->GetEntries();
    StringPanelColumns columns(2);
    const RCPtr<LListBox> ids = mListRCPtr->GetColumn(0);
    std::uint32_t row = 0;
    for (const auto& [id, entry] : entries) {
        RCPtr<StringPanelValueCell> value(new StringPanelValueCell());
        value->first = entry.value;
        // The type name is not shown in the list; AddOrEdit reads it from the cell to preset the
        // dialog.
        value->second = entry.typeName;
        // The row counter runs with the map, so the cell compared is the one at the position this
        // id will take.
        columns[0].push_back(StringPanelCellAt(ids.Get(), row++, id));
        columns[1].push_back(RCPtr<LTaggableObject>(value.Get()));
    }
    StringPanelReplaceRows(*mListRCPtr, columns);
    // A refill starts again at the first row.
    if (mListRCPtr->GetItemCount() > 0)
        mListRCPtr->SetSelection(0, 0, true);
    UpdateButtons();
    mRefreshing = wasRefreshing;
    FinishRefill(&LControlEditStringPropertyPanel::FillCreateParamList);
}

void LControlEditStringPropertyPanel::FillStringRows()
{
    const bool wasRefreshing = mRefreshing;
    mRefreshing = true;
    // With no language box or no selected language this is -1, and the table keeps the languages
    // it had.
    const std::int32_t selectedLanguage = mLanguageRCPtr ? mLanguageRCPtr->GetSelectedIndex() : -1;
    if (mStringTableRCPtr && selectedLanguage >= 0 &&
        static_cast<std::size_t>(selectedLanguage) < mLanguageCodes.size()) {
        // This changes the table itself, not a copy: StringPanelResolvedText reads these two
        // fields to choose each row's text.
        mStringTableRCPtr->mCurrentLanguage = mLanguageCodes[static_cast<std::size_t>(selectedLanguage)];
        mStringTableRCPtr->mSecondLanguage = kLanguageEnglish;
    }
    // The table keeps its entries in id order, the order of its full list
    // of strings. One walk of it writes each row's id and shown text, read
    // in place, to both columns, so a refill reads each entry's nodes and
    // texts once, while they are at hand. A large table does not fit the
    // processor's caches: a walk for each column, or a second pass over
    // the rows walked, made its refill slower per row than a small one's.
    const std::size_t rows = mStringTableRCPtr ? mStringTableRCPtr->GetEntries().size() : 0;
    // Covers both a missing table and an empty one.
    if (rows == 0) {
        mListRCPtr->RemoveAllRows();
    } else {
        // Both columns are written in place, each in one bulk update: a row
        // that shows its text already is left alone, so a refill after one
        // edit writes only the rows that changed and makes and frees no
        // other cells.
        mListRCPtr->SetRowCount(static_cast<std::uint32_t>(rows));
        const std::uint32_t columns = std::min<std::uint32_t>(2, mListRCPtr->GetColumnCount());
        RCPtr<LListBox> targets[2];
        bool bulk[2] = {false, false};
        for (std::uint32_t column = 0; column < columns; ++column)
            targets[column] = mListRCPtr->GetColumn(column);
        // Ends just the updates that were begun. The flag is cleared before the call, so a column
        // is not ended twice even if the call throws.
        const auto endBulk = [&] {
            for (std::uint32_t column = 0; column < columns; ++column) {
                if (bulk[column]) {
                    bulk[column] = false;
                    targets[column]->EndBulkUpdate();
                }
            }
        };
        // One empty text serves all entries without a text, so the cells showing it can share its
        // buffer and the next comparison within this fill needs no new text.
        const WideString none;
        try {
            std::uint32_t row = 0;
            for (const auto& [id, entry] : mStringTableRCPtr->GetEntries()) {
                if (columns > 0)
                    StringPanelWriteCell(*targets[0], row, id, bulk[0]);
                if (columns > 1) {
                    const WideString* text = StringPanelResolvedText(*mStringTableRCPtr, entry);
                    StringPanelWriteCell(*targets[1], row, text != nullptr ? *text : none, bulk[1]);
                }
                // Counted for each entry, with or without a text, because the row index has to
                // match the entry's place in the table.
                ++row;
            }
        } catch (...) {
            // The begun updates are ended first, and an exception from that is dropped in favour
            // of the original one.
            try {
                endBulk();
            } catch (...) {
            }
            throw;
        }
        endBulk();
    }
    // A refill starts again at the first row.
    if (mListRCPtr->GetItemCount() > 0)
        mListRCPtr->SetSelection(0, 0, true);
    UpdateButtons();
    mRefreshing = wasRefreshing;
    FinishRefill(&LControlEditStringPropertyPanel::FillStringRows);
}

// Sets the check marks from the locales, optionally drops unlisted languages, chooses the selected
// language and refills the rows. keep is an index into the codes as they stand after the dropping.
void LControlEditStringPropertyPanel::SetLanguageChecks(const Array<std::uint32_t>& locales,
                                                        std::uint32_t language, bool dropUnlisted,
                                                        std::int32_t keep)
{
    const bool wasRefreshing = mRefreshing;
    mRefreshing = true;
    const RCPtr<LCheckedListBox> checks = mLanguageRCPtr->GetCheckedListBox();
    // Runs from the last index down, because removing an item shifts those behind it. With codes
    // 9, 12, 16 and 12 unlisted, index 1 is removed after 16 was handled, and index 0 still means
    // 9.
    for (std::int32_t i = static_cast<std::int32_t>(mLanguageCodes.size()) - 1; i >= 0; --i) {
        const std::uint32_t index = static_cast<std::uint32_t>(i);
        const bool listed = StringPanelHasCode(locales, mLanguageCodes[index]);
        if (checks)
            checks->SetItemChecked(index, listed);
        if (dropUnlisted && !listed) {
            // The selection is cleared before its item goes, so it cannot end up pointing at the
            // item that moves into its place.
            if (mLanguageRCPtr->GetSelectedIndex() == i)
                mLanguageRCPtr->SetSelectedIndex(-1);
            if (const RCPtr<LListBox> items = mLanguageRCPtr->GetListBox())
                items->RemoveItem(index);
            // Removed together with the combo item, which keeps indices and codes in step. A
            // dropped language does not come back with a later call, since BindChildren alone
            // fills the two.
            mLanguageCodes.erase(mLanguageCodes.begin() + i);
        }
    }
    // The check boxes keep their pressed looks: a check box shown as a
    // mere indicator takes no clicks, and the languages are chosen here.
    // The item to keep when there is one; else the description's own
    // language when it is listed, else the first listed one.
    const bool kept = keep >= 0 && static_cast<std::size_t>(keep) < mLanguageCodes.size();
    std::int32_t select = kept ? keep : -1;
    // Takes the first listed language and lets the preferred one override it. With codes 9, 12,
    // 16, locales 12 and 16 and language 16, the choice is first index 1, then index 2, where the
    // loop stops. With nothing listed it stays -1.
    for (std::size_t i = 0; !kept && i < mLanguageCodes.size(); ++i) {
        if (!StringPanelHasCode(locales, mLanguageCodes[i]))
            continue;
        if (select < 0 || mLanguageCodes[i] == language)
            select = static_cast<std::int32_t>(i);
        if (mLanguageCodes[i] == language)
            break;
    }
    // Going through -1 makes the next call a change of index even when the same item is chosen
    // again.
    mLanguageRCPtr->SetSelectedIndex(-1);
    mLanguageRCPtr->SetSelectedIndex(select);
    // The rows are filled directly because OnLanguageNotification ignores selection changes while
    // mRefreshing is set.
    FillStringRows();
    mRefreshing = wasRefreshing;
    // The FinishRefill inside FillStringRows ran while the flag was still set by this method and
    // did nothing, so a remembered edit is handled here, unless an outer refill is still running.
    FinishRefill(&LControlEditStringPropertyPanel::FillStringRows);
}

// Refills after an edit of the table. With an application description the check marks are set
// again too, from its current locales.
void LControlEditStringPropertyPanel::RefillStringTable()
{
    if (mApplicationRCPtr) {
        // The language the user is editing stays chosen.
        SetLanguageChecks(mApplicationRCPtr->mLocales, mApplicationRCPtr->mLanguage, false,
                          mLanguageRCPtr->GetSelectedIndex());
        return;
    }
    FillStringRows();
}

// Edit and Remove need a selected entry. The Add button is not touched, since adding needs none.
void LControlEditStringPropertyPanel::UpdateButtons()
{
    const bool selected = mListRCPtr && mListRCPtr->GetSelectedIndex() >= 0;
    if (mEditRCPtr)
        mEditRCPtr->SetEnabled(selected);
    if (mRemoveRCPtr)
        mRemoveRCPtr->SetEnabled(selected);
}

void LControlEditStringPropertyPanel::SendValueChange()
{
    // Fills change the list through the same calls that report edits, so nothing is sent while one
    // runs. A receiver may answer by setting new data on this panel.
    if (!mRefreshing)
        Notify(u"NID_VALUE_CHANGE");
}

// Callers run this before they exchange the descriptor or table, so an edit that ends here is
// still applied to the data it was made on.
void LControlEditStringPropertyPanel::EndCellEdit()
{
    if (!mListRCPtr)
        return;
    if (const RCPtr<LListBox> first = mListRCPtr->GetColumn(0))
        first->EndRowEdit();
}

// Runs the given fill once more when an edit came in during the refill, then reports that edit
// with a single notification. It acts only after the outermost refill has cleared mRefreshing.
void LControlEditStringPropertyPanel::FinishRefill(void (LControlEditStringPropertyPanel::*fill)())
{
    if (mRefreshing || !mEditedWhileRefreshing)
        return;
    // Cleared before the fill, because that fill calls FinishRefill again and would otherwise
    // repeat without end.
    mEditedWhileRefreshing = false;
    // Keeps the panel alive through the notification, whose receiver might let go of it.
    const RCPtr<LControl> hold(this);
    (this->*fill)();
    SendValueChange();
}

// Finds the item whose cell editor is open in any column, or gives -1. A result of zero or more is
// what makes FillChildList hold the rows.
std::int32_t LControlEditStringPropertyPanel::OpenCellEditItem() const
{
    if (mMode != kChildControls || !mListRCPtr)
        return -1;
    for (std::uint32_t column = 0; column < mListRCPtr->GetColumnCount(); ++column) {
        const RCPtr<LListBox> list = mListRCPtr->GetColumn(column);
        for (std::uint32_t p = 0; list && p < list->GetRowCount(); ++p) {
            const RCPtr<LListBoxItem> row = list->GetItemControl(static_cast<std::int32_t>(p));
            // An editor counts only while it shows, has the focus and is not already ending.
            // Without the last test, a refill caused by the end of an edit would still hold the
            // rows for it.
            if (!row || !row->IsEditorShowing() || !row->HoldsFocus() || row->IsEndingEdit())
                continue;
            // p counts the row controls, not the items, so the control is mapped back to the item
            // it shows.
            const std::int32_t item = list->GetItemIndexOfControl(row.Get());
            if (item >= 0)
                return item;
        }
    }
    return -1;
}

void LControlEditStringPropertyPanel::ForgetHeldRows()
{
    // Makes repeated calls harmless: ReleaseIdle runs once for each hold that acquired it.
    if (!mRowsHeld)
        return;
    mRowsHeld = false;
    mHeldChild = WideString();
    ReleaseIdle();
}

// Refills in the description's order once no editor is open. While an editor is open or a fill
// runs the hold simply stays, and a later call tries again.
void LControlEditStringPropertyPanel::PutRowsInOrder()
{
    if (!mRowsHeld || mRefreshing || !mControlDescriptorRCPtr || OpenCellEditItem() >= 0)
        return;
    const RCPtr<LControl> hold(this);
    // This fill sees the ended hold and clears it through ForgetHeldRows. FillChildList calls
    // PutRowsInOrder in turn, which then finds nothing held, so the two do not call each other
    // forever.
    FillChildList();
}

NHRESULT LControlEditStringPropertyPanel::OnItemEditEnded(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    PutRowsInOrder();
    return 0;
}

// Catches a hold that OnItemEditEnded could not undo, for example because a refill was running at
// that moment. The idle request lasts only as long as the hold.
void LControlEditStringPropertyPanel::OnIdle()
{
    LPanel::OnIdle();
    PutRowsInOrder();
}

// Limits what can be typed into the number columns. The row control may itself be the number
// editor or may contain it as a child named "editable"; with neither, or with a null control,
// nothing is done.
void LControlEditStringPropertyPanel::SetNumberEditorRange(LControl* rowControl, std::uint32_t column)
{
    if (rowControl == nullptr)
        return;
    LNumericUpDown* editor = dynamic_cast<LNumericUpDown*>(rowControl);
    if (editor == nullptr)
        editor = dynamic_cast<LNumericUpDown*>(rowControl->GetChild(u"editable").Get());
    if (editor == nullptr)
        return;
    // The first order column takes 0 to 999, the tab stop and z-order columns take -999 to 999.
    // The class and name columns fall through both tests.
    if (column == kStringPanelLOrderColumn)
        editor->SetValueRange(0.0, 999.0, 0);
    else if (column > kStringPanelLOrderColumn && column <= kStringPanelZOrderColumn)
        editor->SetValueRange(-999.0, 999.0, 0);
}

// --- Edits -----------------------------------------------------------------------------------------

KWRESULT LControlEditStringPropertyPanel::ApplyCreateParam(const WideString& id, const WideString& value,
                                                           std::int32_t type)
{
    if (mMode != kCreateParams || !mListRCPtr)
        return E_FAIL;
    if (id.IsEmpty())
        return E_INVALIDARG;
    // Without a table the first entry starts an empty one, so the panel can be used before any
    // table was set.
    if (!mCreateParamsRCPtr)
        mCreateParamsRCPtr = MakeCreateParamTable(CreateParamMap());
    const KWRESULT set = mCreateParamsRCPtr->SetEntry(id, value, type);
    if (set < 0)
        return set;
    FillCreateParamList();
    // The fill has put the selection on the first row, so the entry just written is looked up by
    // its id and selected after it.
    const std::int32_t row = mListRCPtr->FindItemByText(id, 0, true);
    if (row >= 0)
        mListRCPtr->SetSelection(row, row, true);
    UpdateButtons();
    SendValueChange();
    return 0;
}

KWRESULT LControlEditStringPropertyPanel::ApplyStringTableEntry(const WideString& id, const WideString& text,
                                                                const WideString& help)
{
    if (mMode != kStringTable || !mStringTableRCPtr)
        return E_FAIL;
    if (id.IsEmpty())
        return E_INVALIDARG;
    // The text goes under the language chosen in the box, or under English when none is chosen.
    const std::int32_t selected = mLanguageRCPtr->GetSelectedIndex();
    const std::uint32_t language = selected >= 0 && static_cast<std::size_t>(selected) < mLanguageCodes.size()
                                       ? mLanguageCodes[static_cast<std::size_t>(selected)]
                                       : kLanguageEnglish;
    StringTableEntry entry;
    // The existing entry is read first so that its texts in other languages survive. Editing the
    // French text of an entry that also has an English one replaces just the text under code 12.
    mStringTableRCPtr->GetEntry(id, entry);
    entry.help = help;
    entry.texts[language] = text;
    const KWRESULT set = mStringTableRCPtr->SetEntry(id, entry);
    if (set < 0)
        return set;
    // Reported before the refill, so a receiver that reads the panel at this point still finds the
    // old rows.
    SendValueChange();
    RefillStringTable();
    return 0;
}

KWRESULT LControlEditStringPropertyPanel::ApplyChildControl(const WideString& className,
                                                            const WideString& controlName,
                                                            const WideString& skinName,
                                                            const WideString& editedName)
{
    if (mMode != kChildControls || !mControlDescriptorRCPtr || !mControlDescriptorRCPtr->GetSkin())
        return E_FAIL;
    if (className.IsEmpty() || controlName.IsEmpty())
        return E_INVALIDARG;
    // Local references keep the owner's skin and child list alive should a notification below lead
    // to another descriptor being set.
    const RCPtr<LSkinDescriptor> ownerSkin = mControlDescriptorRCPtr->GetSkin();
    const RCPtr<SubControlList> children = ownerSkin->GetSubControls();
    if (!children)
        return E_FAIL;

    // The edited child, found before anything changes.
    RCPtr<LControlDescriptor> edited;
    // An empty name means a new child. A given name that no child has fails here, while the
    // description is still unchanged.
    if (!editedName.IsEmpty()) {
        const std::int32_t at = ownerSkin->FindSubControl(editedName);
        if (at < 0)
            return E_FAIL;
        edited = children->GetAt(static_cast<std::uint32_t>(at));
    }

    RCPtr<LSkinDescriptor> skin;
    // Without a skin name the control gets a skin of its own, named after class and control: class
    // LButton and name ok give "LButton:ok". It starts with one look, made from the first
    // registered look name if there is one.
    if (skinName.IsEmpty()) {
        WideString ownName(className);
        ownName.Append(WideString(u":"));
        ownName.Append(controlName);
        skin = RCPtr<LSkinDescriptor>(new LSkinDescriptor(ownName, className, RCPtr<LControlIdentifier>()));
        const RCPtr<LookDescriptorList> looks = NewLookDescriptorList(1, 0);
        StringArray lookNames;
        KW::GetLookNames(lookNames, false);
        if (lookNames.GetCount() > 0) {
            if (const RCPtr<LLookDescriptorBase> look = FindLookDescriptor(lookNames.GetAt(0), true))
                looks->GetAt(0) = LLookDescriptor::Create(look);
        }
        skin->SetLookList(looks);
    } else {
        skin = StringPanelFindSkin(className, skinName);
        // A named skin must be registered for that very class, otherwise the call ends before any
        // child is touched.
        if (!skin)
            return E_FAIL;
    }

    // The edited child's identifier before the edit.
    RCPtr<LControlIdentifier> before;
    if (!edited) {
        RCPtr<LControlDescriptor> child(new LControlDescriptor(className, controlName,
                                                               mControlDescriptorRCPtr->GetClassName(),
                                                               ownerSkin->GetSkinName()));
        std::int32_t lOrder = 0, tabStop = 0, zOrder = 0;
        // A new child goes behind its siblings. With highest orders 4, 3 and 7 it gets 5, 4 and 8;
        // the first child of an owner keeps the default layout.
        ownerSkin->GetMaxOrders(lOrder, tabStop, zOrder);
        RCPtr<LLayoutDescriptor> layout(new LLayoutDescriptor());
        if (children->GetCount() > 0) {
            layout->lOrder = lOrder + 1;
            layout->tabStop = tabStop + 1;
            layout->zOrder = zOrder + 1;
        }
        child->SetLayoutDescriptor(layout);
        // The child takes the skin as it is kept: in its file of its own
        // when it has one, and so every sub-control's.
        SetSkinAsKept(*child, skin, *skin);
        mControlDescriptorRCPtr->InsertSubControl(child);
    } else {
        RCPtrArray<LControlDescriptor> rest;
        for (std::uint32_t i = 0; i < children->GetCount(); ++i)
            if (children->GetAt(i).Get() != edited.Get())
                rest.Add(children->GetAt(i));
        // The edited child leaves the list before its name and class change, and is inserted again
        // afterwards.
        ownerSkin->SetSubControls(rest);
        // Reports the removal by itself, so one edit sends two value changes: one without the
        // child and one with it under its new name.
        SendValueChange();
        // Has to be taken before the class and name are set, since FollowControlChange needs it to
        // find what belonged to the child under its old name.
        before = edited->GetIdentifier();
        edited->SetClassName(className);
        edited->SetName(controlName);
        SetSkinAsKept(*edited, skin, *skin);
        mControlDescriptorRCPtr->InsertSubControl(edited);
    }
    SendValueChange();
    // The child's own open editor, and what it and the closed ones would
    // put back, take the new name, class and skin, once the running
    // control shows the child under its new name.
    if (edited)
        LControlEditDlg::FollowControlChange(before.Get(), edited);
    FillChildList();
    // A new or renamed child is not the one FillChildList restored, so it is looked up by its new
    // name.
    const std::int32_t row = mListRCPtr->FindItemByText(controlName, kStringPanelNameColumn, true);
    if (row >= 0) {
        mListRCPtr->SetSelection(row, row, true);
        UpdateButtons();
    }
    return 0;
}

// Removes the selected entry from the data, refills the list and reports the change. With nothing
// selected it returns S_FALSE and changes nothing.
KWRESULT LControlEditStringPropertyPanel::RemoveSelectedEntry()
{
    if (!mListRCPtr)
        return E_FAIL;
    const std::int32_t selected = mListRCPtr->GetSelectedIndex();
    if (selected < 0)
        return S_FALSE;
    const std::uint32_t row = static_cast<std::uint32_t>(selected);
    // The parameter and string fills put the selection on row 0, so this brings it back near the
    // removed entry. After removing row 4 of 5 it selects row 3; after removing row 1 it stays at
    // 1, where the next entry now stands. An emptied list keeps no selection.
    const auto reselect = [this, selected] {
        const std::int32_t rows = static_cast<std::int32_t>(mListRCPtr->GetItemCount());
        if (rows > 0) {
            const std::int32_t at = std::min(selected, rows - 1);
            mListRCPtr->SetSelection(at, at, true);
        }
        UpdateButtons();
    };
    switch (mMode) {
    case kCreateParams: {
        if (!mCreateParamsRCPtr)
            return E_FAIL;
        WideString value;
        std::int32_t type = 0;
        // The id shown in column 0 is the key of the table. The value and type are received
        // because the call hands them out, and are not used further.
        if (mCreateParamsRCPtr->RemoveEntry(mListRCPtr->GetItemText(0, row), value, type) < 0)
            return E_FAIL;
        FillCreateParamList();
        reselect();
        SendValueChange();
        return 0;
    }
    case kStringTable: {
        if (!mStringTableRCPtr)
            return E_FAIL;
        StringTableEntry removed;
        if (mStringTableRCPtr->RemoveEntry(mListRCPtr->GetItemText(0, row), removed) < 0)
            return E_FAIL;
        FillStringRows();
        reselect();
        SendValueChange();
        return 0;
    }
    default: {
        if (!mControlDescriptorRCPtr || !mControlDescriptorRCPtr->GetSkin())
            return E_FAIL;
        const RCPtr<LSkinDescriptor> ownerSkin = mControlDescriptorRCPtr->GetSkin();
        const std::int32_t at = ownerSkin->FindSubControl(mListRCPtr->GetItemText(kStringPanelNameColumn, row));
        if (at >= 0 && ownerSkin->GetSubControls()) {
            const RCPtr<SubControlList> children = ownerSkin->GetSubControls();
            RCPtrArray<LControlDescriptor> rest;
            // Left out by index, so of several children with one name a single one goes.
            for (std::uint32_t i = 0; i < children->GetCount(); ++i)
                if (i != static_cast<std::uint32_t>(at))
                    rest.Add(children->GetAt(i));
            ownerSkin->SetSubControls(rest);
        }
        SendValueChange();
        // Needs no reselect: FillChildList falls back to the old index by itself when the selected
        // name is gone.
        FillChildList();
        return 0;
    }
    }
}

// --- Handlers --------------------------------------------------------------------------------------

NHRESULT LControlEditStringPropertyPanel::OnButtonClick(NotificationDistributorRCPtr distributor,
                                                        ConstNotificationRCPtr)
{
    // Both sides are compared as LNotificationDistributor pointers, because the address of that
    // base may differ from the address of the button object.
    const LNotificationDistributor* sender = distributor.Get();
    if (sender == static_cast<LNotificationDistributor*>(mAddRCPtr.Get()))
        AddOrEdit(false);
    else if (sender == static_cast<LNotificationDistributor*>(mEditRCPtr.Get()))
        AddOrEdit(true);
    else if (sender == static_cast<LNotificationDistributor*>(mRemoveRCPtr.Get()))
        AskAndRemove();
    return 0;
}

// Asks before removing. Without a selection or a running application object nothing is asked and
// nothing is removed.
void LControlEditStringPropertyPanel::AskAndRemove()
{
    const std::int32_t selected = mListRCPtr ? mListRCPtr->GetSelectedIndex() : -1;
    if (selected < 0 || gFrameworkApp == nullptr)
        return;
    const StringPanelModeNames& names = kStringPanelModes[mMode];
    // Child controls are asked about by name, which is in the second column; the other modes show
    // their id from the first.
    const WideString shown = mListRCPtr->GetItemText(mMode == kChildControls ? kStringPanelNameColumn : 0,
                                                     static_cast<std::uint32_t>(selected));
    WideString text(names.removeFormat);
    const std::int32_t at = text.Find(WideString(u"%s"));
    if (at >= 0) {
        // The mark is replaced by hand, so percent signs in the entry's name are plain text.
        // "remove String ID: %s" with the id TITLE becomes "remove String ID: TITLE".
        WideString before = text.Mid(0, at);
        before.Append(shown);
        text = before;
    }
    if (gFrameworkApp->ShowMessageBox(text, WideString(names.removeCaption), kStringPanelYesNoQuestion) ==
        kStringPanelAnswerYes)
        RemoveSelectedEntry();
}

void LControlEditStringPropertyPanel::AddOrEdit(bool edit)
{
    // The modal dialog runs for as long as the user likes, and the panel must outlive it even if
    // its owner lets go meanwhile.
    const RCPtr<LControl> hold(this);
    const std::int32_t selected = mListRCPtr ? mListRCPtr->GetSelectedIndex() : -1;
    if (edit && selected < 0)
        return;
    // Without a selection the row is set to 0 merely to get a valid number; it is read for edits
    // alone, which have a selection.
    const std::uint32_t row = static_cast<std::uint32_t>(std::max(selected, 0));
    const RCPtr<LRootWindow> window = CreateEditorDialog(WideString(kStringPanelModes[mMode].dialog), kFrameSystemMenu);
    if (!window)
        return;
    const RCPtr<LControl> root = window->GetRootControl();
    switch (mMode) {
    case kCreateParams: {
        const RCPtr<LAddEditCreateParamEntryDlg> dialog(dynamic_cast<LAddEditCreateParamEntryDlg*>(root.Get()));
        if (!dialog)
            break;
        if (edit) {
            // An edit needs exactly one selected row, since the dialog holds one entry.
            if (mListRCPtr->GetSelectedIndices().size() != 1)
                break;
            std::int32_t type = 0;
            WideString value, typeName;
            if (const auto* cell = dynamic_cast<const StringPanelValueCell*>(mListRCPtr->GetItemData(1, row).Get())) {
                value = cell->first;
                typeName = cell->second;
            }
            // A type name that is not known leaves the dialog without preset values; it is still
            // shown.
            if (CreateParamTypeFromName(typeName, type) >= 0)
                dialog->SetupForEdit(mListRCPtr->GetItemText(0, row), value, type);
        }
        if (dialog->RunModal() != kStringPanelDialogOk)
            break;
        WideString id, value;
        std::int32_t type = 0;
        if (dialog->GetValues(id, value, type) >= 0)
            ApplyCreateParam(id, value, type);
        break;
    }
    case kStringTable: {
        const RCPtr<LAddEditStringTableEntryDlg> dialog(dynamic_cast<LAddEditStringTableEntryDlg*>(root.Get()));
        if (!dialog || !mStringTableRCPtr)
            break;
        if (edit) {
            const WideString id = mListRCPtr->GetItemText(0, row);
            WideString help;
            // The help text has no column in the list, so it is read from the table.
            mStringTableRCPtr->GetHelp(id, help);
            // The dialog gets the text the row shows, which may be the English fallback. When it
            // is accepted, ApplyStringTableEntry stores it under the language selected in the box.
            dialog->SetupForEdit(id, mListRCPtr->GetItemText(1, row), help);
        }
        if (dialog->RunModal() != kStringPanelDialogOk)
            break;
        WideString id, text, help;
        if (dialog->GetValues(id, text, help) >= 0)
            ApplyStringTableEntry(id, text, help);
        break;
    }
    default: {
        const RCPtr<LAddEditControlDlg> dialog(dynamic_cast<LAddEditControlDlg*>(root.Get()));
        if (!dialog || !mControlDescriptorRCPtr || !mControlDescriptorRCPtr->GetSkin())
            break;
        const RCPtr<LSkinDescriptor> ownerSkin = mControlDescriptorRCPtr->GetSkin();
        WideString editedName;
        if (edit) {
            // Read before the dialog runs, because the list may be refilled or selected otherwise
            // while it is open.
            editedName = mListRCPtr->GetItemText(kStringPanelNameColumn, row);
            const WideString editedClass = mListRCPtr->GetItemText(kStringPanelClassColumn, row);
            dialog->SetupForEdit(editedClass, editedName);
            const std::int32_t at = ownerSkin->FindSubControl(editedName);
            if (at >= 0) {
                const RCPtr<LControlDescriptor> child = ownerSkin->GetSubControls()->GetAt(static_cast<std::uint32_t>(at));
                // The current skin is preselected only while the child's class matches the row, as
                // a skin is looked up by class and name together.
                if (child->GetSkin() && child->GetClassName() == editedClass)
                    dialog->SelectSkin(child->GetSkin()->GetSkinName());
            }
        }
        // Collects the names of all present children, the edited one included, for the dialog.
        StringArray names;
        if (const RCPtr<SubControlList> children = ownerSkin->GetSubControls()) {
            names.SetCount(children->GetCount());
            for (std::uint32_t i = 0; i < children->GetCount(); ++i)
                names.GetAt(i) = children->GetAt(i)->GetInstanceName();
        }
        dialog->SetExistingNames(names);
        if (dialog->RunModal() != kStringPanelDialogOk)
            break;
        WideString className, controlName, skinName;
        // For an added control editedName is still empty, which tells ApplyChildControl to make a
        // new child.
        if (dialog->GetClassAndName(className, controlName) >= 0 && dialog->GetSkinName(skinName) >= 0)
            ApplyChildControl(className, controlName, skinName, editedName);
        break;
    }
    }
}

NHRESULT LControlEditStringPropertyPanel::OnItemEdited(NotificationDistributorRCPtr,
                                                       ConstNotificationRCPtr notification)
{
    // A refill hears an edit only when it gives the edited row another
    // item: the edit ends first, while the row still shows its own cells.
    bool changed = true;
    // The other modes have no data written back here; their entries change through the dialogs.
    if (mMode == kChildControls && mControlDescriptorRCPtr) {
        const auto* cell = notification->GetPayloadAs<LMultiColumnListBox::ColumnRowParam>();
        if (cell != nullptr && cell->second >= 0) {
            const std::uint32_t row = static_cast<std::uint32_t>(cell->second);
            // The three numbers are read from the row together, whichever column was edited, since
            // the call sets them as a group. S_FALSE marks an edit that changed nothing.
            changed = mControlDescriptorRCPtr->SetSubControlOrders(
                          mListRCPtr->GetItemText(kStringPanelNameColumn, row),
                          StringPanelInteger(mListRCPtr->GetItemText(kStringPanelLOrderColumn, row)),
                          StringPanelInteger(mListRCPtr->GetItemText(kStringPanelLOrderColumn + 1, row)),
                          StringPanelInteger(mListRCPtr->GetItemText(kStringPanelZOrderColumn, row))) != S_FALSE;
        }
    }
    // The list cannot be refilled in the middle of a refill, so the edit is just remembered. One
    // real change is enough; a later edit without effect does not clear it.
    if (mRefreshing) {
        mEditedWhileRefreshing = mEditedWhileRefreshing || changed;
        return 0;
    }
    SendValueChange();
    return 0;
}

NHRESULT LControlEditStringPropertyPanel::OnListSelectionChange(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    UpdateButtons();
    return 0;
}

NHRESULT LControlEditStringPropertyPanel::OnLanguageNotification(NotificationDistributorRCPtr,
                                                                 ConstNotificationRCPtr notification)
{
    // Selecting and checking done by SetLanguageChecks also arrives here and must not be taken for
    // the user's choice.
    if (mRefreshing || !mLanguageRCPtr)
        return 0;
    if (notification->GetId() == InternNotificationId(u"NID_SELECTION_CHANGE")) {
        FillStringRows();
        return 0;
    }
    if (notification->GetId() == InternNotificationId(u"NID_ITEM_CHECK_CHANGE") && mApplicationRCPtr) {
        // Only the checked languages count; with none left, English stays.
        const RCPtr<LCheckedListBox> checks = mLanguageRCPtr->GetCheckedListBox();
        Array<std::uint32_t> locales;
        // The codes are gathered from the last item up: with English and French checked in the
        // full list, the locales become 12, 9.
        for (std::int32_t i = static_cast<std::int32_t>(mLanguageCodes.size()) - 1; i >= 0; --i)
            if (checks && checks->IsItemChecked(static_cast<std::uint32_t>(i)))
                locales.Add(mLanguageCodes[static_cast<std::size_t>(i)]);
        if (locales.GetCount() == 0)
            locales.Add(kLanguageEnglish);
        const Array<std::uint32_t>& held = mApplicationRCPtr->mLocales;
        // The comparison goes place by place, so the same languages in another order count as a
        // change and are written in the order gathered above.
        bool same = held.GetCount() == locales.GetCount();
        for (std::uint32_t i = 0; same && i < locales.GetCount(); ++i)
            same = held.GetAt(i) == locales.GetAt(i);
        if (!same) {
            mApplicationRCPtr->mLocales = locales;
            SendValueChange();
        }
    }
    return 0;
}

NHRESULT LControlEditStringPropertyPanel::OnItemRightClick(NotificationDistributorRCPtr,
                                                           ConstNotificationRCPtr notification)
{
    const auto* cell = notification->GetPayloadAs<LMultiColumnListBox::ColumnRowParam>();
    // The clicked row is selected first because the menu's command acts on the selection. Without
    // a row in the payload the selection stays and the menu is shown all the same.
    if (cell != nullptr && cell->second >= 0) {
        mListRCPtr->SetSelection(cell->second, cell->second, true);
        UpdateButtons();
    }
    if (mContextMenuRCPtr)
        ShowContextMenu(mContextMenuRCPtr);
    return 0;
}

NHRESULT LControlEditStringPropertyPanel::OnMenuItemActivated(NotificationDistributorRCPtr,
                                                              ConstNotificationRCPtr notification)
{
    // The handler is registered for the ids of all menu items, but acts on this one alone.
    if (!IsMenuItemActivation(notification, u"NID_MENU_GOTO_CHILD") || !mListRCPtr)
        return 0;
    const std::int32_t row = mListRCPtr->GetSelectedIndex();
    if (row < 0)
        return 0;
    const WideString name = mListRCPtr->GetItemText(kStringPanelNameColumn, static_cast<std::uint32_t>(row));
    // Opening another editor may change the windows around the panel, so it is kept alive until
    // the call is over.
    const RCPtr<LControl> hold(this);
    // Works only when the panel stands inside a control editor; under another top control the
    // command does nothing.
    const RCPtr<LControlEditDlg> editor(dynamic_cast<LControlEditDlg*>(GetTopControl().Get()));
    if (editor)
        editor->OpenChildControlEditor(name);
    return 0;
}

KWRESULT LControlEditStringPropertyPanel::ReleaseInternalReferences()
{
    // Undoes the count and menu target taken in BindChildren. The flag is cleared first, so a
    // second or nested call does not drop the count again.
    if (mMenuTargetHeld) {
        mMenuTargetHeld = false;
        DropInternalCount();
        SetMenuTarget(nullptr);
    }
    return LPanel::ReleaseInternalReferences();
}

// Gives a row control made after the binding the number range of its column. The sender is matched
// against the three number columns to learn which one it is.
NHRESULT LControlEditStringPropertyPanel::OnItemControlCreated(NotificationDistributorRCPtr distributor,
                                                               ConstNotificationRCPtr notification)
{
    if (!mListRCPtr)
        return 0;
    for (std::uint32_t column = kStringPanelLOrderColumn; column <= kStringPanelZOrderColumn; ++column) {
        if (static_cast<LNotificationDistributor*>(mListRCPtr->GetColumn(column).Get()) != distributor.Get())
            continue;
        // A payload that is not a control turns into null here, which SetNumberEditorRange
        // accepts.
        SetNumberEditorRange(dynamic_cast<LControl*>(notification->GetPayload().Get()), column);
    }
    return 0;
}

} // namespace KW
