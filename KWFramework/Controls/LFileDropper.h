#pragma once

#include "KWFramework/ControlBase/LControl.h"

namespace KW {

// A drag token that carries a text (a file name, say): shown and not
// focusable once created, it follows the mouse from the moment the left
// button goes down on it (the drag starts at the press), lets the control
// base find the drop target and drop it, and then closes itself: hidden at
// once, gone from its parent after the next idle pass. The owner that makes
// it sets the text; the drop target reads it. GUI thread only.
class LFileDropper : public LControl {
public:
    LFileDropper(const RCPtr<LControl>& parent, const WideString& name);

    void SetDropText(const WideString& text) { mDropText = text; }
    const WideString& GetDropText() const { return mDropText; }

    KWRESULT OnCreated() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    void EndDrag() override;

protected:
    ~LFileDropper() override;

    WideString mDropText;
};

} // namespace KW
