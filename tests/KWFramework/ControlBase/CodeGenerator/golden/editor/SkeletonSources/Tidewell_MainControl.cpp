// LTidewell_MainControl: a control of the application.

#include "Tidewell_MainControl.h"

// Looks up the three children in their description order, then registers a handler for each. The
// lookups come first because the registrations pass the stored pointers. The first child that is
// missing or of another type throws, which leaves the later lookups and every registration undone,
// and the exception goes no further than this method.
void LTidewell_MainControl::OnChildrenCreated()
{
	try
	{
		THROW_IF_NULL(mOkButtonRCPtr = ButtonRCPtr::Downcast(GetChild(_T("okButton"))), "Child Control Not Found");
		// A child name that begins with a digit gets an underscore in front: 2ndLabel gives
		// m_2ndLabelRCPtr and On_2ndLabelNotification.
		THROW_IF_NULL(m_2ndLabelRCPtr = Tidewell_StatusLabelRCPtr::Downcast(GetChild(_T("2ndLabel"))), "Child Control Not Found");
		THROW_IF_NULL(m_RCPtr = Tidewell_StatusLabelRCPtr::Downcast(GetChild(_T(""))), "Child Control Not Found");

		VERIFY_SUCCEEDED(mNotificationHandlerRCPtr->RegisterForNotification(&LTidewell_MainControl::OnOkButtonNotification, mOkButtonRCPtr, NID_VALUE_CHANGE)); 
		VERIFY_SUCCEEDED(mNotificationHandlerRCPtr->RegisterForNotification(&LTidewell_MainControl::On_2ndLabelNotification, m_2ndLabelRCPtr, NID_VALUE_CHANGE)); 
		VERIFY_SUCCEEDED(mNotificationHandlerRCPtr->RegisterForNotification(&LTidewell_MainControl::On_Notification, m_RCPtr, NID_VALUE_CHANGE)); 
	}
	catch (const std::exception &)
	{
	}
}

NHRESULT LTidewell_MainControl::OnOkButtonNotification(const NotificationDistributorRCPtr & distributorRCPtr, const ConstNotificationRCPtr & notificationRCPtr)
{
	// Each handler starts out passing the notification on to the base class.
	return NH_FORWARD_TO_BASE;
}


NHRESULT LTidewell_MainControl::On_2ndLabelNotification(const NotificationDistributorRCPtr & distributorRCPtr, const ConstNotificationRCPtr & notificationRCPtr)
{
	return NH_FORWARD_TO_BASE;
}


NHRESULT LTidewell_MainControl::On_Notification(const NotificationDistributorRCPtr & distributorRCPtr, const ConstNotificationRCPtr & notificationRCPtr)
{
	return NH_FORWARD_TO_BASE;
}


