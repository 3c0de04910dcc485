// LTidewell_StatusLabel: a control of the application.

#ifndef __TIDEWELL_STATUSLABEL_H__
#define __TIDEWELL_STATUSLABEL_H__

#include "Control.h"

class LTidewell_StatusLabel : public LControl
{
public:
	LTidewell_StatusLabel() = default;

	void OnChildrenCreated();

private:

};

#endif // __TIDEWELL_STATUSLABEL_H__
