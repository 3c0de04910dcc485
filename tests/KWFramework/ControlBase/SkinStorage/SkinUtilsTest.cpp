/*
 * Exercises the lookup of skin files below a skin root: folder texts, the split of file names into
 * base and suffixes, the scoring of candidates, the folder order of the resolvers and the ordering
 * of skin keys. Tests that search the root write real files into a fresh temporary folder and make
 * it the process-wide root through ScopedSkinRoot, which empties the root again at scope end. The
 * first test depends on that reset, since it expects to start with no root. Texts cross into the
 * framework through Wide and Strings and come back through Narrow and Texts, so failures print as
 * readable UTF-8.
 */
#include "KWFramework/ControlBase/SkinStorage/SkinFileIndex.h"
#include "KWFramework/ControlBase/SkinStorage/SkinKey.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"

#include "SkinStorageTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace KW;
using namespace SkinStorageTest;

namespace {

// Keeps the order and also the empty texts, because the tests check both: position decides a
// suffix's weight, and empty suffixes must reach the search to be dropped there.
StringArray Strings(const std::vector<std::string>& texts)
{
    StringArray array;
    for (const std::string& text : texts)
        array.Add(Wide(text));
    return array;
}

// Turns the array back into a standard vector, so that a single EXPECT_EQ compares count, order
// and contents.
std::vector<std::string> Texts(const StringArray& array)
{
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i < array.GetCount(); ++i)
        texts.push_back(Narrow(array.GetAt(i)));
    return texts;
}

// No ScopedSkinRoot here, so the root is empty. The folder getters still join it with their fixed
// tail, which gives texts such as "/AppSkins", while the item getters return an empty text and do
// not try such a path.
TEST(SkinFolders, EmptyRootKeepsPathTextsButLooksUpNothing)
{
    EXPECT_EQ(Wide(""), SkinUtils::GetSkinFolder());
    EXPECT_FALSE(SkinUtils::SkinFolderExists());
    EXPECT_EQ(Wide("/SharedComponents/Looks"), SkinUtils::GetSharedLooksFolder());
    EXPECT_EQ(Wide("/SharedComponents/Images"), SkinUtils::GetSharedImagesFolder());
    EXPECT_EQ(Wide("/AppSkins"), SkinUtils::GetAppSkinsFolder());
    EXPECT_EQ(Wide("/GeneratedCode"), SkinUtils::GetGeneratedCodeFolder());
    EXPECT_EQ(Wide(""), SkinUtils::GetLookFilePath(Wide("Frame")));
    EXPECT_EQ(Wide(""), SkinUtils::GetPartFilePath(Wide("tmp")));
    EXPECT_EQ(Wide(""), SkinUtils::GetNonClientListFilePath(Wide("tmp")));

    // The search takes the array by reference and drops empty suffixes from it even when there is
    // no root to search: {"", "Large", ""} comes back as {"Large"}.
    StringArray suffixes = Strings({"", "Large", ""});
    EXPECT_EQ(Wide(""), SkinUtils::FindSkinFile(Wide("Framework.Button"), Wide("Dark"), suffixes));
    EXPECT_EQ(std::vector<std::string>{"Large"}, Texts(suffixes));
}

TEST(SkinFolders, RootPathsAndItemFiles)
{
    TempFolder root;
    // Declared after the folder, so it is destroyed first: the root text is emptied before the
    // folder it names is removed.
    ScopedSkinRoot scoped(root.Path());
    EXPECT_TRUE(SkinUtils::SkinFolderExists());
    EXPECT_EQ(Wide(root.Path("SharedComponents/NonClientLists")), SkinUtils::GetSharedNonClientListsFolder());
    EXPECT_EQ(Wide(root.Path("SharedComponents/Skins")), SkinUtils::GetSharedSkinsFolder());
    EXPECT_EQ(Wide(root.Path("SharedComponents/Parts")), SkinUtils::GetSharedPartsFolder());
    EXPECT_EQ(Wide(root.Path("Images")), SkinUtils::GetImagesFolder());

    // An item name becomes a path by adding the extension of its kind, here .lkd for looks and
    // .vpt for parts. The path comes back only if it is a file: the directory Folder.lkd has a
    // fitting name and is still not found. Outside.lkd exists, so the empty result for
    // "../Looks/Outside" shows that the name is refused, not that the file is missing.
    const std::string look = root.Write("SharedComponents/Looks/Gantry.MasterBackground.lkd", "{}");
    root.MakeFolder("SharedComponents/Looks/Folder.lkd");
    root.Write("SharedComponents/Looks/Outside.lkd", "{}");
    EXPECT_EQ(Wide(look), SkinUtils::GetLookFilePath(Wide("Gantry.MasterBackground")));
    EXPECT_EQ(Wide(""), SkinUtils::GetLookFilePath(Wide("Folder")));
    EXPECT_EQ(Wide(""), SkinUtils::GetLookFilePath(Wide("Missing")));
    EXPECT_EQ(Wide(""), SkinUtils::GetLookFilePath(Wide("../Looks/Outside")));
    const std::string part = root.Write("SharedComponents/Parts/Knob.vpt", "{}");
    EXPECT_EQ(Wide(part), SkinUtils::GetPartFilePath(Wide("Knob")));
}

