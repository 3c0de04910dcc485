/*
 * Plays the device: raw bytes from the MIDI port are queued by OnReceive and handled in Run's
 * loop, which cuts them into messages, lets the fault plan decide what goes wrong, and sends,
 * delays, holds or drops the answer. Bootloader frames go to a session that exists only while the
 * bootloader mode is on. A restart is not waited for but recorded with a due time, like a late
 * answer, and the loop sleeps until the earliest of them. The incoming queue is shared under a
 * lock, with a wake-up descriptor that ends the sleep.
 */
#include "tools/torvex-sim/TorvexSimulator.h"

#include "Panel/Engine/BootloaderMessages.h"
#include "Panel/Engine/SevenBitPacking.h"
#include "Platform/System/AtomicFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <poll.h>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>

namespace TorvexSim {

namespace {

using KW::BootloaderAnswerCode;
using KW::BootloaderCommand;

// XOR with a mask that is not zero always gives a different word, so a masked prefix word or key
// cannot equal the device's own; 0x00010203 becomes 0x5A5B5859.
constexpr uint32_t kForeignMask = 0x5A5A5A5A;
constexpr uint8_t kTimingClock = 0xF8;
constexpr uint8_t kActiveSensing = 0xFE;
constexpr auto kSplitPause = std::chrono::milliseconds(2);
constexpr auto kPublishRetry = std::chrono::milliseconds(200);

const char* ModeName(SimMode mode)
{
    return mode == SimMode::Normal ? "normal firmware" : "bootloader";
}

std::string CommandName(uint8_t command)
{
    switch (static_cast<BootloaderCommand>(command)) {
    case BootloaderCommand::Hello: return "hello";
    case BootloaderCommand::Done: return "done";
    case BootloaderCommand::Start: return "start";
    case BootloaderCommand::RegionCount: return "region count";
    case BootloaderCommand::SelectRegion: return "select region";
    case BootloaderCommand::RegionDescriptor: return "region descriptor";
    case BootloaderCommand::DataWithAcknowledgement: return "data with acknowledgement";
    case BootloaderCommand::Data: return "data";
    case BootloaderCommand::VerifyRegion: return "verify";
    }
    char text[32];
    std::snprintf(text, sizeof text, "command 0x%02X", command);
    return text;
}

std::string AnswerName(const KW::BootloaderAnswerFields& answer)
{
    char text[96];
    switch (static_cast<BootloaderAnswerCode>(answer.code)) {
    case BootloaderAnswerCode::Hello: return "hello answer";
    case BootloaderAnswerCode::Value: std::snprintf(text, sizeof text, "value answer 0x%08X", answer.value); break;
    case BootloaderAnswerCode::Negative: std::snprintf(text, sizeof text, "negative answer 0x%08X", answer.value); break;
    case BootloaderAnswerCode::Region:
        std::snprintf(text, sizeof text, "region answer key 0x%08X region %u", answer.key, answer.value);
        break;
    case BootloaderAnswerCode::Start: std::snprintf(text, sizeof text, "start answer, region count %u", answer.value); break;
    default: std::snprintf(text, sizeof text, "answer 0x%02X", answer.code); break;
    }
    return text;
}

} // namespace

// Prepares the port under the name and id of the starting mode but publishes nothing; Run does
// that. EnterMode is called even though mMode is set already, because starting in the bootloader
// needs a session.
TorvexSimulator::TorvexSimulator(const SimOptions& options, SimLog& log)
    : mOptions(options)
    , mLog(log)
    , mMode(options.mode)
    , mVersion(options.version)
    , mPort(options.PortNameIn(options.mode), [this](std::span<const uint8_t> bytes) { OnReceive(bytes); },
            options.folder.empty() ? Platform::VirtualMidiFolder() : Platform::VirtualMidiFolder(options.folder),
            options.Connection(), options.PortIdIn(options.mode))
{
    for (const SimFault& fault : options.faults)
        mFaults.Add(fault);
    EnterMode(mMode);
}

TorvexSimulator::~TorvexSimulator()
{
    mPort.Unpublish();
}

// Queues a copy, as the bytes belong to the caller and are read only later in Run's loop. The lock
// is given back before the signal, so the woken loop does not have to wait for it.
void TorvexSimulator::OnReceive(std::span<const uint8_t> bytes)
{
    {
        std::lock_guard lock(mIncomingMutex);
        mIncoming.emplace_back(bytes.begin(), bytes.end());
    }
    mWakeup.Signal();
}

std::vector<std::vector<uint8_t>> TorvexSimulator::TakeIncoming()
{
    // Cleared before the queue is emptied: a chunk that comes in between is either taken now or
    // has signalled anew. Cleared afterwards, its signal could be lost and the chunk would wait
    // for some other wake-up.
    mWakeup.Clear();
    std::lock_guard lock(mIncomingMutex);
    return std::exchange(mIncoming, {});
}

// Runs until a signal other than SIGUSR1 or SIGUSR2 can be read from signalFd, a signalfd. The
// caller must have blocked these signals, else they take their usual action and do not arrive
// here. Returns 1 when the ports cannot be published at the start or on SIGUSR2.
int TorvexSimulator::Run(int signalFd)
{
    if (!mWakeup.IsValid()) {
        std::fputs("torvex-sim: cannot make the wake-up descriptor\n", stderr);
        return 1;
    }
    int exitCode = 0;
    bool pluggedIn = !mOptions.unplugged;
    if (pluggedIn && !PublishPorts(""))
        return 1;
    if (!pluggedIn)
        mLog.Line("unplugged: the ports are published when SIGUSR2 comes");
    if (!mOptions.readyFile.empty()) {
        if (const int result = Platform::AtomicFileWriter::WriteFile(mOptions.readyFile, "ready\n"); result != 0)
            std::fprintf(stderr, "torvex-sim: cannot write %s: %s\n", mOptions.readyFile.c_str(), std::strerror(-result));
    }
    std::fputs("ready\n", stdout);
    // Standard output is buffered when it goes to a pipe, so without the flush a waiting script
    // would not see the line while the device runs.
    std::fflush(stdout);

    for (;;) {
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {mWakeup.Fd(), POLLIN, 0}};
        // The timeout is the time to the next late answer or restart, or -1 to sleep until a
        // descriptor is ready. An interrupted poll is not an error; the loop just goes round
        // again.
        if (::poll(fds, 2, MillisecondsToNextWork()) < 0 && errno != EINTR) {
            std::fprintf(stderr, "torvex-sim: poll: %s\n", std::strerror(errno));
            break;
        }
        if (fds[0].revents != 0) {
            signalfd_siginfo signal {};
            const ssize_t got = ::read(signalFd, &signal, sizeof signal);
            if (got == static_cast<ssize_t>(sizeof signal) && signal.ssi_signo == SIGUSR1) {
                ReleaseHolds();
            } else if (got == static_cast<ssize_t>(sizeof signal) && signal.ssi_signo == SIGUSR2) {
                if (pluggedIn) {
                    mLog.Line("SIGUSR2 ignored: plugged in already");
                } else if (!PublishPorts("plugged in: ")) {
                    exitCode = 1;
                    break;
                }
                pluggedIn = true;
            } else if (got >= 0 || (errno != EAGAIN && errno != EINTR)) {
                break;
            }
        }
        if (fds[1].revents != 0) {
            for (const auto& chunk : TakeIncoming()) {
                // A message may have taken the ports down, by a restart or for good. The queue was
                // emptied before this loop, so Restart cannot discard the chunks left in it; they
                // were meant for the old ports and are skipped here.
                if (mGone || mRestartTarget)
                    break;
                std::vector<std::vector<uint8_t>> messages;
                mAssembler.Feed(chunk, messages);
                if (const size_t dropped = mAssembler.TakeDroppedCount(); dropped != 0)
                    mLog.Line("dropped " + std::to_string(dropped) + " bytes outside complete system-exclusive messages");
                for (const auto& message : messages) {
                    if (mGone || mRestartTarget)
                        break;
                    HandleMessage(message);
                }
            }
        }
        RunDueWork();
    }

