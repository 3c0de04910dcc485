#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LCheckedListBox.h"

namespace KW {

class LTreeViewItem;

// One entry of a tree view: a checked entry (checked means expanded) that
// also names its parent entry.
struct TreeItemEntry : CheckedItemEntry {
    // The parent's index in the flat order; -1 at the top level.
    std::int32_t parent = -1;
};

// A tree shown as a flat, scrolling checked list. The entries are kept in
// pre-order (every entry directly followed by its descendants), so the list
// machinery draws, scrolls and selects them unchanged. Each row's check box
// is the expander, enabled only for entries with descendants, and the row
// is indented by the entry's depth; an entry below a collapsed one is
// hidden with the list's own hidden flag. Walks up a parent chain never
// take more steps than there are entries. GUI thread only.
class LTreeView : public LControlLevel<LTreeView, LCheckedListBox> {
public:
    LTreeView(const RCPtr<LControl>& parent, const WideString& name);

    // Makes the entry a child of the new parent (negative: the top level)
    // and answers its new index. It stays where it is when its subtree
    // already follows the new parent or a child of it and the order stays
    // one; otherwise it moves with its subtree as one block to the end of
    // the new parent's subtree (of the list at the top level), every link
    // renumbered. The new parent is expanded. Refused, the index answered
    // unchanged, for the first entry, an index or a parent past the end, the
    // entry itself, its present parent and any entry of its own subtree.
    // A row editing an entry at or after the first one the move touches
    // ends its edit first, on its own item; the move then acts on the two
    // entries wherever the owner hearing the edit put them (-1 when it took
    // the entry away; refused when it took the parent).
    virtual std::int32_t MoveItem(std::uint32_t index, std::int32_t newParent);
    // -1 past the end.
    virtual std::int32_t GetParentIndex(std::uint32_t index);
    // The number of ancestors; 0 past the end.
    virtual std::int32_t GetItemLevel(std::uint32_t index);
    // The number of entries in the subtree below it; 0 past the end.
    virtual std::int32_t GetDescendantCount(std::uint32_t index);
    // No range check.
    virtual TreeItemEntry& TreeEntryAt(std::uint32_t index);
    // Hides every descendant below a collapsed ancestor and shows the rest.
    virtual void UpdateSubtreeVisibility(std::uint32_t index);

    void OnIdle() override;
    KWRESULT Initialize() override;
    std::uint32_t GetItemCount() const override;
    // Trees keep their own order.
    bool Sort() override;
    KWRESULT SortRange(std::uint32_t start, std::uint32_t count) override;
    KWRESULT CreateItemControl() override;
    KWRESULT BindItemControl(std::uint32_t index, std::int32_t& position) override;
    KWRESULT SwapItems(std::uint32_t a, std::uint32_t b) override;
    ListItemEntry& EntryAt(std::uint32_t index) override;
    KWRESULT InsertEntry(std::uint32_t index) override;
    // Erases the entry with its whole subtree.
    KWRESULT EraseEntry(std::uint32_t index) override;
    CheckedItemEntry& CheckedEntryAt(std::uint32_t index) override;
    void SetCheckBoxesAutoValueSet(bool on) override;

    // Expands an entry. With a row and an expander that sets its own value,
    // as the user's click would; otherwise directly, and the rows follow.
    KWRESULT ExpandItem(std::uint32_t index);
    bool IsAncestorOf(std::uint32_t ancestor, std::uint32_t index);
    RCPtr<LTreeViewItem> GetTreeItemControl(std::int32_t position) const;

protected:
    ~LTreeView() override;

    NHRESULT OnExpanderValueChanged(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnExpanderClicked(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnExpander(NotificationDistributorRCPtr distributor, bool valueChanged);
    // The parent of an entry when it names an entry, else -1.
    std::int32_t ValidParent(std::uint32_t index) const;
    // Whether an ancestor of the entry is collapsed.
    bool HasCollapsedAncestor(std::uint32_t index) const;
    void RefreshAfterTreeChange(std::uint32_t from);
    // Whether MoveItem leaves the entry as it is (see there).
    bool IsMoveRefused(std::uint32_t index, std::int32_t newParent);
    // MoveItem once no row's edit stands in its way.
    std::int32_t MoveEntry(std::uint32_t index, std::int32_t newParent);
    // A row keeps the indent its entry gave it.
    double GetRowOffset(const LListBoxItem& row) override;

    std::vector<TreeItemEntry> mTreeEntries;
    bool mBinding = false;
};

} // namespace KW
