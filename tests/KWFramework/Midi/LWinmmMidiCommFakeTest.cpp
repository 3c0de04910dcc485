/*
 * Drives LWinmmMidiComm over a fake backend, so that device lists, incoming bytes and the outcome
 * of long sends are all set by the tests. A test first sets the devices, then opens ports by name
 * or by unit, then sends through the comm or feeds bytes to an input, and last checks result
 * codes, what the backend recorded and what the clients received. Captured data is delivered on
 * the comm's pool, so tests wait for a number of messages before they read them. Name choice and
 * send routing are tables of cases over one shared fixture, which takes down clients, comm and
 * notification center in that order.
 */
#include "FakeMidiBackend.h"
#include "MidiTestClient.h"

#include "KWFramework/Midi/LWinmmMidiComm.h"
#include "KWFramework/Notification/LNotificationCenterManager.h"
#include "KWFramework/Utilities/Storage/ArrayBuffer.h"
#include "KWFramework/Utilities/Storage/LBufferT.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <ostream>
#include <string>
#include <vector>

using namespace KW;
using namespace MidiTest;
using Platform::MidiDeviceInfo;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Ambiguity = LMidiCommInterface::Ambiguity;

// A comm over the fake devices, and the clients registered on it.
class FakeCommTest : public ::testing::Test {
protected:
    FakeCommTest() : backend(std::make_shared<FakeMidiBackend>()), comm(LWinmmMidiComm::Create(backend)) {}

