// The engine's states and firmware file without MIDI: a stand-in engine
// whose found devices the test sets.

#include "KWFramework/Notification/LNotificationCenterManager.h"
#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Application/StopRequest.h"
#include "KWFramework/Notification/LNotificationClient.h"
#include "Panel/Engine/LFirmwareUpdateCompletedNotificationData.h"
#include "StandInEngine.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <chrono>
#include <thread>
#include <sys/stat.h>
#include <vector>

namespace {

using KW::DeviceState;
using KW::FirmwareFileState;
using KW::UpdateResult;
using KW::VersionNumber;
using KW::WideString;

using EngineTest::StandInEngine;

// Drives a StandInEngine through choosing a file, scanning, comparing versions, updating and
// shutting down, and checks the return codes, states and notifications on the way. The fixture
// gives its tests a temp folder and an engine with notifications on; a test fills the engine's
// found list, scans, and reads the state that follows. An update runs on a worker, so tests call
// WaitForUpdate before they read its outcome. Notifications wait in a process-wide queue, so a
// listener's counts mean something only after DispatchQueuedNotifications. Tests of the switch's
// default and of shutdown make their own engines instead.
class UpdateEngineInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown,
        // which must therefore work with an engine that was never made.
        ASSERT_FALSE(mMade.Path().empty());
        mFolder = mMade.Path();
        engine = new StandInEngine();
        // A new engine starts with notifications off, as IsOffUntilTurnedOn checks, so the fixture
        // turns them on; tests of the off state switch them off again themselves.
        engine->SetNotificationsEnabled(true);
    }

    void TearDown() override
    {
        // The reference goes first, so whatever the engine has queued up to its end is drained by
        // the next line. The queue outlives the test, and leftovers would reach listeners of a
        // later one.
        engine = nullptr;
        KW::LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false);
    }

    // A valid image file, or a file of the given bytes.
    WideString MakeFile(const std::string& name, const std::vector<std::uint8_t>& bytes = EngineTest::SampleImage())
    {
        // The same name gives the same path, so a second call replaces the file under an engine
        // that has already been told of it. The StartUpdate test depends on this.
        const std::filesystem::path path = mFolder / name;
        EngineTest::WriteFile(path, bytes);
        return KW::NarrowString(path.string().c_str()).ToWide();
    }

    // One device found in normal mode with that version, and selected.
    void SelectDeviceWithVersion(const VersionNumber& version)
    {
        // Assigning replaces the list, so exactly one device is found. The scan selects a lone
        // device by itself, which is why SelectDevice is not called; with two devices nothing is
        // selected.
        engine->found = {EngineTest::FoundDevice(version)};
        ASSERT_EQ(engine->SetDeviceDefinitions({}), KW::S_OK);
        ASSERT_EQ(engine->ScanForDevices(), KW::S_OK);
        // The ASSERT macros leave only this helper, not the test that called it: after a failure
        // here the caller runs on, with the failure recorded.
        ASSERT_EQ(engine->GetDeviceState(), DeviceState::DeviceInNormalMode);
    }

    // Members are destroyed in reverse order, so the folder object outlasts the engine reference
    // declared below it.
    TestSupport::TempFolder mMade{"engine-interface"};
    std::filesystem::path mFolder;
    KW::RCPtr<StandInEngine> engine;
};

