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

// A cell quoted at both ends loses the quotes, and each doubled quote inside
// becomes one, as a CSV reader takes it; any other cell stays as it is.
std::u16string UnwrapSpreadsheetCell(std::u16string_view cell)
{
    if (cell.size() < 2 || cell.front() != kSpreadsheetQuote || cell.back() != kSpreadsheetQuote)
        return std::u16string(cell);
    const std::u16string_view inner = cell.substr(1, cell.size() - 2);
    std::u16string text;
    text.reserve(inner.size());
    for (std::size_t i = 0; i < inner.size(); ++i) {
        text += inner[i];
        if (inner[i] == kSpreadsheetQuote && i + 1 < inner.size() && inner[i + 1] == kSpreadsheetQuote)
            ++i;
    }
    return text;
}

// Every TAB ends a cell; empty cells count, at the end too.
void SplitSpreadsheetCells(std::u16string_view line, std::vector<std::u16string_view>& cells)
{
    cells.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find(kSpreadsheetTab, start);
        if (tab == std::u16string_view::npos) {
            cells.push_back(line.substr(start));
            return;
        }
        cells.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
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
    // The hint, and the text of each language whose first column is not
    // an empty cell.
    StringTableEntry entry;
    std::vector<std::uint32_t> seenLanguages;
};

// False for a row of another number of cells or without a control name or
// skin name. Cells is the caller's, kept between rows.
bool SplitSpreadsheetRow(std::u16string_view row, const std::vector<std::uint32_t>& languages,
                         std::vector<std::u16string_view>& cells, SpreadsheetRow& parsed)
{
    SplitSpreadsheetCells(row, cells);
    if (cells.size() != kSpreadsheetFixedCells + languages.size())
        return false;
    // "Class:control": colons at the start are skipped; the control name is
    // everything after the first colon that follows.
    const std::u16string control = UnwrapSpreadsheetCell(cells[1]);
    std::u16string_view rest(control);
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(u':')));
    const std::size_t colon = rest.find(u':');
    if (colon == std::u16string_view::npos || colon + 1 == rest.size())
        return false;
    parsed.className = rest.substr(0, colon);
    parsed.controlName = rest.substr(colon + 1);
    parsed.skinName = UnwrapSpreadsheetCell(cells[2]);
    if (parsed.skinName.empty())
        return false;
    if (parsed.className == kAppOwnerClass)
        parsed.className.clear();
    parsed.id = SpreadsheetText(UnwrapSpreadsheetCell(cells[3]));
    parsed.entry.help = SpreadsheetText(UnescapeSpreadsheetCell(UnwrapSpreadsheetCell(cells[4])));
    // The first column of a language decides; an empty cell leaves the
    // language out of the row, so that the entry keeps its text.
    parsed.entry.texts.clear();
    parsed.seenLanguages.clear();
    for (std::size_t i = 0; i < languages.size(); ++i) {
        if (std::find(parsed.seenLanguages.begin(), parsed.seenLanguages.end(), languages[i]) !=
            parsed.seenLanguages.end())
            continue;
        parsed.seenLanguages.push_back(languages[i]);
        const std::u16string_view cell = cells[kSpreadsheetFixedCells + i];
        if (cell.empty())
            continue;
        parsed.entry.texts.emplace(languages[i],
                                   SpreadsheetText(UnescapeSpreadsheetCell(UnwrapSpreadsheetCell(cell))));
    }
    return true;
}

// The lines of a sheet's bytes, each decoded when it is reached, so that a
// large sheet is never held twice: UTF-8 after its byte order mark, UTF-16LE
// after FF FE or when the second byte is zero, else UTF-8. The text ends at
// the first zero character.
class SpreadsheetLines {
public:
    // E_FAIL, with the reason, for bytes that are not UTF-8 text; nothing
    // is decoded then.
    KWRESULT Open(std::span<const std::uint8_t> bytes, WideString& error)
    {
        const bool utf8Mark = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
        const bool utf16Mark = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
        mUtf16 = !utf8Mark && (utf16Mark || (bytes.size() >= 2 && bytes[1] == 0));
        mBytes = bytes.subspan(utf8Mark ? 3 : utf16Mark ? 2 : 0);
        mPosition = 0;
        if (mUtf16) {
            for (std::size_t i = 0; i < mBytes.size(); i += 2)
                if (Unit(i) == 0) {
                    mBytes = mBytes.first(i);
                    break;
                }
            return S_OK;
        }
        if (mBytes.empty())
            return S_OK;
        if (const void* zero = std::memchr(mBytes.data(), 0, mBytes.size()))
            mBytes = mBytes.first(static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - mBytes.data()));
        // The whole text is checked before the first line is used.
        const char* source = reinterpret_cast<const char*>(mBytes.data());
        const char* const end = source + mBytes.size();
        char16_t scratch[4096];
        for (;;) {
            char16_t* target = scratch;
            const UnicodeConverter::Result result = UnicodeConverter::ConvertUTF8toUTF16(
                source, end, target, scratch + std::size(scratch), UnicodeConverter::Mode::Lenient);
            if (result == UnicodeConverter::Result::Ok)
                return S_OK;
            if (result != UnicodeConverter::Result::TargetExhausted) {
                mBytes = {};
                error = u"the file is neither UTF-8 nor UTF-16LE text";
                return E_FAIL;
            }
        }
    }

    // The next line, without its line feed and a carriage return before it;
    // valid until the next call. False at the end of the text.
    bool Next(std::u16string_view& line)
    {
        if (mPosition >= mBytes.size())
            return false;
        mLine.clear();
        if (mUtf16) {
            for (; mPosition < mBytes.size(); mPosition += 2) {
                const char16_t unit = Unit(mPosition);
                if (unit == u'\n') {
                    mPosition += 2;
                    break;
                }
                mLine += unit;
            }
        } else {
            const std::uint8_t* const from = mBytes.data() + mPosition;
            const void* feed = std::memchr(from, '\n', mBytes.size() - mPosition);
            const std::size_t length = feed == nullptr ? mBytes.size() - mPosition
                                                       : static_cast<std::size_t>(
                                                             static_cast<const std::uint8_t*>(feed) - from);
            mPosition += length + (feed == nullptr ? 0 : 1);
            // A byte gives at most one unit; the text was checked whole.
            mLine.resize(length);
            const char* source = reinterpret_cast<const char*>(from);
            char16_t* target = mLine.data();
            (void)UnicodeConverter::ConvertUTF8toUTF16(source, source + length, target, mLine.data() + mLine.size(),
                                                       UnicodeConverter::Mode::Lenient);
            mLine.resize(static_cast<std::size_t>(target - mLine.data()));
        }
        line = mLine;
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        return true;
    }

