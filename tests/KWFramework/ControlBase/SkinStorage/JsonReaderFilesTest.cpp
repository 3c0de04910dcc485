/*
 * Loads descriptions from real files in a temporary folder and checks what the reader does with
 * the other files they lead to: control skins, application skins and the framework's skin file.
 * Tests write those files first; LoadFile then writes the description beside them and reads it by
 * name, so a file written after a load counts only for the next one. Where a control-skin file is
 * absent or unreadable, the description's own copy stands in, and both the loaded skins and the
 * text on stderr are checked. The last tests use skins that contain each other in circles or long
 * chains.
 */
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LSkinIdentifier.h"

#include "KWFramework/Utilities/Storage/FileOrResource.h"

#include "JsonReaderTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

using namespace KW;
using namespace SkinStorageTest;

namespace {

// A description in a folder, read through its file name; the folder is the
// skin source root as well, for the control-skin files.
class DescriptionFolder : public ::testing::Test {
protected:
    // Uses mFolder while building mRoot, which works only because mFolder is declared first:
    // members are built in the order of their declaration, whatever the order here.
    DescriptionFolder() : mRoot(mFolder.Path()) {}

    // Each call overwrites Application.dsc and fills a new LoadResult, so a test can load several
    // times without results carrying over. The other files in the folder stay as they are.
    LoadResult LoadFile(const Json& document)
    {
        mFolder.Write("Application.dsc", document.dump());
        LoadResult load;
        load.result = LoadApplicationJson(mFolder.WidePath(), Wide("Application.dsc"), load.descriptor,
                                          load.controlSkins, &load.error);
        return load;
    }

    // Must stay above mRoot. It is built before it and destroyed after it, so the folder exists
    // for as long as it is the skin root.
    TempFolder mFolder;
    ScopedSkinRoot mRoot;
};

// An entry like those of Entry, but marked so that the skin is looked for in a file of its own, at
// AppSkins/class/skin.skn under the skin root.
Json External(const std::string& name, const std::string& className, const std::string& skin, int lOrder = 0)
{
    Json entry = Entry(name, className, skin, lOrder);
    entry["storage"] = "external";
    return entry;
}

// The content of a control-skin file that needs nothing from the description: it has its own
// colorizer, part, look and the Framework.Label skin its sub-controls use. It does not name its
// own class or skin; the tests give those through the folder and file name.
Json ControlSkinFile()
{
    Json file = Json::parse(R"({"colorizers": [{"name": "C", "type": "solid", "color": "#00FF00FF"}],
        "parts": [{"name": "P", "width": 1, "height": 1, "resize": "stretch", "colorizer": "C"}],
        "looks": [{"name": "L", "clientPart": {"name": "P", "offsetLeft": 0, "offsetTop": 0, "offsetRight": 0,
                   "offsetBottom": 0}}],
        "controls": [{"class": "Framework.Label", "skin": "Plain", "lookList": []}],
        "lookList": ["L", null], "subControls": []})");
    // Added with order 2 before order 1 on purpose, so that a test can tell whether the list was
    // sorted or kept as the file has it.
    file["subControls"].push_back(Entry("second", "Framework.Label", "Plain", 2));
    file["subControls"].push_back(Entry("first", "Framework.Label", "Plain", 1));
    return file;
}

