/*
 * Runs the MIDI comm, its ports and the device status checker end to end over VirtualMidiDevice
 * objects. A typical test publishes a device, opens ports by name through the shared comm, and
 * compares the bytes collected in toDevice and the records of the registered clients with what was
 * sent. Data crosses threads on the way, so the tests wait with a time limit before they compare.
 * Status checker notifications take another path: they are queued in a notification center and
 * reach the clients when Drain dispatches them.
 */
#include "MidiTestClient.h"
#include "Platform/Midi/MidiTestSupport.h"

#include "KWFramework/Midi/LMidiDeviceStatusChecker.h"
#include "KWFramework/Midi/LWinmmMidiComm.h"
#include "KWFramework/Notification/LNotificationCenterManager.h"
#include "KWFramework/Utilities/Storage/LBufferT.h"
#include "Platform/Midi/AlsaMidiBackend.h"
#include "Platform/Midi/VirtualMidiDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace KW;
using namespace MidiTest;
using Platform::VirtualMidiDevice;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Ambiguity = LMidiCommInterface::Ambiguity;

// The whole stack over virtual ports: the process-wide comm made after the
// test's own virtual folder is set, and a device on the other side.
class VirtualPortTest : public VirtualMidiTest {
protected:
    // Takes the stack down from the outside in: clients leave their distributors, then the comm is
    // released, and the center manager goes last. Members of a derived fixture are already
    // destroyed when this body runs, so its reference to a center is gone before ReleaseInstance.
    ~VirtualPortTest() override
    {
        for (const RCPtr<RecordingClient>& client : clients)
            client->UnregisterFromAllDistributors();
        clients.clear();
        comm = nullptr;
        LNotificationCenterManager::ReleaseInstance();
    }

    void SetUp() override { comm = LWinmmMidiComm::GetInstance(); }

    // Registers a new client with the comm for one notification id. The fixture keeps a reference
    // as well, so the client stays registered until the destructor even if the test drops its own.
    RCPtr<RecordingClient> Register(const char16_t* id = u"NID_MIDI_DATA_CAPTURED")
    {
        RCPtr<RecordingClient> client(new RecordingClient());
        client->RegisterWithDistributor(RCPtr<LNotificationDistributor>(comm), id);
        clients.push_back(client);
        return client;
    }

    // Copies the bytes into a new buffer and returns the result of SendBytes unchanged. On success
    // that is the number of bytes, such as 3 for a three byte message, so comparing with S_OK
    // would be wrong here.
    KWRESULT Send(const LMidiCommInterface::Port& port, const Bytes& bytes)
    {
        ConstRCPtr<LIBuffer> buffer = LBufferT<1, 0>::Create(static_cast<std::uint32_t>(bytes.size()), 0, ZeroFill::Yes);
        std::memcpy(buffer->GetData(), bytes.data(), bytes.size());
        return comm->SendBytes(port, buffer);
    }

    // Opens both directions and waits until the device has taken both connections.
    void OpenBoth(VirtualMidiDevice& device, LMidiCommInterface::Port& capture, LMidiCommInterface::Port& render)
    {
        // "TORVEX" is just part of the device name. Refuse accepts it as long as a single device
        // contains it, so a test that uses this helper should publish one such device.
        ASSERT_EQ(comm->OpenCapturePort(WideString(u"TORVEX"), capture, Ambiguity::Refuse), S_OK);
        ASSERT_EQ(comm->OpenRenderPort(WideString(u"TORVEX"), render, Ambiguity::Refuse), S_OK);
        ASSERT_TRUE(device.WaitForConnections(1, 1, kWait));
    }

    // Declared first: the device's thread calls it until the device goes.
    ByteSink toDevice;
    RCPtr<LWinmmMidiComm> comm;
    std::vector<RCPtr<RecordingClient>> clients;
};

