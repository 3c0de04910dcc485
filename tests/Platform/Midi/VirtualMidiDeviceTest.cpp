/*
 * Tests the device's side of a virtual port: which names it can publish, how it treats socket
 * files already in the folder, whom it serves, and how a listening socket gets into place. Where
 * the backend would hide a step, the tests use raw sockets, inotify, a second user or the
 * processor affinity. The last group steers Publish through two test settings, a hook called when
 * a stale socket is found and forced errors for moving and linking. Those settings lie outside the
 * device objects, so the fixture's destructor resets them.
 */
#include "MidiTestSupport.h"

#include "Platform/Midi/VirtualMidiBackend.h"
#include "Platform/Midi/VirtualMidiDevice.h"
#include "Platform/Midi/VirtualMidiSocket.h"
#include "Platform/Midi/VirtualMidiTestSeams.h"
#include "Support/OtherUser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace Platform;
using namespace MidiTest;

namespace {

using TestSupport::AsOtherUser;

class VirtualMidiDeviceTest : public VirtualMidiTest {
protected:
    VirtualMidiBackend backend;
};

TEST_F(VirtualMidiDeviceTest, InvalidNamesAreNotPublished)
{
    // The empty name, a parent folder, a path with a separator, and 200 characters, more than the
    // 108 bytes of a Linux socket address can hold.
    for (const std::string& name : {std::string(), std::string(".."), std::string("a/b"), std::string(200, 'x')}) {
        VirtualMidiDevice device(name, nullptr);
        EXPECT_EQ(device.Publish(), MidiResult::InvalidArgument) << name;
        EXPECT_FALSE(device.IsPublished());
    }
    EXPECT_TRUE(backend.ListInputs().empty());
}

TEST_F(VirtualMidiDeviceTest, SocketsLeftByADeadDeviceAreReplaced)
{
    {
        // The hard links made below give both sockets a second name outside the port folder, so
        // the files survive when the device goes at the end of this block.
        VirtualMidiDevice first("TORVEX", nullptr);
        ASSERT_EQ(first.Publish(), MidiResult::Ok);
        // Keep the files as a crash would: move them away and back after the close.
        ASSERT_EQ(::link((Root() + "/in/TORVEX").c_str(), (Temp() + "/in-stale").c_str()), 0);
        ASSERT_EQ(::link((Root() + "/out/TORVEX").c_str(), (Temp() + "/out-stale").c_str()), 0);
    }
    ASSERT_EQ(::rename((Temp() + "/in-stale").c_str(), (Root() + "/in/TORVEX").c_str()), 0);
    ASSERT_EQ(::rename((Temp() + "/out-stale").c_str(), (Root() + "/out/TORVEX").c_str()), 0);
    // Listing looks at the files only, so a dead port is still shown. Opening it finds nobody
    // listening and answers NotFound.
    ASSERT_EQ(backend.ListInputs().size(), 1u);
    std::unique_ptr<MidiOutput> output;
    EXPECT_EQ(backend.OpenOutput("virtual:TORVEX", output), MidiResult::NotFound);

    ByteSink received;
    VirtualMidiDevice second("TORVEX", received.ReceiveCallback());
    // Publishing must notice that nobody listens on the old files and put its own sockets in their
    // place; otherwise the name would stay blocked after a crash.
    ASSERT_EQ(second.Publish(), MidiResult::Ok);
    ASSERT_EQ(backend.OpenOutput("virtual:TORVEX", output), MidiResult::Ok);
    const std::vector<std::uint8_t> note{0x90, 0x40, 0x7F};
    ASSERT_EQ(output->SendShort(note), MidiResult::Ok);
    ASSERT_TRUE(received.WaitForBytes(3));
}

TEST_F(VirtualMidiDeviceTest, ALiveDeviceKeepsItsName)
{
    VirtualMidiDevice first("TORVEX", nullptr);
    ASSERT_EQ(first.Publish(), MidiResult::Ok);
    // Publishing a device that is already published does nothing and succeeds; it does not run
    // into its own sockets and answer Busy.
    EXPECT_EQ(first.Publish(), MidiResult::Ok);
    VirtualMidiDevice second("TORVEX", nullptr);
    EXPECT_EQ(second.Publish(), MidiResult::Busy);
    // The second device never owned the name, so its Unpublish must leave the first one's socket
    // files alone.
    second.Unpublish();
    EXPECT_EQ(backend.ListInputs().size(), 1u);
    std::unique_ptr<MidiOutput> output;
    EXPECT_EQ(backend.OpenOutput("virtual:TORVEX", output), MidiResult::Ok);
}

TEST_F(VirtualMidiDeviceTest, EveryConnectedProgramReceivesWhatTheDeviceSends)
{
    VirtualMidiDevice device("TORVEX", nullptr);
    // Before Publish a send is refused as Closed. Once published, a send with no reader succeeds
    // and its bytes go nowhere.
    EXPECT_EQ(device.Send(std::vector<std::uint8_t>{0xF8}), MidiResult::Closed);
    ASSERT_EQ(device.Publish(), MidiResult::Ok);
    EXPECT_EQ(device.Send(std::vector<std::uint8_t>{0xF8}), MidiResult::Ok);  // nobody listens yet

    ByteSink first;
    ByteSink second;
    std::unique_ptr<MidiInput> in1;
    std::unique_ptr<MidiInput> in2;
    ASSERT_EQ(backend.OpenInput("virtual:TORVEX", first.InputCallback(), in1), MidiResult::Ok);
    ASSERT_EQ(backend.OpenInput("virtual:TORVEX", second.InputCallback(), in2), MidiResult::Ok);
    ASSERT_EQ(in1->Start(), MidiResult::Ok);
    ASSERT_EQ(in2->Start(), MidiResult::Ok);
    ASSERT_TRUE(device.WaitForConnections(2, 0, kWait));

    const std::vector<std::uint8_t> message{0xF0, 0x01, 0x02, 0xF7};
    ASSERT_EQ(device.Send(message), MidiResult::Ok);
    ASSERT_TRUE(first.WaitForBytes(4));
    ASSERT_TRUE(second.WaitForBytes(4));
    EXPECT_EQ(first.Bytes(), message);
    EXPECT_EQ(second.Bytes(), message);

    in1.reset();
    ASSERT_TRUE(device.WaitForConnections(1, 0, kWait));
    // The device notices the closed connection in its own time, so the count is polled, up to 100
    // times with 5 ms between.
    for (int i = 0; i < 100 && device.InputConnectionCount() != 1; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(device.InputConnectionCount(), 1u);
    EXPECT_EQ(device.Send(message), MidiResult::Ok);
    // The total is 8 because this sink already holds the 4 bytes of the first message. The reader
    // that left must not keep the other from being served.
    ASSERT_TRUE(second.WaitForBytes(8));
}

TEST_F(VirtualMidiDeviceTest, ProgramRefusesADeviceOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(Folder().Create(), MidiResult::Ok);
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = Root() + "/in/intruder";
    path.copy(address.sun_path, path.size());
    // Bound while still root, so the file lies in the folder like any other port; only the
    // listening is done as the other user.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A listener's credentials are taken when it starts listening.
    AsOtherUser([&] { ASSERT_EQ(::listen(listener, 4), 0); });

    // Listing does not check who listens. The refusal comes when the port is opened.
    ASSERT_EQ(backend.ListInputs().size(), 1u);
    std::unique_ptr<MidiInput> input;
    EXPECT_EQ(backend.OpenInput("virtual:intruder", {}, input), MidiResult::AccessDenied);
    EXPECT_EQ(input, nullptr);
    ::close(listener);
}

TEST_F(VirtualMidiDeviceTest, DeviceRefusesAProgramOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    ByteSink received;
    VirtualMidiDevice device("TORVEX", received.ReceiveCallback());
    ASSERT_EQ(device.Publish(), MidiResult::Ok);

    bool refused = false;
    AsOtherUser([&] {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = Root() + "/out/TORVEX";
        path.copy(address.sun_path, path.size());
        // The connect itself succeeds, so the refusal can only show in what the device does with
        // the connection afterwards.
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const std::uint8_t note[] = {0x90, 0x3C, 0x64};
        ::send(fd, note, sizeof note, MSG_NOSIGNAL);
        pollfd pfd{fd, POLLIN, 0};
        char byte;
        // A refusal is the device closing the connection: recv then gives 0 for the end of the
        // stream, or an error for a reset. A wait that runs out or a byte that arrives leaves
        // refused false.
        refused = ::poll(&pfd, 1, static_cast<int>(kWait.count())) == 1 && ::recv(fd, &byte, 1, 0) <= 0;
        ::close(fd);
    });
    EXPECT_TRUE(refused);
    EXPECT_EQ(device.OutputConnectionCount(), 0u);

    // The device still serves its own user.
    std::unique_ptr<MidiOutput> output;
    ASSERT_EQ(backend.OpenOutput("virtual:TORVEX", output), MidiResult::Ok);
    ASSERT_EQ(output->SendShort(std::vector<std::uint8_t>{0xC0, 0x05}), MidiResult::Ok);
    ASSERT_TRUE(received.WaitForBytes(2));
    // Only the two bytes of the device's own user are there, so the 3 bytes sent by the other user
    // never reached the callback.
    EXPECT_EQ(received.Bytes(), (std::vector<std::uint8_t>{0xC0, 0x05}));
}


// A watcher told of each socket file the moment it appears in a port folder
// connects to it at once, as a program that lists the folder may: the port
// takes the connection. Every thread shares one processor, so that the
// watcher's wake can come between any two steps of the publish.
TEST_F(VirtualMidiDeviceTest, APortSeenInItsFolderTakesConnections)
{
    // The folders must exist before they can be watched, and before the first publish, or its
    // sockets could appear unseen.
    ASSERT_EQ(Folder().Create(), MidiResult::Ok);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // An event names its watch descriptor and the file but not the folder, so this map leads back
    // to the direction.
    std::map<int, MidiDirection> directions;
    for (const MidiDirection direction : {MidiDirection::Input, MidiDirection::Output}) {
        // IN_CREATE reports a socket bound or linked in the folder, IN_MOVED_TO one renamed into
        // it, so any of these ways of publishing wakes the watcher.
        const int folder = ::inotify_add_watch(watch, Folder().DirectionFolder(direction).c_str(), IN_CREATE | IN_MOVED_TO);
        ASSERT_GE(folder, 0);
        directions[folder] = direction;
    }
    cpu_set_t before;
    ASSERT_EQ(::pthread_getaffinity_np(::pthread_self(), sizeof before, &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the first processor this thread is already allowed to use, since a fixed number might
    // lie outside the allowed set.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    // Set before the watcher and the devices start their threads, because a new thread inherits
    // the affinity of the one that creates it.
    ASSERT_EQ(::pthread_setaffinity_np(::pthread_self(), sizeof one, &one), 0);

    std::mutex mutex;
    std::condition_variable seen;
    std::vector<std::string> refused;
    int attempts = 0;
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        // The events are read in place through a cast, so the buffer needs their alignment.
        alignas(inotify_event) char buffer[4096];
        while (!done) {
            pollfd pfd{watch, POLLIN, 0};
            // The 50 ms limit lets the loop look at done again when no event comes, so that the
            // join below can finish.
            if (::poll(&pfd, 1, 50) <= 0)
                continue;
            const ssize_t length = ::read(watch, buffer, sizeof buffer);
            // One read may return several events of different lengths. Each takes the fixed header
            // plus len bytes of padded name.
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const std::string path = Folder().PortPath(directions.at(event->wd), event->name);
                MidiFd socket;
                const MidiResult result = VirtualMidiSocket::Connect(path, socket);
                std::lock_guard lock(mutex);
                if (result != MidiResult::Ok)
                    refused.push_back(path + ": " + MidiResultName(result));
                ++attempts;
                seen.notify_all();
            }
        }
    });
    for (int cycle = 0; cycle < 200; ++cycle) {
        VirtualMidiDevice device("TORVEX " + std::to_string(cycle), nullptr);
        EXPECT_EQ(device.Publish(), MidiResult::Ok);
        std::unique_lock lock(mutex);
        // Each publish makes two sockets, one for each direction, so the total must reach 2 after
        // cycle 0 and 400 after cycle 199. The device lives until the end of the cycle, so both
        // attempts are made while it is published.
        if (!seen.wait_for(lock, kWait, [&] { return attempts >= 2 * (cycle + 1); })) {
            ADD_FAILURE() << "the watcher saw " << attempts << " ports after " << cycle + 1 << " publishes";
            break;
        }
    }
    done = true;
    watcher.join();
    ::close(watch);
    ::pthread_setaffinity_np(::pthread_self(), sizeof before, &before);
    // The watcher has been joined, so no lock is needed. The streamed message is evaluated only on
    // failure, so front() is not called on an empty vector.
    EXPECT_TRUE(refused.empty()) << refused.size() << " of " << attempts << " refused, first " << refused.front();
}

// A port whose name only just fits a socket address under its folder, where
// a longer name of the folder above would not, is published all the same.
TEST_F(VirtualMidiDeviceTest, APortPathAtTheAddressLimitIsPublished)
{
    // 107 characters and the terminating zero fill a socket address.
    const std::string root = Temp() + "/" + std::string(107 - Temp().size() - 1 - std::string("/out/TORVEX").size(), 'r');
    // With a temporary path of 20 characters the filler is 107 - 20 - 1 - 11 = 75, the root is 96
    // long, and the 11 of "/out/TORVEX" bring the port path to 107.
    const VirtualMidiFolder folder(root);
    ASSERT_EQ(folder.PortPath(MidiDirection::Output, "TORVEX").size(), 107u);
    ByteSink received;
    VirtualMidiDevice device("TORVEX", received.ReceiveCallback(), folder);
    ASSERT_EQ(device.Publish(), MidiResult::Ok);
    MidiFd socket;
    // The device was given a folder other than the fixture's, so the test connects by path and not
    // through the backend.
    ASSERT_EQ(VirtualMidiSocket::Connect(folder.PortPath(MidiDirection::Output, "TORVEX"), socket), MidiResult::Ok);
    const std::uint8_t note[] = {0x90, 0x3C, 0x64};
    ASSERT_EQ(::send(socket.Get(), note, sizeof note, MSG_NOSIGNAL), 3);
    EXPECT_TRUE(received.WaitForBytes(3));
    device.Unpublish();
    EXPECT_TRUE(folder.ListPorts(MidiDirection::Output).empty());
    // A default-constructed directory iterator is the end, so equality means that the folder is
    // empty, with no file left of any kind.
    EXPECT_EQ(std::filesystem::directory_iterator(root + "/out"), std::filesystem::directory_iterator());
}

// Leaves a socket file that nobody listens on at `path`, as a device that died does.
void LeaveStaleSocket(const std::string& path)
{
    // Closing a bound Unix socket does not remove its file, so the file stays behind when this
    // descriptor goes at the end of the function.
    MidiFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds, which keeps the terminating zero; a
    // longer path would be cut short.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
}

// How the file system takes a listening socket moved or linked into place.
struct Placement {
    const char* name;
    // The errno values that the move and the link are made to fail with; 0 leaves the real call
    // alone.
    int moveError;
    int linkError;
};

const Placement kMoved{"moved into place", 0, 0};
const Placement kRefusingBoth{"a file system that refuses both a move and a link", EINVAL, EPERM};
// EXDEV is what rename and link report when source and target lie on different mounts.
const Placement kOtherMount{"port folders on another mount", EXDEV, EXDEV};

class VirtualMidiPublishTest : public VirtualMidiDeviceTest {
protected:
    ~VirtualMidiPublishTest() override
    {
        // The hook may refer to locals of a test. Resetting it here also covers a test that an
        // ASSERT ended early, so that nothing carries over into the next one.
        SetStaleSocketHookForTesting({});
        SetRefusedPlacementForTesting(0, 0);
    }

