/*
 * Wraps an SDL window and turns SDL's events into calls on its listener. Create puts a window in a
 * shared list, where FromSdlId finds the one an event is for. For input, HandleSystemEvent first
 * notes the X server's stamp and key code in file-wide records, and HandleEvent then uses them for
 * the SDL event made of it, so the two must run in the order of the events. For painting,
 * Invalidate gathers rectangles, PaintNow hands them to the listener, CopyFrom fills the window
 * surface and Present shows what was copied. The list, the clock and the records are shared by the
 * windows without a lock.
 */
#include "Platform/Window/NativeWindow.h"

#include "Platform/Graphics/Surface.h"
#include "Platform/System/Clock.h"
#include "Platform/System/MemoryPages.h"
#include "Platform/Window/EventClock.h"
#include "Platform/Window/InputCodes.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <utility>

namespace Platform {

namespace {

// Holds plain pointers and owns no window: Create adds one, the destructor takes it out. A static
// inside the function is built on first use, so the order of static initialization does not
// matter.
std::vector<NativeWindow*>& Windows()
{
    static std::vector<NativeWindow*> windows;
    return windows;
}

// Right and bottom edges are exclusive, so rectangles that only touch do not meet: {0, 0, 10, 10}
// and {10, 0, 5, 5} give left 10 and right 10, and an empty rectangle is returned. Callers test
// the width and height before using the result.
ScreenRect Intersect(const ScreenRect& a, const ScreenRect& b)
{
    const std::int32_t left = std::max(a.x, b.x);
    const std::int32_t top = std::max(a.y, b.y);
    const std::int32_t right = std::min(a.x + a.width, b.x + b.width);
    const std::int32_t bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top)
        return {};
    return {left, top, right - left, bottom - top};
}

// The bounding box, which may take in area that lies in neither: {0, 0, 10, 10} and {20, 20, 5, 5}
// give {0, 0, 25, 25}.
ScreenRect Union(const ScreenRect& a, const ScreenRect& b)
{
    const std::int32_t left = std::min(a.x, b.x);
    const std::int32_t top = std::min(a.y, b.y);
    const std::int32_t right = std::max(a.x + a.width, b.x + b.width);
    const std::int32_t bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

// Equal rectangles cover each other, so Invalidate drops a repeated request.
bool Covers(const ScreenRect& outer, const ScreenRect& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// The display server's stamps of input events on our clock.
EventClock& InputClock()
{
    // One clock for all windows. HandleSystemEvent feeds it with stamps, PairedTime converts with
    // it.
    static EventClock clock;
    return clock;
}

// The server's stamp of the button or key event just read, for the SDL event
// that SDL makes of it right after: pending until the next event of the
// server's.
struct ServerInputEvent {
    // Set by HandleSystemEvent; cleared when PairedTime or IsKeyDownBeforeFocus uses the record,
    // or when the next server event comes.
    bool pending = false;
    // The button; 0 for a key.
    unsigned int button = 0;
    // The server's key code of a key event.
    unsigned int keycode = 0;
    // Milliseconds of the server's own clock, which wraps after about 49.7 days, so it is not
    // comparable with local time until InputClock has converted it.
    std::uint32_t serverTime = 0;
    // Goes to the clock along with the stamp, since a stamp another client chose need not follow
    // the server's clock.
    EventOrigin origin = EventOrigin::Server;
};
// Press and release have records of their own, so that a release cannot take the stamp of a press.
// HandleSystemEvent clears all four before it fills one, so at most one is pending.
ServerInputEvent gServerPress;
ServerInputEvent gServerRelease;
ServerInputEvent gServerKeyPress;
ServerInputEvent gServerKeyRelease;

// The keys (the server's key codes) that were already down when one of our
// windows last got the keyboard focus, until each is released: they went
// down in another window, and neither they nor their repeats are ours. The
// server tells the keys down right after the focus comes, in the order of
// its events, however late they are read.
std::bitset<256> gKeysDownBeforeFocus;
// Set by a FocusIn and used up by the KeymapNotify right after it. Other server events in between
// clear it, because the server also sends a KeymapNotify after the pointer enters a window, and
// that one must not replace the set of held keys.
bool gFocusJustCame = false;
// A press of such a key was dropped: the text SDL makes of it follows.
bool gDroppingTextOfKey = false;

// When SDL read an event from the connection (its stamp), on our clock.
std::uint32_t ReadTime(std::uint32_t sdlTimestamp)
{
    // Cut to 32 bits like SDL's stamp, so that the unsigned difference stays right when the ticks
    // wrap. With ticks 5000, a stamp of 4980 and a local clock of 90000, the event was read at
    // 89980.
    const auto ticks = static_cast<std::uint32_t>(SDL_GetTicks64());
    return MonotonicMilliseconds() - (ticks - sdlTimestamp);
}

// When an event that SDL read at `read` happened: the server's stamp that
// SDL read with it (`same`: the SDL event is the one made of it), else when
// SDL read it.
std::uint32_t PairedTime(ServerInputEvent& server, bool same, std::uint32_t read)
{
    // The record is used up even when it does not match, so that a later SDL event cannot take a
    // stale stamp; it gets its read time instead.
    const bool paired = server.pending && same;
    server.pending = false;
    return paired ? InputClock().ToLocal(server.serverTime, read, server.origin) : read;
}

std::uint32_t ButtonEventTime(ServerInputEvent& server, const SDL_MouseButtonEvent& event)
{
    // X and SDL both number the left, middle and right buttons 1, 2 and 3, so the numbers compare
    // directly. A press that SDL makes of a touch has no button event of the server's behind it
    // and gets its read time.
    return PairedTime(server, server.button == event.button && event.which != SDL_TOUCH_MOUSEID,
                      ReadTime(event.timestamp));
}

// Other buttons, such as the side ones, give 0, and HandleEvent passes over them without taking
// the focus or calling the listener.
std::int32_t ButtonBit(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        return kButtonLeft;
    case SDL_BUTTON_MIDDLE:
        return kButtonMiddle;
    case SDL_BUTTON_RIGHT:
        return kButtonRight;
    default:
        return 0;
    }
}

// SDL's mouse events carry no modifier state, so this is the state when the event is handled, not
// when it happened.
std::uint32_t MouseModifiers() { return GenericModifiers(ModifiersFromSdl(SDL_GetModState())); }

// Rectangles kept apart in the update region before they are merged.
constexpr std::size_t kMaxUpdateRects = 16;

} // namespace

// Returns null with the reason in error on failure. The listener may be null: the window then
// drops input and paints nothing. A listener that is given must stay valid as long as the window
// can call it.
std::unique_ptr<NativeWindow> NativeWindow::Create(const WindowCreateParams& params, WindowListener* listener,
                                                   std::string& error)
{
    if (!VideoSystem::IsStarted()) {
        error = "video is not started";
        return nullptr;
    }
    // The window stays hidden until Show, and PaintNow skips it until then.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (params.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (params.openGL) {
        // The attributes count for windows made from now on: set each time.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        // SDL takes these sizes as minimums: 0 asks for no alpha, depth or stencil bits, but the
        // driver may still give some.
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        flags |= SDL_WINDOW_OPENGL;
    }
    // The sentinel is tested for each axis by itself, so a window can be centred across and placed
    // by number down.
    const int x = params.client.x == WindowCreateParams::kCentred ? static_cast<int>(SDL_WINDOWPOS_CENTERED)
                                                                  : params.client.x;
    const int y = params.client.y == WindowCreateParams::kCentred ? static_cast<int>(SDL_WINDOWPOS_CENTERED)
                                                                  : params.client.y;
    SDL_Window* window = SDL_CreateWindow(params.title.c_str(), x, y, std::max(params.client.width, 1),
                                          std::max(params.client.height, 1), flags);
    if (window == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<NativeWindow> native(new NativeWindow());
    native->mWindow = window;
    native->mId = SDL_GetWindowID(window);
    native->mListener = listener;
    native->mOwner = params.owner;
    native->mOpenGL = params.openGL;
    // This ties the windows together for the window manager; it does not change mEnabled, which is
    // what HandleEvent goes by when it refuses input.
    if (params.owner != nullptr)
        SDL_SetWindowModalFor(window, params.owner->mWindow);
    // Gives mNormalFrame a value before any move or resize event has come.
    native->TrackNormalRect();
    // Registered last, so that a failed creation leaves no entry in the list.
    Windows().push_back(native.get());
    return native;
}

// Clearing the shared flag first tells a PaintNow or HandleEvent still running further up the
// stack that its window is gone, so that it touches no member after its listener call.
NativeWindow::~NativeWindow()
{
    *mAlive = false;
    auto& windows = Windows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    // Owned windows stay open but lose their pointer to this one, which would otherwise dangle.
    for (NativeWindow* other : windows)
        if (other->mOwner == this)
            other->mOwner = nullptr;
    // The capture belongs to SDL as a whole and not to the window, so it has to be given back
    // here.
    if (mCaptured)
        SDL_CaptureMouse(SDL_FALSE);
    if (mWindow != nullptr)
        SDL_DestroyWindow(mWindow);
}

// Makes a 1 x 1 window, never shown here, that can carry an OpenGL context. Being out of the list,
// it is not found by FromSdlId or GetAll; the destructor's search for it then simply finds
// nothing.
std::unique_ptr<NativeWindow> NativeWindow::CreateHiddenGL(std::string& error)
{
    WindowCreateParams params;
    params.client = {0, 0, 1, 1};
    params.openGL = true;
    std::unique_ptr<NativeWindow> window = Create(params, nullptr, error);
    if (window) {
        // Not one of the windows the event loop paints or shows.
        auto& windows = Windows();
        windows.erase(std::remove(windows.begin(), windows.end(), window.get()), windows.end());
    }
    return window;
}

// The caller owns the context and gives it back through DeleteGLContext. On failure the result is
// null and mGLError holds the reason.
void* NativeWindow::CreateGLContext()
{
    if (!mOpenGL) {
        mGLError = "the window was not made for OpenGL";
        return nullptr;
    }
    // Set again because the attributes are global to SDL, and another window may have changed them
    // since this one was made.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GLContext context = SDL_GL_CreateContext(mWindow);
    if (context == nullptr)
        mGLError = SDL_GetError();
    return context;
}

void NativeWindow::DeleteGLContext(void* context)
{
    if (context != nullptr)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

bool NativeWindow::MakeGLCurrent(void* context)
{
    // SDL takes a null context as a request to release the current one, so null is refused here as
    // an error; ReleaseGLCurrent is the way to release.
    if (!mOpenGL || context == nullptr) {
        mGLError = mOpenGL ? "no context" : "the window was not made for OpenGL";
        return false;
    }
    if (SDL_GL_MakeCurrent(mWindow, static_cast<SDL_GLContext>(context)) != 0) {
        mGLError = SDL_GetError();
        return false;
    }
    return true;
}

void NativeWindow::ReleaseGLCurrent() { SDL_GL_MakeCurrent(mWindow, nullptr); }

// Asks for what the current context really got, not what Create requested. A context must be
// current; where SDL cannot answer, the result is false.
bool NativeWindow::IsGLDoubleBuffered() const
{
    int doubleBuffered = 0;
    return SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffered) == 0 && doubleBuffered != 0;
}

// Needs a current context too, as the extension list is the context's.
bool NativeWindow::HasGLExtension(const char* name) const { return SDL_GL_ExtensionSupported(name) == SDL_TRUE; }

void* NativeWindow::GetGLProcAddress(const char* name) const { return SDL_GL_GetProcAddress(name); }

// Gives null for the id of a window already destroyed, whose events may still be in SDL's queue,
// so callers must test the result.
NativeWindow* NativeWindow::FromSdlId(std::uint32_t id)
{
    for (NativeWindow* window : Windows())
        if (window->mId == id)
            return window;
    return nullptr;
}

// This is the live list, not a copy: creating or destroying a window changes it and invalidates
// iterators, so a loop that calls listeners should go over a copy.
const std::vector<NativeWindow*>& NativeWindow::GetAll() { return Windows(); }

// Under X11 this is the server's window id; with another video driver it is the address of the SDL
// window, which means something in this process only.
std::uintptr_t NativeWindow::GetHandle() const
{
    SDL_SysWMinfo info;
    // SDL reads the version to learn the layout of the structure, and the query fails if it is not
    // filled in.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(mWindow, &info) && info.subsystem == SDL_SYSWM_X11)
        return static_cast<std::uintptr_t>(info.info.x11.window);
    return reinterpret_cast<std::uintptr_t>(mWindow);
}

// The view need not end in a zero, which SDL's C string must, hence the copy.
void NativeWindow::SetTitle(std::string_view utf8) { SDL_SetWindowTitle(mWindow, std::string(utf8).c_str()); }

std::string NativeWindow::GetTitle() const { return SDL_GetWindowTitle(mWindow); }

ScreenRect NativeWindow::GetClientRect() const
{
    ScreenRect rect;
    SDL_GetWindowPosition(mWindow, &rect.x, &rect.y);
    SDL_GetWindowSize(mWindow, &rect.width, &rect.height);
    return rect;
}

void NativeWindow::GetBorders(std::int32_t& left, std::int32_t& top, std::int32_t& right, std::int32_t& bottom) const
{
    left = top = right = bottom = 0;
    // SDL's order is top, left, bottom, right, unlike this method's. Where SDL cannot tell the
    // borders they count as 0, and the frame equals the client area.
    if (SDL_GetWindowBordersSize(mWindow, &top, &left, &bottom, &right) != 0)
        left = top = right = bottom = 0;
}

// A client area of {100, 120, 800, 600} with borders of 4 at the left, right and bottom and 30 at
// the top gives {96, 90, 808, 634}.
ScreenRect NativeWindow::GetFrameRect() const
{
    ScreenRect client = GetClientRect();
    std::int32_t left, top, right, bottom;
    GetBorders(left, top, right, bottom);
    return {client.x - left, client.y - top, client.width + left + right, client.height + top + bottom};
}

void NativeWindow::SetClientRect(const ScreenRect& rect)
{
    SDL_SetWindowPosition(mWindow, rect.x, rect.y);
    SDL_SetWindowSize(mWindow, std::max(rect.width, 1), std::max(rect.height, 1));
    // Changes the normal frame only if the window is neither minimized nor maximized. Move and
    // size events track it again when the window manager settles on another place.
    TrackNormalRect();
}

// A limit of zero or less means none for that side. With only one maximum given, the other side
// gets 16384: 800 and 0 become 800 x 16384.
void NativeWindow::SetSizeLimits(std::int32_t minWidth, std::int32_t minHeight, std::int32_t maxWidth,
                                 std::int32_t maxHeight)
{
    SDL_SetWindowMinimumSize(mWindow, std::max(minWidth, 1), std::max(minHeight, 1));
    // SDL takes 0 x 0 as "no maximum".
    if (maxWidth > 0 || maxHeight > 0)
        SDL_SetWindowMaximumSize(mWindow, maxWidth > 0 ? maxWidth : 16384, maxHeight > 0 ? maxHeight : 16384);
    else
        SDL_SetWindowMaximumSize(mWindow, 0, 0);
}

bool NativeWindow::IsResizable() const { return (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_RESIZABLE) != 0; }

void NativeWindow::Show()
{
    SDL_ShowWindow(mWindow);
    // Nothing was painted while the window was hidden, so all of it is marked; the painting itself
    // waits for PaintNow.
    InvalidateAll();
}

void NativeWindow::Hide() { SDL_HideWindow(mWindow); }

bool NativeWindow::IsVisible() const { return (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_SHOWN) != 0; }

void NativeWindow::Minimize() { SDL_MinimizeWindow(mWindow); }
void NativeWindow::Maximize() { SDL_MaximizeWindow(mWindow); }
void NativeWindow::Restore() { SDL_RestoreWindow(mWindow); }

ShowState NativeWindow::GetShowState() const
{
    // A window can carry both flags when it was minimized from the maximized state; it then counts
    // as minimized, hence the order of the tests.
    const Uint32 flags = SDL_GetWindowFlags(mWindow);
    if (flags & SDL_WINDOW_MINIMIZED)
        return ShowState::Minimized;
    if (flags & SDL_WINDOW_MAXIMIZED)
        return ShowState::Maximized;
    return ShowState::Normal;
}

void NativeWindow::Activate()
{
    // Restored first, because a minimized window cannot usefully be raised or take the keyboard.
    if (GetShowState() == ShowState::Minimized)
        Restore();
    Raise();
    Focus();
}

void NativeWindow::Raise() { SDL_RaiseWindow(mWindow); }

void NativeWindow::Focus()
{
    // The X server answers a focus request for an unmapped window with an error, so a hidden
    // window is passed over.
    if (IsVisible())
        SDL_SetWindowInputFocus(mWindow);
}

bool NativeWindow::HasInputFocus() const { return SDL_GetKeyboardFocus() == mWindow; }

void NativeWindow::SetTopMost(bool topMost) { SDL_SetWindowAlwaysOnTop(mWindow, topMost ? SDL_TRUE : SDL_FALSE); }

// The cursor is applied at once only while the pointer is over this window; otherwise the enter
// event applies it. The previous one is returned so that a caller can put it back.
CursorId NativeWindow::SetCursor(CursorId cursor)
{
    const CursorId previous = mCursor;
    mCursor = cursor;
    if (SDL_GetMouseFocus() == mWindow)
        Cursors::Apply(cursor);
    return previous;
}

void NativeWindow::SetIcon(const std::uint32_t* argb, std::int32_t width, std::int32_t height)
{
    if (argb == nullptr || width <= 0 || height <= 0)
        return;
    // The surface borrows the caller's pixels, whose rows must follow each other without padding
    // (width * 4 bytes). SDL makes its own copy for the icon, so both the surface and the pixels
    // may go afterwards.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(argb), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr)
        return;
    SDL_SetWindowIcon(mWindow, surface);
    SDL_FreeSurface(surface);
}

// Calls do not nest: two with true are undone by one with false. Losing the focus also ends the
// capture.
void NativeWindow::CaptureMouse(bool capture)
{
    if (capture == mCaptured)
        return;
    mCaptured = capture;
    SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

// SDL gives a negative number when it cannot tell the display; the first display is then taken.
int NativeWindow::GetDisplayIndex() const { return std::max(SDL_GetWindowDisplayIndex(mWindow), 0); }

// Takes client coordinates and clips them to the client area. The rectangles kept may overlap in
// part, so a listener can be asked to paint the same pixels twice in one round.
void NativeWindow::Invalidate(const ScreenRect& rect)
{
    ScreenRect client = GetClientRect();
    const ScreenRect clipped = Intersect(rect, {0, 0, client.width, client.height});
    if (clipped.width <= 0 || clipped.height <= 0)
        return;
    for (const ScreenRect& kept : mUpdate)
        if (Covers(kept, clipped))
            return;
    // The new rectangle makes those inside it redundant, which keeps the list short.
    mUpdate.erase(std::remove_if(mUpdate.begin(), mUpdate.end(),
                                 [&](const ScreenRect& kept) { return Covers(clipped, kept); }),
                  mUpdate.end());
    mUpdate.push_back(clipped);
    // The seventeenth rectangle folds the list into one bounding box: more is painted than was
    // asked for, but the list stays bounded.
    if (mUpdate.size() > kMaxUpdateRects) {
        ScreenRect all = mUpdate.front();
        for (const ScreenRect& kept : mUpdate)
            all = Union(all, kept);
        mUpdate.assign(1, all);
    }
}

void NativeWindow::InvalidateAll()
{
    const ScreenRect client = GetClientRect();
    mUpdate.assign(1, {0, 0, client.width, client.height});
}

// mPainting keeps a listener that runs an event loop inside OnPaint from starting a second paint
// of the same window.
void NativeWindow::PaintNow()
{
    if (mPainting || mUpdate.empty() || !IsVisible() || mListener == nullptr)
        return;
    mPainting = true;
    // The region is emptied before the listener is called, so that whatever it invalidates while
    // painting is kept for the next round.
    std::vector<ScreenRect> rects;
    rects.swap(mUpdate);
    mCopied.clear();
    // This copy keeps the flag alive even if OnPaint destroys the window; after that, not even
    // mPainting may be touched.
    const std::shared_ptr<bool> alive = mAlive;
    mListener->OnPaint(rects);
    if (!*alive)
        return;
    Present();
    mPainting = false;
}

// Shows the present contents again without asking the listener to paint. An OpenGL window has no
// surface to show and goes through mGLRepresent, if one is set.
void NativeWindow::Represent()
{
    if (!IsVisible())
        return;
    if (mOpenGL) {
        if (mGLRepresent)
            mGLRepresent();
        return;
    }
    SDL_UpdateWindowSurface(mWindow);
}

// Position and size count for both surfaces: the pixel at (x, y) of the source lands at (x, y) of
// the window. The source is thus a picture of the whole client area, not of the part to copy.
void NativeWindow::CopyFrom(const Surface& source, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height)
{
    // A window for OpenGL never takes a window surface: that would replace
    // what its contexts draw.
    if (mOpenGL)
        return;
    SDL_Surface* target = SDL_GetWindowSurface(mWindow);
    if (target == nullptr)
        return;
    // A new window surface (the first, or after a resize) is written whole.
    if (target->pixels != mPrefaulted) {
        // The address of the pixels serves as the mark of a surface already seen. The byte count
        // is pitch times height, so padding at the row ends is included.
        mPrefaulted = target->pixels;
        PrefaultForWriting(target->pixels, static_cast<std::size_t>(std::max(target->pitch, 0)) *
                                               static_cast<std::size_t>(std::max(target->h, 0)));
    }
    // Clipping to the source as well matters after the window has grown, when the source may still
    // have the old size.
    const ScreenRect area =
        Intersect(Intersect({x, y, width, height}, {0, 0, target->w, target->h}), {0, 0, source.Width(), source.Height()});
    if (area.width <= 0 || area.height <= 0)
        return;
    // Source pixels take 4 bytes: with a stride of 3200, the area at (10, 20) starts at byte 20 *
    // 3200 + 10 * 4 = 64040. The target uses its own pitch and pixel size.
    const auto* from = reinterpret_cast<const std::uint8_t*>(source.Pixels()) + area.y * source.Stride() + area.x * 4;
    auto* to = static_cast<std::uint8_t*>(target->pixels) + area.y * target->pitch +
               area.x * target->format->BytesPerPixel;
    SDL_LockSurface(target);
    // The window is opaque: premultiplied pixels are shown as they are. A
    // target of the same layout without alpha takes the rows as they are.
    const Uint32 format = target->format->format == SDL_PIXELFORMAT_RGB888 ? SDL_PIXELFORMAT_RGB888
                                                                           : SDL_PIXELFORMAT_ARGB8888;
    SDL_ConvertPixels(area.width, area.height, format, from, static_cast<int>(source.Stride()),
                      target->format->format, to, target->pitch);
    SDL_UnlockSurface(target);
    // Nothing is on the screen yet: Present shows the areas gathered here.
    mCopied.push_back(area);
}

void NativeWindow::Present()
{
    // Without a copied area there is nothing new to show, and an OpenGL window's contents do not
    // go through this surface.
    if (mOpenGL || mCopied.empty())
        return;
    std::vector<SDL_Rect> rects;
    rects.reserve(mCopied.size());
    for (const ScreenRect& r : mCopied)
        rects.push_back({r.x, r.y, r.width, r.height});
    SDL_UpdateWindowSurfaceRects(mWindow, rects.data(), static_cast<int>(rects.size()));
    mCopied.clear();
}

// While the window is minimized or maximized the last normal frame is kept, so the place to return
// to stays known.
void NativeWindow::TrackNormalRect()
{
    if (GetShowState() == ShowState::Normal)
        mNormalFrame = GetFrameRect();
}

// True means that the event is to be dropped. HandleEvent asks this before anything else, so the
// set of held keys stays right for a disabled window too.
bool NativeWindow::IsKeyDownBeforeFocus(const SDL_Event& event)
{
    // The exchange drops one text event for a dropped press; the next one goes through.
    if (event.type == SDL_TEXTINPUT)
        return std::exchange(gDroppingTextOfKey, false);
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP)
        return false;
    // A key held since before the focus came is not reported, nor its
    // repeats (SDL takes its first one for a press), nor its release, also
    // while input is dropped, so that its release is seen. SDL's own events
    // (modifiers it learnt were down) have no server event and are kept.
    const bool pressed = event.type == SDL_KEYDOWN;
    ServerInputEvent& server = pressed ? gServerKeyPress : gServerKeyRelease;
    // The size is tested first because bitset::test throws for a position out of range.
    const bool held = server.pending && server.keycode < gKeysDownBeforeFocus.size() &&
                      gKeysDownBeforeFocus.test(server.keycode);
    // Written for each key event, so that a dropped press that made no text, such as Shift, cannot
    // swallow the text of a later key.
    gDroppingTextOfKey = held && pressed;
    if (!held)
        return false;
    server.pending = false;
    // From its release on, the key is an ordinary one and its next press is reported.
    if (!pressed)
        gKeysDownBeforeFocus.reset(server.keycode);
    return true;
}

// These are the events held back from a disabled window. Window events are not among them, so such
// a window still repaints, resizes and follows the focus.
bool NativeWindow::IsInputEvent(const SDL_Event& event) const
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
        return true;
    default:
        return false;
    }
}

