/*
 * Builds and decodes the SysEx messages exchanged with the device, in both directions. A message
 * is the four head bytes, a type byte, an optional body packed into seven-bit bytes, and the end
 * byte. Builders assemble a plain body in little-endian order and pack it last; decoders check
 * head and type, unpack, and read fields at fixed offsets of the plain body. Bootloader commands
 * and answers share one frame: two prefix words, a code byte, then the fields for that code.
 */
#include "Panel/Engine/BootloaderMessages.h"

#include "Panel/Engine/SevenBitPacking.h"

#include <algorithm>
#include <array>

namespace KW {

namespace {

constexpr std::array<uint8_t, kDeviceSysExHeadLength> kDeviceSysExHead = {0xF0, 0x00, 0x00, 0x17};
constexpr uint8_t kSysExEnd = 0xF7;
// Counts in the raw message, just after the head. The code, field and version offsets below count
// in the unpacked body instead.
constexpr size_t kTypeOffset = 4;
// The two prefix words take bytes 0 to 7 of the plain frame, so the code is byte 8 and its fields
// start at byte 9.
constexpr size_t kCodeOffset = 8;
constexpr size_t kFieldOffset = 9;
constexpr size_t kVersionRevisionOffset = 12;
constexpr size_t kVersionPrefixBOffset = 16;
// A half-open range within the region header: bytes 36 to 59, 24 in all.
constexpr size_t kRegionDescriptorFirst = 36;
constexpr size_t kRegionDescriptorEnd = 60;

// Gives six bytes, with nothing to pack, and replaces whatever out held.
void BuildBareMessage(std::vector<uint8_t>& out, DeviceMessageType type)
{
    out.assign(kDeviceSysExHead.begin(), kDeviceSysExHead.end());
    out.push_back(static_cast<uint8_t>(type));
    out.push_back(kSysExEnd);
}

// The type byte stays outside the packing so that HasType can read it without unpacking. The body
// is packed before out is cleared.
void BuildPackedMessage(std::vector<uint8_t>& out, DeviceMessageType type, std::span<const uint8_t> body)
{
    std::vector<uint8_t> packed;
    PackSevenBitPayload(body, packed);
    out.clear();
    out.reserve(packed.size() + kDeviceSysExHead.size() + 2);
    out.assign(kDeviceSysExHead.begin(), kDeviceSysExHead.end());
    out.push_back(static_cast<uint8_t>(type));
    out.insert(out.end(), packed.begin(), packed.end());
    out.push_back(kSysExEnd);
}

// Tells nothing about the head, so callers pair it with IsDeviceSysEx. A message too short to hold
// a type is simply no match.
bool HasType(std::span<const uint8_t> message, DeviceMessageType type)
{
    return message.size() > kTypeOffset && message[kTypeOffset] == static_cast<uint8_t>(type);
}

// The unpacked body of a version answer, or an empty vector when the message is not one.
std::vector<uint8_t> UnpackVersionAnswer(std::span<const uint8_t> message)
{
    std::vector<uint8_t> body;
    UnpackSevenBitPayload(message, body);
    // The exact length is what lets the callers index the body without bounds checks of their own.
    if (body.size() != kVersionAnswerBodyLength || !IsDeviceSysEx(message)
        || !HasType(message, DeviceMessageType::VersionAnswer))
        body.clear();
    return body;
}

// Accepts the whole range from Hello to Start, so a code added outside that range is refused until
// these bounds change.
bool IsListedAnswerCode(uint8_t code)
{
    return code >= static_cast<uint8_t>(BootloaderAnswerCode::Hello)
        && code <= static_cast<uint8_t>(BootloaderAnswerCode::Start);
}

} // namespace

// Bytes past the end count as zero: 34 12 alone reads as 0x1234. The room left is found by
// subtraction, after the offset is known to be inside, so a huge offset cannot wrap around.
uint32_t ReadLittleEndian32(std::span<const uint8_t> bytes, size_t offset)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        if (offset < bytes.size() && i < bytes.size() - offset)
            value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
    }
    return value;
}

// Lowest byte first: 0x12345678 is appended as 78 56 34 12.
void AppendLittleEndian32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

