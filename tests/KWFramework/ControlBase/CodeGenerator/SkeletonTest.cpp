/*
 * Runs the skin generators over descriptions saved into a temporary root, then checks their return
 * codes and the files they leave on disk. A test loads a description first and puts the templates
 * in place next, since the sources are built from the loaded description, the class list and the
 * templates together. RunGenerators writes the class list before the registrations and sources.
 * Tests that call GenerateControlSources by itself do so to choose the list, the edited file or
 * the missing folder it meets. Output is judged by golden folders, by text searches and by
 * compiling it.
 */
#include "CodeGeneratorTestSupport.h"

#include <sys/stat.h>

using namespace KW;
using namespace CodeGeneratorTest;

namespace {

class Skeletons : public CodeGeneratorFixture {};

// The C++ names expected for the classes AppDescription adds: an L, then the skin class name with
// each byte an identifier cannot hold turned into an underscore. The Ä is two UTF-8 bytes, so with
// the dot before it there are three underscores in LTidewell___gypten. The compile check makes a
// forward declaration and an RCPtr alias from each name, and the template test uses the size as
// its count of .cpp files, so a class added to AppDescription must be added here too.
const std::vector<std::string> kAppClasses = {"LTidewell_MainControl", "LTidewell_SettingsPanel",
                                              "LTidewell_StatusLabel", "LTidewell___gypten", "Lframework_Extra"};

// A description saved into the root, then the three generators in the
// editor's order: every file as the golden one, and all of it compiles.
TEST_F(Skeletons, TheEditorSequenceWritesGoldenFilesThatCompile)
{
    LoadDescription(AppDescription());
    WriteTemplates();
    const Results results = RunGenerators();
    EXPECT_EQ(0, results.classList);
    EXPECT_EQ(0, results.registrations);
    EXPECT_EQ(0, results.sources);
    // The comparison goes both ways: a golden file that was not generated fails, and so does a
    // generated file without a golden one. With KW_UPDATE_GOLDEN set it rewrites the golden folder
    // instead of comparing.
    ExpectGeneratedGolden("editor");
    ExpectGeneratedSourcesCompile(kAppClasses);
}

// Children whose names give one identifier get numbered members and
// handlers, classes whose names do get numbered classes: all of it compiles.
TEST_F(Skeletons, NamesThatGiveOneIdentifierAreNumberedAndCompile)
{
    LoadDescription(CollidingDescription());
    WriteTemplates();
    const Results results = RunGenerators();
    EXPECT_EQ(0, results.classList);
    EXPECT_EQ(0, results.registrations);
    EXPECT_EQ(0, results.sources);
    ExpectGeneratedGolden("colliding");
    const std::string header = File("AppSkins/SkeletonSources/Tidewell_A_b.h");
    // ö, ü and ß are two bytes each, so both Größe and Grüße give Gr____e, and the second gets a
    // 2. The child gr____e2 then finds mGr____e2 taken and becomes mGr____e22. In the same way a-b
    // gives mA_b and a_b gives mA_b2.
    for (const char* member : {"mGr____eRCPtr;", "mGr____e2RCPtr;", "mGr____e22RCPtr;", "mA_bRCPtr;", "mA_b2RCPtr;"})
        EXPECT_NE(std::string::npos, header.find(member)) << member;
    // Tidewell.A-b takes the plain name and Tidewell.A_b the numbered one, so two files appear
    // instead of one overwriting the other.
    EXPECT_TRUE(std::filesystem::exists(Path("AppSkins/SkeletonSources/Tidewell_A_b2.h")));
    std::vector<std::string> classes = kAppClasses;
    // Both numbered classes must be in the list, or the compile check would have no forward
    // declaration and alias for them.
    classes.push_back("LTidewell_A_b");
    classes.push_back("LTidewell_A_b2");
    ExpectGeneratedSourcesCompile(classes);
}

// Entries that get skeletons, an include line only, or nothing.
TEST_F(Skeletons, AHandWrittenListDecidesWhatIsGenerated)
{
    LoadDescription(AppDescription());
    WriteTemplates();
    // Two entries name LTidewell_MainControl with the base LCustomBase. The later one,
    // Tidewell.StatusLabel, has no children, so the golden skeleton has no members or handlers
    // although Tidewell.MainControl has three children.
    mFolder.Write("AppSkins/Application.classes",
                  ClassListText({{"Tidewell.MainControl", "LTidewell_MainControl", "LCustomBase"},
                                 {"Tidewell.SettingsPanel", "LTidewell_SettingsPanel", "LPanel"},
                                 {"Tidewell.Unused", "LTidewell_Unused", "LControl"},
                                 {"Tidewell.\xC3\x84gypten", "LButton", "LControl"},
                                 {"framework.Extra", "KW::LExtra", "LControl"},
                                 {"Tidewell.Template", "LTemplate<int>", "LControl"},
                                 {"Tidewell.NoL", "MyControl", "LControl"},
                                 {"Tidewell.BaseNoL", "LBaseNoL", "CControl"},
                                 // C++ names that are not identifiers, and a class
                                 // that leaves no file name.
                                 {"Tidewell.MainControl", "LTidewell_MainControl", "LControl; int y"},
                                 {"Tidewell.SettingsPanel", "L", "LPanel"},
                                 // The second entry of a class: its children win, one include.
                                 {"Tidewell.StatusLabel", "LTidewell_MainControl", "LCustomBase"}}));
    // Called without RunGenerators, which would begin by writing a class list of its own in place
    // of this one.
    EXPECT_EQ(0, SkinUtils::GenerateControlSources());
    ExpectGeneratedGolden("hand-list");
}

TEST_F(Skeletons, ACrLfTemplateKeepsTheBaseIncludeLine)
{
    LoadDescription(AppDescription());
    std::string header = kHeaderTemplate;
    // The search resumes at + 2 because the newline now sits at at + 1; resuming there would find
    // the same newline again without end.
    for (std::size_t at = header.find('\n'); at != std::string::npos; at = header.find('\n', at + 2))
        header.replace(at, 1, "\r\n");
    WriteTemplates(header);
    ASSERT_EQ(0, RunGenerators().sources);
    // LPanel is a framework base, whose include line is dropped from a skeleton when the template
    // has plain line feeds. With CR LF endings the line stays.
    EXPECT_NE(std::string::npos, File("AppSkins/SkeletonSources/Tidewell_SettingsPanel.h").find("#include \"Panel.h\"\r\n"));
    // The same description with the plain template again, to show that the line endings alone make
    // the difference.
    WriteTemplates();
    ASSERT_EQ(0, RunGenerators().sources);
    EXPECT_EQ(std::string::npos, File("AppSkins/SkeletonSources/Tidewell_SettingsPanel.h").find("Panel.h"));
}

TEST_F(Skeletons, SkeletonsAreRewrittenAndAnUnchangedAggregateHeaderIsKept)
{
    LoadDescription(AppDescription());
    WriteTemplates();
    ASSERT_EQ(0, RunGenerators().sources);
    const std::string skeleton = Path("AppSkins/SkeletonSources/Tidewell_MainControl.cpp");
    const std::string generated = ReadText(skeleton);
    // Replaces a generated skeleton with other text, so that a rewrite can be told from a file
    // left alone.
    mFolder.Write("AppSkins/SkeletonSources/Tidewell_MainControl.cpp", "// edited\n");
    const std::string aggregate = Path("GeneratedCode/AppControls_pch.h");
    // An old modification time for the aggregate header. Any write would move it to the present,
    // so finding 1000000000 afterwards proves that the file was not touched.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, aggregate.c_str(), old, 0));
    EXPECT_EQ(0, SkinUtils::GenerateControlSources());
    EXPECT_EQ(generated, ReadText(skeleton));
    struct stat after {};
    ASSERT_EQ(0, ::stat(aggregate.c_str(), &after));
    EXPECT_EQ(1000000000, after.st_mtim.tv_sec);
    SkinUtils::ControlClassList list;
    ASSERT_EQ(0, SkinUtils::ReadControlClassList(list));
    // The direct call returns 1, not 0, when the header on disk already has the text for this
    // list.
    EXPECT_EQ(1, SkinUtils::WriteAppControlsHeader(Wide(aggregate), list));
}

TEST_F(Skeletons, AMissingOrEmptyTemplateWritesNoSkeleton)
{
    // The template text plus 16 MiB of spaces. It is a named string because the table below keeps
    // a pointer into it, which must stay valid through the loop.
    const std::string oversized = std::string(kSourceTemplate) + std::string(16u * 1024u * 1024u, ' ');
    const struct {
        const char* name;
        const char* header;
        const char* source;
    } cases[] = {
        {"no templates", nullptr, nullptr},
        {"empty source template", kHeaderTemplate, ""},
        {"source template above the size limit", kHeaderTemplate, oversized.c_str()},
        {"empty header template", "", kSourceTemplate},
    };
    LoadDescription(AppDescription());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are cleared for each case, so templates or skeletons of an earlier case
        // cannot count in this one.
        std::filesystem::remove_all(Path("SharedComponents/SkeletonTemplates"));
        std::filesystem::remove_all(Path("AppSkins/SkeletonSources"));
        // A null header stands for no template files. It must be tested before the call, since a
        // std::string cannot be built from a null pointer.
        if (c.header != nullptr)
            WriteTemplates(c.header, c.source);
        EXPECT_EQ(0, RunGenerators().sources);
        const auto files = ReadTree(Path("AppSkins/SkeletonSources"));
        // An empty header template still lets the .cpp files be written, one for each of the five
        // classes. The other cases, which lack a usable source template, must leave no skeleton,
        // not even a header.
        const bool sourceOnly = c.header != nullptr && std::string(c.header).empty();
        EXPECT_EQ(sourceOnly ? kAppClasses.size() : 0u, files.size());
        for (const auto& [name, text] : files)
            EXPECT_TRUE(name.ends_with(".cpp")) << name;
        EXPECT_TRUE(std::filesystem::exists(Path("GeneratedCode/AppControls_pch.h")));
    }
}

