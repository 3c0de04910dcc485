/*
 * Replaces a file by filling a temporary one beside it and renaming that into place. Begin picks
 * the name and opens the descriptor, Write fills it, Flush syncs and closes it, and Commit
 * renames, running Flush first when the caller has not. An error is held in mError and stops the
 * later steps until Begin clears it. CommitUndoably adds a hard link to the old entry before the
 * rename, and Undo renames that link back. The static functions at the end recognise leftover
 * temporaries by their names and remove them.
 */
#include "Platform/System/AtomicFileWriter.h"

#include "Platform/System/Path.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <signal.h>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// Shared by the writers of the process, so two of them on different threads draw different
// numbers; the process id in the name separates processes.
std::atomic<unsigned> gTemporaryCounter{0};

int WriteAll(int descriptor, const char* bytes, std::size_t size)
{
    // write may take fewer bytes than asked, so the rest goes out in further rounds.
    while (size > 0) {
        const ssize_t count = ::write(descriptor, bytes, size);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -errno;
        }
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    return 0;
}

// A rename changes the folder's entries, which fsync of the file itself need not cover, so the
// folder is flushed separately.
void SyncFolder(const std::string& path)
{
    std::string folder = Path::Folder(path);
    if (folder.empty()) {
        folder = ".";
    }
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        // The rename has happened; a folder that cannot be flushed does not undo it.
        (void)::fsync(descriptor);
        ::close(descriptor);
    }
}

// The longest name a folder entry may have on the file systems we write to.
constexpr std::size_t kMaxFileNameBytes = 255;

// The start of the name, at most the given bytes, not cut inside a UTF-8
// sequence: any file name that fits has a temporary name that fits too.
std::string TemporaryStem(const std::string& name, std::size_t bytes)
{
    if (name.size() <= bytes) {
        return name;
    }
    std::size_t end = bytes;
    // name[end] is the first byte left out. While it is a continuation byte the cut moves back:
    // for the bytes 61 C3 A9 62 and a limit of 2, A9 moves the cut to 1 and only 61 is kept.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        --end;
    }
    return name.substr(0, end);
}

} // namespace

AtomicFileWriter::AtomicFileWriter(std::string_view path, Links links)
    : mPath(Path::ToPosix(path)), mLinks(links)
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    // After a successful Commit the temporary path is empty, so Discard leaves the new file alone.
    Discard();
    DropKeptOld();
}

std::string AtomicFileWriter::TemporaryName() const
{
    const std::string suffix =
        ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(gTemporaryCounter.fetch_add(1));
    // The stem gets what the dot and the suffix leave of 255 bytes: the 11 bytes of .tmp-1234-0
    // leave 243.
    const std::string candidate = "." + TemporaryStem(mName, kMaxFileNameBytes - 1 - suffix.size()) + suffix;
    const std::string folder = Path::Folder(mPath);
    return folder.empty() ? candidate : Path::Join(folder, candidate);
}

int AtomicFileWriter::Begin()
{
    // A writer can be used again; a new Begin gives up the Undo of the round before.
    Discard();
    DropKeptOld();
    mCommittedUndoably = false;
    mError = 0;
    mFlushed = false;
    mName = Path::FileName(mPath);
    if (mName.empty()) {
        return mError = -EISDIR;
    }
    struct stat link {};
    const bool isLink = ::lstat(mPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    // mPath becomes the target, so the temporary file lands in the target's folder, where a rename
    // can reach it.
    if (isLink && mLinks == Links::Follow) {
        if (char* target = ::realpath(mPath.c_str(), nullptr)) {
            mPath = target;
            std::free(target);
        }
    }
    // A link that is replaced gives the new file neither its target's kind
    // nor its permissions.
    struct stat old {};
    const bool replacing = !(isLink && mLinks == Links::Replace) && ::stat(mPath.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) {
        return mError = -EISDIR;
    }
    // O_EXCL makes open fail on a taken name, and the counter then gives the next candidate.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = TemporaryName();
        const int descriptor =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            mDescriptor = descriptor;
            mTemporaryPath = std::move(candidate);
            // The umask cuts down the mode given to open, so the old bits are set explicitly;
            // 07777 strips the file type from st_mode.
            if (replacing) {
                (void)::fchmod(mDescriptor, old.st_mode & 07777);
            }
            return 0;
        }
        if (errno != EEXIST && errno != EINTR) {
            return mError = -errno;
        }
    }
    return mError = -EEXIST;
}

