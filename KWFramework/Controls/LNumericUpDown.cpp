#include "KWFramework/Controls/LNumericUpDown.h"

#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/Notification/LNotification.h"

#include <algorithm>
#include <cmath>

namespace KW {

namespace {

constexpr std::int32_t kUpDownUpKey = 0x20260000;
constexpr std::int32_t kUpDownDownKey = 0x20280000;

// Whether a committed text has the form of a number the box can show: a
// '-' only in front and not alone, at most one '.', and not a '.' alone.
bool IsUpDownNumberText(std::u16string_view text)
{
    if (text.empty() || text == u"-" || text == u".")
        return false;
    if (text.find(u'-', 1) != std::u16string_view::npos)
        return false;
    return std::count(text.begin(), text.end(), u'.') <= 1;
}

// Sets a flag for its lifetime and gives it back its value after.
class UpDownFlagScope {
public:
    explicit UpDownFlagScope(bool& flag) : mFlag(flag), mWas(flag) { mFlag = true; }
    ~UpDownFlagScope() { mFlag = mWas; }
    UpDownFlagScope(const UpDownFlagScope&) = delete;
    UpDownFlagScope& operator=(const UpDownFlagScope&) = delete;

private:
    bool& mFlag;
    bool mWas;
};

} // namespace

LNumericUpDown::LNumericUpDown(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LNumericUpDown::~LNumericUpDown()
{
    mNotificationHandlerRCPtr = nullptr;
    mTextBoxRCPtr = nullptr;
    mButtonUpRCPtr = nullptr;
    mButtonDownRCPtr = nullptr;
}

// --- Value, text and range ---------------------------------------------------------------

WideString LNumericUpDown::FormatReal(double real) const
{
    // Halves round away from zero at the shown decimals, as numbers are read
    // everywhere. A value kept as a fraction of the range can come back a
    // hair beside a half: it is taken to six more decimals first.
    const double scale = std::pow(10.0, mDecimalPlaces);
    double scaled = real * scale;
    if (std::isfinite(scaled) && std::fabs(scaled) < 1e9)
        scaled = std::round(std::round(scaled * 1e6) / 1e6);
    // No "-0".
    return WideString::Format(u"%0.*f", mDecimalPlaces, scaled / scale + 0.0);
}

WideString LNumericUpDown::FormatValue() const
{
    return FormatReal(ValueFromNormalized(GetValue()));
}

WideString LNumericUpDown::GetAllowedCharacters() const
{
    std::u16string allowed = u"0123456789";
    if (mDecimalPlaces > 0)
        allowed += u'.';
    if (mMinValue < 0.0)
        allowed += u'-';
    return WideString(std::u16string_view(allowed));
}

KWRESULT LNumericUpDown::PushText()
{
    if (!mTextBoxRCPtr)
        return 1;
    const RCPtr<LTextBox> box = mTextBoxRCPtr;
    return box->SetText(FormatValue());
}

void LNumericUpDown::PushCharacterFilter()
{
    if (mTextBoxRCPtr)
        mTextBoxRCPtr->SetCharacterFilter(GetAllowedCharacters(), true);
}

KWRESULT LNumericUpDown::UpdateText()
{
    if (!mCreated)
        return 1;
    return PushText();
}

void LNumericUpDown::UpdateCharacterFilter()
{
    if (mCreated)
        PushCharacterFilter();
}

void LNumericUpDown::SetDecimalPlaces(std::int32_t places)
{
    if (places < 0)
        return;
    const RCPtr<LControl> hold(this);
    mDecimalPlaces = places;
    UpdateCharacterFilter();
    UpdateText();
}

KWRESULT LNumericUpDown::SetValueRange(double minimum, double maximum, std::int32_t scaleType)
{
    if (!(maximum >= minimum))
        return E_FAIL;
    const KWRESULT result = LPanel::SetValueRange(minimum, maximum, scaleType);
    if (result < 0)
        return result;
    const RCPtr<LControl> hold(this);
    UpdateCharacterFilter();
    UpdateText();
    return 0;
}

KWRESULT LNumericUpDown::SetText(const WideString& text)
{
    const RCPtr<LControl> hold(this);
    LPanel::SetValue(NormalizedFromValue(ParseLeadingDecimal(text.GetView())));
    return 0;
}

void LNumericUpDown::OnValueChanged()
{
    const RCPtr<LControl> hold(this);
    UpdateText();
    // The shown text is committed at once, so the value becomes what the
    // box shows (rounded to its decimals). A value set while a commit is
    // read is shown by that commit's own pass.
    if (mCreated && mTextBoxRCPtr && !mReadingCommit) {
        const RCPtr<LTextBox> box = mTextBoxRCPtr;
        box->CanReleaseFocus();
    }
}

// --- Notifications ---------------------------------------------------------------------------

NHRESULT LNumericUpDown::OnTextBoxValidating(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    const RCPtr<LRefCountedObject> payload = notification ? notification->GetPayload() : nullptr;
    auto* params = dynamic_cast<LTextValidationParams*>(payload.Get());
    if (params == nullptr)
        return 1;
    const RCPtr<LControl> hold(this);
    // Owners see the text first and may correct or refuse it.
    Notify(u"NID_TEXTBOX_VALIDATING", payload);
    if (!params->valid)
        return 1;
    const WideString typed = params->text;
    const double current = ValueFromNormalized(GetValue());
    if (!IsUpDownNumberText(typed.GetView())) {
        params->text = FormatValue();
        return 1;
    }
    const double number = ParseLeadingDecimal(typed.GetView());
    const double clamped = number < mMinValue ? mMinValue : std::min(number, mMaxValue);
    if (clamped != current) {
        // The value becomes what the box will show, rounded to its
        // decimals, in one change; the box's pass in progress shows it.
        const WideString text = FormatReal(ValueFromNormalized(NormalizedFromValue(clamped)));
        const double shown = ParseLeadingDecimal(text.GetView());
        {
            UpDownFlagScope reading(mReadingCommit);
            LPanel::SetValue(NormalizedFromValue(shown));
        }
        params->text = FormatValue();
    } else if (current == mMinValue || current == mMaxValue || clamped == 0.0) {
        params->text = FormatValue();
    }
    return 1;
}

NHRESULT LNumericUpDown::OnTextBoxValidated(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    const RCPtr<LControl> hold(this);
    Notify(u"NID_TEXTBOX_VALIDATED", notification ? notification->GetPayload() : nullptr);
    return 1;
}

NHRESULT LNumericUpDown::OnButtonAutoRepeat(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    const RCPtr<LControl> hold(this);
    const LNotificationDistributor* sender = distributor.Get();
    double step = 0.0;
    if (mButtonUpRCPtr && sender == static_cast<const LNotificationDistributor*>(mButtonUpRCPtr.Get()))
        step = mIncrement;
    else if (mButtonDownRCPtr && sender == static_cast<const LNotificationDistributor*>(mButtonDownRCPtr.Get()))
        step = -mIncrement;
    else
        return 1;
    // A number typed and not yet committed is where the step starts: the
    // two are committed together.
    double from = ValueFromNormalized(GetValue());
    if (mTextBoxRCPtr && !(mTextBoxRCPtr->GetText() == mTextBoxRCPtr->GetLastValidatedText()) &&
        IsUpDownNumberText(mTextBoxRCPtr->GetText().GetView())) {
        const double typed = ParseLeadingDecimal(mTextBoxRCPtr->GetText().GetView());
        from = typed < mMinValue ? mMinValue : std::min(typed, mMaxValue);
    }
    LPanel::SetValue(NormalizedFromValue(from + step));
    return 1;
}

KWRESULT LNumericUpDown::RequestFocus(LControl* requester)
{
    const bool arrow = requester != nullptr && (requester == static_cast<LControl*>(mButtonUpRCPtr.Get()) ||
                                                requester == static_cast<LControl*>(mButtonDownRCPtr.Get()));
    if (arrow && mTextBoxRCPtr && mTextBoxRCPtr->HasFocus())
        return 0;
    return LPanel::RequestFocus(requester);
}

void LNumericUpDown::StopSteps()
{
    const RCPtr<LControl> hold(this);
    for (const RCPtr<LButton>& button : {mButtonUpRCPtr, mButtonDownRCPtr})
        if (button)
            button->CancelPendingClicks();
}

// --- Keys ---------------------------------------------------------------------------------------

KWRESULT LNumericUpDown::HandleSiblingKey(const RCPtr<LKeyParam>& event)
{
    if (event) {
        const std::int32_t key = event->mKeyCode.mKey;
        LButton* button = key == kUpDownUpKey     ? mButtonUpRCPtr.Get()
                          : key == kUpDownDownKey ? mButtonDownRCPtr.Get()
                                                  : nullptr;
        if (button != nullptr) {
            const RCPtr<LControl> hold(button);
            SendNotification(button, u"NID_SIMULATE_CLICK", nullptr);
            return 0;
        }
    }
    return LPanel::HandleSiblingKey(event);
}

// --- Creation -------------------------------------------------------------------------------------

KWRESULT LNumericUpDown::ApplyCreateParams(const LCreateParamTable* table, LNumericUpDown* upDown)
{
    if (table == nullptr || upDown == nullptr)
        return E_INVALIDARG;
    const RCPtr<LControl> hold(upDown);
    WideString text;
    if (FindCreateParam(table, u"DECIMAL_PLACES", text))
        upDown->SetDecimalPlaces(static_cast<std::int32_t>(ParseLeadingInteger(text.GetView())));
    if (FindCreateParam(table, u"INCREMENT", text))
        upDown->mIncrement = ParseLeadingDecimal(text.GetView());
    // The three range keys make one range, so their order cannot refuse a
    // range that is valid as a whole.
    double minimum = upDown->mMinValue;
    double maximum = upDown->mMaxValue;
    std::int32_t scaleType = upDown->mScaleType;
    bool rangeGiven = false;
    if (FindCreateParam(table, u"RANGE_MIN", text)) {
        minimum = ParseLeadingDecimal(text.GetView());
        rangeGiven = true;
    }
    if (FindCreateParam(table, u"RANGE_MAX", text)) {
        maximum = ParseLeadingDecimal(text.GetView());
        rangeGiven = true;
    }
    if (FindCreateParam(table, u"RANGE_TYPE", text)) {
        const std::int64_t type = ParseLeadingInteger(text.GetView());
        if (type < 2)
            scaleType = static_cast<std::int32_t>(type);
        rangeGiven = true;
    }
    // A refused range leaves the control's as it was.
    if (rangeGiven)
        upDown->SetValueRange(minimum, maximum, scaleType);
    return 0;
}

KWRESULT LNumericUpDown::ProcessCreateParams()
{
    const KWRESULT result = LPanel::ProcessCreateParams();
    const LCreateParamTable* table = mDescriptorRCPtr ? mDescriptorRCPtr->GetCreateParams().Get() : nullptr;
    if (table == nullptr)
        return result;
    return ApplyCreateParams(table, this);
}

KWRESULT LNumericUpDown::Initialize()
{
    const KWRESULT result = LPanel::Initialize();
    const RCPtr<LControl> hold(this);
    mTextBoxRCPtr = FindChildAs<LTextBox>(this, u"textBox");
    mButtonUpRCPtr = FindChildAs<LButton>(this, u"buttonUp");
    mButtonDownRCPtr = FindChildAs<LButton>(this, u"buttonDown");
    for (const RCPtr<LButton>& button : {mButtonUpRCPtr, mButtonDownRCPtr}) {
        if (button) {
            button->SetAutoRepeat(true);
            button->SetAutoRepeating(false);
            button->SetClickKeepsFocus(true);
        }
    }
    UpdateCharacterFilter();
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    if (mTextBoxRCPtr) {
        const RCPtr<LNotificationDistributor> source(mTextBoxRCPtr.Get());
        mNotificationHandlerRCPtr->RegisterForNotification(&LNumericUpDown::OnTextBoxValidating, source,
                                                           u"NID_TEXTBOX_VALIDATING");
        mNotificationHandlerRCPtr->RegisterForNotification(&LNumericUpDown::OnTextBoxValidated, source,
                                                           u"NID_TEXTBOX_VALIDATED");
    }
    for (const RCPtr<LButton>& button : {mButtonUpRCPtr, mButtonDownRCPtr}) {
        if (button)
            mNotificationHandlerRCPtr->RegisterForNotification(&LNumericUpDown::OnButtonAutoRepeat,
                                                               RCPtr<LNotificationDistributor>(button.Get()),
                                                               u"NID_BUTTON_AUTOREPEAT");
    }
    return result;
}

KWRESULT LNumericUpDown::OnCreated()
{
    const RCPtr<LControl> hold(this);
    const KWRESULT result = LPanel::OnCreated();
    SetNotFocusable(false);
    for (const RCPtr<LButton>& button : {mButtonUpRCPtr, mButtonDownRCPtr})
        if (button)
            button->SetNotFocusable(true);
    // The box takes only a number's characters and shows the value (an
    // initial one too) from the start, before any setter runs.
    PushCharacterFilter();
    PushText();
    return result < 0 ? result : 0;
}

} // namespace KW
