/*
 * Checks conversion between UTF-8 and UTF-16 on two levels: functions that fill a target string
 * and return a result code, and a converter that advances a source and a target pointer and
 * reports why it stopped. Two parameterized suites run tables of named cases. Each case states the
 * expected text even for a failure, because whatever was converted before the error is kept.
 * Decoding rejects malformed bytes, while the string-level encoder lets unpaired surrogates
 * through. The remaining tests cover round trips, length limits, exact buffer sizes and the
 * pointer positions after an early stop.
 */
#include "KWFramework/Utilities/Storage/StringT.h"
#include "KWFramework/Utilities/Storage/UnicodeConverter.h"
#include "StringTestHelpers.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace KW {
namespace {

struct Utf8Case {
    const char* name;
    // Held as a std::string so that a case can carry bytes behind an embedded zero.
    std::string bytes;
    std::int32_t length; // -1: up to and including the terminating zero
    KWRESULT result;
    // For a failing case this is the text decoded before the first bad sequence.
    std::u16string text;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const Utf8Case& c, std::ostream* os)
{
    *os << c.name;
}

class Utf8ToWide : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToWide, ConvertsOrStopsAtTheFirstBadSequence)
{
    const Utf8Case& c = GetParam();
    // The target starts with text so that a case expecting an empty result also proves that the
    // old content is gone after a failure.
    WideString target(u"previous");
    EXPECT_EQ(ConvertUtf8ToWide(target, c.bytes.c_str(), c.length), c.result);
    EXPECT_EQ(Text(target), c.text);
    // A failure must not leave the target locked, or a later assignment would be cut to the size
    // of its buffer.
    EXPECT_FALSE(target.IsLocked());
}

// The cases sit on both sides of each limit: F4 8F BF BF is U+10FFFF and valid, while F4 90 80 80
// would be U+110000 and fails. An explicit length may cut a sequence: with length 4, ab followed
// by E2 82 AC loses its last byte, giving ab and E_FAIL. A zero inside the given length ends the
// text and counts as success.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToWide,
    testing::Values(Utf8Case{"TwoByte", "\xC3\xA9", -1, S_OK, u"\u00E9"},
                    Utf8Case{"ThreeByte", "x\xE2\x82\xACy", -1, S_OK, u"x\u20ACy"},
                    Utf8Case{"NonBmpBecomesASurrogatePair", "\xF0\x9F\x98\x80", -1, S_OK, u"\U0001F600"},
                    Utf8Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF", -1, S_OK, u"\U0010FFFF"},
                    Utf8Case{"LastBmpBeforeSurrogates", "\xED\x9F\xBF", -1, S_OK, u"\uD7FF"},
                    Utf8Case{"OverlongNul", "\xC0\x80", -1, E_FAIL, u""},
                    Utf8Case{"OverlongSlash", "a\xC1\xAF", -1, E_FAIL, u"a"},
                    Utf8Case{"OverlongThreeByte", "\xE0\x80\xAF", -1, E_FAIL, u""},
                    Utf8Case{"OverlongFourByte", "\xF0\x80\x80\xAF", -1, E_FAIL, u""},
                    Utf8Case{"EncodedSurrogate", "ok\xED\xA0\x80", -1, E_FAIL, u"ok"},
                    Utf8Case{"AboveUnicode", "\xF4\x90\x80\x80", -1, E_FAIL, u""},
                    Utf8Case{"LeadAboveF4", "\xF5\x80\x80\x80", -1, E_FAIL, u""},
                    Utf8Case{"FiveByteForm", "\xF8\x88\x80\x80\x80", -1, E_FAIL, u""},
                    Utf8Case{"LoneContinuationByte", "ab\x80", -1, E_FAIL, u"ab"},
                    Utf8Case{"BadTrailingByte", "\xC3(", -1, E_FAIL, u""},
                    Utf8Case{"AbThenFF", "ab\xFF", -1, E_FAIL, u"ab"},
                    Utf8Case{"TruncatedAtExplicitLength", "ab\xE2\x82\xAC", 4, E_FAIL, u"ab"},
                    Utf8Case{"TruncatedBeforeTerminator", "ab\xE2\x82", -1, E_FAIL, u"ab"},
                    Utf8Case{"ExplicitLengthWithoutTerminator", "abc", 2, S_OK, u"ab"},
                    Utf8Case{"EmbeddedZeroEndsTheText", std::string("ab\0cd", 5), 5, S_OK, u"ab"},
                    Utf8Case{"Empty", "", -1, S_OK, u""}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return info.param.name; });

struct WideCase {
    const char* name;
    std::u16string text;
    // Counts UTF-16 units and not characters, so 2 cuts a letter followed by an emoji in the
    // middle of the pair. With -1 the text is read up to its terminator.
    std::int32_t length;
    KWRESULT result;
    std::string bytes;
};

void PrintTo(const WideCase& c, std::ostream* os)
{
    *os << c.name;
}

class WideToUtf8 : public testing::TestWithParam<WideCase> {};

TEST_P(WideToUtf8, EncodesLenientlyAndFailsOnlyOnACutPair)
{
    const WideCase& c = GetParam();
    NarrowString target("previous");
    EXPECT_EQ(ConvertWideToUtf8(target, c.text.c_str(), c.length), c.result);
    EXPECT_EQ(Bytes(target), c.bytes);
}

