/*
 * Keeps a region as a singly linked chain of non-overlapping rectangles whose nodes come from one
 * process-wide pool, so a whole chain can pass from list to list without copying. Adding first
 * cuts the new area out of the nodes already there, and intersecting gathers the parts that a
 * subtraction cuts out, so both rest on Subtract. Normalising runs four passes whose order
 * matters, since each relies on the arrangement the one before leaves. Cutting and merging give
 * nodes back to the pool, so a node pointer read from a list must not be kept across them.
 */
#include "KWFramework/Utilities/Storage/RectList.h"

#include <algorithm>
#include <cfloat>
#include <utility>

namespace KW {

namespace {

// Strict comparisons make right and bottom exclusive: spans 0 to 5 and 5 to 10 touch but do not
// overlap.
bool Overlaps(const RectNode& a, const RectList::Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Moves the value half a unit away from zero and lets the cast cut towards zero, so 2.5 gives 3
// and -2.5 gives -3. The range is checked before the cast, because converting a double outside the
// int range is undefined.
std::int32_t RoundHalfAway(double value)
{
    const double rounded = value < 0.0 ? value - 0.5 : value + 0.5;
    if (rounded >= 2147483647.0) {
        return 2147483647;
    }
    if (rounded <= -2147483648.0) {
        return -2147483647 - 1;
    }
    return static_cast<std::int32_t>(rounded);
}

// The first node after the run of adjacent nodes with node's bottom.
RectNode* RunEnd(RectNode* node)
{
    const std::int32_t bottom = node->bottom;
    RectNode* next = node->next;
    while (next != nullptr && next->bottom == bottom) {
        next = next->next;
    }
    return next;
}

bool IsLastOfRun(const RectNode* node)
{
    return node->next == nullptr || node->next->bottom != node->bottom;
}

} // namespace

RectList::RectList(const RectList& other)
{
    CopyFrom(other);
}

RectList& RectList::operator=(const RectList& other)
{
    if (this != &other) {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

RectList::RectList(RectList&& other) noexcept
    : mFirst(std::exchange(other.mFirst, nullptr))
{
}

RectList& RectList::operator=(RectList&& other) noexcept
{
    if (this != &other) {
        Clear();
        mFirst = std::exchange(other.mFirst, nullptr);
    }
    return *this;
}

RectList::~RectList()
{
    Clear();
}

RectList::Node* RectList::NewNode(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    Node* node = RectNodePool::Get().Take();
    node->left = left;
    node->top = top;
    node->right = right;
    node->bottom = bottom;
    return node;
}

void RectList::PushFront(Node* node)
{
    node->next = mFirst;
    mFirst = node;
}

void RectList::Add(const Rect& rect)
{
    if (rect.IsEmpty()) {
        return;
    }
    // Cutting first keeps the nodes disjoint, as no other node then covers any of the new
    // rectangle.
    Subtract(rect, nullptr);
    PushFront(NewNode(rect.left, rect.top, rect.right, rect.bottom));
}

void RectList::Subtract(const Rect& r, RectList* removed)
{
    if (r.IsEmpty()) {
        return;
    }
    // A list cannot collect its own cut-out parts: pushing them in front would return the area to
    // the region, so they go to the pool instead.
    if (removed == this) {
        removed = nullptr;
    }
    // Pieces gather here in the order they would have been put at the front,
    // and are put in front of the list when the scan is over, so the scan
    // never meets them.
    RectList pieces;
    Node* previous = nullptr;
    Node* n = mFirst;
    while (n != nullptr) {
        Node* next = n->next;
        if (!Overlaps(*n, r)) {
            previous = n;
            n = next;
            continue;
        }
        // Full-width strips above and below come off first, then the sides of what is left, and n
        // shrinks to the shared area. Cutting 2,3,6,7 (left, top, right, bottom) out of 0,0,10,10
        // yields 0,0,10,3, then 0,7,10,10, 0,3,2,7 and 6,3,10,7, and n ends as 2,3,6,7.
        if (n->top < r.top) {
            pieces.PushFront(NewNode(n->left, n->top, n->right, r.top));
            n->top = r.top;
        }
        if (r.bottom < n->bottom) {
            pieces.PushFront(NewNode(n->left, r.bottom, n->right, n->bottom));
            n->bottom = r.bottom;
        }
        if (n->left < r.left) {
            pieces.PushFront(NewNode(n->left, n->top, r.left, n->bottom));
            n->left = r.left;
        }
        if (r.right < n->right) {
            pieces.PushFront(NewNode(r.right, n->top, n->right, n->bottom));
            n->right = r.right;
        }
        // previous is the last node kept, not the last one visited, so it stays valid when several
        // nodes in a row are cut.
        if (previous != nullptr) {
            previous->next = next;
        } else {
            mFirst = next;
        }
        if (removed != nullptr) {
            removed->PushFront(n);
        } else {
            RectNodePool::Get().GiveBack(n);
        }
        n = next;
    }
    if (pieces.mFirst != nullptr) {
        Node* last = pieces.mFirst;
        while (last->next != nullptr) {
            last = last->next;
        }
        last->next = mFirst;
        // Emptying pieces hands its nodes over; otherwise its destructor would give them back to
        // the pool while this list still links to them.
        mFirst = std::exchange(pieces.mFirst, nullptr);
    }
}

void RectList::SubtractList(const RectList& other, RectList* removed)
{
    // Subtract would give back the very nodes the loop below walks, so a list is subtracted from
    // itself through a copy.
    if (&other == this) {
        const RectList copy(other);
        SubtractList(copy, removed);
        return;
    }
    for (const Node* node = other.mFirst; node != nullptr; node = node->next) {
        Subtract(Rect {node->left, node->top, node->right, node->bottom}, removed);
    }
}

void RectList::IntersectWith(const RectList& other)
{
    if (&other == this) {
        return;
    }
    // What the subtraction cuts out is the intersection. A part leaves this list as it is
    // collected, so it cannot be collected twice, and what Clear then drops lies outside other.
    RectList inside;
    SubtractList(other, &inside);
    Clear();
    mFirst = std::exchange(inside.mFirst, nullptr);
}

void RectList::Offset(std::int32_t dx, std::int32_t dy)
{
    if (dx == 0 && dy == 0) {
        return;
    }
    for (Node* node = mFirst; node != nullptr; node = node->next) {
        node->left += dx;
        node->right += dx;
        node->top += dy;
        node->bottom += dy;
    }
}

bool RectList::GetBounds(Rect& bounds) const
{
    bounds = Rect {};
    if (mFirst == nullptr) {
        return false;
    }
    bounds = Rect {mFirst->left, mFirst->top, mFirst->right, mFirst->bottom};
    for (const Node* node = mFirst->next; node != nullptr; node = node->next) {
        bounds.left = std::min(bounds.left, node->left);
        bounds.top = std::min(bounds.top, node->top);
        bounds.right = std::max(bounds.right, node->right);
        bounds.bottom = std::max(bounds.bottom, node->bottom);
    }
    return true;
}

std::uint32_t RectList::GetCount() const
{
    std::uint32_t count = 0;
    for (const Node* node = mFirst; node != nullptr; node = node->next) {
        ++count;
    }
    return count;
}

void RectList::Clear()
{
    while (mFirst != nullptr) {
        // Read first, because a node given back may be deleted or handed out again at once.
        Node* next = mFirst->next;
        RectNodePool::Get().GiveBack(mFirst);
        mFirst = next;
    }
}

void RectList::CopyFrom(const RectList& other)
{
    if (&other == this) {
        return;
    }
    for (const Node* node = other.mFirst; node != nullptr; node = node->next) {
        PushFront(NewNode(node->left, node->top, node->right, node->bottom));
    }
}

bool RectList::Intersects(const RectT<double>& rect, double dx, double dy) const
{
    const double left = std::max(0.0, rect.x + dx);
    const double right = std::min(rect.x + dx + rect.width, 2147483647.0);
    const double width = right - left;
    // The negated test also turns away a NaN width, for which the comparison is false.
    if (!(width > DBL_EPSILON)) {
        return false;
    }
    const double top = std::max(0.0, rect.y + dy);
    const double bottom = std::min(rect.y + dy + rect.height, 2147483647.0);
    const double height = bottom - top;
    if (!(height > DBL_EPSILON)) {
        return false;
    }
    // A narrow rectangle can round to no width: 0.6 to 1.2 becomes 1 to 1, which still overlaps a
    // node from 0 to 10 but not one that starts at 1.
    const Rect box {RoundHalfAway(left), RoundHalfAway(top), RoundHalfAway(left + width),
                    RoundHalfAway(top + height)};
    for (const Node* node = mFirst; node != nullptr; node = node->next) {
        if (Overlaps(*node, box)) {
            return true;
        }
    }
    return false;
}

void RectList::Normalize()
{
    SortByTop();
    CutIntoBands();
    MergeWithinBands();
    MergeBandsVertically();
}

// Bubble sort that relinks nodes until a pass swaps nothing. After a swap, link leads to a again,
// so a node with a large top sinks as far as it can in one pass. The strict comparison leaves
// equal tops in their order.
void RectList::SortByTop()
{
    bool swapped = true;
    while (swapped) {
        swapped = false;
        Node** link = &mFirst;
        while (*link != nullptr && (*link)->next != nullptr) {
            Node* a = *link;
            Node* b = a->next;
            if (b->top < a->top) {
                a->next = b->next;
                b->next = a;
                *link = b;
                link = &b->next;
                swapped = true;
            } else {
                link = &a->next;
            }
        }
    }
}

// Cuts each node where its band ends: at the nearest bottom among the nodes with its top, or at
// the next top if that comes sooner. Lower parts are linked in where the order by top still holds,
// so the walk meets them later and can cut them again. With 0,0,10,10 and 10,5,20,15, the first is
// cut at 5, its lower part and the second then share the band 5 to 10, and 10,10,20,15 remains.
void RectList::CutIntoBands()
{
    // Cuts node at y; the lower part goes after the insertion point, or else
    // after the last node from node on whose top is above y.
    const auto cut = [](Node* node, std::int32_t y, Node* insertion) {
        Node* lower = NewNode(node->left, y, node->right, node->bottom);
        node->bottom = y;
        Node* after = insertion;
        if (after == nullptr) {
            after = node;
            while (after->next != nullptr && after->next->top < y) {
                after = after->next;
            }
        }
        lower->next = after->next;
        after->next = lower;
    };

    std::int32_t y = 0;
    Node* insertion = nullptr;
    for (Node* node = mFirst; node != nullptr; node = node->next) {
        // y means nothing until the first node has set it, hence the test for mFirst. Later nodes
        // of the same band reuse the cut already found.
        if (node != mFirst && node->top < y && y < node->bottom) {
            cut(node, y, insertion);
            continue;
        }
        y = node->bottom;
        insertion = nullptr;
        Node* following = node->next;
        while (following != nullptr && following->top == node->top) {
            y = std::min(y, following->bottom);
            following = following->next;
        }
        if (following != nullptr && following->top < y) {
            y = following->top;
            // following starts at y, so a lower part placed right behind it joins nodes with its
            // own top.
            insertion = following;
        }
        if (y < node->bottom) {
            cut(node, y, insertion);
        }
    }
}

// Nodes with the same top also share a bottom by now, so two that touch at a side form one
// rectangle. Each band is bubble sorted by left, and touching neighbours are joined on the way.
void RectList::MergeWithinBands()
{
    Node** bandLink = &mFirst;
    while (*bandLink != nullptr) {
        const std::int32_t top = (*bandLink)->top;
        bool swapped = true;
        while (swapped) {
            swapped = false;
            Node** link = bandLink;
            while (*link != nullptr && (*link)->next != nullptr && (*link)->next->top == top) {
                Node* a = *link;
                Node* b = a->next;
                if (b->right == a->left || b->left == a->right) {
                    if (a->left > b->left) {
                        a->left = b->left;
                    } else {
                        a->right = b->right;
                    }
                    // link stays put, so the widened a meets its new neighbour next: 0 to 5 joins
                    // 5 to 8, then 8 to 12.
                    a->next = b->next;
                    RectNodePool::Get().GiveBack(b);
                } else if (b->left < a->left) {
                    a->next = b->next;
                    b->next = a;
                    *link = b;
                    link = &b->next;
                    swapped = true;
                } else {
                    link = &a->next;
                }
            }
        }
        while (*bandLink != nullptr && (*bandLink)->top == top) {
            bandLink = &(*bandLink)->next;
        }
    }
}

// Joins a node to the one directly below when both span the same columns, which also undoes cuts
// made only to form bands. Runs are told apart by bottom, because joining changes tops and leaves
// bottoms alone.
void RectList::MergeBandsVertically()
{
    if (mFirst == nullptr) {
        return;
    }
    // upperLink points at U, the upper candidate; L runs over the next run.
    Node** upperLink = &mFirst;
    Node* lowerStart = RunEnd(mFirst);
    Node* lower = lowerStart;
    while (lower != nullptr) {
        Node* afterLower = RunEnd(lower);
        Node* upper = *upperLink;
        const std::int32_t upperBottom = upper->bottom;
        if (lower->top == upperBottom && lower->left == upper->left && lower->right == upper->right) {
            // The lower node grows upwards and survives, so it can be joined again as an upper
            // node of the next step: 0,0,10,5 and 0,5,10,10 become 0,0,10,10.
            lower->top = upper->top;
            Node* followed = upper->next;
            *upperLink = followed;
            RectNodePool::Get().GiveBack(upper);
            // The upper run is used up, and upperLink already leads to the run just scanned, which
            // becomes the upper one.
            if (followed->bottom != upperBottom) {
                lower = lowerStart = afterLower;
            } else if (!IsLastOfRun(lower)) {
                // Both runs go from left to right, so the next upper node can only match further
                // on.
                lower = lower->next;
            } else {
                // The last lower node is taken, so the upper nodes left over have no partner. The
                // loop stops at the lower run, whose bottom differs.
                while ((*upperLink)->bottom == upperBottom) {
                    upperLink = &(*upperLink)->next;
                }
                lower = lowerStart = afterLower;
            }
        } else if (!IsLastOfRun(lower)) {
            lower = lower->next;
        } else {
            upperLink = &upper->next;
            if ((*upperLink)->bottom == upperBottom) {
                // The next upper node scans the lower run afresh. Nodes already joined cannot
                // match again, as their top now lies above upperBottom.
                lower = lowerStart;
            } else {
                lower = lowerStart = afterLower;
            }
        }
    }
}

} // namespace KW