struct VersionCase {
    VersionNumber device;
    bool needed;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// VersionCase; without it a failure would print the parameter as raw bytes.
void PrintTo(const VersionCase& c, std::ostream* out)
{
    *out << "device " << c.device.GetMajor() << "." << c.device.GetMinor() << "." << c.device.GetBuild() << "."
         << c.device.GetRevision() << (c.needed ? ": update needed" : ": no update needed");
}

// The base fixture is not parameterised, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second ::testing::Test base.
class IsUpdateNeededTest : public UpdateEngineInterfaceTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(IsUpdateNeededTest, ComparesTheFileWithTheDevicePartByPartAsNumbers)
{
    ASSERT_EQ(engine->SetFirmwareFile(MakeFile("image.kfw")), KW::S_OK);
    SelectDeviceWithVersion(GetParam().device);
    EXPECT_EQ(engine->IsUpdateNeeded(), GetParam().needed);
}

INSTANTIATE_TEST_SUITE_P(AgainstFile1_3_0_13, IsUpdateNeededTest,
                         ::testing::Values(VersionCase{{1, 3, 0, 12}, true}, VersionCase{{1, 3, 0, 13}, false},
                                           VersionCase{{2, 0, 0, 0}, false}, VersionCase{{1, 10, 0, 0}, false},
                                           VersionCase{{1, 2, 99, 99}, true}, VersionCase{{0, 0, 0, 0}, true}),
                         [](const ::testing::TestParamInfo<VersionCase>& info) {
                             // "Device1_3_0_12".
                             const VersionNumber& v = info.param.device;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names and wants them unique within the suite, so the version's dots
                             // become underscores.
                             return "Device" + std::to_string(v.GetMajor()) + "_" + std::to_string(v.GetMinor()) +
                                    "_" + std::to_string(v.GetBuild()) + "_" + std::to_string(v.GetRevision());
                         });

TEST_F(UpdateEngineInterfaceTest, NoUpdateIsNeededWithoutFileOrSelection)
{
    SelectDeviceWithVersion({1, 0, 0, 0});
    EXPECT_FALSE(engine->IsUpdateNeeded()) << "no firmware file";
    ASSERT_EQ(engine->SetFirmwareFile(MakeFile("image.kfw")), KW::S_OK);
    EXPECT_TRUE(engine->IsUpdateNeeded());
    // A second copy of the same device makes the choice ambiguous: the rescan drops the earlier
    // selection and leaves it to the user. The file is still set, so the missing selection alone
    // turns the answer to false.
    engine->found.push_back(engine->found.front());
    ASSERT_EQ(engine->ScanForDevices(), KW::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), DeviceState::DevicesAvailableNoneSelected);
    EXPECT_FALSE(engine->IsUpdateNeeded()) << "nothing selected";
}

TEST_F(UpdateEngineInterfaceTest, AnExistingFileGetsTheFixedVersionAndAMissingOneKeepsThePrevious)
{
    ASSERT_EQ(engine->SetFirmwareFile(MakeFile("anything_V2_34.kfw")), KW::S_OK);
    EXPECT_EQ(engine->GetFirmwareFileState(), FirmwareFileState::FileFoundVersionKnown);
    WideString text;
    EXPECT_EQ(engine->GetFirmwareFileVersionText(text), KW::S_OK);
    EXPECT_EQ(text, u"1.3.0.13");

    // A failed call still changes the engine: the path becomes the new one and the state
    // FileMissing, while the stored version stays that of the earlier file.
    EXPECT_EQ(engine->SetFirmwareFile(u"/no/such/file.kfw"), KW::E_FAIL);
    EXPECT_EQ(engine->GetFirmwareFileState(), FirmwareFileState::FileMissing);
    EXPECT_EQ(engine->GetFirmwareFileVersionText(text), KW::E_FAIL);
    EXPECT_EQ(text, u"N/A");
    VersionNumber version;
    EXPECT_EQ(engine->GetFirmwareFileVersion(version), KW::E_FAIL);
    // The numeric getter also fills its argument on failure, with the version kept from before. A
    // caller must look at the return code to know that it does not belong to the current file.
    EXPECT_EQ(version, VersionNumber(1, 3, 0, 13));
    EXPECT_EQ(engine->GetFirmwareFilePath(text), KW::S_OK);
    EXPECT_EQ(text, u"/no/such/file.kfw");
}

TEST_F(UpdateEngineInterfaceTest, AFinishedResultIsReadOnceWithReset)
{
    engine->SetResult(UpdateResult::Done);
    EXPECT_EQ(engine->GetUpdateResult(true), UpdateResult::Done);
    EXPECT_EQ(engine->GetUpdateResult(true), UpdateResult::Idle);
    // The reset applies to a finished result only. Running survives a read with reset, so polling
    // cannot make an update in progress look idle.
    engine->SetResult(UpdateResult::Running);
    EXPECT_EQ(engine->GetUpdateResult(true), UpdateResult::Running);
    EXPECT_EQ(engine->GetUpdateResult(false), UpdateResult::Running);
}

