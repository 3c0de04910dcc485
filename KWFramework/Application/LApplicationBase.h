#pragma once

#include "KWFramework/Application/ApplicationFolder.h"
#include "KWFramework/Application/KeyCode.h"
#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Application/StartupValues.h"
#include "KWFramework/Application/Version.h"
#include "KWFramework/Utilities/Storage/LIniFileManager.h"
#include "Platform/Graphics/SystemFont.h"
#include "Platform/System/Clock.h"
#include "Platform/Window/MessageBox.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace KW {

// The platform's share of the application object, over the program's own
// application class TApp: version texts, folders, the settings store,
// clocks, message boxes and the exit key. The window operations belong to
// the window layer. GUI thread only.
template <class TApp>
class LApplicationBase : public LFrameworkApp {
public:
    LApplicationBase(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& frameworkStringTable,
                     const WideString& commandLine)
        : LFrameworkApp(factory, frameworkStringTable, commandLine.ToNarrow()), mSettingsRCPtr(new LIniFileManager())
    {
        mSettingsRCPtr->Initialize(nullptr);
        mLastTickMs = Platform::MonotonicMilliseconds();
        mElapsedSeconds = 0;
    }

    WideString GetCompanyName() override { return Version().GetCompanyName(); }
    WideString GetProductName() override { return Version().GetProductName(); }
    WideString GetProductVersion() override { return Version().GetProductVersion(); }
    WideString GetApplicationName() override { return Version().GetProductName(); }
    std::uint32_t GetStartupLocale() override { return KW::GetStartupLocale(); }

    // Fontconfig's sans-serif family, 9 points, plain; never fails.
    KWRESULT GetSystemFont(WideString& faceName, float& points, std::int32_t& style) override
    {
        faceName.AssignNarrow(Platform::SystemSansFamily().c_str());
        points = 9;
        style = 0;
        return S_OK;
    }

    WideString GetFolderPath(std::int32_t folderId) override { return GetApplicationFolder(folderId); }

    // Counts from the object's construction, across the clock's wrap.
    double GetElapsedSeconds() override
    {
        const std::uint32_t now = GetTimeMs();
        mElapsedSeconds += static_cast<double>(static_cast<std::int32_t>(now - mLastTickMs)) / 1000.0;
        mLastTickMs = now;
        return mElapsedSeconds;
    }

    std::uint32_t GetTimeMs() override { return Platform::MonotonicMilliseconds(); }

    KWRESULT GetLocalTime(std::int32_t fields[8]) override
    {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        std::tm local{};
        ::localtime_r(&now.tv_sec, &local);
        fields[0] = local.tm_year + 1900;
        fields[1] = local.tm_mon + 1;
        fields[2] = local.tm_wday;
        fields[3] = local.tm_mday;
        fields[4] = local.tm_hour;
        fields[5] = local.tm_min;
        fields[6] = local.tm_sec;
        fields[7] = static_cast<std::int32_t>(now.tv_nsec / 1000000);
        return S_OK;
    }

    std::int32_t ShowMessageBox(const WideString& text, const WideString& caption, std::uint32_t style) override
    {
        return Platform::MessageBox::Show(text.ToNarrow().GetText(), caption.ToNarrow().GetText(), style);
    }

    RCPtr<LIniFileManager> GetSettings() override { return mSettingsRCPtr; }

    // Kind 0 the application's "AppSettings.ini", 1 the user's
    // "UserSettings.ini", both in the configuration folder (folder 2);
    // opened once, saved when the application object goes.
    std::int32_t LoadSettings(std::int32_t kind) override
    {
        if (kind != 0 && kind != 1)
            return 0;
        std::int32_t& handle = kind == 0 ? mAppSettingsHandle : mUserSettingsHandle;
        if (handle != 0)
            return handle;
        const WideString path = LIniFileManager::GetSettingsFilePath(
            kind == 0 ? LIniFileManager::Store::Application : LIniFileManager::Store::User, GetCompanyName(),
            GetProductName());
        std::int32_t opened = 0;
        if (Failed(mSettingsRCPtr->Open(path, GetSkinVersion(), GetProductName(), opened)))
            return 0;
        handle = opened;
        return handle;
    }

    std::int32_t GetRendererType() override { return 1; }
    std::int32_t OnPowerBroadcast(std::int32_t, std::int32_t) override { return 1; }

    // The framework's start-up, then the exit request: the application is
    // registered for "NID_APP_EXIT_REQ" on the main queue, and Alt+F4 posts
    // it unless a global hot key of the skin already uses that key.
    KWRESULT RunApplicationStartup() override
    {
        if (Failed(LFrameworkApp::RunApplicationStartup()))
            return E_FAIL;
        RegisterWithDistributor(RCPtr<LNotificationDistributor>(GetMainNotificationQueue().Get()),
                                u"NID_APP_EXIT_REQ");
        const KeyCode altF4 = KeyCode::FromString(u"Alt+VKEY_F4");
        HotKeyMap& hotKeys = mGlobalHotKeyManagerRCPtr->GetHotKeyMap();
        if (hotKeys.FindByKeyCode(altF4).IsEmpty())
            hotKeys.Add(altF4, u"NID_APP_EXIT_REQ");
        return S_OK;
    }

protected:
    // The settings files are written here, when the application goes.
    ~LApplicationBase() override
    {
        if (mSettingsRCPtr)
            mSettingsRCPtr->CloseAll();
        mSettingsRCPtr = nullptr;
    }

    // Starts the elapsed-seconds count again from the clock's present value;
    // for a class that supplies its own clock.
    void RestartElapsedSeconds()
    {
        mLastTickMs = GetTimeMs();
        mElapsedSeconds = 0;
    }

    std::uint32_t mLastTickMs = 0;
    double mElapsedSeconds = 0;
    RCPtr<LIniFileManager> mSettingsRCPtr;
    std::int32_t mAppSettingsHandle = 0;
    std::int32_t mUserSettingsHandle = 0;
};

} // namespace KW
