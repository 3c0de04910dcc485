#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LListBox.h"

namespace KW {

class LBitmap;
class LButton;
class LCheckedListBoxItem;

// One item of a checked list: a list entry with its checked state and icon.
struct CheckedItemEntry : ListItemEntry {
    std::uint8_t checked = 0;
    RCPtr<LBitmap> icon;
};

// A list box whose entries also carry a checked state and an icon, shown on
// each row's "checkBox". It keeps the checked state in its entries, writes
// it into the rows when it binds them (never reading that back as a user's
// change) and tells its clients about check changes and check-box clicks.
// A plain checked list takes its icons from its look 3 ("ListBoxWithIcons").
// A template that is no checked row fails creation. GUI thread only.
class LCheckedListBox : public LControlLevel<LCheckedListBox, LListBox> {
public:
    LCheckedListBox(const RCPtr<LControl>& parent, const WideString& name);

    virtual void SetCheckBoxesAutoValueSet(bool on);
    virtual void RecountCheckedItems();
    virtual CheckedItemEntry& CheckedEntryAt(std::uint32_t index);

    KWRESULT Initialize() override;
    std::uint32_t GetItemCount() const override;
    std::int32_t SetItemCount(std::uint32_t count) override;
    KWRESULT RemoveItem(std::uint32_t index) override;
    KWRESULT RemoveAllItems() override;
    KWRESULT CreateItemControl() override;
    KWRESULT BindItemControl(std::uint32_t index, std::int32_t& position) override;
    KWRESULT SwapItems(std::uint32_t a, std::uint32_t b) override;
    ListItemEntry& EntryAt(std::uint32_t index) override;
    KWRESULT InsertEntry(std::uint32_t index) override;
    KWRESULT EraseEntry(std::uint32_t index) override;

    std::int32_t GetCheckedCount() const { return mCheckedCount; }
    bool IsItemChecked(std::uint32_t index);
    void SetItemChecked(std::uint32_t index, bool checked);
    RCPtr<LBitmap> GetItemIcon(std::uint32_t index);
    KWRESULT SetItemIcon(std::uint32_t index, const RCPtr<LBitmap>& icon);
    KWRESULT GetIconSize(std::int32_t& width, std::int32_t& height);
    void SetCheckBoxesFixedLook(bool on);
    RCPtr<LCheckedListBoxItem> GetCheckedItemControl(std::int32_t position) const;
    std::uint32_t GetIconCount() const { return static_cast<std::uint32_t>(mIcons.size()); }

protected:
    ~LCheckedListBox() override;

    NHRESULT OnCheckBoxValueChanged(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnCheckBoxClicked(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnCheckBox(NotificationDistributorRCPtr distributor, bool valueChanged);
    void SetItemControlChecked(LCheckedListBoxItem* row, bool checked);
    void SetItemControlIcon(LCheckedListBoxItem* row, const RCPtr<LBitmap>& icon);
    void CollectIcons();

    std::vector<CheckedItemEntry> mEntries;
    bool mCheckBoxesFixedLook = false;
    bool mCheckBoxesAutoValueSet = true;
    std::int32_t mCheckedCount = 0;
    std::vector<RCPtr<LBitmap>> mIcons;
};

} // namespace KW
