#pragma once

#include "KWFramework/Application/KeyCode.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"

#include <cstdint>

namespace KW {

class LControl;

// The payload of "NID_SIBLING_KEY" and of the hot-key notifications of
// controls: the key, the control it came from, and whether it is still
// unhandled (-1 when made; a control that consumes the key sets 0).
class LSiblingKeyParam : public virtual LRefCountedObject {
public:
    static RCPtr<LSiblingKeyParam> Create(const KeyCode& keyCode, const RCPtr<LControl>& source);
    ~LSiblingKeyParam() override;

    KeyCode mKeyCode;
    RCPtr<LControl> mSourceRCPtr;
    std::int32_t mUnhandled = -1;
};

} // namespace KW
