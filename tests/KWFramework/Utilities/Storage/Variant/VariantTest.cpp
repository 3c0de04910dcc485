/*
 * Checks the plain Variant: how a stored value converts to other types, what its data accessors
 * hand out, and who owns the bytes behind it. The conversion table fills a fresh variant through a
 * setter and compares its readings with fixed results. The data and copy tests tell apart three
 * kinds of storage: numbers in a value field, blobs and texts in a block the variant owns, and
 * external blocks it merely points to. That difference decides what a copy shares with its source.
 */
#include "KWFramework/Utilities/Storage/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace KW {
namespace {

// The two minimums are also what AsInt32 and AsInt64 give for a floating-point value outside their
// range, NaN included.
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t kUInt64Max = std::numeric_limits<std::uint64_t>::max();

const unsigned char kTwoBytes[] = {0x01, 0x02};
// The eighth byte has its top bit set, so the signed 64-bit reading is negative. The ninth byte
// must not affect any number.
const unsigned char kNineBytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88, 0x09};

// Every conversion of one value, as the fixed rules give it.
struct ConversionCase {
    const char* name;
    // Receives a new variant, which is why the row "empty" can do nothing here.
    std::function<void(Variant&)> set;
    // Does not follow from the integer readings: -0.4 is true although it rounds to 0. An external
    // block is true when its address is not null, even with size 0, while a blob or text without
    // content is false.
    bool asBool;
    // The low byte of the 32-bit signed reading, so uint8 255 gives -1. Float 1e10 first becomes
    // kInt32Min, whose low byte is 0.
    std::int8_t asInt8;
    std::int16_t asInt16;
    // Wider integers lose their upper bits, so uint32 max gives -1, but a floating-point value out
    // of range gives kInt32Min instead of wrapping.
    std::int32_t asInt32;
    // Unsigned sources are zero-extended: uint32 max stays 4294967295 here, though its 32-bit
    // signed reading is -1.
    std::int64_t asInt64;
    std::uint8_t asUInt8;
    // An int8 is not sign-extended here: -1 gives 0x00FF, although the 32-bit and 64-bit unsigned
    // readings of the same value have all bits set.
    std::uint16_t asUInt16;
    // Large floating-point values keep the low half of their signed 64-bit reading. 1e10 gives
    // 10000000000 - 2 * 4294967296 = 1410065408; 1e19 is out of signed range, and the low half of
    // kInt64Min is 0.
    std::uint32_t asUInt32;
    // Covers the range above the signed maximum, so double 1e19 comes through whole while asInt64
    // falls to kInt64Min.
    std::uint64_t asUInt64;
    // Blobs pass through the signed 64-bit reading, so the nine-byte blob is negative. The maximum
    // of uint64 has no exact double and rounds up to 18446744073709551616.
    double asDouble;
    // The float reading where it does not follow from the double one.
    std::optional<float> asFloat = std::nullopt;
};

