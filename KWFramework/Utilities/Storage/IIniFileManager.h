#pragma once

#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// The settings store: named values that outlive the process (integers,
// texts, arrays of texts) in any number of open settings files. Each file is
// a property-list document, addressed by a handle and a key; every key lives
// in the file's section dictionary and may reach deeper with "." and "[n]".
// Keys match without regard to ASCII case.
//
// Results: kOk, kAlreadyOpen (Open only), kFailed (no fitting node, an index
// out of range, a file that cannot be written), kInvalidHandle. Output
// arguments are set before anything can fail. Not thread-safe: one thread
// (the GUI thread) uses a store.
class IIniFileManager {
public:
    static constexpr std::int32_t kOk = 0;
    static constexpr std::int32_t kAlreadyOpen = 1;
    static constexpr std::int32_t kFailed = -1;
    static constexpr std::int32_t kInvalidHandle = -3;

    enum class CloseMode { Discard, Save };

    virtual std::int32_t Initialize(void* context) = 0;
    // Closes every file, the last opened first, saving the modified ones.
    virtual std::int32_t CloseAll() = 0;
    // A file that is missing or malformed gives a new document holding the
    // key "Application" with applicationName; it is written only once
    // something has been stored.
    virtual std::int32_t Open(const WideString& path, const WideString& sectionName,
                              const WideString& applicationName, std::int32_t& handle) = 0;
    virtual std::int32_t Save(std::int32_t handle) = 0;
    virtual bool HasKey(std::int32_t handle, const WideString& key) = 0;
    virtual std::int32_t Close(std::int32_t handle, CloseMode mode) = 0;
    virtual std::int32_t GetInt(std::int32_t handle, const WideString& key, std::int32_t defaultValue,
                                std::int32_t& value) = 0;
    virtual std::int32_t SetInt(std::int32_t handle, const WideString& key, std::int32_t value) = 0;
    virtual std::int32_t GetString(std::int32_t handle, const WideString& key, const WideString& defaultText,
                                   WideString& text) = 0;
    virtual std::int32_t SetString(std::int32_t handle, const WideString& key, const WideString& text) = 0;
    // An empty key names the section dictionary.
    virtual std::int32_t GetEntryCount(std::int32_t handle, const WideString& key, std::int32_t& count) = 0;
    virtual std::int32_t GetEntryName(std::int32_t handle, const WideString& key, std::int32_t index,
                                      WideString& name) = 0;
    virtual std::int32_t GetArrayCount(std::int32_t handle, const WideString& key, std::int32_t& count) = 0;
    virtual std::int32_t SetArrayCount(std::int32_t handle, const WideString& key, std::int32_t count) = 0;
    virtual std::int32_t GetArrayString(std::int32_t handle, const WideString& key, std::int32_t index,
                                        WideString& text) = 0;
    virtual std::int32_t SetArrayString(std::int32_t handle, const WideString& key, std::int32_t index,
                                        const WideString& text) = 0;
    virtual std::int32_t RemoveArrayItem(std::int32_t handle, const WideString& key, std::int32_t index) = 0;

protected:
    ~IIniFileManager() = default;
};

} // namespace KW
