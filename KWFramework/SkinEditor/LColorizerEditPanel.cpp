/*
 * Turns a group of child controls into a colorizer with an alpha modifier, and back again.
 * Initialize must succeed first: it finds the children, sets their ranges and routes their
 * notifications to two handlers, one that also lays out the sections and one that only reports.
 * From then on the owner loads values with SetColorizer, hears of a user's change through the
 * panel's notification and builds the result with GetColorizer. Two flags steer this: mBound opens
 * the operations once the children are there, and mUpdating keeps changes made by the code itself
 * from being reported as the user's.
 */
#include "KWFramework/SkinEditor/LColorizerEditPanel.h"

#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/SkinLog.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/SkinEditor/LColorizerColorSelectorPanel.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/ObjectBase/Throw.h"

#include <stdexcept>
#include <string>

namespace KW {

namespace {

constexpr std::int32_t kColorizerHeightAxis = 1;

// The child of that name and class; a missing one is named in the debug log
// and ends the set-up with a runtime error.
template <class T>
RCPtr<T> BindColorizerPanelChild(const LControl* in, const char16_t* name)
{
    return BindChildAs<T>(in, name, "LColorizerEditPanel");
}

// GetValue gives the entry's normalized value, so it is mapped back into the units of
// SetValueRange before anyone uses it as a modifier or a coordinate.
float ColorizerUpDownValue(const LControl& upDown)
{
    return static_cast<float>(upDown.ValueFromNormalized(upDown.GetValue()));
}

} // namespace

LColorizerEditPanel::LColorizerEditPanel(const RCPtr<LControl>& parent, const WideString& name)
    : LControlLevel(parent, name)
{
}

LColorizerEditPanel::~LColorizerEditPanel()
{
    mColorSelectorRCPtr = nullptr;
    mEndColorSelectorRCPtr = nullptr;
    mAlphaModPanelRCPtr = nullptr;
    mAlphaModRCPtr = nullptr;
    mStartXRCPtr = nullptr;
    mStartYRCPtr = nullptr;
    mEndXRCPtr = nullptr;
    mEndYRCPtr = nullptr;
    mFillTypeRCPtr = nullptr;
    mEnabledRCPtr = nullptr;
    mEditPanelRCPtr = nullptr;
    mGradientPanelRCPtr = nullptr;
    mHeaderPanelRCPtr = nullptr;
    mFillTypePanelRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LColorizerEditPanel::Initialize()
{
    const KWRESULT base = LPanel::Initialize();
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    // Keeps the panel alive until Initialize returns, whatever the calls below do with their own
    // references.
    const RCPtr<LControl> hold(this);
    try {
        // Containers are bound before what they contain, since each later search starts from the
        // container just found.
        mEditPanelRCPtr = BindColorizerPanelChild<LPanel>(this, u"panelEditColorizer");
        mHeaderPanelRCPtr = BindColorizerPanelChild<LPanel>(this, u"panelHeader");
        mEnabledRCPtr = BindColorizerPanelChild<LButton>(mHeaderPanelRCPtr.Get(), u"buttonEnabled");
        mFillTypePanelRCPtr = BindColorizerPanelChild<LPanel>(mEditPanelRCPtr.Get(), u"panelFillType");
        mFillTypeRCPtr = BindColorizerPanelChild<LComboBox>(mFillTypePanelRCPtr.Get(), u"comboBoxFillType");
        mColorSelectorRCPtr =
            BindColorizerPanelChild<LColorizerColorSelectorPanel>(mEditPanelRCPtr.Get(), u"colorSelector");
        mGradientPanelRCPtr = BindColorizerPanelChild<LPanel>(mEditPanelRCPtr.Get(), u"gradientEditPanel");
        mEndColorSelectorRCPtr = BindColorizerPanelChild<LColorizerColorSelectorPanel>(
            mGradientPanelRCPtr.Get(), u"colorSelectorPanelGradientEndColor");
        mAlphaModPanelRCPtr = BindColorizerPanelChild<LPanel>(mEditPanelRCPtr.Get(), u"panelAlphaMod");
        mAlphaModRCPtr = BindColorizerPanelChild<LNumericUpDown>(mAlphaModPanelRCPtr.Get(), u"numericUpDownAlphaMod");
        // Start and end each hold entries named numericUpDownX and numericUpDownY, so both pairs
        // are looked up from their own container; a search from the gradient panel could not tell
        // them apart.
        const RCPtr<LControl> start =
            BindColorizerPanelChild<LControl>(mGradientPanelRCPtr.Get(), u"xyValuesPanelGradientStart");
        mStartXRCPtr = BindColorizerPanelChild<LNumericUpDown>(start.Get(), u"numericUpDownX");
        mStartYRCPtr = BindColorizerPanelChild<LNumericUpDown>(start.Get(), u"numericUpDownY");
        const RCPtr<LControl> end =
            BindColorizerPanelChild<LControl>(mGradientPanelRCPtr.Get(), u"xyValuesPanelGradientEnd");
        mEndXRCPtr = BindColorizerPanelChild<LNumericUpDown>(end.Get(), u"numericUpDownX");
        mEndYRCPtr = BindColorizerPanelChild<LNumericUpDown>(end.Get(), u"numericUpDownY");

        // Both ways out of the set-up, the catch block and the normal end, clear this flag again;
        // left set, it would silence every later report.
        mUpdating = true;
        // From 0 to 1 in steps of 0.005 makes 200 steps, and three decimals are enough to show
        // each of them.
        mAlphaModRCPtr->SetValueRange(0.0, 1.0, 0);
        mAlphaModRCPtr->SetDecimalPlaces(3);
        mAlphaModRCPtr->SetIncrement(0.005);
        for (const RCPtr<LNumericUpDown>& point : {mStartXRCPtr, mStartYRCPtr, mEndXRCPtr, mEndYRCPtr}) {
            // The range reaches far beyond 0 to 1, so a gradient may start or end outside the area
            // it fills.
            point->SetValueRange(-9999.0, 9999.0, 0);
            point->SetDecimalPlaces(3);
        }
        // The default gradient runs from (0, 0) to (0, 1), that is along Y only. The values follow
        // the ranges, because an entry's value is read back relative to its range.
        mStartXRCPtr->SetScaledValue(0.0);
        mStartYRCPtr->SetScaledValue(0.0);
        mEndXRCPtr->SetScaledValue(0.0);
        mEndYRCPtr->SetScaledValue(1.0);
        // Must come before the call of ShowColorizerSections below, which refuses to work while
        // this is false.
        mBound = true;

        const RCPtr<Handler> handler = mNotificationHandlerRCPtr;
        const auto source = [](const RCPtr<LControl>& control) {
            return RCPtr<LNotificationDistributor>(control.Get());
        };
        // The button and the fill type decide which sections are visible, so they get the handler
        // that lays out again. The combo box announces a selection change, the other children a
        // value change.
        handler->RegisterForNotification(&LColorizerEditPanel::OnEnableOrFillTypeChanged,
                                         source(RCPtr<LControl>(mEnabledRCPtr.Get())), u"NID_VALUE_CHANGE");
        handler->RegisterForNotification(&LColorizerEditPanel::OnEnableOrFillTypeChanged,
                                         source(RCPtr<LControl>(mFillTypeRCPtr.Get())), u"NID_SELECTION_CHANGE");
        for (const RCPtr<LControl>& child :
             {RCPtr<LControl>(mStartXRCPtr.Get()), RCPtr<LControl>(mStartYRCPtr.Get()),
              RCPtr<LControl>(mEndXRCPtr.Get()), RCPtr<LControl>(mEndYRCPtr.Get()),
              RCPtr<LControl>(mColorSelectorRCPtr.Get()), RCPtr<LControl>(mEndColorSelectorRCPtr.Get()),
              RCPtr<LControl>(mAlphaModRCPtr.Get())})
            handler->RegisterForNotification(&LColorizerEditPanel::OnChildChanged, source(child),
                                             u"NID_VALUE_CHANGE");

        ShowColorizerSections(false);
    } catch (const std::runtime_error&) {
        // A child that could not be bound leads here before mBound is set, so the public
        // operations keep returning E_FAIL.
        mUpdating = false;
        return E_FAIL;
    }
    mUpdating = false;
    return 0;
}

std::int32_t LColorizerEditPanel::GetFillType() const
{
    const std::int32_t type = mFillTypeRCPtr ? mFillTypeRCPtr->GetSelectedIndex() : -1;
    // An index of -1, or any other that is not one of the two gradients, counts as solid.
    return type == kColorizerLinearGradient || type == kColorizerRadialGradient ? type : kColorizerSolid;
}

KWRESULT LColorizerEditPanel::GetColorizer(RCPtr<LColorizer>& colorizer, float& alphaModifier) const
{
    // Cleared before the first check, so the caller never keeps an old colorizer after a failure
    // or with the button off.
    colorizer = nullptr;
    if (!mBound)
        return E_FAIL;
    // Off is a success with a null colorizer; only the return value tells it from an unbound
    // panel.
    if (!mEnabledRCPtr->IsOn())
        return 0;
    ColorRGBA colour;
    mColorSelectorRCPtr->GetColor(colour);
    alphaModifier = ColorizerUpDownValue(*mAlphaModRCPtr);
    const std::int32_t type = GetFillType();
    // Solid returns before the end colour and the points are read, so values left in the hidden
    // gradient section do not enter the result.
    if (type == kColorizerSolid) {
        colorizer = MakeColorizer(colour);
        return 0;
    }
    ColorRGBA endColour;
    mEndColorSelectorRCPtr->GetColor(endColour);
    colorizer = MakeColorizer(colour, type, endColour, ColorizerUpDownValue(*mStartXRCPtr),
                              ColorizerUpDownValue(*mStartYRCPtr), ColorizerUpDownValue(*mEndXRCPtr),
                              ColorizerUpDownValue(*mEndYRCPtr));
    return 0;
}

KWRESULT LColorizerEditPanel::SetColorizer(const RCPtr<LColorizer>& colorizer, float alphaModifier)
{
    if (!mBound)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    // The setters below may call the handlers before they return; these still lay out the sections
    // but report nothing while this is set.
    mUpdating = true;
    mAlphaModRCPtr->SetScaledValue(alphaModifier);
    // Without a colorizer only the button and the modifier change. Fill type, colours and points
    // stay, and are there again when the user switches the colorizer on.
    if (!colorizer) {
        mEnabledRCPtr->SetOn(false);
    } else {
        mEnabledRCPtr->SetOn(true);
        const std::int32_t type = colorizer->GetType();
        // A solid colorizer leaves the end colour and the points as they were; a type that is none
        // of the three leaves the fill type and both colours alone too.
        if (type == kColorizerSolid) {
            mFillTypeRCPtr->SetSelectedIndex(type);
            mColorSelectorRCPtr->SetColor(colorizer->GetColor());
        } else if (type == kColorizerLinearGradient || type == kColorizerRadialGradient) {
            mFillTypeRCPtr->SetSelectedIndex(type);
            mColorSelectorRCPtr->SetColor(colorizer->GetColor());
            mEndColorSelectorRCPtr->SetColor(colorizer->GetEndColor());
            mStartXRCPtr->SetScaledValue(colorizer->GetStartX());
            mStartYRCPtr->SetScaledValue(colorizer->GetStartY());
            mEndXRCPtr->SetScaledValue(colorizer->GetEndX());
            mEndYRCPtr->SetScaledValue(colorizer->GetEndY());
        }
    }
    // Lays out once more with everything loaded, so the result does not depend on which setters
    // sent a notification.
    ShowColorizerSections(mEnabledRCPtr->IsOn());
    mUpdating = false;
    return 0;
}

KWRESULT LColorizerEditPanel::ShowColorizerSections(bool show)
{
    if (!mBound)
        return E_FAIL;
    if (show) {
        // With no fill type chosen yet the colorizer is solid (GetFillType):
        // the box says so instead of showing nothing.
        if (mFillTypeRCPtr->GetSelectedIndex() < 0) {
            // The old value is put back rather than false: SetColorizer calls this with the flag
            // set and still needs it afterwards, while the button's handler calls it with the flag
            // clear and sends its own single report.
            const bool updating = mUpdating;
            mUpdating = true;
            mFillTypeRCPtr->SetSelectedIndex(kColorizerSolid);
            mUpdating = updating;
        }
        mColorSelectorRCPtr->BeginGrow(kColorizerHeightAxis);
        mFillTypePanelRCPtr->BeginGrow(kColorizerHeightAxis);
        // The gradient section belongs only to the entries after the first; for the others it is
        // shrunk, which also closes it when the user goes back from a gradient to solid.
        if (mFillTypeRCPtr->GetSelectedIndex() > 0)
            mGradientPanelRCPtr->BeginGrow(kColorizerHeightAxis);
        else
            mGradientPanelRCPtr->BeginShrink(kColorizerHeightAxis);
    } else {
        mColorSelectorRCPtr->BeginShrink(kColorizerHeightAxis);
        mGradientPanelRCPtr->BeginShrink(kColorizerHeightAxis);
        mFillTypePanelRCPtr->BeginShrink(kColorizerHeightAxis);
    }
    return 0;
}

KWRESULT LColorizerEditPanel::SetColorizerOptional(bool optional)
{
    if (!mBound)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    // mUpdating is not set here, so a change notification from the button reaches the owner like a
    // user's click.
    if (!optional)
        mEnabledRCPtr->SetOn(true);
    mEnabledRCPtr->SetEnabled(optional);
    return 0;
}

KWRESULT LColorizerEditPanel::SetCollapsed(bool collapsed)
{
    if (!mBound)
        return E_FAIL;
    if (collapsed) {
        ShowColorizerSections(false);
        mHeaderPanelRCPtr->BeginShrink(kColorizerHeightAxis);
    } else {
        // Expanding follows the button: with the colorizer off only the header opens.
        ShowColorizerSections(mEnabledRCPtr->IsOn());
        mHeaderPanelRCPtr->BeginGrow(kColorizerHeightAxis);
    }
    return 0;
}

NHRESULT LColorizerEditPanel::OnEnableOrFillTypeChanged(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    if (!mBound)
        return 1;
    // The owner may let go of the panel while it handles the report.
    const RCPtr<LControl> hold(this);
    ShowColorizerSections(mEnabledRCPtr->IsOn());
    if (!mUpdating)
        Notify(u"NID_VALUE_CHANGE");
    return 1;
}

// No section depends on these values, so there is nothing to lay out, only to report.
NHRESULT LColorizerEditPanel::OnChildChanged(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    if (!mUpdating)
        Notify(u"NID_VALUE_CHANGE");
    return 1;
}

} // namespace KW
