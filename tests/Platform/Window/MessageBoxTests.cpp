#include "Platform/Window/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using Platform::MessageBox;

struct LayoutCase {
    std::uint32_t style;
    std::vector<int> results;
    int defaultResult;
    int escapeResult;
};

TEST(MessageBox, StylesChooseButtonsDefaultAndEscape)
{
    const LayoutCase cases[] = {
        {0x10, {MessageBox::kIdOk}, MessageBox::kIdOk, MessageBox::kIdOk},
        {0x1, {MessageBox::kIdOk, MessageBox::kIdCancel}, MessageBox::kIdOk, MessageBox::kIdCancel},
        {0x101, {MessageBox::kIdOk, MessageBox::kIdCancel}, MessageBox::kIdCancel, MessageBox::kIdCancel},
        {0x2, {MessageBox::kIdAbort, MessageBox::kIdRetry, MessageBox::kIdIgnore}, MessageBox::kIdAbort,
         MessageBox::kIdAbort},
        {0x223, {MessageBox::kIdYes, MessageBox::kIdNo, MessageBox::kIdCancel}, MessageBox::kIdCancel,
         MessageBox::kIdCancel},
        {0x104, {MessageBox::kIdYes, MessageBox::kIdNo}, MessageBox::kIdNo, MessageBox::kIdNo},
        {0x5, {MessageBox::kIdRetry, MessageBox::kIdCancel}, MessageBox::kIdRetry, MessageBox::kIdCancel},
        {0x206, {MessageBox::kIdCancel, MessageBox::kIdTryAgain, MessageBox::kIdContinue}, MessageBox::kIdContinue,
         MessageBox::kIdCancel},
        // A default button the box does not have falls back to the first.
        {0x304, {MessageBox::kIdYes, MessageBox::kIdNo}, MessageBox::kIdYes, MessageBox::kIdNo},
        // An unknown kind shows OK.
        {0x9, {MessageBox::kIdOk}, MessageBox::kIdOk, MessageBox::kIdOk},
    };
    for (const LayoutCase& c : cases) {
        const MessageBox::Layout layout = MessageBox::GetLayout(c.style);
        std::vector<int> results;
        for (const MessageBox::Button& button : layout.buttons)
            results.push_back(button.result);
        EXPECT_EQ(results, c.results) << std::hex << c.style;
        EXPECT_EQ(layout.buttons[layout.defaultButton].result, c.defaultResult) << std::hex << c.style;
        EXPECT_EQ(layout.escapeResult, c.escapeResult) << std::hex << c.style;
    }
}

struct WrapCase {
    const char* name;
    std::string text;
    std::size_t limit;
    std::vector<std::string> lines;
};

TEST(MessageBox, TextIsBrokenIntoLinesThatFitTheLimit)
{
    const WrapCase cases[] = {
        {"a short text", "Saved.", 72, {"Saved."}},
        {"its own breaks", "One.\n\nTwo.\n", 72, {"One.", "", "Two.", ""}},
        {"CR LF and CR", "a\r\nb\rc", 72, {"a", "b", "c"}},
        {"words", "the quick brown fox jumps", 10, {"the quick", "brown fox", "jumps"}},
        {"exactly the limit", "abcdefghij", 10, {"abcdefghij"}},
        {"one past it", "abcdefghij k", 10, {"abcdefghij", "k"}},
        {"blanks at a break go", "abcde     fghij klm", 10, {"abcde", "fghij klm"}},
        {"a blank after the last word", "abcdefghij ", 10, {"abcdefghij"}},
        {"indentation is no break", "    abcdefghijkl", 10, {"    abcdef", "ghijkl"}},
        {"a path at its slashes", "/home/user/projects/skins", 10, {"/home/", "user/", "projects/", "skins"}},
        {"a long word", "abcdefghijklmnopqrstuvwxyz", 10, {"abcdefghij", "klmnopqrst", "uvwxyz"}},
        {"code points, not bytes", "ääääää ööööö", 10, {"ääääää", "ööööö"}},
        {"a long word of two-byte letters", "ääääääääääää", 10, {"ääääääääää", "ää"}},
        {"each line of its own", "abc def ghi jkl\nmno", 8, {"abc def", "ghi jkl", "mno"}},
        {"a path deep in a sentence is broken at blanks alone",
         "The application description could not be loaded: /home/designer/Documents/Skins/Very Long Project "
         "Name/AppSkins/Framework.Panel/Fixture.Main.skn: line 4225, column 6",
         MessageBox::kLineLimit,
         {"The application description could not be loaded:", "/home/designer/Documents/Skins/Very Long Project",
          "Name/AppSkins/Framework.Panel/Fixture.Main.skn: line 4225, column 6"}},
        // Read with a blank at the break, "/home/ kwd10b/.local/state"
        // would give every home folder away.
        {"a command is never broken inside a word that fits",
         "sudo chown -R kwd10b: /home/kwd10b/.local/state; without sudo", 30,
         {"sudo chown -R kwd10b:", "/home/kwd10b/.local/state;", "without sudo"}},
        {"a word longer than a line after a blank is broken after its slashes",
         "at /home/designer/Documents/Skins", 12, {"at", "/home/", "designer/", "Documents/", "Skins"}},
    };
    for (const WrapCase& c : cases)
        EXPECT_EQ(MessageBox::WrapLines(c.text, c.limit), c.lines) << c.name;
}

