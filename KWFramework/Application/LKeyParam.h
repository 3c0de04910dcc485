#pragma once

#include "KWFramework/Application/KeyCode.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringT.h"

namespace KW {

// A queued key event. Primary: made by the window, the hot-key dispatch or
// a re-dispatch; not primary: the Tab event a control makes from Ctrl+Tab.
class LKeyParam : public virtual LRefCountedObject {
public:
    LKeyParam(const KeyCode& keyCode, bool primary) : mKeyCode(keyCode), mPrimary(primary) {}

    static RCPtr<LKeyParam> Create(const KeyCode& keyCode, bool primary);

    // The key code's storage text, such as "Alt+VKEY_F4".
    WideString ToString() const override;

    KeyCode mKeyCode;
    bool mPrimary = true;
};

} // namespace KW
