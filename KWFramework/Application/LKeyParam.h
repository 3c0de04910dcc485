#pragma once

#include "KWFramework/Application/KeyCode.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <vector>

namespace KW {

class LControl;

// The controls that handled a key event, in order. Defined with the control
// base, which owns the element type.
class ControlPath {
public:
    ControlPath();
    ~ControlPath();
    ControlPath(const ControlPath&) = delete;
    ControlPath& operator=(const ControlPath&) = delete;

    void push_back(const RCPtr<LControl>& control);
    bool empty() const { return mControls.empty(); }
    std::size_t size() const { return mControls.size(); }
    const RCPtr<LControl>& back() const { return mControls.back(); }
    const RCPtr<LControl>& operator[](std::size_t index) const { return mControls[index]; }

private:
    std::vector<RCPtr<LControl>> mControls;
};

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
    // When the key went down or up, on the application's millisecond clock
    // (GetTimeMs), as the window system stamped it; 0 for a key that no
    // window read (a hot key, a made Tab, a test's own event).
    std::uint32_t mTimeMs = 0;
    // The controls that handled the event, each appended before it passes
    // the event up.
    ControlPath mPath;
};

} // namespace KW