    mPort.Unpublish();
    if (!mOptions.readyFile.empty())
        ::unlink(mOptions.readyFile.c_str());
    mLog.Line("stopped; ports removed");
    return exitCode;
}

bool TorvexSimulator::PublishPorts(const std::string& why)
{
    const Platform::MidiResult published = mPort.Publish();
    if (published != Platform::MidiResult::Ok) {
        const std::string refusal = mPort.PublishRefusal();
        std::fprintf(stderr, "torvex-sim: cannot publish the ports \"%s\"%s in %s: %s\n", mPort.PortName().c_str(),
                     IdText().c_str(), mPort.Folder().Root().c_str(),
                     refusal.empty() ? Platform::MidiResultName(published) : refusal.c_str());
        return false;
    }
    mLog.Line(why + "ports \"" + mPort.PortName() + "\"" + IdText() + " published in " + mPort.Folder().Root() + " ("
              + ModeName(mMode) + ", version " + (mMode == SimMode::Normal ? mVersion.Text() : std::string("0.0.0.0"))
              + ", connection \"" + mOptions.Connection() + "\")");
    return true;
}

int TorvexSimulator::MillisecondsToNextWork() const
{
    std::optional<Clock::time_point> next;
    // A held restart sets no timeout, since it waits for SIGUSR1, which wakes poll through the
    // signal descriptor.
    if (mRestartTarget && !mRestartHeld)
        next = mRestartDue;
    for (const HeldAnswer& held : mHeld)
        next = next ? std::min(*next, held.due) : held.due;
    if (!next)
        return -1;
    // Rounded up, because 0.4 ms rounded down would be a timeout of 0 and the loop would spin
    // until the time has come.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
    // Work that is overdue gives 0. The cap of one minute keeps the value within an int; a longer
    // wait is simply computed again after it.
    return static_cast<int>(std::clamp<long long>(wait, 0, 60000));
}

