#pragma once

#include "Platform/System/KeyValueStore.h"

#include <optional>
#include <string>
#include <string_view>

namespace Platform {

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

// Registry reads may ask for the 64-bit view; the store has one view only, so
// the choice is accepted and has no effect.
enum class RegistryView { Default, Wide64 };

// The stand-in for the registry: one KeyValueStore file per root, named after
// the root ("HKEY_LOCAL_MACHINE.json"), in <config home>/kw-registry. It
// belongs to the user; nothing system-wide is read or written. Every call
// reads or writes the file itself, so calls may come from any thread; writers
// in several threads or processes replace the file whole, the last one winning.
class RegistryStore {
public:
    // 0 classes root, 1 current user, 2 local machine, 3 users; others none.
    static std::optional<RegistryRoot> RootFromIndex(int index);

    static std::string FilePath(RegistryRoot root);

    // A missing file, key or value gives no value. So does a file that
    // exists but cannot be read whole (unreadable, a symbolic link to
    // nothing, malformed, holding a NUL byte, a member that is no value or a
    // member given twice), and one in a folder that another account has or
    // may change (UserFolders::ConfigFolder), which is not read at all;
    // problem, when given, then holds the reason, and is emptied otherwise.
    static std::optional<KeyValueStore::Value> Query(RegistryRoot root, std::string_view key,
                                                     std::string_view name,
                                                     RegistryView view = RegistryView::Default,
                                                     std::string* problem = nullptr);

    // Loads the root's file, sets the value and saves. A file that cannot be
    // read whole is left alone: -EINVAL when malformed (or partly), -EIO when
    // unreadable; so is a folder that may not be used: -EACCES. 0 or a
    // negative errno.
    static int SetValue(RegistryRoot root, std::string_view key, std::string_view name,
                        KeyValueStore::Value value);
};

} // namespace Platform
