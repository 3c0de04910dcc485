// =============================================================================
// $HeadURL:  $
// 
// Last Check-in: $LastChangedDate:  $  $LastChangedBy:  $  $Change:  $
//
// DESCRIPTION:
// 
// ---
// See source control log for revision comments.
// 
// =============================================================================

#if _MSC_VER
#pragma once
#endif

#ifndef __APPCONTROLS_H__
#define __APPCONTROLS_H__

#include "A____int_x____.h"
#include "Tidewell_SettingsPanel.h"
#include "Tidewell___gypten.h"
#include "framework_Extra.h"

#endif // __APPCONTROLS_H__
