// A save writes every item back where it was read, used or not: in the
// description, in a control skin's own file, in an application skin's own
// file; and a second save writes the same bytes.

#include "SkinSavingTestSupport.h"

#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"

#include <functional>

using namespace KW;
using namespace SkinSavingTest;

namespace {

// A skin file and what it holds besides its controls: a look no control
// uses and a control skin of its own.
Json SkinFile()
{
    Json file = MinimalDescription();
    file.erase("name");
    file.erase("skins");
    file["suffixes"] = Json::array({"Dark"});
    file["subControls"] = Json::array({Entry("mainControl", "Framework.Panel", "Main")});
    Json look = file["looks"][0];
    look["name"] = "FileOnlyL";
    file["looks"].push_back(look);
    file["controls"].push_back(Json{{"class", "Framework.Label"}, {"skin", "FileOnly"}, {"lookList", {"FileOnlyL"}}});
    return file;
}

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
    const Json file = SkinFile();
    mFolder.Write("AppSkins/Skin2.appskin", file.dump());
    const auto tree = SaveTwice();
    const Json saved = Saved("AppSkins/Application.dsc");
    EXPECT_EQ("", Differences(document, saved));
    EXPECT_EQ((Json{{"name", "Skin2"}}), saved["skins"][1]);
    EXPECT_EQ("", Differences(file, Saved("AppSkins/Skin2.appskin")));
    EXPECT_EQ(0u, tree.count("SharedComponents/Skins/Skin2.appskin"));
}

} // namespace

namespace {


class SaveKeepsFiles : public SaveKeepsItems {
protected:
    // Loads the root's description in a new factory, changes it and saves
    // it back with the same factory, as the editor does.
    KWRESULT LoadChangeAndSave(const std::function<void(LApplicationDescriptor&)>& change)
    {
        mFactory = LControlFactory::Create(Wide("Test"));
        const KWRESULT loaded = mFactory->LoadApplicationDescriptor(Wide("::"), 9);
        if (Failed(loaded) || mFactory->GetStorageKind() != SkinStorageJson)
            return E_FAIL;
        return ChangeAndSave(change);
    }
    // Changes the loaded description again and saves it again.
    KWRESULT ChangeAndSave(const std::function<void(LApplicationDescriptor&)>& change)
    {
        change(*mFactory->GetApplicationDescriptor());
        return mFactory->SaveApplicationDescriptor(mFactory->GetApplicationDescriptor());
    }
public:
    // The loaded skin of that name; null when none.
    static RCPtr<LAppSkin> SkinNamed(const LApplicationDescriptor& description, const char* name)
    {
        for (std::uint32_t i = 0; i < description.mAppSkins.GetCount(); ++i) {
            if (description.mAppSkins.GetAt(i)->GetName().name == Wide(name))
                return description.mAppSkins.GetAt(i);
        }
        return RCPtr<LAppSkin>();
    }

protected:
    RCPtr<LControlFactory> mFactory;
};

// A skin whose file cannot be read is left out of the load, and the save
// still names it, at its place, and leaves its file alone.
TEST_F(SaveKeepsFiles, ASkinWhoseFileCannotBeReadIsNamedAgainAndItsFileLeftAlone)
{
    Json document = MinimalDescription();
    document["skins"].insert(document["skins"].begin(), Json{{"name", "Skin2"}});
    document["skins"].push_back(Json{{"name", "Missing"}});
    mFolder.Write("AppSkins/Application.dsc", document.dump());
    const std::string cut = SkinFile().dump().substr(0, 40);
    mFolder.Write("AppSkins/Skin2.appskin", cut);
    testing::internal::CaptureStderr();
    SaveTwice();
    testing::internal::GetCapturedStderr();
    const Json saved = Saved("AppSkins/Application.dsc");
    EXPECT_EQ("", Differences(document, saved));
    EXPECT_EQ((Json{{"name", "Skin2"}}), saved["skins"][0]);
    EXPECT_EQ((Json{{"name", "Missing"}}), saved["skins"][2]);
    EXPECT_EQ(cut, ReadText(Path("AppSkins/Skin2.appskin")));

    // A skin of the list under that name would be saved over or beside it:
    // the save is refused and names it.
    mFolder.Write("AppSkins/Application.dsc", document.dump());
    const auto before = Tree();
    testing::internal::CaptureStderr();
    EXPECT_EQ(E_FAIL, LoadChangeAndSave([](LApplicationDescriptor& description) {
        SkinNamed(description, "Skin1")->SetName(AppSkinName(Wide("Skin2")));
    }));
    testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, mFactory->GetJsonBackend().GetLastSaveRefusal().find("\"Skin2\""));
    EXPECT_EQ(before, Tree());
}

