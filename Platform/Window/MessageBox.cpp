#include "Platform/Window/MessageBox.h"

#include "Platform/Graphics/SystemFont.h"
#include "Platform/System/ForkedCopyScope.h"
#include "Platform/System/WaitedChildren.h"
#include "Platform/Window/EventLoop.h"
#include "Platform/Window/ForeignWindows.h"
#include "Platform/Window/MessageBoxPlacement.h"
#include "Platform/Window/NativeWindow.h"

#include <SDL.h>
#include <X11/keysym.h>
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace Platform {

namespace {

// One character as the reader sees it (a grapheme cluster): a base with
// the marks, joiners and modifiers drawn with it, or a flag's two regional
// indicators. A line is broken only between two of them.
struct Cluster {
    std::size_t start = 0;   // its first byte
    std::size_t columns = 0; // a wide character counts two
    bool blank = false;      // a lone space or tab
    bool breakAfter = false; // '/' or '|': a path or a list of names
};

// Joins the character before it: marks, the zero-width (non-)joiner,
// emoji modifiers and tags, and Hangul's conjoining vowels and finals.
bool Extends(gunichar c)
{
    switch (g_unichar_type(c)) {
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
        return true;
    default:
        break;
    }
    return c == 0x200C || c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) ||
           (c >= 0x1160 && c <= 0x11FF) || (c >= 0xD7B0 && c <= 0xD7FF);
}

bool IsRegionalIndicator(gunichar c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

std::size_t Columns(gunichar c)
{
    if (g_unichar_iswide(c))
        return 2;
    return g_unichar_iszerowidth(c) ? 0 : 1;
}

// The clusters of a line; a byte that is not UTF-8 is one of its own, one
// column wide.
std::vector<Cluster> SplitClusters(std::string_view line)
{
    std::vector<Cluster> clusters;
    bool afterJoiner = false;
    // Regional indicators so far in the last cluster: a second one makes a
    // flag, a third starts the next.
    int indicators = 0;
    for (std::size_t at = 0; at < line.size();) {
        const gunichar c = g_utf8_get_char_validated(line.data() + at, static_cast<gssize>(line.size() - at));
        const bool valid = c < 0x110000;
        const std::size_t length = valid ? static_cast<std::size_t>(g_unichar_to_utf8(c, nullptr)) : 1;
        const bool pairs = valid && IsRegionalIndicator(c) && indicators == 1;
        if (!clusters.empty() && valid && (afterJoiner || pairs || Extends(c))) {
            Cluster& last = clusters.back();
            last.columns += Columns(c);
            last.blank = false;
            indicators = pairs ? 2 : indicators;
        } else {
            Cluster cluster;
            cluster.start = at;
            cluster.columns = valid ? Columns(c) : 1;
            cluster.blank = line[at] == ' ' || line[at] == '\t';
            cluster.breakAfter = line[at] == '/' || line[at] == '|';
            clusters.push_back(cluster);
            indicators = valid && IsRegionalIndicator(c) ? 1 : 0;
        }
        afterJoiner = valid && c == 0x200D;
        at += length;
    }
    return clusters;
}

// How the blanks of a piece are read: a sentence's words are taken between
// blanks alone (an apostrophe there, "the machine's", opens no quote); a
// command's are shell words, whose blanks inside single quotes or after a
// backslash belong to the word.
enum class Words {
    kText,
    kShell,
};

// Takes the blanks that a shell word holds for part of it.
void KeepBlanksInsideShellWords(std::string_view line, std::vector<Cluster>& clusters)
{
    bool quoted = false;
    bool escaped = false;
    for (Cluster& cluster : clusters) {
        const char c = line[cluster.start];
        if (quoted || escaped)
            cluster.blank = false;
        if (escaped)
            escaped = false;
        else if (quoted)
            quoted = c != '\'';
        else if (c == '\'')
            quoted = true;
        else if (c == '\\')
            escaped = true;
    }
}

// A mark that stands after a blank as a word of its own ("save ?") is read
// with the word before it: on a line of its own it would read as a stray.
// The blanks before it hold the two together.
void KeepLoneMarksWithTheirWord(std::string_view line, std::vector<Cluster>& clusters)
{
    constexpr std::string_view kLoneMarks = "?!:;";
    const std::size_t count = clusters.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (clusters[i].blank || kLoneMarks.find(line[clusters[i].start]) == std::string_view::npos)
            continue;
        if (i == 0 || !clusters[i - 1].blank)
            continue;
        std::size_t end = i;
        while (end < count && !clusters[end].blank && kLoneMarks.find(line[clusters[end].start]) != std::string_view::npos)
            ++end;
        if (end < count && !clusters[end].blank)
            continue;
        std::size_t blank = i;
        while (blank > 0 && clusters[blank - 1].blank)
            --blank;
        if (blank == 0)
            continue;
        for (std::size_t b = blank; b < i; ++b)
            clusters[b].blank = false;
    }
}

// The punctuation a word carries with it: a '(' before it and what ends a
// clause or a command after it. A word is read with them, so they stay on
// its line; at most one before and two after count, so that a line passes
// its limit by three columns at most.
constexpr std::string_view kJoinedAfter = ";,.)";
constexpr std::size_t kMostJoinedAfter = 2;

// The columns of the word of clusters [start, end) without the punctuation
// joined to it.
std::size_t BareColumns(std::string_view line, const std::vector<Cluster>& clusters,
                        const std::vector<std::size_t>& column, std::size_t start, std::size_t end)
{
    const auto mark = [&](std::size_t cluster, std::string_view marks) {
        const std::size_t next = cluster + 1 < clusters.size() ? clusters[cluster + 1].start : line.size();
        return next == clusters[cluster].start + 1 &&
               marks.find(line[clusters[cluster].start]) != std::string_view::npos;
    };
    std::size_t columns = column[end] - column[start];
    for (std::size_t joined = 0; joined < kMostJoinedAfter && end > start && mark(end - 1, kJoinedAfter); ++joined) {
        columns -= clusters[end - 1].columns;
        --end;
    }
    if (end > start && mark(start, "("))
        columns -= clusters[start].columns;
    return columns;
}

// Breaks one piece of a line (no line breaks in it) into lines of at most
// limit columns, but for the punctuation joined to a word that has a line
// of its own.
void WrapPiece(std::string_view line, std::size_t limit, std::vector<std::string>& lines, Words words = Words::kText)
{
    std::vector<Cluster> clusters = SplitClusters(line);
    if (words == Words::kShell)
        KeepBlanksInsideShellWords(line, clusters);
    else
        KeepLoneMarksWithTheirWord(line, clusters);
    const std::size_t count = clusters.size();
    // The columns before each cluster, and the whole line's.
    std::vector<std::size_t> column(count + 1, 0);
    for (std::size_t i = 0; i < count; ++i)
        column[i + 1] = column[i] + clusters[i].columns;
    const auto startOf = [&](std::size_t cluster) { return cluster < count ? clusters[cluster].start : line.size(); };
    std::size_t first = 0;
    const std::size_t before = lines.size();
    while (column[count] - column[first] > limit) {
        // The line ends before its last blank within the limit that has
        // something ahead of it on the line: a word that fits on a line is
        // never broken, since a reader takes a break inside a path or a
        // command for a blank. Only a word longer than a line is broken
        // inside, after its last '/' or '|' within the limit.
        std::size_t end = first;
        std::size_t next = first;
        std::size_t afterSeparator = first;
        bool seenText = false;
        for (std::size_t i = first; i < count && column[i] - column[first] <= limit; ++i) {
            if (clusters[i].blank && seenText) {
                end = i;
                next = i;
            } else if (clusters[i].breakAfter && column[i + 1] - column[first] <= limit) {
                afterSeparator = i + 1;
            }
            seenText = seenText || !clusters[i].blank;
        }
        // A word that fits on a line but for its punctuation stands whole
        // on one, with the punctuation past the limit: broken after a '/',
        // a path would be read with a blank there.
        if (end == first) {
            std::size_t wordStart = first;
            while (wordStart < count && clusters[wordStart].blank)
                ++wordStart;
            std::size_t wordEnd = wordStart;
            while (wordEnd < count && !clusters[wordEnd].blank)
                ++wordEnd;
            if (BareColumns(line, clusters, column, wordStart, wordEnd) <= limit) {
                end = wordStart > first ? wordStart : wordEnd;
                next = end;
            }
        }
        if (end == first) {
            end = afterSeparator;
            next = afterSeparator;
        }
        // Else as much as fits, and at least one cluster.
        if (end == first) {
            end = first + 1;
            while (end < count && column[end + 1] - column[first] <= limit)
                ++end;
            next = end;
        }
        std::size_t last = end;
        while (last > first && clusters[last - 1].blank)
            --last;
        if (last > first)
            lines.emplace_back(line.substr(startOf(first), startOf(last) - startOf(first)));
        first = next;
        while (first < count && clusters[first].blank)
            ++first;
    }
    // Blanks left after the last break make no line of their own.
    if (first < count || lines.size() == before)
        lines.emplace_back(line.substr(startOf(first)));
}

// The commands that advice gives to type, by the words they begin with:
// each takes that many words after them, and "chmod go-w" every further
// one that is a path, as a shell word gives it ('/…' or '\'/…').
struct Command {
    std::string_view start;
    int words;
    bool morePaths;
};
constexpr Command kCommands[] = {
    {"sudo chown -R ", 2, false},
    {"chmod go-w ", 1, true},
    {"chmod 0700 ", 1, false},
    {"su - ", 1, false},
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The end of the shell word that begins at `at`: a blank ends it outside
// single quotes, and a backslash outside them takes the next byte with it.
std::size_t WordEnd(std::string_view line, std::size_t at)
{
    bool quoted = false;
    for (; at < line.size(); ++at) {
        const char c = line[at];
        if (quoted) {
            quoted = c != '\'';
        } else if (IsBlank(c)) {
            break;
        } else if (c == '\'') {
            quoted = true;
        } else if (c == '\\' && at + 1 < line.size()) {
            ++at;
        }
    }
    return at;
}

std::size_t SkipBlanks(std::string_view line, std::size_t at)
{
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    return at;
}

// Where the command that begins a word at `at` ends (the end of its last
// word, with what punctuation is joined to it); 0 when no command begins
// there. A '(' joined to its first word goes with it.
std::size_t CommandEnd(std::string_view line, std::size_t at)
{
    const std::size_t start = at < line.size() && line[at] == '(' ? at + 1 : at;
    for (const Command& command : kCommands) {
        if (line.substr(start, command.start.size()) != command.start)
            continue;
        std::size_t end = start + command.start.size();
        int words = 0;
        for (std::size_t next = SkipBlanks(line, end); next < line.size(); next = SkipBlanks(line, end)) {
            const bool path = line[next] == '/' || line.compare(next, 2, "'/") == 0;
            if (words >= command.words && !(command.morePaths && path))
                break;
            end = WordEnd(line, next);
            ++words;
        }
        if (words >= command.words)
            return end;
    }
    return 0;
}

// The command of a piece that CommandEnd gives, without the '(' before it
// and the ';', ')', ',' or '.' that end its last word (two at most, as for
// any word). A path as advice quotes it ends in neither of the first two;
// one that ends in the others is measured a character short, which a line
// has room for.
std::string_view WithoutJoinedPunctuation(std::string_view piece)
{
    if (!piece.empty() && piece.front() == '(')
        piece.remove_prefix(1);
    for (std::size_t joined = 0; joined < kMostJoinedAfter && !piece.empty() &&
                                 kJoinedAfter.find(piece.back()) != std::string_view::npos;
         ++joined)
        piece.remove_suffix(1);
    return piece;
}

std::size_t ColumnsOf(std::string_view text)
{
    std::size_t columns = 0;
    for (const Cluster& cluster : SplitClusters(text))
        columns += cluster.columns;
    return columns;
}

// Breaks one line of text (no line breaks in it) into lines of at most
// limit columns. A command to type starts a line of its own, and what
// follows it starts the next: a command that fits on a line is read whole
// there, not taken in halves, nor its last word for the sentence's. The
// punctuation joined to it stays on its line, past the limit if need be,
// as a word's does: on a line of its own it would read as the start of the
// next sentence, and a line of the limit has room for the three columns
// more at most wherever it is shown. A longer command is broken at blanks
// outside its quotes, where a shell would take the words apart too.
void WrapLine(std::string_view line, std::size_t limit, std::vector<std::string>& lines)
{
    std::size_t pieceStart = 0;
    const auto addPiece = [&](std::size_t from, std::size_t to) {
        while (to > from && IsBlank(line[to - 1]))
            --to;
        if (to > from)
            WrapPiece(line.substr(from, to - from), limit, lines);
    };
    const auto addCommand = [&](std::size_t from, std::size_t to) {
        const std::string_view command = line.substr(from, to - from);
        if (ColumnsOf(WithoutJoinedPunctuation(command)) <= limit)
            lines.emplace_back(command);
        else
            WrapPiece(command, limit, lines, Words::kShell);
    };
    // The sentences' words are taken between blanks alone: an apostrophe
    // there ("the machine's") opens no quote.
    bool split = false;
    for (std::size_t at = SkipBlanks(line, 0); at < line.size();) {
        if (const std::size_t end = CommandEnd(line, at); end != 0) {
            addPiece(pieceStart, at);
            addCommand(at, end);
            pieceStart = SkipBlanks(line, end);
            at = pieceStart;
            split = true;
            continue;
        }
        while (at < line.size() && !IsBlank(line[at]))
            ++at;
        at = SkipBlanks(line, at);
    }
    if (!split) {
        WrapPiece(line, limit, lines);
        return;
    }
    addPiece(pieceStart, line.size());
}

// The windows' close requests that came while a box was up.
void DropCloseRequests()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    SDL_PumpEvents();
    SDL_FilterEvents(
        [](void*, SDL_Event* event) -> int {
            return event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_CLOSE ? 0 : 1;
        },
        nullptr);
}

// SDL's box answers its Return button (Return, keypad Enter) and its
// Escape button at a key's release after its press, and the server repeats
// a held key as such pairs: a key already down when the box comes, which
// went down in the window whose action shows the box or in another, would
// answer it by its repeats though it was never pressed there. The box
// leaves such a key without its button, so that it takes a click then.
void LeaveOffHeldKeys(std::vector<SDL_MessageBoxButtonData>& buttons)
{
    const std::set<unsigned long> down = ForeignWindows::KeysDown();
    Uint32 held = 0;
    if (down.count(XK_Return) != 0 || down.count(XK_KP_Enter) != 0)
        held |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (down.count(XK_Escape) != 0)
        held |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    for (SDL_MessageBoxButtonData& button : buttons)
        button.flags &= ~held;
}

// The caption and the whole text, unbroken, on a line of standard error.
void TellStandardError(std::string_view text, std::string_view caption)
{
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        if (&line != &lines.front())
            text += '\n';
        text += line;
    }
    return text;
}

} // namespace

