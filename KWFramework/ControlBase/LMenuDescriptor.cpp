/*
 * Builds and takes apart menu trees in which a menu owns its items and each inserted item holds a
 * counted reference back to its menu. Those two references form a cycle, so the back links are
 * also counted as internal and must be cut before a tree can be freed. InsertItem is the path by
 * which items enter a menu, also for AddItem, AddSeparator and cloning, and SetParent keeps the
 * counts in step with the links.
 */
#include "KWFramework/ControlBase/LMenuDescriptor.h"

#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/ObjectBase/NullRCPtr.h"

namespace KW {

LMenuDescriptor::~LMenuDescriptor()
{
    RemoveAllItems();
    SetParent(nullptr);
}

void LMenuDescriptor::SetParent(LMenuDescriptor* parent)
{
    if (parent == mParent.Get())
        return;
    // The new parent's internal count goes up before the link is stored, and the old parent's goes
    // down while the local pointer still keeps that menu alive.
    if (parent != nullptr)
        parent->AddInternalCount();
    RCPtr<LMenuDescriptor> old = std::move(mParent);
    mParent = parent;
    if (old)
        old->DropInternalCount();
    // old lets go of its reference here, after its count no longer counts it
    // as internal.
}

KWRESULT LMenuDescriptor::InsertItem(std::uint32_t index, const RCPtr<LMenuItemDescriptor>& item)
{
    // An index equal to the count is allowed and appends; with 3 items, 3 is valid and 4 is
    // refused.
    if (!item || index > mItems.GetCount())
        return E_INVALIDARG;
    const KWRESULT result = mItems.Insert(index, item);
    if (result < 0)
        return result;
    // Linked only after the insertion succeeded, so a failed one leaves the item's previous parent
    // in place.
    item->SetParent(this);
    return result;
}

KWRESULT LMenuDescriptor::AddItem(std::uint32_t index, const WideString& text, const WideString& notificationId,
                                  bool enabled, bool checked)
{
    RCPtr<LMenuItemDescriptor> item(new LMenuItemDescriptor(text, notificationId, enabled, checked, false));
    return InsertItem(index, item);
}

KWRESULT LMenuDescriptor::AddSeparator(std::uint32_t index)
{
    RCPtr<LMenuItemDescriptor> item(new LMenuItemDescriptor(WideString(), WideString(), true, false, true));
    return InsertItem(index, item);
}

KWRESULT LMenuDescriptor::GetItemText(std::uint32_t index, MenuItemState& state) const
{
    state = MenuItemState();
    if (index >= mItems.GetCount())
        return E_INVALIDARG;
    const LMenuItemDescriptor& item = *mItems.GetAt(index);
    state.enabled = item.enabled;
    state.checked = item.checked;
    state.text = item.text;
    return S_OK;
}

const RCPtr<LMenuItemDescriptor>& LMenuDescriptor::GetItem(std::uint32_t index) const
{
    // The result is a reference, so a bad index needs a lasting null pointer to refer to rather
    // than a temporary.
    if (index >= mItems.GetCount())
        return NullRCPtr<LMenuItemDescriptor>;
    return mItems.GetAt(index);
}

KWRESULT LMenuDescriptor::RemoveAllItems()
{
    // Counts down with i one above the index, because an unsigned index could not drop below 0 to
    // end the loop. With 3 items it visits 2, 1, 0.
    for (std::uint32_t i = mItems.GetCount(); i > 0; --i) {
        const RCPtr<LMenuItemDescriptor>& item = mItems.GetAt(i - 1);
        // An item later inserted into another menu already points there, and that link must
        // survive. An item listed twice here has a null parent by the second visit and is skipped.
        if (item && item->mParent.Get() == this)
            item->SetParent(nullptr);
    }
    mItems.RemoveAll();
    return S_OK;
}

KWRESULT LMenuDescriptor::ReleaseInternalReferences()
{
    RemoveAllItems();
    // Succeeds only when no internal references are left and a single reference remains; anything
    // else still holding this menu gives E_FAIL.
    return GetInternalRefCount() == 0 && GetRefCount() == 1 ? S_OK : E_FAIL;
}

void LMenuDescriptor::CloneItemsInto(LMenuDescriptor& target) const
{
    for (std::uint32_t i = 0; i < mItems.GetCount(); ++i) {
        const RCPtr<LMenuItemDescriptor>& item = mItems.GetAt(i);
        // Appends at the target's current end, so the order is kept and items already in the
        // target stay. CloneItem calls back into this method for its own items, which copies
        // sub-menus to any depth.
        if (item)
            target.InsertItem(target.GetItemCount(), item->CloneItem());
    }
}

RCPtr<LMenuDescriptor> LMenuDescriptor::Clone() const
{
    RCPtr<LMenuDescriptor> copy(new LMenuDescriptor());
    CloneItemsInto(*copy);
    return copy;
}

LMenuItemDescriptor::LMenuItemDescriptor(const WideString& itemText, const WideString& itemNotificationId,
                                         bool itemEnabled, bool itemChecked, bool itemSeparator)
    : text(itemText), notificationId(itemNotificationId), enabled(itemEnabled), checked(itemChecked),
      separator(itemSeparator)
{
}

RCPtr<LMenuItemDescriptor> LMenuItemDescriptor::CloneItem() const
{
    RCPtr<LMenuItemDescriptor> copy(new LMenuItemDescriptor(text, notificationId, enabled, checked, separator));
    // The constructor does not take these two texts, so they are copied separately; a new field
    // outside the constructor needs a line here too.
    copy->hotKeyText = hotKeyText;
    copy->statusText = statusText;
    CloneItemsInto(*copy);
    return copy;
}

RCPtr<LMenuDescriptor> LMenuItemDescriptor::Clone() const
{
    // Cloning an item through a menu pointer thus yields a full item with its texts and flags, not
    // a bare menu.
    return CloneItem();
}

} // namespace KW
