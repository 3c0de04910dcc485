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
// leaves the old file as it was. A symbolic link is followed by default: the
// file it points to is replaced and the link stays. Results: 0 or a negative
// errno value; a failed Write is remembered and reported again by Commit. One
// thread at a time.
class AtomicFileWriter {
public:
    // What Begin does with a symbolic link at the path.
    enum class Links {
        // The file it points to is replaced; the link stays.
        Follow,
        // The link itself is replaced by the new file; what it points to is
        // left alone.
        Replace,
    };

    explicit AtomicFileWriter(std::string_view path, Links links = Links::Follow);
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
    // Commit, keeping the file it replaces (a hard link to it under a
    // temporary name, removed with the writer) so that Undo can put it back.
    // Where no such link can be made the commit still happens, and Undo
    // then fails with the link's error.
    int CommitUndoably();
    // After CommitUndoably: puts the replaced file back, or removes the new
    // one when the commit replaced none. 0 or a negative errno value.
    int Undo();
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
    // A new name beside the target, ".<name>.tmp-<pid>-<number>", as
    // RemoveStaleTemporaries knows them; the caller makes it without
    // replacing anything and takes another when it exists.
    std::string TemporaryName() const;
    void DropKeptOld();

    std::string mPath;
    // The file name temporaries are named after: the path's, a followed
    // link's own.
    std::string mName;
    Links mLinks = Links::Follow;
    std::string mTemporaryPath;
    int mDescriptor = -1;
    int mError = 0;
    bool mFlushed = false;
    // After CommitUndoably: whether it replaced a file, the link to the
    // replaced file, and why none could be made.
    bool mCommittedUndoably = false;
    bool mReplacedOld = false;
    std::string mKeptOldPath;
    int mKeepOldError = 0;
};

} // namespace Platform
