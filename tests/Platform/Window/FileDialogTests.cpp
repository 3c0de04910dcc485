/*
 * Checks how FileDialog turns its options into command lines for zenity and kdialog, and how it
 * reads their output and exit codes. The argument tests call the builders directly; the FakeDialog
 * cases let Run start a shell script in place of the real program. They depend on PATH, which
 * names a temporary folder alone while a case runs, so a script has to be installed before Run can
 * find it.
 */
#include "Platform/Window/FileDialog.h"

#include "Support/TorvexTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

using namespace Platform;
using TorvexTest::TempFolder;

// A fake dialog program on a PATH of its own: it writes its arguments, one
// per line, to args.txt and answers with answer.txt and the exit code in
// exit.txt.
class FakeDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* path = std::getenv("PATH");
        // Copied into a string because the setenv that follows may invalidate the pointer getenv
        // returned.
        mOldPath = path != nullptr ? path : "";
        ::setenv("PATH", mFolder.Path().c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", mOldPath.c_str(), 1); }

    // The answer goes to a file of its own, so its text needs no shell quoting, while the exit
    // code is written into the script. Installing the same name again replaces both.
    void Install(const std::string& name, const std::string& answer, int exitCode)
    {
        const std::string script = mFolder.Path() + "/" + name;
        // cat needs its full path since PATH no longer holds the system folders. The temporary
        // stream closes at the end of the statement, so the script is complete before it is run.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                              << mFolder.Path() << "/args.txt'\n"
                              << "/bin/cat '" << mFolder.Path() << "/answer.txt'\nexit " << exitCode << "\n";
        std::ofstream(mFolder.Path() + "/answer.txt") << answer;
        ::chmod(script.c_str(), 0700);
    }
    // "$@" leaves out the program's name, so this text starts at the first real argument, unlike
    // the vectors of the argument builders.
    std::string Arguments() const { return TorvexTest::ReadText(mFolder.Path() + "/args.txt"); }

    TempFolder mFolder;
    std::string mOldPath;
};

FileDialog::Options OpenOptions()
{
    FileDialog::Options options;
    options.title = "Open Image";
    options.folder = "/home/user/images";
    options.filters = {{"Images", "*.png;*.jpg"}, {"All files", "*.*"}};
    return options;
}

TEST(FileDialogArguments, ZenityAndKdialogVectors)
{
    // The folder gains a trailing slash for zenity, the semicolons between patterns become spaces,
    // and *.* becomes *, which also matches names without a dot.
    FileDialog::Options open = OpenOptions();
    open.multiple = true;
    EXPECT_EQ(FileDialog::ZenityArguments(open),
              (std::vector<std::string>{"zenity", "--file-selection", "--multiple", "--separator=\n",
                                        "--title=Open Image", "--filename=/home/user/images/",
                                        "--file-filter=Images | *.png *.jpg", "--file-filter=All files | *"}));
    FileDialog::Options save = OpenOptions();
    save.kind = FileDialog::Kind::Save;
    save.filters = {{"Text", "*.txt"}};
    EXPECT_EQ(FileDialog::ZenityArguments(save),
              (std::vector<std::string>{"zenity", "--file-selection", "--save", "--confirm-overwrite",
                                        "--title=Open Image", "--filename=/home/user/images/Untitled",
                                        "--file-filter=Text | *.txt"}));
    // kdialog takes the filters as one argument, patterns before the name and a newline between
    // filters, and the folder without the added slash.
    EXPECT_EQ(FileDialog::KdialogArguments(open),
              (std::vector<std::string>{"kdialog", "--getopenfilename", "/home/user/images",
                                        "*.png *.jpg|Images\n*|All files", "--multiple", "--separate-output",
                                        "--title", "Open Image"}));
    // Blanks around a pattern are trimmed and the empty piece after the last semicolon is dropped.
    EXPECT_EQ(FileDialog::PatternList(" *.a ; *.b;"), "*.a *.b");
    EXPECT_EQ(FileDialog::PatternList(""), "*");
}

TEST_F(FakeDialog, ChosenPathsComeBackWhole)
{
    Install("zenity", "/tmp/a b/one.png\n/tmp/a b/two.png\n", 0);
    FileDialog::Options options = OpenOptions();
    options.multiple = true;
    std::vector<std::string> paths;
    int waits = 0;
    EXPECT_EQ(FileDialog::Run(options, paths, [&] { ++waits; }), FileDialog::Result::Chosen);
    EXPECT_EQ(paths, (std::vector<std::string>{"/tmp/a b/one.png", "/tmp/a b/two.png"}));
    // The separator's value is itself a newline, so with the one the script adds it shows as an
    // empty line.
    EXPECT_EQ(Arguments(), "--file-selection\n--multiple\n--separator=\n\n--title=Open Image\n"
                           "--filename=/home/user/images/\n--file-filter=Images | *.png *.jpg\n"
                           "--file-filter=All files | *\n");
}

TEST_F(FakeDialog, CancelAndFailureAreNoChoice)
{
    // Starts filled to show that Run empties the list even when nothing is chosen.
    std::vector<std::string> paths{"stale"};
    Install("zenity", "", 1);
    EXPECT_EQ(FileDialog::Run(OpenOptions(), paths), FileDialog::Result::Cancelled);
    EXPECT_TRUE(paths.empty());
    // Exit 0 with nothing chosen is no choice either.
    Install("zenity", "\n", 0);
    EXPECT_EQ(FileDialog::Run(OpenOptions(), paths), FileDialog::Result::Cancelled);
}

TEST_F(FakeDialog, KdialogWhenZenityIsMissing)
{
    Install("kdialog", "/tmp/x.txt\n", 0);
    std::vector<std::string> paths;
    EXPECT_EQ(FileDialog::Run(OpenOptions(), paths), FileDialog::Result::Chosen);
    EXPECT_EQ(paths, (std::vector<std::string>{"/tmp/x.txt"}));
    EXPECT_EQ(Arguments().substr(0, 17), "--getopenfilename");
}

TEST_F(FakeDialog, NeitherProgram)
{
    std::vector<std::string> paths;
    EXPECT_EQ(FileDialog::FindProgram(), "");
    EXPECT_EQ(FileDialog::Run(OpenOptions(), paths), FileDialog::Result::NoProgram);
}

TEST_F(FakeDialog, OutputBeyondTheLimitIsRefused)
{
    // One byte over the limit with exit code 0, so the length alone makes Run fail.
    Install("zenity", std::string(FileDialog::kMaxOutput + 1, 'x'), 0);
    std::vector<std::string> paths;
    EXPECT_EQ(FileDialog::Run(OpenOptions(), paths), FileDialog::Result::Failed);
    EXPECT_TRUE(paths.empty());
}

} // namespace
