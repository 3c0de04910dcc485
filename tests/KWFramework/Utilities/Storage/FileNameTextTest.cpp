/*
 * Checks that a file name given as bytes comes back unchanged after a trip through wide text, even
 * when it is not valid UTF-8. Valid sequences become ordinary UTF-16, and each byte outside one
 * becomes the single unit 0xDC00 plus that byte. ToBytes can refuse a text, while ToNameBytes
 * gives bytes for the refused ones as well.
 */
#include "KWFramework/Utilities/Storage/FileNameText.h"
#include "StringTestHelpers.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace KW {
namespace {

// Bytes as a program may be given them, the wide text they become, and
// back: every case gives the same bytes again.
struct ByteNameCase {
    const char* name;
    std::string bytes;
    std::u16string text;
};

void PrintTo(const ByteNameCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileNameTextBytes : public testing::TestWithParam<ByteNameCase> {};

TEST_P(FileNameTextBytes, CarriesTheBytesWholeBothWays)
{
    const ByteNameCase& c = GetParam();
    const WideString text = FileNameText::FromBytes(c.bytes);
    EXPECT_EQ(Text(text), c.text);
    // Starts filled to show that ToBytes replaces the old content rather than appending to it.
    std::string back = "previous";
    ASSERT_TRUE(FileNameText::ToBytes(text, back));
    EXPECT_EQ(back, c.bytes);
    EXPECT_EQ(FileNameText::ToNameBytes(text), c.bytes);
}

// The byte 0xE9 alone becomes 0xDCE9. The bytes ED B3 A9 would decode to that same unit, so they
// must be carried as three separate units, or they would come back as the one byte E9.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileNameTextBytes,
    testing::Values(ByteNameCase{"Empty", "", u""},
                    ByteNameCase{"Ascii", "/tmp/img.kfw", u"/tmp/img.kfw"},
                    ByteNameCase{"Utf8", "/d/\xC3\xA9\xE2\x82\xAC.kfw", u"/d/\u00E9\u20AC.kfw"},
                    ByteNameCase{"NonBmp", "\xF0\x9F\x98\x80", u"\U0001F600"},
                    ByteNameCase{"Latin1", "/d/\xE9.kfw", u"/d/\xDCE9.kfw"},
                    ByteNameCase{"BadByteInTheMiddle", "img.kfw\xFF.x", u"img.kfw\xDCFF.x"},
                    ByteNameCase{"LoneContinuation", "a\x80", u"a\xDC80"},
                    ByteNameCase{"CutSequenceAtTheEnd", "a\xE2\x82", u"a\xDCE2\xDC82"},
                    ByteNameCase{"CutSequenceBeforeAscii", "\xE2\x82/", u"\xDCE2\xDC82/"},
                    ByteNameCase{"Overlong", "\xC0\xAF", u"\xDCC0\xDCAF"},
                    ByteNameCase{"EncodedSurrogate", "\xED\xB3\xA9", u"\xDCED\xDCB3\xDCA9"},
                    ByteNameCase{"AboveUnicode", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
                    ByteNameCase{"FiveByteForm", "\xF8\x88\x80\x80\x80", u"\xDCF8\xDC88\xDC80\xDC80\xDC80"},
                    ByteNameCase{"ValidAfterInvalid", "\xFF\xC3\xA9", u"\xDCFF\u00E9"}),
    [](const testing::TestParamInfo<ByteNameCase>& info) { return info.param.name; });

TEST(FileNameText, AZeroByteIsCarriedButNamesNoFile)
{
    // The length is given because the text would otherwise end at the zero byte.
    const WideString text = FileNameText::FromBytes(std::string("a\0b", 3));
    // The literal is split so that the b is not read as another hexadecimal digit.
    EXPECT_EQ(Text(text), std::u16string(u"a\xDC00" u"b"));
    std::string bytes = "previous";
    EXPECT_FALSE(FileNameText::ToBytes(text, bytes));
    EXPECT_EQ(bytes, "");
}

// Texts that FromBytes cannot make: ToBytes refuses them, ToNameBytes gives
// their UTF-8 as the framework's converter does.
TEST(FileNameText, RefusesSurrogatesItCannotHaveMade)
{
    // 0xDC41 would stand for the byte 0x41, which is valid ASCII and so never carried that way,
    // and 0xDE00 is beyond 0xDCFF, the unit for the highest byte.
    for (const std::u16string& units : {std::u16string(u"a\xD800"), std::u16string(u"\xD800z"),
                                        std::u16string(u"\xDC41"), std::u16string(u"\xDE00")}) {
        const WideString text{std::u16string_view(units)};
        std::string bytes;
        EXPECT_FALSE(FileNameText::ToBytes(text, bytes));
        EXPECT_EQ(FileNameText::ToNameBytes(text), std::string(text.ToNarrow().GetView()));
    }
}

} // namespace
} // namespace KW
