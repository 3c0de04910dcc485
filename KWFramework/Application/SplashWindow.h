#pragma once

#include "KWFramework/Utilities/Storage/StringT.h"
#include "Platform/Window/SplashScreen.h"

#include <cstdint>

namespace KW {

// The start-up splash: an image (a PNG file, or "::" and the name of an
// embedded "GDIPLUS" resource) with a progress bar, shown by a thread of its
// own while the GUI thread loads. Stop joins that thread, so the splash is
// never deleted under it. Called on the GUI thread.
class SplashWindow {
public:
    // False when the image cannot be read; set once, before Start.
    bool SetImage(const WideString& path);
    // Starts the thread once and waits for its window (at most 5000 ms).
    void Start() { mScreen.Start(); }
    void AnimateProgress(std::int32_t start, std::int32_t end, std::int32_t seconds)
    {
        mScreen.AnimateProgress(start, end, seconds);
    }
    void SetProgress(std::int32_t position) { mScreen.SetProgress(position); }
    void Stop() { mScreen.Stop(); }
    const Platform::SplashScreen& GetScreen() const { return mScreen; }

private:
    Platform::SplashScreen mScreen;
};

} // namespace KW
