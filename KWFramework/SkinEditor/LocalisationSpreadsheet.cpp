#include "KWFramework/SkinEditor/LocalisationSpreadsheet.h"

#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LControlIdentifier.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/Utilities/Storage/File.h"
#include "KWFramework/Utilities/Storage/FileOrResource.h"
#include "KWFramework/Utilities/Storage/UnicodeConverter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <unordered_set>

namespace KW {

namespace {

constexpr char16_t kSpreadsheetTab = u'\t';
constexpr char16_t kSpreadsheetQuote = u'"';
constexpr char16_t kSpreadsheetBackslash = u'\\';
constexpr std::uint32_t kSpreadsheetFixedCells = 5;
// A language id has 32 bits: at most ten decimal digits.
constexpr std::size_t kSpreadsheetMaxLanguageDigits = 10;

WideString SpreadsheetText(std::u16string_view text)
{
    return WideString(text);
}

WideString SpreadsheetTextFromUtf8(std::string_view text)
{
    WideString wide;
    (void)ConvertUtf8ToWide(wide, text.data(), static_cast<std::int32_t>(text.size()));
    return wide;
}

// Inside the quotes of a hint or text cell: a backslash twice, a line feed
// as \n, a TAB as \t and a double quote twice. One pass over the text gives
// what replacing each in turn would, the backslashes first.
void AppendEscapedSpreadsheetCell(std::u16string& row, std::u16string_view text)
{
    row += kSpreadsheetQuote;
    for (const char16_t c : text) {
        switch (c) {
        case u'\\': row += u"\\\\"; break;
        case u'\n': row += u"\\n"; break;
        case u'\t': row += u"\\t"; break;
        case u'"': row += u"\"\""; break;
        default: row += c; break;
        }
    }
    row += kSpreadsheetQuote;
}

// The reverse: \\, \n and \t read in one pass from the left, so that an
// escaped backslash never starts another escape. Any other backslash stays.
std::u16string UnescapeSpreadsheetCell(std::u16string_view cell)
{
    std::u16string text;
    text.reserve(cell.size());
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const char16_t c = cell[i];
        if (c == kSpreadsheetBackslash && i + 1 < cell.size()) {
            const char16_t next = cell[i + 1];
            if (next == u'n' || next == u't' || next == kSpreadsheetBackslash) {
                text += next == u'n' ? u'\n' : next == u't' ? u'\t' : kSpreadsheetBackslash;
                ++i;
                continue;
            }
        }
        text += c;
    }
    return text;
}

// One cell of a sheet: its text, and whether it was quoted (two quotes give
// an empty text, where an empty cell leaves the text as it is).
struct SpreadsheetCell {
    std::u16string text;
    bool quoted = false;
};

bool IsSpreadsheetLineEnd(char16_t c)
{
    return c == u'\n' || c == u'\r';
}

// The records of a sheet's text, as spreadsheet programs write them: a
// TAB ends a cell and a line feed, a CR LF or a CR alone ends a row. A cell
// that begins with a double quote runs to the quote that closes it, with TABs,
// line breaks and doubled quotes (one quote each) inside. A quote that is
// never closed, or is followed by more than a TAB or a line end, makes no
// quoted cell: the cell is then read as it stands, up to its TAB or line end,
// so that one stray quote never swallows the rows after it. Empty lines are
// no rows. The text is read once from the left; the search for closing quotes
// never goes over the same text twice.
class SpreadsheetRecords {
public:
    explicit SpreadsheetRecords(std::u16string_view text) : mText(text) {}

    // The next row's cells; false at the end of the text. The line the row
    // begins on (counting from 1) goes to line.
    bool Next(std::vector<SpreadsheetCell>& cells, std::size_t* line = nullptr)
    {
        while (mPosition < mText.size() && IsSpreadsheetLineEnd(mText[mPosition]))
            SkipLineEnd();
        if (mPosition >= mText.size())
            return false;
        if (line != nullptr)
            *line = mLine;
        cells.clear();
        for (;;) {
            cells.emplace_back();
            ReadCell(cells.back());
            if (mPosition >= mText.size())
                return true;
            if (mText[mPosition] == kSpreadsheetTab) {
                ++mPosition;
                continue;
            }
            SkipLineEnd();
            return true;
        }
    }

private:
    void SkipLineEnd()
    {
        if (mText[mPosition] == u'\r' && mPosition + 1 < mText.size() && mText[mPosition + 1] == u'\n')
            ++mPosition;
        ++mPosition;
        ++mLine;
    }

