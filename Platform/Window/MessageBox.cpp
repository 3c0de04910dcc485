#include "Platform/Window/MessageBox.h"

#include "Platform/Graphics/SystemFont.h"
#include "Platform/System/ForkedCopyScope.h"
#include "Platform/System/WaitedChildren.h"
#include "Platform/Window/NativeWindow.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace Platform {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Breaks one line of text (no line breaks in it) into lines of at most
// limit code points.
void WrapLine(std::string_view line, std::size_t limit, std::vector<std::string>& lines)
{
    // Where each code point starts; a byte that is not UTF-8 counts as one.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < line.size(); ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    const std::size_t count = starts.size();
    starts.push_back(line.size());
    const auto at = [&](std::size_t point) { return line[starts[point]]; };
    std::size_t first = 0;
    const std::size_t before = lines.size();
    while (count - first > limit) {
        // The line ends before its last blank within the limit that has
        // something ahead of it on the line, or after its last '/'.
        std::size_t end = first;
        std::size_t next = first;
        bool seenText = false;
        for (std::size_t point = first; point <= first + limit; ++point) {
            const char c = at(point);
            if (IsBlank(c) && seenText) {
                end = point;
                next = point;
            } else if (c == '/' && point < first + limit) {
                end = point + 1;
                next = point + 1;
            }
            seenText = seenText || !IsBlank(c);
        }
        if (end == first) {
            end = first + limit;
            next = end;
        }
        std::size_t last = end;
        while (last > first && IsBlank(at(last - 1)))
            --last;
        if (last > first)
            lines.emplace_back(line.substr(starts[first], starts[last] - starts[first]));
        first = next;
        while (first < count && IsBlank(at(first)))
            ++first;
    }
    // Blanks left after the last break make no line of their own.
    if (first < count || lines.size() == before)
        lines.emplace_back(line.substr(starts[first]));
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        if (&line != &lines.front())
            text += '\n';
        text += line;
    }
    return text;
}

} // namespace

MessageBox::Layout MessageBox::GetLayout(std::uint32_t style)
{
    Layout layout;
    switch (style & 0xF) {
    case kOkCancel:
        layout.buttons = {{kIdOk, "OK"}, {kIdCancel, "Cancel"}};
        layout.escapeResult = kIdCancel;
        break;
    case kAbortRetryIgnore:
        layout.buttons = {{kIdAbort, "Abort"}, {kIdRetry, "Retry"}, {kIdIgnore, "Ignore"}};
        layout.escapeResult = kIdAbort;
        break;
    case kYesNoCancel:
        layout.buttons = {{kIdYes, "Yes"}, {kIdNo, "No"}, {kIdCancel, "Cancel"}};
        layout.escapeResult = kIdCancel;
        break;
    case kYesNo:
        layout.buttons = {{kIdYes, "Yes"}, {kIdNo, "No"}};
        layout.escapeResult = kIdNo;
        break;
    case kRetryCancel:
        layout.buttons = {{kIdRetry, "Retry"}, {kIdCancel, "Cancel"}};
        layout.escapeResult = kIdCancel;
        break;
    case kCancelTryContinue:
        layout.buttons = {{kIdCancel, "Cancel"}, {kIdTryAgain, "Try Again"}, {kIdContinue, "Continue"}};
        layout.escapeResult = kIdCancel;
        break;
    default:
        layout.buttons = {{kIdOk, "OK"}};
        layout.escapeResult = kIdOk;
        break;
    }
    const size_t wanted = (style >> 8) & 0xF;
    layout.defaultButton = wanted < layout.buttons.size() ? wanted : 0;
    return layout;
}

std::vector<std::string> MessageBox::WrapLines(std::string_view text, std::size_t limit)
{
    std::vector<std::string> lines;
    if (limit == 0)
        limit = 1;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("\r\n", start);
        WrapLine(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start), limit,
                 lines);
        if (end == std::string_view::npos)
            break;
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

bool MessageBox::HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

int MessageBox::Show(std::string_view text, std::string_view caption, std::uint32_t style, const NativeWindow* owner)
{
    const Layout layout = GetLayout(style);
    // Once the program stops, no box waits for an answer: one that was
    // shown is ended (its copy of the process is one of the WaitedChildren)
    // and counts as closed, as does one that was to come.
    if (HasDisplay() && WaitedChildren::IsEnding())
        return layout.escapeResult;
    // SDL's X11 box sets the locale, which the font family's lookup reads:
    // it waits for the lookup, but not for one that fontconfig holds.
    if (HasDisplay() && FinishSystemSansFamilyLookup(std::chrono::seconds(2))) {
        std::vector<SDL_MessageBoxButtonData> buttons;
        for (size_t i = 0; i < layout.buttons.size(); ++i) {
            Uint32 flags = 0;
            if (i == layout.defaultButton)
                flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            if (layout.buttons[i].result == layout.escapeResult)
                flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            buttons.push_back({flags, layout.buttons[i].result, layout.buttons[i].text});
        }
        Uint32 flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
        switch (style & 0xF0) {
        case kIconError:
            flags |= SDL_MESSAGEBOX_ERROR;
            break;
        case kIconWarning:
            flags |= SDL_MESSAGEBOX_WARNING;
            break;
        case kIconQuestion:
        case kIconInformation:
            flags |= SDL_MESSAGEBOX_INFORMATION;
            break;
        default:
            break;
        }
        const std::string title(caption);
        const std::string message = JoinLines(WrapLines(text));
        SDL_Window* parent = owner != nullptr ? owner->GetSdlWindow() : nullptr;
        const SDL_MessageBoxData data{flags,          parent,         title.c_str(), message.c_str(),
                                      static_cast<int>(buttons.size()), buttons.data(), nullptr};
        int chosen = -1;
        // SDL shows the box in a forked copy of the process and waits for it.
        const int shown = [&] {
            const ForkedCopyScope copy;
            return SDL_ShowMessageBox(&data, &chosen);
        }();
        if (shown == 0)
            return chosen < 0 ? layout.escapeResult : chosen;
        if (WaitedChildren::IsEnding())
            return layout.escapeResult;
    }
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
    return layout.buttons[layout.defaultButton].result;
}

} // namespace Platform
