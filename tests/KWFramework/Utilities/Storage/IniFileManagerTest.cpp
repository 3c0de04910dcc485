/*
 * Exercises the settings store through its handle interface, against real files in a test folder.
 * Most tests open a path, write values under dotted or indexed keys, and then check return codes,
 * the bytes on disk, the log lines or what a reopened store reads. XNode serves as a second view
 * of the saved document, and a Python script run as a child process checks the format against
 * plistlib in both directions. Changes stay in memory until Save, CloseAll or a Close that saves,
 * so a test has to call one of them before it looks at the disk. The last fixture covers where the
 * settings files are placed, by pointing XDG_CONFIG_HOME at the test folder.
 */
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/LIniFileManager.h"
#include "KWFramework/Utilities/Storage/XNode.h"
#include "Platform/System/Path.h"
#include "Platform/System/Process.h"

#include "StorageTestFiles.h"
#include "Support/OtherUser.h"
#include "StringTestHelpers.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace KW {
namespace {

using Handle = std::int32_t;
constexpr std::int32_t kOk = IIniFileManager::kOk;
constexpr std::int32_t kFailed = IIniFileManager::kFailed;
constexpr std::int32_t kInvalid = IIniFileManager::kInvalidHandle;

// Only a pointer and -1 are passed, so the text ends at its terminating zero. Literals with \x
// escapes carry raw UTF-8 bytes and take the same route as typed characters.
WideString W(const char* utf8)
{
    WideString text;
    ConvertUtf8ToWide(text, utf8, -1);
    return text;
}

std::string InteropScript()
{
    return std::string(KW_TEST_DATA_DIR) + "/data/plist_interop.py";
}

// Returns the script's own exit code, or -1 if the process could not be started or waited for.
// Callers compare the result with 0, so a missing interpreter fails a test just as an error in the
// script does.
int RunPython(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{"python3", InteropScript()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    pid_t pid = 0;
    if (Platform::Process::Start(command, pid) != 0) {
        return -1;
    }
    int exitCode = -1;
    if (Platform::Process::Wait(pid, exitCode) != 0) {
        return -1;
    }
    return exitCode;
}

// Gives each test its own manager. The base fixture is set up first and torn down last, so the
// manager lives entirely inside it: CloseAll still writes modified stores, and that has to happen
// before the base cleans up.
class IniFileManagerTest : public StorageFilesTest {
protected:
    void SetUp() override
    {
        StorageFilesTest::SetUp();
        mStore = new LIniFileManager();
        ASSERT_EQ(mStore->Initialize(nullptr), kOk);
    }

    void TearDown() override
    {
        mStore->CloseAll();
        mStore = nullptr;
        StorageFilesTest::TearDown();
    }

    // Insists on kOk, so it cannot be used for a path that is already open, which answers
    // kAlreadyOpen. The handle starts at -99 so that the check against 0 fails only if Open itself
    // wrote 0. The version 1.0.0 names the section that later keys are resolved in; it appears in
    // the file as 1_0_0, because a dot in a key would start a nested dictionary.
    Handle OpenFile(const std::string& name, const char* application = "Torvex Updater")
    {
        Handle handle = -99;
        EXPECT_EQ(mStore->Open(W(PathOf(name).c_str()), W("1.0.0"), W(application), handle), kOk);
        EXPECT_NE(handle, 0);
        return handle;
    }

    // A missing key still returns kOk and yields the default. The unusual -77 keeps that case
    // apart from a stored value that converts to 0.
    std::int32_t Int(Handle handle, const char* key, std::int32_t defaultValue = -77)
    {
        std::int32_t value = 0;
        EXPECT_EQ(mStore->GetInt(handle, W(key), defaultValue, value), kOk);
        return value;
    }

    // Works like Int: the text "default" comes back only for a missing key, while a value that has
    // no text form reads as empty.
    WideString Str(Handle handle, const char* key)
    {
        WideString text;
        EXPECT_EQ(mStore->GetString(handle, W(key), W("default"), text), kOk);
        return text;
    }

    RCPtr<LIniFileManager> mStore;
};

TEST_F(IniFileManagerTest, AMissingFileGivesADocumentWithTheApplicationName)
{
    const Handle handle = OpenFile("UserSettings.ini");
    EXPECT_EQ(Int(handle, "CurrentSkinIndex", 5), 5);
    std::int32_t count = -5;
    // An empty key addresses the version section itself. Reading does not create that section, so
    // the call fails until the first write, and it still sets the count to 0 rather than leaving
    // the -5.
    EXPECT_EQ(mStore->GetEntryCount(handle, WideString(), count), kFailed) << "no section before a write";
    EXPECT_EQ(count, 0);
    // The application name sits at the root of the document, beside the version section. Keys are
    // looked up inside the section, so it cannot be reached through a handle.
    EXPECT_FALSE(mStore->HasKey(handle, W("Application")));
    EXPECT_EQ(mStore->Close(handle, IIniFileManager::CloseMode::Save), kOk);
    EXPECT_TRUE(FolderEntries().empty()) << "a store that is only read leaves no file";
}

TEST_F(IniFileManagerTest, WritesTheExactStoreFile)
{
    const Handle handle = OpenFile("UserSettings.ini", "Torvex <Updater> & Co");
    EXPECT_EQ(mStore->SetInt(handle, W("CurrentSkinIndex"), 2), kOk);
    EXPECT_EQ(mStore->SetString(handle, W("Window.Title"), W("Grüße \"x\"")), kOk);
    // Writing index 1 of a list that does not exist creates it with two elements; index 0 becomes
    // the empty string seen in the expected file. The expected text also fixes the tabs, the
    // escaping of quotes and the order of keys, which is the order they were first written in.
    EXPECT_EQ(mStore->SetArrayString(handle, W("Recent"), 1, W("b.kfw")), kOk);
    EXPECT_EQ(mStore->Save(handle), kOk);
    EXPECT_EQ(ReadFileText(PathOf("UserSettings.ini")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>Application</key><string>Torvex &lt;Updater&gt; &amp; Co</string>\n"
              "\t<key>1_0_0</key><dict>\n"
              "\t\t<key>CurrentSkinIndex</key><integer>2</integer>\n"
              "\t\t<key>Window</key><dict>\n"
              "\t\t\t<key>Title</key><string>Grüße &quot;x&quot;</string>\n"
              "\t\t</dict>\n"
              "\t\t<key>Recent</key><array>\n"
              "\t\t\t<string></string>\n"
              "\t\t\t<string>b.kfw</string>\n"
              "\t\t</array>\n"
              "\t</dict>\n"
              "</dict>\n"
              "</plist>\n");
}

TEST_F(IniFileManagerTest, EveryValueTypeSurvivesClosingAndOpening)
{
    const Handle handle = OpenFile("AppSettings.ini", "App & <Name>");
    // The smallest 32-bit integer is spelled as a subtraction because 2147483648 does not fit an
    // int, and the minus sign would only be applied to it afterwards.
    ASSERT_EQ(mStore->SetInt(handle, W("Int"), -2147483647 - 1), kOk);
    ASSERT_EQ(mStore->SetInt(handle, W("Nested.Deeper.Int"), 42), kOk);
    // The escapes hold one three-byte and one four-byte UTF-8 sequence. The four-byte one lies
    // beyond 16 bits and needs a surrogate pair in UTF-16, so this also checks that pairs survive
    // writing and reading.
    ASSERT_EQ(mStore->SetString(handle, W("Text"), W("<a> & 'b' \"c\" \xE6\x97\xA5\xF0\x9F\x8E\xB9")), kOk);
    ASSERT_EQ(mStore->SetString(handle, W("Empty"), WideString()), kOk);
    ASSERT_EQ(mStore->SetArrayCount(handle, W("List"), 2), kOk);
    ASSERT_EQ(mStore->SetArrayString(handle, W("List"), 0, W("first")), kOk);
    ASSERT_EQ(mStore->SetArrayString(handle, W("List"), 1, W("sec\tond\nline")), kOk);
    ASSERT_EQ(mStore->CloseAll(), kOk);

    // The name passed here has no effect, since the file already carries one; the look at the root
    // below confirms that the first name is kept.
    const Handle reopened = OpenFile("AppSettings.ini", "ignored");
    EXPECT_EQ(Int(reopened, "Int"), -2147483647 - 1);
    // Key lookup ignores case at each level of the path, so this finds Nested.Deeper.Int.
    EXPECT_EQ(Int(reopened, "nested.deeper.INT"), 42);
    EXPECT_EQ(Text(Str(reopened, "Text")), Text(W("<a> & 'b' \"c\" \xE6\x97\xA5\xF0\x9F\x8E\xB9")));
    EXPECT_EQ(Text(Str(reopened, "Empty")), u"");
    std::int32_t count = 0;
    EXPECT_EQ(mStore->GetArrayCount(reopened, W("List"), count), kOk);
    EXPECT_EQ(count, 2);
    WideString element;
    EXPECT_EQ(mStore->GetArrayString(reopened, W("List"), 1, element), kOk);
    EXPECT_EQ(Text(element), u"sec\tond\nline");

    const std::unique_ptr<XNode> root(XNode::LoadFile(PathOf("AppSettings.ini")));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Find("Application")->GetText(), "App & <Name>");
}

TEST_F(IniFileManagerTest, OpeningAgainGivesTheSameHandle)
{
    const Handle first = OpenFile("UserSettings.ini");
    Handle again = 0;
    // The path alone identifies an open store. The different version and application name are
    // disregarded, and the caller gets the first handle back together with a code other than kOk,
    // which is why OpenFile is not used here.
    EXPECT_EQ(mStore->Open(W(PathOf("UserSettings.ini").c_str()), W("other"), W("other"), again),
              IIniFileManager::kAlreadyOpen);
    EXPECT_EQ(again, first);
    // Paths, unlike keys, are compared with their case. This opens a second, independent document,
    // so a value set through the first handle does not show up in it.
    const Handle otherCase = OpenFile("usersettings.ini");
    EXPECT_NE(otherCase, first);
    EXPECT_EQ(mStore->SetInt(first, W("A"), 1), kOk);
    EXPECT_FALSE(mStore->HasKey(otherCase, W("A")));
}

TEST_F(IniFileManagerTest, ReadersTakeWhatOtherWritersLeft)
{
    // Written by hand without XML header, DOCTYPE, plist version or Application entry, all of
    // which the reader has to do without. It holds one entry for each kind of value that the
    // readers below convert.
    WriteFileText(PathOf("UserSettings.ini"),
                  "<plist><dict><key>1_0_0</key><dict>"
                  "<key>Text</key><string>7</string>"
                  "<key>Up</key><real>2.9</real><key>Down</key><real>-2.9</real>"
                  "<key>Huge</key><real>1e30</real>"
                  "<key>Yes</key><true/><key>No</key><false/>"
                  "<key>Raw</key><data>AAEC</data>"
                  "<key>Sub</key><dict><key>x</key><integer>1</integer></dict>"
                  "</dict></dict></plist>");
    const Handle handle = OpenFile("UserSettings.ini");
    EXPECT_EQ(Int(handle, "Text"), 0) << "a text is 0, not the default";
    EXPECT_EQ(Int(handle, "Missing"), -77);
    // Reals are cut towards zero, not rounded: 2.9 gives 2 and -2.9 gives -2. A real beyond the
    // integer range is clamped, so 1e30 gives 2147483647.
    EXPECT_EQ(Int(handle, "Up"), 2);
    EXPECT_EQ(Int(handle, "Down"), -2);
    EXPECT_EQ(Int(handle, "Huge"), 2147483647);
    EXPECT_EQ(Int(handle, "Yes"), 1);
    EXPECT_EQ(Int(handle, "No"), 0);
    // Data is handed out as its encoded text. A number has no text form and reads as empty, not as
    // the default, because the key does exist.
    EXPECT_EQ(Text(Str(handle, "Raw")), u"AAEC");
    EXPECT_EQ(Text(Str(handle, "Up")), u"");
    EXPECT_EQ(Text(Str(handle, "Missing")), u"default");
    std::int32_t count = 0;
    EXPECT_EQ(mStore->GetEntryCount(handle, WideString(), count), kOk);
    EXPECT_EQ(count, 8);
    // A plain value counts as having no entries and is no error. GetArrayCount is stricter: at the
    // end of this test it fails on a dictionary.
    EXPECT_EQ(mStore->GetEntryCount(handle, W("Up"), count), kOk);
    EXPECT_EQ(count, 0);
    WideString name;
    // Entries are numbered from 0 in file order, so 7 is the last of the eight. Index 8 fails and
    // also clears the name left by the call before it.
    EXPECT_EQ(mStore->GetEntryName(handle, WideString(), 7, name), kOk);
    EXPECT_EQ(Text(name), u"Sub");
    EXPECT_EQ(mStore->GetEntryName(handle, WideString(), 8, name), kFailed);
    EXPECT_EQ(Text(name), u"");
    EXPECT_EQ(mStore->GetEntryName(handle, W("Sub"), 0, name), kOk);
    EXPECT_EQ(Text(name), u"x");
    EXPECT_EQ(mStore->GetEntryName(handle, W("Sub"), -1, name), kFailed);
    EXPECT_EQ(mStore->GetArrayCount(handle, W("Sub"), count), kFailed);
}

TEST_F(IniFileManagerTest, ArraysGrowShrinkAndLoseItems)
{
    const Handle handle = OpenFile("UserSettings.ini");
    ASSERT_EQ(mStore->SetArrayString(handle, W("List"), 3, W("d")), kOk);
    std::int32_t count = 0;
    ASSERT_EQ(mStore->GetArrayCount(handle, W("List"), count), kOk);
    EXPECT_EQ(count, 4);
    WideString text;
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mStore->GetArrayString(handle, W("List"), i, text), kOk);
        EXPECT_EQ(Text(text), u"");
    }
    // The indexed key leads to the element itself, which is a string and not a list, so asking it
    // for an element fails. Reading the same key as a plain string works.
    EXPECT_EQ(mStore->GetArrayString(handle, W("List[3]"), 0, text), kFailed);
    EXPECT_EQ(Text(Str(handle, "List[3]")), u"d");

