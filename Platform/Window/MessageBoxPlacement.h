#pragma once

#include "Platform/Window/VideoSystem.h"

#include <cstdint>
#include <string_view>
#include <vector>

struct SDL_Window;

namespace Platform {

class NativeWindow;

// Where SDL's X11 message box comes up. SDL sizes the box to its text and
// buttons in its own X font and centres it on its owner (a third of the way
// down), moving nothing onto the screen; without an owner it centres the
// box on the first screen. SDL tells neither, so the box's size and place
// are worked out here the way SDL works them out, and a box that would
// cross an edge of the screen over its owner is shown without one.
// GUI thread only.
class MessageBoxPlacement {
public:
    struct Extent {
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool operator==(const Extent&) const = default;
    };

    // The size of a box from the extents, in its font, of its text's lines
    // and of its buttons' texts.
    static Extent BoxSize(const std::vector<Extent>& lines, const std::vector<Extent>& buttons);
    // The box's rectangle over an owner whose corner and size its parent
    // window gives as owner, in the owner's own coordinates.
    static ScreenRect OverOwner(const ScreenRect& owner, Extent box);
    // Whether the rectangle lies wholly on one of the screens.
    static bool OnOneScreen(const ScreenRect& box, const std::vector<ScreenRect>& screens);

    // The window to show a box of that text (its lines apart at line feeds)
    // and those buttons over: the owner's, unless the box would cross an
    // edge of the screen there; then none. The owner's window as it is
    // where the box's place cannot be worked out (another video driver than
    // X11, no font).
    static SDL_Window* ParentFor(const NativeWindow* owner, std::string_view text,
                                 const std::vector<std::string_view>& buttons);
};

} // namespace Platform
