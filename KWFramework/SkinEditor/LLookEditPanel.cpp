/*
 * Edits one look, made of a client part with its offsets, a non-client list and a text descriptor.
 * SetLook takes the look apart into three members and loads the editors from them. A user's change
 * then rebuilds the members from the editors and sends "NID_VALUE_CHANGE", after which
 * BuildLookDescriptor or ApplyToLookDescriptor puts the members back into a look. The mode given
 * to SetLook decides which of the two works: a base look is built anew, an override look is
 * written into. Initialize has to succeed first, as mBound guards these paths, while mUpdating
 * keeps loading from being taken for a user's change.
 */
#include "KWFramework/SkinEditor/LLookEditPanel.h"

#include "KWFramework/ControlBase/ImageSource.h"
#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/LDockedPart.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LLookTextDescriptor.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/ControlBase/SkinLog.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/SkinEditor/LColorizerColorSelectorPanel.h"
#include "KWFramework/SkinEditor/LFontSelectionPanel.h"
#include "KWFramework/SkinEditor/LNonClientListEditPanel.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/SkinEditor/LPartEditPanel.h"
#include "KWFramework/ObjectBase/Throw.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace KW {

namespace {

constexpr std::int32_t kLookPanelWidthAxis = 0;
constexpr std::int32_t kLookPanelHeightAxis = 1;
// A client part rebuilt here is docked on all four sides, so its four offsets alone describe its
// place.
constexpr std::int32_t kLookPanelAllSides = kDockLeft | kDockTop | kDockRight | kDockBottom;

// The child of that name and class; a missing one is named in the debug log
// and ends the set-up with a runtime error.
template <class T>
RCPtr<T> BindLookPanelChild(const LControl* in, const char16_t* name)
{
    return BindChildAs<T>(in, name, "LLookEditPanel");
}

double LookPanelValue(const LControl& upDown)
{
    // GetValue gives a fraction of the entry's range, so it has to be mapped back into the units
    // given to SetValueRange.
    return upDown.ValueFromNormalized(upDown.GetValue());
}

// Offsets and absolute amounts: the nearest integer, halves away from zero.
// A number entry keeps its value as a fraction of its range, which can bring
// a half back a hair below it: the value is taken to six decimals first.
std::int32_t LookPanelInteger(const LControl& upDown)
{
    // For example, an entered 2.5 that comes back as 2.4999999998 is first restored to 2.5 and
    // then gives 3; rounded directly it would give 2. Likewise -2.5 gives -3. The ranges set in
    // Initialize stay within 9999 either way, so the cast cannot overflow.
    return static_cast<std::int32_t>(RoundHalfAway(std::round(LookPanelValue(upDown) * 1e6) / 1e6));
}

float LookPanelReal(const LControl& upDown)
{
    return static_cast<float>(LookPanelValue(upDown));
}

bool IsLookPanelSender(NotificationDistributorRCPtr distributor, const LControl* control)
{
    // The control is converted to its distributor base before the addresses are compared, so both
    // sides point at the same subobject. A null sender, as SetLook passes, matches no control.
    return control != nullptr && distributor.Get() == static_cast<const LNotificationDistributor*>(control);
}

} // namespace

LLookEditPanel::LLookEditPanel(const RCPtr<LControl>& parent, const WideString& name)
    : LControlLevel(parent, name)
{
}

