// The update engine finding simulated devices over virtual MIDI ports: in
// normal mode, in the bootloader, several or none, gone again, behind an old
// driver, and among answers that are not the device's.

#include "ProbingTestSupport.h"

#include "KWFramework/Midi/LMidiCommInterface.h"
#include "Panel/Engine/BootloaderMessages.h"
#include "Platform/Midi/VirtualMidiDevice.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>

namespace ProbingTest {
namespace {

using KW::DeviceState;
using StateChange = NotificationRecorder::StateChange;

// StateChange holds plain 32-bit numbers, so the expected lists below turn each state into its
// number through this.
constexpr std::int32_t S(DeviceState state)
{
    return static_cast<std::int32_t>(state);
}

// One device that answers as firmware is selected by the scan itself: no SelectDevice call is
// made, yet the getters for the selected device give its version and prefix words.
TEST_F(EngineTest, FindsTheDeviceInNormalModeWithItsVersionAndPrefixWords)
{
    StartDevice(kDeviceName, {"--version", "1.3.0.12", "--prefix-a", "0x11223344", "--prefix-b", "0x55667788"});
    ASSERT_EQ(engine->Initialize(u""), KW::S_OK);
    // Definition puts the one name into all four port fields, so the normal and the bootloader
    // probe look for the same ports. Definitions must be set before the scan, which looks for
    // nothing else.
    ASSERT_EQ(engine->SetDeviceDefinitions({Definition(kDeviceName)}), KW::S_OK);

    EXPECT_EQ(engine->ScanForDevices(), KW::S_OK);

    EXPECT_EQ(engine->GetDeviceState(), DeviceState::DeviceInNormalMode);
    // Asserted rather than expected, because the checks below use index 0 and need an entry there.
    ASSERT_EQ(engine->GetFoundDeviceCount(), 1u);
    EXPECT_EQ(engine->GetSelectedDeviceIndex(), 0);
    EXPECT_FALSE(engine->IsFoundDeviceInUpdateMode(0));
    KW::WideString text;
    EXPECT_EQ(engine->GetDeviceVersionText(text), KW::S_OK);
    EXPECT_EQ(text, u"1.3.0.12");
    std::uint32_t prefixA = 0;
    std::uint32_t prefixB = 0;
    EXPECT_EQ(engine->GetDevicePrefixA(prefixA), KW::S_OK);
    EXPECT_EQ(engine->GetDevicePrefixB(prefixB), KW::S_OK);
    EXPECT_EQ(prefixA, 0x11223344u);
    EXPECT_EQ(prefixB, 0x55667788u);
    // Starts at a reason that is not expected, so the last check shows that the call writes
    // NoReason even though it returns E_FAIL. E_FAIL here means that nothing stands in the way of
    // an update.
    KW::CannotUpdateReason reason = KW::CannotUpdateReason::DriverTooOld;
    EXPECT_EQ(engine->GetCannotUpdateReason(reason), KW::E_FAIL);
    EXPECT_EQ(reason, KW::CannotUpdateReason::NoReason);
}

// A bootloader answers the version request with 0.0.0.0. The engine takes that as the sign of
// update mode, not as a version, while the prefix words of the same answer are kept.
TEST_F(EngineTest, FindsTheDeviceInItsBootloaderAtItsFirstAnswer)
{
    StartDevice(kDeviceName, {"--mode", "bootloader", "--prefix-a", "0x00010203", "--prefix-b", "0x00020001"});
    ASSERT_EQ(engine->Initialize(u""), KW::S_OK);
    ASSERT_EQ(engine->SetDeviceDefinitions({Definition(kDeviceName)}), KW::S_OK);

    EXPECT_EQ(engine->ScanForDevices(), KW::S_OK);

    EXPECT_EQ(engine->GetDeviceState(), DeviceState::DeviceInUpdateMode);
    ASSERT_EQ(engine->GetFoundDeviceCount(), 1u);
    EXPECT_TRUE(engine->IsFoundDeviceInUpdateMode(0));
    KW::WideString text;
    EXPECT_EQ(engine->GetDeviceVersionText(text), KW::S_OK);
    EXPECT_EQ(text, u"Unknown");
    KW::VersionNumber version;
    ASSERT_EQ(engine->GetFoundDeviceVersion(0, version), KW::S_OK);
    EXPECT_EQ(version, KW::VersionNumber(0, 0, 0, 0));
    std::uint32_t prefixA = 0;
    std::uint32_t prefixB = 0;
    engine->GetDevicePrefixA(prefixA);
    engine->GetDevicePrefixB(prefixB);
    EXPECT_EQ(prefixA, 0x00010203u) << "the bootloader's 0.0.0.0 answers bring the prefix words";
    EXPECT_EQ(prefixB, 0x00020001u);
    // Nothing reaches the recorder before this call, which first dispatches the queue. The two
    // entries do not join up: the first ends in NoDeviceFound and the second starts from 4,
    // because the scan writes state 4 in between without posting it. Expected lists must therefore
    // not be built by chaining new states to old ones.
    EXPECT_EQ(recorder->TakeDeviceStates(), (std::vector<StateChange>{{S(DeviceState::NoDeviceFound), 0},
                                                                       {S(DeviceState::DeviceInUpdateMode), 4}}));
}

TEST_F(EngineTest, TwoDevicesLeaveTheChoiceToTheCaller)
{
    StartDevice(kDeviceName, {"--version", "1.3.0.12"});
    StartDevice("Vantor TORVEX II", {"--version", "1.3.0.10"});
    ASSERT_EQ(engine->Initialize(u""), KW::S_OK);
    // The second name begins with the first, so the second device's port name holds the names of
    // both definitions. The count of two below shows that it is still taken only once.
    ASSERT_EQ(engine->SetDeviceDefinitions({Definition(kDeviceName), Definition("Vantor TORVEX II")}), KW::S_OK);

    EXPECT_EQ(engine->ScanForDevices(), KW::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), DeviceState::DevicesAvailableNoneSelected);
    EXPECT_EQ(engine->GetSelectedDeviceIndex(), -1);
    ASSERT_EQ(engine->GetFoundDeviceCount(), 2u);
    KW::WideString text;
    // The call fails without a selection but still writes its output, so a caller that shows the
    // text without looking at the result shows "N/A".
    EXPECT_EQ(engine->GetDeviceVersionText(text), KW::E_FAIL);
    EXPECT_EQ(text, u"N/A");
    EXPECT_EQ(engine->Rescan(), KW::E_FAIL) << "nothing is selected";

