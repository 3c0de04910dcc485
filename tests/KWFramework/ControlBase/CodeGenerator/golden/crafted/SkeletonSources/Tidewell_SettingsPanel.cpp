// LTidewell_SettingsPanel: a control of the application.

#include "Tidewell_SettingsPanel.h"

// Stores the apply button and then registers its handler, which needs the stored pointer. If the
// button is missing, the throw skips the registration and the exception ends here.
void LTidewell_SettingsPanel::OnChildrenCreated()
{
	try
	{
		THROW_IF_NULL(mApplyRCPtr = ButtonRCPtr::Downcast(GetChild(_T("apply"))), "Child Control Not Found");

		VERIFY_SUCCEEDED(mNotificationHandlerRCPtr->RegisterForNotification(&LTidewell_SettingsPanel::OnApplyNotification, mApplyRCPtr, NID_VALUE_CHANGE)); 
	}
	catch (const std::exception &)
	{
	}
}

NHRESULT LTidewell_SettingsPanel::OnApplyNotification(const NotificationDistributorRCPtr & distributorRCPtr, const ConstNotificationRCPtr & notificationRCPtr)
{
	return NH_FORWARD_TO_BASE;
}


