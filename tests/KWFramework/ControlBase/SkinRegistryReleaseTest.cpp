/*
 * Builds a large web of skin items that hold one another and checks that the registries shrink
 * back to their earlier counts once the holders go. Each test takes a snapshot of the counts
 * first, builds inside an inner scope, and compares after that scope has released everything. A
 * further test checks that the named makers turn down a name with a NUL character in it.
 */
#include "SkinTestSupport.h"

#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookTextDescriptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace KW;
using KWTest::Argb;
using KWTest::Layout;
using KWTest::Wide;

// Everything a skin of a few hundred controls holds: look-list entries over
// looks built from lists, docked parts, parts and colorizers, some named and
// some automatic, many shared.
struct SkinHolders {
    std::vector<RCPtr<LColorizer>> colorizers;
    std::vector<RCPtr<LVisualPartDescriptor>> parts;
    std::vector<RCPtr<LNonClientList>> lists;
    std::vector<RCPtr<LLookDescriptorBase>> looks;
    std::vector<RCPtr<LLookDescriptor>> entries;

    // Makes count sets of items from the bottom up, since each layer needs the one below:
    // colorizers, parts, docked parts, list, look, entry. All values follow from i alone, so a
    // second build with the same count asks for the same items.
    void Build(int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            // The multiplier is odd, so the low 24 bits differ for every i used here. From i = 255
            // on the product spills into the top byte, where the OR with 0xff000000 keeps alpha at
            // 0xff.
            const auto argb = 0xff000000u | static_cast<std::uint32_t>(i * 0x010203);
            RCPtr<LColorizer> fill = i % 2 == 0 ? MakeNamedColorizer(Wide(("Color." + n).c_str()), Argb(argb))
                                                : MakeColorizer(Argb(argb));
            const RCPtr<LColorizer> gradient =
                MakeColorizer(Argb(argb), kColorizerLinearGradient, Argb(0xff000000), 0.0f, 0.0f, 1.0f, 0.0f);
            const RCPtr<LVisualPartDescriptor> client =
                MakePartFromColorizer(fill, 100 + i % 10, 30, kResizeStretch, 1.0f, ImageSource());
            const ImageSource image{Wide(("Frame" + std::to_string(i % 7) + ".png").c_str()), i % 3, 0, 8, 8};
            const RCPtr<LVisualPartDescriptor> edge =
                i % 3 == 0 ? MakeNamedPartFromImage(Wide(("Edge." + n).c_str()), image, kResizeTile, gradient, 0.5f,
                                                    ImageSource())
                           : MakePartFromImage(image, kResizeTile, gradient, 0.5f, ImageSource());
            ConstRCPtrArray<LDockedPart> frame;
            frame.Add(MakeDockedPart(edge, KWTest::WithHeight(Layout(7), 1)));
            frame.Add(MakeDockedPart(edge, KWTest::WithHeight(Layout(13), 1)));
            // This piece is the same for every i, so all the lists share one docked part.
            frame.Add(MakeDockedPart(nullptr, Layout(0)));
            const RCPtr<LNonClientList> list =
                i % 5 == 0 ? MakeNamedNonClientList(Wide(("Frame." + n).c_str()), frame) : MakeNonClientList(frame);
            LFontDescriptor font;
            font.SetSize(static_cast<float>(8 + i % 4));
            LookTextBox box;
            box.xFarRelative = 1.0f;
            box.yAlignment = 0.5f;
            // The text is created with new on each pass and not through a Make function. The
            // second build can add no looks only if looks compare their text by value and not by
            // pointer.
            const RCPtr<LLookTextDescriptor> text(new LLookTextDescriptor(box, edge, &font));
            const RCPtr<LDockedPart> clientPart = MakeDockedPart(client, Layout(15));
            const RCPtr<LLookDescriptorBase> look =
                i % 4 == 0 ? MakeNamedLookDescriptorBase(Wide(("Look." + n).c_str()), clientPart, list, text)
                           : MakeLookDescriptorBase(clientPart, list, text);
            const RCPtr<LLookDescriptor> entry = LLookDescriptor::Create(look);
            entry->SetParts(clientPart, list, text);
            entries.push_back(entry);
            entries.push_back(entry->Clone(false));
            entries.push_back(entry->Clone(true));
            // Only every tenth set is also held directly, 30 of 300; the rest live through the
            // entries alone.
            if (i % 10 == 0) {
                colorizers.push_back(fill);
                parts.push_back(edge);
                lists.push_back(list);
                looks.push_back(look);
            }
        }
    }
};