// The field what names the test and name is the path handed to the engine. When parsed is false,
// version is not looked at, since the engine must keep the one it had.
struct NameCase {
    const char* what;
    const char* name;
    bool parsed;
    VersionNumber version;
};

void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << "\"" << c.name << "\"";
}

class ParseVersionTextTest : public UpdateEngineInterfaceTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ParseVersionTextTest, ReadsTheVersionFromTheFileName)
{
    // None of these paths needs to exist, so the return code is not checked: the engine keeps the
    // path even when the file is missing, and the parser needs only that.
    engine->SetFirmwareFile(KW::NarrowString(GetParam().name).ToWide());
    const VersionNumber before = VersionNumber(7, 7, 7, 7);
    engine->SetFirmwareFileVersion(before);

    EXPECT_EQ(engine->ParseVersionText(), GetParam().parsed);

    VersionNumber version;
    engine->GetFirmwareFileVersion(version);
    EXPECT_EQ(version, GetParam().parsed ? GetParam().version : before);
}

// The digits after the second underscore are split one by one: "_v3_45" gives 3, 4, 5 and a final
// 0, and "_V12_34" gives 12.3.4.0. "_v3_4" has one digit too few. A match in a folder name does
// not count, and both kinds of path separator are understood.
INSTANTIATE_TEST_SUITE_P(Names, ParseVersionTextTest,
                         ::testing::Values(NameCase{"WindowsPath", "C:\\fw\\torvex_v3_45.kfw", true, {3, 4, 5, 0}},
                                           NameCase{"UpperCaseV", "/fw/torvex_V12_34.kfw", true, {12, 3, 4, 0}},
                                           NameCase{"TooFewDigits", "/fw/torvex_v3_4.kfw", false, {}},
                                           NameCase{"VersionInTheFolder", "/fw_V1_23/torvex.kfw", false, {}},
                                           NameCase{"LetterForMajor", "/fw/torvex_vx_45.kfw", false, {}}),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.what); });

TEST_F(UpdateEngineInterfaceTest, BusyStatesRefuseDefinitionsAndScans)
{
    for (const DeviceState busy :
         {DeviceState::Scanning, DeviceState::TransitioningToUpdateMode, DeviceState::Updating}) {
        // The state is set by hand, so no scan or update is really running. The refusals must come
        // from the state alone and must leave it as it was.
        engine->SetDeviceState(busy);
        EXPECT_EQ(engine->SetDeviceDefinitions({}), KW::E_FAIL);
        EXPECT_EQ(engine->ScanForDevices(), KW::E_FAIL);
        EXPECT_EQ(engine->SelectDevice(0), KW::E_FAIL);
        EXPECT_EQ(engine->GetDeviceState(), busy);
    }
}

// The firmware file is usable (state 3) only as a valid image, and, once
// the device has named its prefix word A, one with a region for it.
struct FileCase {
    const char* name;
    std::vector<std::uint8_t> bytes; // empty: no file at all
    bool devicePrefixKnown;
    FirmwareFileState state;
    // The empty default means that no problem at all may be reported, not that the text is left
    // unchecked.
    const char* problem = ""; // the start of GetFirmwareFileProblem
};

void PrintTo(const FileCase& value, std::ostream* out)
{
    *out << value.name;
}

class FirmwareFileCheckTest : public UpdateEngineInterfaceTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FirmwareFileCheckTest, SetsTheFileStateFromTheImage)
{
    const FileCase& c = GetParam();
    // The device's prefix has to be in place before SetFirmwareFile, which compares the image's
    // regions with it during the call.
    engine->knownPrefixA = 0x00010203;
    engine->prefixKnown = c.devicePrefixKnown;
    const WideString path = c.bytes.empty() ? WideString(u"/no/such/image.kfw") : MakeFile("image.kfw", c.bytes);
    const bool usable = c.state == FirmwareFileState::FileFoundVersionKnown;
    EXPECT_EQ(engine->SetFirmwareFile(path), usable ? KW::S_OK : KW::E_FAIL);
    EXPECT_EQ(engine->GetFirmwareFileState(), c.state);
    // With a start position of 0, rfind can match only at the beginning, so this is a starts-with
    // test; the rest of the message may vary.
    EXPECT_EQ(engine->GetFirmwareFileProblem().rfind(c.problem, 0), 0u) << engine->GetFirmwareFileProblem();
    // Each text starts with the empty string, so the line above would accept any message for a
    // usable file. Comparing emptiness closes that gap.
    EXPECT_EQ(engine->GetFirmwareFileProblem().empty(), std::string(c.problem).empty());
    engine->SetFirmwareFileVersion(VersionNumber(9, 9, 9, 9));
    EXPECT_EQ(engine->GetFirmwareFileState(), c.state) << "a version makes no file usable";
}

