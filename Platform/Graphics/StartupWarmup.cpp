#include "Platform/Graphics/StartupWarmup.h"

#include "Platform/Graphics/SystemFont.h"
#include "Platform/Graphics/TextFont.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace Platform {
namespace {

thread_local bool tOnWarmupThread = false;

struct MadeFont {
    StartupWarmup::Font request;
    std::unique_ptr<TextFont> font;
};

// The thread and what it hands over. The fonts it makes belong to it until
// it has been joined; only then does the GUI thread read them.
struct WarmupState {
    std::mutex mutex;
    std::condition_variable changed;
    bool familyResolved = false;
    bool fontsReleased = false;
    std::thread thread;
    bool started = false;
    std::vector<StartupWarmup::Font> requested;
    std::vector<std::function<void()>> tasks;
    std::vector<MadeFont> made;

    ~WarmupState() { Join(); }

    void Release(std::vector<StartupWarmup::Font> fonts)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (fontsReleased)
                return;
            fontsReleased = true;
            requested = std::move(fonts);
        }
        changed.notify_all();
    }

    void WaitForFamily()
    {
        if (!thread.joinable())
            return;
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return familyResolved; });
    }

    void Join()
    {
        if (!thread.joinable())
            return;
        Release({});
        thread.join();
    }

    void Run()
    {
        tOnWarmupThread = true;
        try {
            // The font map's set-up reads the configuration again; it is
            // done before video starts too, by making the application's
            // default font (the family at 9 points), so that only the skin's
            // fonts are left for later.
            const std::string family = SystemSansFamily();
            PrepareTextFonts();
            made.push_back({{family, 9.0, 0}, TextFont::Create(family, 9.0, 0)});
        } catch (...) {
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            familyResolved = true;
        }
        changed.notify_all();
        for (std::function<void()>& task : tasks) {
            try {
                task();
            } catch (...) {
            }
        }
        tasks.clear();
        std::vector<StartupWarmup::Font> fonts;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return fontsReleased; });
            fonts = std::move(requested);
        }
        if (fonts.empty())
            return;
        try {
            PrepareTextFonts();
            for (const StartupWarmup::Font& font : fonts)
                made.push_back({font, TextFont::Create(font.family, font.points, font.style)});
        } catch (...) {
            // A font not made here is made when it is first asked for.
        }
    }
};

WarmupState& State()
{
    static WarmupState state;
    return state;
}

} // namespace

void StartupWarmup::Start(std::vector<std::function<void()>> tasks)
{
    WarmupState& state = State();
    if (state.started)
        return;
    state.started = true;
    state.tasks = std::move(tasks);
    try {
        state.thread = std::thread([&state] { state.Run(); });
    } catch (...) {
        // Without a thread every piece is made where it is first needed.
        state.tasks.clear();
    }
}

void StartupWarmup::ReleaseFonts(std::vector<Font> fonts) { State().Release(std::move(fonts)); }

void StartupWarmup::WaitForFamily()
{
    if (!IsWarmupThread())
        State().WaitForFamily();
}

void StartupWarmup::Finish()
{
    if (IsWarmupThread())
        return;
    State().Join();
}

std::unique_ptr<TextFont> StartupWarmup::TakeFont(std::string_view family, double points, std::int32_t style)
{
    Finish();
    if (IsWarmupThread())
        return nullptr;
    std::vector<MadeFont>& made = State().made;
    for (auto it = made.begin(); it != made.end(); ++it) {
        if (it->request.family == family && it->request.points == points && it->request.style == style) {
            std::unique_ptr<TextFont> font = std::move(it->font);
            made.erase(it);
            return font;
        }
    }
    return nullptr;
}

bool StartupWarmup::IsWarmupThread() { return tOnWarmupThread; }

} // namespace Platform
