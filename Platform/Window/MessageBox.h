#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

class NativeWindow;

// A modal message box with the styles and results of the system the
// program's texts were written for: the low four bits choose the buttons
// (0 OK, 1 OK Cancel, 2 Abort Retry Ignore, 3 Yes No Cancel, 4 Yes No,
// 5 Retry Cancel, 6 Cancel Try-again Continue), 0x10/0x20/0x30/0x40 the
// error, question, warning and information icons, 0x100/0x200/0x300 the
// second to fourth button as the default, which takes Return. The box is
// shown through SDL without starting SDL, and only when a display variable
// (DISPLAY or WAYLAND_DISPLAY) is set; otherwise, or when SDL fails, the
// default button's result is returned. Called on the GUI thread.
//
// Standard error gets the caption and the text, unbroken, as one
// "<caption>: <text>" (the text's own line breaks kept), once: with
// Tell::kAlways whether the box is shown or not, before it is, so that
// what a box says can be read where its font lacks a character; with
// Tell::kWhenNotShown only when no box can be shown, for a program that
// has written the box's words there itself.
//
// SDL's X11 box runs in a forked copy of the process, made within a
// ForkedCopyScope: it holds no lock or listener of this process and ends
// with it. Once the program stops (WaitedChildren::EndAll), a box shown is
// ended and none is shown any more: with a display, the escape result is
// returned, as for a box closed, and a box of Tell::kWhenNotShown says
// nothing.
//
// SDL's box is as wide as its longest line, which it breaks only at line
// feeds: the text it is given is broken first (WrapLines), so that a box
// fits the screen. The caption is left as it is.
class MessageBox {
public:
    enum Style : std::uint32_t {
        kOk = 0x0,
        kOkCancel = 0x1,
        kAbortRetryIgnore = 0x2,
        kYesNoCancel = 0x3,
        kYesNo = 0x4,
        kRetryCancel = 0x5,
        kCancelTryContinue = 0x6,
        kIconError = 0x10,
        kIconQuestion = 0x20,
        kIconWarning = 0x30,
        kIconInformation = 0x40,
    };
    enum Result : int {
        kIdOk = 1,
        kIdCancel = 2,
        kIdAbort = 3,
        kIdRetry = 4,
        kIdIgnore = 5,
        kIdYes = 6,
        kIdNo = 7,
        kIdTryAgain = 10,
        kIdContinue = 11,
    };

    // When standard error gets the caption and the text.
    enum class Tell {
        kWhenNotShown, // only when no box can be shown
        kAlways,       // once, whether the box is shown or not
    };

    struct Button {
        int result;
        const char* text;
    };
    struct Layout {
        std::vector<Button> buttons; // left to right
        size_t defaultButton = 0;    // takes Return
        int escapeResult = kIdOk;    // Escape and closing the box
    };

    // The buttons of a style; an unknown button kind shows OK.
    static Layout GetLayout(std::uint32_t style);
    // Whether a box can be shown at all.
    static bool HasDisplay();

    // The longest line of a shown box, in columns.
    static constexpr std::size_t kLineLimit = 72;
    // The lines of a UTF-8 text, none wider than the limit but for the
    // punctuation joined to a word or a command that fits: its own line
    // breaks (LF, CR LF, CR) stay; a longer line is broken at its last
    // blank within the limit (the blanks there go), so that a word (a run
    // without blanks: a path, a command's word) that fits on a line is
    // never broken. A word is measured without the punctuation joined to
    // it (a '(' before it, and up to two of ';', ',', '.' and ')' after
    // it): one that fits so stands whole on a line with that punctuation,
    // even where it passes the limit, by three columns at most. Only a
    // word longer than a line is broken inside, after its last '/' or '|'
    // within the limit (a path, or an editor's path of names), and one
    // without either at the limit. A command to type that advice gives
    // ("sudo chown -R NAME: PATH", "chmod go-w PATH…", "chmod 0700 PATH",
    // "su - NAME", with a '(' before it and what punctuation ends its last
    // word) starts a line of its own, and the text after it the next one:
    // one that fits on a line so measured is read whole there, with its
    // punctuation; a longer one is broken at blanks outside its quotes,
    // and a quoted word longer than a line as any such word is, its blanks
    // kept. A character of East Asian wide width takes two columns, a mark
    // none; a line is only broken between the characters a reader sees,
    // never before a combining mark nor inside a flag or a joined emoji
    // sequence. A byte that is not UTF-8 counts as one column.
    static std::vector<std::string> WrapLines(std::string_view text, std::size_t limit = kLineLimit);

    // UTF-8 texts; the result is one of Result. With an owner the box is
    // kept above that window and centred on it, unless it would cross an
    // edge of the screen there: then it has no owner and is centred on
    // the screen (MessageBoxPlacement). Return (or keypad Enter) and
    // Escape held down when the box shows went down elsewhere: the box
    // then takes neither for its default or escape button, nor their
    // repeats, only a click (and the other key).
    static int Show(std::string_view text, std::string_view caption, std::uint32_t style,
                    const NativeWindow* owner = nullptr, Tell tell = Tell::kWhenNotShown);
};

} // namespace Platform
