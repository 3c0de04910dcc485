/*
 * Tests RegistryStore, which keeps each registry root in its own JSON file below the config folder
 * and reads and writes values through KeyValueStore's types. Query returns an empty result both
 * for a value that is absent and for a file it will not use; the optional problem text tells the
 * two apart. SetValue returns 0 or a negative errno value and leaves a file it cannot read as it
 * is.
 */
#include "Platform/System/RegistryStore.h"

#include "TestEnvironment.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

using namespace Platform;

namespace {

// Adds nothing to the base class, but gives these tests their own suite name and a fresh config
// folder each.
class RegistryStoreTest : public TestEnvironment {};

constexpr const char* kDriverKey = "Software\\Quillon\\Audio\\Drivers\\{00000000-0000-0000-0000-000000000001}";
constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{P}";

TEST_F(RegistryStoreTest, ValuesWrittenForARootAreReadBackInEitherView)
{
    ASSERT_EQ(RegistryStore::SetValue(RegistryRoot::LocalMachine, kDriverKey, "ProductCode",
                                      std::string("{P}")), 0);
    ASSERT_EQ(RegistryStore::SetValue(RegistryRoot::LocalMachine, kUninstallKey, "DisplayVersion",
                                      std::string("1.0.0")), 0);
    EXPECT_EQ(RegistryStore::Query(RegistryRoot::LocalMachine, kDriverKey, "ProductCode"),
              KeyValueStore::Value(std::string("{P}")));
    // The value was written without naming a view and is read here through the 64-bit one, so both
    // views must lead to the same stored key.
    EXPECT_EQ(RegistryStore::Query(RegistryRoot::LocalMachine, kUninstallKey, "DisplayVersion",
                                   RegistryView::Wide64),
              KeyValueStore::Value(std::string("1.0.0")));
    // The same key under another root has no value, since the roots do not share a file.
    EXPECT_FALSE(RegistryStore::Query(RegistryRoot::CurrentUser, kDriverKey, "ProductCode"));
    EXPECT_FALSE(RegistryStore::Query(RegistryRoot::LocalMachine, kDriverKey, "Missing"));
    EXPECT_TRUE(std::filesystem::exists(Sub("config/kw-registry/HKEY_LOCAL_MACHINE.json")));
}

// What another account may have put in a folder it may change cannot show
// what this machine holds: the file is not read, the reason names the
// folder, and nothing is written there.
TEST_F(RegistryStoreTest, AFolderOthersMayChangeIsNeitherReadNorWritten)
{
    std::filesystem::create_directories(Sub("config/kw-registry"));
    const std::string path = RegistryStore::FilePath(RegistryRoot::LocalMachine);
    const std::string text = "{\"K\": {\"v\": \"1.0.0\"}}";
    Write(path, text);
    // The permission is loosened on the parent and not on kw-registry itself, so the check has to
    // look at the folders above as well: whoever may write to "config" could swap the whole folder
    // below it.
    ASSERT_EQ(::chmod(Sub("config").c_str(), 0777), 0);
    std::string problem;
    EXPECT_FALSE(RegistryStore::Query(RegistryRoot::LocalMachine, "K", "v", RegistryView::Default, &problem));
    EXPECT_EQ(problem, "not read, since others may write to " + Sub("config") + ", above " + Sub("config/kw-registry") +
                           " (mode 0777, without the sticky bit); take their access away: chmod go-w " + Sub("config"));
    // The write is refused for the same reason as the read, and the unchanged contents below
    // confirm that nothing was written before the refusal.
    EXPECT_EQ(RegistryStore::SetValue(RegistryRoot::LocalMachine, "K", "w", std::uint32_t{1}), -EACCES);
    EXPECT_EQ(Contents(path), text);
    // Others may read it: the user's own.
    ASSERT_EQ(::chmod(Sub("config").c_str(), 0755), 0);
    // The same file is accepted once the group and others lose write access. The problem text from
    // the refused call must be cleared, or a caller would report an error next to a good value.
    EXPECT_EQ(RegistryStore::Query(RegistryRoot::LocalMachine, "K", "v", RegistryView::Default, &problem),
              KeyValueStore::Value(std::string("1.0.0")));
    EXPECT_EQ(problem, "");
}

TEST_F(RegistryStoreTest, RootIndexesAndFiles)
{
    EXPECT_EQ(RegistryStore::RootFromIndex(0), RegistryRoot::ClassesRoot);
    EXPECT_EQ(RegistryStore::RootFromIndex(1), RegistryRoot::CurrentUser);
    EXPECT_EQ(RegistryStore::RootFromIndex(2), RegistryRoot::LocalMachine);
    EXPECT_EQ(RegistryStore::RootFromIndex(3), RegistryRoot::Users);
    // An index outside 0 to 3 gives no root instead of falling back to one of them.
    EXPECT_FALSE(RegistryStore::RootFromIndex(7));
    EXPECT_FALSE(RegistryStore::RootFromIndex(-1));
    EXPECT_EQ(RegistryStore::FilePath(RegistryRoot::Users),
              Sub("config/kw-registry/HKEY_USERS.json"));
}

TEST_F(RegistryStoreTest, AMalformedTreeGivesNoValueAndIsNotOverwritten)
{
    std::filesystem::create_directories(Sub("config/kw-registry"));
    const std::string path = RegistryStore::FilePath(RegistryRoot::LocalMachine);
    Write(path, "{\"Software\": ");
    EXPECT_FALSE(RegistryStore::Query(RegistryRoot::LocalMachine, "Software", "v"));
    // KeyValueStore::Save on its own would move the unreadable file aside and write a new one.
    // SetValue stops before that, so the damaged tree stays under its own name with its contents
    // unchanged.
    EXPECT_EQ(RegistryStore::SetValue(RegistryRoot::LocalMachine, "Software", "v",
                                      std::uint32_t{1}), -EINVAL);
    EXPECT_EQ(Contents(path), "{\"Software\": ");
}

// A tree that exists but cannot be read whole gives no value and says why;
// only a missing tree gives no value silently.
TEST_F(RegistryStoreTest, ATreeThatCannotBeReadWholeGivesItsReason)
{
    std::filesystem::create_directories(Sub("config/kw-registry"));
    const std::string path = RegistryStore::FilePath(RegistryRoot::LocalMachine);
    // Starts with text in it, so the check below shows that Query clears the string and does not
    // merely leave it alone.
    std::string problem = "stale";
    EXPECT_FALSE(RegistryStore::Query(RegistryRoot::LocalMachine, "K", "v", RegistryView::Default, &problem));
    EXPECT_EQ(problem, "") << "a missing tree";
    // What to put at the tree's path: a file with the case's text, a folder, or a symbolic link
    // whose target is never created.
    enum class Stands { Text, Folder, LinkToNothing };
    // Several texts hold a perfectly readable "v" of 1.0.0 next to the fault, and Query must still
    // give no value, because a tree read only in part does not count. The NUL case hides its value
    // behind an empty object: "{}" takes offsets 0 and 1, so the byte is at offset 2.
    const struct {
        const char* name;
        std::string text;
        const char* problem;
        Stands stands = Stands::Text;
    } cases[] = {
        {"truncated", "{\"K\": {\"v\": ", "not JSON: "},
        {"one value of another kind", "{\"K\": {\"v\": \"1.0.0\", \"w\": false}}", "\"K\" \"w\": "},
        {"a folder", "", "cannot be read: a folder, not a regular file", Stands::Folder},
        // What follows the zero byte would go unread.
        {"a NUL byte", std::string("{}\0{\"K\": {\"v\": \"1.0.0\"}}", 24), "holds a NUL byte at offset 2"},
        {"a value given twice", "{\"K\": {\"v\": \"1.0.0\"}, \"k\": {\"v\": \"0.1\"}}",
         "\"k\": given twice (first as \"K\")"},
        {"a link to nothing", "", "cannot be read: a symbolic link to a file that does not exist",
         Stands::LinkToNothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears whatever the case before left, be it a file, a folder or a link; for a link it
        // removes the link and does not follow it.
        std::filesystem::remove_all(path);
        switch (c.stands) {
        case Stands::Text: Write(path, c.text); break;
        case Stands::Folder: std::filesystem::create_directory(path); break;
        case Stands::LinkToNothing: std::filesystem::create_symlink(path + ".gone", path); break;
        }
        EXPECT_FALSE(RegistryStore::Query(RegistryRoot::LocalMachine, "K", "v", RegistryView::Default, &problem));
        // Compares the start only, since the parser's or the store's further words may follow.
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }
    std::filesystem::remove_all(path);
    // Ends with a good file, to show that the last case's reason does not linger.
    Write(path, "{\"K\": {\"v\": \"1.0.0\"}}");
    EXPECT_TRUE(RegistryStore::Query(RegistryRoot::LocalMachine, "K", "v", RegistryView::Default, &problem));
    EXPECT_EQ(problem, "");
}

} // namespace
