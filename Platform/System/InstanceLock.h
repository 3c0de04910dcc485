#pragma once

#include "Platform/System/PrivatePath.h"
#include "Platform/System/UserFolders.h"

#include <string>
#include <string_view>

namespace Platform {

// Tells whether another instance of the program runs for this user: an
// exclusive flock on <name>[@<host>].lock in the place UserFolders::Instances
// chooses (the same whatever the process's environment), taken by the
// constructor and held until the object is destroyed or the process ends
// (the system then drops it even after a crash). The lock file stays; only the lock matters.
// On a read-only file system a lock file that is there already is locked
// through a descriptor open for reading (local file systems allow it).
// The descriptor is not inherited by started programs, but a forked child
// that does not exec shares the lock. Made and destroyed on one thread.
//
// Failed means the answer cannot be told: the folder or the lock file is
// not this user's alone, or cannot be made or written. Another account
// could then take or drop the lock at will, so a caller that guards a
// device must not go on.
class InstanceLock {
public:
    enum class State { Held, HeldElsewhere, Failed };

    // The name is made a valid file name first.
    explicit InstanceLock(std::string_view name);
    // The same in the given place, as UserFolders::Instances or
    // UserFolders::InstancesUnder chose it.
    InstanceLock(std::string_view name, UserFolders::InstancePlace place);
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    State GetState() const { return mState; }
    // For Failed: the negative errno value of the step that failed, -EACCES
    // when the folder or the file is not safe, -EROFS whenever a read-only
    // file system was met on the way.
    int Error() const { return mError; }
    // Empty when no usable folder was found.
    const std::string& FilePath() const { return mFilePath; }
    // The place chosen, once: where the holder's socket goes too
    // (InstanceSocketPath), so that a second instance that finds the lock
    // finds the holder.
    const UserFolders::InstancePlace& Place() const { return mPlace; }
    // For Failed: the folder or file in the way and why. Else usable.
    const PrivatePath& Problem() const { return mProblem; }
    // For Failed: one sentence that names the folder or file in the way, says
    // why, and what the user can do about it.
    std::string Explain() const;

private:
    void Fail(PrivatePath problem, int error);

    UserFolders::InstancePlace mPlace;
    std::string mFilePath;
    int mDescriptor = -1;
    State mState = State::Failed;
    int mError = 0;
    PrivatePath mProblem;
};

} // namespace Platform
