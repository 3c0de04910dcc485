/*
 * Feeds built font files, whole and damaged, to the LFontFileInfo scanner and checks the resulting
 * table of families with one path per style. The table is static and shared by all tests, so both
 * fixtures clear it before and after each one. Describe turns it into text for comparison, while
 * the FontFileIds tests check file IDs, computed as 4 * record + style, and the fallback between
 * styles. A fallback lookup also writes the path it found into the empty slot, so the order of
 * lookups matters.
 */
#include "KWFramework/Renderer/FontRenderer/LFontFileInfo.h"
#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/Renderer/RendererServices.h"
#include "SfntBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace KW;
using namespace SfntTest;

namespace {

// The returned string copies the characters before the temporary narrow text is destroyed.
std::string Narrow(const WideString& text) { return text.ToNarrow().GetText(); }

// The table as text: "family[regular|bold|italic|bold italic]" per record.
std::string Describe()
{
    std::string text;
    for (int i = 0; i < LFontFileInfo::GetRecordCount(); ++i) {
        const ConstRCPtr<LFontFileInfo> record = LFontFileInfo::GetRecord(i);
        if (!text.empty())
            text += " ";
        text += Narrow(record->GetFamily()) + "[";
        // The bar precedes styles 1 to 3 even when a path is empty, so a record always shows four
        // slots: a family with only a regular file r reads "Fam[r|||]".
        for (int style = 0; style < 4; ++style)
            text += (style ? "|" : "") + Narrow(record->GetPath(style));
        text += "]";
    }
    return text;
}

// Scans bytes held in memory as if they were a file. The name is recorded as the path, which lets
// the expected tables use short names such as "r" or "bi".
void ScanMemory(const std::string& name, const std::string& bytes)
{
    WideString path;
    path.AssignNarrow(name.c_str());
    LFontFileInfo::ScanFile(path, bytes.size(), [&bytes](std::uint64_t offset, void* buffer, std::size_t size) {
        // The offset is checked first so that the subtraction cannot wrap. With 100 bytes, offset
        // 90 and size 20 are refused because only 10 bytes remain; adding offset and size instead
        // could overflow for huge offsets.
        if (offset > bytes.size() || size > bytes.size() - offset)
            return false;
        std::copy_n(bytes.data() + offset, size, static_cast<char*>(buffer));
        return true;
    });
}

struct File {
    std::string name;
    std::string bytes;
};

// One scan case: files are scanned in the listed order, and table is the Describe text expected
// afterwards. The what text also becomes the test's name.
struct TableCase {
    const char* what;
    std::vector<File> files;
    const char* table;
};

class FontFileTable : public ::testing::TestWithParam<TableCase> {
protected:
    void SetUp() override { LFontFileInfo::Clear(); }
    void TearDown() override { LFontFileInfo::Clear(); }
};

std::string Cut(std::string bytes, std::size_t size) { return bytes.substr(0, std::min(size, bytes.size())); }

// The two faces differ in both family and style, so a lost or misplaced face is visible in the
// table.
const std::string kCollection = MakeCollection({WindowsFace("Alpha", "Regular"), WindowsFace("Beta", "Bold")});

std::string CollectionWithCount(std::uint32_t count)
{
    std::string bytes = kCollection;
    // A collection header starts with a 4-byte tag and a 4-byte version, so the face count is at
    // byte 8. Only the count changes; the faces stay as built.
    PutU32(bytes, 8, count);
    return bytes;
}

// The patched field is at byte 36: 12 bytes of file header, one whole 16-byte table record, then
// the second record's tag and checksum.
std::string FaceWithNameOffset(std::uint32_t offset)
{
    std::string bytes = WindowsFace("Gamma", "Regular");
    // The second table record is 'name'; its offset field is 8 bytes in.
    PutU32(bytes, 12 + 16 + 8, offset);
    return bytes;
}

std::string FaceWithStringOffset(std::uint16_t offset)
{
    std::string bytes = WindowsFace("Delta", "Regular");
    // The first name record's string offset.
    const std::uint32_t nameTable = GetU32(bytes, 12 + 16 + 8);
    // The name table has a 6-byte header, and five 16-bit fields precede the string offset in a
    // record, which puts it 16 bytes into the table.
    PutU16(bytes, nameTable + 6 + 10, offset);
    return bytes;
}

// The cases cover style matching, the choice of name records, and damaged input. Unknown
// subfamilies go to the regular slot, where a later file replaces an earlier one: "Oblique" then
// "Light" leaves "Fam[l|||]". A damaged file adds nothing, not even some of its faces, and does
// not stop the files after it, as "Ok[|ok||]" shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontFileTable,
    ::testing::Values(
        TableCase{"four styles, any case",
                  {{"r", WindowsFace("Fam", "REGULAR")},
                   {"b", WindowsFace("Fam", "bold")},
                   {"i", WindowsFace("Fam", "Italic")},
                   {"bi", WindowsFace("Fam", "Bold Italic")}},
                  "Fam[r|b|i|bi]"},
        TableCase{"other subfamilies are regular, the later file wins",
                  {{"o", WindowsFace("Fam", "Oblique")}, {"l", WindowsFace("Fam", "Light")}},
                  "Fam[l|||]"},
        TableCase{"Macintosh names as Latin-1",
                  {{"m", MacFace("Caf\xE9", "Bold")}},
                  "Caf\xC3\xA9[|m||]"},
        TableCase{"both platforms register twice into one record",
                  {{"both", BothPlatformsFace("Same", "Regular")}},
                  "Same[both|||]"},
        TableCase{"unaccepted language or platform adds nothing",
                  {{"x", MakeFace({{3, 1, 0x407, 1, Utf16Be("German")}, {3, 1, 0x407, 2, Utf16Be("Regular")},
                                   {0, 3, 0, 1, Utf16Be("Unicode")}, {0, 3, 0, 2, Utf16Be("Regular")}})}},
                  ""},
        TableCase{"a face without a name table adds nothing", {{"n", MakeFace({}, false)}}, ""},
        TableCase{"a collection registers every face", {{"c", kCollection}}, "Alpha[c|||] Beta[|c||]"},
        TableCase{"families in the order met", {{"1", WindowsFace("Zed", "Regular")}, {"2", WindowsFace("Abe", "Regular")}},
                  "Zed[1|||] Abe[2|||]"},
        TableCase{"a short header", {{"t", Cut(WindowsFace("Short", "Regular"), 11)}, {"ok", WindowsFace("Ok", "Bold")}},
                  "Ok[|ok||]"},
        TableCase{"a cut table directory", {{"t", Cut(WindowsFace("Short", "Regular"), 30)}}, ""},
        TableCase{"a cut name table", {{"t", Cut(WindowsFace("Short", "Regular"), WindowsFace("Short", "Regular").size() - 3)}},
                  ""},
        TableCase{"a cut collection drops every face", {{"c", Cut(kCollection, kCollection.size() - 2)}}, ""},
        TableCase{"a huge face count", {{"c", CollectionWithCount(0xFFFFFFFFu)}}, ""},
        TableCase{"an extra face reading the header adds nothing more", {{"c", CollectionWithCount(3)}},
                  "Alpha[c|||] Beta[|c||]"},
        TableCase{"a name table past the end", {{"n", FaceWithNameOffset(0xFFFFFFF0u)}}, ""},
        TableCase{"a string past the end", {{"s", FaceWithStringOffset(0xFFF0)}}, ""}),
    [](const ::testing::TestParamInfo<TableCase>& info) {
        std::string name = info.param.what;
        // GoogleTest allows only letters, digits and underscores in these names and needs them
        // unique, so two what texts must not differ in punctuation alone.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST_P(FontFileTable, Scan)
{
    for (const File& file : GetParam().files)
        ScanMemory(file.name, file.bytes);
    EXPECT_EQ(GetParam().table, Describe());
}

// Sets a fixed system font family, so that the fallback for unknown families does not depend on
// the machine. TearDown removes it again along with the table.
class FontFileIds : public ::testing::Test {
protected:
    void SetUp() override
    {
        LFontFileInfo::Clear();
        SetSystemFontFamilySource([] { return WideString(u"System Family"); });
    }
    void TearDown() override
    {
        LFontFileInfo::Clear();
        SetSystemFontFamilySource(nullptr);
    }
};

TEST_F(FontFileIds, StylesFallBackAndFillTheirSlot)
{
    // Scanned first, this family takes record 0, so "Only Bold" becomes record 1 with IDs 4 to 7.
    ScanMemory("sys", WindowsFace("System Family", "Regular"));
    ScanMemory("bold", WindowsFace("Only Bold", "Bold"));
    // The only file is bold: every style takes it, and regular keeps it.
    EXPECT_EQ(4 * 1 + 0, LFontFileInfo::GetFileID(LFont::GetFont(u"Only Bold", 10, 0)));
    // The lookup above stored the bold path in the empty regular slot.
    EXPECT_EQ("bold", Narrow(LFontFileInfo::GetRecord(1)->GetPath(0)));
    EXPECT_EQ(4 * 1 + 2, LFontFileInfo::GetFileID(LFont::GetFont(u"Only Bold", 10, 2)));
    EXPECT_EQ("bold", Narrow(LFontFileInfo::GetFilePath(4 * 1 + 2)));
    // Underline and strikeout stay out of the ID.
    EXPECT_EQ(4 * 1 + 1, LFontFileInfo::GetFileID(LFont::GetFont(u"Only Bold", 10, 5)));
    // Only the low two bits of the font's style reach the ID: 5 gives 1 and 15 gives 3.
    EXPECT_EQ(4 * 1 + 3, LFontFileInfo::GetFileID(LFont::GetFont(u"Only Bold", 10, 15)));
}

TEST_F(FontFileIds, FallbackOrders)
{
    ScanMemory("r", WindowsFace("Two", "Regular"));
    ScanMemory("bi", WindowsFace("Two", "Bold Italic"));
    // This is the only record, number 0, so the ID equals the style. The bold slot is empty and
    // takes the bold italic file in preference to the regular one.
    EXPECT_EQ(1, LFontFileInfo::GetFileID(LFont::GetFont(u"Two", 11, 1)));
    EXPECT_EQ("bi", Narrow(LFontFileInfo::GetFilePath(1)));
    // Italic likewise prefers bold italic to regular.
    EXPECT_EQ(2, LFontFileInfo::GetFileID(LFont::GetFont(u"Two", 11, 2)));
    EXPECT_EQ("bi", Narrow(LFontFileInfo::GetFilePath(2)));
}

TEST_F(FontFileIds, UnknownFamiliesUseTheSystemFontOrThrow)
{
    ScanMemory("sys", WindowsFace("System Family", "Regular"));
    ScanMemory("case", WindowsFace("Cased", "Regular"));
    // A family differing only in case is not matched.
    EXPECT_EQ(0, LFontFileInfo::GetFileID(LFont::GetFont(u"CASED", 12, 0)));
    // Fonts are interned ignoring case, so the matching name needs a font of its own.
    EXPECT_EQ(4, LFontFileInfo::GetFileID(LFont::GetFont(u"Cased", 13, 0)));
    // Two records give IDs 0 to 7, so -1 and 8 lie just outside and yield an empty path.
    EXPECT_EQ("", Narrow(LFontFileInfo::GetFilePath(-1)));
    EXPECT_EQ("", Narrow(LFontFileInfo::GetFilePath(8)));

    // With only "Other" in the table, neither the requested family nor the system family can be
    // found, and the lookup has to throw.
    LFontFileInfo::Clear();
    ScanMemory("other", WindowsFace("Other", "Regular"));
    try {
        LFontFileInfo::GetFileID(LFont::GetFont(u"Nowhere", 12, 0));
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("KW::LFontFileInfo::GetFileID"), std::string::npos) << error.what();
    }
}

TEST_F(FontFileIds, ScanReadsTheListedFilesFromDisk)
{
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "font-files-scan";
    std::filesystem::create_directories(folder);
    const std::vector<std::pair<std::string, std::string>> files{
        {"a.ttf", WindowsFace("Disk", "Regular")}, {"b.ttc", kCollection}, {"missing.ttf", ""}};
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : files) {
        paths.push_back((folder / name).string());
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before the scan. The entry without bytes is never written, yet its path stays in the
        // list.
        if (!bytes.empty())
            std::ofstream(paths.back(), std::ios::binary) << bytes;
    }
    LFontFileInfo::SetFontFilesForTesting(paths);
    // A listed file that does not exist is skipped and does not make the scan fail.
    EXPECT_EQ(S_OK, LFontFileInfo::ScanFonts());
    // TearDown does not reset the file list, so it is reset here before later tests can scan.
    LFontFileInfo::SetFontFilesForTesting(std::nullopt);
    EXPECT_EQ("Disk[" + paths[0] + "|||] Alpha[" + paths[1] + "|||] Beta[|" + paths[1] + "||]", Describe());
}

