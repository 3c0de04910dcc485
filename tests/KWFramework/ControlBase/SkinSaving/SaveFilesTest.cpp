/*
 * Checks which files a save writes, what they are called and what happens when it cannot finish.
 * Most tests write a JSON description into a temporary root, load it through LControlFactory,
 * often change the loaded descriptor in memory, save it and compare file names or whole contents.
 * Spoiling the descriptor after the load lets a test reach the writer with values put there
 * directly. The failure tests share one rule: a save that fails leaves the root as it was before.
 * The tests without a root call the writer's helpers directly for file names, colours, numbers and
 * the size limit.
 */
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionWriter.h"

#include "SkinSavingTestSupport.h"

#include <cmath>
#include <functional>
#include <ostream>
#include <set>
#include <unistd.h>

using namespace KW;
using namespace SkinSavingTest;

namespace {

class SaveFiles : public SkinRootFixture {};

// The Framework.Panel skin "a/b:c", used twice.
Json WithPanelSkin(const std::string& className = "Framework.Panel")
{
    // The control skin and the control that uses it are matched by class and skin name, so both
    // places get the same values; changing one alone would leave the use without its skin.
    Json document = MinimalDescription();
    document["controls"][0]["skin"] = "a/b:c";
    document["controls"][0]["class"] = className;
    Json& main = document["skins"][0]["subControls"][0];
    main["skin"] = "a/b:c";
    main["class"] = className;
    // The copy differs from the first control in its instance name alone, so both refer to the
    // same control skin.
    Json second = main;
    second["name"] = "secondPanel";
    document["skins"][0]["subControls"].push_back(second);
    return document;
}

// Loads the description of the root, moves the panel skin to a file of its
// own and saves.
KWRESULT SaveWithExternalPanel()
{
    // Loading and saving happen in one call with one factory. A test that has to change the disk
    // between the two steps must do them itself, as the second half of
    // AFailureWhileWritingLeavesEveryFileWhole does.
    RCPtr<LControlFactory> factory = LControlFactory::Create(Wide("Test"));
    const KWRESULT loaded = factory->LoadApplicationDescriptor(Wide("::"), 9);
    if (Failed(loaded))
        return loaded;
    const RCPtr<LApplicationDescriptor>& descriptor = factory->GetApplicationDescriptor();
    const RCPtrArray<LControlDescriptor>& controls = descriptor->mAppSkins.GetAt(0)->GetControlDescriptors();
    // The loop runs over the controls placed in the first skin, here the two uses of the panel
    // skin. The button skin is reached through the panel's child and not marked, so it stays
    // inside the description.
    for (std::uint32_t i = 0; i < controls.GetCount(); ++i)
        controls.GetAt(i)->GetSkin()->SetStoredExternally(true);
    return factory->SaveApplicationDescriptor(descriptor);
}

TEST_F(SaveFiles, EachExternalControlSkinGetsOneSafelyNamedFile)
{
    mFolder.Write("AppSkins/Application.dsc", WithPanelSkin().dump());
    ASSERT_EQ(0, SaveWithExternalPanel());
    // Two uses give one .skn file. Its folder is the class name, and in its own name the slash and
    // the colon have each become '#'.
    EXPECT_EQ((std::set<std::string>{"AppSkins/Application.dsc", "AppSkins/Framework.Panel/a#b#c.skn",
                                     "GeneratedCode/StringTables.h"}),
              FileNames());
    const Json application = Json::parse(ReadText(Path("AppSkins/Application.dsc")));
    // The description keeps the real name "a/b:c"; the replacement applies to the file name alone,
    // and the loader has to derive the same file name again.
    for (const Json& entry : application["skins"][0]["subControls"]) {
        EXPECT_EQ("a/b:c", entry["skin"]);
        EXPECT_EQ("external", entry["storage"]);
    }
    const Json controlSkin = Json::parse(ReadText(Path("AppSkins/Framework.Panel/a#b#c.skn")));
    EXPECT_EQ(Json::array({"L"}), controlSkin["lookList"]);
    EXPECT_EQ("child", controlSkin["subControls"][0]["name"]);
    // The saved description reads its skin from that file and saves the
    // same files again.
    const auto first = Tree();
    // The result is 1 here, not 0: the files already hold what this save would write.
    ASSERT_EQ(1, LoadAndSave());
    EXPECT_EQ(first, Tree());
}

TEST_F(SaveFiles, TheFrameworkSkinningSkinGoesToItsOwnFile)
{
    Json document = MinimalDescription();
    // A copy of the first skin under the special name, with a suffix added so that the test can
    // see suffixes move to the skin's file as well.
    Json skinning = document["skins"][0];
    skinning["name"] = "Framework.Skinning";
    skinning["suffixes"] = Json::array({"Editor"});
    document["skins"].push_back(skinning);
    mFolder.Write("AppSkins/Application.dsc", document.dump());
    ASSERT_EQ(0, LoadAndSave());
    EXPECT_EQ((std::set<std::string>{"AppSkins/Application.dsc", "GeneratedCode/StringTables.h",
                                     "SharedComponents/Skins/Framework.Skinning.appskin"}),
              FileNames());
    const Json application = Json::parse(ReadText(Path("AppSkins/Application.dsc")));
    // The description does not mention the moved skin, not even by name.
    ASSERT_EQ(1u, application["skins"].size());
    EXPECT_EQ("Skin1", application["skins"][0]["name"]);
    const Json skinFile = Json::parse(ReadText(Path("SharedComponents/Skins/Framework.Skinning.appskin")));
    // The skin file carries no name of its own; the file name supplies it. The control skins it
    // uses are written into it too, as the check for "controls" below shows.
    EXPECT_FALSE(skinFile.contains("name"));
    EXPECT_EQ(Json::array({"Editor"}), skinFile["suffixes"]);
    EXPECT_EQ("mainControl", skinFile["subControls"][0]["name"]);
    EXPECT_TRUE(skinFile.contains("controls"));
}

TEST_F(SaveFiles, AClassNameStaysOneFolderBelowAppSkins)
{
    // "../x" used as a folder name unchanged would lead out of AppSkins to a folder x in the root.
    // With its slash replaced it becomes the single folder name "..#x".
    mFolder.Write("AppSkins/Application.dsc", WithPanelSkin("../x").dump());
    ASSERT_EQ(0, SaveWithExternalPanel());
    EXPECT_TRUE(FileNames().count("AppSkins/..#x/a#b#c.skn"));
    EXPECT_FALSE(std::filesystem::exists(Path("x")));
    EXPECT_FALSE(std::filesystem::exists(Path("AppSkins/x")));

    // ".." and "." contain no character that gets replaced, so replacement cannot make folder
    // names of them: AppSkins/.. is the root and AppSkins/. is AppSkins itself. The save has to
    // refuse such a class name.
    for (const char* className : {"..", ".", ""}) {
        SCOPED_TRACE(className);
        const std::string source = WithPanelSkin(className).dump();
        // The first part of the test and earlier passes must leave nothing behind, because the
        // check below expects the description to be the only file.
        std::filesystem::remove_all(Path("AppSkins"));
        std::filesystem::remove_all(Path("GeneratedCode"));
        mFolder.Write("AppSkins/Application.dsc", source);
        EXPECT_EQ(E_FAIL, SaveWithExternalPanel());
        EXPECT_EQ((std::set<std::string>{"AppSkins/Application.dsc"}), FileNames());
        EXPECT_EQ(source, ReadText(Path("AppSkins/Application.dsc")));
    }
}

// One way to make a loaded control unwritable. The text in what also becomes part of the test's
// name, so it must be unique and made of letters, digits or underscores.
struct Spoiler {
    const char* what;
    std::function<void(LControlDescriptor&)> spoil;
};

// GoogleTest finds this function by argument-dependent lookup and uses it to print the parameter;
// otherwise it would print the raw bytes of the struct.
void PrintTo(const Spoiler& c, std::ostream* os)
{
    *os << c.what;
}

class UnwritableValues : public SkinRootFixture, public testing::WithParamInterface<Spoiler> {};

TEST_P(UnwritableValues, FailTheSaveAndWriteNothing)
{
    const std::string source = MinimalDescription().dump();
    mFolder.Write("AppSkins/Application.dsc", source);
    RCPtr<LControlFactory> factory = LControlFactory::Create(Wide("Test"));
    ASSERT_GE(factory->LoadApplicationDescriptor(Wide("::"), 9), 0);
    const RCPtr<LApplicationDescriptor>& descriptor = factory->GetApplicationDescriptor();
    // The value is spoiled after a load that succeeded, so a failure can come only from the save.
    GetParam().spoil(*descriptor->mAppSkins.GetAt(0)->GetControlDescriptors().GetAt(0));
    KWRESULT result = S_OK;
    // The writer's helpers report a bad value by throwing, as RealToJson does with JsonWriteError.
    // This checks that the exception is turned into a result code before it reaches the caller.
    EXPECT_NO_THROW(result = factory->SaveApplicationDescriptor(descriptor));
    EXPECT_EQ(E_FAIL, result);
    // Comparing the whole tree also shows that no string-id header and no temporary file was left.
    EXPECT_EQ((std::map<std::string, std::string>{{"AppSkins/Application.dsc", source}}), Tree());
}

// Each entry breaks the first control in one way: numbers outside the table that gives them a JSON
// name, numbers JSON has no form for (NaN and infinity), and text that cannot be turned into
// UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Values, UnwritableValues,
    testing::Values(Spoiler{"OverflowOutsideItsTable", [](LControlDescriptor& c) { c.GetFont()->SetXOverflow(7); }},
                    Spoiler{"UnknownCreateParameterType",
                            [](LControlDescriptor& c) {
                                RCPtr<LCreateParamTable> table = MakeCreateParamTable(CreateParamMap());
                                table->SetEntry(Wide("Id"), Wide("1"), 9);
                                c.SetCreateParams(table);
                            }},
                    Spoiler{"NotFiniteAnchor",
                            [](LControlDescriptor& c) { c.GetLayout()->x.position.anchor = std::nanf(""); }},
                    Spoiler{"InfiniteOffset",
                            [](LControlDescriptor& c) { c.GetLayout()->y.size.absOffset = HUGE_VAL; }},
                    Spoiler{"PositionKindOutsideItsTable",
                            [](LControlDescriptor& c) { c.GetLayout()->y.position.kind = 9; }},
                    Spoiler{"TextThatIsNoUtf16",
                            [](LControlDescriptor& c) {
                                RCPtr<LCreateParamTable> table = MakeCreateParamTable(CreateParamMap());
                                // 0xD800 is the first half of a surrogate pair, and the 'z' after
                                // it is no second half. The 'z' also ends the hex escape, since it
                                // is not a hex digit, so the text has exactly the three units
                                // given as its length.
                                table->SetEntry(Wide("Id"), WideString(std::u16string_view(u"a\xD800z", 3)), 3);
                                c.SetCreateParams(table);
                            }}),
    [](const testing::TestParamInfo<Spoiler>& info) { return std::string(info.param.what); });

