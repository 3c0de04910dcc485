#pragma once

#include "KWFramework/Controls/LCheckedListBoxItem.h"

namespace KW {

// The row of a tree view: a checked list row whose "checkBox" is the
// expander of the entry it shows, moved right by the entry's depth. GUI
// thread only.
class LTreeViewItem : public LCheckedListBoxItem {
public:
    LTreeViewItem(const RCPtr<LControl>& parent, const WideString& name);

    // Puts the row at level times the expander's width from its horizontal
    // reference (the skin's own offset is replaced, not added to). E_FAIL
    // when the row has no "checkBox" to measure.
    KWRESULT SetIndentLevel(std::uint32_t level);

protected:
    ~LTreeViewItem() override;
};

} // namespace KW
