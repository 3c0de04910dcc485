// LTidewell_SettingsPanel: a control of the application.

#ifndef __TIDEWELL_SETTINGSPANEL_H__
#define __TIDEWELL_SETTINGSPANEL_H__


// Derives from LPanel without including a header for it, so LPanel must already be declared
// wherever this header is included.
class LTidewell_SettingsPanel : public LPanel
{
public:
	LTidewell_SettingsPanel() = default;

	void OnChildrenCreated();

private:
	RCPtr<class LButton>				mApplyRCPtr;

	NHRESULT OnApplyNotification(const NotificationDistributorRCPtr & distributorRCPtr, const ConstNotificationRCPtr & notificationRCPtr);
};

#endif // __TIDEWELL_SETTINGSPANEL_H__
