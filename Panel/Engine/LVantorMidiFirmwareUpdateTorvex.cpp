/*
 * Runs a firmware update over MIDI as a chain of blocking exchanges: the gate is reset to a
 * protocol step, a frame is sent from one kept buffer, the worker waits at the gate and then reads
 * the stored answer. Captured MIDI messages come in on another thread, where they are checked for
 * source, prefix words and expected step before one is put in the gate. Failures take two roads:
 * Fail records the final reason and ends the update, while a noted failed exchange makes the
 * current region start again from its selection. The gate and the step are shared under one lock,
 * and prefix word A is atomic because the worker may learn it while answers are being checked.
 */
#include "Panel/Engine/LVantorMidiFirmwareUpdateTorvex.h"

#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Midi/LMidiCaptureNotificationData.h"
#include "KWFramework/Midi/LMidiCommInterface.h"
#include "KWFramework/Midi/LWinmmMidiComm.h"
#include "KWFramework/Utilities/Storage/Array.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/System/DebugLog.h"
#include "KWFramework/System/MutexLock.h"
#include "KWFramework/System/WaitResult.h"
#include "Panel/Engine/BootloaderMessages.h"
#include "Panel/Engine/Crc32.h"
#include "Panel/Engine/LFirmwareUpdateProgressNotificationData.h"
#include "Panel/Engine/LProtoBootloaderMidiMessagePayloadData.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/prctl.h>

namespace KW {

namespace {

// Why an answer was passed over: debug text, written only when the debug
// console or its datagrams were asked for.
void TraceAnswer(const std::string& line)
{
    // The caller has built the text already, so this check saves the write but not the building of
    // the string.
    if (DebugLog::GetInstance().IsRequested())
        DebugLog::WriteLine(line);
}

constexpr char16_t kMidiDataCaptured[] = u"NID_MIDI_DATA_CAPTURED";
constexpr char16_t kFirmwareUpdateProgress[] = u"NID_FIRMWARE_UPDATE_PROGRESS";

// Sets the calling thread's timer slack for its lifetime.
class TimerSlack {
public:
    // PR_GET_TIMERSLACK gives the current slack as the call's result, or -1 on failure, so the old
    // value is held before the body changes it.
    explicit TimerSlack(unsigned long nanoseconds) : mOld(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0))
    {
        // Without a known old value the slack is left alone, since the destructor would have
        // nothing to restore.
        if (mOld >= 0)
            ::prctl(PR_SET_TIMERSLACK, nanoseconds, 0, 0, 0);
    }
    ~TimerSlack()
    {
        // The kernel takes a slack of 0 as a request for the thread's default and not as a value,
        // so 0 is not written back.
        if (mOld > 0)
            ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(mOld), 0, 0, 0);
    }
    // A copy would restore the slack a second time, possibly while the first object still needs
    // the small one.
    TimerSlack(const TimerSlack&) = delete;
    TimerSlack& operator=(const TimerSlack&) = delete;

private:
    const int mOld;
};

std::string HexWord(uint32_t value)
{
    // The text needs 11 bytes: "0x", eight digits and the terminator. A value of 0x1A gives
    // "0x0000001A".
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// A null answer matches no code, so callers can pass on what TakeAnswer gave them unchecked, and
// may dereference the answer once this has returned true.
bool IsAnswer(const ConstRCPtr<LProtoBootloaderMidiMessagePayloadData>& answer, BootloaderAnswerCode code)
{
    return answer && answer->GetCode() == static_cast<uint32_t>(code);
}

} // namespace

KWRESULT LVantorMidiFirmwareUpdateTorvex::Create(RCPtr<LVantorMidiFirmwareUpdateTorvex>& result, uint32_t prefixA,
                                                 uint32_t prefixB)
{
    result = new LVantorMidiFirmwareUpdateTorvex(prefixA, prefixB);
    // Called after construction because it is virtual: from inside the constructor it would not
    // reach an override in a derived class.
    result->InitializeNotificationHandler();
    return S_OK;
}

LVantorMidiFirmwareUpdateTorvex::LVantorMidiFirmwareUpdateTorvex(uint32_t prefixA, uint32_t prefixB)
    : mPrefixA(prefixA), mPrefixB(prefixB)
{
}

LVantorMidiFirmwareUpdateTorvex::~LVantorMidiFirmwareUpdateTorvex() = default;

