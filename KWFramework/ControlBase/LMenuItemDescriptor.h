#pragma once

#include "KWFramework/ControlBase/LMenuDescriptor.h"

namespace KW {

// One menu item; its own items form its sub-menu.
class LMenuItemDescriptor : public LMenuDescriptor {
public:
    // An item without sub-items; the shortcut and status texts are empty.
    LMenuItemDescriptor(const WideString& itemText, const WideString& itemNotificationId, bool itemEnabled,
                        bool itemChecked, bool itemSeparator);
    ~LMenuItemDescriptor() override = default;

    // The item's text.
    WideString ToString() const override { return text; }

    // The fields, the shortcut and status texts included, and copies of the
    // sub-items.
    RCPtr<LMenuDescriptor> Clone() const override;
    RCPtr<LMenuItemDescriptor> CloneItem() const;

    // The label.
    WideString text;
    // The display text of the key that triggers the item; the popup menu
    // fills it.
    WideString hotKeyText;
    // What followed the first '|' of the item's text in the item list.
    WideString statusText;
    // Posted when the item is chosen; empty for separators and sub-menus.
    WideString notificationId;
    bool enabled = true;
    bool checked = false;
    // Never selectable; its texts are empty.
    bool separator = false;
};

} // namespace KW
