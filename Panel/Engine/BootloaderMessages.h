#pragma once

#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/Utilities/Storage/VersionNumber.h"
#include "Panel/Engine/BootloaderAnswerFields.h"
#include "Panel/Engine/BootloaderCommandFrame.h"
#include "Panel/Engine/FirmwareVersionFields.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The system-exclusive messages between the updater and the device: the
// version request and answer, the request to enter update mode and the
// bootloader frames. Every message is F0 00 00 17, a type byte, an optional
// 7-in-8 packed body and F7. The host side builds requests and commands and
// parses answers; the device side (the simulated device) decodes commands and
// builds answers with the same functions.
namespace KW {

enum class DeviceMessageType : uint8_t {
    VersionRequest = 0x70,
    VersionAnswer = 0x71,
    EnterUpdateMode = 0x72,
    BootloaderFrame = 0x73,
};

enum class BootloaderCommand : uint8_t {
    Hello = 0xC0,
    Done = 0xC1,
    Start = 0xC2,
    RegionCount = 0xC3,
    SelectRegion = 0xC4,
    RegionDescriptor = 0xC5,
    DataWithAcknowledgement = 0xC6,
    Data = 0xC7,
    VerifyRegion = 0xC8,
};

enum class BootloaderAnswerCode : uint8_t {
    Hello = 0x80,
    Value = 0x81,
    Negative = 0x82,
    Region = 0x83,
    Start = 0x84,
};

inline constexpr size_t kDeviceSysExHeadLength = 4;
inline constexpr size_t kVersionAnswerBodyLength = 68;
// Prefix word A, prefix word B and the command or answer code.
inline constexpr size_t kBootloaderFrameMinimumLength = 9;
inline constexpr size_t kMaxDataPacketLength = 240;

// Reads an unsigned 32-bit little-endian value; bytes at or beyond the end count as 0.
uint32_t ReadLittleEndian32(std::span<const uint8_t> bytes, size_t offset);
void AppendLittleEndian32(std::vector<uint8_t>& bytes, uint32_t value);

// Host requests. Each builder replaces out with the whole message and returns 0.
KWRESULT BuildVersionRequestSysEx(std::vector<uint8_t>& out);
KWRESULT BuildEnterUpdateModeSysEx(std::vector<uint8_t>& out);
KWRESULT BuildBootloaderHelloSysEx(std::vector<uint8_t>& out, uint32_t prefixA, uint32_t prefixB);

// A bootloader frame: prefix words A and B, then the command bytes (code
// first, or an answer code on the device side), packed and framed as
// F0 00 00 17 73 ... F7. The bootloader protocol object builds every frame through it.
KWRESULT BuildBootloaderFrameSysEx(
    uint32_t prefixA, uint32_t prefixB, std::span<const uint8_t> commandBytes, std::vector<uint8_t>& out);

// Command bytes (code first) of the bootloader commands, for BuildBootloaderFrameSysEx.
std::vector<uint8_t> MakeBootloaderCommand(BootloaderCommand command);
std::vector<uint8_t> MakeRegionCountCommand(uint32_t regionCount);
std::vector<uint8_t> MakeSelectRegionCommand(uint32_t regionIndex);
std::vector<uint8_t> MakeVerifyRegionCommand(uint32_t regionIndex);
// Copies the six values at bytes 36 to 59 of a region header; E_INVALIDARG when
// the header is shorter than that.
KWRESULT MakeRegionDescriptorCommand(std::span<const uint8_t> regionHeader, std::vector<uint8_t>& out);
// command is DataWithAcknowledgement or Data; data holds 1 to 240 bytes, else E_INVALIDARG.
KWRESULT MakeDataCommand(
    BootloaderCommand command, uint32_t address, std::span<const uint8_t> data, std::vector<uint8_t>& out);

// Host-side parsers of captured messages.
bool IsDeviceSysEx(std::span<const uint8_t> message);
KWRESULT ParseVersionAnswer(std::span<const uint8_t> message, FirmwareVersionFields& version);
// The same version as the framework's record, whose text is
// "major.minor.build.revision"; the target is unchanged on failure.
inline KWRESULT ParseVersionAnswer(std::span<const uint8_t> message, VersionNumber& version)
{
    FirmwareVersionFields fields;
    const KWRESULT result = ParseVersionAnswer(message, fields);
    if (Succeeded(result))
        version.Set(fields.major, fields.minor, fields.build, fields.revision);
    return result;
}
KWRESULT ParseDeviceInfoReply(std::span<const uint8_t> message, uint32_t& prefixB, uint32_t& prefixA);
bool IsNormalModeVersionAnswer(std::span<const uint8_t> message);
bool IsBootloaderVersionAnswer(std::span<const uint8_t> message);
// The body unpacks to exactly 9 bytes with 0x80 at byte 8; the head and type byte play no part.
bool IsHelloAnswer(std::span<const uint8_t> message);

// Decodes a bootloader answer (type 0x73, at least 9 unpacked bytes, a listed
// answer code). E_FAIL for anything else, which the caller ignores.
KWRESULT DecodeBootloaderAnswer(std::span<const uint8_t> message, BootloaderAnswerFields& answer);
// The prefix words A and B at the head of a bootloader frame (type 0x73, at
// least 9 unpacked bytes); E_FAIL for anything else.
KWRESULT DecodeBootloaderFramePrefixWords(std::span<const uint8_t> message, uint32_t& prefixA, uint32_t& prefixB);
// The same for a frame that is already unpacked.
KWRESULT DecodeBootloaderAnswerFrame(std::span<const uint8_t> plainFrame, BootloaderAnswerFields& answer);

// Device side: decodes a host's bootloader frame (type 0x73, at least 9
// unpacked bytes); E_FAIL otherwise.
KWRESULT DecodeBootloaderCommand(std::span<const uint8_t> message, BootloaderCommandFrame& frame);
// Device side: the version answer, with the version in bytes 12 to 15 (each
// part's low 8 bits) and the prefix words in bytes 0-3 and 16-19.
KWRESULT BuildVersionAnswerSysEx(
    std::vector<uint8_t>& out, uint32_t prefixA, uint32_t prefixB, const FirmwareVersionFields& version);
// Device side: a bootloader answer frame. E_INVALIDARG for a code outside 0x80 to 0x84.
KWRESULT BuildBootloaderAnswerSysEx(
    std::vector<uint8_t>& out, uint32_t prefixA, uint32_t prefixB, const BootloaderAnswerFields& answer);

} // namespace KW
