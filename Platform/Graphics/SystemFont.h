#pragma once

#include <string>

namespace Platform {

// The desktop's sans-serif family as fontconfig resolves it, "Sans" when
// it resolves none; resolved once per process. Any thread; waits for a
// lookup started by StartSystemSansFamilyLookup.
std::string SystemSansFamily();

// Starts resolving that family on a thread of its own, so that the caller
// goes on with other start-up work meanwhile. The thread reads the
// environment and the locale and uses fontconfig: until it has ended,
// nothing may change either and nothing else may use fontconfig
// (VideoSystem::PrepareProcess, the font map and the font lists first call
// FinishSystemSansFamilyLookup). Later calls do nothing.
void StartSystemSansFamilyLookup();

// Waits until a lookup started by StartSystemSansFamilyLookup has ended;
// returns at once when none was started. Any thread.
void FinishSystemSansFamilyLookup();

} // namespace Platform