MessageBox::Layout MessageBox::GetLayout(std::uint32_t style)
{
    Layout layout;
    switch (style & 0xF) {
    case kOkCancel:
        layout.buttons = {{kIdOk, "OK"}, {kIdCancel, "Cancel"}};
        layout.escapeResult = kIdCancel;
        break;
    case kAbortRetryIgnore:
        layout.buttons = {{kIdAbort, "Abort"}, {kIdRetry, "Retry"}, {kIdIgnore, "Ignore"}};
        layout.escapeResult = kIdAbort;
        break;
    case kYesNoCancel:
        layout.buttons = {{kIdYes, "Yes"}, {kIdNo, "No"}, {kIdCancel, "Cancel"}};
        layout.escapeResult = kIdCancel;
        break;
    case kYesNo:
        layout.buttons = {{kIdYes, "Yes"}, {kIdNo, "No"}};
        layout.escapeResult = kIdNo;
        break;
    case kRetryCancel:
        layout.buttons = {{kIdRetry, "Retry"}, {kIdCancel, "Cancel"}};
        layout.escapeResult = kIdCancel;
        break;
    case kCancelTryContinue:
        layout.buttons = {{kIdCancel, "Cancel"}, {kIdTryAgain, "Try Again"}, {kIdContinue, "Continue"}};
        layout.escapeResult = kIdCancel;
        break;
    default:
        layout.buttons = {{kIdOk, "OK"}};
        layout.escapeResult = kIdOk;
        break;
    }
    const size_t wanted = (style >> 8) & 0xF;
    layout.defaultButton = wanted < layout.buttons.size() ? wanted : 0;
    return layout;
}

