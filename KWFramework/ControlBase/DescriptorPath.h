#pragma once

#include <vector>

namespace KW {

// The sub-control lists on the path of one walk through a descriptor tree.
// Descriptions come from files and editors and may be cyclic or very deep:
// a walk enters a list only when it is not on its path already and the path
// is shorter than kMaxDepth. The first refusal in the process is logged.
class DescriptorPath {
public:
    static constexpr int kMaxDepth = 256;

    // False (nothing entered) when the list may not be entered.
    bool Enter(const void* list);
    void Leave() { mLists.pop_back(); }

    // Whether the list is on the path now.
    bool Contains(const void* list) const;

private:
    std::vector<const void*> mLists;
};

} // namespace KW
