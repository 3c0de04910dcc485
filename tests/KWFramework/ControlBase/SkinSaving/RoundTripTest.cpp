/*
 * Checks that a skin description survives being loaded and saved. Each fixture test writes a
 * description into a temporary skin root, lets LoadAndSave read and rewrite it, and then examines
 * the result in one of two ways. Differences compares the parsed input with the parsed save, so
 * layout and list order do not matter, while Tree compares the files of two successive saves
 * exactly. One test has Python parse the saved file, so that a fault shared by this program's own
 * reader and writer cannot hide. The last test checks Differences itself, since the others rely on
 * its empty answer.
 */
#include "SkinSavingTestSupport.h"

#include "Support/CompileCheck.h"

#include <cstdlib>

using namespace KW;
using namespace SkinSavingTest;

namespace {

class RoundTrip : public SkinRootFixture {
protected:
    // The updater's description names its images: they lie beside it.
    void CopyUpdaterImages()
    {
        for (const char* name : {"UpdaterBackground.png", "UpdaterButton.png", "UpdaterProgress.png"})
            mFolder.Write(std::string("Images/") + name, ReadText(std::string(KW_SOURCE_DIR) + "/resources/" + name));
    }
};

// MinimalDescription with one item of every kind that no control uses: a
// control skin whose child uses another unused control skin, a look, a
// non-client list, a part and a colorizer that only each other reach, and
// a part and a colorizer nothing reaches.
Json UnusedItemsDescription()
{
    // The chain runs from the control skin Unused through UnusedL and UnusedN to UnusedP and
    // UnusedC. A writer that collected items by walking from the controls in use would drop the
    // whole chain, and one that started from the control skins would still drop LoneP and LoneC.
    Json document = MinimalDescription();
    document["colorizers"].push_back(Json{{"name", "UnusedC"}, {"type", "solid"}, {"color", "#00FF00FF"}});
    document["colorizers"].push_back(Json{{"name", "LoneC"}, {"type", "solid"}, {"color", "#0000FFFF"}});
    document["parts"].push_back(Json{{"name", "UnusedP"}, {"width", 2}, {"height", 2}, {"resize", "tile"},
                                     {"colorizer", "UnusedC"}, {"colorizerAlphaMod", 1.0}});
    // LoneP points at C, a colorizer of the minimal description, so the reference leads out of the
    // unused items although nothing leads to the part.
    document["parts"].push_back(Json{{"name", "LoneP"}, {"width", 1}, {"height", 1}, {"resize", "center"},
                                     {"colorizer", "C"}, {"colorizerAlphaMod", 0.5}});
    document["nonClientLists"].push_back(
        Json{{"name", "UnusedN"}, {"parts", Json::array({Json{{"name", "UnusedP"}, {"offsetTop", 1}}})}});
    document["looks"].push_back(Json{{"name", "UnusedL"}, {"nonClientList", "UnusedN"},
                                     {"clientPart", Json{{"name", "UnusedP"}, {"offsetLeft", 0}, {"offsetTop", 0},
                                                         {"offsetRight", 0}, {"offsetBottom", 0}}}});
    // The null second entry of the look list has to keep its place: a list of two looks must not
    // come back as a list of one.
    document["controls"].push_back(Json{{"class", "Framework.Panel"}, {"skin", "Unused"},
                                        {"lookList", Json::array({"UnusedL", nullptr})},
                                        {"subControls", Json::array({Entry("inner", "Framework.Label", "UnusedToo")})}});
    document["controls"].push_back(
        Json{{"class", "Framework.Label"}, {"skin", "UnusedToo"}, {"lookList", Json::array({"L"})}});
    return document;
}

// The first save keeps everything its input held, the control skins and
// looks no control uses included: only the writer's listed defaults differ.
TEST_F(RoundTrip, TheFirstSaveHoldsWhatItsInputHeld)
{
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"reader fixture",
         ReadText(std::string(KW_SOURCE_DIR) + "/tests/KWFramework/ControlBase/SkinStorage/fixtures/Application.dsc")},
        {"the updater's description", ReadText(std::string(KW_SOURCE_DIR) + "/resources/Application.dsc")},
        {"minimal", MinimalDescription().dump()},
        {"items no control uses", UnusedItemsDescription().dump()},
    };
    CopyUpdaterImages();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the folder so that a case cannot read or be compared with files the case before
        // it left there.
        std::filesystem::remove_all(Path("AppSkins"));
        mFolder.Write("AppSkins/Application.dsc", c.text);
        // Starting from E_FAIL makes the later check fail if the load result is never filled in.
        KWRESULT loaded = E_FAIL;
        // Success is tested as not negative, because a save can also succeed with 1, as it does
        // when it finds its files already as it would write them.
        ASSERT_GE(LoadAndSave(&loaded, SkinStorageJson), 0);
        ASSERT_GE(loaded, 0);
        const Json input = Json::parse(c.text);
        const Json saved = Json::parse(ReadText(Path("AppSkins/Application.dsc")));
        // Differences returns a list of lines, empty when nothing differs, so a failure prints
        // which items were lost or added.
        EXPECT_EQ("", Differences(input, saved));
    }
}

