#pragma once

#include <string>
#include <string_view>

namespace Platform {

// Tells whether another instance of the program runs for this user: an
// exclusive flock on <instance folder>/<name>.lock (UserFolders::Instances,
// the same whatever the process's environment), taken by the constructor and
// held until the object is destroyed or the process ends (the system then
// drops it even after a crash). The lock file stays; only the lock matters. The descriptor is not
// inherited by started programs, but a forked child that does not exec shares
// the lock. Made and destroyed on one thread.
class InstanceLock {
public:
    enum class State { Held, HeldElsewhere, Failed };

    // The name is made a valid file name first.
    explicit InstanceLock(std::string_view name);
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    State GetState() const { return mState; }
    // For Failed: the negative errno value of the step that failed.
    int Error() const { return mError; }
    const std::string& FilePath() const { return mFilePath; }

private:
    std::string mFilePath;
    int mDescriptor = -1;
    State mState = State::Failed;
    int mError = 0;
};

} // namespace Platform
