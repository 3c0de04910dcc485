//////////////////////////////////////////////////////////////////////////////////////////
// This file is created by Lookwright as part of the build of an KWFramework Application.
// Don't modify this file. All modifications will be lost during the build process.
//////////////////////////////////////////////////////////////////////////////////////////

#ifndef APPLICATION_STRINGTABLES_H
#define APPLICATION_STRINGTABLES_H

using StringID = const _TCHAR * const;

StringID SID_LABEL          = _T("LABEL");
StringID SID_MENU_FILE_OPEN = _T("MENU.FILE-OPEN");

#endif //!APPLICATION_STRINGTABLES_H
