#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"

#include <cstdint>

namespace KW {

// The payload of "NID_TAB_BECOMING_UNSELECTED": the tab about to lose the
// selection and the tab about to take it. A receiver may write another
// index into newIndex to redirect the change, oldIndex to keep the old tab,
// or an index without a tab to refuse it.
class LTabBecomingUnselectedParams : public virtual LRefCountedObject {
public:
    LTabBecomingUnselectedParams(std::int32_t oldTab, std::int32_t newTab) : oldIndex(oldTab), newIndex(newTab) {}

    std::int32_t oldIndex = -1;
    std::int32_t newIndex = -1;
};

} // namespace KW
