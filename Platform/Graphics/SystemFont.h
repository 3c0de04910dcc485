#pragma once

#include <chrono>
#include <string>

namespace Platform {

// How long any wait on the family's lookup lasts at most. Fontconfig may be
// held for good by a file it reads (a FIFO, or a home folder on a mount that
// stopped answering): past this, the lookup counts as held.
inline constexpr std::chrono::milliseconds kSystemSansFamilyLookupLimit{2000};

// The desktop's sans-serif family as fontconfig resolves it, "Sans" when
// it resolves none; resolved once per process. Any thread. A lookup
// started by StartSystemSansFamilyLookup is waited for at most the limit
// above; "Sans" when it is held.
std::string SystemSansFamily();

// That family once its lookup has been started, waiting for it as above;
// before, "Sans" at once, fontconfig's own name for it. A run that draws
// nothing never starts the lookup, and so never waits on fontconfig, which
// may be held by a configuration file that cannot be read. Any thread.
std::string SystemSansFamilyOnceLookedUp();

// Starts resolving that family on a thread of its own, so that the caller
// goes on with other start-up work meanwhile. The thread reads the
// environment and the locale and uses fontconfig: whatever the process
// needs of either is set first (VideoSystem::PrepareProcess), and until the
// thread has ended nothing may change them and nothing else may use
// fontconfig (video's start, the font map, the font lists and message
// boxes first call FinishSystemSansFamilyLookup). Later calls do nothing.
// The thread is never joined and its state never destroyed, so that the
// process can end while fontconfig holds it.
void StartSystemSansFamilyLookup();

// Waits until a lookup started by StartSystemSansFamilyLookup has ended, at
// most the limit above; true at once when none was started. False when the
// lookup is held: fontconfig cannot be used in this run. Any thread.
bool FinishSystemSansFamilyLookup();
// The same, waiting at most `limit`: false when the lookup is still running.
bool FinishSystemSansFamilyLookup(std::chrono::milliseconds limit);

// Why nothing can be drawn once the lookup is held, in words that follow
// "no window can be opened: ".
std::string HeldSystemSansFamilyLookupReason();

} // namespace Platform