void LVantorMidiFirmwareUpdateTorvex::InitializeNotificationHandler()
{
    mNotificationHandlerRCPtr = new LNotificationHandler<LVantorMidiFirmwareUpdateTorvex>(this);
}

void LVantorMidiFirmwareUpdateTorvex::ReceiveNotification(NotificationDistributorRCPtr distributor,
                                                          ConstNotificationRCPtr notification)
{
    // The handler is null until InitializeNotificationHandler has run; a notification before that
    // is dropped.
    if (mNotificationHandlerRCPtr)
        mNotificationHandlerRCPtr->HandleNotification(distributor, notification);
}

KWRESULT LVantorMidiFirmwareUpdateTorvex::RemoveRegistration(NotificationDistributorRCPtr distributor,
                                                             NotificationId id)
{
    return LNotificationClient::RemoveRegistration(distributor, id);
}

KWRESULT LVantorMidiFirmwareUpdateTorvex::ReleaseInternalReferences()
{
    return LNotificationClient::ReleaseInternalReferences();
}

bool LVantorMidiFirmwareUpdateTorvex::ValidateImage(std::span<const uint8_t> image)
{
    // PerformUpdate calls this and not ParseImage, and from then on reads the regions from mImage.
    return mImage.ValidateImage(image);
}

void LVantorMidiFirmwareUpdateTorvex::ParseImage(std::span<const uint8_t> image)
{
    mImage.ParseImage(image);
}

KWRESULT LVantorMidiFirmwareUpdateTorvex::FindRegion(uint32_t prefixA, uint32_t regionIndex,
                                                     VantorFileRegionHeader& header) const
{
    return mImage.FindRegion(prefixA, regionIndex, header);
}

// The result is a place in the image's whole region list, whereas a region index counts within one
// prefix word. With regions (A1, 0), (A2, 0), (A1, 1) in the list, a search for A1 and index 1
// gives position 2. The first match wins.
std::optional<uint32_t> LVantorMidiFirmwareUpdateTorvex::FindRegionPosition(uint32_t prefixA,
                                                                           uint32_t regionIndex) const
{
    const auto& regions = mImage.Regions();
    for (uint32_t position = 0; position < regions.size(); ++position) {
        const VantorFileRegion& region = regions[position];
        if (region.HasMagic() && region.PrefixA() == prefixA && region.RegionIndex() == regionIndex)
            return position;
    }
    return std::nullopt;
}

bool LVantorMidiFirmwareUpdateTorvex::HasRegionForPrefix(uint32_t prefixA) const
{
    return std::ranges::any_of(mImage.Regions(), [prefixA](const VantorFileRegion& region) {
        return region.HasMagic() && region.PrefixA() == prefixA;
    });
}

KWRESULT LVantorMidiFirmwareUpdateTorvex::BuildBootloaderSysEx(std::span<const uint8_t> commandBytes,
                                                               std::vector<uint8_t>& message) const
{
    // Prefix word A is read anew for each frame, so frames built after the first region answer
    // carry the value learned from it.
    return BuildBootloaderFrameSysEx(mPrefixA.load(), mPrefixB, commandBytes, message);
}

// Returns E_FAIL so that a caller can record the reason and leave in one statement. Reasons that
// should only repeat a pass go to mLastFailedExchange instead.
KWRESULT LVantorMidiFirmwareUpdateTorvex::Fail(std::string why)
{
    mFailure = std::move(why);
    return E_FAIL;
}

std::string LVantorMidiFirmwareUpdateTorvex::RegionName(uint32_t regionIndex) const
{
    return "region " + std::to_string(regionIndex + 1) + " of " + std::to_string(mImage.RegionCount());
}

void LVantorMidiFirmwareUpdateTorvex::Pause(uint32_t milliseconds)
{
    // This goes by the pacing clock, while the waits at the gate do not: a clock set by
    // SetPacingClock changes the pauses but not the answer timeouts.
    mClock->SleepUntil(mClock->Now() + std::chrono::milliseconds(milliseconds));
}

KWRESULT LVantorMidiFirmwareUpdateTorvex::SendMessage(const IArray<std::int8_t>& message)
{
    if (!mMidiComm)
        return E_FAIL;
    return mMidiComm->SendByteArray(mRenderPort, message);
}

