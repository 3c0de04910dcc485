#include "SkinSavingTestSupport.h"

#include "Support/CompileCheck.h"

#include <cstdlib>

using namespace KW;
using namespace SkinSavingTest;

namespace {

class RoundTrip : public SkinRootFixture {};

TEST_F(RoundTrip, ASavedDescriptionLoadsAndSavesToTheSameFiles)
{
    const std::string fixture =
        ReadText(std::string(KW_SOURCE_DIR) + "/tests/KWFramework/ControlBase/SkinStorage/fixtures/Application.dsc");
    for (const std::string& source : {fixture, MinimalDescription().dump()}) {
        mFolder.Write("AppSkins/Application.dsc", source);
        KWRESULT loaded = E_FAIL;
        ASSERT_GE(LoadAndSave(&loaded), 0);
        ASSERT_GE(loaded, 0);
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
        std::filesystem::remove_all(Path("AppSkins"));
        std::filesystem::remove_all(Path("GeneratedCode"));
        std::filesystem::remove_all(Path("SharedComponents"));
        mFolder.Write("AppSkins/Application.dsc", ReadText(entry.path().string()));
        KWRESULT loaded = E_FAIL;
        testing::internal::CaptureStderr();
        const KWRESULT saved = LoadAndSave(&loaded);
        testing::internal::GetCapturedStderr();
        if (Failed(loaded))
            continue;
        ++loadable;
        ASSERT_GE(saved, 0);
        const auto first = Tree();
        ASSERT_GE(LoadAndSave(), 0);
        EXPECT_EQ(first, Tree());
    }
    EXPECT_GE(loadable, 2);
}

} // namespace

namespace {

bool HavePython()
{
    return std::filesystem::exists("/usr/bin/python3");
}

TEST_F(RoundTrip, AnotherJsonReaderSeesTheNamesUnchanged)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is not installed";
    const std::string colorizer = "Q\"uote\\back\x01\t\x1f Grüße €𝄞";
    const std::string instance = "main\"Control\\\n\u00e9";
    Json document = MinimalDescription();
    document["colorizers"][0]["name"] = colorizer;
    document["parts"][0]["colorizer"] = colorizer;
    document["skins"][0]["subControls"][0]["name"] = instance;
    mFolder.Write("AppSkins/Application.dsc", document.dump());
    ASSERT_EQ(0, LoadAndSave());
    mFolder.Write("names.py", "import json, sys\n"
                              "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                              "out = [d['colorizers'][0]['name'], d['skins'][0]['subControls'][0]['name']]\n"
                              "sys.stdout.buffer.write('\\x00'.join(out).encode('utf-8'))\n");
    const TestSupport::RunResult run = TestSupport::RunAndCapture(
        {"python3", Path("names.py"), Path("AppSkins/Application.dsc")}, Path("names.out"));
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(colorizer + std::string(1, '\0') + instance, run.output);
}

} // namespace
