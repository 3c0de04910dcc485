#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LPanel.h"
#include "KWFramework/Utilities/Storage/ColorRGBA.h"

namespace KW {

class LCheckedComboBox;
class LNumericUpDown;
class LTextBox;

// The skin editor's chooser of one colour with alpha, shown three ways and
// kept in step: a drop-down of named colours with swatches ("comboBoxColor"),
// the packed value 0xAARRGGBB as eight hexadecimal digits ("textBox" in
// "hexPanel") and four number entries of 0 to 255 ("numericUpDownR", "G",
// "B" and "A" in "rgbPanel"). A change made through any of them is shown in
// the others, then reported as "NID_VALUE_CHANGE" without payload on the
// panel's own distributor; the owner reads the colour with GetColor.
// SetColor reports nothing.
//
// A colour is shown by name when a named colour has its value, whatever
// other colorizers of the description share that value.
//
// The named colours and their swatches are made once and shared by every
// panel alive: each combo box holds only the entry pointers. The shared list
// is emptied when the last panel goes, and refilled by the next panel made.
//
// A child that is missing or of another class makes Initialize fail
// (E_FAIL, named in the debug log); the panel then leaves its children
// alone and SetColor and GetColor return E_FAIL. GUI thread only: the
// children's notifications arrive synchronously, which the updating flag
// relies on.
class LColorizerColorSelectorPanel : public LControlLevel<LColorizerColorSelectorPanel, LPanel> {
public:
    LColorizerColorSelectorPanel(const RCPtr<LControl>& parent, const WideString& name);

    KWRESULT Initialize() override;

    // Shows the colour in every child; sends nothing.
    KWRESULT SetColor(const ColorRGBA& color);
    // The colour of the four number entries.
    KWRESULT GetColor(ColorRGBA& color) const;

    // The number of entries of the shared named-colour list (0 while it is
    // empty).
    static std::uint32_t GetSharedColorCount();

protected:
    ~LColorizerColorSelectorPanel() override;

    NHRESULT OnChildChanged(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    // SetColor's work, while the updating flag is set.
    void ShowColor(const ColorRGBA& color);

    RCPtr<LCheckedComboBox> mColorComboRCPtr;
    RCPtr<LTextBox> mHexTextBoxRCPtr;
    RCPtr<LControl> mHexPanelRCPtr;
    RCPtr<LControl> mRGBPanelRCPtr;
    // Their values are the components times 255.
    RCPtr<LNumericUpDown> mRedRCPtr;
    RCPtr<LNumericUpDown> mGreenRCPtr;
    RCPtr<LNumericUpDown> mBlueRCPtr;
    RCPtr<LNumericUpDown> mAlphaRCPtr;
    bool mUpdating = false;
    // Set once every child is bound.
    bool mBound = false;
};

} // namespace KW
