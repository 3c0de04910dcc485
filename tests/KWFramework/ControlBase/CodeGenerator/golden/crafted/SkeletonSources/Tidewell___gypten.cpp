// LTidewell___gypten: a control of the application.

#include "Tidewell___gypten.h"

void LTidewell___gypten::OnChildrenCreated()
{
	try
	{

	}
	catch (const std::exception &)
	{
	}
}