TEST_F(SaveFiles, AFailureWhileWritingLeavesEveryFileWhole)
{
    // An older save of the same description, with the file of its external
    // skin where the new save puts a folder.
    mFolder.Write("AppSkins/Application.dsc", WithPanelSkin().dump());
    // A plain file now has the name of the folder that the panel's .skn file needs, so that folder
    // cannot be made.
    mFolder.Write("AppSkins/Framework.Panel", "in the way");
    const auto before = Tree();
    KWRESULT result = S_OK;
    EXPECT_NO_THROW(result = SaveWithExternalPanel());
    EXPECT_LT(result, 0);
    EXPECT_EQ(before, Tree());

    // The description file itself cannot be replaced: the control-skin file
    // that comes before it is not written either.
    std::filesystem::remove(Path("AppSkins/Framework.Panel"));
    const std::string source = WithPanelSkin().dump();
    mFolder.Write("AppSkins/Application.dsc", source);
    RCPtr<LControlFactory> factory = LControlFactory::Create(Wide("Test"));
    ASSERT_GE(factory->LoadApplicationDescriptor(Wide("::"), 9), 0);
    const RCPtrArray<LControlDescriptor>& controls =
        factory->GetApplicationDescriptor()->mAppSkins.GetAt(0)->GetControlDescriptors();
    // The steps of SaveWithExternalPanel are repeated here because the description file must still
    // be there for the load and be gone before the save.
    for (std::uint32_t i = 0; i < controls.GetCount(); ++i)
        controls.GetAt(i)->GetSkin()->SetStoredExternally(true);
    std::filesystem::remove(Path("AppSkins/Application.dsc"));
    // A folder that is not empty takes the place of the description file, so no rename can put a
    // file there.
    mFolder.MakeFolder("AppSkins/Application.dsc/blocked");
    EXPECT_LT(factory->SaveApplicationDescriptor(factory->GetApplicationDescriptor()), 0);
    // FileNames lists files and not folders, so the blocking folder does not show. An empty set
    // means that neither the .skn file nor the header nor a temporary file remained.
    EXPECT_EQ(std::set<std::string>{}, FileNames());
}

