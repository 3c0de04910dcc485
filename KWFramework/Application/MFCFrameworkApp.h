#pragma once

#include "KWFramework/Application/ApplicationFolder.h"
#include "KWFramework/Application/ProcessExitCode.h"
#include "KWFramework/Application/StartupValues.h"
#include "KWFramework/Application/Version.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/SkinStorage/JsonSkinStorageBackend.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/System/DebugLog.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"
#include "KWFramework/Utilities/Storage/CaseMapping.h"
#include "KWFramework/Utilities/Storage/File.h"
#include "KWFramework/Utilities/Storage/FileNameText.h"
#include "KWFramework/Utilities/Storage/StorageLog.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "Platform/Graphics/SystemFont.h"
#include "Platform/System/EmbeddedResources.h"
#include "Platform/System/InstanceChannel.h"
#include "Platform/System/InstanceLock.h"
#include "Platform/System/KeyValueStore.h"
#include "Platform/System/Path.h"
#include "Platform/System/Process.h"
#include "Platform/System/UserFolders.h"
#include "Platform/System/UserLanguage.h"
#include "Platform/Window/MessageBox.h"

#include <cstdint>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/Application/SplashWindow.h"
#include "Platform/Window/VideoSystem.h"

namespace KW {

// The process's outermost layer over the program's application class TApp:
// the entry, the single-instance check, the start-up error box, the
// application object's life and the idle hook. One exists per process; the
// program's main routine makes it and calls RunEntry on the main thread,
// which is the GUI thread. The exit code is 0 or the one the update
// processor chose; 7 when start-up failed, 8 when another instance runs.
template <class TApp>
class MFCFrameworkApp {
public:
    static constexpr std::int32_t kExitStartupFailed = 7;
    static constexpr std::int32_t kExitAnotherInstance = 8;

    // Makes the application object: control factory, framework string
    // table, command line, arguments. Tests give their own.
    using ApplicationMaker = std::function<RCPtr<TApp>(const RCPtr<LControlFactory>&, const RCPtr<LStringTable>&,
                                                       const WideString&, const StringArray&)>;

    explicit MFCFrameworkApp(ApplicationMaker maker = nullptr) : mMaker(std::move(maker))
    {
        if (!mMaker) {
            mMaker = [](const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& table,
                        const WideString& commandLine, const StringArray& arguments) {
                return RCPtr<TApp>(new TApp(factory, table, commandLine, arguments));
            };
        }
    }

    MFCFrameworkApp(const MFCFrameworkApp&) = delete;
    MFCFrameworkApp& operator=(const MFCFrameworkApp&) = delete;
    ~MFCFrameworkApp() { ReleaseFramework(); }

    // The entry: the program's arguments without its own name; the command
    // line text joins them. Returns the process exit code. Arguments are
    // bytes and are carried whole, UTF-8 or not (FileNameText).
    std::int32_t RunEntry(const std::vector<std::string>& arguments, const std::string& commandLineText)
    {
        mRawArguments = arguments;
        for (const std::string& argument : arguments)
            mArguments.Insert(mArguments.GetCount(), FileNameText::FromBytes(argument));
        mCommandLineText = commandLineText;
        mCommandLine = FileNameText::FromBytes(commandLineText);
        mStartupLocale = Platform::UserLanguageId();
        SetStartupLocale(mStartupLocale);
        mSplashImageName = u"Splash.png";
        if (InitApplication()) {
            if (InitInstance())
                Run();
            else
                ExitInstance();
        }
        ReleaseFramework();
        return GetProcessExitCode();
    }

