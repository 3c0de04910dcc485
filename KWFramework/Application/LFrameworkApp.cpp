/*
 * Runs the application from construction to release: the constructor publishes gFrameworkApp and
 * makes the services, RunApplicationStartup registers the control classes and applies a skin, and
 * RunMainLoop keeps the message loop going, even after an exception, until it ends or an exit is
 * granted. OnIdle ties the parts together by delivering queued notifications, among them the exit
 * request that ReceiveNotification answers by setting mExiting. Passes that call into several
 * windows work on held copies of the window list, since work done for one window may remove
 * another. The first window in the list serves as the main one.
 */
#include "KWFramework/Application/LFrameworkApp.h"

#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Application/OSWindow.h"
#include "KWFramework/Application/ShellServices.h"
#include "KWFramework/SkinEditor/LAppEditDlg.h"
#include "KWFramework/Controls/LStatusBar.h"
#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/Renderer/LRenderer.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "Platform/System/Path.h"
#include "Platform/System/Process.h"
#include "KWFramework/Application/StandardControlClassTable.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/Notification/LNotificationCenterManager.h"
#include "KWFramework/ObjectBase/Throw.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

namespace KW {

LFrameworkApp* gFrameworkApp = nullptr;

namespace {

// The main notification queue has to exist by now, so it must be set up before an LFrameworkApp is
// constructed.
RCPtr<LNotificationReceiver> MainQueueReceiver()
{
    return RCPtr<LNotificationReceiver>(GetMainNotificationQueue()->GetPostingReceiver().Get());
}

std::string ProgramName()
{
    const std::string name = Platform::Path::FileName(Platform::Process::ExecutablePath());
    return name.empty() ? std::string("torvex-updater") : name;
}

// The root windows as they are now, each held, so that a pass over them
// survives windows that go away under it.
std::vector<RCPtr<LRootWindow>> HeldRootWindows()
{
    std::vector<RCPtr<LRootWindow>> held;
    for (LRootWindow* window : GetRootWindows())
        held.emplace_back(window);
    return held;
}

// Compares addresses without touching the window. Callers hold the window they ask about, so its
// address cannot have been taken over by a new one.
bool IsStillListed(const LRootWindow* window)
{
    const std::vector<LRootWindow*>& windows = GetRootWindows();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// The text is interned and the ids are compared, not the characters. A null notification matches
// nothing.
bool IdIs(const ConstRCPtr<LNotification>& notification, const char16_t* text)
{
    return notification && notification->GetId() == InternNotificationId(text);
}

} // namespace

LFrameworkApp::LFrameworkApp(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& frameworkStringTable,
                             const NarrowString& commandLine)
    : mControlFactoryRCPtr(factory), mCommandLine(commandLine), mFrameworkStringTableRCPtr(frameworkStringTable)
{
    // Published before the services are made, so code reached from the lines below can already
    // find the application, though the services themselves are still null until their own lines
    // have run.
    gFrameworkApp = this;
    mExiting = false;
    mGlobalHotKeyManagerRCPtr = new LGlobalHotKeyManager(MainQueueReceiver());
    mClipboardRCPtr = LClipboard::Create();
    // Without a factory the string table stays null; RunApplicationStartup then fails before it
    // would use the table.
    if (mControlFactoryRCPtr)
        mStringTableRCPtr = mControlFactoryRCPtr->GetCurrentStringTable();
}

LFrameworkApp::~LFrameworkApp()
{
    // Leaving the distributors comes first, so that none of them delivers to an application whose
    // members are being released below.
    UnregisterFromAllDistributors();
    LNotificationCenterManager::ReleaseInstance();
    LNotification::SetPoolingEnabled(false);
    // Cleared only when it still points here, so another application that has taken over the
    // global keeps it.
    if (gFrameworkApp == this)
        gFrameworkApp = nullptr;
    // Released by hand to fix the order: the default font and the services go before the string
    // tables, and the control factory goes last. After Shutdown some of these are already null,
    // and assigning null again changes nothing.
    mBuiltInControlClassNames = StringArray();
    mDefaultFontRCPtr = nullptr;
    mClipboardRCPtr = nullptr;
    mGlobalHotKeyManagerRCPtr = nullptr;
    mStringTableRCPtr = nullptr;
    mFrameworkStringTableRCPtr = nullptr;
    mControlFactoryRCPtr = nullptr;
}

void LFrameworkApp::ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    if (IdIs(notification, u"NID_OPEN_APP_EDITOR_REQ")) {
        LAppEditDlg::Open();
        return;
    }
    if (!IdIs(notification, u"NID_APP_EXIT_REQ"))
        return;
    // The application is asked first: an editor that closed would be lost
    // for an exit refused afterwards (an update running). Either refusal
    // drops the request and closes nothing.
    if (!CanExit())
        return;
    if (const RCPtr<LAppEditDlg> editor = GetOpenAppEditor())
        if (!editor->RequestClose())
            return;
    // Set before any window is asked to close, so code that runs during the closing already sees
    // the exit under way. It also keeps OnIdle from posting a further exit request.
    mExiting = true;
    // Every secondary window is asked to close, last first. The list is
    // copied and held: closing one may remove others.
    const std::vector<RCPtr<LRootWindow>> windows = HeldRootWindows();
    // Stopping at 1 leaves index 0, the main window, alone. With three windows, i = 3 closes index
    // 2 and i = 2 closes index 1; with one window or none the loop does not run.
    for (std::size_t i = windows.size(); i > 1; --i)
        if (IsStillListed(windows[i - 1].Get()))
            windows[i - 1]->RequestClose();
}

KWRESULT LFrameworkApp::RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id)
{
    return LNotificationClient::RemoveRegistration(distributor, id);
}

