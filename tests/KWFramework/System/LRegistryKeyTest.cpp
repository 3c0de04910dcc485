/*
 * Checks reading values through a registry key object from a store kept in files. Each test first
 * writes through RegistryStore, or plants a broken file, then opens a key by root number and wide
 * path and queries values by name. The result is a variant whose alternative follows the stored
 * type: text, 32-bit number or bytes. The fixture gives the tests their own folders.
 */
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/System/LRegistryKey.h"
#include "Platform/System/RegistryStore.h"
#include "Platform/System/TestEnvironment.h"

#include <string>
#include <thread>
#include <vector>

namespace {

using KW::LRegistryKey;
using Platform::RegistryRoot;
using Platform::RegistryStore;

constexpr const char* kDriverKey = "Software\\Quillon\\Audio\\Drivers\\{3F2A9C41-7B5D-4E8A-9C1F-2D6B8E4A7C30}";
// Must spell the same key as the narrow constant: the store is written with one and read with the
// other.
constexpr const char16_t* kDriverKeyWide = u"Software\\Quillon\\Audio\\Drivers\\{3F2A9C41-7B5D-4E8A-9C1F-2D6B8E4A7C30}";

class LRegistryKeyTest : public TestEnvironment {};

TEST_F(LRegistryKeyTest, ReadsTextNumbersAndBytesWrittenToTheStore)
{
    ASSERT_EQ(RegistryStore::SetValue(RegistryRoot::LocalMachine, kDriverKey, "ProductCode",
                                      std::string("{ABC}")),
              0);
    ASSERT_EQ(RegistryStore::SetValue(RegistryRoot::LocalMachine, kDriverKey, "Count", std::uint32_t{42}), 0);
    ASSERT_EQ(RegistryStore::SetValue(RegistryRoot::LocalMachine, kDriverKey, "Blob",
                                      Platform::KeyValueStore::Bytes{1, 2, 0, 255}),
              0);

    KW::RCPtr<LRegistryKey> key(new LRegistryKey(LRegistryKey::kLocalMachine, kDriverKeyWide, 0));
    LRegistryKey::Value value;
    ASSERT_EQ(key->QueryValue(u"ProductCode", value), KW::S_OK);
    // Fatal on purpose, since std::get on another alternative would throw.
    ASSERT_TRUE(std::holds_alternative<KW::NarrowString>(value));
    EXPECT_EQ(std::get<KW::NarrowString>(value).GetView(), "{ABC}");

    ASSERT_EQ(key->QueryValue(u"Count", value), KW::S_OK);
    EXPECT_EQ(std::get<std::uint32_t>(value), 42u);

    ASSERT_EQ(key->QueryValue(u"Blob", value), KW::S_OK);
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(value), (std::vector<std::uint8_t>{1, 2, 0, 255}));

    // The store lives in the user's configuration folder only.
    EXPECT_EQ(RegistryStore::FilePath(RegistryRoot::LocalMachine).rfind(Sub("config") + "/", 0), 0u);
}

TEST_F(LRegistryKeyTest, TextEndsAtItsFirstZeroAndKeepsNonAsciiCharacters)
{
    // The length of 12 is needed to keep the zero in the string: "Gr" 2, the two non-ASCII letters
    // 2 bytes each, "e" 1, the zero 1 and "tail" 4. The key is written with a forward slash and
    // read with a backslash, so both must name the same key.
    ASSERT_EQ(RegistryStore::SetValue(RegistryRoot::CurrentUser, "Software/Vendor", "Name",
                                      std::string("Gr\xC3\xBC\xC3\x9F" "e\0tail", 12)),
              0);
    LRegistryKey key(LRegistryKey::kCurrentUser, u"Software\\Vendor", 1);
    LRegistryKey::Value value;
    ASSERT_EQ(key.QueryValue(u"name", value), KW::S_OK) << "value names match without regard to case";
    EXPECT_EQ(std::get<KW::NarrowString>(value).GetView(), "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(std::get<KW::NarrowString>(value).ToWide().GetView(), u"Grüße");
}

TEST_F(LRegistryKeyTest, MissingRootKeyOrValueFails)
{
    ASSERT_EQ(RegistryStore::SetValue(RegistryRoot::LocalMachine, "Software\\A", "V", std::uint32_t{1}), 0);
    // Starts with a recognizable 7, so that the check after the failed queries can tell an
    // untouched value from a cleared one.
    LRegistryKey::Value value = std::uint32_t{7};
    // Each query misses in one respect only: an unknown root twice, then another root, another key
    // and another value name. The final query succeeds and so proves that the stored value was
    // there all along.
    EXPECT_EQ(LRegistryKey(7, u"Software\\A", 0).QueryValue(u"V", value), KW::E_FAIL);
    EXPECT_EQ(LRegistryKey(-1, u"Software\\A", 0).QueryValue(u"V", value), KW::E_FAIL);
    EXPECT_EQ(LRegistryKey(LRegistryKey::kCurrentUser, u"Software\\A", 0).QueryValue(u"V", value), KW::E_FAIL);
    EXPECT_EQ(LRegistryKey(LRegistryKey::kLocalMachine, u"Software\\B", 0).QueryValue(u"V", value), KW::E_FAIL);
    EXPECT_EQ(LRegistryKey(LRegistryKey::kLocalMachine, u"Software\\A", 0).QueryValue(u"W", value), KW::E_FAIL);
    EXPECT_EQ(std::get<std::uint32_t>(value), 7u) << "a failed query leaves the value alone";
    EXPECT_EQ(LRegistryKey(LRegistryKey::kLocalMachine, u"Software/A", 1).QueryValue(u"V", value), KW::S_OK);
}

TEST_F(LRegistryKeyTest, MalformedStoreFailsQuietly)
{
    const std::string path = RegistryStore::FilePath(RegistryRoot::LocalMachine);
    // Nothing has been stored yet, so the folder of the store file may not exist and has to be
    // made before writing.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Write(path, "{ not json");
    LRegistryKey::Value value;
    EXPECT_EQ(LRegistryKey(LRegistryKey::kLocalMachine, u"Software\\A", 0).QueryValue(u"V", value), KW::E_FAIL);
}

TEST_F(LRegistryKeyTest, ThreadsMayShareOneKey)
{
    ASSERT_EQ(RegistryStore::SetValue(RegistryRoot::Users, "S", "V", std::uint32_t{5}), 0);
    KW::RCPtr<LRegistryKey> key(new LRegistryKey(LRegistryKey::kUsers, u"S", 0));
    std::vector<std::thread> threads;
    std::atomic<int> successes{0};
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int j = 0; j < 20; ++j) {
                // Each query has its own result variable; only the key is shared between the
                // threads.
                LRegistryKey::Value value;
                if (key->QueryValue(u"V", value) == KW::S_OK && std::get<std::uint32_t>(value) == 5u)
                    ++successes;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // 4 threads with 20 queries each; a failed or wrong read would lower the count.
    EXPECT_EQ(successes.load(), 80);
}

} // namespace
