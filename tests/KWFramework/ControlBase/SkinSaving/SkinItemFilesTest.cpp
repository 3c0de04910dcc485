/*
 * Drives a JsonSkinStorageBackend over a temporary skin root and checks what it makes of single
 * image, part, look and non-client list files. Each fixture test writes files through mFolder and
 * then asks the backend by bare name, mostly through the helpers Part, Look, List and Names, which
 * also check the result code. A load that yields nothing still returns S_OK, so a null pointer is
 * what tells failure. Looks pull in parts and lists by name, so their tests write those files as
 * well.
 */
#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/LDockedPart.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"

#include "SkinSavingTestSupport.h"
#include <ostream>

using namespace KW;
using namespace SkinSavingTest;

namespace {

class ItemFiles : public SkinRootFixture {
protected:
    // The base class has already made the folder and set it as the skin root when this body runs,
    // so the backend can be pointed at it here. Files written later in a test are still found.
    ItemFiles() { mBackend.SetLocation(Root()); }

    // S_OK is expected even for a file that gives no part. The check does not stop the test, so
    // callers must test the pointer before they use it.
    RCPtr<LVisualPartDescriptor> Part(const char* name)
    {
        RCPtr<LVisualPartDescriptor> part;
        EXPECT_EQ(S_OK, mBackend.LoadPart(part, Wide(name)));
        return part;
    }
    RCPtr<LLookDescriptorBase> Look(const char* name)
    {
        RCPtr<LLookDescriptorBase> look;
        EXPECT_EQ(S_OK, mBackend.LoadLook(look, Wide(name)));
        return look;
    }
    RCPtr<LNonClientList> List(const char* name)
    {
        RCPtr<LNonClientList> list;
        EXPECT_EQ(S_OK, mBackend.LoadNonClientList(list, Wide(name)));
        return list;
    }
    // Takes the listing method as a member pointer, so one body serves images, parts, looks and
    // lists.
    std::vector<std::string> Names(KWRESULT (JsonSkinStorageBackend::*get)(StringArray&))
    {
        StringArray names;
        // The array starts with an entry of its own: a getter that appended instead of replacing
        // would return "stale" among the names and fail every comparison.
        names.Add(Wide("stale"));
        EXPECT_EQ(S_OK, (mBackend.*get)(names));
        std::vector<std::string> result;
        for (std::uint32_t i = 0; i < names.GetCount(); ++i)
            result.push_back(Narrow(names.GetAt(i)));
        return result;
    }
    void WritePart(const std::string& name, const std::string& json)
    {
        mFolder.Write("SharedComponents/Parts/" + name + ".vpt", json);
    }

    JsonSkinStorageBackend mBackend;
};

// Has neither a name nor a colorizerAlphaMod, so tests using it see the name taken from the file
// and the default modifier.
const char kRedPart[] = R"({"width": 3, "height": 2, "resize": "tile",
    "colorizer": {"type": "solid", "color": "#FF0000FF"}})";

TEST_F(ItemFiles, ImagesOfBothFoldersAreListedOnceAndFoundInTheOwnFolderFirst)
{
    mFolder.Write("Images/A.png", "a");
    mFolder.Write("Images/notes.txt", "n");
    mFolder.Write("SharedComponents/Images/A.png", "shared a");
    mFolder.Write("SharedComponents/Images/b.png", "b");
    // A folder whose name ends in .png must not be listed as an image.
    mFolder.MakeFolder("SharedComponents/Images/folder.png");
    EXPECT_EQ((std::vector<std::string>{"A.png", "b.png"}), Names(&JsonSkinStorageBackend::GetImageNames));
    WideString path;
    EXPECT_EQ(S_OK, mBackend.GetImageFilePath(path, Wide("A.png")));
    EXPECT_EQ(Path("Images/A.png"), Narrow(path));
    EXPECT_EQ(S_OK, mBackend.GetImageFilePath(path, Wide("b.png")));
    EXPECT_EQ(Path("SharedComponents/Images/b.png"), Narrow(path));
    // The path still holds the b.png result when the loop starts, so the IsEmpty check proves that
    // a failed lookup clears it. "../Images/A.png" leads to a file that exists, so it is refused
    // for its form and not because nothing is there.
    for (const char* name : {"missing.png", "../Images/A.png", ""}) {
        EXPECT_EQ(E_FAIL, mBackend.GetImageFilePath(path, Wide(name))) << name;
        EXPECT_TRUE(path.IsEmpty());
    }
}