TEST_F(RoundTrip, TheUpdatersUnusedLabelSkinAndItsLookAreSaved)
{
    CopyUpdaterImages();
    mFolder.Write("AppSkins/Application.dsc", ReadText(std::string(KW_SOURCE_DIR) + "/resources/Application.dsc"));
    KWRESULT loaded = E_FAIL;
    ASSERT_EQ(0, LoadAndSave(&loaded, SkinStorageJson));
    const Json saved = Json::parse(ReadText(Path("AppSkins/Application.dsc")));
    bool skin = false;
    // Class, skin name and look list must match within one control. Separate flags would also be
    // satisfied by three different controls that each had one of the values.
    for (const Json& control : saved.at("controls"))
        skin = skin || (control.at("class") == "Framework.Label" && control.at("skin") == "Gantry.Label.Centered" &&
                        control.at("lookList") == Json::array({"CenteredLabel"}));
    EXPECT_TRUE(skin);
    bool look = false;
    for (const Json& entry : saved.at("looks"))
        look = look || entry.at("name") == "CenteredLabel";
    EXPECT_TRUE(look);
}

// A second save writes the files of the first.
TEST_F(RoundTrip, ASavedDescriptionLoadsAndSavesToTheSameFiles)
{
    const std::string fixture =
        ReadText(std::string(KW_SOURCE_DIR) + "/tests/KWFramework/ControlBase/SkinStorage/fixtures/Application.dsc");
    // The updater's own embedded description is read from its source file.
    const std::string updater = ReadText(std::string(KW_SOURCE_DIR) + "/resources/Application.dsc");
    CopyUpdaterImages();
    for (const std::string& source : {fixture, updater, MinimalDescription().dump()}) {
        mFolder.Write("AppSkins/Application.dsc", source);
        KWRESULT loaded = E_FAIL;
        ASSERT_GE(LoadAndSave(&loaded, SkinStorageJson), 0);
        ASSERT_GE(loaded, 0);
        // The first save is the reference, not the source text: the writer may add defaults and
        // lays the text out in its own way, so only its own output can be expected to repeat byte
        // for byte.
        const auto first = Tree();
        ASSERT_GE(LoadAndSave(), 0);
        EXPECT_EQ(first, Tree());
    }
}

