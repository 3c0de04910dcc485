/*
 * Feeds chunks of raw bytes to MidiCaptureParser and compares the messages its sink receives, then
 * checks the length tables that belong to captured and sent messages. The parser keeps its state
 * between calls to Parse, so a message may be split over chunks at any byte. Short messages reach
 * the sink packed into one integer and system-exclusive ones as a whole span. The later tests
 * cover the size cap, where a message that grows too long is dropped and counted.
 */
#include "KWFramework/Midi/MidiCaptureParser.h"
#include "KWFramework/Midi/MidiMessageLength.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace KW;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Short messages as the capture record keeps them, "X" for each
// system-exclusive message with its size.
class RecordingSink : public MidiCaptureParser::Sink {
public:
    // The status is in the lowest byte and the data bytes follow upwards: 0x643C90 has status
    // 0x90, whose length is 3, and unpacks to 90 3C 64.
    void OnShortMessage(std::uint32_t packed) override
    {
        Bytes bytes;
        const std::uint32_t length = MidiMessageLength::Captured(static_cast<std::uint8_t>(packed));
        for (std::uint32_t i = 0; i < length; ++i)
            bytes.push_back(static_cast<std::uint8_t>(packed >> (8 * i)));
        messages.push_back(bytes);
    }
    // Copies the bytes, so the record does not depend on how long the span stays valid after the
    // call.
    void OnSystemExclusive(std::span<const std::uint8_t> bytes) override { messages.emplace_back(bytes.begin(), bytes.end()); }

    std::vector<Bytes> messages;
};

