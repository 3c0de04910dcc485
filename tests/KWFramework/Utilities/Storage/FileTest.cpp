/*
 * Runs File against real files in the folder that TestEnvironment provides, then checks the static
 * helpers for paths and folders. Open, Close and the folder helpers mostly report through result
 * codes, while failed reads, writes and truncations raise runtime errors, which RaisedMessage
 * turns into text. What ended up on disk is usually checked with Contents or std::filesystem,
 * independently of the File under test. The replacement tests depend on order: the old file must
 * stay whole until the writer is closed.
 */
#include "KWFramework/ObjectBase/ExceptionBase.h"
#include "KWFramework/Utilities/Storage/File.h"
#include "KWFramework/Utilities/Storage/FileNameText.h"
#include "Platform/System/TestEnvironment.h"

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using KW::File;
using KW::WideString;

// The conversion result is ignored, so this is meant for text known to be valid UTF-8; names with
// other bytes go through FileNameText::FromBytes instead.
WideString W(const std::string& utf8)
{
    WideString text;
    (void)KW::ConvertUtf8ToWide(text, utf8.data(), static_cast<std::int32_t>(utf8.size()));
    return text;
}

std::string U(const WideString& text)
{
    return std::string(text.ToNarrow().GetView());
}

// The message of the runtime error that the call raises, or "" when none.
template <class Call>
std::string RaisedMessage(Call&& call)
{
    // Only runtime errors are caught here. Any other exception leaves the call and fails the test.
    try {
        call();
    } catch (const std::runtime_error& error) {
        // A cast across to a second base: the error must be a std::runtime_error and a
        // KW::ExceptionBase at once, so that handlers for either type catch it.
        EXPECT_NE(dynamic_cast<const KW::ExceptionBase*>(&error), nullptr);
        return error.what();
    }
    return {};
}

// PathOf gives the narrow path for the standard library and the environment's own helpers, WPath
// the same path as wide text for File.
class FileTest : public TestEnvironment {
protected:
    std::string PathOf(const std::string& name) const { return Sub(name); }
    WideString WPath(const std::string& name) const { return W(Sub(name)); }
};

struct OpenCase {
    const char* name;
    std::uint32_t flags;
    bool exists;
    KW::KWRESULT result;
    const char* contentAfter; // nullptr: the file does not exist afterwards
};

