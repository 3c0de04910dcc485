/*
 * Shares one normalized value between a box and the scroll view it drops down, and shows it as a
 * whole number. Values set on the box go to the view and then to the base class, while the view's
 * own changes arrive through OnViewValueChange; pushes from OnValueChanged are muted to avoid an
 * echo. Initialize must bind the view before it can open, and it also delivers a value set
 * earlier. Each opening announces itself, fits the view inside the top-level control on both axes,
 * then shows and focuses it.
 */
#include "KWFramework/Controls/LComboView.h"

#include "KWFramework/ControlBase/LConditionsParam.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LScrollView.h"
#include "KWFramework/Notification/CAutoNotificationDisabler.h"
#include "KWFramework/Notification/LNotification.h"

namespace KW {

LComboView::LComboView(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LComboView::~LComboView()
{
    mViewRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

// Hands out the member itself. Hiding the view and registering for its value are done only in
// Initialize, so a view assigned through this reference gets neither.
RCPtr<LScrollView>& LComboView::GetDropDownChild()
{
    return mViewRCPtr;
}

const RCPtr<LScrollView>& LComboView::GetDropDownChild() const
{
    return mViewRCPtr;
}

void LComboView::PushValueToView()
{
    if (!mViewRCPtr)
        return;
    const RCPtr<LScrollView> view = mViewRCPtr;
    const RCPtr<LNotificationDistributor> source(view.Get());
    // Muting needs an existing registration, and without one the value is written directly. The
    // mute lasts until the end of its block.
    if (mNotificationHandlerRCPtr && mNotificationHandlerRCPtr->IsRegisteredForNotification(source, u"NID_VALUE_CHANGE")) {
        CAutoNotificationDisabler<LComboView> mute(mNotificationHandlerRCPtr, source, u"NID_VALUE_CHANGE");
        view->SetValue(GetValue());
    } else {
        view->SetValue(GetValue());
    }
}

double LComboView::SetValue(double normalized)
{
    const RCPtr<LControl> hold(this);
    // The mark is for values that arrive during creation, which Initialize delivers later; the
    // base call below stores the value in either case.
    if (!mViewRCPtr && !mCreated)
        mValuePending = true;
    if (mViewRCPtr) {
        const RCPtr<LScrollView> view = mViewRCPtr;
        view->SetValue(normalized);
    }
    return LDropDownControl::SetValue(normalized);
}

void LComboView::OnValueChanged()
{
    const RCPtr<LControl> hold(this);
    PushValueToView();
    ShowValueText();
}

void LComboView::ShowValueText()
{
    SetText(WideString::Format(u"%0.0f", ValueFromNormalized(GetValue())));
}

NHRESULT LComboView::OnViewValueChange(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    if (mViewRCPtr) {
        const RCPtr<LControl> hold(this);
        // The base version is used so that the value isn't written straight back to the view
        // through this class's SetValue.
        LDropDownControl::SetValue(mViewRCPtr->GetValue());
    }
    return 1;
}

void LComboView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    const RCPtr<LControl> hold(this);
    LDropDownControl::OnConditionsChanged(conditions);
    SelectComboLook();
}

// The position in the table is the look index, so reordering the names changes which look each
// index selects. Indices 0 to 6 are answered here, and 7 upwards go to the base class.
WideString LComboView::GetLookName(std::uint32_t index)
{
    static const char16_t* const kNames[] = {
        u"COMBO_VIEW_CLOSED",        u"COMBO_VIEW_CLOSED_FOCUSED",     u"COMBO_VIEW_CLOSED_HOVER",
        u"COMBO_VIEW_CLOSED_HOVER_FOCUSED", u"COMBO_VIEW_OPEN_FOCUSED", u"COMBO_VIEW_OPEN_HOVER_FOCUSED",
        u"COMBO_VIEW_DISABLED",
    };
    if (index < std::size(kNames))
        return WideString(kNames[index]);
    return LDropDownControl::GetLookName(index);
}

// A visible view with zero width or height counts as closed, as does one without a layout.
bool LComboView::IsDroppedDown()
{
    const RCPtr<LScrollView>& view = mViewRCPtr;
    return view && view->GetLayout() && view->GetLayout()->visible && view->GetBounds().width > 0 &&
           view->GetBounds().height > 0;
}

KWRESULT LComboView::SetDroppedDown(bool open)
{
    if (!mViewRCPtr)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    const RCPtr<LScrollView> view = mViewRCPtr;
    if (!open) {
        view->SetVisible(false);
        return 0;
    }
    // Sent before anything is measured, so changes that listeners make to the view's size or
    // content count in the placement below. Closing sends no such notification.
    Notify(u"NID_DROPDOWN_OPENING");
    const RCPtr<LControl> top = GetTopControl();
    const double s = GetScaleFactor();
    const RCPtr<LControlDescriptor>& descriptor = view->GetDescriptor();
    const LLayoutDescriptor* skin = descriptor ? descriptor->GetLayout().Get() : nullptr;
    // Axis 0 is horizontal and 1 vertical, and each is fitted separately. Both start from the
    // skin's scaled offset, so a shift made for one opening doesn't affect the next.
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        double offset = skin ? (axis == 0 ? skin->x.position.absOffset : skin->y.position.absOffset) * s : 0.0;
        if (top && top.Get() != this) {
            const PointT<double> designed = axis == 0 ? PointT<double>{offset, 0.0} : PointT<double>{0.0, offset};
            const PointT<double> inTop = top->ConvertPointFrom(this, designed);
            const double at = axis == 0 ? inTop.x : inTop.y;
            const double room = axis == 0 ? top->GetBounds().width : top->GetBounds().height;
            const double extent = axis == 0 ? view->GetBounds().width : view->GetBounds().height;
            // Suppose the top control is 600 high, the view 250 high and its mapped top 420: 670
            // exceeds 600, so the top moves up to 350. The view slides rather than flips and may
            // cover the box. One taller than the top control is placed at 0.
            if (room < at + extent) {
                double fitted = room - extent;
                if (fitted < 0)
                    fitted = 0;
                const PointT<double> back = ConvertPointFrom(
                    top.Get(), axis == 0 ? PointT<double>{fitted, 0.0} : PointT<double>{0.0, fitted});
                offset = axis == 0 ? back.x : back.y;
            } else if (at < 0) {
                // A start before the near edge is moved onto it: with the view mapped to -30, an
                // offset of -80 becomes -50.
                offset -= at;
            }
        }
        PositionSpec position;
        SizeSpec size;
        // The placement is written only when it was read successfully and the offset differs, so
        // an unchanged position causes no new layout request from here.
        if (view->GetAxisPlacement(axis, position, size) >= 0 && position.absOffset != offset) {
            position.absOffset = offset;
            view->SetAxisPlacement(axis, position, size);
        }
    }
    view->SetVisible(true);
    view->SetFocus(true);
    return 0;
}

KWRESULT LComboView::Initialize()
{
    if (LDropDownControl::Initialize() < 0)
        return E_FAIL;
    // The box shows its value from the start, not only after a change.
    ShowValueText();
    mViewRCPtr = FindChildAs<LScrollView>(this, u"view");
    // Success without a view is intended: the box still holds and shows its value, and
    // SetDroppedDown answers E_FAIL.
    if (!mViewRCPtr)
        return 0;
    const RCPtr<LControl> hold(this);
    const RCPtr<LScrollView> view = mViewRCPtr;
    view->SetVisible(false);
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    mNotificationHandlerRCPtr->RegisterForNotification(&LComboView::OnViewValueChange,
                                                       RCPtr<LNotificationDistributor>(view.Get()),
                                                       u"NID_VALUE_CHANGE");
    // A value given before the view was bound reaches it now.
    if (mValuePending) {
        mValuePending = false;
        PushValueToView();
    }
    return 0;
}

} // namespace KW