    EXPECT_EQ(engine->SelectDevice(1), KW::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), DeviceState::DeviceInNormalMode);
    EXPECT_EQ(engine->GetDeviceVersionText(text), KW::S_OK);
    EXPECT_EQ(text, u"1.3.0.10");

    // An index past the end is not just refused: it also drops the selection made above, and the
    // state falls back from DeviceInNormalMode to DevicesAvailableNoneSelected.
    EXPECT_EQ(engine->SelectDevice(5), KW::E_INVALIDARG);
    EXPECT_EQ(engine->GetDeviceState(), DeviceState::DevicesAvailableNoneSelected);
    // The value -1, which GetSelectedDeviceIndex gives for no selection, becomes 4294967295 as an
    // unsigned index. Handing it back is an invalid argument like any other index out of range,
    // and the selection stays empty.
    EXPECT_EQ(engine->SelectDevice(static_cast<std::uint32_t>(-1)), KW::E_INVALIDARG);
    EXPECT_EQ(engine->GetSelectedDeviceIndex(), -1);
}

// The scan probes each device once, on its first ports whose names hold
// the definition's, and finds every device that answers once: two ports of
// one connection are one device, whose second port gets nothing.
struct UnitsCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from the other rows.
    const char* name;
    std::vector<std::vector<std::string>> devices; // --name first, then options
    std::uint32_t found;
    // In the order of devices above, one number for each; the test reads it by the same index.
    std::vector<int> asked; // version requests each device got
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the case in its output.
// Without it the case would be printed as raw bytes.
void PrintTo(const UnitsCase& value, std::ostream* out)
{
    *out << value.name;
}

// EngineTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ScanUnitsTest : public EngineTest, public ::testing::WithParamInterface<UnitsCase> {};

TEST_P(ScanUnitsTest, ProbesEachDeviceOnceAndFindsEachOnce)
{
    const UnitsCase& c = GetParam();
    std::vector<std::string> logs;
    for (std::size_t i = 0; i < c.devices.size(); ++i) {
        // Skips the first entry, the device's name, so each inner list in the table needs at least
        // one entry.
        std::vector<std::string> options(c.devices[i].begin() + 1, c.devices[i].end());
        // Each device gets a log of its own, next to the port folder and not in it. TearDown
        // removes the logs with the rest of the temporary folder.
        logs.push_back(mTemp + "/device" + std::to_string(i) + ".log");
        options.insert(options.end(), {"--log", logs.back()});
        StartDevice(c.devices[i][0], options);
    }
    ASSERT_EQ(engine->Initialize(u""), KW::S_OK);
    // Only one definition is set, whatever the number of devices: the others are found because
    // their port names hold this name.
    ASSERT_EQ(engine->SetDeviceDefinitions({Definition(kDeviceName)}), KW::S_OK);

    EXPECT_EQ(engine->ScanForDevices(), KW::S_OK);
    EXPECT_EQ(engine->GetFoundDeviceCount(), c.found);
    // A single device is selected at once, while several leave the choice open. This covers rows
    // that find at least one device; a row with none would need a third state here.
    EXPECT_EQ(engine->GetDeviceState(), c.found == 1 ? DeviceState::DeviceInNormalMode
                                                     : DeviceState::DevicesAvailableNoneSelected);
    // The found count alone would not show a port that was probed and then dropped, so the
    // requests are counted in each simulator's own log.
    for (std::size_t i = 0; i < logs.size(); ++i) {
        std::ifstream file(logs[i]);
        // The extra parentheses around the first iterator keep the line from being read as the
        // declaration of a function.
        const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        int requests = 0;
        // Each search starts one character after the last hit. Starting at the hit itself would
        // find the same one again without end.
        for (std::size_t at = log.find("rx version request"); at != std::string::npos;
             at = log.find("rx version request", at + 1))
            ++requests;
        EXPECT_EQ(requests, c.asked[i]) << "device " << i << "\n" << log;
    }
}