// A high surrogate before the terminator is known to be unpaired and is encoded as three bytes. As
// the last unit of an explicit length it fails, since its partner may lie behind the cut. The
// bytes ED A0 80 written for a lone surrogate are refused by the decoder above, so such text does
// not survive a round trip.
INSTANTIATE_TEST_SUITE_P(
    Cases, WideToUtf8,
    testing::Values(WideCase{"Ascii", u"abc", -1, S_OK, "abc"},
                    WideCase{"TwoByte", u"\u00E9", -1, S_OK, "\xC3\xA9"},
                    WideCase{"LastTwoByte", u"\u07FF", -1, S_OK, "\xDF\xBF"},
                    WideCase{"ThreeByte", u"\u20AC", -1, S_OK, "\xE2\x82\xAC"},
                    WideCase{"SurrogatePair", u"\U0001F600", -1, S_OK, "\xF0\x9F\x98\x80"},
                    WideCase{"LoneHighAtTheEnd", u"\xD800", -1, S_OK, "\xED\xA0\x80"},
                    WideCase{"LoneHighCutByTheLength", u"\xD800", 1, E_FAIL, ""},
                    WideCase{"PairCutByTheLength", u"a\U0001F600", 2, E_FAIL, "a"},
                    WideCase{"HighFollowedByLetter", u"\xD800" u"a", -1, S_OK, "\xED\xA0\x80" "a"},
                    WideCase{"LoneLow", u"\xDC00", -1, S_OK, "\xED\xB0\x80"},
                    WideCase{"ReversedPair", u"\xDE00\xD83D", -1, S_OK, "\xED\xB8\x80\xED\xA0\xBD"},
                    WideCase{"Empty", u"", -1, S_OK, ""}),
    [](const testing::TestParamInfo<WideCase>& info) { return info.param.name; });

TEST(Utf8Conversion, EveryBmpCharacterAndSomeOthersRoundTrip)
{
    std::u16string all;
    // Starts at 1 because a zero would end the text when it is passed as c_str below. The counter
    // is wider than 16 bits, as a char16_t could never reach the bound and the loop would not end.
    for (char32_t c = 1; c < 0x10000; ++c) {
        // Surrogates are left out, since on their own they encode but do not decode.
        if (c < 0xD800 || c > 0xDFFF)
            all += static_cast<char16_t>(c);
    }
    all += u"\U00010000\U0001F600\U0010FFFF";
    const WideString text(all.c_str());
    const NarrowString narrow = text.ToNarrow();
    EXPECT_EQ(Text(narrow.ToWide()), all);
}

TEST(Utf8Conversion, AssignNarrowReadsAtMostMaxLengthBytes)
{
    WideString text;
    // The limit counts bytes: the accented letter takes two, so five bytes reach only as far as
    // the d.
    EXPECT_EQ(text.AssignNarrow("\xC3\xA9tude", 5), S_OK);
    EXPECT_EQ(Text(text), u"\u00E9tud");
    // One byte cuts the first letter in half. The call fails and also clears the text left by the
    // previous call.
    EXPECT_EQ(text.AssignNarrow("\xC3\xA9tude", 1), E_FAIL);
    EXPECT_EQ(Text(text), u"");
    EXPECT_EQ(text.AssignNarrow(nullptr), S_OK);
    EXPECT_TRUE(text.UsesSameBuffer(WideString::GetEmpty()));
}

// The buffer must fit the result and not a worst-case estimate: three bytes plus the zero make 4,
// and one unit plus the zero makes 2.
TEST(Utf8Conversion, ConvertedTextGetsAnExactBuffer)
{
    NarrowString narrow;
    ASSERT_EQ(ConvertWideToUtf8(narrow, u"\u20AC", -1), S_OK);
    EXPECT_EQ(narrow.GetBuffer()->GetSize(), 4u);
    WideString wide;
    ASSERT_EQ(ConvertUtf8ToWide(wide, "\xE2\x82\xAC", -1), S_OK);
    EXPECT_EQ(wide.GetBuffer()->GetSize(), 2u * sizeof(char16_t));
}

TEST(UnicodeConverterModes, StrictModeStopsAtUnpairedSurrogates)
{
    const char16_t source[] = {u'a', 0xDC00, u'b'};
    char target[16] = {};
    // The converter moves these two pointers itself, so separate variables are needed. After the
    // stop, in points at the offending unit and out just behind the last byte written.
    const char16_t* in = source;
    char* out = target;
    EXPECT_EQ(UnicodeConverter::ConvertUTF16toUTF8(in, source + 3, out, target + sizeof(target),
                                                   UnicodeConverter::Mode::Strict),
              UnicodeConverter::Result::SourceIllegal);
    EXPECT_EQ(in, source + 1);
    EXPECT_EQ(out, target + 1);
}

TEST(UnicodeConverterModes, FullTargetLeavesTheSourceAtTheUnitThatDidNotFit)
{
    const char16_t source[] = {u'a', 0x20AC};
    // The letter a uses one byte and leaves two, but U+20AC needs three. The converter must stop
    // before it and write no partial sequence, so a caller can go on from in with a fresh target.
    char target[3] = {};
    const char16_t* in = source;
    char* out = target;
    EXPECT_EQ(UnicodeConverter::ConvertUTF16toUTF8(in, source + 2, out, target + sizeof(target),
                                                   UnicodeConverter::Mode::Lenient),
              UnicodeConverter::Result::TargetExhausted);
    EXPECT_EQ(in, source + 1);
    EXPECT_EQ(out, target + 1);

    const char bytes[] = "\xF0\x9F\x98\x80";
    // One unit cannot hold a surrogate pair, so neither pointer moves and no half pair is left in
    // the target.
    char16_t units[1] = {};
    const char* byteIn = bytes;
    char16_t* unitOut = units;
    EXPECT_EQ(UnicodeConverter::ConvertUTF8toUTF16(byteIn, bytes + 4, unitOut, units + 1,
                                                   UnicodeConverter::Mode::Lenient),
              UnicodeConverter::Result::TargetExhausted);
    EXPECT_EQ(byteIn, bytes);
    EXPECT_EQ(unitOut, units);
}

} // namespace
} // namespace KW