// Overwrites the kept buffer, so no command may be sent between the building of a data packet and
// its SendWire, or the packet is lost.
KWRESULT LVantorMidiFirmwareUpdateTorvex::SendCommand(std::span<const uint8_t> commandBytes)
{
    std::vector<uint8_t> message;
    const KWRESULT built = BuildBootloaderSysEx(commandBytes, message);
    if (Failed(built))
        return built;
    mWire.SetCount(static_cast<uint32_t>(message.size()));
    std::copy(message.begin(), message.end(), reinterpret_cast<uint8_t*>(mWire.GetData()));
    // The first command byte tells SendWire whether a pause must follow; an empty command counts
    // as 0.
    return SendWire(commandBytes.empty() ? 0 : commandBytes[0]);
}

KWRESULT LVantorMidiFirmwareUpdateTorvex::BuildDataPacket(BootloaderCommand kind, uint32_t address,
                                                          std::span<const uint8_t> data)
{
    const size_t length = DataPacketSysExLength(data.size());
    // The buffer is set to the exact frame length because the whole array is sent, so bytes left
    // from a longer packet would go out too.
    mWire.SetCount(static_cast<uint32_t>(length));
    return WriteDataPacketSysEx(mPrefixA.load(), mPrefixB, kind, address, data,
                                std::span<uint8_t>(reinterpret_cast<uint8_t*>(mWire.GetData()), length));
}

KWRESULT LVantorMidiFirmwareUpdateTorvex::SendWire(uint8_t command)
{
    // The pause after an unacknowledged packet ends before any next send.
    if (mQuietUntil) {
        // This holds for commands as well as packets: a verify command after a section's last
        // unacknowledged packet waits out the pause too.
        mClock->SleepUntil(*mQuietUntil);
        mQuietUntil.reset();
    }
    // A packet that asks for an acknowledgement sets no pause, since waiting for its answer
    // already holds back the next send.
    const bool paced = command == static_cast<uint8_t>(BootloaderCommand::Data);
    const PacingClock::TimePoint began = mSendTimes != nullptr ? mClock->Now() : PacingClock::TimePoint();
    const KWRESULT sent = SendMessage(mWire);
    if (paced || mSendTimes != nullptr) {
        // The pause counts from the return of the send, whether or not it succeeded. A send that
        // returns at 100 ms lets the next one start at 105 ms.
        const PacingClock::TimePoint returned = mClock->Now();
        if (paced)
            mQuietUntil = returned + std::chrono::milliseconds(kPacketPauseMs);
        if (mSendTimes != nullptr)
            mSendTimes->push_back({command, began, returned});
    }
    return sent;
}

void LVantorMidiFirmwareUpdateTorvex::ResetGate(ProtocolStep step)
{
    // Callers reset before they send. After the send it would be too late: a quick answer could
    // already be in the gate and would be wiped.
    MutexLock lock(mLock);
    mProtocolStep.store(static_cast<int32_t>(step));
    mGate.SetRed();
    mGate.ClearData();
}

LVantorMidiFirmwareUpdateTorvex::WaitOutcome LVantorMidiFirmwareUpdateTorvex::WaitForAnswer(uint32_t milliseconds)
{
    if (mGate.IsGreen())
        return WaitOutcome::Answered;
    // The result of the wait is not used; the gate's state decides, so an answer that lands just
    // as the time runs out still counts.
    mGate.Wait(milliseconds);
    if (mGate.IsGreen())
        return WaitOutcome::Answered;
    // Stays set even when a second attempt at the same command is answered, because the answer to
    // the first may still arrive. RunRegionPasses reads it before the next pass.
    mAnswerMayStillCome = true;
    return WaitOutcome::TimedOut;
}

void LVantorMidiFirmwareUpdateTorvex::DropLateAnswer()
{
    // An answer to an exchange that timed out may still be on its way. A
    // repeated packet has the same CRC as the one before, so that answer
    // would pass for the new packet's: it is waited for (one answer time at
    // most) and dropped before the pass is repeated.
    mAnswerMayStillCome = false;
    // With step None the handler refuses start and region answers, so what can turn the gate green
    // here is a value or a negative answer.
    ResetGate(ProtocolStep::None);
    // Waited for like any answer, in real time, in slices that let an abort in.
    static constexpr uint32_t kSliceMs = 100;
    // At most 50 slices of 100 ms make up the answer time of 5000 ms. An abort is noticed after
    // one slice at the latest.
    for (uint32_t waited = 0; waited < kAnswerTimeoutMs && !IsAbortRequested() && !mGate.IsGreen();
         waited += kSliceMs)
        mGate.Wait(kSliceMs);
    if (mGate.IsGreen()) {
        TraceAnswer("bootloader answer dropped: it came after its exchange had timed out");
        // The gate must be red again and empty, or the next wait would return at once with the
        // dropped answer.
        ResetGate(ProtocolStep::None);
    }
}

