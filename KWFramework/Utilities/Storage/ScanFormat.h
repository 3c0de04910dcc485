#pragma once

namespace KW {

// Formatted scanning of narrow text (the runtime's sscanf). The format is
// always the caller's constant; outside text is only ever the text scanned.
// Returns the number of fields assigned, or -1 when the text ends first.
int ScanFormat(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));

} // namespace KW
