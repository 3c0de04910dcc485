#pragma once

#include <string>
#include <string_view>

namespace Platform {

// Text helpers for paths. Paths use '/'; every helper also takes '\' as a
// separator. Nothing here touches the file system, and names are compared
// exactly (letter case counts).
class Path {
public:
    static bool IsSeparator(char c) { return c == '/' || c == '\\'; }

    // The path with every '\' turned into '/'.
    static std::string ToPosix(std::string_view path);

    // folder + '/' + name, without doubling a separator the folder ends with.
    static std::string Join(std::string_view folder, std::string_view name);

    // The text before the last separator ("/" for a file in the root), or
    // empty when there is no separator.
    static std::string Folder(std::string_view path);

    // The text after the last separator; empty when the path ends with one.
    static std::string FileName(std::string_view path);

    // The file name's extension from its last '.', including the dot; empty
    // when there is none or the name only starts with a dot (".profile").
    static std::string Extension(std::string_view path);

    // A copy usable as one level of a path: separators, the characters that
    // Windows and shells treat specially and control characters become '_',
    // and the names "", "." and ".." become underscores as well.
    static std::string MakeValidFileName(std::string_view name);
};

} // namespace Platform