// Leaves the answer in the gate; the next ResetGate removes it. An empty gate or data of another
// type gives null, which IsAnswer treats as no match.
ConstRCPtr<LProtoBootloaderMidiMessagePayloadData> LVantorMidiFirmwareUpdateTorvex::TakeAnswer()
{
    MutexLock lock(mLock);
    const ConstRCPtr<LRefCountedObject> data = mGate.GetData();
    // The gate holds only answers, which nobody changes once stored.
    return ConstRCPtr<LProtoBootloaderMidiMessagePayloadData>(const_cast<LProtoBootloaderMidiMessagePayloadData*>(
        dynamic_cast<const LProtoBootloaderMidiMessagePayloadData*>(data.Get())));
}

KWRESULT LVantorMidiFirmwareUpdateTorvex::SelectRegion(uint32_t regionIndex)
{
    ResetGate(ProtocolStep::SelectSent);
    return SendCommand(MakeSelectRegionCommand(regionIndex));
}

KWRESULT LVantorMidiFirmwareUpdateTorvex::SetRegionCount(uint32_t count)
{
    return SendCommand(MakeRegionCountCommand(count));
}

KWRESULT LVantorMidiFirmwareUpdateTorvex::SendRegionInfo(uint32_t key, uint32_t regionIndex)
{
    VantorFileRegionHeader header;
    const KWRESULT found = FindRegion(key, regionIndex, header);
    if (Failed(found))
        return found;
    std::vector<uint8_t> command;
    const KWRESULT made = MakeRegionDescriptorCommand(header.bytes, command);
    if (Failed(made))
        return made;
    // Reset only after the descriptor has been built, so a failure up to here leaves the gate as
    // it was.
    ResetGate(ProtocolStep::DescriptorSent);
    // The send's result is passed over on purpose of the flow: a descriptor that did not go out
    // shows up as a timeout in RunRegionPass, which repeats the pass, while an error returned here
    // would end the update.
    SendCommand(command);
    return S_OK;
}

