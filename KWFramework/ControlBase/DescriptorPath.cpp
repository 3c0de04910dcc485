/*
 * Keeps the state of one depth-first walk: a successful Enter opens a list, and its matching Leave
 * closes the innermost open one and marks it finished. Calls must nest, and a refused Enter must
 * not be followed by Leave, which would close the caller's own list.
 */
#include "KWFramework/ControlBase/DescriptorPath.h"

#include "KWFramework/System/DebugLog.h"

#include <algorithm>
#include <atomic>
#include <ostream>

namespace KW {

namespace {

std::atomic<bool> gRefusalLogged{false};

void LogRefusal(const char* reason)
{
    // exchange returns the old value, so one thread logs even in a race. Both reasons share the
    // flag: a logged cycle silences a later depth refusal.
    if (gRefusalLogged.exchange(true))
        return;
    DebugLog::GetInstance().GetNarrowStream()
        << "Descriptor tree walk stopped: " << reason << " (reported once)" << std::endl;
}

} // namespace

bool DescriptorPath::Contains(const void* list) const
{
    return std::find(mLists.begin(), mLists.end(), list) != mLists.end();
}

void DescriptorPath::Leave()
{
    // The list is recorded before pop_back removes it; the path must not be empty here.
    mVisited.insert(mLists.back());
    mLists.pop_back();
}

bool DescriptorPath::Enter(const void* list)
{
    // Tested first, so a shared list that is already finished is skipped without using up the one
    // log message.
    if (WasVisited(list))
        return false;
    if (Contains(list)) {
        LogRefusal("a sub-control list contains itself");
        return false;
    }
    // With 256 lists open, the 257th is refused.
    if (static_cast<int>(mLists.size()) >= kMaxDepth) {
        LogRefusal("the tree is deeper than 256 levels");
        return false;
    }
    mLists.push_back(list);
    return true;
}

} // namespace KW
