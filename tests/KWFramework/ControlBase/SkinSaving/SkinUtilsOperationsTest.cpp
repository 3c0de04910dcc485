/*
 * Checks the static SkinUtils helpers on descriptors built in memory: listing a class's skin
 * names, switching a control to a named skin, collecting controls from a tree, and turning ids
 * into identifiers. Skins are never handed to the listing and switching helpers; building an
 * LSkinDescriptor is enough for them to find it by class and skin name. The tests therefore use
 * class names of their own, so that skins of one do not show up in another.
 */
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"

#include "SkinSavingTestSupport.h"

using namespace KW;
using namespace SkinSavingTest;

namespace {

// The constructor takes the skin name before the class name, the reverse of this helper's order.
// Swapping them would register the skin under the wrong class.
RCPtr<LSkinDescriptor> Skin(const char* className, const char* skinName)
{
    return RCPtr<LSkinDescriptor>(new LSkinDescriptor(Wide(skinName), Wide(className), RCPtr<LControlIdentifier>()));
}

std::vector<std::string> SkinNames(const char* className)
{
    StringArray names;
    // Must be gone afterwards: GetSkinNames replaces the array's content, and its return value is
    // the new count.
    names.Add(Wide("stale"));
    const std::int32_t count = SkinUtils::GetSkinNames(Wide(className), names);
    EXPECT_EQ(static_cast<std::int32_t>(names.GetCount()), count);
    std::vector<std::string> result;
    for (std::uint32_t i = 0; i < names.GetCount(); ++i)
        result.push_back(Narrow(names.GetAt(i)));
    return result;
}

TEST(SkinUtilsOperations, SkinNamesOfAClassAreSortedAndListedOnce)
{
    // "Small" is registered twice, and the suffix added below to one of them does not make it a
    // second name. "Util.knob" differs from "Util.Knob" only in case, so "Tiny" must stay out of
    // the result.
    const RCPtr<LSkinDescriptor> skins[] = {Skin("Util.Knob", "Small"), Skin("Util.Knob", "Big"),
                                            Skin("Util.Knob", "Small"), Skin("Util.knob", "Tiny"),
                                            Skin("Util.Other", "Alone")};
    skins[2]->GetSuffixes().Add(Wide("Dark"));
    EXPECT_EQ((std::vector<std::string>{"Big", "Small"}), SkinNames("Util.Knob"));
    EXPECT_TRUE(SkinNames("Util.Nothing").empty());
}

TEST(SkinUtilsOperations, SwitchingASkinCopiesItsLookEntries)
{
    const RCPtr<LSkinDescriptor> registered = Skin("Util.Switch", "Chosen");
    RCPtr<LRCPtrArray<LLookDescriptor>> looks(new LRCPtrArray<LLookDescriptor>(2, 2));
    registered->SetLooks(looks);

    // The result is a new descriptor with a looks array of its own, so replacing an entry there
    // leaves the registered skin as it was. The skin identifier and the sub-controls are shared
    // with the registered skin, so a change made through those reaches both.
    const RCPtr<LSkinDescriptor> copy = SkinUtils::SetControlDescriptorSkin(Wide("Util.Switch"), Wide("Chosen"));
    ASSERT_TRUE(copy);
    EXPECT_NE(registered.Get(), copy.Get());
    EXPECT_EQ(registered->GetSkinIdentifier().Get(), copy->GetSkinIdentifier().Get());
    EXPECT_EQ(registered->GetSubControls().Get(), copy->GetSubControls().Get());
    ASSERT_TRUE(copy->GetLooks());
    EXPECT_NE(looks.Get(), copy->GetLooks().Get());
    EXPECT_EQ(2u, copy->GetLooks()->GetCount());

    // An unknown skin name gives null, not an empty descriptor.
    EXPECT_FALSE(SkinUtils::SetControlDescriptorSkin(Wide("Util.Switch"), Wide("Missing")));
}

// Of a skin registered twice, as a skin kept in a file of its own is (the
// copy read from the file, and the description's own that lost its mark),
// the control takes the one read from the file, where it is kept, with its
// suffixes.
TEST(SkinUtilsOperations, SwitchingToASkinKeptInAFileOfItsOwnTakesItAsItIsKept)
{
    // Registered first and without suffixes, so a search that stopped at the first match would
    // return this one and fail the suffix check at the end.
    const RCPtr<LSkinDescriptor> descriptionsCopy = Skin("Util.Kept", "InFile");
    const RCPtr<LSkinDescriptor> readFromFile = Skin("Util.Kept", "InFile");
    readFromFile->SetStoredExternally(true);
    readFromFile->SetReadFileKey(Wide("Util.Kept"), Wide("InFile"));
    readFromFile->GetSuffixes().Add(Wide("Large"));

    const RCPtr<LSkinDescriptor> copy = SkinUtils::SetControlDescriptorSkin(Wide("Util.Kept"), Wide("InFile"));
    ASSERT_TRUE(copy);
    EXPECT_NE(readFromFile.Get(), copy.Get());
    EXPECT_EQ(readFromFile->GetSubControls().Get(), copy->GetSubControls().Get());
    EXPECT_TRUE(copy->IsStoredExternally());
    ASSERT_EQ(1u, copy->GetSuffixes().GetCount());
    EXPECT_EQ("Large", Narrow(copy->GetSuffixes().GetAt(0)));
}

TEST(SkinUtilsOperations, DescriptorsOfAClassAreCollectedDepthFirstWithoutLookingBelowAMatch)
{
    const auto make = [](const char* className, const char* name) {
        RCPtr<LControlDescriptor> descriptor(
            new LControlDescriptor(Wide(className), Wide(name), Wide("Util.Tree"), Wide("Owner")));
        descriptor->SetSkin(Skin(className, name));
        return descriptor;
    };
    const RCPtr<LControlDescriptor> root = make("Util.Root", "root");
    const RCPtr<LControlDescriptor> outer = make("Util.X", "outer");
    const RCPtr<LControlDescriptor> inner = make("Util.X", "inner");
    const RCPtr<LControlDescriptor> panel = make("Util.Y", "panel");
    const RCPtr<LControlDescriptor> deep = make("Util.X", "deep");
    // Builds root with the children outer, which holds inner, and panel, which holds deep.
    // InsertSubControl answers with a negative number when it fails.
    ASSERT_GE(outer->InsertSubControl(inner), 0);
    ASSERT_GE(panel->InsertSubControl(deep), 0);
    ASSERT_GE(root->InsertSubControl(outer), 0);
    ASSERT_GE(root->InsertSubControl(panel), 0);

    RCPtrArray<LControlDescriptor> found;
    // outer matches, so inner below it is not visited. panel does not match, so the walk goes on
    // into it and finds deep, which gives two results in tree order.
    SkinUtils::CollectControlDescriptorsOfClass(root, Wide("Util.X"), found);
    ASSERT_EQ(2u, found.GetCount());
    EXPECT_EQ(outer.Get(), found.GetAt(0).Get());
    EXPECT_EQ(deep.Get(), found.GetAt(1).Get());
    // The starting descriptor is tested too, and results are appended to the array without
    // clearing it: 2 + 1 = 3.
    SkinUtils::CollectControlDescriptorsOfClass(root, Wide("Util.Root"), found);
    EXPECT_EQ(3u, found.GetCount());
}

TEST(SkinUtilsOperations, IdentifierFormsOfIds)
{
    EXPECT_EQ("Framework_Ok_Button", SkinUtils::ReplaceDotsAndDashes("Framework.Ok-Button"));
    EXPECT_EQ("plain", SkinUtils::ReplaceDotsAndDashes("plain"));
    // Each character is replaced by itself; neighbours are not merged into one underscore.
    EXPECT_EQ("__", SkinUtils::ReplaceDotsAndDashes(".-"));
    EXPECT_EQ(3, SkinUtils::FindFirstOf("abc.d-e", ".-", 0));
    // The index counts from the start of the string, not from the starting position: the search
    // begins at 4 and finds the dash at 5. A start beyond the end, such as 10 in a string of 3,
    // gives -1.
    EXPECT_EQ(5, SkinUtils::FindFirstOf("abc.d-e", ".-", 4));
    EXPECT_EQ(-1, SkinUtils::FindFirstOf("abc.d-e", ".-", 6));
    EXPECT_EQ(-1, SkinUtils::FindFirstOf("abc", ".-", 10));
}

} // namespace
