#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LButton.h"

#include <cstdint>

namespace KW {

// A button with any number of states instead of two. The state is the real
// value rounded half away from zero; "NUMBER_OF_STATES" n sets the range to
// 0 .. n - 1, and each click (with "AUTO_VALUE_SET") moves to the next state,
// wrapping from the last to the first. State s shows the seven looks 7s to
// 7s + 6 in the button's order (normal, hover, pressed, focused, focused
// hover, focused pressed, disabled); the pressed look needs a drag, not a
// mere press. It is never a radio button. GUI thread only.
class LMultiStateButton : public LControlLevel<LMultiStateButton, LButton> {
public:
    LMultiStateButton(const RCPtr<LControl>& parent, const WideString& name);

    // True is refused with E_FAIL; nothing is stored either way.
    KWRESULT SetIsRadio(bool on) override;
    KWRESULT UpdateLook() override;
    KWRESULT SimulateClick() override;

    void OnValueChanged() override;
    void OnLeftClick(const RCPtr<LMouseButtonParam>& event) override;
    KWRESULT Initialize() override;

    // The current state. Counted in 64 bits: with a count near 2^31 the look
    // index 7s no longer fits in 32 bits.
    std::int64_t GetState() const;

protected:
    ~LMultiStateButton() override;
    // Selects the look of the current state from the conditions, also while
    // a simulated click holds its pressed look.
    void SelectStateLook();

    bool mShowPressed = false;
};

} // namespace KW