void TorvexSimulator::RunDueWork()
{
    const auto now = Clock::now();
    // Answers are appended with differing delays, so the list is sorted here; the stable sort
    // keeps those due at the same time in the order they were made.
    std::stable_sort(mHeld.begin(), mHeld.end(), [](const HeldAnswer& a, const HeldAnswer& b) { return a.due < b.due; });
    while (!mHeld.empty() && mHeld.front().due <= now) {
        // Taken out of the list before it is sent, because Transmit can end in Vanish, which
        // clears mHeld.
        HeldAnswer held = std::move(mHeld.front());
        mHeld.erase(mHeld.begin());
        if (held.generation == mGeneration && !mGone)
            Transmit(held.bytes, held.effects, held.what + " (late)");
    }
    if (mRestartTarget && !mRestartHeld && mRestartDue <= now)
        FinishRestart();
}

// Logs a received message with its faults and carries out those that stop it, vanish before
// ignore. True means that the caller must do nothing more with it; the remaining effects are left
// to the code that builds and sends the answer.
bool TorvexSimulator::TakenByFault(std::string_view what, const std::vector<uint8_t>& message,
                                   const SimFaultEffects& effects)
{
    const std::string faults = effects.Describe();
    mLog.Message("rx", faults.empty() ? std::string(what) : std::string(what) + " [fault: " + faults + "]", message);
    // A sender waits for one answer at a time: one that is still held when
    // the sender sends again belongs to an exchange it has given up.
    DropHeldUntilReleased("another message came first");
    if (effects.vanish) {
        Vanish();
        return true;
    }
    if (effects.ignore) {
        mLog.Line("ignored (fault)");
        return true;
    }
    return false;
}