    // Programs that connect to the name reach `device`: it gets what they
    // write and they get what it sends.
    void ExpectProgramsReach(VirtualMidiDevice& device, ByteSink& received)
    {
        // The sink is declared before the ports and outlives them. All three go on return, which
        // closes the connections. `received` must be empty on entry for the wait for 3 bytes to
        // mean this note.
        ByteSink reader;
        std::unique_ptr<MidiInput> input;
        std::unique_ptr<MidiOutput> output;
        ASSERT_EQ(backend.OpenInput("virtual:" + device.PortName(), reader.InputCallback(), input), MidiResult::Ok);
        ASSERT_EQ(input->Start(), MidiResult::Ok);
        ASSERT_EQ(backend.OpenOutput("virtual:" + device.PortName(), output), MidiResult::Ok);
        ASSERT_TRUE(device.WaitForConnections(1, 1, kWait));
        ASSERT_EQ(device.Send(std::vector<std::uint8_t>{0xF8}), MidiResult::Ok);
        EXPECT_TRUE(reader.WaitForBytes(1));
        ASSERT_EQ(output->SendShort(std::vector<std::uint8_t>{0x90, 0x40, 0x7F}), MidiResult::Ok);
        EXPECT_TRUE(received.WaitForBytes(3));
    }
};

// Two devices publish one name over the socket files of a device that died.
// The first is held after it has found nobody listening on in/, before it
// removes the file, while the second publishes: one of them is told Ok and
// the other Busy, and programs reach the one told Ok.
TEST_F(VirtualMidiPublishTest, OfTwoDevicesPublishingOneNameOneIsToldBusy)
{
    for (const Placement& placement : {kMoved, kRefusingBoth}) {
        SCOPED_TRACE(placement.name);
        SetRefusedPlacementForTesting(placement.moveError, placement.linkError);
        // Runs once for each placement, so it must also succeed on folders that exist already.
        ASSERT_EQ(Folder().Create(), MidiResult::Ok);
        for (const MidiDirection direction : {MidiDirection::Input, MidiDirection::Output})
            LeaveStaleSocket(Folder().PortPath(direction, "R"));

        ByteSink firstReceived;
        ByteSink secondReceived;
        VirtualMidiDevice first("R", firstReceived.ReceiveCallback());
        VirtualMidiDevice second("R", secondReceived.ReceiveCallback());
        bool held = false;
        // Neither Ok nor Busy, so a second publish that never ran cannot satisfy either outcome
        // below.
        MidiResult secondResult = MidiResult::IoError;
        // The second publish runs inside the first one's call to the hook, which fixes the order
        // without threads. `held` is set before it, so a call to the hook from the second publish
        // returns at once and does not recurse.
        SetStaleSocketHookForTesting([&](const std::string& path) {
            if (held)
                return;
            EXPECT_EQ(path, Folder().PortPath(MidiDirection::Input, "R"));
            held = true;
            secondResult = second.Publish();
        });
        const MidiResult firstResult = first.Publish();
        // Removed before the locals it captures go out of scope at the end of this pass.
        SetStaleSocketHookForTesting({});
        ASSERT_TRUE(held);
        const bool firstPublished = firstResult == MidiResult::Ok && secondResult == MidiResult::Busy;
        const bool secondPublished = firstResult == MidiResult::Busy && secondResult == MidiResult::Ok;
        // Both Ok would mean two owners of one name, and both Busy would mean a name that nobody
        // got.
        ASSERT_TRUE(firstPublished || secondPublished)
            << "first " << MidiResultName(firstResult) << ", second " << MidiResultName(secondResult);
        EXPECT_EQ(first.IsPublished(), firstPublished);
        EXPECT_EQ(second.IsPublished(), secondPublished);
        ExpectProgramsReach(firstPublished ? first : second, firstPublished ? firstReceived : secondReceived);
        // The device told Busy must not have received anything, not even through one of the two
        // directions.
        EXPECT_TRUE((firstPublished ? secondReceived : firstReceived).Bytes().empty());
    }
}

// Where a listening socket can be neither moved nor linked into place, the
// port is made in place: programs reach it, and its name is its own.
TEST_F(VirtualMidiPublishTest, APortThatCannotBeMovedIntoPlaceIsMadeThere)
{
    for (const Placement& placement : {kRefusingBoth, kOtherMount}) {
        SCOPED_TRACE(placement.name);
        // Both ways into the folder fail from here on, for the second device's publish too.
        SetRefusedPlacementForTesting(placement.moveError, placement.linkError);
        ByteSink received;
        VirtualMidiDevice device("TORVEX", received.ReceiveCallback());
        ASSERT_EQ(device.Publish(), MidiResult::Ok);
        EXPECT_EQ(backend.ListInputs().size(), 1u);
        ExpectProgramsReach(device, received);

        VirtualMidiDevice second("TORVEX", nullptr);
        // A port made in place has no move or link to reveal a name already taken, yet the live
        // listener must still be found and left running.
        EXPECT_EQ(second.Publish(), MidiResult::Busy);
        EXPECT_TRUE(device.IsPublished());

        device.Unpublish();
        for (const MidiDirection direction : {MidiDirection::Input, MidiDirection::Output})
            EXPECT_TRUE(Folder().ListPorts(direction).empty());
        // rfind with position 0 matches only at the start of the name: ".listening-7" would give 0
        // and fail, while "in" gives npos. No such entry may be left in the root after the failed
        // placements.
        for (const auto& entry : std::filesystem::directory_iterator(Root()))
            EXPECT_NE(entry.path().filename().string().rfind(".listening-", 0), 0u) << entry.path();
    }
}

} // namespace
