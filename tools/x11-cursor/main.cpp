// x11-cursor: prints the cursor that the X server named by DISPLAY shows
// now, as "<width>x<height> <hot x>,<hot y> <checksum of its pixels>", so
// that a test can tell two cursors apart. Exit 0, or 2 without a display
// or without the XFIXES extension.

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdint>
#include <cstdio>

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("x11-cursor: no display\n", stderr);
        return 2;
    }
    int eventBase = 0;
    int errorBase = 0;
    XFixesCursorImage* image =
        XFixesQueryExtension(display, &eventBase, &errorBase) ? XFixesGetCursorImage(display) : nullptr;
    if (image == nullptr) {
        std::fputs("x11-cursor: the cursor cannot be read\n", stderr);
        XCloseDisplay(display);
        return 2;
    }
    // FNV-1a over the ARGB pixels (held in longs by Xlib).
    std::uint64_t sum = 1469598103934665603ull;
    for (int i = 0; i < image->width * image->height; ++i) {
        sum ^= static_cast<std::uint32_t>(image->pixels[i]);
        sum *= 1099511628211ull;
    }
    std::printf("%ux%u %u,%u %016llx\n", image->width, image->height, image->xhot, image->yhot,
                static_cast<unsigned long long>(sum));
    XFree(image);
    XCloseDisplay(display);
    return 0;
}