// What stands in the image's place and is no image is refused at once,
// never waited on, and the refusal says why. The file states stay those of
// a missing (folder) or an invalid file.
TEST_F(UpdateEngineInterfaceTest, AFileThatCannotBeAnImageIsRefusedWithItsReason)
{
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    // An engine that opened the path before checking its type would hang the test.
    const std::filesystem::path fifo = mFolder / "fifo.kfw";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path large = mFolder / "large.kfw";
    EngineTest::WriteFile(large, {});
    // Resizing sets the length without writing 65 MB of data. 65 * 1024 * 1024 is 68157440, just
    // over the limit of 67108864, which is 64 * 1024 * 1024.
    std::filesystem::resize_file(large, 65ull * 1024 * 1024);
    const std::filesystem::path huge = mFolder / "huge.kfw";
    EngineTest::WriteFile(huge, {});
    // 4294967296 is 2 to the power 32, which becomes 0 when cut to 32 bits, so a size held in too
    // small a type would make this file look empty. The ull suffix keeps the product itself from
    // overflowing int.
    std::filesystem::resize_file(huge, 4ull * 1024 * 1024 * 1024);
    const std::filesystem::path empty = mFolder / "empty.kfw";
    EngineTest::WriteFile(empty, {});
    // Two entries are special files of the system. /dev/zero never reaches an end, so reading
    // until one would not finish. /proc/self/status is a regular file that reports size 0 although
    // it has text, and it must be refused as unreadable, not as empty.
    const struct {
        const char* name;
        std::string path;
        FirmwareFileState state;
        const char* problem;
    } cases[] = {
        {"fifo", fifo.string(), FirmwareFileState::FileInvalid, "is not a regular file"},
        {"device", "/dev/zero", FirmwareFileState::FileInvalid, "is not a regular file"},
        {"65 MB", large.string(), FirmwareFileState::FileInvalid,
         "is too large: 68157440 bytes, an image holds at most 67108864"},
        {"4 GB", huge.string(), FirmwareFileState::FileInvalid, "is too large: 4294967296 bytes"},
        {"empty", empty.string(), FirmwareFileState::FileInvalid, "is empty"},
        {"file under /proc", "/proc/self/status", FirmwareFileState::FileInvalid, "cannot be read: "},
        {"folder", mFolder.string(), FirmwareFileState::FileMissing, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine->SetFirmwareFile(KW::NarrowString(c.path.c_str()).ToWide()), KW::E_FAIL);
        EXPECT_EQ(engine->GetFirmwareFileState(), c.state);
        // The folder's expected text is empty, which matches any message, so for that case only
        // the return code and the state are really checked.
        EXPECT_EQ(engine->GetFirmwareFileProblem().rfind(c.problem, 0), 0u) << engine->GetFirmwareFileProblem();
    }
}

std::vector<std::uint8_t> Damaged()
{
    std::vector<std::uint8_t> bytes = EngineTest::SampleImage();
    // Flipping one bit ten bytes from the end keeps the length and the layout, so the file still
    // passes as an image and fails only at a section's check value.
    bytes[bytes.size() - 10] ^= 0x01;
    return bytes;
}

