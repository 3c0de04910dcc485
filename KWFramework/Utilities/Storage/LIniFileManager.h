#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/Utilities/Storage/IIniFileManager.h"

#include <memory>

namespace KW {

class CIniFileManagerProxy;

// The settings store that the application holds: hands every call to its
// CIniFileManagerProxy. The owner calls CloseAll before the last release;
// destruction saves nothing.
class LIniFileManager : public IIniFileManager, public virtual LRefCountedObject {
public:
    // The application's store ("AppSettings.ini") and the user's store
    // ("UserSettings.ini"). The program writes both, so both live in the
    // user's configuration folder.
    enum class Store { Application = 0, User = 1 };

    LIniFileManager();
    ~LIniFileManager() override;

    // $XDG_CONFIG_HOME/<company>/<product>/ and the store's file name; the
    // folder is created (mode 0700) when missing. Empty when that folder may
    // not be used, being another account's or one that others may change
    // (Platform::UserFolders::AppConfigFolder): nothing is read or written.
    static WideString GetSettingsFilePath(Store store, const WideString& company, const WideString& product);

    std::int32_t Initialize(void* context) override;
    std::int32_t CloseAll() override;
    std::int32_t Open(const WideString& path, const WideString& sectionName, const WideString& applicationName,
                      std::int32_t& handle) override;
    std::int32_t Save(std::int32_t handle) override;
    bool HasKey(std::int32_t handle, const WideString& key) override;
    std::int32_t Close(std::int32_t handle, CloseMode mode) override;
    std::int32_t GetInt(std::int32_t handle, const WideString& key, std::int32_t defaultValue,
                        std::int32_t& value) override;
    std::int32_t SetInt(std::int32_t handle, const WideString& key, std::int32_t value) override;
    std::int32_t GetString(std::int32_t handle, const WideString& key, const WideString& defaultText,
                           WideString& text) override;
    std::int32_t SetString(std::int32_t handle, const WideString& key, const WideString& text) override;
    std::int32_t GetEntryCount(std::int32_t handle, const WideString& key, std::int32_t& count) override;
    std::int32_t GetEntryName(std::int32_t handle, const WideString& key, std::int32_t index,
                              WideString& name) override;
    std::int32_t GetArrayCount(std::int32_t handle, const WideString& key, std::int32_t& count) override;
    std::int32_t SetArrayCount(std::int32_t handle, const WideString& key, std::int32_t count) override;
    std::int32_t GetArrayString(std::int32_t handle, const WideString& key, std::int32_t index,
                                WideString& text) override;
    std::int32_t SetArrayString(std::int32_t handle, const WideString& key, std::int32_t index,
                                const WideString& text) override;
    std::int32_t RemoveArrayItem(std::int32_t handle, const WideString& key, std::int32_t index) override;

private:
    std::unique_ptr<CIniFileManagerProxy> mProxy;
};

} // namespace KW
