/*
 * Checks a list of disjoint rectangles, partly with fixed examples and partly against a model,
 * which is the plain set of unit cells the rectangles should cover. The random tests apply each
 * operation to both the list and the model and let ExpectExactCover compare them. Rectangles are
 * half-open: the right and bottom edges lie outside. List nodes come from one pool shared by the
 * whole process, so the tests that expect a count of zero nodes in use need all other lists to be
 * gone.
 */
#include "KWFramework/Utilities/Storage/RectList.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace KW {
namespace {

using Rect = RectList::Rect;
using Cells = std::set<std::pair<int, int>>;

std::vector<Rect> RectsOf(const RectList& list)
{
    std::vector<Rect> rects;
    for (const RectList::Node* node = list.GetFirst(); node != nullptr; node = node->next) {
        rects.push_back(Rect {node->left, node->top, node->right, node->bottom});
    }
    return rects;
}

// Orders rectangles by top, then left, bottom and right, for tests that care which pieces result
// but not in which order the list holds them.
std::vector<Rect> Sorted(std::vector<Rect> rects)
{
    std::sort(rects.begin(), rects.end(), [](const Rect& a, const Rect& b) {
        return std::tie(a.top, a.left, a.bottom, a.right) < std::tie(b.top, b.left, b.bottom, b.right);
    });
    return rects;
}

// Adds each unit cell by its top left corner: {0, 0, 2, 1} gives (0, 0) and (1, 0). A rectangle
// with no width or height adds nothing.
void AddCells(Cells& cells, const Rect& rect)
{
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            cells.emplace(x, y);
        }
    }
}

Cells CellsOf(const RectList& list)
{
    Cells cells;
    for (const Rect& rect : RectsOf(list)) {
        AddCells(cells, rect);
    }
    return cells;
}

// The list's rectangles are non-empty and pairwise disjoint, and cover
// exactly the expected cells.
void ExpectExactCover(const RectList& list, const Cells& expected, const char* step)
{
    const std::vector<Rect> rects = RectsOf(list);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // A failed ASSERT leaves only this function, so a caller that loops has to ask
        // HasFatalFailure whether to go on.
        ASSERT_FALSE(rects[i].IsEmpty()) << step;
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            const Rect& a = rects[i];
            const Rect& b = rects[j];
            // The comparisons are strict, so rectangles that only share an edge do not overlap:
            // for {0, 0, 5, 5} and {5, 0, 10, 5} the test 5 < 5 fails.
            const bool overlap = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
            ASSERT_FALSE(overlap) << step << ": (" << a.left << "," << a.top << "," << a.right << "," << a.bottom
                                  << ") and (" << b.left << "," << b.top << "," << b.right << "," << b.bottom << ")";
        }
    }
    // A set of cells hides double coverage, which is why the overlap check above is needed besides
    // this one.
    ASSERT_EQ(CellsOf(list), expected) << step;
}

// Adds the rectangles in the order given. As each one goes to the front, disjoint rectangles end
// up in the list in reverse order.
RectList ListOf(std::initializer_list<Rect> rects)
{
    RectList list;
    for (const Rect& rect : rects) {
        list.Add(rect);
    }
    return list;
}

TEST(RectListTest, AddingAnOverlappingRectangleKeepsTheListDisjoint)
{
    RectList list = ListOf({{5, 5, 15, 15}});
    list.Add({0, 0, 10, 10});
    // The new rectangle stays whole and the old one is cut around it: what lies below y = 10 keeps
    // the full width 5 to 15, and the rest is the strip from x = 10 to 15 beside the new one.
    EXPECT_EQ(Sorted(RectsOf(list)), (Sorted({{0, 0, 10, 10}, {5, 10, 15, 15}, {10, 5, 15, 10}})));
    EXPECT_EQ(RectsOf(list).front(), (Rect {0, 0, 10, 10})) << "the added rectangle goes to the front";
}

TEST(RectListTest, EmptyRectanglesAreIgnored)
{
    RectList list;
    // No width, a right edge left of the left edge, and no height.
    for (const Rect& rect : {Rect {0, 0, 0, 5}, Rect {3, 0, 2, 5}, Rect {0, 4, 5, 4}}) {
        list.Add(rect);
    }
    EXPECT_EQ(list.GetCount(), 0u);
    list.Add({0, 0, 10, 10});
    // An empty rectangle inside a filled one must not split it, even though its position lies
    // within.
    list.Subtract({5, 5, 5, 5});
    EXPECT_EQ(RectsOf(list), (std::vector<Rect>{{0, 0, 10, 10}}));
}