// Fractions round to the nearest integer with halves away from zero: 2.5 gives 3, -2.5 gives -3
// and 2.4 gives 2. Expected doubles such as static_cast<double>(2.4f) are widened from float
// because 2.4f and 2.4 are different numbers. Block bytes are little-endian with missing upper
// bytes taken as zero, so 01 02 reads as 0x0201, or 513.
const ConversionCase kConversions[] = {
    {"empty", [](Variant&) {}, false, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"bool true", [](Variant& v) { v.SetBool(true); }, true, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {"bool false", [](Variant& v) { v.SetBool(false); }, false, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"int8 -1", [](Variant& v) { v.SetInt8(-1); }, true, -1, -1, -1, -1, 255, 255, 0xFFFFFFFFu, kUInt64Max, -1},
    {"int8 min", [](Variant& v) { v.SetInt8(-128); }, true, -128, -128, -128, -128, 0x80, 0x80, 0xFFFFFF80u,
     0xFFFFFFFFFFFFFF80u, -128},
    {"uint8 255", [](Variant& v) { v.SetUInt8(255); }, true, -1, 255, 255, 255, 255, 255, 255, 255, 255},
    {"int16 -2", [](Variant& v) { v.SetInt16(-2); }, true, -2, -2, -2, -2, 0xFE, 0xFFFE, 0xFFFFFFFEu,
     0xFFFFFFFFFFFFFFFEu, -2},
    {"uint16 65535", [](Variant& v) { v.SetUInt16(65535); }, true, -1, -1, 65535, 65535, 255, 65535, 65535, 65535,
     65535},
    {"int32 0x12345678", [](Variant& v) { v.SetInt32(0x12345678); }, true, 0x78, 0x5678, 0x12345678, 0x12345678,
     0x78, 0x5678, 0x12345678, 0x12345678, 305419896},
    {"int32 min", [](Variant& v) { v.SetInt32(kInt32Min); }, true, 0, 0, kInt32Min, kInt32Min, 0, 0, 0x80000000u,
     0xFFFFFFFF80000000u, -2147483648.0},
    {"uint32 max", [](Variant& v) { v.SetUInt32(0xFFFFFFFFu); }, true, -1, -1, -1, 0xFFFFFFFF, 255, 65535,
     0xFFFFFFFFu, 0xFFFFFFFFu, 4294967295.0},
    {"int64 -1", [](Variant& v) { v.SetInt64(-1); }, true, -1, -1, -1, -1, 255, 65535, 0xFFFFFFFFu, kUInt64Max, -1},
    {"int64 0x123456789ABCDEF0", [](Variant& v) { v.SetInt64(0x123456789ABCDEF0); }, true,
     static_cast<std::int8_t>(0xF0), static_cast<std::int16_t>(0xDEF0), static_cast<std::int32_t>(0x9ABCDEF0),
     0x123456789ABCDEF0, 0xF0, 0xDEF0, 0x9ABCDEF0u, 0x123456789ABCDEF0u, 1311768467463790320.0},
    {"uint64 max", [](Variant& v) { v.SetUInt64(kUInt64Max); }, true, -1, -1, -1, -1, 255, 65535, 0xFFFFFFFFu,
     kUInt64Max, 18446744073709551616.0},
    {"float 2.5", [](Variant& v) { v.SetFloat(2.5f); }, true, 3, 3, 3, 3, 3, 3, 3, 3, 2.5},
    {"float -2.5", [](Variant& v) { v.SetFloat(-2.5f); }, true, -3, -3, -3, -3, 253, 65533, 0xFFFFFFFDu,
     0xFFFFFFFFFFFFFFFDu, -2.5},
    {"float 2.4", [](Variant& v) { v.SetFloat(2.4f); }, true, 2, 2, 2, 2, 2, 2, 2, 2, static_cast<double>(2.4f)},
    // Only the 64-bit conversions add the half in single precision, where
    // 0.49999997 + 0.5 rounds up to 1.
    {"float just below a half", [](Variant& v) { v.SetFloat(0.49999997f); }, true, 0, 0, 0, 1, 0, 0, 0, 1,
     static_cast<double>(0.49999997f)},
    {"float 1e10", [](Variant& v) { v.SetFloat(1e10f); }, true, 0, 0, kInt32Min, 10000000000, 0, 0, 1410065408u,
     10000000000u, 1e10},
    {"float zero", [](Variant& v) { v.SetFloat(0.0f); }, false, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"double -1", [](Variant& v) { v.SetDouble(-1.0); }, true, -1, -1, -1, -1, 255, 65535, 0xFFFFFFFFu, kUInt64Max,
     -1},
    {"double 3e9", [](Variant& v) { v.SetDouble(3e9); }, true, 0, 0, kInt32Min, 3000000000, 0, 0, 3000000000u,
     3000000000u, 3e9},
    {"double 1e19", [](Variant& v) { v.SetDouble(1e19); }, true, 0, 0, kInt32Min, kInt64Min, 0, 0, 0,
     10000000000000000000u, 1e19},
    {"double -0.4", [](Variant& v) { v.SetDouble(-0.4); }, true, 0, 0, 0, 0, 0, 0, 0, 0, -0.4},
    {"blob 01 02", [](Variant& v) { v.SetBlob(kTwoBytes, 2); }, true, 1, 0x0201, 0x0201, 0x0201, 1, 0x0201, 0x0201,
     0x0201, 513},
    {"blob of nine bytes", [](Variant& v) { v.SetBlob(kNineBytes, 9); }, true, 1, 0x0201, 0x04030201,
     static_cast<std::int64_t>(0x8807060504030201u), 1, 0x0201, 0x04030201, 0x8807060504030201u,
     static_cast<double>(static_cast<std::int64_t>(0x8807060504030201u)), static_cast<float>(0x04030201)},
    {"empty blob", [](Variant& v) { v.SetBlob(nullptr, 0); }, false, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"external block", [](Variant& v) { v.SetExternalData(kTwoBytes, 2); }, true, 1, 0x0201, 0x0201, 0x0201, 1,
     0x0201, 0x0201, 0x0201, 513},
    {"external block without bytes", [](Variant& v) { v.SetExternalData(kTwoBytes, 0); }, true, 0, 0, 0, 0, 0, 0,
     0, 0, 0},
    {"external null block", [](Variant& v) { v.SetExternalData(nullptr, 0); }, false, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    // The plain variant reads a text as its length without the terminator.
    {"text abc", [](Variant& v) { v.SetText("abc"); }, true, 3, 3, 3, 3, 3, 3, 3, 3, 3},
    {"empty text", [](Variant& v) { v.SetText(""); }, false, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

TEST(VariantConversion, EveryTypeConvertsByTheFixedRules)
{
    for (const ConversionCase& c : kConversions) {
        SCOPED_TRACE(c.name);
        Variant v;
        c.set(v);
        EXPECT_EQ(v.AsBool(), c.asBool);
        EXPECT_EQ(v.AsInt8(), c.asInt8);
        EXPECT_EQ(v.AsInt16(), c.asInt16);
        EXPECT_EQ(v.AsInt32(), c.asInt32);
        EXPECT_EQ(v.AsInt64(), c.asInt64);
        EXPECT_EQ(v.AsUInt8(), c.asUInt8);
        EXPECT_EQ(v.AsUInt16(), c.asUInt16);
        EXPECT_EQ(v.AsUInt32(), c.asUInt32);
        EXPECT_EQ(v.AsUInt64(), c.asUInt64);
        EXPECT_EQ(v.AsDouble(), c.asDouble);
        // Rows without a float reading expect their double narrowed. The nine-byte blob needs its
        // own, since its float comes from the first four bytes, 0x04030201, and its double from
        // eight.
        EXPECT_EQ(v.AsFloat(), c.asFloat.value_or(static_cast<float>(c.asDouble)));
    }
}

// NaN does not compare equal to anything, itself included, so the floating-point readings are
// checked with isnan.
TEST(VariantConversion, NotANumberIsTrueAndOutOfRangeForIntegers)
{
    Variant v;
    v.SetDouble(std::nan(""));
    EXPECT_TRUE(v.AsBool());
    EXPECT_EQ(v.AsInt32(), kInt32Min);
    EXPECT_EQ(v.AsInt64(), kInt64Min);
    EXPECT_TRUE(std::isnan(v.AsDouble()));
    EXPECT_TRUE(std::isnan(v.AsFloat()));
}

// 0.1 has to land on the nearest float, the value of the literal 0.1f, and 1e300 lies beyond the
// float range and becomes infinite.
TEST(VariantConversion, ADoubleNarrowsToFloat)
{
    Variant v;
    v.SetDouble(0.1);
    EXPECT_EQ(v.AsFloat(), 0.1f);
    v.SetDouble(1e300);
    EXPECT_TRUE(std::isinf(v.AsFloat()));
}

TEST(VariantConstruction, NewVariantIsEmptyAndTheUnsignedConstructorMakesUInt32)
{
    const Variant empty;
    EXPECT_EQ(empty.GetType(), VariantType::Empty);
    EXPECT_EQ(empty.GetLength(), 0u);
    // The u suffix picks the unsigned constructor, which stores a UInt32.
    const Variant value(7u);
    EXPECT_EQ(value.GetType(), VariantType::UInt32);
    EXPECT_EQ(value.AsUInt32(), 7u);
}

// What GetData and GetDataConst give for each type: the value field's width
// for numbers, the block for the block types.
TEST(VariantData, AccessorsGiveTheValueFieldOrTheBlock)
{
    struct Case {
        const char* name;
        std::function<void(Variant&)> set;
        std::uint32_t size;
        // Differs from size in one row: externally modifiable data is handed out by GetData, while
        // GetDataConst gives null and 0 for it.
        std::uint32_t constSize;
    };
    // The variants keep this address without copying the bytes, so the array must outlive them. It
    // is not const because one row offers it for modification.
    unsigned char external[3] = {1, 2, 3};
    const Case cases[] = {
        {"empty", [](Variant&) {}, 0, 0},
        {"bool", [](Variant& v) { v.SetBool(true); }, 1, 1},
        {"int8", [](Variant& v) { v.SetInt8(1); }, 1, 1},
        {"uint8", [](Variant& v) { v.SetUInt8(1); }, 1, 1},
        {"int16", [](Variant& v) { v.SetInt16(1); }, 2, 2},
        {"uint16", [](Variant& v) { v.SetUInt16(1); }, 2, 2},
        {"int32", [](Variant& v) { v.SetInt32(1); }, 4, 4},
        {"uint32", [](Variant& v) { v.SetUInt32(1); }, 4, 4},
        {"float", [](Variant& v) { v.SetFloat(1); }, 4, 4},
        {"double", [](Variant& v) { v.SetDouble(1); }, 8, 8},
        {"int64", [](Variant& v) { v.SetInt64(1); }, 8, 8},
        {"uint64", [](Variant& v) { v.SetUInt64(1); }, 8, 8},
        {"external", [&](Variant& v) { v.SetExternalData(external, 3); }, 3, 3},
        {"external, modifiable only", [&](Variant& v) { v.SetExternalModifiableData(external, 3); }, 3, 0},
        {"blob", [](Variant& v) { v.SetBlob(kNineBytes, 9); }, 9, 9},
        {"text", [](Variant& v) { v.SetText("hi"); }, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Variant v;
        c.set(v);
        // 99 matches no expected size, so an accessor that leaves the size unwritten is caught,
        // also in the rows that expect 0.
        std::uint32_t size = 99;
        const void* data = v.GetData(size);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(data != nullptr, c.size != 0);
        std::uint32_t constSize = 99;
        // Calling through a const reference shows that GetDataConst works on a const variant.
        const void* constData = static_cast<const Variant&>(v).GetDataConst(constSize);
        EXPECT_EQ(constSize, c.constSize);
        EXPECT_EQ(constData != nullptr, c.constSize != 0);
    }
}

TEST(VariantData, NumbersAreStoredLittleEndianWithTheRestZero)
{
    Variant v;
    v.SetUInt32(0x01020304);
    std::uint32_t size = 0;
    const auto* bytes = static_cast<const unsigned char*>(v.GetData(size));
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[3], 0x01);
    // Replaces a wider number with a narrower one. Were the old bytes 04 03 02 01 not cleared, the
    // 16-bit reading below would be 0x03FF instead of 0x00FF.
    v.SetInt8(-1);
    v.GetData(size);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(v.AsUInt64(), kUInt64Max);
    EXPECT_EQ(v.AsUInt16(), 0x00FF);
}

// The explicit length 5 carries the inner zero into SetText, which still ends the text there: "ab"
// plus its terminator makes a length of 3. Once a number is stored, GetString gives null.
TEST(VariantData, TextIsZeroTerminatedAndCountsItsTerminator)
{
    Variant v;
    v.SetText(std::string_view("ab\0cd", 5));
    EXPECT_EQ(v.GetType(), VariantType::Text);
    EXPECT_STREQ(v.GetString(), "ab");
    EXPECT_EQ(v.GetLength(), 3u);
    v.SetInt32(1);
    EXPECT_EQ(v.GetString(), nullptr);
}

// GetData returns the caller's own address, and a copy points to the same bytes: after external[0]
// becomes 7 the copy reads 7 too. The caller's block must therefore outlive the variant and its
// copies.
TEST(VariantData, ExternalDataIsNotCopiedOrFreed)
{
    unsigned char external[2] = {5, 6};
    Variant v;
    v.SetExternalModifiableData(external, 2);
    std::uint32_t size = 0;
    EXPECT_EQ(v.GetData(size), external);
    const Variant copy(v);
    EXPECT_EQ(copy.GetType(), VariantType::ExternalModifiableData);
    EXPECT_EQ(copy.AsInt16(), 0x0605);
    external[0] = 7;
    EXPECT_EQ(copy.AsInt8(), 7);
}

// Covers both the copy constructor and assignment over a variant that already owns a text. Each
// time the source is then overwritten or cleared, and the target has to keep its bytes.
TEST(VariantCopy, ACopyOwnsABlockOfItsOwn)
{
    Variant blob;
    blob.SetBlob(kNineBytes, 9);
    Variant copy(blob);
    std::uint32_t size = 0;
    std::uint32_t copySize = 0;
    const void* original = blob.GetData(size);
    const void* copied = copy.GetData(copySize);
    // Asserted rather than expected, because memcmp below reads nine bytes from the copy.
    ASSERT_EQ(copySize, 9u);
    EXPECT_NE(copied, original);
    EXPECT_EQ(std::memcmp(copied, kNineBytes, 9), 0);

    blob.SetInt32(5);
    EXPECT_EQ(copy.AsInt64(), static_cast<std::int64_t>(0x8807060504030201u));

    Variant text;
    text.SetText("first");
    text = copy;
    EXPECT_EQ(text.GetType(), VariantType::Blob);
    copy.Clear();
    EXPECT_EQ(text.AsInt8(), 1);
}

// The target owns a text beforehand; after the assignment nothing of it may show, so GetString has
// to give null.
TEST(VariantCopy, NumbersCopyTheirValueAndType)
{
    Variant a;
    a.SetInt16(-300);
    Variant b;
    b.SetText("replaced");
    b = a;
    EXPECT_EQ(b.GetType(), VariantType::Int16);
    EXPECT_EQ(b.AsInt32(), -300);
    EXPECT_EQ(b.GetString(), nullptr);
}

TEST(VariantCopy, SelfAssignmentKeepsTheValue)
{
    Variant v;
    v.SetText("kept");
    // Assigning through a reference still reaches the same object, without the compiler warning
    // that a plain v = v can draw. Assignment must not release the block before it has read from
    // it.
    Variant& same = v;
    v = same;
    EXPECT_EQ(v.GetType(), VariantType::Text);
    EXPECT_STREQ(v.GetString(), "kept");
}

// An empty blob keeps its type when copied although there is no block to duplicate. The copy has
// to report null and size 0.
TEST(VariantCopy, AnOwnedTypeWithoutBytesIsCopiedWithoutSharingAnAddress)
{
    Variant v;
    v.SetBlob(nullptr, 0);
    const Variant copy(v);
    EXPECT_EQ(copy.GetType(), VariantType::Blob);
    std::uint32_t size = 1;
    // The cast is needed because GetData is called on a const object here. Size starts at 1 so
    // that the 0 must be written.
    EXPECT_EQ(const_cast<Variant&>(copy).GetData(size), nullptr);
    EXPECT_EQ(size, 0u);
}

} // namespace
} // namespace KW