    bool EndsCell(std::size_t at) const
    {
        return at >= mText.size() || mText[at] == kSpreadsheetTab || IsSpreadsheetLineEnd(mText[at]);
    }

    // The length of the run of quotes that starts there.
    std::size_t QuoteRun(std::size_t at) const
    {
        std::size_t end = at;
        while (end < mText.size() && mText[end] == kSpreadsheetQuote)
            ++end;
        return end - at;
    }

    // The first run of an odd number of quotes at or after from, which is
    // no quote itself; npos when there is none. Rows ask in the order of the
    // text, so the answer found last is kept and the text it spans is never
    // searched again.
    std::size_t OddQuoteRun(std::size_t from)
    {
        if (mOddRunKnown && from >= mOddRunFrom && (mOddRun == std::u16string_view::npos || from <= mOddRun))
            return mOddRun;
        mOddRunKnown = true;
        mOddRunFrom = from;
        mOddRun = std::u16string_view::npos;
        for (std::size_t at = from; at < mText.size();) {
            if (mText[at] != kSpreadsheetQuote) {
                ++at;
                continue;
            }
            const std::size_t run = QuoteRun(at);
            if (run % 2 == 1) {
                mOddRun = at;
                break;
            }
            at += run;
        }
        return mOddRun;
    }

    // The quote that closes a quoted cell opening there: the last of the first
    // odd run of quotes after the opening one; npos when there is none.
    std::size_t ClosingQuote(std::size_t opening)
    {
        const std::size_t run = QuoteRun(opening);
        if (run % 2 == 0)
            return opening + run - 1;
        const std::size_t odd = OddQuoteRun(opening + run);
        return odd == std::u16string_view::npos ? odd : odd + QuoteRun(odd) - 1;
    }

    void ReadCell(SpreadsheetCell& cell)
    {
        const std::size_t start = mPosition;
        if (start < mText.size() && mText[start] == kSpreadsheetQuote) {
            const std::size_t closing = ClosingQuote(start);
            if (closing != std::u16string_view::npos && EndsCell(closing + 1)) {
                cell.quoted = true;
                cell.text.reserve(closing - start);
                for (std::size_t at = start + 1; at < closing; ++at) {
                    const char16_t c = mText[at];
                    cell.text += c;
                    if (c == kSpreadsheetQuote)
                        ++at;
                    else if (c == u'\n' || (c == u'\r' && (at + 1 >= closing || mText[at + 1] != u'\n')))
                        ++mLine;
                }
                mPosition = closing + 1;
                return;
            }
        }
        std::size_t end = start;
        while (!EndsCell(end))
            ++end;
        cell.text.assign(mText.substr(start, end - start));
        mPosition = end;
    }