// The two ForAnotherModel cases use the same image and differ only in whether the device's prefix
// is known: the file is accepted until there is a prefix to compare with, and refused afterwards.
INSTANTIATE_TEST_SUITE_P(
    Files, FirmwareFileCheckTest,
    ::testing::Values(FileCase{"Valid", EngineTest::SampleImage(), true, FirmwareFileState::FileFoundVersionKnown},
                      FileCase{"Missing", {}, false, FirmwareFileState::FileMissing},
                      FileCase{"NotAnImage", {'i', 'm', 'a', 'g', 'e'}, false, FirmwareFileState::FileInvalid,
                               "is not a firmware image"},
                      FileCase{"DamagedSection", Damaged(), false, FirmwareFileState::FileInvalid,
                               "is damaged: a section's check value is wrong"},
                      FileCase{"ForAnotherModel", EngineTest::SampleImage(0x0A0B0C0D), true,
                               FirmwareFileState::FileInvalid, "holds no region for this device"},
                      FileCase{"ForAnotherModelBeforeTheDeviceIsKnown", EngineTest::SampleImage(0x0A0B0C0D), false,
                               FirmwareFileState::FileFoundVersionKnown}),
    [](const auto& info) { return std::string(info.param.name); });

// StartUpdate reads the file again: one spoiled since it was set starts
// nothing, and the worker gets the bytes that were checked.
TEST_F(UpdateEngineInterfaceTest, StartUpdateChecksTheFileAgainAndHandsTheCheckedBytesOn)
{
    const std::vector<std::uint8_t> image = EngineTest::SampleImage();
    const WideString path = MakeFile("image.kfw", image);
    ASSERT_EQ(engine->SetFirmwareFile(path), KW::S_OK);
    // The second argument makes this a device in its bootloader, so the scan ends in
    // DeviceInUpdateMode and StartUpdate can be called without a request to restart first.
    engine->found = {EngineTest::FoundDevice({0, 0, 0, 0}, true)};
    ASSERT_EQ(engine->ScanForDevices(), KW::S_OK);
    ASSERT_EQ(engine->GetDeviceState(), DeviceState::DeviceInUpdateMode);

    // The file changes on disk without a call to SetFirmwareFile, so only a fresh read inside
    // StartUpdate can notice it.
    MakeFile("image.kfw", {'n', 'o'});
    EXPECT_EQ(engine->StartUpdate(), KW::E_FAIL);
    EXPECT_EQ(engine->GetFirmwareFileState(), FirmwareFileState::FileInvalid);
    // A refused start leaves the device state alone, so the retry below needs no new scan.
    EXPECT_EQ(engine->GetDeviceState(), DeviceState::DeviceInUpdateMode);
    EXPECT_EQ(engine->updatesRun, 0);

    // Restoring the file is enough: StartUpdate reads it again and takes the state from
    // FileInvalid back to usable by itself.
    MakeFile("image.kfw", image);
    ASSERT_EQ(engine->StartUpdate(), KW::S_OK);
    EXPECT_EQ(engine->GetFirmwareFileState(), FirmwareFileState::FileFoundVersionKnown);
    // The two values checked next come from the worker's run, so they may be read only after the
    // wait.
    EXPECT_EQ(engine->WaitForUpdate(10000), KW::S_OK);
    EXPECT_EQ(engine->updatesRun, 1);
    EXPECT_EQ(engine->imageBytes, image.size());
}

class CompletionCounter : public KW::LNotificationClient {
public:
    void ReceiveNotification(KW::NotificationDistributorRCPtr, KW::ConstNotificationRCPtr notification) override
    {
        // GetPayloadAs gives null for a payload of another type, so only real completions are
        // counted.
        if (notification->GetPayloadAs<KW::LFirmwareUpdateCompletedNotificationData>() != nullptr)
            ++completions;
    }
    int completions = 0;
};

