#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// The condition bits of a control (LControl::GetConditions).
enum ConditionBits : std::uint32_t {
    kConditionHasFocus = 0x1,
    kConditionContainsFocus = 0x2,
    kConditionMouseOver = 0x4,
    kConditionCaptured = 0x8,
    kConditionLeftDown = 0x10,
    kConditionMiddleDown = 0x20,
    kConditionRightDown = 0x40,
    kConditionLeftDrag = 0x80,
    kConditionMiddleDrag = 0x100,
    kConditionRightDrag = 0x200,
    kConditionEnabled = 0x400,
    kConditionVisible = 0x800,
    kConditionHover = 0x1000,
};

// The payload of every condition notification. Each control owns one and
// reuses it for every change: a listener that keeps it sees later changes,
// so it copies what it needs.
class LConditionsParam : public virtual LRefCountedObject {
public:
    static RCPtr<LConditionsParam> Create();

    // "(%g, %g)" of the point.
    WideString ToString() const override;

    std::uint32_t mOldConditions = 0;
    std::uint32_t mNewConditions = 0;
    // The last press point, in the parent's coordinates.
    double mX = 0.0;
    double mY = 0.0;
};

} // namespace KW