std::vector<std::string> MessageBox::WrapLines(std::string_view text, std::size_t limit)
{
    std::vector<std::string> lines;
    if (limit == 0)
        limit = 1;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("\r\n", start);
        WrapLine(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start), limit,
                 lines);
        if (end == std::string_view::npos)
            break;
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

bool MessageBox::HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

int MessageBox::Show(std::string_view text, std::string_view caption, std::uint32_t style, const NativeWindow* owner,
                     Tell tell)
{
    const Layout layout = GetLayout(style);
    if (tell == Tell::kAlways)
        TellStandardError(text, caption);
    // Once the program stops, no box waits for an answer: one that was
    // shown is ended (its copy of the process is one of the WaitedChildren)
    // and counts as closed, as does one that was to come.
    if (HasDisplay() && WaitedChildren::IsEnding())
        return layout.escapeResult;
    // SDL's X11 box sets the locale, which the font family's lookup reads:
    // it waits for the lookup, but not for one that fontconfig holds.
    if (HasDisplay() && FinishSystemSansFamilyLookup()) {
        std::vector<SDL_MessageBoxButtonData> buttons;
        for (size_t i = 0; i < layout.buttons.size(); ++i) {
            Uint32 flags = 0;
            if (i == layout.defaultButton)
                flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            if (layout.buttons[i].result == layout.escapeResult)
                flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            buttons.push_back({flags, layout.buttons[i].result, layout.buttons[i].text});
        }
        Uint32 flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
        switch (style & 0xF0) {
        case kIconError:
            flags |= SDL_MESSAGEBOX_ERROR;
            break;
        case kIconWarning:
            flags |= SDL_MESSAGEBOX_WARNING;
            break;
        case kIconQuestion:
        case kIconInformation:
            flags |= SDL_MESSAGEBOX_INFORMATION;
            break;
        default:
            break;
        }
        const std::string title(caption);
        const std::string message = JoinLines(WrapLines(text));
        std::vector<std::string_view> buttonTexts;
        for (const Button& button : layout.buttons)
            buttonTexts.emplace_back(button.text);
        SDL_Window* parent = MessageBoxPlacement::ParentFor(owner, message, buttonTexts);
        const SDL_MessageBoxData data{flags,          parent,         title.c_str(), message.c_str(),
                                      static_cast<int>(buttons.size()), buttons.data(), nullptr};
        int chosen = -1;
        // The GUI thread paints nothing while the box is up: a window that a
        // dialog closed just before uncovered shows its last frame first, not
        // the dialog's leftover picture.
        EventLoop::RepresentAll();
        // SDL shows the box in a forked copy of the process and waits for it.
        // Meanwhile the box comes back to the front with the focus when one
        // of the program's windows is clicked, and a close asked of them is
        // refused: it is dropped once the box has gone, so that it neither
        // asks again nor closes a window under the box.
        const int shown = [&] {
            std::vector<std::uintptr_t> own;
            for (const NativeWindow* window : NativeWindow::GetAll())
                own.push_back(window->GetHandle());
            // The keys are read as late as can be, just before the box.
            LeaveOffHeldKeys(buttons);
            const ForeignWindows::DialogKeeper keeper(title, std::move(own));
            const ForkedCopyScope copy;
            return SDL_ShowMessageBox(&data, &chosen);
        }();
        DropCloseRequests();
        if (shown == 0)
            return chosen < 0 ? layout.escapeResult : chosen;
        if (WaitedChildren::IsEnding())
            return layout.escapeResult;
    }
    if (tell == Tell::kWhenNotShown)
        TellStandardError(text, caption);
    return layout.buttons[layout.defaultButton].result;
}

} // namespace Platform
