// LTidewell_MainControl: a control of the application.

#ifndef __TIDEWELL_MAINCONTROL_H__
#define __TIDEWELL_MAINCONTROL_H__

#include "Control.h"

// Holds the control's children as typed pointers, each with a matching handler that the .cpp file
// registers in OnChildrenCreated.
class LTidewell_MainControl : public LControl
{
public:
	LTidewell_MainControl() = default;

	void OnChildrenCreated();

private:
	RCPtr<class LButton>				mOkButtonRCPtr;
	// The class keyword inside the template argument lets the header name the child's type without
	// including its header, so a source that uses the member must include it.
	RCPtr<class LTidewell_StatusLabel>				m_2ndLabelRCPtr;
	RCPtr<class LTidewell_StatusLabel>				m_RCPtr;

	NHRESULT OnOkButtonNotification(const NotificationDistributorRCPtr & distributorRCPtr, const ConstNotificationRCPtr & notificationRCPtr);
	NHRESULT On_2ndLabelNotification(const NotificationDistributorRCPtr & distributorRCPtr, const ConstNotificationRCPtr & notificationRCPtr);
	NHRESULT On_Notification(const NotificationDistributorRCPtr & distributorRCPtr, const ConstNotificationRCPtr & notificationRCPtr);
};

#endif // __TIDEWELL_MAINCONTROL_H__