TEST_F(RoundTrip, EveryLoadableSeedOfTheReaderSavesToTheSameFilesTwice)
{
    int loadable = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(KW_SOURCE_DIR) + "/fuzz/seeds/json-reader")) {
        SCOPED_TRACE(entry.path().string());
        // Clears the three folders that a save may write to, so that a skin file or header from
        // one seed cannot change how the next one loads or what its tree holds.
        std::filesystem::remove_all(Path("AppSkins"));
        std::filesystem::remove_all(Path("GeneratedCode"));
        std::filesystem::remove_all(Path("SharedComponents"));
        mFolder.Write("AppSkins/Application.dsc", ReadText(entry.path().string()));
        KWRESULT loaded = E_FAIL;
        // Seeds that do not load are expected here, so what they log is captured and dropped.
        testing::internal::CaptureStderr();
        const KWRESULT saved = LoadAndSave(&loaded);
        testing::internal::GetCapturedStderr();
        // A seed that cannot be loaded has nothing to save and is passed over. One that does load
        // must also save, which the assertion below demands.
        if (Failed(loaded))
            continue;
        ++loadable;
        ASSERT_GE(saved, 0);
        const auto first = Tree();
        ASSERT_GE(LoadAndSave(), 0);
        EXPECT_EQ(first, Tree());
    }
    // Without a lower bound the test would pass even if the reader refused every seed and the loop
    // checked nothing.
    EXPECT_GE(loadable, 2);
}

} // namespace

namespace {

bool HavePython()
{
    // Looks at this one path, so where python3 is installed elsewhere the test is skipped.
    return std::filesystem::exists("/usr/bin/python3");
}

TEST_F(RoundTrip, AnotherJsonReaderSeesTheNamesUnchanged)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is not installed";
    // Mixes what JSON must escape (quote, backslash, control characters) with characters of two,
    // three and four UTF-8 bytes. The last one lies outside the basic plane and takes a surrogate
    // pair in UTF-16. The space after \x1f also ends the hex escape.
    const std::string colorizer = "Q\"uote\\back\x01\t\x1f Grüße €𝄞";
    const std::string instance = "main\"Control\\\n\u00e9";
    Json document = MinimalDescription();
    // The name and the part's reference to it change together; otherwise the part would name a
    // colorizer that does not exist.
    document["colorizers"][0]["name"] = colorizer;
    document["parts"][0]["colorizer"] = colorizer;
    document["skins"][0]["subControls"][0]["name"] = instance;
    mFolder.Write("AppSkins/Application.dsc", document.dump());
    ASSERT_EQ(0, LoadAndSave());
    // The script joins the two names with a NUL, which neither contains, and writes raw UTF-8
    // bytes, so that Python's text output cannot translate the newline or depend on the locale.
    mFolder.Write("names.py", "import json, sys\n"
                              "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                              "out = [d['colorizers'][0]['name'], d['skins'][0]['subControls'][0]['name']]\n"
                              "sys.stdout.buffer.write('\\x00'.join(out).encode('utf-8'))\n");
    const TestSupport::RunResult run = TestSupport::RunAndCapture(
        {"python3", Path("names.py"), Path("AppSkins/Application.dsc")}, Path("names.out"));
    ASSERT_EQ(0, run.exitCode) << run.output;
    // The separator is built as a string of one character because the literal "\0" would be taken
    // as an empty C string.
    EXPECT_EQ(colorizer + std::string(1, '\0') + instance, run.output);
}

} // namespace

namespace {

// The comparison of a description with its save counts every element: two
// items of one name are two, and a save with one of them differs.
TEST(RoundTripComparison, ItemsOfOneNameAreEachCounted)
{
    Json input = MinimalDescription();
    Json twice = input;
    twice["colorizers"].push_back(Json{{"name", "C"}, {"type", "solid"}, {"color", "#00FF00FF"}});
    twice["controls"].push_back(twice["controls"][1]);
    EXPECT_EQ("", Differences(input, input));
    // A control's key is its class and skin joined by a line break, which is why that line of the
    // report is split. An item is "lost" when the first argument has more of it and "added" when
    // the second has, so swapping the arguments swaps the words.
    EXPECT_EQ("/colorizers/C: lost\n/controls/Framework.Button\nSmall: lost\n", Differences(twice, input));
    EXPECT_EQ("/colorizers/C: added\n/controls/Framework.Button\nSmall: added\n", Differences(input, twice));
    // Order within a list does not count.
    Json reversed = input;
    std::reverse(reversed["controls"].begin(), reversed["controls"].end());
    EXPECT_EQ("", Differences(input, reversed));
}

} // namespace