// The vectors compare in order: P2 is written before P1 but must be listed after it, so listings
// are sorted. Names come without their extension, and Look1.LKD is left out because the match is
// case-sensitive.
TEST_F(ItemFiles, ListingsTakeTheirOwnExtensionExactly)
{
    mFolder.Write("SharedComponents/Looks/Look1.LKD", "{}");
    mFolder.Write("SharedComponents/Looks/Look2.lkd", "{}");
    mFolder.Write("SharedComponents/Looks/Look3.lkd.bak", "{}");
    mFolder.Write("SharedComponents/NonClientLists/N1.ncl", "{}");
    mFolder.Write("SharedComponents/Parts/P2.vpt", "{}");
    mFolder.Write("SharedComponents/Parts/P1.vpt", "{}");
    EXPECT_EQ((std::vector<std::string>{"Look2"}), Names(&JsonSkinStorageBackend::GetLookNames));
    EXPECT_EQ((std::vector<std::string>{"N1"}), Names(&JsonSkinStorageBackend::GetNonClientListNames));
    EXPECT_EQ((std::vector<std::string>{"P1", "P2"}), Names(&JsonSkinStorageBackend::GetPartNames));
}

TEST_F(ItemFiles, AFolderThatCannotBeListedListsNothing)
{
    // With a regular file at the folder's path, the directory cannot be iterated. The getter must
    // still return S_OK and empty the array, without throwing.
    mFolder.Write("SharedComponents/Looks", "a file where the folder goes");
    std::vector<std::string> names;
    EXPECT_NO_THROW(names = Names(&JsonSkinStorageBackend::GetLookNames));
    EXPECT_TRUE(names.empty());
}

// The name serves twice, as the part's file name and as the test's name suffix, so it must be
// unique and hold only characters that GoogleTest accepts in names.
struct PartCase {
    const char* name;
    const char* json;
    bool loads;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const PartCase& c, std::ostream* os)
{
    *os << c.name;
}

class PartFiles : public ItemFiles, public testing::WithParamInterface<PartCase> {};

TEST_P(PartFiles, LoadOrGiveNull)
{
    WritePart(GetParam().name, GetParam().json);
    EXPECT_EQ(GetParam().loads, static_cast<bool>(Part(GetParam().name)));
}

// A part needs a fill: a colorizer given as an object, or an image with a non-empty file name and
// both locations, even where they are 0. The "Image" row loads although the test writes neither
// Knob.png nor KnobMask.png, so loading a part does not require its image files to exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, PartFiles,
    testing::Values(PartCase{"NoFill", R"({"width": 1, "height": 1, "resize": "stretch"})", false},
                    PartCase{"ColorizerByName", R"({"width": 1, "height": 1, "resize": "stretch", "colorizer": "C"})",
                             false},
                    PartCase{"ImageWithoutLocX", R"({"width": 1, "height": 1, "resize": "stretch",
                        "imageFile": "x.png", "imageLocY": 0})", false},
                    PartCase{"EmptyImage", R"({"width": 1, "height": 1, "resize": "stretch", "imageFile": "",
                        "imageLocX": 0, "imageLocY": 0})", false},
                    PartCase{"UnknownResize", R"({"width": 1, "height": 1, "resize": "wobble",
                        "colorizer": {"type": "solid", "color": "#FF0000FF"}})", false},
                    PartCase{"ImageLeavingItsFolder", R"({"width": 1, "height": 1, "resize": "stretch",
                        "imageFile": "../secret.png", "imageLocX": 0, "imageLocY": 0})", false},
                    PartCase{"AbsoluteImage", R"({"width": 1, "height": 1, "resize": "stretch",
                        "imageFile": "/etc/passwd", "imageLocX": 0, "imageLocY": 0})", false},
                    PartCase{"NotJson", "{\"width\": ", false},
                    PartCase{"Image", R"({"width": 5, "height": 6, "resize": "center", "imageFile": "Knob.png",
                        "imageLocX": 1, "imageLocY": 2, "maskFile": "KnobMask.png", "maskLocX": 3,
                        "maskLocY": 4})", true},
                    PartCase{"Gradient", R"({"width": 1, "height": 1, "resize": "stretch", "colorizerAlphaMod": 0.5,
                        "colorizer": {"type": "radialGradient", "color": "#00FF00FF",
                        "gradientEndColor": "#0000FFFF", "gradientEndX": 1.0}})", true}),
    [](const testing::TestParamInfo<PartCase>& info) { return std::string(info.param.name); });