KWRESULT LVantorMidiFirmwareUpdateTorvex::SendSection(uint32_t regionPosition, uint32_t sectionIndex)
{
    const auto& regions = mImage.Regions();
    if (regionPosition >= regions.size() || sectionIndex >= regions[regionPosition].sections.size())
        return E_FAIL;
    const VantorFileSection& section = regions[regionPosition].sections[sectionIndex];
    const std::string region = RegionName(regions[regionPosition].RegionIndex());
    const std::span<const uint8_t> data = section.Data();
    const uint32_t address = section.Address();

    // Within a section the 8th, 16th, ... packet waits for its
    // acknowledgement; the others are paced. Each packet is built into the
    // kept buffer while the pause after the one before runs, so that only
    // the send is left when the pause ends.
    uint32_t packetCounter = 0;
    // Advances packetCounter, so it must run exactly once per packet and in sending order. The
    // counter goes from 0 to 7 over the first seven packets, and the eighth finds 7 + 1 >= 8, asks
    // for an acknowledgement and sets it back to 0. In a section of 10 packets the 8th is
    // acknowledged and the 9th and 10th are paced.
    auto build = [&](uint32_t offset, BootloaderCommand& kind) -> KWRESULT {
        // The last packet of a section carries whatever is left and may be shorter than the
        // maximum.
        const uint32_t length = static_cast<uint32_t>(std::min<size_t>(data.size() - offset, kMaxDataPacketLength));
        const bool acknowledged = packetCounter + 1 >= kPacketsPerAcknowledgement;
        packetCounter = acknowledged ? 0 : packetCounter + 1;
        kind = acknowledged ? BootloaderCommand::DataWithAcknowledgement : BootloaderCommand::Data;
        return BuildDataPacket(kind, address + offset, data.subspan(offset, length));
    };

    BootloaderCommand kind = BootloaderCommand::Data;
    // An empty section counts as sent, and no packet without data is built for it.
    if (data.empty())
        return S_OK;
    if (const KWRESULT built = build(0, kind); Failed(built))
        return built;
    for (uint32_t offset = 0; offset < data.size();) {
        // The next packet is already in the buffer at this point; on an abort it is simply not
        // sent.
        if (IsAbortRequested())
            return E_ABORT;
        const uint32_t length = static_cast<uint32_t>(std::min<size_t>(data.size() - offset, kMaxDataPacketLength));
        const bool acknowledged = kind == BootloaderCommand::DataWithAcknowledgement;
        uint32_t crc = 0;
        if (acknowledged) {
            // The device echoes the CRC-32 of the data bytes alone, so the address and the frame
            // around them are left out.
            crc = ComputeCrc32(data.subspan(offset, length));
            // The step stays as it is, because the handler takes value and negative answers at any
            // step. What matters is that the previous packet's answer is gone before this packet
            // is sent.
            ResetGate(GetProtocolStep());
        }
        // A packet that did not go out is still waited for as one the device
        // did not answer: what kept it from going out may pass meanwhile.
        const bool sent = Succeeded(SendWire(static_cast<uint8_t>(kind)));
        const uint32_t sentOffset = offset;
        offset += length;
        BootloaderCommand nextKind = BootloaderCommand::Data;
        // Must come after SendWire, since it overwrites the buffer just sent. The kind goes into
        // nextKind because the code below still deals with the packet that went out.
        if (offset < data.size()) {
            if (const KWRESULT built = build(offset, nextKind); Failed(built))
                return built;
        }
        if (acknowledged) {
            if (WaitForAnswer(kAnswerTimeoutMs) == WaitOutcome::TimedOut) {
                mLastFailedExchange = sent ? "the device did not acknowledge a data packet of " + region
                                           : "a data packet of " + region + " could not be sent";
                return E_FAIL;
            }
            const ConstRCPtr<LProtoBootloaderMidiMessagePayloadData> answer = TakeAnswer();
            // The value must equal this packet's CRC; a mere answer is not enough, as it could
            // belong to other data.
            if (!IsAnswer(answer, BootloaderAnswerCode::Value) || !answer->HasUInt32Value(crc)) {
                mLastFailedExchange = IsAnswer(answer, BootloaderAnswerCode::Negative)
                    ? "the device refused a data packet of " + region
                    : "the device acknowledged a data packet of " + region + " with a wrong check value";
                return E_FAIL;
            }
            // Posts the start of the acknowledged packet, so the bar lags the data sent by up to
            // one acknowledgement group.
            PostProgress(regionPosition, sectionIndex, sentOffset);
        }
        kind = nextKind;
    }
    // Packets after the last acknowledged one have not been confirmed here; the check of the whole
    // region in Verify covers them.
    return S_OK;
}

void LVantorMidiFirmwareUpdateTorvex::PostProgress(uint32_t regionPosition, uint32_t sectionIndex, uint32_t offset)
{
    const auto& regions = mImage.Regions();
    // Adds the sections before this one and the regions before this one to the offset. With
    // regions of 1000 and 3000 bytes, offset 1000 in the first section of the second region gives
    // 2000 of 4000, or 0.5.
    uint64_t done = offset;
    for (uint32_t s = 0; s < sectionIndex; ++s)
        done += regions[regionPosition].sections[s].Length();
    for (uint32_t r = 0; r < regionPosition; ++r)
        done += regions[r].DataSize();
    const uint64_t total = mImage.TotalDataSize();
    // An image without data would otherwise divide by zero.
    PostFraction(total == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total));
}

void LVantorMidiFirmwareUpdateTorvex::PostFraction(double fraction)
{
    // A repeated region pass sends its packets again; the bar never moves back.
    fraction = std::clamp(fraction, 0.0, 1.0);
    mPostedProgress = std::max(mPostedProgress, fraction);
    const RCPtr<LFirmwareUpdateProgressNotificationData> payload =
        new LFirmwareUpdateProgressNotificationData(0, mPostedProgress, -1, true, false, WideString());
    const RCPtr<LNotification> notification = LNotification::Create(kFirmwareUpdateProgress, payload);
    const RCPtr<LNotificationCenter>& queue = GetMainNotificationQueue();
    // Without a queue nothing is posted, but GetPostedProgress still reports the new fraction.
    if (notification && queue)
        queue->PostNotification(notification);
}

