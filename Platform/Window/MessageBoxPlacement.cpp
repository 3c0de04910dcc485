#include "Platform/Window/MessageBoxPlacement.h"

#include "Platform/Window/NativeWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <string>

namespace Platform {

namespace {

// SDL's box: its font (any medium upright face of 12 points, as the X
// server has one), and its least sizes.
constexpr const char* kBoxFont = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*";
constexpr std::int32_t kLeastBoxWidth = 200;
constexpr std::int32_t kLeastBoxHeight = 100;
constexpr std::int32_t kLeastButtonWidth = 64;

// A connection of its own for the measuring, closed with the font set.
class BoxFont {
public:
    BoxFont() : mDisplay(XOpenDisplay(nullptr))
    {
        if (mDisplay == nullptr)
            return;
        char** missing = nullptr;
        int missingCount = 0;
        char* drawnForMissing = nullptr;
        mFontSet = XCreateFontSet(mDisplay, kBoxFont, &missing, &missingCount, &drawnForMissing);
        if (missing != nullptr)
            XFreeStringList(missing);
    }
    ~BoxFont()
    {
        if (mFontSet != nullptr)
            XFreeFontSet(mDisplay, mFontSet);
        if (mDisplay != nullptr)
            XCloseDisplay(mDisplay);
    }
    BoxFont(const BoxFont&) = delete;
    BoxFont& operator=(const BoxFont&) = delete;

    Display* GetDisplay() const { return mDisplay; }
    bool IsOpen() const { return mFontSet != nullptr; }
    MessageBoxPlacement::Extent Measure(std::string_view text) const
    {
        XRectangle ink{};
        XRectangle logical{};
        Xutf8TextExtents(mFontSet, text.data(), static_cast<int>(text.size()), &ink, &logical);
        return {logical.width, logical.height};
    }

private:
    Display* mDisplay = nullptr;
    XFontSet mFontSet = nullptr;
};

// The owner's window may go at any moment: an error about it fails the
// request instead of ending the program.
int gXErrors = 0;
int CountXError(Display*, XErrorEvent*)
{
    ++gXErrors;
    return 0;
}

// The lines of a text as the box takes them: apart at line feeds, none
// after a last one, and none at all in an empty text.
std::vector<std::string_view> BoxLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t feed = text.find('\n');
        lines.push_back(text.substr(0, feed));
        if (feed == std::string_view::npos)
            break;
        text.remove_prefix(feed + 1);
    }
    return lines;
}

} // namespace

MessageBoxPlacement::Extent MessageBoxPlacement::BoxSize(const std::vector<Extent>& lines,
                                                        const std::vector<Extent>& buttons)
{
    Extent box{kLeastBoxWidth, kLeastBoxHeight};
    std::int32_t buttonsTop = 0;
    if (!lines.empty()) {
        // Lines are the font's height and two pixels apart; the text starts
        // one line in and two down, and the buttons' band half a line after
        // its last line.
        std::int32_t pitch = 0;
        std::int32_t widest = 0;
        for (const Extent& line : lines) {
            pitch = std::max(pitch, line.height);
            widest = std::max(widest, line.width);
        }
        pitch += 2;
        buttonsTop = 3 * pitch + static_cast<std::int32_t>(lines.size() - 1) * pitch;
        box.width = std::max(box.width, 2 * pitch + widest);
        box.height = std::max(box.height, buttonsTop);
    }
    if (!buttons.empty()) {
        // Buttons of one width, the widest text's and a text height, a text
        // height apart and from the sides, two text heights high, in a band
        // of twice their height.
        std::int32_t textHeight = 0;
        std::int32_t widest = kLeastButtonWidth;
        for (const Extent& button : buttons) {
            textHeight = std::max(textHeight, button.height);
            widest = std::max(widest, button.width);
        }
        if (lines.empty())
            buttonsTop = textHeight;
        const std::int32_t count = static_cast<std::int32_t>(buttons.size());
        const std::int32_t row = count * (widest + textHeight) + (count - 1) * textHeight;
        box.width = std::max(box.width, row + 2 * textHeight);
        box.height = std::max(box.height, buttonsTop + 4 * textHeight);
    }
    return box;
}

ScreenRect MessageBoxPlacement::OverOwner(const ScreenRect& owner, Extent box)
{
    return {owner.x + (owner.width - box.width) / 2, owner.y + (owner.height - box.height) / 3, box.width,
            box.height};
}

bool MessageBoxPlacement::OnOneScreen(const ScreenRect& box, const std::vector<ScreenRect>& screens)
{
    return std::any_of(screens.begin(), screens.end(), [&box](const ScreenRect& screen) {
        return box.x >= screen.x && box.y >= screen.y && box.x + box.width <= screen.x + screen.width &&
               box.y + box.height <= screen.y + screen.height;
    });
}

SDL_Window* MessageBoxPlacement::ParentFor(const NativeWindow* owner, std::string_view text,
                                           const std::vector<std::string_view>& buttons)
{
    if (owner == nullptr)
        return nullptr;
    SDL_Window* window = owner->GetSdlWindow();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return window;
    const BoxFont font;
    if (!font.IsOpen())
        return window;
    std::vector<Extent> lineExtents;
    for (std::string_view line : BoxLines(text))
        lineExtents.push_back(font.Measure(line));
    std::vector<Extent> buttonExtents;
    for (std::string_view button : buttons)
        buttonExtents.push_back(font.Measure(button));
    const Extent size = BoxSize(lineExtents, buttonExtents);

    // SDL takes the owner's corner in its parent (the frame a window
    // manager put round it, else the screen) and carries the box from the
    // owner's own coordinates to the screen's.
    Display* display = font.GetDisplay();
    const ::Window ownerWindow = info.info.x11.window;
    gXErrors = 0;
    const XErrorHandler previous = XSetErrorHandler(CountXError);
    XWindowAttributes attributes{};
    int x = 0;
    int y = 0;
    ::Window child = 0;
    bool placed = XGetWindowAttributes(display, ownerWindow, &attributes) != 0;
    if (placed) {
        const ScreenRect box = OverOwner({attributes.x, attributes.y, attributes.width, attributes.height}, size);
        placed = XTranslateCoordinates(display, ownerWindow, attributes.root, box.x, box.y, &x, &y, &child) != 0;
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!placed || gXErrors != 0)
        return window;

    std::vector<ScreenRect> screens;
    for (int i = 0; i < VideoSystem::GetDisplayCount(); ++i)
        screens.push_back(VideoSystem::GetDisplayBounds(i));
    if (screens.empty())
        screens.push_back({0, 0, WidthOfScreen(attributes.screen), HeightOfScreen(attributes.screen)});
    return OnOneScreen({x, y, size.width, size.height}, screens) ? window : nullptr;
}

} // namespace Platform
