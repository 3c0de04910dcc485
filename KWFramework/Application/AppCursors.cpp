/*
 * Turns a cursor name into a handle by comparing it, case and all, with fixed names. The two drop
 * names lead to images drawn in memory and kept after the first request, a short list of names
 * gives 0, and the rest are looked up in a table of desktop cursors with the arrow as the
 * fallback. A call made before the video system has started gives 0 and stores nothing, so the
 * same name can be asked for again later.
 */
#include "KWFramework/Application/AppCursors.h"

#include "Platform/Window/Cursors.h"
#include "Platform/Window/VideoSystem.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace KW {

namespace {

using Platform::SystemCursor;

struct Entry {
    std::u16string_view name;
    SystemCursor cursor;
};

constexpr Entry kSystemCursors[] = {
    {u"UI_CURSOR_ARROW", SystemCursor::Arrow},
    {u"UI_CURSOR_IBEAM", SystemCursor::IBeam},
    {u"UI_CURSOR_WAIT", SystemCursor::Wait},
    {u"UI_CURSOR_CROSS", SystemCursor::Cross},
    {u"UI_CURSOR_UP_ARROW", SystemCursor::Arrow},
    {u"UI_CURSOR_SIZE_ALL", SystemCursor::SizeAll},
    {u"UI_CURSOR_SIZE_NWSE", SystemCursor::SizeNWSE},
    {u"UI_CURSOR_SIZE_NESW", SystemCursor::SizeNESW},
    {u"UI_CURSOR_SIZE_WE", SystemCursor::SizeWE},
    {u"UI_CURSOR_SIZE_NS", SystemCursor::SizeNS},
    {u"UI_CURSOR_NO_DROP", SystemCursor::No},
    {u"UI_CURSOR_HAND", SystemCursor::Hand},
    {u"UI_CURSOR_APP_STARTING", SystemCursor::WaitArrow},
    {u"UI_CURSOR_HELP", SystemCursor::Arrow},
};

// These must stay out of the table above: this list is searched first, so a row there would never
// be reached.
constexpr std::u16string_view kNoCursor[] = {u"UI_CURSOR_SPLIT_V", u"UI_CURSOR_SPLIT_H",  u"UI_CURSOR_ROTATE",
                                             u"UI_CURSOR_MAG",     u"UI_CURSOR_MAG_PLUS", u"UI_CURSOR_MAG_MINUS"};

// A 16 x 16 arrow, black with a white edge, with a small box below it;
// copying adds a plus to the box.
Platform::CursorId DropCursor(bool copy)
{
    // One slot for moving and one for copying, kept for the rest of the process. A slot that is
    // still 0 is drawn again on the next call.
    static Platform::CursorId cursors[2] = {0, 0};
    Platform::CursorId& made = cursors[copy ? 1 : 0];
    if (made != 0)
        return made;
    constexpr int kSize = 20;
    std::vector<std::uint32_t> pixels(kSize * kSize, 0);
    auto put = [&](int x, int y, std::uint32_t argb) {
        if (x >= 0 && y >= 0 && x < kSize && y < kSize)
            pixels[static_cast<std::size_t>(y * kSize + x)] = argb;
    };
    // Row y reaches to x = y / 2 + 1: row 0 covers x 0 to 1, row 4 covers 0 to 3 and row 11 covers
    // 0 to 6. The left edge, the slanted edge and the last row are white.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x <= y / 2 + 1 && x < 7; ++x)
            put(x, y, x == 0 || x == y / 2 + 1 || y == 11 ? 0xFFFFFFFF : 0xFF000000);
    // The box starts at x 7, just right of the arrow's last column, so neither paints over the
    // other.
    for (int y = 11; y < 19; ++y)
        for (int x = 7; x < 17; ++x)
            put(x, y, (y == 11 || y == 18 || x == 7 || x == 16) ? 0xFF000000 : 0xFFFFFFFF);
    if (copy)
        for (int k = 12; k < 18; ++k) {
            put(k - 1, 14, 0xFF000000);
            put(11, k, 0xFF000000);
        }
    made = Platform::Cursors::FromImage(pixels.data(), kSize, kSize, 0, 0);
    return made;
}

} // namespace

CursorHandle LoadAppCursor(const WideString& name)
{
    if (!Platform::VideoSystem::IsStarted())
        return 0;
    const std::u16string_view text(name.GetText());
    if (text == u"UI_CURSOR_DROP_MOVE")
        return DropCursor(false);
    if (text == u"UI_CURSOR_DROP_COPY")
        return DropCursor(true);
    // Has to come before the fallback at the end, which would answer these names with the arrow.
    for (std::u16string_view none : kNoCursor)
        if (text == none)
            return 0;
    for (const Entry& entry : kSystemCursors)
        if (text == entry.name)
            return Platform::Cursors::GetSystem(entry.cursor);
    return Platform::Cursors::GetSystem(SystemCursor::Arrow);
}

} // namespace KW
