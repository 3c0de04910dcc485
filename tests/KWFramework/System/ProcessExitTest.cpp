#include "KWFramework/Notification/LNotificationCenterManager.h"
#include "KWFramework/System/DebugLog.h"
#include "KWFramework/System/GlobalOrder.h"
#include "KWFramework/System/ProcessGlobal.h"
#include "KWFramework/System/TThreadPool.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// These tests run in child processes that end with exit(), so that the
// process-wide objects go the way they go in the programs.
namespace KW {
namespace {

using Pool = TThreadPool<RetriggerableThreader>;

void WriteToStandardError(const std::string& text)
{
    (void)::write(STDERR_FILENO, text.data(), text.size());
}

// The places of the framework's notification and log objects that are still
// alive, in the order they will go; repeated places are shown once.
std::string AliveNotificationObjects()
{
    static const std::set<int> watched = {
        GlobalOrder::NotificationLock,  GlobalOrder::NotificationQueueLock,     GlobalOrder::DebugLog,
        GlobalOrder::NotificationPool,  GlobalOrder::ConstantTexts,             GlobalOrder::NotificationCenterManager,
        GlobalOrder::PostingReceiver,   GlobalOrder::MidiComm};
    std::string text;
    int previous = -1;
    for (const int order : ProcessGlobals::GetInstance().GetDestructionOrder()) {
        if (watched.count(order) == 0 || order == previous)
            continue;
        text += (text.empty() ? "" : " ") + std::to_string(order);
        previous = order;
    }
    return text;
}

// Posts one notification into the "application" centre from a pool thread,
// as the MIDI layer's threads do while it stops.
class Poster : public LThreadWorker {
public:
    KWRESULT DoWork(RCPtr<LRefCountedObject>*) override
    {
        const RCPtr<LNotificationCenter>& center = LNotificationCenterManager::GetInstance()->GetNotificationCenter(
            LNotificationCenterManager::GetApplicationCenterName());
        posted.set_value(center->PostNotification(LNotification::Create(u"NID_MIDI_DATA_CAPTURED")));
        return 0;
    }

    std::promise<KWRESULT> posted;
};

// Stands in for the MIDI communication singleton, placed where it will be.
class MidiCommStandIn {
public:
    ~MidiCommStandIn()
    {
        const RCPtr<Poster> poster(new Poster);
        std::future<KWRESULT> posted = poster->posted.get_future();
        mPool->QueueWork(poster, nullptr, 0);
        const bool ran = posted.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        mPool = nullptr;
        WriteToStandardError("midi posted " + (ran ? std::to_string(posted.get()) : std::string("nothing")) +
                             " before " + AliveNotificationObjects() + ";");
    }

private:
    RCPtr<Pool> mPool{new Pool(1, Thread::kPriorityHighest)};
};

constinit ProcessGlobal<MidiCommStandIn> gMidiComm(GlobalOrder::MidiComm);

// Placed below everything: shows what is left when the exit pass ends.
struct LastProbe {
    ~LastProbe() { WriteToStandardError("then \"" + AliveNotificationObjects() + "\";"); }
};
constinit ProcessGlobal<LastProbe> gLastProbe(0);

[[noreturn]] void UseTheNotificationSystemAndExit()
{
    gLastProbe.Get();
    LNotification::SetPoolingEnabled(true);
    // A notification in the pool, one in the queue, and the shared receiver set.
    LNotification::Create(u"NID_IDLE");
    const RCPtr<LNotificationCenter>& center = LNotificationCenterManager::GetInstance()->GetNotificationCenter(
        LNotificationCenterManager::GetApplicationCenterName());
    center->PostNotification(LNotification::Create(u"NID_DEVICE_STATE_CHANGE"));
    LNotificationQueue::GetSharedPostingReceiver() = center->GetPostingReceiver();
    DebugLog::GetInstance();
    gMidiComm.Get();
    std::exit(0);
}

TEST(ProcessExitTest, TheMidiSingletonGoesFirstAndTheNotificationLocksLast)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The post succeeds (the queue holds 2) while every notification object
    // is still there; afterwards nothing of them is left.
    EXPECT_EXIT(UseTheNotificationSystemAndExit(), ::testing::ExitedWithCode(0),
                "^midi posted 2 before 710 700 600 400 200 110 100;then \"\";$");
}

class Thrower : public LThreadWorker {
public:
    KWRESULT DoWork(RCPtr<LRefCountedObject>*) override
    {
        started.set_value();
        throw std::runtime_error("bad capture record");
    }

    std::promise<void> started;
};

enum class LogTarget { Udp, StandardError };

// The first datagram that holds text, or nothing after 10 s of silence.
std::string ReceiveDatagramWith(int socket, const std::string& text)
{
    for (;;) {
        pollfd wanted{socket, POLLIN, 0};
        if (::poll(&wanted, 1, 10000) <= 0)
            return {};
        char buffer[65536];
        const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count < 0)
            return {};
        std::string datagram(buffer, static_cast<std::size_t>(count));
        if (datagram.find(text) != std::string::npos)
            return datagram;
    }
}

[[noreturn]] void ThrowInAPoolItemAndExit(LogTarget target)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        std::exit(2);
    if (target == LogTarget::Udp) {
        DebugLog::GetInstance().SetHostName("127.0.0.1");
        DebugLog::GetInstance().SetPort(ntohs(address.sin_port));
    } else {
        DebugLog::GetInstance();
    }

    RCPtr<Pool> pool(new Pool(1, Thread::kPriorityHighest));
    const RCPtr<Thrower> thrower(new Thrower);
    std::future<void> started = thrower->started.get_future();
    pool->QueueWork(thrower, nullptr, 0);
    if (started.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        std::exit(3);
    // Waits for the running item, which logs before it ends.
    pool = nullptr;
    if (target == LogTarget::Udp)
        WriteToStandardError("UDP: " + ReceiveDatagramWith(socket, "bad capture record"));
    ::close(socket);
    std::exit(0);
}

TEST(ProcessExitTest, AnExceptionInAPoolItemReachesTheDebugLogsTarget)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string line = "Work item on thread \"[^\"]*\" failed with an exception: bad capture record\n";
    const struct {
        LogTarget target;
        std::string output;
    } cases[] = {
        // Only the datagram: nothing went to standard error on the way.
        {LogTarget::Udp, "^UDP: " + line + "$"},
        {LogTarget::StandardError, "^" + line + "$"},
    };
    for (const auto& each : cases)
        EXPECT_EXIT(ThrowInAPoolItemAndExit(each.target), ::testing::ExitedWithCode(0), each.output);
}

} // namespace
} // namespace KW
