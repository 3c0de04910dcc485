/*
 * Looks a value up in the file-backed store on each call and keeps no result. QueryValue turns the
 * root index into a root, converts the key path and value name to narrow text, and copies what it
 * finds into the caller's variant, all under the object's mutex.
 */
#include "KWFramework/System/LRegistryKey.h"

#include "KWFramework/System/MutexLock.h"
#include "Platform/System/RegistryStore.h"

#include <string>
#include <type_traits>

namespace KW {

LRegistryKey::LRegistryKey(std::int32_t rootIndex, const WideString& subKeyPath, std::uint32_t use64BitView)
    : mRootIndex(rootIndex), mSubKeyPath(subKeyPath), mUse64BitView(use64BitView)
{
}

LRegistryKey::~LRegistryKey() = default;

std::string LRegistryKey::GetFilePath() const
{
    const std::optional<Platform::RegistryRoot> root = Platform::RegistryStore::RootFromIndex(mRootIndex);
    return root ? Platform::RegistryStore::FilePath(*root) : std::string();
}

KWRESULT LRegistryKey::QueryValue(const WideString& valueName, Value& value, std::string* problem)
{
    MutexLock lock(mMutex);
    if (problem != nullptr)
        problem->clear();
    try {
        const std::optional<Platform::RegistryRoot> root = Platform::RegistryStore::RootFromIndex(mRootIndex);
        if (!root)
            return E_FAIL;
        const NarrowString key = mSubKeyPath.ToNarrow();
        const NarrowString name = valueName.ToNarrow();
        std::string unreadable;
        const auto found = Platform::RegistryStore::Query(
            *root, key.GetView(), name.GetView(),
            mUse64BitView != 0 ? Platform::RegistryView::Wide64 : Platform::RegistryView::Default, &unreadable);
        if (!found) {
            // A value that is simply absent leaves the text empty, so the caller can tell it from
            // an unreadable store, although both return E_FAIL.
            if (problem != nullptr && !unreadable.empty())
                *problem = Platform::RegistryStore::FilePath(*root) + ": " + unreadable;
            return E_FAIL;
        }
        std::visit(
            [&value](const auto& stored) {
                using T = std::decay_t<decltype(stored)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    // Text stored as "ab", a zero character and "cd" yields "ab"; without a zero
                    // the whole string is taken.
                    const std::string_view text(stored.data(), stored.find('\0') == std::string::npos
                                                                    ? stored.size()
                                                                    : stored.find('\0'));
                    value = NarrowString(text);
                } else {
                    value = stored;
                }
            },
            *found);
        return S_OK;
    } catch (const std::exception&) {
        // Exceptions from the conversions, the store or the copying, such as a failed allocation,
        // become an ordinary failure here.
        return E_FAIL;
    }
}

} // namespace KW
