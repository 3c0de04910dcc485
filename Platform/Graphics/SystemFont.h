#pragma once

#include <chrono>
#include <string>

namespace Platform {

// How long the family's lookup may take, from its start, before every wait
// on it gives up. Fontconfig reading a large font collection whose cache is
// not yet written takes seconds (eight thousand files, some 3 s), and it
// writes its cache only once it has read them all: a wait that gives up
// before keeps the next run from finding the cache too. A slow disk or a
// busy machine makes that a minute and more: four thousand files took more
// than a minute on two busy cores in a process under the address sanitizer.
// Past this, which no real collection needs, fontconfig counts as held for
// good by a file it reads (a FIFO, or a home folder on a mount that stopped
// answering).
inline constexpr std::chrono::milliseconds kSystemSansFamilyLookupLimit{180000};

// The limit that holds in this process: the one above, unless the tests
// named another one (in milliseconds, up to an hour) in
// KW_TEST_FONTCONFIG_LIMIT_MS, read once, when first asked: a shorter one
// for a held fontconfig, a longer one for a large collection read by a
// program under a sanitizer on a machine busy with other tests. Any
// thread.
std::chrono::milliseconds SystemSansFamilyLookupLimit();

// The desktop's sans-serif family as fontconfig resolves it, "Sans" when
// it resolves none; resolved once per process. Any thread. A lookup
// started by StartSystemSansFamilyLookup is waited for until the limit
// above has passed since it started; "Sans" when it is held.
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

// Waits until a lookup started by StartSystemSansFamilyLookup has ended,
// until the limit above has passed since it started; true at once when none
// was started. False when the lookup is held, or once the program stops
// (EndSystemSansFamilyWaits): fontconfig cannot be used in this run. Any
// thread.
bool FinishSystemSansFamilyLookup();

// For a program that stops: every wait on the lookup, under way or to come,
// ends at once, as for one that fontconfig holds. A family already known
// stays known. Any thread; it only takes the lookup's lock.
void EndSystemSansFamilyWaits();

// Why nothing can be drawn once the lookup is held, in words that follow
// "no window can be opened: ".
std::string HeldSystemSansFamilyLookupReason();

} // namespace Platform
