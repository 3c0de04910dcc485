/*
 * Plays the device's side of the update protocol: each command frame goes into Handle, which
 * returns an optional answer, a log note and a done flag. A region is written in the order start,
 * select, descriptor, data, verify, and a step that comes too early is refused. Data bytes go to
 * the simulated flash by address and also to the current region's buffer by arrival; verify takes
 * its CRC-32 from that buffer. WriteFlashOut stores the flash contents and the list of verified
 * regions.
 */
#include "tools/torvex-sim/BootloaderSession.h"

#include "Panel/Engine/BootloaderMessages.h"
#include "Panel/Engine/Crc32.h"
#include "Platform/System/AtomicFileWriter.h"

#include <cstdio>

namespace TorvexSim {

namespace {

using KW::BootloaderAnswerCode;
using KW::BootloaderAnswerFields;
using KW::BootloaderCommand;

constexpr uint32_t kUnknownPrefixA = 0xFFFFFFFF;
constexpr size_t kDescriptorLength = 24;
constexpr size_t kDataHeadLength = 5;

std::string HexWord(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// The width of the value depends on the code: one byte for Start, none for Hello, four bytes for
// the rest.
BootloaderAnswerFields Answer(BootloaderAnswerCode code, uint32_t value = 0, uint32_t key = 0)
{
    BootloaderAnswerFields answer;
    answer.code = static_cast<uint32_t>(code);
    answer.value = value;
    answer.key = key;
    answer.valueWidth = code == BootloaderAnswerCode::Start ? BootloaderAnswerFields::ValueWidth::UInt8
        : code == BootloaderAnswerCode::Hello               ? BootloaderAnswerFields::ValueWidth::None
                                                            : BootloaderAnswerFields::ValueWidth::UInt32;
    return answer;
}

} // namespace

BootloaderSession::BootloaderSession(uint32_t prefixA, uint32_t prefixB, uint32_t regionCount, SimFlash& flash)
    : mPrefixA(prefixA), mPrefixB(prefixB), mRegionCount(regionCount), mFlash(flash)
{
}

// Holds one extra pair; a second call replaces the first. The pair stays in force across a start
// command.
void BootloaderSession::AcceptPrefixWords(uint32_t prefixA, uint32_t prefixB)
{
    mAcceptedWords.emplace(prefixA, prefixB);
}

bool BootloaderSession::IsAddressedToDevice(const KW::BootloaderCommandFrame& frame) const
{
    // Until the device has named its prefix word A, the updater sends all ones.
    auto matches = [&](uint32_t a, uint32_t b) {
        return (frame.prefixA == a || frame.prefixA == kUnknownPrefixA) && frame.prefixB == b;
    };
    // Words are not mixed between the two pairs, and prefix B has to be exact even when A is all
    // ones.
    return matches(mPrefixA, mPrefixB) || (mAcceptedWords && matches(mAcceptedWords->first, mAcceptedWords->second));
}

// value names what was refused, such as a region index or a data address, and is 0 where there is
// none to name. The session's state is left alone.
BootloaderSession::Outcome BootloaderSession::Negative(uint32_t value, std::string note) const
{
    Outcome outcome;
    outcome.answer = Answer(BootloaderAnswerCode::Negative, value);
    outcome.note = std::move(note);
    return outcome;
}

BootloaderSession::Outcome BootloaderSession::Handle(const KW::BootloaderCommandFrame& frame)
{
    Outcome outcome;
    if (!IsAddressedToDevice(frame)) {
        outcome.note = "ignored: prefix words " + HexWord(frame.prefixA) + " " + HexWord(frame.prefixB)
            + " are not this device's";
        return outcome;
    }
    const auto& args = frame.arguments;
    switch (static_cast<BootloaderCommand>(frame.command)) {
    case BootloaderCommand::Hello:
        outcome.answer = Answer(BootloaderAnswerCode::Hello);
        outcome.note = "hello";
        return outcome;

    case BootloaderCommand::Done:
        outcome.done = true;
        outcome.note = "done";
        return outcome;

    // Accepted at any time; it throws away the selected region, the verified list and the flash
    // contents. The region count and the accepted prefix words stay.
    case BootloaderCommand::Start:
        mStarted = true;
        mCurrent.reset();
        mVerified.clear();
        mFlash.Erase();
        // This answer has room for one byte, so a count of 258 is sent as 2.
        outcome.answer = Answer(BootloaderAnswerCode::Start, mRegionCount & 0xFF);
        outcome.note = "start: flash erased, region count " + std::to_string(mRegionCount & 0xFF);
        return outcome;

    case BootloaderCommand::RegionCount:
        if (args.size() != 1) {
            outcome.note = "ignored: region count with " + std::to_string(args.size()) + " argument bytes";
            return outcome;
        }
        mRegionCount = args[0];
        outcome.note = "region count " + std::to_string(mRegionCount);
        return outcome;

    case BootloaderCommand::SelectRegion: {
        if (args.size() != 4)
            return Negative(0, "select region with " + std::to_string(args.size()) + " argument bytes");
        const uint32_t index = KW::ReadLittleEndian32(args, 0);
        if (!mStarted)
            return Negative(index, "select region " + std::to_string(index) + " before start");
        // With a count of 2, indexes 0 and 1 pass and 2 is refused. A count of 0 switches the
        // check off, and any index passes.
        if (mRegionCount != 0 && index >= mRegionCount)
            return Negative(index, "select region " + std::to_string(index) + " of " + std::to_string(mRegionCount));
        // Selecting starts afresh even for the same index: earlier data and the damage mark are
        // dropped, and a new descriptor is needed before data. The flash is not erased.
        mCurrent = CurrentRegion{};
        mCurrent->index = index;
        // The key gives the device's prefix A to an updater that has so far sent all ones; the
        // descriptor has to repeat it exactly.
        outcome.answer = Answer(BootloaderAnswerCode::Region, index, mPrefixA);
        outcome.note = "select region " + std::to_string(index);
        return outcome;
    }

    case BootloaderCommand::RegionDescriptor: {
        if (!mCurrent)
            return Negative(0, "region descriptor without a selected region");
        if (args.size() != kDescriptorLength)
            return Negative(mCurrent->index, "region descriptor with " + std::to_string(args.size()) + " argument bytes");
        const uint32_t prefixA = KW::ReadLittleEndian32(args, 0);
        const uint32_t index = KW::ReadLittleEndian32(args, 4);
        if (prefixA != mPrefixA)
            return Negative(mCurrent->index, "region descriptor for prefix A " + HexWord(prefixA));
        if (index != mCurrent->index)
            return Negative(mCurrent->index, "region descriptor for region " + std::to_string(index)
                                                 + " while region " + std::to_string(mCurrent->index) + " is selected");
        // A repeated descriptor for the selected region clears the bytes and the damage mark, so
        // the data can be sent again without another select.
        mCurrent->described = true;
        mCurrent->damaged = false;
        mCurrent->received.clear();
        mCurrent->dataSize = KW::ReadLittleEndian32(args, 16);
        mCurrent->checkValue = KW::ReadLittleEndian32(args, 20);
        outcome.answer = Answer(BootloaderAnswerCode::Value, index);
        outcome.note = "region " + std::to_string(index) + ": " + std::to_string(mCurrent->dataSize)
            + " bytes, check value " + HexWord(mCurrent->checkValue);
        return outcome;
    }

    case BootloaderCommand::DataWithAcknowledgement:
    case BootloaderCommand::Data:
        return HandleData(frame);

    case BootloaderCommand::VerifyRegion: {
        if (args.size() != 4)
            return Negative(0, "verify with " + std::to_string(args.size()) + " argument bytes");
        const uint32_t index = KW::ReadLittleEndian32(args, 0);
        if (!mCurrent || mCurrent->index != index || !mCurrent->described)
            return Negative(index, "verify of region " + std::to_string(index) + ", which was not written");
        // A refused packet that asked for no acknowledgement got no answer, so this is where the
        // sender learns of it.
        if (mCurrent->damaged)
            return Negative(index, "verify of region " + std::to_string(index) + ": a data packet was refused");
        // The answer is the computed value even if it differs from the announced one; the
        // difference shows only in the note and in the verified list.
        const uint32_t value = KW::ComputeCrc32(mCurrent->received);
        VerifiedRegion verified {index, value, mCurrent->checkValue, mCurrent->received.size()};
        // Keeps one record per region: verifying again replaces the old record and moves it to the
        // end.
        std::erase_if(mVerified, [index](const VerifiedRegion& r) { return r.index == index; });
        mVerified.push_back(verified);
        outcome.answer = Answer(BootloaderAnswerCode::Value, value);
        outcome.note = "verify region " + std::to_string(index) + ": " + std::to_string(verified.byteCount)
            + " bytes, check value " + HexWord(value) + (value == mCurrent->checkValue ? " (as announced)" : " (announced "
                                                                                          + HexWord(mCurrent->checkValue) + ")");
        return outcome;
    }
    }
    outcome.note = "ignored: unknown command " + HexWord(frame.command);
    return outcome;
}

BootloaderSession::Outcome BootloaderSession::HandleData(const KW::BootloaderCommandFrame& frame)
{
    const bool acknowledged = frame.command == static_cast<uint8_t>(BootloaderCommand::DataWithAcknowledgement);
    const auto& args = frame.arguments;
    std::string problem;
    uint32_t address = 0;
    size_t length = 0;
    if (args.size() < kDataHeadLength) {
        problem = "data packet with " + std::to_string(args.size()) + " argument bytes";
    } else {
        // Read ahead of the length check so that a negative answer can name the address.
        address = KW::ReadLittleEndian32(args, 0);
        length = args[4];
        // The length byte must match the rest exactly: 16 announced bytes need 21 argument bytes.
        // An empty packet is refused.
        if (length == 0 || length > KW::kMaxDataPacketLength || args.size() != kDataHeadLength + length)
            problem = "data packet announcing " + std::to_string(length) + " bytes and carrying "
                + std::to_string(args.size() - kDataHeadLength);
        else if (!mCurrent || !mCurrent->described)
            problem = "data packet without a described region";
    }
    // subspan must stay within the arguments, so the data is cut out only once the length check
    // has passed.
    const std::span<const uint8_t> data = problem.empty()
        ? std::span<const uint8_t>(args).subspan(kDataHeadLength, length)
        : std::span<const uint8_t>();
    if (problem.empty() && !mFlash.Write(address, data))
        problem = "data packet past the end of the address space";

    if (!problem.empty()) {
        // The mark lasts until the region is selected or described again, so one refused packet
        // blocks its verify.
        if (mCurrent)
            mCurrent->damaged = true;
        if (acknowledged)
            return Negative(address, problem);
        Outcome outcome;
        outcome.note = "refused: " + problem;
        return outcome;
    }

    // An empty problem means that mCurrent is set. Bytes are kept in arrival order whatever their
    // address, so a packet sent twice counts twice in the region's CRC.
    mCurrent->received.insert(mCurrent->received.end(), data.begin(), data.end());
    Outcome outcome;
    outcome.note = std::string(acknowledged ? "data+ack " : "data ") + HexWord(address) + " " + std::to_string(length);
    // The acknowledgement covers this packet's bytes alone, not the region so far.
    if (acknowledged)
        outcome.answer = Answer(BootloaderAnswerCode::Value, KW::ComputeCrc32(data));
    return outcome;
}

int BootloaderSession::WriteFlashOut(const std::string& path) const
{
    std::string bytes;
    std::string index = "# flash of the simulated device, runs in address order\n"
                        "# run <address> <length> <offset in the flash file>\n"
                        "# region <index> <bytes> <check value> <announced check value>\n";
    for (const auto& [address, run] : mFlash.Segments()) {
        // The size of bytes before the append is this run's offset: runs of 300 and 100 bytes get
        // offsets 0 and 300.
        index += "run " + HexWord(address) + " " + std::to_string(run.size()) + " " + std::to_string(bytes.size()) + "\n";
        bytes.append(run.begin(), run.end());
    }
    for (const VerifiedRegion& region : mVerified) {
        index += "region " + std::to_string(region.index) + " " + std::to_string(region.byteCount) + " "
            + HexWord(region.checkValue) + " " + HexWord(region.expectedValue) + "\n";
    }
    // The flash file goes first, and its failure skips the index, so no new index appears for
    // contents that could not be stored.
    if (const int result = Platform::AtomicFileWriter::WriteFile(path, bytes); result != 0)
        return result;
    return Platform::AtomicFileWriter::WriteFile(path + ".index", index);
}

} // namespace TorvexSim
