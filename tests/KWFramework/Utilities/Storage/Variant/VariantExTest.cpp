/*
 * Checks a variant that holds one value of a changing type: how it reads as numbers, how it is
 * shown as text, and how it stores text and blobs. A setter fixes the type, and the As methods
 * convert at the time of reading, parsing text as a number where the plain Variant uses its
 * length. Number texts are fed back through SetText to show that writing and parsing agree. Text
 * and blobs live in reference-counted buffers, and a copied variant gets a buffer of its own.
 */
#include "KWFramework/Utilities/Storage/RawBuffer.h"
#include "KWFramework/Utilities/Storage/VariantEx.h"

#include "SerializedBytes.h"
#include "Support/TextSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace KW {
namespace {

using TestSupport::Utf16;


VariantEx TextVariant(const char* utf8)
{
    VariantEx v;
    v.SetText(utf8);
    return v;
}

// Text values are parsed when they are read as numbers.
TEST(VariantExText, TextIsParsedWhenReadAsANumber)
{
    struct Case {
        const char* text;
        bool asBool;
        // Cut from the 32-bit reading: 300 is 0x12C, whose low byte 0x2C is 44. For -99999999999
        // the 32-bit reading stops at its minimum, whose low byte is 0.
        std::int8_t asInt8;
        std::int32_t asInt32;
        std::int64_t asInt64;
        std::uint16_t asUInt16;
        // The 64-bit value modulo 2^32: 99999999999 less 23 times 4294967296 is 1215752191.
        std::uint32_t asUInt32;
        // Negative text wraps around, so -1 gives the maximum, while text too large for 64 bits
        // stops at the maximum.
        std::uint64_t asUInt64;
        double asDouble;
    };
    constexpr auto kInt32Max = std::numeric_limits<std::int32_t>::max();
    constexpr auto kInt32Min = std::numeric_limits<std::int32_t>::min();
    constexpr auto kInt64Max = std::numeric_limits<std::int64_t>::max();
    constexpr auto kUInt64Max = std::numeric_limits<std::uint64_t>::max();
    // Only the word true, in any letter case and with nothing after it, reads as true; the text 1
    // does not. Numbers skip leading white space and end at the first character that does not fit,
    // so 42abc is 42, while a space after the sign gives 0. Integer parsing stops at the decimal
    // point, so -2.5e1x is -2 as an integer but -25 as a double.
    const Case cases[] = {
        {"TRUE", true, 0, 0, 0, 0, 0, 0, 0},
        {"tRuE", true, 0, 0, 0, 0, 0, 0, 0},
        {"1", false, 1, 1, 1, 1, 1, 1, 1},
        {"true ", false, 0, 0, 0, 0, 0, 0, 0},
        {" 42abc", false, 42, 42, 42, 42, 42, 42, 42},
        {"\t\n+7", false, 7, 7, 7, 7, 7, 7, 7},
        {"-1", false, -1, -1, -1, 65535, 0xFFFFFFFFu, kUInt64Max, -1},
        {"300", false, 44, 300, 300, 300, 300, 300, 300},
        // Too large for 32 bits: the 32-bit parser stops at its limit, while
        // the unsigned 32-bit reading cuts the 64-bit value.
        {"99999999999", false, -1, kInt32Max, 99999999999, 65535, 1215752191u, 99999999999u, 99999999999.0},
        {"-99999999999", false, 0, kInt32Min, -99999999999, 0, 3079215105u, 18446743973709551617u, -99999999999.0},
        {"18446744073709551615", false, -1, kInt32Max, kInt64Max, 65535, 0xFFFFFFFFu, kUInt64Max,
         18446744073709551615.0},
        {"99999999999999999999", false, -1, kInt32Max, kInt64Max, 65535, 0xFFFFFFFFu, kUInt64Max, 1e20},
        {"  -2.5e1x", false, -2, -2, -2, 65534, 0xFFFFFFFEu, 0xFFFFFFFFFFFFFFFEu, -25},
        {"1,5", false, 1, 1, 1, 1, 1, 1, 1},
        {"0.1", false, 0, 0, 0, 0, 0, 0, 0.1},
        {"abc", false, 0, 0, 0, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0, 0, 0, 0},
        {"- 5", false, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const VariantEx v = TextVariant(c.text);
        EXPECT_EQ(v.AsBool(), c.asBool);
        EXPECT_EQ(v.AsInt8(), c.asInt8);
        // The unsigned byte has the same bits as the signed one, so the table needs no column for
        // it.
        EXPECT_EQ(v.AsUInt8(), static_cast<std::uint8_t>(c.asInt8));
        // Follows the 32-bit reading and keeps its low half, so large text is limited to 32 bits
        // first and then cut.
        EXPECT_EQ(v.AsInt16(), static_cast<std::int16_t>(c.asInt32));
        EXPECT_EQ(v.AsInt32(), c.asInt32);
        EXPECT_EQ(v.AsInt64(), c.asInt64);
        EXPECT_EQ(v.AsUInt16(), c.asUInt16);
        EXPECT_EQ(v.AsUInt32(), c.asUInt32);
        EXPECT_EQ(v.AsUInt64(), c.asUInt64);
        EXPECT_EQ(v.AsDouble(), c.asDouble);
        EXPECT_EQ(v.AsFloat(), static_cast<float>(c.asDouble));
    }
}

TEST(VariantExText, FloatingPointTextFollowsCNotation)
{
    EXPECT_EQ(TextVariant("1.5").AsDouble(), 1.5);
    EXPECT_EQ(TextVariant(" 1e3").AsFloat(), 1000.0f);
    EXPECT_TRUE(std::isinf(TextVariant("inf").AsDouble()));
    // NaN is unequal to itself, so it has to be tested with isnan and not by comparison.
    EXPECT_TRUE(std::isnan(TextVariant("nan").AsDouble()));
    // The first byte of a multi-byte character ends the number like any other foreign character.
    EXPECT_EQ(TextVariant("1.5\xC3\xA9").AsDouble(), 1.5);
}

// The same text has two meanings as a number: the plain type gives its length 3 and so true, the
// extended type parses it to 0 and false. Copying a value into the plain type therefore changes
// what its numeric reads return.
TEST(VariantExText, ThePlainVariantReadsTheSameTextAsItsLength)
{
    const VariantEx ex = TextVariant("abc");
    const Variant plain(ex);
    EXPECT_EQ(plain.AsInt32(), 3);
    EXPECT_TRUE(plain.AsBool());
    EXPECT_EQ(ex.AsInt32(), 0);
    EXPECT_FALSE(ex.AsBool());
}

TEST(VariantExText, NonTextTypesKeepTheFixedRules)
{
    VariantEx v;
    v.SetFloat(-2.5f);
    // A stored float is rounded to -3, not truncated to -2 as a C++ cast would do.
    EXPECT_EQ(v.AsInt32(), -3);
    // Widening depends on the target: a signed byte of -1 becomes 255 as 16 bits unsigned, from
    // the byte alone, but 4294967295 as 32 bits unsigned, with the sign extended.
    v.SetInt8(-1);
    EXPECT_EQ(v.AsUInt16(), 255);
    EXPECT_EQ(v.AsInt16(), -1);
    EXPECT_EQ(v.AsUInt32(), 4294967295u);
}

TEST(VariantExTextForm, EachTypeHasItsText)
{
    struct Case {
        const char* name;
        std::function<void(VariantEx&)> set;
        std::u16string text;
    };
    // Signed values narrower than 32 bits are sign-extended for the hexadecimal part, so an int8
    // of -1 shows eight digits, while 5 is padded only to two. Unsigned 64-bit values appear as
    // bare hexadecimal without a decimal part. An empty text stays empty and is not shown like an
    // empty variant.
    const Case cases[] = {
        {"empty", [](VariantEx&) {}, u"<empty>"},
        {"true", [](VariantEx& v) { v.SetBool(true); }, u"true"},
        {"false", [](VariantEx& v) { v.SetBool(false); }, u"false"},
        {"int8 -1", [](VariantEx& v) { v.SetInt8(-1); }, u"-1 (0xFFFFFFFF)"},
        {"int8 5", [](VariantEx& v) { v.SetInt8(5); }, u"5 (0x05)"},
        {"uint8 255", [](VariantEx& v) { v.SetUInt8(255); }, u"255 (0xFF)"},
        {"int16 -2", [](VariantEx& v) { v.SetInt16(-2); }, u"-2 (0xFFFFFFFE)"},
        {"int16 300", [](VariantEx& v) { v.SetInt16(300); }, u"300 (0x012C)"},
        {"uint16 65535", [](VariantEx& v) { v.SetUInt16(65535); }, u"65535 (0xFFFF)"},
        {"int32 -1", [](VariantEx& v) { v.SetInt32(-1); }, u"-1 (0xFFFFFFFF)"},
        {"int32 42", [](VariantEx& v) { v.SetInt32(42); }, u"42 (0x0000002A)"},
        {"uint32 max", [](VariantEx& v) { v.SetUInt32(4294967295u); }, u"4294967295 (0xFFFFFFFF)"},
        {"float 1.5", [](VariantEx& v) { v.SetFloat(1.5f); }, u"1.500000"},
        {"double -0.1", [](VariantEx& v) { v.SetDouble(-0.1); }, u"-0.100000"},
        {"int64 -1", [](VariantEx& v) { v.SetInt64(-1); }, u"-1 (0xFFFFFFFFFFFFFFFF)"},
        {"int64 255", [](VariantEx& v) { v.SetInt64(255); }, u"255 (0xFF)"},
        {"int64 min", [](VariantEx& v) { v.SetInt64(std::numeric_limits<std::int64_t>::min()); },
         u"-9223372036854775808 (0x8000000000000000)"},
        {"uint64 255", [](VariantEx& v) { v.SetUInt64(255); }, u"FF"},
        {"uint64 max", [](VariantEx& v) { v.SetUInt64(~std::uint64_t{0}); }, u"FFFFFFFFFFFFFFFF"},
        {"text", [](VariantEx& v) { v.SetText("h\xC3\xA9llo"); }, u"h\u00E9llo"},
        {"empty text", [](VariantEx& v) { v.SetText(""); }, u""},
        {"empty blob", [](VariantEx& v) { v.SetBlob(nullptr, 0); }, u"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VariantEx v;
        c.set(v);
        EXPECT_EQ(Utf16(v.ToString()), c.text);
        // The argument must make no difference for these types, nor must the choice of display
        // method.
        EXPECT_EQ(Utf16(v.ToString(3)), c.text);
        EXPECT_EQ(Utf16(v.ToDisplayString(2)), c.text);
    }
}

TEST(VariantExTextForm, ABlobShowsTheAddressItHolds)
{
    const unsigned char bytes[] = {1, 2, 3};
    VariantEx v;
    v.SetBlob(bytes, 3);
    std::uint32_t size = 0;
    // The expected address is read back from the variant, because it is the variant's own pointer
    // that appears in the text and it changes from run to run.
    const auto address = reinterpret_cast<std::uintptr_t>(v.GetData(size));
    EXPECT_EQ(Utf16(v.ToString()), Utf16(WideString::Format(u"%llX", static_cast<std::uint64_t>(address))));
}

// The decimal part of an integer's text reads back as the same value, and a
// floating-point text as the value to six decimals.
TEST(VariantExTextForm, NumberTextsReadBackAsTheirValue)
{
    struct Case {
        const char* name;
        std::function<void(VariantEx&)> set;
    };
    // The unsigned 64-bit type is absent because its text is bare hexadecimal and would not read
    // back as a decimal number.
    const Case cases[] = {
        {"int8 min", [](VariantEx& v) { v.SetInt8(-128); }},
        {"int8 max", [](VariantEx& v) { v.SetInt8(127); }},
        {"uint8 max", [](VariantEx& v) { v.SetUInt8(255); }},
        {"int16 min", [](VariantEx& v) { v.SetInt16(-32768); }},
        {"uint16 max", [](VariantEx& v) { v.SetUInt16(65535); }},
        {"int32 min", [](VariantEx& v) { v.SetInt32(std::numeric_limits<std::int32_t>::min()); }},
        {"int32 max", [](VariantEx& v) { v.SetInt32(std::numeric_limits<std::int32_t>::max()); }},
        {"uint32 max", [](VariantEx& v) { v.SetUInt32(std::numeric_limits<std::uint32_t>::max()); }},
        {"int64 min", [](VariantEx& v) { v.SetInt64(std::numeric_limits<std::int64_t>::min()); }},
        {"int64 max", [](VariantEx& v) { v.SetInt64(std::numeric_limits<std::int64_t>::max()); }},
        {"zero", [](VariantEx& v) { v.SetInt32(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VariantEx number;
        c.set(number);
        VariantEx text;
        // The text of -128 is followed by a space and its hexadecimal form in brackets. Parsing
        // stops at that space, so only the decimal part counts.
        text.SetText(std::string(number.ToString().ToNarrow().GetView()));
        EXPECT_EQ(text.AsInt64(), number.AsInt64());
        EXPECT_EQ(text.AsUInt32(), number.AsUInt32());
    }
    for (const double value : {0.0, -1.25, 3.141592, 123456.5, -1e9}) {
        SCOPED_TRACE(value);
        VariantEx number;
        number.SetDouble(value);
        VariantEx text;
        text.SetText(std::string(number.ToString().ToNarrow().GetView()));
        // Six decimals round by at most half a millionth, which lies within this tolerance.
        EXPECT_NEAR(text.AsDouble(), value, 1e-6);
    }
}

TEST(VariantExBlocks, BlocksLiveInReferenceCountedBuffers)
{
    VariantEx v;
    v.SetText("abc");
    ASSERT_TRUE(v.GetBlob());
    // GetString points straight into the buffer, so the pointer is good only as long as something
    // holds that buffer.
    EXPECT_EQ(v.GetBlob()->GetData(), v.GetString());
    // This second reference keeps the block alive when the variant changes type below. The count
    // falling from 2 to 1 shows that the variant released its share.
    const ConstRCPtr<LIBuffer> held = v.GetBlob();
    EXPECT_EQ(held->GetRefCount(), 2);
    v.SetInt32(1);
    EXPECT_FALSE(v.GetBlob());
    EXPECT_EQ(held->GetRefCount(), 1);
}

TEST(VariantExBlocks, CopiesGetTheirOwnBuffer)
{
    VariantEx v;
    v.SetText("shared?");
    const VariantEx copy(v);
    ASSERT_TRUE(copy.GetBlob());
    EXPECT_NE(copy.GetBlob().Get(), v.GetBlob().Get());
    EXPECT_STREQ(copy.GetString(), "shared?");
    // Text set from a C string counts its terminator: seven characters and the zero.
    EXPECT_EQ(copy.GetLength(), 8u);

    Variant plain;
    plain = v;
    // The source is cleared before plain is read, so a copy that merely pointed into its block
    // would fail here.
    v.Clear();
    EXPECT_STREQ(plain.GetString(), "shared?");
    VariantEx back(plain);
    EXPECT_STREQ(back.GetString(), "shared?");
    EXPECT_TRUE(back.GetBlob());
}

TEST(VariantExBlocks, SetTextFromBufferCopiesTheWholeBuffer)
{
    const ConstRCPtr<LIBuffer> buffer = CreateRawBuffer(3, 0, ZeroFill::Yes);
    std::memcpy(buffer->GetData(), "42", 3);
    VariantEx v;
    // An earlier number makes sure that the call replaces the type as well as the content.
    v.SetInt64(9);
    EXPECT_EQ(v.SetTextFromBuffer(buffer), VariantType::Text);
    EXPECT_EQ(v.GetLength(), 3u);
    EXPECT_STREQ(v.GetString(), "42");
    EXPECT_EQ(v.AsInt32(), 42);
    EXPECT_NE(v.GetBlob().Get(), buffer.Get());
    // Changing the source afterwards must not reach the variant, which shows that the bytes were
    // copied and not shared.
    std::memcpy(buffer->GetData(), "77", 3);
    EXPECT_EQ(v.AsInt32(), 42);
}

TEST(VariantExBlocks, TextFromABufferWithoutItsZeroStillEndsInsideTheBlock)
{
    const ConstRCPtr<LIBuffer> buffer = CreateRawBuffer(3, 0, ZeroFill::Yes);
    // All three bytes are letters and none is a terminator. The variant must keep a zero behind
    // them without counting it, so the length stays 3 while GetString still ends correctly.
    std::memcpy(buffer->GetData(), "abc", 3);
    VariantEx v;
    v.SetTextFromBuffer(buffer);
    EXPECT_EQ(v.GetLength(), 3u);
    EXPECT_STREQ(v.GetString(), "abc");
    EXPECT_EQ(Utf16(v.ToString()), u"abc");

    // The copy has to carry that uncounted zero too; copying only the three counted bytes would
    // leave its text unterminated.
    const VariantEx copy(v);
    EXPECT_STREQ(copy.GetString(), "abc");
}

TEST(VariantExBlocks, AnEmptyBufferGivesAnEmptyText)
{
    VariantEx v;
    // A buffer of size 0 is still a text, with length 0 and a non-null pointer, and a copy keeps
    // that type. A null buffer, tested last, makes the variant empty instead.
    EXPECT_EQ(v.SetTextFromBuffer(CreateRawBuffer(0, 0, ZeroFill::Yes)), VariantType::Text);
    EXPECT_EQ(v.GetLength(), 0u);
    ASSERT_NE(v.GetString(), nullptr);
    EXPECT_STREQ(v.GetString(), "");
    EXPECT_EQ(v.AsInt32(), 0);
    const VariantEx copy(v);
    EXPECT_EQ(copy.GetType(), VariantType::Text);
    EXPECT_EQ(Utf16(copy.ToString()), u"");

    EXPECT_EQ(v.SetTextFromBuffer(ConstRCPtr<LIBuffer>()), VariantType::Empty);
}

} // namespace
} // namespace KW
