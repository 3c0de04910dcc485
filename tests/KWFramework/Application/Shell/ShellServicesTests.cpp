/*
 * Runs the shell services against shell scripts that stand in for xdg-open and zenity, and checks
 * both what the programs were given and what the caller got back. The fixture narrows PATH to one
 * temporary folder, so such a program can be started only after a test has installed it there. A
 * test installs a script with an answer and an exit code, makes the call, and compares the
 * arguments the script wrote down. Installing again replaces the answer for the next call on the
 * same dialog.
 */
#include "KWFramework/Application/ShellServices.h"
#include "KWFramework/Utilities/Storage/File.h"
#include "KWFramework/Utilities/Storage/FileNameText.h"

#include "Support/TorvexTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace KW;
using TorvexTest::ReadText;
using TorvexTest::TempFolder;

// Fake desktop programs on a PATH of their own: each writes its arguments,
// one per line, to <name>.args and answers with <name>.answer and the exit
// code given.
class FakePrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        // getenv returns null when PATH is not set, and a std::string must not be built from null.
        const char* path = std::getenv("PATH");
        mOldPath = path != nullptr ? path : "";
        ::setenv("PATH", mFolder.Path().c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", mOldPath.c_str(), 1); }

    void Install(const std::string& name, const std::string& answer = "", int exitCode = 0)
    {
        // The arguments are gathered in a .tmp file and renamed to .args when complete, so a test
        // that polls for .args cannot read half of them. mv and cat are called by full path
        // because PATH leads only to the fake programs.
        const std::string script = mFolder.Path(name);
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                              << mFolder.Path(name + ".args") << ".tmp'\n/bin/mv '" << mFolder.Path(name + ".args")
                              << ".tmp' '" << mFolder.Path(name + ".args") << "'\n/bin/cat '"
                              << mFolder.Path(name + ".answer") << "'\nexit " << exitCode << "\n";
        std::ofstream(mFolder.Path(name + ".answer")) << answer;
        ::chmod(script.c_str(), 0700);
        // An .args file left from an earlier run would satisfy WaitForArguments before the new
        // program had started.
        std::filesystem::remove(mFolder.Path(name + ".args"));
    }
    std::string Arguments(const std::string& name) const { return ReadText(mFolder.Path(name + ".args")); }
    // Polls up to 200 times, 10 ms apart, so for about two seconds. The link test needs it because
    // the opened program runs on its own; the dialog tests read the arguments directly, since the
    // script prints its answer only after the rename.
    bool WaitForArguments(const std::string& name) const
    {
        for (int i = 0; i < 200 && !std::filesystem::exists(mFolder.Path(name + ".args")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::filesystem::exists(mFolder.Path(name + ".args"));
    }

    TempFolder mFolder;
    std::string mOldPath;
};

TEST_F(FakePrograms, OnlyWebLinksAreOpenedAndArriveAsOneArgument)
{
    Install("xdg-open");
    EXPECT_EQ(OpenWithShell(u"https://example.com/torvex?a=1&b=two words"), E_FAIL) << "blanks are not a link";
    // A shell would split this link at "&" and ";". One line in the arguments file shows that it
    // arrived whole.
    EXPECT_EQ(OpenWithShell(u"https://example.com/torvex?a=1&b=2;rm"), S_OK);
    ASSERT_TRUE(WaitForArguments("xdg-open"));
    EXPECT_EQ(Arguments("xdg-open"), "https://example.com/torvex?a=1&b=2;rm\n");
    // Cleared so that the file's absence below speaks for the refused links alone.
    std::filesystem::remove(mFolder.Path("xdg-open.args"));
    for (const char16_t* link : {u"file:///etc/passwd", u"javascript:alert(1)", u"/usr/bin/xterm", u""})
        EXPECT_EQ(OpenWithShell(link), E_FAIL);
    // A program started by mistake gets 200 ms to write its arguments before their absence counts.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(mFolder.Path("xdg-open.args"))) << "nothing started";
}

TEST_F(FakePrograms, OpenRemembersTheFolderOfTheChoice)
{
    RCPtr<LFileDialog> dialog(new LFileDialog(u"/start here"));
    // Exit code 1 with no answer is how zenity reports a cancelled dialog.
    Install("zenity", "", 1);
    EXPECT_EQ(dialog->ShowOpen(u"Images|*.png;*.jpg|All|*.*", u"png", u"Pick", false), E_FAIL);
    // The filter text is read in pairs of name and patterns: "Images|*.png;*.jpg" becomes "Images
    // | *.png *.jpg", and "*.*" becomes "*", which also matches names without a dot.
    EXPECT_EQ(Arguments("zenity"), "--file-selection\n--title=Pick\n--filename=/start here/\n"
                                   "--file-filter=Images | *.png *.jpg\n--file-filter=All | *\n");
    Install("zenity", "/chosen folder/one.png\n");
    EXPECT_EQ(dialog->ShowOpen(u"Images|*.png|", u"png", u"Pick", false), S_OK);
    EXPECT_EQ(std::u16string(dialog->GetFilePath().GetText()), u"/chosen folder/one.png");
    Install("zenity", "/chosen folder/a.png\n/chosen folder/b.png\n/chosen folder/c.png\n");
    EXPECT_EQ(dialog->ShowOpen(u"Images|*.png", u"png", u"Pick", true), S_OK);
    // The folder comes from the choice before, /chosen folder/one.png. With several files chosen,
    // the path reported is their folder and the files are in GetChosenPaths.
    EXPECT_NE(Arguments("zenity").find("--filename=/chosen folder/\n"), std::string::npos) << Arguments("zenity");
    EXPECT_EQ(dialog->GetChosenPaths().GetCount(), 3u);
    EXPECT_EQ(std::u16string(dialog->GetFilePath().GetText()), u"/chosen folder");
}

TEST_F(FakePrograms, SaveChecksTheNameLengthAndAddsTheExtension)
{
    RCPtr<LFileDialog> dialog(new LFileDialog(u"/save"));
    // No zenity is installed yet, so E_INVALIDARG instead of E_FAIL shows that the limit of 0 is
    // refused before a program is looked for.
    EXPECT_EQ(dialog->ShowSave(u"Text|*.txt", u"txt", u"Save", 0), E_INVALIDARG);
    // "abcdefghi" has nine characters before its extension, one over the limit of 8, so the save
    // fails although the program succeeded.
    Install("zenity", "/save/abcdefghi.txt\n");
    EXPECT_EQ(dialog->ShowSave(u"Text|*.txt", u"txt", u"Save", 8), E_FAIL);
    EXPECT_NE(Arguments("zenity").find("--save\n--confirm-overwrite\n"), std::string::npos);
    EXPECT_NE(Arguments("zenity").find("--filename=/save/Untitled\n"), std::string::npos);
    Install("zenity", "/save/abc\n");
    EXPECT_EQ(dialog->ShowSave(u"Text|*.txt", u"txt", u"Save", 8), S_OK);
    EXPECT_EQ(std::u16string(dialog->GetFilePath().GetText()), u"/save/abc.txt");
}

// A name that is not UTF-8 (Latin-1 "caf\xE9") is chosen as it is: the
// path names the file chosen, and the next dialog starts in its folder.
TEST_F(FakePrograms, AChosenNameThatIsNotUtf8IsCarriedAsItsBytes)
{
    const std::string folder = mFolder.Path("caf\xE9");
    const std::string chosen = folder + "/Update \xC4ge.kfw";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    std::ofstream(chosen) << "image";
    RCPtr<LFileDialog> dialog(new LFileDialog(FileNameText::FromBytes(folder)));
    Install("zenity", chosen + "\n");
    ASSERT_EQ(dialog->ShowOpen(u"Images|*.kfw", u"kfw", u"Pick", false), S_OK);
    EXPECT_NE(Arguments("zenity").find("--filename=" + folder + "/\n"), std::string::npos) << Arguments("zenity");
    // Compared as bytes, because the single byte E9 is not valid UTF-8 and a conversion through
    // UTF-8 could not give it back.
    EXPECT_EQ(FileNameText::ToNameBytes(dialog->GetFilePath()), chosen);
    EXPECT_TRUE(File::FileExists(dialog->GetFilePath())) << "the chosen file, not a missing one";
    EXPECT_EQ(FileNameText::ToNameBytes(dialog->GetInitialFolder()), folder);

    Install("zenity", chosen + "\n" + folder + "/b\xE9.kfw\n");
    ASSERT_EQ(dialog->ShowOpen(u"Images|*.kfw", u"kfw", u"Pick", true), S_OK);
    EXPECT_NE(Arguments("zenity").find("--filename=" + folder + "/\n"), std::string::npos) << Arguments("zenity");
    ASSERT_EQ(dialog->GetChosenPaths().GetCount(), 2u);
    EXPECT_EQ(FileNameText::ToNameBytes(dialog->GetChosenPaths().GetAt(1)), folder + "/b\xE9.kfw");

    Install("zenity", folder + "/saved\xE9\n");
    ASSERT_EQ(dialog->ShowSave(u"Images|*.kfw", u"kfw", u"Save", 10), S_OK) << "the Latin-1 byte is one character";
    EXPECT_NE(Arguments("zenity").find("--filename=" + folder + "/Untitled\n"), std::string::npos)
        << Arguments("zenity");
    EXPECT_EQ(FileNameText::ToNameBytes(dialog->GetFilePath()), folder + "/saved\xE9.kfw");
}

TEST_F(FakePrograms, NoDialogProgramIsNoChoice)
{
    // PATH leads to a folder without zenity here, and the result is the same E_FAIL as for a
    // cancelled dialog.
    RCPtr<LFileDialog> dialog(new LFileDialog(u"/"));
    EXPECT_EQ(dialog->ShowOpen(u"All|*.*", u"", u"", false), E_FAIL);
}

} // namespace