KWRESULT LVantorMidiFirmwareUpdateTorvex::PerformUpdate(std::span<const uint8_t> image,
                                                        const WideString& captureName,
                                                        const WideString& renderName,
                                                        LMidiCommInterface::Ambiguity ambiguity,
                                                        const WideString& unit)
{
    // The pauses end close to their deadlines: the calling thread's timer
    // slack (50 us by default) is made small for the update and then restored.
    const TimerSlack slack(kTimerSlackNs);
    mFailure.clear();
    mLastFailedExchange.clear();
    if (!ValidateImage(image))
        return Fail("the firmware image is not valid");
    // An image for another model would otherwise pass with nothing written.
    const uint32_t prefixA = mPrefixA.load();
    // While prefix word A is unknown this cannot be decided; RunRegionPass then looks for the
    // region by the key in the device's answer.
    if (prefixA != kUnknownPrefixA && !HasRegionForPrefix(prefixA))
        return Fail("the firmware image holds no region for this device");

    if (!mMidiComm)
        mMidiComm = GetMidiComm();
    if (!mMidiComm) {
        mFailure = "MIDI is not available";
        return E_OUTOFMEMORY;
    }
    // A unit takes precedence over the ambiguity, which plays no part in this branch.
    if (!unit.IsEmpty()) {
        mMidiComm->OpenCapturePortOfUnit(captureName, unit, mCapturePort);
        mMidiComm->OpenRenderPortOfUnit(renderName, unit, mRenderPort);
    } else {
        mMidiComm->OpenCapturePort(captureName, mCapturePort, ambiguity);
        mMidiComm->OpenRenderPort(renderName, mRenderPort, ambiguity);
    }
    // Registered before the first command goes out, so that the answer to it cannot be missed. It
    // needs the handler that Create has bound.
    mNotificationHandlerRCPtr->RegisterForNotification(&LVantorMidiFirmwareUpdateTorvex::OnMidiDataCaptured,
                                                       mMidiComm, kMidiDataCaptured);

    ResetGate(ProtocolStep::StartSent);
    if (Failed(SendCommand(MakeBootloaderCommand(BootloaderCommand::Start))))
        return Fail("the start of the update could not be sent");
    if (WaitForAnswer(kAnswerTimeoutMs) == WaitOutcome::TimedOut)
        return Fail("the device did not answer the start of the update");
    const ConstRCPtr<LProtoBootloaderMidiMessagePayloadData> started = TakeAnswer();
    if (!IsAnswer(started, BootloaderAnswerCode::Start))
        return Fail("the device refused the start of the update");
    const uint32_t deviceRegionCount = started->GetValue().AsUInt32();
    // The count is sent only when the device reports fewer regions than the image has: 2 against 3
    // sends 3, while 4 against 3 sends nothing.
    if (deviceRegionCount < mImage.RegionCount())
        SetRegionCount(mImage.RegionCount());

    const KWRESULT passes = RunRegionPasses();
    if (Failed(passes))
        return passes;
    // A done command the device never got leaves it in its bootloader: the
    // update has not ended well.
    if (Failed(SendCommand(MakeBootloaderCommand(BootloaderCommand::Done))))
        return Fail("the command that ends the update could not be sent");
    // Packet progress is posted by the start of a packet and so stops short of the end; this
    // brings the bar to full.
    PostFraction(1.0);
    return S_OK;
}

KWRESULT LVantorMidiFirmwareUpdateTorvex::RunRegionPasses()
{
    // Counts over the whole update and is not set back when a region succeeds, so repeats in
    // different regions add up.
    int32_t failedExchanges = 0;
    for (uint32_t regionIndex = 0; regionIndex < mImage.RegionCount();) {
        if (IsAbortRequested())
            return E_ABORT;
        // A late answer to the previous pass is dropped here: it never
        // ends the loop. The pass that timed out has been counted already.
        ResetGate(ProtocolStep::None);
        if (mAnswerMayStillCome)
            DropLateAnswer();
        // Asked again because dropping a late answer can take seconds and also returns early on an
        // abort.
        if (IsAbortRequested())
            return E_ABORT;
        Pause(kPassPauseMs);
        if (failedExchanges > kMaxFailedExchanges)
            return Fail(mLastFailedExchange.empty()
                            ? std::string("exchanges with the device failed too often")
                            : "exchanges with the device failed too often (the last: " + mLastFailedExchange + ")");
        PassOutcome outcome = PassOutcome::Repeat;
        const KWRESULT pass = RunRegionPass(regionIndex, outcome);
        if (Failed(pass))
            return pass;
        // The region index moves on only after a verified pass; otherwise the same region is
        // selected, described and sent again in full.
        if (outcome == PassOutcome::Repeat)
            ++failedExchanges;
        else
            ++regionIndex;
    }
    return S_OK;
}

