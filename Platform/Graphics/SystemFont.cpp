#include "Platform/Graphics/SystemFont.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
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
    // Set by a stop: no wait waits any more.
    bool waitsEnded = false;
    // When waits give up, once started.
    std::chrono::steady_clock::time_point deadline;
    std::string family;

    void Start()
    {
        started = true;
        deadline = std::chrono::steady_clock::now() + SystemSansFamilyLookupLimit();
    }

    void Finish(std::string resolved)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        family = std::move(resolved);
        known = true;
        done.notify_all();
    }

    // Under the lock: true once the family is known, false when the lookup
    // is held or a stop ended the waits.
    bool WaitUntilKnown(std::unique_lock<std::mutex>& lock)
    {
        return done.wait_until(lock, deadline, [this] { return known || waitsEnded; }) && known;
    }
};

Lookup& TheLookup()
{
    static Lookup* lookup = new Lookup();
    return *lookup;
}

// The most a test may name: the wait stays bounded.
constexpr std::chrono::milliseconds kLongestTestLimit{3600000};

std::chrono::milliseconds ReadLookupLimit()
{
    // In whole milliseconds, from 1 to the longest above.
    const char* given = std::getenv("KW_TEST_FONTCONFIG_LIMIT_MS");
    if (given == nullptr || *given == '\0')
        return kSystemSansFamilyLookupLimit;
    std::int64_t value = 0;
    for (const char* digit = given; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9' || value > kLongestTestLimit.count())
            return kSystemSansFamilyLookupLimit;
        value = value * 10 + (*digit - '0');
    }
    if (value <= 0 || value > kLongestTestLimit.count())
        return kSystemSansFamilyLookupLimit;
    return std::chrono::milliseconds(value);
}

// "2 s", "1 minute", "3 minutes".
std::string DescribeLimit(std::chrono::milliseconds limit)
{
    const std::int64_t seconds = std::max<std::int64_t>(1, limit.count() / 1000);
    if (seconds < 60 || seconds % 60 != 0)
        return std::to_string(seconds) + " s";
    const std::int64_t minutes = seconds / 60;
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

} // namespace

std::chrono::milliseconds SystemSansFamilyLookupLimit()
{
    static const std::chrono::milliseconds limit = ReadLookupLimit();
    return limit;
}

void StartSystemSansFamilyLookup()
{
    Lookup& lookup = TheLookup();
    const std::lock_guard<std::mutex> lock(lookup.mutex);
    if (lookup.started)
        return;
    try {
        lookup.Start();
        std::thread([&lookup] { lookup.Finish(ResolvedOrSans()); }).detach();
    } catch (const std::system_error&) {
        // Looked up where it is first needed instead.
        lookup.started = false;
    }
}

bool FinishSystemSansFamilyLookup()
{
    Lookup& lookup = TheLookup();
    std::unique_lock<std::mutex> lock(lookup.mutex);
    return !lookup.started || lookup.WaitUntilKnown(lock);
}

void EndSystemSansFamilyWaits()
{
    Lookup& lookup = TheLookup();
    const std::lock_guard<std::mutex> lock(lookup.mutex);
    lookup.waitsEnded = true;
    lookup.done.notify_all();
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
        lookup.Start();
        lock.unlock();
        lookup.Finish(ResolvedOrSans());
        lock.lock();
    }
    if (!lookup.WaitUntilKnown(lock))
        return "Sans";
    return lookup.family;
}

std::string HeldSystemSansFamilyLookupReason()
{
    return "fontconfig has not finished reading its files within " + DescribeLimit(SystemSansFamilyLookupLimit()) +
           ": one of its configuration files (fonts.conf, or one that it includes) or font folders does not answer";
}

} // namespace Platform