// A command that advice gives to type starts a line of its own, and the
// text after it the next: "…give it back with everything in it: sudo" over
// "chown -R ann: /home/ann/.config" is typed without sudo, and "ann:" at a
// line's end reads as the sentence's. The ';' or ')' joined to it stays on
// its line, past the width if need be. One longer than a line is broken at
// blanks outside its quotes.
TEST(MessageBox, ACommandToTypeStartsALineOfItsOwnAndStaysWholeWhereItFits)
{
    const WrapCase cases[] = {
        {"give it back",
         "/home/kwd11b/.config, in your home folder, belongs to root: give it back with everything in it: sudo "
         "chown -R kwd11b: /home/kwd11b/.config/kw-registry; without sudo, ask the machine's administrator to "
         "give it back to you",
         70,
         {"/home/kwd11b/.config, in your home folder, belongs to root: give it", "back with everything in it:",
          "sudo chown -R kwd11b: /home/kwd11b/.config/kw-registry;",
          "without sudo, ask the machine's administrator to give it back to you"}},
        {"a quoted path with blanks",
         "give it back: sudo chown -R ann: '/home/ann/My Config'; without sudo", 72,
         {"give it back:", "sudo chown -R ann: '/home/ann/My Config';", "without sudo"}},
        {"an apostrophe in a quoted path",
         "give it back: sudo chown -R ann: '/home/ann/Ann'\\''s'; or not", 72,
         {"give it back:", "sudo chown -R ann: '/home/ann/Ann'\\''s';", "or not"}},
        {"every folder of chmod go-w", "take their access away: chmod go-w /h/.local /h/.local/state /h/.config",
         72, {"take their access away:", "chmod go-w /h/.local /h/.local/state /h/.config"}},
        {"chmod 0700 at the end", "others may write to /r (mode 0777); take their access away: chmod 0700 /r", 72,
         {"others may write to /r (mode 0777); take their access away:", "chmod 0700 /r"}},
        {"su - in parentheses, and a quote of the sentence's before it",
         "not this account's (ann) own home folder: start the updater from a login shell of ann (su - ann)", 50,
         {"not this account's (ann) own home folder: start", "the updater from a login shell of ann",
          "(su - ann)"}},
        {"a command at the start of its own line", "a\nchmod 0700 /r then", 72, {"a", "chmod 0700 /r", "then"}},
        {"a command longer than a line is broken at its blanks",
         "in it: sudo chown -R kwd10b: /home/kwd10b/.local/state; without sudo", 30,
         {"in it:", "sudo chown -R kwd10b:", "/home/kwd10b/.local/state;", "without sudo"}},
        {"words alone are no command", "chmod the folder, or sudo it", 72, {"chmod the folder, or sudo it"}},
        // Copied line by line, "sudo chown -R NAME:" over the path gives
        // "chown: missing operand".
        {"a command of the bar's width keeps its ';' on its line",
         "/home/kbcdefghijklmnopqrst/.config, in your home folder, belongs to root: give it back with everything "
         "in it: sudo chown -R kbcdefghijklmnopqrst: /home/kbcdefghijklmnopqrst/.config; without sudo, ask the "
         "machine's administrator to give it back to you",
         70,
         {"/home/kbcdefghijklmnopqrst/.config, in your home folder, belongs to",
          "root: give it back with everything in it:",
          "sudo chown -R kbcdefghijklmnopqrst: /home/kbcdefghijklmnopqrst/.config;",
          "without sudo, ask the machine's administrator to give it back to you"}},
        {"a quoted command of the box's width",
         "give it back with everything in it: sudo chown -R kbcd: '/srv/home/directory "
         "users/kbcd/.config/kw-registry'; without sudo",
         72,
         {"give it back with everything in it:",
          "sudo chown -R kbcd: '/srv/home/directory users/kbcd/.config/kw-registry';", "without sudo"}},
        {"parentheses around a command of the width", "as ann (su - abcdefgh)", 13,
         {"as ann", "(su - abcdefgh)"}},
        {"a command one past the width is broken", "in it: sudo chown -R ann: /home/ann/.config/kw; or", 34,
         {"in it:", "sudo chown -R ann:", "/home/ann/.config/kw;", "or"}},
        {"a longer command is broken at blanks outside its quotes",
         "in it: sudo chown -R ann: '/home/ann/My Documents/x'; without sudo", 34,
         {"in it:", "sudo chown -R ann:", "'/home/ann/My Documents/x';", "without sudo"}},
        {"a quoted word longer than a line is broken after its slashes, its blanks kept",
         "in it: sudo chown -R ann: '/home/ann/My Documents/Very Long Folder/x'; without sudo", 20,
         {"in it:", "sudo chown -R ann:", "'/home/ann/", "My Documents/", "Very Long Folder/x';", "without sudo"}},
    };
    for (const WrapCase& c : cases)
        EXPECT_EQ(MessageBox::WrapLines(c.text, c.limit), c.lines) << c.name;
}