void TorvexSimulator::HandleMessage(const std::vector<uint8_t>& message)
{
    // Five bytes of head, the last of them the message type, and the closing F7. The length is
    // tested before message[4] is read and before HandleBootloaderFrame cuts both ends off.
    constexpr size_t kBareLength = 6;
    if (!KW::IsDeviceSysEx(message) || message.size() < kBareLength) {
        mLog.Message("rx", "ignored: not this device's system exclusive", message);
        return;
    }
    switch (static_cast<KW::DeviceMessageType>(message[4])) {
    case KW::DeviceMessageType::VersionRequest: {
        if (message.size() != kBareLength) {
            mLog.Message("rx", "ignored: version request with a body", message);
            return;
        }
        // Counted only now, so a request with a body does not advance the counter that a fault
        // such as no-answer@version:2 is matched against.
        const SimFaultEffects effects = mFaults.Next({SimMessageKind::VersionRequest});
        if (TakenByFault("version request", message, effects))
            return;
        const auto [prefixA, prefixB] = AnswerWords(effects);
        if (effects.foreignPrefix) {
            // A sender that took the foreign words from this answer will address its frames with
            // them. They are kept for sessions made by later restarts and given to the running
            // one.
            mAdvertisedWords.emplace(prefixA, prefixB);
            if (mSession)
                mSession->AcceptPrefixWords(prefixA, prefixB);
        }
        const KW::FirmwareVersionFields version = mMode == SimMode::Normal ? mVersion : KW::FirmwareVersionFields {};
        std::vector<uint8_t> answer;
        KW::BuildVersionAnswerSysEx(answer, prefixA, prefixB, version);
        Answer(std::move(answer), effects, "version answer " + version.Text());
        return;
    }
    case KW::DeviceMessageType::EnterUpdateMode: {
        if (message.size() != kBareLength) {
            mLog.Message("rx", "ignored: enter update mode with a body", message);
            return;
        }
        const SimFaultEffects effects = mFaults.Next({SimMessageKind::EnterUpdateMode});
        if (TakenByFault("enter update mode", message, effects))
            return;
        if (mMode == SimMode::Bootloader) {
            mLog.Line("ignored: the bootloader is running already");
            return;
        }
        Restart(SimMode::Bootloader, effects);
        return;
    }
    case KW::DeviceMessageType::BootloaderFrame:
        HandleBootloaderFrame(message);
        return;
    default:
        mLog.Message("rx", "ignored: unknown message type", message);
        return;
    }
}

