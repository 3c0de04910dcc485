#include "Platform/Window/MessageBox.h"

#include "Platform/Graphics/SystemFont.h"
#include "Platform/Window/NativeWindow.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace Platform {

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
        const std::string message(text);
        SDL_Window* parent = owner != nullptr ? owner->GetSdlWindow() : nullptr;
        const SDL_MessageBoxData data{flags,          parent,         title.c_str(), message.c_str(),
                                      static_cast<int>(buttons.size()), buttons.data(), nullptr};
        int chosen = -1;
        if (SDL_ShowMessageBox(&data, &chosen) == 0)
            return chosen < 0 ? layout.escapeResult : chosen;
    }
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
    return layout.buttons[layout.defaultButton].result;
}

} // namespace Platform