// A path as advice quotes it for a shell: in single quotes, each of its
// own as '\'', unless every character is one a shell takes as it is.
std::string ShellWord(const std::string& path)
{
    if (path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,:@%=") ==
        std::string::npos)
        return path;
    std::string word = "'";
    for (const char c : path)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// Whether a line of a command ends outside single quotes, as a shell reads
// it.
bool EndsOutsideQuotes(const std::string& line)
{
    bool quoted = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (quoted)
            quoted = line[at] != '\'';
        else if (line[at] == '\'')
            quoted = true;
        else if (line[at] == '\\')
            ++at;
    }
    return !quoted;
}

// Commands of every length up to a line's width and two past it, in the
// status bar's lines (70) and a box's (72), for account names of 1 to 32
// characters in home folders of several lengths, some quoted for their
// blanks: one that fits stands whole on a line of its own with the ';'
// joined to it, however far that passes the width; a longer one is broken
// at blanks outside its quotes alone, into lines of the width.
TEST(MessageBox, ACommandThatFitsALineStandsWholeWithThePunctuationJoinedToIt)
{
    const std::string before = "/home/ann/.config, in your home folder, belongs to root: give it back with "
                               "everything in it: ";
    const std::string after = "; without sudo, ask the machine's administrator to give it back to you";
    for (const std::size_t limit : {std::size_t{70}, MessageBox::kLineLimit}) {
        for (std::size_t length = 1; length <= 32; ++length) {
            std::string name = "k";
            for (std::size_t i = 1; i < length; ++i)
                name += static_cast<char>('a' + i % 26);
            for (const std::string home : {"/h/", "/home/", "/srv/home/directory users/", "/home/Ann's homes/"}) {
                const std::string start = "sudo chown -R " + name + ": ";
                for (std::size_t filler = 0; filler <= limit; ++filler) {
                    const std::string command =
                        start + ShellWord(home + name + "/.config" + (filler > 0 ? "/" : "") +
                                          std::string(filler, 'r'));
                    if (command.size() > limit + 2)
                        break;
                    SCOPED_TRACE(std::to_string(command.size()) + " columns in lines of " + std::to_string(limit) +
                                 ": " + command);
                    const std::string text = before + command + after;
                    const std::vector<std::string> lines = MessageBox::WrapLines(text, limit);
                    std::string joined;
                    for (const std::string& line : lines) {
                        joined += (joined.empty() ? "" : " ") + line;
                        if (line != command + ";") {
                            EXPECT_LE(line.size(), limit) << line;
                        }
                        if (joined.size() > before.size() && joined.size() < before.size() + command.size()) {
                            EXPECT_TRUE(EndsOutsideQuotes(joined.substr(before.size())))
                                << "broken inside its quotes: " << line;
                        }
                    }
                    EXPECT_EQ(joined, text);
                    const bool whole = std::find(lines.begin(), lines.end(), command + ";") != lines.end();
                    EXPECT_EQ(whole, command.size() <= limit);
                    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                            [&name](const std::string& line) {
                                                return line.rfind("sudo chown -R " + name + ":", 0) == 0;
                                            }))
                        << "the command starts a line";
                }
            }
        }
    }
}

