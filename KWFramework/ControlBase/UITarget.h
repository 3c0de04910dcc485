#pragma once

#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/PointT.h"

#include <cstdint>

namespace KW {

class LKeyParam;
class LMouseButtonParam;
class LMouseWheelParam;
class LPointWithModifiersParam;
class LRefCountedObject;

// The input side of a control: what a root window calls after it has
// hit-tested an event or found the focused control. GUI thread only.
class UITarget {
public:
    virtual KWRESULT MouseEnter() = 0;
    virtual KWRESULT MouseMove(const RCPtr<LPointWithModifiersParam>& event) = 0;
    virtual KWRESULT MouseDown(const RCPtr<LMouseButtonParam>& event) = 0;
    virtual KWRESULT MouseUp(const RCPtr<LMouseButtonParam>& event) = 0;
    virtual KWRESULT MouseLeave() = 0;
    // Button 0 captures without a press.
    virtual KWRESULT BeginCapture(std::int32_t button, std::int32_t x, std::int32_t y) = 0;
    virtual KWRESULT ReleaseCapture() = 0;
    virtual KWRESULT KeyInput(const RCPtr<LKeyParam>& event) = 0;
    virtual KWRESULT MouseWheel(const RCPtr<LMouseWheelParam>& event) = 0;
    virtual KWRESULT MouseWheelHorizontal(const RCPtr<LMouseWheelParam>& event) = 0;
    // The native window's client area got a new size.
    virtual KWRESULT WindowResized(const PointT<int>& size) = 0;
    virtual bool CanReleaseFocus() = 0;
    virtual bool LoseFocus() = 0;
    // Asked up the parent chain; a control without parent answers false.
    virtual bool InheritedQuery(const RCPtr<LRefCountedObject>& value) = 0;
    // Asked up the parent chain; a control without parent answers 1.
    virtual KWRESULT InheritedPermission(const RCPtr<LRefCountedObject>& value) = 0;

protected:
    ~UITarget() = default;
};

} // namespace KW
