/*
 * Edits one create parameter as an id, a type and a value, with a separate value control for each
 * of the four types. The type index ties everything together: 0 Boolean, 1 Integer, 2 Real, 3
 * String, in the combo, in the list of value controls and in both switches. Changing the type
 * shows the matching control and hides the others, which keep their contents. SetupForEdit turns a
 * value text into the state of one control, and GetValues turns the visible control's state back
 * into text. A control missing from the skin is skipped.
 */
#include "KWFramework/SkinEditor/LAddEditCreateParamEntryDlg.h"

#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/SkinEditor/SkinEditorWindows.h"

#include <cmath>

namespace KW {

namespace {

// The type combo's items, in the order of the type indices.
constexpr const char16_t* kCreateParamTypeNames[] = {u"Boolean", u"Integer", u"Real", u"String"};
// This is 2 to the power 31. The entries run from -2147483648 to 2147483647, the range of a signed
// 32-bit integer, so the cast in GetValues cannot overflow for a value within it.
constexpr double kCreateParamNumberLimit = 2147483648.0;

} // namespace

LAddEditCreateParamEntryDlg::LAddEditCreateParamEntryDlg(const RCPtr<LControl>& parent, const WideString& name)
    : LControlLevel(parent, name)
{
}

LAddEditCreateParamEntryDlg::~LAddEditCreateParamEntryDlg()
{
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LAddEditCreateParamEntryDlg::Initialize()
{
    const KWRESULT result = LDialog::Initialize();
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    if (!mNotificationHandlerRCPtr)
        return result;
    mIdRCPtr = FindChildAs<LComboBox>(this, u"comboTextBoxParamID");
    if (mIdRCPtr) {
        if (mIdRCPtr->HasTextBox())
            mIdRCPtr->SetAddTypedItems(true);
        mIdRCPtr->SetItems(KnownCreateParamIds());
    }
    mTypeRCPtr = FindChildAs<LComboBox>(this, u"comboBoxCreateParamType");
    mStringValueRCPtr = FindChildAs<LTextBox>(this, u"textBoxParamValue");
    mBooleanValueRCPtr = FindChildAs<LComboBox>(this, u"comboBoxParamValue");
    mIntegerValueRCPtr = FindChildAs<LNumericUpDown>(this, u"numericUpDownParamValueInt");
    mRealValueRCPtr = FindChildAs<LNumericUpDown>(this, u"numericUpDownParamValueReal");
    if (mTypeRCPtr) {
        // The count must match kCreateParamTypeNames; a larger one would read past the end of that
        // array.
        mTypeRCPtr->SetItemCount(4);
        for (std::int32_t i = 0; i < 4; ++i)
            mTypeRCPtr->SetItemText(i, WideString(kCreateParamTypeNames[i]));
    }
    // The integer entry keeps the decimal places its description gives.
    if (mRealValueRCPtr) {
        mRealValueRCPtr->SetValueRange(-kCreateParamNumberLimit, kCreateParamNumberLimit - 1.0, 0);
        mRealValueRCPtr->SetDecimalPlaces(4);
        mRealValueRCPtr->SetScaledValue(0.0);
    }
    if (mIntegerValueRCPtr) {
        mIntegerValueRCPtr->SetValueRange(-kCreateParamNumberLimit, kCreateParamNumberLimit - 1.0, 0);
        mIntegerValueRCPtr->SetScaledValue(0.0);
    }
    if (mTypeRCPtr)
        mNotificationHandlerRCPtr->RegisterForNotification(&LAddEditCreateParamEntryDlg::OnTypeSelectionChange,
                                                           RCPtr<LNotificationDistributor>(mTypeRCPtr.Get()),
                                                           u"NID_SELECTION_CHANGE");
    if (mIdRCPtr)
        mNotificationHandlerRCPtr->RegisterForNotification(&LAddEditCreateParamEntryDlg::OnIdValidating,
                                                           RCPtr<LNotificationDistributor>(mIdRCPtr.Get()),
                                                           u"NID_TEXTBOX_VALIDATING");
    mNotificationHandlerRCPtr->RegisterForNotification(&LAddEditCreateParamEntryDlg::OnDialogClosing,
                                                       RCPtr<LNotificationDistributor>(this), u"NID_DIALOG_CLOSING");
    // The selection change is not delivered before the dialog is made.
    if (mTypeRCPtr)
        mTypeRCPtr->SetSelectedIndex(0);
    ShowValueControlOfType();
    return 0;
}

NHRESULT LAddEditCreateParamEntryDlg::OnTypeSelectionChange(NotificationDistributorRCPtr distributor,
                                                            ConstNotificationRCPtr)
{
    // Only the type combo's own selection decides which value control is shown.
    if (!mTypeRCPtr || distributor.Get() != static_cast<LNotificationDistributor*>(mTypeRCPtr.Get()))
        return 1;
    ShowValueControlOfType();
    return 1;
}

void LAddEditCreateParamEntryDlg::ShowValueControlOfType()
{
    const std::int32_t type = mTypeRCPtr ? mTypeRCPtr->GetSelectedIndex() : -1;
    // With no type selected the visibility stays as it was, so the last shown control remains.
    if (type < 0 || type > 3)
        return;
    // The order must follow the type indices. Type 2 shows the third entry, the real number
    // control, and hides the other three. A new type needs an entry here, a name in
    // kCreateParamTypeNames and a case in both switches.
    LControl* const shown[] = {mBooleanValueRCPtr.Get(), mIntegerValueRCPtr.Get(), mRealValueRCPtr.Get(),
                               mStringValueRCPtr.Get()};
    for (std::int32_t i = 0; i < 4; ++i)
        if (shown[i] != nullptr)
            shown[i]->SetVisible(i == type);
}

NHRESULT LAddEditCreateParamEntryDlg::OnIdValidating(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    EditorDialogParts::AcceptInUpperCase(notification->GetPayload());
    return 1;
}

NHRESULT LAddEditCreateParamEntryDlg::OnDialogClosing(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    // Without an id box nothing is refused here; GetValues then reports E_FAIL to the caller.
    if (mIdRCPtr)
        EditorDialogParts::RefuseOkWithEmptyText(notification->GetPayload(), GetResult(), *mIdRCPtr);
    return 1;
}

KWRESULT LAddEditCreateParamEntryDlg::SetupForEdit(const WideString& id, const WideString& value,
                                                   const std::int32_t& type)
{
    EditorDialogParts::SetCaptionFromTable(*this, u"LABEL_EDIT_CREATE_PARAM");
    // A refused call has changed the caption only; the id, the type and the value controls keep
    // their state.
    if (id.IsEmpty() || type < 0 || type > 3)
        return E_FAIL;
    switch (type) {
    case 0:
        // The comparison ignores case: "true" selects item 1, while "False", "yes" or an empty
        // text selects item 0. GetValues reads item 0 back as "False" and item 1 as "True".
        if (mBooleanValueRCPtr)
            mBooleanValueRCPtr->SetSelectedIndex(value.ToUpper() == u"TRUE" ? 1 : 0);
        break;
    case 1:
        if (mIntegerValueRCPtr)
            mIntegerValueRCPtr->SetScaledValue(static_cast<double>(ParseLeadingInteger(value.GetView())));
        break;
    case 2:
        if (mRealValueRCPtr)
            mRealValueRCPtr->SetScaledValue(ParseLeadingDecimal(value.GetView()));
        break;
    default:
        if (mStringValueRCPtr)
            mStringValueRCPtr->SetText(value);
        break;
    }
    if (mTypeRCPtr) {
        // The value control is already filled when the type changes. Showing it is left to
        // OnTypeSelectionChange; for type 0 Initialize has already shown the Boolean control.
        // Disabling the combo then fixes the type, so the value cannot end up under another one.
        mTypeRCPtr->SetSelectedIndex(type);
        mTypeRCPtr->SetEnabled(false);
    }
    if (mIdRCPtr)
        EditorDialogParts::SelectOrAddItem(*mIdRCPtr, id);
    return 0;
}

KWRESULT LAddEditCreateParamEntryDlg::GetValues(WideString& id, WideString& value, std::int32_t& type) const
{
    // An entry without an id is refused before anything is read, and the caller's three variables
    // stay untouched.
    if (!mIdRCPtr || mIdRCPtr->GetText().IsEmpty())
        return E_FAIL;
    const std::int32_t selected = mTypeRCPtr ? mTypeRCPtr->GetSelectedIndex() : -1;
    WideString text;
    switch (selected) {
    case 0:
        // Only item 0 gives "False". Any other state, including no selection, gives "True".
        text = mBooleanValueRCPtr && mBooleanValueRCPtr->GetSelectedIndex() == 0 ? WideString(u"False")
                                                                                  : WideString(u"True");
        break;
    case 1: {
        // GetValue delivers a normalized position, which ValueFromNormalized converts to the
        // number on the entry's own scale.
        const double number =
            mIntegerValueRCPtr ? mIntegerValueRCPtr->ValueFromNormalized(mIntegerValueRCPtr->GetValue()) : 0.0;
        // The entry may allow decimal places, and they are cut toward zero: 7.9 becomes 7 and -7.9
        // becomes -7.
        text = WideString::Format(u"%d", static_cast<std::int32_t>(std::trunc(number)));
        break;
    }
    case 2: {
        const double number =
            mRealValueRCPtr ? mRealValueRCPtr->ValueFromNormalized(mRealValueRCPtr->GetValue()) : 0.0;
        // The text has six decimals although the entry shows four, so 1.5 becomes "1.500000".
        text = WideString::Format(u"%f", number);
        break;
    }
    case 3:
        text = mStringValueRCPtr ? mStringValueRCPtr->GetText() : WideString();
        break;
    default:
        return E_FAIL;
    }
    // The outputs are assigned only after the type is known to be valid, so a failing call leaves
    // no half-written result.
    id = mIdRCPtr->GetText();
    value = text;
    type = selected;
    return 0;
}

} // namespace KW
