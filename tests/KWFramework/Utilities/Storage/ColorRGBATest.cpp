/*
 * Checks how a colour of four float channels converts to and from a packed 32-bit value and
 * hexadecimal text. Packing and printing are tested side by side because they treat fractions
 * differently, and parsing is tested on a preset colour because it may change only some channels.
 */
#include "KWFramework/Utilities/Storage/ColorRGBA.h"

#include "StringTestHelpers.h"

#include <gtest/gtest.h>
#include <ostream>

namespace KW {
namespace {

// One step of a byte on the scale from 0 to 1, so 128 * kByte is the channel read from 0x80.
constexpr float kByte = 1.0f / 255.0f;

// The packed value has alpha in its top byte, while the constructor takes alpha last: 0x01020304
// gives red 2, green 3, blue 4 and alpha 1.
TEST(ColorRGBATest, FromARGBScalesEachByte)
{
    ColorRGBA color;
    color.FromARGB(0x80FF0000u);
    EXPECT_EQ(color, ColorRGBA(1.0f, 0.0f, 0.0f, 128 * kByte));
    color.FromARGB(0x01020304u);
    EXPECT_EQ(color, ColorRGBA(2 * kByte, 3 * kByte, 4 * kByte, 1 * kByte));
}

struct PackCase {
    const char* name;
    ColorRGBA color;
    std::uint32_t packed;
    const char16_t* text;
};

// GoogleTest finds this through the namespace of the type and prints the name instead of the raw
// bytes.
void PrintTo(const PackCase& c, std::ostream* os)
{
    *os << c.name;
}

class ColorRGBAPackTest : public ::testing::TestWithParam<PackCase> {};

// A channel of 0.5 is 127.5 in bytes, which packs as 0x80 but prints as 7f. Likewise 0.003 is
// 0.765, packed as 1 and printed as 00.
TEST_P(ColorRGBAPackTest, PacksRoundedAndPrintsTruncated)
{
    const PackCase& c = GetParam();
    EXPECT_EQ(c.color.ToARGB(), c.packed);
    EXPECT_EQ(Text(c.color.ToString()), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColorRGBAPackTest,
    ::testing::Values(
        PackCase {"HalfRoundsUpWhenPacked", ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF8000u, u"0xffff7f00"},
        PackCase {"OutOfRangeClamped", ColorRGBA(1.2f, -0.1f, 0.0f, 1.0f), 0xFFFF0000u, u"0xffff0000"},
        PackCase {"Transparent", ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f), 0x00000000u, u"0x00000000"},
        PackCase {"EveryChannel", ColorRGBA(0.2f, 0.4f, 0.6f, 0.8f), 0xCC336699u, u"0xcc336699"},
        PackCase {"TinyChannelsRoundAndTruncate", ColorRGBA(-0.001f, 0.001f, 0.003f, 1.0f), 0xFF000001u,
                  u"0xff000000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColorRGBATest, RoundTripsEveryByte)
{
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        ColorRGBA color;
        // Over the loop each of the four channels takes all 256 values.
        const std::uint32_t packed = (byte << 24) | ((255 - byte) << 16) | (byte << 8) | (byte ^ 0x5A);
        color.FromARGB(packed);
        EXPECT_EQ(color.ToARGB(), packed);
    }
}

struct ParseCase {
    const char* name;
    const char* text;
    ColorRGBA expected;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ColorRGBAParseTest : public ::testing::TestWithParam<ParseCase> {};

// The number of characters after the prefix decides which channels change, even if some are not
// digits. "12zzzz" counts as six and reads as 0x000012, so red and green become 0, blue 0x12 and
// alpha stays.
TEST_P(ColorRGBAParseTest, ReadsTwoSixOrEightDigits)
{
    ColorRGBA color(0.25f, 0.5f, 0.75f, 0.5f);
    color.Parse(GetParam().text);
    EXPECT_EQ(color, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColorRGBAParseTest,
    ::testing::Values(
        ParseCase {"TwoDigitsSetAlpha", "0xFF", ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f)},
        ParseCase {"SixDigitsKeepAlpha", "336699", ColorRGBA(0x33 * kByte, 0x66 * kByte, 0x99 * kByte, 0.5f)},
        ParseCase {"EightDigitsWithUpperCasePrefix", "0X80336699",
                   ColorRGBA(0x33 * kByte, 0x66 * kByte, 0x99 * kByte, 0x80 * kByte)},
        ParseCase {"EightDigitsWithoutPrefix", "ff0000ff", ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f)},
        ParseCase {"FiveDigitsChangeNothing", "12345", ColorRGBA(0.25f, 0.5f, 0.75f, 0.5f)},
        ParseCase {"PrefixAlone", "0x", ColorRGBA(0.25f, 0.5f, 0.75f, 0.5f)},
        ParseCase {"NineDigitsChangeNothing", "123456789", ColorRGBA(0.25f, 0.5f, 0.75f, 0.5f)},
        ParseCase {"BadDigitsReadAsZero", "12zzzz", ColorRGBA(0.0f, 0.0f, 0x12 * kByte, 0.5f)},
        ParseCase {"TwoBadDigits", "zz", ColorRGBA(0.25f, 0.5f, 0.75f, 0.0f)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColorRGBATest, NullTextChangesNothing)
{
    ColorRGBA color(0.1f, 0.2f, 0.3f, 0.4f);
    color.Parse(nullptr);
    EXPECT_EQ(color, ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
}

} // namespace
} // namespace KW