KWRESULT BuildVersionRequestSysEx(std::vector<uint8_t>& out)
{
    BuildBareMessage(out, DeviceMessageType::VersionRequest);
    return S_OK;
}

KWRESULT BuildEnterUpdateModeSysEx(std::vector<uint8_t>& out)
{
    BuildBareMessage(out, DeviceMessageType::EnterUpdateMode);
    return S_OK;
}

KWRESULT BuildBootloaderHelloSysEx(std::vector<uint8_t>& out, uint32_t prefixA, uint32_t prefixB)
{
    const std::vector<uint8_t> command = MakeBootloaderCommand(BootloaderCommand::Hello);
    return BuildBootloaderFrameSysEx(prefixA, prefixB, command, out);
}

// The command bytes start with the code, which therefore lands at kCodeOffset. Answers are framed
// here too, so both directions keep the same layout.
KWRESULT BuildBootloaderFrameSysEx(
    uint32_t prefixA, uint32_t prefixB, std::span<const uint8_t> commandBytes, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> plain;
    plain.reserve(8 + commandBytes.size());
    AppendLittleEndian32(plain, prefixA);
    AppendLittleEndian32(plain, prefixB);
    plain.insert(plain.end(), commandBytes.begin(), commandBytes.end());
    BuildPackedMessage(out, DeviceMessageType::BootloaderFrame, plain);
    return S_OK;
}

std::vector<uint8_t> MakeBootloaderCommand(BootloaderCommand command)
{
    return {static_cast<uint8_t>(command)};
}

// The count travels as a single byte, unlike the four-byte region index of the select and verify
// commands; 256 would be sent as 0.
std::vector<uint8_t> MakeRegionCountCommand(uint32_t regionCount)
{
    return {static_cast<uint8_t>(BootloaderCommand::RegionCount), static_cast<uint8_t>(regionCount & 0xFF)};
}

std::vector<uint8_t> MakeSelectRegionCommand(uint32_t regionIndex)
{
    std::vector<uint8_t> bytes = MakeBootloaderCommand(BootloaderCommand::SelectRegion);
    AppendLittleEndian32(bytes, regionIndex);
    return bytes;
}

std::vector<uint8_t> MakeVerifyRegionCommand(uint32_t regionIndex)
{
    std::vector<uint8_t> bytes = MakeBootloaderCommand(BootloaderCommand::VerifyRegion);
    AppendLittleEndian32(bytes, regionIndex);
    return bytes;
}

KWRESULT MakeRegionDescriptorCommand(std::span<const uint8_t> regionHeader, std::vector<uint8_t>& out)
{
    // Tested against the end of the copied range, so the iterators below stay inside the header.
    // On failure out is left as it was.
    if (regionHeader.size() < kRegionDescriptorEnd)
        return E_INVALIDARG;
    out = MakeBootloaderCommand(BootloaderCommand::RegionDescriptor);
    out.insert(out.end(), regionHeader.begin() + kRegionDescriptorFirst, regionHeader.begin() + kRegionDescriptorEnd);
    return S_OK;
}