void TorvexSimulator::HandleBootloaderFrame(const std::vector<uint8_t>& message)
{
    constexpr size_t kHeadLength = 5;
    const std::span<const uint8_t> packed = std::span<const uint8_t>(message).subspan(kHeadLength, message.size() - kHeadLength - 1);
    KW::BootloaderCommandFrame frame;
    // A frame that cannot be decoded has no known command, so it counts as a command in general
    // but not as hello, data or the like.
    if (!KW::IsWellFormedSevenBitData(packed) || KW::Failed(KW::DecodeBootloaderCommand(message, frame))) {
        const SimFaultEffects effects = mFaults.Next({SimMessageKind::Command});
        if (!TakenByFault("bootloader frame", message, effects))
            mLog.Line("refused: the frame is not well packed or too short");
        return;
    }

    SimFaultEffects effects;
    switch (static_cast<BootloaderCommand>(frame.command)) {
    case BootloaderCommand::Hello: effects = mFaults.Next({SimMessageKind::Command, SimMessageKind::Hello}); break;
    case BootloaderCommand::Done: effects = mFaults.Next({SimMessageKind::Command, SimMessageKind::Done}); break;
    case BootloaderCommand::Start: effects = mFaults.Next({SimMessageKind::Command, SimMessageKind::Start}); break;
    case BootloaderCommand::RegionCount:
        effects = mFaults.Next({SimMessageKind::Command, SimMessageKind::RegionCount});
        break;
    case BootloaderCommand::SelectRegion:
        effects = mFaults.Next({SimMessageKind::Command, SimMessageKind::SelectRegion});
        break;
    case BootloaderCommand::RegionDescriptor:
        effects = mFaults.Next({SimMessageKind::Command, SimMessageKind::RegionDescriptor});
        break;
    case BootloaderCommand::DataWithAcknowledgement:
        // Counted under both data kinds: after two plain packets, a first acknowledged one is
        // number 3 for data and number 1 for ack.
        effects = mFaults.Next({SimMessageKind::Command, SimMessageKind::Data, SimMessageKind::AcknowledgedData});
        break;
    case BootloaderCommand::Data: effects = mFaults.Next({SimMessageKind::Command, SimMessageKind::Data}); break;
    case BootloaderCommand::VerifyRegion: effects = mFaults.Next({SimMessageKind::Command, SimMessageKind::Verify}); break;
    default: effects = mFaults.Next({SimMessageKind::Command}); break;
    }
    // Frames are counted and faults applied before the mode is looked at, so a frame sent to the
    // normal firmware advances the counters too.
    if (TakenByFault(CommandName(frame.command), message, effects))
        return;
    if (mMode != SimMode::Bootloader || !mSession) {
        mLog.Line("ignored: the normal firmware takes no bootloader frames");
        return;
    }

    BootloaderSession::Outcome outcome = mSession->Handle(frame);
    mLog.Line(outcome.note);
    if (outcome.answer) {
        // The session has already acted on the frame; the faults below alter a copy of its answer,
        // so they change what is reported and not what was done.
        KW::BootloaderAnswerFields answer = *outcome.answer;
        const auto command = static_cast<BootloaderCommand>(frame.command);
        const bool isValue = answer.code == static_cast<uint32_t>(BootloaderAnswerCode::Value);
        const bool isRegion = answer.code == static_cast<uint32_t>(BootloaderAnswerCode::Region);
        // Inverting all bits always gives another value than the true one. The command is tested
        // as well because the verify answer uses the same answer code.
        if (effects.wrongCrc && isValue && command == BootloaderCommand::DataWithAcknowledgement)
            answer.value = ~answer.value;
        if (effects.wrongVerify && isValue && command == BootloaderCommand::VerifyRegion)
            answer.value = ~answer.value;
        if (effects.wrongRegionIndex && isRegion)
            answer.value += 1;
        if (effects.wrongKey && isRegion)
            answer.key ^= kForeignMask;
        if (effects.negative) {
            answer.code = static_cast<uint32_t>(BootloaderAnswerCode::Negative);
            answer.valueWidth = KW::BootloaderAnswerFields::ValueWidth::UInt32;
        }
        const auto [prefixA, prefixB] = AnswerWords(effects);
        std::vector<uint8_t> bytes;
        KW::BuildBootloaderAnswerSysEx(bytes, prefixA, prefixB, answer);
        Answer(std::move(bytes), effects, AnswerName(answer));
    }
    // Comes after the answer, because Restart takes the ports down and drops answers that are
    // still held or late.
    if (outcome.done) {
        if (!mOptions.flashOut.empty() && mSession->Started()) {
            const int result = mSession->WriteFlashOut(mOptions.flashOut);
            if (result == 0)
                mLog.Line("flash written to " + mOptions.flashOut + " (" + std::to_string(mFlash.ByteCount()) + " bytes)");
            else
                mLog.Line("cannot write " + mOptions.flashOut + ": " + std::strerror(-result));
        }
        // A new firmware that does not start leaves the device in its
        // bootloader, with the old version still on record.
        if (effects.backToBootloader) {
            Restart(SimMode::Bootloader, effects);
            return;
        }
        mVersion = mOptions.newVersion;
        Restart(SimMode::Normal, effects);
    }
}

std::pair<uint32_t, uint32_t> TorvexSimulator::AnswerWords(const SimFaultEffects& effects) const
{
    if (effects.foreignPrefix)
        return {mOptions.prefixA ^ kForeignMask, mOptions.prefixB ^ kForeignMask};
    return {mOptions.prefixA, mOptions.prefixB};
}

