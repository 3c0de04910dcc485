/*
 * Shows a font request in override buttons, combos and a size editor, and reads it back from them.
 * A property whose override is off shows the inherited value in a disabled editor, and GetFont
 * does not put that value into the request. Initialize binds the children, which mBound records;
 * before that, SetFont merely stores the inherited values. While the panel fills itself, mUpdating
 * keeps OnChildChanged from reporting. A user's change runs through OnChildChanged, which adjusts
 * the dependent children and then sends "NID_VALUE_CHANGE", after which an owner can call GetFont.
 */
#include "KWFramework/SkinEditor/LFontSelectionPanel.h"

#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/System/DebugLog.h"
#include "KWFramework/Utilities/Storage/LTaggableObject.h"

#include <stdexcept>
#include <string>

namespace KW {
namespace {

// The position is the style value, because SetFont and GetFont pass the combo's index directly as
// the style. The order is a sum of flags: bold 1, italic 2, underline 4, strikeout 8, so
// UNDERLINE_BOLD is at 5 and STRIKEOUT_UNDERLINE at 12. Reordering or leaving out a name would
// shift the styles.
constexpr const char16_t* kFontPanelStyleNames[] = {
    u"REGULAR",
    u"BOLD",
    u"ITALIC",
    u"BOLD_ITALIC",
    u"UNDERLINE",
    u"UNDERLINE_BOLD",
    u"UNDERLINE_ITALIC",
    u"UNDERLINE_BOLD_ITALIC",
    u"STRIKEOUT",
    u"STRIKEOUT_BOLD",
    u"STRIKEOUT_ITALIC",
    u"STRIKEOUT_BOLD_ITALIC",
    u"STRIKEOUT_UNDERLINE",
    u"STRIKEOUT_UNDERLINE_BOLD",
    u"STRIKEOUT_UNDERLINE_ITALIC",
    u"STRIKEOUT_UNDERLINE_BOLD_ITALIC",
};

constexpr double kFontPanelMinimumSize = -10.0;
constexpr double kFontPanelMaximumSize = 96.0;

// The child of that name and class, or null after a line in the debug log.
template <class T>
RCPtr<T> FontPanelChild(const LControl* parent, const char16_t* name)
{
    // A null parent ends in the log line as well. This covers the two buttons inside
    // "inheritsFromPanel" when that panel itself is missing.
    RCPtr<T> child;
    if (parent != nullptr)
        child = RCPtr<T>(dynamic_cast<T*>(parent->GetChild(WideString(name)).Get()));
    if (!child)
        DebugLog::GetInstance().GetNarrowStream()
            << "LFontSelectionPanel: the skin has no usable child \"" << WideString(name).ToNarrow().GetText()
            << "\"" << std::endl;
    return child;
}

// The count is set first so that each index exists when its text is written. Item i shows
// texts[i], which lets callers use the selected index as a value.
void FillFontPanelCombo(const RCPtr<LComboBox>& combo, const StringArray& texts)
{
    combo->SetItemCount(static_cast<std::int32_t>(texts.GetCount()));
    for (std::uint32_t i = 0; i < texts.GetCount(); ++i)
        combo->SetItemText(static_cast<std::int32_t>(i), texts.GetAt(i));
}

} // namespace

LFontSelectionPanel::LFontSelectionPanel(const RCPtr<LControl>& parent, const WideString& name)
    : LControlLevel(parent, name)
{
    // Until the owner gives a font, the inherited values are the system's.
    std::int32_t style = 0;
    // The parent's values start as copies of these, so choosing the parent before any parent font
    // was given still shows a usable family, size and style.
    GetApplicationServices().GetSystemFont(mAppFamily, mAppSize, style);
    mAppStyle = style;
    mParentFamily = mAppFamily;
    mParentSize = mAppSize;
    mParentStyle = mAppStyle;
}

LFontSelectionPanel::~LFontSelectionPanel()
{
    mParentFontRCPtr = nullptr;
    mOverrideNameRCPtr = nullptr;
    mOverrideStyleRCPtr = nullptr;
    mOverrideSizeRCPtr = nullptr;
    mFromParentRCPtr = nullptr;
    mFromAppRCPtr = nullptr;
    mIsRelativeRCPtr = nullptr;
    mFamilyComboRCPtr = nullptr;
    mStyleComboRCPtr = nullptr;
    mSizeEditorRCPtr = nullptr;
    mOverrideXOverflowRCPtr = nullptr;
    mOverrideYOverflowRCPtr = nullptr;
    mXOverflowComboRCPtr = nullptr;
    mYOverflowComboRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LFontSelectionPanel::Initialize()
{
    const KWRESULT result = LPanel::Initialize();
    if (result < 0)
        return result;
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    // Filling the combos and setting up the size editor below can trigger OnChildChanged once the
    // handlers are registered; the flag keeps that from being reported as an edit. Each way out of
    // the method has to clear it again, or later user changes would stay unreported.
    mUpdating = true;
    try {
        mOverrideNameRCPtr = FontPanelChild<LButton>(this, u"buttonOverrideFontName");
        mOverrideStyleRCPtr = FontPanelChild<LButton>(this, u"buttonOverrideFontStyle");
        mOverrideSizeRCPtr = FontPanelChild<LButton>(this, u"buttonOverrideFontSize");
        const RCPtr<LControl> inherits = FontPanelChild<LControl>(this, u"inheritsFromPanel");
        mFromParentRCPtr = FontPanelChild<LButton>(inherits.Get(), u"buttonFromParent");
        mFromAppRCPtr = FontPanelChild<LButton>(inherits.Get(), u"buttonFromApp");
        mIsRelativeRCPtr = FontPanelChild<LButton>(this, u"buttonIsRelative");
        mFamilyComboRCPtr = FontPanelChild<LComboBox>(this, u"comboBoxFont");
        mStyleComboRCPtr = FontPanelChild<LComboBox>(this, u"comboBoxStyle");
        mXOverflowComboRCPtr = FontPanelChild<LComboBox>(this, u"comboBoxXTextOverflow");
        mYOverflowComboRCPtr = FontPanelChild<LComboBox>(this, u"comboBoxYTextOverflow");
        mOverrideXOverflowRCPtr = FontPanelChild<LButton>(this, u"buttonOverrideXTextOverflow");
        mOverrideYOverflowRCPtr = FontPanelChild<LButton>(this, u"buttonOverrideYTextOverflow");
        mSizeEditorRCPtr = FontPanelChild<LNumericUpDown>(this, u"numericUpDownFontSize");
        // Checked only after all lookups, so one run logs every missing child. mBound then stays
        // false, and the other methods rely on it instead of testing each pointer.
        if (!mOverrideNameRCPtr || !mOverrideStyleRCPtr || !mOverrideSizeRCPtr || !mFromParentRCPtr ||
            !mFromAppRCPtr || !mIsRelativeRCPtr || !mFamilyComboRCPtr || !mStyleComboRCPtr ||
            !mXOverflowComboRCPtr || !mYOverflowComboRCPtr || !mOverrideXOverflowRCPtr ||
            !mOverrideYOverflowRCPtr || !mSizeEditorRCPtr) {
            mUpdating = false;
            return E_FAIL;
        }
        mBound = true;

        StringArray overflows;
        GetTextOverflowNames(0, overflows);
        FillFontPanelCombo(mXOverflowComboRCPtr, overflows);
        // GetTextOverflowNames appends, so without this the vertical combo would list the
        // horizontal names first.
        overflows.SetCount(0);
        GetTextOverflowNames(1, overflows);
        FillFontPanelCombo(mYOverflowComboRCPtr, overflows);

        mSizeEditorRCPtr->SetValueRange(kFontPanelMinimumSize, kFontPanelMaximumSize, 0);
        mSizeEditorRCPtr->SetDecimalPlaces(2);
        mSizeEditorRCPtr->SetIncrement(0.5);

        // All watched children share one handler, which tells them apart by the sender.
        const auto watch = [this](const RCPtr<LControl>& child, const char16_t* id) {
            mNotificationHandlerRCPtr->RegisterForNotification(&LFontSelectionPanel::OnChildChanged,
                                                               RCPtr<LNotificationDistributor>(child.Get()), id);
        };
        watch(mFromParentRCPtr, u"NID_VALUE_CHANGE");
        watch(mIsRelativeRCPtr, u"NID_VALUE_CHANGE");
        watch(mFamilyComboRCPtr, u"NID_SELECTION_CHANGE");
        watch(mStyleComboRCPtr, u"NID_SELECTION_CHANGE");
        watch(mSizeEditorRCPtr, u"NID_VALUE_CHANGE");
        watch(mOverrideNameRCPtr, u"NID_VALUE_CHANGE");
        watch(mOverrideStyleRCPtr, u"NID_VALUE_CHANGE");
        watch(mOverrideSizeRCPtr, u"NID_VALUE_CHANGE");
        watch(mOverrideXOverflowRCPtr, u"NID_VALUE_CHANGE");
        watch(mOverrideYOverflowRCPtr, u"NID_VALUE_CHANGE");
        watch(mXOverflowComboRCPtr, u"NID_SELECTION_CHANGE");
        watch(mYOverflowComboRCPtr, u"NID_SELECTION_CHANGE");

        // The result code is not looked at: without any family the combo is just left empty and
        // the panel still initializes.
        StringArray families;
        GetFontFamilyNames(families);
        FillFontPanelCombo(mFamilyComboRCPtr, families);

        StringArray styles;
        for (const char16_t* style : kFontPanelStyleNames)
            styles.Add(WideString(style));
        FillFontPanelCombo(mStyleComboRCPtr, styles);

        // In the application editor the three overrides name the
        // application's font.
        if (mParentRCPtr && mParentRCPtr->GetName() == u"dialogAppSkinEditor") {
            const std::pair<RCPtr<LButton>, const char16_t*> labels[] = {
                {mOverrideNameRCPtr, u"LABEL_APP_FONT_NAME"},
                {mOverrideStyleRCPtr, u"LABEL_APP_FONT_STYLE"},
                {mOverrideSizeRCPtr, u"LABEL_APP_FONT_SIZE"},
            };
            for (const auto& [button, id] : labels) {
                // Stays empty when the button has no string table, and is set all the same.
                WideString text;
                if (const RCPtr<LStringTable>& table = button->GetStringTable())
                    table->GetString(id, text);
                button->SetText(text);
            }
        }
    } catch (const std::runtime_error&) {
        // Cleared here too, since this exit bypasses the normal end of the method.
        mUpdating = false;
        return E_FAIL;
    }
    mUpdating = false;
    return 0;
}

// Unlike GetTextOverflowNames, this replaces what the array held. E_FAIL means that no family was
// found.
KWRESULT LFontSelectionPanel::GetFontFamilyNames(StringArray& names)
{
    names.SetCount(0);
    for (const WideString& family : LFont::GetFamilyNames())
        names.Add(family);
    return names.GetCount() > 0 ? 0 : E_FAIL;
}

// Appends to the array without clearing it. The position is the overflow value that SetFont and
// GetFont exchange with the combos: Clip 0, Expand 1 and, on the horizontal axis (0) alone, Wrap
// 2.
KWRESULT LFontSelectionPanel::GetTextOverflowNames(std::int32_t axis, StringArray& names)
{
    if (axis != 0 && axis != 1)
        return E_FAIL;
    names.Add(WideString(u"Clip"));
    names.Add(WideString(u"Expand"));
    if (axis == 0)
        names.Add(WideString(u"Wrap"));
    return 0;
}

const WideString& LFontSelectionPanel::InheritedFamily(bool fromParent) const
{
    return fromParent ? mParentFamily : mAppFamily;
}

std::int32_t LFontSelectionPanel::InheritedStyle(bool fromParent) const
{
    return fromParent ? mParentStyle : mAppStyle;
}

float LFontSelectionPanel::InheritedSize(bool fromParent) const
{
    return fromParent ? mParentSize : mAppSize;
}

bool LFontSelectionPanel::FromParentIsOn() const
{
    return mFromParentRCPtr && mFromParentRCPtr->IsOn();
}

// The comparison is exact, including case, and the first match ends the search. A family that is
// not in the combo selects index -1, which stands for no item.
void LFontSelectionPanel::SelectFamily(const WideString& family)
{
    const RCPtr<LComboBox> combo = mFamilyComboRCPtr;
    std::int32_t found = -1;
    const std::int32_t count = combo->GetItemCount();
    for (std::int32_t i = 0; i < count && found < 0; ++i) {
        const RCPtr<LTaggableObject> item = combo->GetItemData(i);
        if (item && item->ToString().Compare(family, CaseSensitivity::Sensitive) == 0)
            found = i;
    }
    combo->SetSelectedIndex(found);
}

// The editor stores a normalized value, so sizes are converted on the way in here and on the way
// out in GetSizeValue. Writing a font size to the editor directly would be taken for a normalized
// one.
void LFontSelectionPanel::SetSizeValue(double size)
{
    const RCPtr<LNumericUpDown> editor = mSizeEditorRCPtr;
    editor->SetValue(editor->NormalizedFromValue(size));
}

double LFontSelectionPanel::GetSizeValue() const
{
    return mSizeEditorRCPtr->ValueFromNormalized(mSizeEditorRCPtr->GetValue());
}

// Stores the inherited values first, then shows the request. Each property follows one pattern:
// the request decides whether it is overridden, the button shows that, the editor gets the
// requested or the inherited value, and it is enabled only when overridden.
KWRESULT LFontSelectionPanel::SetFont(const RCPtr<LFontDescriptor>& requestIn,
                                      const RCPtr<LFontDescriptor>& applicationFont,
                                      const RCPtr<LFontDescriptor>& parentFont, bool fromParent)
{
    const RCPtr<LControl> hold(this);
    mParentFontRCPtr = parentFont;
    // A null application font leaves the values from an earlier call, or the system font's, in
    // place.
    if (applicationFont) {
        mAppFamily = applicationFont->GetFamily();
        mAppSize = applicationFont->GetSize();
        mAppStyle = applicationFont->GetStyle();
        mAppXOverflow = applicationFont->GetXOverflow();
        mAppYOverflow = applicationFont->GetYOverflow();
    }
    // The parent's values are taken whenever there is a parent font, also
    // while they are not used, so that switching to the parent shows them.
    if (parentFont) {
        mParentFamily = parentFont->GetFamily();
        mParentSize = parentFont->GetSize();
        mParentStyle = parentFont->GetStyle();
    }
    // Without bound children there is nothing to show, yet the inherited values above have been
    // stored and the call succeeds.
    if (!mBound)
        return 0;
    // A null request is replaced by a newly created descriptor, so the code below reads its
    // properties without null checks.
    RCPtr<LFontDescriptor> request = requestIn;
    if (!request)
        LFontDescriptor::Create(request);

    // This suppresses only the report. OnChildChanged still adjusts children while the flag is
    // set, and it may write inherited values; therefore each button is set before the value that
    // belongs to it.
    mUpdating = true;
    mFromParentRCPtr->SetOn(fromParent);
    mFromAppRCPtr->SetOn(!fromParent);
    // Set well before the size, because the handler for this button overwrites the size editor,
    // with 0 when it is turned on.
    mIsRelativeRCPtr->SetOn(request->IsSizeRelative());
    // Inheriting from the parent can be chosen only when there is a parent font.
    mFromParentRCPtr->SetEnabled(parentFont != nullptr);

    // An empty family name means that the family is inherited.
    const bool familyOverridden = !request->GetFamily().IsEmpty();
    mOverrideNameRCPtr->SetOn(familyOverridden);
    SelectFamily(familyOverridden ? request->GetFamily() : InheritedFamily(fromParent));
    mFamilyComboRCPtr->SetEnabled(familyOverridden);

    const bool styleOverridden = request->GetStyle() != kFontStyleNotRequested;
    mOverrideStyleRCPtr->SetOn(styleOverridden);
    mStyleComboRCPtr->SetSelectedIndex(styleOverridden ? request->GetStyle() : InheritedStyle(fromParent));
    mStyleComboRCPtr->SetEnabled(styleOverridden);

    // Only a size above zero counts as requested; with 0 the editor shows the inherited size, for
    // example 9, and is disabled.
    const bool sizeOverridden = request->GetSize() > 0.0f;
    mOverrideSizeRCPtr->SetOn(sizeOverridden);
    SetSizeValue(request->GetSize());
    mSizeEditorRCPtr->SetEnabled(sizeOverridden);
    if (!sizeOverridden) {
        SetSizeValue(InheritedSize(fromParent));
        mIsRelativeRCPtr->SetEnabled(false);
    } else {
        mIsRelativeRCPtr->SetEnabled(request->IsSizeRelative());
    }

    const bool xOverridden = request->GetXOverflow() != kOverflowNotRequested;
    mOverrideXOverflowRCPtr->SetOn(xOverridden);
    mXOverflowComboRCPtr->SetSelectedIndex(xOverridden ? request->GetXOverflow() : mAppXOverflow);
    mXOverflowComboRCPtr->SetEnabled(xOverridden);

    // Inherited overflows are always the application font's.
    const bool yOverridden = request->GetYOverflow() != kOverflowNotRequested;
    mOverrideYOverflowRCPtr->SetOn(yOverridden);
    mYOverflowComboRCPtr->SetSelectedIndex(yOverridden ? request->GetYOverflow() : mAppYOverflow);
    mYOverflowComboRCPtr->SetEnabled(yOverridden);

    mUpdating = false;
    return 0;
}

// Starts from a newly created descriptor and sets family, style and size only where the override
// is on. If the family override is off, the combo may show the inherited name, but the request
// does not receive it. The inheritance choice is returned separately and is false while the button
// is not bound.
KWRESULT LFontSelectionPanel::GetFont(RCPtr<LFontDescriptor>& request, bool& fromParent) const
{
    LFontDescriptor::Create(request);
    fromParent = FromParentIsOn();
    if (!mBound)
        return 0;
    if (mOverrideNameRCPtr->IsOn())
        request->SetFamily(mFamilyComboRCPtr->GetText());
    if (mOverrideStyleRCPtr->IsOn())
        request->SetStyle(mStyleComboRCPtr->GetSelectedIndex());
    // The relative flag is meaningful only together with a size, so both are passed on or neither
    // is.
    if (mOverrideSizeRCPtr->IsOn()) {
        request->SetSize(static_cast<float>(GetSizeValue()));
        request->SetSizeRelative(mIsRelativeRCPtr->IsOn());
    }
    // The overflows are written in either case, with the "not requested" value standing for an
    // override that is off, which SetFont tests for in turn.
    request->SetXOverflow(mOverrideXOverflowRCPtr->IsOn() ? mXOverflowComboRCPtr->GetSelectedIndex()
                                                          : kOverflowNotRequested);
    request->SetYOverflow(mOverrideYOverflowRCPtr->IsOn() ? mYOverflowComboRCPtr->GetSelectedIndex()
                                                          : kOverflowNotRequested);
    return 0;
}

// Turning an override off puts the inherited value back into its editor; turning it on keeps the
// value shown, which becomes the starting point of the user's choice. The combos, the size editor
// and the from-parent button match no branch below, so their changes are only reported.
NHRESULT LFontSelectionPanel::OnChildChanged(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    if (!mBound)
        return 1;
    // Keeps the panel alive until the end of the handler, even if a receiver of the notification
    // drops its own reference.
    const RCPtr<LControl> hold(this);
    const LNotificationDistributor* sender = distributor.Get();
    // Compares addresses of the distributor base, the form in which the sender arrives.
    const auto is = [sender](const RCPtr<LButton>& child) {
        return sender == static_cast<const LNotificationDistributor*>(child.Get());
    };
    const bool fromParent = FromParentIsOn();
    if (is(mOverrideNameRCPtr)) {
        const bool on = mOverrideNameRCPtr->IsOn();
        mFamilyComboRCPtr->SetEnabled(on);
        if (!on)
            SelectFamily(InheritedFamily(fromParent));
    } else if (is(mOverrideStyleRCPtr)) {
        const bool on = mOverrideStyleRCPtr->IsOn();
        mStyleComboRCPtr->SetEnabled(on);
        if (!on)
            mStyleComboRCPtr->SetSelectedIndex(InheritedStyle(fromParent));
    } else if (is(mOverrideSizeRCPtr)) {
        const bool on = mOverrideSizeRCPtr->IsOn();
        mSizeEditorRCPtr->SetEnabled(on);
        mIsRelativeRCPtr->SetEnabled(on);
        // The relative button is cleared first, since its own branch may write the size too; the
        // inherited size is therefore written last.
        if (!on) {
            mIsRelativeRCPtr->SetOn(false);
            SetSizeValue(InheritedSize(FromParentIsOn()));
        }
    } else if (is(mIsRelativeRCPtr)) {
        // Switching to relative starts the size at 0, and switching back shows the inherited size,
        // so a value entered in one meaning is not carried over into the other.
        SetSizeValue(mIsRelativeRCPtr->IsOn() ? 0.0 : InheritedSize(fromParent));
    } else if (is(mOverrideXOverflowRCPtr)) {
        const bool on = mOverrideXOverflowRCPtr->IsOn();
        mXOverflowComboRCPtr->SetEnabled(on);
        if (!on)
            mXOverflowComboRCPtr->SetSelectedIndex(mAppXOverflow);
    } else if (is(mOverrideYOverflowRCPtr)) {
        const bool on = mOverrideYOverflowRCPtr->IsOn();
        mYOverflowComboRCPtr->SetEnabled(on);
        if (!on)
            mYOverflowComboRCPtr->SetSelectedIndex(mAppYOverflow);
    }
    // Sent last, so that a receiver calling GetFont reads the children after their adjustment.
    if (!mUpdating)
        Notify(u"NID_VALUE_CHANGE");
    return 1;
}

} // namespace KW