TEST(RectListTest, SubtractingAnInnerRectangleLeavesFourPiecesAndReturnsTheOverlap)
{
    RectList list = ListOf({{0, 0, 10, 10}});
    RectList removed;
    list.Subtract({3, 3, 6, 6}, &removed);
    // The strips above and below the hole take the full width; the left and right pieces have only
    // the hole's height, from y = 3 to 6.
    EXPECT_EQ(Sorted(RectsOf(list)), (Sorted({{0, 0, 10, 3}, {0, 6, 10, 10}, {0, 3, 3, 6}, {6, 3, 10, 6}})));
    EXPECT_EQ(RectsOf(removed), (std::vector<Rect>{{3, 3, 6, 6}}));

    RectList edge = ListOf({{0, 0, 10, 10}});
    edge.Subtract({0, 0, 10, 4});
    // A cut along a whole side leaves one piece and no empty ones.
    EXPECT_EQ(RectsOf(edge), (std::vector<Rect>{{0, 4, 10, 10}}));
}

TEST(RectListTest, IntersectKeepsOnlyTheCommonArea)
{
    RectList list = ListOf({{0, 0, 10, 10}, {20, 0, 30, 10}});
    const RectList window = ListOf({{5, 5, 25, 8}});
    list.IntersectWith(window);
    // The window spans x from 5 to 25, so it takes 5 to 10 from the first rectangle and 20 to 25
    // from the second, both with y from 5 to 8.
    EXPECT_EQ(Sorted(RectsOf(list)), (Sorted({{5, 5, 10, 8}, {20, 5, 25, 8}})));
    // Here the list is both source and target, and it must not lose its rectangles while it is
    // being read.
    list.IntersectWith(list);
    EXPECT_EQ(list.GetCount(), 2u);
}

TEST(RectListTest, BoundsCountOffsetAndCopies)
{
    RectList list;
    // Starts with other values to show that GetBounds clears its output when the list is empty,
    // besides returning false.
    Rect bounds {1, 2, 3, 4};
    EXPECT_FALSE(list.GetBounds(bounds));
    EXPECT_EQ(bounds, (Rect {0, 0, 0, 0}));

    list = ListOf({{0, 0, 2, 2}, {5, -3, 6, 1}});
    EXPECT_TRUE(list.GetBounds(bounds));
    // The smallest left and top and the largest right and bottom: top -3 comes from the second
    // rectangle, bottom 2 from the first. The offset then gives 0 + 10, -3 + 20, 6 + 10 and 2 +
    // 20.
    EXPECT_EQ(bounds, (Rect {0, -3, 6, 2}));
    list.Offset(10, 20);
    EXPECT_TRUE(list.GetBounds(bounds));
    EXPECT_EQ(bounds, (Rect {10, 17, 16, 22}));

    RectList copy;
    copy.CopyFrom(list);
    std::vector<Rect> reversed = RectsOf(list);
    std::reverse(reversed.begin(), reversed.end());
    // Both ways of copying reverse the order of the nodes, so code that compares a copy with its
    // source has to allow for that.
    EXPECT_EQ(RectsOf(copy), reversed);
    const RectList copied(list);
    EXPECT_EQ(RectsOf(copied), reversed);
    RectList moved(std::move(copy));
    // The moved-from list is read on purpose: a move has to leave it empty and usable.
    EXPECT_EQ(copy.GetCount(), 0u);
    EXPECT_EQ(moved.GetCount(), 2u);
}

// The box is given as position and size in doubles, unlike the list's own rectangles, which are
// given by their four edges; dx and dy shift it before the test.
struct IntersectsCase {
    const char* name;
    RectT<double> rect;
    double dx;
    double dy;
    bool expected;
};

// GoogleTest finds this function through the argument's type, so it has to stay in the same
// namespace as IntersectsCase. It makes a failing case readable.
void PrintTo(const IntersectsCase& c, std::ostream* os)
{
    *os << c.name << " ({" << c.rect.x << ", " << c.rect.y << ", " << c.rect.width << ", " << c.rect.height
        << "} moved by " << c.dx << ", " << c.dy << ")";
}

class RectListIntersectsTest : public ::testing::TestWithParam<IntersectsCase> {};

TEST_P(RectListIntersectsTest, ClampsAndRoundsTheBox)
{
    const RectList list = ListOf({{10, 10, 20, 20}});
    const IntersectsCase& c = GetParam();
    EXPECT_EQ(list.Intersects(c.rect, c.dx, c.dy), c.expected);
}