TEST_F(SaveFiles, NothingIsSavedWhileTheSkinRootIsEmpty)
{
    mFolder.Write("AppSkins/Application.dsc", MinimalDescription().dump());
    RCPtr<LControlFactory> factory = LControlFactory::Create(Wide("Test"));
    // The description is loaded while the root is still set, so that the saves below have a
    // complete description and can fail only for want of a root.
    ASSERT_GE(factory->LoadApplicationDescriptor(Wide("::"), 9), 0);
    SkinUtils::SetSkinFolderForTesting(WideString());
    // This factory is created after the root was emptied, so it cannot have picked up the earlier
    // one.
    RCPtr<LControlFactory> product = LControlFactory::Create(Wide("Test"));
    EXPECT_EQ(E_FAIL, product->SaveApplicationDescriptor(factory->GetApplicationDescriptor()));
    // The backend refuses as well when called directly, even though it has been given a location
    // that exists.
    JsonSkinStorageBackend backend;
    backend.SetLocation(Root());
    EXPECT_EQ(E_FAIL, backend.SaveApplicationDescriptor(factory->GetApplicationDescriptor(), Wide("Application.dsc")));
    EXPECT_EQ((std::set<std::string>{"AppSkins/Application.dsc"}), FileNames());
}

TEST(SaveSkinFileKinds, AFolderKindOtherThanTheTwoFails)
{
    TempFolder folder;
    RCPtr<LAppSkin> skin = MakeAppSkin(AppSkinName(Wide("S")), RCPtr<LFontDescriptor>(), RCPtr<LStringTable>(),
                                       RCPtrArray<LControlDescriptor>());
    std::set<SkinKey> keys;
    // The third argument chooses the folder: 0 is AppSkins and 1 is SharedComponents/Skins. Any
    // folder made for the refused 2 must not contain a file, since the tree compared below has
    // just the two skins.
    EXPECT_EQ(E_FAIL, SaveSkinFile(skin, folder.WidePath(), 2, 1, keys));
    EXPECT_EQ(0, SaveSkinFile(skin, folder.WidePath(), 0, 1, keys));
    EXPECT_EQ(0, SaveSkinFile(skin, folder.WidePath(), 1, 1, keys));
    // A skin without font, strings or controls is written as its version alone: empty sections are
    // left out, and so is the name, which the file name holds.
    EXPECT_EQ((std::map<std::string, std::string>{{"AppSkins/S.appskin", "{\n\t\"version\": 1\n}"},
                                                  {"SharedComponents/Skins/S.appskin", "{\n\t\"version\": 1\n}"}}),
              ReadTree(folder.Path()));
}

