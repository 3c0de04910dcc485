// A save writes every item back where it was read, used or not: in the
// description, in a control skin's own file, in an application skin's own
// file; and a second save writes the same bytes.

#include "SkinSavingTestSupport.h"

#include "KWFramework/ControlBase/DescriptorOperations.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionWriter.h"

#include "Support/OtherUser.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <vector>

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

    // A skin of the list under that name, in any case, would be saved over
    // or beside it: the save is refused and names it.
    mFolder.Write("AppSkins/Application.dsc", document.dump());
    const auto before = Tree();
    for (const char* name : {"Skin2", "skin2"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(E_FAIL, LoadChangeAndSave([name](LApplicationDescriptor& description) {
            SkinNamed(description, "Skin1")->SetName(AppSkinName(Wide(name)));
        }));
        testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, mFactory->GetJsonBackend().GetLastSaveRefusal().find("\"Skin2\""));
        EXPECT_EQ(before, Tree());
    }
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

// A control-skin file that is there but cannot be read: its skin comes from
// the description's copy and stays kept in a file of its own. A save leaves
// the file as it is while the skin is unchanged; once the skin is edited the
// save writes it and keeps the unreadable file beside it, and says so.
TEST_F(SaveKeepsFiles, AControlSkinFileThatCannotBeReadIsReplacedOnlyByAnEdit)
{
    Json document = MinimalDescription();
    document["controls"][0]["subControls"][0]["storage"] = "external";
    mFolder.Write("AppSkins/Application.dsc", document.dump());
    const std::string cut = "{\n\t\"lookList\": [null],\n\t\"subControls\": [\n\t\t{\"name\": ";
    const std::string path = mFolder.Write("AppSkins/Framework.Button/Small.skn", cut);
    // The child of Main, which uses the control skin Small.
    const auto child = [](LApplicationDescriptor& description) {
        return description.mAppSkins.GetAt(0)->GetControlDescriptors().GetAt(0)->GetSkin()->GetSubControls()->GetAt(0);
    };

    testing::internal::CaptureStderr();
    ASSERT_GE(LoadChangeAndSave([&child](LApplicationDescriptor& description) {
        EXPECT_TRUE(child(description)->GetSkin()->IsStoredExternally());
    }), 0);
    ASSERT_GE(ChangeAndSave([](LApplicationDescriptor&) {}), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(cut, ReadText(path));
    EXPECT_EQ(0u, Tree().count("AppSkins/Framework.Button/Small.skn.unreadable"));
    EXPECT_TRUE(mFactory->GetJsonBackend().GetLastSaveKeptAside().empty());
    const Json unchanged = Saved("AppSkins/Application.dsc");
    for (const Json& skin : unchanged["controls"]) {
        if (skin["skin"] == "Main") {
            EXPECT_EQ("external", skin["subControls"][0].value("storage", ""));
        }
    }
    EXPECT_EQ("", Differences(document, unchanged));

    // Edited: written, and the file that could not be read kept beside it.
    testing::internal::CaptureStderr();
    ASSERT_GE(ChangeAndSave([&child](LApplicationDescriptor& description) {
        child(description)->GetSkin()->GetLooks()->RemoveAll();
    }), 0);
    const std::string logged = testing::internal::GetCapturedStderr();
    const std::string told = "The control skin file " + path + " could not be read; it was kept as " + path +
                             ".unreadable.";
    EXPECT_EQ(std::vector<std::string>{told}, mFactory->GetJsonBackend().GetLastSaveKeptAside());
    // Its caller tells it (the editor's box), once.
    EXPECT_EQ(std::string::npos, logged.find(told)) << logged;
    EXPECT_EQ(cut, ReadText(path + ".unreadable"));
    EXPECT_EQ(Json::array(), Saved("AppSkins/Framework.Button/Small.skn")["lookList"]);

    // From now on the file is the skin's own: edited again, it is written
    // over and nothing more is kept.
    ASSERT_GE(ChangeAndSave([&child](LApplicationDescriptor& description) {
        child(description)->GetSkin()->GetLooks()->Add(RCPtr<LLookDescriptor>());
    }), 0);
    EXPECT_TRUE(mFactory->GetJsonBackend().GetLastSaveKeptAside().empty());
    EXPECT_EQ(Json::array({nullptr}), Saved("AppSkins/Framework.Button/Small.skn")["lookList"]);
    EXPECT_EQ(0u, Tree().count("AppSkins/Framework.Button/Small.skn.unreadable.2"));
    ASSERT_GE(LoadChangeAndSave([&child](LApplicationDescriptor& description) {
        EXPECT_EQ(1u, child(description)->GetSkin()->GetLooks()->GetCount());
    }), 0);
}

// A skin renamed by case alone ("Skin3" to "skin3") writes its new name and
// removes the old one, unless the two are one file, as on a disk that
// ignores case: here the new name is a link to the old file, so the write
// goes into it.
TEST_F(SaveKeepsFiles, ARenameByCaseOnlyKeepsTheFileItWrote)
{
    Json document = MinimalDescription();
    document["skins"].push_back(Json{{"name", "Skin3"}});
    mFolder.Write("AppSkins/Application.dsc", document.dump());
    mFolder.Write("AppSkins/Skin3.appskin", SkinFile().dump());
    std::filesystem::create_symlink("Skin3.appskin", Path("AppSkins/skin3.appskin"));
    ASSERT_GE(LoadChangeAndSave(Rename("Skin3", "skin3")), 0);
    ASSERT_TRUE(std::filesystem::exists(Path("AppSkins/skin3.appskin")));
    EXPECT_EQ("", Differences(SkinFile(), Saved("AppSkins/skin3.appskin")));
    ASSERT_GE(LoadChangeAndSave([](LApplicationDescriptor& description) {
        EXPECT_TRUE(SkinNamed(description, "skin3"));
    }), 0);
}

// Two names, one file: an old file is removed only when it is not a file the
// save wrote.
TEST_F(SaveKeepsFiles, AnOldFileThatIsAWrittenFileUnderAnotherNameStays)
{
    struct OldFileCase {
        const char* what;
        std::function<void(const std::string& written, const std::string& old)> make;
        bool removed;
    };
    const OldFileCase cases[] = {
        {"another file", [](const std::string&, const std::string& old) { std::ofstream(old) << "{}"; }, true},
        {"a hard link to the written file",
         [](const std::string& written, const std::string& old) { std::filesystem::create_hard_link(written, old); },
         false},
        {"gone already", [](const std::string&, const std::string&) {}, false},
    };
    for (const OldFileCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Path("AppSkins"));
        const std::string written = mFolder.Write("AppSkins/skin3.appskin", "{\"version\": 1}");
        const std::string old = Path("AppSkins/Skin3.appskin");
        c.make(written, old);
        const std::vector<PendingJsonFile> files = {
            PendingJsonFile{Wide(Path("AppSkins")), Wide(written), "{}"},
            PendingJsonFile{Wide(Path("AppSkins")), Wide(old), std::string(), PendingFileAction::Remove},
        };
        RemoveLeftBehindFiles(files);
        EXPECT_TRUE(std::filesystem::exists(written));
        EXPECT_EQ(!c.removed && std::string(c.what) != "gone already", std::filesystem::exists(old));
    }
}