TEST_F(ItemFiles, APartFileMakesItsNamedPart)
{
    WritePart("ItemRed", kRedPart);
    const RCPtr<LVisualPartDescriptor> red = Part("ItemRed");
    ASSERT_TRUE(red);
    EXPECT_EQ(Wide("ItemRed"), red->GetName());
    EXPECT_EQ(1.0f, red->GetAlphaModifier());
    EXPECT_EQ(1, red->GetResizeType());
    ASSERT_TRUE(red->GetColorizer());
    EXPECT_EQ(kColorizerSolid, red->GetColorizer()->GetType());
    EXPECT_EQ(1.0f, red->GetColorizer()->GetColor().red);

    WritePart("ItemKnob", R"({"width": 5, "height": 6, "resize": "center", "imageFile": "Knob.png",
        "imageLocX": 1, "imageLocY": 2})");
    const RCPtr<LVisualPartDescriptor> knob = Part("ItemKnob");
    ASSERT_TRUE(knob);
    // The bare file name is resolved to a full path in the root's Images folder, though no such
    // file was written. The image's height of 6 is the part's own, as the JSON gives none for the
    // image.
    EXPECT_EQ(Path("Images/Knob.png"), Narrow(knob->GetImage().fileName));
    EXPECT_EQ(1, knob->GetImage().x);
    EXPECT_EQ(6, knob->GetImage().height);
}

TEST_F(ItemFiles, ALookLoadsItsPartsAndListUnderItsFileName)
{
    WritePart("LookFill", kRedPart);
    // "name" inside the file loses to the file name. The first entry has width 0, which reads as
    // no width, while height 3 is kept. The second names a part that does not exist.
    mFolder.Write("SharedComponents/NonClientLists/LookFrame.ncl",
                  R"({"name": "ignored", "parts": [{"name": "LookFill", "offsetLeft": 1, "offsetTop": 2,
                      "width": 0, "height": 3}, {"name": "NoSuchPart", "offsetRight": 4}]})");
    mFolder.Write("SharedComponents/Looks/FileLook.lkd",
                  R"({"name": "SomeOtherLook", "nonClientList": "LookFrame",
                      "clientPart": {"name": "LookFill", "offsetLeft": 1, "offsetTop": 2, "offsetRight": 3,
                                     "offsetBottom": 4},
                      "text": {"xAlignment": 0.5, "xRelOffset": [0.0, 1.0], "xAbsOffset": [2, -2],
                               "yAlignment": 0.0, "yRelOffset": [0.0, 1.0], "yAbsOffset": [0, 0],
                               "part": "LookFill"}})");
    const RCPtr<LLookDescriptorBase> look = Look("FileLook");
    ASSERT_TRUE(look);
    EXPECT_EQ(Wide("FileLook"), look->GetName());
    ASSERT_TRUE(look->GetClientPart());
    // The mask has one bit for each side given. Left and top make 3 and right alone is 4, as the
    // list entries below show, so bottom is 8 and all four sides give 3 + 4 + 8 = 15.
    EXPECT_EQ(15, look->GetClientPart()->GetLayout().sideMask);
    EXPECT_EQ(4, look->GetClientPart()->GetLayout().bottom);
    ASSERT_TRUE(look->GetText());
    // The second number of an offset pair belongs to the far edge, so [2, -2] gives -2 here.
    EXPECT_EQ(-2, look->GetText()->GetTextBox().xFarAbsolute);
    const RCPtr<LNonClientList>& list = look->GetNonClientList();
    ASSERT_TRUE(list);
    EXPECT_EQ(Wide("LookFrame"), list->GetName());
    // The unknown part does not drop its entry: it stays in the list with its layout and a null
    // part.
    ASSERT_EQ(2u, list->GetCount());
    bool sawWidthless = false;
    for (std::uint32_t i = 0; i < list->GetCount(); ++i) {
        const DockedPartLayout& layout = list->GetParts().GetAt(i)->GetLayout();
        // Entries are told apart by whether their part was found, not by index, so the test does
        // not depend on the list's order.
        if (list->GetParts().GetAt(i)->GetPart()) {
            EXPECT_FALSE(layout.hasWidth);
            EXPECT_TRUE(layout.hasHeight);
            EXPECT_EQ(3, layout.sideMask);
            sawWidthless = true;
        } else {
            EXPECT_EQ(4, layout.sideMask);
        }
    }
    // Without this flag the loop would also pass if neither entry had a part and both had mask 4.
    EXPECT_TRUE(sawWidthless);
}