std::int32_t LFrameworkApp::OnBeforeStartup(const WideString&)
{
    return 0;
}

std::int32_t LFrameworkApp::OnAfterStartup(const WideString&)
{
    return 0;
}

std::int32_t LFrameworkApp::OnCommandLineFromSecondInstance(const WideString&)
{
    return 0;
}

std::int32_t LFrameworkApp::GetCurrentSkinIndex()
{
    // The index is -1 without a factory, and it is returned unchanged when no settings can be
    // loaded, so callers must accept a negative result.
    const std::int32_t current = mControlFactoryRCPtr ? mControlFactoryRCPtr->GetCurrentSkinIndex() : -1;
    const std::int32_t handle = LoadSettings(1);
    if (handle == 0)
        return current;
    // A negative index becomes 0 before it is handed over as the fallback. The value read back is
    // not checked against the number of skins; at start-up ChooseStartupSkin does that.
    std::int32_t stored = current < 0 ? 0 : current;
    GetSettings()->GetInt(handle, u"CurrentSkinIndex", stored, stored);
    return stored;
}

KWRESULT LFrameworkApp::SetSkin(std::int32_t skinIndex)
{
    // The system font is fetched first, so GetSkinFont is handed variables that already hold a
    // usable family, size and style.
    WideString family;
    float points = 0;
    std::int32_t style = 0;
    const KWRESULT font = GetSystemFont(family, points, style);
    if (Failed(font))
        KW_THROW_FAILED_RESULT(font, "KW::LFrameworkApp::SetSkin");
    if (mControlFactoryRCPtr) {
        // GetSkinFont takes no index, so the current skin has to be switched before its font is
        // asked for.
        mControlFactoryRCPtr->SetCurrentSkinIndex(skinIndex);
        mControlFactoryRCPtr->GetSkinFont(family, points, style);
    }
    // Made before the windows are re-skinned, so the new default font is in place while the
    // descriptors are applied.
    mDefaultFontRCPtr = LFont::GetFont(family, points, style);
    // Each window is re-skinned under a busy scope, whose idle pass may end
    // a modal window: the pass holds the windows it started with and skips
    // those that have gone.
    const std::vector<RCPtr<LRootWindow>> windows = HeldRootWindows();
    for (const RCPtr<LRootWindow>& window : windows) {
        if (!IsStillListed(window.Get()))
            continue;
        BusyScope busy(u"Loading Skin...");
        // Checked a second time because the busy scope made just above may itself have run the
        // idle pass that ended this window.
        if (!IsStillListed(window.Get()))
            continue;
        IWindowOSServices* services = window->GetServices();
        // Remembered once, so that setting the focus aside and restoring it stay paired even if
        // the window gains or loses activation while the skin is applied.
        const bool wasActive = services != nullptr && services->IsActive();
        if (wasActive)
            window->SetFocusAside();
        if (const RCPtr<LControl> root = window->GetRootControl(); root && mControlFactoryRCPtr)
            mControlFactoryRCPtr->ApplySkinDescriptor(root);
        window->SyncWindowRect();
        if (wasActive)
            window->RestoreFocus();
    }
    // Written last, so an exception on the way leaves the earlier choice in the settings.
    // GetCurrentSkinIndex reads this same entry at the next start.
    if (const std::int32_t handle = LoadSettings(1); handle != 0)
        GetSettings()->SetInt(handle, u"CurrentSkinIndex", skinIndex);
    return S_OK;
}

