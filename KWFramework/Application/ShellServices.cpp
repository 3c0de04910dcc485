/*
 * Joins the framework's wide-string interface to the platform's process and file dialog calls,
 * which take UTF-8 text or raw path bytes. Both dialog methods fill an options record, run it
 * through one helper that reports a missing dialog program, and store the chosen path and its
 * folder only on success, so a failed call leaves the earlier values. The busy scope works on the
 * application object instead: it changes cursor and status text when built and puts them back when
 * destroyed.
 */
#include "KWFramework/Application/ShellServices.h"

#include "KWFramework/Application/AppCursors.h"
#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/Utilities/Storage/File.h"
#include "KWFramework/Utilities/Storage/FileNameText.h"
#include "Platform/System/Process.h"
#include "Platform/Window/EventLoop.h"
#include "Platform/Window/FileDialog.h"
#include "Platform/Window/InputCodes.h"

#include <string>
#include <utility>
#include <vector>

namespace KW {

namespace {

std::string ToUtf8(const WideString& text) { return Platform::Utf16ToUtf8(std::u16string_view(text.GetText())); }

WideString ToWide(const std::string& text)
{
    const std::u16string wide = Platform::Utf8ToUtf16(text);
    return WideString(wide.c_str());
}

// Paths are bytes, UTF-8 or not: carried whole both ways, so that a chosen
// name that is not UTF-8 still names its file.
WideString PathText(const std::string& bytes) { return FileNameText::FromBytes(bytes); }
std::string PathBytes(const WideString& text) { return FileNameText::ToNameBytes(text); }

// "Text|*.txt|All|*.*" as description and pattern pairs; a pattern missing
// at the end counts as none.
std::vector<std::pair<std::string, std::string>> ParseFilter(const WideString& filter)
{
    std::vector<std::string> parts;
    const std::string text = ToUtf8(filter);
    std::size_t start = 0;
    // The test includes the end position, so text ending in '|' still yields a last, empty part:
    // "Text|" gives "Text" and "", a pair with an empty pattern. Empty text gives one empty part
    // and so no pair.
    while (start <= text.size()) {
        std::size_t end = text.find('|', start);
        if (end == std::string::npos)
            end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    // Each description needs a part after it: "A|*.a|B" has three parts, gives one pair and drops
    // B. A pair with both halves empty is skipped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].empty() || !parts[i + 1].empty())
            pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

// Paints the windows and drops their input while a dialog program runs.
void WaitForDialog() { Platform::EventLoop::Pump(Platform::EventLoop::kTickMs, true); }

Platform::FileDialog::Result RunDialog(const Platform::FileDialog::Options& options, std::vector<std::string>& paths)
{
    const Platform::FileDialog::Result result = Platform::FileDialog::Run(options, paths, &WaitForDialog);
    // Only a missing program is announced here; other results go back without a message, and the
    // callers turn everything but Chosen into E_FAIL.
    if (result == Platform::FileDialog::Result::NoProgram && gFrameworkApp != nullptr)
        gFrameworkApp->ShowMessageBox(u"No file dialog can be shown: neither zenity nor kdialog is installed.",
                                      u"File Dialog", 0x10);
    return result;
}

} // namespace

KWRESULT OpenWithShell(const WideString& link)
{
    return Platform::Process::OpenWebLink(ToUtf8(link)) == 0 ? S_OK : E_FAIL;
}

BusyScope::BusyScope(const WideString& text)
{
    if (gFrameworkApp == nullptr)
        return;
    mRootWindowRCPtr = gFrameworkApp->GetActiveRootWindow();
    if (!mRootWindowRCPtr && !GetRootWindows().empty())
        mRootWindowRCPtr = RCPtr<LRootWindow>(GetRootWindows().front());
    // The counted reference keeps the window object until the destructor has put this cursor back.
    // Each scope saves its own, so an inner scope returns to the outer scope's cursor.
    if (mRootWindowRCPtr)
        mPreviousCursor = mRootWindowRCPtr->SetCursor(LoadAppCursor(u"UI_CURSOR_WAIT"));
    gFrameworkApp->SetStatusText(text, true);
    gFrameworkApp->OnIdle(true);
}

BusyScope::~BusyScope()
{
    if (mRootWindowRCPtr)
        mRootWindowRCPtr->SetCursor(mPreviousCursor);
    if (gFrameworkApp != nullptr)
        gFrameworkApp->RestoreStatusText(false);
    mRootWindowRCPtr = nullptr;
}

LFileDialog::LFileDialog(const WideString& initialFolder) : mInitialFolder(initialFolder) {}

bool LFileDialog::IsAnyShown() { return Platform::FileDialog::IsRunning(); }

bool LFileDialog::RaiseShown() { return Platform::FileDialog::RaiseRunning(); }

KWRESULT LFileDialog::ShowOpen(const WideString& filter, const WideString&, const WideString& title, bool multiple)
{
    Platform::FileDialog::Options options;
    options.kind = Platform::FileDialog::Kind::Open;
    options.multiple = multiple;
    options.title = ToUtf8(title);
    options.folder = PathBytes(mInitialFolder);
    options.filters = ParseFilter(filter);
    std::vector<std::string> paths;
    if (RunDialog(options, paths) != Platform::FileDialog::Result::Chosen)
        return E_FAIL;
    // The first path's folder stands for the whole choice. A single file takes the path below even
    // when several were allowed, and is then listed among the chosen paths too.
    if (multiple && paths.size() > 1) {
        mFilePath = File::ExtractDirectory(PathText(paths.front()));
        for (const std::string& path : paths)
            mChosenPaths.Insert(mChosenPaths.GetCount(), PathText(path));
        mInitialFolder = mFilePath;
        return S_OK;
    }
    mFilePath = PathText(paths.front());
    if (multiple)
        mChosenPaths.Insert(mChosenPaths.GetCount(), mFilePath);
    mInitialFolder = File::ExtractDirectory(mFilePath);
    return S_OK;
}

KWRESULT LFileDialog::ShowSave(const WideString& filter, const WideString& defaultExtension, const WideString& title,
                               std::int32_t maximumNameLength)
{
    // Only 0 is refused, before a dialog opens; a negative maximum switches off the length test
    // below.
    if (maximumNameLength == 0)
        return E_INVALIDARG;
    Platform::FileDialog::Options options;
    options.kind = Platform::FileDialog::Kind::Save;
    options.title = ToUtf8(title);
    options.folder = PathBytes(mInitialFolder);
    options.filters = ParseFilter(filter);
    std::vector<std::string> paths;
    if (RunDialog(options, paths) != Platform::FileDialog::Result::Chosen)
        return E_FAIL;
    std::string chosen = paths.front();
    const std::string extension = ToUtf8(defaultExtension);
    const std::size_t slash = chosen.rfind('/');
    // The dot is looked for after the last slash, so one in a folder name does not count: with
    // "png", "/a.b/pic" becomes "/a.b/pic.png", while "/a/pic.v2" stays as it is.
    const std::string name = chosen.substr(slash == std::string::npos ? 0 : slash + 1);
    if (!extension.empty() && name.find('.') == std::string::npos)
        chosen += (extension.front() == '.' ? "" : ".") + extension;
    const WideString path = PathText(chosen);
    const WideString fileName = File::ExtractFileName(path);
    // The test comes after the default extension was added, so that extension is part of the
    // tested name. Too long a name returns before the members are set.
    if (maximumNameLength > 0 && static_cast<std::int32_t>(fileName.GetLength()) > maximumNameLength) {
        if (gFrameworkApp != nullptr) {
            const std::string message = "The file length is larger than the maximum limit of " +
                                        std::to_string(maximumNameLength) + " characters ";
            gFrameworkApp->ShowMessageBox(ToWide(message), u"File Save Error", 0x10);
        }
        return E_FAIL;
    }
    mFilePath = path;
    mInitialFolder = File::ExtractDirectory(path);
    return S_OK;
}

} // namespace KW