// Two files of a save that are one file where case is ignored, as the
// control-skin search and a disk that ignores case do: two control skins of
// one class whose names become one file name, or two skins of files of their
// own. The save is refused, naming both and their file, and writes nothing.
struct OneFileCase {
    const char* what;
    // Control skins of Framework.Panel besides Main, each used by a
    // top-level control; with external, all of them are then kept in files
    // of their own.
    std::vector<std::string> controlSkins;
    bool external;
    // Skins read from files of their own, besides Skin1.
    std::vector<std::string> skinFiles;
    // Files below the root, the first one as written in the refusal.
    const char* file;
    const char* otherFile;
    const char* items;
};

TEST_F(SaveKeepsFiles, FilesThatAreOneWhereCaseIsIgnoredAreRefused)
{
    const OneFileCase cases[] = {
        {"names apart only in case", {"main"}, true, {}, "AppSkins/Framework.Panel/Main.skn",
         "AppSkins/Framework.Panel/main.skn", "The control skins \"Main\" and \"main\" of the class \"Framework.Panel\""},
        {"a slash and a hash", {"A#B", "A/B"}, true, {}, "AppSkins/Framework.Panel/A#B.skn", nullptr,
         "The control skins \"A#B\" and \"A/B\" of the class \"Framework.Panel\""},
        {"a question mark and a hash", {"A?B", "A#B"}, true, {}, "AppSkins/Framework.Panel/A#B.skn", nullptr,
         "The control skins \"A#B\" and \"A?B\" of the class \"Framework.Panel\""},
        {"application skins apart only in case", {}, false, {"Dark", "dark"}, "AppSkins/Dark.appskin",
         "AppSkins/dark.appskin", "The skins \"Dark\" and \"dark\""},
    };
    for (const OneFileCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(mFolder.Path());
        Json document = MinimalDescription();
        for (const std::string& name : c.controlSkins) {
            Json skin = document["controls"][0];
            skin["skin"] = name;
            skin["lookList"] = Json::array();
            document["controls"].push_back(skin);
            document["skins"][0]["subControls"].push_back(Entry("uses " + name, "Framework.Panel", name));
        }
        for (const std::string& name : c.skinFiles) {
            document["skins"].push_back(Json{{"name", name}});
            Json file = SkinFile();
            file["suffixes"] = Json::array({name});
            mFolder.Write("AppSkins/" + name + ".appskin", file.dump());
        }
        mFolder.Write("AppSkins/Application.dsc", document.dump());
        const auto before = Tree();
        const bool external = c.external;
        EXPECT_EQ(E_FAIL, LoadChangeAndSave([external](LApplicationDescriptor& description) {
            const RCPtrArray<LControlDescriptor>& controls = description.mAppSkins.GetAt(0)->GetControlDescriptors();
            for (std::uint32_t i = 0; external && i < controls.GetCount(); ++i)
                controls.GetAt(i)->GetSkin()->SetStoredExternally(true);
        }));
        const std::string where =
            c.otherFile == nullptr
                ? " would both be saved to the file " + Path(c.file)
                : " would be saved to " + Path(c.file) + " and " + Path(c.otherFile) +
                      ", file names that differ only in case and so are one file wherever case is ignored";
        EXPECT_EQ(c.items + where + "; nothing was saved. Rename one of them.",
                  mFactory->GetJsonBackend().GetLastSaveRefusal());
        EXPECT_EQ(before, Tree());
        // Kept inside the description, control skins are told apart and
        // saved.
        if (c.external) {
            EXPECT_GE(LoadChangeAndSave([](LApplicationDescriptor&) {}), 0);
        }
    }
}

