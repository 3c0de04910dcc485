#include "KWFramework/System/ProcessGlobals.h"

#include "KWFramework/System/Thread.h"

#include <algorithm>
#include <cstdint>

namespace KW {

namespace {

// How long the exit pass waits for threads that finish on their own.
constexpr std::uint32_t kOwnFinishersWaitMs = 5000;

} // namespace

// Runs the exit pass. It is made with the registry, before any object that
// the registry holds, so its destructor runs after the static destructors of
// everything made later.
class ProcessGlobals::ExitPass {
public:
    explicit ExitPass(ProcessGlobals& globals) : mGlobals(globals) {}
    ~ExitPass()
    {
        // A thread that finishes on its own may still be using the objects
        // about to go; its routine returns soon, so the wait is short.
        Thread::WaitForThreadsFinishingOnTheirOwn(kOwnFinishersWaitMs);
        mGlobals.DestroyAll();
        std::lock_guard lock(mGlobals.mLock);
        mGlobals.mExited = true;
    }

private:
    ProcessGlobals& mGlobals;
};

ProcessGlobals& ProcessGlobals::GetInstance()
{
    // Never destroyed, so that objects made during or after the exit pass
    // can still use it.
    static ProcessGlobals* const instance = new ProcessGlobals();
    static const ExitPass exitPass(*instance);
    return *instance;
}

void ProcessGlobals::Register(int order, void* object, void* holder, Destroyer destroyer)
{
    std::lock_guard lock(mLock);
    if (mExited)
        return;
    mEntries.push_back(Entry{order, mNextSequence++, object, holder, destroyer});
}

void ProcessGlobals::SortForDestruction()
{
    std::stable_sort(mEntries.begin(), mEntries.end(), [](const Entry& a, const Entry& b) {
        if (a.order != b.order)
            return a.order > b.order;
        return a.sequence > b.sequence;
    });
}

void ProcessGlobals::DestroyAll()
{
    std::lock_guard lock(mLock);
    // One object at a time: destroying one may make or use another, which is
    // then destroyed in its own turn.
    for (;;) {
        if (mEntries.empty())
            return;
        SortForDestruction();
        const Entry entry = mEntries.front();
        mEntries.erase(mEntries.begin());
        entry.destroyer(entry.object, entry.holder);
    }
}

std::vector<int> ProcessGlobals::GetDestructionOrder()
{
    std::lock_guard lock(mLock);
    SortForDestruction();
    std::vector<int> orders;
    orders.reserve(mEntries.size());
    for (const Entry& entry : mEntries)
        orders.push_back(entry.order);
    return orders;
}

} // namespace KW
