/*
 * Shows a borderless, centred image with a progress bar from a thread of its own, so the bar keeps
 * moving while the calling thread is busy. SetImage has to come before Start, which launches
 * ThreadMain and waits until the window is mapped or has failed. From then on callers only change
 * fields under mLock and write a byte to the mWake pipe; the thread wakes from poll, reads the
 * fields and redraws. Stop sets a flag the same way and joins the thread, which makes all the Xlib
 * and cairo calls itself.
 */
#include "Platform/Window/SplashScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace Platform {

namespace {

// AnimateProgress counts four steps to a second, so this value and its factor of 4 must change
// together.
constexpr int kStepMs = 250;
constexpr int kStartWaitMs = 5000;

void SetSource(cairo_t* cr, std::uint32_t rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

} // namespace

SplashScreen::SplashScreen()
{
    // Non-blocking on both ends: the thread reads until the pipe is empty, and a caller must not
    // hang on a full one. The -1 left by a failure makes Start refuse.
    if (::pipe2(mWake, O_CLOEXEC | O_NONBLOCK) != 0)
        mWake[0] = mWake[1] = -1;
}

SplashScreen::~SplashScreen()
{
    // The thread polls mWake[0], so it has to be joined before the descriptors are closed.
    Stop();
    for (int fd : mWake)
        if (fd >= 0)
            ::close(fd);
}

void SplashScreen::SetImage(std::vector<std::uint32_t> pixels, std::int32_t width, std::int32_t height)
{
    // The first valid image stays for good: the thread draws straight from mPixels without the
    // lock, so the buffer must not be replaced.
    if (IsRunning() || !mPixels.empty() || width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return;
    mPixels = std::move(pixels);
    mWidth = width;
    mHeight = height;
}

ScreenRect SplashScreen::BarRect(std::int32_t width, std::int32_t height)
{
    // For a 500 x 300 image d is 20, giving a bar at (20, 280), 460 wide and 16 high, with 4
    // pixels free below it.
    const std::int32_t d = width / 25;
    return {d, height - 20, width - 2 * d, 16};
}

bool SplashScreen::Start()
{
    if (IsRunning())
        return true;
    if (mPixels.empty() || mWake[0] < 0)
        return false;
    {
        // Cleared before the thread exists, so the wait below cannot take an earlier run's result
        // for this one's.
        std::lock_guard<std::mutex> guard(mLock);
        mUp = mFailed = mStop = false;
    }
    mThread = std::thread(&SplashScreen::ThreadMain, this);
    std::unique_lock<std::mutex> lock(mLock);
    const bool answered = mStarted.wait_for(lock, std::chrono::milliseconds(kStartWaitMs), [this] { return mUp || mFailed; });
    if (!answered)
        std::fputs("Error starting SplashThread\n", stderr);
    return mUp;
}

void SplashScreen::AnimateProgress(std::int32_t start, std::int32_t end, std::int32_t seconds)
{
    {
        std::lock_guard<std::mutex> guard(mLock);
        mPosition = std::clamp(start, 0, 100);
        const std::int32_t steps = 4 * std::max(seconds, 0);
        // From 0 to 100 in 5 seconds makes 20 steps of 5. With zero or negative seconds there are
        // no steps and the bar stays at start.
        mStep = steps > 0 ? (end - start) / steps : 0;
        mStepsLeft = steps;
        mDirty = true;
    }
    if (mWake[1] >= 0)
        [[maybe_unused]] auto written = ::write(mWake[1], "a", 1);
}

void SplashScreen::SetProgress(std::int32_t position)
{
    {
        // The step fields are left alone, so an animation under way carries on from the new
        // position.
        std::lock_guard<std::mutex> guard(mLock);
        mPosition = std::clamp(position, 0, 100);
        mDirty = true;
    }
    if (mWake[1] >= 0)
        [[maybe_unused]] auto written = ::write(mWake[1], "p", 1);
}

void SplashScreen::Stop()
{
    if (!mThread.joinable())
        return;
    {
        // The lock is released before the join, because the thread takes it again on its way out.
        std::lock_guard<std::mutex> guard(mLock);
        mStop = true;
    }
    if (mWake[1] >= 0)
        [[maybe_unused]] auto written = ::write(mWake[1], "s", 1);
    mThread.join();
}

std::int32_t SplashScreen::GetProgress() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mPosition;
}

ScreenRect SplashScreen::GetRect() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mRect;
}