std::string Repeated(const std::string& text, std::size_t times)
{
    std::string repeated;
    for (std::size_t i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// Columns as a box's font draws them: a wide character (CJK, most emoji)
// takes two, a combining mark none, and a line never starts with what
// belongs to the character before it.
TEST(MessageBox, LinesAreCountedInColumnsAndBrokenBetweenWholeCharacters)
{
    const std::string ideographs = Repeated("\u6F22", 72);
    const std::string accented = "e\u0301"; // e and a combining acute accent
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const WrapCase cases[] = {
        {"72 ideographs are 144 columns", ideographs, MessageBox::kLineLimit,
         {Repeated("\u6F22", 36), Repeated("\u6F22", 36)}},
        {"wide characters between blanks", "\u65E5\u672C \u65E5\u672C \u65E5\u672C", 10,
         {"\u65E5\u672C \u65E5\u672C", "\u65E5\u672C"}},
        {"a wide character does not straddle the limit", "a" + Repeated("\u6F22", 5), 10,
         {"a" + Repeated("\u6F22", 4), "\u6F22"}},
        {"marks take no column", "a" + Repeated(accented, 9), 10, {"a" + Repeated(accented, 9)}},
        {"no line starts with a mark", "a" + Repeated(accented, 11), 10,
         {"a" + Repeated(accented, 9), Repeated(accented, 2)}},
        {"a flag stays whole", "x\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 4,
         {"x\U0001F1E9\U0001F1EA", "\U0001F1EB\U0001F1F7"}},
        {"a joined emoji sequence stays whole", "ab" + family, 4, {"ab", family}},
        {"a skin tone stays with its emoji", "abc\U0001F44D\U0001F3FD", 4, {"abc", "\U0001F44D\U0001F3FD"}},
        {"an editor's path after its bars",
         "Framework.Panel|Fixture.Skin.Used.By.The.Main.Window.Of.The.Updater|labelTitleOfTheMainPanel",
         MessageBox::kLineLimit,
         {"Framework.Panel|Fixture.Skin.Used.By.The.Main.Window.Of.The.Updater|", "labelTitleOfTheMainPanel"}},
        {"bytes that are not UTF-8 are a column each", "\xFF\xFE\xFF\xFE\xFF\xFE", 4,
         {"\xFF\xFE\xFF\xFE", "\xFF\xFE"}},
    };
    for (const WrapCase& c : cases)
        EXPECT_EQ(MessageBox::WrapLines(c.text, c.limit), c.lines) << c.name;
}

class MessageBoxWithoutDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* value = std::getenv(name);
            mSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    void TearDown() override
    {
        for (const auto& [name, value] : mSaved)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> mSaved;
};

TEST_F(MessageBoxWithoutDisplay, WritesToStandardErrorAndAnswersTheDefault)
{
    EXPECT_FALSE(MessageBox::HasDisplay());
    ::setenv("DISPLAY", "", 1);
    EXPECT_FALSE(MessageBox::HasDisplay()) << "an empty variable names no display";
    ::unsetenv("DISPLAY");
    ::testing::internal::CaptureStderr();
    const int result = MessageBox::Show("The application encountered problems during startup and will now close.",
                                        "Error", MessageBox::kIconError);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error: The application encountered problems during startup and will now close.\n");
    EXPECT_EQ(result, MessageBox::kIdOk);
    // Standard error keeps a long text whole.
    const std::string longText(3 * MessageBox::kLineLimit, 'x');
    ::testing::internal::CaptureStderr();
    MessageBox::Show(longText + " " + longText, "Error", MessageBox::kIconError);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: " + longText + " " + longText + "\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox::Show("Save?", "Question", 0x223), MessageBox::kIdCancel);
    ::testing::internal::GetCapturedStderr();
}

// A box that tells standard error whether it is shown or not tells it once
// when none can be shown, its own line breaks kept.
TEST_F(MessageBoxWithoutDisplay, ABoxThatAlwaysTellsTellsOnce)
{
    const std::string text = "The skin files could not be saved.\n\n" + std::string(2 * MessageBox::kLineLimit, 'x');
    ::testing::internal::CaptureStderr();
    const int result = MessageBox::Show(text, "Save Skin Files", MessageBox::kIconError | MessageBox::kYesNo,
                                        nullptr, MessageBox::Tell::kAlways);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Save Skin Files: " + text + "\n");
    EXPECT_EQ(result, MessageBox::kIdYes);
}

} // namespace
