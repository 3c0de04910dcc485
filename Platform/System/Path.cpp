/*
 * Takes paths apart and builds them as plain text, without asking the file system. Both '/' and
 * '\' separate on the way in, and folders and joined paths come out with '/' alone.
 */
#include "Platform/System/Path.h"

#include <algorithm>

namespace Platform {

namespace {

std::size_t LastSeparator(std::string_view path)
{
    const auto slash = path.rfind('/');
    const auto backslash = path.rfind('\\');
    // npos is the largest value, so std::max would prefer it to a real position; a miss is handled
    // first.
    if (slash == std::string_view::npos) {
        return backslash;
    }
    if (backslash == std::string_view::npos) {
        return slash;
    }
    return std::max(slash, backslash);
}

} // namespace

std::string Path::ToPosix(std::string_view path)
{
    std::string result(path);
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

std::string Path::Join(std::string_view folder, std::string_view name)
{
    if (folder.empty()) {
        return ToPosix(name);
    }
    std::string result = ToPosix(folder);
    if (result.back() != '/') {
        result += '/';
    }
    result += ToPosix(name);
    return result;
}

std::string Path::Folder(std::string_view path)
{
    const auto at = LastSeparator(path);
    if (at == std::string_view::npos) {
        return {};
    }
    // The separator is the root itself here; cutting before it would give the empty text that
    // means no folder.
    if (at == 0) {
        return "/";
    }
    return ToPosix(path.substr(0, at));
}

std::string Path::FileName(std::string_view path)
{
    const auto at = LastSeparator(path);
    if (at == std::string_view::npos) {
        return std::string(path);
    }
    return std::string(path.substr(at + 1));
}

std::string Path::Extension(std::string_view path)
{
    const std::string name = FileName(path);
    const auto dot = name.rfind('.');
    // A leading dot is part of the name: ".profile" has no extension, while "a.tar.gz" gives
    // ".gz".
    if (dot == std::string::npos || dot == 0) {
        return {};
    }
    return name.substr(dot);
}

std::string Path::MakeValidFileName(std::string_view name)
{
    static constexpr std::string_view kReplaced = "\\/:*?\"<>|&;,^()";
    if (name.empty() || name == ".") {
        return "_";
    }
    if (name == "..") {
        return "__";
    }
    std::string result(name);
    for (char& c : result) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up stay, so UTF-8 names survive; as signed characters they would compare
        // below 0x20 and be replaced.
        if (byte < 0x20 || byte == 0x7f || kReplaced.find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    return result;
}

} // namespace Platform
