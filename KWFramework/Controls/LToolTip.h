#pragma once

#include "KWFramework/ControlBase/LControl.h"

#include <cstdint>

namespace KW {

// The tip shown near the pointer over a control that has a tool-tip text.
// The control base makes one on demand as the child "toolTip" and arms it;
// it shows 500 ms later (at once when another tip closed less than 50 ms
// before) and closes itself after 5000 ms on screen. Times are differences
// of the application's 32-bit millisecond counter, right across its wrap.
// GUI thread only; sLastCloseTime is shared by every tip without a lock.
class LToolTip : public LControl {
public:
    LToolTip(const RCPtr<LControl>& parent, const WideString& name);

    KWRESULT ProcessCreateParams() override;
    KWRESULT OnCreated() override;
    bool IsTransparentAt(const PointT<int>& point) override;
    void OnIdle() override;

    KWRESULT ShowAtMouse();
    KWRESULT Dismiss();
    void PlaceAtMouse();

    std::int32_t GetShowState() const { return mShowState; }

    static std::uint32_t sLastCloseTime;

protected:
    std::int32_t mShowState = 0;
    std::uint32_t mStateTime = 0;
};

} // namespace KW