TEST_F(DescriptionFolder, ExternalControlSkinsAreFlaggedUnsortedAndReadOncePerLoad)
{
    mFolder.Write("AppSkins/Framework.Button/Ext.skn", ControlSkinFile().dump());
    Json document = MinimalDescription();
    // Both entries name the same skin, so the second one shows what happens when the file has
    // already been read in this load.
    document["controls"][0]["subControls"] =
        Json::array({External("one", "Framework.Button", "Ext", 0), External("two", "Framework.Button", "Ext", 1)});
    const LoadResult load = LoadFile(document);
    ASSERT_EQ(S_OK, load.result) << load.error.ToString();

    const RCPtr<LSkinDescriptor> owner = ControlSkin(load, "Framework.Panel", "Main");
    ASSERT_EQ(2u, owner->GetSubControls()->GetCount());
    const RCPtr<LSkinDescriptor> one = owner->GetSubControls()->GetAt(0)->GetSkin();
    const RCPtr<LSkinDescriptor> two = owner->GetSubControls()->GetAt(1)->GetSkin();
    EXPECT_TRUE(one->IsStoredExternally());
    EXPECT_TRUE(two->IsStoredExternally());
    // The second use is a copy of the cached skin: the file was read once.
    EXPECT_NE(one.Get(), two.Get());
    EXPECT_EQ(one->GetSubControls().Get(), two->GetSubControls().Get());
    ASSERT_EQ(2u, one->GetSubControls()->GetCount());
    // The file's order is kept although "second" has the higher order value; sorting would put
    // "first" at index 0.
    EXPECT_EQ(Wide("second"), one->GetSubControls()->GetAt(0)->GetInstanceName());
    EXPECT_EQ(Wide("first"), one->GetSubControls()->GetAt(1)->GetInstanceName());
    // The owner is the class of the skin the file is for, which the reader can know only from the
    // entry that led to it.
    EXPECT_EQ(Wide("Framework.Button"), one->GetSubControls()->GetAt(0)->GetOwnerClassName());
    // The list in the file is "L" and null: the null entry counts and keeps its position.
    EXPECT_EQ(2u, one->GetLooks()->GetCount());
    // Skins from control-skin files are not the description's "controls".
    EXPECT_FALSE(ControlSkin(load, "Framework.Button", "Ext"));
}

// A control skin kept in a file of its own whose file is not there loads
// from the description's "controls", still kept in a file of its own, so
// that a save writes its file. With a skin folder the missing file is told
// once, however many entries use the skin, and a folder where the file
// belongs is told as a folder, not as a file that is missing; without a
// skin folder no file is ever found, and nothing is said.
enum class SkinFilePlace { NoSkinFolder, Missing, AFolderInItsPlace };

// DescriptionFolder is already a test class, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class MissingControlSkinFile : public DescriptionFolder, public ::testing::WithParamInterface<SkinFilePlace> {};

