#include "Platform/Graphics/SystemFont.h"

#include <fontconfig/fontconfig.h>

#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace Platform {

namespace {

std::string ResolveSansFamily()
{
    // A configuration of our own, destroyed afterwards: the library's
    // default one keeps allocations that it never gives back.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return std::string();
    std::string family;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (pattern != nullptr) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        if (match != nullptr) {
            FcChar8* name = nullptr;
            if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name != nullptr)
                family = reinterpret_cast<const char*>(name);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return family;
}

std::string ResolvedOrSans()
{
    try {
        std::string resolved = ResolveSansFamily();
        return resolved.empty() ? std::string("Sans") : resolved;
    } catch (const std::bad_alloc&) {
        return "Sans";
    }
}

// The family, once known. The thread that looks it up is detached and
// this state is never destroyed: fontconfig may hold the thread for good
// (a FIFO or a dead mount where its configuration is read), and the process
// must still be able to end.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool started = false;
    bool known = false;
    std::string family;

    void Finish(std::string resolved)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        family = std::move(resolved);
        known = true;
        done.notify_all();
    }
};

Lookup& TheLookup()
{
    static Lookup* lookup = new Lookup();
    return *lookup;
}

} // namespace

void StartSystemSansFamilyLookup()
{
    Lookup& lookup = TheLookup();
    const std::lock_guard<std::mutex> lock(lookup.mutex);
    if (lookup.started)
        return;
    try {
        std::thread([&lookup] { lookup.Finish(ResolvedOrSans()); }).detach();
        lookup.started = true;
    } catch (const std::system_error&) {
        // Looked up where it is first needed instead.
    }
}

bool FinishSystemSansFamilyLookup()
{
    return FinishSystemSansFamilyLookup(kSystemSansFamilyLookupLimit);
}

bool FinishSystemSansFamilyLookup(std::chrono::milliseconds limit)
{
    Lookup& lookup = TheLookup();
    std::unique_lock<std::mutex> lock(lookup.mutex);
    return lookup.done.wait_for(lock, limit, [&lookup] { return !lookup.started || lookup.known; });
}

std::string SystemSansFamilyOnceLookedUp()
{
    {
        Lookup& lookup = TheLookup();
        const std::lock_guard<std::mutex> lock(lookup.mutex);
        if (!lookup.started)
            return "Sans";
    }
    return SystemSansFamily();
}

std::string SystemSansFamily()
{
    Lookup& lookup = TheLookup();
    std::unique_lock<std::mutex> lock(lookup.mutex);
    if (!lookup.started) {
        // Resolved here; any other caller meanwhile waits for it.
        lookup.started = true;
        lock.unlock();
        lookup.Finish(ResolvedOrSans());
        lock.lock();
    }
    if (!lookup.done.wait_for(lock, kSystemSansFamilyLookupLimit, [&lookup] { return lookup.known; }))
        return "Sans";
    return lookup.family;
}

std::string HeldSystemSansFamilyLookupReason()
{
    return "fontconfig has not finished reading its files within " +
           std::to_string(kSystemSansFamilyLookupLimit.count() / 1000) +
           " s: one of its configuration files (fonts.conf, or one that it includes) or font folders does not answer";
}

} // namespace Platform
