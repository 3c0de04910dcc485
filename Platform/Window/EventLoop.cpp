#include "Platform/Window/EventLoop.h"

#include "Platform/Window/NativeWindow.h"
#include "Platform/Window/VideoSystem.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

namespace Platform {

namespace {

EventLoop::IdleHandler gIdle;
bool gQuit = false;
Uint64 gNextTick = 0;

std::uint32_t WindowIdOf(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_WINDOWEVENT:
        return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return event.key.windowID;
    case SDL_TEXTINPUT:
        return event.text.windowID;
    case SDL_TEXTEDITING:
        return event.edit.windowID;
    case SDL_MOUSEMOTION:
        return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return event.button.windowID;
    case SDL_MOUSEWHEEL:
        return event.wheel.windowID;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
        return event.drop.windowID;
    default:
        return 0;
    }
}

// True when the window dropped a press, a key or a close request of the
// user's (NativeWindow::HandleEvent).
bool Dispatch(const SDL_Event& event, bool dropInput)
{
    const std::uint32_t id = WindowIdOf(event);
    if (id == 0) {
        if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT)
            SDL_free(event.drop.file);
        if (event.type == SDL_DISPLAYEVENT)
            VideoSystem::RefreshDpi();
        if (event.type == SDL_SYSWMEVENT)
            NativeWindow::HandleSystemEvent(event);
        return false;
    }
    NativeWindow* window = NativeWindow::FromSdlId(id);
    if (window != nullptr)
        return window->HandleEvent(event, dropInput);
    if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT)
        SDL_free(event.drop.file);
    return false;
}

// Handles what is queued after waiting at most timeoutMs; true when the
// tick came. `refused`, when given, tells whether a window dropped a press,
// a key or a close request of the user's.
bool WaitAndDispatch(int timeoutMs, bool dropInput, bool* refused = nullptr)
{
    bool dropped = false;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeoutMs > 0 ? timeoutMs : 0)) {
        dropped = Dispatch(event, dropInput);
        while (SDL_PollEvent(&event))
            dropped = Dispatch(event, dropInput) || dropped;
    } else {
        SDL_ClearError();
    }
    if (refused != nullptr)
        *refused = dropped;
    const Uint64 now = SDL_GetTicks64();
    if (now < gNextTick)
        return false;
    gNextTick = now + EventLoop::kTickMs;
    // A desktop that changes its text scaling tells every window, as a move
    // to a monitor of another density does.
    if (VideoSystem::TakeDpiChange()) {
        const std::vector<NativeWindow*> windows = NativeWindow::GetAll();
        for (NativeWindow* window : windows) {
            const auto& all = NativeWindow::GetAll();
            if (std::find(all.begin(), all.end(), window) != all.end() && window->GetListener() != nullptr)
                window->GetListener()->OnDisplayChanged();
        }
    }
    return true;
}

int MillisecondsToTick()
{
    const Uint64 now = SDL_GetTicks64();
    if (gNextTick == 0)
        gNextTick = now + EventLoop::kTickMs;
    return gNextTick > now ? static_cast<int>(gNextTick - now) : 0;
}

} // namespace

void EventLoop::SetIdleHandler(IdleHandler handler) { gIdle = std::move(handler); }

void EventLoop::Run(const std::function<bool()>& keepRunning)
{
    for (;;) {
        // Events queued before a quit request are handled first.
        WaitAndDispatch(gQuit ? 0 : MillisecondsToTick(), false);
        PaintAll();
        if (gQuit || (keepRunning && !keepRunning()))
            break;
        if (gIdle) {
            // A copy: an idle pass may replace the handler.
            const IdleHandler idle = gIdle;
            for (int count = 0; count < 3; ++count)
                if (!idle(count) || gQuit)
                    break;
        }
        PaintAll();
    }
}

bool EventLoop::Pump(int timeoutMs, bool dropInput)
{
    bool refused = false;
    WaitAndDispatch(timeoutMs, dropInput, &refused);
    PaintAll();
    return refused;
}

void EventLoop::PaintAll()
{
    // A copy: painting may close windows.
    const std::vector<NativeWindow*> windows = NativeWindow::GetAll();
    for (NativeWindow* window : windows) {
        const auto& all = NativeWindow::GetAll();
        if (std::find(all.begin(), all.end(), window) != all.end())
            window->PaintNow();
    }
}

void EventLoop::RepresentAll()
{
    SDL_PumpEvents();
    for (NativeWindow* window : NativeWindow::GetAll())
        window->Represent();
}

void EventLoop::SleepResponsive(int milliseconds)
{
    const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(std::max(milliseconds, 0));
    for (;;) {
        // SDL_PumpEvents moves what arrived into SDL's queue and answers
        // _NET_WM_PING itself; nothing is taken off the queue here.
        RepresentAll();
        const Uint64 now = SDL_GetTicks64();
        if (now >= end)
            break;
        SDL_Delay(static_cast<Uint32>(std::min<Uint64>(end - now, kSleepSliceMs)));
    }
}

void EventLoop::RequestQuit() { gQuit = true; }
bool EventLoop::IsQuitRequested() { return gQuit; }
void EventLoop::ClearQuit() { gQuit = false; }

} // namespace Platform
