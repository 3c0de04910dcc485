#include "Panel/Engine/DeviceWait.h"

#include "KWFramework/Application/StopRequest.h"
#include "Panel/Engine/LUpdateEngineInterface.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace KW {

namespace {

using Milliseconds = std::chrono::milliseconds;

// A pause without a window wakes this soon after a stop request.
constexpr Milliseconds kStopSlice{10};

} // namespace

DeviceWait::DeviceWait(LUpdateEngineInterface& engine, Services services)
    : mEngine(engine), mServices(std::move(services))
{
}

DeviceWait::Clock::time_point DeviceWait::Now() const
{
    return mServices.now ? mServices.now() : Clock::now();
}

void DeviceWait::Sleep(std::uint32_t milliseconds) const
{
    if (mServices.sleep) {
        mServices.sleep(milliseconds);
        return;
    }
    const Clock::time_point end = Clock::now() + Milliseconds(milliseconds);
    for (Clock::time_point now = Clock::now(); now < end && !IsStopRequested(); now = Clock::now())
        std::this_thread::sleep_for(std::min<Clock::duration>(kStopSlice, end - now));
}

DeviceWait::RescanEnd DeviceWait::RescanUntil(Clock::time_point deadline, KWRESULT& result)
{
    result = E_FAIL;
    if (Failed(mEngine.BeginRescan()))
        return RescanEnd::Answered;
    deadline = std::max(deadline, Now() + kAnswerTime);
    while (!mEngine.WaitForRescan(0, result)) {
        const bool stopped = IsStopRequested();
        if (stopped || Now() >= deadline) {
            // Ends at its next wait for an answer, which a cancel cuts short.
            mEngine.CancelRescan();
            while (!mEngine.WaitForRescan(0, result))
                Sleep(kPollMs);
            return stopped ? RescanEnd::Stopped : RescanEnd::TimeUp;
        }
        Sleep(kPollMs);
    }
    return RescanEnd::Answered;
}

void DeviceWait::WaitForReset()
{
    const Clock::time_point deadline = Now() + kResetWait;
    for (std::uint32_t round = 0; round < kResetRounds && Now() < deadline && !IsStopRequested(); ++round) {
        const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Now()).count();
        Sleep(static_cast<std::uint32_t>(std::clamp<long long>(left, 0, kRoundMs)));
        if (IsStopRequested())
            break;
        KWRESULT rescanned = E_FAIL;
        if (RescanUntil(deadline, rescanned) != RescanEnd::Answered || Failed(rescanned) ||
            mEngine.GetDeviceState() == DeviceState::DeviceInNormalMode)
            break;
    }
    // No rescan of the wait came to an end (a device that keeps its ports
    // but stays silent): the update is over all the same, and the device is
    // told as not answering, so that exiting, trying again and scanning work
    // again.
    if (mEngine.GetDeviceState() == DeviceState::Updating && mEngine.GetUpdateResult(false) != UpdateResult::Running)
        mEngine.SetDeviceState(DeviceState::DeviceAccessFailure);
}

DeviceWait::ResetOutcome DeviceWait::JudgeReset(DeviceState state) const
{
    // Another device tells nothing of the one that was written, whatever it
    // runs: that one is not back.
    if (!mEngine.IsSelectedDeviceTheWrittenOne())
        return ResetOutcome::NotBack;
    switch (state) {
    case DeviceState::DeviceInNormalMode:
        return DeviceHasFileVersion(mEngine) ? ResetOutcome::Updated : ResetOutcome::OtherVersion;
    case DeviceState::DeviceInUpdateMode:
        return ResetOutcome::InBootloader;
    default:
        return ResetOutcome::NotBack;
    }
}

bool DeviceWait::DeviceHasFileVersion(const LUpdateEngineInterface& engine)
{
    const std::int32_t selected = engine.GetSelectedDeviceIndex();
    if (selected < 0 || !engine.IsSelectedDeviceTheWrittenOne())
        return false;
    VersionNumber device;
    VersionNumber file;
    if (Failed(engine.GetFoundDeviceVersion(static_cast<std::uint32_t>(selected), device)) ||
        Failed(engine.GetFirmwareFileVersion(file)))
        return false;
    return device.GetMajor() == file.GetMajor() && device.GetMinor() == file.GetMinor() &&
           device.GetBuild() == file.GetBuild() && device.GetRevision() == file.GetRevision();
}

} // namespace KW