KWRESULT LVantorMidiFirmwareUpdateTorvex::RunRegionPass(uint32_t regionIndex, PassOutcome& outcome)
{
    // Repeat is the preset, so an early return of S_OK below means that the pass failed but may be
    // tried again.
    outcome = PassOutcome::Repeat;
    const uint32_t knownPrefixA = mPrefixA.load();
    const std::string region = RegionName(regionIndex);
    if (knownPrefixA != kUnknownPrefixA && !FindRegionPosition(knownPrefixA, regionIndex))
        return Fail("the firmware image holds no " + region + " for this device");

    // Up to the sending of the descriptor a failure ends the update; from the wait for its answer
    // on, a failed exchange repeats the pass.
    if (Failed(SelectRegion(regionIndex)))
        return Fail("the choice of " + region + " could not be sent");
    if (WaitForAnswer(kAnswerTimeoutMs) == WaitOutcome::TimedOut)
        return Fail("the device did not answer the choice of " + region);
    const ConstRCPtr<LProtoBootloaderMidiMessagePayloadData> selected = TakeAnswer();
    if (IsAnswer(selected, BootloaderAnswerCode::Negative))
        return Fail("the device refused " + region);
    // The answer must name the same region index, or the sections would be written to a region
    // other than the one meant.
    if (!IsAnswer(selected, BootloaderAnswerCode::Region) || !selected->HasUInt32Value(regionIndex))
        return Fail("the device answered the choice of " + region + " for another region");
    const uint32_t key = selected->GetKey();
    // From here on frames carry this key as prefix word A, and the handler ignores answers that
    // carry another one.
    if (knownPrefixA == kUnknownPrefixA)
        mPrefixA.store(key);

    // The header, the sections and the check value all come from this one region.
    const std::optional<uint32_t> position = FindRegionPosition(key, regionIndex);
    // A missing position is tested first, so in that case no descriptor is sent.
    if (!position || Failed(SendRegionInfo(key, regionIndex)))
        return Fail("the device named " + region + " by a key that the firmware image does not hold");
    if (WaitForAnswer(kAnswerTimeoutMs) == WaitOutcome::TimedOut) {
        mLastFailedExchange = "the device did not answer the description of " + region;
        return S_OK;
    }

    const uint32_t sectionCount = static_cast<uint32_t>(mImage.Regions()[*position].sections.size());
    for (uint32_t s = 0; s < sectionCount; ++s) {
        const KWRESULT sent = SendSection(*position, s);
        if (sent == E_ABORT)
            return E_ABORT;
        // Leaves the outcome at Repeat, so one failed packet sends the whole region again from its
        // first section.
        if (Failed(sent))
            return S_OK;
    }
    // Catches an abort set during the last packets, before Verify, which does not look at the flag
    // and can take 11 seconds.
    if (IsAbortRequested())
        return E_ABORT;
    outcome = Verify(regionIndex, *position);
    return S_OK;
}

LVantorMidiFirmwareUpdateTorvex::PassOutcome LVantorMidiFirmwareUpdateTorvex::Verify(uint32_t regionIndex,
                                                                                   uint32_t regionPosition)
{
    const std::vector<uint8_t> command = MakeVerifyRegionCommand(regionIndex);
    bool answered = false;
    // A second attempt means that one lost answer costs another question and not a whole region
    // pass. Two misses take 2 x (5000 + 500) ms = 11 s.
    for (int attempt = 0; attempt < 2 && !answered; ++attempt) {
        ResetGate(ProtocolStep::VerifySent);
        // A send that fails is treated like a device that stays silent: the wait below times out
        // and the attempt counts as missed.
        SendCommand(command);
        answered = WaitForAnswer(kAnswerTimeoutMs) == WaitOutcome::Answered;
        if (!answered)
            Pause(kVerifyRetryPauseMs);
    }
    if (!answered) {
        mLastFailedExchange = "the device did not answer the check of " + RegionName(regionIndex);
        return PassOutcome::Repeat;
    }
    const ConstRCPtr<LProtoBootloaderMidiMessagePayloadData> answer = TakeAnswer();
    const uint32_t checkValue = mImage.Regions()[regionPosition].CheckValue();
    // A negative answer ends up here as well and is treated like a wrong check value: the region
    // is written again.
    if (!IsAnswer(answer, BootloaderAnswerCode::Value) || !answer->HasUInt32Value(checkValue)) {
        mLastFailedExchange = "the device's check of " + RegionName(regionIndex) + " did not match the image";
        return PassOutcome::Repeat;
    }
    return PassOutcome::Verified;
}