// The control-skin search reads a skin from the first folder that has a file
// of its name, whatever the case: a skin kept in the shared folder beside one
// whose name differs only in case in the application's own folder would be
// read from the other's file. Refused too, naming both files and saying so:
// they are two files, one file nowhere.
TEST_F(SaveKeepsFiles, ControlSkinFilesApartOnlyInCaseInTwoFoldersAreRefused)
{
    Json document = MinimalDescription();
    Json lower = document["controls"][0];
    lower["skin"] = "main";
    lower["lookList"] = Json::array();
    document["controls"].push_back(lower);
    document["skins"][0]["subControls"][0]["storage"] = "external";
    document["skins"][0]["subControls"].push_back(Entry("second", "Framework.Panel", "main"));
    mFolder.Write("AppSkins/Application.dsc", document.dump());
    Json file = MinimalDescription();
    file.erase("skins");
    file.erase("name");
    file["controls"].erase(0);
    file["lookList"] = Json::array({"L"});
    mFolder.Write("SharedComponents/Skins/Framework.Panel/Main.skn", file.dump());
    const auto before = Tree();
    EXPECT_EQ(E_FAIL, LoadChangeAndSave([](LApplicationDescriptor& description) {
        const RCPtrArray<LControlDescriptor>& controls = description.mAppSkins.GetAt(0)->GetControlDescriptors();
        for (std::uint32_t i = 0; i < controls.GetCount(); ++i)
            controls.GetAt(i)->GetSkin()->SetStoredExternally(true);
    }));
    EXPECT_EQ("The control skins \"Main\" and \"main\" of the class \"Framework.Panel\" would be saved to " +
                  Path("SharedComponents/Skins/Framework.Panel/Main.skn") + " and " +
                  Path("AppSkins/Framework.Panel/main.skn") +
                  ", two files the loader would take one for the other: it finds a control skin's file whatever the "
                  "case of its name, in AppSkins before SharedComponents/Skins; nothing was saved. Rename one of "
                  "them.",
              mFactory->GetJsonBackend().GetLastSaveRefusal());
    EXPECT_EQ(before, Tree());
}

} // namespace

