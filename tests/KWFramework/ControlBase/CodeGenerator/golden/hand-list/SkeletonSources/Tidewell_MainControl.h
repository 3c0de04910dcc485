// LTidewell_MainControl: a control of the application.

#ifndef __TIDEWELL_MAINCONTROL_H__
#define __TIDEWELL_MAINCONTROL_H__

#include "CustomBase.h"

class LTidewell_MainControl : public LCustomBase
{
public:
	LTidewell_MainControl() = default;

	void OnChildrenCreated();

private:

};

#endif // __TIDEWELL_MAINCONTROL_H__
