// LA____int_x____: a control of the application.

#include "A____int_x____.h"

// Finds both children, stores them in members and then registers a handler for each. A child that
// is not found throws past the remaining lookups and all registrations, and the catch ends the
// method quietly.
void LA____int_x____::OnChildrenCreated()
{
	try
	{
		THROW_IF_NULL(mA_b_RCPtr = ButtonRCPtr::Downcast(GetChild(_T("a\"b\\"))), "Child Control Not Found");
		// The octal escapes \044 and \012 are a dollar sign and a newline, so the literal stays on
		// one line.
		THROW_IF_NULL(m_ChildrenNotifiations__RCPtr = ButtonRCPtr::Downcast(GetChild(_T("\044ChildrenNotifiations\044\012"))), "Child Control Not Found");

		VERIFY_SUCCEEDED(mNotificationHandlerRCPtr->RegisterForNotification(&LA____int_x____::OnA_b_Notification, mA_b_RCPtr, NID_VALUE_CHANGE)); 
		VERIFY_SUCCEEDED(mNotificationHandlerRCPtr->RegisterForNotification(&LA____int_x____::On_ChildrenNotifiations__Notification, m_ChildrenNotifiations__RCPtr, NID_VALUE_CHANGE)); 
	}
	catch (const std::exception &)
	{
	}
}

NHRESULT LA____int_x____::OnA_b_Notification(const NotificationDistributorRCPtr & distributorRCPtr, const ConstNotificationRCPtr & notificationRCPtr)
{
	return NH_FORWARD_TO_BASE;
}


NHRESULT LA____int_x____::On_ChildrenNotifiations__Notification(const NotificationDistributorRCPtr & distributorRCPtr, const ConstNotificationRCPtr & notificationRCPtr)
{
	return NH_FORWARD_TO_BASE;
}