int AtomicFileWriter::Write(const void* data, std::size_t size)
{
    // After a failed write the contents may have a hole, so later writes are refused with the same
    // error.
    if (mError != 0) {
        return mError;
    }
    if (mDescriptor < 0) {
        return mError = -EBADF;
    }
    return mError = WriteAll(mDescriptor, static_cast<const char*>(data), size);
}

int AtomicFileWriter::Flush()
{
    if (mError == 0 && mDescriptor < 0) {
        mError = -EBADF;
    }
    // The data must reach the disk before the rename, or a crash could leave the final name with
    // incomplete contents.
    if (mError == 0 && ::fsync(mDescriptor) != 0) {
        mError = -errno;
    }
    if (mError == 0) {
        const int result = ::close(mDescriptor);
        // Cleared before the result is examined, so that Discard does not close the same number a
        // second time.
        mDescriptor = -1;
        if (result != 0) {
            mError = -errno;
        }
    }
    if (mError != 0) {
        const int error = mError;
        Discard();
        mError = error;
        return error;
    }
    mFlushed = true;
    return 0;
}

int AtomicFileWriter::Commit()
{
    if (!mFlushed) {
        if (const int result = Flush(); result < 0) {
            return result;
        }
    }
    mFlushed = false;
    if (mError == 0 && ::rename(mTemporaryPath.c_str(), mPath.c_str()) != 0) {
        mError = -errno;
    }
    if (mError != 0) {
        const int error = mError;
        Discard();
        mError = error;
        return error;
    }
    // The rename has used up this name; clearing it keeps Discard from unlinking it.
    mTemporaryPath.clear();
    SyncFolder(mPath);
    return 0;
}

int AtomicFileWriter::CommitUndoably()
{
    DropKeptOld();
    mCommittedUndoably = false;
    mKeepOldError = 0;
    // The entry at the path is what the commit replaces: a file, or with
    // Links::Replace a link, which the hard link keeps as a link.
    struct stat info {};
    const bool replacing = ::lstat(mPath.c_str(), &info) == 0;
    if (replacing) {
        // Stands when all 100 names are taken; success sets 0 and another error overwrites it.
        mKeepOldError = -EEXIST;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string candidate = TemporaryName();
            // Has to come before Commit, whose rename drops the old entry from the path.
            if (::linkat(AT_FDCWD, mPath.c_str(), AT_FDCWD, candidate.c_str(), 0) == 0) {
                mKeptOldPath = std::move(candidate);
                mKeepOldError = 0;
                break;
            }
            if (errno != EEXIST && errno != EINTR) {
                mKeepOldError = -errno;
                break;
            }
        }
    }
    if (const int result = Commit(); result < 0) {
        DropKeptOld();
        return result;
    }
    mCommittedUndoably = true;
    mReplacedOld = replacing;
    return 0;
}

int AtomicFileWriter::Undo()
{
    if (!mCommittedUndoably) {
        return -EINVAL;
    }
    // Nothing stood at the path before, so undoing means removing; a file already gone counts as
    // done.
    if (!mReplacedOld) {
        if (::unlink(mPath.c_str()) != 0 && errno != ENOENT) {
            return -errno;
        }
    } else if (mKeptOldPath.empty()) {
        // The commit stays marked as undoable, so another Undo gives the same error.
        return mKeepOldError;
    } else if (::rename(mKeptOldPath.c_str(), mPath.c_str()) != 0) {
        return -errno;
    }
    mKeptOldPath.clear();
    mCommittedUndoably = false;
    SyncFolder(mPath);
    return 0;
}

