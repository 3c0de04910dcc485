#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace Platform {

// Queries and changes of the file system by path. Paths may use '\' as a
// separator. Operations that can fail return 0 or a count on success and a
// negative errno value on failure.
class FileSystem {
public:
    // True when the path exists and is not a folder.
    static bool FileExists(std::string_view path);
    // True when the path names a folder (a trailing separator is allowed).
    static bool FolderExists(std::string_view path);

    // Creates the folder and every missing folder above it with the given mode.
    // 0 when the folder exists afterwards, -ENOTDIR when a level is a file.
    static int CreateFolders(std::string_view path, mode_t mode = 0700);

    // The full paths of the entries of a folder that are not folders and whose
    // names match the fnmatch pattern (empty pattern: all), sorted by name.
    // Returns their count, or -ENOENT / -ENOTDIR / another -errno.
    static int ListFiles(std::string_view folder, std::string_view pattern,
                         std::vector<std::string>& paths);

    static int RemoveFile(std::string_view path);

    // Renames whatever is at path (a file, a FIFO, a folder) to the first
    // free name of "<path>.unreadable", "<path>.unreadable.2" and so on,
    // never over an existing entry, and gives that name in keptPath. For a
    // file that could not be read and is about to be replaced.
    static int KeepAside(std::string_view path, std::string& keptPath);
};

} // namespace Platform