// On a loaded machine the worker may be held up between the end of the
// update and its completion notification: a wait ends only after both.
TEST_F(UpdateEngineInterfaceTest, AWaitEndsOnlyOnceTheWorkersRunHasEnded)
{
    const KW::RCPtr<CompletionCounter> counter(new CompletionCounter());
    counter->RegisterWithDistributor(KW::GetMainNotificationQueue(), u"NID_FIRMWARE_UPDATE_COMPLETED");
    ASSERT_EQ(engine->SetFirmwareFile(MakeFile("image.kfw")), KW::S_OK);
    engine->found = {EngineTest::FoundDevice({0, 0, 0, 0}, true)};
    ASSERT_EQ(engine->ScanForDevices(), KW::S_OK);
    // The pause widens the gap between the result and its notification. If the wait ended at the
    // result, the dispatch below would run before the notification was queued and the count would
    // be 0 instead of 1.
    engine->SetBeforeCompletionHook([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });

    ASSERT_EQ(engine->StartUpdate(), KW::S_OK);
    EXPECT_EQ(engine->WaitForUpdate(10000), KW::S_OK);
    EXPECT_EQ(engine->GetUpdateResult(false), UpdateResult::Done);
    KW::LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false);
    EXPECT_EQ(counter->completions, 1);
    // With nothing running, even a wait of zero succeeds instead of timing out.
    EXPECT_EQ(engine->WaitForUpdate(0), KW::S_OK) << "nothing runs any more";
    // The main queue belongs to the process, so the listener is taken off it before the test lets
    // go of it.
    counter->UnregisterFromAllDistributors();
}

} // namespace