RCPtr<LStatusBar> LFrameworkApp::GetStatusBar()
{
    const std::vector<LRootWindow*>& windows = GetRootWindows();
    if (windows.empty())
        return nullptr;
    const RCPtr<LControl>& root = windows.front()->GetRootControl();
    if (!root)
        return nullptr;
    // The cast gives null when the child is missing or is of another class, so callers need to
    // test for null and nothing else.
    const RCPtr<LControl>& bar = root->GetChild(WideString(u"statusBar"));
    return RCPtr<LStatusBar>(dynamic_cast<LStatusBar*>(bar.Get()));
}

RCPtr<LMeasurementRenderer> LFrameworkApp::GetMeasurementRenderer()
{
    const std::vector<LRootWindow*>& windows = GetRootWindows();
    if (windows.empty() || !windows.front()->GetRenderer())
        return nullptr;
    return RCPtr<LMeasurementRenderer>(windows.front()->GetRenderer().Get());
}

void LFrameworkApp::CreateRootWindow(RCPtr<LRootWindow>& rootWindow, const RCPtr<LControlDescriptor>& descriptor,
                                     std::uint32_t)
{
    rootWindow = nullptr;
    if (!descriptor)
        KW_THROW_NULL_POINTER("Control descriptor is null", "KW::LFrameworkApp::CreateRootWindow");
}

void LFrameworkApp::CreateRootWindowForControlInSkin(RCPtr<LRootWindow>& rootWindow, const WideString& controlName,
                                                     const LAppSkin* skin, std::uint32_t frameFlags)
{
    // Without a factory the descriptor is null, which CreateRootWindow answers with its
    // null-pointer exception.
    const RCPtr<LControlDescriptor> descriptor =
        mControlFactoryRCPtr ? mControlFactoryRCPtr->FindControlDescriptor(controlName, skin) : nullptr;
    CreateRootWindow(rootWindow, descriptor, frameFlags);
}

void LFrameworkApp::CreateRootWindowForControl(RCPtr<LRootWindow>& rootWindow, const WideString& controlName,
                                               std::uint32_t frameFlags)
{
    CreateRootWindowForControlInSkin(rootWindow, controlName, nullptr, frameFlags);
}

PointT<int> LFrameworkApp::GetCursorPos()
{
    // With an active window, the answer is that window's own mouse position turned into screen
    // coordinates; the application services are asked only when no window is active.
    if (const RCPtr<LRootWindow> active = GetActiveRootWindow()) {
        PointT<int> screen{0, 0};
        if (IWindowOSServices* services = active->GetServices())
            services->ClientToScreen(screen, active->GetMousePosition());
        return screen;
    }
    return GetApplicationServices().GetCursorPos();
}