// One file name and its expected split. The base and suffixes count only where splits is true.
struct SplitCase {
    const char* fileName;
    bool splits;
    const char* base;
    std::vector<std::string> suffixes;
};

TEST(SkinFolders, SkinFileNamesSplitIntoBaseAndSuffixes)
{
    // The base ends at the first "--" and the rest is cut at "_". An underscore at the very start
    // of a suffix belongs to that suffix: "A__B" gives "A", then one separator, then "_B", and
    // "_Red" stays whole. Nothing after "--" still gives one suffix, the empty one. An empty base,
    // an extension in another case or text after the extension makes the split fail.
    const SplitCase cases[] = {
        {"Dark.skn", true, "Dark", {}},
        {"Dark--Large.skn", true, "Dark", {"Large"}},
        {"Dark--Large_Red.skn", true, "Dark", {"Large", "Red"}},
        {"Dark--_Red.skn", true, "Dark", {"_Red"}},
        {"Dark--A__B.skn", true, "Dark", {"A", "_B"}},
        {"Dark--.skn", true, "Dark", {""}},
        {"--Large.skn", false, "", {}},
        {".skn", false, "", {}},
        {"Dark.SKN", false, "", {}},
        {"Dark.skn.bak", false, "", {}},
    };
    for (const SplitCase& test : cases) {
        WideString base;
        StringArray suffixes;
        EXPECT_EQ(test.splits, SkinUtils::SplitSkinFileName(Wide(test.fileName), base, suffixes)) << test.fileName;
        // After a failed split the outputs are not compared, so the table fixes nothing about what
        // they hold then.
        if (test.splits) {
            EXPECT_EQ(Wide(test.base), base) << test.fileName;
            EXPECT_EQ(test.suffixes, Texts(suffixes)) << test.fileName;
        }
    }
}

// One search for the class Framework.Button. The order of the requested suffixes matters, since an
// earlier one weighs more. The order of the files is only the order in which they are written.
struct FindCase {
    const char* name;
    const char* skin;
    std::vector<std::string> requested;
    std::vector<std::string> files; // below the root
    const char* expected;           // below the root, or "" for none
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FindCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const FindCase& c, std::ostream* os)
{
    *os << c.name;
}

class BestSkinFile : public ::testing::TestWithParam<FindCase> {};

// Each case builds its own folder and root, so files of one case cannot answer another.
TEST_P(BestSkinFile, ScoresRequestedSuffixes)
{
    const FindCase& test = GetParam();
    TempFolder root;
    ScopedSkinRoot scoped(root.Path());
    for (const std::string& file : test.files)
        root.Write(file, "{}");
    StringArray requested = Strings(test.requested);
    const WideString found = SkinUtils::FindSkinFile(Wide("Framework.Button"), Wide(test.skin), requested);
    // An empty expectation means no match and is compared as an empty text, without being joined
    // to the root.
    EXPECT_EQ(std::string(test.expected).empty() ? std::string() : root.Path(test.expected), Narrow(found));
}

// The two places searched for a class: its own folder under AppSkins and the shared one. With
// equal scores the own folder wins.
const std::string kOwn = "AppSkins/Framework.Button/";
const std::string kShared = "SharedComponents/Skins/Framework.Button/";

