/*
 * Runs the virtual MIDI backend and virtual devices against each other in one process, over socket
 * files in the test's own folder. A typical exchange publishes a device, opens its port by id,
 * sends on one side and waits on the sink of the other before comparing, because delivery happens
 * on other threads. The tests cover listing, opening, byte order, lost and closed ports, and the
 * small files that carry a device's name and connection. A second fixture replaces the device with
 * a bare listening socket to hold a send in its wait.
 */
#include "MidiTestSupport.h"

#include "Platform/Midi/VirtualMidiBackend.h"
#include "Platform/Midi/VirtualMidiDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace Platform;
using namespace MidiTest;

namespace {

class VirtualMidiBackendTest : public VirtualMidiTest {
protected:
    // Opens both directions of a published port and waits until the device
    // has accepted them, so that nothing the device sends is missed.
    void OpenBoth(VirtualMidiDevice& device, ByteSink& sink)
    {
        // Built from the port's id and not its name, since two devices may share a name.
        const std::string id = "virtual:" + device.PortId();
        ASSERT_EQ(backend.OpenInput(id, sink.InputCallback(), input), MidiResult::Ok);
        ASSERT_EQ(input->Start(), MidiResult::Ok);
        ASSERT_EQ(backend.OpenOutput(id, output), MidiResult::Ok);
        // The first count is of programs that read from the device, the second of programs that
        // write to it.
        ASSERT_TRUE(device.WaitForConnections(1, 1, kWait));
    }

