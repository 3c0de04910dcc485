/*
 * Turns an entry's depth into the row's horizontal offset, measured in widths of the row's own
 * expander button.
 */
#include "KWFramework/Controls/LTreeViewItem.h"

#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/Controls/LButton.h"

namespace KW {

LTreeViewItem::LTreeViewItem(const RCPtr<LControl>& parent, const WideString& name) : LCheckedListBoxItem(parent, name)
{
}

LTreeViewItem::~LTreeViewItem() = default;

KWRESULT LTreeViewItem::SetIndentLevel(std::uint32_t level)
{
    const RCPtr<LButton> expander = GetCheckBox();
    if (!expander)
        return E_FAIL;
    const double indent = static_cast<double>(level) * expander->GetBounds().width;
    // Reading the placement first keeps its size and other position parts; with an expander 16
    // wide, level 3 sets the offset to 48.
    PositionSpec position;
    SizeSpec size;
    const KWRESULT read = GetAxisPlacement(0, position, size);
    if (read < 0)
        return read;
    position.absOffset = indent;
    return SetAxisPlacement(0, position, size);
}

} // namespace KW
