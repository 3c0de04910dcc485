/*
 * Tests KeyValueStore as a JSON file of keys that hold strings, 32-bit numbers or bytes, chiefly
 * what happens when that file is damaged. Most tests write a file as text, call Load, and check
 * the LoadResult together with Problems and what Get still returns. The result also steers the
 * next Save: after a full read the file is replaced in place, after a failed or partial one it is
 * first moved aside and KeptAside names it. Each test works below the temporary folder of
 * TestEnvironment, so nothing carries over from one test to the next.
 */
#include "Platform/System/KeyValueStore.h"

#include "TestEnvironment.h"

#include <filesystem>
#include <functional>
#include <sys/stat.h>

using namespace Platform;
using Bytes = KeyValueStore::Bytes;

namespace {

// SetUp of the base class points XDG_CONFIG_HOME at the "config" folder but does not create it.
// Tests that write the file by hand must therefore create config/store first, while those that
// begin with Save rely on Save to make the folders.
class KeyValueStoreTest : public TestEnvironment {
protected:
    std::string StorePath() const { return Sub("config/store/values.json"); }
};

TEST_F(KeyValueStoreTest, RoundTripOfEveryKindInTheDocumentedFormat)
{
    // The expected text below pins the order as well as the format: keys and values stand in the
    // order they were first set, so "Software..." comes before "Section" and "Count", "WP", "Text"
    // are not sorted.
    KeyValueStore store(StorePath());
    store.Set("Software\\Quillon\\Audio\\Drivers\\{0}", "ProductCode", std::string("{ABC}"));
    // The largest value that fits the type. It must come out as 4294967295, not as -1, which Load
    // would refuse as a negative number.
    store.Set("Section", "Count", std::uint32_t{0xffffffff});
    // Bytes have no JSON type of their own, so they are wrapped in an object with a "hex" member.
    // The zero byte in the middle shows that the length is kept: three bytes give the six digits
    // 2c00ff.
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

    // A second store is used so that the values can come from nowhere but the file.
    KeyValueStore loaded(StorePath());
    ASSERT_EQ(loaded.Load(), KeyValueStore::LoadResult::Loaded);
    EXPECT_EQ(loaded.Get("Software\\Quillon\\Audio\\Drivers\\{0}", "ProductCode"),
              KeyValueStore::Value(std::string("{ABC}")));
    EXPECT_EQ(loaded.Get("Section", "Count"), KeyValueStore::Value(std::uint32_t{0xffffffff}));
    EXPECT_EQ(loaded.Get("Section", "WP"), KeyValueStore::Value(Bytes{0x2c, 0x00, 0xff}));
    EXPECT_EQ(loaded.Get("Section", "Text"), KeyValueStore::Value(std::string("Grüße \"quoted\"")));
    // The key is asked for in lower case although it was written as "Section", and the names come
    // back in file order.
    EXPECT_EQ(loaded.ValueNames("section"), (std::vector<std::string>{"Count", "WP", "Text"}));
}

TEST_F(KeyValueStoreTest, NamesMatchWithoutCaseAndKeepTheFirstSpelling)
{
    KeyValueStore store(StorePath());
    // Forward, doubled and trailing separators are all reduced to single backslashes, so this key
    // is the same as Software\Vendor\App and the next Set overwrites its value instead of adding a
    // second key.
    store.Set("Software/Vendor//App\\", "Value", std::string("a"));
    store.Set("SOFTWARE\\vendor\\app", "VALUE", std::string("b"));
    EXPECT_TRUE(store.HasKey("software\\VENDOR\\App"));
    EXPECT_EQ(store.Get("software\\vendor\\app", "value"), KeyValueStore::Value(std::string("b")));
    EXPECT_EQ(store.ValueNames("Software\\Vendor\\App"), std::vector<std::string>{"Value"});
    // The text shows the key as first spelled, with normalised separators. Each backslash is
    // doubled by JSON and once more by the C++ literal.
    EXPECT_NE(store.ToText().find("\"Software\\\\Vendor\\\\App\""), std::string::npos);
    // A parent path is not a key with values of its own just because a longer key starts with it.
    EXPECT_FALSE(store.Get("Software\\Vendor", "Value"));
    EXPECT_TRUE(store.Remove("SOFTWARE\\VENDOR\\APP", "value"));
    // The second Remove finds nothing and says so by returning false.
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

TEST_F(KeyValueStoreTest, MalformedFilesAreRefusedWholeWithTheirReason)
{
    // Each problem is given as the start of the message, since the JSON parser's own words may
    // follow. A valid file needs at most three levels: the root, a key and a "hex" object. The
    // fourth object in "too deep" breaks that, and the 100000 brackets would exhaust the stack of
    // a parser that recursed without a limit. The text of "too large" has kMaxFileBytes letters
    // plus 16 bytes around them. The texts with a NUL byte pass their length explicitly, because
    // the std::string constructor would otherwise stop at that byte.
    const struct {
        const char* name;
        std::string text;
        const char* problem;
    } cases[] = {
        {"not json", "{\"a\": ", "not JSON: "},
        {"array root", "[]", "not a JSON object"},
        {"too deep", "{\"K\": {\"v\": {\"hex\": {\"a\": 1}}}}", "nested deeper than 3 levels"},
        {"deep arrays", "{\"K\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
         "nested deeper than 3 levels"},
        {"too large", "{\"K\": {\"v\": \"" + std::string(KeyValueStore::kMaxFileBytes, 'a') + "\"}}",
         "larger than 4194304 bytes"},
        // The parser would stop at the zero byte and read K alone.
        {"a NUL byte between two objects", std::string("{\"K\": {\"v\": \"a\"}}\0{\"Good\": {\"v\": \"b\"}}", 38),
         "holds a NUL byte at offset 17"},
        {"a NUL byte inside a text", std::string("{\"K\": {\"v\": \"a\0b\"}}", 19), "holds a NUL byte at offset 14"},
        {"a NUL byte at the end", std::string("{}\0", 3), "holds a NUL byte at offset 2"},
    };
    std::filesystem::create_directories(Sub("config/store"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good file is loaded first, so that the checks below prove that a failed Load drops
        // what the store held before and does not merely add nothing.
        Write(StorePath(), "{\"Good\": {\"v\": \"kept?\"}}");
        KeyValueStore store(StorePath());
        ASSERT_EQ(store.Load(), KeyValueStore::LoadResult::Loaded);
        EXPECT_TRUE(store.Problems().empty());
        Write(StorePath(), c.text);
        EXPECT_EQ(store.Load(), KeyValueStore::LoadResult::Malformed);
        EXPECT_FALSE(store.HasKey("Good"));
        EXPECT_FALSE(store.HasKey("K"));
        ASSERT_EQ(store.Problems().size(), 1u);
        // Calling rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(store.Problems()[0].rfind(c.problem, 0), 0u) << store.Problems()[0];
        EXPECT_EQ(Contents(StorePath()), c.text) << "a malformed file is left as it is";
    }
}

// One member that is no value of the format costs that member only.
TEST_F(KeyValueStoreTest, MembersOfAnotherKindAreLeftOutAndTheOthersKept)
{
    // Each entry is spliced between two good keys, so a reader that stopped at the bad member
    // would lose "Other". 4294967296 is one more than the largest number a value can hold, and
    // "abc" has half a byte left over.
    const std::pair<const char*, std::string> cases[] = {
        {"key not an object", "\"K\": 5"},
        {"negative number", "\"K\": {\"v\": -1}"},
        {"number above 32 bits", "\"K\": {\"v\": 4294967296}"},
        {"real number", "\"K\": {\"v\": 1.5}"},
        {"boolean", "\"K\": {\"v\": true}"},
        {"odd hex", "\"K\": {\"v\": {\"hex\": \"abc\"}}"},
        {"bad hex digit", "\"K\": {\"v\": {\"hex\": \"zz\"}}"},
        {"extra member", "\"K\": {\"v\": {\"hex\": \"00\", \"x\": 1}}"},
    };
    std::filesystem::create_directories(Sub("config/store"));
    for (const auto& [name, member] : cases) {
        SCOPED_TRACE(name);
        Write(StorePath(), "{\"Good\": {\"v\": \"kept\"}, " + member + ", \"Other\": {\"n\": 7}}");
        KeyValueStore store(StorePath());
        EXPECT_EQ(store.Load(), KeyValueStore::LoadResult::Partial);
        EXPECT_EQ(store.Get("Good", "v"), KeyValueStore::Value(std::string("kept")));
        EXPECT_EQ(store.Get("Other", "n"), KeyValueStore::Value(std::uint32_t{7}));
        EXPECT_FALSE(store.Get("K", "v"));
        ASSERT_EQ(store.Problems().size(), 1u);
        // The reason starts with the quoted key, which tells the user where in the file to look.
        EXPECT_EQ(store.Problems()[0].rfind("\"K\"", 0), 0u) << store.Problems()[0];
    }
}

// A file that was not read whole is never replaced: the next save first
// moves it aside, under a name that is free.
TEST_F(KeyValueStoreTest, ASaveKeepsTheFileItCouldNotReadBesideTheNewOne)
{
    std::filesystem::create_directories(Sub("config/store"));
    // The file is made by a function because some cases are not text at all. The pipe has no
    // writer, so a plain blocking open for reading would hang the test. A failed ASSERT inside one
    // of these functions leaves that function only, not the test.
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"garbage", [&] { Write(StorePath(), "garbage"); }},
        {"one bad value", [&] { Write(StorePath(), "{\"K\": {\"v\": true, \"w\": 2}}"); }},
        {"fifo", [&] { ASSERT_EQ(::mkfifo(StorePath().c_str(), 0600), 0); }},
        {"folder", [&] { std::filesystem::create_directory(StorePath()); }},
        {"a NUL byte", [&] { Write(StorePath(), std::string("{\"K\": {}}\0{\"L\": {}}", 19)); }},
        {"a key given twice", [&] { Write(StorePath(), "{\"K\": {\"v\": 1}, \"k\": {\"v\": 2}}"); }},
        {"a link to nothing", [&] { std::filesystem::create_symlink(Sub("config/store/gone.json"), StorePath()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole folder is emptied for each case. A leftover ".unreadable" file would otherwise
        // push the next one to ".unreadable.2" and break the name expected below.
        std::filesystem::remove_all(Sub("config/store"));
        std::filesystem::create_directories(Sub("config/store"));
        c.make();
        // symlink_status looks at the link itself. With status, the link to nothing would count as
        // not found, and the later comparison could not show that the link was moved.
        const auto before = std::filesystem::symlink_status(StorePath()).type();
        KeyValueStore store(StorePath());
        EXPECT_NE(store.Load(), KeyValueStore::LoadResult::Loaded);
        EXPECT_FALSE(store.Problems().empty());
        store.Set("New", "v", std::string("x"));
        ASSERT_EQ(store.Save(), 0);
        EXPECT_EQ(store.KeptAside(), StorePath() + ".unreadable");
        // The same kind of entry under the new name shows that the original was moved, not copied:
        // a pipe is still a pipe and a folder still a folder.
        EXPECT_EQ(std::filesystem::symlink_status(store.KeptAside()).type(), before);
        KeyValueStore saved(StorePath());
        ASSERT_EQ(saved.Load(), KeyValueStore::LoadResult::Loaded);
        EXPECT_EQ(saved.Get("New", "v"), KeyValueStore::Value(std::string("x")));

        // The next unreadable file goes beside the first one kept.
        Write(StorePath(), "garbage again");
        // The same store object is used again on purpose: its state must follow the latest Load,
        // not the successful Save before it.
        EXPECT_EQ(store.Load(), KeyValueStore::LoadResult::Malformed);
        ASSERT_EQ(store.Save(), 0);
        EXPECT_EQ(store.KeptAside(), StorePath() + ".unreadable.2");
        EXPECT_EQ(Contents(store.KeptAside()), "garbage again");
        // A store read whole is replaced in place.
        ASSERT_EQ(store.Load(), KeyValueStore::LoadResult::Loaded);
        ASSERT_EQ(store.Save(), 0);
        // KeptAside speaks of the latest Save only, so the name from the save before must be gone.
        EXPECT_TRUE(store.KeptAside().empty());
    }
}

TEST_F(KeyValueStoreTest, EmptyKeysSurviveALoad)
{
    std::filesystem::create_directories(Sub("config/store"));
    Write(StorePath(), "{\"Empty\": {}, \"K\": {\"v\": \"one\"}}");
    KeyValueStore store(StorePath());
    ASSERT_EQ(store.Load(), KeyValueStore::LoadResult::Loaded);
    // A key without values still counts as a key, which HasKey can tell although Get would have
    // nothing to return.
    EXPECT_TRUE(store.HasKey("empty"));
    EXPECT_EQ(store.Get("K", "v"), KeyValueStore::Value(std::string("one")));
}

// Which of two values the file means cannot be told: a member given twice,
// in any spelling that the store matches as the same, is reported and the
// file counts as partly read. The later value is the one kept.
TEST_F(KeyValueStoreTest, AMemberGivenTwiceIsReported)
{
    // Problems quote a name as the file spells it, with JSON escapes, and add the first spelling
    // only if it differs. For "K/Sub" and "k\\sub\\" both names match after normalising, yet the
    // message shows each as it was written. The check reaches value names and the "hex" member
    // too.
    const struct {
        const char* name;
        std::string members;
        const char* problem;
    } cases[] = {
        {"the same key twice", R"("K": {"v": "one"}, "K": {"v": "two"})", R"("K": given twice)"},
        {"a key in two letter cases", R"("K": {"v": "one"}, "k": {"V": "two"})", R"("k": given twice (first as "K"))"},
        {"a key with either separator", R"("K/Sub": {"v": "one"}, "k\\sub\\": {"v": "two"})",
         R"("k\\sub\\": given twice (first as "K/Sub"))"},
        {"a value name twice", R"("K": {"v": "one", "v": "two"})", R"("K" "v": given twice)"},
        {"a value name in two letter cases", R"("K": {"v": "one", "V": "two"})",
         R"("K" "V": given twice (first as "v"))"},
        {"the bytes of a value twice", R"("K": {"v": {"hex": "00", "hex": "01"}})", R"("K" "v" "hex": given twice)"},
    };
    std::filesystem::create_directories(Sub("config/store"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(StorePath(), "{\"Good\": {\"v\": \"kept\"}, " + c.members + "}");
        KeyValueStore store(StorePath());
        EXPECT_EQ(store.Load(), KeyValueStore::LoadResult::Partial);
        // The whole list is compared, so one repeated member must give exactly one message.
        EXPECT_EQ(store.Problems(), std::vector<std::string>{c.problem});
        EXPECT_EQ(store.Get("Good", "v"), KeyValueStore::Value(std::string("kept")));
    }
    // Names that only look alike are other names; members inside values
    // that are no values are reported as such, once.
    Write(StorePath(), R"({"K": {"v": "a", "w": "b"}, "K2": {"v": "c"}, "L": [{"a": 1}, {"a": 2}]})");
    KeyValueStore store(StorePath());
    EXPECT_EQ(store.Load(), KeyValueStore::LoadResult::Partial);
    EXPECT_EQ(store.Problems(), std::vector<std::string>{R"("L": not an object of values)"});
}

TEST_F(KeyValueStoreTest, InvalidUtf8IsWrittenWithReplacementCharacters)
{
    KeyValueStore store(StorePath());
    // The byte 0xff can never occur in UTF-8. Save must still succeed, and the byte comes back as
    // EF BF BD, the encoding of U+FFFD, so such a value does not survive a round trip unchanged.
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
    // Not in one that others may change: no profile is read or written.
    std::filesystem::remove_all(Sub("config/Vantor"));
    ASSERT_EQ(::chmod(Sub("config").c_str(), 0777), 0);
    EXPECT_EQ(KeyValueStore::ProfileFilePath("Vantor", "TORVEX Updater"), "");
    EXPECT_FALSE(std::filesystem::exists(Sub("config/Vantor")));
}

} // namespace