void TorvexSimulator::Answer(std::vector<uint8_t> bytes, const SimFaultEffects& effects, std::string what)
{
    // Hold goes before late. When both are set, ReleaseHolds calls this again without hold, and
    // the delay starts only then.
    if (effects.hold && !mHoldsReleased) {
        HoldUntilReleased(std::move(bytes), effects, std::move(what));
        return;
    }
    if (effects.lateMs == 0) {
        Transmit(bytes, effects, what);
        return;
    }
    mLog.Line(what + " held back for " + std::to_string(effects.lateMs) + " ms");
    mHeld.push_back({Clock::now() + std::chrono::milliseconds(effects.lateMs), std::move(bytes), effects, std::move(what),
                     mGeneration});
}

void TorvexSimulator::Transmit(const std::vector<uint8_t>& bytes, const SimFaultEffects& effects, const std::string& what)
{
    // A device gone right after it answered: its ports are gone before the
    // sender reads the answer, so that whatever it does next finds them
    // gone however quickly it acts.
    if (effects.vanishAfter)
        mPort.Unlist();
    // Keeps the first failure for the log line; pieces after it are sent all the same.
    Platform::MidiResult result = Platform::MidiResult::Ok;
    auto send = [&](std::span<const uint8_t> piece) {
        const Platform::MidiResult sent = mPort.Send(piece);
        if (result == Platform::MidiResult::Ok)
            result = sent;
    };
    if (effects.realtime) {
        const uint8_t clock = kTimingClock;
        send({&clock, 1});
    }
    if (effects.splitBytes != 0) {
        for (size_t offset = 0; offset < bytes.size(); offset += effects.splitBytes) {
            // Gives the receiver time to read the pieces one by one. The pause blocks the main
            // loop: 100 pieces take at least 198 ms in which nothing else is handled.
            if (offset != 0)
                std::this_thread::sleep_for(kSplitPause);
            send(std::span<const uint8_t>(bytes).subspan(offset, std::min<size_t>(effects.splitBytes, bytes.size() - offset)));
        }
    } else {
        send(bytes);
    }
    if (effects.realtime) {
        const uint8_t sensing = kActiveSensing;
        send({&sensing, 1});
    }
    std::string text = what;
    if (effects.splitBytes != 0)
        text += " in writes of " + std::to_string(effects.splitBytes) + " bytes";
    if (effects.realtime)
        text += " between realtime bytes";
    if (effects.foreignPrefix)
        text += " with foreign prefix words";
    if (result != Platform::MidiResult::Ok)
        text += std::string(" (send: ") + Platform::MidiResultName(result) + ")";
    mLog.Message("tx", text, bytes);
    if (effects.vanishAfter)
        Vanish();
}

// Keeps mSession and mMode in step: there is a session exactly while the mode is Bootloader. Each
// start of the bootloader gets a new one, told again of any foreign prefix words the device has
// advertised; mFlash is not cleared here.
void TorvexSimulator::EnterMode(SimMode mode)
{
    mMode = mode;
    if (mode == SimMode::Bootloader) {
        mSession = std::make_unique<BootloaderSession>(mOptions.prefixA, mOptions.prefixB, mOptions.regionCount, mFlash);
        if (mAdvertisedWords)
            mSession->AcceptPrefixWords(mAdvertisedWords->first, mAdvertisedWords->second);
    } else {
        mSession.reset();
    }
}

