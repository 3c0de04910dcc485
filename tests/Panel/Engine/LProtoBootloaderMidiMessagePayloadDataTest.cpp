/*
 * Tests the step from a raw bootloader frame to the reference-counted payload object that carries
 * answer code, typed value and key. Frames come from the message builders and go through Decode,
 * whose result has three outcomes: S_OK with a payload, S_FALSE with none for the hello answer,
 * and E_FAIL with none for anything else. The value is a variant whose type depends on the answer
 * code, and later comparisons depend on that type as well as on the number.
 */
#include "Panel/Engine/LProtoBootloaderMidiMessagePayloadData.h"

#include "KWFramework/Utilities/Storage/StringT.h"
#include "Panel/Engine/BootloaderMessages.h"
#include "Panel/Engine/SevenBitPacking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KW {
namespace {

using Bytes = std::vector<uint8_t>;
using Payload = ConstRCPtr<LProtoBootloaderMidiMessagePayloadData>;

// A captured bootloader frame: prefix words 1..8, then the answer code and
// its fields.
Bytes BootloaderAnswerFrame(const Bytes& tail)
{
    // The frame builder puts its command bytes right after the prefix words, where an answer has
    // its code, so it can also make answers, including ones with missing or surplus bytes.
    Bytes message;
    BuildBootloaderFrameSysEx(0x04030201, 0x08070605, tail, message);
    return message;
}

TEST(BootloaderAnswerPayload, EachAnswerCodeCarriesItsValueAsAVariant)
{
    // Missing bytes count as zero, so 81 78 gives 0x78 and a region answer without its index gives
    // 0 but keeps its key. Surplus bytes are ignored: 84 3 9 9 9 is still 3. A start answer's
    // value is a UInt8, the others are UInt32.
    const struct {
        const char* name;
        Bytes tail;
        uint32_t code;
        VariantType type;
        uint32_t value;
        uint32_t key;
    } cases[] = {
        {"value answer", {0x81, 0x78, 0x56, 0x34, 0x12}, 0x81, VariantType::UInt32, 0x12345678, 0},
        {"value answer with its last bytes missing", {0x81, 0x78}, 0x81, VariantType::UInt32, 0x78, 0},
        {"negative answer", {0x82, 0xFF, 0xFF, 0xFF, 0xFF}, 0x82, VariantType::UInt32, 0xFFFFFFFF, 0},
        {"region answer", {0x83, 0xAA, 0xBB, 0xCC, 0xDD, 0x02, 0, 0, 0}, 0x83, VariantType::UInt32, 2, 0xDDCCBBAA},
        {"region answer without its index", {0x83, 0xAA, 0xBB, 0xCC, 0xDD}, 0x83, VariantType::UInt32, 0,
         0xDDCCBBAA},
        {"start answer", {0x84, 0xC8}, 0x84, VariantType::UInt8, 200, 0},
        {"start answer without its count", {0x84}, 0x84, VariantType::UInt8, 0, 0},
        {"start answer with bytes after the count", {0x84, 3, 9, 9, 9}, 0x84, VariantType::UInt8, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Payload payload;
        ASSERT_EQ(LProtoBootloaderMidiMessagePayloadData::Decode(BootloaderAnswerFrame(c.tail), payload), S_OK);
        ASSERT_TRUE(payload);
        EXPECT_EQ(payload->GetCode(), c.code);
        EXPECT_EQ(payload->GetValue().GetType(), c.type);
        EXPECT_EQ(payload->GetValue().AsUInt32(), c.value);
        EXPECT_EQ(payload->GetKey(), c.key);
    }
}

TEST(BootloaderAnswerPayload, AStartAnswerReadsItsCountAsAnUnsignedByte)
{
    Payload payload;
    ASSERT_EQ(LProtoBootloaderMidiMessagePayloadData::Decode(BootloaderAnswerFrame({0x84, 0xFF}), payload), S_OK);
    // The stored byte FF is widened without a sign to 255, while reading it as a signed byte gives
    // -1. HasUInt32Value also wants the variant to be a UInt32, so it says no although the number
    // is equal.
    EXPECT_EQ(payload->GetValue().AsInt32(), 255);
    EXPECT_EQ(payload->GetValue().AsInt8(), -1);
    EXPECT_FALSE(payload->HasUInt32Value(255));
}

TEST(BootloaderAnswerPayload, TheHelloAnswerHasNoPayload)
{
    // The pointer starts out filled, so the test shows that Decode clears it. S_FALSE is a success
    // code in the COM convention, so a caller that just tests for success must still check the
    // pointer before using it.
    Payload payload = LProtoBootloaderMidiMessagePayloadData::Create(0x81, 0);
    EXPECT_EQ(LProtoBootloaderMidiMessagePayloadData::Decode(BootloaderAnswerFrame({0x80}), payload), S_FALSE);
    EXPECT_FALSE(payload);
}

TEST(BootloaderAnswerPayload, AnythingButABootloaderAnswerFails)
{
    Bytes versionType = BootloaderAnswerFrame({0x81, 1, 2, 3, 4});
    versionType[4] = 0x71;
    // An empty command leaves a body of eight prefix bytes that ends before the answer code.
    Bytes shortFrame;
    BuildBootloaderFrameSysEx(0, 0, {}, shortFrame);
    const Bytes cases[] = {
        BootloaderAnswerFrame({0x85, 1, 2, 3, 4}), BootloaderAnswerFrame({0x7F}), BootloaderAnswerFrame({0xC6, 1, 2, 3, 4}), versionType,
        shortFrame, Bytes {0xF0, 0x00, 0x00, 0x17, 0x73}, Bytes {},
    };
    for (const Bytes& message : cases) {
        // Failure must clear an earlier payload too; otherwise a caller could take the previous
        // answer for the new one.
        Payload payload = LProtoBootloaderMidiMessagePayloadData::Create(0x81, 0);
        EXPECT_EQ(LProtoBootloaderMidiMessagePayloadData::Decode(message, payload), E_FAIL);
        EXPECT_FALSE(payload);
    }
}

TEST(BootloaderAnswerPayload, DeviceAnswersComeBackAsTheyWereBuilt)
{
    using Width = BootloaderAnswerFields::ValueWidth;
    const BootloaderAnswerFields cases[] = {
        {0x81, 0xCAFEBABE, Width::UInt32, 0},
        {0x82, 3, Width::UInt32, 0},
        {0x83, 9, Width::UInt32, 0x01020304},
        {0x84, 17, Width::UInt8, 0},
    };
    for (const BootloaderAnswerFields& fields : cases) {
        SCOPED_TRACE(fields.code);
        Bytes message;
        ASSERT_EQ(BuildBootloaderAnswerSysEx(message, 1, 2, fields), S_OK);
        Payload decoded;
        // Two routes have to agree: building a message and decoding it, and converting the same
        // fields directly with FromAnswer.
        ASSERT_EQ(LProtoBootloaderMidiMessagePayloadData::Decode(message, decoded), S_OK);
        const Payload direct = LProtoBootloaderMidiMessagePayloadData::FromAnswer(fields);
        ASSERT_TRUE(direct);
        EXPECT_EQ(decoded->GetCode(), direct->GetCode());
        EXPECT_EQ(decoded->GetValue().GetType(), direct->GetValue().GetType());
        // Reading as 64 bits shows that 0xCAFEBABE, which has its top bit set, isn't sign-extended
        // on the way.
        EXPECT_EQ(decoded->GetValue().AsUInt64(), fields.value);
        EXPECT_EQ(decoded->GetKey(), fields.key);
    }
    // The hello code and unknown codes give a null pointer, the latter even when the fields name a
    // width and a value.
    EXPECT_FALSE(LProtoBootloaderMidiMessagePayloadData::FromAnswer({0x80, 0, Width::None, 0}));
    EXPECT_FALSE(LProtoBootloaderMidiMessagePayloadData::FromAnswer({0x85, 1, Width::UInt32, 0}));
}

TEST(BootloaderAnswerPayload, CreateGivesAnEmptyValueForTheDecoderToSet)
{
    // Held through a non-const pointer, because the value is filled in after creation; the other
    // tests use a pointer to const.
    RCPtr<LProtoBootloaderMidiMessagePayloadData> payload = LProtoBootloaderMidiMessagePayloadData::Create(0x83, 7);
    EXPECT_EQ(payload->GetCode(), 0x83u);
    EXPECT_EQ(payload->GetKey(), 7u);
    EXPECT_TRUE(payload->GetValue().IsEmpty());
    // An empty value is not the same as zero. Only after SetUInt32 does the payload match a
    // number, and then just that one.
    EXPECT_FALSE(payload->HasUInt32Value(0));
    payload->GetValue().SetUInt32(0x1234);
    EXPECT_TRUE(payload->HasUInt32Value(0x1234));
    EXPECT_FALSE(payload->HasUInt32Value(0x1235));
    // Create hands over a single reference; a count of 2 here would mean that the object outlives
    // its last pointer.
    EXPECT_EQ(payload->GetRefCount(), 1);
}

TEST(BootloaderAnswerPayload, TextNamesCodeValueAndKey)
{
    Payload payload;
    // On the wire the key 4 comes before the value 0x1234, but the text gives the value first. Its
    // hex digits follow the variant's type: eight for a UInt32, two for the UInt8 of the start
    // answer below.
    ASSERT_EQ(LProtoBootloaderMidiMessagePayloadData::Decode(BootloaderAnswerFrame({0x83, 4, 0, 0, 0, 0x34, 0x12, 0, 0}),
                                                             payload),
              S_OK);
    EXPECT_EQ(std::u16string(payload->ToString().GetView()), u"answer 0x83, value 4660 (0x00001234), key 4");
    ASSERT_EQ(LProtoBootloaderMidiMessagePayloadData::Decode(BootloaderAnswerFrame({0x84, 2}), payload), S_OK);
    EXPECT_EQ(std::u16string(payload->ToString().GetView()), u"answer 0x84, value 2 (0x02), key 0");
}

} // namespace
} // namespace KW