TEST_P(MissingControlSkinFile, FallsBackToControlsAndStaysKeptInAFileOfItsOwn)
{
    const SkinFilePlace place = GetParam();
    // Only builds the path. Nothing is written there, so in the Missing case even the AppSkins
    // folder does not exist.
    const std::string path = mFolder.Path("AppSkins/Framework.Button/Small.skn");
    if (place == SkinFilePlace::NoSkinFolder)
        SkinUtils::SetSkinFolderForTesting(WideString());
    if (place == SkinFilePlace::AFolderInItsPlace)
        std::filesystem::create_directories(path);
    Json document = MinimalDescription();
    document["controls"][0]["subControls"] =
        Json::array({External("one", "Framework.Button", "Small", 0), External("two", "Framework.Button", "Small", 1)});
    testing::internal::CaptureStderr();
    const LoadResult load = LoadFile(document);
    // The capture is ended before the first ASSERT, since a failing ASSERT leaves the test at once
    // and would leave stderr captured.
    const std::string logged = testing::internal::GetCapturedStderr();
    ASSERT_EQ(S_OK, load.result) << load.error.ToString();

    // The part of the message common to all cases. What follows it tells a missing file from a
    // folder in its place.
    const std::string told = "The control skin \"Framework.Button:Small\" is taken from the description's own copy";
    switch (place) {
    case SkinFilePlace::NoSkinFolder:
        EXPECT_EQ(std::string::npos, logged.find(told)) << logged;
        break;
    case SkinFilePlace::Missing:
        EXPECT_NE(std::string::npos, logged.find(told + ": its file " + path + " is missing\n")) << logged;
        break;
    case SkinFilePlace::AFolderInItsPlace:
        EXPECT_NE(std::string::npos, logged.find(told + ": " + path + ", where its file belongs, is a folder\n"))
            << logged;
        EXPECT_EQ(std::string::npos, logged.find("is missing")) << logged;
        break;
    }
    // The first and the last occurrence are the same, so the message was not repeated for the
    // second entry. Without a skin folder both searches give npos, and the check holds as well.
    EXPECT_EQ(logged.find(told), logged.rfind(told)) << logged;
    // The copy in "controls" must not pick up the flag that its users carry: it is stored in the
    // description, while the two children below are marked as external.
    const RCPtr<LSkinDescriptor> internal = ControlSkin(load, "Framework.Button", "Small");
    EXPECT_FALSE(internal->IsStoredExternally());
    const SubControlList& children = *ControlSkin(load, "Framework.Panel", "Main")->GetSubControls();
    ASSERT_EQ(2u, children.GetCount());
    for (std::uint32_t i = 0; i < children.GetCount(); ++i) {
        const RCPtr<LSkinDescriptor> child = children.GetAt(i)->GetSkin();
        EXPECT_TRUE(child->IsStoredExternally());
        // An empty class in the key means that the skin was not read from a file.
        EXPECT_TRUE(child->GetReadFileKey().first.IsEmpty());
        // The identifier and the list of sub-controls are the same objects as in the copy from
        // "controls", so the child shares its content with it and differs in the flag.
        EXPECT_EQ(internal->GetSkinIdentifier().Get(), child->GetSkinIdentifier().Get());
        EXPECT_EQ(internal->GetSubControls().Get(), child->GetSubControls().Get());
    }
    // Nothing was read, so no file is held, not even for the path where a folder was found.
    EXPECT_TRUE(load.descriptor->mHeldControlSkinFiles.empty());
}

INSTANTIATE_TEST_SUITE_P(SkinFile, MissingControlSkinFile,
                         ::testing::Values(SkinFilePlace::NoSkinFolder, SkinFilePlace::Missing,
                                           SkinFilePlace::AFolderInItsPlace),
                         [](const ::testing::TestParamInfo<SkinFilePlace>& info) -> std::string {
                             switch (info.param) {
                             case SkinFilePlace::NoSkinFolder:
                                 return "NoSkinFolder";
                             case SkinFilePlace::Missing:
                                 return "Missing";
                             case SkinFilePlace::AFolderInItsPlace:
                                 return "AFolderInItsPlace";
                             }
                             // The three values above all return. This line is for the compiler,
                             // which does not take a switch over an enum as complete.
                             return "";
                         });

// Of two files whose names differ only in case, each skin is read from its
// own, whichever is listed first.
TEST_F(DescriptionFolder, SkinFilesApartOnlyInCaseAreEachReadForTheirOwnSkin)
{
    // Needs a file system that tells upper from lower case; on another, the second write would
    // replace this file.
    mFolder.Write("AppSkins/Framework.Button/Case.skn", ControlSkinFile().dump());
    Json lower = ControlSkinFile();
    // One look instead of two, so the number of looks tells below which file a skin came from.
    lower["lookList"] = Json::array({"L"});
    mFolder.Write("AppSkins/Framework.Button/case.skn", lower.dump());
    Json document = MinimalDescription();
    document["controls"][0]["subControls"] = Json::array(
        {External("upper", "Framework.Button", "Case", 0), External("lower", "Framework.Button", "case", 1)});
    const LoadResult load = LoadFile(document);
    ASSERT_EQ(S_OK, load.result) << load.error.ToString();
    const RCPtr<LSkinDescriptor> owner = ControlSkin(load, "Framework.Panel", "Main");
    ASSERT_EQ(2u, owner->GetSubControls()->GetCount());
    EXPECT_EQ(2u, owner->GetSubControls()->GetAt(0)->GetSkin()->GetLooks()->GetCount());
    EXPECT_EQ(1u, owner->GetSubControls()->GetAt(1)->GetSkin()->GetLooks()->GetCount());
    const auto& held = load.descriptor->mHeldControlSkinFiles;
    // Held files are found by class and skin name, and the key keeps the case, so "Case" and
    // "case" are two entries.
    ASSERT_EQ(1u, held.count({Wide("Framework.Button"), Wide("case")}));
    EXPECT_EQ(mFolder.Path("AppSkins/Framework.Button/case.skn"),
              Narrow(held.at({Wide("Framework.Button"), Wide("case")}).path));
}

