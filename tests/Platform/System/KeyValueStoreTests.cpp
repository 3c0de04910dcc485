#include "Platform/System/KeyValueStore.h"

#include "TestEnvironment.h"

using namespace Platform;
using Bytes = KeyValueStore::Bytes;

namespace {

class KeyValueStoreTest : public TestEnvironment {
protected:
    std::string StorePath() const { return Sub("config/store/values.json"); }
};

TEST_F(KeyValueStoreTest, RoundTripOfEveryKindInTheDocumentedFormat)
{
    KeyValueStore store(StorePath());
    store.Set("Software\\Quillon\\Audio\\Drivers\\{0}", "ProductCode", std::string("{ABC}"));
    store.Set("Section", "Count", std::uint32_t{0xffffffff});
    store.Set("Section", "WP", Bytes{0x2c, 0x00, 0xff});
    store.Set("Section", "Text", std::string("Grüße \"quoted\""));
    ASSERT_EQ(store.Save(), 0);

    EXPECT_EQ(Contents(StorePath()),
              "{\n"
              "  \"Software\\\\Quillon\\\\Audio\\\\Drivers\\\\{0}\": {\n"
              "    \"ProductCode\": \"{ABC}\"\n"
              "  },\n"
              "  \"Section\": {\n"
              "    \"Count\": 4294967295,\n"
              "    \"WP\": {\n"
              "      \"hex\": \"2c00ff\"\n"
              "    },\n"
              "    \"Text\": \"Grüße \\\"quoted\\\"\"\n"
              "  }\n"
              "}\n");

    KeyValueStore loaded(StorePath());
    ASSERT_EQ(loaded.Load(), KeyValueStore::LoadResult::Loaded);
    EXPECT_EQ(loaded.Get("Software\\Quillon\\Audio\\Drivers\\{0}", "ProductCode"),
              KeyValueStore::Value(std::string("{ABC}")));
    EXPECT_EQ(loaded.Get("Section", "Count"), KeyValueStore::Value(std::uint32_t{0xffffffff}));
    EXPECT_EQ(loaded.Get("Section", "WP"), KeyValueStore::Value(Bytes{0x2c, 0x00, 0xff}));
    EXPECT_EQ(loaded.Get("Section", "Text"), KeyValueStore::Value(std::string("Grüße \"quoted\"")));
    EXPECT_EQ(loaded.ValueNames("section"), (std::vector<std::string>{"Count", "WP", "Text"}));
}

TEST_F(KeyValueStoreTest, NamesMatchWithoutCaseAndKeepTheFirstSpelling)
{
    KeyValueStore store(StorePath());
    store.Set("Software/Vendor//App\\", "Value", std::string("a"));
    store.Set("SOFTWARE\\vendor\\app", "VALUE", std::string("b"));
    EXPECT_TRUE(store.HasKey("software\\VENDOR\\App"));
    EXPECT_EQ(store.Get("software\\vendor\\app", "value"), KeyValueStore::Value(std::string("b")));
    EXPECT_EQ(store.ValueNames("Software\\Vendor\\App"), std::vector<std::string>{"Value"});
    EXPECT_NE(store.ToText().find("\"Software\\\\Vendor\\\\App\""), std::string::npos);
    EXPECT_FALSE(store.Get("Software\\Vendor", "Value"));
    EXPECT_TRUE(store.Remove("SOFTWARE\\VENDOR\\APP", "value"));
    EXPECT_FALSE(store.Remove("SOFTWARE\\VENDOR\\APP", "value"));
    EXPECT_FALSE(store.Get("Software\\Vendor\\App", "Value"));
}

TEST_F(KeyValueStoreTest, MissingFileGivesAnEmptyStore)
{
    KeyValueStore store(StorePath());
    EXPECT_EQ(store.Load(), KeyValueStore::LoadResult::Missing);
    EXPECT_FALSE(store.HasKey("Section"));
    EXPECT_FALSE(std::filesystem::exists(StorePath())) << "reading writes nothing";
}

TEST_F(KeyValueStoreTest, MalformedFilesAreRefusedWhole)
{
    const std::pair<const char*, std::string> cases[] = {
        {"not json", "{\"a\": "},
        {"array root", "[]"},
        {"key not an object", "{\"K\": 5}"},
        {"negative number", "{\"K\": {\"v\": -1}}"},
        {"number above 32 bits", "{\"K\": {\"v\": 4294967296}}"},
        {"real number", "{\"K\": {\"v\": 1.5}}"},
        {"boolean", "{\"K\": {\"v\": true}}"},
        {"odd hex", "{\"K\": {\"v\": {\"hex\": \"abc\"}}}"},
        {"bad hex digit", "{\"K\": {\"v\": {\"hex\": \"zz\"}}}"},
        {"extra member", "{\"K\": {\"v\": {\"hex\": \"00\", \"x\": 1}}}"},
        {"too deep", "{\"K\": {\"v\": {\"hex\": {\"a\": 1}}}}"},
        {"deep arrays", "{\"K\": " + std::string(100000, '[') + std::string(100000, ']') + "}"},
        {"too large", "{\"K\": {\"v\": \"" + std::string(KeyValueStore::kMaxFileBytes, 'a') + "\"}}"},
    };
    std::filesystem::create_directories(Sub("config/store"));
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        Write(StorePath(), "{\"Good\": {\"v\": \"kept?\"}}");
        KeyValueStore store(StorePath());
        ASSERT_EQ(store.Load(), KeyValueStore::LoadResult::Loaded);
        Write(StorePath(), text);
        EXPECT_EQ(store.Load(), KeyValueStore::LoadResult::Malformed);
        EXPECT_FALSE(store.HasKey("Good"));
        EXPECT_FALSE(store.HasKey("K"));
        EXPECT_EQ(Contents(StorePath()), text) << "a malformed file is left as it is";
    }
}

TEST_F(KeyValueStoreTest, EmptyKeysAndLastDuplicateSurviveALoad)
{
    std::filesystem::create_directories(Sub("config/store"));
    Write(StorePath(), "{\"Empty\": {}, \"K\": {\"v\": \"one\"}, \"k\": {\"V\": \"two\"}}");
    KeyValueStore store(StorePath());
    ASSERT_EQ(store.Load(), KeyValueStore::LoadResult::Loaded);
    EXPECT_TRUE(store.HasKey("empty"));
    EXPECT_EQ(store.Get("K", "v"), KeyValueStore::Value(std::string("two")));
}

TEST_F(KeyValueStoreTest, InvalidUtf8IsWrittenWithReplacementCharacters)
{
    KeyValueStore store(StorePath());
    store.Set("K", "v", std::string("a\xff"));
    ASSERT_EQ(store.Save(), 0);
    KeyValueStore loaded(StorePath());
    ASSERT_EQ(loaded.Load(), KeyValueStore::LoadResult::Loaded);
    EXPECT_EQ(loaded.Get("K", "v"), KeyValueStore::Value(std::string("a\xef\xbf\xbd")));
}

TEST_F(KeyValueStoreTest, ProfileFileLivesInTheProductsConfigFolder)
{
    EXPECT_EQ(KeyValueStore::ProfileFilePath("Vantor", "TORVEX Updater"),
              Sub("config/Vantor/TORVEX Updater/Profile.json"));
}

} // namespace
