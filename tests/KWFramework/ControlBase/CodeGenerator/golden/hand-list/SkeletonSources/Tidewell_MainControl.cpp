// LTidewell_MainControl: a control of the application.

#include "Tidewell_MainControl.h"

void LTidewell_MainControl::OnChildrenCreated()
{
	try
	{

	}
	catch (const std::exception &)
	{
	}
}

