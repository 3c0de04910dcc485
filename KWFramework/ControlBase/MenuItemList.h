#pragma once

#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/Utilities/Storage/Array.h"
#include "KWFramework/Utilities/Storage/Pair.h"

#include <cstddef>

namespace KW {

// Builds a menu tree from (id, text) entries, normally a string table's in id
// order. An id is cut at its dots:
//   "<order>.<key>"           an item of the top menu;
//   "<group>.<order>.<key>"   an item of the sub-menu list of that group;
// an id that ends with "." makes its key a sub-menu item ("01.OPTIONS." shows
// the group OPTIONS), the key "-" a separator, and any other key an item
// posting the key as its notification id. Orders must run 0, 1, 2, ... within
// each list; an entry out of place is dropped. A text "label|status" gives
// the label and the status text. Ids without a dot are ignored.
//
// A group that is already being built on the current path counts as missing
// (a group that contains itself is skipped), and sub-menus nest at most
// kMaxMenuDepth deep. Groups may name each other more than once, so a short
// table could describe millions of items: one menu, its sub-menus included,
// holds at most kMaxMenuItems items (separators and sub-menu items count);
// the items after those are left out, which is logged once. Entries that do
// not fit give an empty menu, not null.
RCPtr<LMenuDescriptor> ParseMenuItemList(const Array<Pair<WideString, WideString>>& entries);

inline constexpr int kMaxMenuDepth = 32;
inline constexpr std::size_t kMaxMenuItems = 10000;

} // namespace KW
