#pragma once

#include "KWFramework/Application/LApplicationBase.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "Panel/Engine/LUpdateProcessor.h"

#include <functional>

namespace KW {

class LMainControl;

// The updater's application class: it names its main control and skin
// version, creates the update processor during start-up and hands it the
// program's arguments, and refuses to exit while an update runs.
// GUI thread only.
class LApplication : public LApplicationBase<LApplication> {
public:
    // Makes the update processor; tests give one of their own.
    using ProcessorFactory = std::function<RCPtr<LUpdateProcessor>()>;

    // The command line as one text and the program's arguments without its
    // own name.
    LApplication(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& frameworkStringTable,
                 const WideString& commandLine,
                 const StringArray& arguments, ProcessorFactory processorFactory = nullptr);

    // "NID_APP_EXIT_REQ": refused while an update runs, and the screen then
    // says why; else the exit.
    void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification) override;

    // Not under "-SILENT" or "-RETURN_UPDATE_MODE_STATUS", which never open
    // the window.
    static bool OpensWindow(const StringArray& arguments);

    WideString GetSkinVersion() override { return u"1_0_0"; }
    WideString GetMainControlName() override { return u"mainControl"; }

    // The framework's start-up, the main control's class "Tidewell.MainControl",
    // then the update processor: made, and given
    // the arguments. A stop code from it (the command line's work is done)
    // is returned as it is.
    KWRESULT RunApplicationStartup() override;

    // No window can be opened (no display, fontconfig held, the window not
    // made): a running update is let finish, with the queued notifications
    // delivered as the window's timer would, and one that ended done is
    // followed by the wait for the device's restart; then the reason goes to
    // standard error and the program ends with 7, or 6 when the update did
    // not end well. A run that "-START_UPDATE_AUTOMATICALLY" asked to update
    // then says last, on one line, what "-SILENT" says for the same end: the
    // update failed or stopped, the device gone, back wrong or asked to
    // restart into its bootloader, or why nothing was updated, and what to do.
    KWRESULT OnNoWindow(const std::string& reason) override;
    // The main window; "-SILENT"'s line of a run that goes on to it is said
    // first (or, where none can be opened, by OnNoWindow after the line that
    // says so).
    KWRESULT CreateMainWindow(std::int32_t rendererKind) override;

    // Whether the main control lets the application exit: not while an
    // update runs.
    bool CanExit() override;

    const RCPtr<LUpdateProcessor>& GetUpdateProcessor() const { return mUpdateProcessorRCPtr; }
    // The application of this run, from its construction to its end; null
    // outside it. GUI thread only.
    static LApplication* GetCurrent();
    // Whether the exit request was accepted (the message loop is to end).
    bool IsQuitRequested() const { return mQuitRequested; }

protected:
    ~LApplication() override;

private:
    // The screen of the main window, once it is made.
    LMainControl* FindMainControl() const;

    StringArray mArguments;
    ProcessorFactory mProcessorFactory;
    RCPtr<LUpdateProcessor> mUpdateProcessorRCPtr;
    bool mQuitRequested = false;
    // The delivery interval while an update runs, as the window's timer.
    static constexpr std::uint32_t kIdleIntervalMs = 33;
};

} // namespace KW