std::int32_t LFrameworkApp::GetMouseButtonState()
{
    if (const RCPtr<LRootWindow> active = GetActiveRootWindow())
        return active->GetMouseButtonState();
    std::int32_t buttons = 0;
    // Each pair is a key to query and the bit it sets. The bits do not follow the key order: key
    // 0x02 sets 4 and key 0x04 sets 2, so 0x01 and 0x02 held together give 5. A key whose state
    // cannot be read counts as up.
    const std::pair<std::int32_t, std::int32_t> keys[] = {{0x01, 1}, {0x04, 2}, {0x02, 4}};
    for (const auto& [virtualKey, bit] : keys) {
        bool down = false;
        bool toggled = false;
        if (Succeeded(GetKeyState(virtualKey, down, toggled)) && down)
            buttons |= bit;
    }
    return buttons;
}

bool LFrameworkApp::OnIdle(bool firstPass)
{
    // Queued notifications go first, so the windows do their idle work with those changes already
    // made. The result is true when either the queue or a window asks for another pass.
    bool more = LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(firstPass);
    // A held copy: an idle pass may run nested (the busy indicator) and end
    // a modal window, which then leaves the list.
    const std::vector<RCPtr<LRootWindow>> windows = HeldRootWindows();
    // A window that wants more does not end the pass; the remaining ones still get their turn. The
    // list is tested before the call, since an earlier window's work may have removed this one.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (IsStillListed(it->Get()) && (*it)->ProcessIdle(firstPass))
            more = true;
    OSWindow::SyncForeignInvalidations();
    // RunMainLoop sets the flag when an exit after an error was not granted. It is cleared as the
    // request is posted, so later passes do not queue a second one. The request itself waits for a
    // later dispatch, as this pass has already done its own.
    if (mExitAfterLoopError && !mExiting && CanExit()) {
        mExitAfterLoopError = false;
        if (const RCPtr<LNotificationCenter>& queue = GetMainNotificationQueue())
            queue->PostNotification(LNotification::Create(u"NID_APP_EXIT_REQ"));
    }
    if (mSecondInstanceSource) {
        // Takes at most one command line in a pass; an empty optional means that none is waiting.
        if (const std::optional<std::string> text = mSecondInstanceSource()) {
            WideString commandLine;
            ConvertUtf8ToWide(commandLine, text->c_str(), static_cast<std::int32_t>(text->size()));
            OnCommandLineFromSecondInstance(commandLine);
        }
    }
    return more;
}

std::int32_t LFrameworkApp::ShowMessageBoxForLoggedError(const WideString& text, const WideString& caption,
                                                          std::uint32_t style)
{
    // The earlier value is kept and put back, instead of plain false, so that a box shown from
    // within another leaves the outer one's mark standing. The catch below does the same when the
    // box throws.
    const bool before = mShowingBoxOfLoggedError;
    mShowingBoxOfLoggedError = true;
    std::int32_t answer = 0;
    try {
        answer = ShowMessageBox(text, caption, style);
    } catch (...) {
        mShowingBoxOfLoggedError = before;
        throw;
    }
    mShowingBoxOfLoggedError = before;
    return answer;
}

