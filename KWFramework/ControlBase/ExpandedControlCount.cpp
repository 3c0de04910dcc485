/*
 * Measures how many controls a descriptor list would expand to, and words the refusal when that is
 * too many. The count is a depth-first walk on an explicit stack that remembers the total of each
 * finished list, so a list shared many times is walked once but added every time. The description
 * reruns that count for one top-level control after another to find the one that crosses the
 * limit.
 */
#include "KWFramework/ControlBase/ExpandedControlCount.h"

#include "KWFramework/ControlBase/LControlDescriptor.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace KW {

namespace {

// Returns a borrowed pointer that is good while the skin keeps its list, or null when the
// descriptor, its skin or the list is missing.
const RCPtrArray<LControlDescriptor>* SubControlsOf(const RCPtr<LControlDescriptor>& descriptor)
{
    if (!descriptor || !descriptor->GetSkin() || !descriptor->GetSkin()->GetSubControls())
        return nullptr;
    return descriptor->GetSkin()->GetSubControls().Get();
}

} // namespace

std::uint64_t CountExpandedControls(const RCPtrArray<LControlDescriptor>& list, std::uint64_t limit)
{
    // One past the limit stands for every larger count and for endless ones.
    const std::uint64_t over = limit + 1;
    // Without recursion: a description may nest as deep as its readers let it.
    struct Frame {
        const RCPtrArray<LControlDescriptor>* list;
        std::uint32_t next;
        std::uint64_t count;
    };
    // Finished lists have their total in counted, open ones are in onPath. If two entries share a
    // list of 3 plain controls, the first walks it (1 + 3) and the second adds the stored 3 (1 +
    // 3), giving 8.
    std::unordered_map<const RCPtrArray<LControlDescriptor>*, std::uint64_t> counted;
    std::unordered_set<const RCPtrArray<LControlDescriptor>*> onPath;
    std::vector<Frame> stack;
    stack.push_back({&list, 0, 0});
    onPath.insert(&list);
    std::uint64_t result = 0;
    while (!stack.empty()) {
        // This reference dangles once push_back or pop_back changes the stack, so it is not used
        // after either.
        Frame& frame = stack.back();
        if (frame.count >= over) {
            // Nothing on the path can come back under the limit.
            return over;
        }
        if (frame.next < frame.list->GetCount()) {
            // The index moves on before any descent, so the frame resumes at the following entry
            // when the list below is finished.
            const RCPtr<LControlDescriptor>& entry = frame.list->GetAt(frame.next++);
            if (!entry)
                continue;
            // The entry itself counts as one control; those below it are added from counted or
            // when their frame is popped.
            ++frame.count;
            const RCPtrArray<LControlDescriptor>* below = SubControlsOf(entry);
            if (below == nullptr || below->GetCount() == 0)
                continue;
            const auto known = counted.find(below);
            if (known != counted.end()) {
                // A finished list stayed below over, so this sum stays below twice over; the check
                // at the top of the loop then catches an excess.
                frame.count += known->second;
            } else if (onPath.count(below) != 0) {
                // A list that is still open contains itself and has no finite count; this value
                // ends the walk on the next pass.
                frame.count = over;
            } else {
                onPath.insert(below);
                stack.push_back({below, 0, 0});
            }
            continue;
        }
        // Copied because pop_back destroys the frame, while its list and count are still needed.
        const Frame done = frame;
        stack.pop_back();
        onPath.erase(done.list);
        counted.emplace(done.list, done.count);
        if (stack.empty())
            result = done.count;
        else
            stack.back().count += done.count;
    }
    return result < over ? result : over;
}

std::string DescribeControlsPastLimit(const RCPtrArray<LControlDescriptor>& topLevel, const WideString& skinName,
                                      std::uint64_t limit)
{
    // The whole list is counted first, so the search for a culprit runs just for a skin that is
    // refused.
    if (CountExpandedControls(topLevel, limit) <= limit)
        return std::string();
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < topLevel.GetCount(); ++i) {
        const RCPtr<LControlDescriptor>& control = topLevel.GetAt(i);
        if (!control)
            continue;
        total += 1;
        // Each count is capped at limit + 1, enough to push total over. With a limit of 100, a
        // first control with 59 below it brings total to 60, a second with 50 below brings it to
        // 111, and the second is named.
        if (const RCPtrArray<LControlDescriptor>* below = SubControlsOf(control))
            total += CountExpandedControls(*below, limit);
        if (total > limit) {
            return "the skin \"" + std::string(skinName.ToNarrow().GetView()) + "\" with its control \"" +
                   std::string(control->GetInstanceName().ToNarrow().GetView()) + "\" would make more than " +
                   std::to_string(limit) + " controls";
        }
    }
    return "the skin \"" + std::string(skinName.ToNarrow().GetView()) + "\" would make more than " +
           std::to_string(limit) + " controls";
}

} // namespace KW
