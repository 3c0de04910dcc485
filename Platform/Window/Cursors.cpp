/*
 * Creates SDL cursors, hands them out as CursorId values that are the SDL pointers cast to
 * integers, and owns them until FreeAll. System cursors are made on first request and then shared,
 * while each image gets a cursor of its own. The id 0 stands for the default cursor, which Apply
 * asks SDL for, so a failed creation still gives an id that can be applied.
 */
#include "Platform/Window/Cursors.h"

#include <SDL.h>

#include <map>
#include <vector>

namespace Platform {

namespace {

std::map<SystemCursor, SDL_Cursor*>& SystemCursors()
{
    static std::map<SystemCursor, SDL_Cursor*> cursors;
    return cursors;
}

std::vector<SDL_Cursor*>& ImageCursors()
{
    static std::vector<SDL_Cursor*> cursors;
    return cursors;
}

SDL_SystemCursor ToSdl(SystemCursor kind)
{
    switch (kind) {
    case SystemCursor::IBeam:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case SystemCursor::Wait:
        return SDL_SYSTEM_CURSOR_WAIT;
    case SystemCursor::Cross:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case SystemCursor::SizeAll:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    case SystemCursor::SizeNWSE:
        return SDL_SYSTEM_CURSOR_SIZENWSE;
    case SystemCursor::SizeNESW:
        return SDL_SYSTEM_CURSOR_SIZENESW;
    case SystemCursor::SizeWE:
        return SDL_SYSTEM_CURSOR_SIZEWE;
    case SystemCursor::SizeNS:
        return SDL_SYSTEM_CURSOR_SIZENS;
    case SystemCursor::No:
        return SDL_SYSTEM_CURSOR_NO;
    case SystemCursor::Hand:
        return SDL_SYSTEM_CURSOR_HAND;
    case SystemCursor::WaitArrow:
        return SDL_SYSTEM_CURSOR_WAITARROW;
    case SystemCursor::Arrow:
        break;
    }
    return SDL_SYSTEM_CURSOR_ARROW;
}

} // namespace

CursorId Cursors::GetSystem(SystemCursor kind)
{
    if (kind == SystemCursor::Arrow)
        return 0;
    auto& cursors = SystemCursors();
    auto found = cursors.find(kind);
    if (found == cursors.end()) {
        SDL_Cursor* cursor = SDL_CreateSystemCursor(ToSdl(kind));
        // A failure is not stored, so the next request tries again.
        if (cursor == nullptr)
            return 0;
        found = cursors.emplace(kind, cursor).first;
    }
    return reinterpret_cast<CursorId>(found->second);
}

CursorId Cursors::FromImage(const std::uint32_t* argb, int width, int height, int hotX, int hotY)
{
    if (argb == nullptr || width <= 0 || height <= 0)
        return 0;
    // The surface uses the caller's pixels without copying them. Rows must follow each other
    // without padding: a width of 32 gives a pitch of 128 bytes.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(argb), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr)
        return 0;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    // The cursor keeps its own copy of the image, so neither the surface nor argb is needed any
    // longer.
    SDL_FreeSurface(surface);
    if (cursor == nullptr)
        return 0;
    ImageCursors().push_back(cursor);
    return reinterpret_cast<CursorId>(cursor);
}

void Cursors::Apply(CursorId cursor)
{
    SDL_Cursor* shown = cursor != 0 ? reinterpret_cast<SDL_Cursor*>(cursor) : SDL_GetDefaultCursor();
    if (shown != nullptr && SDL_GetCursor() != shown)
        SDL_SetCursor(shown);
}

// Ids handed out before this call dangle afterwards and must not reach Apply again. Clearing both
// containers lets a later GetSystem create its cursors anew and makes a second call harmless.
void Cursors::FreeAll()
{
    for (auto& [kind, cursor] : SystemCursors())
        SDL_FreeCursor(cursor);
    SystemCursors().clear();
    for (SDL_Cursor* cursor : ImageCursors())
        SDL_FreeCursor(cursor);
    ImageCursors().clear();
}

} // namespace Platform
