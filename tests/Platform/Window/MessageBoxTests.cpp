#include "Platform/Window/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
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
        // The punctuation after a word is read with it: broken after
        // ".config/", the path would be read with a blank there.
        {"a path of the width keeps its comma on its line",
         "/srv/home/department-of-theoretical-physics/kbcdefgh/.config/kw-registry, in your home folder, belongs to "
         "root",
         MessageBox::kLineLimit,
         {"/srv/home/department-of-theoretical-physics/kbcdefgh/.config/kw-registry,",
          "in your home folder, belongs to root"}},
        // The application editor's question: "?" alone on the second line
        // read as a stray mark.
        {"a mark standing alone after a blank stays with the word before it",
         "The Appplication Descriptor has unsaved changes. Would you like to save ?", MessageBox::kLineLimit,
         {"The Appplication Descriptor has unsaved changes. Would you like to", "save ?"}},
        {"lone marks and the blanks before them", "abc de  ?! fg", 6, {"abc", "de  ?!", "fg"}},
        {"a mark that starts a line is a word of its own", "? abcdef", 6, {"?", "abcdef"}},
        {"parentheses and a full stop around a word of the width", "at (/abc/defgh).", 10, {"at", "(/abc/defgh)."}},
        {"two marks after a word count, a third does not", "/abc/defgh); /abc/defgh).; x", 10,
         {"/abc/defgh);", "/abc/", "defgh).; x"}},
        {"a word one past the width is broken", "/abc/defghi, x", 10, {"/abc/", "defghi, x"}},
        {"an indented word that fits loses its indentation, not its whole", "    abcdefghij", 10, {"abcdefghij"}},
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
        {"a quoted path of the bar's width as a longer command's last word keeps its ';'",
         "give it back with everything in it: sudo chown -R kbcdefghijklmnopqrstuv: '/srv/home/directory "
         "users/kbcdefghijklmnopqrstuv/.config/kw-registry'; without sudo",
         70,
         {"give it back with everything in it:", "sudo chown -R kbcdefghijklmnopqrstuv:",
          "'/srv/home/directory users/kbcdefghijklmnopqrstuv/.config/kw-registry';", "without sudo"}},
        {"a path of the box's width as a longer command's last word keeps its ';'",
         "in it: sudo chown -R kbcdefgh: /srv/home/department-of-theoretical-physics/kbcdefgh/.config/kw-registry; "
         "without sudo",
         MessageBox::kLineLimit,
         {"in it:", "sudo chown -R kbcdefgh:",
          "/srv/home/department-of-theoretical-physics/kbcdefgh/.config/kw-registry;", "without sudo"}},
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

// Where each line of a text stands in it: the lines must give the text
// back in order, with nothing left out or added but the blanks at a break.
// Empty where they do not.
std::vector<std::pair<std::size_t, std::size_t>> PlacesOfLines(const std::string& text,
                                                               const std::vector<std::string>& lines)
{
    std::vector<std::pair<std::size_t, std::size_t>> places;
    std::size_t at = 0;
    for (const std::string& line : lines) {
        while (at < text.size() && text[at] == ' ' && line.rfind(' ', 0) != 0)
            ++at;
        if (text.compare(at, line.size(), line) != 0)
            return {};
        places.emplace_back(at, at + line.size());
        at += line.size();
    }
    while (at < text.size() && text[at] == ' ')
        ++at;
    return at == text.size() ? places : std::vector<std::pair<std::size_t, std::size_t>>{};
}

// The columns of an ASCII word without the punctuation joined to it: a '('
// before it, and up to two of ';', ',', '.' and ')' after it.
std::size_t BareLength(std::string_view word)
{
    for (int joined = 0; joined < 2 && !word.empty() && std::string_view(";,.)").find(word.back()) != std::string::npos;
         ++joined)
        word.remove_suffix(1);
    if (!word.empty() && word.front() == '(')
        word.remove_prefix(1);
    return word.size();
}

// A path of the given length under a home folder, filled up after
// ".config/" with letters and a '/' now and then.
std::string PathOfLength(const std::string& home, const std::string& name, std::size_t length)
{
    std::string path = home + name + "/.config/";
    for (std::size_t i = 0; path.size() < length; ++i)
        path += i % 12 == 11 && path.size() + 1 < length ? '/' : static_cast<char>('a' + i % 26);
    if (path.back() == '/')
        path.pop_back();
    return path;
}