    // Shrinking from four to two drops "d" for good. Growing to five afterwards appends new
    // elements, which makes 4 the last valid index and 5 the first refused one.
    EXPECT_EQ(mStore->SetArrayCount(handle, W("List"), 2), kOk);
    EXPECT_EQ(mStore->GetArrayCount(handle, W("List"), count), kOk);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(mStore->SetArrayCount(handle, W("List"), 5), kOk);
    EXPECT_EQ(mStore->GetArrayString(handle, W("List"), 4, text), kOk);
    EXPECT_EQ(mStore->GetArrayString(handle, W("List"), 5, text), kFailed);
    EXPECT_EQ(mStore->SetArrayCount(handle, W("List"), -1), kFailed);

    EXPECT_EQ(mStore->SetArrayString(handle, W("List"), 1, W("keep")), kOk);
    EXPECT_EQ(mStore->RemoveArrayItem(handle, W("List"), 5), kFailed);
    // Removing an element moves the later ones down: of five elements four remain, and "keep" goes
    // from index 1 to index 0.
    EXPECT_EQ(mStore->RemoveArrayItem(handle, W("List"), 0), kOk);
    EXPECT_EQ(mStore->GetArrayCount(handle, W("List"), count), kOk);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(mStore->GetArrayString(handle, W("List"), 0, text), kOk);
    EXPECT_EQ(Text(text), u"keep");
    EXPECT_EQ(mStore->SetArrayString(handle, W("List"), -1, W("x")), kFailed);
    EXPECT_EQ(mStore->RemoveArrayItem(handle, W("Missing"), 0), kFailed);

