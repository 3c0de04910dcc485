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

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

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

// A temporary skin source root, set for the test's life.
class SkinRootFixture : public testing::Test {
protected:
    SkinRootFixture() : mRoot(mFolder.Path()) {}

    KW::WideString Root() const { return mFolder.WidePath(); }
    std::string Path(const std::string& relative) const { return mFolder.Path(relative); }
    std::map<std::string, std::string> Tree() const { return ReadTree(mFolder.Path()); }

    // Loads the root's description in a new factory and saves it back.
    KW::KWRESULT LoadAndSave(KW::KWRESULT* loaded = nullptr)
    {
        KW::RCPtr<KW::LControlFactory> factory = KW::LControlFactory::Create(Wide("Test"));
        const KW::KWRESULT load = factory->LoadApplicationDescriptor(Wide("::"), 9);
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
