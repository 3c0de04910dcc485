/*
 * Checks the packing that carries eight-bit data in MIDI's seven-bit bytes, against worked
 * examples, by round trips and at the edges of its input. Each group of up to seven bytes becomes
 * one byte of their high bits, the first byte's in bit 0, followed by their low seven bits. One
 * unpacker takes the bare packed bytes, the other a whole message, which Frame builds around them.
 * The tests share no state and can run in any order.
 */
#include "Panel/Engine/SevenBitPacking.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace KW {
namespace {

using Bytes = std::vector<uint8_t>;

// Five head bytes, the packed bytes and one last byte: the shape UnpackSevenBitPayload cuts down
// to its body.
Bytes Frame(const Bytes& packed, uint8_t type = 0x73, uint8_t last = 0xF7)
{
    Bytes message = {0xF0, 0x00, 0x00, 0x17, type};
    for (uint8_t byte : packed)
        message.push_back(byte);
    message.push_back(last);
    return message;
}

TEST(SevenBitPacking, PacksTheWorkedExample)
{
    Bytes out;
    EXPECT_EQ(PackSevenBitPayload(Bytes {0x81, 0x02, 0xFF, 0x00, 0x7F, 0x80, 0x10, 0xC3}, out), 10u);
    // Bytes 0, 2 and 5 of the first seven have their high bit set: 1 + 4 + 32 = 0x25. The eighth
    // byte, 0xC3, starts a group of its own: 0x01, 0x43.
    EXPECT_EQ(out, (Bytes {0x25, 0x01, 0x02, 0x7F, 0x00, 0x7F, 0x00, 0x10, 0x01, 0x43}));
}

TEST(SevenBitPacking, PacksTheStartFrameExample)
{
    Bytes out;
    PackSevenBitPayload(Bytes {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xC2}, out);
    EXPECT_EQ(out, (Bytes {0x0F, 0x7F, 0x7F, 0x7F, 0x7F, 0x00, 0x00, 0x00, 0x02, 0x00, 0x42}));
}

TEST(SevenBitPacking, OutputLengthIsTheCeilingOfEightSevenths)
{
    // One extra byte for each group begun: 68 bytes make ten groups, so 78.
    const std::pair<size_t, size_t> cases[] = {{0, 0}, {1, 2}, {7, 8}, {8, 10}, {9, 11}, {14, 16}, {68, 78}, {254, 291}};
    for (const auto& [n, m] : cases) {
        // The old byte must be gone afterwards: packing replaces the output and does not append to
        // it.
        Bytes out = {0x55};
        EXPECT_EQ(PackSevenBitPayload(Bytes(n, 0xFF), out), m) << n;
        EXPECT_EQ(out.size(), m) << n;
        EXPECT_EQ(PackedSevenBitSize(n), m) << n;
    }
}

TEST(SevenBitPacking, RoundTripsEveryLengthUpTo300)
{
    // The fixed seed gives the same bytes in each run, so a failing length can be repeated.
    std::mt19937 random(7);
    for (size_t n = 0; n <= 300; ++n) {
        Bytes input(n);
        for (uint8_t& byte : input)
            byte = static_cast<uint8_t>(random());
        Bytes packed;
        PackSevenBitPayload(input, packed);
        for (uint8_t byte : packed)
            ASSERT_LT(byte, 0x80) << "length " << n;

        Bytes unpacked = {0x99};
        UnpackSevenBitPayload(Frame(packed), unpacked);
        ASSERT_EQ(unpacked, input) << "length " << n;

        Bytes direct;
        UnpackSevenBitData(packed, direct);
        ASSERT_EQ(direct, input) << "length " << n;
    }
}

TEST(SevenBitPacking, UnpackingDropsTheLastByteWhateverItIs)
{
    Bytes out;
    // The body is 0x01, 0x05: bit 0 puts the high bit back on 0x05, giving 0x85. The 0x42 in last
    // place is dropped although it is not 0xF7.
    UnpackSevenBitPayload(Frame({0x01, 0x05}, 0x73, 0x42), out);
    EXPECT_EQ(out, Bytes {0x85});
}

TEST(SevenBitPacking, MessagesOfFiveBytesOrFewerLeaveTheOutputAsItWas)
{
    for (size_t n = 0; n <= 5; ++n) {
        const Bytes head = {0xF0, 0x00, 0x00, 0x17, 0x73};
        Bytes out = {1, 2, 3};
        UnpackSevenBitPayload(std::span(head).first(n), out);
        EXPECT_EQ(out, (Bytes {1, 2, 3})) << n;
    }
}

TEST(SevenBitPacking, AnEmptyBodyUnpacksToNothing)
{
    // Six bytes are head and end with nothing between, and here the old output is cleared, unlike
    // with five or fewer.
    Bytes out = {1, 2, 3};
    UnpackSevenBitPayload(Bytes {0xF0, 0x00, 0x00, 0x17, 0x73, 0xF7}, out);
    EXPECT_TRUE(out.empty());
}

TEST(SevenBitPacking, ASetBitSevenInADataByteStaysSet)
{
    Bytes out;
    // The high-bits byte is 0, so the top bit of 0x81 can only come from the data byte itself.
    UnpackSevenBitData(Bytes {0x00, 0x81, 0x02}, out);
    EXPECT_EQ(out, (Bytes {0x81, 0x02}));
}

TEST(SevenBitPacking, WellFormedDataIsWhatPackingMakes)
{
    Bytes packed;
    // Lengths on both sides of a full group; 0xFF sets each high bit that the group has room for.
    for (size_t n : {1u, 6u, 7u, 8u, 68u, 254u}) {
        PackSevenBitPayload(Bytes(n, 0xFF), packed);
        EXPECT_TRUE(IsWellFormedSevenBitData(packed)) << n;
    }
    const struct {
        Bytes packed;
        bool wellFormed;
    } cases[] = {
        {{}, true},
        {{0x00}, false},                                           // a high-bits byte without data
        {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00}, false},
        {{0x01, 0x7F}, true},
        {{0x02, 0x7F}, false},                                     // high bit of a missing data byte
        {{0x00, 0x80}, false},                                     // bit 7 set in a data byte
        {{0x7F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}, true},
        {{0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWellFormedSevenBitData(c.packed), c.wellFormed) << ::testing::PrintToString(c.packed);
}

} // namespace
} // namespace KW
