#pragma once

#include "KWFramework/Midi/LMidiCommInterface.h"
#include "KWFramework/Notification/LNotificationClient.h"
#include "KWFramework/Notification/LNotificationHandler.h"
#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/System/Mutex.h"
#include "KWFramework/System/TrafficLightWithData.h"
#include "KWFramework/Utilities/Storage/Array.h"
#include "KWFramework/Utilities/Storage/StringT.h"
#include "Panel/Engine/BootloaderMessages.h"
#include "Panel/Engine/PacingClock.h"
#include "Panel/Engine/VantorFileRegionHeader.h"
#include "Panel/Engine/VantorImageIndex.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace KW {

class LMidiCaptureNotificationData;
class LProtoBootloaderMidiMessagePayloadData;

// Writes a firmware image into the device's bootloader, region by region:
// start, region count, then for every region select, descriptor, its
// sections as data packets (every 8th one acknowledged with the CRC-32 of
// its data, the others paced by a pause) and a verification of the whole
// region. Only a region that was written and verified counts; the done
// command goes out once, after the last region, and never after a failure
// or an abort.
//
// One object per update. The update engine's worker creates it after the
// hello exchange, calls PerformUpdate once and releases it. PerformUpdate
// and the commands run on that worker; OnMidiDataCaptured runs on the MIDI
// pool's worker. The two meet at one gate that carries the last answer.
class LVantorMidiFirmwareUpdateTorvex : public LNotificationClient {
public:
    static constexpr uint32_t kUnknownPrefixA = 0xFFFFFFFFu;
    static constexpr uint32_t kAnswerTimeoutMs = 5000;
    static constexpr uint32_t kVerifyRetryPauseMs = 500;
    static constexpr uint32_t kPassPauseMs = 5;
    static constexpr uint32_t kPacketPauseMs = 5;
    // The timer slack of the thread that runs PerformUpdate, for its length.
    static constexpr unsigned long kTimerSlackNs = 1;
    // Every 8th data packet of a section waits for its acknowledgement.
    static constexpr uint32_t kPacketsPerAcknowledgement = 8;
    // The update fails at the start of the pass after the sixth failed exchange.
    static constexpr int32_t kMaxFailedExchanges = 5;

    // Which answers the handler keeps; set by the worker before each command.
    enum class ProtocolStep : int32_t {
        None = 0,
        WaitingForHello = 1,
        StartSent = 2,
        SelectSent = 3,
        DescriptorSent = 4,
        VerifySent = 6,
    };

    // Makes the object for the device's prefix words and binds its handler.
    static KWRESULT Create(RCPtr<LVantorMidiFirmwareUpdateTorvex>& result, uint32_t prefixA, uint32_t prefixB);

    // When one command's send began and returned, by the pacing clock.
    struct SendTime {
        uint8_t command = 0;
        PacingClock::TimePoint began;
        PacingClock::TimePoint returned;
    };

    // The clock behind every pause; the steady clock unless set. The owner
    // keeps it alive for the length of PerformUpdate.
    void SetPacingClock(PacingClock* clock) { mClock = clock != nullptr ? clock : &PacingClock::Steady(); }
    // Appends the send times of every command to the list, which the owner
    // keeps alive (and reserves, so that recording allocates nothing) for
    // the length of PerformUpdate.
    void RecordSendTimes(std::vector<SendTime>* times) { mSendTimes = times; }

    // The flag that asks the update to stop. It is read between data packets
    // and at the start of every region pass; the owner keeps it alive for
    // the length of PerformUpdate and may set it from any thread.
    void SetAbortFlag(const std::atomic<bool>* abortFlag) { mAbortFlag = abortFlag; }

