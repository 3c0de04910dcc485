#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace Platform {

// Replaces a whole file so that readers and crashes see either the old file or
// the complete new one: the bytes go to a temporary file in the same folder,
// which is flushed to the disk and renamed over the old file by Commit. Any
// failure, or a writer destroyed before Commit, removes the temporary file and
// leaves the old file as it was. A symbolic link is followed: the file it points
// to is replaced and the link stays. Results: 0 or a negative errno value; a
// failed Write is remembered and reported again by Commit. One thread at a time.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string_view path);
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    // Creates the temporary file; a replaced file's permission bits carry over.
    int Begin();
    int Write(const void* data, std::size_t size);
    int Write(std::string_view text) { return Write(text.data(), text.size()); }
    // Flushes the temporary file to the disk and closes it without putting it
    // in place, so that several files can be readied before any is renamed.
    // Commit then only renames.
    int Flush();
    int Commit();
    void Discard();

    // Begin, one Write and Commit.
    static int WriteFile(std::string_view path, std::string_view bytes);

    // Removes the temporary files a writer of this path left behind when its
    // process ended before Commit: the files of the folder named
    // ".<file name>.tmp-<pid>-<number>" whose process no longer runs. Files
    // of a running writer, and every other name, are left alone. The count
    // removed.
    static int RemoveStaleTemporaries(std::string_view path);
    // The same for every file of one folder named in fileNames, in a single
    // pass over the folder.
    static int RemoveStaleTemporaries(std::string_view folder, const std::set<std::string>& fileNames);

private:
    std::string mPath;
    std::string mTemporaryPath;
    int mDescriptor = -1;
    int mError = 0;
    bool mFlushed = false;
};

} // namespace Platform