    // The sinks outlive the ports whose threads call them.
    ByteSink toDevice;
    ByteSink toProgram;
    // For a second connection in one test: a sink that has seen a disconnect fails the test on any
    // later bytes.
    ByteSink toProgramAgain;
    VirtualMidiBackend backend;
    // A device local to a test body is destroyed before these members, so an input that is still
    // open may report the disconnect at that point, to a sink that still exists.
    std::unique_ptr<MidiInput> input;
    std::unique_ptr<MidiOutput> output;
};

TEST_F(VirtualMidiBackendTest, DeviceAndProgramExchangeBytesBothWays)
{
    VirtualMidiDevice device("Vantor TORVEX", toDevice.ReceiveCallback());
    ASSERT_EQ(device.Publish(), MidiResult::Ok);
    OpenBoth(device, toProgram);
    EXPECT_EQ(input->Device(), (MidiDeviceInfo{"virtual:Vantor TORVEX", "Vantor TORVEX"}));
    EXPECT_EQ(output->Device(), (MidiDeviceInfo{"virtual:Vantor TORVEX", "Vantor TORVEX"}));

    const std::vector<std::uint8_t> note{0x90, 0x3C, 0x64};
    ASSERT_EQ(output->SendShort(note), MidiResult::Ok);
    const std::vector<std::uint8_t> request{0xF0, 0x00, 0x00, 0x17, 0x72, 0xF7};
    ASSERT_EQ(output->SendLong(request), MidiResult::Ok);
    // Short and long messages share one stream, so the 3 bytes of the note and the 6 of the
    // request arrive as 9 in the order they were sent.
    ASSERT_TRUE(toDevice.WaitForBytes(9));
    EXPECT_EQ(toDevice.Bytes(), (std::vector<std::uint8_t>{0x90, 0x3C, 0x64, 0xF0, 0x00, 0x00, 0x17, 0x72, 0xF7}));

    // The 0xF8 after the closing 0xF7 checks that a byte following a message in the same send is
    // passed on too.
    const std::vector<std::uint8_t> answer{0xF0, 0x00, 0x01, 0x02, 0xF7, 0xF8};
    ASSERT_EQ(device.Send(answer), MidiResult::Ok);
    ASSERT_TRUE(toProgram.WaitForBytes(answer.size()));
    EXPECT_EQ(toProgram.Bytes(), answer);
    EXPECT_TRUE(input->IsConnected());
    EXPECT_TRUE(output->IsConnected());
}

TEST_F(VirtualMidiBackendTest, LongMessageInManyWritesArrivesWholeAndInOrder)
{
    VirtualMidiDevice device("TORVEX", toDevice.ReceiveCallback());
    ASSERT_EQ(device.Publish(), MidiResult::Ok);
    OpenBoth(device, toProgram);

    // Device to program: one message in pieces of 1 to 13 bytes.
    const std::vector<std::uint8_t> fromDevice = Sysex(20000);
    // Pieces grow from 1 to 13 bytes and start again, 91 bytes a round. After 219 rounds 71 bytes
    // are left: pieces 1 to 11 take 66, and the next piece of 12 is cut to the last 5 by std::min.
    for (std::size_t at = 0, piece = 1; at < fromDevice.size(); at += piece, piece = piece % 13 + 1)
        ASSERT_EQ(device.Send(std::span(fromDevice).subspan(at, std::min(piece, fromDevice.size() - at))),
                  MidiResult::Ok);
    ASSERT_TRUE(toProgram.WaitForBytes(fromDevice.size()));
    EXPECT_EQ(toProgram.Bytes(), fromDevice);

    // Program to device: far more than the socket holds, so the send waits for the device.
    const std::vector<std::uint8_t> fromProgram = Sysex(3 * 1024 * 1024 + 17);
    ASSERT_EQ(output->SendLong(fromProgram), MidiResult::Ok);
    // Ok from SendLong is not taken to mean that the device's callback has had the last bytes, so
    // the test still waits for them.
    ASSERT_TRUE(toDevice.WaitForBytes(fromProgram.size()));
    EXPECT_EQ(toDevice.Bytes(), fromProgram);
}

TEST_F(VirtualMidiBackendTest, PortThatDisappearsEndsReadsFailsWritesAndComesBack)
{
    VirtualMidiDevice device("TORVEX", toDevice.ReceiveCallback());
    ASSERT_EQ(device.Publish(), MidiResult::Ok);
    OpenBoth(device, toProgram);
    ASSERT_EQ(backend.ListInputs().size(), 1u);
    ASSERT_EQ(backend.ListOutputs().size(), 1u);

    device.Unpublish();
    EXPECT_TRUE(backend.ListInputs().empty());
    EXPECT_TRUE(backend.ListOutputs().empty());
    // The event comes through the input's callback on another thread, so it is waited for before
    // the state is checked.
    EXPECT_TRUE(toProgram.WaitForDisconnect());
    EXPECT_FALSE(input->IsConnected());
    // The output knows of the loss before any write has been tried on it.
    EXPECT_FALSE(output->IsConnected());
    const std::vector<std::uint8_t> note{0x80, 0x3C, 0x00};
    EXPECT_EQ(output->SendShort(note), MidiResult::Disconnected);
    EXPECT_EQ(output->SendLong(Sysex(100)), MidiResult::Disconnected);

    std::unique_ptr<MidiInput> gone;
    EXPECT_EQ(backend.OpenInput("virtual:TORVEX", {}, gone), MidiResult::NotFound);
    // A failed open leaves the caller's pointer null.
    EXPECT_EQ(gone, nullptr);

    ASSERT_EQ(device.Publish(), MidiResult::Ok);
    EXPECT_EQ(backend.ListInputs(), (std::vector<MidiDeviceInfo>{{"virtual:TORVEX", "TORVEX"}}));
    EXPECT_EQ(backend.ListOutputs(), (std::vector<MidiDeviceInfo>{{"virtual:TORVEX", "TORVEX"}}));
    ByteSink& again = toProgramAgain;
    // Replaces the dead input and output in the fixture. Publishing the same name again does not
    // revive the old ports; a program has to open them anew.
    OpenBoth(device, again);
    ASSERT_EQ(output->SendShort(note), MidiResult::Ok);
    // Both sends made while the port was gone were refused and left nothing behind, so the first 3
    // bytes to arrive are this note.
    ASSERT_TRUE(toDevice.WaitForBytes(3));
    ASSERT_EQ(device.Send(note), MidiResult::Ok);
    ASSERT_TRUE(again.WaitForBytes(3));
    EXPECT_EQ(again.Bytes(), note);
}

// Unlisted, a port is no longer listed and takes no new program, while the
// programs that had it open still exchange bytes with the device until it
// is unpublished: what a device says last before it goes is read with it
// gone already.
TEST_F(VirtualMidiBackendTest, AnUnlistedPortTakesNoNewProgramAndKeepsThoseItHas)
{
    VirtualMidiDevice device("TORVEX", toDevice.ReceiveCallback());
    ASSERT_EQ(device.Publish(), MidiResult::Ok);
    OpenBoth(device, toProgram);
    device.Unlist();
    EXPECT_TRUE(backend.ListInputs().empty());
    EXPECT_TRUE(backend.ListOutputs().empty());
    std::unique_ptr<MidiInput> late;
    // The result is the same as for a port that was never there, although the device still serves
    // its open connections.
    EXPECT_EQ(backend.OpenInput("virtual:TORVEX", {}, late), MidiResult::NotFound);
    const std::vector<std::uint8_t> note{0x90, 0x3C, 0x64};
    ASSERT_EQ(device.Send(note), MidiResult::Ok);
    ASSERT_TRUE(toProgram.WaitForBytes(3));
    ASSERT_EQ(output->SendShort(note), MidiResult::Ok);
    ASSERT_TRUE(toDevice.WaitForBytes(3));

    device.Unpublish();
    // The disconnect belongs to Unpublish and not to Unlist: had it come earlier, the sink would
    // have failed the test on the bytes received since.
    EXPECT_TRUE(toProgram.WaitForDisconnect());
    EXPECT_FALSE(device.IsPublished());
}

TEST_F(VirtualMidiBackendTest, ListingIsSortedByNameAndShowsOnlySockets)
{
    std::vector<std::unique_ptr<VirtualMidiDevice>> devices;
    for (const char* name : {"beta", "Vantor TORVEX (2)", "alpha 2", "Zed", "Alpha"}) {
        devices.push_back(std::make_unique<VirtualMidiDevice>(name, nullptr));
        ASSERT_EQ(devices.back()->Publish(), MidiResult::Ok);
    }
    // The devices published above have created both folders. A regular file placed beside their
    // sockets must not appear as a port.
    std::ofstream(Root() + "/in/not a port") << "x";
    std::ofstream(Root() + "/out/not a port") << "x";

    // The order is by byte value, so capitals come before small letters: "Zed" starts with 0x5A
    // and "alpha 2" with 0x61. Publishing order plays no part.
    const std::vector<MidiDeviceInfo> expected{{"virtual:Alpha", "Alpha"},
                                               {"virtual:Vantor TORVEX (2)", "Vantor TORVEX (2)"},
                                               {"virtual:Zed", "Zed"},
                                               {"virtual:alpha 2", "alpha 2"},
                                               {"virtual:beta", "beta"}};
    EXPECT_EQ(backend.ListInputs(), expected);
    EXPECT_EQ(backend.ListOutputs(), expected);

    devices[2]->Unpublish();  // "alpha 2"
    auto listed = backend.ListInputs();
    ASSERT_EQ(listed.size(), 4u);
    // With "alpha 2" gone the list is Alpha, Vantor TORVEX (2), Zed, beta, so beta moves from
    // index 4 to 3.
    EXPECT_EQ(listed[3].name, "beta");
}

// A device that declares where it is plugged in is listed, and opened,
// with that connection while its ports are published, also under the other
// name it may take after a restart; one that declares none, or whose file
// is not a short line of this user's, has none.
TEST_F(VirtualMidiBackendTest, PortsCarryTheConnectionTheirDeviceDeclares)
{
    // The last argument is the connection. It belongs to the device, so it stays with it through
    // the change of name below.
    VirtualMidiDevice device("Vantor TORVEX", toDevice.ReceiveCallback(), Folder(), "socket 1");
    VirtualMidiDevice plain("Other", nullptr, Folder());
    ASSERT_EQ(device.Publish(), MidiResult::Ok);
    ASSERT_EQ(plain.Publish(), MidiResult::Ok);
    const std::vector<MidiDeviceInfo> listed{{"virtual:Other", "Other", ""},
                                             {"virtual:Vantor TORVEX", "Vantor TORVEX", "socket 1"}};
    EXPECT_EQ(backend.ListInputs(), listed);
    EXPECT_EQ(backend.ListOutputs(), listed);
    OpenBoth(device, toProgram);
    EXPECT_EQ(input->Device().connection, "socket 1");
    EXPECT_EQ(output->Device().connection, "socket 1");
    input.reset();
    output.reset();

    EXPECT_EQ(device.SetPortName("Vantor TORVEX 1"), MidiResult::InvalidArgument) << "not while published";
    device.Unpublish();
    EXPECT_FALSE(std::filesystem::exists(Folder().ConnectionPath("Vantor TORVEX"))) << "it goes with the ports";
    ASSERT_EQ(device.SetPortName("Vantor TORVEX 1"), MidiResult::Ok);
    ASSERT_EQ(device.Publish(), MidiResult::Ok);
    // "Other" sorts before "Vantor TORVEX 1", so back() is the renamed device.
    EXPECT_EQ(backend.ListInputs().back(), (MidiDeviceInfo{"virtual:Vantor TORVEX 1", "Vantor TORVEX 1", "socket 1"}));

    // What a file may hold: one printable line of this user's.
    const std::string path = Folder().ConnectionPath("Other");
    // A refused file reads as an empty string, the same value that is listed for a device that
    // declares no connection. The last case is one byte over the allowed length.
    const struct {
        const char* what;
        // A std::string, because the NUL case needs an explicit length: u, s, b, NUL, space, 2 and
        // line feed are 7 bytes, while the bare literal would end after 3.
        std::string bytes;
        const char* read;
    } files[] = {
        {"a line", "usb 2\n", "usb 2"},
        {"no line feed", "usb 2", "usb 2"},
        {"two lines", "usb 2\nusb 3\n", ""},
        {"a control character", std::string("usb\t2\n"), ""},
        {"a NUL byte", std::string("usb\0 2\n", 7), ""},
        {"empty", "", ""},
        {"too long", std::string(VirtualMidiFolder::kMaxConnectionLength + 1, 'x'), ""},
    };
    for (const auto& file : files) {
        // The temporary stream is closed at the end of the statement, so the read below sees the
        // whole file, and trunc removes what the case before it wrote.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << file.bytes;
        EXPECT_EQ(Folder().ReadConnection("Other"), file.read) << file.what;
    }
    // Another account's file, which could make one device pass for another:
    // as root, where the tests run in CI, it is given to nobody.
    if (::geteuid() == 0) {
        // The same bytes were accepted in the first case, so only the changed owner can make the
        // read come back empty.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "usb 2\n";
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        EXPECT_EQ(Folder().ReadConnection("Other"), "") << "another user's file";
    }
    std::filesystem::remove(path);
    // The link points to a file that holds a valid line for a published device, so an empty result
    // shows that the link itself is refused and not what it leads to.
    std::filesystem::create_symlink(Folder().ConnectionPath("Vantor TORVEX 1"), path);
    EXPECT_EQ(Folder().ReadConnection("Other"), "") << "a symbolic link";
    std::filesystem::remove(path);
    // A plain blocking open of a FIFO for reading waits until somebody opens it for writing.
    // Nobody does here, so a reader that opened it that way would hang the test.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(Folder().ReadConnection("Other"), "") << "a FIFO nobody writes, read without waiting";
}

// Two devices of one name and other ids are published at once, as two
// sound cards of one product are there at once: both are listed, by their
// ids, under that name, and each id reaches its own device. One that comes
// back under another id is listed in that id's place, which may be before
// the other's, as a card may come back under another number.
TEST_F(VirtualMidiBackendTest, DevicesOfOneNameAreToldApartByTheirIds)
{
    // Declared before the devices, so that it outlives the one that calls it.
    ByteSink toSecond;
    // The last two arguments are the connection and the id. The device with the lower id is
    // published first but is built with the higher connection, so the listing below can be told to
    // follow the ids and not the connections.
    VirtualMidiDevice second("Vantor TORVEX", toSecond.ReceiveCallback(), Folder(), "usb 2", "card 2");
    VirtualMidiDevice first("Vantor TORVEX", toDevice.ReceiveCallback(), Folder(), "usb 1", "card 3");
    ASSERT_EQ(second.Publish(), MidiResult::Ok);
    ASSERT_EQ(first.Publish(), MidiResult::Ok);
    const std::vector<MidiDeviceInfo> listed{{"virtual:card 2", "Vantor TORVEX", "usb 2"},
                                             {"virtual:card 3", "Vantor TORVEX", "usb 1"}};
    EXPECT_EQ(backend.ListInputs(), listed);
    EXPECT_EQ(backend.ListOutputs(), listed);
    OpenBoth(first, toProgram);
    // The port was opened by the id "card 3", which sorts second, so it must carry the second
    // entry with connection "usb 1".
    EXPECT_EQ(input->Device(), listed[1]);
    EXPECT_EQ(output->Device(), listed[1]);
    const std::vector<std::uint8_t> note{0x90, 0x3C, 0x64};
    ASSERT_EQ(output->SendShort(note), MidiResult::Ok);
    ASSERT_TRUE(toDevice.WaitForBytes(3));
    ASSERT_EQ(first.Send(note), MidiResult::Ok);
    ASSERT_TRUE(toProgram.WaitForBytes(3));
    EXPECT_TRUE(toSecond.Bytes().empty()) << "nothing reached the other";
    input.reset();
    output.reset();

    first.Unpublish();
    EXPECT_FALSE(std::filesystem::exists(Folder().NamePath("card 3"))) << "it goes with the ports";
    // The name stays and only the id changes. "card 1" sorts before "card 2", so the device moves
    // from second place to first.
    ASSERT_EQ(first.SetPortName("Vantor TORVEX", "card 1"), MidiResult::Ok);
    ASSERT_EQ(first.Publish(), MidiResult::Ok);
    EXPECT_EQ(backend.ListInputs(), (std::vector<MidiDeviceInfo>{{"virtual:card 1", "Vantor TORVEX", "usb 1"},
                                                                 {"virtual:card 2", "Vantor TORVEX", "usb 2"}}));

    // A name apart from the id is one printable line; its file is read as a
    // connection's, and a file that holds none shows the id.
    VirtualMidiDevice twoLines("Vantor\nTORVEX", nullptr, Folder(), {}, "card 4");
    EXPECT_EQ(twoLines.Publish(), MidiResult::InvalidArgument);
    EXPECT_EQ(first.SetPortName("Vantor\tTORVEX", "card 5"), MidiResult::InvalidArgument);
    // Without a separate id the name serves as the id, and nothing needs to be stored beside the
    // sockets.
    VirtualMidiDevice plain("card 6", nullptr, Folder());
    ASSERT_EQ(plain.Publish(), MidiResult::Ok);
    EXPECT_EQ(Folder().ReadName("card 6"), "card 6");
    EXPECT_FALSE(std::filesystem::exists(Folder().NamePath("card 6"))) << "no file for a name that is the id";
    std::ofstream(Folder().NamePath("card 6"), std::ios::binary) << "usb\nTORVEX\n";
    EXPECT_EQ(Folder().ReadName("card 6"), "card 6");
    std::filesystem::remove(Folder().NamePath("card 6"));
    // The target holds a valid name for a published device, so getting the id back shows that the
    // link is not followed.
    std::filesystem::create_symlink(Folder().NamePath("card 1"), Folder().NamePath("card 6"));
    EXPECT_EQ(Folder().ReadName("card 6"), "card 6") << "a symbolic link";
}

TEST_F(VirtualMidiBackendTest, OpeningBadOrMissingIdsFails)
{
    struct Case {
        std::string id;
        MidiResult expected;
    };
    // Only the first id is well formed, so only it gets as far as NotFound. The others have
    // nothing after the prefix, a part that is no plain file name, another prefix or none, or too
    // many characters, and are refused as arguments in both directions.
    const Case cases[] = {
        {"virtual:nobody", MidiResult::NotFound},
        {"virtual:", MidiResult::InvalidArgument},
        {"virtual:..", MidiResult::InvalidArgument},
        {"virtual:a/b", MidiResult::InvalidArgument},
        {"alsa:hw:0,0,0", MidiResult::InvalidArgument},
        {"TORVEX", MidiResult::InvalidArgument},
        {"virtual:" + std::string(200, 'x'), MidiResult::InvalidArgument},  // too long for a socket address
    };
    for (const Case& c : cases) {
        std::unique_ptr<MidiInput> in;
        std::unique_ptr<MidiOutput> out;
        EXPECT_EQ(backend.OpenInput(c.id, {}, in), c.expected) << c.id;
        EXPECT_EQ(backend.OpenOutput(c.id, out), c.expected) << c.id;
        EXPECT_EQ(in, nullptr);
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(VirtualMidiBackendTest, BytesSentBeforeStartAreDeliveredAfterIt)
{
    VirtualMidiDevice device("TORVEX", nullptr);
    ASSERT_EQ(device.Publish(), MidiResult::Ok);
    ByteSink& sink = toProgram;
    ASSERT_EQ(backend.OpenInput("virtual:TORVEX", sink.InputCallback(), input), MidiResult::Ok);
    // The device must have the connection before it sends, since a send with no reader still
    // returns Ok and its bytes would be lost.
    ASSERT_TRUE(device.WaitForConnections(1, 0, kWait));
    const std::vector<std::uint8_t> clock{0xF8, 0xF8};
    ASSERT_EQ(device.Send(clock), MidiResult::Ok);
    // Gives a wrongly early delivery time to show. The bytes wait with the connection until Start.
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(sink.Bytes().empty());
    ASSERT_EQ(input->Start(), MidiResult::Ok);
    // A second Start is refused and must not disturb the delivery that the first one began.
    EXPECT_EQ(input->Start(), MidiResult::InvalidArgument);
    ASSERT_TRUE(sink.WaitForBytes(2));
    EXPECT_EQ(sink.Bytes(), clock);
}

TEST_F(VirtualMidiBackendTest, CloseWaitsForTheCallbackInProgressAndStopsDelivery)
{
    VirtualMidiDevice device("TORVEX", nullptr);
    ASSERT_EQ(device.Publish(), MidiResult::Ok);
    std::atomic<int> entered{0};
    std::atomic<int> finished{0};
    std::atomic<bool> release{false};
    // The callback uses locals of this test, while input is a fixture member that lives longer.
    // Closing the input before the body ends is what stops their use.
    ASSERT_EQ(backend.OpenInput("virtual:TORVEX",
                                [&](MidiInputEvent, std::span<const std::uint8_t>) {
                                    ++entered;
                                    // Holds the callback open until the test has started Close on
                                    // another thread.
                                    while (!release)
                                        std::this_thread::sleep_for(1ms);
                                    // Stretches the callback past the release, so that a Close
                                    // that did not wait for it would return with finished still
                                    // behind entered.
                                    std::this_thread::sleep_for(20ms);
                                    ++finished;
                                },
                                input),
              MidiResult::Ok);
    ASSERT_EQ(input->Start(), MidiResult::Ok);
    ASSERT_TRUE(device.WaitForConnections(1, 0, kWait));
    const std::vector<std::uint8_t> tick{0xF8};
    ASSERT_EQ(device.Send(tick), MidiResult::Ok);
    // Close has to meet a callback that is already running, so the test goes on only once one has
    // been entered.
    while (entered == 0)
        std::this_thread::sleep_for(1ms);

    std::thread closer([&] { input->Close(); });
    // Lets the closing thread get into Close while the callback is still held.
    std::this_thread::sleep_for(10ms);
    release = true;
    closer.join();
    // The closer has been joined, so Close has returned: by then each callback that was entered
    // must also have finished.
    EXPECT_EQ(finished.load(), entered.load());
    const int delivered = entered;
    device.Send(tick);  // the program has gone, or is about to be seen gone
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(entered.load(), delivered);
    EXPECT_FALSE(input->IsConnected());
    // Closing a closed input again is allowed.
    input->Close();
    EXPECT_TRUE(device.WaitForConnections(0, 0, kWait));
}

// A listener that never reads: the send waits for room that never comes.
class StuckDeviceTest : public VirtualMidiBackendTest {
protected:
    void SetUp() override
    {
        // No device publishes in this fixture, so the port folders have to be made here before the
        // bind.
        ASSERT_EQ(Folder().Create(), MidiResult::Ok);
        listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = Root() + "/out/stuck";
        // std::string::copy writes no terminating zero; the zero-initialised address supplies it.
        path.copy(address.sun_path, path.size());
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // The kernel completes connections into the backlog without an accept, so the open below
        // succeeds although nobody ever takes the connection.
        ASSERT_EQ(::listen(listener, 4), 0);
        ASSERT_EQ(backend.OpenOutput("virtual:stuck", output), MidiResult::Ok);
    }
    void TearDown() override
    {
        // The output goes before the listener. Left to the fixture's destructor, it would be
        // closed only after TearDown.
        output.reset();
        ::close(listener);
    }
    // Stays -1 if SetUp stops before making the socket. TearDown runs even then, and close only
    // returns an error for it.
    int listener = -1;
};

TEST_F(StuckDeviceTest, LongSendGivesUpAfterTheTimeout)
{
    // The 8 MiB must exceed what the socket buffers hold; a message that fitted would be sent in
    // full and return Ok.
    EXPECT_EQ(output->SendLong(Sysex(8 * 1024 * 1024), 50ms), MidiResult::TimedOut);
}

TEST_F(StuckDeviceTest, CloseEndsAWaitingSend)
{
    // Starts as Ok, which is not the expected value, so a result that is never stored fails the
    // test.
    std::atomic<MidiResult> result{MidiResult::Ok};
    // The 60 s limit lies far beyond the test's own 20 ms pause, so the send ends because of Close
    // and not with TimedOut.
    std::thread sender([&] { result = output->SendLong(Sysex(8 * 1024 * 1024), 60s); });
    std::this_thread::sleep_for(20ms);
    output->Close();
    sender.join();
    EXPECT_EQ(result.load(), MidiResult::Closed);
    const std::vector<std::uint8_t> note{0x90, 0x3C, 0x64};
    // A port closed by its own program answers Closed, which keeps it apart from one whose device
    // has gone and which answers Disconnected.
    EXPECT_EQ(output->SendShort(note), MidiResult::Closed);
    EXPECT_FALSE(output->IsConnected());
}

TEST_F(VirtualMidiBackendTest, EmptyMessagesAreRefused)
{
    VirtualMidiDevice device("TORVEX", nullptr);
    ASSERT_EQ(device.Publish(), MidiResult::Ok);
    ASSERT_EQ(backend.OpenOutput("virtual:TORVEX", output), MidiResult::Ok);
    // Port and device are both connected and working here, so the refusal is due to the empty
    // message alone.
    EXPECT_EQ(output->SendShort({}), MidiResult::InvalidArgument);
    EXPECT_EQ(output->SendLong({}), MidiResult::InvalidArgument);
    EXPECT_EQ(device.Send({}), MidiResult::InvalidArgument);
}

} // namespace