// Uses real font files, so the DejaVu fonts must be installed in this folder; otherwise the table
// comparison fails.
TEST_F(FontFileIds, DejaVuFallbacks)
{
    const std::string folder = "/usr/share/fonts/truetype/dejavu/";
    LFontFileInfo::SetFontFilesForTesting(std::vector<std::string>{folder + "DejaVuSans-Bold.ttf",
                                                                   folder + "DejaVuSans-Oblique.ttf",
                                                                   folder + "DejaVuSans.ttf"});
    ASSERT_EQ(S_OK, LFontFileInfo::ScanFonts());
    LFontFileInfo::SetFontFilesForTesting(std::nullopt);
    // "Oblique" and "Book" both land on the regular path; the later file wins.
    EXPECT_EQ("DejaVu Sans[" + folder + "DejaVuSans.ttf|" + folder + "DejaVuSans-Bold.ttf||]", Describe());
    // Bold italic has no file of its own and takes bold in preference to regular. This lookup must
    // come before the italic one, because it fills the slot that italic then reads.
    EXPECT_EQ(3, LFontFileInfo::GetFileID(LFont::GetFont(u"DejaVu Sans", 9, 3)));
    EXPECT_EQ(folder + "DejaVuSans-Bold.ttf", Narrow(LFontFileInfo::GetFilePath(3)));
    // Bold italic took the bold file into its slot, which italic now finds first.
    EXPECT_EQ(2, LFontFileInfo::GetFileID(LFont::GetFont(u"DejaVu Sans", 9, 2)));
    EXPECT_EQ(folder + "DejaVuSans-Bold.ttf", Narrow(LFontFileInfo::GetFilePath(2)));
}

} // namespace
