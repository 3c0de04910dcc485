#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LPanel.h"

#include <array>

namespace KW {

class LButton;
class LColorizerColorSelectorPanel;
class LDockedPart;
class LFontDescriptor;
class LFontSelectionPanel;
class LLookDescriptor;
class LLookTextDescriptor;
class LNonClientList;
class LNonClientListEditPanel;
class LNumericUpDown;
class LPartEditPanel;
class LVisualPartDescriptor;

// The skin editor's panel for one look entry of a control: the client part
// (its four offsets inside the look and its visual part), the non-client
// list and the text descriptor (the text box's edges and alignments, the
// text colour and the font).
//
// Two modes, chosen by each SetLook. In base mode the panel edits the base
// look's three parts and BuildLookDescriptor makes a new entry of them. In
// override mode the override buttons say which parts the entry overrides,
// and ApplyToLookDescriptor writes the panel's overrides into an entry.
//
// Every change made through the children is reported as "NID_VALUE_CHANGE"
// without payload on the panel's own distributor; the copy button asks the
// owner with "NID_COPY_TEXT_DESCRIPTOR_REQ" to copy the text descriptor to
// the control's other looks. SetLook reports nothing. Sections are shown
// and hidden by growing and shrinking them in height.
//
// The client part's visual part is edited in an embedded part panel
// ("panelPart", whose caption names the client area) and the non-client
// list in an embedded non-client list panel ("panelNonClientList"); a
// change in either is read back from it and reported as the look's change.
//
// A look's text part without colorizer is shown as opaque black.
//
// A named child that is missing or of another class makes Initialize fail
// (E_FAIL, named in the debug log); the other operations then do nothing
// and return E_FAIL. Only "buttonCopyToAllOtherLooks" and the part's caption
// ("labelPart" in the part panel's "panelHeader") may be missing. GUI
// thread only: the children's notifications arrive synchronously, which the
// updating flag relies on.
class LLookEditPanel : public LControlLevel<LLookEditPanel, LPanel> {
public:
    LLookEditPanel(const RCPtr<LControl>& parent, const WideString& name);

    KWRESULT Initialize() override;

    // Shows the entry (may be null) in base mode or, with overrideMode set,
    // in override mode. The font is the one the text inherits from (the
    // edited control's effective font; may be null). Sends nothing.
    KWRESULT SetLook(const RCPtr<LLookDescriptor>& look, bool overrideMode, const RCPtr<LFontDescriptor>& font);
    // Base mode only: a new entry without overrides on the base look of the
    // panel's parts (null when there is no client part). E_INVALIDARG in
    // override mode, the out pointer then left as it was.
    KWRESULT BuildLookDescriptor(RCPtr<LLookDescriptor>& look) const;
    // Override mode only: writes the panel's three overrides into the entry.
    // E_INVALIDARG for a null entry or in base mode, the entry unchanged.
    KWRESULT ApplyToLookDescriptor(const RCPtr<LLookDescriptor>& look) const;

    bool IsOverrideMode() const { return mOverrideLook; }

protected:
    ~LLookEditPanel() override;

    NHRESULT OnOverrideOrEnableChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnLookControlChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnCopyToAllOtherLooks(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

    // The part panel and the non-client list panel: what they show and give.
    void ShowPart(const RCPtr<LVisualPartDescriptor>& part);
    RCPtr<LVisualPartDescriptor> ReadPart() const;
    void CollapsePart(bool collapsed);
    void ShowNonClientList(const RCPtr<LNonClientList>& list, bool allowOverride, bool overridden);
    RCPtr<LNonClientList> ReadNonClientList() const;

    // The text edges' controls in the order top, left, bottom, right, each
    // absolute then relative.
    enum TextEdgeControl {
        kTopAbsolute,
        kTopRelative,
        kLeftAbsolute,
        kLeftRelative,
        kBottomAbsolute,
        kBottomRelative,
        kRightAbsolute,
        kRightRelative,
        kTextEdgeControlCount
    };

    RCPtr<LDockedPart> mClientPartRCPtr;
    RCPtr<LNonClientList> mNonClientListRCPtr;
    RCPtr<LLookTextDescriptor> mTextDescriptorRCPtr;
    bool mOverrideLook = false;

    RCPtr<LControl> mClientAreaDefinitionRCPtr;
    RCPtr<LControl> mClientPositionRCPtr;
    RCPtr<LPartEditPanel> mPartPanelRCPtr;
    RCPtr<LControl> mClientAreaHeaderRCPtr;
    RCPtr<LButton> mOverrideClientAreaRCPtr;
    RCPtr<LNumericUpDown> mClientOffsetBottomRCPtr;
    RCPtr<LNumericUpDown> mClientOffsetLeftRCPtr;
    RCPtr<LNumericUpDown> mClientOffsetRightRCPtr;
    RCPtr<LNumericUpDown> mClientOffsetTopRCPtr;
    RCPtr<LNonClientListEditPanel> mNonClientListPanelRCPtr;
    RCPtr<LButton> mOverrideTextRCPtr;
    RCPtr<LButton> mIsEnabledRCPtr;
    RCPtr<LButton> mCopyToAllRCPtr;
    RCPtr<LControl> mTextDescriptorPanelRCPtr;
    RCPtr<LPanel> mTextHeaderRCPtr;
    RCPtr<LPanel> mEditTextRCPtr;
    RCPtr<LColorizerColorSelectorPanel> mTextColourRCPtr;
    RCPtr<LFontSelectionPanel> mFontRCPtr;
    RCPtr<LPanel> mTextBottomPanelRCPtr;
    RCPtr<LPanel> mTextLeftPanelRCPtr;
    RCPtr<LPanel> mTextRightPanelRCPtr;
    RCPtr<LPanel> mTextTopPanelRCPtr;
    std::array<RCPtr<LNumericUpDown>, kTextEdgeControlCount> mTextEdgeRCPtrs;
    RCPtr<LNumericUpDown> mHAlignmentRCPtr;
    RCPtr<LNumericUpDown> mVAlignmentRCPtr;

    bool mUpdating = false;
    // Set once every required child is bound.
    bool mBound = false;

    // The font the text inherits from, as SetLook gave it.
    RCPtr<LFontDescriptor> mInheritedFontRCPtr;
};

} // namespace KW