    std::u16string_view mText;
    std::size_t mPosition = 0;
    std::size_t mLine = 1;
    bool mOddRunKnown = false;
    std::size_t mOddRunFrom = 0;
    std::size_t mOddRun = std::u16string_view::npos;
};

// The cells of the first row of the text.
std::vector<SpreadsheetCell> SpreadsheetRecordCells(std::u16string_view text)
{
    std::vector<SpreadsheetCell> cells;
    SpreadsheetRecords records(text);
    if (!records.Next(cells))
        cells.assign(1, SpreadsheetCell());
    return cells;
}

// English first, then every other language in the order first met: tables
// in identifier order, entries in id order, languages ascending.
std::vector<std::uint32_t> SpreadsheetLanguageList(const StringTablesByIdentifier& tables)
{
    std::vector<std::uint32_t> languages{kLanguageEnglish};
    std::unordered_set<std::uint32_t> listed{kLanguageEnglish};
    for (const auto& [identifier, table] : tables)
        for (const auto& [id, entry] : table->GetEntries())
            for (const auto& [language, text] : entry.texts)
                if (listed.insert(language).second)
                    languages.push_back(language);
    return languages;
}

std::string SpreadsheetHeader(const std::vector<std::uint32_t>& languages)
{
    std::string header = "\xEF\xBB\xBF" "APP\tCONTROL\tSKIN\tSTRING_ID\tHINT";
    for (const std::uint32_t language : languages) {
        char cell[32];
        std::snprintf(cell, sizeof cell, "\tLOCALE %04u", language);
        header += cell;
    }
    header += '\n';
    return header;
}

void AppendSpreadsheetRow(std::string& sheet, std::u16string& row, const WideString& applicationName,
                          const LControlIdentifier& identifier, const WideString& id, const StringTableEntry& entry,
                          const std::vector<std::uint32_t>& languages)
{
    row.clear();
    row += applicationName.GetView();
    row += kSpreadsheetTab;
    const WideString& className = identifier.GetOwnerClassName();
    row += className.IsEmpty() ? std::u16string_view(kAppOwnerClass) : className.GetView();
    row += u':';
    row += identifier.GetInstanceName().GetView();
    row += kSpreadsheetTab;
    row += identifier.GetOwnerSkinName().GetView();
    row += kSpreadsheetTab;
    row += id.GetView();
    row += kSpreadsheetTab;
    AppendEscapedSpreadsheetCell(row, entry.help.GetView());
    // A language the entry lacks, English too, is an empty cell; an empty
    // text is two quotes. The import tells the two apart.
    for (const std::uint32_t language : languages) {
        row += kSpreadsheetTab;
        const auto text = entry.texts.find(language);
        if (text != entry.texts.end())
            AppendEscapedSpreadsheetCell(row, text->second.GetView());
    }
    row += u'\n';
    // UTF-8 as the framework converts text: an unpaired surrogate as the
    // three bytes of its own value. The row ends in a line feed, so a
    // surrogate never ends the units and the conversion runs to the end; a
    // unit takes at most three bytes.
    const std::size_t start = sheet.size();
    sheet.resize(start + row.size() * 3);
    const char16_t* source = row.data();
    char* target = sheet.data() + start;
    (void)UnicodeConverter::ConvertUTF16toUTF8(source, row.data() + row.size(), target, sheet.data() + sheet.size(),
                                               UnicodeConverter::Mode::Lenient);
    sheet.resize(static_cast<std::size_t>(target - sheet.data()));
}

// One row of a sheet, split and unescaped.
struct SpreadsheetRow {
    std::u16string className;
    std::u16string skinName;
    std::u16string controlName;
    WideString id;
    // The hint (when the row has its cell), and the text of each language
    // whose first column is not an empty cell.
    StringTableEntry entry;
    bool hasHint = false;
    std::vector<std::uint32_t> seenLanguages;
};

// Why a row cannot be used; empty when it can. Rows that a program wrote
// shorter (trailing empty cells left out) are read as if those cells were
// empty, and trailing empty cells beyond the header's columns are dropped.
std::u16string SplitSpreadsheetRow(const std::vector<SpreadsheetCell>& cells,
                                   const std::vector<std::uint32_t>& languages, SpreadsheetRow& parsed)
{
    const std::size_t columns = kSpreadsheetFixedCells + languages.size();
    parsed.id = SpreadsheetText(cells.size() > 3 ? std::u16string_view(cells[3].text) : std::u16string_view());
    if (cells.size() < kSpreadsheetFixedCells - 1)
        return u"it has no string id";
    for (std::size_t extra = columns; extra < cells.size(); ++extra)
        if (!cells[extra].text.empty() || cells[extra].quoted)
            return u"it has more cells than the first line has columns";
    // "Class:control": colons at the start are skipped; the control name is
    // everything after the first colon that follows.
    std::u16string_view rest(cells[1].text);
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(u':')));
    const std::size_t colon = rest.find(u':');
    if (colon == std::u16string_view::npos || colon + 1 == rest.size())
        return u"its CONTROL cell names no control";
    parsed.className = rest.substr(0, colon);
    parsed.controlName = rest.substr(colon + 1);
    parsed.skinName = cells[2].text;
    if (parsed.skinName.empty())
        return u"its SKIN cell is empty";
    if (parsed.className == kAppOwnerClass)
        parsed.className.clear();
    parsed.hasHint = cells.size() > 4;
    parsed.entry.help = parsed.hasHint ? SpreadsheetText(UnescapeSpreadsheetCell(cells[4].text)) : WideString();
    // The first column of a language decides; an empty cell leaves the
    // language out of the row, so that the entry keeps its text.
    parsed.entry.texts.clear();
    parsed.seenLanguages.clear();
    for (std::size_t i = 0; i < languages.size(); ++i) {
        if (std::find(parsed.seenLanguages.begin(), parsed.seenLanguages.end(), languages[i]) !=
            parsed.seenLanguages.end())
            continue;
        parsed.seenLanguages.push_back(languages[i]);
        const std::size_t column = kSpreadsheetFixedCells + i;
        if (column >= cells.size() || (cells[column].text.empty() && !cells[column].quoted))
            continue;
        parsed.entry.texts.emplace(languages[i], SpreadsheetText(UnescapeSpreadsheetCell(cells[column].text)));
    }
    return std::u16string();
}

