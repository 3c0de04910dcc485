#pragma once

#include "KWFramework/Utilities/Storage/IIniFileManager.h"

#include <memory>

namespace KW {

// The settings store over property-list documents (XNode): every open file
// is read whole by Open and kept in memory; Save, Close with CloseMode::Save
// and CloseAll write the modified ones back. Writing replaces the file
// through a temporary file, so a failed save leaves the old file whole; the
// failure is reported on the storage log. The destructor saves nothing.
class CIniFileManagerProxy : public IIniFileManager {
public:
    CIniFileManagerProxy();
    CIniFileManagerProxy(const CIniFileManagerProxy&) = delete;
    CIniFileManagerProxy& operator=(const CIniFileManagerProxy&) = delete;
    virtual ~CIniFileManagerProxy();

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
    class MemberData;
    std::unique_ptr<MemberData> mData;
};

} // namespace KW