// In the first row the first device names no connection, so its own name stands for it and differs
// from "USB 1-3": two devices, one request each. In the second row both give "USB 1-2", so the
// second port is taken for the first device's and gets no request. In the last row both port names
// hold "Vantor TORVEX" and each device has its name as its connection, so both are found.
INSTANTIATE_TEST_SUITE_P(
    Table, ScanUnitsTest,
    ::testing::Values(
        UnitsCase{"TwoDevicesEachOnItsOwnConnection",
                  {{"Vantor TORVEX"}, {"Vantor TORVEX 2", "--connection", "USB 1-3"}},
                  2,
                  {1, 1}},
        UnitsCase{"TwoPortsOfOneConnection",
                  {{"Vantor TORVEX", "--connection", "USB 1-2"}, {"Vantor TORVEX 2", "--connection", "USB 1-2"}},
                  1,
                  {1, 0}},
        UnitsCase{"ADeviceWhosePortNameHoldsTheName", {{"B Vantor TORVEX"}, {"Vantor TORVEX"}}, 2, {1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// A probe's record takes the ports and the prefix words of one device: a
// device whose bootloader answers once and goes lends its words to no
// other, and the other, in its bootloader beside it, is found with its own.
TEST_F(EngineTest, ADeviceGoneAfterItsFirstAnswerLendsTheOtherNeitherItsPortsNorItsWords)
{
    // Finding a bootloader takes two requests, as the Modes table further down shows. A device
    // that goes after its first answer is therefore lost in the middle of its probe, when its
    // prefix words have already been received.
    StartDevice(kDeviceName, {"--mode", "bootloader", "--fault", "vanish-after@version:1"});
    // The prefix B given here is checked after the scan, to tell whose words the found device
    // carries.
    StartDevice("Vantor TORVEX 2", {"--mode", "bootloader", "--prefix-b", "0x00030001"});
    ASSERT_EQ(engine->Initialize(u""), KW::S_OK);
    ASSERT_EQ(engine->SetDeviceDefinitions({Definition(kDeviceName)}), KW::S_OK);

    EXPECT_EQ(engine->ScanForDevices(), KW::S_OK);
    ASSERT_EQ(engine->GetFoundDeviceCount(), 1u) << "the gone device is not counted";
    EXPECT_EQ(engine->GetDeviceState(), DeviceState::DeviceInUpdateMode);
    std::uint32_t prefixB = 0;
    ASSERT_EQ(engine->GetDevicePrefixB(prefixB), KW::S_OK);
    EXPECT_EQ(prefixB, 0x00030001u);
    KW::WideString connection;
    KW::WideString port;
    // The port name and the connection are checked along with prefix B: a record mixed from both
    // devices could have the right words and still name the ports of the device that went.
    ASSERT_EQ(engine->GetFoundDeviceConnection(0, connection, port), KW::S_OK);
    EXPECT_EQ(port, KW::WideString(u"Vantor TORVEX 2"));
    EXPECT_EQ(connection, KW::WideString(u"Vantor TORVEX 2")) << "torvex-sim's connection is its name by default";
}

TEST_F(EngineTest, NoPortsMeansNoDeviceAndNothingSent)
{
    // Another device is there; the probe sends it nothing.
    std::atomic<int> received{0};
    Platform::VirtualMidiDevice other("Another Synth", [&](std::span<const std::uint8_t>) { ++received; },
                                      Platform::VirtualMidiFolder(PortFolder()));
    // Has to succeed for the test to mean anything: if these ports never appeared, the zero counts
    // below would hold whatever the scan did.
    ASSERT_EQ(other.Publish(), Platform::MidiResult::Ok);
    ASSERT_EQ(engine->Initialize(u""), KW::S_OK);
    ASSERT_EQ(engine->SetDeviceDefinitions({Definition(kDeviceName)}), KW::S_OK);

    // Finding nothing is no error of the scan. S_OK says only that it ran, and the state and the
    // count tell the outcome.
    EXPECT_EQ(engine->ScanForDevices(), KW::S_OK);

    EXPECT_EQ(received.load(), 0);
    EXPECT_EQ(other.OutputConnectionCount(), 0u) << "no port of the other device was opened";
    EXPECT_EQ(engine->GetDeviceState(), DeviceState::NoDeviceFound);
    EXPECT_EQ(engine->GetFoundDeviceCount(), 0u);
    // Index 0 is out of range here too, yet the result is E_FAIL and not the E_INVALIDARG of the
    // test with two devices: without a found device the state settles the matter, not the index.
    EXPECT_EQ(engine->SelectDevice(0), KW::E_FAIL) << "state 2 selects nothing";
}

TEST_F(EngineTest, StateNotificationsFollowTheDeviceAwayAndBack)
{
    // The reference stays good for the whole test: the vector owns the device through a
    // unique_ptr, so growing the vector does not move the device.
    SimulatedDevice& device = StartDevice(kDeviceName);
    ASSERT_EQ(engine->Initialize(u""), KW::S_OK);
    ASSERT_EQ(engine->SetDeviceDefinitions({Definition(kDeviceName)}), KW::S_OK);
    ASSERT_EQ(engine->ScanForDevices(), KW::S_OK);
    // TakeDeviceStates empties the record as it hands it over, so each later call in this test
    // shows only the changes since the one before.
    EXPECT_EQ(recorder->TakeDeviceStates(), (std::vector<StateChange>{{S(DeviceState::NoDeviceFound), 0},
                                                                       {S(DeviceState::DeviceInNormalMode), 4}}))
        << "the state 4 written on the way to the only device is not posted";

    EXPECT_EQ(engine->Rescan(), KW::S_OK);
    EXPECT_TRUE(recorder->TakeDeviceStates().empty()) << "an unchanged state posts nothing";

    // The rescan below still returns S_OK with the device gone. The loss shows in the engine's
    // state, in the status of the found device and in the reason, and the device keeps its index
    // 0.
    device.Stop();
    EXPECT_EQ(engine->Rescan(), KW::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), DeviceState::DeviceAccessFailure);
    std::int32_t status = 0;
    EXPECT_EQ(engine->GetFoundDeviceStatus(0, status), KW::S_OK);
    EXPECT_EQ(status, 4);
    // Starts at NoReason, so a call that returned S_OK without writing its output would fail the
    // next check.
    KW::CannotUpdateReason reason = KW::CannotUpdateReason::NoReason;
    EXPECT_EQ(engine->GetCannotUpdateReason(reason), KW::S_OK);
    EXPECT_EQ(reason, KW::CannotUpdateReason::DeviceAccessFailure);

    // Runs the same simulator again with its old name and options, so the rescan finds the device
    // on the ports it knows and sets its status back to 0.
    device.Start();
    EXPECT_EQ(engine->Rescan(), KW::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), DeviceState::DeviceInNormalMode);
    EXPECT_EQ(engine->GetFoundDeviceStatus(0, status), KW::S_OK);
    EXPECT_EQ(status, 0);
    // Both changes are here because nothing was taken between the two rescans. Unlike after the
    // first scan, each old state is the new state before it, as a rescan of the selected device
    // goes straight from one to the other.
    EXPECT_EQ(recorder->TakeDeviceStates(),
              (std::vector<StateChange>{{S(DeviceState::DeviceAccessFailure), S(DeviceState::DeviceInNormalMode)},
                                        {S(DeviceState::DeviceInNormalMode), S(DeviceState::DeviceAccessFailure)}}));
}

// The failed check outlasts a successful scan: the device is counted as found, but the state stays
// at DeviceAccessFailure and the reason keeps naming the driver.
TEST_F(EngineTest, AnOldRecordedDriverStopsEveryUpdateWithReasonDriverTooOld)
{
    // Recorded before Initialize, which is where the engine makes the driver check; the state
    // below is already the outcome of that check, before any definition or scan.
    RecordDriver("0.9.9");
    StartDevice(kDeviceName);

    ASSERT_EQ(engine->Initialize(u""), KW::S_OK) << "a failed driver check is no error of the initialisation";
    EXPECT_EQ(engine->GetDeviceState(), DeviceState::DeviceAccessFailure);
    EXPECT_EQ(engine->GetUpdateResult(false), KW::UpdateResult::Done);
    KW::CannotUpdateReason reason = KW::CannotUpdateReason::NoReason;
    EXPECT_EQ(engine->GetCannotUpdateReason(reason), KW::S_OK);
    EXPECT_EQ(reason, KW::CannotUpdateReason::DriverTooOld);

    ASSERT_EQ(engine->SetDeviceDefinitions({Definition(kDeviceName)}), KW::S_OK);
    EXPECT_EQ(engine->ScanForDevices(), KW::S_OK);
    EXPECT_EQ(engine->GetFoundDeviceCount(), 1u);
    EXPECT_EQ(engine->GetDeviceState(), DeviceState::DeviceAccessFailure) << "the device is found but not usable";
    EXPECT_EQ(engine->GetCannotUpdateReason(reason), KW::S_OK);
    EXPECT_EQ(reason, KW::CannotUpdateReason::DriverTooOld);
}

// Why a check that could not be made failed, in a table: what stands in
// for the registry cannot be read, or the version is no version. The
// window then names a file access error, never an old driver.
struct UnmadeCheckCase {
    // A row uses either registry or version: a filled registry becomes the whole file and version
    // is ignored, while an empty one has version recorded in the usual way.
    const char* name;
    std::string registry;     // the file's bytes; empty: a driver recorded with this version
    const char* version = ""; // as recorded
    // Searched for as a part of the text. An empty string is found in any text, so a row has to
    // fill this for the check to say something.
    const char* problem = ""; // a part of GetDriverCheckProblem
};

void PrintTo(const UnmadeCheckCase& value, std::ostream* out)
{
    *out << value.name;
}

class UnmadeDriverCheckTest : public EngineTest, public ::testing::WithParamInterface<UnmadeCheckCase> {};

TEST_P(UnmadeDriverCheckTest, StopsEveryUpdateWithReasonFileAccessFailure)
{
    // Both branches must be done before Initialize, since the driver check reads the store there.
    const UnmadeCheckCase& c = GetParam();
    if (c.registry.empty()) {
        RecordDriver(c.version);
    } else {
        // Goes around the registry store and writes the file's bytes directly, because SetValue
        // could not be used to leave a damaged file. The folder is made first, as nothing has been
        // written to this test's store yet.
        const std::string file = Platform::RegistryStore::FilePath(Platform::RegistryRoot::LocalMachine);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        // Binary mode keeps the bytes as the table gives them. The stream is a temporary, so the
        // file is flushed and closed at the end of this statement, before the engine reads it.
        std::ofstream(file, std::ios::binary) << c.registry;
    }
    StartDevice(kDeviceName);

    ASSERT_EQ(engine->Initialize(u""), KW::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), DeviceState::DeviceAccessFailure);
    EXPECT_NE(engine->GetDriverCheckProblem().find(c.problem), std::string::npos) << engine->GetDriverCheckProblem();
    KW::CannotUpdateReason reason = KW::CannotUpdateReason::NoReason;
    EXPECT_EQ(engine->GetCannotUpdateReason(reason), KW::S_OK);
    EXPECT_EQ(reason, KW::CannotUpdateReason::FileAccessFailure);

    // The simulator is running and would answer, so the state after this scan comes from the
    // driver check and not from a missing device.
    ASSERT_EQ(engine->SetDeviceDefinitions({Definition(kDeviceName)}), KW::S_OK);
    EXPECT_EQ(engine->ScanForDevices(), KW::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), DeviceState::DeviceAccessFailure);
    EXPECT_EQ(engine->GetCannotUpdateReason(reason), KW::S_OK);
    EXPECT_EQ(reason, KW::CannotUpdateReason::FileAccessFailure);

    // Mended, as TRY AGAIN finds it: the device is looked for afresh.
    std::filesystem::remove(Platform::RegistryStore::FilePath(Platform::RegistryRoot::LocalMachine));
    // The bad file was removed just above, so this version goes into a fresh store. "1.0.0" is
    // also a passing row of the driver version table below.
    RecordDriver("1.0.0");
    // A second Initialize on the same engine makes the check again and clears the problem text. It
    // also forgets the definitions, as the state NoDeviceDefined shows, so they have to be set
    // again before the scan.
    ASSERT_EQ(engine->Initialize(u""), KW::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), DeviceState::NoDeviceDefined);
    EXPECT_TRUE(engine->GetDriverCheckProblem().empty()) << engine->GetDriverCheckProblem();
    ASSERT_EQ(engine->SetDeviceDefinitions({Definition(kDeviceName)}), KW::S_OK);
    EXPECT_EQ(engine->ScanForDevices(), KW::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), DeviceState::DeviceInNormalMode);
}