KWRESULT MakeDataCommand(
    BootloaderCommand command, uint32_t address, std::span<const uint8_t> data, std::vector<uint8_t>& out)
{
    if (command != BootloaderCommand::DataWithAcknowledgement && command != BootloaderCommand::Data)
        return E_INVALIDARG;
    // The length is sent as one byte, so kMaxDataPacketLength must not exceed 255.
    if (data.empty() || data.size() > kMaxDataPacketLength)
        return E_INVALIDARG;
    // From here on out is overwritten while data is still to be read, so data must not be a view
    // of out. Three bytes for address 0x1000 become the code, 00 10 00 00, 03 and the three bytes.
    out = MakeBootloaderCommand(command);
    AppendLittleEndian32(out, address);
    out.push_back(static_cast<uint8_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return S_OK;
}

// Looks at the head only; neither the type nor the end byte is examined.
bool IsDeviceSysEx(std::span<const uint8_t> message)
{
    return message.size() >= kDeviceSysExHead.size()
        && std::equal(kDeviceSysExHead.begin(), kDeviceSysExHead.end(), message.begin());
}

// The fields are stored from least to most significant: 01 02 03 04 at bytes 12 to 15 is major 4,
// minor 3, build 2, revision 1. On failure version keeps its old value.
KWRESULT ParseVersionAnswer(std::span<const uint8_t> message, FirmwareVersionFields& version)
{
    const std::vector<uint8_t> body = UnpackVersionAnswer(message);
    if (body.empty())
        return E_FAIL;
    version.revision = body[kVersionRevisionOffset];
    version.build = body[kVersionRevisionOffset + 1];
    version.minor = body[kVersionRevisionOffset + 2];
    version.major = body[kVersionRevisionOffset + 3];
    return S_OK;
}

// Mind the parameter order: prefixB comes before prefixA, the reverse of the frame builders, and
// the compiler cannot notice a swap because both have the same type.
KWRESULT ParseDeviceInfoReply(std::span<const uint8_t> message, uint32_t& prefixB, uint32_t& prefixA)
{
    const std::vector<uint8_t> body = UnpackVersionAnswer(message);
    if (body.empty())
        return E_FAIL;
    prefixB = ReadLittleEndian32(body, kVersionPrefixBOffset);
    prefixA = ReadLittleEndian32(body, 0);
    return S_OK;
}

// A non-zero version marks normal mode, an all-zero one the bootloader. For a message that is no
// version answer both this and IsBootloaderVersionAnswer are false, so neither is the negation of
// the other.
bool IsNormalModeVersionAnswer(std::span<const uint8_t> message)
{
    FirmwareVersionFields version;
    return Succeeded(ParseVersionAnswer(message, version)) && !version.IsZero();
}

bool IsBootloaderVersionAnswer(std::span<const uint8_t> message)
{
    FirmwareVersionFields version;
    return Succeeded(ParseVersionAnswer(message, version)) && version.IsZero();
}

bool IsHelloAnswer(std::span<const uint8_t> message)
{
    std::vector<uint8_t> body;
    UnpackSevenBitPayload(message, body);
    // Hello carries no fields, so the length must match exactly rather than be a minimum.
    return body.size() == kBootloaderFrameMinimumLength
        && body[kCodeOffset] == static_cast<uint8_t>(BootloaderAnswerCode::Hello);
}

KWRESULT DecodeBootloaderAnswer(std::span<const uint8_t> message, BootloaderAnswerFields& answer)
{
    if (!IsDeviceSysEx(message) || !HasType(message, DeviceMessageType::BootloaderFrame))
        return E_FAIL;
    std::vector<uint8_t> plain;
    UnpackSevenBitPayload(message, plain);
    return DecodeBootloaderAnswerFrame(plain, answer);
}

// Does not look at the code byte, so it reads the prefix words of commands and answers alike.
KWRESULT DecodeBootloaderFramePrefixWords(std::span<const uint8_t> message, uint32_t& prefixA, uint32_t& prefixB)
{
    if (!IsDeviceSysEx(message) || !HasType(message, DeviceMessageType::BootloaderFrame))
        return E_FAIL;
    std::vector<uint8_t> plain;
    UnpackSevenBitPayload(message, plain);
    if (plain.size() < kBootloaderFrameMinimumLength)
        return E_FAIL;
    prefixA = ReadLittleEndian32(plain, 0);
    prefixB = ReadLittleEndian32(plain, 4);
    return S_OK;
}

KWRESULT DecodeBootloaderAnswerFrame(std::span<const uint8_t> plainFrame, BootloaderAnswerFields& answer)
{
    if (plainFrame.size() < kBootloaderFrameMinimumLength || !IsListedAnswerCode(plainFrame[kCodeOffset]))
        return E_FAIL;
    // Filled locally and copied out at the end, so a refused frame leaves answer untouched and
    // fields that a code does not carry stay zero.
    BootloaderAnswerFields decoded;
    decoded.code = plainFrame[kCodeOffset];
    switch (static_cast<BootloaderAnswerCode>(plainFrame[kCodeOffset])) {
    case BootloaderAnswerCode::Hello:
        break;
    case BootloaderAnswerCode::Value:
    case BootloaderAnswerCode::Negative:
        // A frame cut short inside the field is still accepted; the missing bytes read as zero.
        decoded.value = ReadLittleEndian32(plainFrame, kFieldOffset);
        decoded.valueWidth = BootloaderAnswerFields::ValueWidth::UInt32;
        break;
    case BootloaderAnswerCode::Region:
        // The key is at bytes 9 to 12 and the value at bytes 13 to 16.
        decoded.key = ReadLittleEndian32(plainFrame, kFieldOffset);
        decoded.value = ReadLittleEndian32(plainFrame, kFieldOffset + 4);
        decoded.valueWidth = BootloaderAnswerFields::ValueWidth::UInt32;
        break;
    case BootloaderAnswerCode::Start:
        decoded.value = plainFrame.size() > kFieldOffset ? plainFrame[kFieldOffset] : 0;
        decoded.valueWidth = BootloaderAnswerFields::ValueWidth::UInt8;
        break;
    }
    answer = decoded;
    return S_OK;
}

// The device's side of BuildBootloaderFrameSysEx. The command code is passed on without checking
// that it is a known one, and a frame that ends after the code gives empty arguments.
KWRESULT DecodeBootloaderCommand(std::span<const uint8_t> message, BootloaderCommandFrame& frame)
{
    if (!IsDeviceSysEx(message) || !HasType(message, DeviceMessageType::BootloaderFrame))
        return E_FAIL;
    std::vector<uint8_t> plain;
    UnpackSevenBitPayload(message, plain);
    if (plain.size() < kBootloaderFrameMinimumLength)
        return E_FAIL;
    frame.prefixA = ReadLittleEndian32(plain, 0);
    frame.prefixB = ReadLittleEndian32(plain, 4);
    frame.command = plain[kCodeOffset];
    frame.arguments.assign(plain.begin() + kFieldOffset, plain.end());
    return S_OK;
}

KWRESULT BuildVersionAnswerSysEx(
    std::vector<uint8_t>& out, uint32_t prefixA, uint32_t prefixB, const FirmwareVersionFields& version)
{
    std::vector<uint8_t> body;
    body.reserve(kVersionAnswerBodyLength);
    AppendLittleEndian32(body, prefixA);
    // Zero-fills bytes 4 to 11, so that the revision lands at byte 12 and, after the four version
    // bytes, prefixB at byte 16.
    body.resize(kVersionRevisionOffset, 0);
    body.push_back(static_cast<uint8_t>(version.revision));
    body.push_back(static_cast<uint8_t>(version.build));
    body.push_back(static_cast<uint8_t>(version.minor));
    body.push_back(static_cast<uint8_t>(version.major));
    AppendLittleEndian32(body, prefixB);
    // Pads to the exact length that UnpackVersionAnswer demands.
    body.resize(kVersionAnswerBodyLength, 0);
    BuildPackedMessage(out, DeviceMessageType::VersionAnswer, body);
    return S_OK;
}

KWRESULT BuildBootloaderAnswerSysEx(
    std::vector<uint8_t>& out, uint32_t prefixA, uint32_t prefixB, const BootloaderAnswerFields& answer)
{
    // The range is tested before narrowing, since a code such as 0x101 would otherwise be cut to
    // 0x01.
    if (answer.code > 0xFF || !IsListedAnswerCode(static_cast<uint8_t>(answer.code)))
        return E_INVALIDARG;
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(answer.code)};
    // Must write the fields in the order and widths that DecodeBootloaderAnswerFrame reads;
    // valueWidth is not consulted, the code alone decides.
    switch (static_cast<BootloaderAnswerCode>(answer.code)) {
    case BootloaderAnswerCode::Hello:
        break;
    case BootloaderAnswerCode::Value:
    case BootloaderAnswerCode::Negative:
        AppendLittleEndian32(bytes, answer.value);
        break;
    case BootloaderAnswerCode::Region:
        AppendLittleEndian32(bytes, answer.key);
        AppendLittleEndian32(bytes, answer.value);
        break;
    case BootloaderAnswerCode::Start:
        bytes.push_back(static_cast<uint8_t>(answer.value & 0xFF));
        break;
    }
    return BuildBootloaderFrameSysEx(prefixA, prefixB, bytes, out);
}

} // namespace KW
