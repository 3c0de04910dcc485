/*
 * Keeps named values under key paths in memory and turns them into JSON text and back. Loading
 * reads the whole file, lets a parser callback watch depth and repeated members, then feeds each
 * accepted member through the same setter callers use, so spellings that match merge in one place.
 * Problems met on the way are collected as text and decide the load result. They also decide
 * whether the next save must first move the old file aside, so a load that went wrong never costs
 * the user the file. Lookups are linear and compare normalized paths.
 */
#include "Platform/System/KeyValueStore.h"

#include "Platform/System/AtomicFileWriter.h"
#include "Platform/System/FileHandle.h"
#include "Platform/System/FileSystem.h"
#include "Platform/System/JsonErrorText.h"
#include "Platform/System/Path.h"
#include "Platform/System/UserFolders.h"

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <unordered_map>

namespace Platform {

namespace {

using Json = nlohmann::ordered_json;

// The deepest object of the format is a bytes value: root, key, value.
constexpr int kMaxDepth = 3;

// Thrown out of the parser callback to stop the parse at once; a type of its own, so that it is
// told apart from the library's errors.
struct TooDeep {};

std::string Quoted(const std::string& text)
{
    // Dumping as JSON escapes quotes and control characters, so a problem stays on one line. The
    // replace handler keeps invalid UTF-8 from throwing here.
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

char LowerAscii(char c)
{
    // Only A to Z change, whatever the locale; the bytes of a multi-byte UTF-8 letter pass as they
    // are, so accented capitals do not match their small forms.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// Joins the non-empty parts between separators with '\', so leading, trailing and doubled
// separators vanish: "/A//B\" becomes "A\B". A path of separators alone becomes the empty path.
// Letter case is kept.
std::string NormalizeKey(std::string_view key)
{
    std::string result;
    std::size_t start = 0;
    while (start <= key.size()) {
        std::size_t end = start;
        while (end < key.size() && !Path::IsSeparator(key[end])) {
            ++end;
        }
        if (end > start) {
            if (!result.empty()) {
                result += '\\';
            }
            result.append(key.substr(start, end - start));
        }
        start = end + 1;
    }
    return result;
}

// One spelling for every spelling of a name that matches it.
std::string Folded(std::string name)
{
    // The same folding as SameName, so that a lookup by folded name agrees with the store's own
    // comparison.
    std::transform(name.begin(), name.end(), name.begin(), LowerAscii);
    return name;
}

// The members of the objects being parsed, by their folded names, so that a
// member given twice is told instead of the parser keeping the later one
// without a word. Key paths fold as the store matches them ("A/B" and
// "a\\b" are one key); value names and the members of a bytes value fold
// by letter case.
class RepeatedMembers {
public:
    // Only a reference is kept: the list must outlive this object.
    explicit RepeatedMembers(std::vector<std::string>& found) : mFound(found) {}

    void Open(int depth, bool isObject)
    {
        // Resizing drops the levels of deeper objects already closed, and the fresh Level forgets
        // the names of the previous object at this depth, so equal names in sibling objects are no
        // repetition.
        mLevels.resize(static_cast<std::size_t>(depth) + 1);
        mLevels[static_cast<std::size_t>(depth)] = Level{isObject, {}, {}};
    }

    void Member(int depth, const std::string& name)
    {
        // Members inside an array are no part of the format; they are
        // reported as such once parsed.
        const auto level = static_cast<std::size_t>(depth - 1);
        if (level >= mLevels.size() ||
            std::any_of(mLevels.begin(), mLevels.begin() + static_cast<std::ptrdiff_t>(level) + 1,
                        [](const Level& open) { return !open.isObject; })) {
            return;
        }
        Level& current = mLevels[level];
        // Set before the check for repetition, since problems found deeper down name this member
        // as part of their way.
        current.name = name;
        // emplace leaves an existing entry alone, so the map keeps the first spelling, which the
        // text below quotes when it differs. Only the root's members are key paths and need
        // normalizing.
        const auto [first, added] =
            current.seen.emplace(Folded(level == 0 ? NormalizeKey(name) : name), name);
        if (added) {
            return;
        }
        std::string text;
        for (std::size_t i = 0; i < level; ++i) {
            text += Quoted(mLevels[i].name) + " ";
        }
        text += Quoted(name) + ": given twice";
        if (first->second != name) {
            text += " (first as " + Quoted(first->second) + ")";
        }
        mFound.push_back(std::move(text));
    }

private:
    // One open object or array; its index in mLevels is its depth, and name is the member read
    // last in it.
    struct Level {
        bool isObject = false;
        std::string name;
        std::unordered_map<std::string, std::string> seen;
    };
    std::vector<Level> mLevels;
    std::vector<std::string>& mFound;
};

// Two digits a byte, high half first: 44 becomes "2c".
std::string ToHex(const KeyValueStore::Bytes& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const auto byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// Takes digits of either case, "2C" giving 2 * 16 + 12 = 44. An odd length or any other character
// refuses the whole text; an empty text is an empty value, not an error.
std::optional<KeyValueStore::Bytes> FromHex(const std::string& text)
{
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    KeyValueStore::Bytes bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::optional<KeyValueStore::Value> ValueFromJson(const Json& json)
{
    if (json.is_string()) {
        return json.get<std::string>();
    }
    // Negative numbers and fractions are not unsigned to the parser and are refused; 4294967295 is
    // the largest number taken. The range is checked at 64 bits, before the cast could cut it.
    if (json.is_number_unsigned() && json.get<std::uint64_t>() <= 0xffffffffu) {
        return static_cast<std::uint32_t>(json.get<std::uint64_t>());
    }
    // The test with contains must come before json["hex"], as reading an absent member of a const
    // object is undefined. Bad hex digits fall through to no value.
    if (json.is_object() && json.size() == 1 && json.contains("hex") && json["hex"].is_string()) {
        if (auto bytes = FromHex(json["hex"].get<std::string>())) {
            return KeyValueStore::Value(std::move(*bytes));
        }
    }
    return std::nullopt;
}

Json ValueToJson(const KeyValueStore::Value& value)
{
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    if (const auto* number = std::get_if<std::uint32_t>(&value)) {
        return *number;
    }
    // The one alternative left, so std::get cannot throw; the braces make an object with the
    // single member "hex".
    return Json{{"hex", ToHex(std::get<KeyValueStore::Bytes>(value))}};
}

} // namespace

KeyValueStore::KeyValueStore(std::string_view filePath)
    : mFilePath(Path::ToPosix(filePath))
{
}

KeyValueStore::LoadResult KeyValueStore::Load()
{
    mKeys.clear();
    mProblems.clear();
    mKeepOnSave = false;
    std::string text;
    const int result = FileHandle::ReadAll(mFilePath, kMaxFileBytes, text);
    if (result == -ENOENT) {
        return LoadResult::Missing;
    }
    // Set ahead of every exit below and cleared only after a load without problems, so a Partial
    // result also makes Save keep the old file.
    mKeepOnSave = true;
    if (result == -EFBIG) {
        mProblems.push_back(FileHandle::ErrorText(result, kMaxFileBytes));
        return LoadResult::Malformed;
    }
    if (result < 0) {
        // Another account's folder in the way (root's, after a program run
        // with sudo) is named with the command that gives it back.
        const std::string remedy = UserFolders::OthersInTheWay(mFilePath, -result);
        mProblems.push_back("cannot be read: " + FileHandle::ErrorText(result) + (remedy.empty() ? "" : "; " + remedy));
        return LoadResult::Unreadable;
    }
    if (!Parse(text)) {
        mKeys.clear();
        return LoadResult::Malformed;
    }
    if (!mProblems.empty()) {
        return LoadResult::Partial;
    }
    mKeepOnSave = false;
    return LoadResult::Loaded;
}

// False means the file as a whole is no store. Bad members only add problems and still return
// true, which Load then turns into Partial. Expects mKeys and mProblems to be empty.
bool KeyValueStore::Parse(const std::string& text)
{
    // The parser takes a zero byte for the end of its input and would read
    // what comes before it alone.
    if (const std::size_t zero = text.find('\0'); zero != std::string::npos) {
        mProblems.push_back("holds a NUL byte at offset " + std::to_string(zero));
        return false;
    }
    Json root;
    std::vector<std::string> repeated;
    RepeatedMembers members(repeated);
    try {
        // The callback only watches: it returns true throughout, so nothing is filtered out. Depth
        // is 0 for the root, 1 for a key's object and 2 for a bytes value, so an opening at 3 is
        // refused before it is built.
        root = Json::parse(text, [&members](int depth, Json::parse_event_t event, Json& parsed) {
            const bool opens = event == Json::parse_event_t::object_start ||
                               event == Json::parse_event_t::array_start;
            if (opens && depth >= kMaxDepth) {
                throw TooDeep{};
            }
            if (opens) {
                members.Open(depth, event == Json::parse_event_t::object_start);
            } else if (event == Json::parse_event_t::key) {
                members.Member(depth, parsed.get<std::string>());
            }
            return true;
        });
    } catch (const TooDeep&) {
        mProblems.push_back("nested deeper than " + std::to_string(kMaxDepth) + " levels");
        return false;
    } catch (const Json::exception& error) {
        mProblems.push_back("not JSON: " + WithoutJsonLibraryTag(error.what()));
        return false;
    }
    if (!root.is_object()) {
        mProblems.push_back("not a JSON object");
        return false;
    }
    // A member given twice: what the file means cannot be told, so it is
    // read as far as it goes and reported.
    for (std::string& problem : repeated) {
        AddMemberProblem(std::move(problem));
    }
    for (const auto& [key, values] : root.items()) {
        if (!values.is_object()) {
            AddMemberProblem(Quoted(key) + ": not an object of values");
            continue;
        }
        for (const auto& [name, json] : values.items()) {
            auto value = ValueFromJson(json);
            if (!value) {
                AddMemberProblem(Quoted(key) + " " + Quoted(name) + ": not a text, number or bytes");
                continue;
            }
            // Set matches spellings, so "A/B" and "a\b" end in one key, with the later value
            // winning.
            Set(key, name, std::move(*value));
        }
        // An empty object has no value whose Set would make the key, so it is added here, unless a
        // matching spelling did so already.
        if (values.empty() && !HasKey(key)) {
            mKeys.push_back(Key{NormalizeKey(key), {}});
        }
    }
    return true;
}

void KeyValueStore::AddMemberProblem(std::string text)
{
    // A file full of bad members is told in a few lines, not one per member.
    constexpr std::size_t kMaxListed = 10;
    if (mProblems.size() < kMaxListed) {
        mProblems.push_back(std::move(text));
    } else if (mProblems.size() == kMaxListed) {
        // Added once as the eleventh entry; from then on the size matches neither branch and
        // further texts are dropped.
        mProblems.push_back("and further members that are no values");
    }
}

// The order matters: the folder first, then the unreadable file out of the way, then the new text.
// A failure in an earlier step returns before the file is replaced.
int KeyValueStore::Save()
{
    mKeptAside.clear();
    const std::string folder = Path::Folder(mFilePath);
    if (!folder.empty()) {
        if (const int result = FileSystem::CreateFolders(folder, 0700); result < 0) {
            return result;
        }
    }
    if (mKeepOnSave) {
        const int kept = FileSystem::KeepAside(mFilePath, mKeptAside);
        // A file that has gone since Load leaves nothing to keep, so -ENOENT is no failure.
        if (kept < 0 && kept != -ENOENT) {
            return kept;
        }
        // Cleared only once the old file is out of the way: a failed attempt is made again by the
        // next Save, while a later Save does not move aside what this one wrote.
        mKeepOnSave = false;
    }
    return AtomicFileWriter::WriteFile(mFilePath, ToText());
}

std::string KeyValueStore::ToText() const
{
    // The ordered JSON type writes keys and values in the order they were first set, not sorted.
    Json root = Json::object();
    for (const auto& key : mKeys) {
        Json values = Json::object();
        for (const auto& entry : key.entries) {
            values[entry.name] = ValueToJson(entry.value);
        }
        root[key.path] = std::move(values);
    }
    return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Stored paths are already normalized, so only the argument needs it. The pointer goes stale once
// mKeys grows.
const KeyValueStore::Key* KeyValueStore::FindKey(std::string_view path) const
{
    const std::string normalized = NormalizeKey(path);
    for (const auto& key : mKeys) {
        if (SameName(key.path, normalized)) {
            return &key;
        }
    }
    return nullptr;
}

std::optional<KeyValueStore::Value> KeyValueStore::Get(std::string_view key,
                                                       std::string_view name) const
{
    if (const Key* found = FindKey(key)) {
        for (const auto& entry : found->entries) {
            if (SameName(entry.name, name)) {
                return entry.value;
            }
        }
    }
    return std::nullopt;
}

void KeyValueStore::Set(std::string_view key, std::string_view name, Value value)
{
    // The cast only takes off the const that FindKey added; this object is not const here.
    auto* found = const_cast<Key*>(FindKey(key));
    if (found == nullptr) {
        found = &mKeys.emplace_back(Key{NormalizeKey(key), {}});
    }
    for (auto& entry : found->entries) {
        if (SameName(entry.name, name)) {
            // The entry keeps its place and first spelling; the new value may be of another type.
            entry.value = std::move(value);
            return;
        }
    }
    found->entries.push_back(Entry{std::string(name), std::move(value)});
}

bool KeyValueStore::Remove(std::string_view key, std::string_view name)
{
    auto* found = const_cast<Key*>(FindKey(key));
    if (found == nullptr) {
        return false;
    }
    auto& entries = found->entries;
    const auto at = std::find_if(entries.begin(), entries.end(),
                                 [&](const Entry& entry) { return SameName(entry.name, name); });
    if (at == entries.end()) {
        return false;
    }
    // The key stays even when its last value goes: HasKey still finds it, and it is saved as an
    // empty object.
    entries.erase(at);
    return true;
}

bool KeyValueStore::HasKey(std::string_view key) const
{
    return FindKey(key) != nullptr;
}

// An unknown key and a key without values both give an empty list; HasKey tells them apart.
std::vector<std::string> KeyValueStore::ValueNames(std::string_view key) const
{
    std::vector<std::string> names;
    if (const Key* found = FindKey(key)) {
        for (const auto& entry : found->entries) {
            names.push_back(entry.name);
        }
    }
    return names;
}

std::string KeyValueStore::ProfileFilePath(std::string_view company, std::string_view product)
{
    const PrivatePath folder = UserFolders::AppConfigFolder(company, product);
    return folder.IsUsable() ? Path::Join(folder.Path(), "Profile.json") : std::string();
}

} // namespace Platform