namespace {

// The control-skin file tests: Main's child uses the Framework.Button skin of
// that name, kept in a file of its own.
Json ButtonSkinDescription(const std::string& skin)
{
    Json document = MinimalDescription();
    document["controls"][1]["skin"] = skin;
    document["controls"][0]["subControls"][0]["skin"] = skin;
    document["controls"][0]["subControls"][0]["storage"] = "external";
    return document;
}

// A Framework.Button skin file whose look list names FileL, a look only the
// file holds; it also holds a look no control uses.
Json ButtonSkinFile()
{
    Json file = MinimalDescription();
    file.erase("name");
    file.erase("skins");
    file.erase("controls");
    file["looks"][0]["name"] = "FileL";
    Json unused = file["looks"][0];
    unused["name"] = "FileUnused";
    file["looks"].push_back(unused);
    file["lookList"] = Json::array({"FileL"});
    file["subControls"] = Json::array();
    return file;
}

const std::string kCutSkinFile = "{\n\t\"lookList\": [\"FileL\"],\n\t\"subControls\": [\n\t\t{\"name\": ";

RCPtr<LControlDescriptor> ButtonChild(LApplicationDescriptor& description)
{
    return description.mAppSkins.GetAt(0)->GetControlDescriptors().GetAt(0)->GetSkin()->GetSubControls()->GetAt(0);
}

// Renames the child's skin as the control editor does, and edits it when
// asked: its look list is emptied.
std::function<void(LApplicationDescriptor&)> RenameButtonSkin(const std::string& to, bool edit)
{
    return [to, edit](LApplicationDescriptor& description) {
        const RCPtr<LSkinDescriptor> skin = ButtonChild(description)->GetSkin();
        ASSERT_TRUE(skin->IsStoredExternally());
        RenameSkinName(skin->GetSkinIdentifier().Get(), Wide(to.c_str()), DescriptorList());
        ASSERT_EQ(Wide(to.c_str()), ButtonChild(description)->GetSkin()->GetSkinName());
        if (edit)
            ButtonChild(description)->GetSkin()->GetLooks()->RemoveAll();
    };
}

class SaveMovesFiles : public SaveKeepsFiles {
protected:
    // The files below the root that belong to Framework.Button, and what
    // each holds.
    std::map<std::string, std::string> ButtonFiles() const
    {
        std::map<std::string, std::string> files;
        for (const auto& [name, text] : Tree()) {
            if (name.find("Framework.Button/") != std::string::npos)
                files.emplace(name, text);
        }
        return files;
    }
    static std::string KeptSentence(const std::string& path)
    {
        return "The control skin file " + path + " could not be read; it was kept as " + path + ".unreadable.";
    }
    // The folders below the root.
    std::set<std::string> FolderNames() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mFolder.Path())) {
            if (entry.is_directory())
                names.insert(std::filesystem::relative(entry.path(), mFolder.Path()).string());
        }
        return names;
    }
};