    ASSERT_EQ(mStore->SetInt(handle, W("Number"), 4), kOk);
    // Writing a list element to a key that holds an integer replaces the value with a list. The
    // old 4 is not carried over as an element, so the count is 1.
    EXPECT_EQ(mStore->SetArrayString(handle, W("Number"), 0, W("now a list")), kOk);
    EXPECT_EQ(mStore->GetArrayCount(handle, W("Number"), count), kOk);
    EXPECT_EQ(count, 1);
}

TEST_F(IniFileManagerTest, EveryOperationRefusesAnUnknownHandle)
{
    const Handle open = OpenFile("UserSettings.ini");
    // Covers zero, a number that was not handed out and a negative one. Outputs are set even when
    // the handle is refused: GetInt turns the 5 into the default 9, GetString gives "d", and the
    // count becomes 0, so callers do not read stale values.
    for (const Handle handle : {Handle{0}, open + 1000, Handle{-1}}) {
        std::int32_t value = 5;
        WideString text = W("x");
        EXPECT_EQ(mStore->Save(handle), kInvalid);
        EXPECT_FALSE(mStore->HasKey(handle, W("A")));
        EXPECT_EQ(mStore->GetInt(handle, W("A"), 9, value), kInvalid);
        EXPECT_EQ(value, 9);
        EXPECT_EQ(mStore->SetInt(handle, W("A"), 1), kInvalid);
        EXPECT_EQ(mStore->GetString(handle, W("A"), W("d"), text), kInvalid);
        EXPECT_EQ(Text(text), u"d");
        EXPECT_EQ(mStore->SetString(handle, W("A"), W("t")), kInvalid);
        EXPECT_EQ(mStore->GetEntryCount(handle, W("A"), value), kInvalid);
        EXPECT_EQ(value, 0);
        EXPECT_EQ(mStore->GetEntryName(handle, W("A"), 0, text), kInvalid);
        EXPECT_EQ(mStore->GetArrayCount(handle, W("A"), value), kInvalid);
        EXPECT_EQ(mStore->SetArrayCount(handle, W("A"), 1), kInvalid);
        EXPECT_EQ(mStore->GetArrayString(handle, W("A"), 0, text), kInvalid);
        EXPECT_EQ(mStore->SetArrayString(handle, W("A"), 0, W("t")), kInvalid);
        EXPECT_EQ(mStore->RemoveArrayItem(handle, W("A"), 0), kInvalid);
        EXPECT_EQ(mStore->Close(handle, IIniFileManager::CloseMode::Save), kInvalid);
    }
    EXPECT_EQ(mStore->Close(open, IIniFileManager::CloseMode::Discard), kOk);
    // A closed handle is refused in the same way as one that never existed.
    EXPECT_EQ(mStore->SetInt(open, W("A"), 1), kInvalid);
}