TEST_F(VirtualPortTest, WithoutAlsaDevicesTheListsHoldTheVirtualPortsOnly)
{
    // Real ALSA ports would join the lists and break the exact counts and positions below, so the
    // test is skipped on machines that have them.
    if (!Platform::AlsaMidiBackend().ListInputs().empty() || !Platform::AlsaMidiBackend().ListOutputs().empty())
        GTEST_SKIP() << "this machine has ALSA MIDI devices";
    VirtualMidiDevice torvex("Vantor TORVEX", toDevice.ReceiveCallback(), Folder());
    VirtualMidiDevice bootloader("Vantor TORVEX Bootloader", toDevice.ReceiveCallback(), Folder());
    ASSERT_EQ(torvex.Publish(), Platform::MidiResult::Ok);
    ASSERT_EQ(bootloader.Publish(), Platform::MidiResult::Ok);

    StringArray names;
    ASSERT_EQ(comm->GetInputDeviceNames(names), S_OK);
    ASSERT_EQ(names.GetCount(), 2u);
    EXPECT_EQ(names.GetAt(0), WideString(u"Vantor TORVEX"));
    EXPECT_EQ(names.GetAt(1), WideString(u"Vantor TORVEX Bootloader"));
    ASSERT_EQ(comm->GetOutputDeviceNames(names), S_OK);
    EXPECT_EQ(names.GetCount(), 2u);

    // The exact name wins over the longer one that contains it.
    LMidiCommInterface::Port port;
    EXPECT_EQ(comm->OpenCapturePort(WideString(u"Vantor TORVEX"), port, Ambiguity::Refuse), S_OK);
    // Both names contain "TORVEX" and neither equals it, so Refuse gives E_INVALIDARG. "Keyboard"
    // matches nothing, which is E_FAIL even with TakeFirst.
    EXPECT_EQ(comm->OpenCapturePort(WideString(u"TORVEX"), port, Ambiguity::Refuse), E_INVALIDARG);
    EXPECT_EQ(comm->OpenCapturePort(WideString(u"Keyboard"), port, Ambiguity::TakeFirst), E_FAIL);
}

TEST_F(VirtualPortTest, SystemExclusiveMessagesGoBothWays)
{
    VirtualMidiDevice device("Vantor TORVEX", toDevice.ReceiveCallback(), Folder());
    ASSERT_EQ(device.Publish(), Platform::MidiResult::Ok);
    const RCPtr<RecordingClient> client = Register();
    LMidiCommInterface::Port capture;
    LMidiCommInterface::Port render;
    OpenBoth(device, capture, render);

    // 0xF0 starts a system exclusive message and 0xF7 ends it. The three byte message sent next is
    // a note on, so both kinds pass through the same port.
    const Bytes request{0xF0, 0x00, 0x00, 0x17, 0x72, 0xF7};
    EXPECT_EQ(Send(render, request), 6);
    EXPECT_EQ(Send(render, {0x90, 0x3C, 0x64}), 3);
    // The device receives on its own thread. Waiting for 6 + 3 = 9 bytes makes sure that both
    // messages are in before the order is compared.
    ASSERT_TRUE(toDevice.WaitForBytes(9));
    EXPECT_EQ(toDevice.Bytes(), (Bytes{0xF0, 0x00, 0x00, 0x17, 0x72, 0xF7, 0x90, 0x3C, 0x64}));

    const Bytes answer{0xF0, 0x00, 0x00, 0x17, 0x72, 0x01, 0x02, 0x03, 0x04, 0xF7};
    ASSERT_EQ(device.Send(answer), Platform::MidiResult::Ok);
    ASSERT_EQ(device.Send(Bytes{0x90, 0x3C, 0x64}), Platform::MidiResult::Ok);
    // Each message arrives as a notification of its own, even though the two are sent directly
    // after each other.
    ASSERT_TRUE(client->WaitFor(2));
    EXPECT_EQ(client->Bytes(), (std::vector<Bytes>{answer, {0x90, 0x3C, 0x64}}));
    // The record names the very port object that was opened, and the full device name instead of
    // the "TORVEX" used to open it.
    EXPECT_EQ(client->All()[0].source, capture.Get());
    EXPECT_EQ(client->All()[0].name, u"Vantor TORVEX");
}

