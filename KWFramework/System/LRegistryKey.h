#pragma once

#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/System/Mutex.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace KW {

// Reads values of one registry key. The registry here is the user's own
// file-backed store (Platform::RegistryStore, one file per root under the
// configuration folder); nothing system-wide is read. The key is opened for
// each query only, so the object holds nothing between queries. Queries are
// serialised by the object's mutex: threads may share one key.
class LRegistryKey : public virtual LRefCountedObject {
public:
    // Roots by index.
    static constexpr std::int32_t kClassesRoot = 0;
    static constexpr std::int32_t kCurrentUser = 1;
    static constexpr std::int32_t kLocalMachine = 2;
    static constexpr std::int32_t kUsers = 3;

    // A value: text (UTF-8, up to its first zero character), an unsigned
    // 32-bit number, or the bytes of any other kind of value.
    using Value = std::variant<NarrowString, std::uint32_t, std::vector<std::uint8_t>>;

    // Another root index names no root: every query fails. The 64-bit view
    // flag is kept; the store has one view only.
    LRegistryKey(std::int32_t rootIndex, const WideString& subKeyPath, std::uint32_t use64BitView);
    ~LRegistryKey() override;

    // S_OK with the value; E_FAIL for a missing root, key or value, or a
    // store whose file exists but cannot be read whole. For the latter,
    // problem (when given) names the file and the reason; it is emptied
    // otherwise. Never raises.
    KWRESULT QueryValue(const WideString& valueName, Value& value, std::string* problem = nullptr);

    // The file that stands for the key's root; empty for no root.
    std::string GetFilePath() const;

    std::int32_t GetRootIndex() const { return mRootIndex; }
    const WideString& GetSubKeyPath() const { return mSubKeyPath; }
    std::uint32_t GetUse64BitView() const { return mUse64BitView; }

private:
    const std::int32_t mRootIndex;
    const WideString mSubKeyPath;
    const std::uint32_t mUse64BitView;
    Mutex mMutex;
};

} // namespace KW
