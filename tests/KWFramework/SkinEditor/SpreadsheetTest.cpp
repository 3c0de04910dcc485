// The localisation spreadsheets: the exported sheet byte for byte, what a
// CSV reader makes of it and writes back as Unicode text, the import of each
// form, which rows the import uses and how, and files that cannot be read or
// written.

#include "KWFramework/SkinEditor/EditorTestSupport.h"

#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/SkinEditor/LocalisationSpreadsheet.h"
#include "KWFramework/Utilities/Storage/FileOrResource.h"
#include "Support/CompileCheck.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using namespace EditorTest;

// The application name every description in these tests carries and the first cell of the rows
// meant for it. The import compares it exactly: a row for "sheet app" or "Other App" is skipped.
constexpr const char16_t* kSheetApp = u"Sheet App";

// Path of a file kept with the test data, as opposed to those a test writes into its own
// TempFolder. KW_TEST_DATA_DIR has to be defined by the build.
std::string SheetSource(const std::string& name)
{
    return std::string(KW_TEST_DATA_DIR) + "/spreadsheet/" + name;
}

// Reads in binary mode, so the byte order mark, CR LF pairs and zero bytes of UTF-16 arrive
// unchanged. A file that cannot be opened gives an empty string rather than an error, so a caller
// that needs the content has to check for that.
std::string ReadSheetFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The names in the folder, used to show that an export leaves no temporary or partial file beside
// its target.
std::vector<std::string> SheetFolderEntries(const TempFolder& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    // A directory iterator returns names in no particular order; sorting lets the callers compare
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// A view of the string's bytes without a copy: the string must outlive the span. Passing a
// temporary inside a call is fine, since it lives until the whole call expression ends; keeping
// the span of a temporary in a variable is not.
std::span<const std::uint8_t> SheetBytes(const std::string& bytes)
{
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

using SheetTexts = std::map<std::uint32_t, const char16_t*>;
using SheetEntryValues = std::tuple<const char16_t*, const char16_t*, SheetTexts>;

// A table of (id, hint, texts by language).
RCPtr<LStringTable> MakeSheetTable(std::initializer_list<SheetEntryValues> entries)
{
    // An id or language given twice keeps its first value, because emplace does not replace what
    // is there. A language left out of the list is a missing text, which the sheets tell apart
    // from an empty one.
    StringTableMap map;
    for (const auto& [id, help, texts] : entries) {
        std::map<std::uint32_t, WideString> wide;
        for (const auto& [language, text] : texts)
            wide.emplace(language, WideString(text));
        map.emplace(WideString(id), StringTableEntry(WideString(help), wide));
    }
    return MakeStringTable(map);
}

// "Sheet App" with the skin "Default" (its own table; mainControl, of the
// skin "Gantry.Master", with its table; mainControl's child labelA with its
// table) and the editor's skin "Framework.Skinning", whose table (with a
// language of its own) the sheets leave out.
RCPtr<LApplicationDescriptor> MakeSheetDescription(const RCPtr<LStringTable>& appTable,
                                                   const RCPtr<LStringTable>& mainTable,
                                                   const RCPtr<LStringTable>& labelTable)
{
    // A control placed directly in an app skin: it has no owner class, and the skin it belongs to
    // is "Default". Its own skin, "Gantry.Master", is set next and becomes the owner skin of its
    // child.
    RCPtr<LControlDescriptor> main(
        new LControlDescriptor(u"Tidewell.MainControl", u"mainControl", WideString(), u"Default"));
    main->SetSkin(RCPtr<LSkinDescriptor>(new LSkinDescriptor(u"Gantry.Master", main->GetClassName(), nullptr)));
    main->SetStringTable(mainTable);
    // The last two arguments are the owner's class and skin, and these identify the label in a
    // sheet: CONTROL "Tidewell.MainControl:labelA", SKIN "Gantry.Master". A row that gives the
    // label's own class, "Framework.Label:labelA", finds no table.
    RCPtr<LControlDescriptor> label(
        new LControlDescriptor(u"Framework.Label", u"labelA", u"Tidewell.MainControl", u"Gantry.Master"));
    label->SetStringTable(labelTable);
    main->InsertSubControl(label);
    RCPtrArray<LControlDescriptor> controls;
    controls.Add(main);
    RCPtrArray<LAppSkin> skins;
    // "Default" has to stay the first skin: TwoTablesForOneControlRefuseTheImport takes it by
    // index 0.
    skins.Add(MakeAppSkin(AppSkinName(u"Default"), nullptr, appTable, controls));
    // Were this table exported, its German text would add an eighth-plus column to the golden
    // sheet, whose rows are checked to have exactly five fixed cells and three languages.
    skins.Add(MakeAppSkin(AppSkinName(kFrameworkSkinningSkinName), nullptr,
                          MakeSheetTable({{u"EDITOR_ONLY", u"editor", {{9, u"e"}, {7, u"x"}}}}),
                          RCPtrArray<LControlDescriptor>()));
    return MakeApplicationDescriptor(kSheetApp, skins);
}

// Three states of the same four entries, tied by one rule: importing the golden sheet into Stale
// must give Imported. A change to one state or to the golden file needs the matching change in the
// others.
enum class SheetContent {
    Original, // what the golden sheet holds
    Stale,    // the same ids with other hints, texts and languages
    Imported, // the stale tables after an import of the golden sheet
};

// Builds new tables on each call, so a test may import into its description without touching one
// made for comparison.
RCPtr<LApplicationDescriptor> MakeSheetDescription(SheetContent content)
{
    // The German texts have no column in the golden sheet: its import
    // keeps them.
    if (content == SheetContent::Stale)
        return MakeSheetDescription(MakeSheetTable({{u"APP_TITLE", u"old", {{9, u"old"}, {7, u"alt"}}}}),
                                    MakeSheetTable({{u"STATUS", u"old", {{9, u"old"}}}}),
                                    MakeSheetTable({{u"LABEL", u"old", {{9, u"old"}}},
                                                    {u"NO_ENGLISH", u"old", {{7, u"alt"}}}}));
    // Original and Imported differ only in the two German texts added below; hints and the other
    // languages are the same, since the golden sheet supplies them.
    const bool imported = content == SheetContent::Imported;
    SheetTexts title{{9, u"Updater"}, {31748, u"\u66F4\u65B0"}};
    SheetTexts french{{12, u"Seulement"}};
    if (imported) {
        title.emplace(7, u"alt");
        french.emplace(7, u"alt");
    }
    // Quotes and a backslash in the hint make the golden sheet show both rules at once: quotes
    // follow the CSV convention, a backslash is doubled.
    RCPtr<LStringTable> app = MakeSheetTable({{u"APP_TITLE", u"Title of the \"main\" window\\path", title}});
    // The line feeds and the TAB must leave the export as escapes. The French text also holds a
    // CR, which stays a raw character in the cell while the LF after it turns into a backslash and
    // n.
    RCPtr<LStringTable> main =
        MakeSheetTable({{u"STATUS", u"Line one\nLine two\ttabbed", {{9, u"Two\nlines"}, {12, u"Deux\r\nlignes"}}}});
    // LABEL has an empty hint where the stale table has "old", so the import must write an empty
    // hint and not take it for a missing cell. NO_ENGLISH has no text for language 9, which leaves
    // its English cell empty.
    RCPtr<LStringTable> label = MakeSheetTable({{u"LABEL", u"", {{9, u"Say \"hi\"\tnow"}, {12, u"C:\\Data"}}},
                                                {u"NO_ENGLISH", u"only French", french}});
    return MakeSheetDescription(app, main, label);
}

// One entry as text: its hint and each language's text.
std::string SheetEntryText(const StringTableEntry& entry)
{
    // The brackets make an empty text visible: "9=[]" is an English text of no characters, while
    // no "9=" at all means the entry lacks the language. The expected strings list the languages
    // in ascending order, whatever order the test gave them in.
    std::string text = "help=[" + Utf8(entry.help) + "]";
    for (const auto& [language, value] : entry.texts)
        text += " " + std::to_string(language) + "=[" + Utf8(value) + "]";
    return text;
}

// Every table the sheets cover, as text.
std::string SheetTablesText(const RCPtr<LApplicationDescriptor>& description)
{
    // Goes through the same collection by identifier for the state before and after an import, so
    // two results can be compared as plain strings. The editor's own skin is not part of it.
    StringTablesByIdentifier tables;
    description->CollectStringTables(tables, false);
    std::string text;
    for (const auto& [identifier, table] : tables) {
        text += Utf8(identifier->GetText()) + "\n";
        for (const auto& [id, entry] : table->GetEntries())
            text += "  " + Utf8(id) + " " + SheetEntryText(entry) + "\n";
    }
    return text;
}

// The entry of that id in whichever table holds it.
std::string SheetEntryText(const RCPtr<LApplicationDescriptor>& description, const char16_t* id)
{
    StringTablesByIdentifier tables;
    description->CollectStringTables(tables, false);
    for (const auto& [identifier, table] : tables) {
        StringTableEntry entry;
        if (table->GetEntry(id, entry))
            return SheetEntryText(entry);
    }
    return "<none>";
}

// A snapshot of how many descriptors and identifiers are registered at the moment it is
// constructed: the member initialisers read the counters, so a default-constructed value is always
// the current state.
struct SheetRegistryCounts {
    std::uint32_t controls = LControlDescriptor::GetRegisteredCount();
    std::uint32_t skins = LSkinDescriptor::GetRegisteredCount();
    std::uint32_t skinIds = LSkinIdentifier::GetRegisteredCount();
    std::uint32_t controlIds = LControlIdentifier::GetRegisteredCount();

    // Compares the four counters memberwise; a counter added to the struct is compared without
    // further change here, but has to be added to the printing below.
    bool operator==(const SheetRegistryCounts&) const = default;
};

// Lets the test library print the counters by name when the comparison in TearDown fails, so it is
// plain which kind of object was left over.
std::ostream& operator<<(std::ostream& stream, const SheetRegistryCounts& c)
{
    return stream << "controls " << c.controls << ", skins " << c.skins << ", skin ids " << c.skinIds
                  << ", control ids " << c.controlIds;
}

// Checks after each test that the number of registered descriptors and identifiers is back where
// it was, which a reference cycle or a forgotten reference would prevent. The counts are taken
// when the fixture is constructed, before the test body runs.
class Spreadsheet : public ::testing::Test {
protected:
    // Runs after the test body has returned, when its local descriptions are gone, but before the
    // fixture's members are destroyed. A descriptor held in a fixture member or a static variable
    // would therefore be counted as left over.
    void TearDown() override { EXPECT_EQ(SheetRegistryCounts(), mBefore) << "something made here outlived the test"; }

    TempFolder folder;

private:
    SheetRegistryCounts mBefore;
};

TEST_F(Spreadsheet, ExportWritesTheGoldenSheetOverAnOldFileWhole)
{
    const std::string golden = ReadSheetFile(SheetSource("localisation.ts8"));
    // A golden file that is missing reads as empty; stopping here gives that as the reason instead
    // of a long difference in the comparison below.
    ASSERT_FALSE(golden.empty());
    const RCPtr<LApplicationDescriptor> description = MakeSheetDescription(SheetContent::Original);
    EXPECT_EQ(golden, MakeLocalisationSpreadsheet(description));

    // An old file far longer than the sheet: were it written over without being cut, a tail of x
    // would remain after the last row.
    const std::string path = folder.Write("sheet.ts8", std::string(4000, 'x'));
    WideString error;
    ASSERT_EQ(S_OK, ExportLocalisationSpreadsheet(description, Wide(path), error)) << Utf8(error);
    EXPECT_EQ(golden, ReadSheetFile(path));
    // The sheet is the only name left, so whatever the export used on the way to replacing the old
    // file is gone.
    EXPECT_EQ(std::vector<std::string>{"sheet.ts8"}, SheetFolderEntries(folder));
}

// Each case puts one table into a single app skin and compares the whole sheet, header included,
// so column order and the form of missing cells are checked together.
TEST_F(Spreadsheet, ExportCases)
{
    // The literal is split after the byte order mark because a hexadecimal escape takes in as many
    // hex digits as follow: joined, the A of "APP" would become part of the last escape.
    const std::string header = "\xEF\xBB\xBF" "APP\tCONTROL\tSKIN\tSTRING_ID\tHINT\tLOCALE 0009";
    // The SKIN cell shows how a skin name with suffixes is written: "Solo", two hyphens, then
    // "Big" and "Dark" joined by an underscore.
    const std::string row = "Sheet App\t-App-:-Root-\tSolo--Big_Dark\t";
    // English has the first language column even if no entry has it. The others follow as the rows
    // meet them: entry A comes before B although the table lists B first, so A gives 7 and 12,
    // then B adds 5, and the header reads 0009, 0007, 0012, 0005.
    const struct {
        const char* name;
        RCPtr<LStringTable> table;
        std::string sheet;
    } cases[] = {
        {"EnglishComesFirstWhenNoEntryHasIt", MakeSheetTable({{u"HELLO", u"", {{12, u"Bonjour"}}}}),
         header + "\tLOCALE 0012\n" + row + "HELLO\t\"\"\t\t\"Bonjour\"\n"},
        {"AnEmptyTextIsTwoQuotesAndAMissingOneNothing",
         MakeSheetTable({{u"E", u"", {{9, u""}, {12, u"fr"}}}, {u"F", u"", {{12, u""}}}}),
         header + "\tLOCALE 0012\n" + row + "E\t\"\"\t\"\"\t\"fr\"\n" + row + "F\t\"\"\t\t\"\"\n"},
        {"BackslashesAreDoubledInTextsAsInHints",
         MakeSheetTable({{u"P", u"C:\\hint", {{9, u"C:\\temp\\"}, {12, u"a\\nb\\\\"}}}}),
         header + "\tLOCALE 0012\n" + row + "P\t\"C:\\\\hint\"\t\"C:\\\\temp\\\\\"\t\"a\\\\nb\\\\\\\\\"\n"},
        {"LanguagesFollowInTheOrderFirstMet",
         MakeSheetTable({{u"B", u"", {{9, u"b9"}, {5, u"b5"}}}, {u"A", u"", {{12, u"a12"}, {7, u"a7"}}}}),
         header + "\tLOCALE 0007\tLOCALE 0012\tLOCALE 0005\n" + row + "A\t\"\"\t\t\"a7\"\t\"a12\"\t\n" + row +
             "B\t\"\"\t\"b9\"\t\t\t\"b5\"\n"},
        {"NoTableGivesTheHeaderAlone", nullptr, header + "\n"},
    };
    // One skin name serves all cases; its suffixes have to match the SKIN cell written out in the
    // expected rows above.
    StringArray suffixes;
    suffixes.Add(u"Big");
    suffixes.Add(u"Dark");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RCPtrArray<LAppSkin> skins;
        skins.Add(MakeAppSkin(AppSkinName(u"Solo", suffixes), nullptr, c.table, RCPtrArray<LControlDescriptor>()));
        EXPECT_EQ(c.sheet, MakeLocalisationSpreadsheet(MakeApplicationDescriptor(kSheetApp, skins)));
    }
}

// Sends the exported sheet through an independent CSV reader, then imports the export itself and
// the two files the script writes. This shows that the sheet is readable by others and that what
// they write back is understood.
TEST_F(Spreadsheet, CsvReaderReadsEveryRowAndEachFormImportsBack)
{
    // Without the interpreter the script cannot run; the test is then reported as skipped, not as
    // passed.
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "python3 is not installed";
    const RCPtr<LApplicationDescriptor> original = MakeSheetDescription(SheetContent::Original);
    const std::string sheet = folder.Path("sheet.ts8");
    WideString error;
    ASSERT_EQ(S_OK, ExportLocalisationSpreadsheet(original, Wide(sheet), error)) << Utf8(error);
    // The script gets the sheet as input and three output paths: two rewritten text files and the
    // parsed rows as JSON. Its own output goes to the log, which the check of the exit code prints
    // on failure.
    const TestSupport::RunResult run =
        TestSupport::RunAndCapture({"python3", SheetSource("csv_rewrite.py"), sheet, folder.Path("marked.txt"),
                                    folder.Path("unmarked.txt"), folder.Path("rows.json")},
                                   folder.Path("python.log"));
    ASSERT_EQ(0, run.exitCode) << run.output;

    const nlohmann::json rows = nlohmann::json::parse(ReadSheetFile(folder.Path("rows.json")));
    // The header and one row for each of the four entries. A line feed written raw, or a quote not
    // doubled, would change how the reader splits the sheet and so this number.
    ASSERT_EQ(5u, rows.size());
    // Five fixed columns and the languages 9, 31748 and 12. A row keeps its full width even where
    // the entry lacks a language, as NO_ENGLISH does.
    for (const nlohmann::json& row : rows)
        EXPECT_EQ(5u + 3u, row.size()) << row.dump();
    EXPECT_EQ("APP", rows[0][0].get<std::string>());
    // Language 31748 stands before 12 because the order is that of first meeting, not of number:
    // the title in the app skin's table has it, while French turns up only in the later tables.
    EXPECT_EQ("LOCALE 31748", rows[0][6].get<std::string>());
    // The reader takes the quotes off; the escapes stay the sheet's own.
    EXPECT_EQ("Title of the \"main\" window\\\\path", rows[1][4].get<std::string>());
    // Only the line feed was escaped: the CR is still a raw character, followed by a backslash and
    // n.
    EXPECT_EQ("Deux\r\\nlignes", rows[2][7].get<std::string>());
    EXPECT_EQ("Say \"hi\"\\tnow", rows[3][5].get<std::string>());
    // LABEL has no text for 31748, and a CSV reader cannot tell that empty cell from a quoted
    // empty one. The import has to tell them apart from the raw sheet.
    EXPECT_EQ("", rows[3][6].get<std::string>());
    const std::string marked = ReadSheetFile(folder.Path("marked.txt"));
    // The byte order mark of little-endian UTF-16 and the first letter of "APP". The length is
    // passed because the bytes include a zero, at which a plain literal would end.
    EXPECT_EQ(std::string("\xFF\xFE" "A\0", 4), marked.substr(0, 4));
    // CR LF as two UTF-16 units: this file has other line ends than the exported sheet, which ends
    // its lines with LF alone.
    EXPECT_NE(std::string::npos, marked.find(std::string("\r\0\n\0", 4)));

    const std::string expected = SheetTablesText(MakeSheetDescription(SheetContent::Imported));
    for (const char* file : {"sheet.ts8", "marked.txt", "unmarked.txt"}) {
        SCOPED_TRACE(file);
        // A new stale description for each file: after the first import the tables already hold
        // the expected texts, and a second import that did nothing would pass.
        const RCPtr<LApplicationDescriptor> target = MakeSheetDescription(SheetContent::Stale);
        SpreadsheetImportCounts counts;
        ASSERT_EQ(S_OK, ImportLocalisationSpreadsheet(target, Wide(folder.Path(file)), counts, error))
            << Utf8(error);
        EXPECT_EQ(4u, counts.applied);
        EXPECT_EQ(0u, counts.skipped);
        EXPECT_EQ(expected, SheetTablesText(target));
    }
}

// Applied counts the rows used, not the entries changed: the second pass alters no text and still
// reports four.
TEST_F(Spreadsheet, ImportingASheetAgainAppliesItAgain)
{
    const std::string golden = ReadSheetFile(SheetSource("localisation.ts8"));
    const RCPtr<LApplicationDescriptor> target = MakeSheetDescription(SheetContent::Stale);
    const std::string expected = SheetTablesText(MakeSheetDescription(SheetContent::Imported));
    // The counts are declared inside the loop, and the target outside it, so the second pass meets
    // the tables the first one left.
    for (int pass = 0; pass < 2; ++pass) {
        SpreadsheetImportCounts counts;
        WideString error;
        ASSERT_EQ(S_OK, ApplyLocalisationSpreadsheet(target, SheetBytes(golden), counts, error)) << Utf8(error);
        EXPECT_EQ(4u, counts.applied);
        EXPECT_EQ(0u, counts.skipped);
        EXPECT_EQ(expected, SheetTablesText(target));
    }
}

// The forms in which the same sheet can reach the import: UTF-8 and UTF-16, each with and without
// a byte order mark. The traces print the position in this list as a number.
enum class SheetEncoding { Utf8, Utf8Marked, Utf16Marked, Utf16 };

// Turns a sheet written as UTF-8 in the test source into the bytes of the wanted form. The input
// must be valid UTF-8 for the two UTF-16 forms, since it is converted first.
std::string EncodeSheet(const std::string& utf8, SheetEncoding encoding)
{
    if (encoding == SheetEncoding::Utf8)
        return utf8;
    if (encoding == SheetEncoding::Utf8Marked)
        return "\xEF\xBB\xBF" + utf8;
    // The mark goes in as the bytes FF FE, which tells a reader that the low byte of each unit
    // comes first.
    std::string bytes = encoding == SheetEncoding::Utf16Marked ? std::string("\xFF\xFE") : std::string();
    const WideString text = Wide(utf8);
    // Writes each UTF-16 unit low byte first: "A" (0x0041) becomes 41 00, and 0x66F4 becomes F4
    // 66. A character outside the basic plane is simply two units, written one after the other.
    for (const char16_t unit : text.GetView()) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// The import rows: what each changes in the entry it names, in every
// encoding the import reads; a sheet it refuses, and every row it skips,
// changes nothing.
TEST_F(Spreadsheet, ImportCases)
{
    const std::string fixedColumns = "APP\tCONTROL\tSKIN\tSTRING_ID\tHINT";
    const std::string head = fixedColumns + "\t";
    const std::string englishFrench = head + "LOCALE 0009\tLOCALE 0012\n";
    // Ends with the TAB before the HINT cell, so a case goes on with the hint directly. The case
    // without a hint cell cuts this last character off; otherwise the row would have an empty hint
    // cell.
    const std::string greeting = "Sheet App\t-App-:-Root-\tDefault\tGREETING\t";
    // The state of GREETING before the import, as SheetEntryText prints it. German has no column
    // in these sheets, so "7=[Hallo]" also shows in the cases that change the entry.
    const char* const unchanged = "help=[old hint] 7=[Hallo] 9=[Hello]";
    // A header is refused as a whole if a language number does not fit: 4294967295 is the largest
    // 32-bit value and accepted, 4294967296 is not. Digits are limited as well: "00000000012" has
    // eleven and is refused, although its value would be 12.
    const struct {
        const char* name;
        // If two columns name the same language, the first decides even where its cell is empty:
        // cells of nothing and "second" under two LOCALE 0009 columns leave "Hello" as it was.
        std::string sheet;
        KWRESULT result;
        // A skipped row is not an error: the result stays S_OK and the row is missing from this
        // number. E_FAIL is for a sheet that is refused, and then nothing is applied.
        std::uint32_t applied;
        const char16_t* id;
        // Escapes are undone from left to right in one pass: the cell C:\\x\\ny\q gives C:\x\ny\q.
        // Each doubled backslash yields one, and the n after the second is not read again as a
        // line feed. A pair with no meaning, such as \q, stays as it is.
        const char* entry;
        // Set for the case whose bytes C3 28 are not valid UTF-8: such bytes cannot be converted
        // to UTF-16, so there is only one form to try.
        bool utf8Only = false;
    } cases[] = {
        {"AFrenchColumnKeepsTheLanguagesWithoutAColumn", head + "LOCALE 0012\n" + greeting + "\"new\"\t\"Salut\"\n",
         S_OK, 1, u"GREETING", "help=[new] 7=[Hallo] 9=[Hello] 12=[Salut]"},
        {"EnglishAndFrenchColumnsLeaveGermanAsItIs", englishFrench + greeting + "\"new\"\t\"Hi\"\t\"Salut\"\n",
         S_OK, 1, u"GREETING", "help=[new] 7=[Hallo] 9=[Hi] 12=[Salut]"},
        {"AnEmptyCellLeavesItsLanguageAsItIs", englishFrench + greeting + "\"new\"\t\t\"Salut\"\n", S_OK, 1,
         u"GREETING", "help=[new] 7=[Hallo] 9=[Hello] 12=[Salut]"},
        {"TwoQuotesGiveAnEmptyText", englishFrench + greeting + "\"new\"\t\"\"\t\"\"\n", S_OK, 1, u"GREETING",
         "help=[new] 7=[Hallo] 9=[] 12=[]"},
        {"CrLfLineEndsReadAsLineFeeds", head + "LOCALE 0009\tLOCALE 0012\r\n" + greeting + "\"new\"\t\"Hi\"\t\"Salut\"\r\n",
         S_OK, 1, u"GREETING", "help=[new] 7=[Hallo] 9=[Hi] 12=[Salut]"},
        {"EmptyLinesAreSkipped", "\n\r\n" + englishFrench + "\n" + greeting + "\"new\"\t\"Hi\"\t\"Salut\"\n\n", S_OK, 1,
         u"GREETING", "help=[new] 7=[Hallo] 9=[Hi] 12=[Salut]"},
        {"LanguageNumbersAreTheTrailingDecimalDigits",
         head + "LOCALE 0012\tLOCALE 31748\tFran\xC3\xA7" "ais 1036\tLOCALE 4294967295\n" + greeting +
             "\"h\"\t\"fr\"\t\"zh\"\t\"fr-FR\"\t\"max\"\n",
         S_OK, 1, u"GREETING", "help=[h] 7=[Hallo] 9=[Hello] 12=[fr] 1036=[fr-FR] 31748=[zh] 4294967295=[max]"},
        {"TheFirstColumnOfALanguageWins", head + "LOCALE 0009\tLOCALE 0009\n" + greeting + "\"h\"\t\"first\"\t\"second\"\n",
         S_OK, 1, u"GREETING", "help=[h] 7=[Hallo] 9=[first]"},
        {"AnEmptyFirstColumnOfALanguageDecides", head + "LOCALE 0009\tLOCALE 0009\n" + greeting + "\"h\"\t\t\"second\"\n",
         S_OK, 1, u"GREETING", "help=[h] 7=[Hallo] 9=[Hello]"},
        {"EscapesAreUndoneInOnePass",
         englishFrench + greeting + "\"C:\\\\new\\nline\\tend\"\t\"two\\nlines\\tand a tab\"\t\"C:\\\\x\\\\ny\\q\"\n", S_OK, 1,
         u"GREETING", "help=[C:\\new\nline\tend] 7=[Hallo] 9=[two\nlines\tand a tab] 12=[C:\\x\\ny\\q]"},
        {"QuotedCellsLoseTheirQuotes", englishFrench + greeting + "\"Say \"\"hi\"\"\"\tplain\t\"half\n", S_OK, 1,
         u"GREETING", "help=[Say \"hi\"] 7=[Hallo] 9=[plain] 12=[\"half]"},
        {"AQuotedApplicationNameIsUnwrapped",
         englishFrench + "\"Sheet App\"\t-App-:-Root-\tDefault\tGREETING\t\"new\"\t\"Hi\"\t\"Salut\"\n", S_OK, 1,
         u"GREETING", "help=[new] 7=[Hallo] 9=[Hi] 12=[Salut]"},
        {"ASubControlRowNamesItsOwnersClass",
         englishFrench + "Sheet App\tFramework.Label:labelA\tGantry.Label\tLABEL\t\"\"\t\"Label\"\t\"\xC3\x89tiquette\"\n" +
             "Sheet App\tTidewell.MainControl:labelA\tGantry.Master\tLABEL\t\"l\"\t\"Label\"\t\"\xC3\x89tiquette\"\n",
         S_OK, 1, u"LABEL", "help=[l] 9=[Label] 12=[\xC3\x89tiquette]"},
        {"AnIdTheTableLacksAddsNothing", englishFrench + "Sheet App\t-App-:-Root-\tDefault\tNEW_ID\t\"\"\t\"x\"\t\"y\"\n",
         S_OK, 0, u"NEW_ID", "<none>"},
        {"ARowOneCellShortKeepsTheMissingLanguage", englishFrench + greeting + "\"new\"\t\"Hi\"\n", S_OK, 1,
         u"GREETING", "help=[new] 7=[Hallo] 9=[Hi]"},
        {"ARowWithoutAHintCellKeepsTheHint", englishFrench + greeting.substr(0, greeting.size() - 1) + "\n", S_OK, 1,
         u"GREETING", unchanged},
        {"EmptyCellsPastTheLastColumnAreIgnored", englishFrench + greeting + "\"new\"\t\"Hi\"\t\"Salut\"\t\t\n", S_OK, 1,
         u"GREETING", "help=[new] 7=[Hallo] 9=[Hi] 12=[Salut]"},
        {"AFilledCellPastTheLastColumnSkipsTheRow",
         englishFrench + greeting + "\"new\"\t\"Hi\"\t\"Salut\"\t\"more\"\n", S_OK, 0, u"GREETING", unchanged},
        {"EmptyColumnsAtTheHeadersEndNameNoLanguage", head + "LOCALE 0009\tLOCALE 0012\t\t\n" + greeting +
             "\"new\"\t\"Hi\"\t\"Salut\"\t\t\n",
         S_OK, 1, u"GREETING", "help=[new] 7=[Hallo] 9=[Hi] 12=[Salut]"},
        {"AnotherApplicationsRowsAreSkipped",
         englishFrench + "Other App\t-App-:-Root-\tDefault\tGREETING\t\"a\"\t\"b\"\t\"c\"\n" +
             "sheet app\t-App-:-Root-\tDefault\tGREETING\t\"a\"\t\"b\"\t\"c\"\n",
         S_OK, 0, u"GREETING", unchanged},
        {"ALeadingColonLeavesNoControlName",
         englishFrench + "Sheet App\t:-Root-\tDefault\tGREETING\t\"a\"\t\"b\"\t\"c\"\n", S_OK, 0, u"GREETING", unchanged},
        {"AnEmptySkinIsSkipped", englishFrench + "Sheet App\t-App-:-Root-\t\tGREETING\t\"a\"\t\"b\"\t\"c\"\n", S_OK, 0,
         u"GREETING", unchanged},
        {"AControlWithoutTableIsSkipped",
         englishFrench + "Sheet App\t-App-:noSuchControl\tDefault\tGREETING\t\"a\"\t\"b\"\t\"c\"\n", S_OK, 0,
         u"GREETING", unchanged},
        {"TheEditorsOwnSkinIsNotChanged",
         englishFrench + "Sheet App\t-App-:-Root-\tFramework.Skinning\tEDITOR_ONLY\t\"a\"\t\"b\"\t\"c\"\n", S_OK, 0,
         u"GREETING", unchanged},
        {"AHeaderWithoutLanguagesRefusesTheSheet", fixedColumns + "\n" + greeting + "\"a\"\n", E_FAIL, 0, u"GREETING", unchanged},
        {"ALanguageWithoutNumberRefusesTheSheet",
         head + "LOCALE 0009\tFrench\n" + greeting + "\"a\"\t\"b\"\t\"c\"\n", E_FAIL, 0, u"GREETING", unchanged},
        {"ALanguageBeyond32BitsRefusesTheSheet",
         head + "LOCALE 0009\tLOCALE 4294967296\n" + greeting + "\"a\"\t\"b\"\t\"c\"\n", E_FAIL, 0, u"GREETING",
         unchanged},
        {"ElevenDigitsRefuseTheSheet", head + "LOCALE 0009\tLOCALE 00000000012\n" + greeting + "\"a\"\t\"b\"\t\"c\"\n",
         E_FAIL, 0, u"GREETING", unchanged},
        {"AnEmptyFileRefusesTheSheet", "", E_FAIL, 0, u"GREETING", unchanged},
        {"BytesThatAreNotTextRefuseTheSheet", englishFrench + greeting + "\"\xC3\x28\"\t\"b\"\t\"c\"\n", E_FAIL, 0,
         u"GREETING", unchanged, true},
    };
    for (const auto& c : cases) {
        for (const SheetEncoding encoding :
             {SheetEncoding::Utf8, SheetEncoding::Utf8Marked, SheetEncoding::Utf16Marked, SheetEncoding::Utf16}) {
            if (c.utf8Only && encoding != SheetEncoding::Utf8)
                continue;
            SCOPED_TRACE(std::string(c.name) + ", encoding " + std::to_string(static_cast<int>(encoding)));
            // Built anew for every form of every case, so no case depends on what an earlier one
            // changed. German is in the table but English is listed first, to show that the
            // printed order comes from the map.
            const RCPtr<LApplicationDescriptor> description = MakeSheetDescription(
                MakeSheetTable({{u"GREETING", u"old hint", {{9, u"Hello"}, {7, u"Hallo"}}}}),
                MakeSheetTable({{u"TITLE", u"", {{9, u"Title"}}}}), MakeSheetTable({{u"LABEL", u"", {{9, u"Old"}}}}));
            const std::string before = SheetTablesText(description);
            SpreadsheetImportCounts counts;
            WideString error;
            EXPECT_EQ(c.result, ApplyLocalisationSpreadsheet(description, SheetBytes(EncodeSheet(c.sheet, encoding)),
                                                             counts, error));
            EXPECT_EQ(c.applied, counts.applied);
            // A message is expected exactly when the import fails: also a sheet that applied no
            // row, but was read, must leave the error empty.
            EXPECT_EQ(Failed(c.result), !error.IsEmpty()) << Utf8(error);
            EXPECT_EQ(c.entry, SheetEntryText(description, c.id));
            // With no row applied, the comparison widens from the one entry to every table the
            // sheets cover, so a row that landed in the wrong table would be noticed too.
            if (c.applied == 0) {
                EXPECT_EQ(before, SheetTablesText(description));
            }
        }
    }
}

// Sheets as spreadsheet programs save them: a cell holding a TAB or a line
// break (Alt+Enter) in quotes with the raw character inside, trailing empty
// cells left out, CR LF or CR alone at the line ends. Each row is read back
// exactly, in UTF-8 and in UTF-16, and the row after it too.
TEST_F(Spreadsheet, SheetsAsSpreadsheetProgramsWriteThemReadBackExactly)
{
    // No byte order mark here: the loop below adds it in the form of each encoding.
    const std::string header = "APP\tCONTROL\tSKIN\tSTRING_ID\tHINT\tLOCALE 0009\tLOCALE 0012";
    const std::string greeting = "Sheet App\t-App-:-Root-\tDefault\tGREETING\t";
    // The second entry is the check on where the first row ends: if a quoted line break or a stray
    // quote were misread, this row would be swallowed or shifted.
    const std::string farewell = "Sheet App\t-App-:-Root-\tDefault\tFAREWELL\t";
    const char* const farewellAfter = "help=[f] 9=[Bye now] 12=[Salut]";
    const std::string farewellRow = farewell + "f\tBye now\tSalut";
    // A quote opens a quoted cell only if it also closes at the cell's end. So "h without a
    // closing quote, and "a"b with text after it, are taken literally, quotes included, instead of
    // running on into the next cells or rows.
    const struct {
        const char* name;
        std::string sheet;
        // What GREETING must be afterwards. Raw line breaks in quotes are kept as they are, CR LF
        // included. Cells left out at the row's end change nothing: a row of h and Hi leaves the
        // French "Bonjour".
        const char* greetingAfter;
    } cases[] = {
        {"AQuotedTabInTheHint", header + "\n" + greeting + "\"a\tb\"\tHi\tSalut\n" + farewellRow + "\n",
         "help=[a\tb] 9=[Hi] 12=[Salut]"},
        {"AQuotedTabInEnglish", header + "\n" + greeting + "h\t\"Hi\tthere\"\tSalut\n" + farewellRow + "\n",
         "help=[h] 9=[Hi\tthere] 12=[Salut]"},
        {"AQuotedTabInTheLastColumn", header + "\n" + greeting + "h\tHi\t\"Salut\tvous\"\n" + farewellRow + "\n",
         "help=[h] 9=[Hi] 12=[Salut\tvous]"},
        {"AQuotedLineBreakInTheHint", header + "\n" + greeting + "\"line 1\nline 2\"\tHi\tSalut\n" + farewellRow + "\n",
         "help=[line 1\nline 2] 9=[Hi] 12=[Salut]"},
        {"AQuotedLineBreakInEnglish", header + "\n" + greeting + "h\t\"Line 1\nLine 2\"\tSalut\n" + farewellRow + "\n",
         "help=[h] 9=[Line 1\nLine 2] 12=[Salut]"},
        {"AQuotedLineBreakInTheLastColumn",
         header + "\n" + greeting + "h\tHi\t\"Ligne 1\nLigne 2\"\n" + farewellRow + "\n",
         "help=[h] 9=[Hi] 12=[Ligne 1\nLigne 2]"},
        {"QuotedCrLfAndQuotesWithCrLfLineEnds",
         header + "\r\n" + greeting + "\"say \"\"hi\"\"\"\tHi\t\"Ligne 1\r\nLigne 2\"\r\n" + farewellRow + "\r\n",
         "help=[say \"hi\"] 9=[Hi] 12=[Ligne 1\r\nLigne 2]"},
        {"CrOnlyLineEnds", header + "\r" + greeting + "h\t\"Line 1\rLine 2\"\tSalut\r" + farewellRow + "\r",
         "help=[h] 9=[Line 1\rLine 2] 12=[Salut]"},
        {"TrailingEmptyCellsLeftOut", header + "\n" + greeting + "h\tHi\n" + farewellRow + "\n",
         "help=[h] 9=[Hi] 12=[Bonjour]"},
        {"OnlyTheIdLeft", header + "\n" + greeting.substr(0, greeting.size() - 1) + "\n" + farewellRow + "\n",
         "help=[old] 9=[Hello] 12=[Bonjour]"},
        {"NoLineEndAfterTheLastRow", header + "\n" + farewellRow + "\n" + greeting + "h\tHi\t\"Salut\"",
         "help=[h] 9=[Hi] 12=[Salut]"},
        {"AStrayQuoteSwallowsNoRow", header + "\n" + greeting + "\"h\tHi\tSalut\n" + farewellRow + "\n",
         "help=[\"h] 9=[Hi] 12=[Salut]"},
        {"AQuoteClosedBeforeOtherTextIsReadAsItStands",
         header + "\n" + greeting + "\"a\"b\tHi\tSalut\n" + farewellRow + "\n", "help=[\"a\"b] 9=[Hi] 12=[Salut]"},
    };
    for (const auto& c : cases) {
        for (const SheetEncoding encoding : {SheetEncoding::Utf8Marked, SheetEncoding::Utf16Marked}) {
            SCOPED_TRACE(std::string(c.name) + ", encoding " + std::to_string(static_cast<int>(encoding)));
            // Both entries start with an English and a French text, so a text that was wrongly
            // kept is told from one that was wrongly dropped.
            const RCPtr<LApplicationDescriptor> description = MakeSheetDescription(
                MakeSheetTable({{u"GREETING", u"old", {{9, u"Hello"}, {12, u"Bonjour"}}},
                                {u"FAREWELL", u"old", {{9, u"Bye"}, {12, u"Au revoir"}}}}),
                MakeSheetTable({{u"TITLE", u"", {{9, u"Title"}}}}), MakeSheetTable({{u"LABEL", u"", {{9, u"Old"}}}}));
            SpreadsheetImportCounts counts;
            WideString error;
            ASSERT_EQ(S_OK, ApplyLocalisationSpreadsheet(description, SheetBytes(EncodeSheet(c.sheet, encoding)),
                                                         counts, error))
                << Utf8(error);
            // Both rows count in each case, also where GREETING has no cell after its id and so
            // keeps hint and texts: a row is applied when its entry is found.
            EXPECT_EQ(2u, counts.applied);
            EXPECT_EQ(0u, counts.skipped);
            EXPECT_EQ(c.greetingAfter, SheetEntryText(description, u"GREETING"));
            EXPECT_EQ(farewellAfter, SheetEntryText(description, u"FAREWELL"));
        }
    }
}

// Skipped rows are counted with their line, id and reason, the first few
// kept; rows of another application name it.
TEST_F(Spreadsheet, SkippedRowsAreCountedWithTheirReasons)
{
    std::string sheet = "APP\tCONTROL\tSKIN\tSTRING_ID\tHINT\tLOCALE 0009\n";
    sheet += "Old Name\t-App-:-Root-\tDefault\tAPP_TITLE\th\t\"multi\nline\"\n";
    sheet += "Sheet App\t-App-:-Root-\tDefault\tNO_SUCH_ID\th\tx\n";
    sheet += "Sheet App\t-App-:nowhere\tDefault\tAPP_TITLE\th\tx\n";
    sheet += "Sheet App\t-App-:-Root-\t\tAPP_TITLE\th\tx\n";
    sheet += "Sheet App\tnocolon\tDefault\tAPP_TITLE\th\tx\n";
    sheet += "Sheet App\t-App-:-Root-\tDefault\tAPP_TITLE\th\tx\tmore\n";
    // The one good row comes last, to show that six skipped rows before it do not end the import.
    sheet += "Sheet App\t-App-:-Root-\tDefault\tAPP_TITLE\tnew\tTitle\n";
    const RCPtr<LApplicationDescriptor> description = MakeSheetDescription(SheetContent::Stale);
    SpreadsheetImportCounts counts;
    WideString error;
    ASSERT_EQ(S_OK, ApplyLocalisationSpreadsheet(description, SheetBytes(sheet), counts, error)) << Utf8(error);
    EXPECT_EQ(1u, counts.applied);
    EXPECT_EQ(6u, counts.skipped);
    // Rows of another application are also counted apart and their name is kept, so that a sheet
    // made for a differently named application can be recognised.
    EXPECT_EQ(1u, counts.otherApplicationRows);
    EXPECT_EQ("Old Name", Utf8(counts.otherApplication));
    std::vector<std::string> skipped;
    // Puts line, id and reason into one string per row, so a failure shows the whole list at once.
    for (const SpreadsheetImportCounts::SkippedRow& row : counts.firstSkipped)
        skipped.push_back(std::to_string(row.line) + " " + Utf8(row.id) + ": " + Utf8(row.reason));
    EXPECT_EQ(skipped, (std::vector<std::string>{
                           "2 APP_TITLE: it was made for the application \"Old Name\"",
                           "4 NO_SUCH_ID: the string table has no entry of that id",
                           "5 APP_TITLE: no control of that CONTROL and SKIN has a string table",
                           "6 APP_TITLE: its SKIN cell is empty",
                           "7 APP_TITLE: its CONTROL cell names no control",
                       }));
    // The stale German text is still there: the sheet has an English column only.
    EXPECT_EQ("help=[new] 7=[alt] 9=[Title]", SheetEntryText(description, u"APP_TITLE"));
}

TEST_F(Spreadsheet, RowParsing)
{
    // The languages of the columns after HINT, as a header would give them. The third repeats the
    // first, so in the first case "en2" is dropped in favour of "en".
    const std::vector<std::uint32_t> languages{9, 12, 9};
    // The CONTROL cell is split at its first colon once leading ones are skipped: "Cls:a:b" is
    // class "Cls" and name "a:b", and with the SKIN cell gives the identifier "Cls:Skin:a:b". For
    // "::Cls:name" the class is "Cls"; for ":name" no second part remains and the row fails.
    const struct {
        const char* name;
        // One row without its line end. The application cell is "A", not kSheetApp: parsing a row
        // does not compare it with any application.
        const char16_t* row;
        KWRESULT result;
        const char* identifier;
        const char* entry;
    } cases[] = {
        {"AnAppSkinsOwnTable", u"A\t-App-:-Root-\tDefault\tID\t\"h\"\t\"en\"\t\"fr\"\t\"en2\"", S_OK,
         "-App-:Default:-Root-", "help=[h] 9=[en] 12=[fr]"},
        {"LeadingColonsAreSkipped", u"A\t::Cls:name\tSkin\tID\t\t\t\t", S_OK, "Cls:Skin:name", "help=[]"},
        {"TheControlNameKeepsFurtherColons", u"A\tCls:a:b\tSkin\tID\t\t\t\t", S_OK, "Cls:Skin:a:b", "help=[]"},
        {"AQuotedControlCellIsUnwrapped", u"A\t\"Cls:x\"\t\"Skin\"\tID\t\t\t\t", S_OK, "Cls:Skin:x", "help=[]"},
        {"EscapesOfHintAndText", u"A\tCls:x\tS\tID\t\"a\\\\b\\nc\\td\\\\n\"\t\"x\\\\ny\"\t\\q\t", S_OK, "Cls:S:x",
         "help=[a\\b\nc\td\\n] 9=[x\\ny] 12=[\\q]"},
        {"AnEmptyCellGivesNoTextAndTwoQuotesAnEmptyOne", u"A\tCls:x\tS\tID\t\t\t\"\"\t\"second\"", S_OK, "Cls:S:x",
         "help=[] 12=[]"},
        {"ALeadingColonWithoutClass", u"A\t:name\tSkin\tID\t\t\t\t", E_FAIL, "", ""},
        {"NoColon", u"A\tname\tSkin\tID\t\t\t\t", E_FAIL, "", ""},
        {"NoControlName", u"A\tCls:\tSkin\tID\t\t\t\t", E_FAIL, "", ""},
        {"NoSkin", u"A\tCls:x\t\tID\t\t\t\t", E_FAIL, "", ""},
        {"OneCellShortReadsAsEmpty", u"A\tCls:x\tSkin\tID\t\"h\"\t\"en\"", S_OK, "Cls:Skin:x", "help=[h] 9=[en]"},
        {"AnEmptyCellOverIsIgnored", u"A\tCls:x\tSkin\tID\t\t\t\t\t", S_OK, "Cls:Skin:x", "help=[]"},
        {"AFilledCellOver", u"A\tCls:x\tSkin\tID\t\t\t\t\tx", E_FAIL, "", ""},
        {"NoId", u"A\tCls:x\tSkin", E_FAIL, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RCPtr<LControlIdentifier> identifier;
        WideString id;
        StringTableEntry entry;
        EXPECT_EQ(c.result, ParseSpreadsheetRow(c.row, languages, identifier, id, entry));
        // A row that fails must leave the identifier null, which is compared here as an empty
        // string.
        EXPECT_EQ(c.identifier, identifier ? Utf8(identifier->GetText()) : std::string());
        // Id and entry are looked at only after success; for a failed row their content is not
        // laid down by this test.
        if (Succeeded(c.result)) {
            EXPECT_EQ("ID", Utf8(id));
            EXPECT_EQ(c.entry, SheetEntryText(entry));
        }
    }
}

TEST_F(Spreadsheet, TwoTablesForOneControlRefuseTheImport)
{
    const RCPtr<LApplicationDescriptor> description = MakeSheetDescription(SheetContent::Stale);
    const RCPtr<LAppSkin>& skin = description->mAppSkins.GetAt(0);
    // Same class, name and skin as the mainControl already there, so both have the same identifier
    // and a row for it could mean either table.
    RCPtr<LControlDescriptor> twin(new LControlDescriptor(u"Tidewell.MainControl", u"mainControl", skin.Get()));
    twin->SetStringTable(MakeSheetTable({{u"STATUS", u"twin", {{9, u"twin"}}}}));
    skin->GetControlDescriptors().Add(twin);
    // Taken after the twin was added, so the comparison below sees only what the import does.
    const std::string before = SheetTablesText(description);

    SpreadsheetImportCounts counts;
    WideString error;
    // The whole sheet is refused, not just the rows of the doubled control: the title in the app
    // skin's own table is unambiguous and still must not change.
    EXPECT_EQ(E_FAIL, ApplyLocalisationSpreadsheet(description, SheetBytes(ReadSheetFile(SheetSource("localisation.ts8"))),
                                                   counts, error));
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(0u, counts.applied);
    EXPECT_EQ(before, SheetTablesText(description));
    // Read straight from the twin control, so the check does not depend on which of the two tables
    // a collection by identifier returns.
    StringTableEntry twinEntry;
    ASSERT_TRUE(twin->GetStringTable()->GetEntry(u"STATUS", twinEntry));
    EXPECT_EQ("help=[twin] 9=[twin]", SheetEntryText(twinEntry));
}

TEST_F(Spreadsheet, AFileThatCannotBeReadGivesTheReasonAndChangesNothing)
{
    const std::string golden = ReadSheetFile(SheetSource("localisation.ts8"));
    const std::string oversized = folder.Write("oversized.txt", golden);
    // Extends the file to one byte above the limit by appending zeros. It still begins with a
    // valid sheet, so an import that read only the first part would apply rows and be found out.
    std::filesystem::resize_file(oversized, kMaxFileOrResourceSize + 1);
    // Opening a named pipe for reading normally waits until someone opens it for writing, and here
    // nobody does. If the import did not turn it down, the test would hang instead of failing.
    const std::string fifo = folder.Path("fifo.txt");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const std::string unreadable = folder.Write("unreadable.txt", golden);
    ::chmod(unreadable.c_str(), 0);
    // The name of 300 characters is longer than the 255 bytes common file systems allow, so the
    // system itself refuses it. The "::" name would be a resource; the import takes files only.
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"Missing", folder.Path("missing.txt")},
        {"AFolder", folder.MakeFolder("folder.txt")},
        {"AFifo", fifo},
        {"LargerThan16MiB", oversized},
        {"Unreadable", unreadable},
        {"ANameTooLong", folder.Path(std::string(300, 'x') + ".txt")},
        {"AResourceName", "::localisation.ts8"},
        {"NoPath", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "Unreadable" && ::geteuid() == 0)
            continue; // the superuser reads it anyway
        const RCPtr<LApplicationDescriptor> description = MakeSheetDescription(SheetContent::Stale);
        const std::string before = SheetTablesText(description);
        SpreadsheetImportCounts counts;
        // Starts from a wrong value on purpose: the import must reset the counts even if it fails
        // before reading a single row.
        counts.applied = 1;
        WideString error;
        EXPECT_EQ(E_FAIL, ImportLocalisationSpreadsheet(description, Wide(c.path), counts, error));
        EXPECT_EQ(0u, counts.applied);
        EXPECT_FALSE(error.IsEmpty());
        EXPECT_EQ(before, SheetTablesText(description));
    }
}

TEST_F(Spreadsheet, AnExportThatFailsLeavesTheOldFileAndNoOther)
{
    const RCPtr<LApplicationDescriptor> description = MakeSheetDescription(SheetContent::Original);
    const std::string old = folder.Write("sheet.ts8", "the old sheet");
    folder.MakeFolder("folder.ts8");
    // A folder that does not exist, a target that is itself a folder, and no path at all. The list
    // of names at the end also shows that the missing folder was not created.
    for (const std::string& path : {folder.Path("missing/sheet.ts8"), folder.Path("folder.ts8"), std::string()}) {
        SCOPED_TRACE(path);
        WideString error;
        EXPECT_EQ(E_FAIL, ExportLocalisationSpreadsheet(description, Wide(path), error));
        EXPECT_FALSE(error.IsEmpty());
    }

    // A disk that fills up during the write: the file size limit of the
    // process stands in for it (its signal ignored, so the write fails).
    WideString error;
    // Declared outside the block so that the checks run after the limit is lifted: the test's own
    // output may go to a file and would fall under the same limit.
    KWRESULT result = S_OK;
    {
        struct rlimit limit {};
        ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &limit));
        const struct rlimit saved = limit;
        // Going over the file size limit raises SIGXFSZ, which by default ends the process.
        // Ignored, it lets the write return an error that the export has to handle.
        void (*const savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        // Far too little for the sheet: its header line alone takes 71 bytes with the byte order
        // mark. Only the soft limit is lowered; the hard limit stays, so the process may raise it
        // again afterwards.
        limit.rlim_cur = 64;
        ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limit));
        result = ExportLocalisationSpreadsheet(description, Wide(old), error);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);
    }
    EXPECT_EQ(E_FAIL, result);
    EXPECT_FALSE(error.IsEmpty());
    // The export must not touch the old sheet before the new one is written completely; opening
    // the target and cutting it first would leave it short or empty here.
    EXPECT_EQ("the old sheet", ReadSheetFile(old));
    EXPECT_EQ((std::vector<std::string>{"folder.ts8", "sheet.ts8"}), SheetFolderEntries(folder));
}