void SplashScreen::ThreadMain()
{
    auto fail = [this](const char* text) {
        std::fputs(text, stderr);
        std::lock_guard<std::mutex> guard(mLock);
        mFailed = true;
        mStarted.notify_all();
    };
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        fail("Unable to create SplashWnd\n");
        return;
    }
    const int screen = DefaultScreen(display);
    const std::int32_t screenWidth = DisplayWidth(display, screen);
    const std::int32_t screenHeight = DisplayHeight(display, screen);
    const ScreenRect rect{(screenWidth - mWidth) / 2, (screenHeight - mHeight) / 2, mWidth, mHeight};

    XSetWindowAttributes attributes{};
    // Keeps the window manager from placing or decorating the window, so it appears exactly at
    // rect.
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.event_mask = ExposureMask;
    const Window window = XCreateWindow(display, RootWindow(display, screen), rect.x, rect.y,
                                        static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height), 0,
                                        CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = False;
    XSetWMHints(display, window, &hints);
    XStoreName(display, window, "SplashWnd");
    XMapRaised(display, window);
    XSync(display, False);

    cairo_surface_t* target = cairo_xlib_surface_create(display, window, DefaultVisual(display, screen), rect.width,
                                                        rect.height);
    // cairo uses the memory of mPixels without copying it, as premultiplied 32-bit pixels in rows
    // of mWidth * 4 bytes.
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(mPixels.data()), CAIRO_FORMAT_ARGB32, mWidth, mHeight, mWidth * 4);
    const ScreenRect bar = BarRect(mWidth, mHeight);

    // Repaints everything from black up, so transparent parts of the image show black. In a bar
    // 460 wide, position 50 fills 458 * 50 / 100 = 229 pixels.
    auto draw = [&](std::int32_t position) {
        cairo_t* cr = cairo_create(target);
        SetSource(cr, 0x000000);
        cairo_paint(cr);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_paint(cr);
        SetSource(cr, 0xBCBCBC);
        cairo_rectangle(cr, bar.x, bar.y, bar.width, bar.height);
        cairo_fill(cr);
        SetSource(cr, 0xE6E6E6);
        cairo_rectangle(cr, bar.x + 1, bar.y + 1, bar.width - 2, bar.height - 2);
        cairo_fill(cr);
        SetSource(cr, 0x06B025);
        cairo_rectangle(cr, bar.x + 1, bar.y + 1, (bar.width - 2) * position / 100.0, bar.height - 2);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(target);
        XFlush(display);
    };

    {
        // The rectangle is set under the same lock as mUp, so GetRect is valid once Start has
        // returned true.
        std::lock_guard<std::mutex> guard(mLock);
        mRect = rect;
        mUp = true;
        mDirty = true;
        mWindowId = window;
        mStarted.notify_all();
    }

    auto nextStep = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStepMs);
    for (;;) {
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {mWake[0], POLLIN, 0}};
        const auto now = std::chrono::steady_clock::now();
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextStep - now).count();
        ::poll(fds, 2, static_cast<int>(std::clamp<long long>(wait, 0, kStepMs)));
        char drained[64];
        // The bytes only wake the thread; their values are ignored, and several requests merge
        // into one pass.
        while (::read(mWake[0], drained, sizeof drained) > 0) {
        }
        bool exposed = false;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == Expose)
                exposed = true;
        }
        std::int32_t position = 0;
        bool redraw = exposed;
        {
            std::lock_guard<std::mutex> guard(mLock);
            if (mStop)
                break;
            // Steps keep to a 250 ms grid, but a late thread doesn't catch up in a burst: due at
            // 1000 and run at 1010, the next is 1250; run at 1600, it is 1850.
            if (std::chrono::steady_clock::now() >= nextStep) {
                nextStep += std::chrono::milliseconds(kStepMs);
                if (std::chrono::steady_clock::now() > nextStep)
                    nextStep = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStepMs);
                if (mStepsLeft > 0) {
                    mPosition = std::clamp(mPosition + mStep, 0, 100);
                    --mStepsLeft;
                    mDirty = true;
                }
            }
            redraw = redraw || mDirty;
            // Cleared together with reading the position, so a change made during drawing sets it
            // again for the next pass.
            mDirty = false;
            position = mPosition;
        }
        // Drawn outside the lock, so callers setting progress don't wait for the X server.
        if (redraw)
            draw(position);
    }
    // The last position set before the stop is drawn, so a closing 100 shows.
    draw(GetProgress());
    cairo_surface_destroy(image);
    // The connection's cairo device goes with it.
    if (cairo_device_t* device = cairo_surface_get_device(target))
        cairo_device_finish(device);
    cairo_surface_destroy(target);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    {
        std::lock_guard<std::mutex> guard(mLock);
        mRect = {};
        mWindowId = 0;
    }
}

} // namespace Platform
