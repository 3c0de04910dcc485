#pragma once

#include "KWFramework/ControlBase/IWindowOSServices.h"
#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "KWFramework/Utilities/Storage/StringT.h"

namespace KW {

class LRootWindow;

// Opens a web link with the desktop's browser. Only http and https
// addresses are opened: anything else (a path, "file:", "javascript:") is
// E_FAIL and nothing is started.
KWRESULT OpenWithShell(const WideString& link);

// While it lives, the wait cursor shows on the active window (else the
// first one) and the text stands in the status bar; one idle pass runs at
// once so that both are shown before the long work starts. Scopes nest.
// GUI thread only.
class BusyScope {
public:
    explicit BusyScope(const WideString& text);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    CursorHandle mPreviousCursor = 0;
    RCPtr<LRootWindow> mRootWindowRCPtr;
};

// The desktop's open and save dialogs with the framework's filter syntax
// ("Images|*.png;*.jpg|All|*.*") and a remembered folder: each choice moves
// the folder the next dialog starts in. While a dialog runs the windows are
// painted and take no input, and no idle pass runs: the dialog holds every
// window, and none of them closes until it has ended (IsAnyShown,
// RaiseShown). GUI thread only.
class LFileDialog : public virtual LRefCountedObject {
public:
    explicit LFileDialog(const WideString& initialFolder);

    // 0 when the user chose, E_FAIL otherwise (also when no dialog program
    // exists: a message box names the two it looks for).
    KWRESULT ShowOpen(const WideString& filter, const WideString& defaultExtension, const WideString& title,
                      bool multiple);
    // 0 for an acceptable name, E_INVALIDARG for a maximum of 0, E_FAIL
    // otherwise; a name longer than the maximum (without its folder) shows
    // "File Save Error". A name without an extension gets the default one.
    KWRESULT ShowSave(const WideString& filter, const WideString& defaultExtension, const WideString& title,
                      std::int32_t maximumNameLength);

    // The chosen file; the folder after a multiple choice of several files.
    WideString GetFilePath() const { return mFilePath; }
    // The full paths of multiple choices, earlier ones first.
    const StringArray& GetChosenPaths() const { return mChosenPaths; }
    const WideString& GetInitialFolder() const { return mInitialFolder; }

    // Whether a file dialog is up now.
    static bool IsAnyShown();
    // When a file dialog is up: it is brought to the front with the keyboard
    // focus as far as the desktop lets another program's window come, true.
    static bool RaiseShown();

private:
    WideString mFilePath;
    WideString mInitialFolder;
    StringArray mChosenPaths;
};

} // namespace KW
