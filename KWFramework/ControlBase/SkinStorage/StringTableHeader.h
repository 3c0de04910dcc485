#pragma once

#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <set>
#include <string>

namespace KW {

class LApplicationDescriptor;
struct PendingJsonFile;

// The text of StringTables.h: one named constant per string id, in id order.
// The identifier is "SID_" and the id with '.' and '-' turned into '_' and
// every other ASCII character that cannot stand in an identifier turned into
// '_'; the literal holds the id with '"', '\' and control characters escaped,
// so the id is exactly what the program sees. Raises for an id that is not
// valid UTF-16.
std::string BuildStringTableHeaderText(const std::set<WideString>& ids);

// StringTables.h for the description's string ids, as one file of a save
// (WritePendingJsonFiles): false, and the file left unset, when the header
// already holds exactly that text. Raises when there is no skin source root
// or an id is not valid UTF-16.
bool MakeStringTableHeaderFile(const RCPtr<LApplicationDescriptor>& descriptor, PendingJsonFile& file);

// Writes GeneratedCode/StringTables.h below the skin source root for every
// string id of the description. 1 when the file already holds exactly that
// text (it is not touched); 0 when it was replaced whole; negative when the
// folder or the file could not be made or written, or the root is empty.
// Never throws.
KWRESULT GenerateStringTableHeader(const RCPtr<LApplicationDescriptor>& descriptor);

} // namespace KW