TEST_F(ItemFiles, AFailedLookIsReadAgainWhileALoadedOneStaysCached)
{
    WritePart("RetryFill", kRedPart);
    mFolder.Write("SharedComponents/Looks/Retry.lkd",
                  R"({"nonClientList": "RetryFrame", "clientPart": {"name": "RetryFill", "offsetLeft": 0,
                      "offsetTop": 0, "offsetRight": 0, "offsetBottom": 0}})");
    // The look names a list that is not written yet, which makes the whole look null. A missing
    // part inside a list only leaves that entry without its part.
    EXPECT_FALSE(Look("Retry"));
    mFolder.Write("SharedComponents/NonClientLists/RetryFrame.ncl", R"({"parts": [{"name": "RetryFill"}]})");
    // Succeeds only if the earlier failure was not remembered.
    const RCPtr<LLookDescriptorBase> first = Look("Retry");
    ASSERT_TRUE(first);

    // Edited: the cached look stays. Deleted: nothing is found.
    mFolder.Write("SharedComponents/Looks/Retry.lkd", "not json");
    // Holding first keeps the cached look alive, so equal addresses mean the same object and not a
    // new one in reused memory.
    EXPECT_EQ(first.Get(), Look("Retry").Get());
    std::filesystem::remove(Path("SharedComponents/Looks/Retry.lkd"));
    // The cached look must not be returned once its file is gone, so the cache alone does not
    // decide a load.
    EXPECT_FALSE(Look("Retry"));
}

TEST_F(ItemFiles, ANonClientListWhosePartsAreNoArrayIsNull)
{
    // The value is valid JSON but an object where an array is needed, so the entire list is
    // refused instead of being read as empty.
    mFolder.Write("SharedComponents/NonClientLists/Flat.ncl", R"({"parts": {"name": "x"}})");
    EXPECT_FALSE(List("Flat"));
}

// Uses no fixture, since SkinRootFixture would set a temporary root.
TEST(ItemFilesWithoutRoot, FindAndListNothing)
{
    SkinUtils::SetSkinFolderForTesting(WideString());
    JsonSkinStorageBackend backend;
    backend.SetLocation(Wide("/"));
    StringArray names;
    EXPECT_EQ(S_OK, backend.GetPartNames(names));
    EXPECT_EQ(0u, names.GetCount());
    RCPtr<LVisualPartDescriptor> part;
    EXPECT_EQ(S_OK, backend.LoadPart(part, Wide("etc")));
    EXPECT_FALSE(part);
}

} // namespace