// Renames a loaded skin, keeping its suffixes.
std::function<void(LApplicationDescriptor&)> Rename(const char* from, const char* to)
{
    return [from, to](LApplicationDescriptor& description) {
        const RCPtr<LAppSkin> skin = SaveKeepsFiles::SkinNamed(description, from);
        ASSERT_TRUE(skin) << from;
        skin->SetName(AppSkinName(Wide(to), skin->GetName().suffixes));
    };
}

// A renamed skin of a file of its own moves to a file of its new name with
// everything its file held, and the old file goes; renamed again in the
// same session, it moves on from there.
TEST_F(SaveKeepsFiles, ARenamedSkinMovesToAFileOfItsNewNameWithAllItHeld)
{
    Json document = MinimalDescription();
    document["skins"].push_back(Json{{"name", "Skin2"}});
    mFolder.Write("AppSkins/Application.dsc", document.dump());
    mFolder.Write("AppSkins/Skin2.appskin", SkinFile().dump());
    ASSERT_GE(LoadChangeAndSave(Rename("Skin2", "Renamed")), 0);
    const auto first = FileNames();
    EXPECT_EQ(0u, first.count("AppSkins/Skin2.appskin"));
    ASSERT_EQ(1u, first.count("AppSkins/Renamed.appskin"));
    EXPECT_EQ("", Differences(SkinFile(), Saved("AppSkins/Renamed.appskin")));
    EXPECT_EQ((Json{{"name", "Renamed"}}), Saved("AppSkins/Application.dsc")["skins"][1]);
    // Saved again unchanged, and again after a second rename.
    ASSERT_GE(ChangeAndSave([](LApplicationDescriptor&) {}), 0);
    EXPECT_EQ(first, FileNames());
    ASSERT_GE(ChangeAndSave(Rename("Renamed", "Third")), 0);
    EXPECT_EQ(0u, Tree().count("AppSkins/Renamed.appskin"));
    EXPECT_EQ("", Differences(SkinFile(), Saved("AppSkins/Third.appskin")));

    // Opened again, the skin is read from its new file.
    ASSERT_GE(LoadChangeAndSave([](LApplicationDescriptor& description) {
        ASSERT_TRUE(SkinNamed(description, "Third"));
    }), 0);
    EXPECT_EQ("", Differences(SkinFile(), Saved("AppSkins/Third.appskin")));

    // Two skins of files of their own that swap names keep both files.
    mFolder.Write("AppSkins/Skin3.appskin", SkinFile().dump());
    Json two = MinimalDescription();
    two["skins"] = Json::array({Json{{"name", "Renamed"}}, Json{{"name", "Skin3"}}});
    mFolder.Write("AppSkins/Application.dsc", two.dump());
    Json renamedFile = SkinFile();
    renamedFile["suffixes"] = Json::array({"Light"});
    mFolder.Write("AppSkins/Renamed.appskin", renamedFile.dump());
    ASSERT_GE(LoadChangeAndSave([](LApplicationDescriptor& description) {
        const RCPtr<LAppSkin> renamed = SkinNamed(description, "Renamed");
        const RCPtr<LAppSkin> skin3 = SkinNamed(description, "Skin3");
        ASSERT_TRUE(renamed && skin3);
        renamed->SetName(AppSkinName(Wide("Skin3"), renamed->GetName().suffixes));
        skin3->SetName(AppSkinName(Wide("Renamed"), skin3->GetName().suffixes));
    }), 0);
    EXPECT_EQ("", Differences(renamedFile, Saved("AppSkins/Skin3.appskin")));
    EXPECT_EQ("", Differences(SkinFile(), Saved("AppSkins/Renamed.appskin")));
}

