/*
 * Keeps one JSON file for each root in the user's configuration folder and reads or changes a
 * single value in it. Query and SetValue take the same path: check the folder, load the root's
 * file into a fresh KeyValueStore, then get the value, or set it and save. They differ in what a
 * missing folder means: a read goes on and finds no file, while a write makes the folder first.
 */
#include "Platform/System/RegistryStore.h"

#include "Platform/System/Path.h"
#include "Platform/System/UserFolders.h"

#include <cerrno>

namespace Platform {

namespace {

constexpr char kFolder[] = "kw-registry";

// The store's folder as it stands: usable, missing (CannotBeMade, which
// reading the file then tells), or one that may not be used.
bool MayBeUsed(const PrivatePath& folder)
{
    return folder.IsUsable() || folder.GetProblem() == PrivatePath::Problem::CannotBeMade;
}

} // namespace

std::optional<RegistryRoot> RegistryStore::RootFromIndex(int index)
{
    switch (index) {
    case 0: return RegistryRoot::ClassesRoot;
    case 1: return RegistryRoot::CurrentUser;
    case 2: return RegistryRoot::LocalMachine;
    case 3: return RegistryRoot::Users;
    default: return std::nullopt;
    }
}

std::string RegistryStore::FilePath(RegistryRoot root)
{
    // The name for Users is the starting value, so name is never null, even for a number outside
    // the enum.
    const char* name = "HKEY_USERS.json";
    switch (root) {
    case RegistryRoot::ClassesRoot: name = "HKEY_CLASSES_ROOT.json"; break;
    case RegistryRoot::CurrentUser: name = "HKEY_CURRENT_USER.json"; break;
    case RegistryRoot::LocalMachine: name = "HKEY_LOCAL_MACHINE.json"; break;
    case RegistryRoot::Users: break;
    }
    return Path::Join(Path::Join(UserFolders::ConfigHome(), kFolder), name);
}

std::optional<KeyValueStore::Value> RegistryStore::Query(RegistryRoot root, std::string_view key,
                                                         std::string_view name, RegistryView,
                                                         std::string* problem)
{
    // Emptied before the first return, so text from an earlier call cannot pass for this call's
    // reason, and the joining below starts from nothing.
    if (problem != nullptr) {
        problem->clear();
    }
    // What another account may have put there cannot show what this user's
    // machine holds.
    if (const PrivatePath folder = UserFolders::ConfigFolder(kFolder, PrivatePath::Creation::NeverMake);
        !MayBeUsed(folder)) {
        if (problem != nullptr) {
            *problem = "not read, since " + folder.Describe() + "; " + UserFolders::ConfigRemedy(folder);
        }
        return std::nullopt;
    }
    KeyValueStore store(FilePath(root));
    switch (store.Load()) {
    case KeyValueStore::LoadResult::Loaded:
        return store.Get(key, name);
    case KeyValueStore::LoadResult::Missing:
        return std::nullopt;
    default:
        break;
    }
    if (problem != nullptr) {
        // The separator is left out while the text is still empty: "a" and "b" become "a; b".
        for (const std::string& text : store.Problems()) {
            *problem += (problem->empty() ? "" : "; ") + text;
        }
    }
    return std::nullopt;
}

int RegistryStore::SetValue(RegistryRoot root, std::string_view key, std::string_view name,
                            KeyValueStore::Value value)
{
    if (const PrivatePath folder = UserFolders::ConfigFolder(kFolder, PrivatePath::Creation::MakeWhenMissing);
        !folder.IsUsable()) {
        // The folder's own error is passed on only when making it failed and left one: EROFS comes
        // back as -EROFS, every other refusal as -EACCES.
        const bool unmade = folder.GetProblem() == PrivatePath::Problem::CannotBeMade && folder.Error() != 0;
        return unmade ? -folder.Error() : -EACCES;
    }
    KeyValueStore store(FilePath(root));
    switch (store.Load()) {
    case KeyValueStore::LoadResult::Loaded:
    // A missing file is no failure here: the first value for a root goes on to Set and Save.
    case KeyValueStore::LoadResult::Missing:
        break;
    case KeyValueStore::LoadResult::Malformed:
    case KeyValueStore::LoadResult::Partial:
        return -EINVAL;
    case KeyValueStore::LoadResult::Unreadable:
        return -EIO;
    }
    store.Set(key, name, std::move(value));
    return store.Save();
}

} // namespace Platform
