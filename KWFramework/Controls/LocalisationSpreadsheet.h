#pragma once

#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringT.h"

namespace KW {

class LApplicationDescriptor;

// The application editor's localisation spreadsheets: every string table of
// a description (but the editor's own skin's) out to translators as one
// tab-separated UTF-8 file with a column per language, and their texts back
// in. GUI thread only.

// Writes the spreadsheet of the description to the file, replaced whole (a
// failed write leaves the old file). S_OK, or E_FAIL with the reason in
// error.
KWRESULT ExportLocalisationSpreadsheet(const RCPtr<LApplicationDescriptor>& description, const WideString& path,
                                       WideString& error);

// Reads a spreadsheet and replaces the hints and texts of the entries the
// description already holds. S_OK with changed telling whether any table
// changed; E_FAIL with the reason in error and nothing changed when the file
// cannot be read.
KWRESULT ImportLocalisationSpreadsheet(const RCPtr<LApplicationDescriptor>& description, const WideString& path,
                                       bool& changed, WideString& error);

} // namespace KW
