#pragma once

// A new, empty folder of a test's own under $TMPDIR (else /tmp), its name
// made of a prefix and six random characters.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace TestSupport {

// Makes the folder; its path, or empty when it could not be made. The
// caller removes it.
inline std::string MakeTempFolder(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// The folder for the object's life, removed with everything in it.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix) : mPath(MakeTempFolder(prefix)) {}
    ~TempFolder()
    {
        std::error_code ignored;
        if (!mPath.empty())
            std::filesystem::remove_all(mPath, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Empty when the folder could not be made.
    const std::string& Path() const { return mPath; }
    std::string Path(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

} // namespace TestSupport
