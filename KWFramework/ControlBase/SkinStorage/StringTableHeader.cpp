#include "KWFramework/ControlBase/SkinStorage/StringTableHeader.h"

#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"
#include "KWFramework/Utilities/Storage/File.h"

#include <cstdio>
#include <stdexcept>

namespace KW {
namespace {

std::string ToUtf8(const WideString& text)
{
    const std::u16string_view view = text.GetView();
    if (view.empty())
        return std::string();
    NarrowString narrow;
    if (Failed(ConvertWideToUtf8(narrow, view.data(), static_cast<std::int32_t>(view.size()))))
        throw std::runtime_error("string id is not valid UTF-16");
    return std::string(narrow.GetView());
}

std::string MakeIdentifier(const std::string& id)
{
    std::string identifier = SkinUtils::ReplaceDotsAndDashes(id);
    for (char& c : identifier) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool keep = u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                          u == '_';
        if (!keep)
            c = '_';
    }
    return identifier;
}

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
            std::snprintf(octal, sizeof octal, "\\%03o", u);
            literal.append(octal);
        } else {
            literal.push_back(c);
        }
    }
    return literal;
}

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
    for (const WideString& id : ids) {
        const std::string narrow = ToUtf8(id);
        std::string identifier = MakeIdentifier(narrow);
        if (identifier.size() < width)
            identifier.append(width - identifier.size(), ' ');
        text += "StringID SID_" + identifier + " = _T(\"" + MakeLiteral(narrow) + "\");\n";
    }
    text += "\n";
    text += "#endif //!APPLICATION_STRINGTABLES_H\n";
    return text;
}

KWRESULT GenerateStringTableHeader(const RCPtr<LApplicationDescriptor>& descriptor)
{
    try {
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
        if (File::PathExists(path) && !File::FileExists(path))
            return E_FAIL;
        return Failed(File::WriteWholeFile(path, text.data(), text.size())) ? E_FAIL : 0;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace KW
