#pragma once

#include <exception>

#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstddef>
#include <cstdint>

namespace KW {

class LFileDescriptor;

// The framework's file: opened by path with a few flags, read, written,
// seeked and truncated through the system's descriptor calls. Bytes move
// without translation, opening never truncates, and other openers may read
// and write the same file. Lengths and positions are 64-bit.
//
// Failed calls on an open file raise runtime errors ("Runtime Error : read :
// KW::File::Read : ..."); a refused open is E_FAIL. Copies share the
// descriptor, which the last holder closes. No lock: one thread at a time.
class File {
public:
    // Open flags. Callers read with Read alone and write with
    // Read | Write | Create.
    static constexpr std::uint32_t kRead = 0x10000;
    static constexpr std::uint32_t kWrite = 0x20000;
    // With kCreate: the open fails when the file exists.
    static constexpr std::uint32_t kExclusive = 0x40000;
    static constexpr std::uint32_t kCreate = 0x80000;
    static constexpr std::uint32_t kDeleteOnClose = 0x100000;
    // With kWrite: the file is written whole. The bytes go to a new temporary
    // file in the same folder, which replaces the file when it is closed, so
    // the old file stays whole until then. Writes are sequential; reading is
    // refused.
    static constexpr std::uint32_t kReplace = 0x200000;

    // Origins of Seek.
    static constexpr std::int32_t kFromStart = 0;
    static constexpr std::int32_t kFromCurrent = 1;
    static constexpr std::int32_t kFromEnd = 2;

    File();
    // A failed open leaves the file closed.
    File(const WideString& path, const WideString& name, std::uint32_t flags);
    File(const File& other);
    File& operator=(const File& other);
    // Closes the file; a replacement that an exception is unwinding past is
    // discarded, not put in place: what it holds may be cut short.
    virtual ~File();

    // The file is path + "/" + name, or path alone when the name is empty
    // (both empty raises "invalid pathname"). S_OK opened, S_FALSE already
    // open (nothing changes), E_FAIL refused by the system.
    virtual KWRESULT Open(const WideString& path, const WideString& name, std::uint32_t flags);
    // Closes the descriptor when this file holds its last reference, and
    // then deletes the file with kDeleteOnClose, or puts the new file in
    // place with kReplace (E_FAIL when that fails).
    virtual KWRESULT Close();
    // An offset of -1 reads at the current position; any other is absolute.
    // The count read, less than size only at the end of the file.
    virtual std::int64_t Read(void* buffer, std::size_t size, std::int64_t offset = -1);
    // Needs kWrite. Writes all bytes; the count written.
    virtual std::int64_t Write(const void* data, std::size_t size, std::int64_t offset = -1);
    // The new position, or -1; never raises.
    virtual std::int64_t Seek(std::int64_t offset, std::int32_t origin);
    // Needs kWrite. Cuts or extends (with zero bytes) the file to size bytes.
    KWRESULT Trunc(std::int64_t size);
    // 0 for a closed file.
    std::int64_t GetLength() const;

    bool IsOpen() const;
    const WideString& GetFileName() const { return mFileName; }
    const WideString& GetFullPath() const { return mFullPath; }
    std::uint32_t GetFlags() const { return mFlags; }

    // Path helpers. Paths use '/'; '\' is taken as a separator as well.
    // They return results and never raise.

    // Creates the folder and the folders above it. S_OK created or present,
    // S_FALSE already a folder, E_FAIL a file or not made.
    static KWRESULT CreatePath(const WideString& path);
    static bool FileExists(const WideString& path);
    static bool PathExists(const WideString& path);
    // The paths of the folder's files (not folders) matching the pattern
    // ("*.*" and "*" match all), sorted by name. The count, 0 for none,
    // E_NOTIMPL for a missing folder, E_FAIL when the listing fails.
    static KWRESULT ListDirectory(const WideString& folder, const WideString& pattern, StringArray& list);
    // Each of \ / : * ? " < > | & ; , ^ ( ) becomes '_'.
    static WideString MakeValidFileName(const WideString& name);
    // Exact comparison; an empty suffix matches every text.
    static bool EndsWith(const WideString& text, const WideString& suffix);
    static bool HasTrailingSeparator(const WideString& path);
    // The text before the last '.' of the whole path; the whole text when
    // there is none or it is the first character.
    static WideString RemoveExtension(const WideString& path);
    // The text before the last separator; the whole text when there is none.
    static WideString ExtractDirectory(const WideString& path);
    // The text after the last separator; the whole text when there is none or
    // the separator is the last character.
    static WideString ExtractFileName(const WideString& path);
    // Paths have no short forms here: the path unchanged.
    static WideString GetLongPath(const WideString& path);

    // Replaces the file whole (kReplace): S_OK or E_FAIL.
    static KWRESULT WriteWholeFile(const WideString& path, const void* data, std::size_t size);

private:
    RCPtr<LFileDescriptor> mDescriptor;
    WideString mFileName;
    WideString mFullPath;
    std::uint32_t mFlags = kRead;
    // Exceptions in flight when this object was made.
    int mExceptionsAtStart = std::uncaught_exceptions();
};

} // namespace KW
