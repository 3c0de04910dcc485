#pragma once

#include "Platform/Window/VideoSystem.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform {

// A borderless window, centred on the screen and never activated, showing
// an image with a progress bar (0 to 100) along its bottom. SDL's windows
// belong to the GUI thread, so the splash draws with cairo on an X
// connection of its own, on a thread of its own that wakes at least every
// 250 ms. Start, AnimateProgress, SetProgress and Stop are called from one
// thread (the GUI thread); the splash thread only reads what they leave
// under the lock. Stop joins the thread; the destructor stops.
class SplashScreen {
public:
    SplashScreen();
    ~SplashScreen();
    SplashScreen(const SplashScreen&) = delete;
    SplashScreen& operator=(const SplashScreen&) = delete;

    // Premultiplied ARGB rows; taken once, before Start.
    void SetImage(std::vector<std::uint32_t> pixels, std::int32_t width, std::int32_t height);
    // Starts the thread once and waits up to 5000 ms for its window; false
    // without an image or display, or when the window did not come up.
    bool Start();
    // Moves the bar from start to end in 4 x seconds steps of 250 ms.
    void AnimateProgress(std::int32_t start, std::int32_t end, std::int32_t seconds);
    void SetProgress(std::int32_t position);
    void Stop();

    bool IsRunning() const { return mThread.joinable(); }
    std::int32_t GetProgress() const;
    // The window on the screen; {0, 0, 0, 0} while none is shown.
    ScreenRect GetRect() const;
    std::uint64_t GetWindowId() const { return mWindowId.load(); }
    // The bar's place inside the image.
    static ScreenRect BarRect(std::int32_t width, std::int32_t height);

private:
    void ThreadMain();

    std::vector<std::uint32_t> mPixels;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;

    mutable std::mutex mLock;
    std::condition_variable mStarted;
    bool mUp = false;
    bool mFailed = false;
    bool mStop = false;
    bool mDirty = false;
    std::int32_t mPosition = 0;
    std::int32_t mStep = 0;
    std::int32_t mStepsLeft = 0;
    ScreenRect mRect;
    std::atomic<std::uint64_t> mWindowId{0};
    int mWake[2] = {-1, -1};
    std::thread mThread;
};

} // namespace Platform
