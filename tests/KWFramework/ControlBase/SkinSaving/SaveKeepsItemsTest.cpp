// A save writes every item back where it was read, used or not: in the
// description, in a control skin's own file, in an application skin's own
// file; and a second save writes the same bytes.

#include "SkinSavingTestSupport.h"

using namespace KW;
using namespace SkinSavingTest;

namespace {

class SaveKeepsItems : public SkinRootFixture {
protected:
    // Saves the root twice; the first save's tree, after checking the second
    // one writes the same bytes.
    std::map<std::string, std::string> SaveTwice()
    {
        KWRESULT loaded = E_FAIL;
        EXPECT_GE(LoadAndSave(&loaded, SkinStorageJson), 0);
        EXPECT_GE(loaded, 0);
        const auto first = Tree();
        EXPECT_GE(LoadAndSave(), 0);
        EXPECT_EQ(first, Tree());
        return first;
    }
    Json Saved(const std::string& relative) { return Json::parse(ReadText(Path(relative))); }
};

// A colorizer of each kind, used or not.
TEST_F(SaveKeepsItems, EveryColorizerKeepsItsKindAndGradient)
{
    Json document = MinimalDescription();
    const Json radial{{"name", "UnusedRadial"}, {"type", "radialGradient"}, {"color", "#102030FF"},
                      {"gradientEndColor", "#40506080"}, {"gradientStartX", 0.25}, {"gradientStartY", 0.5},
                      {"gradientEndX", 0.75}, {"gradientEndY", 1.0}};
    Json linear = radial;
    linear["name"] = "UnusedLinear";
    linear["type"] = "linearGradient";
    Json usedRadial = radial;
    usedRadial["name"] = "UsedRadial";
    document["colorizers"].push_back(radial);
    document["colorizers"].push_back(linear);
    document["colorizers"].push_back(usedRadial);
    document["parts"][0]["colorizer"] = "UsedRadial";
    mFolder.Write("AppSkins/Application.dsc", document.dump());
    SaveTwice();
    EXPECT_EQ("", Differences(document, Saved("AppSkins/Application.dsc")));
}

// A control skin kept in its own file, whose file holds a colorizer and a
// look the skin does not use.
TEST_F(SaveKeepsItems, AControlSkinFileKeepsItsUnusedItems)
{
    Json document = MinimalDescription();
    document["skins"][0]["subControls"][0]["storage"] = "external";
    document["controls"].erase(0);
    mFolder.Write("AppSkins/Application.dsc", document.dump());
    Json file = MinimalDescription();
    file.erase("skins");
    file.erase("name");
    file["controls"].erase(0);
    file["lookList"] = Json::array({"L"});
    file["subControls"] = Json::array({Entry("child", "Framework.Button", "Small")});
    file["colorizers"].push_back(Json{{"name", "SknOnlyC"}, {"type", "solid"}, {"color", "#00FF00FF"}});
    Json look = file["looks"][0];
    look["name"] = "SknOnlyL";
    file["looks"].push_back(look);
    mFolder.Write("AppSkins/Framework.Panel/Main.skn", file.dump());
    SaveTwice();
    EXPECT_EQ("", Differences(file, Saved("AppSkins/Framework.Panel/Main.skn")));
}

// An application skin read from a file of its own stays there, with what
// its file held.
TEST_F(SaveKeepsItems, AnApplicationSkinFileIsWrittenBackWhole)
{
    Json document = MinimalDescription();
    document["skins"].push_back(Json{{"name", "Skin2"}});
    mFolder.Write("AppSkins/Application.dsc", document.dump());
    Json file = MinimalDescription();
    file.erase("name");
    file.erase("skins");
    file["suffixes"] = Json::array({"Dark"});
    file["subControls"] = Json::array({Entry("mainControl", "Framework.Panel", "Main")});
    Json look = file["looks"][0];
    look["name"] = "Skin2OnlyL";
    file["looks"].push_back(look);
    file["controls"].push_back(Json{{"class", "Framework.Label"}, {"skin", "Skin2Only"}, {"lookList", {"Skin2OnlyL"}}});
    mFolder.Write("AppSkins/Skin2.appskin", file.dump());
    const auto tree = SaveTwice();
    const Json saved = Saved("AppSkins/Application.dsc");
    EXPECT_EQ("", Differences(document, saved));
    EXPECT_EQ((Json{{"name", "Skin2"}}), saved["skins"][1]);
    EXPECT_EQ("", Differences(file, Saved("AppSkins/Skin2.appskin")));
    EXPECT_EQ(0u, tree.count("SharedComponents/Skins/Skin2.appskin"));
}

} // namespace
