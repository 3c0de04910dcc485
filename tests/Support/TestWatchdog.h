#pragma once

// The shared test main's watchdog ends a test program whose test has run
// past its limit (tests/Support/TestMain.cpp). A test that waits on honest
// work of another program, such as the compiler, says so each time that
// work ends: the test then has the whole limit again from there, so that
// the limit bounds a wait for nothing rather than the sum of many compiles
// on a busy machine.

namespace TestSupport {

// Any thread may call it; outside a test it does nothing.
void TestMadeProgress();

} // namespace TestSupport