TEST_F(IniFileManagerTest, SavingWritesOnlyModifiedStores)
{
    const Handle handle = OpenFile("UserSettings.ini");
    ASSERT_EQ(mStore->SetInt(handle, W("A"), 1), kOk);
    ASSERT_EQ(mStore->Save(handle), kOk);
    // Removing the file makes a write observable: if the second Save wrote anything, the file
    // would be back.
    std::remove(PathOf("UserSettings.ini").c_str());
    EXPECT_EQ(mStore->Save(handle), kOk);
    EXPECT_TRUE(FolderEntries().empty()) << "nothing changed since the last save";
    ASSERT_EQ(mStore->SetInt(handle, W("A"), 1), kOk);
    EXPECT_EQ(mStore->Save(handle), kOk);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"UserSettings.ini"}) << "the same value still marks";
}

TEST_F(IniFileManagerTest, AMalformedFileIsReplacedOnlyWhenSomethingIsWritten)
{
    const std::string path = PathOf("UserSettings.ini");
    // The inner dictionary is still open when the plist ends on the fourth line, which is where
    // the expected message places the error.
    const std::string broken = "<plist>\n<dict>\n<key>1_0_0</key>\n<dict></plist>\n";
    WriteFileText(path, broken);
    const Handle handle = OpenFile("UserSettings.ini", "Updater");
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0], Told(path + ":4: mismatched tag"));
    EXPECT_EQ(Int(handle, "CurrentSkinIndex", 1), 1);
    // Opening put a fresh document in memory, but nothing has marked it as modified. Save
    // therefore succeeds without touching the broken file; only the SetInt below leads to its
    // replacement.
    EXPECT_EQ(mStore->Save(handle), kOk);
    EXPECT_EQ(ReadFileText(path), broken);

    ASSERT_EQ(mStore->SetInt(handle, W("CurrentSkinIndex"), 2), kOk);
    EXPECT_EQ(mStore->Close(handle, IIniFileManager::CloseMode::Save), kOk);
    const std::unique_ptr<XNode> root(XNode::LoadFile(path));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Find("Application")->GetText(), "Updater");
    EXPECT_EQ(root->Find("1_0_0.CurrentSkinIndex")->GetInteger(), 2);
    // The file that could not be read is not repaired, and not lost either.
    EXPECT_EQ(ReadFileText(path + ".unreadable"), broken);
    ASSERT_EQ(LogLines().size(), 2u);
    EXPECT_EQ(LogLines()[1], Told("Settings file " + path + " could not be read; it was kept as " + path + ".unreadable"));
}

