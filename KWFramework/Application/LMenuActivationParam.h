#pragma once

#include "KWFramework/Application/PooledRecord.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"

#include <cstdint>

namespace KW {

// An activated menu item: the menu whose item was chosen and the item's
// index, -1 when none. Made by the popup menu. From a pool of 4.
class LMenuActivationParam : public virtual LRefCountedObject {
    KW_POOLED_RECORD(LMenuActivationParam, 4)

public:
    LMenuActivationParam(const RCPtr<LMenuDescriptor>& menu, std::int32_t itemIndex)
        : mMenuRCPtr(menu), mItemIndex(itemIndex)
    {
    }

    static RCPtr<LMenuActivationParam> Create(const RCPtr<LMenuDescriptor>& menu, std::int32_t itemIndex);

    RCPtr<LMenuDescriptor> mMenuRCPtr;
    std::int32_t mItemIndex = -1;
};

} // namespace KW
