#pragma once

#include "KWFramework/Application/PooledRecord.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringT.h"

namespace KW {

// The payload of "NID_VALUE_CHANGE": the value normalised to 0..1 and in
// the control's own range. From a pool of 4.
class LValueParam : public virtual LRefCountedObject {
    KW_POOLED_RECORD(LValueParam, 4)

public:
    LValueParam(double value, double realValue) : mValue(value), mRealValue(realValue) {}

    static RCPtr<LValueParam> Create(double value, double realValue);

    // "ValueParam = %lf" of the normalised value.
    WideString ToString() const override;

    double mValue = 0;
    double mRealValue = 0;
};

} // namespace KW
