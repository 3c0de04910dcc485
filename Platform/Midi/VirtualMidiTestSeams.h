#pragma once

#include <functional>
#include <string>

namespace Platform {

// Test seams of the virtual MIDI ports. No program sets them; an empty
// function or a zero removes one. Set them only while no port is published.

// Called when a device has found nobody listening on the socket file left at
// `path`, before it removes the file, on the thread that publishes.
void SetStaleSocketHookForTesting(std::function<void(const std::string& path)> hook);

// Makes moving a listening socket into place fail with `moveError` and
// linking it there fail with `linkError`, as a file system that refuses them
// would.
void SetRefusedPlacementForTesting(int moveError, int linkError);

} // namespace Platform