struct ParseCase {
    const char* name;
    // Each chunk is one call to Parse, standing for one read from the device.
    std::vector<Bytes> chunks;
    std::vector<Bytes> expected;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class MidiCaptureParserCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(MidiCaptureParserCases, GivesTheMessagesADriverWould)
{
    RecordingSink sink;
    // Each case gets a new parser, so no running status or half-read message carries over.
    MidiCaptureParser parser(sink);
    for (const Bytes& chunk : GetParam().chunks)
        parser.Parse(chunk);
    EXPECT_EQ(sink.messages, GetParam().expected);
}

// In 90 3C 64 3D 65 the last two bytes reuse status 90, but after F6 the same two bytes belong to
// nothing and are skipped. A system-exclusive message is handed over only at its F7, so F8 and FE,
// which arrive inside one, come out ahead of it. Any other status byte inside drops the unfinished
// message, and the F7 that then follows is ignored.
INSTANTIATE_TEST_SUITE_P(
    Streams, MidiCaptureParserCases,
    ::testing::Values(
        ParseCase{"NoteOnKeepsThreeBytes", {{0x90, 0x3C, 0x64}}, {{0x90, 0x3C, 0x64}}},
        ParseCase{"ProgramChangeKeepsTwo", {{0xC3, 0x05}}, {{0xC3, 0x05}}},
        ParseCase{"ChannelPressureKeepsTwo", {{0xD0, 0x40}}, {{0xD0, 0x40}}},
        ParseCase{"PitchBendKeepsThree", {{0xE1, 0x00, 0x40}}, {{0xE1, 0x00, 0x40}}},
        ParseCase{"ClockIsOneByte", {{0xF8}}, {{0xF8}}},
        ParseCase{"SongPositionKeepsOnlyItsStatus", {{0xF2, 0x01, 0x02}}, {{0xF2}}},
        ParseCase{"TuneRequestIsOneByte", {{0xF6}}, {{0xF6}}},
        ParseCase{"RunningStatusRepeatsTheStatus", {{0x90, 0x3C, 0x64, 0x3D, 0x65}}, {{0x90, 0x3C, 0x64}, {0x90, 0x3D, 0x65}}},
        ParseCase{"MessageSplitAcrossReads", {{0x90}, {0x3C}, {0x64}}, {{0x90, 0x3C, 0x64}}},
        ParseCase{"StrayDataIsIgnored", {{0x12, 0x34, 0xC0, 0x01}}, {{0xC0, 0x01}}},
        ParseCase{"SystemCommonEndsRunningStatus", {{0x90, 0x3C, 0x64, 0xF6, 0x3D, 0x65}}, {{0x90, 0x3C, 0x64}, {0xF6}}},
        ParseCase{"WholeSystemExclusive", {{0xF0, 0x00, 0x01, 0xF7}}, {{0xF0, 0x00, 0x01, 0xF7}}},
        ParseCase{"SystemExclusiveInPieces", {{0xF0}, {0x00, 0x01}, {0x02}, {0xF7, 0x90, 0x01, 0x02}},
                  {{0xF0, 0x00, 0x01, 0x02, 0xF7}, {0x90, 0x01, 0x02}}},
        ParseCase{"RealtimeInsideSystemExclusiveComesOutAndTheMessageGoesOn",
                  {{0xF0, 0x01, 0xF8, 0x02}, {0xFE, 0xF7}},
                  {{0xF8}, {0xFE}, {0xF0, 0x01, 0x02, 0xF7}}},
        ParseCase{"NewStartDropsTheUnfinishedMessage", {{0xF0, 0x01, 0x02, 0xF0, 0x03, 0xF7}}, {{0xF0, 0x03, 0xF7}}},
        ParseCase{"OtherStatusDropsTheUnfinishedMessage", {{0xF0, 0x01, 0x90, 0x3C, 0x64, 0xF7}}, {{0x90, 0x3C, 0x64}}},
        ParseCase{"EndWithoutStartIsIgnored", {{0xF7, 0x01, 0xF8}}, {{0xF8}}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// Needs a size of at least 2: with 1 the end byte would overwrite the start byte, and with 0 there
// is no byte to write.
Bytes Sysex(std::size_t size)
{
    Bytes bytes(size, 0x11);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

// The cap counts the start and end bytes too, as the size built here includes both.
TEST(MidiCaptureParser, AMessageOfExactlyTheCapPasses)
{
    RecordingSink sink;
    MidiCaptureParser parser(sink);
    parser.Parse(Sysex(MidiCaptureParser::kMaxSystemExclusiveBytes));
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].size(), MidiCaptureParser::kMaxSystemExclusiveBytes);
    EXPECT_EQ(parser.GetDroppedCount(), 0u);
}

TEST(MidiCaptureParser, AMessagePastTheCapIsDroppedWithItsRestAndTheNextOneComesThrough)
{
    RecordingSink sink;
    MidiCaptureParser parser(sink);
    // One byte past the cap, again counting F0 and F7.
    Bytes tooLong = Sysex(MidiCaptureParser::kMaxSystemExclusiveBytes + 1);
    // Its tail must not be read as a message of its own.
    tooLong[tooLong.size() - 3] = 0x3C;
    tooLong[tooLong.size() - 2] = 0x64;
    parser.Parse(tooLong);
    parser.Parse(Bytes{0xF0, 0x05, 0xF7});
    EXPECT_EQ(sink.messages, (std::vector<Bytes>{{0xF0, 0x05, 0xF7}}));
    EXPECT_EQ(parser.GetDroppedCount(), 1u);
}

TEST(MidiCaptureParser, AnUnterminatedMessageStopsGrowingAtTheCap)
{
    RecordingSink sink;
    MidiCaptureParser parser(sink);
    parser.Parse(Bytes{0xF0});
    const Bytes data(4096, 0x22);
    // 64 chunks of 4096 bytes make 262144 data bytes. The drop is counted once, when the cap is
    // passed, and not again for the data that keeps coming.
    for (int i = 0; i < 64; ++i)
        parser.Parse(data);
    EXPECT_EQ(parser.GetDroppedCount(), 1u);
    // F7 ends the dropped message without handing anything over, and the parser is then ready for
    // F8.
    parser.Parse(Bytes{0xF7, 0xF8});
    EXPECT_EQ(sink.messages, (std::vector<Bytes>{{0xF8}}));
}

TEST(MidiMessageLength, CapturedAndSentLengthsFollowTheStatusByte)
{
    struct Case {
        std::uint8_t status;
        std::uint32_t captured;
        std::uint32_t sent;
    };
    // Mostly the two ends of each status range. The lengths part ways for F1 to F5, where capture
    // keeps only the status but sending includes data bytes, and for data bytes, F0 and F7, where
    // a sent length of 0 means there is no short form.
    const Case cases[] = {
        {0x00, 1, 0}, {0x7F, 1, 0}, {0x80, 3, 3}, {0xBF, 3, 3}, {0xC0, 2, 2}, {0xDF, 2, 2}, {0xE0, 3, 3},
        {0xEF, 3, 3}, {0xF0, 1, 0}, {0xF1, 1, 2}, {0xF2, 1, 3}, {0xF3, 1, 2}, {0xF4, 1, 2}, {0xF5, 1, 2},
        {0xF6, 1, 1}, {0xF7, 1, 0}, {0xF8, 1, 1}, {0xFE, 1, 1}, {0xFF, 1, 1},
    };
    for (const Case& c : cases) {
        // The cast to int makes the status print as a number; a std::uint8_t would be written as a
        // character.
        EXPECT_EQ(MidiMessageLength::Captured(c.status), c.captured) << std::hex << int(c.status);
        EXPECT_EQ(MidiMessageLength::Sent(c.status), c.sent) << std::hex << int(c.status);
    }
}

} // namespace
