/*
 * Feeds the three generators damaged, oddly named or blocked input and checks both the status each
 * one returns and what is then on disk. A test loads a description, usually writes the templates,
 * then plants a class list or a folder at an output path before running the generators. The class
 * list feeds the other two steps, so an unreadable list fails all of them, while a blocked output
 * fails just the step that writes it. Comparisons with golden files and a compile step show that
 * the remaining output is still usable.
 */
#include "CodeGeneratorTestSupport.h"

using namespace KW;
using namespace CodeGeneratorTest;

namespace {

class BadInput : public CodeGeneratorFixture {};

TEST_F(BadInput, AClassListThatDoesNotReadIsKeptAndNothingIsWritten)
{
    // Each text breaks one expectation of the reader. The last two are well-formed JSON with an
    // empty classes array, so only a limit can refuse them: 300 nested arrays exceed the depth
    // limit, and 15 bytes of JSON followed by 16 MiB of spaces exceed the size limit.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"not JSON", "{\"classes\": [ {\"Name\": \"A\", "},
        {"missing member", R"({"classes": [{"Name": "Tidewell.MainControl", "C++ Class": "LMain"}]})"},
        {"member not text", R"({"classes": [{"Name": "A", "C++ Class": 5, "C++ Base Class": "LControl"}]})"},
        {"element not an object", R"({"classes": ["Tidewell.MainControl"]})"},
        {"not an object", R"([{"Name": "A", "C++ Class": "LA", "C++ Base Class": "LControl"}])"},
        {"no classes member", R"({"version": 1, "list": []})"},
        {"classes not an array", R"({"classes": {"Name": "A", "C++ Class": "LA", "C++ Base Class": "LControl"}})"},
        {"nested too deeply", "{\"x\": " + std::string(300, '[') + std::string(300, ']') + ", \"classes\": []}"},
        {"too large", "{\"classes\": []}" + std::string(16u * 1024u * 1024u, ' ')},
    };
    LoadDescription(AppDescription());
    WriteTemplates();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Path("AppSkins/SkeletonSources"));
        std::filesystem::remove_all(Path("GeneratedCode"));
        mFolder.Write("AppSkins/Application.classes", c.text);
        // Taken after the bad list is in place, so any difference found later comes from the
        // generators.
        const auto before = Tree();
        // If RunGenerators throws, the results stay zeroed, which reads as success, and the E_FAIL
        // checks below fail as well.
        Results results{};
        EXPECT_NO_THROW(results = RunGenerators());
        EXPECT_EQ(E_FAIL, results.classList);
        EXPECT_EQ(E_FAIL, results.registrations);
        EXPECT_EQ(E_FAIL, results.sources);
        EXPECT_TRUE(before == Tree());
        SkinUtils::ControlClassList list;
        EXPECT_EQ(E_FAIL, SkinUtils::ReadControlClassList(list));
        // A failed read must leave the caller's list empty, with no entries from the part that did
        // parse.
        EXPECT_EQ(0u, list.GetCount());
    }
}

// Names that look like code or like paths: the outputs compile, literals
// keep the names, and nothing lands outside the generator's folders.
TEST_F(BadInput, CraftedNamesAreEscapedOrLeftOut)
{
    // Pasted unescaped into a string argument, this name would close the literal and the call, add
    // a declaration and comment out the rest of the line.
    const std::string craftedClass = "A\"); int x; //";
    Json document = AppDescription();
    // The first child name needs escaping in a literal, and the second looks like a $...$ template
    // marker and ends in a newline. The third child uses Tidewell.StatusLabel, whose listed class
    // below is shaped like a path.
    document["controls"].push_back(ControlSkin(craftedClass, "Main",
                                               Json::array({Entry("a\"b\\", "Framework.Button", "Small", 0),
                                                            Entry("$ChildrenNotifiations$\n", "Framework.Button", "Small", 1),
                                                            Entry("bad", "Tidewell.StatusLabel", "Plain", 2)})));
    document["skins"][0]["subControls"].push_back(Entry("crafted", craftedClass, "Main", 5));
    LoadDescription(document);
    WriteTemplates();
    // Neither listed class is a C++ identifier. The crafted control has no entry here, so its
    // class is derived from its name.
    mFolder.Write("AppSkins/Application.classes",
                  ClassListText({{"Tidewell.MainControl", "LFoo; int x", "LControl"},
                                 {"Tidewell.StatusLabel", "L../../evil", "LControl"}}));
    const Results results = RunGenerators();
    // Unusable class names are left out without failing any of the three steps.
    EXPECT_EQ(0, results.classList);
    EXPECT_EQ(0, results.registrations);
    EXPECT_EQ(0, results.sources);
    ExpectGeneratedGolden("crafted");
    // Without its leading L the class is ../../evil, which, taken from AppSkins/SkeletonSources,
    // would name evil.cpp and evil.h in the root folder.
    EXPECT_FALSE(std::filesystem::exists(Path("evil.cpp")));
    EXPECT_FALSE(std::filesystem::exists(Path("evil.h")));
    EXPECT_FALSE(std::filesystem::exists(Path("AppSkins/SkeletonSources/.cpp")));
    // The derived classes have one underscore for each byte that cannot stand in an identifier:
    // the four characters after A become four underscores, giving LA____int_x____. The two listed
    // classes that are not identifiers are absent.
    ExpectGeneratedSourcesCompile({"LA____int_x____", "LTidewell_SettingsPanel", "LTidewell___gypten", "Lframework_Extra"});
}

