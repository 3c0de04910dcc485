#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/LTaggableObject.h"
#include "KWFramework/Utilities/Storage/RCPtrArray.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

class LMenuItemDescriptor;

// The state of one menu item as menus show it and owners may change it.
struct MenuItemState {
    bool enabled = false;
    bool checked = false;
    WideString text;
};

// A menu: its items in menu order. Every item is itself a menu (its items
// are its sub-menu) and points back to the menu that holds it. That back
// reference counts as an internal reference of the holder, so when only the
// items' links remain, ReleaseInternalReferences (RemoveAllItems) cuts them
// and the whole tree is freed.
//
// GUI thread only.
class LMenuDescriptor : public LTaggableObject {
public:
    LMenuDescriptor() = default;
    ~LMenuDescriptor() override;

    // Insert a new item (or a separator, or the given item) at index and make
    // this menu its parent. The result is the index; E_INVALIDARG for an
    // index past the item count, nothing changed.
    KWRESULT AddItem(std::uint32_t index, const WideString& text, const WideString& notificationId, bool enabled,
                     bool checked);
    KWRESULT AddSeparator(std::uint32_t index);
    KWRESULT InsertItem(std::uint32_t index, const RCPtr<LMenuItemDescriptor>& item);

    // The state is first cleared; E_INVALIDARG for an index past the end.
    KWRESULT GetItemText(std::uint32_t index, MenuItemState& state) const;

    // Cuts every item's parent link, last first, and empties the item list.
    KWRESULT RemoveAllItems();

    // A deep copy whose items have the copy as parent.
    virtual RCPtr<LMenuDescriptor> Clone() const;

    std::uint32_t GetItemCount() const { return mItems.GetCount(); }
    const RCPtr<LMenuItemDescriptor>& GetItem(std::uint32_t index) const;
    const RCPtr<LMenuDescriptor>& GetParent() const { return mParent; }

    KWRESULT ReleaseInternalReferences() override;

protected:
    // Replaces the parent link, moving the internal count with it.
    void SetParent(LMenuDescriptor* parent);
    // Copies of this menu's items into target.
    void CloneItemsInto(LMenuDescriptor& target) const;

private:
    RCPtrArray<LMenuItemDescriptor> mItems;
    RCPtr<LMenuDescriptor> mParent;
};

} // namespace KW
