/*
 * Covers printf-style formatting into wide and narrow strings. The first tests go through the
 * conversions, where the arguments bring their own types and text is converted between UTF-8 and
 * UTF-16 as needed. Then come the limits: output that is too long is cut, and arguments that do
 * not fit the format write nothing. The last tests format on several threads and share one
 * string's buffer between them.
 */
#include "KWFramework/Utilities/Storage/StringT.h"
#include "KWFramework/Utilities/Storage/TextFormatter.h"
#include "StringTestHelpers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace KW {
namespace {

// The buffer also holds the terminator, so the longest text is one unit shorter.
constexpr std::uint32_t kLimit = WideString::kFormatBufferSize - 1;

enum class Colour : std::uint8_t { Red = 1, Blue = 7 };

TEST(StringFormat, IntegerConversions)
{
    EXPECT_EQ(Text(WideString::Format(u"%d|%i|%u", -42, 17, 42u)), u"-42|17|42");
    EXPECT_EQ(Text(WideString::Format(u"%x|%X|%#x|%o|%#o", 255, 255, 255, 8, 8)), u"ff|FF|0xff|10|010");
    // The sign counts towards the width and stands before the zeros: -42 in five places is -0042.
    EXPECT_EQ(Text(WideString::Format(u"%5d|%-5d|%05d|%+d|% d", 42, 42, -42, 42, 42)), u"   42|42   |-0042|+42| 42");
    // Precision is the least number of digits, so -7 becomes -007 and is then padded to eight
    // places. With precision 0 the value 0 prints nothing at all.
    EXPECT_EQ(Text(WideString::Format(u"%.3d|%8.3d|%.0d", 7, -7, 0)), u"007|    -007|");
    EXPECT_EQ(Text(WideString::Format(u"%lld|%llu", INT64_MIN, UINT64_MAX)),
              u"-9223372036854775808|18446744073709551615");
    // The star takes the width from the arguments. A negative width means left alignment with its
    // absolute value, which also switches off zero padding; hence the plain 7.
    EXPECT_EQ(Text(WideString::Format(u"%0*lld|%0*lld", 3, std::int64_t{7}, -1, std::int64_t{7})), u"007|7");
    EXPECT_EQ(Text(WideString::Format(u"%*d|%-*d|", -4, 1, 3, 2)), u"1   |2  |");
}

TEST(StringFormat, ArgumentsKeepTheirOwnTypes)
{
    // An unsigned argument of %d prints its value; a negative one of %x or %u
    // shows the bits of its own size.
    EXPECT_EQ(Text(WideString::Format(u"%d", 4000000000u)), u"4000000000");
    // An 8-bit -1 shows two digits, ff, and a 16-bit -2 is 65536 - 2 = 65534.
    EXPECT_EQ(Text(WideString::Format(u"%x|%x|%u", -1, std::int8_t{-1}, std::int16_t{-2})), u"ffffffff|ff|65534");
    EXPECT_EQ(Text(WideString::Format(u"%d|%d", true, Colour::Blue)), u"1|7");
    EXPECT_EQ(Text(WideString::Format(u"%d.%d.%d.%d", 1u, 3u, 0u, 13u)), u"1.3.0.13");
}

TEST(StringFormat, FloatingConversionsIgnoreTheLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text it returned. The
    // locale belongs to the whole process and has to be put back at the end.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // German writes a decimal comma, so formatting that followed the locale would fail below.
    const bool commaLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    // 2.5 lies exactly between 2 and 3 and goes to the even 2. The double nearest to 1.0005 is
    // slightly smaller, so three digits give 1.000.
    EXPECT_EQ(Text(WideString::Format(u"%f|%.2f|%.0f|%.*Lf", 2.5, 3.14159, 2.5, 3, 1.0005)),
              u"2.500000|3.14|2|1.000");
    // %g keeps plain notation down to 0.0001, changes to an exponent at 1e-5, and rounds 123456789
    // to six significant digits.
    EXPECT_EQ(Text(WideString::Format(u"%g|%g|%g|%.3g|%G", 0.0001, 1e-5, 123456789.0, 3.14159, 1e-10)),
              u"0.0001|1e-05|1.23457e+08|3.14|1E-10");
    EXPECT_EQ(Text(WideString::Format(u"%e|%E", 1234.5, 0.5)), u"1.234500e+03|5.000000E-01");
    EXPECT_EQ(Text(WideString::Format(u"%08.2f|%-8.2f|%+.1f|% .1f", -3.14159, 3.14159, 1.0, 1.0)),
              u"-0003.14|3.14    |+1.0| 1.0");
    // The integer 3 is converted for %f and its bits are not read as a double.
    EXPECT_EQ(Text(WideString::Format(u"%f|%5.1f", 3, std::numeric_limits<double>::infinity())), u"3.000000|  inf");
    std::setlocale(LC_ALL, previous.c_str());
    if (!commaLocale)
        GTEST_LOG_(INFO) << "no de_DE.UTF-8 locale here; formatted under the C locale only";
}

TEST(StringFormat, TextAndCharacterConversions)
{
    const WideString name(u"Torvex");
    const NarrowString narrow("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Text(WideString::Format(u"[%s|%ls|%s|%s]", u"wide", u"also", "narrow", name)), u"[wide|also|narrow|Torvex]");
    EXPECT_EQ(Text(WideString::Format(u"%s", narrow)), u"\u00E9t\u00E9");
    EXPECT_EQ(Bytes(NarrowString::Format("%s|%s", u"\u00E9", narrow)), "\xC3\xA9|\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Text(WideString::Format(u"[%6s|%-6s|%.2s]", u"ab", u"ab", u"abcdef")), u"[    ab|ab    |ab]");
    // The emoji takes two UTF-16 units, so %c can write more than one; the plain integer 0x41 is
    // taken as a character code.
    EXPECT_EQ(Text(WideString::Format(u"%c%c%c", u'a', U'\U0001F600', 0x41)), u"a\U0001F600A");
    EXPECT_EQ(Bytes(NarrowString::Format("%c%c", 'x', u'\u20AC')), "x\xE2\x82\xAC");
    EXPECT_EQ(Text(WideString::Format(u"%s", static_cast<const char16_t*>(nullptr))), u"(null)");
    EXPECT_EQ(Text(WideString::Format(u"100%%")), u"100%");
}

TEST(StringFormat, OutsideTextIsAnArgumentAndNeverAFormat)
{
    const WideString outside(u"%s%n%d%x");
    // The percent signs in an argument are copied and not parsed again.
    EXPECT_EQ(Text(WideString::Format(u"%s", outside)), u"%s%n%d%x");
}

TEST(StringFormat, MalformedNarrowArgumentsBecomeReplacementCharacters)
{
    // The literal is split because the escape \xFF would otherwise take in the b as another hex
    // digit. C0 80 is not valid UTF-8, and each of its two bytes gets its own replacement
    // character.
    EXPECT_EQ(Text(WideString::Format(u"%s", "a\xFF" "b\xC0\x80")), u"a\uFFFDb\uFFFD\uFFFD");
}

TEST(StringFormat, EmptyOutputSharesTheEmptyBuffer)
{
    EXPECT_TRUE(WideString::Format(u"%s", u"").UsesSameBuffer(WideString::GetEmpty()));
}

TEST(StringFormatLimits, OutputUpToTheBufferIsKeptAndLongerOutputIsCut)
{
    struct Case {
        std::size_t length;
        std::size_t expected;
    };
    // One below the limit, exactly on it, one above and far above.
    const Case cases[] = {{kLimit - 1, kLimit - 1}, {kLimit, kLimit}, {kLimit + 1, kLimit}, {100000, kLimit}};
    for (const Case& c : cases) {
        const std::u16string text(c.length, u'x');
        const WideString formatted = WideString::Format(u"%s", text);
        EXPECT_EQ(formatted.GetLength(), c.expected) << c.length;
        WideString assigned;
        assigned.AssignFormat(u"%s", text);
        EXPECT_EQ(assigned.GetLength(), c.expected) << c.length;
        const std::string narrow(c.length, 'y');
        EXPECT_EQ(NarrowString::Format("%s", narrow).GetLength(), c.expected) << c.length;
    }
}

TEST(StringFormatLimits, HugeWidthsAndPrecisionsAreCutToo)
{
    EXPECT_EQ(WideString::Format(u"%*d", 100000, 1).GetLength(), kLimit);
    EXPECT_EQ(WideString::Format(u"%.*f", 100000, 1.0).GetLength(), kLimit);
    EXPECT_EQ(WideString::Format(u"%999999999d", 1).GetLength(), kLimit);
    const WideString precise = WideString::Format(u"%.*f", 20, 0.1);
    // All 20 digits appear, so the precision is not capped early; they show that the double
    // nearest to 0.1 is slightly larger than 0.1.
    EXPECT_EQ(Text(precise), u"0.10000000000000000555");
}

TEST(StringFormatLimits, CutOutputNeverEndsInHalfACharacter)
{
    // The pair or sequence that would straddle the limit is left out whole.
    const std::u16string wide = std::u16string(kLimit - 1, u'x') + u"\U0001F600";
    const WideString cutWide = WideString::Format(u"%s", wide);
    EXPECT_EQ(cutWide.GetLength(), kLimit - 1);
    EXPECT_EQ(cutWide.GetText()[kLimit - 2], u'x');

    // Two bytes are left for a character of three, so it is dropped. With one y fewer, as in fits,
    // it ends exactly on the limit.
    const std::string narrow = std::string(kLimit - 2, 'y') + "\xE2\x82\xAC";
    const NarrowString cutNarrow = NarrowString::Format("%s", narrow);
    EXPECT_EQ(cutNarrow.GetLength(), kLimit - 2);
    const std::string fits = std::string(kLimit - 3, 'y') + "\xE2\x82\xAC";
    EXPECT_EQ(NarrowString::Format("%s", fits).GetLength(), kLimit);
}

TEST(TextFormatterMismatch, WrongOrMissingArgumentsWriteNothing)
{
    char16_t buffer[64];
    const FormatArg text(u"text");
    const FormatArg number(5);
    const FormatArg pi(3.5);
    struct Case {
        std::u16string format;
        std::vector<FormatArg> args;
        std::u16string output;
    };
    // A wrong argument is used up without output: in <%*d> the text is taken as the width and
    // ignored, and the 5 still prints. Conversions the formatter does not support, such as %n, are
    // copied as they stand, and surplus arguments are ignored.
    const Case cases[] = {
        {u"<%d>", {text}, u"<>"},
        {u"<%s>", {number}, u"<>"},
        {u"<%d|%d>", {number}, u"<5|>"},
        {u"<%c>", {pi}, u"<>"},
        {u"<%*d>", {text, number}, u"<5>"},
        {u"<%n|%p|%y>", {number}, u"<%n|%p|%y>"},
        {u"<%", {number}, u"<%"},
        {u"<%d>", {number, number}, u"<5>"},
    };
    for (const Case& c : cases) {
        const std::uint32_t length = TextFormatter::Format(buffer, 64, c.format, c.args);
        EXPECT_EQ(std::u16string(buffer, length), c.output) << NarrowString::Format("%s", c.format).GetView();
        // The returned length leaves out the terminator, which stands right behind the text.
        EXPECT_EQ(buffer[length], u'\0');
    }
}

TEST(TextFormatterMismatch, TinyBuffersHoldOnlyTheTerminator)
{
    char buffer[2] = {'?', '?'};
    const FormatArg args[] = {FormatArg(123)};
    EXPECT_EQ(TextFormatter::Format(buffer, 1, "%d", args), 0u);
    EXPECT_EQ(buffer[0], '\0');
    // The second byte keeps its mark, so nothing was written past the given size of 1.
    EXPECT_EQ(buffer[1], '?');
    EXPECT_EQ(TextFormatter::Format(buffer, 0, "%d", args), 0u);
}

TEST(StringFormatThreads, ConcurrentCallersEachGetTheirOwnText)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so the counters need no lock; they are read after the
    // joins.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < kRounds; ++i) {
                const WideString text = WideString::Format(u"%d-%d-%s", t, i, u"tail");
                // Built by joining strings without Format, so an error in the formatter cannot
                // appear on both sides.
                const WideString expected =
                    WideString(std::int32_t{t}, -1) + WideString(u"-") + WideString(std::int32_t{i}, -1) + WideString(u"-tail");
                if (!(text == expected))
                    ++failures[static_cast<std::size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[static_cast<std::size_t>(t)], 0) << t;
}

TEST(StringThreads, SharedBuffersCanBeCopiedAndReleasedOnSeveralThreads)
{
    const WideString shared(u"shared between threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 1000; ++i) {
                WideString copy(shared);
                // The copy has to get its own buffer before it changes, or the other threads would
                // see the added mark.
                copy.Append(WideString(u"!"));
                WideString again(shared);
                (void)again.GetLength();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // All copies are gone after the joins, so only the original's reference is left; a count that
    // was not updated atomically could end at another number.
    EXPECT_EQ(shared.GetBuffer()->GetRefCount(), 1);
    EXPECT_EQ(Text(shared), u"shared between threads");
}

} // namespace
} // namespace KW