    // The control factory, which becomes the skin model's current one, the
    // framework table, the window class name and the single-instance check.
    // False ends the process: another instance runs (exit 8) or start-up
    // failed (exit 7).
    bool InitApplication()
    {
        try {
            ShowSplash();
            mControlFactoryRCPtr = LControlFactory::Create(Version().GetProductName());
            SetCurrentControlFactory(mControlFactoryRCPtr);
            const KWRESULT loaded =
                mControlFactoryRCPtr->LoadApplicationDescriptor(mDescriptionLocation, mStartupLocale);
            if (Failed(loaded)) {
                const std::string reason = mControlFactoryRCPtr->GetJsonBackend().GetLastLoadError().ToString();
                ThrowFailedResult(FormatFailedResult(
                    loaded, " : " + KW_WHERE_STRING("KW::MFCFrameworkApp<class LApplication>::InitApplication") +
                                " : the application description could not be loaded" +
                                (reason.empty() ? std::string() : ": " + reason)));
            }
            mStringTableRCPtr = mControlFactoryRCPtr->GetBuiltInStringTable();
            const std::string className = WideString(GetWindowClassName()).ToNarrow().GetText();
            if (!CheckSingleInstance(className)) {
                CloseSplash();
                return false;
            }
        } catch (const std::exception& error) {
            CloseSplash();
            ReportStartupFailure(error.what());
            return false;
        } catch (...) {
            ReportStartupFailure("an unknown exception");
            return false;
        }
        return true;
    }

    // The "-DEBUG_CONSOLE" switch, and the profile store named after the
    // company (where the window keeps its placement); the desktop needs
    // nothing else set up.
    bool InitInstance()
    {
        DebugLog::GetInstance().ApplyDebugConsoleSwitch(mRawArguments);
        const Version version;
        const std::string company = version.GetCompanyName().ToNarrow().GetText();
        const std::string product = version.GetProductName().ToNarrow().GetText();
        // A configuration folder that another account has or may change is
        // neither read nor written: what it holds is not the user's word.
        const Platform::PrivatePath folder = Platform::UserFolders::AppConfigFolder(company, product);
        if (!folder.IsUsable()) {
            WriteError(ProgramName() +
                       ": the settings and the window's placement are neither read nor saved, and keep their "
                       "defaults: " +
                       folder.Describe() + "; " + Platform::UserFolders::ConfigRemedy(folder) + "\n");
            return true;
        }
        mProfileStore =
            std::make_unique<Platform::KeyValueStore>(Platform::KeyValueStore::ProfileFilePath(company, product));
        // Only what could not be read is told; the window's placement is
        // saved beside a file that could not be read, never over it.
        const Platform::KeyValueStore::LoadResult loaded = mProfileStore->Load();
        if (loaded != Platform::KeyValueStore::LoadResult::Missing) {
            // A file of another account's that cannot be read is given back
            // by a command that names it; but the window's placement, saved
            // as a run with a window ends, keeps it aside first, and that
            // line then gives the command for the kept copy, while the new
            // file is the user's. So it is told as the run ends, when it is
            // still there.
            const bool held = loaded == Platform::KeyValueStore::LoadResult::Unreadable &&
                              Platform::UserFolders::IsAnotherAccounts(mProfileStore->FilePath());
            for (const std::string& problem : mProfileStore->Problems()) {
                const std::string line = mProfileStore->FilePath() + ": " + problem;
                if (held)
                    mUntoldProfileLines.push_back(line);
                else
                    WriteStorageLog(line);
            }
        }
        return true;
    }

    // The profile store; null before InitInstance. Written back by the
    // window layer through Platform::KeyValueStore::Save.
    Platform::KeyValueStore* GetProfileStore() const { return mProfileStore.get(); }

