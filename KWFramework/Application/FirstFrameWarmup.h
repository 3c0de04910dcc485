#pragma once

namespace KW {

class LControlFactory;

// The first frame's first-run work, handed to the start-up warm-up thread
// (Platform::StartupWarmup) so that the GUI thread meanwhile starts video
// and builds its window. GUI thread only.

// At the entry, before any other start-up work: prepares the process for
// video (the window class in the environment, the user's character type),
// which must come before any other thread reads either, then starts the
// thread: it resolves the desktop's sans-serif family, sets up the font
// map and decodes the program's embedded images.
void StartFirstFrameWarmup();

// Once video has started: the thread goes on to make the fonts that the
// current skin's control descriptors name, at the window's scale.
void ReleaseFirstFrameFonts(const LControlFactory* factory, float scale);

} // namespace KW
