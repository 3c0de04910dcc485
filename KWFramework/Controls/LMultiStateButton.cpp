/*
 * Derives a whole state number from the button's value, and picks one of seven looks per state
 * from that number and the focus, capture and mouse flags. The state has no field of its own: a
 * click writes the next value through SetValue, and GetState works the number out again at each
 * use. UpdateLook and SimulateClick both end in SelectStateLook, but UpdateLook stands aside while
 * a simulated click is running. Initialize lets the base set itself up before it reads the number
 * of states.
 */
#include "KWFramework/Controls/LMultiStateButton.h"

#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/Controls/ControlHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace KW {

namespace {

// Beyond 2^53 a double no longer holds every whole number.
constexpr double kLargestWhole = 9007199254740992.0;

// Whether the leading decimal integer of a text lies past 2^31 - 1, where
// ParseLeadingInteger saturates.
bool LeadingIntegerExceedsInt32(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            return false;
        ++i;
    }
    // Leading zeros must go, because the test below compares digit counts first: "0002147483648"
    // leaves ten digits, as many as the limit.
    while (i < text.size() && text[i] == u'0')
        ++i;
    std::size_t end = i;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9')
        ++end;
    const std::u16string_view digits = text.substr(i, end - i);
    constexpr std::u16string_view kLimit = u"2147483647";
    // For equal lengths, text order is also numeric order, so no conversion that could overflow is
    // needed.
    return digits.size() > kLimit.size() || (digits.size() == kLimit.size() && digits > kLimit);
}

} // namespace

LMultiStateButton::LMultiStateButton(const RCPtr<LControl>& parent, const WideString& name)
    : LControlLevel(parent, name) {}

LMultiStateButton::~LMultiStateButton()
{
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LMultiStateButton::SetIsRadio(bool on)
{
    return on ? E_FAIL : 0;
}

std::int64_t LMultiStateButton::GetState() const
{
    const double real = RoundHalfAway(ValueFromNormalized(GetValue()));
    if (std::isnan(real))
        return 0;
    // Converting a double outside the integer's range is undefined, hence the clamp. NaN would
    // pass through it, so it is caught earlier.
    return static_cast<std::int64_t>(std::clamp(real, -kLargestWhole, kLargestWhole));
}

void LMultiStateButton::SelectStateLook()
{
    std::int64_t offset = 0;
    if (!IsEnabled(true)) {
        offset = 6;
    } else {
        offset = HasFocus() ? 3 : 0;
        const bool dragging = mCaptured && mLeftDrag;
        // The flags add up: focused (3) and pressed (2) give offset 5, which in state 2 selects
        // look 19.
        if (mShowPressed || (dragging && (mMouseOver || mPressedWhileCaptured)))
            offset += 2;
        else if (dragging || (mMouseOver && !mCaptured))
            offset += 1;
    }
    const std::int64_t state = GetState();
    // A state whose looks lie past what a look index can name picks none.
    constexpr std::int64_t kLastIndex = std::numeric_limits<std::uint32_t>::max();
    // Dividing the limit keeps 7 * state from being computed for huge states. With offset 3, state
    // 613566756 still fits, giving exactly 4294967295.
    if (state < 0 || state > (kLastIndex - offset) / 7)
        return;
    SelectLook(static_cast<std::uint32_t>(7 * state + offset));
}

KWRESULT LMultiStateButton::UpdateLook()
{
    if (mIndicatorOnly || mSimulatingClick)
        return 0;
    SelectStateLook();
    return 0;
}

KWRESULT LMultiStateButton::SimulateClick()
{
    const RCPtr<LControl> self(this);
    if (mSimulatingClick)
        CompleteClick();
    mSimulatingClick = true;
    SetFocus(true);
    UpdateIdle();
    mSimulatedClickStart = NowSeconds();
    // The flag is needed for this one selection only; afterwards mSimulatingClick makes UpdateLook
    // return early, so the pressed look stays.
    mShowPressed = true;
    SelectStateLook();
    mShowPressed = false;
    return Invalidate({0.0, 0.0, mBounds.width, mBounds.height}, GetClipFlag());
}

void LMultiStateButton::OnValueChanged()
{
    UpdateLook();
}

void LMultiStateButton::OnLeftClick(const RCPtr<LMouseButtonParam>& event)
{
    LControl::OnLeftClick(event);
    if (!mAutoValueSet)
        return;
    const std::int64_t state = GetState();
    const double top = ValueFromNormalized(1.0);
    const std::int64_t last = top > 0 ? static_cast<std::int64_t>(std::min(top, kLargestWhole)) : 0;
    // With three states last is 2, so clicks go 0, 1, 2, 0. SetValue takes normalized values,
    // hence the conversion.
    if (state < last)
        SetValue(NormalizedFromValue(static_cast<double>(state + 1)));
    else
        SetValue(0.0);
}

KWRESULT LMultiStateButton::Initialize()
{
    const KWRESULT result = LButton::Initialize();
    if (result < 0)
        return result;
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    const LCreateParamTable* table = mDescriptorRCPtr ? mDescriptorRCPtr->GetCreateParams().Get() : nullptr;
    WideString text;
    if (table != nullptr && FindCreateParam(table, u"NUMBER_OF_STATES", text)) {
        // Fewer than two states, or more than a 32-bit count, leave the range
        // as it is: the click and the look index would have no sound state.
        const std::int64_t count = ParseLeadingInteger(text.GetView());
        // A saturated count looks like a valid 2147483647, so the text itself is checked too. "4"
        // gives the range 0 to 3.
        if (count >= 2 && !LeadingIntegerExceedsInt32(text.GetView())) {
            SetValueRange(0.0, static_cast<double>(count - 1), 0);
            UpdateLook();
        }
    }
    return 0;
}

} // namespace KW
