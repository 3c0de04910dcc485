/*
 * The row of a popup menu runs the base class's check mark update and then answers true whatever
 * the base answered.
 */
#include "KWFramework/Controls/LMenuListBoxItem.h"

namespace KW {

LMenuListBoxItem::LMenuListBoxItem(const RCPtr<LControl>& parent, const WideString& name)
    : LCheckedListBoxItem(parent, name)
{
}

bool LMenuListBoxItem::UpdateCheckBox(std::int32_t lookIndex, bool flag)
{
    LCheckedListBoxItem::UpdateCheckBox(lookIndex, flag);
    return true;
}

} // namespace KW