TEST_F(Skeletons, WithoutClassesTheAggregateHeaderIsTheBannerAndGuard)
{
    // MinimalDescription is used without the application's classes, so the generators have nothing
    // to list, register or include.
    LoadDescription(MinimalDescription());
    WriteTemplates();
    const Results results = RunGenerators();
    EXPECT_EQ(0, results.sources);
    ExpectGeneratedGolden("no-classes");
}

} // namespace

namespace {

// Classes named as dialogs or tab controls get skeletons on the
// framework's LDialog and LTabControl, which compile.
TEST_F(Skeletons, SkeletonsOnTheDialogAndTabControlBasesCompile)
{
    Json document = AppDescription();
    document["controls"].push_back(ControlSkin("Tidewell.OptionsDialog", "Main",
                                               Json::array({Entry("buttonOK", "Framework.Button", "Small", 0),
                                                            Entry("buttonCancel", "Framework.Button", "Small", 1)})));
    document["controls"].push_back(ControlSkin("Tidewell.TabControl", "Main"));
    Json& top = document["skins"][0]["subControls"];
    top.push_back(Entry("options", "Tidewell.OptionsDialog", "Main", 5));
    top.push_back(Entry("tabs", "Tidewell.TabControl", "Main", 6));
    LoadDescription(document);
    WriteTemplates();
    const Results results = RunGenerators();
    EXPECT_EQ(0, results.classList);
    EXPECT_EQ(0, results.registrations);
    EXPECT_EQ(0, results.sources);
    // The description gives no C++ base, so the base found here was chosen by the generators from
    // the class name.
    EXPECT_NE(std::string::npos, File("AppSkins/SkeletonSources/Tidewell_OptionsDialog.h")
                                     .find("class LTidewell_OptionsDialog : public LDialog"));
    EXPECT_NE(std::string::npos,
              File("AppSkins/SkeletonSources/Tidewell_TabControl.h").find("class LTidewell_TabControl : public LTabControl"));
    std::vector<std::string> classes = kAppClasses;
    classes.push_back("LTidewell_OptionsDialog");
    classes.push_back("LTidewell_TabControl");
    ExpectGeneratedSourcesCompile(classes);
}

TEST_F(Skeletons, TheAggregateHeaderMakesNoFolder)
{
    LoadDescription(AppDescription());
    WriteTemplates();
    ASSERT_EQ(0, SkinUtils::WriteControlClassList());
    // Removed after the class list is written, so that the list is present and the aggregate
    // header's folder is the one thing lacking.
    std::filesystem::remove_all(Path("GeneratedCode"));
    EXPECT_EQ(E_FAIL, SkinUtils::GenerateControlSources());
    EXPECT_FALSE(std::filesystem::exists(Path("GeneratedCode")));
    // The failure does not cost the skeletons: they are written in full, equal to those of the
    // complete editor sequence.
    EXPECT_EQ(ReadText(GoldenPath("editor/SkeletonSources/Tidewell_MainControl.h.golden")),
              File("AppSkins/SkeletonSources/Tidewell_MainControl.h"));
}

} // namespace