TEST(WriterValues, FormsOfNamesColoursAndNumbers)
{
    // Neighbouring characters are replaced one by one and not merged: "c<>d" becomes "c##d", so
    // the name keeps its length. Different names can still meet in one file name, as "a/b" and
    // "a:b" both give "a#b".
    EXPECT_EQ(Wide("a#b#c##d#e#f#g#h"), MakeSafeFileName(Wide("a/b:c<>d|e?f*g\"h")));
    // Exactly the nine characters are replaced, each by one '#'.
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        const bool replaced = std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos;
        const std::u16string name{u'a', c, u'b'};
        const std::u16string safe = replaced ? std::u16string(u"a#b") : name;
        EXPECT_EQ(WideString(std::u16string_view(safe)), MakeSafeFileName(WideString(std::u16string_view(name))))
            << static_cast<char>(c);
    }
    EXPECT_EQ(Wide("x#y"), MakeSafeFileName(Wide("x\\y")));
    struct ImageCase {
        const char* name;
        const char* written;
    };
    // What remains is the part after the last slash, backslash or colon, whichever comes last. A
    // name that ends in a separator therefore gives an empty file name, and one without a
    // separator is unchanged.
    for (const ImageCase& c : {ImageCase{"::UpdaterBackground.png", "UpdaterBackground.png"},
                               ImageCase{"/skins/Images/Knob.png", "Knob.png"},
                               ImageCase{"C:\\Skins\\Knob.png", "Knob.png"}, ImageCase{"C:Knob.png", "Knob.png"},
                               ImageCase{"Images/", ""}, ImageCase{"Plain.png", "Plain.png"}})
        EXPECT_EQ(Wide(c.written), ImageFileNameForJson(Wide(c.name))) << c.name;
    EXPECT_EQ("#FFFFFFFF", ColorToJsonText(ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f)));
    // The digits stand in the order red, green, blue, alpha. The half shows the rounding: 0.5 *
    // 255 = 127.5, which is written as 128, or 80 in hex.
    EXPECT_EQ("#80000000", ColorToJsonText(ColorRGBA(0.5f, 0.0f, 0.0f, 0.0f)));
    // A float is widened to double and written with the digits that double needs. They look longer
    // than 0.15, but reading them and narrowing again gives exactly the same float.
    EXPECT_EQ("0.15000000596046448", RealToJson(0.15f).dump());
    // Whole values keep their ".0", so they stay real numbers in the JSON and do not turn into
    // integers.
    EXPECT_EQ("1.0", RealToJson(1.0f).dump());
    EXPECT_EQ("60.0", RealToJson(60.0).dump());
    EXPECT_THROW(RealToJson(std::nan("")), JsonWriteError);
}

} // namespace

