#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LDropDownControl.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

#include <vector>

namespace KW {

class LListBox;
class LTextBox;

// The drop-down list of text items: a closed control showing the text of the
// selected item, and its child "listBox" that opens below or above it. An
// optional child "textBox" makes it editable: a committed text selects the
// item of that text (case ignored) and, with typed items added, becomes a
// new item when none matches. The combo box keeps its own selected index
// (-1 for none), mirrors the selected item's text in its own text and in the
// text box, and sends "NID_SELECTION_CHANGE" when the selection changes. It
// passes its text box's validation and text notifications on as its own.
//
// The items are the list's entries; the combo box never copies them. A
// press on the closed combo box can be dragged into the list and released
// on an item: the press is recorded before the list opens and taken into
// the list's coordinates after the list has been placed for this opening.
// GUI thread only.
class LComboBox : public LControlLevel<LComboBox, LDropDownControl> {
public:
    LComboBox(const RCPtr<LControl>& parent, const WideString& name);

    virtual KWRESULT SetItemCount(std::int32_t count);
    virtual KWRESULT SetItems(const StringArray& texts);
    virtual KWRESULT SetItemsFromArray(const RCPtr<LTaggableObject>& array);
    virtual std::int32_t SetSelectedIndex(std::int32_t index);
    virtual KWRESULT UpdateLook();

    bool IsDroppedDown() override;
    KWRESULT SetDroppedDown(bool open) override;
    KWRESULT SetText(const WideString& text) override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    WideString GetLookName(std::uint32_t index) override;
    KWRESULT PreviewKey(const RCPtr<LKeyParam>& event) override;
    KWRESULT HandleSiblingKey(const RCPtr<LKeyParam>& event) override;
    KWRESULT Initialize() override;
    KWRESULT ProcessCreateParams() override;
    KWRESULT OnCreated() override;
    WideString GetToolTipText() override;

    RCPtr<LListBox> GetListBox() const;
    RCPtr<LTextBox> GetTextBox() const;
    bool HasTextBox() const;
    RCPtr<LTaggableObject> GetItemData(std::int32_t index) const;
    std::int32_t GetItemCount() const;
    // The new item's index, or E_INVALIDARG (no tag) or E_FAIL (no list).
    std::int32_t AddItemText(const WideString& text);
    std::int32_t InsertItem(std::int32_t index, const RCPtr<LTaggableObject>& data);
    // Replaces an item's data by a text; the selected item's text becomes
    // the combo box's. E_INVALIDARG without list or for an index past the
    // items.
    KWRESULT SetItemText(std::int32_t index, const WideString& text);
    KWRESULT SetTextReadOnly(bool readOnly);
    // The icon size of a checked list; E_FAIL for any other list.
    KWRESULT GetIconSize(std::int32_t& width, std::int32_t& height);

    std::int32_t GetSelectedIndex() const { return mSelectedIndex; }
    std::int32_t GetInitialSelectedIndex() const { return mInitialSelectedIndex; }
    void SetAddTypedItems(bool on) { mAddTypedItems = on; }
    bool GetAddTypedItems() const { return mAddTypedItems; }

protected:
    ~LComboBox() override;

    NHRESULT OnListVisibilityChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnItemActivated(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnTextBoxValidating(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnTextBoxValidated(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnTextBoxTextChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnTextBoxFocusChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    // Selects the item of a committed text (case ignored), adding it as a
    // new item when none matches and typed items are added.
    void SelectCommittedText(const WideString& text);
    // Sets the text box's text without hearing its echo.
    void SetTextBoxText(const WideString& text);

    RCPtr<LListBox> mListBoxRCPtr;
    std::int32_t mSelectedIndex = -1;
    std::int32_t mInitialSelectedIndex = 0;
    // The last left press on the combo box, in its own coordinates.
    PointT<double> mPressPoint;
    bool mAddTypedItems = false;
    // Set while "NID_DROPDOWN_OPENING" is out: an opening asked for by its
    // listeners is the one under way.
    bool mNotifyingOpening = false;
};

} // namespace KW
