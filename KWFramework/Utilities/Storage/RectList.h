#pragma once

#include "KWFramework/Utilities/Storage/RectNodePool.h"
#include "KWFramework/Utilities/Storage/RectT.h"

#include <cstdint>

namespace KW {

// A list of disjoint integer rectangles: a dirty region. Controls add the
// areas that need repainting; painting subtracts, intersects and normalises
// them. Empty rectangles (left >= right or top >= bottom) are never held.
// Nodes come from the process-wide RectNodePool. A list has no lock: its
// owner guards a list shared between threads.
class RectList {
public:
    using Node = RectNode;

    struct Rect {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;

        bool IsEmpty() const { return left >= right || top >= bottom; }
        bool operator==(const Rect&) const = default;
    };

    RectList() = default;
    // A copy holds the same rectangles in reverse order.
    RectList(const RectList& other);
    RectList& operator=(const RectList& other);
    RectList(RectList&& other) noexcept;
    RectList& operator=(RectList&& other) noexcept;
    ~RectList();

    // Cuts the rectangle out of the list, then puts it whole at the front.
    void Add(const Rect& rect);
    // Cuts the rectangle out of every node; the cut-out parts go to the
    // front of removed, or back to the pool when removed is null.
    void Subtract(const Rect& rect, RectList* removed = nullptr);
    void SubtractList(const RectList& other, RectList* removed = nullptr);
    // Keeps only the parts inside the other list's rectangles.
    void IntersectWith(const RectList& other);
    void Offset(std::int32_t dx, std::int32_t dy);
    // The smallest rectangle around all nodes; false and all 0 when empty.
    bool GetBounds(Rect& bounds) const;
    std::uint32_t GetCount() const;
    bool IsEmpty() const { return mFirst == nullptr; }
    void Clear();
    // Puts a copy of each of the other list's rectangles at the front, one
    // after another, without cutting: callers Clear first.
    void CopyFrom(const RectList& other);
    // Whether the rectangle, moved by the offset and clamped to 0 to
    // 2147483647, overlaps any node.
    bool Intersects(const RectT<double>& rect, double dx, double dy) const;
    // Sorts the nodes into horizontal bands and merges neighbours.
    void Normalize();

    const Node* GetFirst() const { return mFirst; }

private:
    static Node* NewNode(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void PushFront(Node* node);
    void SortByTop();
    void CutIntoBands();
    void MergeWithinBands();
    void MergeBandsVertically();

    Node* mFirst = nullptr;
};

} // namespace KW
