#pragma once

#include "KWFramework/Controls/LDragToken.h"

namespace KW {

// A drag token (LDragToken.h) that carries a text (a file name, say). The
// owner that makes it sets the text; the drop target reads it. GUI thread
// only.
class LFileDropper : public LDragToken {
public:
    LFileDropper(const RCPtr<LControl>& parent, const WideString& name);

    void SetDropText(const WideString& text) { mDropText = text; }
    const WideString& GetDropText() const { return mDropText; }

protected:
    ~LFileDropper() override;

    WideString mDropText;
};

} // namespace KW