void AtomicFileWriter::Discard()
{
    // mError is left as it is, so a failed writer goes on reporting its error.
    mFlushed = false;
    if (mDescriptor >= 0) {
        ::close(mDescriptor);
        mDescriptor = -1;
    }
    if (!mTemporaryPath.empty()) {
        ::unlink(mTemporaryPath.c_str());
        mTemporaryPath.clear();
    }
}

void AtomicFileWriter::DropKeptOld()
{
    if (!mKeptOldPath.empty()) {
        ::unlink(mKeptOldPath.c_str());
        mKeptOldPath.clear();
    }
}

int AtomicFileWriter::WriteFile(std::string_view path, std::string_view bytes)
{
    AtomicFileWriter writer(path);
    // An early return cleans up too, as the writer's destructor removes the temporary file.
    if (const int result = writer.Begin(); result < 0) {
        return result;
    }
    if (const int result = writer.Write(bytes); result < 0) {
        return result;
    }
    return writer.Commit();
}

int AtomicFileWriter::RemoveStaleTemporaries(std::string_view path)
{
    const std::string posix = Path::ToPosix(path);
    const std::string name = Path::FileName(posix);
    if (name.empty()) {
        return 0;
    }
    return RemoveStaleTemporaries(Path::Folder(posix), std::set<std::string>{name});
}

int AtomicFileWriter::RemoveStaleTemporaries(std::string_view folderPath, const std::set<std::string>& fileNames)
{
    std::string folder = Path::ToPosix(folderPath);
    if (folder.empty()) {
        folder = ".";
    }
    if (fileNames.empty()) {
        return 0;
    }
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return 0;
    }
    // Names are gathered first and unlinked after the listing is closed, so this loop does not
    // change the folder it is reading.
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(listing)) {
        // ".<file name>.tmp-<pid>-<number>", both numbers decimal.
        const std::string_view entryName(entry->d_name);
        // The last marker counts, as the file name may itself contain .tmp- text. In
        // .a.txt.tmp-12-3 it is at 6, which gives the name a.txt, pid 12 and number 3; a marker
        // below 2 leaves no name.
        const std::size_t marker = entryName.rfind(".tmp-");
        if (!entryName.starts_with('.') || marker == std::string_view::npos || marker < 2 ||
            fileNames.count(std::string(entryName.substr(1, marker - 1))) == 0) {
            continue;
        }
        const std::string_view rest = entryName.substr(marker + 5);
        const std::size_t dash = rest.find('-');
        // At most ten digits keep stoll below from overflowing.
        const auto digits = [](std::string_view text) {
            return !text.empty() && text.size() <= 10 &&
                   text.find_first_not_of("0123456789") == std::string_view::npos;
        };
        if (dash == std::string_view::npos || !digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) {
            continue;
        }
        const long long pid = std::stoll(std::string(rest.substr(0, dash)));
        // Signal 0 sends nothing and only tests for the process. Errors other than ESRCH, such as
        // EPERM for another user's process, count as running. The range check comes first because
        // kill treats 0 and negative ids as groups.
        const bool running = pid > 0 && pid <= INT32_MAX && pid != ::getpid() &&
                             (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH);
        if (!running) {
            stale.emplace_back(entryName);
        }
    }
    ::closedir(listing);
    int removed = 0;
    for (const std::string& entryName : stale) {
        const std::string stalePath = Path::Join(folder, entryName);
        struct stat info {};
        // lstat looks at the entry itself, so a link or folder with a matching name stays.
        if (::lstat(stalePath.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::unlink(stalePath.c_str()) == 0) {
            ++removed;
        }
    }
    return removed;
}

} // namespace Platform