TEST(SkinRegistryRelease, DroppingASkinLeavesEveryRegistryAsBefore)
{
    const KWTest::RegistryCounts before;
    {
        SkinHolders skin;
        skin.Build(300);
        const KWTest::RegistryCounts built;
        // Each i brings its own fill and its own gradient, so the count rises by well over 300.
        EXPECT_GT(built.colorizers, before.colorizers + 300);
        EXPECT_GT(built.parts, before.parts + 300);
        EXPECT_GT(built.looks, before.looks + 200);
        // A second build of the same description adds nothing.
        SkinHolders again;
        again.Build(300);
        EXPECT_EQ(KWTest::RegistryCounts(), built);
        // Letting go of the look lists first leaves what is held directly.
        skin.entries.clear();
        again.entries.clear();
        // The pieces in skin and again are the same objects, so the 30 looks held directly are
        // counted once, not twice.
        EXPECT_EQ(LLookDescriptorBase::GetRegisteredCount(), before.looks + skin.looks.size());
        EXPECT_EQ(LNonClientList::GetRegisteredCount(), before.lists + skin.lists.size());
    }
    EXPECT_EQ(KWTest::RegistryCounts(), before);
}

TEST(SkinRegistryRelease, HoldersOfPiecesOutliveTheLooks)
{
    const KWTest::RegistryCounts before;
    RCPtr<LColorizer> kept;
    {
        SkinHolders skin;
        skin.Build(20);
        // The fill of i = 0, which parts and a look also used. Once the scope ends, this pointer
        // is its only holder.
        kept = skin.colorizers.front();
    }
    EXPECT_EQ(LColorizer::GetRegisteredCount(), before.colorizers + 1);
    EXPECT_EQ(LVisualPartDescriptor::GetRegisteredCount(), before.parts);
    // A count of 1 shows that no part or look has kept a reference after its own release.
    EXPECT_EQ(kept->GetInternalRefCount(), 1);
    // Released before the last comparison, which expects no item of this test to remain.
    kept = nullptr;
    EXPECT_EQ(KWTest::RegistryCounts(), before);
}

// Files end a name at a NUL character, so "X", NUL, "one" and "X", NUL, "two"
// would be saved as one item "X": no registry gives such a name.
TEST(SkinRegistryNames, NamedMakesRefuseANulCharacter)
{
    // The length is given because a view made from the literal alone would end at the NUL and hold
    // just "X". The five characters are X, NUL, o, n, e.
    const WideString nul(std::u16string_view(u"X\0one", 5));
    const RCPtr<LColorizer> fill = MakeColorizer(Argb(0xff102030));
    const RCPtr<LVisualPartDescriptor> part =
        MakePartFromColorizer(fill, 4, 4, kResizeStretch, 1.0f, ImageSource());
    const RCPtr<LDockedPart> client = MakeDockedPart(part, Layout(15));
    ConstRCPtrArray<LDockedPart> frame;
    frame.Add(ConstRCPtr<LDockedPart>(client));
    // The values match the automatic items above, so the name is the only reason left to refuse.
    EXPECT_FALSE(MakeNamedColorizer(nul, Argb(0xff102030)));
    EXPECT_FALSE(MakeNamedPartFromColorizer(nul, fill, 4, 4, kResizeStretch, 1.0f, ImageSource()));
    EXPECT_FALSE(MakeNamedPartFromImage(nul, ImageSource{Wide("a.png"), 0, 0, 4, 4}, kResizeStretch, nullptr, 1.0f,
                                        ImageSource()));
    EXPECT_FALSE(MakeNamedNonClientList(nul, frame));
    EXPECT_FALSE(MakeNamedLookDescriptorBase(nul, client, nullptr, nullptr));
    // The automatic items keep their own names.
    EXPECT_EQ(u'*', fill->GetName().GetView().front());
    EXPECT_EQ(u'*', part->GetName().GetView().front());
    // The same names without the NUL are fine.
    EXPECT_TRUE(MakeNamedColorizer(Wide("X"), Argb(0xff102030)));
}

} // namespace
