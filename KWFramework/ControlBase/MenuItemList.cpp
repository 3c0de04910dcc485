/*
 * Turns a flat table of dotted ids and texts into a tree of menus. ParseMenuItemList first sorts
 * the entries into one top list and a map of named groups, then MenuBuilder walks the top list and
 * expands each reference to a group by recursion. Because all groups are collected before building
 * starts, an entry may refer to a group that appears later in the table. Path, depth and item
 * count are kept in the one builder, which bounds the whole tree.
 */
#include "KWFramework/ControlBase/MenuItemList.h"

#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/System/DebugLog.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

#include <cstdint>
#include <map>
#include <vector>

namespace KW {

namespace {

// A key ending in a dot refers to a group; the text is still uncut, label and status together.
struct KeyText {
    WideString key;
    WideString text;
};

using ItemList = std::vector<KeyText>;
using GroupMap = std::map<WideString, ItemList>;

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Leading white space and a sign allowed; reading stops at the first other
// character; no digits give 0. Saturates at the 32-bit limits.
std::int32_t ReadInteger(const WideString& text)
{
    const auto view = text.GetView();
    std::size_t i = 0;
    while (i < view.size() && (view[i] == u' ' || (view[i] >= u'\t' && view[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < view.size() && (view[i] == u'+' || view[i] == u'-')) {
        negative = view[i] == u'-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < view.size() && IsDigit(view[i]); ++i) {
        value = value * 10 + (view[i] - u'0');
        // Holding the value one above INT32_MAX keeps long digit strings from overflowing, yet
        // lets the lowest negative number through: "99999999999" gives 2147483647 and
        // "-99999999999" gives -2147483648.
        if (value > std::int64_t{INT32_MAX} + 1)
            value = std::int64_t{INT32_MAX} + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return static_cast<std::int32_t>(value);
}

// Use one builder per menu, since the count is not reset, and keep the map alive while it works,
// since it is held by reference.
class MenuBuilder {
public:
    explicit MenuBuilder(const GroupMap& groups) : mGroups(groups) {}

    void Build(const ItemList& pairs, LMenuDescriptor& menu, int depth)
    {
        menu.RemoveAllItems();
        for (const KeyText& pair : pairs) {
            // A pair is counted before it is looked at, so a reference that is then skipped uses
            // up an item too. Once the limit is hit, the enclosing calls stop at their own next
            // pair.
            if (!TakeItem())
                return;
            WideString label = pair.text;
            WideString status;
            const std::int32_t bar = pair.text.Find(WideString(u"|"));
            if (bar >= 0) {
                label = pair.text.Mid(0, bar);
                status = pair.text.Mid(bar + 1);
            }
            const auto key = pair.key.GetView();
            if (!key.empty() && key.back() == u'.') {
                std::size_t length = key.size();
                // A key of dots alone leaves an empty name, which matches no group because entries
                // with an empty first part are dropped in parsing.
                while (length > 0 && key[length - 1] == u'.')
                    --length;
                const WideString groupName(key.substr(0, length));
                const auto group = mGroups.find(groupName);
                // The top list is built at depth 0, so a reference at depth 31 still opens and one
                // at depth 32 is skipped.
                if (group == mGroups.end() || depth >= kMaxMenuDepth || IsOnPath(groupName))
                    continue;
                RCPtr<LMenuItemDescriptor> item(new LMenuItemDescriptor(label, WideString(), true, false, false));
                if (!status.IsEmpty())
                    item->statusText = status;
                menu.InsertItem(menu.GetItemCount(), item);
                // The name stays on the path only while its group is being built. Thus A inside B
                // inside A is skipped, but two neighbouring items may both show A.
                mPath.push_back(groupName);
                Build(group->second, *item, depth + 1);
                mPath.pop_back();
            } else if (pair.key == u"-") {
                menu.AddSeparator(menu.GetItemCount());
            } else {
                RCPtr<LMenuItemDescriptor> item(new LMenuItemDescriptor(label, pair.key, true, false, false));
                item->statusText = status;
                menu.InsertItem(menu.GetItemCount(), item);
            }
        }
    }

private:
    // Counts one more item of the menu; false once the menu has all it may
    // have, which is logged the first time.
    bool TakeItem()
    {
        if (mItems < kMaxMenuItems) {
            ++mItems;
            return true;
        }
        // Several levels of recursion can be refused in turn; the flag keeps that to one log line.
        if (!mRefusalLogged) {
            mRefusalLogged = true;
            DebugLog::GetInstance().GetNarrowStream()
                << "A menu would have more than " << kMaxMenuItems << " items: the rest is left out" << std::endl;
        }
        return false;
    }

    bool IsOnPath(const WideString& group) const
    {
        for (const WideString& name : mPath)
            if (name == group)
                return true;
        return false;
    }

    const GroupMap& mGroups;
    std::vector<WideString> mPath;
    std::size_t mItems = 0;
    bool mRefusalLogged = false;
};

} // namespace

RCPtr<LMenuDescriptor> ParseMenuItemList(const Array<Pair<WideString, WideString>>& entries)
{
    ItemList top;
    GroupMap groups;
    for (std::uint32_t i = 0; i < entries.GetCount(); ++i) {
        const WideString& id = entries.GetAt(i).first;
        const WideString& text = entries.GetAt(i).second;
        const StringArray parts = id.Split(u".");
        if (parts.GetCount() < 2)
            continue;
        const WideString& first = parts.GetAt(0);
        const bool sub = !id.IsEmpty() && id.GetView().back() == u'.';
        if (first.IsEmpty())
            continue; // the top menu with order -1, which no list accepts
        // A leading digit marks a top menu entry, so a group name cannot start with one. Parts
        // after the key are ignored.
        if (IsDigit(first.GetText()[0])) {
            WideString key = parts.GetAt(1);
            if (sub)
                key += WideString(u".");
            // The list's size is the next order expected. With 00, 01, 03, 04 the last two are
            // dropped, as the size stays 2.
            if (ReadInteger(first) == static_cast<std::int64_t>(top.size()))
                top.push_back({key, text});
            continue;
        }
        WideString key = parts.GetCount() > 2 ? parts.GetAt(2) : WideString();
        if (sub)
            key += WideString(u".");
        // This creates the group even if the entry is then dropped, so a reference to it shows an
        // empty sub-menu instead of being skipped.
        ItemList& list = groups[first];
        if (ReadInteger(parts.GetAt(1)) == static_cast<std::int64_t>(list.size()))
            list.push_back({key, text});
    }
    RCPtr<LMenuDescriptor> menu(new LMenuDescriptor());
    MenuBuilder(groups).Build(top, *menu, 0);
    return menu;
}

} // namespace KW