// The text of a sheet's bytes: UTF-8 after its byte order mark, UTF-16LE
// after FF FE or when the second byte is zero, else UTF-8. The text ends at
// the first zero character. E_FAIL, with the reason, for bytes that are not
// UTF-8 text.
KWRESULT DecodeSpreadsheet(std::span<const std::uint8_t> bytes, std::u16string& text, WideString& error)
{
    text.clear();
    const bool utf8Mark = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    const bool utf16Mark = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    const bool utf16 = !utf8Mark && (utf16Mark || (bytes.size() >= 2 && bytes[1] == 0));
    bytes = bytes.subspan(utf8Mark ? 3 : utf16Mark ? 2 : 0);
    if (utf16) {
        // A last odd byte is the low half of a unit whose high half is 0.
        text.reserve((bytes.size() + 1) / 2);
        for (std::size_t i = 0; i < bytes.size(); i += 2) {
            const char16_t unit =
                static_cast<char16_t>(bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0));
            if (unit == 0)
                break;
            text += unit;
        }
        return S_OK;
    }
    if (const void* zero = std::memchr(bytes.data(), 0, bytes.size()))
        bytes = bytes.first(static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - bytes.data()));
    // A byte gives at most one unit.
    text.resize(bytes.size());
    const char* source = reinterpret_cast<const char*>(bytes.data());
    char16_t* target = text.data();
    const UnicodeConverter::Result result = UnicodeConverter::ConvertUTF8toUTF16(
        source, source + bytes.size(), target, text.data() + text.size(), UnicodeConverter::Mode::Lenient);
    if (result != UnicodeConverter::Result::Ok) {
        text.clear();
        error = u"the file is neither UTF-8 nor UTF-16LE text";
        return E_FAIL;
    }
    text.resize(static_cast<std::size_t>(target - text.data()));
    return S_OK;
}

KWRESULT ReadLanguagesOfCells(const std::vector<SpreadsheetCell>& cells, std::vector<std::uint32_t>& languages,
                              WideString& error)
{
    languages.clear();
    if (cells.size() < kSpreadsheetFixedCells + 1) {
        error = u"the first line is not a spreadsheet header: it has no language columns";
        return E_FAIL;
    }
    for (std::size_t c = kSpreadsheetFixedCells; c < cells.size(); ++c) {
        const std::u16string& cell = cells[c].text;
        // Trailing empty columns, which a program may add, name nothing.
        if (cell.empty() && !cells[c].quoted) {
            bool restEmpty = true;
            for (std::size_t rest = c; rest < cells.size() && restEmpty; ++rest)
                restEmpty = cells[rest].text.empty() && !cells[rest].quoted;
            if (restEmpty && c > kSpreadsheetFixedCells)
                return S_OK;
        }
        std::size_t first = cell.size();
        while (first > 0 && cell[first - 1] >= u'0' && cell[first - 1] <= u'9')
            --first;
        const std::size_t digits = cell.size() - first;
        std::uint64_t language = 0;
        for (std::size_t i = first; i < cell.size() && digits <= kSpreadsheetMaxLanguageDigits; ++i)
            language = language * 10 + static_cast<std::uint64_t>(cell[i] - u'0');
        if (digits == 0 || digits > kSpreadsheetMaxLanguageDigits || language > UINT32_MAX) {
            languages.clear();
            error = WideString(u"the column \"") + SpreadsheetText(cell) +
                    WideString(u"\" of the first line names no language number");
            return E_FAIL;
        }
        languages.push_back(static_cast<std::uint32_t>(language));
    }
    return S_OK;
}

