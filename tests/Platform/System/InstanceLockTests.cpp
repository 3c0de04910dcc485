#include "Platform/System/InstanceLock.h"

#include "TestEnvironment.h"

#include <sys/wait.h>

using namespace Platform;

namespace {

class InstanceLockTest : public TestEnvironment {
protected:
    // The state a fresh process sees for the lock, as its exit code.
    static int StateInChild(const char* name)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            InstanceLock lock(name);
            ::_exit(static_cast<int>(lock.GetState()));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static constexpr int kHeld = static_cast<int>(InstanceLock::State::Held);
    static constexpr int kHeldElsewhere = static_cast<int>(InstanceLock::State::HeldElsewhere);
};

TEST_F(InstanceLockTest, AnotherProcessSeesTheLockUntilItIsReleased)
{
    {
        InstanceLock lock("Vantor_DEVICE_FAMILY_NAME_String_TidewellPrevent");
        ASSERT_EQ(lock.GetState(), InstanceLock::State::Held);
        EXPECT_EQ(lock.FilePath(), Sub("run/Vantor_DEVICE_FAMILY_NAME_String_TidewellPrevent.lock"));
        EXPECT_EQ(StateInChild("Vantor_DEVICE_FAMILY_NAME_String_TidewellPrevent"), kHeldElsewhere);
        EXPECT_EQ(StateInChild("OtherName"), kHeld);
    }
    EXPECT_EQ(StateInChild("Vantor_DEVICE_FAMILY_NAME_String_TidewellPrevent"), kHeld);
}

TEST_F(InstanceLockTest, ASecondLockInTheSameProcessIsRefused)
{
    InstanceLock first("name");
    InstanceLock second("name");
    EXPECT_EQ(first.GetState(), InstanceLock::State::Held);
    EXPECT_EQ(second.GetState(), InstanceLock::State::HeldElsewhere);
}

TEST_F(InstanceLockTest, ProcessExitReleasesTheLockWithoutCleanUp)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(ready[0]);
        auto* lock = new InstanceLock("crashy");
        const char state = static_cast<char>(lock->GetState());
        (void)!::write(ready[1], &state, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char state = -1;
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(state, kHeld);
    {
        InstanceLock lock("crashy");
        EXPECT_EQ(lock.GetState(), InstanceLock::State::HeldElsewhere);
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    InstanceLock lock("crashy");
    EXPECT_EQ(lock.GetState(), InstanceLock::State::Held);
}

TEST_F(InstanceLockTest, NamesCannotLeaveTheRuntimeFolder)
{
    InstanceLock lock("../../escape");
    EXPECT_EQ(lock.GetState(), InstanceLock::State::Held);
    EXPECT_EQ(lock.FilePath(), Sub("run/.._.._escape.lock"));
}

TEST_F(InstanceLockTest, FailsWithoutAPrivateInstanceFolder)
{
    Set("KW_INSTANCE_DIR", Sub("missing/run"));
    InstanceLock lock("name");
    EXPECT_EQ(lock.GetState(), InstanceLock::State::Failed);
    EXPECT_LT(lock.Error(), 0);
}

} // namespace