namespace {

TEST_F(SaveFiles, AnEmptyLookListIsWrittenAndReadBack)
{
    Json document = MinimalDescription();
    // An empty list is a value of its own here and must be written as [], not left out like a
    // section with nothing in it.
    document["controls"][1]["lookList"] = Json::array();
    mFolder.Write("AppSkins/Application.dsc", document.dump());
    ASSERT_EQ(0, LoadAndSave());
    const Json saved = Json::parse(ReadText(Path("AppSkins/Application.dsc")));
    // The button is second in the input but first in the save. Its class is asserted first so that
    // the look list checked next is surely the button's.
    ASSERT_EQ("Framework.Button", saved["controls"][0]["class"]);
    EXPECT_EQ(Json::array(), saved["controls"][0]["lookList"]);
    const auto first = Tree();
    ASSERT_EQ(1, LoadAndSave());
    EXPECT_EQ(first, Tree());
}

TEST_F(SaveFiles, AnXmlControlWithoutItsSkinFailsTheSave)
{
    mFolder.Write("xml/StringTables.xml", "<R/>");
    mFolder.Write("xml/FrameworkStrings.xml", "<R/>");
    // The skin places a panel, but the file defines no control skin for it. The load accepts this
    // and only logs, so the gap is still there when the save begins.
    mFolder.Write("xml/Skins.xml", R"(<R><Skins><Skin Name="S"><SubControl Class="Framework.Panel" Name="main"/>
        </Skin></Skins></R>)");
    RCPtr<LControlFactory> factory = LControlFactory::Create(Wide("Test"));
    testing::internal::CaptureStderr();
    ASSERT_GE(factory->LoadApplicationDescriptor(Wide(Path("xml")), 9), 0);
    testing::internal::GetCapturedStderr();
    const auto before = Tree();
    // The save refuses instead of writing a control whose skin is absent, and the tree, XML files
    // included, stays unchanged.
    EXPECT_EQ(E_FAIL, factory->SaveApplicationDescriptor(factory->GetApplicationDescriptor()));
    EXPECT_EQ(before, Tree());
}

} // namespace

