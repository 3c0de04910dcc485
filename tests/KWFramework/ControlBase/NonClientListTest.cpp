/*
 * Checks that docked parts and the lists built from them are shared by value, that lists can be
 * named, found and renamed, and that a docked part computes the expected rectangle. The fixture
 * counts the registries before it makes its three border pieces and compares again once they are
 * let go. Sharing is tested by comparing raw pointers, which works only while some holder keeps
 * the first object alive. The placement tests need no fixture state and run one table row each.
 */
#include "SkinTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace KW;
using KWTest::Layout;
using KWTest::SolidPart;
using KWTest::Utf8;
using KWTest::Wide;
using KWTest::WithHeight;
using KWTest::WithWidth;

class NonClientListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mGrey = SolidPart(0xff4d4d4d, 64, 37);
        mTop = MakeDockedPart(mGrey, WithHeight(Layout(kDockLeft | kDockTop | kDockRight), 1));
        mLeft = MakeDockedPart(mGrey, WithWidth(Layout(kDockLeft | kDockTop | kDockBottom), 1));
        mRight = MakeDockedPart(mGrey, WithWidth(Layout(kDockTop | kDockRight | kDockBottom), 1));
    }

    // Members are destroyed only after TearDown, so the pointers are dropped here first; otherwise
    // the fixture's own items would still be counted.
    void TearDown() override
    {
        mGrey = nullptr;
        mTop = mLeft = mRight = nullptr;
        EXPECT_EQ(KWTest::RegistryCounts(), mBefore) << "registries as before";
    }

    // Appends to the caller's array and returns that same array, so the call can stand inside a
    // Make call. Each list below therefore starts from a fresh array.
    static ConstRCPtrArray<LDockedPart>& Parts(ConstRCPtrArray<LDockedPart>& array,
                                                std::initializer_list<RCPtr<LDockedPart>> parts)
    {
        for (const RCPtr<LDockedPart>& part : parts)
            array.Add(part);
        return array;
    }

    const KWTest::RegistryCounts mBefore{};
    RCPtr<LVisualPartDescriptor> mGrey;
    RCPtr<LDockedPart> mTop;
    RCPtr<LDockedPart> mLeft;
    RCPtr<LDockedPart> mRight;
};

TEST_F(NonClientListTest, EqualDockedPartsAreShared)
{
    const std::uint32_t count = LDockedPart::GetRegisteredCount();
    const DockedPartLayout layouts[] = {Layout(0), Layout(15), Layout(15, 1, 1, -1, -1), WithWidth(Layout(1), 3),
                                        WithHeight(WithWidth(Layout(0), 7), 7)};
    // Holding the parts keeps them registered, so the second round has live objects to find.
    std::vector<RCPtr<LDockedPart>> made;
    for (const DockedPartLayout& layout : layouts) {
        made.push_back(MakeDockedPart(mGrey, layout));
        made.push_back(MakeDockedPart(nullptr, layout));
    }
    // Five layouts, each once with the grey part and once with none, give 10 distinct items.
    EXPECT_EQ(LDockedPart::GetRegisteredCount(), count + 10);
    std::size_t i = 0;
    for (const DockedPartLayout& layout : layouts) {
        EXPECT_EQ(MakeDockedPart(mGrey, layout).Get(), made[i++].Get()) << Utf8(layout.ToString());
        EXPECT_EQ(MakeDockedPart(nullptr, layout).Get(), made[i++].Get()) << Utf8(layout.ToString());
    }
    // This repeats the values of mTop, which SetUp made before count was read, so the count stays
    // at count + 10.
    EXPECT_EQ(MakeDockedPart(mGrey, WithHeight(Layout(7), 1)).Get(), mTop.Get());
    EXPECT_EQ(LDockedPart::GetRegisteredCount(), count + 10);
    // A width that is not set does not count.
    DockedPartLayout unsetWidth = Layout(15);
    unsetWidth.width = 99;
    // Grey and null parts alternate in made, so index 2 is Layout(15) with the grey part.
    EXPECT_EQ(MakeDockedPart(mGrey, unsetWidth).Get(), made[2].Get());
}

TEST_F(NonClientListTest, PartOrderDoesNotMatter)
{
    ConstRCPtrArray<LDockedPart> forward;
    ConstRCPtrArray<LDockedPart> backward;
    const RCPtr<LNonClientList> list = MakeNonClientList(Parts(forward, {mTop, mLeft, mRight}));
    // The null entry is left out, so four entries in another order still give the three-part list.
    EXPECT_EQ(MakeNonClientList(Parts(backward, {mRight, nullptr, mLeft, mTop})).Get(), list.Get());
    EXPECT_EQ(list->GetCount(), 3u);
    // The parts stand in the list's own order, here left, right, top, which is neither of the
    // orders passed in.
    EXPECT_EQ(Utf8(list->GetName()), "*" + Utf8(mLeft->ToString()) + Utf8(mRight->ToString()) + Utf8(mTop->ToString()));
    ConstRCPtrArray<LDockedPart> two;
    EXPECT_NE(MakeNonClientList(Parts(two, {mTop, mLeft})).Get(), list.Get());
}