// Nothing that stands in a settings file's place holds the open; it is
// reported with its reason and kept aside by the first save.
TEST_F(IniFileManagerTest, WhatIsNoFileIsReportedAndKeptAsideBySaving)
{
    const std::string path = PathOf("UserSettings.ini");
    const struct {
        const char* name;
        std::function<void()> make;
        const char* reason;
        std::filesystem::file_type type;
    } cases[] = {
        {"fifo", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "not a regular file",
         std::filesystem::file_type::fifo},
        {"folder", [&] { std::filesystem::create_directory(path); }, "a folder, not a regular file",
         std::filesystem::file_type::directory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the same path, so whatever the previous one left there has to go, whether
        // it is a file, a FIFO or a folder. The log is emptied too, as the checks count its lines
        // from the start.
        std::filesystem::remove_all(path);
        std::filesystem::remove_all(path + ".unreadable");
        LogLines().clear();
        c.make();
        const Handle handle = OpenFile("UserSettings.ini");
        ASSERT_EQ(LogLines().size(), 1u);
        EXPECT_EQ(LogLines()[0], Told(path + ": cannot be read: " + c.reason));
        ASSERT_EQ(mStore->SetInt(handle, W("CurrentSkinIndex"), 3), kOk);
        EXPECT_EQ(mStore->Close(handle, IIniFileManager::CloseMode::Save), kOk);
        // The kept entry must have the type it was made with, so the original itself was moved
        // aside and not replaced by a regular file with copied contents.
        EXPECT_EQ(std::filesystem::status(path + ".unreadable").type(), c.type);
        const std::unique_ptr<XNode> root(XNode::LoadFile(path));
        ASSERT_TRUE(root);
        EXPECT_EQ(root->Find("1_0_0.CurrentSkinIndex")->GetInteger(), 3);
    }
}

// A settings file of another account's in a folder of the user's own (root's,
// where a program run with sudo wrote it) cannot be read. When a save keeps
// it aside, the line that says so gives the command that gives back the kept
// copy, which the user may want back, and no line sends the user to the new
// file, which is the user's already; when nothing keeps it aside, the file
// itself is named with the command, once.
TEST_F(IniFileManagerTest, AFileOfAnotherAccountsIsToldWithTheCommandForWhereItIsKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another account and to act as one";
    const std::string user = TestSupport::OtherUsersName();
    ASSERT_FALSE(user.empty()) << "the other account has no name";
    const std::string path = PathOf("UserSettings.ini");
    const std::string kept = path + ".unreadable";
    // The other account needs to create and rename entries in the folder. The settings file stays
    // root's with mode 0600, so that account can move it aside but cannot read it.
    ASSERT_EQ(::chown(mFolder.c_str(), TestSupport::kOtherUser, TestSupport::kOtherGroup), 0);
    // The value is copied because setenv may invalidate the pointer from getenv. After that the
    // pointer only serves to tell an unset variable from a set one when HOME is restored.
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome != nullptr ? savedHome : "";
    ::setenv("HOME", mFolder.c_str(), 1);
    // Builds the advice expected at the end of each message. Its words about the home folder hold
    // because HOME was just pointed at the test folder.
    const auto giveBack = [&user](const std::string& file) {
        return file + ", in your home folder, belongs to root: give it back with everything in it: sudo chown -R " +
               user + ": " + file + "; without sudo, ask the machine's administrator to give it back to you";
    };
    struct Case {
        const char* name;
        bool save;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"kept aside by a save", true,
         {Told("Settings file " + path + " could not be read (Permission denied); it was kept as " + kept + "; " +
               giveBack(kept))}},
        {"not kept aside", false, {Told(path + ": cannot be read: Permission denied; " + giveBack(path))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(kept);
        // The first case leaves a file here that belongs to the other account. Removing it first
        // means the write below makes a new one owned by root.
        std::filesystem::remove(path);
        WriteFileText(path, "<dict><key>1_0_0</key><dict/></dict>");
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        LogLines().clear();
        // The account's own thread: the raw system calls change it alone.
        std::thread([&] {
            // The group changes first, because a thread that has given up root may no longer
            // change it; on the way back the user is restored first for the same reason. The -1
            // arguments leave the real and saved ids alone, and the saved id of root is what
            // permits the return.
            ASSERT_EQ(::syscall(SYS_setresgid, -1, TestSupport::kOtherGroup, -1), 0);
            ASSERT_EQ(::syscall(SYS_setresuid, -1, TestSupport::kOtherUser, -1), 0);
            RCPtr<LIniFileManager> store = new LIniFileManager();
            Handle handle = 0;
            EXPECT_EQ(store->Open(W(path.c_str()), W("1.0.0"), W("Updater"), handle), kOk);
            // Without a write the store stays unmodified, so CloseAll saves nothing and the
            // unreadable file keeps its place.
            if (c.save) {
                EXPECT_EQ(store->SetInt(handle, W("CurrentSkinIndex"), 2), kOk);
            }
            EXPECT_EQ(store->CloseAll(), kOk);
            ASSERT_EQ(::syscall(SYS_setresuid, -1, 0, -1), 0);
            ASSERT_EQ(::syscall(SYS_setresgid, -1, 0, -1), 0);
        }).join();
        // The whole log is compared, not just its last line. In the saving case the open must
        // therefore not have added a line of its own about the same file.
        EXPECT_EQ(LogLines(), c.told);
        EXPECT_EQ(std::filesystem::exists(kept), c.save);
    }
    if (savedHome != nullptr)
        ::setenv("HOME", home.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST_F(IniFileManagerTest, AFailedSaveKeepsTheOldFileAndIsReported)
{
    const std::string path = PathOf("UserSettings.ini");
    const Handle handle = OpenFile("UserSettings.ini");
    ASSERT_EQ(mStore->SetInt(handle, W("CurrentSkinIndex"), 1), kOk);
    ASSERT_EQ(mStore->Save(handle), kOk);
    const std::string saved = ReadFileText(path);

    ASSERT_EQ(mStore->SetString(handle, W("Big"), WideString(std::u16string(100000, u'x'))), kOk);
    {
        // The limit leaves room for the small document saved before, but not for 100000 more
        // characters, so writing breaks off partway. It ends with the block, before the files are
        // examined.
        ScopedFileSizeLimit limit(saved.size() + 100);
        EXPECT_EQ(mStore->Save(handle), kFailed);
        // The store is still modified, so CloseAll tries to save it again and fails again. That
        // second attempt accounts for the second log line expected below.
        EXPECT_EQ(mStore->CloseAll(), kOk) << "CloseAll goes on after a failed save";
    }
    EXPECT_EQ(ReadFileText(path), saved);
    // Nothing half-written may remain beside the old file.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"UserSettings.ini"});
    ASSERT_EQ(LogLines().size(), 2u);
    // Read among other programs' lines, it names its program.
    EXPECT_EQ(LogLines()[0], Platform::Path::FileName(Platform::Process::ExecutablePath()) + ": Settings file " + path +
                                 " could not be saved: File too large");

    // CloseAll let go of the handle despite the failure, so this is a fresh open. It reads the 1
    // from disk, and the large text is gone.
    const Handle reopened = OpenFile("UserSettings.ini");
    EXPECT_EQ(Int(reopened, "CurrentSkinIndex"), 1);
}

TEST_F(IniFileManagerTest, AFailedSaveStaysModifiedUntilItSucceeds)
{
    const std::string path = PathOf("UserSettings.ini");
    const Handle handle = OpenFile("UserSettings.ini");
    ASSERT_EQ(mStore->SetString(handle, W("Big"), WideString(std::u16string(100000, u'x'))), kOk);
    {
        ScopedFileSizeLimit limit(1000);
        EXPECT_EQ(mStore->Save(handle), kFailed);
    }
    EXPECT_TRUE(FolderEntries().empty());
    // No setter runs between the two calls, so this Save writes only because the failed one left
    // the store marked as modified.
    EXPECT_EQ(mStore->Save(handle), kOk);
    EXPECT_GT(ReadFileText(path).size(), 100000u);
}

TEST_F(IniFileManagerTest, CloseWithSaveOfAnUnwritableFileFailsAndForgetsIt)
{
    Handle handle = 0;
    ASSERT_EQ(mStore->Open(W(PathOf("missing-folder/UserSettings.ini").c_str()), W("1_0_0"), W("App"), handle),
              kOk);
    ASSERT_EQ(mStore->SetInt(handle, W("A"), 1), kOk);
    // Opening in a folder that does not exist succeeds, since a missing file is no error, but
    // saving does not create the folder. Close reports the failure and still releases the handle,
    // so the unsaved value is lost and the caller cannot try again.
    EXPECT_EQ(mStore->Close(handle, IIniFileManager::CloseMode::Save), kFailed);
    EXPECT_FALSE(mStore->HasKey(handle, W("A")));
    EXPECT_EQ(mStore->Save(handle), kInvalid);
}

TEST_F(IniFileManagerTest, AStoreWrittenHereReadsTheSameWithPlistlib)
{
    const Handle handle = OpenFile("UserSettings.ini", "Torvex <Updater> & 'friends'");
    ASSERT_EQ(mStore->SetInt(handle, W("CurrentSkinIndex"), 3), kOk);
    ASSERT_EQ(mStore->SetInt(handle, W("Negative"), -2147483647 - 1), kOk);
    ASSERT_EQ(mStore->SetString(handle, W("Name"), W("Grüße \"quoted\" \xE6\x97\xA5\xE6\x9C\xAC")), kOk);
    ASSERT_EQ(mStore->SetString(handle, W("Empty"), WideString()), kOk);
    ASSERT_EQ(mStore->SetArrayString(handle, W("Recent"), 0, W("a.kfw")), kOk);
    ASSERT_EQ(mStore->SetArrayString(handle, W("Recent"), 1, W("b & c.kfw")), kOk);
    // The list has two elements at this point; raising the count to 3 appends the empty string
    // that the expected document ends the list with.
    ASSERT_EQ(mStore->SetArrayCount(handle, W("Recent"), 3), kOk);
    ASSERT_EQ(mStore->SetInt(handle, W("Nested.Depth.Value"), 7), kOk);
    ASSERT_EQ(mStore->SetArrayCount(handle, W("EmptyList"), 0), kOk);
    ASSERT_EQ(mStore->CloseAll(), kOk);

    ASSERT_EQ(RunPython({"dump", PathOf("UserSettings.ini"), PathOf("dump.json")}), 0);
    const nlohmann::json read = nlohmann::json::parse(ReadFileText(PathOf("dump.json")));
    // The script wraps each value in an object that names its type, so an integer written as text
    // would not pass. JSON objects compare without regard to key order; WritesTheExactStoreFile is
    // the test that fixes the order.
    const nlohmann::json expected = nlohmann::json::parse(R"({
        "Application": {"string": "Torvex <Updater> & 'friends'"},
        "1_0_0": {
            "CurrentSkinIndex": {"int": 3},
            "Negative": {"int": -2147483648},
            "Name": {"string": "Grüße \"quoted\" 日本"},
            "Empty": {"string": ""},
            "Recent": [{"string": "a.kfw"}, {"string": "b & c.kfw"}, {"string": ""}],
            "Nested": {"Depth": {"Value": {"int": 7}}},
            "EmptyList": []
        }
    })");
    EXPECT_EQ(read, expected) << read.dump(2);
}

TEST_F(IniFileManagerTest, ADocumentWrittenByPlistlibReadsTheSameHere)
{
    ASSERT_EQ(RunPython({"write", PathOf("UserSettings.ini")}), 0);
    const Handle handle = OpenFile("UserSettings.ini");
    EXPECT_TRUE(LogLines().empty());
    EXPECT_EQ(Int(handle, "CurrentSkinIndex"), 3);
    EXPECT_EQ(Int(handle, "Negative"), -2147483647 - 1);
    EXPECT_EQ(Text(Str(handle, "Name")), Text(W("Grüße \"quoted\" \xE6\x97\xA5\xE6\x9C\xAC")));
    EXPECT_EQ(Text(Str(handle, "Empty")), u"");
    // The stored value is 1.5, which is cut to 1 here; the root check at the end reads the real
    // itself.
    EXPECT_EQ(Int(handle, "Half"), 1);
    EXPECT_EQ(Int(handle, "Flag"), 1);
    EXPECT_EQ(Int(handle, "Off"), 0);
    EXPECT_EQ(Int(handle, "Nested.Depth.Value"), 7);
    std::int32_t count = 0;
    EXPECT_EQ(mStore->GetArrayCount(handle, W("Recent"), count), kOk);
    EXPECT_EQ(count, 3);
    WideString text;
    EXPECT_EQ(mStore->GetArrayString(handle, W("Recent"), 1, text), kOk);
    EXPECT_EQ(Text(text), u"b & c.kfw");
    EXPECT_EQ(mStore->GetArrayCount(handle, W("EmptyList"), count), kOk);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(mStore->GetEntryCount(handle, W("EmptyDict"), count), kOk);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(mStore->GetEntryCount(handle, WideString(), count), kOk);
    // Counts the direct children of the version section: the nested dictionary is one entry
    // whatever it contains, and the application name lies outside.
    EXPECT_EQ(count, 11);
    WideString name;
    EXPECT_EQ(mStore->GetEntryName(handle, WideString(), 0, name), kOk);
    EXPECT_EQ(Text(name), u"CurrentSkinIndex");

    // The whole document, values of every type, reads back from our writer.
    const std::unique_ptr<XNode> root(XNode::LoadFile(PathOf("UserSettings.ini")));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Find("Application")->GetText(), "Torvex <Updater> & 'friends'");
    EXPECT_EQ(root->Find("1_0_0.Half")->GetReal(), 1.5f);
}

TEST_F(IniFileManagerTest, EveryNodeTypeWrittenHereReadsTheSameWithPlistlib)
{
    XNode root(nullptr, XNode::TypeDictionary);
    root.Find("Real", XNode::kFindCreate)->SetReal(-2.25f);
    root.Find("True", XNode::kFindCreate)->SetBoolean(true);
    root.Find("False", XNode::kFindCreate)->SetBoolean(false);
    root.Find("Data", XNode::kFindCreate)->SetData("AAEC/w==");
    // Index 1 is created before index 0 on purpose of order: this makes a list of two, and the
    // next line then finds element 0 already there and turns it into a string.
    root.Find("List[1]", XNode::kFindCreate)->SetInteger(-1);
    root.Find("List[0]", XNode::kFindCreate)->SetString("<&>");
    // This goes through XNode alone, so the document has neither an application name nor a version
    // section. SaveFile reports success as 0.
    ASSERT_EQ(root.SaveFile(PathOf("doc.plist")), 0);
    ASSERT_EQ(RunPython({"dump", PathOf("doc.plist"), PathOf("dump.json")}), 0);
    const nlohmann::json read = nlohmann::json::parse(ReadFileText(PathOf("dump.json")));
    const nlohmann::json expected = nlohmann::json::parse(R"({
        "Real": {"real": -2.25}, "True": {"bool": true}, "False": {"bool": false},
        "Data": {"data": [0, 1, 2, 255]}, "List": [{"string": "<&>"}, {"int": -1}]
    })");
    EXPECT_EQ(read, expected) << read.dump(2);
}

// Needs no manager, as the function under test is static. The variable belongs to the whole
// process, so its old value is put back after each test; the optional keeps "was not set" apart
// from "was set but empty".
class SettingsFileLocationTest : public StorageFilesTest {
protected:
    void SetUp() override
    {
        StorageFilesTest::SetUp();
        const char* saved = std::getenv("XDG_CONFIG_HOME");
        mSaved = saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", mFolder.c_str(), 1);
    }
    void TearDown() override
    {
        if (mSaved) {
            ::setenv("XDG_CONFIG_HOME", mSaved->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        StorageFilesTest::TearDown();
    }
    std::optional<std::string> mSaved;
};

TEST_F(SettingsFileLocationTest, BothStoresLiveInTheUsersConfigurationFolder)
{
    // The two names become nested folders below the configuration folder, and the store only
    // decides the file name. The call creates the folders itself, which the last check confirms,
    // since the test does not make them.
    const WideString app = LIniFileManager::GetSettingsFilePath(LIniFileManager::Store::Application, W("Vantor"),
                                                                W("TORVEX Updater"));
    const WideString user =
        LIniFileManager::GetSettingsFilePath(LIniFileManager::Store::User, W("Vantor"), W("TORVEX Updater"));
    EXPECT_EQ(app.ToNarrow().GetView(), mFolder + "/Vantor/TORVEX Updater/AppSettings.ini");
    EXPECT_EQ(user.ToNarrow().GetView(), mFolder + "/Vantor/TORVEX Updater/UserSettings.ini");
    EXPECT_TRUE(std::filesystem::is_directory(mFolder + "/Vantor/TORVEX Updater"));
}

// What another account may change is not the user's settings: no file is
// named there, and nothing is made in it.
TEST_F(SettingsFileLocationTest, NoStoreInAConfigurationFolderOthersMayWriteTo)
{
    // The mode is set with chmod because it is not reduced by the umask. The refusal shows as an
    // empty path, which callers have to check for before opening a store.
    ASSERT_EQ(::chmod(mFolder.c_str(), 0777), 0);
    for (const auto store : {LIniFileManager::Store::Application, LIniFileManager::Store::User}) {
        EXPECT_TRUE(LIniFileManager::GetSettingsFilePath(store, W("Vantor"), W("TORVEX Updater")).IsEmpty());
    }
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/Vantor"));
}

} // namespace
} // namespace KW