// A control-skin file that is there and cannot be read is told with its
// place and reason, without the JSON library's tag. The description's own
// copy of the skin stands in for it, still kept in a file of its own;
// without a copy the load fails with the file's reason.
struct UnreadFileCase {
    const char* name;
    const char* text;
    // A line and column, a JSON pointer, or empty when the fault is in the file as a whole, as
    // with its size.
    const char* place;
    const char* reason; // the reason begins with it
    // Set when the file is to be grown past the size limit after its text is written; the text
    // itself is then of no matter.
    bool tooLarge = false;
};

void PrintTo(const UnreadFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnreadControlSkinFile : public DescriptionFolder, public ::testing::WithParamInterface<UnreadFileCase> {};

TEST_P(UnreadControlSkinFile, IsToldAndTheDescriptionsCopyStandsIn)
{
    const UnreadFileCase& c = GetParam();
    const std::string path = mFolder.Write("AppSkins/Framework.Button/Small.skn", c.text);
    // One byte over the limit is the smallest size that must be refused. Resizing gets there
    // without building such a long text in memory.
    if (c.tooLarge)
        std::filesystem::resize_file(path, kMaxFileOrResourceSize + 1);
    Json document = MinimalDescription();
    // Turns the existing use of Framework.Button:Small into an external one. The copy of that skin
    // in "controls" stays and is what the load falls back to.
    document["controls"][0]["subControls"][0]["storage"] = "external";
    testing::internal::CaptureStderr();
    const LoadResult load = LoadFile(document);
    const std::string logged = testing::internal::GetCapturedStderr();
    ASSERT_EQ(S_OK, load.result) << load.error.ToString();
    // Path, place and reason joined by colons, with the place left out when it is empty.
    // LookItDoesNotDefine gives the path followed by ": /lookList/0: look not found", TooLarge the
    // path followed directly by ": failed to read file: larger than 16 MiB".
    const std::string why = path + ": " + (*c.place != 0 ? c.place + std::string(": ") : std::string()) + c.reason;
    EXPECT_NE(std::string::npos,
              logged.find("The control skin \"Framework.Button:Small\" is taken from the description's own copy: its "
                          "file could not be read: " + why))
        << logged;
    EXPECT_EQ(std::string::npos, logged.find("[json.exception")) << logged;
    const RCPtr<LSkinDescriptor> child =
        ControlSkin(load, "Framework.Panel", "Main")->GetSubControls()->GetAt(0)->GetSkin();
    EXPECT_TRUE(child->IsStoredExternally());
    EXPECT_EQ(ControlSkin(load, "Framework.Button", "Small")->GetSubControls().Get(), child->GetSubControls().Get());
    // Although its content was not used, the file is remembered under its skin with its path, the
    // reason and some text, unlike a file that was missing.
    const auto held = load.descriptor->mHeldControlSkinFiles.find({Wide("Framework.Button"), Wide("Small")});
    ASSERT_NE(held, load.descriptor->mHeldControlSkinFiles.end());
    EXPECT_EQ(path, Narrow(held->second.path));
    // Zero means that the reason begins with the same words as the log message; more may follow.
    EXPECT_EQ(0, held->second.unreadReason.find(why)) << held->second.unreadReason;
    EXPECT_FALSE(held->second.textAsLoaded.empty());

    // Entry 1 is the description's copy of Framework.Button:Small. With it gone, nothing can stand
    // in for the broken file, which is still in the folder.
    document["controls"].erase(1);
    testing::internal::CaptureStderr();
    const LoadResult failed = LoadFile(document);
    // The text is dropped. This capture only keeps the expected messages out of the test's output.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(E_FAIL, failed.result);
    // The error names the control-skin file and a place inside it, not the description that led
    // there.
    EXPECT_EQ(path, failed.error.file);
    EXPECT_EQ(c.place, failed.error.position);
    EXPECT_EQ(0u, failed.error.message.find(c.reason)) << failed.error.ToString();
}

INSTANTIATE_TEST_SUITE_P(
    Reader, UnreadControlSkinFile,
    ::testing::Values(UnreadFileCase{"CutOff", "{\n\t\"lookList\": [null],\n\t\"subControls\": [\n\t\t{\"name\": ",
                                     "line 4, column 12", "syntax error while parsing value - unexpected end of input"},
                      UnreadFileCase{"LookItDoesNotDefine", "{\"lookList\": [\"Nowhere\"], \"subControls\": []}",
                                     "/lookList/0", "look not found"},
                      UnreadFileCase{"TooLarge", "{}", "", "failed to read file: larger than 16 MiB", true}),
    [](const ::testing::TestParamInfo<UnreadFileCase>& info) { return std::string(info.param.name); });

// A skin entry with only a name refers to a file, looked for in the root itself and in two folders
// below it. Each round has a new root holding the file in just one of them, so a find in one
// folder cannot hide a failure in another.
TEST_F(DescriptionFolder, SkinReferencesLoadSkinFilesFromEachFolder)
{
    const std::string skinFile = R"({"suffixes": ["Big"], "subControls": []})";
    for (const char* folder : {"", "AppSkins/", "SharedComponents/Skins/"}) {
        TempFolder location;
        ScopedSkinRoot root(location.Path());
        location.Write(std::string(folder) + "Extra.appskin", skinFile);
        Json document = MinimalDescription();
        document["skins"].push_back(Json{{"name", "Extra"}});
        // No file has this name. The load must still succeed and leave the entry out, which is why
        // two skins are expected and not three.
        document["skins"].push_back(Json{{"name", "Missing"}});
        location.Write("Application.dsc", document.dump());
        LoadResult load;
        load.result = LoadApplicationJson(location.WidePath(), Wide("Application.dsc"), load.descriptor,
                                          load.controlSkins, &load.error);
        ASSERT_EQ(S_OK, load.result) << folder << load.error.ToString();
        ASSERT_EQ(2u, load.descriptor->mAppSkins.GetCount()) << folder;
        // The suffix from the file becomes part of the name, so this also shows that the file's
        // content was read.
        EXPECT_EQ(Wide("Extra--Big"), load.descriptor->mAppSkins.GetAt(1)->GetName().ToString()) << folder;
    }
}

TEST_F(DescriptionFolder, FrameworkSkinFileIsAddedWhenPresentAndQuietWhenMissing)
{
    LoadResult load = LoadFile(MinimalDescription());
    ASSERT_EQ(S_OK, load.result) << load.error.ToString();
    // The count without the framework's file; the checks below are measured against it.
    EXPECT_EQ(1u, load.descriptor->mAppSkins.GetCount());

    mFolder.Write("SharedComponents/Skins/Framework.Skinning.appskin", R"({"subControls": []})");
    load = LoadFile(MinimalDescription());
    ASSERT_EQ(S_OK, load.result) << load.error.ToString();
    ASSERT_EQ(2u, load.descriptor->mAppSkins.GetCount());
    // The framework's skin comes after the description's own skin, at index 1.
    EXPECT_EQ(Wide("Framework.Skinning"), load.descriptor->mAppSkins.GetAt(1)->GetName().name);

    EXPECT_TRUE(load.descriptor->mEditorSkinError.IsEmpty());

    // A broken framework skin file is passed over too, and the description
    // keeps why, with the file and the place, for the editor to tell.
    struct Broken {
        const char* name;
        const char* text;
        const char* place;
    };
    for (const Broken& broken : {Broken{"wrong value", R"({"subControls": 5})", "subControls"},
                                 Broken{"cut in half", "{\n  \"subControls\": [\n    {\"na", "line 3, column"}}) {
        SCOPED_TRACE(broken.name);
        mFolder.Write("SharedComponents/Skins/Framework.Skinning.appskin", broken.text);
        load = LoadFile(MinimalDescription());
        ASSERT_EQ(S_OK, load.result) << load.error.ToString();
        // Back to one skin: the file is overwritten each time, and nothing of the good version
        // loaded before remains.
        EXPECT_EQ(1u, load.descriptor->mAppSkins.GetCount());
        const std::string why = load.descriptor->mEditorSkinError.ToNarrow().GetText();
        EXPECT_NE(why.find("SharedComponents/Skins/Framework.Skinning.appskin"), std::string::npos) << why;
        EXPECT_NE(why.find(broken.place), std::string::npos) << why;
    }
}

struct CycleCase {
    const char* name;
    // Gets the folder as well as the description, because some circles run through control-skin
    // files that must be written before the load.
    std::function<void(Json&, TempFolder&)> make;
    KWRESULT result;
    const char* message;
};

void PrintTo(const CycleCase& c, std::ostream* os)
{
    *os << c.name;
}

class ControlSkinCycles : public DescriptionFolder, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(ControlSkinCycles, FailCleanlyOrLoadFromControls)
{
    Json document = MinimalDescription();
    GetParam().make(document, mFolder);
    const LoadResult load = LoadFile(document);
    EXPECT_EQ(GetParam().result, load.result) << load.error.ToString();
    // The message matters only for cases that are meant to fail; those that load leave it empty.
    if (Failed(GetParam().result)) {
        EXPECT_NE(std::string::npos, load.error.message.find(GetParam().message)) << load.error.ToString();
    }
}

// What decides a case is whether a skin is asked for while it is still being read. SelfContaining
// does so directly, while AKeyAlreadyReadIsNoCycle uses one finished skin twice side by side,
// which is allowed.
INSTANTIATE_TEST_SUITE_P(
    Faults, ControlSkinCycles,
    ::testing::Values(
        CycleCase{"SelfContaining",
                  [](Json& d, TempFolder&) { d["controls"][0]["subControls"].push_back(Entry("me", "Framework.Panel", "Main")); },
                  E_FAIL, "failed to load control skin: Framework.Panel:Main"},
        CycleCase{"Mutual",
                  [](Json& d, TempFolder&) {
                      // Framework.Panel:Main already holds the skin of this entry, so the two now
                      // contain each other.
                      d["controls"][1]["subControls"] = Json::array({Entry("back", "Framework.Panel", "Main")});
                  },
                  E_FAIL, "failed to load control skin"},
        CycleCase{"MutualFoundByTheScan",
                  [](Json& d, TempFolder&) {
                      // Main leads into the circle without being part of it: it holds B:T, B:T
                      // holds C:U, and C:U holds B:T again. Both are listed after Main, so neither
                      // has been read when Main needs it.
                      d["controls"][0]["subControls"] = Json::array({Entry("b", "Framework.B", "T")});
                      d["controls"].push_back(Json{{"class", "Framework.B"}, {"skin", "T"}, {"lookList", Json::array()},
                                                   {"subControls", Json::array({Entry("a", "Framework.C", "U")})}});
                      d["controls"].push_back(Json{{"class", "Framework.C"}, {"skin", "U"}, {"lookList", Json::array()},
                                                   {"subControls", Json::array({Entry("b", "Framework.B", "T")})}});
                  },
                  E_FAIL, "failed to load control skin"},
        CycleCase{"ExternalFileNamingItself",
                  [](Json& d, TempFolder& folder) {
                      Json file = ControlSkinFile();
                      // The file asks for itself, and neither it nor the description has the skin
                      // in "controls", so there is nothing to fall back to.
                      file["subControls"] = Json::array({External("again", "Framework.Button", "Self")});
                      folder.Write("AppSkins/Framework.Button/Self.skn", file.dump());
                      d["skins"][0]["subControls"][0] = External("main", "Framework.Button", "Self");
                  },
                  E_FAIL, "failed to load control skin"},
        CycleCase{"ExternalCycleDefinedInItsControls",
                  [](Json& d, TempFolder& folder) {
                      Json file = ControlSkinFile();
                      file["subControls"] = Json::array({External("again", "Framework.Button", "Self")});
                      // The same circle, but here the file's own "controls" define the skin
                      // without sub-controls. That definition ends the circle, and the load
                      // succeeds.
                      file["controls"].push_back(Json{{"class", "Framework.Button"}, {"skin", "Self"}, {"lookList", Json::array()}});
                      folder.Write("AppSkins/Framework.Button/Self.skn", file.dump());
                      d["skins"][0]["subControls"][0] = External("main", "Framework.Button", "Self");
                  },
                  S_OK, ""},
        CycleCase{"AKeyAlreadyReadIsNoCycle",
                  [](Json& d, TempFolder&) {
                      d["controls"][0]["subControls"].push_back(Entry("again", "Framework.Button", "Small"));
                  },
                  S_OK, ""}),
    [](const ::testing::TestParamInfo<CycleCase>& info) { return std::string(info.param.name); });

// Builds skins C0 to C(count-1), each holding the next, with the last holding none. Forward lists
// each skin before the one it needs; otherwise the needed one comes first.
Json Chain(int count, bool forward)
{
    Json document = Json::object();
    Json controls = Json::array();
    for (int i = 0; i < count; ++i) {
        // With a count of 3, forward gives 0, 1, 2 and backward 2, 1, 0. The links depend on the
        // index alone, so both chains are the same apart from their order.
        const int index = forward ? i : count - 1 - i;
        Json skin{{"class", "Framework.Panel"}, {"skin", "C" + std::to_string(index)}, {"lookList", Json::array()}};
        if (index + 1 < count)
            skin["subControls"] = Json::array({Entry("next", "Framework.Panel", "C" + std::to_string(index + 1))});
        controls.push_back(skin);
    }
    document["controls"] = controls;
    document["skins"] = Json::array({Json{{"name", "Skin1"}, {"subControls", Json::array({Entry("m", "Framework.Panel", "C0")})}}});
    return document;
}

TEST(ControlSkinDepth, ALongChainFailsCleanlyWhileAReadOneLoads)
{
    // Reading C0 needs C1, which needs C2, and so on, each read inside the one before. The reader
    // must stop this at its own limit with an error instead of running out of stack.
    const LoadResult deep = Load(Chain(10000, true));
    EXPECT_EQ(E_FAIL, deep.result);
    EXPECT_NE(std::string::npos, deep.error.message.find("more than 64")) << deep.error.ToString();

    // Skins defined before their users are found in the map: no nesting
    // while reading (the model itself takes trees up to 256 levels).
    const LoadResult flat = Load(Chain(200, false));
    EXPECT_EQ(S_OK, flat.result) << flat.error.ToString();
    EXPECT_EQ(200u, flat.controlSkins.size());

    // The exact limit: 64 skins read inside one another load, and one more fails.
    EXPECT_EQ(S_OK, Load(Chain(64, true)).result);
    EXPECT_EQ(E_FAIL, Load(Chain(65, true)).result);
}

} // namespace