TEST_F(NonClientListTest, NamedListsAdoptAndRefuse)
{
    ConstRCPtrArray<LDockedPart> frame;
    Parts(frame, {mTop, mLeft});
    const RCPtr<LNonClientList> automatic = MakeNonClientList(frame);
    const RCPtr<LNonClientList> named = MakeNamedNonClientList(Wide("Frame"), frame);
    // The list already exists under an automatic name, so naming it renames that object, and the
    // older pointer sees the new name.
    EXPECT_EQ(named.Get(), automatic.Get());
    EXPECT_EQ(Utf8(automatic->GetName()), "Frame");
    EXPECT_EQ(MakeNonClientList(frame).Get(), named.Get());
    ConstRCPtrArray<LDockedPart> other;
    Parts(other, {mRight});
    EXPECT_FALSE(MakeNamedNonClientList(Wide("Frame"), other)) << "name taken by other parts";
    EXPECT_FALSE(MakeNamedNonClientList(Wide("*Frame"), frame));
    EXPECT_FALSE(MakeNamedNonClientList(WideString(), other));
    // An empty name is refused for a list with parts but accepted for no parts, which gives the
    // one shared empty list.
    EXPECT_EQ(MakeNamedNonClientList(WideString(), ConstRCPtrArray<LDockedPart>()).Get(),
              LNonClientList::GetEmpty().Get());
    EXPECT_EQ(LNonClientList::GetEmpty()->GetCount(), 0u);
}

TEST_F(NonClientListTest, FindRenameAndNames)
{
    KWTest::FakeSkinItemSource source;
    const KWTest::CurrentSkinItemSource current(&source);
    ConstRCPtrArray<LDockedPart> frame;
    const RCPtr<LNonClientList> border = MakeNamedNonClientList(Wide("Border"), Parts(frame, {mTop}));
    // The key differs from the list's own name, so a hit for "Stored" can only come from the
    // source.
    source.lists["Stored"] = border;
    EXPECT_EQ(FindNonClientList(Wide("Border"), false).Get(), border.Get());
    EXPECT_FALSE(FindNonClientList(Wide("Stored"), false));
    EXPECT_EQ(FindNonClientList(Wide("Stored"), true).Get(), border.Get());
    StringArray names;
    EXPECT_EQ(GetNonClientListNames(names, false), 2);
    // A name taken only in the source is enough to refuse the rename.
    EXPECT_EQ(RenameNonClientList(Wide("Border"), Wide("Stored")), E_INVALIDARG);
    EXPECT_EQ(RenameNonClientList(Wide("Nothing"), Wide("Edge")), E_FAIL);
    EXPECT_EQ(RenameNonClientList(Wide("Border"), Wide("Edge")), S_OK);
    EXPECT_EQ(Utf8(border->GetName()), "Edge");
    source.lists.clear();
}

struct PlacementCase {
    const char* what;
    DockedPartLayout layout;
    bool withPart;
    std::int32_t width;
    std::int32_t height;
    float scale;
    RectT<std::int32_t> expected;
};

void PrintTo(const PlacementCase& placement, std::ostream* out)
{
    *out << placement.what;
}

class DockedPartPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(DockedPartPlacementTest, PlacesTheRectangle)
{
    const PlacementCase& c = GetParam();
    // The part is 8 by 6; the layouts' own sizes override it.
    const RCPtr<LDockedPart> docked = MakeDockedPart(c.withPart ? SolidPart(0xff000000, 8, 6) : nullptr, c.layout);
    const RectT<std::int32_t> rect = docked->GetPlacement(c.width, c.height, c.scale);
    EXPECT_EQ(rect.x, c.expected.x);
    EXPECT_EQ(rect.y, c.expected.y);
    EXPECT_EQ(rect.width, c.expected.width);
    EXPECT_EQ(rect.height, c.expected.height);
}

// Opposite docked sides stretch the part, a single side anchors it, and an axis with neither is
// centred. Right edge: x = 100 - 8 - 3 = 89, y = (20 - 6) / 2 = 7. All sides: width = 100 - 1 - 3
// = 96. At scale 1.5 the offsets 1 and -1 become 1.5 and -1.5 and are cut to 1 and -1, so the
// width is 98.
INSTANTIATE_TEST_SUITE_P(
    Examples, DockedPartPlacementTest,
    ::testing::Values(
        PlacementCase{"centred grip", WithHeight(WithWidth(Layout(0), 7), 7), true, 15, 64, 1.0f, {4, 28, 7, 7}},
        PlacementCase{"top line", WithHeight(Layout(7), 1), true, 140, 31, 1.0f, {0, 0, 140, 1}},
        PlacementCase{"top line scaled", WithHeight(Layout(7), 1), true, 280, 62, 2.0f, {0, 0, 280, 2}},
        PlacementCase{"right edge", WithWidth(Layout(kDockRight, 0, 0, -3, 0), 8), true, 100, 20, 1.0f, {89, 7, 8, 6}},
        PlacementCase{"bottom edge, part size", Layout(kDockBottom, 0, 0, 0, -2), true, 100, 20, 1.0f, {46, 12, 8, 6}},
        PlacementCase{"all sides", Layout(15, 1, 2, -3, -4), true, 100, 40, 1.0f, {1, 2, 96, 34}},
        PlacementCase{"all sides, truncated scale", Layout(15, 1, 1, -1, -1), true, 100, 40, 1.5f, {1, 1, 98, 38}},
        PlacementCase{"left anchored at part width", Layout(kDockLeft, 5), true, 100, 40, 2.0f, {10, 14, 16, 12}},
        PlacementCase{"no descriptor, centred", Layout(0), false, 15, 64, 1.0f, {7, 32, 0, 0}},
        PlacementCase{"no descriptor, left", Layout(kDockLeft | kDockTop, 2, 3), false, 50, 50, 1.0f, {2, 3, 0, 0}},
        PlacementCase{"no descriptor, own size", WithWidth(Layout(kDockRight), 4), false, 50, 10, 1.0f, {46, 5, 4, 0}}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) {
        std::string name;
        // GoogleTest takes only letters, digits and underscores here, so "centred grip" becomes
        // "centred_grip". The cast matters because isalnum is undefined for negative char values.
        for (const char* c = info.param.what; *c != '\0'; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

} // namespace