    void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification) override;
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override;
    KWRESULT ReleaseInternalReferences() override;

    // 0 when every region was written and verified and the done command
    // sent (a done command that cannot be sent fails the update); E_ABORT when the abort flag stopped it (no done command);
    // E_OUTOFMEMORY without a MIDI communication object; E_FAIL for an
    // invalid image, an image without a region for the device, or a failed
    // exchange that cannot be repeated. The image must stay alive and
    // unchanged until it returns. The ports are opened by the names as the
    // ambiguity says: Exact opens only the devices of those own names, and
    // with them gone nothing is sent. With a unit, only that unit's first
    // ports whose names hold the names open.
    virtual KWRESULT PerformUpdate(std::span<const uint8_t> image, const WideString& captureName,
                                   const WideString& renderName,
                                   LMidiCommInterface::Ambiguity ambiguity = LMidiCommInterface::Ambiguity::TakeFirst,
                                   const WideString& unit = WideString());
    // Why PerformUpdate failed, in words that follow "the update failed: "
    // ("the device did not answer the start of the update"); empty after a
    // success or an abort. The worker's, after PerformUpdate has returned.
    const std::string& GetFailure() const { return mFailure; }

    virtual void InitializeNotificationHandler();
    // The plain frame is the prefix words A and B and the command bytes.
    virtual KWRESULT BuildBootloaderSysEx(std::span<const uint8_t> commandBytes, std::vector<uint8_t>& message) const;
    // Resets the gate, sends the select command for the region index.
    virtual KWRESULT SelectRegion(uint32_t regionIndex);
    // Sends the low 8 bits of the count; waits for nothing.
    virtual KWRESULT SetRegionCount(uint32_t count);
    // Resets the gate, sends the descriptor of the region found for (key,
    // region index); E_FAIL, with nothing sent, when there is none.
    virtual KWRESULT SendRegionInfo(uint32_t key, uint32_t regionIndex);
    // Sends one section of the region at the given position in the image.
    // E_ABORT when the abort flag is set between two packets.
    virtual KWRESULT SendSection(uint32_t regionPosition, uint32_t sectionIndex);
    virtual void ParseImage(std::span<const uint8_t> image);

    bool ValidateImage(std::span<const uint8_t> image);
    KWRESULT FindRegion(uint32_t prefixA, uint32_t regionIndex, VantorFileRegionHeader& header) const;

    // On the MIDI pool's worker: decodes a bootloader answer and stores it
    // when the protocol step expects it. Only answers that arrive on the
    // capture port opened for the device and carry the device's prefix words
    // count (only prefix word B while A is not known yet); others are
    // ignored and written to the debug log.
    NHRESULT OnMidiDataCaptured(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

    uint32_t GetPrefixA() const { return mPrefixA.load(); }
    uint32_t GetPrefixB() const { return mPrefixB; }
    ProtocolStep GetProtocolStep() const { return static_cast<ProtocolStep>(mProtocolStep.load()); }
    // The highest fraction posted so far; 1 once the whole image is verified.
    double GetPostedProgress() const { return mPostedProgress; }

    ~LVantorMidiFirmwareUpdateTorvex() override;

protected:
    LVantorMidiFirmwareUpdateTorvex(uint32_t prefixA, uint32_t prefixB);

    // Hands one whole message to the render port; the send's result.
    virtual KWRESULT SendMessage(const IArray<std::int8_t>& message);

private:
    enum class WaitOutcome { Answered, TimedOut };
    enum class PassOutcome { Verified, Repeat };

    KWRESULT RunRegionPasses();
    // One pass over region i: E_FAIL, E_ABORT, or 0 with the outcome.
    KWRESULT RunRegionPass(uint32_t regionIndex, PassOutcome& outcome);
    PassOutcome Verify(uint32_t regionIndex, uint32_t regionPosition);

    // Sets the step, drops any stored answer and turns the gate red, all
    // under the lock, so that an answer to an earlier command is never taken
    // for the answer to the next one.
    void ResetGate(ProtocolStep step);
    WaitOutcome WaitForAnswer(uint32_t milliseconds);
    void DropLateAnswer();
    ConstRCPtr<LProtoBootloaderMidiMessagePayloadData> TakeAnswer();
    KWRESULT SendCommand(std::span<const uint8_t> commandBytes);
    // Writes a data packet into the kept send buffer; nothing is allocated
    // once it has held a full packet.
    KWRESULT BuildDataPacket(BootloaderCommand kind, uint32_t address, std::span<const uint8_t> data);
    // Sends the kept buffer, after the pause that the last unacknowledged
    // packet asks for.
    KWRESULT SendWire(uint8_t command);
    bool IsAbortRequested() const { return mAbortFlag != nullptr && mAbortFlag->load(); }
    void Pause(uint32_t milliseconds);
    bool IsTheDevicesAnswer(const LMidiCaptureNotificationData& captured, std::span<const uint8_t> message) const;

    std::optional<uint32_t> FindRegionPosition(uint32_t prefixA, uint32_t regionIndex) const;
    bool HasRegionForPrefix(uint32_t prefixA) const;
    // The failure's words; E_FAIL.
    KWRESULT Fail(std::string why);
    // "region 2 of 3", for the region index.
    std::string RegionName(uint32_t regionIndex) const;
    void PostProgress(uint32_t regionPosition, uint32_t sectionIndex, uint32_t offset);
    void PostFraction(double fraction);

    RCPtr<LNotificationHandler<LVantorMidiFirmwareUpdateTorvex>> mNotificationHandlerRCPtr;
    RCPtr<LMidiCommInterface> mMidiComm;
    ConstRCPtr<LRefCountedObject> mCapturePort;
    ConstRCPtr<LRefCountedObject> mRenderPort;
    TrafficLightWithData mGate;
    // A is written by the worker (from the first region answer) and read by
    // the handler when it checks nothing; B never changes.
    std::atomic<uint32_t> mPrefixA;
    const uint32_t mPrefixB;
    std::atomic<int32_t> mProtocolStep{static_cast<int32_t>(ProtocolStep::None)};
    VantorImageIndex mImage;
    Mutex mLock;
    const std::atomic<bool>* mAbortFlag = nullptr;
    double mPostedProgress = 0.0;
    PacingClock* mClock = &PacingClock::Steady();
    // No send starts before this: the pause after an unacknowledged packet
    // runs from the return of its send.
    std::optional<PacingClock::TimePoint> mQuietUntil;
    std::vector<SendTime>* mSendTimes = nullptr;
    // The message being sent or the next one, kept for the whole update.
    Array<std::int8_t> mWire;
    // An awaited answer timed out and may still arrive.
    bool mAnswerMayStillCome = false;
    std::string mFailure;
    // What went wrong in the last exchange that made a region pass repeat.
    std::string mLastFailedExchange;
};

} // namespace KW