LLookEditPanel::~LLookEditPanel()
{
    // References are dropped in a fixed order instead of the reverse order of declaration; the
    // handler that was constructed with this panel goes last.
    mClientAreaDefinitionRCPtr = nullptr;
    mClientPositionRCPtr = nullptr;
    mPartPanelRCPtr = nullptr;
    mClientAreaHeaderRCPtr = nullptr;
    mOverrideClientAreaRCPtr = nullptr;
    mClientOffsetBottomRCPtr = nullptr;
    mClientOffsetLeftRCPtr = nullptr;
    mClientOffsetRightRCPtr = nullptr;
    mClientOffsetTopRCPtr = nullptr;
    mNonClientListPanelRCPtr = nullptr;
    mOverrideTextRCPtr = nullptr;
    mIsEnabledRCPtr = nullptr;
    mCopyToAllRCPtr = nullptr;
    mTextDescriptorPanelRCPtr = nullptr;
    mTextHeaderRCPtr = nullptr;
    mEditTextRCPtr = nullptr;
    mTextColourRCPtr = nullptr;
    mFontRCPtr = nullptr;
    mTextBottomPanelRCPtr = nullptr;
    mTextLeftPanelRCPtr = nullptr;
    mTextRightPanelRCPtr = nullptr;
    mTextTopPanelRCPtr = nullptr;
    for (RCPtr<LNumericUpDown>& edge : mTextEdgeRCPtrs)
        edge = nullptr;
    mHAlignmentRCPtr = nullptr;
    mVAlignmentRCPtr = nullptr;
    mClientPartRCPtr = nullptr;
    mNonClientListRCPtr = nullptr;
    mTextDescriptorRCPtr = nullptr;
    mInheritedFontRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

// Binds the children, sets the ranges of the number entries and registers the handlers, in that
// order. A required child that is missing raises a runtime error, which ends in E_FAIL with mBound
// off, so the other methods refuse to work even though some references may already be set.
KWRESULT LLookEditPanel::Initialize()
{
    const KWRESULT base = LPanel::Initialize();
    if (base < 0)
        return base;
    try {
        mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    } catch (const std::exception&) {
        // Any standard exception, failed allocation included, becomes a result code here, before a
        // child is looked up.
        return E_FAIL;
    }
    // Keeps the panel alive until the method returns, whatever the calls below do with other
    // references to it.
    const RCPtr<LControl> hold(this);
    try {
        // Containers are bound before their contents, because the later lookups search inside the
        // containers found here.
        mClientAreaDefinitionRCPtr = BindLookPanelChild<LControl>(this, u"panelClientAreaDefinition");
        mClientAreaHeaderRCPtr = BindLookPanelChild<LControl>(mClientAreaDefinitionRCPtr.Get(), u"panelHeader");
        mClientPositionRCPtr = BindLookPanelChild<LControl>(mClientAreaDefinitionRCPtr.Get(), u"panelClientPosition");
        mPartPanelRCPtr = BindLookPanelChild<LPartEditPanel>(mClientAreaDefinitionRCPtr.Get(), u"panelPart");
        mNonClientListPanelRCPtr = BindLookPanelChild<LNonClientListEditPanel>(this, u"panelNonClientList");
        mTextDescriptorPanelRCPtr = BindLookPanelChild<LControl>(this, u"panelTextDescriptor");
        // The part panel's own caption names the client area here.
        if (const RCPtr<LControl> partHeader = FindChildAs<LControl>(mPartPanelRCPtr.Get(), WideString(u"panelHeader")))
            if (const RCPtr<LControl> label = FindChildAs<LControl>(partHeader.Get(), WideString(u"labelPart"))) {
                // Without a string table the text stays empty, and the label is set to that.
                WideString text;
                if (const RCPtr<LStringTable>& table = label->GetStringTable())
                    table->GetString(u"LABEL_CLIENT_AREA_DEFINITION", text);
                label->SetText(text);
            }
        mOverrideClientAreaRCPtr =
            BindLookPanelChild<LButton>(mClientAreaHeaderRCPtr.Get(), u"buttonOverrideClientAreaDefinition");
        const RCPtr<LControl> editPosition = BindLookPanelChild<LControl>(mClientPositionRCPtr.Get(), u"panelEditPosition");
        mClientOffsetBottomRCPtr =
            BindLookPanelChild<LNumericUpDown>(editPosition.Get(), u"numericUpDownClientOffsetBottom");
        mClientOffsetLeftRCPtr = BindLookPanelChild<LNumericUpDown>(editPosition.Get(), u"numericUpDownClientOffsetLeft");
        mClientOffsetRightRCPtr =
            BindLookPanelChild<LNumericUpDown>(editPosition.Get(), u"numericUpDownClientOffsetRight");
        mClientOffsetTopRCPtr = BindLookPanelChild<LNumericUpDown>(editPosition.Get(), u"numericUpDownClientOffsetTop");
        mTextHeaderRCPtr = BindLookPanelChild<LPanel>(mTextDescriptorPanelRCPtr.Get(), u"panelHeader");
        mIsEnabledRCPtr = BindLookPanelChild<LButton>(mTextHeaderRCPtr.Get(), u"buttonIsEnabled");
        // This button is optional: it is looked up without the error that the required children
        // raise, so each use has to test it for null.
        mCopyToAllRCPtr = FindChildAs<LButton>(mTextHeaderRCPtr.Get(), WideString(u"buttonCopyToAllOtherLooks"));
        mOverrideTextRCPtr = BindLookPanelChild<LButton>(mTextHeaderRCPtr.Get(), u"buttonOverrideTextDescriptor");
        mEditTextRCPtr = BindLookPanelChild<LPanel>(mTextDescriptorPanelRCPtr.Get(), u"panelEditTextDescriptor");
        mTextColourRCPtr = BindLookPanelChild<LColorizerColorSelectorPanel>(mEditTextRCPtr.Get(),
                                                                            u"colorSelectorPanelFontPartColorizor");
        mFontRCPtr = BindLookPanelChild<LFontSelectionPanel>(mEditTextRCPtr.Get(), u"font");
        mTextBottomPanelRCPtr = BindLookPanelChild<LPanel>(mEditTextRCPtr.Get(), u"relativeAbsolutePanelTextBottom");
        mTextLeftPanelRCPtr = BindLookPanelChild<LPanel>(mEditTextRCPtr.Get(), u"relativeAbsolutePanelTextLeft");
        mTextRightPanelRCPtr = BindLookPanelChild<LPanel>(mEditTextRCPtr.Get(), u"relativeAbsolutePanelTextRight");
        mTextTopPanelRCPtr = BindLookPanelChild<LPanel>(mEditTextRCPtr.Get(), u"relativeAbsolutePanelTextTop");
        // This order fixes the layout of mTextEdgeRCPtrs: top at 0 and 1, left at 2 and 3, bottom
        // at 4 and 5, right at 6 and 7, with the absolute entry before the relative one. The edge
        // constants and the table of defaults in SetLook depend on it, so they have to change
        // together.
        const RCPtr<LPanel> edgePanels[] = {mTextTopPanelRCPtr, mTextLeftPanelRCPtr, mTextBottomPanelRCPtr,
                                            mTextRightPanelRCPtr};
        for (std::size_t i = 0; i < std::size(edgePanels); ++i) {
            mTextEdgeRCPtrs[2 * i] = BindLookPanelChild<LNumericUpDown>(edgePanels[i].Get(), u"numericUpDownAbsSize");
            mTextEdgeRCPtrs[2 * i + 1] =
                BindLookPanelChild<LNumericUpDown>(edgePanels[i].Get(), u"numericUpDownRelativeSize");
        }
        mHAlignmentRCPtr = BindLookPanelChild<LNumericUpDown>(mEditTextRCPtr.Get(), u"numericUpDownHAlignment");
        mVAlignmentRCPtr = BindLookPanelChild<LNumericUpDown>(mEditTextRCPtr.Get(), u"numericUpDownVAlignment");

        // Stays on until set-up ends, so that a notification arriving once the handlers are
        // registered is not taken for a user's change.
        mUpdating = true;
        // Top and left offsets are zero or more, bottom and right ones zero or less: each pair has
        // its own sign.
        mClientOffsetTopRCPtr->SetValueRange(0.0, 9999.0, 0);
        mClientOffsetLeftRCPtr->SetValueRange(0.0, 9999.0, 0);
        mClientOffsetBottomRCPtr->SetValueRange(-9999.0, 0.0, 0);
        mClientOffsetRightRCPtr->SetValueRange(-9999.0, 0.0, 0);
        for (std::size_t i = 0; i < mTextEdgeRCPtrs.size(); i += 2) {
            // Even places hold whole amounts, odd ones fractions from -1 to 1, which need the
            // decimals to be editable.
            mTextEdgeRCPtrs[i]->SetValueRange(-9999.0, 9999.0, 0);
            mTextEdgeRCPtrs[i + 1]->SetValueRange(-1.0, 1.0, 0);
            mTextEdgeRCPtrs[i + 1]->SetDecimalPlaces(4);
        }
        for (const RCPtr<LNumericUpDown>& alignment : {mHAlignmentRCPtr, mVAlignmentRCPtr}) {
            alignment->SetValueRange(0.0, 1.0, 0);
            alignment->SetDecimalPlaces(3);
            alignment->SetIncrement(0.005);
        }
        // Set only when each required child is bound and has its range; from here on the handlers
        // may use them without testing for null.
        mBound = true;

        const RCPtr<Handler> handler = mNotificationHandlerRCPtr;
        // Registration takes a counted, non-const distributor, while the lists below hold plain
        // const pointers; this converts one into the other.
        const auto source = [](const LControl* control) {
            return RCPtr<LNotificationDistributor>(const_cast<LControl*>(control));
        };
        // These toggles also decide which rows are shown, so they go through the handler that
        // adjusts the layout first.
        for (const LControl* button : {static_cast<const LControl*>(mOverrideClientAreaRCPtr.Get()),
                                       static_cast<const LControl*>(mOverrideTextRCPtr.Get()),
                                       static_cast<const LControl*>(mIsEnabledRCPtr.Get())})
            handler->RegisterForNotification(&LLookEditPanel::OnOverrideOrEnableChange, source(button),
                                             u"NID_VALUE_CHANGE");
        // These editors change values only and leave the layout alone, so they go straight to the
        // handler that rebuilds the parts.
        std::vector<const LControl*> changes = {mPartPanelRCPtr.Get(), mNonClientListPanelRCPtr.Get(),
                                                mTextColourRCPtr.Get(), mFontRCPtr.Get()};
        for (const RCPtr<LNumericUpDown>& edge : mTextEdgeRCPtrs)
            changes.push_back(edge.Get());
        for (const RCPtr<LNumericUpDown>& upDown : {mClientOffsetTopRCPtr, mClientOffsetLeftRCPtr,
                                                    mClientOffsetBottomRCPtr, mClientOffsetRightRCPtr,
                                                    mHAlignmentRCPtr, mVAlignmentRCPtr})
            changes.push_back(upDown.Get());
        for (const LControl* control : changes)
            handler->RegisterForNotification(&LLookEditPanel::OnLookControlChange, source(control),
                                             u"NID_VALUE_CHANGE");
        if (mCopyToAllRCPtr)
            handler->RegisterForNotification(&LLookEditPanel::OnCopyToAllOtherLooks, source(mCopyToAllRCPtr.Get()),
                                             u"NID_LEFT_CLICK");
    } catch (const std::runtime_error&) {
        // Both flags are reset because the error can come at any point of the set-up, with either
        // of them already on.
        mUpdating = false;
        mBound = false;
        return E_FAIL;
    }
    mUpdating = false;
    return 0;
}

void LLookEditPanel::ShowPart(const RCPtr<LVisualPartDescriptor>& part)
{
    mPartPanelRCPtr->SetPart(part);
}

RCPtr<LVisualPartDescriptor> LLookEditPanel::ReadPart() const
{
    // Stays null if the part panel hands out nothing, and is then passed on as null.
    RCPtr<LVisualPartDescriptor> part;
    mPartPanelRCPtr->GetPart(part);
    return part;
}

void LLookEditPanel::CollapsePart(bool collapsed)
{
    // The part panel hides its own rows and, hidden, takes no room, so that
    // a look without its own client part shows no empty space.
    mPartPanelRCPtr->SetCollapsed(collapsed);
}

void LLookEditPanel::ShowNonClientList(const RCPtr<LNonClientList>& list, bool allowOverride, bool overridden)
{
    mNonClientListPanelRCPtr->SetNonClientList(list, allowOverride, overridden);
}

RCPtr<LNonClientList> LLookEditPanel::ReadNonClientList() const
{
    // With the override allowed but off, the list panel gives none: the
    // base's list it shows stays the base's.
    RCPtr<LNonClientList> list;
    mNonClientListPanelRCPtr->GetNonClientList(list);
    return list;
}

// Loads the editors from the look, or with defaults where it has no text. In override mode the
// base's parts are fetched first and replaced by the look's own where it has them, so an inherited
// part is still shown with its values. A null look leaves all three parts null. Returns E_FAIL
// before a successful Initialize.
KWRESULT LLookEditPanel::SetLook(const RCPtr<LLookDescriptor>& look, bool overrideMode,
                                 const RCPtr<LFontDescriptor>& font)
{
    if (!mBound)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    // Each editor set below may report a change; without this flag the first report would rebuild
    // the parts from editors that are only half loaded.
    mUpdating = true;
    // Cleared first so that nothing of the previously shown look survives when the new one is null
    // or lacks a part.
    mClientPartRCPtr = nullptr;
    mNonClientListRCPtr = nullptr;
    mTextDescriptorRCPtr = nullptr;
    mOverrideLook = overrideMode;
    mInheritedFontRCPtr = font;

    if (look)
        look->GetBaseParts(mClientPartRCPtr, mNonClientListRCPtr, mTextDescriptorRCPtr);
    // A base look inherits from nothing, so its override toggles are forced on and shrunk out of
    // sight. They have to be on, not merely hidden, because the change handlers test them before
    // reading the client area and the text.
    if (!overrideMode) {
        ShowPart(mClientPartRCPtr ? mClientPartRCPtr->GetPart() : nullptr);
        for (const RCPtr<LButton>& button : {mOverrideClientAreaRCPtr, mOverrideTextRCPtr}) {
            button->SetOn(true);
            button->BeginShrink(kLookPanelWidthAxis);
        }
        ShowNonClientList(mNonClientListRCPtr, false, true);
    } else {
        // A null override means the part is inherited; ApplyToLookDescriptor writes null for the
        // same meaning.
        const bool clientOverridden = look && look->GetClientPartOverride();
        const bool listOverridden = look && look->GetNonClientListOverride();
        const bool textOverridden = look && look->GetTextOverride();
        if (clientOverridden)
            mClientPartRCPtr = look->GetClientPartOverride();
        if (listOverridden)
            mNonClientListRCPtr = look->GetNonClientListOverride();
        if (textOverridden)
            mTextDescriptorRCPtr = look->GetTextOverride();
        ShowPart(mClientPartRCPtr ? mClientPartRCPtr->GetPart() : nullptr);
        mOverrideClientAreaRCPtr->SetOn(clientOverridden);
        mOverrideTextRCPtr->SetOn(textOverridden);
        // A panel that showed a base look before has them shrunk away.
        mOverrideClientAreaRCPtr->BeginGrow(kLookPanelWidthAxis);
        mOverrideTextRCPtr->BeginGrow(kLookPanelWidthAxis);
        ShowNonClientList(mNonClientListRCPtr, true, listOverridden);
        // The base's list was needed only for showing. ApplyToLookDescriptor passes this member on
        // without testing a toggle, so keeping it would turn the inherited list into an override.
        // The client part and the text may keep the base's value, since their toggles are tested
        // there.
        if (!listOverridden)
            mNonClientListRCPtr = nullptr;
    }

    if (mClientPartRCPtr) {
        const DockedPartLayout& layout = mClientPartRCPtr->GetLayout();
        mClientOffsetBottomRCPtr->SetScaledValue(layout.bottom);
        mClientOffsetLeftRCPtr->SetScaledValue(layout.left);
        mClientOffsetRightRCPtr->SetScaledValue(layout.right);
        mClientOffsetTopRCPtr->SetScaledValue(layout.top);
    }

    // Text can be absent in two ways: no descriptor at all, or the shared "no text" object, which
    // is recognised by its address and not by its contents.
    const bool textOn = mTextDescriptorRCPtr && mTextDescriptorRCPtr.Get() != LLookTextDescriptor::GetNoText().Get();
    // Reflects the text shown, even when it is inherited. If the base has text and the user then
    // switches the override on, the new descriptor starts from the base's values, already in the
    // editors.
    mIsEnabledRCPtr->SetOn(textOn);
    if (textOn) {
        const LookTextBox& box = mTextDescriptorRCPtr->GetTextBox();
        // In the text box, near means top or left and far means bottom or right;
        // OnLookControlChange uses the same mapping in the other direction.
        mTextEdgeRCPtrs[kTopAbsolute]->SetScaledValue(box.yNearAbsolute);
        mTextEdgeRCPtrs[kTopRelative]->SetScaledValue(box.yNearRelative);
        mTextEdgeRCPtrs[kLeftAbsolute]->SetScaledValue(box.xNearAbsolute);
        mTextEdgeRCPtrs[kLeftRelative]->SetScaledValue(box.xNearRelative);
        mTextEdgeRCPtrs[kBottomAbsolute]->SetScaledValue(box.yFarAbsolute);
        mTextEdgeRCPtrs[kBottomRelative]->SetScaledValue(box.yFarRelative);
        mTextEdgeRCPtrs[kRightAbsolute]->SetScaledValue(box.xFarAbsolute);
        mTextEdgeRCPtrs[kRightRelative]->SetScaledValue(box.xFarRelative);
        mHAlignmentRCPtr->SetScaledValue(box.xAlignment);
        mVAlignmentRCPtr->SetScaledValue(box.yAlignment);
        // A text part without colorizer draws nothing of its own: shown as
        // opaque black, which is what a change then writes.
        ColorRGBA colour;
        colour.FromARGB(0xFF000000u);
        const RCPtr<LVisualPartDescriptor>& textPart = mTextDescriptorRCPtr->GetTextPart();
        if (textPart && textPart->GetColorizer())
            colour = textPart->GetColorizer()->GetColor();
        mTextColourRCPtr->SetColor(colour);
        // There is no parent font in this panel, so values the request leaves open are shown from
        // the font given to SetLook.
        mFontRCPtr->SetFont(mTextDescriptorRCPtr->GetFont(), font, nullptr, false);
    } else {
        // In the order of the edge constants, absolute before relative: top and left get 2 and 0,
        // bottom and right get -2 and 1. Switching the text on later starts from these values,
        // with both alignments at 0.
        const double defaults[kTextEdgeControlCount] = {2.0, 0.0, 2.0, 0.0, -2.0, 1.0, -2.0, 1.0};
        for (std::size_t i = 0; i < mTextEdgeRCPtrs.size(); ++i)
            mTextEdgeRCPtrs[i]->SetScaledValue(defaults[i]);
        mHAlignmentRCPtr->SetScaledValue(0.0);
        mVAlignmentRCPtr->SetScaledValue(0.0);
        // A fresh request stands in for the absent one, so the font panel does not go on showing
        // the font of the look loaded before.
        RCPtr<LFontDescriptor> request;
        LFontDescriptor::Create(request);
        mFontRCPtr->SetFont(request, font, nullptr, false);
    }

    // Brings the layout in line with the toggles just set. The null sender matches neither text
    // toggle, so no change is reported, and mUpdating is still on as a second guard.
    OnOverrideOrEnableChange(nullptr, nullptr);
    mUpdating = false;
    return 0;
}

// Makes a new look from the three members as the last SetLook or change left them; the editors are
// not read again. Serves base looks only: in override mode it returns E_INVALIDARG, and on either
// error the caller's pointer is untouched.
KWRESULT LLookEditPanel::BuildLookDescriptor(RCPtr<LLookDescriptor>& look) const
{
    if (mOverrideLook)
        return E_INVALIDARG;
    if (!mBound)
        return E_FAIL;
    const RCPtr<LLookDescriptorBase> base =
        MakeLookDescriptorBase(mClientPartRCPtr, mNonClientListRCPtr, mTextDescriptorRCPtr);
    look = LLookDescriptor::Create(base);
    return 0;
}

// The counterpart for override mode: writes into the look it is given instead of making one. A
// null look or a panel showing a base look gives E_INVALIDARG, and nothing is written on an error.
KWRESULT LLookEditPanel::ApplyToLookDescriptor(const RCPtr<LLookDescriptor>& look) const
{
    if (!look || !mOverrideLook)
        return E_INVALIDARG;
    if (!mBound)
        return E_FAIL;
    // The client part and text members can still hold the base's objects after SetLook, so the
    // toggles decide whether they are written. The list member is already null when the list is
    // inherited and needs no such test.
    look->SetParts(mOverrideClientAreaRCPtr->IsOn() ? mClientPartRCPtr : nullptr, mNonClientListRCPtr,
                   mOverrideTextRCPtr->IsOn() ? mTextDescriptorRCPtr : nullptr);
    return 0;
}

// Shows or hides the rows that depend on the toggles, then passes a change of either text toggle
// on to OnLookControlChange. SetLook also calls it directly, with a null sender, purely for the
// layout.
NHRESULT LLookEditPanel::OnOverrideOrEnableChange(NotificationDistributorRCPtr distributor,
                                                  ConstNotificationRCPtr notification)
{
    if (!mBound)
        return 1;
    const RCPtr<LControl> hold(this);
    if (mOverrideClientAreaRCPtr->IsOn()) {
        // The offsets and the part panel are opened and closed together, as both describe the
        // client area.
        mClientPositionRCPtr->BeginGrow(kLookPanelHeightAxis);
        CollapsePart(false);
    } else {
        mClientPositionRCPtr->BeginShrink(kLookPanelHeightAxis);
        CollapsePart(true);
    }
    const bool textOverride = mOverrideTextRCPtr->IsOn();
    // The text rows need both toggles. With the override on and the text disabled, they close but
    // the enable button stays visible, so the text can be switched back on.
    const bool textOn = textOverride && mIsEnabledRCPtr->IsOn();
    if (mCopyToAllRCPtr)
        mCopyToAllRCPtr->SetVisible(textOn);
    if (textOn)
        mEditTextRCPtr->BeginGrow(kLookPanelHeightAxis);
    else
        mEditTextRCPtr->BeginShrink(kLookPanelHeightAxis);
    // Whether there is text can be chosen only where the text is the look's own, so the button
    // goes away with the override.
    mIsEnabledRCPtr->SetVisible(textOverride);
    if (IsLookPanelSender(distributor, mOverrideTextRCPtr.Get()) || IsLookPanelSender(distributor, mIsEnabledRCPtr.Get()))
        OnLookControlChange(distributor, notification);
    return 1;
}

// Rebuilds all three parts from the editors whichever control sent the change, then reports it
// once. New objects are made for the client part and the text, so the ones taken from the loaded
// look are replaced here, not edited.
NHRESULT LLookEditPanel::OnLookControlChange(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    if (mUpdating || !mBound)
        return 1;
    // A listener of the notification below may drop its reference to the panel; this one keeps it
    // alive until the return.
    const RCPtr<LControl> hold(this);

    if (mOverrideClientAreaRCPtr->IsOn()) {
        DockedPartLayout layout;
        layout.sideMask = kLookPanelAllSides;
        layout.left = LookPanelInteger(*mClientOffsetLeftRCPtr);
        layout.top = LookPanelInteger(*mClientOffsetTopRCPtr);
        layout.right = LookPanelInteger(*mClientOffsetRightRCPtr);
        layout.bottom = LookPanelInteger(*mClientOffsetBottomRCPtr);
        // The offsets and the visual part come from different editors and are joined here into one
        // docked part.
        mClientPartRCPtr = MakeDockedPart(ReadPart(), layout);
    } else {
        mClientPartRCPtr = nullptr;
    }

    mNonClientListRCPtr = ReadNonClientList();

    if (mOverrideTextRCPtr->IsOn() && mIsEnabledRCPtr->IsOn()) {
        ColorRGBA colour;
        mTextColourRCPtr->GetColor(colour);
        // The text colour travels as the colorizer of a visual part, which is also where SetLook
        // looks for it.
        const RCPtr<LColorizer> colorizer = MakeColorizer(colour);
        const RCPtr<LVisualPartDescriptor> textPart =
            MakePartFromColorizer(colorizer, 4, 4, 0, 1.0f, ImageSource());
        RCPtr<LFontDescriptor> font;
        // GetFont requires this argument, but the result is not used: SetLook loads the font panel
        // with no parent font, and only the request goes into the descriptor.
        bool fromParent = false;
        mFontRCPtr->GetFont(font, fromParent);
        LookTextBox box;
        // Relative amounts and alignments stay real numbers, while absolute amounts are rounded to
        // integers. An absolute entry of -2 with a relative one of 1 is thus stored as -2 and 1.0.
        box.xNearRelative = LookPanelReal(*mTextEdgeRCPtrs[kLeftRelative]);
        box.xNearAbsolute = LookPanelInteger(*mTextEdgeRCPtrs[kLeftAbsolute]);
        box.xFarRelative = LookPanelReal(*mTextEdgeRCPtrs[kRightRelative]);
        box.xFarAbsolute = LookPanelInteger(*mTextEdgeRCPtrs[kRightAbsolute]);
        box.xAlignment = LookPanelReal(*mHAlignmentRCPtr);
        box.yNearRelative = LookPanelReal(*mTextEdgeRCPtrs[kTopRelative]);
        box.yNearAbsolute = LookPanelInteger(*mTextEdgeRCPtrs[kTopAbsolute]);
        box.yFarRelative = LookPanelReal(*mTextEdgeRCPtrs[kBottomRelative]);
        box.yFarAbsolute = LookPanelInteger(*mTextEdgeRCPtrs[kBottomAbsolute]);
        box.yAlignment = LookPanelReal(*mVAlignmentRCPtr);
        mTextDescriptorRCPtr = RCPtr<LLookTextDescriptor>(new LLookTextDescriptor(box, textPart, font.Get()));
    } else if (mOverrideTextRCPtr->IsOn()) {
        // The override is on but the text is off. In an override look a null descriptor would mean
        // that the text is inherited, so the "no text" object has to say that there is none; a
        // base look has nothing to inherit, and null is enough.
        mTextDescriptorRCPtr = mOverrideLook ? LLookTextDescriptor::GetNoText() : nullptr;
    } else {
        mTextDescriptorRCPtr = nullptr;
    }

    // Sent last, when all three members are up to date, so a listener can build or apply the look
    // from within its handler.
    Notify(u"NID_VALUE_CHANGE");
    return 1;
}

// Copies nothing itself: it turns the click into a request to the panel's listeners, since this
// panel holds one look and does not know the others.
NHRESULT LLookEditPanel::OnCopyToAllOtherLooks(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    Notify(u"NID_COPY_TEXT_DESCRIPTOR_REQ");
    return 0;
}

} // namespace KW