namespace {

// A save killed while writing leaves its temporary files; the next save of
// the same files removes those whose process has ended, and nothing else.
TEST_F(SaveFiles, TemporariesOfAnEndedSaveAreRemovedByTheNext)
{
    mFolder.Write("AppSkins/Application.dsc", MinimalDescription().dump());
    // No process has this id: it is above the largest the kernel hands out.
    const std::string ended = "2147483647";
    // The parent process is alive while the test runs, so its id stands for a save still in
    // progress whose temporaries must not be touched.
    const std::string running = std::to_string(getppid());
    // A temporary is named with a dot, the target's file name, ".tmp-", the process id, a dash and
    // a number. The 12 shows that the number may have more than one digit, and the second entry
    // that each file's own folder is searched.
    const std::vector<std::string> removed = {"AppSkins/.Application.dsc.tmp-" + ended + "-0",
                                              "GeneratedCode/.StringTables.h.tmp-" + ended + "-12"};
    // Each name misses one condition for removal. In order: its process still runs, it belongs to
    // a file this save does not write, it has no number at the end, its ending is not a number,
    // and it lacks the leading dot.
    const std::vector<std::string> kept = {"AppSkins/.Application.dsc.tmp-" + running + "-0",
                                           "AppSkins/.Other.dsc.tmp-" + ended + "-0",
                                           "AppSkins/.Application.dsc.tmp-" + ended,
                                           "AppSkins/.Application.dsc.tmp-" + ended + "-x",
                                           "AppSkins/Application.dsc.tmp-" + ended + "-0"};
    for (const std::string& name : removed)
        mFolder.Write(name, "{\"half");
    for (const std::string& name : kept)
        mFolder.Write(name, "{\"half");
    ASSERT_EQ(0, LoadAndSave());
    for (const std::string& name : removed)
        EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(Path(name))) << name;
}

// The loader reads files of at most 16 MiB: a save never puts a larger one
// in place. A text that is too large only through its indentation is
// written without it; one that is too large even so fails the save.
TEST(WriterSizeLimit, AFileIsWrittenCompactOrRefusedAtTheLimit)
{
    const Json document = MinimalDescription();
    const std::string indented = SerializeJsonDocument(document);
    const std::string compact = document.dump();
    // The cases below need a gap between the two sizes; if they were equal, no limit could tell
    // the compact form from the indented one.
    ASSERT_LT(compact.size(), indented.size());
    // The limit is inclusive: a text of exactly that many bytes is still accepted, for the
    // indented form here and for the compact form two lines below. One byte less moves to the next
    // form or to the refusal.
    EXPECT_EQ(indented, SerializeJsonDocument(document, indented.size()));
    EXPECT_EQ(compact, SerializeJsonDocument(document, indented.size() - 1));
    EXPECT_EQ(compact, SerializeJsonDocument(document, compact.size()));
    // The exception is caught by hand because its message is checked too: it must state the limit
    // in bytes.
    try {
        SerializeJsonDocument(document, compact.size() - 1);
        ADD_FAILURE() << "not refused";
    } catch (const JsonSaveRefused& refused) {
        EXPECT_NE(std::string::npos, std::string(refused.what()).find(std::to_string(compact.size() - 1) + " bytes"))
            << refused.what();
    }
}

TEST_F(SaveFiles, ADescriptionTheLoaderWouldRefuseIsNotSaved)
{
    const std::string source = MinimalDescription().dump();
    mFolder.Write("AppSkins/Application.dsc", source);
    RCPtr<LControlFactory> factory = LControlFactory::Create(Wide("Test"));
    ASSERT_GE(factory->LoadApplicationDescriptor(Wide("::"), 9), 0);
    const RCPtr<LApplicationDescriptor>& descriptor = factory->GetApplicationDescriptor();
    StringTableMap entries;
    // 17 MiB of 'x' take one byte each in UTF-8, so this string alone exceeds 16 MiB and leaving
    // out the indentation cannot bring the file below the limit.
    entries[Wide("LONG")] = StringTableEntry(WideString(), {{9u, WideString(std::u16string(17u * 1024u * 1024u, u'x'))}});
    descriptor->mAppSkins.GetAt(0)->SetStringTable(MakeStringTable(entries));
    EXPECT_EQ(E_FAIL, factory->SaveApplicationDescriptor(descriptor));
    EXPECT_EQ((std::map<std::string, std::string>{{"AppSkins/Application.dsc", source}}), Tree());
    // The result code does not tell this refusal from other failures, so the backend keeps a
    // sentence with the reason, which has to name the limit.
    EXPECT_NE(std::string::npos, factory->GetJsonBackend().GetLastSaveRefusal().find("16 MiB"))
        << factory->GetJsonBackend().GetLastSaveRefusal();
}

} // namespace
