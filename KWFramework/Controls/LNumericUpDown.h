#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LPanel.h"

namespace KW {

class LButton;
class LCreateParamTable;
class LTextBox;

// A number entry: a panel holding a text box, its child "textBox", that
// shows the real value with a fixed number of decimals, and two arrow
// buttons, "buttonUp" and "buttonDown", that step it by the increment. The
// text box takes only the characters such a number can hold; a committed
// text becomes the value, clamped to the range, and a text that is no number
// of that form is replaced by the current value's text. Up and Down keys
// that the children leave click the arrow buttons. The box gets its filter
// and text when the control is created, so nothing typed before then can
// commit. Without its text box or a button the control still holds its
// value; the missing part simply does nothing. GUI thread only.
class LNumericUpDown : public LControlLevel<LNumericUpDown, LPanel> {
public:
    LNumericUpDown(const RCPtr<LControl>& parent, const WideString& name);

    // Reads "DECIMAL_PLACES", "INCREMENT" and the range keys "RANGE_MIN",
    // "RANGE_MAX" and "RANGE_TYPE" from a create-parameter table into the
    // control. The range keys make one range, the absent ones (and a type of
    // 2 or more) taken from the current range; a range the control refuses
    // leaves it as it was. Serves the control's own descriptor and the rows
    // of lists that edit with a numeric up-down. E_INVALIDARG without a table
    // or a control, else 0.
    static KWRESULT ApplyCreateParams(const LCreateParamTable* table, LNumericUpDown* upDown);

    // Ignored below 0.
    void SetDecimalPlaces(std::int32_t places);
    std::int32_t GetDecimalPlaces() const { return mDecimalPlaces; }
    void SetIncrement(double increment) { mIncrement = increment; }
    double GetIncrement() const { return mIncrement; }
    // The real value as the box shows it.
    WideString FormatValue() const;
    // The characters the box lets in: digits, '.' with decimals, '-' for a
    // range that reaches below 0.
    WideString GetAllowedCharacters() const;

    const RCPtr<LTextBox>& GetTextBox() const { return mTextBoxRCPtr; }
    const RCPtr<LButton>& GetButtonUp() const { return mButtonUpRCPtr; }
    const RCPtr<LButton>& GetButtonDown() const { return mButtonDownRCPtr; }

    // Sets the value from the text read as a number, clamped to the range.
    KWRESULT SetText(const WideString& text) override;
    void OnValueChanged() override;
    // E_FAIL when maximum < minimum; E_INVALIDARG for a scale type other
    // than 0 (linear) or 1 (logarithmic, both bounds above 0). The
    // normalised value stays; nothing is sent.
    KWRESULT SetValueRange(double minimum, double maximum, std::int32_t scaleType) override;
    KWRESULT HandleSiblingKey(const RCPtr<LKeyParam>& event) override;
    // A press on an arrow leaves the keys in the box, typed text and all.
    KWRESULT RequestFocus(LControl* requester) override;
    // Ends the step of a simulated arrow click and a held arrow's repeats.
    void StopSteps();
    KWRESULT Initialize() override;
    KWRESULT ProcessCreateParams() override;
    KWRESULT OnCreated() override;

protected:
    ~LNumericUpDown() override;

    NHRESULT OnTextBoxValidating(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnTextBoxValidated(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnButtonAutoRepeat(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    WideString FormatReal(double real) const;
    // Both change the text box only once the control is created.
    KWRESULT UpdateText();
    void UpdateCharacterFilter();
    // Hand the box its text and filter now, created or not.
    KWRESULT PushText();
    void PushCharacterFilter();

    RCPtr<LTextBox> mTextBoxRCPtr;
    RCPtr<LButton> mButtonUpRCPtr;
    RCPtr<LButton> mButtonDownRCPtr;
    double mIncrement = 1.0;
    std::int32_t mDecimalPlaces = 0;
    // A commit of the box is being read; a value it sets does not start a
    // second pass of the box's validation inside the first.
    bool mReadingCommit = false;
};

} // namespace KW