    // Makes the application object, runs its start-up and, unless a stop
    // code or a failure ends it there, its main window; then shuts it down
    // and releases it. Any exception is a failed start-up.
    int Run()
    {
        RCPtr<TApp> application;
        try {
            application = mMaker(mControlFactoryRCPtr, mStringTableRCPtr, mCommandLine, mArguments);
            mApplicationRCPtr = application;
            if (mListener.IsListening()) {
                application->SetSecondInstanceSource([this] { return mListener.TakeCommandLine(); });
                application->SetSecondInstanceRaisedHandler([this] { mListener.ConfirmRaised(); });
            }
            application->OnBeforeStartup(mCommandLine);
            KWRESULT result = application->RunApplicationStartup();
            if (Failed(result) && !IsFrameworkQuitCode(result)) {
                // The framework's steps keep the reason they failed for.
                const std::string& reason = application->GetStartupFailure();
                if (reason.empty())
                    KW_THROW_FAILED_RESULT(result, "KW::MFCFrameworkApp<class LApplication>::Run");
                ThrowFailedResult(FormatFailedResult(
                    result, " : " + KW_WHERE_STRING("KW::MFCFrameworkApp<class LApplication>::Run") + " : " + reason));
            }
            if (Succeeded(result)) {
                // The window's first font needs the desktop's family: it is
                // looked up meanwhile, with the environment and the locale
                // the window needs set first, as the lookup reads both. A run
                // that quits, or has no display to open a window on, never
                // touches fontconfig.
                if (Platform::MessageBox::HasDisplay() &&
                    Platform::VideoSystem::PrepareProcess(WideString(GetWindowClassName()).ToNarrow().GetText())) {
                    if (DebugLog::GetInstance().IsRequested())
                        DebugLog::WriteLine("start-up: looking up the desktop's font family");
                    Platform::StartSystemSansFamilyLookup();
                }
                application->OnAfterStartup(mCommandLine);
                // The skin's images are decoded while video starts.
                LBitmap::DecodeEmbeddedImagesAhead();
                result = application->CreateMainWindow(application->GetRendererType());
                if (Failed(result) && !IsFrameworkQuitCode(result))
                    KW_THROW_FAILED_RESULT(result, "KW::MFCFrameworkApp<class LApplication>::Run");
            }
            if (Succeeded(result)) {
                if (GetRootWindows().empty())
                    KW_THROW_FAILED_RESULT(E_FAIL, "KW::MFCFrameworkApp<class LApplication>::Run");
                const RCPtr<LRootWindow> root(GetRootWindows().front());
                const KWRESULT installed = root->SetRootControlByName(application->GetMainControlName());
                if (Failed(installed))
                    KW_THROW_FAILED_RESULT(installed, "KW::MFCFrameworkApp<class LApplication>::Run");
                // From now on a second instance waits (a little) for the
                // window to come forward; before, and after the loop, it is
                // answered at once.
                mListener.SetRaiseExpected(true);
                application->ShowMainWindow();
                LBitmap::DropImagesDecodedAhead();
                CloseSplash();
                application->RunMainLoop();
            }
        } catch (const std::exception& error) {
            mListener.SetRaiseExpected(false);
            ReportStartupFailure(error.what());
        } catch (...) {
            mListener.SetRaiseExpected(false);
            ReportStartupFailure("an unknown exception");
        }
        mListener.SetRaiseExpected(false);
        if (application) {
            application->Shutdown();
            application->SetSecondInstanceSource(nullptr);
            application->SetSecondInstanceRaisedHandler(nullptr);
        }
        mApplicationRCPtr = nullptr;
        application = nullptr;
        CloseSplash();
        Platform::VideoSystem::Stop();
        TellUntoldProfileLines();
        return 1;
    }

    // The idle hook: an idle pass of the application while it runs and is
    // not exiting; at most three passes per idle period, the first marked.
    bool OnIdle(std::int32_t count)
    {
        if (!mApplicationRCPtr || mApplicationRCPtr->IsExiting())
            return false;
        return mApplicationRCPtr->OnIdle(count == 0) && count < 2;
    }

    int ExitInstance() { return 1; }

    // Clears the current factory, releases the factory and the framework
    // string table, and stops the single-instance listener.
    void ReleaseFramework()
    {
        if (mControlFactoryRCPtr && GetCurrentControlFactory() == mControlFactoryRCPtr)
            SetCurrentControlFactory(nullptr);
        mControlFactoryRCPtr = nullptr;
        mStringTableRCPtr = nullptr;
        mListener.Stop();
    }