// The result is true when dropInput held back a close request or a fresh press, and false for
// everything else, including input refused only because the window is disabled.
bool NativeWindow::HandleEvent(const SDL_Event& event, bool dropInput)
{
    // Where one event calls the listener more than once, the window may be
    // gone after a call.
    const std::shared_ptr<bool> alive = mAlive;
    if (IsKeyDownBeforeFocus(event))
        return false;
    if (IsInputEvent(event) && (dropInput || !mEnabled || mListener == nullptr)) {
        // SDL hands the memory of a drop to whoever takes the event, so it must be freed on this
        // path too.
        if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT)
            SDL_free(event.drop.file);
        // Forgets paths gathered before input was refused, so that they do not turn up in a later
        // drop.
        if (event.type == SDL_DROPCOMPLETE)
            mDropped.clear();
        const bool pressed = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_KEYDOWN;
        if ((dropInput || !mEnabled) && mListener != nullptr && pressed)
            mListener->OnInputRefused();
        // Repeats of a held key do not count as fresh presses, though the listener hears of them.
        // No member is read here, as OnInputRefused may have destroyed the window.
        return dropInput && pressed && !(event.type == SDL_KEYDOWN && event.key.repeat != 0);
    }
    // Applies to dropInput alone: a window that is merely disabled still gets its close request.
    if (dropInput && event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
        if (mListener)
            mListener->OnInputRefused();
        return true;
    }
    // Input events get this far only with a listener set, so their cases do not test for one;
    // window events can come without it, and theirs do.
    switch (event.type) {
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
            InvalidateAll();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            mActive = true;
            if (mListener)
                mListener->OnFocusGained();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // The state is changed and the capture ended before the listener is told, so that it
            // finds both settled.
            mActive = false;
            CaptureMouse(false);
            if (mListener)
                mListener->OnFocusLost();
            break;
        case SDL_WINDOWEVENT_ENTER:
            Cursors::Apply(mCursor);
            break;
        case SDL_WINDOWEVENT_LEAVE:
            // Leaving is a window event to SDL and so passes the input test above; the same
            // conditions are repeated here.
            if (mListener && mEnabled && !dropInput)
                mListener->OnMouseLeave();
            break;
        case SDL_WINDOWEVENT_MOVED:
            TrackNormalRect();
            if (mListener)
                mListener->OnMoved();
            break;
        // SDL sends this for sizes set by the program as well as by the user. data1 and data2 are
        // the new width and height.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            TrackNormalRect();
            InvalidateAll();
            if (mListener)
                mListener->OnResized(event.window.data1, event.window.data2);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (mListener)
                mListener->OnShowStateChanged(ShowState::Minimized);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (mListener)
                mListener->OnShowStateChanged(ShowState::Maximized);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            TrackNormalRect();
            InvalidateAll();
            if (mListener)
                mListener->OnShowStateChanged(ShowState::Normal);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            if (mListener)
                mListener->OnCloseRequested();
            break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            // Refreshed first, so that the listener can work with the new values.
            VideoSystem::RefreshDpi();
            if (mListener)
                mListener->OnDisplayChanged();
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN: {
        const std::int32_t bit = ButtonBit(event.button.button);
        if (bit == 0)
            break;
        if (!HasInputFocus())
            Focus();
        // The press makes the window the active one, so it is dispatched
        // even before the focus event arrives.
        mActive = true;
        // SDL keeps counting quick clicks, so even counts are double clicks: 1 is a press, 2 a
        // double click, 3 a press again and 4 another double click.
        const MouseAction action =
            event.button.clicks >= 2 && event.button.clicks % 2 == 0 ? MouseAction::DoubleClick : MouseAction::Press;
        mListener->OnMouseButton(action, bit, event.button.x, event.button.y, MouseModifiers(),
                                 ButtonEventTime(gServerPress, event.button));
        break;
    }
    case SDL_MOUSEBUTTONUP: {
        const std::int32_t bit = ButtonBit(event.button.button);
        if (bit != 0)
            mListener->OnMouseButton(MouseAction::Release, bit, event.button.x, event.button.y, MouseModifiers(),
                                     ButtonEventTime(gServerRelease, event.button));
        break;
    }
    case SDL_MOUSEMOTION:
        mListener->OnMouseMove(event.motion.x, event.motion.y, MouseModifiers());
        break;
    case SDL_MOUSEWHEEL: {
        const float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        // A notch counts 120, and finer wheels give parts of it: 1.0 becomes 120 and 0.25 becomes
        // 30. What rounds to 0 is not reported. A flipped direction is turned back by the sign.
        const auto vertical = static_cast<std::int32_t>(std::lround(event.wheel.preciseY * 120.0f * sign));
        const auto horizontal = static_cast<std::int32_t>(std::lround(event.wheel.preciseX * 120.0f * sign));
        const std::uint32_t modifiers = MouseModifiers();
        if (vertical != 0)
            mListener->OnMouseWheel(vertical, false, event.wheel.mouseX, event.wheel.mouseY, modifiers);
        // The first call may have destroyed the window, hence the test before the second.
        if (horizontal != 0 && *alive)
            mListener->OnMouseWheel(horizontal, true, event.wheel.mouseX, event.wheel.mouseY, modifiers);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool pressed = event.type == SDL_KEYDOWN;
        ServerInputEvent& server = pressed ? gServerKeyPress : gServerKeyRelease;
        const std::uint32_t modifiers = ModifiersFromSdl(event.key.keysym.mod);
        // SDL's key symbol for a keypad key is the same with Num Lock on or off, so its state is
        // passed along.
        const std::int32_t key = VirtualKeyFromSdl(event.key.keysym.sym, event.key.keysym.scancode,
                                                   (event.key.keysym.mod & KMOD_NUM) != 0);
        // Taken before the listener is called, since a listener that runs an event loop would
        // change the record. Presses SDL made up itself find nothing pending and get their read
        // time.
        const std::uint32_t time = PairedTime(server, true, ReadTime(event.key.timestamp));
        mListener->OnKey(key, pressed, event.key.repeat != 0, modifiers, time);
        if (pressed && *alive) {
            // SDL sends no text event for control characters, so they are reported from the key
            // press, repeats included. With the Super key held there are none.
            const char16_t character = ControlCharacterForKey(key, modifiers);
            if (character != 0 && (modifiers & kModSuper) == 0)
                mListener->OnCharacter(character, GenericModifiers(modifiers));
        }
        break;
    }
    case SDL_TEXTINPUT: {
        const std::uint32_t modifiers = ModifiersFromSdl(SDL_GetModState());
        // Keys pressed together with Super are meant as commands, not as text.
        if (modifiers & kModSuper)
            break;
        // The listener gets UTF-16 units, so a character beyond U+FFFF takes two calls: U+1F600
        // comes as D83D and then DE00. The window may go between them.
        for (char16_t unit : Utf8ToUtf16(event.text.text)) {
            if (!*alive)
                break;
            mListener->OnCharacter(unit, GenericModifiers(modifiers));
        }
        break;
    }
    // A drop comes as a begin event, an event for each file and a complete event; the paths are
    // gathered so that the listener gets them in one call.
    case SDL_DROPBEGIN:
        mDropped.clear();
        break;
    case SDL_DROPFILE:
        if (event.drop.file != nullptr) {
            mDropped.emplace_back(event.drop.file);
            SDL_free(event.drop.file);
        }
        break;
    case SDL_DROPTEXT:
        // Dropped text is not reported, but its memory is still ours to free.
        SDL_free(event.drop.file);
        break;
    case SDL_DROPCOMPLETE: {
        std::vector<std::string> paths;
        // Moved to a local list before the call, so that the listener's paths stay valid even if
        // it destroys the window or another drop begins.
        paths.swap(mDropped);
        if (paths.empty())
            break;
        int x = 0, y = 0;
        int gx = 0, gy = 0;
        // The place is that of the pointer now, taken from the screen to the client area: a
        // pointer at (500, 400) over a client area at (300, 250) gives (200, 150).
        SDL_GetGlobalMouseState(&gx, &gy);
        const ScreenRect client = GetClientRect();
        x = gx - client.x;
        y = gy - client.y;
        mListener->OnFilesDropped(paths, x, y);
        break;
    }
    default:
        break;
    }
    return false;
}

