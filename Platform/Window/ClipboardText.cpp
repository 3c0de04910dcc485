#include "Platform/Window/ClipboardText.h"

#include "Platform/Window/VideoSystem.h"

#include <SDL.h>

namespace Platform {

namespace {

struct MemoryClipboard {
    bool on = false;
    std::optional<std::string> text;
};

MemoryClipboard& Memory()
{
    static MemoryClipboard memory;
    return memory;
}

} // namespace

void ClipboardText::UseMemoryForTesting(bool on)
{
    Memory().on = on;
    Memory().text.reset();
}

bool ClipboardText::Set(std::string_view utf8)
{
    if (Memory().on) {
        Memory().text = std::string(utf8);
        return true;
    }
    if (!VideoSystem::IsStarted())
        return false;
    if (SDL_SetClipboardText(std::string(utf8).c_str()) != 0)
        return false;
    // Sends the change of owner to the server at once, so that a program
    // asking right after finds this one.
    SDL_PumpEvents();
    return true;
}

std::optional<std::string> ClipboardText::Get()
{
    if (Memory().on)
        return Memory().text;
    if (!VideoSystem::IsStarted() || !SDL_HasClipboardText())
        return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (text == nullptr)
        return std::nullopt;
    std::string result(text);
    SDL_free(text);
    return result;
}

} // namespace Platform