bool LFrameworkApp::RunMainLoop()
{
    if (!GetRootWindows().empty()) {
        const RCPtr<LRootWindow> main(GetRootWindows().front());
        main->SyncWindowRect();
        if (IWindowOSServices* services = main->GetServices())
            services->RedrawWindow();
    }
    OnBeforeMainLoop();
    // Delivers what start-up has queued before the first message is waited for. It runs outside
    // the guard below, so an exception here passes to the caller.
    OnIdle(true);
    // Runs one step of the loop; false, with the reason, when it threw.
    const auto guarded = [](const auto& step, std::string& reason) {
        // The reason is written only on failure, so after a success it may still hold an older
        // text; read it only when the result is false.
        try {
            step();
            return true;
        } catch (const std::exception& error) {
            reason = error.what();
        } catch (...) {
            reason = "an unknown exception";
        }
        return false;
    };
    const auto logError = [](const std::string& reason) {
        std::fprintf(stderr, "%s: an error in the message loop: %s\n", ProgramName().c_str(), reason.c_str());
        std::fflush(stderr);
    };
    // Limits the box and the first exit request to one for the whole run. Later errors are logged,
    // and their exit request comes from OnIdle through mExitAfterLoopError.
    bool boxShown = false;
    for (;;) {
        std::string reason;
        // A normal return from the message loop is the ordinary way out; what follows in this
        // round is for a loop that threw.
        if (guarded([this] { RunMessageLoop(); }, reason))
            break;
        logError(reason);
        if (!boxShown) {
            boxShown = true;
            WideString text;
            WideString caption;
            if (mFrameworkStringTableRCPtr) {
                mFrameworkStringTableRCPtr->GetString(u"STARTUP_ERROR", text);
                mFrameworkStringTableRCPtr->GetString(u"STARTUP_ERROR_CAPTION", caption);
            }
            // Comes after the log entry, so the reason is already written while the box waits for
            // an answer. Without the string table both texts are empty.
            ShowMessageBoxForLoggedError(text, caption, 0x10);
            // The idle pass below delivers this request, so mExiting may already be set when
            // IsExiting is tested at the end of the same round.
            if (const RCPtr<LNotificationCenter>& queue = GetMainNotificationQueue())
                queue->PostNotification(LNotification::Create(u"NID_APP_EXIT_REQ"));
        }
        // Leaving the loop now would stop a running update mid-flash: the
        // loop goes on until the exit is granted, and asks for it again when
        // the update has ended. This pass may fail as the loop did; that
        // error is only logged.
        if (!guarded([this] { OnIdle(true); }, reason))
            logError(reason);
        if (IsExiting())
            break;
        mExitAfterLoopError = true;
    }
    // A last pass for notifications that were queued while the loop was ending.
    return OnIdle(true);
}

RCPtr<LRootWindow> LFrameworkApp::GetActiveRootWindow() const
{
    const std::vector<LRootWindow*>& windows = GetRootWindows();
    // Searched from the end of the list, so the window listed last wins if more than one reports
    // itself active. A window without services is skipped.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (IWindowOSServices* services = (*it)->GetServices(); services != nullptr && services->IsActive())
            return RCPtr<LRootWindow>(*it);
    return nullptr;
}

KWRESULT LFrameworkApp::SetStatusText(const WideString& text, bool immediate, StatusTextKind kind)
{
    if (GetRootWindows().empty())
        return E_FAIL;
    const RCPtr<LStatusBar> bar = GetStatusBar();
    if (!bar)
        return E_FAIL;
    // An own text is handed to the bar to keep, and what appears is whatever the bar's
    // GetStatusText returns afterwards. Other kinds go straight to display, set at once or posted.
    if (kind == StatusTextKind::Own) {
        bar->SetOwnStatusText(text);
        return RestoreStatusText(immediate);
    }
    return immediate ? bar->SetStatusText(text) : bar->PostStatusText(text);
}

KWRESULT LFrameworkApp::RestoreStatusText(bool immediate)
{
    if (GetRootWindows().empty())
        return E_FAIL;
    const RCPtr<LStatusBar> bar = GetStatusBar();
    if (!bar)
        return E_FAIL;
    const WideString text = bar->GetStatusText();
    return immediate ? bar->SetStatusText(text) : bar->PostStatusText(text);
}

std::int32_t LFrameworkApp::DiscardObject(RCPtr<LRefCountedObject>& object, std::int32_t, std::int32_t)
{
    object = nullptr;
    return 0;
}

