#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LPanel.h"

namespace KW {

class LButton;
class LColorizer;
class LColorizerColorSelectorPanel;
class LComboBox;
class LNumericUpDown;

// The skin editor's panel for one colorizer and the alpha modifier of the
// part it fills. "buttonEnabled" in "panelHeader" says whether there is a
// colorizer; "comboBoxFillType" picks solid, linear or radial (the entry's
// index is the colorizer type; with no entry selected the fill is solid);
// "colorSelector" holds the colour and, in "gradientEditPanel", the end
// colour selector and the start and end points (fractions of the filled
// area). "numericUpDownAlphaMod" in "panelAlphaMod" holds the modifier.
//
// Every change made through the children is reported as one
// "NID_VALUE_CHANGE" without payload on the panel's own distributor; the
// owner reads the result with GetColorizer. SetColorizer reports nothing.
// Sections are shown and hidden by growing and shrinking them in height.
//
// A child that is missing or of another class makes Initialize fail
// (E_FAIL, named in the debug log); the other operations then do nothing
// and return E_FAIL. GUI thread only: the children's notifications arrive
// synchronously, which the updating flag relies on.
class LColorizerEditPanel : public LControlLevel<LColorizerEditPanel, LPanel> {
public:
    LColorizerEditPanel(const RCPtr<LControl>& parent, const WideString& name);

    KWRESULT Initialize() override;

    // The interned colorizer of the controls, or none with the colorizer
    // off (the modifier is then left as it was).
    KWRESULT GetColorizer(RCPtr<LColorizer>& colorizer, float& alphaModifier) const;
    // Loads a colorizer (or none) and a modifier; sends nothing.
    KWRESULT SetColorizer(const RCPtr<LColorizer>& colorizer, float alphaModifier);
    // Whether the user may switch the colorizer off; a required colorizer
    // is switched on.
    KWRESULT SetColorizerOptional(bool optional);
    // Collapses or expands the whole panel, header included.
    KWRESULT SetCollapsed(bool collapsed);
    KWRESULT ShowColorizerSections(bool show);

protected:
    ~LColorizerEditPanel() override;

    NHRESULT OnEnableOrFillTypeChanged(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnChildChanged(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    // The selected fill type; solid while no entry is selected.
    std::int32_t GetFillType() const;

    RCPtr<LColorizerColorSelectorPanel> mColorSelectorRCPtr;
    RCPtr<LColorizerColorSelectorPanel> mEndColorSelectorRCPtr;
    RCPtr<LPanel> mAlphaModPanelRCPtr;
    RCPtr<LNumericUpDown> mAlphaModRCPtr;
    RCPtr<LNumericUpDown> mStartXRCPtr;
    RCPtr<LNumericUpDown> mStartYRCPtr;
    RCPtr<LNumericUpDown> mEndXRCPtr;
    RCPtr<LNumericUpDown> mEndYRCPtr;
    RCPtr<LComboBox> mFillTypeRCPtr;
    RCPtr<LButton> mEnabledRCPtr;
    RCPtr<LPanel> mEditPanelRCPtr;
    RCPtr<LPanel> mGradientPanelRCPtr;
    RCPtr<LPanel> mHeaderPanelRCPtr;
    RCPtr<LPanel> mFillTypePanelRCPtr;
    bool mUpdating = false;
    // Set once every child is bound.
    bool mBound = false;
};

} // namespace KW