// Touches no member, as its records serve all windows. SDL delivers these events only once
// SDL_SYSWMEVENT has been enabled, since it is off by default.
void NativeWindow::HandleSystemEvent(const SDL_Event& event)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    // SDL makes its events of one of the server's before it reads the next.
    for (ServerInputEvent* record : {&gServerPress, &gServerRelease, &gServerKeyPress, &gServerKeyRelease})
        record->pending = false;
    // NotifyPointer marks a focus that merely follows the pointer's position, not one given to the
    // window. A FocusIn carries no time stamp, so there is nothing for the clock.
    if (x.type == FocusIn && x.xfocus.detail != NotifyPointer) {
        gFocusJustCame = true;
        return;
    }
    if (x.type == KeymapNotify) {
        if (std::exchange(gFocusJustCame, false)) {
            // Old entries are dropped first: those keys may have been released while another
            // window had the focus, and their release was then not seen here. Key code 36, for
            // instance, is bit 4 of byte 4.
            gKeysDownBeforeFocus.reset();
            // Bytes 1 to 31 hold the key codes 8 to 255, eight a byte.
            for (unsigned int code = 8; code < gKeysDownBeforeFocus.size(); ++code)
                if ((static_cast<unsigned char>(x.xkeymap.key_vector[code / 8]) >> (code % 8)) & 1)
                    gKeysDownBeforeFocus.set(code);
        }
        return;
    }
    gFocusJustCame = false;
    Time stamp = 0;
    // Picks the stamp by the kind of event, as each has its own structure. Kinds not listed leave
    // the clock and the records alone.
    switch (x.type) {
    case ButtonPress:
    case ButtonRelease:
        stamp = x.xbutton.time;
        break;
    case MotionNotify:
        stamp = x.xmotion.time;
        break;
    case KeyPress:
    case KeyRelease:
        stamp = x.xkey.time;
        break;
    case EnterNotify:
    case LeaveNotify:
        stamp = x.xcrossing.time;
        break;
    case PropertyNotify:
        stamp = x.xproperty.time;
        break;
    default:
        return;
    }
    // The server's clock is 32 bits wide. Another client's event (XSendEvent)
    // carries a stamp of that client's choosing.
    const auto serverTime = static_cast<std::uint32_t>(stamp);
    const EventOrigin origin = x.xany.send_event ? EventOrigin::OtherClient : EventOrigin::Server;
    // Motion, crossing and property events are observed too, which gives the clock more samples
    // than buttons and keys alone would.
    InputClock().Observe(serverTime, ReadTime(event.syswm.timestamp), origin);
    // Only buttons and keys are recorded for pairing. The field that does not apply, button or key
    // code, is set to 0.
    switch (x.type) {
    case ButtonPress:
        gServerPress = {true, x.xbutton.button, 0, serverTime, origin};
        break;
    case ButtonRelease:
        gServerRelease = {true, x.xbutton.button, 0, serverTime, origin};
        break;
    case KeyPress:
        gServerKeyPress = {true, 0, x.xkey.keycode, serverTime, origin};
        break;
    case KeyRelease:
        gServerKeyRelease = {true, 0, x.xkey.keycode, serverTime, origin};
        break;
    default:
        break;
    }
#else
    (void)event;
#endif
}

} // namespace Platform
