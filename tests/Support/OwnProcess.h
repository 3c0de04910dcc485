#pragma once

// Tests that change the process's environment (setenv, unsetenv) race any
// other thread that reads it: pango's font set-up thread, for one, which is
// started when a font map is made and which nothing can join. A suite named
// here has each of its tests run in a copy of the test program of its own,
// started for that test alone, so that the test changes the environment
// before anything in that process has made a font map or started a thread.
//
//     KW_EACH_TEST_IN_ITS_OWN_PROCESS(StartupTest);
//
// (A parameterised suite is named without its instantiation's prefix.) The
// same holds for a test that forks a copy of itself that does not exec: in
// a process of its own, no thread of an earlier test can hold a lock, the
// allocator's for one, that the copy would then wait on for good.
//
// The shared test main leaves those tests out of its own run and starts one
// copy for each of them that its filter and shard hold, after its own tests;
// the copies' output is the run's, and a copy that fails or skips its test
// counts as a failed or skipped test of the run. Its watchdog ends a copy
// that hangs before its test starts, or makes progress for good, and ends
// that copy first.

namespace TestSupport {

// Registers the suite; called before main by the macro. Always true.
bool RunEachTestInItsOwnProcess(const char* suite);

} // namespace TestSupport

#define KW_EACH_TEST_IN_ITS_OWN_PROCESS(suite)                                                                        \
    [[maybe_unused]] static const bool kwEachTestInItsOwnProcess_##suite =                                             \
        ::TestSupport::RunEachTestInItsOwnProcess(#suite)