// Prefers the stored skin, then the first one that holds the main control. The caller makes sure
// there is at least one skin, as the fallback's count - 1 would otherwise be -1. With three skins,
// none of them holding the control, a stored 5 gives 2 and a stored -1 gives 0.
std::int32_t LFrameworkApp::ChooseStartupSkin(std::int32_t stored)
{
    const std::int32_t count = mControlFactoryRCPtr->GetSkinCount();
    const RCPtr<LApplicationDescriptor> description = mControlFactoryRCPtr->GetApplicationDescriptor();
    const WideString mainControl = GetMainControlName();
    // Looks through the skin's own list of descriptors for the exact instance name; a missing skin
    // or an empty entry counts as no match.
    const auto holdsMainControl = [&](std::int32_t index) {
        const RCPtr<LAppSkin> skin = description->mAppSkins.GetAt(static_cast<std::uint32_t>(index));
        if (!skin)
            return false;
        const RCPtrArray<LControlDescriptor>& controls = skin->GetControlDescriptors();
        for (std::uint32_t i = 0; i < controls.GetCount(); ++i) {
            if (controls.GetAt(i) && controls.GetAt(i)->GetInstanceName() == mainControl)
                return true;
        }
        return false;
    };
    // The range is tested before the lambda runs, because the lambda casts the index to unsigned
    // and a negative one would turn into a huge position.
    if (stored >= 0 && stored < count && holdsMainControl(stored))
        return stored;
    for (std::int32_t index = 0; index < count; ++index) {
        if (holdsMainControl(index))
            return index;
    }
    // No skin holds it: the nearest skin, as the start-up that follows
    // reports the missing control.
    return stored < 0 ? 0 : std::min(stored, count - 1);
}

KWRESULT LFrameworkApp::RunApplicationStartup()
{
    // A standard exception from any step ends start-up here: its text is kept in mStartupFailure
    // and the caller sees E_FAIL. Exceptions of other types pass through.
    try {
        LNotification::SetPoolingEnabled(true);
        if (!mControlFactoryRCPtr)
            KW_THROW_NULL_POINTER("Control factory", "KW::LFrameworkApp::RunApplicationStartup");
        const std::span<const StandardControlRegistration> registrations = GetStandardControlRegistrations();
        const std::uint32_t editorStart = GetStandardEditorRegistrationStart();
        for (std::uint32_t i = 0; i < registrations.size(); ++i) {
            // The built-in class names are gathered once, when the index reaches the first editor
            // registration. Were that start at or beyond the end of the table, the list would stay
            // empty.
            if (i == editorStart) {
                for (const StandardControlClass controlClass : GetBuiltInControlClasses())
                    mBuiltInControlClassNames.Insert(mBuiltInControlClassNames.GetCount(),
                                                     WideString(GetStandardControlClassName(controlClass)));
            }
            const StandardControlRegistration& registration = registrations[i];
            const KWRESULT registered = mControlFactoryRCPtr->RegisterControlClass(
                registration.skinClassName, GetStandardControlCreator(registration.controlClass));
            if (Failed(registered))
                KW_THROW_FAILED_RESULT(registered, "KW::LFrameworkApp::RunApplicationStartup");
        }
        mGlobalHotKeyManagerRCPtr->GetHotKeyMap().AddFromStringTable(mStringTableRCPtr.Get(), u"GHK");
        // A returned E_FAIL does not stop start-up; the application then runs with a clipboard
        // that ignores edit requests.
        mClipboardRCPtr->Initialize();
        // With no skins SetSkin is not called, which also keeps ChooseStartupSkin's need for at
        // least one.
        if (mControlFactoryRCPtr->GetSkinCount() > 0)
            SetSkin(ChooseStartupSkin(GetCurrentSkinIndex()));
    } catch (const std::exception& error) {
        mStartupFailure = error.what();
        return E_FAIL;
    }
    return S_OK;
}

std::int32_t LFrameworkApp::Shutdown()
{
    // Drops the factory and the services while the application object lives on. Methods that test
    // the factory for null still work afterwards; GetCurrentSkinIndex, for one, starts from -1.
    mControlFactoryRCPtr = nullptr;
    mGlobalHotKeyManagerRCPtr = nullptr;
    mClipboardRCPtr = nullptr;
    return 0;
}

void CreateTaggableStringList(RCPtr<LRCPtrArray<LTaggableObject, 1, 0>>& list, const StringArray& texts)
{
    // The caller's list is replaced, not added to, and empty input gives an empty list instead of
    // null. The wrappers are added in the order of the texts.
    list = new LRCPtrArray<LTaggableObject, 1, 0>();
    for (std::uint32_t i = 0; i < texts.GetCount(); ++i)
        list->Add(CreateStringWrapper(texts.GetAt(i)));
}

} // namespace KW
