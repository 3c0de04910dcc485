#pragma once

#include "KWFramework/Controls/LCheckedListBoxItem.h"

namespace KW {

// The row of a popup menu: a check mark ("checkBox"), the item's text and
// its hot-key text ("hotKeyLabel"). The popup writes everything into it.
class LMenuListBoxItem : public LCheckedListBoxItem {
public:
    LMenuListBoxItem(const RCPtr<LControl>& parent, const WideString& name);

    bool UpdateCheckBox(std::int32_t lookIndex, bool flag) override;
};

} // namespace KW