// The list covers 10 to 20 in both directions. A left edge of 19.6 rounds to 20, which is already
// outside, while 19.4 rounds to 19 and still hits. The box from x = -50 with width 65 ends at 15
// and so reaches in. The names become part of the test names, so they must be unique and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectListIntersectsTest,
    ::testing::Values(IntersectsCase {"Inside", {12, 12, 2, 2}, 0, 0, true},
                      IntersectsCase {"AboveAndLeft", {0, 0, 5, 5}, 0, 0, false},
                      IntersectsCase {"MovedInside", {0, 0, 5, 5}, 10, 10, true},
                      IntersectsCase {"FarAboveAndLeft", {-50, -50, 30, 30}, 0, 0, false},
                      IntersectsCase {"ReachingInFromTheLeft", {-50, 12, 65, 2}, 0, 0, true},
                      IntersectsCase {"StartingAtTheRightEdge", {20, 12, 5, 2}, 0, 0, false},
                      IntersectsCase {"RoundedToTheRightEdge", {19.6, 12, 5, 2}, 0, 0, false},
                      IntersectsCase {"RoundedInside", {19.4, 12, 5, 2}, 0, 0, true},
                      IntersectsCase {"WidthRoundedToNothing", {12, 12, 1e-17, 5}, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RectListNormalizeTest, NeighboursMergeAcrossAndDown)
{
    RectList across = ListOf({{0, 0, 5, 5}, {5, 0, 10, 5}, {10, 0, 12, 5}});
    across.Normalize();
    EXPECT_EQ(RectsOf(across), (std::vector<Rect>{{0, 0, 12, 5}}));

    RectList down = ListOf({{0, 0, 5, 5}, {0, 5, 5, 10}, {0, 10, 5, 11}});
    down.Normalize();
    EXPECT_EQ(RectsOf(down), (std::vector<Rect>{{0, 0, 5, 11}}));

    // Four quarters become one rectangle only if merging works in both directions, across and
    // down.
    RectList square = ListOf({{0, 0, 5, 5}, {5, 0, 10, 5}, {0, 5, 5, 10}, {5, 5, 10, 10}});
    square.Normalize();
    EXPECT_EQ(RectsOf(square), (std::vector<Rect>{{0, 0, 10, 10}}));
}

TEST(RectListNormalizeTest, OverlappingHeightsAreCutIntoBandsThatMerge)
{
    RectList staggered = ListOf({{0, 0, 5, 10}, {5, 5, 10, 15}});
    staggered.Normalize();
    // The edges at y = 0, 5, 10 and 15 cut the area into three bands. Both rectangles cross the
    // middle band, where their pieces touch at x = 5 and merge into {0, 5, 10, 10}. The result is
    // compared unsorted, so the order from top to bottom is checked too.
    EXPECT_EQ(RectsOf(staggered), (std::vector<Rect>{{0, 0, 5, 5}, {0, 5, 10, 10}, {5, 10, 10, 15}}));

    // The gap from x = 4 to 6 keeps the pieces of a band apart, so the cuts at y = 5 and 10 have
    // to be undone by merging downwards.
    RectList apart = ListOf({{0, 0, 4, 10}, {6, 5, 10, 15}});
    apart.Normalize();
    EXPECT_EQ(Sorted(RectsOf(apart)), (Sorted({{0, 0, 4, 10}, {6, 5, 10, 15}}))) << "bands that line up merge back";

    // The two touch along y = 5 but differ in width, so they cannot form one rectangle.
    RectList corner = ListOf({{0, 0, 10, 5}, {0, 5, 5, 10}});
    corner.Normalize();
    EXPECT_EQ(RectsOf(corner), (std::vector<Rect>{{0, 0, 10, 5}, {0, 5, 5, 10}}));
}

TEST(RectListPoolTest, NodesBeyondThePoolComeFromTheHeap)
{
    RectNodePool& pool = RectNodePool::Get();
    // The counts below are exact only if no other list holds nodes.
    ASSERT_EQ(pool.GetInUseCount(), 0u) << "another list is still alive";
    {
        RectList list;
        for (int i = 0; i < 600; ++i) {
            // Each rectangle is one wide with a gap of one after it, so none touch and each takes
            // a node of its own.
            list.Add({2 * i, 0, 2 * i + 1, 1});
        }
        EXPECT_EQ(pool.GetInUseCount(), 600u);
        // The peak covers the life of the pool, so earlier lists may have pushed it higher; hence
        // no test for equality.
        EXPECT_GE(pool.GetHighestInUseCount(), 600u);
        // The pool's own slots are used up before all 600 nodes are placed, which holds only while
        // kSlotCount is not above 600.
        EXPECT_EQ(pool.GetFreeSlotCount(), 0u);
        int fromHeap = 0;
        for (const RectList::Node* node = list.GetFirst(); node != nullptr; node = node->next) {
            fromHeap += pool.IsSlot(node) ? 0 : 1;
        }
        EXPECT_EQ(fromHeap, 600 - static_cast<int>(RectNodePool::kSlotCount));
    }
    // Nodes from the heap and from slots are both given back when the list dies.
    EXPECT_EQ(pool.GetInUseCount(), 0u);
    EXPECT_EQ(pool.GetFreeSlotCount(), RectNodePool::kSlotCount);
}

// Both ends of 0 to extent can be drawn, and two equal coordinates give an empty rectangle, so
// empty input is covered as well. Separate statements fix the order of the draws for a given seed.
Rect RandomRect(std::mt19937& random, int extent)
{
    std::uniform_int_distribution<int> coordinate(0, extent);
    int x1 = coordinate(random);
    int x2 = coordinate(random);
    int y1 = coordinate(random);
    int y2 = coordinate(random);
    return Rect {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// The set algorithms need sorted input, which std::set provides, and they produce sorted output,
// so inserting at the end is cheap.
Cells Minus(const Cells& a, const Cells& b)
{
    Cells result;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(result, result.end()));
    return result;
}

Cells Intersection(const Cells& a, const Cells& b)
{
    Cells result;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(result, result.end()));
    return result;
}

TEST(RectListPropertyTest, EveryOperationKeepsTheAreaExactAndTheRectanglesDisjoint)
{
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        // Of the ten equally likely numbers, three mean Add and three mean Normalize; the others
        // share the rest. List and model carry over from step to step, so each operation meets
        // what the earlier ones left.
        std::uniform_int_distribution<int> operation(0, 9);
        RectList list;
        Cells model;
        for (int step = 0; step < 40; ++step) {
            const Rect rect = RandomRect(random, 24);
            Cells area;
            AddCells(area, rect);
            switch (operation(random)) {
            case 0:
            case 1:
            case 2:
                list.Add(rect);
                model.insert(area.begin(), area.end());
                ExpectExactCover(list, model, "Add");
                break;
            case 3: {
                RectList removed;
                list.Subtract(rect, &removed);
                // Compared before the model shrinks, since the removed part is what the old area
                // and the rectangle have in common.
                ExpectExactCover(removed, Intersection(model, area), "Subtract's removed part");
                model = Minus(model, area);
                ExpectExactCover(list, model, "Subtract");
                break;
            }
            case 4: {
                RectList other;
                Cells otherCells;
                for (int i = 0; i < 3; ++i) {
                    const Rect part = RandomRect(random, 24);
                    other.Add(part);
                    AddCells(otherCells, part);
                }
                if (random() % 2 == 0) {
                    list.IntersectWith(other);
                    model = Intersection(model, otherCells);
                    ExpectExactCover(list, model, "IntersectWith");
                } else {
                    list.SubtractList(other);
                    model = Minus(model, otherCells);
                    ExpectExactCover(list, model, "SubtractList");
                }
                break;
            }
            case 5:
            case 6:
            case 7:
                list.Normalize();
                ExpectExactCover(list, model, "Normalize");
                break;
            case 8: {
                // Gives -3 to 3. The cast comes before the subtraction because the generator's
                // result is unsigned and would wrap below zero.
                const int dx = static_cast<int>(random() % 7) - 3;
                const int dy = static_cast<int>(random() % 7) - 3;
                list.Offset(dx, dy);
                // The keys of a set cannot be changed in place, so the shifted cells go into a new
                // one.
                Cells moved;
                for (const auto& [x, y] : model) {
                    moved.emplace(x + dx, y + dy);
                }
                model = std::move(moved);
                ExpectExactCover(list, model, "Offset");
                break;
            }
            case 9: {
                RectList copy;
                copy.CopyFrom(list);
                ExpectExactCover(copy, model, "CopyFrom");
                // Later steps go on with the copy, which also tests that a copied and then moved
                // list is fully usable.
                list = std::move(copy);
                break;
            }
            }
            // Stops at the first broken step; otherwise each later step would report the same
            // damage again.
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

TEST(RectListPropertyTest, NormalizeOfManyRectanglesKeepsTheArea)
{
    for (unsigned seed = 100; seed < 140; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        RectList list;
        Cells model;
        for (int i = 0; i < 30; ++i) {
            const Rect rect = RandomRect(random, 40);
            list.Add(rect);
            AddCells(model, rect);
        }
        list.Normalize();
        ExpectExactCover(list, model, "Normalize");
        const std::uint32_t count = list.GetCount();
        list.Normalize();
        ExpectExactCover(list, model, "second Normalize");
        // A second pass may arrange the pieces differently, but it must not produce more of them.
        EXPECT_LE(list.GetCount(), count);
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(RectListThreadTest, ListsOnSeveralThreadsShareThePool)
{
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            std::mt19937 random(t + 7);
            for (int round = 0; round < 200; ++round) {
                // Each list belongs to one thread and dies at the end of the round; only the pool
                // behind them is shared, so nodes are taken and returned by four threads at once.
                RectList list;
                for (int i = 0; i < 20; ++i) {
                    list.Add(RandomRect(random, 30));
                }
                list.Normalize();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Read after the joins, when the lists are gone. A lost update to the counter would leave it
    // off zero.
    EXPECT_EQ(RectNodePool::Get().GetInUseCount(), 0u);
}

} // namespace
} // namespace KW