// A skeleton that cannot be written fails the run; its class stays both
// registered and included, so the two headers agree. A class no file name
// can hold is left out of all three outputs; a name just under the file
// system's limit is written.
TEST_F(BadInput, SkeletonsThatCannotBeWrittenAreReportedAndLeftOut)
{
    const std::string tooLong = "L" + std::string(10 * 1024, 'x');
    // The file name drops the L and adds .cpp, so 251 + 4 = 255 bytes, the usual limit for one
    // name. With one more y the source needs 256 bytes; its .h name would still fit, yet the class
    // is refused as a whole.
    const std::string longest = "L" + std::string(251, 'y');
    const struct {
        const char* name;
        std::string cppClass;
        // A folder that already has the output's name makes writing that file fail; null means
        // nothing is in the way.
        const char* folderInTheWay;
        KWRESULT sources;
        // Whether the .cpp is expected to exist; checked just for rows without a folder in the
        // way.
        bool generated;
    } cases[] = {
        {"a 10 KB class name", tooLong, nullptr, E_FAIL, false},
        {"a name one byte too long", longest + "y", nullptr, E_FAIL, false},
        {"the longest name a file takes", longest, nullptr, 0, true},
        {"a folder where the source goes", "LTidewell_MainControl", "Tidewell_MainControl.cpp", E_FAIL, false},
        {"a folder where the header goes", "LTidewell_MainControl", "Tidewell_MainControl.h", E_FAIL, false},
    };
    LoadDescription(AppDescription());
    WriteTemplates();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Path("AppSkins/SkeletonSources"));
        std::filesystem::remove_all(Path("GeneratedCode"));
        // The second class is ordinary and the same in every case, which shows that one failing
        // class does not take its neighbour along.
        mFolder.Write("AppSkins/Application.classes",
                      ClassListText({{"Tidewell.MainControl", c.cppClass, "LControl"},
                                     {"Tidewell.SettingsPanel", "LTidewell_SettingsPanel", "LPanel"}}));
        if (c.folderInTheWay != nullptr)
            mFolder.MakeFolder(std::string("AppSkins/SkeletonSources/") + c.folderInTheWay);
        const Results results = RunGenerators();
        EXPECT_EQ(0, results.classList);
        EXPECT_EQ(0, results.registrations);
        EXPECT_EQ(c.sources, results.sources);
        const std::string include = "#include \"" + c.cppClass.substr(1) + ".h\"\n";
        const std::string aggregate = File("GeneratedCode/AppControls_pch.h");
        EXPECT_NE(std::string::npos, aggregate.find("#include \"Tidewell_SettingsPanel.h\"\n"));
        const bool registered = File("GeneratedCode/ControlClassRegistrations.h").find("Create<" + c.cppClass + ">") !=
                                std::string::npos;
        // A class is registered and included unless the generator refused
        // its skeletons.
        const bool kept = c.folderInTheWay != nullptr || c.generated;
        EXPECT_EQ(kept, registered);
        EXPECT_EQ(kept, aggregate.find(include) != std::string::npos);
        // With a folder in the way the source path may exist as that folder, so its existence
        // would prove nothing.
        if (c.folderInTheWay == nullptr) {
            // Asking about an overlong name is itself an error; the overload taking an error code
            // returns false where the other would throw.
            std::error_code error;
            const std::string source = Path("AppSkins/SkeletonSources/" + c.cppClass.substr(1) + ".cpp");
            EXPECT_EQ(c.generated, std::filesystem::exists(source, error));
        }
    }
}

