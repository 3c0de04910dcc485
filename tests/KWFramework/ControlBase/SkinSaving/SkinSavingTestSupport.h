#pragma once

// Skin folders saved and read back: whole trees as maps of file texts, and a
// factory over a temporary skin source root.

#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/SkinStorage/JsonSkinStorageBackend.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"

#include "KWFramework/ControlBase/SkinStorage/JsonReaderTestSupport.h"
#include "KWFramework/ControlBase/SkinStorage/SkinStorageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace SkinSavingTest {

using namespace SkinStorageTest;

inline std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every regular file below the folder, by relative path.
inline std::map<std::string, std::string> ReadTree(const std::string& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    if (!std::filesystem::exists(folder, error))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), folder).string()] = ReadText(entry.path().string());
    }
    return files;
}

inline std::string GoldenPath(const std::string& name)
{
    return std::string(KW_TEST_DATA_DIR) + "/golden/" + name;
}

// Compares with the golden file; KW_UPDATE_GOLDEN=1 rewrites it instead.
inline void ExpectGolden(const std::string& name, const std::string& text)
{
    if (std::getenv("KW_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(GoldenPath(name), std::ios::binary) << text;
        return;
    }
    EXPECT_EQ(ReadText(GoldenPath(name)), text) << "golden file " << name;
}

// What the writer may add to a description, or leave out of it, without
// changing what it reads as: a key with the value the reader takes when the
// key is absent. Every other key must be in both, with the same value.
struct WriterDefault {
    const char* key;
    KW::Json value;
};

inline const std::vector<WriterDefault>& WriterDefaults()
{
    static const std::vector<WriterDefault> defaults = {
        {"version", 1},
        {"colorizerAlphaMod", 1.0},
        {"locales", KW::Json::array({9})},
        {"help", ""},
        {"storage", "internal"},
        {"inheritsFromParent", true},
        {"sizeIsRelative", false},
        {"suffixes", KW::Json::array()},
        {"stringTable", KW::Json::array()},
        {"createParams", KW::Json::array()},
        {"subControls", KW::Json::array()},
        {"font", KW::Json::object()},
    };
    return defaults;
}

// Elements the model keeps by a key are compared by it, in any order:
// named items by name (control skins by class and skin), table entries by
// id, texts by language. Every element counts: two of one name are two
// elements, and a save that keeps one of them loses the other. Control
// entries are compared in layout order, as the reader keeps them.
inline std::string ItemIdentity(const std::string& arrayKey, const KW::Json& item)
{
    if (!item.is_object())
        return item.dump();
    if (arrayKey == "controls")
        return item.value("class", std::string()) + "\n" + item.value("skin", std::string());
    if (arrayKey == "stringTable" || arrayKey == "createParams")
        return item.value("id", std::string());
    if (arrayKey == "strings")
        return item.contains("lcid") ? item["lcid"].dump() : std::string();
    return item.value("name", std::string());
}

inline bool IsNamedItemArray(const std::string& key)
{
    return key == "colorizers" || key == "parts" || key == "nonClientLists" || key == "looks" || key == "controls" ||
           key == "stringTable" || key == "createParams" || key == "strings";
}

// Numbers are held as 32-bit floats or integers: they compare as such.
inline bool SameNumber(const KW::Json& a, const KW::Json& b)
{
    if (a.is_number_integer() && b.is_number_integer())
        return a.get<std::int64_t>() == b.get<std::int64_t>();
    return static_cast<float>(a.get<double>()) == static_cast<float>(b.get<double>());
}

// Where the saved description differs from its input, key by key; each
// difference is one line naming its place.
inline void CompareDescriptions(const KW::Json& input, const KW::Json& saved, const std::string& place,
                                std::vector<std::string>& differences)
{
    const auto differ = [&](const std::string& what) { differences.push_back(place + ": " + what); };
    // The writer writes the format's version it knows, whatever was read.
    if (place == "/version")
        return;
    if (input.is_number() && saved.is_number()) {
        if (!SameNumber(input, saved))
            differ(input.dump() + " saved as " + saved.dump());
        return;
    }
    if (input.type() != saved.type()) {
        differ(input.dump() + " saved as " + saved.dump());
        return;
    }
    if (input.is_object()) {
        std::set<std::string> keys;
        for (const auto& [key, value] : input.items())
            keys.insert(key);
        for (const auto& [key, value] : saved.items())
            keys.insert(key);
        for (const std::string& key : keys) {
            const bool inInput = input.contains(key);
            const bool inSaved = saved.contains(key);
            if (inInput && inSaved) {
                if (IsNamedItemArray(key) && input.at(key).is_array() && saved.at(key).is_array()) {
                    // Both lists whole, ordered by identity (equal ones in
                    // their own order), then walked side by side.
                    const auto byIdentity = [&key](const KW::Json& list) {
                        std::vector<std::pair<std::string, KW::Json>> items;
                        for (const KW::Json& item : list)
                            items.emplace_back(ItemIdentity(key, item), item);
                        std::stable_sort(items.begin(), items.end(),
                                         [](const auto& a, const auto& b) { return a.first < b.first; });
                        return items;
                    };
                    const auto in = byIdentity(input.at(key));
                    const auto out = byIdentity(saved.at(key));
                    std::size_t i = 0;
                    std::size_t o = 0;
                    while (i < in.size() || o < out.size()) {
                        if (o == out.size() || (i < in.size() && in[i].first < out[o].first)) {
                            differences.push_back(place + "/" + key + "/" + in[i++].first + ": lost");
                        } else if (i == in.size() || out[o].first < in[i].first) {
                            differences.push_back(place + "/" + key + "/" + out[o++].first + ": added");
                        } else {
                            CompareDescriptions(in[i].second, out[o].second, place + "/" + key + "/" + in[i].first,
                                                differences);
                            ++i;
                            ++o;
                        }
                    }
                    continue;
                }
                if (key == "subControls" && input.at(key).is_array() && saved.at(key).is_array()) {
                    const auto ordered = [](KW::Json list) {
                        std::stable_sort(list.begin(), list.end(), [](const KW::Json& a, const KW::Json& b) {
                            const auto order = [](const KW::Json& entry) {
                                return entry.is_object() && entry.contains("layout") && entry["layout"].is_object()
                                           ? entry["layout"].value("lOrder", 0)
                                           : 0;
                            };
                            return order(a) < order(b);
                        });
                        return list;
                    };
                    CompareDescriptions(ordered(input.at(key)), ordered(saved.at(key)), place + "/" + key,
                                        differences);
                    continue;
                }
                CompareDescriptions(input.at(key), saved.at(key), place + "/" + key, differences);
                continue;
            }
            const KW::Json& value = inInput ? input.at(key) : saved.at(key);
            bool isDefault = false;
            for (const WriterDefault& writerDefault : WriterDefaults())
                isDefault = isDefault || (key == writerDefault.key && value == writerDefault.value);
            if (!isDefault)
                differences.push_back(place + "/" + key + (inInput ? ": lost" : ": added ") +
                                      (inInput ? std::string() : value.dump()));
        }
        return;
    }
    if (input.is_array()) {
        if (input.size() != saved.size()) {
            differ(std::to_string(input.size()) + " elements saved as " + std::to_string(saved.size()));
            return;
        }
        for (std::size_t i = 0; i < input.size(); ++i)
            CompareDescriptions(input[i], saved[i], place + "/" + std::to_string(i), differences);
        return;
    }
    if (input != saved)
        differ(input.dump() + " saved as " + saved.dump());
}

inline std::string Differences(const KW::Json& input, const KW::Json& saved)
{
    std::vector<std::string> differences;
    CompareDescriptions(input, saved, "", differences);
    std::string text;
    for (const std::string& line : differences)
        text += line + "\n";
    return text;
}

// A temporary skin source root, set for the test's life.
class SkinRootFixture : public testing::Test {
protected:
    SkinRootFixture() : mRoot(mFolder.Path()) {}

    KW::WideString Root() const { return mFolder.WidePath(); }
    std::string Path(const std::string& relative) const { return mFolder.Path(relative); }
    std::map<std::string, std::string> Tree() const { return ReadTree(mFolder.Path()); }
    // The names of the files below the root.
    std::set<std::string> FileNames() const
    {
        std::set<std::string> names;
        for (const auto& [name, text] : Tree())
            names.insert(name);
        return names;
    }

    // Loads the root's description in a new factory and saves it back.
    // With storage given, a load by another route counts as a failure.
    KW::KWRESULT LoadAndSave(KW::KWRESULT* loaded = nullptr, std::int32_t storage = -1)
    {
        KW::RCPtr<KW::LControlFactory> factory = KW::LControlFactory::Create(Wide("Test"));
        KW::KWRESULT load = factory->LoadApplicationDescriptor(Wide("::"), 9);
        if (storage >= 0 && factory->GetStorageKind() != storage)
            load = KW::E_FAIL;
        if (loaded != nullptr)
            *loaded = load;
        if (KW::Failed(load))
            return load;
        return factory->SaveApplicationDescriptor(factory->GetApplicationDescriptor());
    }

    TempFolder mFolder;
    ScopedSkinRoot mRoot;
};

} // namespace SkinSavingTest