void NoteSkippedSpreadsheetRow(SpreadsheetImportCounts& counts, std::size_t line, const WideString& id,
                               std::u16string_view reason)
{
    ++counts.skipped;
    if (counts.firstSkipped.size() < SpreadsheetImportCounts::kSkippedRowsKept)
        counts.firstSkipped.push_back({static_cast<std::uint32_t>(line), id, WideString(reason)});
}

} // namespace

std::string MakeLocalisationSpreadsheet(const RCPtr<LApplicationDescriptor>& description)
{
    if (!description)
        return std::string();
    StringTablesByIdentifier tables;
    // Two tables of one control: the first is written, as the import would
    // change it.
    (void)description->CollectStringTables(tables, false);
    const std::vector<std::uint32_t> languages = SpreadsheetLanguageList(tables);
    std::string sheet = SpreadsheetHeader(languages);
    std::u16string row;
    for (const auto& [identifier, table] : tables)
        for (const auto& [id, entry] : table->GetEntries())
            AppendSpreadsheetRow(sheet, row, description->mName, *identifier, id, entry, languages);
    return sheet;
}

KWRESULT ExportLocalisationSpreadsheet(const RCPtr<LApplicationDescriptor>& description, const WideString& path,
                                       WideString& error)
{
    error.Clear();
    if (!description) {
        error = u"there is no application description";
        return E_FAIL;
    }
    try {
        // The whole sheet is made before the file is touched; the file is
        // written to a new temporary file that replaces it only when every
        // byte is on the disk, so a failure never leaves it cut.
        const std::string sheet = MakeLocalisationSpreadsheet(description);
        File file;
        errno = 0;
        if (file.Open(path, WideString(), File::kRead | File::kWrite | File::kCreate | File::kReplace) != S_OK) {
            const int reason = errno;
            error = u"the file could not be created";
            if (File::PathExists(path))
                error += WideString(u" (a folder has that name)");
            else if (reason != 0)
                error += WideString(u" (") + SpreadsheetTextFromUtf8(std::strerror(reason)) + WideString(u")");
            return E_FAIL;
        }
        file.Write(sheet.data(), sheet.size());
        if (Failed(file.Close())) {
            error = u"the file could not be written";
            return E_FAIL;
        }
    } catch (const std::exception& failure) {
        error = SpreadsheetTextFromUtf8(failure.what());
        return E_FAIL;
    }
    return S_OK;
}

KWRESULT ImportLocalisationSpreadsheet(const RCPtr<LApplicationDescriptor>& description, const WideString& path,
                                       SpreadsheetImportCounts& counts, WideString& error)
{
    counts = SpreadsheetImportCounts();
    error.Clear();
    if (!description) {
        error = u"there is no application description";
        return E_FAIL;
    }
    // A "::" path would name a resource of the program, not a file.
    if (path.GetView().starts_with(u"::")) {
        error = u"not a regular file";
        return E_FAIL;
    }
    try {
        std::vector<std::uint8_t> bytes;
        std::string why;
        if (Failed(LoadFileOrResource(path, WideString(), bytes, &why))) {
            error = SpreadsheetTextFromUtf8(why);
            return E_FAIL;
        }
        return ApplyLocalisationSpreadsheet(description, bytes, counts, error);
    } catch (const std::exception& failure) {
        error = SpreadsheetTextFromUtf8(failure.what());
        return E_FAIL;
    }
}

KWRESULT ReadSpreadsheetLanguages(std::u16string_view header, std::vector<std::uint32_t>& languages,
                                  WideString& error)
{
    return ReadLanguagesOfCells(SpreadsheetRecordCells(header), languages, error);
}

KWRESULT ParseSpreadsheetRow(std::u16string_view row, const std::vector<std::uint32_t>& languages,
                             RCPtr<LControlIdentifier>& identifier, WideString& id, StringTableEntry& entry)
{
    identifier = nullptr;
    SpreadsheetRow parsed;
    if (!SplitSpreadsheetRow(SpreadsheetRecordCells(row), languages, parsed).empty()) {
        id.Clear();
        entry = StringTableEntry();
        return E_FAIL;
    }
    identifier = MakeControlIdentifier(WideString(std::u16string_view(parsed.className)),
                                       WideString(std::u16string_view(parsed.skinName)),
                                       WideString(std::u16string_view(parsed.controlName)));
    id = parsed.id;
    entry = std::move(parsed.entry);
    return identifier ? S_OK : E_FAIL;
}

