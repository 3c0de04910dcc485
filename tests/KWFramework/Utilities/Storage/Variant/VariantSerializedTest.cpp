/*
 * Checks how a VariantEx reads a serialized value, and what it converts, prints and copies
 * afterwards. The tests build byte strings with the helpers from SerializedBytes.h, hand them to
 * SetFromSerialized, and then look at the result code, the type and the value. Three 32-bit words
 * (total length, numbering, type code) come before the value bytes, and the value of an array is a
 * run of such serialized elements. Single values come first, then arrays, then randomly damaged
 * input; no state passes from one test to another.
 */
#include "KWFramework/Utilities/Storage/VariantEx.h"

#include "SerializedBytes.h"
#include "Support/TextSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace KW {
namespace {

using TestSupport::Utf16;

using test::Bytes;
using test::Concatenated;
using test::Serialized;
using test::SerializedArray;
using test::WithTotalLength;
using test::Word;

// The two numberings give the same code different meanings: code 2 is Int32 under kFirst but Int8
// under kCurrent. A code therefore can't be judged without its numbering word, and a numbering of
// 2 is refused.
constexpr std::uint32_t kFirst = 0;
constexpr std::uint32_t kCurrent = 1;
// No filled row of kCases expects this number, so finding it after a read shows that the read left
// the variant alone.
constexpr std::uint32_t kMarker = 0xDEADBEEF;


// A variant that already holds a value, so that "no change" shows.
VariantEx Marked()
{
    VariantEx v;
    v.SetUInt32(kMarker);
    return v;
}

// Passes the real number of bytes as the available size. The header may claim a different total
// length, and the rows with a size mismatch depend on the two being separate.
KWRESULT Read(VariantEx& v, const Bytes& bytes)
{
    return v.SetFromSerialized(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// Copies the block out for comparison. A null pointer gives an empty Bytes, so a missing block
// fails the comparison instead of being read.
Bytes BlockOf(const VariantEx& v)
{
    std::uint32_t size = 0;
    const auto* data = static_cast<const unsigned char*>(v.GetDataConst(size));
    return data == nullptr ? Bytes() : Bytes(data, data + size);
}

// Tells two kinds of E_FAIL apart: a refused header leaves the earlier value in place, while value
// bytes of the wrong width for a number empty the variant.
enum class Outcome { Unchanged, Emptied, Filled };

struct SerializedCase {
    const char* name;
    Bytes bytes;
    KWRESULT result;
    Outcome outcome;
    // Unchanged rows name UInt32, the type Marked stores, so one comparison serves all three
    // outcomes.
    VariantType type;
    std::uint64_t value; // AsUInt64 of a filled number
};

// Value bytes are little-endian. Old code 4 holds 0x3FC00000, which is 1.5f and rounds to 2. The
// int16 bytes 00 80 are -32768 and sign-extend to 0xFFFFFFFFFFFF8000; as uint16 they stay 0x8000.
// A uint32 takes 12 header bytes plus 4, so a claimed total of 17 is one byte too many and is
// refused, whereas three spare bytes after a total of 13 are ignored. A header alone is accepted
// here for the empty type and the array, but refused for a number and a blob.
const SerializedCase kCases[] = {
    {"uint32 in the current numbering", Serialized(kCurrent, 7, {1, 0, 0, 0}), S_OK, Outcome::Filled,
     VariantType::UInt32, 1},
    {"old code 2 is a signed 32-bit value", Serialized(kFirst, 2, {1, 0, 0, 0}), S_OK, Outcome::Filled,
     VariantType::Int32, 1},
    {"old code 1 is a boolean", Serialized(kFirst, 1, {1}), S_OK, Outcome::Filled, VariantType::Bool, 1},
    {"old code 3 is a signed 64-bit value", Serialized(kFirst, 3, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
     S_OK, Outcome::Filled, VariantType::Int64, 0xFFFFFFFFFFFFFFFEu},
    {"old code 4 is a float", Serialized(kFirst, 4, {0x00, 0x00, 0xC0, 0x3F}), S_OK, Outcome::Filled,
     VariantType::Float, 2},
    {"old code 5 is a double", Serialized(kFirst, 5, {0, 0, 0, 0, 0, 0, 0x08, 0x40}), S_OK, Outcome::Filled,
     VariantType::Double, 3},
    {"int8", Serialized(kCurrent, 2, {0xFF}), S_OK, Outcome::Filled, VariantType::Int8, 0xFFFFFFFFFFFFFFFFu},
    {"uint8", Serialized(kCurrent, 3, {0xFF}), S_OK, Outcome::Filled, VariantType::UInt8, 255},
    {"int16", Serialized(kCurrent, 4, {0x00, 0x80}), S_OK, Outcome::Filled, VariantType::Int16,
     0xFFFFFFFFFFFF8000u},
    {"uint16", Serialized(kCurrent, 5, {0x00, 0x80}), S_OK, Outcome::Filled, VariantType::UInt16, 0x8000},
    {"uint64", Serialized(kCurrent, 11, {1, 2, 3, 4, 5, 6, 7, 8}), S_OK, Outcome::Filled, VariantType::UInt64,
     0x0807060504030201u},
    {"a size beyond the total length reads only the total", Concatenated({Serialized(kCurrent, 3, {9}), {1, 2, 3}}),
     S_OK, Outcome::Filled, VariantType::UInt8, 9},

    {"a 32-bit value with 8 value bytes", Serialized(kCurrent, 6, {1, 0, 0, 0, 0, 0, 0, 0}), E_FAIL,
     Outcome::Emptied, VariantType::Empty, 0},
    {"a boolean with 2 value bytes", Serialized(kCurrent, 1, {1, 0}), E_FAIL, Outcome::Emptied, VariantType::Empty,
     0},
    {"a 64-bit value with 4 value bytes", Serialized(kCurrent, 10, {1, 0, 0, 0}), E_FAIL, Outcome::Emptied,
     VariantType::Empty, 0},

    {"fewer than 12 bytes", Bytes(11, 0), E_FAIL, Outcome::Unchanged, VariantType::UInt32, kMarker},
    {"fewer bytes than the total length", WithTotalLength(Serialized(kCurrent, 7, {1, 0, 0, 0}), 17), E_FAIL,
     Outcome::Unchanged, VariantType::UInt32, kMarker},
    {"a total length shorter than the header", WithTotalLength(Serialized(kCurrent, 15, {'a', 0}), 4), E_FAIL,
     Outcome::Unchanged, VariantType::UInt32, kMarker},
    {"an unknown numbering", Serialized(2, 7, {1, 0, 0, 0}), E_FAIL, Outcome::Unchanged, VariantType::UInt32, kMarker},
    {"a code above 16", Serialized(kCurrent, 17, {1}), E_FAIL, Outcome::Unchanged, VariantType::UInt32, kMarker},
    {"a negative code", Serialized(kCurrent, 0xFFFFFFFF, {1}), E_FAIL, Outcome::Unchanged, VariantType::UInt32,
     kMarker},
    {"an old code above 10", Serialized(kFirst, 11, {1}), E_FAIL, Outcome::Unchanged, VariantType::UInt32, kMarker},
    {"a header alone of a number type", Serialized(kCurrent, 7, {}), E_FAIL, Outcome::Unchanged, VariantType::UInt32,
     kMarker},
    {"a header alone of a blob", Serialized(kCurrent, 14, {}), E_FAIL, Outcome::Unchanged, VariantType::UInt32,
     kMarker},
    {"an empty variant with value bytes", Serialized(kCurrent, 0, {1}), E_FAIL, Outcome::Unchanged,
     VariantType::UInt32, kMarker},

    {"a header alone of the empty type", Serialized(kCurrent, 0, {}), S_OK, Outcome::Emptied, VariantType::Empty, 0},
    {"a header alone of an array", Serialized(kCurrent, 16, {}), S_OK, Outcome::Filled, VariantType::Array, 0},
};

TEST(VariantSerialized, ReadsOneSerializedVariant)
{
    for (const SerializedCase& c : kCases) {
        SCOPED_TRACE(c.name);
        VariantEx v = Marked();
        EXPECT_EQ(Read(v, c.bytes), c.result);
        EXPECT_EQ(v.GetType(), c.type);
        // The value column is not read for an emptied variant. For an unchanged one AsUInt64 has
        // to give back kMarker.
        if (c.outcome == Outcome::Emptied)
            EXPECT_TRUE(v.IsEmpty());
        else
            EXPECT_EQ(v.AsUInt64(), c.value);
    }
}

// The bytes of a serialized external block are kept as a blob, yet the result is E_FAIL. A caller
// must not take a failure to mean that the variant is unchanged or empty.
TEST(VariantSerialized, ExternalBlocksComeBackAsBlobsAndFail)
{
    const Bytes value = {0xAA, 0xBB, 0xCC, 0xDD};
    // Codes 12 and 13 of the current numbering behave like 6 and 7 of the first. The list takes
    // its element type from the one entry that spells out std::pair.
    for (const auto& [numbering, code] : {std::pair{kCurrent, 12u}, {kCurrent, 13u}, {kFirst, 6u}, {kFirst, 7u}}) {
        SCOPED_TRACE(code);
        VariantEx v = Marked();
        EXPECT_EQ(Read(v, Serialized(numbering, code, value)), E_FAIL);
        EXPECT_EQ(v.GetType(), VariantType::Blob);
        EXPECT_EQ(BlockOf(v), value);
    }
    VariantEx blob;
    // The same bytes under old code 8 are an ordinary blob, so this read succeeds.
    EXPECT_EQ(Read(blob, Serialized(kFirst, 8, value)), S_OK);
    EXPECT_EQ(blob.GetType(), VariantType::Blob);
    EXPECT_EQ(BlockOf(blob), value);
    EXPECT_EQ(blob.AsUInt32(), 0xDDCCBBAAu);
}

// A text ends at its first zero byte or at the end of the value, whichever comes first. {'a', 0,
// 'b', 'c'} gives "a" with length 2; {'h', 'i'} gains a terminator and has length 3.
TEST(VariantSerialized, TextIsCopiedUpToItsTerminator)
{
    struct Case {
        const char* name;
        Bytes value;
        std::string text;
    };
    const Case cases[] = {
        {"terminated", {'h', 'i', 0}, "hi"},
        {"bytes after the terminator", {'a', 0, 'b', 'c'}, "a"},
        {"no terminator", {'h', 'i'}, "hi"},
        {"only the terminator", {0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VariantEx v = Marked();
        EXPECT_EQ(Read(v, Serialized(kCurrent, 15, c.value)), S_OK);
        // Ends the test on a wrong type, because a std::string must not be built from a null
        // pointer.
        ASSERT_EQ(v.GetType(), VariantType::Text);
        EXPECT_EQ(std::string(v.GetString()), c.text);
        EXPECT_EQ(v.GetLength(), c.text.size() + 1);
    }
    VariantEx old;
    EXPECT_EQ(Read(old, Serialized(kFirst, 9, {'4', '2', 0})), S_OK);
    // The digits are parsed as a number. Reading the text by its length, as the plain Variant
    // does, would give 2.
    EXPECT_EQ(old.AsInt32(), 42);
}

// A negative indent such as -5 counts as 0 in the text. As a scalar an array is true but 0 as an
// integer, so AsBool does not follow from AsInt32.
TEST(VariantSerializedArray, ListsItsElementsOneALine)
{
    VariantEx v;
    ASSERT_EQ(Read(v, SerializedArray({Serialized(kCurrent, 7, Word(1)), Serialized(kCurrent, 7, Word(2))})), S_OK);
    EXPECT_EQ(v.GetType(), VariantType::Array);
    EXPECT_EQ(v.GetArrayCount(), 2u);
    const std::u16string expected = u"array(2):\n  [0] 1 (0x00000001)\n  [1] 2 (0x00000002)";
    EXPECT_EQ(Utf16(v.ToDisplayString(0)), expected);
    EXPECT_EQ(Utf16(v.ToString()), expected);
    EXPECT_EQ(Utf16(v.ToString(-5)), expected);
    EXPECT_TRUE(v.AsBool());
    EXPECT_EQ(v.AsInt32(), 0);
    // Starts nonzero so that GetDataConst has to write the 0 itself.
    std::uint32_t size = 1;
    EXPECT_EQ(v.GetDataConst(size), nullptr);
    EXPECT_EQ(size, 0u);

    const Array<VariantEx> elements = v.GetArrayElements();
    ASSERT_EQ(elements.GetCount(), 2u);
    EXPECT_EQ(elements.GetAt(0).AsUInt32(), 1u);
    EXPECT_EQ(elements.GetAt(1).AsUInt32(), 2u);
}

// An element line starts with 2 * (indent + 1) blanks: for an indent of 1 that is 4 for the outer
// elements and 6 inside the nested array. The heading line gets none.
TEST(VariantSerializedArray, TheIndentAddsTwoBlanksPerLevel)
{
    VariantEx v;
    ASSERT_EQ(Read(v, SerializedArray({Serialized(kCurrent, 1, {1}),
                                       SerializedArray({Serialized(kCurrent, 15, {'x', 0}),
                                                        Serialized(kCurrent, 3, {7})}),
                                       Serialized(kCurrent, 16, {})})),
              S_OK);
    EXPECT_EQ(Utf16(v.ToDisplayString(1)), u"array(3):\n"
                                          u"    [0] true\n"
                                          u"    [1] array(2):\n"
                                          u"      [0] x\n"
                                          u"      [1] 7 (0x07)\n"
                                          u"    [2] <empty array>");
    EXPECT_EQ(Utf16(v.ToString(1)), Utf16(v.ToDisplayString(1)));
}

// The walk steps on by the length each element claims. If at least 5 bytes are left but the claim
// runs past them, as with 16 claimed and 5 left, the element counts as an empty one and the walk
// ends. A length below the 12-byte header, such as 0 or 5, ends it without counting anything. An
// element with a sound length but unreadable contents, like code 6 with one value byte, becomes
// empty and the walk goes on.
TEST(VariantSerializedArray, MalformedValuesEndTheWalkInsideTheBlock)
{
    struct Case {
        const char* name;
        Bytes value;
        std::u16string text;
    };
    const Case cases[] = {
        {"fewer than 5 bytes", {12, 0, 0, 0}, u"<empty array>"},
        {"an element that runs short", Concatenated({Serialized(kCurrent, 7, Word(5)), Word(16), {1}}),
         u"array(2):\n  [0] 5 (0x00000005)\n  [1] <empty>"},
        {"an element whose length runs past the block", Concatenated({Word(0xFFFFFFF0), Word(1), Word(7), Word(3)}),
         u"array(1):\n  [0] <empty>"},
        {"an element of length 0", Concatenated({Serialized(kCurrent, 3, {4}), Word(0), Word(0), Word(0)}),
         u"array(1):\n  [0] 4 (0x04)"},
        {"an element shorter than a header", Concatenated({Word(5), Word(1), Word(7)}), u"<empty array>"},
        {"an element that cannot be read", Concatenated({Serialized(kCurrent, 6, {1}), Serialized(kCurrent, 5, {2, 0})}),
         u"array(2):\n  [0] <empty>\n  [1] 2 (0x0002)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VariantEx v;
        ASSERT_EQ(Read(v, Serialized(kCurrent, 16, c.value)), S_OK);
        EXPECT_EQ(Utf16(v.ToString()), c.text);
        // Counting and listing must agree on where the walk stops.
        EXPECT_EQ(v.GetArrayElements().GetCount(), v.GetArrayCount());
    }
}

// Reading accepts 100 nested arrays, but the text stops descending and prints "..." instead. With
// exactly kMaxDisplayDepth arrays around it, the number must still appear.
TEST(VariantSerializedArray, DeepNestingIsCutShortInTheText)
{
    Bytes nested = Serialized(kCurrent, 7, Word(9));
    for (int level = 0; level < 100; ++level)
        nested = SerializedArray({nested});
    VariantEx v;
    ASSERT_EQ(Read(v, nested), S_OK);
    const std::u16string text = Utf16(v.ToString());
    EXPECT_NE(text.find(u"array(1): ..."), std::u16string::npos);
    EXPECT_EQ(text.find(u"9 (0x00000009)"), std::u16string::npos);

    Bytes shallow = Serialized(kCurrent, 7, Word(9));
    for (int level = 0; level < VariantEx::kMaxDisplayDepth; ++level)
        shallow = SerializedArray({shallow});
    ASSERT_EQ(Read(v, shallow), S_OK);
    EXPECT_NE(Utf16(v.ToString()).find(u"9 (0x00000009)"), std::u16string::npos);
}

// The source is cleared before the copy is read, so a copy that depended on the source's block
// would fail here.
TEST(VariantSerializedArray, CopiesOfAnArrayAreIndependent)
{
    VariantEx v;
    ASSERT_EQ(Read(v, SerializedArray({Serialized(kCurrent, 15, {'a', 0})})), S_OK);
    const VariantEx copy(v);
    v.Clear();
    EXPECT_EQ(copy.GetType(), VariantType::Array);
    EXPECT_EQ(Utf16(copy.ToString()), u"array(1):\n  [0] a");
}

// Serialized values come from outside: mangled forms of well-formed values
// (cut short, bytes changed, lengths rewritten) must read, convert, print
// and copy without leaving their bytes. The sanitizer build checks the reads.
TEST(VariantSerializedArray, MangledValuesStayInsideTheirBytes)
{
    const Bytes seeds[] = {
        SerializedArray({Serialized(kCurrent, 7, Word(1)),
                         SerializedArray({Serialized(kCurrent, 15, {'x', 0}), Serialized(kCurrent, 3, {7})}),
                         Serialized(kCurrent, 9, Bytes(8, 0x40))}),
        Serialized(kCurrent, 15, {'4', '2', 0}),
        Serialized(kFirst, 8, {1, 2, 3, 4, 5}),
    };
    // A fixed seed, and % in place of the distribution classes, whose results vary between
    // libraries, give the same inputs in each run, so a failing round can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 20000; ++round) {
        Bytes bytes = seeds[random() % std::size(seeds)];
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i) {
            // The divisor is never zero: cutting keeps at least one byte, and the other changes do
            // not shrink the string.
            const std::size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0:
                bytes[at] = static_cast<unsigned char>(random());
                break;
            case 1:
                bytes.resize(at + 1);
                break;
            case 2:
                // Rounding down to a multiple of 4 aims at the low byte of a header word. Values
                // up to 39 include valid codes and codes above 16.
                bytes[at - at % 4] = static_cast<unsigned char>(random() % 40);
                break;
            default:
                // Shifts the later bytes without correcting any length, so headers and contents no
                // longer line up.
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<unsigned char>(random()));
                break;
            }
        }
        VariantEx v;
        // The result is ignored because a damaged value may still be readable; the calls below
        // have to work either way.
        v.SetFromSerialized(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        v.AsInt64();
        v.AsDouble();
        v.AsBool();
        v.ToString();
        const VariantEx copy(v);
        ASSERT_EQ(copy.GetType(), v.GetType());
        ASSERT_EQ(v.GetArrayElements().GetCount(), v.GetArrayCount());
    }
}

} // namespace
} // namespace KW