TEST_F(BadInput, AFolderWhereTheRegistrationHeaderGoesFailsOnlyThatHeader)
{
    LoadDescription(AppDescription());
    WriteTemplates();
    // The folder blocks one output only. The class list, the aggregate header and the skeletons
    // must still match the golden files.
    mFolder.MakeFolder("GeneratedCode/ControlClassRegistrations.h");
    const Results results = RunGenerators();
    EXPECT_EQ(0, results.classList);
    EXPECT_EQ(E_FAIL, results.registrations);
    EXPECT_EQ(0, results.sources);
    EXPECT_EQ(ReadText(GoldenPath("editor/Application.classes.golden")), File("AppSkins/Application.classes"));
    EXPECT_EQ(ReadText(GoldenPath("editor/AppControls_pch.h.golden")), File("GeneratedCode/AppControls_pch.h"));
    EXPECT_EQ(ReadText(GoldenPath("editor/SkeletonSources/Tidewell_MainControl.cpp.golden")),
              File("AppSkins/SkeletonSources/Tidewell_MainControl.cpp"));
}

TEST_F(BadInput, AFolderWhereTheClassListGoesFailsWithoutWriting)
{
    LoadDescription(AppDescription());
    mFolder.MakeFolder("AppSkins/Application.classes");
    EXPECT_EQ(E_FAIL, SkinUtils::WriteControlClassList());
    // The folder must survive the failed save, neither removed nor replaced by a file.
    EXPECT_TRUE(std::filesystem::is_directory(Path("AppSkins/Application.classes")));
}

TEST_F(BadInput, AnotherJsonReaderGivesBackTheNamesUnchanged)
{
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "python3 is not installed";
    // The names cover a quote, a backslash, control characters and UTF-8 sequences of two and
    // three bytes. The last literal is split because the e after \x9F would otherwise be read as
    // another hex digit.
    const std::vector<std::string> names = {"Q\"uote", "back\\slash", "ctl\x01\t\x1f", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"};
    Json document = MinimalDescription();
    for (std::size_t i = 0; i < names.size(); ++i) {
        document["controls"].push_back(ControlSkin(names[i], "Main"));
        document["skins"][0]["subControls"].push_back(Entry("c" + std::to_string(i), names[i], "Main", 1));
    }
    LoadDescription(document);
    ASSERT_EQ(0, SkinUtils::WriteControlClassList());
    // The script joins the names with a zero byte, which none of them contains, so the boundaries
    // stay clear even with tabs and control characters inside.
    mFolder.Write("names.py", "import json, sys\n"
                              "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                              "out = [c['Name'] for c in d['classes']]\n"
                              "sys.stdout.buffer.write('\\x00'.join(sorted(out)).encode('utf-8'))\n");
    const TestSupport::RunResult run =
        TestSupport::RunAndCapture({"python3", Path("names.py"), Path("AppSkins/Application.classes")}, Path("names.out"));
    ASSERT_EQ(0, run.exitCode) << run.output;
    std::vector<std::string> sorted = names;
    // Python sorts by code point and this sort goes by byte; for UTF-8 text both give the same
    // order.
    std::sort(sorted.begin(), sorted.end());
    std::string expected;
    // The separator is built as a one-character string because a plain literal would end at the
    // zero byte. Testing for an empty result finds the first name only because no name is empty.
    for (const std::string& name : sorted)
        expected += (expected.empty() ? "" : std::string(1, '\0')) + name;
    EXPECT_EQ(expected, run.output);
    // The generator's own reader must agree with Python. The count and membership are checked, not
    // the order.
    SkinUtils::ControlClassList list;
    ASSERT_EQ(0, SkinUtils::ReadControlClassList(list));
    ASSERT_EQ(names.size(), list.GetCount());
    for (std::uint32_t i = 0; i < list.GetCount(); ++i)
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), std::string(list.GetAt(i).Name.GetView())));
}

} // namespace