void PrintTo(const OpenCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileOpenModes : public FileTest, public ::testing::WithParamInterface<OpenCase> {};

// GetFlags must return the flags as passed even when the file could not be opened. Close is called
// in every case, because deletion on close takes effect only there and the content is compared
// after it.
TEST_P(FileOpenModes, OpensCreatesOrRefusesAsTheFlagsSay)
{
    const OpenCase& c = GetParam();
    const std::string path = PathOf("file.bin");
    if (c.exists)
        Write(path, "old content");
    File file;
    EXPECT_EQ(file.Open(W(path), WideString(), c.flags), c.result);
    EXPECT_EQ(file.IsOpen(), c.result == KW::S_OK);
    EXPECT_EQ(file.GetFlags(), c.flags);
    file.Close();
    if (c.contentAfter == nullptr) {
        EXPECT_FALSE(std::filesystem::exists(path));
    } else {
        EXPECT_EQ(Contents(path), c.contentAfter);
    }
}

// 0xB0000 creates a missing file and keeps the content of an existing one, while 0xF0000 refuses
// an existing one without touching it. Asking for exclusive use without creation has no effect,
// and so does the stray bit 0x1.
INSTANTIATE_TEST_SUITE_P(
    Flags, FileOpenModes,
    ::testing::Values(
        OpenCase{"ReadMissing", File::kRead, false, KW::E_FAIL, nullptr},
        OpenCase{"ReadExisting", File::kRead, true, KW::S_OK, "old content"},
        OpenCase{"WriteMissing", File::kRead | File::kWrite, false, KW::E_FAIL, nullptr},
        OpenCase{"WriteCreateMissing", 0xB0000, false, KW::S_OK, ""},
        OpenCase{"WriteCreateKeepsContent", 0xB0000, true, KW::S_OK, "old content"},
        OpenCase{"ExclusiveCreateExisting", 0xF0000, true, KW::E_FAIL, "old content"},
        OpenCase{"ExclusiveCreateMissing", 0xF0000, false, KW::S_OK, ""},
        OpenCase{"ExclusiveWithoutCreateIgnored", File::kRead | File::kExclusive, true, KW::S_OK,
                 "old content"},
        OpenCase{"OtherBitsIgnored", File::kRead | 0x1, true, KW::S_OK, "old content"},
        OpenCase{"DeleteOnClose", File::kRead | File::kDeleteOnClose, true, KW::S_OK, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileTest, NameIsJoinedToThePathWithASeparatorEvenWhenThePathEndsWithOne)
{
    Write(PathOf("report.txt"), "x");
    File file(W(mRoot + "/"), u"report.txt", File::kRead);
    ASSERT_TRUE(file.IsOpen());
    // The separator is added without regard to how the path ends. The file system takes the
    // doubled slash as one, so the file still opens.
    EXPECT_EQ(U(file.GetFullPath()), mRoot + "//report.txt");
    EXPECT_EQ(U(file.GetFileName()), "report.txt");
}

TEST_F(FileTest, BackslashesInThePathAreSeparators)
{
    std::filesystem::create_directories(PathOf("a/b"));
    Write(PathOf("a/b/c.txt"), "abc");
    // The backslashes have to be turned into slashes before the system sees them, since the
    // folders were made with slashes.
    File file(W(mRoot + "\\a\\b"), u"c.txt", File::kRead);
    ASSERT_TRUE(file.IsOpen());
    // Zeroed so that the three bytes read are followed by the terminator that the string
    // comparison needs.
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "abc");
}

TEST_F(FileTest, EmptyPathAndNameRaiseInvalidPathname)
{
    File file;
    // An empty name is raised as an error, unlike a missing file, which Open reports with E_FAIL.
    const std::string message = RaisedMessage([&] { file.Open(WideString(), WideString(), File::kRead); });
    EXPECT_NE(message.find("Runtime Error : invalid pathname : KW::File::Open : "), std::string::npos)
        << message;
}

// Reading 'f' moves the position to 1. The second Open returns S_FALSE and must leave flags, path
// and position alone, so the next byte read is the 'i' of "first" and not something from the other
// file.
TEST_F(FileTest, SecondOpenKeepsTheFirstDescriptor)
{
    Write(PathOf("one"), "first");
    Write(PathOf("two"), "second");
    File file(WPath("one"), WideString(), File::kRead);
    char c = 0;
    ASSERT_EQ(file.Read(&c, 1), 1);
    EXPECT_EQ(file.Open(WPath("two"), WideString(), 0xB0000), KW::S_FALSE);
    EXPECT_EQ(file.GetFlags(), File::kRead);
    EXPECT_EQ(U(file.GetFullPath()), PathOf("one"));
    ASSERT_EQ(file.Read(&c, 1), 1);
    EXPECT_EQ(c, 'i');
}

// An offset as third argument moves to that place before reading: from 4, six of the ten bytes
// remain, and from 50 none, which gives 0 and no error. Seek returns the new position, so -3 from
// the end is 7 and one further is 8. A target before the start or an unknown origin gives -1.
TEST_F(FileTest, ReadsAreShortAtTheEndAndZeroPastIt)
{
    Write(PathOf("ten"), "0123456789");
    File file(WPath("ten"), WideString(), File::kRead);
    char buffer[100] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 10);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0);
    EXPECT_EQ(file.Read(buffer, sizeof buffer, 4), 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(file.Read(buffer, 3, 50), 0);
    EXPECT_EQ(file.Seek(2, File::kFromStart), 2);
    EXPECT_EQ(file.Read(buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "23");
    EXPECT_EQ(file.Seek(-3, File::kFromEnd), 7);
    EXPECT_EQ(file.Seek(1, File::kFromCurrent), 8);
    EXPECT_EQ(file.Seek(-1, File::kFromStart), -1);
    EXPECT_EQ(file.Seek(0, 7), -1);
}

// Both calls are refused because of the flags given to Open, and the message names the method that
// refused. The content is read after Close to show that nothing got through.
TEST_F(FileTest, WriteOnAFileOpenedForReadingRaisesReadOnly)
{
    Write(PathOf("ro"), "keep");
    File file(WPath("ro"), WideString(), File::kRead);
    const std::string message = RaisedMessage([&] { file.Write("x", 1); });
    EXPECT_NE(message.find("Runtime Error : file is read only : KW::File::Write : "), std::string::npos);
    EXPECT_NE(RaisedMessage([&] { file.Trunc(0); }).find("file is read only : KW::File::Trunc"),
              std::string::npos);
    file.Close();
    EXPECT_EQ(Contents(PathOf("ro")), "keep");
}

// On a file that never opened, the queries give harmless values and Close succeeds, but Read and
// Write raise.
TEST_F(FileTest, ClosedAndMissingFilesGiveNeutralResultsOrRaise)
{
    File file(WPath("missing"), WideString(), File::kRead);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetLength(), 0);
    EXPECT_EQ(file.Seek(0, File::kFromStart), -1);
    EXPECT_EQ(file.Close(), KW::S_OK);
    char c;
    EXPECT_NE(RaisedMessage([&] { file.Read(&c, 1); }).find("Runtime Error : read : KW::File::Read"),
              std::string::npos);
    // With an offset the seek comes first, so the message names lseek and not read.
    EXPECT_NE(RaisedMessage([&] { file.Read(&c, 1, 0); }).find("Runtime Error : lseek : KW::File::Read"),
              std::string::npos);
    // The check of the flags comes before any use of the descriptor, so a file that is not open
    // still reports read only.
    EXPECT_NE(RaisedMessage([&] { file.Write(&c, 1); }).find("file is read only"), std::string::npos);

    // This one has write access in its flags, so the calls get past that check and fail in write
    // and ftruncate themselves.
    File closedWriter(WPath("w"), WideString(), 0xB0000);
    closedWriter.Close();
    EXPECT_NE(RaisedMessage([&] { closedWriter.Write(&c, 1); }).find("Runtime Error : write : KW::File::Write"),
              std::string::npos);
    EXPECT_NE(RaisedMessage([&] { closedWriter.Trunc(0); }).find("ftruncate : KW::File::Trunc"),
              std::string::npos);
}

// Writing "J" at offset 0 overwrites one byte and leaves the length at 5. Truncating to 8
// lengthens the file with three zero bytes, and truncating to 2 leaves "Je".
TEST_F(FileTest, WritesAtOffsetsAndTruncatesWithZeroBytes)
{
    File file(WPath("w"), WideString(), 0xB0000);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Write("hello", 5), 5);
    EXPECT_EQ(file.Write("J", 1, 0), 1);
    EXPECT_EQ(file.GetLength(), 5);
    EXPECT_EQ(file.Trunc(8), KW::S_OK);
    EXPECT_EQ(file.GetLength(), 8);
    // The length is passed because the expected text contains zero bytes.
    EXPECT_EQ(Contents(PathOf("w")), std::string("Jello\0\0\0", 8));
    EXPECT_EQ(file.Trunc(2), KW::S_OK);
    EXPECT_EQ(Contents(PathOf("w")), "Je");
    EXPECT_NE(RaisedMessage([&] { file.Trunc(-1); }).find("ftruncate"), std::string::npos);
}

