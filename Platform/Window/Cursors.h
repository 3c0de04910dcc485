#pragma once

#include <cstdint>

namespace Platform {

// A cursor shown over a window: 0 is the arrow; every other value is a
// cursor made here, kept until the video system stops. GUI thread only.
using CursorId = std::intptr_t;

enum class SystemCursor { Arrow, IBeam, Wait, Cross, SizeAll, SizeNWSE, SizeNESW, SizeWE, SizeNS, No, Hand, WaitArrow };

class Cursors {
public:
    static CursorId GetSystem(SystemCursor kind);
    // A cursor from a 32-bit ARGB image (not premultiplied) with its hot spot;
    // 0 when it cannot be made.
    static CursorId FromImage(const std::uint32_t* argb, int width, int height, int hotX, int hotY);
    // Shows the cursor now (the window under the pointer asks for it).
    static void Apply(CursorId cursor);
    // Frees every cursor; called when video stops.
    static void FreeAll();
};

} // namespace Platform
