#pragma once

#include "KWFramework/ControlBase/LControl.h"

namespace KW {

class LUpdateProcessor;

// The updater's main control. Until the updater's screen is built it is a
// plain control that only answers whether the application may close: not
// while an update runs.
class LMainControl : public LControl {
public:
    LMainControl(const RCPtr<LControl>& parent, const WideString& name) : LControl(parent, name) {}

    bool CanClose();

    // Where CanClose finds the update; the application sets it.
    static void SetUpdateProcessor(LUpdateProcessor* processor);
};

} // namespace KW
