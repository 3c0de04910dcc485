#pragma once

#include <unordered_set>
#include <vector>

namespace KW {

// The sub-control lists on the path of one walk through a descriptor tree.
// Descriptions come from files and editors and may be cyclic or very deep:
// a walk enters a list only when it is not on its path already and the path
// is shorter than kMaxDepth. The first such refusal in the process is
// logged. Lists are shared by every instance of a skin, so a list the walk
// has already been through is not entered again either: the walk visits
// each list once.
class DescriptorPath {
public:
    static constexpr int kMaxDepth = 256;

    // False (nothing entered) when the list may not be entered.
    bool Enter(const void* list);
    void Leave();

    // Whether the list is on the path now.
    bool Contains(const void* list) const;
    // Whether the walk has been through the list and left it.
    bool WasVisited(const void* list) const { return mVisited.count(list) != 0; }

private:
    std::vector<const void*> mLists;
    std::unordered_set<const void*> mVisited;
};

} // namespace KW
