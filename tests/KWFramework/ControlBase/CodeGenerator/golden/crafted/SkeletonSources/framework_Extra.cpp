// Lframework_Extra: a control of the application.

#include "framework_Extra.h"

void Lframework_Extra::OnChildrenCreated()
{
	try
	{

	}
	catch (const std::exception &)
	{
	}
}

