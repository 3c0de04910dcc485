/*
 * Pins down the bytes of the bootloader's SysEx messages from both ends of the wire: what the host
 * sends, what the device answers, and how each side reads the other. A message is the head F0 00
 * 00 17, a type byte, a seven-bit packed body and F7. In a command or answer body, two
 * little-endian prefix words come before the code and its fields, so the code sits at offset 8.
 * Some tests compare with literal bytes, which fixes the wire format; others feed a builder's
 * output to the matching parser, which alone would miss an error both sides share.
 */
#include "Panel/Engine/BootloaderMessages.h"
#include "Panel/Engine/SevenBitPacking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KW {
namespace {

using Bytes = std::vector<uint8_t>;

// A message of the given type around the packed form of body.
Bytes PackedMessage(uint8_t type, const Bytes& body)
{
    // Up to seven body bytes travel behind one extra byte that collects their top bits, the first
    // byte's in bit 0, because data bytes inside a SysEx must stay below 0x80. A 68-byte body
    // makes ten groups and so 78 packed bytes; head, type and F7 bring the message to 84.
    Bytes packed;
    PackSevenBitPayload(body, packed);
    Bytes message = {0xF0, 0x00, 0x00, 0x17, type};
    message.insert(message.end(), packed.begin(), packed.end());
    message.push_back(0xF7);
    return message;
}

// Plain body of a version answer. The version is stored from its lowest part up, revision at
// offset 12 to major at 15, and the marks at 0 and 16 are the prefix words A and B. The writes are
// unchecked, so length must be at least 20; 68 is the length the parsers accept.
Bytes VersionBody(uint8_t major, uint8_t minor, uint8_t build, uint8_t revision, size_t length = 68)
{
    Bytes body(length, 0x5A);
    body[0] = 0x11;
    body[1] = 0x22;
    body[2] = 0x33;
    body[3] = 0x44;
    body[12] = revision;
    body[13] = build;
    body[14] = minor;
    body[15] = major;
    body[16] = 0xA1;
    body[17] = 0xB2;
    body[18] = 0xC3;
    body[19] = 0xD4;
    return body;
}

TEST(BootloaderMessages, RequestsWithoutBodyAreSixBytes)
{
    // Stale content shows that the builder replaces the buffer; had it appended, the two nines
    // would still lead the message.
    Bytes out = {9, 9};
    EXPECT_EQ(BuildVersionRequestSysEx(out), 0);
    EXPECT_EQ(out, (Bytes {0xF0, 0x00, 0x00, 0x17, 0x70, 0xF7}));
    EXPECT_EQ(BuildEnterUpdateModeSysEx(out), 0);
    EXPECT_EQ(out, (Bytes {0xF0, 0x00, 0x00, 0x17, 0x72, 0xF7}));
}

TEST(BootloaderMessages, HelloIsSeventeenBytes)
{
    Bytes out;
    EXPECT_EQ(BuildBootloaderHelloSysEx(out, 0x12345678, 0x9ABCDEF0), 0);
    // The plain body is 78 56 34 12, F0 DE BC 9A and the code C0. In the first group F0, DE and BC
    // have their top bits set, at places 4 to 6, giving 0x70; 9A and C0 form the second group and
    // give 0x03. Nine bytes become eleven, plus six around them.
    EXPECT_EQ(out, (Bytes {0xF0, 0x00, 0x00, 0x17, 0x73, 0x70, 0x78, 0x56, 0x34, 0x12, 0x70, 0x5E, 0x3C, 0x03, 0x1A,
                       0x40, 0xF7}));
}

TEST(BootloaderMessages, StartFrameMatchesThePackedExample)
{
    Bytes out;
    BuildBootloaderFrameSysEx(0xFFFFFFFF, 0, MakeBootloaderCommand(BootloaderCommand::Start), out);
    // The four FF bytes set bits 0 to 3 of the first group byte, 0x0F. The start code C2 is second
    // in the second group, so its top bit becomes 0x02 and 0x42 remains.
    EXPECT_EQ(out, (Bytes {0xF0, 0x00, 0x00, 0x17, 0x73, 0x0F, 0x7F, 0x7F, 0x7F, 0x7F, 0x00, 0x00, 0x00, 0x02, 0x00,
                       0x42, 0xF7}));
}

TEST(BootloaderMessages, AFullDataPacketIs297BytesOnTheWire)
{
    Bytes command;
    ASSERT_EQ(MakeDataCommand(BootloaderCommand::Data, 0x08000000, Bytes(240, 0xEE), command), 0);
    // The command is one code byte, four address bytes, one count byte and 240 data bytes. With
    // the eight prefix bytes that makes 254, packed in 37 groups to 291, and the six framing bytes
    // give 297.
    EXPECT_EQ(command.size(), 246u);
    Bytes out;
    BuildBootloaderFrameSysEx(1, 2, command, out);
    EXPECT_EQ(out.size(), 297u);
}

TEST(BootloaderMessages, DataPacketsHoldOneTo240Bytes)
{
    Bytes out;
    EXPECT_EQ(MakeDataCommand(BootloaderCommand::Data, 0, Bytes {}, out), E_INVALIDARG);
    EXPECT_EQ(MakeDataCommand(BootloaderCommand::Data, 0, Bytes(241, 0), out), E_INVALIDARG);
    // The length is fine here; the command is refused because Start is not one of the two data
    // kinds.
    EXPECT_EQ(MakeDataCommand(BootloaderCommand::Start, 0, Bytes(1, 0), out), E_INVALIDARG);
    ASSERT_EQ(MakeDataCommand(BootloaderCommand::DataWithAcknowledgement, 0x04030201, Bytes {0xAB}, out), 0);
    // The order is code, address with its low byte first, count, data.
    EXPECT_EQ(out, (Bytes {0xC6, 0x01, 0x02, 0x03, 0x04, 0x01, 0xAB}));
}

TEST(BootloaderMessages, CommandsCarryTheirArgumentsLittleEndian)
{
    // The region count travels as a single byte, so 0x1234 is cut to 0x34 without an error.
    EXPECT_EQ(MakeRegionCountCommand(0x1234), (Bytes {0xC3, 0x34}));
    EXPECT_EQ(MakeSelectRegionCommand(0x01020304), (Bytes {0xC4, 0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(MakeVerifyRegionCommand(7), (Bytes {0xC8, 0x07, 0x00, 0x00, 0x00}));

    // Each header byte holds its own offset, so the values in the descriptor tell where they were
    // copied from.
    Bytes header(68);
    for (size_t i = 0; i < header.size(); ++i)
        header[i] = static_cast<uint8_t>(i);
    Bytes descriptor;
    ASSERT_EQ(MakeRegionDescriptorCommand(header, descriptor), 0);
    // The code C5 is followed by the 24 header bytes at offsets 36 to 59. A header cut to 59 bytes
    // ends at offset 58, one short of the last byte needed, and is refused.
    ASSERT_EQ(descriptor.size(), 25u);
    EXPECT_EQ(descriptor[0], 0xC5);
    EXPECT_EQ(descriptor[1], 36);
    EXPECT_EQ(descriptor[24], 59);
    EXPECT_EQ(MakeRegionDescriptorCommand(std::span(header).first(59), descriptor), E_INVALIDARG);
}

TEST(BootloaderMessages, ParsesTheVersionAndPrefixWordsOfAVersionAnswer)
{
    const Bytes message = PackedMessage(0x71, VersionBody(1, 2, 3, 4));
    EXPECT_EQ(message.size(), 84u);
    FirmwareVersionFields version;
    ASSERT_EQ(ParseVersionAnswer(message, version), 0);
    EXPECT_EQ(version, (FirmwareVersionFields {1, 2, 3, 4}));
    EXPECT_EQ(version.Text(), "1.2.3.4");

    uint32_t prefixA = 0;
    uint32_t prefixB = 0;
    // Prefix B comes before prefix A in the parameter list, the reverse of the builders. Both are
    // uint32_t, so a swap would compile; the two different marks expose it.
    ASSERT_EQ(ParseDeviceInfoReply(message, prefixB, prefixA), 0);
    EXPECT_EQ(prefixA, 0x44332211u);
    EXPECT_EQ(prefixB, 0xD4C3B2A1u);
}

TEST(BootloaderMessages, ParsesTheVersionIntoAVersionNumber)
{
    VersionNumber version;
    ASSERT_EQ(ParseVersionAnswer(PackedMessage(0x71, VersionBody(1, 3, 0, 255)), version), S_OK);
    EXPECT_EQ(version, VersionNumber(1, 3, 0, 255));
    EXPECT_EQ(std::u16string(version.GetText().GetView()), u"1.3.0.255");

    EXPECT_EQ(ParseVersionAnswer(PackedMessage(0x71, VersionBody(0, 0, 0, 0, 67)), version), E_FAIL);
    EXPECT_EQ(std::u16string(version.GetText().GetView()), u"1.3.0.255");
    ASSERT_EQ(ParseVersionAnswer(PackedMessage(0x71, VersionBody(0, 0, 0, 0)), version), S_OK);
    EXPECT_EQ(std::u16string(version.GetText().GetView()), u"0.0.0.0");
}

TEST(BootloaderMessages, VersionAnswersOfTheWrongShapeFail)
{
    // Only the last head byte differs, so nothing but the head check can reject this message.
    Bytes wrongHead = PackedMessage(0x71, VersionBody(1, 0, 0, 0));
    wrongHead[3] = 0x18;
    const Bytes cases[] = {
        PackedMessage(0x71, VersionBody(1, 0, 0, 0, 67)),
        PackedMessage(0x71, VersionBody(1, 0, 0, 0, 69)),
        PackedMessage(0x73, VersionBody(1, 0, 0, 0)),
        wrongHead,
        Bytes {0xF0, 0x00, 0x00, 0x17, 0x71},
        Bytes {},
    };
    // Both predicates must say no to a malformed answer. A caller therefore can't take "not the
    // bootloader" to mean normal mode.
    for (const Bytes& message : cases) {
        FirmwareVersionFields version;
        uint32_t a = 0;
        uint32_t b = 0;
        EXPECT_EQ(ParseVersionAnswer(message, version), E_FAIL);
        EXPECT_EQ(ParseDeviceInfoReply(message, b, a), E_FAIL);
        EXPECT_FALSE(IsNormalModeVersionAnswer(message));
        EXPECT_FALSE(IsBootloaderVersionAnswer(message));
    }
}

TEST(BootloaderMessages, AZeroVersionIsTheBootloader)
{
    // One part other than zero is enough for normal mode; the rows set revision, major and build
    // in turn, so a test of the major number alone would fail.
    const struct {
        Bytes body;
        bool normal;
    } cases[] = {
        {VersionBody(0, 0, 0, 0), false},
        {VersionBody(0, 0, 0, 1), true},
        {VersionBody(1, 0, 0, 0), true},
        {VersionBody(0, 0, 9, 0), true},
    };
    for (const auto& c : cases) {
        const Bytes message = PackedMessage(0x71, c.body);
        EXPECT_EQ(IsNormalModeVersionAnswer(message), c.normal);
        EXPECT_EQ(IsBootloaderVersionAnswer(message), !c.normal);
    }
}

TEST(BootloaderMessages, HelloAnswerIsNineBytesWithCode80WhateverTheType)
{
    // Eight prefix bytes and then the code at offset 8. The body must be exactly nine bytes long:
    // a tenth byte turns the match off even though the code is right.
    Bytes nine(9, 0);
    nine[8] = 0x80;
    Bytes ten = nine;
    ten.push_back(0);
    Bytes other = nine;
    other[8] = 0x81;
    EXPECT_TRUE(IsHelloAnswer(PackedMessage(0x73, nine)));
    // Type 0x71 is accepted too, so this check alone doesn't tell which type of message arrived;
    // length and code decide.
    EXPECT_TRUE(IsHelloAnswer(PackedMessage(0x71, nine)));
    EXPECT_FALSE(IsHelloAnswer(PackedMessage(0x73, ten)));
    EXPECT_FALSE(IsHelloAnswer(PackedMessage(0x73, other)));
    EXPECT_FALSE(IsHelloAnswer(Bytes {0xF0, 0x00, 0x00, 0x17, 0x73}));
}

TEST(BootloaderMessages, IsDeviceSysExNeedsTheFourHeadBytes)
{
    // The head alone is enough, without a type byte or the closing F7, so a match says nothing
    // about the rest of the message.
    EXPECT_TRUE(IsDeviceSysEx(Bytes {0xF0, 0x00, 0x00, 0x17}));
    EXPECT_FALSE(IsDeviceSysEx(Bytes {0xF0, 0x00, 0x00}));
    EXPECT_FALSE(IsDeviceSysEx(Bytes {0xF0, 0x00, 0x01, 0x17, 0x73}));
}

// An answer as the device sends it, with tail starting at the answer code. The prefix bytes 1 to 8
// are arbitrary, as decoding an answer doesn't compare them.
Bytes AnswerFrame(Bytes tail)
{
    Bytes plain = {1, 2, 3, 4, 5, 6, 7, 8};
    plain.insert(plain.end(), tail.begin(), tail.end());
    return PackedMessage(0x73, plain);
}

TEST(BootloaderMessages, DecodesAnswersAndCountsMissingBytesAsZero)
{
    using Width = BootloaderAnswerFields::ValueWidth;
    // The expected fields are code, value, width and key. For 0x83 the key comes first on the
    // wire, so a tail cut after AA still gives key 0xAA with value 0. Short tails are filled with
    // zeros at the high end: 78 56 reads as 0x5678. The width follows from the code, not from the
    // number of bytes that came.
    const struct {
        Bytes tail;
        BootloaderAnswerFields expected;
    } cases[] = {
        {{0x80}, {0x80, 0, Width::None, 0}},
        {{0x81, 0x78, 0x56, 0x34, 0x12}, {0x81, 0x12345678, Width::UInt32, 0}},
        {{0x81, 0x78, 0x56}, {0x81, 0x5678, Width::UInt32, 0}},
        {{0x81}, {0x81, 0, Width::UInt32, 0}},
        {{0x82, 0x01, 0x00, 0x00, 0x80}, {0x82, 0x80000001, Width::UInt32, 0}},
        {{0x83, 0xAA, 0xBB, 0xCC, 0xDD, 0x02, 0x00, 0x00, 0x00}, {0x83, 2, Width::UInt32, 0xDDCCBBAA}},
        {{0x83, 0xAA, 0xBB, 0xCC, 0xDD, 0x02}, {0x83, 2, Width::UInt32, 0xDDCCBBAA}},
        {{0x83, 0xAA}, {0x83, 0, Width::UInt32, 0xAA}},
        {{0x84, 0x05}, {0x84, 5, Width::UInt8, 0}},
        {{0x84}, {0x84, 0, Width::UInt8, 0}},
    };
    for (const auto& c : cases) {
        BootloaderAnswerFields answer;
        ASSERT_EQ(DecodeBootloaderAnswer(AnswerFrame(c.tail), answer), 0) << int(c.tail[0]);
        EXPECT_EQ(answer, c.expected) << int(c.tail[0]);
    }
}

TEST(BootloaderMessages, IgnoresAnswersItCannotDecode)
{
    Bytes versionType = AnswerFrame({0x81, 1, 2, 3, 4});
    // The type byte lies outside the packed body, so it can be patched without repacking.
    versionType[4] = 0x71;
    Bytes foreignHead = AnswerFrame({0x81, 1, 2, 3, 4});
    foreignHead[1] = 0x01;
    const Bytes cases[] = {
        AnswerFrame({0x85, 1, 2, 3, 4}),
        AnswerFrame({0x7F}),
        AnswerFrame({0xC2}),
        PackedMessage(0x73, Bytes(8, 0x81)),
        versionType,
        foreignHead,
        Bytes {0xF0, 0x00, 0x00, 0x17, 0x73},
    };
    // The cases cover an unknown code on either side of the known range, a host command code, a
    // body that ends before its code, a wrong type, a foreign head and a missing body.
    for (const Bytes& message : cases) {
        BootloaderAnswerFields answer;
        EXPECT_EQ(DecodeBootloaderAnswer(message, answer), E_FAIL);
    }
}

TEST(BootloaderMessages, DeviceAnswersDecodeToWhatWasBuilt)
{
    using Width = BootloaderAnswerFields::ValueWidth;
    const BootloaderAnswerFields cases[] = {
        {0x80, 0, Width::None, 0},
        {0x81, 0xCAFEBABE, Width::UInt32, 0},
        {0x82, 3, Width::UInt32, 0},
        {0x83, 9, Width::UInt32, 0x01020304},
        {0x84, 200, Width::UInt8, 0},
    };
    for (const BootloaderAnswerFields& fields : cases) {
        Bytes message;
        ASSERT_EQ(BuildBootloaderAnswerSysEx(message, 0xFFFFFFFF, 0x10, fields), 0);
        BootloaderAnswerFields decoded;
        ASSERT_EQ(DecodeBootloaderAnswer(message, decoded), 0);
        EXPECT_EQ(decoded, fields);
    }
    Bytes hello;
    BuildBootloaderAnswerSysEx(hello, 1, 2, cases[0]);
    EXPECT_TRUE(IsHelloAnswer(hello));
    Bytes unused;
    // The builder refuses a code the decoder doesn't know.
    EXPECT_EQ(BuildBootloaderAnswerSysEx(unused, 1, 2, {0x85, 0, Width::None, 0}), E_INVALIDARG);
}

TEST(BootloaderMessages, DeviceDecodesTheHostsCommands)
{
    Bytes message;
    BuildBootloaderFrameSysEx(0xA0B0C0D0, 0x01020304, MakeSelectRegionCommand(3), message);
    BootloaderCommandFrame frame;
    ASSERT_EQ(DecodeBootloaderCommand(message, frame), 0);
    EXPECT_EQ(frame.prefixA, 0xA0B0C0D0u);
    EXPECT_EQ(frame.prefixB, 0x01020304u);
    EXPECT_EQ(frame.command, 0xC4);
    EXPECT_EQ(frame.arguments, (Bytes {3, 0, 0, 0}));

    // Message and frame are reused on purpose: the hello has no arguments, so the four left from
    // the region command must be gone after decoding.
    BuildBootloaderHelloSysEx(message, 5, 6);
    ASSERT_EQ(DecodeBootloaderCommand(message, frame), 0);
    EXPECT_EQ(frame.command, 0xC0);
    EXPECT_TRUE(frame.arguments.empty());

    BuildVersionRequestSysEx(message);
    // A version request has type 0x70 and no body, so it isn't a command frame.
    EXPECT_EQ(DecodeBootloaderCommand(message, frame), E_FAIL);
}

TEST(BootloaderMessages, DeviceVersionAnswerParsesBack)
{
    Bytes message;
    // The builder takes prefix A before B, while the parser below returns B before A.
    BuildVersionAnswerSysEx(message, 0x11223344, 0x55667788, {2, 1, 0, 7});
    EXPECT_EQ(message.size(), 84u);
    FirmwareVersionFields version;
    ASSERT_EQ(ParseVersionAnswer(message, version), 0);
    EXPECT_EQ(version, (FirmwareVersionFields {2, 1, 0, 7}));
    uint32_t a = 0;
    uint32_t b = 0;
    ASSERT_EQ(ParseDeviceInfoReply(message, b, a), 0);
    EXPECT_EQ(a, 0x11223344u);
    EXPECT_EQ(b, 0x55667788u);
}

// The packet path writes data packets into a kept buffer; the bytes must be
// those of the general frame builder, for every length a packet can have.
TEST(BootloaderMessages, DataPacketsWrittenInPlaceMatchTheFrameBuilder)
{
    for (const BootloaderCommand kind : {BootloaderCommand::Data, BootloaderCommand::DataWithAcknowledgement}) {
        // Prefix words, code, address and count fill 14 plain bytes, exactly two groups, so data
        // starts on a group boundary. Lengths 6, 7 and 8 then end one byte before a boundary, on
        // it and one byte past it; 240 leaves a last group of two.
        for (const size_t length : {size_t{1}, size_t{6}, size_t{7}, size_t{8}, size_t{100}, size_t{239}, size_t{240}}) {
            Bytes data(length);
            // Mixes bytes with and without the top bit. The first seven are 80 A5 CA EF 14 39 5E,
            // whose group byte is 0x0F.
            for (size_t i = 0; i < length; ++i)
                data[i] = static_cast<uint8_t>(i * 37 + 0x80);
            Bytes command;
            ASSERT_EQ(MakeDataCommand(kind, 0x08012345, data, command), S_OK);
            Bytes expected;
            ASSERT_EQ(BuildBootloaderFrameSysEx(0xFFFFFFFF, 0x00020001, command, expected), S_OK);

            // 0xEE occurs in no finished message, since packed bytes are below 0x80 and the frame
            // bytes differ, so a byte left unwritten shows up. The comparison also checks
            // DataPacketSysExLength, as vectors of different size are unequal.
            Bytes written(DataPacketSysExLength(length), 0xEE);
            ASSERT_EQ(WriteDataPacketSysEx(0xFFFFFFFF, 0x00020001, kind, 0x08012345, data, written), S_OK);
            EXPECT_EQ(written, expected) << "length " << length;
        }
    }
    // One byte too little room must be refused rather than overrun.
    Bytes tooShort(DataPacketSysExLength(240) - 1);
    EXPECT_EQ(WriteDataPacketSysEx(0, 0, BootloaderCommand::Data, 0, Bytes(240), tooShort), E_INVALIDARG);
    Bytes room(DataPacketSysExLength(241));
    EXPECT_EQ(WriteDataPacketSysEx(0, 0, BootloaderCommand::Data, 0, Bytes(241), room), E_INVALIDARG);
    EXPECT_EQ(WriteDataPacketSysEx(0, 0, BootloaderCommand::VerifyRegion, 0, Bytes(4), room), E_INVALIDARG);
}

TEST(BootloaderMessages, ReadLittleEndian32CountsBytesPastTheEndAsZero)
{
    const Bytes bytes = {0x01, 0x02, 0x03, 0x04, 0x05};
    EXPECT_EQ(ReadLittleEndian32(bytes, 0), 0x04030201u);
    EXPECT_EQ(ReadLittleEndian32(bytes, 1), 0x05040302u);
    EXPECT_EQ(ReadLittleEndian32(bytes, 3), 0x0504u);
    EXPECT_EQ(ReadLittleEndian32(bytes, 5), 0u);
    // Adding 1 to this offset wraps to 0, so a bounds check on the sum would read the first byte
    // again and return a value other than 0.
    EXPECT_EQ(ReadLittleEndian32(bytes, SIZE_MAX), 0u);
}

} // namespace
} // namespace KW
