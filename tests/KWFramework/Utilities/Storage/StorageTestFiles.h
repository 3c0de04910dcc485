#pragma once

#include "KWFramework/Utilities/Storage/StorageLog.h"
#include "Support/TempFolder.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace KW {

inline std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Gives each test its own temporary folder and collects what the storage
// classes write to their log.
class StorageFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFolder = TestSupport::MakeTempFolder("kw-storage");
        ASSERT_FALSE(mFolder.empty());
        LogLines().clear();
        mPreviousSink = SetStorageLogSink(&Collect);
    }

    void TearDown() override
    {
        SetStorageLogSink(mPreviousSink);
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    std::string PathOf(const std::string& name) const { return mFolder + "/" + name; }

    // A line as the log is given it: after the program's name, as every
    // line of the program for its user begins.
    static std::string Told(const std::string& line) { return ProgramPrefix() + line; }

    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    static std::vector<std::string>& LogLines()
    {
        static std::vector<std::string> lines;
        return lines;
    }

    std::string mFolder;

private:
    static void Collect(std::string_view line) { LogLines().emplace_back(line); }

    StorageLogSink mPreviousSink = nullptr;
};

// Makes files larger than limit bytes unwritable for the whole process, as a
// full disk would, while it exists (writes past the limit fail with EFBIG).
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &mSaved);
        mPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit reduced = mSaved;
        reduced.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &reduced);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &mSaved);
        std::signal(SIGXFSZ, mPreviousHandler);
    }

private:
    rlimit mSaved {};
    void (*mPreviousHandler)(int) = nullptr;
};

} // namespace KW