// Takes the ports down and notes when and into what the device comes back; RunDueWork calls
// FinishRestart once that time has passed and no hold is in force. Until then mMode still names
// the old mode.
void TorvexSimulator::Restart(SimMode target, const SimFaultEffects& effects)
{
    mRestartHeld = effects.hold && !mHoldsReleased;
    mLog.Line(std::string("restarting into the ") + ModeName(target) + ": ports removed for "
              + std::to_string(mOptions.rebootMs) + " ms" + (mRestartHeld ? ", and the restart held until released" : ""));
    mPort.Unpublish();
    ++mGeneration;
    mHeld.clear();
    DropHeldUntilReleased("the device restarts");
    TakeIncoming();
    mAssembler.Reset();
    // Reset counts a half-received message as dropped; the count is taken and discarded so that
    // the next chunk's log line does not include it.
    mAssembler.TakeDroppedCount();
    mRestartTarget = target;
    mRestartDue = Clock::now() + std::chrono::milliseconds(mOptions.rebootMs);
}

void TorvexSimulator::FinishRestart()
{
    // The mode comes first, as the port name and id below depend on mMode. After a failed publish
    // this runs again and makes another session in place of the unused one.
    EnterMode(*mRestartTarget);
    // Back under the name of the mode it runs now, on the same connection.
    mPort.SetPortName(mOptions.PortNameIn(mMode), mOptions.PortIdIn(mMode));
    const Platform::MidiResult result = mPort.Publish();
    if (result != Platform::MidiResult::Ok) {
        mLog.Line(std::string("cannot publish the ports again (") + Platform::MidiResultName(result) + "); retrying");
        // mRestartTarget stays set, so RunDueWork comes back here about every 200 ms until
        // publishing succeeds.
        mRestartDue = Clock::now() + kPublishRetry;
        return;
    }
    mRestartTarget.reset();
    mLog.Line(std::string("ports published again: ") + ModeName(mMode) + ", version "
              + (mMode == SimMode::Normal ? mVersion.Text() : std::string("0.0.0.0"))
              + (mOptions.bootloaderPortName.empty() ? std::string() : ", as \"" + mPort.PortName() + "\"")
              + IdText());
}

std::string TorvexSimulator::IdText() const
{
    const std::string id = mPort.PortId();
    return id == mPort.PortName() ? std::string() : " (id \"" + id + "\")";
}

// Removes the ports for good: with the restart target cleared and mGone set, neither due work nor
// SIGUSR2 brings them back, while Run goes on until it is told to stop.
void TorvexSimulator::Vanish()
{
    mLog.Line("the ports vanish and do not come back");
    mPort.Unpublish();
    ++mGeneration;
    mHeld.clear();
    DropHeldUntilReleased("the ports vanish");
    mRestartTarget.reset();
    mGone = true;
}

void TorvexSimulator::HoldUntilReleased(std::vector<uint8_t> bytes, const SimFaultEffects& effects, std::string what)
{
    mLog.Line(what + " held until released");
    // One slot is enough, because TakenByFault drops the answer held before when the next message
    // comes. The due time is not used here; the wait ends with ReleaseHolds.
    mHeldUntilReleased = HeldAnswer {Clock::now(), std::move(bytes), effects, std::move(what), mGeneration};
}

void TorvexSimulator::DropHeldUntilReleased(std::string_view why)
{
    if (!mHeldUntilReleased)
        return;
    mLog.Line(mHeldUntilReleased->what + " dropped unsent: " + std::string(why));
    mHeldUntilReleased.reset();
}

void TorvexSimulator::ReleaseHolds()
{
    // Stays set, so from the first SIGUSR1 on the hold fault has no effect on later answers and
    // restarts.
    mHoldsReleased = true;
    // A held restart ends when it is due, at once when that has passed.
    mRestartHeld = false;
    mLog.Line("hold released");
    if (!mHeldUntilReleased)
        return;
    // The slot is emptied before the answer is sent: with vanish-after, Vanish would otherwise log
    // the answer as dropped unsent.
    HeldAnswer held = std::move(*mHeldUntilReleased);
    mHeldUntilReleased.reset();
    if (held.generation != mGeneration || mGone)
        return;
    // Answered as it would have been, late answers included.
    SimFaultEffects effects = held.effects;
    effects.hold = false;
    Answer(std::move(held.bytes), effects, std::move(held.what));
}

} // namespace TorvexSim
