/*
 * Keeps a box's normalized value, its whole-number text and a slider in a drop-down panel in
 * agreement. A value set on the box goes to the slider and then to the base class, and a slider
 * movement comes back through OnSliderValueChange; the push from OnValueChanged is muted so that
 * it isn't heard as a new movement. Initialize binds the panel and slider and delivers a value
 * that arrived earlier. Opening recomputes the panel's horizontal place from the skin, and the key
 * handlers open and close it.
 */
#include "KWFramework/Controls/LComboSlider.h"

#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/LValueParam.h"
#include "KWFramework/ControlBase/LConditionsParam.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LPanel.h"
#include "KWFramework/Controls/LSlider.h"
#include "KWFramework/Notification/CAutoNotificationDisabler.h"
#include "KWFramework/Notification/LNotification.h"

namespace KW {

namespace {

constexpr std::int32_t kComboSliderEscapeKey = 0x201B0000;
constexpr std::int32_t kComboSliderDownKey = 0x20280000;
constexpr std::int32_t kComboSliderEnterKey = 0x200D0000;

} // namespace

LComboSlider::LComboSlider(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LComboSlider::~LComboSlider()
{
    mDropDownPanelRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

// Before Initialize the panel pointer is null; SetValue takes a null result at that stage as a
// slider not yet bound.
RCPtr<LSlider> LComboSlider::GetSlider() const
{
    return FindChildAs<LSlider>(mDropDownPanelRCPtr.Get(), u"slider");
}

// --- Value ---------------------------------------------------------------------------------------

void LComboSlider::PushValueToSlider()
{
    const RCPtr<LSlider> slider = GetSlider();
    if (!slider)
        return;
    const RCPtr<LNotificationDistributor> source(slider.Get());
    const RCPtr<Handler>& handler = mNotificationHandlerRCPtr;
    // The disabler is used only where a registration exists to be muted. It works by scope, so the
    // slider's notification is heard again once the block ends.
    if (handler && handler->IsRegisteredForNotification(source, u"NID_VALUE_CHANGE")) {
        CAutoNotificationDisabler<LComboSlider> mute(mNotificationHandlerRCPtr, source, u"NID_VALUE_CHANGE");
        slider->SetValue(GetValue());
    } else {
        slider->SetValue(GetValue());
    }
}

double LComboSlider::SetValue(double normalized)
{
    const RCPtr<LControl> hold(this);
    const RCPtr<LSlider> slider = GetSlider();
    // Only a control still being created marks the value as pending, since Initialize is the one
    // place that delivers it. After creation, a control without a slider just keeps the value
    // itself.
    if (!slider && !mCreated)
        mValuePending = true;
    if (slider)
        slider->SetValue(normalized);
    return LDropDownControl::SetValue(normalized);
}

void LComboSlider::OnValueChanged()
{
    const RCPtr<LControl> hold(this);
    PushValueToSlider();
    ShowValueText();
}

void LComboSlider::ShowValueText()
{
    // The format has no decimals, so a plain value of 63.7 is shown as 64; the stored value keeps
    // its fraction.
    SetText(WideString::Format(u"%0.0f", ValueFromNormalized(GetValue())));
}

NHRESULT LComboSlider::OnSliderValueChange(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    const RCPtr<LSlider> slider = GetSlider();
    if (!slider)
        return 1;
    const RCPtr<LControl> hold(this);
    // Equal values mean the box has already taken this value over. If the box holds 0.4 and the
    // slider reports 0.5, the other branch stores 0.5; when the drag ends and 0.5 is reported
    // again, this branch sends it on.
    if (slider->GetValue() == GetValue()) {
        // The slider's last word after a drag: the owner hears the final value.
        Notify(u"NID_VALUE_CHANGE", LValueParam::Create(GetValue(), ValueFromNormalized(GetValue())));
    } else {
        // Calls the base version because this class's SetValue would first write the value back to
        // the slider it came from.
        LDropDownControl::SetValue(slider->GetValue());
    }
    return 1;
}

// --- Looks and keys ----------------------------------------------------------------------------

void LComboSlider::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    const RCPtr<LControl> hold(this);
    // The base handler runs first, so the look is chosen after it has dealt with the new
    // conditions.
    LDropDownControl::OnConditionsChanged(conditions);
    SelectComboLook();
}

// Answers 0 for a key it acted on and 1 for everything else, including a null event. Down and
// Enter count only while closed and Escape only while open, so an open panel's Down key is left
// alone. The result of opening is ignored: without a panel, Down still answers 0.
KWRESULT LComboSlider::PreviewKey(const RCPtr<LKeyParam>& event)
{
    if (!event)
        return 1;
    const std::int32_t key = event->mKeyCode.mKey;
    const RCPtr<LControl> hold(this);
    if (!IsDroppedDown()) {
        if (key == kComboSliderDownKey || key == kComboSliderEnterKey) {
            SetDroppedDown(true);
            return 0;
        }
    } else if (key == kComboSliderEscapeKey) {
        SetDroppedDown(false);
        return 0;
    }
    return 1;
}

KWRESULT LComboSlider::HandleSiblingKey(const RCPtr<LKeyParam>& event)
{
    // A key that the open panel left goes no further.
    if (event && event->mKeyCode.mKey == kComboSliderEscapeKey) {
        const RCPtr<LControl> hold(this);
        SetDroppedDown(false);
    }
    return 0;
}

// --- Drop-down ----------------------------------------------------------------------------------

bool LComboSlider::IsDroppedDown()
{
    const RCPtr<LPanel>& panel = mDropDownPanelRCPtr;
    return panel && panel->GetLayout() && panel->GetLayout()->visible && panel->GetBounds().width > 0 &&
           panel->GetBounds().height > 0;
}

KWRESULT LComboSlider::SetDroppedDown(bool open)
{
    if (!mDropDownPanelRCPtr)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    const RCPtr<LPanel> panel = mDropDownPanelRCPtr;
    if (open) {
        // Horizontally the panel ends on the top-level control's right edge
        // at the furthest; vertically it stays where the skin puts it.
        const RCPtr<LControlDescriptor>& descriptor = panel->GetDescriptor();
        const LLayoutDescriptor* skin = descriptor ? descriptor->GetLayout().Get() : nullptr;
        // Starting from the skin's offset, scaled, rather than from the current placement keeps an
        // earlier shift from carrying over into this opening.
        double x = skin ? skin->x.position.absOffset * GetScaleFactor() : 0.0;
        const RCPtr<LControl> top = GetTopControl();
        if (top && top.Get() != this) {
            const double at = top->ConvertPointFrom(this, PointT<double>{x, 0.0}).x;
            const double room = top->GetBounds().width;
            const double width = panel->GetBounds().width;
            // For example, with a top control 800 wide, a panel 300 wide and a mapped left edge of
            // 600, 900 exceeds 800, so the left edge becomes 500. A panel wider than the top
            // control is put at 0, leaving its right part outside.
            if (room < at + width) {
                double fitted = room - width;
                if (fitted < 0)
                    fitted = 0;
                x = ConvertPointFrom(top.Get(), PointT<double>{fitted, 0.0}).x;
            }
        }
        PositionSpec position;
        SizeSpec size;
        if (panel->GetAxisPlacement(0, position, size) >= 0 && position.absOffset != x) {
            position.absOffset = x;
            panel->SetAxisPlacement(0, position, size);
        }
    }
    panel->SetVisible(open);
    return 0;
}

// --- Creation -------------------------------------------------------------------------------------

KWRESULT LComboSlider::Initialize()
{
    if (LDropDownControl::Initialize() < 0)
        return E_FAIL;
    // The box shows its value from the start, not only after a change.
    ShowValueText();
    mDropDownPanelRCPtr = FindChildAs<LPanel>(this, u"dropDownPanel");
    // A missing panel is not a failure: the box keeps working with its value and text alone.
    if (!mDropDownPanelRCPtr)
        return 0;
    const RCPtr<LControl> hold(this);
    const RCPtr<LPanel> panel = mDropDownPanelRCPtr;
    panel->SetVisible(false);
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    if (const RCPtr<LControl>& child = panel->GetChild(u"slider")) {
        mNotificationHandlerRCPtr->RegisterForNotification(&LComboSlider::OnSliderValueChange,
                                                           RCPtr<LNotificationDistributor>(child.Get()),
                                                           u"NID_VALUE_CHANGE");
        // OnSliderValueChange relies on this closing notification to report the final value of a
        // drag.
        if (const RCPtr<LSlider> slider = GetSlider())
            slider->SetFinalValueNotification(true);
    }
    // A value given before the slider was bound reaches it now.
    if (mValuePending) {
        mValuePending = false;
        PushValueToSlider();
    }
    return 0;
}

KWRESULT LComboSlider::OnCreated()
{
    const KWRESULT result = LDropDownControl::OnCreated();
    if (mDropDownPanelRCPtr) {
        const RCPtr<LPanel> panel = mDropDownPanelRCPtr;
        // Hides the panel again once the base class has finished creation, so the control starts
        // closed even if it was shown in between.
        panel->SetVisible(false);
    }
    // A base failure is passed on, and any success code becomes 0.
    return result < 0 ? result : 0;
}

} // namespace KW
