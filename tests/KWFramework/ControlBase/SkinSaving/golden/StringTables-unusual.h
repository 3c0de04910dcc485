//////////////////////////////////////////////////////////////////////////////////////////
// This file is created by Lookwright as part of the build of an KWFramework Application.
// Don't modify this file. All modifications will be lost during the build process.
//////////////////////////////////////////////////////////////////////////////////////////

#ifndef APPLICATION_STRINGTABLES_H
#define APPLICATION_STRINGTABLES_H

using StringID = const _TCHAR * const;

StringID SID_Gr____e = _T("Größe");
StringID SID_a_b   = _T("a-b");
StringID SID_a_b2  = _T("a.b");
StringID SID_x_y_z = _T("x y+z");

#endif //!APPLICATION_STRINGTABLES_H