TEST_F(VirtualPortTest, ALongMessageWrittenInManyPiecesArrivesAsOneRecord)
{
    VirtualMidiDevice device("Vantor TORVEX", toDevice.ReceiveCallback(), Folder());
    ASSERT_EQ(device.Publish(), Platform::MidiResult::Ok);
    const RCPtr<RecordingClient> client = Register();
    LMidiCommInterface::Port capture;
    LMidiCommInterface::Port render;
    OpenBoth(device, capture, render);

    const Bytes split = Sysex(1000);
    // Sends 7 bytes at a time, so no piece but the first holds the start byte and the end byte
    // comes with the last one. For 1000 bytes that makes 142 full pieces and a last one of 6,
    // which is why count is limited to what is left.
    for (std::size_t offset = 0; offset < split.size(); offset += 7) {
        const std::size_t count = std::min<std::size_t>(7, split.size() - offset);
        ASSERT_EQ(device.Send(std::span<const std::uint8_t>(split.data() + offset, count)), Platform::MidiResult::Ok);
        // True for every twentieth piece, since 140 = 20 * 7. The short sleep gives the reading
        // side time to take part of the message before the rest is written.
        if (offset % 140 == 0)
            std::this_thread::sleep_for(1ms);
    }
    // Two more messages follow without a pause, so the end of one and the start of the next must
    // not be merged or cut.
    const Bytes six = Sysex(600);
    ASSERT_EQ(device.Send(six), Platform::MidiResult::Ok);
    const Bytes exact = Sysex(256);
    ASSERT_EQ(device.Send(exact), Platform::MidiResult::Ok);

    ASSERT_TRUE(client->WaitFor(3));
    const auto bytes = client->Bytes();
    // WaitFor is also content with more than three records; this check catches a message that was
    // delivered in fragments.
    ASSERT_EQ(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], split);
    EXPECT_EQ(bytes[1].size(), 600u);
    EXPECT_EQ(bytes[1], six);
    EXPECT_EQ(bytes[2], exact);
}