// An application skin file or a control-skin file is saved back where it
// was read, whichever of its folders that was, so that the next load, which
// looks in those folders in its own order, reads the edit.
TEST_F(SaveKeepsFiles, AnEditedSkinFileIsSavedWhereItWasRead)
{
    const char* const places[] = {"Framework.Skinning.appskin", "AppSkins/Framework.Skinning.appskin",
                                  "SharedComponents/Skins/Framework.Skinning.appskin"};
    for (const char* place : places) {
        SCOPED_TRACE(place);
        std::filesystem::remove_all(mFolder.Path());
        Json document = MinimalDescription();
        document["skins"][0]["subControls"][0]["storage"] = "external";
        mFolder.Write("AppSkins/Application.dsc", document.dump());
        mFolder.Write(place, SkinFile().dump());
        Json controlFile = MinimalDescription();
        controlFile.erase("skins");
        controlFile.erase("name");
        controlFile["controls"].erase(0);
        controlFile["lookList"] = Json::array({"L"});
        controlFile["subControls"] = Json::array({Entry("child", "Framework.Button", "Small")});
        mFolder.Write("SharedComponents/Skins/Framework.Panel/Main.skn", controlFile.dump());
        const auto edit = [](LApplicationDescriptor& description) {
            const RCPtr<LAppSkin> skin = SkinNamed(description, "Framework.Skinning");
            ASSERT_TRUE(skin);
            skin->GetFont()->SetFamily(Wide("Edited Family"));
            const RCPtr<LControlDescriptor> main = description.mAppSkins.GetAt(0)->GetControlDescriptors().GetAt(0);
            ASSERT_TRUE(main->GetSkin()->IsStoredExternally());
            main->GetSkin()->GetLooks()->RemoveAll();
        };
        ASSERT_GE(LoadChangeAndSave(edit), 0);
        EXPECT_EQ((std::set<std::string>{"AppSkins/Application.dsc", "GeneratedCode/StringTables.h", place,
                                         "SharedComponents/Skins/Framework.Panel/Main.skn"}),
                  FileNames());
        EXPECT_EQ("Edited Family", Saved(place)["font"]["family"]);
        EXPECT_EQ(Json::array(), Saved("SharedComponents/Skins/Framework.Panel/Main.skn")["lookList"]);
        ASSERT_GE(LoadChangeAndSave([](LApplicationDescriptor& description) {
            EXPECT_EQ(Wide("Edited Family"), SkinNamed(description, "Framework.Skinning")->GetFont()->GetFamily());
            const RCPtr<LControlDescriptor> main = description.mAppSkins.GetAt(0)->GetControlDescriptors().GetAt(0);
            EXPECT_EQ(0u, main->GetSkin()->GetLooks()->GetCount());
        }), 0);
    }
}

// Control skins kept in files of their own whose names differ only in case
// would be read back from one file: the save is refused, naming both, and
// writes nothing.
TEST_F(SaveKeepsFiles, ControlSkinFilesWhoseNamesDifferOnlyInCaseAreRefused)
{
    Json document = MinimalDescription();
    Json lower = document["controls"][0];
    lower["skin"] = "main";
    lower["lookList"] = Json::array();
    document["controls"].push_back(lower);
    document["skins"][0]["subControls"].push_back(Entry("second", "Framework.Panel", "main"));
    mFolder.Write("AppSkins/Application.dsc", document.dump());
    const auto before = Tree();
    const auto external = [](LApplicationDescriptor& description) {
        const RCPtrArray<LControlDescriptor>& controls = description.mAppSkins.GetAt(0)->GetControlDescriptors();
        for (std::uint32_t i = 0; i < controls.GetCount(); ++i)
            controls.GetAt(i)->GetSkin()->SetStoredExternally(true);
    };
    EXPECT_EQ(E_FAIL, LoadChangeAndSave(external));
    const std::string& refusal = mFactory->GetJsonBackend().GetLastSaveRefusal();
    EXPECT_NE(std::string::npos, refusal.find("\"Main\" and \"main\"")) << refusal;
    EXPECT_EQ(before, Tree());
    // Kept inside the description, the two are told apart and saved.
    EXPECT_GE(LoadChangeAndSave([](LApplicationDescriptor&) {}), 0);
}

} // namespace