    // The splash image: "Splash.png" in folder 1, which is the embedded
    // resources ("::"), so the "GDIPLUS" resource SPLASH_PNG; empty when
    // there is none. This program embeds none, so it shows no splash.
    WideString FindSplashImage() const
    {
        const WideString folder = GetFolder(1);
        const WideString image = mSplashImageName != nullptr ? WideString(mSplashImageName) : WideString();
        if (!folder.GetView().starts_with(u"::")) {
            const WideString path = folder + WideString(u"/") + image;
            return File::FileExists(path) ? path : WideString();
        }
        WideString name = image.ToUpper();
        name.ReplaceAnyOf(u". ", u'_');
        const bool found = Platform::EmbeddedResources::Find("GDIPLUS", name.ToNarrow().GetText()) != nullptr;
        return found ? WideString(u"::") + image : WideString();
    }

    // Shows the splash when there is an image: its bar runs from 0 to 100
    // in 8 seconds.
    void ShowSplash()
    {
        const WideString image = FindSplashImage();
        if (image.IsEmpty() || mSplashWindow)
            return;
        auto splash = std::make_unique<SplashWindow>();
        if (!splash->SetImage(image))
            return;
        splash->Start();
        splash->AnimateProgress(0, 100, 8);
        mSplashWindow = std::move(splash);
    }

    // Sets the bar to 100, stops the splash's thread (joined) and deletes it.
    void CloseSplash()
    {
        if (!mSplashWindow)
            return;
        mSplashWindow->SetProgress(100);
        mSplashWindow->Stop();
        mSplashWindow.reset();
    }

    static WideString GetFolder(std::int32_t folderId) { return GetApplicationFolder(folderId); }
    WideString GetCompanyName() const { return Version().GetCompanyName(); }
    WideString GetProductName() const { return Version().GetProductName(); }

    // Where the application description is read: "::", the embedded
    // resources (folder 1), unless set before RunEntry.
    void SetDescriptionLocation(const WideString& location) { mDescriptionLocation = location; }

    bool IsFirstInstance() const { return mIsFirstInstance; }
    const Platform::InstanceListener& GetInstanceListener() const { return mListener; }
    const RCPtr<TApp>& GetApplication() const { return mApplicationRCPtr; }
    const RCPtr<LControlFactory>& GetControlFactory() const { return mControlFactoryRCPtr; }
    std::uint32_t GetStartupLocaleId() const { return mStartupLocale; }

private:
    static std::string ProgramName()
    {
        const std::string name = Platform::Path::FileName(Platform::Process::ExecutablePath());
        return name.empty() ? std::string("torvex-updater") : name;
    }

    static void WriteError(const std::string& text)
    {
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    }

    // The lock on "<class name>Prevent" decides. Its holder listens for a
    // second instance's command line, at a socket in the place the lock
    // took; a second instance hands over its own and ends (false, exit 8).
    // When the lock cannot be told, another account may hold or drop it at
    // will, so no device may be touched: the reason is reported and start-up
    // ends (false, exit 7). A listener that cannot be had is reported and
    // start-up goes on: the lock alone decides. Where the window would open,
    // a refusal that no window shows is said in the start-up box too.
    bool CheckSingleInstance(const std::string& className)
    {
        mInstanceLock = std::make_unique<Platform::InstanceLock>(className + "Prevent");
        switch (mInstanceLock->GetState()) {
        case Platform::InstanceLock::State::Held: {
            const std::string path = Platform::InstanceSocketPath(className, mInstanceLock->Place());
            const int started = path.empty() ? -EACCES : mListener.Start(path, mListener.AnswerOnceRaised());
            if (started != 0)
                WriteError(ProgramName() + ": cannot listen for other instances at " + path + ": " +
                           std::strerror(-started) + "\n");
            return true;
        }
        case Platform::InstanceLock::State::Failed: {
            const std::string reason =
                "cannot tell whether another instance runs, so no device is touched: " + mInstanceLock->Explain();
            WriteError(ProgramName() + ": " + reason + "\n");
            // A run that would have opened its window (started from a menu,
            // whose standard error nobody reads) says it in the box too.
            if (TApp::OpensWindow(mArguments))
                ShowStartupBox(reason);
            SetProcessExitCode(kExitStartupFailed);
            return false;
        }
        case Platform::InstanceLock::State::HeldElsewhere:
            break;
        }
        mIsFirstInstance = false;
        const Platform::InstanceMessenger::Result sent =
            Platform::InstanceMessenger::Send(Platform::InstanceSocketPath(className, mInstanceLock->Place()),
                                              mCommandLineText);
        std::string what;
        bool answered = true;
        switch (sent) {
        case Platform::InstanceMessenger::Result::Raised:
            what = "it was brought to the front";
            break;
        case Platform::InstanceMessenger::Result::Taken:
            what = "it was given this command line";
            break;
        default:
            what = "it did not answer";
            answered = false;
            break;
        }
        const std::string line = "another instance is running; " + what;
        WriteError(ProgramName() + ": " + line + "\n");
        // A holder that does not answer (it could not listen, or it is
        // stopped) brings no window forward: a run that would have opened
        // its own, started from a menu, would end without a word.
        if (!answered && TApp::OpensWindow(mArguments))
            ShowStartupBox(line);
        SetProcessExitCode(kExitAnotherInstance);
        return false;
    }