TEST_F(VirtualPortTest, TwoClientsShareThePortsAndTheLastReleaseLetsTheDeviceGo)
{
    VirtualMidiDevice device("Vantor TORVEX", toDevice.ReceiveCallback(), Folder());
    ASSERT_EQ(device.Publish(), Platform::MidiResult::Ok);
    LMidiCommInterface::Port capture;
    LMidiCommInterface::Port render;
    OpenBoth(device, capture, render);

    // GetMidiComm and GetInstance hand out the same object, so the second user below shares the
    // ports of the first.
    const RCPtr<LMidiCommInterface> other = GetMidiComm();
    EXPECT_EQ(other.Get(), static_cast<LMidiCommInterface*>(comm.Get()));
    LMidiCommInterface::Port otherCapture;
    LMidiCommInterface::Port otherRender;
    // Opening by a name in other case finds the port that is already open and returns the same
    // object. The device therefore still counts one connection in each direction.
    ASSERT_EQ(other->OpenCapturePort(WideString(u"torvex"), otherCapture, Ambiguity::Refuse), S_OK);
    ASSERT_EQ(other->OpenRenderPort(WideString(u"torvex"), otherRender, Ambiguity::Refuse), S_OK);
    EXPECT_EQ(otherCapture.Get(), capture.Get());
    EXPECT_EQ(otherRender.Get(), render.Get());
    EXPECT_EQ(device.InputConnectionCount(), 1u);
    EXPECT_EQ(device.OutputConnectionCount(), 1u);

    // Dropping the first pair must not close anything, because the second pair still refers to the
    // same ports; the send that follows proves it.
    capture = nullptr;
    render = nullptr;
    EXPECT_EQ(Send(otherRender, {0xF0, 0x01, 0xF7}), 3);
    ASSERT_TRUE(toDevice.WaitForBytes(3));
    otherCapture = nullptr;
    otherRender = nullptr;
    // The comm forgets a port as soon as its last reference goes, so these counts need no wait.
    EXPECT_EQ(comm->GetCapturePortCount(), 0u);
    EXPECT_EQ(comm->GetRenderPortCount(), 0u);
    // The device may notice the closed connections later, so its counts are polled up to a
    // deadline. If time runs out the loop just ends, and the expectations after it report the
    // failure.
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while ((device.InputConnectionCount() != 0 || device.OutputConnectionCount() != 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(device.InputConnectionCount(), 0u);
    EXPECT_EQ(device.OutputConnectionCount(), 0u);
}

TEST_F(VirtualPortTest, TheLastHolderLetsTheObjectAndItsRegistrationsGo)
{
    const RCPtr<RecordingClient> client = Register();
    RCPtr<LMidiCommInterface> again = GetMidiComm();
    EXPECT_EQ(again.Get(), static_cast<LMidiCommInterface*>(comm.Get()));
    EXPECT_EQ(comm->ToString(), WideString(u"LWinmmMidiComm"));

    // The second reference keeps the comm and its registration in place. Once that goes too, the
    // count drops to 0: a registration alone does not keep the comm alive.
    comm = nullptr;
    EXPECT_EQ(client->GetRegistrationCount(), 1);
    again = nullptr;
    EXPECT_EQ(client->GetRegistrationCount(), 0);

    // The comm can be obtained again after its last holder let go, and it starts without the
    // earlier registrations.
    comm = LWinmmMidiComm::GetInstance();
    ASSERT_TRUE(comm);
    EXPECT_EQ(comm->GetRegistrationCount(), 0);
}

TEST_F(VirtualPortTest, ConnectionChecksFollowADeviceThatGoesAndComesBack)
{
    VirtualMidiDevice device("Vantor TORVEX", toDevice.ReceiveCallback(), Folder());
    ASSERT_EQ(device.Publish(), Platform::MidiResult::Ok);
    const RCPtr<RecordingClient> changes = Register(u"NID_MIDI_INPUT_CONNECTION_STATUS_CHANGED");
    const RCPtr<RecordingClient> data = Register();
    LMidiCommInterface::Port capture;
    LMidiCommInterface::Port render;
    OpenBoth(device, capture, render);

    // S_OK says that nothing changed since the last check and S_FALSE that the state did change.
    // That is why the second check after Unpublish gives S_OK again although the device is still
    // missing.
    EXPECT_EQ(comm->CheckCapturePortConnection(capture), S_OK);
    device.Unpublish();
    EXPECT_EQ(comm->CheckCapturePortConnection(capture), S_FALSE);
    EXPECT_EQ(comm->CheckCapturePortConnection(capture), S_OK);
    EXPECT_EQ(Send(render, {0xF0, 0x01, 0xF7}), E_FAIL);
    ASSERT_EQ(device.Publish(), Platform::MidiResult::Ok);
    EXPECT_EQ(comm->CheckCapturePortConnection(capture), S_FALSE);
    // The checks so far named the capture port only; this one covers the render port too, and
    // afterwards the device must see a connection in both directions.
    EXPECT_EQ(comm->CheckAllPortConnections(), S_OK);
    ASSERT_TRUE(device.WaitForConnections(1, 1, kWait));

    // Only the two checks that returned S_FALSE notified: 0 when the device went and 1 when it
    // came back. The records are read without a wait, so the test relies on delivery taking place
    // within the check.
    const auto received = changes->All();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].status, 0);
    EXPECT_EQ(received[1].status, 1);

    // Both directions work again on the same port objects.
    ASSERT_EQ(device.Send(Bytes{0xF0, 0x02, 0xF7}), Platform::MidiResult::Ok);
    ASSERT_TRUE(data->WaitFor(1));
    EXPECT_EQ(data->Bytes()[0], (Bytes{0xF0, 0x02, 0xF7}));
    EXPECT_EQ(Send(render, {0xF0, 0x03, 0xF7}), 3);
    ASSERT_TRUE(toDevice.WaitForBytes(3));
    // Exactly these three bytes: the message that failed while the device was away is not sent
    // later.
    EXPECT_EQ(toDevice.Bytes(), (Bytes{0xF0, 0x03, 0xF7}));
}

// Adds the notification center that the status checker posts to, with one client for input changes
// and one for output changes.
class StatusCheckerTest : public VirtualPortTest {
protected:
    void SetUp() override
    {
        // The base has to run first, because it creates the comm that the tests pass to the
        // checker.
        VirtualPortTest::SetUp();
        center = LNotificationCenterManager::GetInstance()->GetNotificationCenter(u"application");
        inputs = WatchCenter(u"NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED");
        outputs = WatchCenter(u"NID_MIDI_OUTPUT_DEVICE_CONNECTION_STATUS_CHANGED");
    }

    // Like Register, but the client listens to the center instead of the comm. It is added to
    // clients, so the base destructor unregisters it as well.
    RCPtr<RecordingClient> WatchCenter(const char16_t* id)
    {
        RCPtr<RecordingClient> client(new RecordingClient());
        client->RegisterWithDistributor(RCPtr<LNotificationDistributor>(center), id);
        clients.push_back(client);
        return client;
    }

