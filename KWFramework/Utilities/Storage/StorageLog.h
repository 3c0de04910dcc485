#pragma once

#include <string>
#include <string_view>

namespace KW {

// Where the storage classes (property-list documents, the settings store)
// report what goes wrong with files: parse errors, unreadable files, failed
// saves. Until the debug log installs its own sink, lines go to the standard
// error stream. Lines are given without their line feed, and reach the sink
// after the program's name (ProgramPrefix), as the program's other lines for
// its user begin.
using StorageLogSink = void (*)(std::string_view line);

// Installs sink (null restores the standard error stream) and returns the
// previous one. May be called from any thread.
StorageLogSink SetStorageLogSink(StorageLogSink sink);

// Gives the sink ProgramPrefix() followed by line.
void WriteStorageLog(std::string_view line);

// "NAME: ", the program's own file name as a line that it writes for its
// user begins, so that one read among other programs' lines is known for
// its; empty when the name is unknown.
std::string ProgramPrefix();

} // namespace KW
