// Lframework_Extra: a control of the application.

#ifndef __FRAMEWORK_EXTRA_H__
#define __FRAMEWORK_EXTRA_H__

#include "Control.h"

class Lframework_Extra : public LControl
{
public:
	Lframework_Extra() = default;

	void OnChildrenCreated();

private:

};

#endif // __FRAMEWORK_EXTRA_H__
