#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LPanel.h"

#include <cstdint>

namespace KW {

class LButton;
class LColorizerEditPanel;
class LComboBox;
class LNumericUpDown;
class LVisualPartDescriptor;

// The skin editor's panel for one visual part: its name in an editable combo
// box ("comboTextBoxPartName", whose context menu renames the part), the
// image file and the offset in it, the size, the resize type, the alpha-mask
// switch and, in an embedded colorizer panel, the colorizer and alpha
// modifier. Parts are interned values: the panel never changes one; each
// edit makes (or finds) the part that matches the controls and reports it
// as one "NID_VALUE_CHANGE" without payload on the panel's own distributor,
// after which the owner reads it with GetPart. SetPart reports nothing.
// Sections are shown and hidden by growing and shrinking them in height.
//
// With an image the ranges follow its pixel size: X and Y within it, width
// and height up to its right and bottom edges from the offset. An image
// that does not load leaves the ranges of a part without image (1 to 9999,
// 0 to 9999).
//
// A child that is missing or of another class makes Initialize fail
// (E_FAIL, named in the debug log); the other operations then do nothing
// and return E_FAIL. GUI thread only.
class LPartEditPanel : public LControlLevel<LPartEditPanel, LPanel> {
public:
    LPartEditPanel(const RCPtr<LControl>& parent, const WideString& name);

    KWRESULT Initialize() override;
    KWRESULT ReleaseInternalReferences() override;

    // Shows a part; null shows the default part (16 by 16, tiled, opaque
    // black, modifier 1). Ends with the details collapsed; sends nothing.
    KWRESULT SetPart(const RCPtr<LVisualPartDescriptor>& part);
    // The interned part of the controls (the typed name is not used); shows
    // its name in the name box.
    KWRESULT GetPart(RCPtr<LVisualPartDescriptor>& part);
    // Hides the whole panel, or shows it again as expanded as before.
    KWRESULT SetCollapsed(bool collapsed);
    // Shows or hides the detail sections below the name row.
    KWRESULT SetExpanded(bool expanded);
    // Sets the number ranges from the image (or from none) without
    // reporting the values this changes.
    KWRESULT UpdateSizeLimits();

protected:
    ~LPartEditPanel() override;

    NHRESULT OnExpandCollapseChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnPartControlChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnRenamePart(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

private:
    // The full path of the chosen image file; empty without an image.
    WideString GetImagePath() const;
    // Fills the name box with the named parts.
    void FillPartNames();
    LButton* GetColorizerSwitch() const;

    RCPtr<LPanel> mHeaderRCPtr;
    RCPtr<LPanel> mNameCollapseButtonRCPtr;
    RCPtr<LButton> mExpandCollapseRCPtr;
    RCPtr<LComboBox> mPartNameRCPtr;
    RCPtr<LPanel> mPartEditorRCPtr;
    RCPtr<LPanel> mAlphaMaskHeaderRCPtr;
    RCPtr<LPanel> mAlphaMaskEditorRCPtr;
    RCPtr<LButton> mUsesAlphaMaskRCPtr;
    RCPtr<LColorizerEditPanel> mColorizerRCPtr;
    RCPtr<LPanel> mImageHeaderRCPtr;
    RCPtr<LPanel> mImageEditorRCPtr;
    RCPtr<LButton> mUsesImageFileRCPtr;
    RCPtr<LNumericUpDown> mXRCPtr;
    RCPtr<LNumericUpDown> mYRCPtr;
    RCPtr<LPanel> mPartSizeRCPtr;
    RCPtr<LNumericUpDown> mWidthRCPtr;
    RCPtr<LNumericUpDown> mHeightRCPtr;
    RCPtr<LPanel> mResizeTypePanelRCPtr;
    RCPtr<LComboBox> mResizeTypeRCPtr;
    RCPtr<LComboBox> mImageFileRCPtr;
    bool mUpdating = false;
    // Set once every child is bound.
    bool mBound = false;
    // The name box's context menu reports to this panel; that reference
    // counts as internal.
    bool mMenuTargetHeld = false;
};

} // namespace KW
