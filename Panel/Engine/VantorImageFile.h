#pragma once

#include "KWFramework/ObjectBase/KWResult.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace KW {

// Reads a whole firmware image file into memory. The file's size is taken
// as a 64-bit value and checked against the image size limit before any
// memory is allocated for it. Only a regular file is read, and the open
// never waits for a peer (a FIFO, a device).
class VantorImageFile {
public:
    // S_OK with bytes holding the file; E_FAIL when the file cannot be read;
    // E_OUTOFMEMORY when it is larger than an image can be. bytes is emptied
    // on failure, and reason, when given, then says why in words that follow
    // the file's name ("cannot be read: Permission denied"). With `stop`,
    // the read looks at it before each megabyte and ends with E_ABORT once it
    // is set, so that a stop never waits for a whole large image.
    static KWRESULT Read(const std::string& path, std::vector<uint8_t>& bytes, std::string* reason = nullptr,
                         const std::atomic<bool>* stop = nullptr);
    // Why no file can be opened at the path, in words that follow the file's
    // name: "is missing" when nothing is there, "is a symbolic link to a file
    // that does not exist", "is a folder, not a regular file", or "cannot be
    // read: " and the system's reason (a folder above it that cannot be
    // searched, say).
    static std::string WhyAbsent(const std::string& path);
};

} // namespace KW