TEST_F(FileTest, LengthsAndOffsetsBeyondFourGibibytesAreExact)
{
    // Comes to 5368709127. Cut to 32 bits it would be 1073741831, so a narrow type anywhere along
    // the way shows up as a wrong length or offset.
    constexpr std::int64_t kBig = (std::int64_t{5} << 30) + 7; // sparse
    File file(WPath("big"), WideString(), 0xB0000);
    ASSERT_TRUE(file.IsOpen());
    ASSERT_EQ(file.Trunc(kBig), KW::S_OK);
    EXPECT_EQ(file.GetLength(), kBig);
    EXPECT_EQ(file.Seek(0, File::kFromEnd), kBig);
    // Writes the last three bytes of the file, so the read below asks for eight and gets only
    // these.
    EXPECT_EQ(file.Write("end", 3, kBig - 3), 3);
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer, kBig - 3), 3);
    EXPECT_STREQ(buffer, "end");
}

TEST_F(FileTest, CopiesShareTheDescriptorAndTheLastOneClosesAndDeletes)
{
    Write(PathOf("shared"), "abc");
    // Held by pointer so that this copy can be destroyed while the second one is still in use.
    auto first = std::make_unique<File>(WPath("shared"), WideString(), File::kRead | File::kDeleteOnClose);
    File second(*first);
    // Succeeds without closing anything, because the second copy still holds the descriptor.
    // Neither this nor destroying the first copy may delete the file; that happens when the last
    // holder closes.
    EXPECT_EQ(first->Close(), KW::S_OK);
    EXPECT_TRUE(first->IsOpen()) << "another copy holds the descriptor";
    first.reset();
    EXPECT_TRUE(std::filesystem::exists(PathOf("shared")));
    char c = 0;
    EXPECT_EQ(second.Read(&c, 1), 1);
    second.Close();
    EXPECT_FALSE(second.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(PathOf("shared")));
}

