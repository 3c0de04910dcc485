#pragma once

// Temporary skin folders for the skin storage tests.

#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"
#include "KWFramework/Utilities/Storage/StringT.h"
#include "Support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace SkinStorageTest {

inline KW::WideString Wide(std::string_view utf8)
{
    KW::WideString text;
    KW::ConvertUtf8ToWide(text, utf8.data(), static_cast<std::int32_t>(utf8.size()));
    return text;
}

inline std::string Narrow(const KW::WideString& text)
{
    const KW::NarrowString narrow = text.ToNarrow();
    return std::string(narrow.GetText(), narrow.GetLength());
}

// A folder under $TMPDIR (else /tmp), removed with everything in it.
class TempFolder : public TestSupport::TempFolder {
public:
    TempFolder() : TestSupport::TempFolder("kw-skin") {}

    KW::WideString WidePath() const { return Wide(Path()); }

    // Writes the file, making its folders.
    std::string Write(const std::string& relative, std::string_view bytes) const
    {
        const std::string path = Path(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string MakeFolder(const std::string& relative) const
    {
        std::filesystem::create_directories(Path(relative));
        return Path(relative);
    }
};

// Sets the skin source root for one test and empties it again.
class ScopedSkinRoot {
public:
    explicit ScopedSkinRoot(const std::string& root) { KW::SkinUtils::SetSkinFolderForTesting(Wide(root)); }
    ~ScopedSkinRoot() { KW::SkinUtils::SetSkinFolderForTesting(KW::WideString()); }
    ScopedSkinRoot(const ScopedSkinRoot&) = delete;
    ScopedSkinRoot& operator=(const ScopedSkinRoot&) = delete;
};

} // namespace SkinStorageTest