    // Delivers what the checker has posted. Until this is called the clients have seen nothing, so
    // each look at inputs or outputs needs a Drain before it.
    void Drain() { LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false); }

    RCPtr<LNotificationCenter> center;
    RCPtr<RecordingClient> inputs;
    RCPtr<RecordingClient> outputs;
};

TEST_F(StatusCheckerTest, PostsWhenAPortGoesAndWhenItComesBack)
{
    VirtualMidiDevice device("Vantor TORVEX", toDevice.ReceiveCallback(), Folder());
    ASSERT_EQ(device.Publish(), Platform::MidiResult::Ok);
    const RCPtr<LMidiDeviceStatusChecker> checker =
        LMidiDeviceStatusChecker::Create(RCPtr<LMidiCommInterface>(comm), Ambiguity::Refuse);
    // Adding the same name twice keeps a single entry, so one change leads to one notification and
    // not two.
    checker->AddInputPort(WideString(u"Vantor TORVEX"));
    checker->AddInputPort(WideString(u"Vantor TORVEX"));
    checker->AddOutputPort(WideString(u"Vantor TORVEX"));
    EXPECT_EQ(checker->GetInputs().GetCount(), 1u);
    // The probes let their ports go again.
    EXPECT_EQ(comm->GetCapturePortCount(), 0u);

    // The state found when a port was added is the starting point, so a device that was there all
    // along causes no notification.
    EXPECT_TRUE(checker->Check());
    Drain();
    EXPECT_TRUE(inputs->All().empty());

    device.Unpublish();
    EXPECT_FALSE(checker->Check());
    Drain();
    ASSERT_EQ(inputs->All().size(), 1u);
    EXPECT_EQ(inputs->All()[0].name, u"Vantor TORVEX");
    EXPECT_EQ(inputs->All()[0].status, LMidiDeviceConnectionStatusChangedNotification::kAbsent);
    // The outputs are not looked at while an input is missing.
    EXPECT_TRUE(outputs->All().empty());
    EXPECT_TRUE(checker->GetOutputs().GetAt(0).connected);

    ASSERT_EQ(device.Publish(), Platform::MidiResult::Ok);
    EXPECT_TRUE(checker->Check());
    Drain();
    ASSERT_EQ(inputs->All().size(), 2u);
    EXPECT_EQ(inputs->All()[1].status, LMidiDeviceConnectionStatusChangedNotification::kPresent);
    // The output went and came back while no check looked at it. Its recorded state stayed
    // connected, so there is no change to post.
    EXPECT_TRUE(outputs->All().empty());
}

TEST_F(StatusCheckerTest, AnOutputThatAppearsAfterItWasAddedIsPosted)
{
    VirtualMidiDevice device("Vantor TORVEX", toDevice.ReceiveCallback(), Folder());
    const RCPtr<LMidiDeviceStatusChecker> checker =
        LMidiDeviceStatusChecker::Create(RCPtr<LMidiCommInterface>(comm), Ambiguity::Refuse);
    // The device is not published yet, so the output starts as absent. The first check fails
    // without posting, as the absence is nothing new, and the single notification comes from the
    // change to present.
    checker->AddOutputPort(WideString(u"Vantor TORVEX"));
    EXPECT_FALSE(checker->Check());
    ASSERT_EQ(device.Publish(), Platform::MidiResult::Ok);
    EXPECT_TRUE(checker->Check());
    Drain();
    ASSERT_EQ(outputs->All().size(), 1u);
    EXPECT_EQ(outputs->All()[0].status, LMidiDeviceConnectionStatusChangedNotification::kPresent);
}

TEST_F(StatusCheckerTest, NothingWatchedIsAllPresentAndANullCommNothing)
{
    // With no ports to miss, the check succeeds.
    EXPECT_TRUE(LMidiDeviceStatusChecker::Create(RCPtr<LMidiCommInterface>(comm), Ambiguity::Refuse)->Check());
    // Without a comm a watched port cannot be found: the check fails, but nothing is posted.
    const RCPtr<LMidiDeviceStatusChecker> blind = LMidiDeviceStatusChecker::Create(nullptr, Ambiguity::TakeFirst);
    blind->AddInputPort(WideString(u"Vantor TORVEX"));
    EXPECT_FALSE(blind->Check());
    Drain();
    EXPECT_TRUE(inputs->All().empty());
}

} // namespace