// A control skin renamed and saved moves to a file of its new name with all
// its old file held, and its old file goes, so that a skin given the old
// name later does not read it. A file that could not be read is kept aside
// instead, found by the file the skin was read from, not by its new name:
// where the new name gives the same file ("A#B" and "A/B") the new skin is
// written there and the old bytes kept beside it. A file of the shared
// folder stays, and the skin moves to the application's own folder.
TEST_F(SaveMovesFiles, ARenamedControlSkinMovesToAFileOfItsNewName)
{
    struct RenameCase {
        const char* what;
        const char* from;
        const char* to;
        const char* folder;
        bool cut;
        // Below the root: the file written for the renamed skin, and the
        // one kept aside, if any.
        const char* written;
        const char* kept;
    };
    const RenameCase cases[] = {
        {"another name", "Small", "Large", "AppSkins", false, "AppSkins/Framework.Button/Large.skn", nullptr},
        {"a name of the same file", "A#B", "A/B", "AppSkins", false, "AppSkins/Framework.Button/A#B.skn", nullptr},
        {"a name apart only in case", "Small", "small", "AppSkins", false, "AppSkins/Framework.Button/small.skn",
         nullptr},
        {"from the shared folder", "Small", "Large", "SharedComponents/Skins", false,
         "AppSkins/Framework.Button/Large.skn", nullptr},
        {"cut off, another name", "Small", "Large", "AppSkins", true, "AppSkins/Framework.Button/Large.skn",
         "AppSkins/Framework.Button/Small.skn"},
        {"cut off, a name of the same file", "A#B", "A/B", "AppSkins", true, "AppSkins/Framework.Button/A#B.skn",
         "AppSkins/Framework.Button/A#B.skn"},
        {"cut off, from the shared folder", "Small", "Large", "SharedComponents/Skins", true,
         "AppSkins/Framework.Button/Large.skn", nullptr},
    };
    for (const RenameCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(mFolder.Path());
        mFolder.Write("AppSkins/Application.dsc", ButtonSkinDescription(c.from).dump());
        const std::string oldFile = std::string(c.folder) + "/Framework.Button/" +
                                    SkinUtils::ToUtf8(MakeSafeFileName(Wide(c.from))) + ".skn";
        const std::string oldText = c.cut ? kCutSkinFile : ButtonSkinFile().dump();
        mFolder.Write(oldFile, oldText);

        testing::internal::CaptureStderr();
        const KWRESULT saved = LoadChangeAndSave(RenameButtonSkin(c.to, c.cut));
        testing::internal::GetCapturedStderr();
        ASSERT_GE(saved, 0);
        std::set<std::string> expected{c.written};
        if (c.kept != nullptr)
            expected.insert(std::string(c.kept) + ".unreadable");
        if (std::string(c.folder) != "AppSkins")
            expected.insert(oldFile);
        std::set<std::string> names;
        for (const auto& [name, text] : ButtonFiles())
            names.insert(name);
        EXPECT_EQ(expected, names);
        if (std::string(c.folder) != "AppSkins") {
            EXPECT_EQ(oldText, ReadText(Path(oldFile)));
        }
        if (c.kept != nullptr) {
            EXPECT_EQ(kCutSkinFile, ReadText(Path(c.kept) + ".unreadable"));
            EXPECT_EQ(std::vector<std::string>{KeptSentence(Path(c.kept))},
                      mFactory->GetJsonBackend().GetLastSaveKeptAside());
        } else {
            EXPECT_TRUE(mFactory->GetJsonBackend().GetLastSaveKeptAside().empty());
        }
        // The new file holds the skin with every item the old one held; cut
        // off, it holds the edited skin.
        const Json written = Saved(c.written);
        if (c.cut) {
            EXPECT_EQ(Json::array(), written["lookList"]);
        } else {
            EXPECT_EQ("", Differences(ButtonSkinFile(), written));
        }

        // Opened again, the skin is read from its new file, without a word
        // about a file that cannot be read.
        testing::internal::CaptureStderr();
        ASSERT_GE(LoadChangeAndSave([&c](LApplicationDescriptor& description) {
            const RCPtr<LSkinDescriptor> skin = ButtonChild(description)->GetSkin();
            EXPECT_EQ(Wide(c.to), skin->GetSkinName());
            ASSERT_EQ(c.cut ? 0u : 1u, skin->GetLooks()->GetCount());
            if (!c.cut) {
                EXPECT_EQ(Wide("FileL"), skin->GetLooks()->GetAt(0)->GetBaseLook()->GetName());
            }
        }), 0);
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string::npos, logged.find("could not be read")) << logged;
        EXPECT_EQ(expected.size(), ButtonFiles().size());
    }
}

