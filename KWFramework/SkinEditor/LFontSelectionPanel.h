#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LPanel.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

#include <cstdint>

namespace KW {

class LButton;
class LComboBox;
class LFontDescriptor;
class LNumericUpDown;

// The editor's panel for one font request: family, style, size (absolute or
// relative) and the two text overflows, each either overridden (its toggle
// on, its editor enabled) or inherited (toggle off, the inherited value shown
// in a disabled editor). Inherited values come from the parent control's
// font or from the application's font.
//
// The owner loads a request with SetFont, listens for "NID_VALUE_CHANGE" on
// the panel (sent synchronously, without payload, after every change of one
// of the panel's editors, never while SetFont loads) and reads the request
// back with GetFont. One user change can send more than one notification:
// switching the size override off also switches the relative size off and
// shows the inherited size.
//
// Its children come from its skin by name; Initialize fails (E_FAIL, with
// the missing name in the debug log) when one is missing or of another
// kind, and the panel then never touches its editors. Until the first
// SetFont, the inherited values are the system's default font. GUI thread
// only.
class LFontSelectionPanel : public LControlLevel<LFontSelectionPanel, LPanel> {
public:
    LFontSelectionPanel(const RCPtr<LControl>& parent, const WideString& name);

    KWRESULT Initialize() override;

    // Shows the request. The application font (may be null) gives the
    // inherited values when they do not come from the parent font (null when
    // there is none); fromParent chooses. The panel keeps the parent font
    // and reads the others without changing them. Returns 0.
    KWRESULT SetFont(const RCPtr<LFontDescriptor>& request, const RCPtr<LFontDescriptor>& applicationFont,
                     const RCPtr<LFontDescriptor>& parentFont, bool fromParent);
    // Replaces the pointer with a new request made from the panel, and gives
    // whether inherited values come from the parent. Returns 0.
    KWRESULT GetFont(RCPtr<LFontDescriptor>& request, bool& fromParent) const;

    // The installed font families, sorted; 0 when there is one, else E_FAIL.
    static KWRESULT GetFontFamilyNames(StringArray& names);
    // Appends the overflow names of an axis: 0 "Clip", "Expand", "Wrap"; 1
    // "Clip", "Expand". E_FAIL for any other axis, the array unchanged.
    static KWRESULT GetTextOverflowNames(std::int32_t axis, StringArray& names);

    bool IsUpdating() const { return mUpdating; }

protected:
    ~LFontSelectionPanel() override;
    NHRESULT OnChildChanged(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

    // The inherited values: the parent cache while "buttonFromParent" is on
    // (or fromParent, in SetFont), else the application cache.
    const WideString& InheritedFamily(bool fromParent) const;
    std::int32_t InheritedStyle(bool fromParent) const;
    float InheritedSize(bool fromParent) const;
    void SelectFamily(const WideString& family);
    void SetSizeValue(double size);
    double GetSizeValue() const;
    bool FromParentIsOn() const;

    RCPtr<LButton> mOverrideNameRCPtr;
    RCPtr<LButton> mOverrideStyleRCPtr;
    RCPtr<LButton> mOverrideSizeRCPtr;
    RCPtr<LButton> mFromParentRCPtr;
    RCPtr<LButton> mFromAppRCPtr;
    RCPtr<LButton> mIsRelativeRCPtr;
    RCPtr<LComboBox> mFamilyComboRCPtr;
    RCPtr<LComboBox> mStyleComboRCPtr;
    RCPtr<LNumericUpDown> mSizeEditorRCPtr;

    WideString mAppFamily;
    float mAppSize = 0.0f;
    std::int32_t mAppStyle = 0;
    std::int32_t mAppXOverflow = 0;
    std::int32_t mAppYOverflow = 0;
    WideString mParentFamily;
    float mParentSize = 0.0f;
    std::int32_t mParentStyle = 0;

    bool mUpdating = false;
    // Whether Initialize found every child: the panel uses none before.
    bool mBound = false;

    RCPtr<LButton> mOverrideXOverflowRCPtr;
    RCPtr<LButton> mOverrideYOverflowRCPtr;
    RCPtr<LComboBox> mXOverflowComboRCPtr;
    RCPtr<LComboBox> mYOverflowComboRCPtr;

    RCPtr<LFontDescriptor> mParentFontRCPtr;
};

} // namespace KW
