#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

class TextFont;

// The first frame's first-run work, done on a thread of its own while the
// GUI thread starts video and builds its window: the desktop's sans-serif
// family with the fonts' shared font map, the caller's own tasks (decoding
// images), then the fonts a skin names, made ahead.
//
// Fontconfig and pango read the environment and the locale, and video's
// start changes the locale (SDL sets it while it opens the X input method).
// So the thread reads them only where nothing changes them: it is started
// after VideoSystem::PrepareProcess; video does not start before the thread
// has resolved the family and set up the font map (WaitForFamily); the
// skin's fonts wait for ReleaseFonts, which the GUI thread calls once video
// has started.
// Until the thread has ended, every text call of the GUI thread
// (TextFont::Create, the font lists) first waits for it, so that the font
// map never has two users.
//
// Every operation is for the GUI thread. No thread is killed: Finish joins
// it, at the latest when the process ends.
class StartupWarmup {
public:
    struct Font {
        std::string family;
        double points = 0;
        std::int32_t style = 0;
    };

    // Starts the thread; does nothing when it was started before. The tasks
    // run after the family; they must read neither the environment nor the
    // locale, and nothing they throw leaves them.
    static void Start(std::vector<std::function<void()>> tasks);
    // Returns once the thread has resolved the family and set up the font
    // map (at once when there is no thread): from then on it reads neither
    // the environment nor the locale until ReleaseFonts. VideoSystem::Start
    // calls it first.
    static void WaitForFamily();
    // Video has started: the thread goes on to these fonts.
    // Only the first call counts.
    static void ReleaseFonts(std::vector<Font> fonts);
    // Waits for the thread's end and joins it; fonts not yet released are
    // not made (each is made where it is first asked for). Later calls, and
    // calls on the thread itself, return at once.
    static void Finish();
    // The font made ahead for exactly these values, taken once; null when
    // none was made. Waits for the thread first.
    static std::unique_ptr<TextFont> TakeFont(std::string_view family, double points, std::int32_t style);
    // Whether the caller is the warm-up thread.
    static bool IsWarmupThread();
};

} // namespace Platform