bool LVantorMidiFirmwareUpdateTorvex::IsTheDevicesAnswer(const LMidiCaptureNotificationData& captured,
                                                         std::span<const uint8_t> message) const
{
    // Another source the process listens to, or another device on the same
    // port, never answers for this device.
    if (captured.GetSource() == nullptr || captured.GetSource() != mCapturePort.Get()) {
        TraceAnswer("bootloader answer ignored: it came from port \""
                            + std::string(captured.GetPortName().ToNarrow().GetText())
                            + "\", not from the device's");
        return false;
    }
    uint32_t prefixA = 0;
    uint32_t prefixB = 0;
    if (Failed(DecodeBootloaderFramePrefixWords(message, prefixA, prefixB)))
        return false;
    const uint32_t knownA = mPrefixA.load();
    // Until the first region answer has given prefix word A, any value of it passes and only B is
    // compared.
    if (prefixB != mPrefixB || (knownA != kUnknownPrefixA && prefixA != knownA)) {
        TraceAnswer("bootloader answer ignored: prefix words " + HexWord(prefixA) + " " + HexWord(prefixB)
                            + " are not the device's");
        return false;
    }
    return true;
}

NHRESULT LVantorMidiFirmwareUpdateTorvex::OnMidiDataCaptured(NotificationDistributorRCPtr distributor,
                                                             ConstNotificationRCPtr notification)
{
    // The handler acts only on notifications from the MIDI object that this update opened its
    // ports on.
    if (!notification || !mMidiComm || distributor.Get() != mMidiComm.Get())
        return 1;
    const auto* captured = notification->GetPayloadAs<LMidiCaptureNotificationData>();
    if (captured == nullptr)
        return 1;
    const std::span<const uint8_t> message(reinterpret_cast<const uint8_t*>(captured->GetData()),
                                           captured->GetCount());
    // The size must exceed the head length because the byte right after the head is read next as
    // the message type.
    if (message.size() <= kDeviceSysExHeadLength || !IsDeviceSysEx(message)
        || message[kDeviceSysExHeadLength] != static_cast<uint8_t>(DeviceMessageType::BootloaderFrame))
        return 1;

    ConstRCPtr<LProtoBootloaderMidiMessagePayloadData> answer;
    const KWRESULT decoded = LProtoBootloaderMidiMessagePayloadData::Decode(message, answer);
    if (Failed(decoded) || !IsTheDevicesAnswer(*captured, message))
        return 1;

    // Held from the reading of the step to the storing of the answer, so that a ResetGate on the
    // worker cannot fall between them and let an answer to the old step into the new one.
    MutexLock lock(mLock);
    const ProtocolStep step = GetProtocolStep();
    if (!answer) {
        // The hello answer carries nothing to store.
        if (step == ProtocolStep::WaitingForHello)
            mProtocolStep.store(static_cast<int32_t>(ProtocolStep::StartSent));
        return 1;
    }
    switch (static_cast<BootloaderAnswerCode>(answer->GetCode())) {
    case BootloaderAnswerCode::Start:
        // A start answer outside its step is a repeat or a late one and must not open the gate for
        // another command.
        if (step != ProtocolStep::StartSent)
            return 1;
        break;
    case BootloaderAnswerCode::Region:
        if (step != ProtocolStep::SelectSent)
            return 1;
        break;
    case BootloaderAnswerCode::Value:
    // Taken at any step, because data packets, descriptors and checks are all answered this way.
    // Neither code tells which command it belongs to, which is why DropLateAnswer is needed after
    // a timeout.
    case BootloaderAnswerCode::Negative:
        break;
    // An unknown code leaves the gate red, so the worker goes on waiting for a proper answer.
    default:
        return 1;
    }
    // This is what lets a waiting worker go on; nothing else in this class turns the gate green.
    mGate.SetData(ConstRCPtr<LRefCountedObject>(answer));
    return 1;
}

} // namespace KW
