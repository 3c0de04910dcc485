// LTidewell___gypten: a control of the application.

#ifndef __TIDEWELL___GYPTEN_H__
#define __TIDEWELL___GYPTEN_H__

#include "Control.h"

class LTidewell___gypten : public LControl
{
public:
	LTidewell___gypten() = default;

	void OnChildrenCreated();

private:

};

#endif // __TIDEWELL___GYPTEN_H__
