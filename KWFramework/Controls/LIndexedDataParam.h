#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// {data object, item index}: the payload of a list's check-box notifications.
class LIndexedDataParam : public virtual LRefCountedObject {
public:
    LIndexedDataParam(const RCPtr<LRefCountedObject>& itemData, std::int32_t itemIndex)
        : data(itemData), index(itemIndex)
    {
    }
    // "LIndexedDataParam: Index = <index>, Data = " and the data's own text
    // (nothing for null data).
    WideString ToString() const override;

    RCPtr<LRefCountedObject> data;
    std::int32_t index = -1;
};

// The same with the check box's value.
class LIndexedDataWithValueParam : public LIndexedDataParam {
public:
    LIndexedDataWithValueParam(const RCPtr<LRefCountedObject>& itemData, std::int32_t itemIndex, double itemValue)
        : LIndexedDataParam(itemData, itemIndex), value(itemValue)
    {
    }
    // The base text, " Value = " and the value with six decimals.
    WideString ToString() const override;

    double value = 0.0;
};

} // namespace KW
