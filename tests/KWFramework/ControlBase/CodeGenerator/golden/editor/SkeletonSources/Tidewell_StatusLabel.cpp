// LTidewell_StatusLabel: a control of the application.

#include "Tidewell_StatusLabel.h"

void LTidewell_StatusLabel::OnChildrenCreated()
{
	try
	{

	}
	catch (const std::exception &)
	{
	}
}