// The iterator gives entries in no fixed order, so a caller that expects more than one name would
// have to sort them.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// While the writer is open its bytes are kept apart from the old file, so its length starts at 0
// although the old file has content. It can only move forward: writing at offset 4 after four
// bytes is accepted because that is the current end, while going back to 0 gives -1 from Seek and
// raises from Write. Reading raises as well.
TEST_F(FileTest, ReplacementKeepsTheOldFileWholeUntilClosed)
{
    std::filesystem::create_directories(PathOf("r"));
    Write(PathOf("r/settings"), "old settings");
    File writer(WPath("r/settings"), WideString(), 0xB0000 | File::kReplace);
    ASSERT_TRUE(writer.IsOpen());
    EXPECT_EQ(writer.GetLength(), 0);
    EXPECT_EQ(writer.Trunc(0), KW::S_OK);
    EXPECT_EQ(writer.Write("new ", 4), 4);
    EXPECT_EQ(writer.Write("text", 4, 4), 4);
    EXPECT_EQ(writer.Seek(0, File::kFromEnd), 8);
    EXPECT_EQ(writer.Seek(0, File::kFromStart), -1);
    char c;
    EXPECT_NE(RaisedMessage([&] { writer.Read(&c, 1); }).find("read"), std::string::npos);
    EXPECT_NE(RaisedMessage([&] { writer.Write("x", 1, 0); }).find("lseek"), std::string::npos);
    EXPECT_EQ(Contents(PathOf("r/settings")), "old settings");
    EXPECT_EQ(writer.Close(), KW::S_OK);
    EXPECT_EQ(Contents(PathOf("r/settings")), "new text");
    // Shows that the replacement took the old name and that no second file is left in the folder.
    EXPECT_EQ(FolderEntries(PathOf("r")), std::vector<std::string>{"settings"});
}

// A writer that fails half-way through by raising (not by a failed write)
// must not put the half it wrote in place of the old file.
TEST_F(FileTest, AReplacementLeftByAnExceptionIsDiscarded)
{
    std::filesystem::create_directories(PathOf("r"));
    Write(PathOf("r/settings"), "old settings");
    try {
        // Destroyed by the exception without a call to Close, which is the case where the new
        // content must be dropped.
        File writer(WPath("r/settings"), WideString(), 0xB0000 | File::kReplace);
        ASSERT_TRUE(writer.IsOpen());
        writer.Write("first half", 10);
        throw std::runtime_error("the second half could not be made");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Contents(PathOf("r/settings")), "old settings");
    EXPECT_EQ(FolderEntries(PathOf("r")), std::vector<std::string>{"settings"});

    // A file made and closed while an exception unwinds elsewhere is still
    // put in place: only the exception it was made under counts.
    struct WritesWhileUnwinding {
        std::string path;
        // Runs while the exception below is already in flight. The file is both made and destroyed
        // in here, so merely asking whether an exception is in flight would wrongly discard its
        // content.
        ~WritesWhileUnwinding()
        {
            File file(W(path), WideString(), 0xB0000 | File::kReplace);
            file.Write("written", 7);
        }
    };
    try {
        WritesWhileUnwinding writes{PathOf("r/settings")};
        throw std::runtime_error("unwinding");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Contents(PathOf("r/settings")), "written");
}

// Without a flag to create, a replacement needs an existing file to replace. With deletion on
// close, it is the new content that is dropped, and the old file stays.
TEST_F(FileTest, ReplacementFollowsTheCreateAndDeleteFlags)
{
    std::filesystem::create_directories(PathOf("r"));
    File missing(WPath("r/none"), WideString(), File::kRead | File::kWrite | File::kReplace);
    EXPECT_FALSE(missing.IsOpen());

    Write(PathOf("r/kept"), "kept");
    File discarded(WPath("r/kept"), WideString(), 0xB0000 | File::kReplace | File::kDeleteOnClose);
    discarded.Write("gone", 4);
    discarded.Close();
    EXPECT_EQ(Contents(PathOf("r/kept")), "kept");
    EXPECT_EQ(FolderEntries(PathOf("r")), std::vector<std::string>{"kept"});

    // The zero byte in the middle shows that the whole length is written and not just the text
    // before it.
    const std::string bytes("a\0b", 3);
    EXPECT_EQ(File::WriteWholeFile(WPath("r/whole"), bytes.data(), bytes.size()), KW::S_OK);
    EXPECT_EQ(Contents(PathOf("r/whole")), bytes);
    // Missing folders are not created on the way; the call fails instead.
    EXPECT_EQ(File::WriteWholeFile(WPath("no/such/folder/f"), "x", 1), KW::E_FAIL);
}