private:
    // A last odd byte is the low half of a unit whose high half is 0.
    char16_t Unit(std::size_t offset) const
    {
        return static_cast<char16_t>(mBytes[offset] | (offset + 1 < mBytes.size() ? mBytes[offset + 1] << 8 : 0));
    }

    std::span<const std::uint8_t> mBytes;
    bool mUtf16 = false;
    std::size_t mPosition = 0;
    std::u16string mLine;
};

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
                                       bool& changed, WideString& error)
{
    changed = false;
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
        SpreadsheetImportCounts counts;
        const KWRESULT result = ApplyLocalisationSpreadsheet(description, bytes, counts, error);
        changed = counts.applied > 0;
        return result;
    } catch (const std::exception& failure) {
        error = SpreadsheetTextFromUtf8(failure.what());
        return E_FAIL;
    }
}

KWRESULT ReadSpreadsheetLanguages(std::u16string_view header, std::vector<std::uint32_t>& languages,
                                  WideString& error)
{
    languages.clear();
    std::vector<std::u16string_view> cells;
    SplitSpreadsheetCells(header, cells);
    if (cells.size() < kSpreadsheetFixedCells + 1) {
        error = u"the first line is not a spreadsheet header: it has no language columns";
        return E_FAIL;
    }
    for (std::size_t c = kSpreadsheetFixedCells; c < cells.size(); ++c) {
        const std::u16string cell = UnwrapSpreadsheetCell(cells[c]);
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

KWRESULT ParseSpreadsheetRow(std::u16string_view row, const std::vector<std::uint32_t>& languages,
                             RCPtr<LControlIdentifier>& identifier, WideString& id, StringTableEntry& entry)
{
    identifier = nullptr;
    SpreadsheetRow parsed;
    std::vector<std::u16string_view> cells;
    if (!SplitSpreadsheetRow(row, languages, cells, parsed)) {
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
    SpreadsheetLines lines;
    if (Failed(lines.Open(bytes, error)))
        return E_FAIL;
    std::u16string_view line;
    while (lines.Next(line) && line.empty()) {
    }
    std::vector<std::uint32_t> languages;
    if (Failed(ReadSpreadsheetLanguages(line, languages, error)))
        return E_FAIL;

    const std::u16string_view applicationName = description->mName.GetView();
    std::vector<std::u16string_view> cells;
    SpreadsheetRow row;
    // The rows of one table follow each other: the table of the row before
    // is kept with the names that found it.
    std::u16string tableClass, tableSkin, tableControl;
    LStringTable* table = nullptr;
    bool tableFound = false;
    while (lines.Next(line)) {
        if (line.empty())
            continue;
        const bool ours = UnwrapSpreadsheetCell(line.substr(0, line.find(kSpreadsheetTab))) == applicationName;
        if (!ours || !SplitSpreadsheetRow(line, languages, cells, row)) {
            ++counts.skipped;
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
        const auto current = table == nullptr ? StringTableMap::const_iterator() : table->GetEntries().find(row.id);
        if (table == nullptr || current == table->GetEntries().end()) {
            ++counts.skipped;
            continue;
        }
        // The row's texts replace the entry's; the languages it leaves out
        // keep theirs. An entry the row leaves as it is is not rewritten.
        bool differs = current->second.help != row.entry.help;
        for (auto text = row.entry.texts.begin(); !differs && text != row.entry.texts.end(); ++text) {
            const auto held = current->second.texts.find(text->first);
            differs = held == current->second.texts.end() || held->second != text->second;
        }
        if (differs) {
            StringTableEntry merged = current->second;
            merged.help = row.entry.help;
            for (const auto& [language, text] : row.entry.texts)
                merged.texts[language] = text;
            table->SetEntry(row.id, merged);
        }
        ++counts.applied;
    }
    return S_OK;
}

} // namespace KW
