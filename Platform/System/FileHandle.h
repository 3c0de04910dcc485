#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {

enum class FileAccess { ReadOnly, ReadWrite };
enum class FileCreation { OpenExisting, CreateIfMissing, CreateNew };
enum class SeekOrigin { Begin, Current, End };

// One open file descriptor, closed by the destructor. Bytes move without any
// translation, opening never truncates, and other openers may read and write
// the same file. Sizes and positions are 64-bit. Operations return a count or
// 0 on success and a negative errno value on failure. One thread at a time.
class FileHandle {
public:
    FileHandle() = default;
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    // Only regular files open: folders are refused with -EISDIR, anything
    // else (a FIFO, a socket, a device) with kNotRegularFile, and the open
    // itself never waits for a peer. A created file is readable and writable
    // by its user (the umask applies). -EBUSY when already open.
    int Open(std::string_view path, FileAccess access,
             FileCreation creation = FileCreation::OpenExisting);
    // Takes over an open descriptor of any kind (a pipe's end, say); it is
    // closed with the handle.
    static FileHandle Adopt(int descriptor);
    int Close();
    bool IsOpen() const { return mDescriptor >= 0; }
    int Descriptor() const { return mDescriptor; }

    // Reads until size bytes have come or the file ends; a count below size
    // means the end was reached.
    std::int64_t Read(void* buffer, std::size_t size);
    // Writes all size bytes, or fails.
    std::int64_t Write(const void* data, std::size_t size);
    // The new position from the start of the file.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin);
    int Truncate(std::int64_t length);
    std::int64_t Length() const;
    // Flushes the file's data to the disk.
    int Sync();

    // The whole file into out; -EFBIG when it holds more than maxBytes.
    // -ENOENT only when nothing is at the path: a symbolic link to nothing
    // gives kDanglingLink.
    static int ReadAll(std::string_view path, std::size_t maxBytes, std::string& out);

    // What Open and ReadAll return for a path that names neither a regular
    // file nor a folder.
    static constexpr int kNotRegularFile = -ENODEV;
    // What ReadAll returns for a symbolic link whose target does not exist.
    static constexpr int kDanglingLink = -ENOLINK;
    // A failure of Open, Read or ReadAll in words: the system's text, or "not
    // a regular file", "a folder", "a symbolic link to a file that does not
    // exist" and "larger than N bytes" (with ReadAll's limit given).
    static std::string ErrorText(int error, std::size_t maxBytes = 0);

private:
    int mDescriptor = -1;
};

} // namespace Platform
