#pragma once

#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Utilities/Storage/LRCPtrArray.h"
#include "KWFramework/Utilities/Storage/LTaggableObject.h"

#include <functional>
#include <vector>

namespace KW {

class LTextBox;

// One item of a list box, kept by value in the list. The list writes 1.0 or
// 0.0 as the selection; an item counts as selected at 0.5 or more.
struct ListItemEntry {
    RCPtr<LTaggableObject> data;
    double selection = 0.0;
    std::uint8_t alternate = 0;
    std::uint8_t separator = 0;
    std::uint8_t hidden = 0;
    // The list's last measure of the item text, in pixels without the row's
    // margin: valid while the data is the object it was measured for and
    // the list still measures with the same renderer and font (its
    // generation of measures, 0 for none). Nothing the row shows.
    const LTaggableObject* measuredData = nullptr;
    std::uint32_t measuredGeneration = 0;
    std::int32_t measuredTextWidth = 0;

    virtual ~ListItemEntry() = default;
    bool IsSelected() const { return selection >= 0.5; }
};

// The data of a list item that offers choices: a shared list of items
// whose own text is the chosen one. Null for any other data.
LRCPtrArray<LTaggableObject, 1, 0>* AsChoiceList(LTaggableObject* data);

// The row control of a list box. A row never owns an item: the list hands
// it a copy of one entry, and the row shows that entry's text in one of
// fourteen looks chosen from selection, alternate styling, separator,
// enabled state, hover and press.
//
// A row may carry an in-place editor, its child "editable": a text box, a
// combo box or a numeric up-down. The editor shows while the row has the
// focus, is loaded with the row text whenever the row is bound to another
// item, and reports a committed edit as the row's "NID_ITEM_EDITED" with
// the edited text. A combo box shows the choices of an item whose data is a
// choice list, loaded when the editor first shows. A child "editable" of
// another class shows and hides with the focus but is not wired. GUI thread
// only.
class LListBoxItem : public LControlLevel<LListBoxItem, LControl> {
public:
    LListBoxItem(const RCPtr<LControl>& parent, const WideString& name);

    virtual KWRESULT SetItemEntry(const ListItemEntry& entry, bool relayout);
    virtual std::int32_t GetLookIndex();
    // Commits the editor's value: posts "NID_ITEM_EDITED" with the edited
    // text on the row's own distributor. When the owner, hearing it, gives
    // the row another item in any way (told by the items' objects first),
    // the edit ends there: the editor closes and the keys go to the list,
    // as when the owner fills the list again. What the editor reports
    // while the owner hears the edit (its text again as the owner takes the
    // focus away, or another item's text it was given) is no edit and is not
    // reported. Always handled.
    virtual NHRESULT OnEditorNotification(NotificationDistributorRCPtr distributor,
                                          ConstNotificationRCPtr notification);
    // Puts a text into the editor without hearing the editor's echo. E_FAIL
    // without an editor or with an editor of a class the row does not wire
    // (nothing is muted then); else 0.
    virtual KWRESULT SetEditorValue(const WideString& text);

    KWRESULT SetText(const WideString& text) override;
    void OnValueChanged() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    WideString GetLookName(std::uint32_t index) override;
    KWRESULT OnCreated() override;
    WideString GetToolTipText() override;
    KWRESULT BeginCapture(std::int32_t button, std::int32_t x, std::int32_t y) override;
    // A press while another row of the list (or of its table) holds an
    // edit acts on the item this row shows at the press, wherever the
    // edit's end (its owner filling the list again) moves that item: the
    // list tells which row now shows it (see LListBox::PressTarget).
    KWRESULT MouseDown(const RCPtr<LMouseButtonParam>& event) override;
    // Escape or Enter left by the editor: the editor hides and the row keeps
    // the focus.
    KWRESULT HandleSiblingKey(const RCPtr<LKeyParam>& event) override;
    // Tab from the editor: the row takes the focus back and passes the key
    // on; from the last row (the first, backwards) the focus leaves the list.
    KWRESULT ProcessKey(const RCPtr<LKeyParam>& event) override;
    // While the row itself holds the focus (its edit ended with Escape or
    // Enter), the list's moving keys (the arrows, Page Up and Down, Home and
    // End) go to its list, as when the list holds the focus.
    KWRESULT PreviewKey(const RCPtr<LKeyParam>& event) override;
    // Rows read no create parameters of their own: the list's parameters
    // named "LIST_ITEM_..." go, without that prefix, to a numeric up-down
    // editor. 1 when the list has none or the editor is no numeric up-down.
    KWRESULT ProcessCreateParams() override;

    WideString GetItemText() const;
    void UpdateState();
    KWRESULT MeasureRow(std::int32_t& width, std::int32_t& height);
    KWRESULT SetSeparator(bool separator);
    std::int32_t GetSeparatorHeight();
    const ListItemEntry& GetEntry() const { return mEntry; }
    void SetForwardCaptureToList(bool on) { mForwardCaptureToList = on; }
    bool HasEditor() const { return static_cast<bool>(mEditorRCPtr); }
    const RCPtr<LControl>& GetEditor() const { return mEditorRCPtr; }
    bool IsComboBoxEditor() const;
    // Whether the editor is visible with a size.
    bool IsEditorShowing() const;
    // Whether the row or its editor holds the keyboard focus.
    bool HoldsFocus() const { return mHasFocus || mContainsFocus; }
    // Set by the list while it ends the row's edit, so that what the edit
    // sets off does not end it again.
    bool IsEndingEdit() const { return mEndingEdit; }
    void SetEndingEdit(bool on) { mEndingEdit = on; }
    // Ends the edit without a word to the owner: the focused text box puts
    // back its last accepted text and lets the focus go unasked while
    // letGo moves it, and the row hears nothing from its editor meanwhile.
    void CloseEditorUnheard(const std::function<void()>& letGo);

protected:
    ~LListBoxItem() override;

    // The notification the row hears from its editor; null for an editor
    // of another class.
    const char16_t* EditorNotificationId() const;
    // Loads the row text, and for a combo box the item's choices or none,
    // into the editor after the row was bound to other data.
    void RefreshEditor(const WideString& text);
    // Commits what the row's focused text box holds and has not committed,
    // as Enter would; false when an owner refused it.
    bool CommitTypedText(bool& committed);
    // The text box inside the row that holds the focus, or null.
    RCPtr<LTextBox> FocusedTextBox() const;
    // Hides the editor by taking the focus to the row itself.
    void LeaveEditor(bool committed);
    // ProcessKey's work for a row with an editor.
    KWRESULT ProcessRowKey(const RCPtr<LKeyParam>& event);

    bool mForwardCaptureToList = false;
    RCPtr<LControl> mEditorRCPtr;
    bool mChoicesPending = false;
    bool mEndingEdit = false;
    // A commit gave the row another item, which ended the edit: the
    // editor's steps still coming belong to the item that left, and the
    // editor shows the row's own item when it opens again.
    bool mEditMoved = false;
    // Set while the row's edit is being reported to its list.
    bool mCommitting = false;
    ListItemEntry mEntry;
};

} // namespace KW
