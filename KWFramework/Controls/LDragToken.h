#pragma once

#include "KWFramework/ControlBase/LControl.h"

namespace KW {

// What the drag tokens (LFileDropper, LDropper) share: shown and not
// focusable once created, a token follows the mouse from the moment the left
// button goes down on it (the drag starts at the press), lets the control
// base find the drop target and drop it, and then closes itself: hidden at
// once, gone from its parent after the next idle pass. Each token adds what
// it carries. GUI thread only.
class LDragToken : public LControl {
public:
    KWRESULT OnCreated() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    void EndDrag() override;

protected:
    LDragToken(const RCPtr<LControl>& parent, const WideString& name);
    ~LDragToken() override;
};

} // namespace KW
