#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

// The desktop's open and save dialogs, run as a separate program: zenity,
// else kdialog, found on PATH and started from an argument vector. Its
// answer comes through a pipe (at most 64 KiB). While it runs, waiting is
// called about every 33 ms (the caller paints its windows and drops their
// input). A stop ends the program (Process::RunWithOutput): the dialog is
// then cancelled. A Return, keypad Enter or Escape held down when the
// dialog would appear never acts in it: the program is started once none
// of them is held, the caller's windows painted (waiting) meanwhile, and a
// stop then cancels the dialog. While it runs it holds every window of the program: the
// caller refuses their closes and brings the dialog to the front
// (IsRunning, RaiseRunning). GUI thread only.
class FileDialog {
public:
    enum class Kind { Open, Save };
    enum class Result { Chosen, Cancelled, NoProgram, Failed };

    struct Options {
        Kind kind = Kind::Open;
        bool multiple = false;
        std::string title;  // UTF-8; empty for the program's own
        std::string folder; // where the dialog starts; empty for the current one
        // Description and patterns ("*.txt;*.log", "*.*").
        std::vector<std::pair<std::string, std::string>> filters;
    };

    static constexpr std::size_t kMaxOutput = 64 * 1024;

    static Result Run(const Options& options, std::vector<std::string>& paths,
                      const std::function<void()>& waiting = {});

    // The argument vectors, for a given program ("zenity" or "kdialog").
    static std::vector<std::string> ZenityArguments(const Options& options);
    static std::vector<std::string> KdialogArguments(const Options& options);
    // "*.a;*.b" as "*.a *.b"; "*.*" as "*".
    static std::string PatternList(const std::string& patterns);
    // Which program is there: "zenity", "kdialog" or empty.
    static std::string FindProgram();

    // Whether a dialog runs: Run has been entered and has not returned.
    static bool IsRunning();
    // Brings the windows of the running dialog's program (and of the
    // programs it started), found by their _NET_WM_PID on the display that
    // DISPLAY names, to the front, the first one with the keyboard focus.
    // It is another program's window: a window manager may decline, and a
    // program that shows no window yet is left alone. False when no dialog
    // runs.
    static bool RaiseRunning();
};

} // namespace Platform
