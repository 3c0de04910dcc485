// LA____int_x____: a control of the application.

#ifndef __A____INT_X_____H__
#define __A____INT_X_____H__

#include "Control.h"

class LA____int_x____ : public LControl
{
public:
	LA____int_x____() = default;

	void OnChildrenCreated();

private:
	// The inline class keyword lets the pointer name LButton without this header including the
	// button's own header.
	RCPtr<class LButton>				mA_b_RCPtr;
	RCPtr<class LButton>				m_ChildrenNotifiations__RCPtr;

	// Each handler shares its identifier part with a pointer above: A_b_ gives both mA_b_RCPtr and
	// OnA_b_Notification.
	NHRESULT OnA_b_Notification(const NotificationDistributorRCPtr & distributorRCPtr, const ConstNotificationRCPtr & notificationRCPtr);
	NHRESULT On_ChildrenNotifiations__Notification(const NotificationDistributorRCPtr & distributorRCPtr, const ConstNotificationRCPtr & notificationRCPtr);
};

#endif // __A____INT_X_____H__