// A file qualifies only if all its suffixes are requested. Among those the better score wins, then
// the own folder over the shared one, then the name in the exact case asked for, then the first
// listed. Listing does not follow creation: Dark--Red_Large is written first, yet Dark--Large_Red
// wins the tie. Suffixes are cut after the first "--", so Dark---Red carries "-Red" whether Dark
// or Dark- is asked for. The cases with Case and case need a file system that tells them apart;
// elsewhere the second write would replace the first file.
INSTANTIATE_TEST_SUITE_P(
    SkinFolders, BestSkinFile,
    ::testing::Values(
        FindCase{"AllFourVariantsTakeTheFullScore", "Dark", {"Large", "Red"},
                 {kOwn + "Dark.skn", kOwn + "Dark--Red.skn", kOwn + "Dark--Large.skn", kOwn + "Dark--Large_Red.skn"},
                 "AppSkins/Framework.Button/Dark--Large_Red.skn"},
        FindCase{"EarlierSuffixOutweighsLater", "Dark", {"Red", "Large"},
                 {kOwn + "Dark--Large.skn", kOwn + "Dark--Red.skn"}, "AppSkins/Framework.Button/Dark--Red.skn"},
        FindCase{"UnrequestedSuffixNeverTaken", "Dark", {"Large", "Red"},
                 {kOwn + "Dark--Blue.skn", kOwn + "Dark--Red.skn"}, "AppSkins/Framework.Button/Dark--Red.skn"},
        FindCase{"MoreSuffixesThanRequested", "Dark", {}, {kOwn + "Dark--Large.skn"}, ""},
        FindCase{"PlainFileWhenNothingBetter", "Dark", {"Large"}, {kOwn + "Dark.skn", kOwn + "Dark--Blue.skn"},
                 "AppSkins/Framework.Button/Dark.skn"},
        FindCase{"PrefixIgnoresCase", "dark", {}, {kOwn + "Dark.skn"}, "AppSkins/Framework.Button/Dark.skn"},
        FindCase{"ExtensionKeepsCase", "Dark", {}, {kOwn + "Dark.SKN"}, ""},
        FindCase{"LongerNameIsAnotherSkin", "Dark", {}, {kOwn + "Darker.skn"}, ""},
        FindCase{"EqualScoresFirstListedWins", "Dark", {"Large", "Red"},
                 {kOwn + "Dark--Red_Large.skn", kOwn + "Dark--Large_Red.skn"},
                 "AppSkins/Framework.Button/Dark--Large_Red.skn"},
        FindCase{"OwnFolderBeforeShared", "Dark", {"Red"}, {kShared + "Dark--Red.skn", kOwn + "Dark--Red.skn"},
                 "AppSkins/Framework.Button/Dark--Red.skn"},
        FindCase{"SharedFolderWhenBetter", "Dark", {"Red"}, {kOwn + "Dark.skn", kShared + "Dark--Red.skn"},
                 "SharedComponents/Skins/Framework.Button/Dark--Red.skn"},
        FindCase{"SuffixNameMayHoldSeparators", "Dark", {"_Red"}, {kOwn + "Dark--_Red.skn"},
                 "AppSkins/Framework.Button/Dark--_Red.skn"},
        FindCase{"SkinNameWithSeparatorFindsNothing", "A--B", {}, {kOwn + "A--B.skn", kOwn + "A.skn"}, ""},
        FindCase{"EmptySkinNameFindsNothing", "", {}, {kOwn + ".skn"}, ""},
        FindCase{"PrefixIgnoresCaseBeyondAscii", "\xC3\xA4rger", {}, {kOwn + "\xC3\x84rger.skn"},
                 "AppSkins/Framework.Button/\xC3\x84rger.skn"},
        FindCase{"SkinNameEndingInADash", "Dark-", {"-Red"}, {kOwn + "Dark-.skn", kOwn + "Dark---Red.skn"},
                 "AppSkins/Framework.Button/Dark---Red.skn"},
        FindCase{"ThirdDashBelongsToTheSuffix", "Dark", {"-Red"}, {kOwn + "Dark---Red.skn"},
                 "AppSkins/Framework.Button/Dark---Red.skn"},
        FindCase{"SeparatorInsideTheExtensionIsNoSkin", "Dark", {}, {kOwn + "Dark--.skn.skn"}, ""},
        // Files whose names differ only in case: each skin reads its own,
        // whether it is listed first (Case) or second (case).
        FindCase{"OwnCaseListedFirst", "Case", {}, {kOwn + "Case.skn", kOwn + "case.skn"},
                 "AppSkins/Framework.Button/Case.skn"},
        FindCase{"OwnCaseListedSecond", "case", {}, {kOwn + "Case.skn", kOwn + "case.skn"},
                 "AppSkins/Framework.Button/case.skn"},
        FindCase{"OwnCaseAmongFullScores", "case", {"Red"}, {kOwn + "Case--Red.skn", kOwn + "case--Red.skn"},
                 "AppSkins/Framework.Button/case--Red.skn"},
        FindCase{"ScoreBeforeCase", "case", {"Red"}, {kOwn + "Case--Red.skn", kOwn + "case.skn"},
                 "AppSkins/Framework.Button/Case--Red.skn"},
        FindCase{"FolderBeforeCase", "case", {}, {kOwn + "Case.skn", kShared + "case.skn"},
                 "AppSkins/Framework.Button/Case.skn"}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

TEST(SkinFolders, EmptySuffixesLeaveTheCallersArrayAndManySuffixesStayInRange)
{
    TempFolder root;
    ScopedSkinRoot scoped(root.Path());
    root.Write(kOwn + "Dark--Large.skn", "{}");
    StringArray requested = Strings({"", "Large"});
    EXPECT_EQ(Wide(root.Path(kOwn + "Dark--Large.skn")),
              SkinUtils::FindSkinFile(Wide("Framework.Button"), Wide("Dark"), requested));
    // The empty suffix has been removed from the caller's array as well, not just skipped in the
    // scoring.
    EXPECT_EQ(std::vector<std::string>{"Large"}, Texts(requested));

    // Forty requested suffixes: the first 31 are scored, the rest ignored.
    root.Write(kOwn + "Dark--S35.skn", "{}");
    // The names run from S0 to S39, and the scored ones are S0 to S30. S35 lies beyond them, so
    // its file counts as one with an unrequested suffix.
    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i)
        many.push_back("S" + std::to_string(i));
    StringArray manyRequested = Strings(many);
    // With this file gone Dark--S35.skn is the only one left, so the empty result below is about
    // S35 alone.
    std::filesystem::remove(root.Path(kOwn + "Dark--Large.skn"));
    EXPECT_EQ(Wide(""), SkinUtils::FindSkinFile(Wide("Framework.Button"), Wide("Dark"), manyRequested));
    // S0 is the first requested suffix and so within the scored range, which shows that a long
    // list still finds what it should.
    root.Write(kOwn + "Dark--S0.skn", "{}");
    EXPECT_EQ(Wide(root.Path(kOwn + "Dark--S0.skn")),
              SkinUtils::FindSkinFile(Wide("Framework.Button"), Wide("Dark"), manyRequested));

    // A class name that is no single folder level names no folder.
    root.Write("AppSkins/Dark.skn", "{}");
    // Joined plainly, the class name "." would lead to the AppSkins/Dark.skn just written, so the
    // empty result comes from refusing the name.
    StringArray none;
    EXPECT_EQ(Wide(""), SkinUtils::FindSkinFile(Wide(".."), Wide("Dark"), none));
    EXPECT_EQ(Wide(""), SkinUtils::FindSkinFile(Wide("."), Wide("Dark"), none));
}

// One name given to all three resolvers, with the files that exist at that time. An empty
// expectation means that the resolver finds nothing.
struct ResolveCase {
    const char* name;
    std::vector<std::string> files;
    const char* image;       // expected below the folder
    const char* application; // expected below the folder
    const char* skin;        // expected below the folder
};

// One load lists each class folder once: files that appear later are not
// seen by its index, while a new search sees them.
TEST(SkinFolders, AnIndexListsEachFolderOnce)
{
    TempFolder root;
    ScopedSkinRoot scoped(root.Path());
    root.Write(kOwn + "Dark.skn", "{}");
    SkinFileIndex index;
    StringArray none;
    // This search makes the index take its listing of the class folder, so it has to come before
    // the two writes below. Files written earlier would be part of the listing.
    EXPECT_EQ(root.Path(kOwn + "Dark.skn"), Narrow(index.FindSkinFile(Wide("Framework.Button"), Wide("Dark"), none)));
    root.Write(kOwn + "Dark--Red.skn", "{}");
    root.Write(kOwn + "Light.skn", "{}");
    StringArray red = Strings({"Red"});
    // Dark--Red.skn would score better but is not in the kept listing, so the index still answers
    // with the plain file. Light is missing for the same reason.
    EXPECT_EQ(root.Path(kOwn + "Dark.skn"), Narrow(index.FindSkinFile(Wide("Framework.Button"), Wide("Dark"), red)));
    EXPECT_EQ("", Narrow(index.FindSkinFile(Wide("Framework.Button"), Wide("Light"), none)));
    // The static search lists the folder anew and therefore finds both later files.
    EXPECT_EQ(root.Path(kOwn + "Dark--Red.skn"),
              Narrow(SkinUtils::FindSkinFile(Wide("Framework.Button"), Wide("Dark"), red)));
    EXPECT_EQ(root.Path(kOwn + "Light.skn"),
              Narrow(SkinUtils::FindSkinFile(Wide("Framework.Button"), Wide("Light"), none)));
}

TEST(SkinFolders, ResolversTryTheirFoldersInOrder)
{
    // The folder itself comes first for all three resolvers, as c.png shows. Images then go to
    // Images before SharedComponents/Images, application files to AppSkins, and skin files to
    // AppSkins or SharedComponents/Skins. A name that climbs with ".." resolves to nothing.
    const ResolveCase cases[] = {
        {"a.png", {"Images/a.png", "SharedComponents/Images/a.png"}, "Images/a.png", "", ""},
        {"b.png", {"SharedComponents/Images/b.png"}, "SharedComponents/Images/b.png", "", ""},
        {"c.png", {"c.png", "Images/c.png"}, "c.png", "c.png", "c.png"},
        {"none.png", {}, "", "", ""},
        {"Application.dsc", {"AppSkins/Application.dsc"}, "", "AppSkins/Application.dsc", "AppSkins/Application.dsc"},
        {"Extra.appskin",
         {"SharedComponents/Skins/Extra.appskin"},
         "",
         "",
         "SharedComponents/Skins/Extra.appskin"},
        {"../outside.png", {"outside.png"}, "", "", ""},
    };
    for (const ResolveCase& test : cases) {
        // A new folder for each case, so a file left by an earlier one cannot be found by a later
        // one. The resolvers get the folder as an argument and need no skin root.
        TempFolder folder;
        for (const std::string& file : test.files)
            folder.Write(file, "x");
        const auto expect = [&](const char* relative) {
            return std::string(relative).empty() ? std::string() : folder.Path(relative);
        };
        EXPECT_EQ(expect(test.image), Narrow(ResolveImageFilePath(folder.WidePath(), Wide(test.name)))) << test.name;
        EXPECT_EQ(expect(test.application), Narrow(ResolveApplicationFilePath(folder.WidePath(), Wide(test.name))))
            << test.name;
        EXPECT_EQ(expect(test.skin), Narrow(ResolveSkinFilePath(folder.WidePath(), Wide(test.name)))) << test.name;
    }
    // A resource location names resources without looking for them.
    EXPECT_EQ(Wide("::a.png"), ResolveImageFilePath(Wide("::"), Wide("a.png")));
    EXPECT_EQ(Wide("::Application.dsc"), ResolveApplicationFilePath(Wide("::"), Wide("Application.dsc")));
    EXPECT_EQ(Wide("::Framework.Skinning.appskin"), ResolveSkinFilePath(Wide("::"), Wide("Framework.Skinning.appskin")));
    // An empty folder text is not taken as a resource location: the result is empty, not the bare
    // name.
    EXPECT_EQ(Wide(""), ResolveImageFilePath(Wide(""), Wide("a.png")));
}

// Compares class, then skin, then the suffix lists element by element, where a list that is the
// start of another comes first: {} before {a} before {a, b}.
TEST(SkinKeys, OrderByClassSkinThenSuffixLists)
{
    const SkinKey plain{Wide("Framework.Button"), Wide("Dark"), {}};
    const SkinKey a{Wide("Framework.Button"), Wide("Dark"), {Wide("a")}};
    const SkinKey ab{Wide("Framework.Button"), Wide("Dark"), {Wide("a"), Wide("b")}};
    // Case matters and the order is by character code: "B" (0x42) comes before "a" (0x61), which
    // an order that ignores case would turn round.
    const SkinKey upper{Wide("Framework.Button"), Wide("B"), {}};
    const SkinKey lower{Wide("Framework.Button"), Wide("a"), {}};
    // The class decides before the skin is looked at, so Alpha with skin "Z" still comes before
    // Button with skin "B".
    const SkinKey otherClass{Wide("Framework.Alpha"), Wide("Z"), {}};
    EXPECT_TRUE(plain < a);
    EXPECT_TRUE(a < ab);
    EXPECT_FALSE(ab < a);
    EXPECT_FALSE(a == ab);
    EXPECT_TRUE(upper < lower);
    EXPECT_TRUE(otherClass < upper);
    // A key must not come before itself, or sorted containers and sorting could not rely on the
    // order.
    EXPECT_FALSE(plain < plain);
    EXPECT_EQ(Wide("Framework.Button:Dark--a_b"), ab.ToString());
}

} // namespace
