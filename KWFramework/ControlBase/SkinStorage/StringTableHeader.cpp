/*
 * Produces the C++ header that declares one constant for each string id of an application. The
 * text is built from the sorted id set alone, so the same ids give the same bytes, and both entry
 * points rely on this to leave an up-to-date header untouched. MakeStringTableHeaderFile hands the
 * text back as a pending file and reports trouble by exception; GenerateStringTableHeader writes
 * the file itself and turns exceptions into E_FAIL.
 */
#include "KWFramework/ControlBase/SkinStorage/StringTableHeader.h"

#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionWriter.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"
#include "KWFramework/Utilities/Storage/File.h"

#include <cstdio>
#include <set>
#include <stdexcept>

namespace KW {
namespace {

// Every byte that cannot stand in an identifier becomes "_": "." and "-"
// as always, and every other one too, the bytes of non-ASCII characters
// included (one "_" each).
std::string MakeIdentifier(const std::string& id)
{
    std::string identifier = SkinUtils::ReplaceDotsAndDashes(id);
    for (char& c : identifier) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool keep = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
        if (!keep)
            c = '_';
    }
    return identifier;
}

// Escapes an id for use between double quotes. Bytes from 0x80 up pass unchanged, so the literal
// keeps the UTF-8 form of the id.
std::string MakeLiteral(const std::string& id)
{
    std::string literal;
    for (const char c : id) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            literal.push_back('\\');
            literal.push_back(c);
        } else if (u < 0x20 || u == 0x7F) {
            char octal[8];
            // An octal escape ends after three digits, so a digit that follows in the id is not
            // drawn into it: a tab and "1" give "\0111". The longest result is four characters and
            // the NUL, which fits the buffer.
            std::snprintf(octal, sizeof octal, "\\%03o", u);
            literal.append(octal);
        } else {
            literal.push_back(c);
        }
    }
    return literal;
}

// A missing file, a failed open and a read error are not told apart: the caller gets what was read
// so far, perhaps nothing. That serves a comparison with the header text, which is never empty,
// but not a use that needs the content.
std::string ReadWholeFile(const WideString& path)
{
    if (!File::FileExists(path))
        return std::string();
    File file;
    if (Failed(file.Open(path, WideString(), File::kRead)))
        return std::string();
    std::string text;
    char buffer[4096];
    for (;;) {
        const std::int64_t count = file.Read(buffer, sizeof buffer);
        if (count <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

} // namespace

std::string BuildStringTableHeaderText(const std::set<WideString>& ids)
{
    std::uint32_t width = 0;
    for (const WideString& id : ids) {
        if (id.GetLength() > width)
            width = id.GetLength();
    }
    const std::string rule(90, '/');
    std::string text;
    text += rule + "\n";
    text += "// This file is created by Lookwright as part of the build of an KWFramework Application.\n";
    text += "// Don't modify this file. All modifications will be lost during the build process.\n";
    text += rule + "\n";
    text += "\n";
    text += "#ifndef APPLICATION_STRINGTABLES_H\n";
    text += "#define APPLICATION_STRINGTABLES_H\n";
    text += "\n";
    text += "using StringID = const _TCHAR * const;\n";
    text += "\n";
    // Ids that give one identifier: the later ones are numbered.
    std::set<std::string> identifiers;
    for (const WideString& id : ids) {
        // Throws for an id with an unpaired surrogate, which ends the whole build, not just this
        // entry.
        const std::string narrow = SkinUtils::ToUtf8(id);
        const std::string stem = MakeIdentifier(narrow);
        std::string identifier = stem;
        // The number goes on the stem, not on the last attempt. "a-b" and "a.b" both give "a_b";
        // "a-b" sorts first and keeps it, and "a.b" becomes "a_b2". A new id can thus shift the
        // numbers of those sorted after it.
        for (int number = 2; !identifiers.insert(identifier).second; ++number)
            identifier = stem + std::to_string(number);
        // Padding comes after the insert, so the set compares bare names. The test also keeps the
        // unsigned subtraction from wrapping when a numbered name is longer than the column.
        if (identifier.size() < width)
            identifier.append(width - identifier.size(), ' ');
        text += "StringID SID_" + identifier + " = _T(\"" + MakeLiteral(narrow) + "\");\n";
    }
    text += "\n";
    text += "#endif //!APPLICATION_STRINGTABLES_H\n";
    return text;
}

bool MakeStringTableHeaderFile(const RCPtr<LApplicationDescriptor>& descriptor, PendingJsonFile& file)
{
    if (!descriptor || !SkinUtils::SkinFolderExists())
        throw std::runtime_error("no skin source root");
    std::string text = BuildStringTableHeaderText(descriptor->CollectStringIds());
    const WideString folder = SkinUtils::GetGeneratedCodeFolder();
    WideString path = folder;
    path.Append(WideString(u"/StringTables.h"));
    // False means the header is already up to date; file is then left as the caller passed it.
    if (File::FileExists(path) && ReadWholeFile(path) == text)
        return false;
    file = PendingJsonFile{folder, path, std::move(text)};
    return true;
}

KWRESULT GenerateStringTableHeader(const RCPtr<LApplicationDescriptor>& descriptor)
{
    try {
        // Must precede CreatePath: with an empty root the folder would be "/GeneratedCode",
        // outside any source tree.
        if (!descriptor || !SkinUtils::SkinFolderExists())
            return E_FAIL;
        const std::set<WideString> ids = descriptor->CollectStringIds();
        const std::string text = BuildStringTableHeaderText(ids);
        const WideString folder = SkinUtils::GetGeneratedCodeFolder();
        if (Failed(File::CreatePath(folder)))
            return E_FAIL;
        WideString path = folder;
        path.Append(WideString(u"/StringTables.h"));
        if (File::FileExists(path) && ReadWholeFile(path) == text)
            return 1;
        // Something other than a file, such as a folder, holds the name; it is left alone.
        if (File::PathExists(path) && !File::FileExists(path))
            return E_FAIL;
        return Failed(File::WriteWholeFile(path, text.data(), text.size())) ? E_FAIL : 0;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace KW