// The length 3 is needed in the first row: built from the literal alone, the string would end
// before the NUL and hold just "{}". The second row leaves registry empty, so "banana" is recorded
// as the version.
INSTANTIATE_TEST_SUITE_P(
    Table, UnmadeDriverCheckTest,
    ::testing::Values(UnmadeCheckCase{"NulByte", std::string("{}\0", 3), "", "NUL byte"},
                      UnmadeCheckCase{"VersionThatIsNoVersion", "", "banana",
                                      "\"DisplayVersion\" is a text that is not a version number"}),
    [](const auto& info) { return std::string(info.param.name); });

// Three outcomes are told apart: the check passes; it is made and fails, with no problem text; or
// it cannot be made, which also fails but gives a text.
struct DriverCase {
    // An empty string is not the same as nullptr: with it RecordDriver writes the product code but
    // no DisplayVersion, so the package is recorded without its version.
    const char* recorded;  // nullptr: no driver package recorded
    bool passes;
    const char* problem = ""; // a part of the reason the check could not be made; "": it was made
};

// The quotes make a trailing blank visible, as in the row "1.0.0 ".
void PrintTo(const DriverCase& driver, std::ostream* out)
{
    *out << (driver.recorded ? '"' + std::string(driver.recorded) + '"' : std::string("none recorded"));
}

