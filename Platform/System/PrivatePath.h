#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace Platform {

// Whether a path can hold what only this user may change, such as the
// instance lock: a real folder of this user's that nobody else may enter, in
// folders that nobody else can change, or a regular file of this user's.
// When it cannot, it keeps the path that stands in the way and why, to be
// told to the user.
//
// The folders above are walked as the path gives them, one level at a time
// from the root, without resolving the path first: each must belong to
// this user or to root, and may be writable by group or others only when its
// sticky bit is set (as /tmp), since another account could otherwise rename
// what lies below away and put something of its own in its place. A symbolic
// link on the way is followed only when it belongs to this user or to root
// (the folder that holds it has passed by then), and the folders it leads
// to are judged the same way; another account's link is refused, also
// where the kernel would follow it.
//
// A folder's group counts as nobody else when it has exactly one member,
// this user (as where every account has a group of its own), and the
// folder carries no access list: its group bits are then judged as if
// they were clear. The group's members are looked up once per run (see
// the source); the look-ups may come from any thread.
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
        NoHome,       // the account's home folder is missing or cannot be reached (Error)
    };
    enum class Creation { MakeWhenMissing, NeverMake };

    PrivatePath() = default;
    explicit PrivatePath(std::string path, Problem problem = Problem::None, int error = 0);

    // Checks a folder without following a link in its place; with
    // MakeWhenMissing a missing folder is made first, with mode 0700 (its
    // parent must exist). A '\' in the path is a separator, as for Path:
    // the folder checked, which Path gives, is the one that Path::Join puts
    // files in. The folders above it are checked first, as the class says,
    // and one that fails is the answer (IsAbove), before anything is made.
    static PrivatePath Folder(const std::string& given, Creation creation);
    // Checks a folder as the folders above a private one are checked, itself
    // included: it may be read by others, and written by them only when it
    // is sticky; a link in its place is followed as one on the way would be.
    // What this user keeps there (settings) cannot be changed by anyone else.
    // With MakeWhenMissing each missing level is made, with mode 0700, once
    // the one holding it has passed; without, a missing one is CannotBeMade
    // with ENOENT. When `above` is given (a folder below this one), every
    // failure is told as a folder above it.
    static PrivatePath ProtectedFolder(const std::string& given, Creation creation,
                                       const std::string& above = {});
    // Where making the missing levels of an absolute folder would begin: the
    // nearest folder on its way that is there, reached as the walk reaches
    // it (each link of this user's or root's followed, ".." taken from where
    // the links led), and whether a level below it is missing. False when
    // the way ends otherwise: at what is not a folder, at a level whose
    // status cannot be read, at another account's link, or past as many
    // links as the kernel follows in one path. Nothing is judged or made.
    static bool NearestFolder(const std::string& given, std::string& nearest, bool& missing);
    // Checks the status of a file (from lstat or fstat): a regular file of
    // this user's. Its mode is not looked at.
    static PrivatePath File(const std::string& path, const struct stat& info);

    bool IsUsable() const { return mProblem == Problem::None; }
    const std::string& Path() const { return mPath; }
    Problem GetProblem() const { return mProblem; }
    // The errno value behind CannotBeMade, CannotBeReached, CannotBeWritten
    // and NoHome; else 0.
    int Error() const { return mError; }
    // The rights bits behind OpenToOthers: the folder's mode, whose group
    // bits may count for nobody else (see the class).
    mode_t Mode() const { return mMode; }
    // True when Path is a folder above the one checked (Below), or a link on
    // the way to it, not that folder itself.
    bool IsAbove() const { return !mBelow.empty(); }
    const std::string& Below() const { return mBelow; }
    // True when what stands at Path belongs to another account (NotYours,
    // or another account's file or link where a folder or file of this
    // user's belongs): not this user's to remove.
    bool BelongsToOthers() const { return mProblem == Problem::NotYours || mOthers; }

    // For a folder of this user's that others may change (OpenToOthers),
    // other than the home folder given or one above it, the command that
    // takes their access away: "chmod go-w FOLDER" for a folder judged as
    // the folders on the way are, "chmod 0700 FOLDER" for a private one.
    // Empty otherwise: what is not the user's, or holds more than the
    // user's, is not the user's to change. "chmod go-w" names with the
    // folder every further one on the way that needs the same change (the
    // walk goes on past the first without making anything), and those of
    // `alike`, another judgement, when it needs the same change too: one run
    // tells them all.
    std::string TakeAccessAway(const std::string& home) const;
    std::string TakeAccessAway(const std::string& home, const PrivatePath& alike) const;
    // True when Path lies on a file system mounted read-only: nothing there
    // can be changed, its rights and its owner included.
    bool IsOnReadOnlyFileSystem() const;

    // A path as one word of a shell's command line: as it is when a shell
    // takes it so, else in single quotes.
    static std::string ShellWord(const std::string& path);

    // The path and why it cannot be used, as part of a sentence:
    // "/tmp/kw-runtime-1000 belongs to another user", or for a folder above
    // "/srv/shared, above /srv/shared/run, belongs to another user". Empty
    // when usable.
    std::string Describe() const;

private:
    // The walk of an absolute folder down to its last level, which is
    // judged too, as the class says. A failure is told as above `below`
    // unless it is `below` itself; without MakeWhenMissing a missing level
    // is CannotBeMade for `below`.
    static PrivatePath Walk(const std::string& folder, Creation creation, const std::string& below);

    std::string mPath;
    Problem mProblem = Problem::None;
    int mError = 0;
    mode_t mMode = 0;
    std::string mBelow;
    bool mOthers = false;
    // The folders below Path on the way that need what a sticky bit
    // would have done too, in order.
    std::vector<std::string> mAlsoOpen;
    // The rights that others have on Path as they count (OthersRights).
    mode_t mRights = 0;
    // OpenToOthers where a sticky bit would have done.
    bool mStickyWouldDo = false;
    // OpenToOthers of a folder of this user's.
    bool mYours = false;
};

} // namespace Platform
