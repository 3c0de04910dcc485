#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace Platform {

// Whether a path can hold what only this user may change, such as the
// instance lock: a real folder of this user's that nobody else may enter, in
// folders that nobody else can change, or a regular file of this user's.
// When it cannot, it keeps the path that stands in the way and why, to be
// told to the user.
class PrivatePath {
public:
    enum class Problem {
        None,
        NotAbsolute,     // given as a relative path
        CannotBeMade,    // missing, and making it failed (Error)
        CannotBeReached, // its status cannot be read (Error)
        CannotBeWritten, // nothing can be made or opened for writing in it (Error)
        NotAFolder,
        NotAFile,
        Symlink,
        NotYours,
        OpenToOthers, // group or others have rights on it (Mode)
    };
    enum class Creation { MakeWhenMissing, NeverMake };

    PrivatePath() = default;
    explicit PrivatePath(std::string path, Problem problem = Problem::None, int error = 0);

    // Checks a folder without following a link in its place; with
    // MakeWhenMissing a missing folder is made first, with mode 0700 (its
    // parent must exist). A '\' in the path is a separator, as for Path:
    // the folder checked, which Path gives, is the one that Path::Join puts
    // files in. Every folder above it, after the links on the way are
    // resolved, must belong to this user or to root, and may be writable by
    // group or others only when its sticky bit is set (as /tmp): another
    // account could otherwise rename the folder away and put one of its own
    // in its place. Those are checked first, and one that fails is the
    // answer (IsAbove), before anything is made.
    static PrivatePath Folder(const std::string& given, Creation creation);
    // Checks the status of a file (from lstat or fstat): a regular file of
    // this user's. Its mode is not looked at.
    static PrivatePath File(const std::string& path, const struct stat& info);

    bool IsUsable() const { return mProblem == Problem::None; }
    const std::string& Path() const { return mPath; }
    Problem GetProblem() const { return mProblem; }
    // The errno value behind CannotBeMade, CannotBeReached and CannotBeWritten; else 0.
    int Error() const { return mError; }
    // The rights bits behind OpenToOthers.
    mode_t Mode() const { return mMode; }
    // True when Path is a folder above the one checked (Below), not that
    // folder itself.
    bool IsAbove() const { return !mBelow.empty(); }
    const std::string& Below() const { return mBelow; }

    // The path and why it cannot be used, as part of a sentence:
    // "/tmp/kw-runtime-1000 belongs to another user", or for a folder above
    // "/srv/shared, above /srv/shared/run, belongs to another user". Empty
    // when usable.
    std::string Describe() const;

private:
    // The check of the folders above an absolute path: usable, or the
    // first that fails, nearest first.
    static PrivatePath FoldersAbove(const std::string& path);

    std::string mPath;
    Problem mProblem = Problem::None;
    int mError = 0;
    mode_t mMode = 0;
    std::string mBelow;
};

} // namespace Platform