namespace {

// Counts every engine notification by id as the drain delivers them.
class EngineNotificationCounter : public KW::LNotificationClient {
public:
    // Registers for the engine's five ids one at a time, so that Count can tell them apart by the
    // id of each delivery.
    void Listen()
    {
        for (const char16_t* id : {u"NID_DEVICE_STATE_CHANGE", u"NID_FIRMWARE_FILE_STATE_CHANGE",
                                   u"NID_FOUND_DEVICE_LIST_CHANGE", u"NID_FIRMWARE_UPDATE_PROGRESS",
                                   u"NID_FIRMWARE_UPDATE_COMPLETED"})
            RegisterWithDistributor(KW::GetMainNotificationQueue(), id);
    }
    void ReceiveNotification(KW::NotificationDistributorRCPtr, KW::ConstNotificationRCPtr notification) override
    {
        ids.push_back(notification->GetId());
    }
    int Count(const char16_t* id) const
    {
        // The text is interned first because the recorded ids are NotificationId values; equal
        // texts give equal ids.
        return static_cast<int>(std::count(ids.begin(), ids.end(), KW::InternNotificationId(id)));
    }
    std::vector<KW::NotificationId> ids;
};

class EngineNotificationSwitchTest : public UpdateEngineInterfaceTest,
                                     public ::testing::WithParamInterface<bool> {};

// While the switch is off only progress is posted; the wait for an update
// still ends when the worker's run has ended.
TEST_P(EngineNotificationSwitchTest, StateAndCompletionNotificationsFollowTheSwitchProgressAlwaysPosts)
{
    const bool enabled = GetParam();
    // Overrides the fixture's setting before anything is posted, so the off case sees no earlier
    // state change.
    engine->SetNotificationsEnabled(enabled);
    const KW::RCPtr<EngineNotificationCounter> counter(new EngineNotificationCounter());
    counter->Listen();

    ASSERT_EQ(engine->SetFirmwareFile(MakeFile("image.kfw")), KW::S_OK);
    engine->found = {EngineTest::FoundDevice({0, 0, 0, 0}, true)};
    ASSERT_EQ(engine->SetDeviceDefinitions({}), KW::S_OK);
    ASSERT_EQ(engine->ScanForDevices(), KW::S_OK);
    engine->PostFoundDeviceListChange();
    engine->PostUpdateProgress(0, 0.5, true, -1, false, WideString());
    engine->SetBeforeCompletionHook([] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
    ASSERT_EQ(engine->StartUpdate(), KW::S_OK);
    EXPECT_EQ(engine->WaitForUpdate(10000), KW::S_OK);
    EXPECT_EQ(engine->GetUpdateResult(false), UpdateResult::Done);
    KW::LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false);

    const int expectedWhenOn = enabled ? 1 : 0;
    // State changes may come several times in one run, so "at least one" is compared with the
    // switch: on demands one or more, off demands none. The list change and the completion are
    // expected exactly once when on.
    EXPECT_EQ(counter->Count(u"NID_FIRMWARE_FILE_STATE_CHANGE") >= 1, enabled);
    EXPECT_EQ(counter->Count(u"NID_DEVICE_STATE_CHANGE") >= 1, enabled);
    EXPECT_EQ(counter->Count(u"NID_FOUND_DEVICE_LIST_CHANGE"), expectedWhenOn);
    EXPECT_EQ(counter->Count(u"NID_FIRMWARE_UPDATE_COMPLETED"), expectedWhenOn);
    EXPECT_GE(counter->Count(u"NID_FIRMWARE_UPDATE_PROGRESS"), 1);
    counter->UnregisterFromAllDistributors();
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, EngineNotificationSwitchTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

// The success flags of the completions delivered.
class CompletionRecorder : public KW::LNotificationClient {
public:
    void ReceiveNotification(KW::NotificationDistributorRCPtr, KW::ConstNotificationRCPtr notification) override
    {
        // The payload is tested for null before use; each completion adds one flag, so the vector
        // gives both the number of completions and their order.
        if (const auto* data = notification->GetPayloadAs<KW::LFirmwareUpdateCompletedNotificationData>())
            flags.push_back(data->mSuccess);
    }
    std::vector<bool> flags;
};

class WithheldCompletionTest : public UpdateEngineInterfaceTest,
                               public ::testing::WithParamInterface<UpdateResult> {};

// An update that ends before anyone turned the switch on (the window comes
// after it) is told when the switch goes on, once, with its outcome; a new
// update forgets an untold one.
TEST_P(WithheldCompletionTest, AnUpdateEndedWhileOffIsToldOnceWhenTurnedOn)
{
    // Undoes the fixture's switch, so that the update starts and ends with nobody being told.
    engine->SetNotificationsEnabled(false);
    const KW::RCPtr<CompletionRecorder> recorder(new CompletionRecorder());
    recorder->RegisterWithDistributor(KW::GetMainNotificationQueue(), u"NID_FIRMWARE_UPDATE_COMPLETED");
    const auto deliver = [] { KW::LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false); };
    ASSERT_EQ(engine->SetFirmwareFile(MakeFile("image.kfw")), KW::S_OK);
    engine->found = {EngineTest::FoundDevice({0, 0, 0, 0}, true)};
    ASSERT_EQ(engine->SetDeviceDefinitions({}), KW::S_OK);
    ASSERT_EQ(engine->ScanForDevices(), KW::S_OK);
    engine->updateEnds = GetParam();
    ASSERT_EQ(engine->StartUpdate(), KW::S_OK);
    ASSERT_EQ(engine->WaitForUpdate(10000), KW::S_OK);
    deliver();
    EXPECT_TRUE(recorder->flags.empty());

    engine->SetNotificationsEnabled(true);
    deliver();
    EXPECT_EQ(recorder->flags, std::vector<bool>{GetParam() == UpdateResult::Done});
    // A second turn from off to on must post nothing, which shows that the withheld completion was
    // forgotten once it had been told.
    engine->SetNotificationsEnabled(false);
    engine->SetNotificationsEnabled(true);
    deliver();
    EXPECT_EQ(recorder->flags.size(), 1u) << "told once";

    // Untold when a new update starts: only the new one's end is told.
    engine->SetNotificationsEnabled(false);
    engine->SetDeviceState(KW::DeviceState::DeviceInUpdateMode);
    ASSERT_EQ(engine->StartUpdate(), KW::S_OK);
    ASSERT_EQ(engine->WaitForUpdate(10000), KW::S_OK);
    engine->SetDeviceState(KW::DeviceState::DeviceInUpdateMode);
    // The second update ends Done whatever the parameter. In the Failed and Aborted cases, a true
    // flag at the end therefore proves that the newer outcome was told.
    engine->updateEnds = UpdateResult::Done;
    ASSERT_EQ(engine->StartUpdate(), KW::S_OK);
    ASSERT_EQ(engine->WaitForUpdate(10000), KW::S_OK);
    engine->SetNotificationsEnabled(true);
    deliver();
    // Comes before the ASSERT, which would leave the function on failure with the recorder still
    // registered.
    recorder->UnregisterFromAllDistributors();
    // One flag comes from the first half and one from here; had the older withheld completion been
    // told as well, there would be three.
    ASSERT_EQ(recorder->flags.size(), 2u);
    EXPECT_TRUE(recorder->flags.back());
}

INSTANTIATE_TEST_SUITE_P(Outcomes, WithheldCompletionTest,
                         ::testing::Values(UpdateResult::Done, UpdateResult::Failed, UpdateResult::Aborted),
                         [](const auto& info) {
                             // The default branch stands for Aborted, the only value left in the
                             // list above. A further value would need a name of its own, since
                             // test names must be unique.
                             switch (info.param) {
                             case UpdateResult::Done: return std::string("Done");
                             case UpdateResult::Failed: return std::string("Failed");
                             default: return std::string("Aborted");
                             }
                         });

// Uses no fixture, because the fixture turns the switch on before a test could see its initial
// state.
TEST(EngineNotificationSwitch, IsOffUntilTurnedOn)
{
    const KW::RCPtr<StandInEngine> engine(new StandInEngine());
    EXPECT_FALSE(engine->AreNotificationsEnabled());
    engine->SetNotificationsEnabled(true);
    EXPECT_TRUE(engine->AreNotificationsEnabled());
}

} // namespace