    ~FakeCommTest() override
    {
        // Clients leave the distributor before the wait below, so that no new delivery to them
        // begins while the reference count runs down.
        for (const RCPtr<RecordingClient>& client : clients)
            client->UnregisterFromAllDistributors();
        // A delivery of captured data still under way on the comm's pool holds
        // the comm; it is let go here, not after the program has begun to
        // exit, where its release would use what the exit already freed.
        for (int i = 0; i < 30000 && comm->GetRefCount() > 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The one reference left should be the fixture's own. The loop gives up after 30000 sleeps
        // of at least 1 ms each, so a stuck delivery shows up here as a failure and not as a test
        // run that hangs.
        EXPECT_EQ(comm->GetRefCount(), 1) << "a delivery still holds the comm";
        comm = nullptr;
        // Runs after the comm is let go. The clients themselves are still alive at this point,
        // since members are destroyed only after this body has ended.
        LNotificationCenterManager::ReleaseInstance();
    }

    // Adds a client to the comm for one notification id. The fixture keeps a reference too, so the
    // destructor can unregister the client even when the test's own pointer is already gone.
    // Register before feeding data, or the client misses it.
    RCPtr<RecordingClient> Register(const char16_t* id = u"NID_MIDI_DATA_CAPTURED")
    {
        RCPtr<RecordingClient> client(new RecordingClient());
        client->RegisterWithDistributor(RCPtr<LNotificationDistributor>(comm), id);
        clients.push_back(client);
        return client;
    }

    // Gives both directions the same list; a test where inputs and outputs must differ calls the
    // backend directly. The new list replaces the old one, so an empty list stands for every
    // device being unplugged.
    void SetDevices(const std::vector<MidiDeviceInfo>& devices)
    {
        backend->SetInputs(devices);
        backend->SetOutputs(devices);
    }

    // Copies the bytes into a new buffer and returns what SendBytes gives: the length sent, or an
    // error code. The port is passed on unchecked, so tests can also hand in null or a capture
    // port.
    KWRESULT Send(const LMidiCommInterface::Port& port, const Bytes& bytes)
    {
        ConstRCPtr<LIBuffer> buffer = LBufferT<1, 0>::Create(static_cast<std::uint32_t>(bytes.size()), 0, ZeroFill::Yes);
        // The data pointer of an empty vector may be null, and memcpy must not be given a null
        // pointer even for zero bytes.
        if (!bytes.empty())
            std::memcpy(buffer->GetData(), bytes.data(), bytes.size());
        return comm->SendBytes(port, buffer);
    }

    // Declared before comm because members are initialised in this order and comm is created from
    // it.
    std::shared_ptr<FakeMidiBackend> backend;
    RCPtr<LWinmmMidiComm> comm;
    std::vector<RCPtr<RecordingClient>> clients;
};

// One lookup by name, with the outcome expected for the capture and the render direction alike.
struct OpenCase {
    const char* name;
    std::vector<MidiDeviceInfo> devices;
    const char16_t* requested;
    Ambiguity ambiguity;
    // S_OK is a settled choice, S_FALSE means TakeFirst had to pick among several matches,
    // E_INVALIDARG is a refused ambiguity and E_FAIL means that nothing matched.
    KWRESULT result;
    const char* openedId;  // null when nothing is opened
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OpenCase. Without it a failing case would print the parameter as raw bytes.
void PrintTo(const OpenCase& c, std::ostream* os)
{
    *os << c.name;
}

class FakeCommOpen : public FakeCommTest, public ::testing::WithParamInterface<OpenCase> {};

// Opens the same name once per direction and compares the device ids that the backend saw.
// Checking the ids and not just the result code is what tells x1 from x2, as both carry the name
// X.
TEST_P(FakeCommOpen, OpensExactlyTheChosenDeviceInBothDirections)
{
    const OpenCase& c = GetParam();
    SetDevices(c.devices);
    LMidiCommInterface::Port capture;
    LMidiCommInterface::Port render;
    EXPECT_EQ(comm->OpenCapturePort(WideString(c.requested), capture, c.ambiguity), c.result);
    EXPECT_EQ(comm->OpenRenderPort(WideString(c.requested), render, c.ambiguity), c.result);
    const auto inputs = backend->OpenedInputs();
    const auto outputs = backend->OpenedOutputs();
    // A failed lookup must leave both ports null and must not have opened any device, not even for
    // a moment, since the backend lists closed ones too.
    if (c.openedId == nullptr) {
        EXPECT_FALSE(capture);
        EXPECT_FALSE(render);
        EXPECT_TRUE(inputs.empty());
        EXPECT_TRUE(outputs.empty());
        return;
    }
    ASSERT_TRUE(capture);
    ASSERT_TRUE(render);
    ASSERT_EQ(inputs.size(), 1u);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(inputs[0]->id, c.openedId);
    // Opening a capture port also starts its input; there is no separate start call for a client
    // to make.
    EXPECT_TRUE(inputs[0]->started);
    EXPECT_EQ(outputs[0]->id, c.openedId);
}

// A number in parentheses counts equal names from 1 in device order: with x1 and x2 both named X,
// "X (2)" opens x2. "Synth (0)" and "Port (x)" carry no such number and are matched as plain
// names. A whole name beats a partial one, so "X" opens X and not "A X". Among partial matches the
// shortest name wins: "TORVEX" opens "TORVEX 1" although "TORVEX 10" is listed first.
INSTANTIATE_TEST_SUITE_P(
    Names, FakeCommOpen,
    ::testing::Values(
        OpenCase{"SecondOfTwoEqualNames", {{"x1", "X"}, {"x2", "X"}}, u"X (2)", Ambiguity::Refuse, S_OK, "x2"},
        OpenCase{"SecondOfTwoEqualNamesIgnoringCase", {{"x1", "X"}, {"x2", "X"}}, u"x (2)", Ambiguity::Refuse, S_OK, "x2"},
        OpenCase{"AmbiguousRefused", {{"x1", "X"}, {"x2", "X"}}, u"X", Ambiguity::Refuse, E_INVALIDARG, nullptr},
        OpenCase{"AmbiguousTakesTheFirst", {{"x1", "X"}, {"x2", "X"}}, u"X", Ambiguity::TakeFirst, S_FALSE, "x1"},
        OpenCase{"ExactNameIsNotAnotherEndingInIt", {{"ax", "A X"}, {"x", "X"}}, u"X", Ambiguity::Refuse, S_OK, "x"},
        OpenCase{"NameEndingInZeroInParentheses", {{"s0", "Synth (0)"}}, u"Synth (0)", Ambiguity::Refuse, S_OK, "s0"},
        OpenCase{"NameEndingInLetterInParentheses", {{"px", "Port (x)"}}, u"Port (x)", Ambiguity::Refuse, S_OK, "px"},
        OpenCase{"PartOfAName", {{"k", "Keyboard"}, {"t", "Vantor TORVEX"}}, u"torvex", Ambiguity::Refuse, S_OK, "t"},
        OpenCase{"ShortestOfSeveral", {{"t10", "TORVEX 10"}, {"t1", "TORVEX 1"}}, u"TORVEX", Ambiguity::TakeFirst, S_FALSE, "t1"},
        OpenCase{"NoSuchName", {{"k", "Keyboard"}}, u"TORVEX", Ambiguity::TakeFirst, E_FAIL, nullptr},
        OpenCase{"NoDevices", {}, u"TORVEX", Ambiguity::TakeFirst, E_FAIL, nullptr},
        // Exact: only a device of that very name, never one whose name holds it.
        OpenCase{"ExactIsNoNameThatHoldsIt", {{"b", "B Vantor TORVEX"}}, u"Vantor TORVEX", Ambiguity::Exact, E_FAIL,
                 nullptr},
        OpenCase{"ExactBesideANameThatHoldsIt", {{"b", "B Vantor TORVEX"}, {"t", "Vantor TORVEX"}}, u"Vantor TORVEX",
                 Ambiguity::Exact, S_OK, "t"},
        OpenCase{"ExactKeepsTheLetterCase", {{"t", "Vantor TORVEX"}}, u"vantor torvex", Ambiguity::Exact, E_FAIL,
                 nullptr},
        OpenCase{"ExactOfEqualNamesTakesTheFirst", {{"x1", "X"}, {"x2", "X"}}, u"X", Ambiguity::Exact, S_OK, "x1"}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// A port names the device it was opened on, not the name it was asked by:
// of equal names, the device's own name without its number.
TEST_F(FakeCommTest, APortNamesTheDeviceItWasOpenedOn)
{
    // "TORVEX" is only a part of the first device's name and "X (2)" carries a number that x2 does
    // not have itself, so both requests differ from the names expected back.
    SetDevices({{"b", "B Vantor TORVEX"}, {"x1", "X"}, {"x2", "X"}});
    LMidiCommInterface::Port capture;
    LMidiCommInterface::Port render;
    ASSERT_TRUE(Succeeded(comm->OpenCapturePort(u"TORVEX", capture, Ambiguity::TakeFirst)));
    ASSERT_TRUE(Succeeded(comm->OpenRenderPort(u"X (2)", render, Ambiguity::Refuse)));
    WideString name;
    EXPECT_EQ(comm->GetPortDeviceName(capture, name), S_OK);
    EXPECT_EQ(name, WideString(u"B Vantor TORVEX"));
    EXPECT_EQ(comm->GetPortDeviceName(render, name), S_OK);
    EXPECT_EQ(name, WideString(u"X"));
    // The name still holds "X" from the call before, so this also shows that a refused call clears
    // its output.
    EXPECT_EQ(comm->GetPortDeviceName(LMidiCommInterface::Port(), name), E_INVALIDARG);
    EXPECT_TRUE(name.IsEmpty());
}

// Devices are told apart by their unit: the ports of one connection are one
// device, whatever their names; two cards of one product, named alike, are
// two, and so is each card or port without a connection. A unit's port
// opens by the name it holds, and no other unit's ever does.
TEST_F(FakeCommTest, TellsDevicesApartByTheirUnitAndOpensOnlyTheUnitsOwnPorts)
{
    // The third field is the connection. The eight devices hold four matching units: the two ports
    // on USB 1-2 are one, hw:2 and the virtual port on USB 1-3 are one, both ports of card hw:3
    // are one by their card, and "B Vantor TORVEX" stands alone. The keyboard matches neither
    // name.
    SetDevices({{"alsa:hw:1,0,0", "Vantor TORVEX", "USB 1-2"},
                {"alsa:hw:1,0,1", "Vantor TORVEX 2", "USB 1-2"},
                {"alsa:hw:2,0,0", "Vantor TORVEX", "USB 1-3"},
                {"alsa:hw:3,0,0", "Vantor TORVEX", ""},
                {"alsa:hw:3,0,1", "Vantor TORVEX 2", ""},
                {"alsa:hw:4,0,0", "Keyboard", "USB 1-4"},
                {"virtual:B Vantor TORVEX", "B Vantor TORVEX", ""},
                {"virtual:Vantor TORVEX 9", "Vantor TORVEX 9", "USB 1-3"}});
    StringArray units;
    // One name is in lower case on purpose: the match ignores letter case. The units come back in
    // the order in which their first device is listed.
    ASSERT_EQ(comm->GetUnits(u"vantor torvex", u"Vantor TORVEX", units), S_OK);
    ASSERT_EQ(units.GetCount(), 4u);
    EXPECT_EQ(units.GetAt(0), WideString(u"connection USB 1-2"));
    EXPECT_EQ(units.GetAt(1), WideString(u"connection USB 1-3")) << "a connection is one device, whatever backend";
    EXPECT_EQ(units.GetAt(2), WideString(u"alsa:hw:3")) << "a card without a connection";
    EXPECT_EQ(units.GetAt(3), WideString(u"virtual:B Vantor TORVEX"));

    // Only the outputs shrink; the inputs still hold all eight devices. USB 1-2 is then the only
    // unit with a matching port both ways.
    backend->SetOutputs({{"alsa:hw:1,0,0", "Vantor TORVEX", "USB 1-2"}});
    ASSERT_EQ(comm->GetUnits(u"Vantor TORVEX", u"Vantor TORVEX", units), S_OK);
    EXPECT_EQ(units.GetCount(), 1u) << "a unit needs both directions";
    // Puts both directions back in step, since the opens below need an input on USB 1-3 and a
    // second output on USB 1-2.
    SetDevices({{"alsa:hw:1,0,0", "Vantor TORVEX", "USB 1-2"},
                {"alsa:hw:1,0,1", "Vantor TORVEX 2", "USB 1-2"},
                {"alsa:hw:2,0,0", "Vantor TORVEX", "USB 1-3"}});

    LMidiCommInterface::Port capture;
    LMidiCommInterface::Port render;
    EXPECT_EQ(comm->OpenCapturePortOfUnit(u"Vantor TORVEX", u"connection USB 1-3", capture), S_OK);
    // Part of a name is enough inside a unit as well. Of the two ports on USB 1-2 only "Vantor
    // TORVEX 2" holds "TORVEX 2", so the id ends in 0,1.
    EXPECT_EQ(comm->OpenRenderPortOfUnit(u"TORVEX 2", u"connection USB 1-2", render), S_OK);
    ASSERT_EQ(backend->OpenedInputs().size(), 1u);
    EXPECT_EQ(backend->OpenedInputs()[0]->id, "alsa:hw:2,0,0") << "the second of two alike names, by its unit";
    ASSERT_EQ(backend->OpenedOutputs().size(), 1u);
    EXPECT_EQ(backend->OpenedOutputs()[0]->id, "alsa:hw:1,0,1");
    WideString unit;
    WideString connection;
    EXPECT_EQ(comm->GetPortUnit(capture, unit, connection), S_OK);
    EXPECT_EQ(unit, WideString(u"connection USB 1-3"));
    EXPECT_EQ(connection, WideString(u"USB 1-3"));
    EXPECT_EQ(comm->GetPortUnit(LMidiCommInterface::Port(), unit, connection), E_INVALIDARG);

    LMidiCommInterface::Port none;
    // Two ways to miss: a unit that is there but has no port of that name, and a name that is
    // there but not under the unit asked for. Both give E_FAIL, and neither falls back to a port
    // of another unit.
    EXPECT_EQ(comm->OpenCapturePortOfUnit(u"Keyboard", u"connection USB 1-2", none), E_FAIL);
    EXPECT_EQ(comm->OpenCapturePortOfUnit(u"Vantor TORVEX", u"connection USB 9-9", none), E_FAIL);
    EXPECT_FALSE(none);
    EXPECT_EQ(backend->OpenedInputs().size(), 1u) << "nothing else was opened";
}

TEST_F(FakeCommTest, DeviceListsAreUniqueAndCarryOneEntryPerName)
{
    // Only inputs are set, so the output list asked for further down is empty. The two devices
    // named A are not neighbours here, yet they come out numbered and side by side, ahead of B.
    backend->SetInputs({{"a", "A"}, {"b", "B"}, {"a2", "A"}});
    StringArray names;
    ArrayBuffer<std::uint32_t> entries;
    // Starts at a wrong count to show that the call sets the size itself: 7 becomes 3 here, and 0
    // for the empty output list.
    entries.SetCount(7);
    EXPECT_EQ(comm->GetInputPortNames(names, entries), S_OK);
    ASSERT_EQ(names.GetCount(), 3u);
    EXPECT_EQ(names.GetAt(0), WideString(u"A (1)"));
    EXPECT_EQ(names.GetAt(1), WideString(u"A (2)"));
    EXPECT_EQ(names.GetAt(2), WideString(u"B"));
    EXPECT_EQ(entries.GetCount(), 3u);
    EXPECT_EQ(comm->GetOutputPortNames(names, entries), S_OK);
    EXPECT_EQ(names.GetCount(), 0u);
    EXPECT_EQ(entries.GetCount(), 0u);
    // Starts away from zero, so the check below proves that the call writes 0 even though it
    // reports E_NOTIMPL.
    double time = 5.0;
    EXPECT_EQ(comm->GetTime(time), E_NOTIMPL);
    EXPECT_EQ(time, 0.0);
}

// Ports are shared by device and not by the text asked for: "TORVEX" and "torv" lead to the same
// port object and a single open on the backend.
TEST_F(FakeCommTest, TwoClientsShareOnePortAndTheLastReleaseClosesIt)
{
    SetDevices({{"t", "TORVEX"}});
    LMidiCommInterface::Port first;
    LMidiCommInterface::Port second;
    ASSERT_EQ(comm->OpenCapturePort(u"TORVEX", first, Ambiguity::Refuse), S_OK);
    ASSERT_EQ(comm->OpenCapturePort(u"torv", second, Ambiguity::Refuse), S_OK);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(backend->OpenedInputs().size(), 1u);
    EXPECT_EQ(comm->GetCapturePortCount(), 1u);

    // The references held by clients decide how long a port lives. After the first release the
    // count stays 1 and the input stays open; the second release brings the count to 0 and closes
    // the device, with no close call by the client.
    first = nullptr;
    EXPECT_EQ(comm->GetCapturePortCount(), 1u);
    EXPECT_FALSE(backend->OpenedInputs()[0]->closed);
    second = nullptr;
    EXPECT_EQ(comm->GetCapturePortCount(), 0u);
    EXPECT_TRUE(backend->OpenedInputs()[0]->closed);

    LMidiCommInterface::Port render;
    ASSERT_EQ(comm->OpenRenderPort(u"TORVEX", render, Ambiguity::Refuse), S_OK);
    EXPECT_EQ(comm->GetRenderPortCount(), 1u);
    render = nullptr;
    EXPECT_EQ(comm->GetRenderPortCount(), 0u);
    EXPECT_TRUE(backend->OpenedOutputs()[0]->closed);
}

// Both devices report the name X, so a port found again by that name alone would be the wrong one
// for one of them. Three opens must give two ports and two backend inputs, the third open reusing
// the port of "X (2)".
TEST_F(FakeCommTest, EachOfTwoEqualNamesGetsItsOwnPortAndKeepsIt)
{
    SetDevices({{"x1", "X"}, {"x2", "X"}});
    LMidiCommInterface::Port one;
    LMidiCommInterface::Port two;
    LMidiCommInterface::Port twoAgain;
    ASSERT_EQ(comm->OpenCapturePort(u"X (1)", one, Ambiguity::Refuse), S_OK);
    ASSERT_EQ(comm->OpenCapturePort(u"X (2)", two, Ambiguity::Refuse), S_OK);
    ASSERT_EQ(comm->OpenCapturePort(u"X (2)", twoAgain, Ambiguity::Refuse), S_OK);
    EXPECT_NE(one.Get(), two.Get());
    EXPECT_EQ(two.Get(), twoAgain.Get());
    EXPECT_EQ(backend->OpenedInputs().size(), 2u);
}

// One buffer to send, the result expected and the way it should leave the device: as a short
// message, as a long one, or not at all when both are ruled out.
struct SendCase {
    const char* name;
    Bytes bytes;
    // On success this is the length of the message that went out, which need not be the size of
    // the buffer: six bytes holding two note messages give 3, and a lone 0xC3 gives 2.
    KWRESULT result;
    Bytes shortOut;  // what goes out as a short message
    bool longOut;    // the bytes go out as one long message
};

void PrintTo(const SendCase& c, std::ostream* os)
{
    *os << c.name;
}

class FakeCommSend : public FakeCommTest, public ::testing::WithParamInterface<SendCase> {};

// Sends each case through both entry points, SendBytes and SendByteArray, which must agree on the
// result and on the route.
TEST_P(FakeCommSend, ShortMessagesGoOutByTheirStatusAndTheRestAsOneLongMessage)
{
    const SendCase& c = GetParam();
    SetDevices({{"t", "TORVEX"}});
    LMidiCommInterface::Port port;
    ASSERT_EQ(comm->OpenRenderPort(u"TORVEX", port, Ambiguity::Refuse), S_OK);
    EXPECT_EQ(Send(port, c.bytes), c.result);

    ArrayBuffer<std::int8_t> array;
    array.SetCount(static_cast<std::uint32_t>(c.bytes.size()));
    if (!c.bytes.empty())
        std::memcpy(array.GetData(), c.bytes.data(), c.bytes.size());
    // The same bytes go out a second time here, which is why the lists below expect each message
    // twice.
    EXPECT_EQ(comm->SendByteArray(port, array), c.result);

    const auto output = backend->OpenedOutputs().at(0);
    if (!c.shortOut.empty())
        EXPECT_EQ(output->shortMessages, (std::vector<Bytes>{c.shortOut, c.shortOut}));
    else
        EXPECT_TRUE(output->shortMessages.empty());
    if (c.longOut)
        EXPECT_EQ(output->longMessages, (std::vector<Bytes>{c.bytes, c.bytes}));
    else
        EXPECT_TRUE(output->longMessages.empty());
}

// The first byte picks the route. For a short message its status sets the length: 90 3C 64 80 3C
// 00 sends the first three bytes and drops the rest, while C3 alone is filled up to C3 00. A
// buffer that begins with F0, F7 or a data byte goes out whole as one long message, and the result
// is its full size, 6 for the system-exclusive case.
INSTANTIATE_TEST_SUITE_P(
    Messages, FakeCommSend,
    ::testing::Values(
        SendCase{"NoteOn", {0x90, 0x3C, 0x64}, 3, {0x90, 0x3C, 0x64}, false},
        SendCase{"ProgramChange", {0xC3, 0x05}, 2, {0xC3, 0x05}, false},
        SendCase{"MissingDataBytesAreZero", {0xC3}, 2, {0xC3, 0x00}, false},
        SendCase{"OnlyTheFirstMessageOfSeveral", {0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00}, 3, {0x90, 0x3C, 0x64}, false},
        SendCase{"SongPosition", {0xF2, 0x01, 0x02}, 3, {0xF2, 0x01, 0x02}, false},
        SendCase{"TimeCode", {0xF1, 0x01}, 2, {0xF1, 0x01}, false},
        SendCase{"SongSelect", {0xF3, 0x01}, 2, {0xF3, 0x01}, false},
        SendCase{"TuneRequest", {0xF6}, 1, {0xF6}, false},
        SendCase{"Clock", {0xF8}, 1, {0xF8}, false},
        SendCase{"Reset", {0xFF}, 1, {0xFF}, false},
        SendCase{"SystemExclusive", {0xF0, 0x00, 0x00, 0x17, 0x72, 0xF7}, 6, {}, true},
        SendCase{"LeadingDataByteGoesLong", {0x40, 0x01, 0x02}, 3, {}, true},
        SendCase{"EndByteGoesLong", {0xF7}, 1, {}, true},
        SendCase{"NothingIsRefused", {}, E_INVALIDARG, {}, false}),
    [](const ::testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

// A port of the wrong direction is refused just as null is, although the capture port here is open
// and valid.
TEST_F(FakeCommTest, OnlyRenderPortsSend)
{
    SetDevices({{"t", "TORVEX"}});
    LMidiCommInterface::Port capture;
    ASSERT_EQ(comm->OpenCapturePort(u"TORVEX", capture, Ambiguity::Refuse), S_OK);
    EXPECT_EQ(Send(capture, {0x90, 0x3C, 0x64}), E_INVALIDARG);
    EXPECT_EQ(Send(nullptr, {0x90, 0x3C, 0x64}), E_INVALIDARG);
    // Both arguments are unusable here, so this shows the refusal but not which of the two is
    // looked at first.
    EXPECT_EQ(comm->SendBytes(capture, nullptr), E_INVALIDARG);
    EXPECT_EQ(comm->CheckRenderPortConnection(capture), E_INVALIDARG);
    EXPECT_EQ(comm->CheckCapturePortConnection(nullptr), E_INVALIDARG);
}

TEST_F(FakeCommTest, ALongMessageThatTimesOutFailsAndResetsTheDevice)
{
    SetDevices({{"t", "TORVEX"}});
    LMidiCommInterface::Port port;
    ASSERT_EQ(comm->OpenRenderPort(u"TORVEX", port, Ambiguity::Refuse), S_OK);
    // Set after the port is opened; it decides how the fake answers the long send that follows.
    backend->SetLongResult(Platform::MidiResult::TimedOut);
    EXPECT_EQ(Send(port, {0xF0, 0x01, 0xF7}), E_FAIL);

    // The device was let go and opened again, and the gate is open.
    const auto outputs = backend->OpenedOutputs();
    // The backend keeps a record of each open, so a reset shows as two entries with the same id:
    // the first closed, the second in use. The client's port object stays the same throughout.
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_TRUE(outputs[0]->closed);
    EXPECT_FALSE(outputs[1]->closed);
    EXPECT_EQ(outputs[1]->id, "t");
    // Clients hold a port as a const base object, so the test has to cast to reach the gate.
    auto* render = dynamic_cast<LWinmmMidiRenderPort*>(const_cast<LRefCountedObject*>(port.Get()));
    ASSERT_NE(render, nullptr);
    EXPECT_TRUE(render->IsGateOpen());

    backend->SetLongResult(Platform::MidiResult::Ok);
    // The same port works on after the reset, and the bytes arrive at the second output, not the
    // closed one.
    EXPECT_EQ(Send(port, {0xF0, 0x02, 0xF7}), 3);
    EXPECT_EQ(backend->OpenedOutputs()[1]->longMessages, (std::vector<Bytes>{{0xF0, 0x02, 0xF7}}));
}

// The caller sees E_FAIL as with a timeout, but the single open on record shows that only a
// timeout leads to a reset. The gate has to open on this path too.
TEST_F(FakeCommTest, AFailedLongMessageOpensTheGateWithoutAReset)
{
    SetDevices({{"t", "TORVEX"}});
    LMidiCommInterface::Port port;
    ASSERT_EQ(comm->OpenRenderPort(u"TORVEX", port, Ambiguity::Refuse), S_OK);
    backend->SetLongResult(Platform::MidiResult::Disconnected);
    EXPECT_EQ(Send(port, {0xF0, 0x01, 0xF7}), E_FAIL);
    EXPECT_EQ(backend->OpenedOutputs().size(), 1u);
    EXPECT_TRUE(dynamic_cast<LWinmmMidiRenderPort*>(const_cast<LRefCountedObject*>(port.Get()))->IsGateOpen());
}

TEST_F(FakeCommTest, CapturedMessagesReachTheClientsAsRecordsOfTheirPort)
{
    SetDevices({{"t", "TORVEX"}});
    const RCPtr<RecordingClient> client = Register();
    LMidiCommInterface::Port port;
    ASSERT_EQ(comm->OpenCapturePort(u"TORVEX", port, Ambiguity::Refuse), S_OK);

    // One read can carry several messages: this one holds four, and the next two reads make up one
    // system-exclusive message, five in all. A captured F2 keeps only its status byte, unlike a
    // sent one, which keeps its two data bytes.
    ASSERT_TRUE(backend->Feed("t", {0x90, 0x3C, 0x64, 0xF8, 0xF2, 0x01, 0x02, 0xC0, 0x05}));
    ASSERT_TRUE(backend->Feed("t", {0xF0, 0x01, 0x02}));
    ASSERT_TRUE(backend->Feed("t", {0x03, 0xF7}));
    ASSERT_TRUE(client->WaitFor(5));
    EXPECT_EQ(client->Bytes(),
              (std::vector<Bytes>{{0x90, 0x3C, 0x64}, {0xF8}, {0xF2}, {0xC0, 0x05}, {0xF0, 0x01, 0x02, 0x03, 0xF7}}));
    for (const RecordingClient::Received& received : client->All()) {
        // The cast compares base pointers with base pointers; the address of a base within the
        // comm may differ from that of the comm itself.
        EXPECT_EQ(received.distributor, static_cast<const LNotificationDistributor*>(comm.Get()));
        EXPECT_EQ(received.source, port.Get());
        EXPECT_EQ(received.name, u"TORVEX");
        EXPECT_EQ(received.id, u"NID_MIDI_DATA_CAPTURED");
        EXPECT_GE(received.time, 0.0);
    }
    // The last record is the system-exclusive one, and its time is exactly 0, where the loop above
    // only asks that no time be negative.
    EXPECT_EQ(client->All().back().time, 0.0);
}

// Lets through only messages that begin with the given byte.
class FirstByteFilter : public LIMidiFilter {
public:
    explicit FirstByteFilter(std::uint8_t first) : mFirst(first) {}
    bool Accept(const std::int8_t* bytes, std::int32_t count) override
    {
        // The count is tested first, so an empty message is turned away without a read. The cast
        // matters because the bytes are signed: 0xF0 arrives as -16 and would never equal 240.
        return count > 0 && static_cast<std::uint8_t>(bytes[0]) == mFirst;
    }

private:
    std::uint8_t mFirst;
};

TEST_F(FakeCommTest, AFilterKeepsMessagesFromItsClientOnly)
{
    SetDevices({{"t", "TORVEX"}});
    const RCPtr<RecordingClient> filtered = Register();
    const RCPtr<RecordingClient> open = Register();
    const RCPtr<LIMidiFilter> filter(new FirstByteFilter(0xF0));
    // Filters are kept per client, with the client's pointer as the key, so the other client has
    // none.
    EXPECT_EQ(comm->SetMidiFilter(filtered.Get(), ConstRCPtr<LRefCountedObject>(filter)), S_OK);
    EXPECT_EQ(comm->GetMidiFilter(filtered.Get()).Get(), filter.Get());
    EXPECT_FALSE(comm->GetMidiFilter(open.Get()));

    LMidiCommInterface::Port port;
    ASSERT_EQ(comm->OpenCapturePort(u"TORVEX", port, Ambiguity::Refuse), S_OK);
    ASSERT_TRUE(backend->Feed("t", {0x90, 0x3C, 0x64, 0xF0, 0x01, 0xF7}));
    ASSERT_TRUE(open->WaitFor(2));
    ASSERT_TRUE(filtered->WaitFor(1));
    EXPECT_EQ(open->Bytes(), (std::vector<Bytes>{{0x90, 0x3C, 0x64}, {0xF0, 0x01, 0xF7}}));
    EXPECT_EQ(filtered->Bytes(), (std::vector<Bytes>{{0xF0, 0x01, 0xF7}}));
    // One notification per record, whoever receives it.
    EXPECT_EQ(filtered->All()[0].notification, open->All()[1].notification);

    // A null filter removes the entry; for a key without one it changes nothing.
    EXPECT_EQ(comm->SetMidiFilter(filtered.Get(), nullptr), S_OK);
    EXPECT_FALSE(comm->GetMidiFilter(filtered.Get()));
    EXPECT_EQ(comm->SetMidiFilter(open.Get(), nullptr), S_OK);
    ASSERT_TRUE(backend->Feed("t", {0xF8}));
    // The wait is for a total of two, as this client already holds one message. F8 does not pass
    // the old filter, so its arrival proves that the filter is gone.
    ASSERT_TRUE(filtered->WaitFor(2));
    EXPECT_EQ(filtered->Bytes().back(), (Bytes{0xF8}));
}

TEST_F(FakeCommTest, AnObjectThatIsNoFilterLetsEverythingThrough)
{
    SetDevices({{"t", "TORVEX"}});
    const RCPtr<RecordingClient> client = Register();
    // A client is reference-counted like a filter but does not implement LIMidiFilter. Setting it
    // still gives S_OK, yet no filter is found afterwards and data flows as if none had been set.
    const RCPtr<LRefCountedObject> notAFilter(new RecordingClient());
    EXPECT_EQ(comm->SetMidiFilter(client.Get(), ConstRCPtr<LRefCountedObject>(notAFilter)), S_OK);
    EXPECT_FALSE(comm->GetMidiFilter(client.Get()));
    LMidiCommInterface::Port port;
    ASSERT_EQ(comm->OpenCapturePort(u"TORVEX", port, Ambiguity::Refuse), S_OK);
    ASSERT_TRUE(backend->Feed("t", {0xF8}));
    EXPECT_TRUE(client->WaitFor(1));
}

TEST_F(FakeCommTest, TheNotificationQueueTargetGetsACopyOfEveryRecord)
{
    SetDevices({{"t", "TORVEX"}});
    const RCPtr<LNotificationCenter> center = LNotificationCenter::Create(u"midi");
    const RCPtr<RecordingClient> queued(new RecordingClient());
    // This client listens to the center and not to the comm, so whatever it receives must have
    // come through the queue.
    queued->RegisterWithDistributor(RCPtr<LNotificationDistributor>(center), u"NID_MIDI_DATA_CAPTURED");
    clients.push_back(queued);
    // The setter returns the target it replaces: null at first, and the center when it is cleared
    // below.
    EXPECT_FALSE(comm->SetNotificationQueue(center));
    EXPECT_EQ(comm->GetNotificationQueue().Get(), center.Get());
    const RCPtr<RecordingClient> direct = Register();

    LMidiCommInterface::Port port;
    ASSERT_EQ(comm->OpenCapturePort(u"TORVEX", port, Ambiguity::Refuse), S_OK);
    ASSERT_TRUE(backend->Feed("t", {0xF0, 0x7F, 0xF7}));
    ASSERT_TRUE(direct->WaitFor(1));
    // The copy is posted before the clients are served; it waits for the drain.
    EXPECT_TRUE(queued->All().empty());
    center->DispatchQueuedNotifications(false);
    ASSERT_EQ(queued->All().size(), 1u);
    EXPECT_EQ(queued->Bytes()[0], (Bytes{0xF0, 0x7F, 0xF7}));

    EXPECT_EQ(comm->SetNotificationQueue(nullptr).Get(), center.Get());
    EXPECT_FALSE(comm->GetNotificationQueue());
    // The second target is a slot of its own with the same exchange: the old value comes back,
    // null the first time.
    EXPECT_FALSE(comm->SetSecondTarget(center));
    EXPECT_EQ(comm->SetSecondTarget(nullptr).Get(), center.Get());
}

TEST_F(FakeCommTest, ConnectionChecksReportAGoneDeviceOnceAndItsReturnOnce)
{
    SetDevices({{"t", "TORVEX"}});
    const RCPtr<RecordingClient> inputs = Register(u"NID_MIDI_INPUT_CONNECTION_STATUS_CHANGED");
    const RCPtr<RecordingClient> outputs = Register(u"NID_MIDI_OUTPUT_CONNECTION_STATUS_CHANGED");
    const RCPtr<LNotificationCenter> second = LNotificationCenter::Create(u"second");
    // Collects a queued copy of each status change; nothing drains it here, so its count can be
    // checked at the end.
    comm->SetSecondTarget(second);
    LMidiCommInterface::Port capture;
    LMidiCommInterface::Port render;
    ASSERT_EQ(comm->OpenCapturePort(u"TORVEX", capture, Ambiguity::Refuse), S_OK);
    ASSERT_EQ(comm->OpenRenderPort(u"TORVEX", render, Ambiguity::Refuse), S_OK);

    EXPECT_EQ(comm->CheckCapturePortConnection(capture), S_OK);
    EXPECT_EQ(comm->CheckAllPortConnections(), S_OK);
    EXPECT_TRUE(inputs->All().empty());

    SetDevices({});
    EXPECT_EQ(comm->CheckCapturePortConnection(capture), S_FALSE);
    // S_FALSE means that the state changed since the last check and S_OK that it did not. S_OK
    // therefore does not mean connected: here the device is still gone.
    EXPECT_EQ(comm->CheckCapturePortConnection(capture), S_OK);
    EXPECT_EQ(comm->CheckRenderPortConnection(render), S_FALSE);
    EXPECT_EQ(comm->CheckRenderPortConnection(render), S_OK);
    SetDevices({{"t", "TORVEX"}});
    EXPECT_EQ(comm->CheckCapturePortConnection(capture), S_FALSE);
    EXPECT_EQ(comm->CheckCapturePortConnection(capture), S_OK);
    // The return of the output is first noticed here. The check of all ports gives S_OK even so,
    // and the change shows only in the notification, the second one the outputs client receives.
    EXPECT_EQ(comm->CheckAllPortConnections(), S_OK);

    // Read without a wait, unlike captured data: the test relies on status notifications having
    // arrived by the time the check returns.
    const auto received = inputs->All();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].status, 0);
    EXPECT_EQ(received[1].status, 1);
    EXPECT_EQ(received[0].source, capture.Get());
    EXPECT_EQ(received[0].name, u"TORVEX");
    ASSERT_EQ(outputs->All().size(), 2u);
    EXPECT_EQ(outputs->All()[0].status, 0);
    EXPECT_EQ(outputs->All()[1].status, 1);
    // Two changes, gone and back, for each of the two ports.
    EXPECT_EQ(second->GetQueuedCount(), 4u);
    second->Flush();

    // The port that came back delivers again: its input was started anew.
    const RCPtr<RecordingClient> data = Register();
    ASSERT_TRUE(backend->Feed("t", {0xF8}));
    EXPECT_TRUE(data->WaitFor(1));
}

} // namespace