// Renamed again in the same session, the skin moves on from the file the
// last save wrote, and back under its first name it takes that name's file
// again.
TEST_F(SaveMovesFiles, ASkinRenamedTwiceMovesOnFromItsLastFile)
{
    mFolder.Write("AppSkins/Application.dsc", ButtonSkinDescription("case").dump());
    mFolder.Write("AppSkins/Framework.Button/case.skn", ButtonSkinFile().dump());
    ASSERT_GE(LoadChangeAndSave(RenameButtonSkin("lower", false)), 0);
    ASSERT_GE(ChangeAndSave([](LApplicationDescriptor&) {}), 0);
    EXPECT_EQ((std::set<std::string>{"AppSkins/Framework.Button/lower.skn"}),
              [this] {
                  std::set<std::string> names;
                  for (const auto& [name, text] : ButtonFiles())
                      names.insert(name);
                  return names;
              }());
    ASSERT_GE(ChangeAndSave(RenameButtonSkin("case", false)), 0);
    const auto files = ButtonFiles();
    ASSERT_EQ(1u, files.size());
    ASSERT_EQ(1u, files.count("AppSkins/Framework.Button/case.skn"));
    EXPECT_EQ("", Differences(ButtonSkinFile(), Json::parse(files.begin()->second)));
}

// An unreadable control-skin file that is a symbolic link to a cut-off file
// elsewhere: the save keeps the link aside, pointing at the cut-off bytes as
// they were, and writes the edited skin as a file of its own.
TEST_F(SaveMovesFiles, AnUnreadableLinkIsKeptAsTheLink)
{
    mFolder.Write("AppSkins/Application.dsc", ButtonSkinDescription("Small").dump());
    const std::string target = mFolder.Write("Elsewhere/Small.skn", kCutSkinFile);
    const std::string path = Path("AppSkins/Framework.Button/Small.skn");
    std::filesystem::create_directories(Path("AppSkins/Framework.Button"));
    std::filesystem::create_symlink(target, path);

    testing::internal::CaptureStderr();
    ASSERT_GE(LoadChangeAndSave([](LApplicationDescriptor& description) {
        ButtonChild(description)->GetSkin()->GetLooks()->RemoveAll();
    }), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::vector<std::string>{"The control skin file " + path + ", a symbolic link to " + target +
                                       ", could not be read; the link was kept as " + path + ".unreadable, and " +
                                       target + " was left as it is."},
              mFactory->GetJsonBackend().GetLastSaveKeptAside());
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(Json::array(), Saved("AppSkins/Framework.Button/Small.skn")["lookList"]);
    ASSERT_TRUE(std::filesystem::is_symlink(path + ".unreadable"));
    EXPECT_EQ(target, std::filesystem::read_symlink(path + ".unreadable").string());
    EXPECT_EQ(kCutSkinFile, ReadText(target));

    testing::internal::CaptureStderr();
    ASSERT_GE(LoadChangeAndSave([](LApplicationDescriptor& description) {
        EXPECT_EQ(0u, ButtonChild(description)->GetSkin()->GetLooks()->GetCount());
    }), 0);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string::npos, logged.find("could not be read")) << logged;
}

