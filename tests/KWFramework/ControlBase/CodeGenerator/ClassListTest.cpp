#include "CodeGeneratorTestSupport.h"

#include <sys/stat.h>

using namespace KW;
using namespace CodeGeneratorTest;

namespace {

class ClassList : public CodeGeneratorFixture {};

enum class Description { Minimal, App, Colliding };

struct ClassListCase {
    const char* golden;
    Description description;
    // The list before the save; none when empty.
    std::vector<std::vector<std::string>> previous;
};

TEST_F(ClassList, ListAndRegistrationsMatchTheGoldenFiles)
{
    const ClassListCase cases[] = {
        // Defaults sorted by code units, upper case first; "Framework." left
        // out, "framework.Extra" listed; the non-ASCII name's class.
        {"no-list-yet", Description::App, {}},
        // Hand edits keep their place and values ahead of the new names; a
        // name no control uses any more disappears.
        {"hand-edit-kept",
         Description::App,
         {{"Tidewell.StatusLabel", "LStatus", "LLabel"},
          {"Tidewell.Gone", "LGone", "LControl"},
          {"Tidewell.MainControl", "LMainControl", "LPanel"}}},
        // An empty class is refilled and its base chosen by name.
        {"empty-class-refilled", Description::App, {{"Tidewell.SettingsPanel", "", "LCustomBase"}}},
        // Two entries of one name collapse to the first.
        {"duplicate-names", Description::App, {{"Tidewell.MainControl", "LFirst", "LControl"},
                                   {"Tidewell.MainControl", "LSecond", "LPanel"}}},
        {"no-classes", Description::Minimal, {}},
        // Names whose default classes are one identifier get numbered
        // classes, which later saves keep.
        {"colliding-names", Description::Colliding, {}},
        // One class chosen by hand for both names stays shared.
        {"colliding-names-shared", Description::Colliding,
         {{"Tidewell.A-b", "LShared", "LControl"}, {"Tidewell.A_b", "LShared", "LControl"}}},
    };
    for (const ClassListCase& c : cases) {
        SCOPED_TRACE(c.golden);
        std::filesystem::remove_all(Path("AppSkins"));
        std::filesystem::remove_all(Path("GeneratedCode"));
        LoadDescription(c.description == Description::Colliding ? CollidingDescription()
                        : c.description == Description::App     ? AppDescription()
                                                                : MinimalDescription());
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
