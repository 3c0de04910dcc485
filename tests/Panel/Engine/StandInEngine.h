#pragma once

// An update engine without MIDI: the test says which devices a scan finds,
// whether the request for update mode goes out and how an update ends.

#include "KWFramework/Application/StopRequest.h"
#include "Panel/Engine/DeviceDefinitionEx.h"
#include "Panel/Engine/LUpdateEngineInterface.h"
#include "Panel/Engine/VantorImageWriter.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace EngineTest {

class StandInEngine : public KW::LUpdateEngineInterface {
public:
    StandInEngine() = default;
    ~StandInEngine() override
    {
        mProbeWorker.StopAndWait();
        mWorker.StopAndWait();
    }

    KW::KWRESULT Initialize(const KW::WideString&) override
    {
        mDriverCheckProblem.clear();
        if (driverFails) {
            SetDeviceState(KW::DeviceState::DeviceAccessFailure);
            mUpdateResult = KW::UpdateResult::Done;
            mDriverCheckProblem = driverProblem;
        }
        return initializeResult;
    }
    KW::KWRESULT ProbeDevices() override { return KW::S_OK; }
    KW::KWRESULT GetFoundDeviceDefinitions(KW::Array<KW::DeviceDefinition>&) const override { return KW::S_OK; }
    std::uint32_t GetFoundDeviceCount() const override { return static_cast<std::uint32_t>(found.size()); }
    KW::KWRESULT GetFoundDeviceVersion(std::uint32_t index, KW::VersionNumber& version) const override
    {
        if (index >= found.size())
            return KW::E_FAIL;
        version = found[index].mVersion;
        return KW::S_OK;
    }
    // Before any update: the device as it was found. Once an update has run:
    // the device after its restart, as backAs says.
    KW::KWRESULT Rescan() override
    {
        if (updatesRun == 0)
            return KW::S_OK;
        const std::int32_t selected = GetSelectedDeviceIndex();
        if (selected < 0 || static_cast<std::size_t>(selected) >= found.size())
            return KW::E_FAIL;
        KW::DeviceDefinitionEx& device = found[static_cast<std::size_t>(selected)];
        switch (backAs) {
        case Back::RunningTheImage:
        case Back::RunningAnotherVersion:
            device.mVersion = backAs == Back::RunningTheImage ? KW::VersionNumber{1, 3, 0, 13}
                                                              : KW::VersionNumber{1, 3, 0, 12};
            device.mInUpdateMode = false;
            SetDeviceState(KW::DeviceState::DeviceInNormalMode);
            break;
        case Back::InItsBootloader:
            device.mVersion = KW::VersionNumber{0, 0, 0, 0};
            device.mInUpdateMode = true;
            SetDeviceState(KW::DeviceState::DeviceInUpdateMode);
            break;
        case Back::NotAnswering:
            SetDeviceState(KW::DeviceState::DeviceAccessFailure);
            break;
        }
        return KW::S_OK;
    }
    // Commits to the change as the engine does: after a stop nothing goes out.
    KW::KWRESULT EnterUpdateMode() override
    {
        ++updateModeRequests;
        if (beforeRequest)
            beforeRequest();
        if (!KW::CommitToDeviceChange())
            return KW::E_ABORT;
        if (requestGoesOut)
            ++requestsSent;
        if (whileRequesting)
            whileRequesting();
        KW::EndDeviceChange();
        SetDeviceState(requestGoesOut ? KW::DeviceState::TransitioningToUpdateMode
                                      : KW::DeviceState::DeviceAccessFailure);
        return requestGoesOut ? KW::S_OK : KW::E_FAIL;
    }
    KW::KWRESULT StartUpdate() override
    {
        if (beforeStart)
            beforeStart();
        return KW::LUpdateEngineInterface::StartUpdate();
    }
    bool IsSelectedDevicePresent() override { return devicePresent; }
    KW::KWRESULT AbortUpdate() override { return KW::S_OK; }
    bool IsFoundDeviceInUpdateMode(std::uint32_t index) const override
    {
        return index < found.size() && found[index].mInUpdateMode;
    }
    KW::KWRESULT GetFoundDeviceStatus(std::uint32_t index, std::int32_t& status) const override
    {
        status = index < found.size() ? found[index].mStatus : 0;
        return index < found.size() ? KW::S_OK : KW::E_FAIL;
    }
    KW::KWRESULT RunUpdate() override
    {
        ++updatesRun;
        const std::shared_ptr<const std::vector<std::uint8_t>> image = TakeUpdateImage();
        imageBytes = image ? image->size() : 0;
        if (updateEnds != KW::UpdateResult::Done)
            SetUpdateProblem(updateProblem, updateFailure);
        mUpdateResult = updateEnds;
        return updateEnds == KW::UpdateResult::Done ? KW::S_OK : KW::E_FAIL;
    }

    void SetResult(KW::UpdateResult result) { mUpdateResult = result; }

    std::vector<KW::DeviceDefinitionEx> found;
    // Prefix word A of the selected device, when set.
    std::uint32_t knownPrefixA = 0;
    bool prefixKnown = false;
    bool driverFails = false;
    // Why the failing check could not be made; empty: the driver is too old.
    std::string driverProblem;
    bool requestGoesOut = true;
    KW::KWRESULT initializeResult = KW::S_OK;
    KW::UpdateResult updateEnds = KW::UpdateResult::Done;
    // How an update that does not end done ended, and whether the device is
    // there afterwards.
    UpdateProblem updateProblem = UpdateProblem::Failed;
    std::string updateFailure = "the device did not answer the start of the update";
    bool devicePresent = true;
    // What the device comes back as after an update's restart: running the
    // image's version (1.3.0.13) or another, in its bootloader, or not at all.
    enum class Back { RunningTheImage, RunningAnotherVersion, InItsBootloader, NotAnswering };
    Back backAs = Back::RunningTheImage;
    // Called before the request for update mode commits, while it goes out,
    // and before StartUpdate: where a test lets a stop signal fall.
    std::function<void()> beforeRequest;
    std::function<void()> whileRequesting;
    std::function<void()> beforeStart;
    int updateModeRequests = 0;
    int requestsSent = 0;
    int updatesRun = 0;
    size_t imageBytes = 0;

protected:
    bool GetKnownDevicePrefixA(std::uint32_t& prefixA) const override
    {
        prefixA = knownPrefixA;
        return prefixKnown;
    }
};

// A device found by the stand-in's scan.
inline KW::DeviceDefinitionEx FoundDevice(const KW::VersionNumber& version, bool inUpdateMode = false)
{
    KW::DeviceDefinitionEx device;
    device.mVersion = version;
    device.mInUpdateMode = inUpdateMode;
    return device;
}

inline std::vector<std::uint8_t> SampleImage(std::uint32_t prefixA = 0x00010203)
{
    KW::VantorImageWriter::SampleOptions options;
    options.prefixA = prefixA;
    return KW::VantorImageWriter::Sample(options).Write();
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace EngineTest