class DriverVersionTest : public EngineTest, public ::testing::WithParamInterface<DriverCase> {};

// Calls the check directly, without Initialize or a device, so only the recorded version can
// decide the outcome.
TEST_P(DriverVersionTest, ComparesTheRecordedVersionAsNumbers)
{
    if (GetParam().recorded != nullptr)
        RecordDriver(GetParam().recorded);
    std::string problem;
    EXPECT_EQ(engine->CheckDriverVersion(&problem), GetParam().passes);
    // For a row with an empty problem this holds for any text, since an empty string is always
    // found. The next check closes that gap: the text must be empty exactly when the row's is. For
    // "0.9.9" the check thus has to fail without a problem text.
    EXPECT_NE(problem.find(GetParam().problem), std::string::npos) << problem;
    EXPECT_EQ(problem.empty(), *GetParam().problem == '\0') << problem;
}

// "1.0" passes like "1.0.0", so a version need not have all its parts. "0.99" fails, as the 99 in
// second place does not make up for the 0 in first. A single trailing blank turns "1.0.0 " into a
// text that is no version, and a missing package passes.
INSTANTIATE_TEST_SUITE_P(Versions, DriverVersionTest,
                         ::testing::Values(DriverCase{nullptr, true}, DriverCase{"1.0.0", true},
                                           DriverCase{"1.0", true}, DriverCase{"1.0.0.5", true},
                                           DriverCase{"1.10.0", true}, DriverCase{"10.0", true},
                                           DriverCase{"0.99", false}, DriverCase{"0.9.9", false},
                                           DriverCase{"not a version", false, "is a text that is not a version"},
                                           DriverCase{"1.0.0 ", false, "is a text that is not a version"},
                                           DriverCase{"", false /* package recorded, uninstall entry missing */}),
                         [](const ::testing::TestParamInfo<DriverCase>& info) {
                             // "Version1_0_5", "NoneRecorded", "EmptyVersion", "Version_not_a_version".
                             if (info.param.recorded == nullptr)
                                 return std::string("NoneRecorded");
                             // Comes after the test for nullptr, since it reads the first
                             // character.
                             if (*info.param.recorded == '\0')
                                 return std::string("EmptyVersion");
                             // A text that does not start with a digit gets an underscore after
                             // "Version". Every character that is not a letter or digit then
                             // becomes one too: "1.10.0" gives "Version1_10_0", and "1.0.0 " gives
                             // "Version1_0_0_", which the last underscore keeps apart from
                             // "1.0.0". Names within a suite must differ.
                             std::string name = std::string("Version") + (std::isdigit(*info.param.recorded) ? "" : "_");
                             for (const char* c = info.param.recorded; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             // The cast in the loop above matters because isalnum is undefined for
                             // negative values, which a plain char may have.
                             return name;
                         });

// A device played by the test: it answers a version request with messages
// that are not its answer (foreign manufacturer id, wrong type byte, and a
// firmware answer from another port the process listens to) before its own.
class ForeignAnswerTest : public EngineTest {
protected:
    // Builds a complete answer with the engine's own message builder, so the wrong answers below
    // differ from a right one only in the bytes the test changes.
    static std::vector<std::uint8_t> Answer(KW::FirmwareVersionFields version, std::uint32_t prefixA,
                                            std::uint32_t prefixB)
    {
        std::vector<std::uint8_t> answer;
        KW::BuildVersionAnswerSysEx(answer, prefixA, prefixB, version);
        return answer;
    }

    // The base comes first because it makes the temporary folder that PortFolder is built from.
    // The intruder is made before the device, whose callback sends through it.
    void SetUp() override
    {
        EngineTest::SetUp();
        const Platform::VirtualMidiFolder folder(PortFolder());
        intruder = std::make_unique<Platform::VirtualMidiDevice>("Another Synth", [](auto) {}, folder);
        ASSERT_EQ(intruder->Publish(), Platform::MidiResult::Ok);
        device = std::make_unique<Platform::VirtualMidiDevice>(
            kDeviceName,
            [this](std::span<const std::uint8_t> bytes) {
                // A message without the byte 0x70 is neither counted nor answered, so other
                // traffic does not disturb the count of requests.
                if (std::find(bytes.begin(), bytes.end(), 0x70) == bytes.end())
                    return;
                ++requests;
                intruder->Send(Answer({9, 9, 9, 9}, 0xBAD0BAD0, 0xBAD1BAD1));
                std::vector<std::uint8_t> foreignMaker = Answer({8, 8, 8, 8}, 0xBAD2BAD2, 0xBAD3BAD3);
                foreignMaker[3] = 0x18;
                device->Send(foreignMaker);
                std::vector<std::uint8_t> wrongType = Answer({7, 7, 7, 7}, 0xBAD4BAD4, 0xBAD5BAD5);
                wrongType[4] = 0x73;
                device->Send(wrongType);
                // For 300 ms the probe has only the wrong messages. One that it accepted would
                // decide the result before the right answer could hide the mistake. The pause must
                // stay shorter than the probe's wait for an answer, or a second request would go
                // out and the count of one would fail.
                std::this_thread::sleep_for(300ms);
                device->Send(Answer({1, 3, 0, 12}, 0x00010203, 0x00020001));
            },
            folder);
        ASSERT_EQ(device->Publish(), Platform::MidiResult::Ok);
    }

    // The device goes first because its callback uses the intruder, and both go before the base
    // removes the folder their ports are in.
    void TearDown() override
    {
        device.reset();
        intruder.reset();
        EngineTest::TearDown();
    }

    std::unique_ptr<Platform::VirtualMidiDevice> intruder;
    std::unique_ptr<Platform::VirtualMidiDevice> device;
    std::atomic<int> requests{0};
};

// Messages from another port, with another manufacturer id or with another type byte must neither
// end the wait for the answer nor leave anything in the device's record.
TEST_F(ForeignAnswerTest, OnlyTheProbedPortsOwnAnswerCounts)
{
    ASSERT_EQ(engine->Initialize(u""), KW::S_OK);
    // The process listens to another MIDI source as well.
    KW::LMidiCommInterface::Port otherInput;
    ASSERT_GE(KW::GetMidiComm()->OpenCapturePort(u"Another Synth", otherInput,
                                                 KW::LMidiCommInterface::Ambiguity::Refuse),
              0);
    ASSERT_EQ(engine->SetDeviceDefinitions({Definition(kDeviceName)}), KW::S_OK);

    EXPECT_EQ(engine->ScanForDevices(), KW::S_OK);

    // One request also shows that the wrong messages did not make the probe give up its wait and
    // ask again.
    EXPECT_EQ(requests.load(), 1) << "the first request was answered";
    ASSERT_EQ(engine->GetDeviceState(), DeviceState::DeviceInNormalMode);
    KW::VersionNumber version;
    ASSERT_EQ(engine->GetFoundDeviceVersion(0, version), KW::S_OK);
    EXPECT_EQ(version, KW::VersionNumber(1, 3, 0, 12));
    std::uint32_t prefixA = 0;
    std::uint32_t prefixB = 0;
    engine->GetDevicePrefixA(prefixA);
    engine->GetDevicePrefixB(prefixB);
    EXPECT_EQ(prefixA, 0x00010203u);
    EXPECT_EQ(prefixB, 0x00020001u);
    // Holding the port until here keeps the intruder's messages coming in during the whole scan.
    // It is let go before TearDown releases the MIDI object.
    otherInput = nullptr;
}


// A device played by the test that answers every version request as its
// bootloader, its firmware, or not at all; it counts the requests.
class PlayedDeviceTest : public EngineTest {
protected:
    // The tables below give these as the numbers 0, 1 and 2, because the enum is protected and
    // their structs stand outside the fixture. A change of order here has to be made in the tables
    // too.
    enum class Answers { Bootloader, Firmware, None };

    // Called from the test body, after SetUp has set the folder. The kind of answer is stored
    // before the ports are published, so even the first request meets the right one.
    void Play(Answers answers)
    {
        mAnswers = answers;
        device = std::make_unique<Platform::VirtualMidiDevice>(
            kDeviceName,
            [this](std::span<const std::uint8_t> bytes) {
                if (std::find(bytes.begin(), bytes.end(), 0x70) == bytes.end())
                    return;
                // Counted before the answer is chosen, so requests that stay unanswered count as
                // well.
                ++requests;
                std::vector<std::uint8_t> answer;
                if (mAnswers == Answers::Bootloader)
                    KW::BuildVersionAnswerSysEx(answer, 0x00010203, 0x00020001, {0, 0, 0, 0});
                else if (mAnswers == Answers::Firmware)
                    KW::BuildVersionAnswerSysEx(answer, 0x00010203, 0x00020001, {1, 3, 0, 12});
                // With Answers::None nothing was built, and the device stays silent while its
                // ports remain open. This is how a device that stops answering differs from one
                // that is unplugged.
                if (!answer.empty())
                    device->Send(answer);
            },
            Platform::VirtualMidiFolder(PortFolder()));
        ASSERT_EQ(device->Publish(), Platform::MidiResult::Ok);
    }

    void TearDown() override
    {
        device.reset();
        EngineTest::TearDown();
    }

    std::unique_ptr<Platform::VirtualMidiDevice> device;
    std::atomic<int> requests{0};
    // Read anew at each request, so a test can change it while the device is published and the
    // next request follows the change.
    std::atomic<Answers> mAnswers{Answers::None};
};

struct ProbeCase {
    const char* name;
    // Held as a number and cast back in the test, as the enum cannot be named from here.
    int answers;  // PlayedDeviceTest::Answers
    DeviceState found;
    int requests;
};

class ProbeAnswerTest : public PlayedDeviceTest, public ::testing::WithParamInterface<ProbeCase> {};

// Both modes share the ports: whichever answers decides at its first
// answer; a device that answers neither mode gets every request of the
// normal probe and the bootloader's.
TEST_P(ProbeAnswerTest, TheFirstAnswerDecidesTheMode)
{
    Play(static_cast<Answers>(GetParam().answers));
    ASSERT_EQ(engine->Initialize(u""), KW::S_OK);
    ASSERT_EQ(engine->SetDeviceDefinitions({Definition(kDeviceName)}), KW::S_OK);

    EXPECT_EQ(engine->ScanForDevices(), KW::S_OK);

    EXPECT_EQ(engine->GetDeviceState(), GetParam().found);
    EXPECT_EQ(requests.load(), GetParam().requests);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ProbeAnswerTest,
    ::testing::Values(ProbeCase{"Bootloader", 0, DeviceState::DeviceInUpdateMode, 2},
                      ProbeCase{"Firmware", 1, DeviceState::DeviceInNormalMode, 1},
                      ProbeCase{"Silent", 2, DeviceState::NoDeviceFound,
                                static_cast<int>(KW::LUpdateEngine::kVersionRequestAttempts) + 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A rescan on the engine's probe thread against a device that stopped
// answering: cancelled, it ends at once without marking the device
// unreachable or changing the mode it was found in, and sends nothing more.
struct CancelCase {
    const char* name;
    int answers;  // PlayedDeviceTest::Answers
    // Expected after the first scan, after the cancelled rescan and after the whole one, since
    // none of them may change the mode.
    DeviceState found;
};

class CancelledRescanTest : public PlayedDeviceTest, public ::testing::WithParamInterface<CancelCase> {};

// The scan comes first so that the rescan has a selected device to work on; Rescan fails without a
// selection.
TEST_P(CancelledRescanTest, EndsAtOnceAndLeavesTheDeviceAsItWasFound)
{
    const auto answers = static_cast<Answers>(GetParam().answers);
    const bool inUpdateMode = GetParam().found == DeviceState::DeviceInUpdateMode;
    Play(answers);
    ASSERT_EQ(engine->Initialize(u""), KW::S_OK);
    ASSERT_EQ(engine->SetDeviceDefinitions({Definition(kDeviceName)}), KW::S_OK);
    ASSERT_EQ(engine->ScanForDevices(), KW::S_OK);
    ASSERT_EQ(engine->GetDeviceState(), GetParam().found);
    ASSERT_EQ(engine->IsFoundDeviceInUpdateMode(0), inUpdateMode);
    // Set between the finished scan and the rescan: the rescan's first request then stays
    // unanswered, and the count starts again from zero.
    mAnswers = Answers::None;
    requests = 0;

    ASSERT_EQ(engine->BeginRescan(), KW::S_OK);
    EXPECT_EQ(engine->BeginRescan(), KW::E_FAIL) << "one rescan at a time";
    // The first request is out: the probe waits for its answer.
    for (int i = 0; i < 1000 && requests.load() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    // The loop above waits up to 1000 times 10 ms, about 10 seconds, for the first request.
    // Exactly one is required: none means that the probe never asked, and two that it has already
    // moved on to a repeat.
    ASSERT_EQ(requests.load(), 1);
    // Only asks the rescan to end. Its end and its result come from WaitForRescan, and the checks
    // of the state have to stay behind that call.
    engine->CancelRescan();
    KW::KWRESULT result = KW::S_OK;
    EXPECT_TRUE(engine->WaitForRescan(30000, result));
    // The result started as S_OK, so E_ABORT can only have been written by the wait. It sets a
    // cancelled rescan apart from one whose device was gone, which ends with S_OK and
    // DeviceAccessFailure.
    EXPECT_EQ(result, KW::E_ABORT);
    EXPECT_EQ(requests.load(), 1) << "requests went on after the cancel";
    EXPECT_EQ(engine->GetDeviceState(), GetParam().found);
    EXPECT_EQ(engine->IsFoundDeviceInUpdateMode(0), inUpdateMode) << "the cancelled probe changed the found device";
    // Starts at -1, so the 0 below must come from the call. A rescan that ran to its end without
    // an answer would have left another status here.
    std::int32_t status = -1;
    EXPECT_EQ(engine->GetFoundDeviceStatus(0, status), KW::S_OK);
    EXPECT_EQ(status, 0);

    // The next one runs whole and finds the device answering again.
    mAnswers = answers;
    // Accepted again because the wait above has seen the cancelled rescan end. It also shows that
    // the cancel does not carry over to the next rescan.
    ASSERT_EQ(engine->BeginRescan(), KW::S_OK);
    EXPECT_TRUE(engine->WaitForRescan(30000, result));
    EXPECT_EQ(result, KW::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), GetParam().found);
    EXPECT_EQ(engine->IsFoundDeviceInUpdateMode(0), inUpdateMode);
}

// There is no silent row: a device that never answered is not found, and there would be nothing to
// rescan.
INSTANTIATE_TEST_SUITE_P(Modes, CancelledRescanTest,
                         ::testing::Values(CancelCase{"Firmware", 1, DeviceState::DeviceInNormalMode},
                                           CancelCase{"Bootloader", 0, DeviceState::DeviceInUpdateMode}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace ProbingTest

namespace ProbingTest {
namespace {

// Which found device is the one an update wrote: its connection where
// known, else the own names of the ports it answered on, and prefix B
// always, prefix A only where both sides know it (a bootloader may name it
// as unknown).
class WrittenDeviceRule : public KW::LUpdateEngine {
public:
    using KW::LUpdateEngine::IsWrittenDevice;
    using KW::LUpdateEngine::WrittenDevice;
};

// Each row describes the found device; the written one is the same throughout except for its
// prefix A and its connection.
struct WrittenCase {
    const char* name;
    const char16_t* capture;
    const char16_t* render;
    // Here and in prefixB, 0 means the same word as the written device's usual one, so a row
    // spells out only what differs. The value 0 itself therefore cannot be tested. writtenPrefixA
    // is used as it stands.
    std::uint32_t prefixA;
    std::uint32_t prefixB;
    std::uint32_t writtenPrefixA;
    bool written;
    // Where each is plugged in; nullptr: not known.
    const char16_t* writtenConnection = nullptr;
    const char16_t* connection = nullptr;
};

void PrintTo(const WrittenCase& value, std::ostream* out)
{
    *out << value.name;
}

// Needs no engine, folder or simulator, since the rule is a static function of two records.
class WrittenDeviceTest : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(WrittenDeviceTest, IsToldByItsConnectionElseItsPortNamesAndByItsPrefixWords)
{
    constexpr std::uint32_t kA = 0x00010203, kB = 0x00020001;
    const WrittenCase& c = GetParam();
    WrittenDeviceRule::WrittenDevice written;
    written.captureName = u"Vantor TORVEX";
    written.renderName = u"Vantor TORVEX";
    // Left out when the row gives no connection, so the record stays as it is for a system that
    // does not tell it, and the port names have to decide.
    if (c.writtenConnection != nullptr) {
        written.connection = c.writtenConnection;
        written.unit = KW::WideString(u"connection ") + c.writtenConnection;
    }
    written.prefixA = c.writtenPrefixA;
    written.prefixB = kB;
    KW::DeviceDefinitionEx found;
    found.mCaptureDeviceName = c.capture;
    found.mRenderDeviceName = c.render;
    if (c.connection != nullptr)
        found.mConnection = c.connection;
    // In the row AnotherPrefixB, prefixA 0 becomes 0x00010203 and matches, while prefixB
    // 0x00030001 stays and differs from 0x00020001, so the device is not the written one.
    found.mPrefixA = c.prefixA == 0 ? kA : c.prefixA;
    found.mPrefixB = c.prefixB == 0 ? kB : c.prefixB;
    EXPECT_EQ(WrittenDeviceRule::IsWrittenDevice(found, written), c.written);
}

// The value for a prefix A that is not known. On either side it takes prefix A out of the
// comparison; prefix B still has to match.
constexpr std::uint32_t kUnknownA = 0xFFFFFFFF;

// Without connections both port names must match exactly, letter case included, and one differing
// output is enough to refuse. With connections on both sides the names no longer count: "Vantor
// TORVEX 1" on "USB 1-2" is the written device, while the right names on "USB 1-3" are not. The
// last row shows that the right connection does not outweigh a different prefix B.
INSTANTIATE_TEST_SUITE_P(
    Table, WrittenDeviceTest,
    ::testing::Values(WrittenCase{"TheSame", u"Vantor TORVEX", u"Vantor TORVEX", 0, 0, 0x00010203, true},
                      WrittenCase{"OnPortsOfOtherNames", u"B Vantor TORVEX", u"B Vantor TORVEX", 0, 0, 0x00010203,
                                  false},
                      WrittenCase{"AnotherOutput", u"Vantor TORVEX", u"B Vantor TORVEX", 0, 0, 0x00010203, false},
                      WrittenCase{"NamesInOtherLetterCase", u"vantor torvex", u"vantor torvex", 0, 0, 0x00010203,
                                  false},
                      WrittenCase{"AnotherPrefixB", u"Vantor TORVEX", u"Vantor TORVEX", 0, 0x00030001, 0x00010203,
                                  false},
                      WrittenCase{"AnotherPrefixA", u"Vantor TORVEX", u"Vantor TORVEX", 0x0A0B0C0D, 0, 0x00010203,
                                  false},
                      WrittenCase{"ABootloaderThatNamesNoPrefixA", u"Vantor TORVEX", u"Vantor TORVEX", kUnknownA, 0,
                                  0x00010203, true},
                      WrittenCase{"AnUpdateThatNeverLearntPrefixA", u"Vantor TORVEX", u"Vantor TORVEX", 0x0A0B0C0D,
                                  0, kUnknownA, true},
                      // Where the system tells the connection, it tells the
                      // device whatever its ports are named.
                      WrittenCase{"OnItsConnectionUnderOtherNames", u"Vantor TORVEX 1", u"Vantor TORVEX 1", 0, 0,
                                  0x00010203, true, u"USB 1-2", u"USB 1-2"},
                      WrittenCase{"OnAnotherConnectionWithItsNames", u"Vantor TORVEX", u"Vantor TORVEX", 0, 0,
                                  0x00010203, false, u"USB 1-2", u"USB 1-3"},
                      WrittenCase{"OnItsConnectionWithOtherPrefixWords", u"Vantor TORVEX", u"Vantor TORVEX", 0,
                                  0x00030001, 0x00010203, false, u"USB 1-2", u"USB 1-2"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace ProbingTest