// One input with the expected result of each helper.
struct PathCase {
    const char* name;
    const char16_t* input;
    const char16_t* fileName;
    const char16_t* directory;
    const char16_t* withoutExtension;
    bool trailingSeparator;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

class FilePathHelpers : public ::testing::TestWithParam<PathCase> {};

// The last separator of either kind decides, so "dir/sub\file" splits into "dir/sub" and "file". A
// path that ends in a separator has no name after it, and ExtractFileName then returns the whole
// input. Without a separator, the name and the directory are both the whole input. The dot that
// starts ".profile" does not count as an extension.
TEST_P(FilePathHelpers, CutPathsWithEitherSeparator)
{
    const PathCase& c = GetParam();
    const WideString input(c.input);
    EXPECT_EQ(U(File::ExtractFileName(input)), U(WideString(c.fileName)));
    EXPECT_EQ(U(File::ExtractDirectory(input)), U(WideString(c.directory)));
    EXPECT_EQ(U(File::RemoveExtension(input)), U(WideString(c.withoutExtension)));
    EXPECT_EQ(File::HasTrailingSeparator(input), c.trailingSeparator);
    // GetLongPath has to return its input unchanged for every row.
    EXPECT_EQ(U(File::GetLongPath(input)), U(input));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FilePathHelpers,
    ::testing::Values(
        PathCase{"SlashPath", u"/home/u/fw.kfw", u"fw.kfw", u"/home/u", u"/home/u/fw", false},
        PathCase{"BackslashPath", u"C:\\data\\fw.kfw", u"fw.kfw", u"C:\\data", u"C:\\data\\fw", false},
        PathCase{"BackslashThenSlash", u"dir\\sub/file.txt", u"file.txt", u"dir\\sub", u"dir\\sub/file", false},
        PathCase{"SlashThenBackslash", u"dir/sub\\file", u"file", u"dir/sub", u"dir/sub\\file", false},
        PathCase{"DotInAFolderName", u"/a.b/file", u"file", u"/a.b", u"/a", false},
        PathCase{"TrailingBackslash", u"C:\\dir\\", u"C:\\dir\\", u"C:\\dir", u"C:\\dir\\", true},
        PathCase{"TrailingSlash", u"/dir/", u"/dir/", u"/dir", u"/dir/", true},
        PathCase{"DotFile", u".profile", u".profile", u".profile", u".profile", false},
        PathCase{"NameAlone", u"name", u"name", u"name", u"name", false},
        PathCase{"Empty", u"", u"", u"", u"", false},
        PathCase{"FileInTheRoot", u"/fw", u"fw", u"", u"/fw", false},
        PathCase{"NonAscii", u"ünï/cödé.bin", u"cödé.bin", u"ünï", u"ünï/cödé", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each of the fifteen characters becomes one underscore, so the length stays the same. Dots,
// spaces, brackets and exclamation marks are kept.
TEST(FileTextHelpers, MakeValidFileNameReplacesTheFifteenCharacters)
{
    EXPECT_EQ(U(File::MakeValidFileName(u"a:b?c")), "a_b_c");
    EXPECT_EQ(U(File::MakeValidFileName(u"\\/:*?\"<>|&;,^()")), "_______________");
    EXPECT_EQ(U(File::MakeValidFileName(u"keep.me-ok_ [x]!")), "keep.me-ok_ [x]!");
}

// Case counts, an empty ending matches any text, and an ending longer than the text does not
// match.
TEST(FileTextHelpers, EndsWithComparesExactly)
{
    EXPECT_TRUE(File::EndsWith(u"firmware.kfw", u".kfw"));
    EXPECT_FALSE(File::EndsWith(u"firmware.kfw", u".KFW"));
    EXPECT_TRUE(File::EndsWith(u"anything", WideString()));
    EXPECT_TRUE(File::EndsWith(WideString(), WideString()));
    EXPECT_FALSE(File::EndsWith(u"kfw", u".kfw"));
}

// S_OK means that folders were made and S_FALSE that the folder was already there. A plain file at
// the end or in the middle of the path gives E_FAIL. FileExists answers only for files and
// PathExists only for folders, with or without a separator at the end.
TEST_F(FileTest, CreatePathMakesEveryLevelAndTellsFoldersFromFiles)
{
    EXPECT_EQ(File::CreatePath(W(mRoot + "\\x\\y/z")), KW::S_OK);
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("x/y/z")));
    EXPECT_TRUE(File::PathExists(WPath("x/y/z")));
    EXPECT_TRUE(File::PathExists(W(mRoot + "/x/y/")));
    EXPECT_TRUE(File::PathExists(W(mRoot + "\\x\\")));
    EXPECT_EQ(File::CreatePath(WPath("x/y")), KW::S_FALSE);

    Write(PathOf("plain"), "");
    EXPECT_EQ(File::CreatePath(WPath("plain")), KW::E_FAIL);
    EXPECT_EQ(File::CreatePath(WPath("plain/below")), KW::E_FAIL);
    EXPECT_TRUE(File::FileExists(WPath("plain")));
    EXPECT_FALSE(File::FileExists(WPath("x")));
    EXPECT_FALSE(File::PathExists(WPath("plain")));
    EXPECT_FALSE(File::FileExists(WPath("missing")));
    EXPECT_FALSE(File::PathExists(WPath("missing")));
    EXPECT_EQ(File::CreatePath(WideString()), KW::E_FAIL);
}

TEST_F(FileTest, ListDirectoryGivesTheMatchingFilesOnly)
{
    KW::StringArray list;
    // Must be gone after the failed call below, which shows that the list is cleared even when the
    // folder does not exist.
    list.Add(u"stale");
    EXPECT_EQ(File::ListDirectory(WPath("none"), u"*.*", list), KW::E_NOTIMPL);
    EXPECT_EQ(list.GetCount(), 0u);

    // A folder whose name looks like a file: it must not be listed, so the count for "*.*" is 0.
    std::filesystem::create_directories(PathOf("d/folder.txt"));
    EXPECT_EQ(File::ListDirectory(WPath("d"), u"*.*", list), 0);

    // Written before a.txt, so the order checked below shows that the result is sorted by name.
    // The entries are full paths.
    Write(PathOf("d/b.txt"), "");
    Write(PathOf("d/a.txt"), "");
    Write(PathOf("d/c.kfw"), "");
    Write(PathOf("d/noext"), "");
    EXPECT_EQ(File::ListDirectory(WPath("d"), u"*.txt", list), 2);
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(U(list.GetAt(0)), PathOf("d/a.txt"));
    EXPECT_EQ(U(list.GetAt(1)), PathOf("d/b.txt"));
    // "*.*" also matches the name without a dot, which makes four files with the folder left out.
    EXPECT_EQ(File::ListDirectory(W(mRoot + "\\d"), u"*.*", list), 4);
    EXPECT_EQ(File::ListDirectory(WPath("d"), u"*.TXT", list), 0);
}

// A name that is not UTF-8 (Latin-1 here) is found, opened and listed as
// the bytes it is, never cut at its first such byte.
TEST_F(FileTest, NamesThatAreNotUtf8AreUsedWhole)
{
    std::filesystem::create_directories(PathOf("b"));
    // The name that would be opened if the path were cut at the byte 0xE9. Its content has a
    // different length, so opening it by mistake would show.
    Write(PathOf("b/img"), "short");
    Write(PathOf("b/img\xE9.kfw"), "latin-1");
    const WideString path = KW::FileNameText::FromBytes(PathOf("b/img\xE9.kfw"));

    EXPECT_TRUE(File::FileExists(path));
    // One more invalid byte at the end makes a different name, so it must not be taken for the
    // existing file.
    EXPECT_FALSE(File::FileExists(KW::FileNameText::FromBytes(PathOf("b/img\xE9.kfw\xFF"))));
    File file(path, WideString(), File::kRead);
    ASSERT_TRUE(file.IsOpen());
    char text[16] = {};
    EXPECT_EQ(file.Read(text, sizeof text), 7);
    EXPECT_STREQ(text, "latin-1");

    KW::StringArray list;
    EXPECT_EQ(File::ListDirectory(WPath("b"), u"*.kfw", list), 1);
    ASSERT_EQ(list.GetCount(), 1u);
    // Compared as bytes, since the name has no valid UTF-8 form to compare as text.
    EXPECT_EQ(KW::FileNameText::ToNameBytes(list.GetAt(0)), PathOf("b/img\xE9.kfw"));
}

} // namespace
