#include "CodeGeneratorTestSupport.h"

#include <sys/stat.h>

using namespace KW;
using namespace CodeGeneratorTest;

namespace {

class ClassList : public CodeGeneratorFixture {};

struct ClassListCase {
    const char* golden;
    bool appClasses;
    // The list before the save; none when empty.
    std::vector<std::vector<std::string>> previous;
};

TEST_F(ClassList, ListAndRegistrationsMatchTheGoldenFiles)
{
    const ClassListCase cases[] = {
        // Defaults sorted by code units, upper case first; "Framework." left
        // out, "framework.Extra" listed; the non-ASCII name's class.
        {"no-list-yet", true, {}},
        // Hand edits keep their place and values ahead of the new names; a
        // name no control uses any more disappears.
        {"hand-edit-kept",
         true,
         {{"Tidewell.StatusLabel", "LStatus", "LLabel"},
          {"Tidewell.Gone", "LGone", "LControl"},
          {"Tidewell.MainControl", "LMainControl", "LPanel"}}},
        // An empty class is refilled and its base chosen by name.
        {"empty-class-refilled", true, {{"Tidewell.SettingsPanel", "", "LCustomBase"}}},
        // Two entries of one name collapse to the first.
        {"duplicate-names", true, {{"Tidewell.MainControl", "LFirst", "LControl"},
                                   {"Tidewell.MainControl", "LSecond", "LPanel"}}},
        {"no-classes", false, {}},
    };
    for (const ClassListCase& c : cases) {
        SCOPED_TRACE(c.golden);
        std::filesystem::remove_all(Path("AppSkins"));
        std::filesystem::remove_all(Path("GeneratedCode"));
        LoadDescription(c.appClasses ? AppDescription() : MinimalDescription());
        if (!c.previous.empty())
            mFolder.Write("AppSkins/Application.classes", ClassListText(c.previous));
        EXPECT_EQ(0, SkinUtils::WriteControlClassList());
        EXPECT_EQ(0, SkinUtils::WriteControlClassRegistrations());
        ExpectGolden(std::string(c.golden) + ".classes", File("AppSkins/Application.classes"));
        ExpectGolden(std::string(c.golden) + "-registrations.h", File("GeneratedCode/ControlClassRegistrations.h"));
        // A second save changes neither file.
        EXPECT_EQ(0, SkinUtils::WriteControlClassList());
        ExpectGolden(std::string(c.golden) + ".classes", File("AppSkins/Application.classes"));
        EXPECT_EQ(1, SkinUtils::WriteControlClassRegistrations());
    }
}

TEST_F(ClassList, AnUnchangedRegistrationHeaderKeepsItsFileAndTime)
{
    LoadDescription(AppDescription());
    ASSERT_EQ(0, SkinUtils::WriteControlClassList());
    ASSERT_EQ(0, SkinUtils::WriteControlClassRegistrations());
    const std::string header = Path("GeneratedCode/ControlClassRegistrations.h");
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, header.c_str(), old, 0));
    struct stat before {};
    ASSERT_EQ(0, ::stat(header.c_str(), &before));
    EXPECT_EQ(1, SkinUtils::WriteControlClassRegistrations());
    struct stat after {};
    ASSERT_EQ(0, ::stat(header.c_str(), &after));
    EXPECT_EQ(1000000000, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(ClassList, WithoutAListTheRegistrationHeaderIsNotWritten)
{
    LoadDescription(AppDescription());
    EXPECT_EQ(E_FAIL, SkinUtils::WriteControlClassRegistrations());
    EXPECT_FALSE(std::filesystem::exists(Path("GeneratedCode/ControlClassRegistrations.h")));
    SkinUtils::ControlClassList list;
    EXPECT_EQ(E_FAIL, SkinUtils::ReadControlClassList(list));
    EXPECT_EQ(0u, list.GetCount());
}

TEST_F(ClassList, OurReaderReadsWhatItWrote)
{
    LoadDescription(AppDescription());
    ASSERT_EQ(0, SkinUtils::WriteControlClassList());
    SkinUtils::ControlClassList list;
    ASSERT_EQ(0, SkinUtils::ReadControlClassList(list));
    ASSERT_EQ(5u, list.GetCount());
    EXPECT_EQ(std::string("Tidewell.\xC3\x84gypten"), list.GetAt(3).Name.GetText());
    EXPECT_EQ(std::string("LTidewell___gypten"), list.GetAt(3).CppClass.GetText());
    EXPECT_EQ(std::string("LPanel"), list.GetAt(1).CppBaseClass.GetText());
}

TEST(ClassListWithoutRoot, EveryGeneratorFailsAndTouchesNothing)
{
    ASSERT_FALSE(SkinUtils::SkinFolderExists());
    EXPECT_EQ(E_FAIL, SkinUtils::WriteControlClassList());
    EXPECT_EQ(E_FAIL, SkinUtils::WriteControlClassRegistrations());
    EXPECT_EQ(E_FAIL, SkinUtils::GenerateControlSources());
    EXPECT_FALSE(std::filesystem::exists("/AppSkins/Application.classes"));
    EXPECT_FALSE(std::filesystem::exists("/GeneratedCode"));
}

} // namespace
