#pragma once

// Whether the X server that DISPLAY names has a key down, over a connection
// of each call's own, so any thread may ask. It brings Xlib's names in, which
// clash with the framework's in a test program that holds both.

#include <X11/Xlib.h>

namespace TestSupport {

// Whether the server has the key of that name (an X keysym name) down.
inline bool IsKeyDown(const char* name)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name));
    XCloseDisplay(display);
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

} // namespace TestSupport
