/*
 * Checks the text of the generated string table header and how a save puts it on disk. The first
 * test compares text built straight from a set of ids with golden files; the fixture tests write a
 * JSON description, run a load and save, and then look at the header on disk. The last two tests
 * compile and run a small program that includes the saved header, which proves the constants hold
 * their ids. Descriptions must be in the folder before LoadAndSave is called.
 */
#include "KWFramework/ControlBase/SkinStorage/StringTableHeader.h"

#include "SkinSavingTestSupport.h"
#include "Support/CompileCheck.h"

#include <sys/stat.h>

using namespace KW;
using namespace SkinSavingTest;

namespace {

// The set sorts the ids and drops repeats, so the order in which a test lists them cannot change
// the header.
std::set<WideString> Ids(std::initializer_list<const char*> ids)
{
    std::set<WideString> set;
    for (const char* id : ids)
        set.insert(Wide(id));
    return set;
}

TEST(StringTableHeaderText, MatchesTheGoldenFiles)
{
    ExpectGolden("StringTables-example.h", BuildStringTableHeaderText(Ids({"LABEL", "MENU.FILE-OPEN"})));
    ExpectGolden("StringTables-empty.h", BuildStringTableHeaderText({}));
    // "a-b" and "a.b" differ only in a character that no identifier can hold, so this golden file
    // also covers two ids competing for one constant.
    ExpectGolden("StringTables-unusual.h", BuildStringTableHeaderText(Ids({"a-b", "a.b", "Größe", "x y+z"})));
}

Json WithStringIds(std::initializer_list<const char*> ids)
{
    Json document = MinimalDescription();
    Json table = Json::array();
    for (const char* id : ids)
        table.push_back(Json{{"id", id}, {"help", ""}, {"strings", Json::array({Json{{"lcid", 9}, {"text", "t"}}})}});
    document["skins"][0]["stringTable"] = table;
    return document;
}

class StringTableHeader : public SkinRootFixture {
protected:
    std::string HeaderPath() const { return Path("GeneratedCode/StringTables.h"); }
};

TEST_F(StringTableHeader, AnUnchangedHeaderIsLeftUntouched)
{
    mFolder.Write("AppSkins/Application.dsc", WithStringIds({"LABEL", "MENU.FILE-OPEN"}).dump());
    EXPECT_EQ(0, LoadAndSave());
    // The saved header must equal the golden text that the builder alone gave for the same two
    // ids.
    EXPECT_EQ(ReadText(GoldenPath("StringTables-example.h")), ReadText(HeaderPath()));
    struct stat before {};
    ASSERT_EQ(0, ::stat(HeaderPath().c_str(), &before));
    // Mark the file so that any rewrite shows.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, HeaderPath().c_str(), old, 0));
    // A first save returns 0, and a save that finds its output already in place returns 1.
    EXPECT_EQ(1, LoadAndSave());
    struct stat after {};
    ASSERT_EQ(0, ::stat(HeaderPath().c_str(), &after));
    // The old time shows a rewrite in place; the inode below shows a new file moved over the old
    // one, even if its time were copied.
    EXPECT_EQ(1000000000, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(StringTableHeader, ALongerOldHeaderIsReplacedWhole)
{
    // An overwrite that did not cut the old file short would leave a tail of x after the new text.
    mFolder.Write("GeneratedCode/StringTables.h", std::string(5000, 'x'));
    mFolder.Write("AppSkins/Application.dsc", MinimalDescription().dump());
    EXPECT_EQ(0, LoadAndSave());
    EXPECT_EQ(ReadText(GoldenPath("StringTables-empty.h")), ReadText(HeaderPath()));
}

TEST_F(StringTableHeader, AFolderWhereTheHeaderGoesFailsTheSaveWithoutThrowing)
{
    mFolder.MakeFolder("GeneratedCode/StringTables.h");
    mFolder.Write("AppSkins/Application.dsc", MinimalDescription().dump());
    EXPECT_LT(LoadAndSave(), 0);
}

TEST_F(StringTableHeader, AFileWhereTheFolderGoesFailsTheSaveWithoutThrowing)
{
    // The folder has to go first, because a plain file cannot take the name of an existing folder.
    std::filesystem::remove_all(Path("GeneratedCode"));
    mFolder.Write("GeneratedCode", "not a folder");
    mFolder.Write("AppSkins/Application.dsc", MinimalDescription().dump());
    // Starting from S_OK means that a throw, which leaves the result unset, also fails the check
    // below it.
    KWRESULT result = S_OK;
    EXPECT_NO_THROW(result = LoadAndSave());
    EXPECT_LT(result, 0);
    // The description is saved with its header or not at all.
    EXPECT_EQ(MinimalDescription().dump(), ReadText(Path("AppSkins/Application.dsc")));
}

TEST_F(StringTableHeader, AnIdThatLooksLikeCodeCompilesAndKeepsItsText)
{
    // Each of the six characters that cannot stand in an identifier becomes one underscore, which
    // gives SID_Q___x_D__ in the probe below.
    const std::string id = "Q\")\\x\nD;\t";
    mFolder.Write("AppSkins/Application.dsc", WithStringIds({id.c_str(), "Plain.Id"}).dump());
    ASSERT_EQ(0, LoadAndSave());
    // The probe defines _T and _TCHAR before the include because the header needs them. Its exit
    // code is the strcmp result, so 0 means the plain id matched too.
    mFolder.Write("probe.cpp", "#include <cstdio>\n#include <cstring>\n#define _T(x) x\nusing _TCHAR = char;\n"
                               "#include \"GeneratedCode/StringTables.h\"\n"
                               "int main() { std::fwrite(SID_Q___x_D__, 1, std::strlen(SID_Q___x_D__), stdout);\n"
                               "  return std::strcmp(SID_Plain_Id, \"Plain.Id\"); }\n");
    const TestSupport::RunResult compiled = TestSupport::CompileCxx(
        Path("probe.cpp"), TestSupport::CompileMode::Link, Path("probe"), Path("compile.log"), {"-I" + Path("")});
    ASSERT_EQ(0, compiled.exitCode) << compiled.output;
    const TestSupport::RunResult run = TestSupport::RunAndCapture({Path("probe")}, Path("run.log"));
    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ(id, run.output);
}

// Every character that cannot stand in an identifier is mapped, and ids that
// then give one identifier are numbered in id order: the header compiles and
// each constant holds its own id.
TEST_F(StringTableHeader, IdsThatMapToOneIdentifierGetNumberedConstants)
{
    // The literals are split because a hex escape would swallow a following b or e. Mapping works
    // by byte: the two-byte space gives a__b, while a"b and a_b both give a_b, and the later one
    // in id order becomes a_b2.
    const char* const ids[] = {"a\xC2\xA0" "b", "a\"b", "a_b", "Gr\xC3\xB6\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"};
    mFolder.Write("AppSkins/Application.dsc", WithStringIds({ids[0], ids[1], ids[2], ids[3], ids[4]}).dump());
    ASSERT_EQ(0, LoadAndSave());
    mFolder.Write("probe.cpp", "#include <cstdio>\n#include <initializer_list>\n#define _T(x) x\n"
                               "using _TCHAR = char;\n#include \"GeneratedCode/StringTables.h\"\n"
                               "int main() { for (const char* id : {SID_a__b, SID_a_b, SID_a_b2, SID_Gr____e, SID_Gr____e2})\n"
                               "  std::printf(\"%s|\", id); }\n");
    const TestSupport::RunResult compiled = TestSupport::CompileCxx(
        Path("probe.cpp"), TestSupport::CompileMode::Link, Path("probe"), Path("compile.log"), {"-I" + Path("")});
    ASSERT_EQ(0, compiled.exitCode) << compiled.output;
    const TestSupport::RunResult run = TestSupport::RunAndCapture({Path("probe")}, Path("run.log"));
    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ(std::string(ids[0]) + "|" + ids[1] + "|" + ids[2] + "|" + ids[3] + "|" + ids[4] + "|", run.output);
}

} // namespace
