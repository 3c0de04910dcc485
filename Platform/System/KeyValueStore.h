#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Platform {

// A small file-backed store of named values under key paths: what stands in
// for the registry and for the window-placement profile. The file is JSON, one
// object whose members are key paths and hold one object of values each:
//
//   {
//     "Software\\Quillon\\Audio\\Drivers\\{...}": { "ProductCode": "{...}" },
//     "Some\\Key": { "Count": 5, "WP": { "hex": "2c000000..." } }
//   }
//
// A value is text (a JSON string, UTF-8), an unsigned 32-bit number (a JSON
// integer) or bytes ({"hex": ...}). Key paths take '\' or '/' between levels
// and are kept with '\'. Key paths and value names match without regard to
// ASCII letter case, as registry names do, and keep the case first written.
// The store works in memory; Load and Save touch the file, Save through an
// atomic replace. No lock: one thread at a time per object.
class KeyValueStore {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Value = std::variant<std::string, std::uint32_t, Bytes>;

    // Partial: the file is a store, but some of its members are not values
    // of the format; they are left out and the others kept. A member given
    // twice (a key path in two spellings that match, "A/B" and "a\\b", or a
    // value name twice in one key) makes a store Partial too; the later
    // value is kept.
    enum class LoadResult { Loaded, Missing, Malformed, Unreadable, Partial };

    // Files above this size are refused as malformed before they are parsed.
    static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

    explicit KeyValueStore(std::string_view filePath);

    const std::string& FilePath() const { return mFilePath; }

    // Replaces the contents with the file's. Missing, Malformed and
    // Unreadable leave the store empty; Partial keeps what could be read.
    // Anything but Loaded and Missing lists its reasons in Problems.
    LoadResult Load();
    // What the last Load could not read, one text per problem: the whole
    // file ("not a regular file", "larger than 4194304 bytes", "holds a NUL
    // byte at offset 12", a parse error, "cannot be read: Permission
    // denied" with what to do where another account's folder is why, as
    // UserFolders::OthersInTheWay says) or one member ("\"Key\" \"Name\":
    // not a text, number or bytes", "\"Key\" \"Name\": given twice").
    const std::vector<std::string>& Problems() const { return mProblems; }
    // Creates the file's folder (mode 0700) when needed. A file that the last
    // Load could not read whole is never replaced: it is first renamed aside
    // (FileSystem::KeepAside), and KeptAside names it afterwards. 0 or a
    // negative errno.
    int Save();
    // Where the last Save kept the file it could not read; empty when none.
    const std::string& KeptAside() const { return mKeptAside; }

    std::optional<Value> Get(std::string_view key, std::string_view name) const;
    void Set(std::string_view key, std::string_view name, Value value);
    bool Remove(std::string_view key, std::string_view name);
    bool HasKey(std::string_view key) const;
    std::vector<std::string> ValueNames(std::string_view key) const;
    void Clear() { mKeys.clear(); }

    // The file's text as Save writes it. Text that is not valid UTF-8 is
    // written with replacement characters.
    std::string ToText() const;

    // <config home>/<company>/<product>/Profile.json, the profile store's
    // file; empty when that folder may not be used, being another account's
    // or one that others may change (UserFolders::AppConfigFolder).
    static std::string ProfileFilePath(std::string_view company, std::string_view product);

private:
    struct Entry {
        std::string name;
        Value value;
    };
    struct Key {
        std::string path;
        std::vector<Entry> entries;
    };

    const Key* FindKey(std::string_view path) const;
    bool Parse(const std::string& text);
    void AddMemberProblem(std::string text);

    std::string mFilePath;
    std::vector<Key> mKeys;
    std::vector<std::string> mProblems;
    // The file at mFilePath was not read whole by the last Load.
    bool mKeepOnSave = false;
    std::string mKeptAside;
};

} // namespace Platform