    // Standard error first, and the debug log when it goes elsewhere, with
    // the whole reason; then the box with the framework table's texts, or
    // the English ones, and below them the reason's words, so that a user
    // who never sees standard error learns it too. The result code, the
    // function and the source line stay out of the box: beside a place in
    // the user's file they would read as one. The exit code is 7.
    void ReportStartupFailure(const std::string& reason)
    {
        WriteError(ProgramName() + ": start-up failed: " + reason + "\n");
        DebugLog& log = DebugLog::GetInstance();
        if (log.GetPort() > 0)
            log.GetNarrowDebugStream() << "start-up failed: " << reason << std::endl;
        ShowStartupBox(SplitExceptionMessage(reason).words);
        SetProcessExitCode(kExitStartupFailed);
    }

    // The start-up error box: the framework table's texts, or the English
    // ones, and below them the words, which begin with a capital.
    void ShowStartupBox(std::string words)
    {
        WideString text(u"The application encountered problems during startup and will now close.");
        WideString caption(u"Error");
        if (mStringTableRCPtr) {
            mStringTableRCPtr->GetString(u"STARTUP_ERROR", text);
            mStringTableRCPtr->GetString(u"STARTUP_ERROR_CAPTION", caption);
        }
        std::string shown = text.ToNarrow().GetText();
        if (!words.empty()) {
            words[0] = CaseMapping::ToUpper(words[0]);
            shown += "\n\n" + words;
        }
        Platform::MessageBox::Show(shown, caption.ToNarrow().GetText(), Platform::MessageBox::kIconError);
    }

    ApplicationMaker mMaker;
    WideString mDescriptionLocation = GetApplicationFolder(1);
    RCPtr<LControlFactory> mControlFactoryRCPtr;
    RCPtr<LStringTable> mStringTableRCPtr;
    RCPtr<TApp> mApplicationRCPtr;
    bool mIsFirstInstance = true;
    std::uint32_t mStartupLocale = 0x0409;
    const char16_t* mSplashImageName = nullptr;
    std::unique_ptr<SplashWindow> mSplashWindow;
    std::vector<std::string> mRawArguments;
    StringArray mArguments;
    std::string mCommandLineText;
    WideString mCommandLine;
    std::unique_ptr<Platform::InstanceLock> mInstanceLock;
    std::unique_ptr<Platform::KeyValueStore> mProfileStore;
    // What InitInstance held back of the profile's problems.
    std::vector<std::string> mUntoldProfileLines;
    Platform::InstanceListener mListener;

    // The profile's held lines, when the file that could not be read is
    // still where they send the user.
    void TellUntoldProfileLines()
    {
        if (mProfileStore && Platform::UserFolders::IsAnotherAccounts(mProfileStore->FilePath())) {
            for (const std::string& line : mUntoldProfileLines)
                WriteStorageLog(line);
        }
        mUntoldProfileLines.clear();
    }
};

} // namespace KW
