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

    enum class LoadResult { Loaded, Missing, Malformed, Unreadable };

    // Files above this size are refused as malformed before they are parsed.
    static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

    explicit KeyValueStore(std::string_view filePath);

    const std::string& FilePath() const { return mFilePath; }

    // Replaces the contents with the file's. Anything but Loaded leaves the
    // store empty; a malformed file is only replaced on disk by a later Save.
    LoadResult Load();
    // Creates the file's folder (mode 0700) when needed. 0 or a negative errno.
    int Save() const;

    std::optional<Value> Get(std::string_view key, std::string_view name) const;
    void Set(std::string_view key, std::string_view name, Value value);
    bool Remove(std::string_view key, std::string_view name);
    bool HasKey(std::string_view key) const;
    std::vector<std::string> ValueNames(std::string_view key) const;
    void Clear() { mKeys.clear(); }

    // The file's text as Save writes it. Text that is not valid UTF-8 is
    // written with replacement characters.
    std::string ToText() const;

    // <config home>/<company>/<product>/Profile.json, the profile store's file.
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

    std::string mFilePath;
    std::vector<Key> mKeys;
};

} // namespace Platform