// A path of the width, and of one and two columns more or less, with the
// punctuation that a sentence or a command joins to it: one that fits but
// for that punctuation stands whole on a line with it, past the width;
// one longer than a line is broken after a '/', into lines of the width.
TEST(MessageBox, AWordStandsWholeWithItsPunctuationExactlyWhenItFitsALine)
{
    struct Context {
        const char* name;
        std::string before; // the text up to the word and its punctuation
        std::string joinedBefore;
        std::string joinedAfter;
        std::string after;
        bool command; // the word is a command's last
    };
    const Context contexts[] = {
        {"at a sentence's start", "", "", ",", " in your home folder, belongs to root", false},
        {"at a sentence's end", "the records cannot be read: ", "", ".", " Start again", false},
        {"in parentheses", "the image was looked for at ", "(", ").", " Choose another", false},
        {"as a longer command's last word", "give it back with everything in it: sudo chown -R kbcd: ", "", ";",
         " without sudo, ask", true},
        {"as the last word of a command in parentheses", "as root (chmod 0700 ", "", ").", " then", true},
    };
    for (const std::size_t limit : {std::size_t{40}, std::size_t{70}, MessageBox::kLineLimit, std::size_t{120}}) {
        for (std::size_t length = limit - 2; length <= limit + 2; ++length) {
            for (const bool quoted : {false, true}) {
                for (const Context& c : contexts) {
                    // A quoted path in a command holds a blank; a sentence
                    // would take the blank for a break.
                    const std::string home = quoted && c.command ? "/srv/dir users/" : "/srv/home/";
                    const std::string word = quoted ? "'" + PathOfLength(home, "kbcd", length - 2) + "'"
                                                    : PathOfLength(home, "kbcd", length);
                    ASSERT_EQ(word.size(), length);
                    const std::string standing = c.joinedBefore + word + c.joinedAfter;
                    const std::string text = c.before + c.joinedBefore + word + c.joinedAfter + c.after;
                    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(length) + " columns in lines of " +
                                 std::to_string(limit) + ": " + text);
                    const std::vector<std::string> lines = MessageBox::WrapLines(text, limit);
                    const auto places = PlacesOfLines(text, lines);
                    ASSERT_FALSE(places.empty()) << "lines that do not give the text back";
                    const std::size_t wordStart = text.find(word);
                    const std::size_t wordEnd = wordStart + word.size();
                    const bool whole = std::find(lines.begin(), lines.end(), standing) != lines.end();
                    EXPECT_EQ(whole, length <= limit);
                    for (std::size_t i = 0; i < lines.size(); ++i) {
                        if (lines[i] != standing) {
                            EXPECT_LE(lines[i].size(), limit) << lines[i];
                        }
                        const std::size_t end = places[i].second;
                        if (end > wordStart && end < wordEnd) {
                            EXPECT_EQ(text[end - 1], '/') << "broken elsewhere than after a '/': " << lines[i];
                        }
                    }
                }
            }
        }
    }
}

// Messages as advice words them, with paths and account names of every
// length: a path, a command or any other word that fits a line, its joined
// punctuation aside, stands whole on one line; no line passes the width
// but such a word or a command on a line of its own, by its punctuation;
// a word longer than a line is broken after a '/' alone; and the lines
// give the text back.
class GeneratedAdvice {
public:
    explicit GeneratedAdvice(std::uint32_t seed) : mRandom(seed) {}

    struct Message {
        std::string text;
        std::size_t limit = 0;
        std::vector<std::pair<std::size_t, std::size_t>> words;    // as a reader takes them apart
        std::vector<std::pair<std::size_t, std::size_t>> commands; // each whole, with its punctuation
    };

    Message Next()
    {
        mMessage = Message();
        mMessage.limit = Between(40, 120);
        const std::string name = Name();
        const std::string path = Path(name);
        const std::string other = Path(name);
        switch (Between(0, 4)) {
        case 0:
            Sentence(path + ", in your home folder, belongs to root: give it back with everything in it:");
            Command({"sudo", "chown", "-R", ShellWord(name) + ":", ShellWord(path) + ";"});
            Sentence("without sudo, ask the machine's administrator to give it back to you");
            break;
        case 1:
            Sentence("others may write to " + path + " (mode 0777): take their access away:");
            Command({"chmod", "go-w", ShellWord(path), ShellWord(other) + (Between(0, 1) ? "." : "")});
            break;
        case 2:
            Sentence("take their access away:");
            Command({"chmod", "0700", ShellWord(path)});
            break;
        case 3:
            Sentence("not this account's (" + name + ") own home folder: start the updater from a login shell of " +
                     name);
            Command({"(su", "-", name + ")"});
            break;
        default:
            Sentence("The firmware image (" + path + ") is missing: " + other + ". Choose another one");
            break;
        }
        return mMessage;
    }

private:
    std::size_t Between(std::size_t low, std::size_t high)
    {
        return std::uniform_int_distribution<std::size_t>(low, high)(mRandom);
    }