// The sheet with the five fixed columns and the named language column
// alone, as a translator hands back the column of one language.
std::string KeepSheetLanguage(const std::string& sheet, const std::string& language)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(sheet);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        // Takes the cells that end in a TAB; the rest after the last TAB is added below, so an
        // empty last cell still counts as a cell.
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            cells.push_back(line.substr(start, tab - start));
        cells.push_back(line.substr(start));
        rows.push_back(cells);
    }
    std::string result;
    for (const std::vector<std::string>& cells : rows) {
        // The header row decides which columns stay. With "LOCALE 0012" as the seventh column,
        // columns 0 to 4 and 6 are kept. Column 0 always stays, and with it the byte order mark in
        // front of "APP". A language the header lacks leaves no language column, a sheet the
        // import refuses.
        for (std::size_t column = 0; column < cells.size() && column < rows[0].size(); ++column)
            if (column < 5 || rows[0][column] == language)
                result += (column == 0 ? "" : "\t") + cells[column];
        result += '\n';
    }
    return result;
}

// A sheet exported and read back unchanged, or with one language's column
// alone, leaves every hint and text as it was: backslashes, TABs, line
// feeds and quotes come back as they went, an empty text stays empty and a
// language an entry lacks stays missing.
TEST_F(Spreadsheet, AnUnchangedSheetReadsBackToTheSameTexts)
{
    // Each table is chosen for texts that a careless escape would alter, such as one ending in a
    // backslash, one made of two quotes, or an entry with no text at all.
    const struct {
        const char* name;
        RCPtr<LStringTable> table;
        // Null reads the sheet back whole; otherwise only this column is kept, and the texts of
        // the other languages must survive without being in the sheet.
        const char* onlyLanguage;
    } cases[] = {
        {"Backslashes",
         MakeSheetTable({{u"PATH", u"C:\\hint\\", {{9, u"C:\\temp"}, {12, u"\\\\server\\n\\t\\\\t"}}},
                         {u"TRAILING", u"", {{9, u"ends in \\"}, {12, u"\\"}}}}),
         nullptr},
        {"TabsAndLineEnds", MakeSheetTable({{u"LINES", u"a\tb\nc", {{9, u"one\ntwo"}, {12, u"\ttab\r\n"}}}}), nullptr},
        {"Quotes",
         MakeSheetTable({{u"QUOTED", u"\"", {{9, u"\"quoted\""}, {12, u"\"\""}}},
                         {u"MIXED", u"say \"hi\"", {{9, u"\\\"x\"\\"}}}}),
         nullptr},
        {"MissingAndEmptyTexts",
         MakeSheetTable({{u"FRENCH_ONLY", u"", {{12, u"seul"}}},
                         {u"GERMAN_ONLY", u"", {{7, u"nur"}}},
                         {u"EMPTY", u"", {{9, u""}, {12, u""}}},
                         {u"NONE", u"no texts", {}}}),
         nullptr},
        {"AFrenchOnlySheet",
         MakeSheetTable({{u"ALL", u"h", {{4, u"zh"}, {7, u"de"}, {9, u"en"}, {12, u"C:\\fr"}}},
                         {u"NO_FRENCH", u"", {{9, u"en"}, {31748, u"tw"}}}}),
         "LOCALE 0012"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's table goes to the label; the other two tables add a French and an English
        // text, so the sheet has columns that some of the case's entries leave empty.
        const RCPtr<LApplicationDescriptor> description =
            MakeSheetDescription(MakeSheetTable({{u"TITLE", u"", {{9, u"Title"}, {12, u"Titre"}}}}),
                                 MakeSheetTable({{u"STATUS", u"", {{9, u"Status"}}}}), c.table);
        const std::string before = SheetTablesText(description);
        std::string sheet = MakeLocalisationSpreadsheet(description);
        if (c.onlyLanguage != nullptr)
            sheet = KeepSheetLanguage(sheet, c.onlyLanguage);
        SpreadsheetImportCounts counts;
        WideString error;
        ASSERT_EQ(S_OK, ApplyLocalisationSpreadsheet(description, SheetBytes(sheet), counts, error)) << Utf8(error);
        // One row for the title, one for the status and one for each entry of the case's table. An
        // entry without texts has a row as well, because its hint is in the sheet.
        EXPECT_EQ(2u + c.table->GetCount(), counts.applied);
        EXPECT_EQ(0u, counts.skipped);
        // The sheet is printed with a failure, since the fault may lie in either direction,
        // writing or reading.
        EXPECT_EQ(before, SheetTablesText(description)) << sheet;
    }
}

// The editor's test description: the sheet has a row for every entry of its
// tables and none of the editor's own skin, and reads back whole.
TEST(SpreadsheetOfTheEditorFixture, CoversEveryTableButTheEditorsAndReadsBack)
{
    EditorSkinRoot root;
    RCPtr<LControlFactory> factory = MakeEditorFactory();
    const RCPtr<LApplicationDescriptor> description = factory->GetApplicationDescriptor();
    ASSERT_TRUE(description);
    // The editor's skin must be there at all, or the check below that no row names it would prove
    // nothing.
    ASSERT_TRUE(description->FindAppSkin(AppSkinName(kFrameworkSkinningSkinName)));
    StringTablesByIdentifier tables;
    ASSERT_EQ(0, description->CollectStringTables(tables, false));
    // The expected number of rows, counted from the tables themselves, so the test does not need
    // changing when the fixture gets more texts.
    std::uint32_t entries = 0;
    for (const auto& [identifier, table] : tables)
        entries += table->GetCount();
    ASSERT_GT(entries, 0u);

    const std::string sheet = MakeLocalisationSpreadsheet(description);
    std::istringstream lines(sheet);
    std::string line;
    // Takes the header off, so the loop counts entry rows only.
    std::getline(lines, line);
    std::uint32_t rows = 0;
    while (std::getline(lines, line)) {
        ++rows;
        // The start of the third cell. In a row beginning "Sheet App", "-App-:-Root-", "Default",
        // the first two TABs are at 9 and 22, so the skin starts at 23 and the next TAB, at 30,
        // gives it seven characters.
        const std::size_t skin = line.find('\t', line.find('\t') + 1) + 1;
        EXPECT_NE("Framework.Skinning", line.substr(skin, line.find('\t', skin) - skin)) << line;
    }
    // Also shows that no text breaks a line: a raw line feed in a cell would make more lines than
    // entries.
    EXPECT_EQ(entries, rows);

    // Read back, every row is applied and leaves its entry as it was.
    const std::string before = SheetTablesText(description);
    SpreadsheetImportCounts counts;
    WideString error;
    ASSERT_EQ(S_OK, ApplyLocalisationSpreadsheet(description, SheetBytes(sheet), counts, error)) << Utf8(error);
    EXPECT_EQ(entries, counts.applied);
    EXPECT_EQ(0u, counts.skipped);
    EXPECT_EQ(before, SheetTablesText(description));
    // Exporting once more gives the same bytes, so the import changed neither the texts nor the
    // order in which rows and languages are met.
    EXPECT_EQ(sheet, MakeLocalisationSpreadsheet(description));

    // The French column alone, as a translator sends it back, changes no
    // other language's text.
    ASSERT_EQ(S_OK, ApplyLocalisationSpreadsheet(description, SheetBytes(KeepSheetLanguage(sheet, "LOCALE 0012")),
                                                 counts, error))
        << Utf8(error);
    // The same counts object was used for the import before, so this also shows that each import
    // starts from zero: the number is that of the entries, not twice that.
    EXPECT_EQ(entries, counts.applied);
    EXPECT_EQ(before, SheetTablesText(description));

    // The editor's hot key has an English text only: in French it still
    // falls back to English, so the key keeps opening the editor.
    const WideString hotKeyId(u"GHK.EDITOR.NID_OPEN_APP_EDITOR_REQ");
    RCPtr<LStringTable> table;
    // Looks through the tables of the app skins themselves, the editor's included, because the
    // sheet functions leave that one out. It stops at the first table that has the id.
    for (std::uint32_t i = 0; i < description->mAppSkins.GetCount() && !table; ++i) {
        const RCPtr<LAppSkin>& skin = description->mAppSkins.GetAt(i);
        StringTableEntry entry;
        if (skin && skin->GetStringTable() && skin->GetStringTable()->GetEntry(hotKeyId, entry))
            table = skin->GetStringTable();
    }
    ASSERT_TRUE(table);
    // The table is the description's own, not a copy, so its language is put back after the
    // lookup.
    const std::uint32_t language = table->mCurrentLanguage;
    table->mCurrentLanguage = 12;
    WideString hotKey;
    // With language 12 set, the lookup finds no French text and must still succeed. An import that
    // stored an empty text for the empty French cell would have given the entry a French text of
    // its own.
    EXPECT_TRUE(table->GetString(hotKeyId, hotKey));
    table->mCurrentLanguage = language;
    EXPECT_EQ("Ctrl+Shift+VKEY_E", Utf8(hotKey));
}

} // namespace