// A rename into place that fails, here because its folder went away, after
// an unreadable file was kept aside and other files were put in place: the
// files put in place go back, the kept file too, and the save's error names
// the file that failed. What cannot go back is named.
TEST_F(SaveMovesFiles, AFailedRenamePutsBackEveryFileAndSaysWhatItCouldNot)
{
    struct FailedRenameCase {
        const char* what;
        // Something in the way of putting back the file kept aside.
        bool blockKept;
    };
    for (const FailedRenameCase c : {FailedRenameCase{"everything goes back", false},
                                     FailedRenameCase{"the kept file cannot go back", true}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(mFolder.Path());
        const Json document = ButtonSkinDescription("Small");
        mFolder.Write("AppSkins/Application.dsc", document.dump());
        const std::string path = mFolder.Write("AppSkins/Framework.Button/Small.skn", kCutSkinFile);
        const std::string header = Path("GeneratedCode/StringTables.h");
        const auto before = Tree();
        const bool block = c.blockKept;
        SetBeforeRenamesHookForTesting([this, &path, block] {
            std::filesystem::rename(Path("GeneratedCode"), Path("GeneratedCode.gone"));
            if (block)
                std::ofstream(path) << "in the way";
        });
        testing::internal::CaptureStderr();
        const KWRESULT saved = LoadChangeAndSave([](LApplicationDescriptor& description) {
            ButtonChild(description)->GetSkin()->GetLooks()->RemoveAll();
        });
        SetBeforeRenamesHookForTesting({});
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_EQ(E_FAIL, saved);
        std::string told = "The file " + header + " could not be put in place (No such file or directory).";
        if (block)
            told += " The save was undone except for these files: " + path + ", which could not be read, stays kept as " +
                    path + ".unreadable (File exists).";
        else
            told += " Nothing was saved: every file is as it was.";
        EXPECT_EQ(told, mFactory->GetJsonBackend().GetLastSaveRefusal());
        // Its caller tells it (the editor's box), once.
        EXPECT_EQ(std::string::npos, logged.find(told)) << logged;
        std::filesystem::remove_all(Path("GeneratedCode.gone"));
        auto after = Tree();
        if (block) {
            EXPECT_EQ("in the way", after["AppSkins/Framework.Button/Small.skn"]);
            EXPECT_EQ(kCutSkinFile, after["AppSkins/Framework.Button/Small.skn.unreadable"]);
            after.erase("AppSkins/Framework.Button/Small.skn.unreadable");
            after["AppSkins/Framework.Button/Small.skn"] = kCutSkinFile;
        }
        EXPECT_EQ(before, after);
    }
}

// A file that cannot be written, or a folder that cannot be made, stops the
// save before any file is put in place: the save's error names it with the
// system's reason, every file stays as it was, and no folder is left made,
// neither one made for a file readied before the failure nor one for a file
// after it (GeneratedCode, for the string-id header).
TEST_F(SaveMovesFiles, AFailedWriteNamesItsFileAndWhyAndMakesNoFolder)
{
    struct FailedWriteCase {
        const char* what;
        // The skin's file, below the root; the save moves one from the
        // shared folder to AppSkins/Framework.Button, a folder it makes.
        const char* skinFile;
        // Run after the load, before the save.
        std::function<void()> spoil;
        // The save runs with the file-system identity of another user, to
        // whom the root belongs: root may write anywhere.
        bool asOtherUser;
        // The file or folder named, below the root, and the sentence.
        const char* named;
        const char* failure;
    };
    const FailedWriteCase cases[] = {
        {"AppSkins read-only for the saver", "AppSkins/Framework.Button/Small.skn",
         [this] { ASSERT_EQ(0, ::chmod(Path("AppSkins").c_str(), 0555)); }, true,
         "AppSkins/Application.dsc", "could not be written (Permission denied)"},
        {"a folder where the description goes", "SharedComponents/Skins/Framework.Button/Small.skn",
         [this] {
             std::filesystem::remove(Path("AppSkins/Application.dsc"));
             mFolder.MakeFolder("AppSkins/Application.dsc/held");
         },
         false, "AppSkins/Application.dsc", "could not be written (Is a directory)"},
        {"a file where the header's folder goes", "SharedComponents/Skins/Framework.Button/Small.skn",
         [this] { mFolder.Write("GeneratedCode", "in the way"); }, false, "GeneratedCode",
         "could not be made (Not a directory)"},
    };
    std::string skipped;
    for (const FailedWriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asOtherUser && ::geteuid() != 0) {
            skipped += std::string(c.what) + ": only root can save with another user's file-system identity. ";
            continue;
        }
        std::filesystem::remove_all(mFolder.Path());
        mFolder.Write("AppSkins/Application.dsc", ButtonSkinDescription("Small").dump());
        mFolder.Write(c.skinFile, ButtonSkinFile().dump());
        if (c.asOtherUser)
            TestSupport::GiveToOtherUser(mFolder.Path());
        std::map<std::string, std::string> before;
        std::set<std::string> foldersBefore;
        const bool moves = std::string(c.skinFile).starts_with("SharedComponents/");
        testing::internal::CaptureStderr();
        KWRESULT saved = S_OK;
        {
            std::optional<TestSupport::OtherUserFileAccess> saver;
            if (c.asOtherUser)
                saver.emplace();
            saved = LoadChangeAndSave([&](LApplicationDescriptor& description) {
                if (moves)
                    RenameButtonSkin("Large", false)(description);
                c.spoil();
                before = Tree();
                foldersBefore = FolderNames();
            });
        }
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_EQ(E_FAIL, saved);
        const std::string told = (std::string(c.named) == "GeneratedCode" ? "The folder " : "The file ") +
                                 Path(c.named) + " " + c.failure + ". Nothing was saved: every file is as it was.";
        EXPECT_EQ(told, mFactory->GetJsonBackend().GetLastSaveRefusal());
        // Its caller tells it (the editor's box), once.
        EXPECT_EQ(std::string::npos, logged.find(told)) << logged;
        EXPECT_EQ(before, Tree());
        EXPECT_EQ(foldersBefore, FolderNames());
        EXPECT_FALSE(std::filesystem::is_directory(Path("GeneratedCode")));
        if (moves) {
            EXPECT_FALSE(std::filesystem::exists(Path("AppSkins/Framework.Button")));
        }
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

} // namespace

namespace {

// A renamed skin's unreadable old file, a link, kept aside in the same save
// that writes another skin under the old name: the new file is a file of its
// own, and what the link names stays as it was.
TEST_F(SaveMovesFiles, AFileWrittenWhereALinkIsKeptAsideIsAFileOfItsOwn)
{
    const std::string target = mFolder.Write("Elsewhere/Small.skn", kCutSkinFile);
    const std::string folder = Path("AppSkins/Framework.Button");
    const std::string path = folder + "/Small.skn";
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(target, path);
    const std::vector<PendingJsonFile> files = {
        PendingJsonFile{Wide(folder), Wide(path), std::string(), PendingFileAction::Remove, {}, WideString(), true},
        PendingJsonFile{Wide(folder), Wide(path), "{}"},
    };
    std::vector<std::string> kept;
    WritePendingJsonFiles(files, &kept);
    EXPECT_EQ(1u, kept.size());
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ("{}", ReadText(path));
    EXPECT_EQ(target, std::filesystem::read_symlink(path + ".unreadable").string());
    EXPECT_EQ(kCutSkinFile, ReadText(target));
}

} // namespace