    // An account name of 1 to 32 characters, as the password database
    // allows them.
    std::string Name()
    {
        static constexpr std::string_view kFirst = "abcdefghijklmnopqrstuvwxyz";
        static constexpr std::string_view kRest = "abcdefghijklmnopqrstuvwxyz0123456789._-";
        std::string name(1, kFirst[Between(0, kFirst.size() - 1)]);
        for (std::size_t length = Between(1, 32); name.size() < length;)
            name += kRest[Between(0, kRest.size() - 1)];
        return name;
    }

    // A path in a home folder, some with blanks or an apostrophe that a
    // shell word quotes, most of a length near a line's.
    std::string Path(const std::string& name)
    {
        static const std::string kHomes[] = {"/h/", "/home/", "/srv/home/directory users/", "/home/Ann's homes/",
                                             "/srv/home/department-of-theoretical-physics/"};
        const std::string home = kHomes[Between(0, std::size(kHomes) - 1)];
        const std::size_t limit = mMessage.limit;
        const std::size_t length = Between(0, 3) != 0 ? Between(limit - 3, limit + 3) : Between(10, 2 * limit);
        return PathOfLength(home, name, length - (ShellWord(home) == home ? 0 : 2));
    }

    void Add(const std::string& piece)
    {
        if (!mMessage.text.empty())
            mMessage.text += ' ';
        mMessage.text += piece;
    }

    void Sentence(const std::string& sentence)
    {
        const std::size_t start = mMessage.text.empty() ? 0 : mMessage.text.size() + 1;
        Add(sentence);
        for (std::size_t at = start; at < mMessage.text.size();) {
            const std::size_t end = std::min(mMessage.text.find(' ', at), mMessage.text.size());
            mMessage.words.emplace_back(at, end);
            at = end + 1;
        }
    }

    void Command(const std::vector<std::string>& words)
    {
        const std::size_t start = mMessage.text.empty() ? 0 : mMessage.text.size() + 1;
        for (const std::string& word : words) {
            Add(word);
            mMessage.words.emplace_back(mMessage.text.size() - word.size(), mMessage.text.size());
        }
        mMessage.commands.emplace_back(start, mMessage.text.size());
    }

    std::mt19937 mRandom;
    Message mMessage;
};

// What is wrong with the lines of a generated message; empty when nothing.
std::string FaultOfLines(const GeneratedAdvice::Message& m, const std::vector<std::string>& lines)
{
    const auto places = PlacesOfLines(m.text, lines);
    if (places.empty())
        return "the lines do not give the text back";
    const auto within = [&](std::pair<std::size_t, std::size_t> span) {
        return std::any_of(places.begin(), places.end(), [&](const auto& place) {
            return place.first <= span.first && span.second <= place.second;
        });
    };
    const auto bare = [&](std::pair<std::size_t, std::size_t> span) {
        return BareLength(std::string_view(m.text).substr(span.first, span.second - span.first));
    };
    for (const auto& word : m.words) {
        if (bare(word) <= m.limit && !within(word))
            return "broken though it fits: " + m.text.substr(word.first, word.second - word.first);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& place = places[i];
        // Past the limit by the punctuation alone: a word, a command, or
        // the end of a word longer than a line.
        if (lines[i].size() > m.limit) {
            const auto inWord = [&](const auto& word) {
                return word.first <= place.first && place.second <= word.second;
            };
            const auto isCommand = [&](const auto& command) { return command == place; };
            if (bare(place) > m.limit || (std::none_of(m.words.begin(), m.words.end(), inWord) &&
                                          std::none_of(m.commands.begin(), m.commands.end(), isCommand)))
                return "wider than the limit: " + lines[i];
        }
        if (place.second < m.text.size() && m.text[place.second] != ' ' && m.text[place.second - 1] != '/')
            return "broken elsewhere than after a '/': " + lines[i];
    }
    return {};
}

TEST(MessageBox, GeneratedAdviceKeepsEveryWordThatFitsWholeAndLosesNothing)
{
    constexpr int kMessages = 50000;
    GeneratedAdvice advice(85);
    int faults = 0;
    for (int i = 0; i < kMessages; ++i) {
        const GeneratedAdvice::Message m = advice.Next();
        const std::string fault = FaultOfLines(m, MessageBox::WrapLines(m.text, m.limit));
        if (!fault.empty() && ++faults <= 5)
            ADD_FAILURE() << fault << "\n  in lines of " << m.limit << ": " << m.text;
    }
    EXPECT_EQ(faults, 0) << "of " << kMessages << " messages";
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
