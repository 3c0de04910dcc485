/*
 * Implements file access over a shared descriptor, plus helpers that split and test path text.
 * Open builds an LFileDescriptor in one of two modes: a system handle on the file itself, or a
 * writer that gathers a replacement. The other methods branch on that mode, and for a replacement
 * they answer from the count of bytes written. Copies hold the same descriptor, so position and
 * length are common to them, while names and flags belong to each copy. Close acts only for the
 * last holder, and the destructor chooses between Close and discarding a replacement.
 */
#include "KWFramework/Utilities/Storage/File.h"

#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Utilities/Storage/FileNameText.h"
#include "Platform/System/AtomicFileWriter.h"
#include "Platform/System/FileHandle.h"
#include "Platform/System/FileSystem.h"

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>

namespace KW {

// The open descriptor that copies of a File share: a file opened in place,
// or the temporary file of a replacement.
class LFileDescriptor : public virtual LRefCountedObject {
public:
    Platform::FileHandle handle;
    // Non-null selects replacement mode; handle is then never opened.
    std::unique_ptr<Platform::AtomicFileWriter> replacement;
    // The bytes written to the replacement so far.
    std::int64_t replacementLength = 0;

    bool IsReplacement() const { return replacement != nullptr; }
};

namespace {

constexpr char16_t kSeparators[] = u"/\\";

// Paths are bytes: see FileNameText.
std::string ToUtf8(const WideString& text)
{
    return FileNameText::ToNameBytes(text);
}

WideString FromUtf8(std::string_view text)
{
    return FileNameText::FromBytes(text);
}

WideString Left(const WideString& text, std::size_t count)
{
    return WideString(text.GetView().substr(0, count));
}

} // namespace

File::File() = default;

File::File(const WideString& path, const WideString& name, std::uint32_t flags)
{
    (void)Open(path, name, flags);
}

// Shares the descriptor, and with it the file position. mExceptionsAtStart is not copied: the new
// object counts the exceptions in flight at its own making.
File::File(const File& other)
    : mDescriptor(other.mDescriptor),
      mFileName(other.mFileName),
      mFullPath(other.mFullPath),
      mFlags(other.mFlags)
{
}

File& File::operator=(const File& other)
{
    // Without this test, assigning a sole holder to itself would close its descriptor before
    // copying it.
    if (this != &other) {
        // Puts a replacement held only here in place; the result of that is dropped, so call Close
        // first where it matters.
        Close();
        mDescriptor = other.mDescriptor;
        mFileName = other.mFileName;
        mFullPath = other.mFullPath;
        mFlags = other.mFlags;
    }
    return *this;
}

File::~File()
{
    try {
        // Comparing counts, not just testing for an exception, lets a File made during unwinding
        // work normally: it starts at 1, and is discarded only if the count reaches 2. A
        // replacement with other holders is left to them.
        if (IsOpen() && mDescriptor->IsReplacement() && mDescriptor->GetRefCount() == 1 &&
            std::uncaught_exceptions() > mExceptionsAtStart) {
            mDescriptor->replacement->Discard();
            mDescriptor = nullptr;
            return;
        }
        Close();
    } catch (...) {
        // A destructor does not throw; Close reports through its result.
    }
}

bool File::IsOpen() const
{
    return mDescriptor != nullptr;
}

KWRESULT File::Open(const WideString& path, const WideString& name, std::uint32_t flags)
{
    if (IsOpen())
        return S_FALSE;
    // Names and flags are stored before the system is asked, so after a refused open they describe
    // the failed attempt while IsOpen stays false.
    if (!name.IsEmpty()) {
        mFileName = name;
        mFullPath = path + WideString(u"/") + name;
    } else {
        if (path.IsEmpty())
            ThrowRuntimeError("Runtime Error : invalid pathname : " KW_WHERE("KW::File::Open"));
        mFileName.Clear();
        mFullPath = path;
    }
    mFlags = flags;

    const std::string fullPath = ToUtf8(mFullPath);
    // Kept local until the open succeeds, so that each early return frees it and leaves
    // mDescriptor null.
    RCPtr<LFileDescriptor> descriptor(new LFileDescriptor());
    if ((flags & kWrite) != 0 && (flags & kReplace) != 0) {
        // The writer works on another file, so the creation flags are checked by hand here:
        // without kCreate the target must exist, and with kCreate and kExclusive it must not.
        const bool exists = Platform::FileSystem::FileExists(fullPath);
        if (((flags & kCreate) == 0 && !exists) || ((flags & kCreate) != 0 && (flags & kExclusive) != 0 && exists))
            return E_FAIL;
        descriptor->replacement = std::make_unique<Platform::AtomicFileWriter>(fullPath);
        if (descriptor->replacement->Begin() < 0)
            return E_FAIL;
    } else {
        Platform::FileCreation creation = Platform::FileCreation::OpenExisting;
        if ((flags & kCreate) != 0)
            creation = (flags & kExclusive) != 0 ? Platform::FileCreation::CreateNew
                                                  : Platform::FileCreation::CreateIfMissing;
        // kRead is not consulted: kWrite opens for reading and writing, anything else for reading
        // only.
        const Platform::FileAccess access =
            (flags & kWrite) != 0 ? Platform::FileAccess::ReadWrite : Platform::FileAccess::ReadOnly;
        if (descriptor->handle.Open(fullPath, access, creation) < 0)
            return E_FAIL;
    }
    mDescriptor = descriptor;
    return S_OK;
}

KWRESULT File::Close()
{
    // While other copies hold the descriptor this does nothing, and this object stays open as
    // well. The reference goes when the object is destroyed or assigned to.
    if (!IsOpen() || mDescriptor->GetRefCount() > 1)
        return S_OK;
    KWRESULT result = S_OK;
    if (mDescriptor->IsReplacement()) {
        // Here kDeleteOnClose drops the new bytes and returns before RemoveFile, so the file at
        // the path is not deleted.
        if ((mFlags & kDeleteOnClose) != 0)
            mDescriptor->replacement->Discard();
        else if (mDescriptor->replacement->Commit() < 0)
            result = E_FAIL;
        // Let go even when Commit failed: the file is closed either way, and a second Close
        // returns S_OK.
        mDescriptor = nullptr;
        return result;
    }
    (void)mDescriptor->handle.Close();
    mDescriptor = nullptr;
    if ((mFlags & kDeleteOnClose) != 0)
        (void)Platform::FileSystem::RemoveFile(ToUtf8(mFullPath));
    return result;
}

std::int64_t File::Seek(std::int64_t offset, std::int32_t origin)
{
    if (!IsOpen())
        return -1;
    if (mDescriptor->IsReplacement()) {
        // Only the position itself, the end of what was written, can be had.
        const std::int64_t end = mDescriptor->replacementLength;
        // After 100 written bytes, offset 100 from the start or 0 from the current position or the
        // end gives 100; offset 40 from the start gives -1.
        const bool toEnd = (origin == kFromStart && offset == end) ||
                           ((origin == kFromCurrent || origin == kFromEnd) && offset == 0);
        return toEnd ? end : -1;
    }
    Platform::SeekOrigin from;
    switch (origin) {
    case kFromStart: from = Platform::SeekOrigin::Begin; break;
    case kFromCurrent: from = Platform::SeekOrigin::Current; break;
    case kFromEnd: from = Platform::SeekOrigin::End; break;
    default: return -1;
    }
    const std::int64_t position = mDescriptor->handle.Seek(offset, from);
    return position < 0 ? -1 : position;
}

std::int64_t File::Read(void* buffer, std::size_t size, std::int64_t offset)
{
    // On a closed file the message depends on the offset: an explicit one fails here as lseek,
    // while -1 skips the seek and fails below as read.
    if (offset != -1 && Seek(offset, kFromStart) != offset)
        ThrowRuntimeError("Runtime Error : lseek : " KW_WHERE("KW::File::Read"));
    if (!IsOpen() || mDescriptor->IsReplacement())
        ThrowRuntimeError("Runtime Error : read : " KW_WHERE("KW::File::Read"));
    const std::int64_t count = mDescriptor->handle.Read(buffer, size);
    if (count < 0)
        ThrowRuntimeError("Runtime Error : read : " KW_WHERE("KW::File::Read"));
    return count;
}

std::int64_t File::Write(const void* data, std::size_t size, std::int64_t offset)
{
    // Tested before IsOpen, so a File that was never opened, whose flags are kRead, reports read
    // only.
    if ((mFlags & kWrite) == 0)
        ThrowRuntimeError("Runtime Error : file is read only : " KW_WHERE("KW::File::Write"));
    if (offset != -1 && Seek(offset, kFromStart) != offset)
        ThrowRuntimeError("Runtime Error : lseek : " KW_WHERE("KW::File::Write"));
    if (!IsOpen())
        ThrowRuntimeError("Runtime Error : write : " KW_WHERE("KW::File::Write"));
    if (mDescriptor->IsReplacement()) {
        if (mDescriptor->replacement->Write(data, size) < 0)
            ThrowRuntimeError("Runtime Error : write : " KW_WHERE("KW::File::Write"));
        // Grows only after a successful write; Seek, Trunc and GetLength rely on it for a
        // replacement.
        mDescriptor->replacementLength += static_cast<std::int64_t>(size);
        return static_cast<std::int64_t>(size);
    }
    const std::int64_t count = mDescriptor->handle.Write(data, size);
    if (count < 0)
        ThrowRuntimeError("Runtime Error : write : " KW_WHERE("KW::File::Write"));
    return count;
}

KWRESULT File::Trunc(std::int64_t size)
{
    if ((mFlags & kWrite) == 0)
        ThrowRuntimeError("Runtime Error : file is read only : " KW_WHERE("KW::File::Trunc"));
    // Only the present length is accepted: after 100 written bytes Trunc(100) is S_OK, and
    // Trunc(50) or Trunc(200) raises.
    if (IsOpen() && mDescriptor->IsReplacement()) {
        // The replacement starts empty; it cannot be cut back.
        if (size != mDescriptor->replacementLength)
            ThrowRuntimeError("Runtime Error : ftruncate : " KW_WHERE("KW::File::Trunc"));
        return S_OK;
    }
    if (!IsOpen() || mDescriptor->handle.Truncate(size) < 0)
        ThrowRuntimeError("Runtime Error : ftruncate : " KW_WHERE("KW::File::Trunc"));
    return S_OK;
}

std::int64_t File::GetLength() const
{
    if (!IsOpen())
        return 0;
    if (mDescriptor->IsReplacement())
        return mDescriptor->replacementLength;
    const std::int64_t length = mDescriptor->handle.Length();
    if (length < 0)
        ThrowRuntimeError("Runtime Error : fstat : " KW_WHERE("KW::File::GetLength"));
    return length;
}

KWRESULT File::CreatePath(const WideString& path)
{
    const std::string posix = ToUtf8(path);
    if (posix.empty())
        return E_FAIL;
    if (Platform::FileSystem::FolderExists(posix))
        return S_FALSE;
    if (Platform::FileSystem::FileExists(posix))
        return E_FAIL;
    // Folders get every permission the user's umask leaves.
    (void)Platform::FileSystem::CreateFolders(posix, 0777);
    // Success is judged by whether the folder now exists, not by the result of CreateFolders, so a
    // folder that another process made in the meantime counts as created.
    return Platform::FileSystem::FolderExists(posix) ? S_OK : E_FAIL;
}

bool File::FileExists(const WideString& path)
{
    return Platform::FileSystem::FileExists(ToUtf8(path));
}

bool File::PathExists(const WideString& path)
{
    return Platform::FileSystem::FolderExists(ToUtf8(path));
}

KWRESULT File::ListDirectory(const WideString& folder, const WideString& pattern, StringArray& list)
{
    // Emptied before any check, so a failed call leaves no entries of an earlier listing.
    list.SetCount(0);
    if (!PathExists(folder))
        return E_NOTIMPL;
    std::string wanted = ToUtf8(pattern);
    // As a plain wildcard "*.*" would miss names without a dot, such as "Makefile".
    if (wanted == "*.*")
        wanted = "*";
    std::vector<std::string> paths;
    const int count = Platform::FileSystem::ListFiles(ToUtf8(folder), wanted, paths);
    if (count < 0)
        return E_FAIL;
    for (const std::string& path : paths)
        list.Add(FromUtf8(path));
    return static_cast<KWRESULT>(list.GetCount());
}

// Separators are replaced too, so pass a single name, not a path: "a/b?.txt" becomes "a_b_.txt".
WideString File::MakeValidFileName(const WideString& name)
{
    WideString result = name;
    result.ReplaceAnyOf(u"\\/:*?\"<>|&;,^()", u'_');
    return result;
}

bool File::EndsWith(const WideString& text, const WideString& suffix)
{
    return text.GetView().ends_with(suffix.GetView());
}

bool File::HasTrailingSeparator(const WideString& path)
{
    return EndsWith(path, WideString(u"/")) || EndsWith(path, WideString(u"\\"));
}

// Only the last extension goes: "a/b.tar.gz" gives "a/b.tar", and ".profile" stays whole.
WideString File::RemoveExtension(const WideString& path)
{
    const std::size_t dot = path.GetView().rfind(u'.');
    if (dot == std::u16string_view::npos || dot == 0)
        return path;
    return Left(path, dot);
}

// "a/b.txt" gives "a"; "/b.txt" gives an empty text, as the separator itself is not kept.
WideString File::ExtractDirectory(const WideString& path)
{
    const std::size_t separator = path.GetView().find_last_of(kSeparators);
    if (separator == std::u16string_view::npos)
        return path;
    return Left(path, separator);
}

WideString File::ExtractFileName(const WideString& path)
{
    const std::u16string_view view = path.GetView();
    const std::size_t separator = view.find_last_of(kSeparators);
    if (separator == std::u16string_view::npos || separator + 1 == view.size())
        return path;
    return WideString(view.substr(separator + 1));
}

WideString File::GetLongPath(const WideString& path)
{
    return path;
}

// If Write throws, unwinding destroys the file before the handler runs, and its destructor
// discards the replacement, so the old file is kept.
KWRESULT File::WriteWholeFile(const WideString& path, const void* data, std::size_t size)
{
    try {
        File file(path, WideString(), kRead | kWrite | kCreate | kReplace);
        if (!file.IsOpen())
            return E_FAIL;
        file.Write(data, size);
        // Called explicitly because the destructor would swallow a failed Commit.
        return file.Close();
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

} // namespace KW