KWRESULT ApplyLocalisationSpreadsheet(const RCPtr<LApplicationDescriptor>& description,
                                      std::span<const std::uint8_t> bytes, SpreadsheetImportCounts& counts,
                                      WideString& error)
{
    counts = SpreadsheetImportCounts();
    error.Clear();
    if (!description) {
        error = u"there is no application description";
        return E_FAIL;
    }
    if (bytes.size() > kMaxFileOrResourceSize) {
        error = u"larger than 16 MiB";
        return E_FAIL;
    }
    // Everything that can refuse the sheet is checked before the first
    // entry changes.
    StringTablesByIdentifier tables;
    if (description->CollectStringTables(tables, false) != 0) {
        error = u"two different string tables belong to one control, so the sheet cannot tell which to change";
        return E_FAIL;
    }
    std::u16string text;
    if (Failed(DecodeSpreadsheet(bytes, text, error)))
        return E_FAIL;
    SpreadsheetRecords records(text);
    std::vector<SpreadsheetCell> cells;
    if (!records.Next(cells))
        cells.assign(1, SpreadsheetCell());
    std::vector<std::uint32_t> languages;
    if (Failed(ReadLanguagesOfCells(cells, languages, error)))
        return E_FAIL;

    const std::u16string_view applicationName = description->mName.GetView();
    SpreadsheetRow row;
    // The rows of one table follow each other: the table of the row before
    // is kept with the names that found it.
    std::u16string tableClass, tableSkin, tableControl;
    LStringTable* table = nullptr;
    bool tableFound = false;
    std::size_t line = 0;
    while (records.Next(cells, &line)) {
        const WideString id = SpreadsheetText(cells.size() > 3 ? std::u16string_view(cells[3].text)
                                                                : std::u16string_view());
        if (cells.front().text != applicationName) {
            // The name the sheet was made for, as the first such row has it.
            if (counts.otherApplicationRows++ == 0)
                counts.otherApplication = SpreadsheetText(cells.front().text);
            NoteSkippedSpreadsheetRow(counts, line, id,
                                      u"it was made for the application \"" + cells.front().text + u"\"");
            continue;
        }
        const std::u16string why = SplitSpreadsheetRow(cells, languages, row);
        if (!why.empty()) {
            NoteSkippedSpreadsheetRow(counts, line, id, why);
            continue;
        }
        if (!tableFound || row.className != tableClass || row.skinName != tableSkin ||
            row.controlName != tableControl) {
            const RCPtr<LControlIdentifier> identifier =
                MakeControlIdentifier(WideString(std::u16string_view(row.className)),
                                      WideString(std::u16string_view(row.skinName)),
                                      WideString(std::u16string_view(row.controlName)));
            const auto found = identifier ? tables.find(identifier) : tables.end();
            table = found == tables.end() ? nullptr : found->second.Get();
            tableClass = row.className;
            tableSkin = row.skinName;
            tableControl = row.controlName;
            tableFound = true;
        }
        if (table == nullptr) {
            NoteSkippedSpreadsheetRow(counts, line, row.id, u"no control of that CONTROL and SKIN has a string table");
            continue;
        }
        const auto current = table->GetEntries().find(row.id);
        if (current == table->GetEntries().end()) {
            NoteSkippedSpreadsheetRow(counts, line, row.id, u"the string table has no entry of that id");
            continue;
        }
        // The row's texts replace the entry's; the languages it leaves out
        // keep theirs, and so does the hint when the row has no cell for it.
        // An entry the row leaves as it is is not rewritten.
        bool differs = row.hasHint && current->second.help != row.entry.help;
        for (auto held = row.entry.texts.begin(); !differs && held != row.entry.texts.end(); ++held) {
            const auto before = current->second.texts.find(held->first);
            differs = before == current->second.texts.end() || before->second != held->second;
        }
        if (differs) {
            StringTableEntry merged = current->second;
            if (row.hasHint)
                merged.help = row.entry.help;
            for (const auto& [language, value] : row.entry.texts)
                merged.texts[language] = value;
            table->SetEntry(row.id, merged);
        }
        ++counts.applied;
    }
    return S_OK;
}

} // namespace KW
