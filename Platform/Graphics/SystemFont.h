#pragma once

#include <chrono>
#include <string>

namespace Platform {

// The desktop's sans-serif family as fontconfig resolves it, "Sans" when
// it resolves none; resolved once per process. Any thread; waits for a
// lookup started by StartSystemSansFamilyLookup.
std::string SystemSansFamily();

// That family once its lookup has been started, waiting for it; before,
// "Sans" at once, fontconfig's own name for it. A run that draws nothing
// never starts the lookup, and so never waits on fontconfig, which may be
// held by a configuration file that cannot be read. Any thread.
std::string SystemSansFamilyOnceLookedUp();

// Starts resolving that family on a thread of its own, so that the caller
// goes on with other start-up work meanwhile. The thread reads the
// environment and the locale and uses fontconfig: until it has ended,
// nothing may change either and nothing else may use fontconfig
// (VideoSystem::PrepareProcess, the font map, the font lists and message
// boxes first call FinishSystemSansFamilyLookup). Later calls do nothing.
// The thread is never joined and its state never destroyed, so that the
// process can end while fontconfig holds it.
void StartSystemSansFamilyLookup();

// Waits until a lookup started by StartSystemSansFamilyLookup has ended;
// returns at once when none was started. Any thread.
void FinishSystemSansFamilyLookup();
// The same, waiting at most `limit`: false when the lookup is still running.
bool FinishSystemSansFamilyLookup(std::chrono::milliseconds limit);

} // namespace Platform
