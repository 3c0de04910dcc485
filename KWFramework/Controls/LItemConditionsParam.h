#pragma once

#include "KWFramework/ControlBase/LConditionsParam.h"

namespace KW {

// The payload of a list's item condition changes: the row's condition
// record, the index of the item the row shows, the row's active look and
// whether the mouse itself (not a forced hover) is over the row.
class LItemConditionsParam : public LConditionsParam {
public:
    std::int32_t itemIndex = -1;
    std::int32_t lookIndex = -1;
    bool mouseOver = false;
};

} // namespace KW
