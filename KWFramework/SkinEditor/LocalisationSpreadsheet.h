#pragma once

#include "KWFramework/ControlBase/StringTableEntry.h"
#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace KW {

class LApplicationDescriptor;
class LControlIdentifier;

// The application editor's localisation spreadsheets: every string table of
// a description (but the editor's own skin's) out to translators as one
// tab-separated UTF-8 file with a column per language, and their texts back
// in. GUI thread only.
//
// The sheet ("*.ts8"): UTF-8 with a byte order mark, every line ended by a
// line feed. The first line is "APP", "CONTROL", "SKIN", "STRING_ID", "HINT"
// and a "LOCALE nnnn" column per language (decimal, at least four digits),
// English first, then the others as first met. Then a line per entry, the
// tables in identifier order and their entries in id order: the application
// name, class (or "-App-") and control name joined by a colon, skin name,
// string id, then the hint and each text between double quotes; a language
// the entry lacks, English too, is an empty cell, and an empty text is the
// two quotes alone. Inside the quotes a backslash is written twice, a line
// feed \n, a TAB \t and a double quote twice.
//
// A sheet is read back as UTF-8 (with or without the byte order mark) or as
// UTF-16LE (with the mark FF FE, or when the second byte is zero), with line
// feed, CR LF or CR line ends, as spreadsheet programs and the usual CSV
// writers save it. A cell that begins with a double quote runs to its closing
// quote and holds TABs, line breaks and quotes ("" for one) as they are;
// then \\, \n and \t are undone in one pass. A row replaces the hint of an
// entry that exists already and the texts of the languages it has a column
// for: an empty cell leaves that language as it is, two quotes give an empty
// text, and languages without a column are kept. A row shorter than the
// first line reads as if the missing cells were empty (a row without a HINT
// cell keeps the hint); empty cells past the last column are ignored. Other
// rows are skipped, and counted with their reason.

// What an import did with the rows of a sheet.
struct SpreadsheetImportCounts {
    static constexpr std::size_t kSkippedRowsKept = 5;

    // A row that was not applied: the line it begins on, its string id and
    // why, in words for the user.
    struct SkippedRow {
        std::uint32_t line = 0;
        WideString id;
        WideString reason;
    };

    // Rows applied to an entry of the description.
    std::uint32_t applied = 0;
    // Rows of another application, of another shape, or for a control or an
    // entry the description does not have.
    std::uint32_t skipped = 0;
    // The first kSkippedRowsKept of them, in the order of the sheet.
    std::vector<SkippedRow> firstSkipped;
    // The rows made for another application, and the name the first of them
    // gives.
    std::uint32_t otherApplicationRows = 0;
    WideString otherApplication;
};

// Writes the spreadsheet of the description to the file, replaced whole (a
// failed write leaves the old file). S_OK, or E_FAIL with the reason in
// error.
KWRESULT ExportLocalisationSpreadsheet(const RCPtr<LApplicationDescriptor>& description, const WideString& path,
                                       WideString& error);

// Reads a spreadsheet and replaces the hints and texts of the entries the
// description already holds. S_OK with the counts of the rows applied (also
// when a row left its entry as it was, so that a sheet imported again counts
// again) and skipped; E_FAIL with the reason in error and nothing changed
// when the file cannot be read (only a regular file of at most 16 MiB is
// read), is not text, has no language columns, or when two different tables
// of the description share one control identifier.
KWRESULT ImportLocalisationSpreadsheet(const RCPtr<LApplicationDescriptor>& description, const WideString& path,
                                       SpreadsheetImportCounts& counts, WideString& error);

// The bytes of the description's spreadsheet, exactly as the export writes
// them. An empty text for a null description.
std::string MakeLocalisationSpreadsheet(const RCPtr<LApplicationDescriptor>& description);

// The import of a sheet's bytes, as ImportLocalisationSpreadsheet reads them
// from a file.
KWRESULT ApplyLocalisationSpreadsheet(const RCPtr<LApplicationDescriptor>& description,
                                      std::span<const std::uint8_t> bytes, SpreadsheetImportCounts& counts,
                                      WideString& error);

// The languages of a sheet's first line: the trailing decimal digits (1 to 10,
// within 32 bits) of each column from the sixth on; empty columns at its end
// are passed over. E_FAIL, with the reason, for fewer than six columns or a
// column without such a number.
KWRESULT ReadSpreadsheetLanguages(std::u16string_view header, std::vector<std::uint32_t>& languages,
                                  WideString& error);

// Splits one row of a sheet whose language columns are the given ones: the
// control identifier of cells 2 and 3 ("-App-" standing for the empty class
// name), the string id of cell 4, and an entry holding the hint and a text
// for each language whose cell is not empty (the first column of a language
// decides, also when it is empty). The row is read as the import reads it:
// quoted cells whole, missing trailing cells empty. S_OK, or E_FAIL for a row
// without a string id, with non-empty cells past the last column, or without
// a control name or skin name. Cell 1, the application's name, is the
// caller's to check.
KWRESULT ParseSpreadsheetRow(std::u16string_view row, const std::vector<std::uint32_t>& languages,
                             RCPtr<LControlIdentifier>& identifier, WideString& id, StringTableEntry& entry);

} // namespace KW