namespace {

// Shutdown may stop the worker before it has begun the update StartUpdate
// handed it: the update then ends aborted, as one stopped before anything
// was written, with its one completion, and the device change it committed
// ends (the gate is the process's, so a change left committed would keep
// the stop watchdog off for the rest of the run). Whether the worker
// begins first is the scheduler's choice: each round holds either way.
TEST(UpdateEngineShutdown, AnUpdateTheWorkerWasStoppedBeforeEndsAbortedAndEndsTheDeviceChange)
{
    TestSupport::TempFolder made{"engine-shutdown"};
    ASSERT_FALSE(made.Path().empty());
    const std::filesystem::path image = std::filesystem::path(made.Path()) / "image.kfw";
    EngineTest::WriteFile(image, EngineTest::SampleImage());
    // A single round would show only one order of events, so the race is run many times, each with
    // a new engine and recorder.
    for (int round = 0; round < 50; ++round) {
        const KW::RCPtr<StandInEngine> engine(new StandInEngine());
        engine->SetNotificationsEnabled(true);
        const KW::RCPtr<CompletionRecorder> recorder(new CompletionRecorder());
        recorder->RegisterWithDistributor(KW::GetMainNotificationQueue(), u"NID_FIRMWARE_UPDATE_COMPLETED");
        ASSERT_EQ(engine->SetFirmwareFile(KW::NarrowString(image.string().c_str()).ToWide()), KW::S_OK);
        engine->found = {EngineTest::FoundDevice({0, 0, 0, 0}, true)};
        ASSERT_EQ(engine->ScanForDevices(), KW::S_OK);
        ASSERT_EQ(engine->StartUpdate(), KW::S_OK);
        // Called straight after StartUpdate, so that it races with the worker picking up the
        // update.
        engine->Shutdown();
        KW::LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false);
        recorder->UnregisterFromAllDistributors();

        EXPECT_EQ(KW::GetStopGate(), KW::StopGate::Idle) << "round " << round;
        EXPECT_EQ(recorder->flags.size(), 1u) << "round " << round;
        EXPECT_EQ(engine->WaitForUpdate(0), KW::S_OK) << "round " << round;
        // A count of 1 means the worker had begun before the stop; the update then ran to its end
        // and must be Done, and the checks for an aborted one are skipped.
        if (engine->updatesRun == 1) {
            EXPECT_EQ(engine->GetUpdateResult(false), UpdateResult::Done) << "round " << round;
            continue;
        }
        EXPECT_EQ(engine->GetUpdateResult(false), UpdateResult::Aborted) << "round " << round;
        // Nothing was written, so the device is still in its bootloader and could be updated
        // again.
        EXPECT_EQ(engine->GetDeviceState(), DeviceState::DeviceInUpdateMode) << "round " << round;
        EXPECT_EQ(engine->GetUpdateProblem(), KW::LUpdateEngineInterface::UpdateProblem::StoppedBeforeWriting);
        EXPECT_EQ(recorder->flags, std::vector<bool>{false}) << "round " << round;
        // Stops at the first aborted round after a failure, so that one fault is not reported up
        // to fifty times.
        if (::testing::Test::HasFailure())
            break;
    }
}

} // namespace
