/*
 * Loads the bytes of a file, or of a resource embedded in the program, picking the source by the
 * path's leading "::". A file path goes to ReadRegularFile, which opens, examines and reads
 * through one descriptor; a resource path is turned into a name, looked up and copied out. Data is
 * gathered in a local buffer and moved to the caller's once the read is complete. A ReadStage
 * travels back beside the result, because the bitmap loader treats early and late failures
 * differently. The test hook is the one piece of state kept between calls.
 */
#include "KWFramework/Utilities/Storage/FileOrResource.h"

#include "KWFramework/Utilities/Storage/CaseMapping.h"
#include "KWFramework/Utilities/Storage/FileNameText.h"
#include "Platform/System/EmbeddedResources.h"
#include "Platform/System/Path.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace KW {
namespace {

// "::" alone also counts; its resource name is then empty, which LoadModuleResource refuses.
bool IsResourcePath(const WideString& path)
{
    return path.GetLength() >= 2 && path.GetText()[0] == u':' && path.GetText()[1] == u':';
}

// Upper case by the framework's mapping, as UTF-8; false for text that does
// not convert.
bool ToUpperUtf8(const WideString& text, std::string& out)
{
    std::u16string upper(text.GetView());
    for (char16_t& unit : upper)
        unit = CaseMapping::ToUpper(unit);
    NarrowString narrow;
    if (Failed(ConvertWideToUtf8(narrow, upper.data(), static_cast<std::int32_t>(upper.size()))))
        return false;
    out.assign(narrow.GetText(), narrow.GetLength());
    return true;
}

// Owns one descriptor, so that each return after the open closes it. A copy would close the same
// number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : mFd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    int Get() const { return mFd; }

private:
    int mFd;
};

// A function-local static exists from its first use, whatever the start-up order. The reference
// lets the setter replace it.
std::function<void()>& FileReadHook()
{
    static std::function<void()> hook;
    return hook;
}

enum class ReadStage { BeforeAllocation, AfterAllocation };

// Lets a caller note the reason and fail in one statement; why may be null.
KWRESULT Refuse(std::string* why, const char* reason)
{
    if (why != nullptr)
        *why = reason;
    return E_FAIL;
}

const char* OpenFailure(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return "no such file";
    case EACCES:
    case EPERM:
        return "permission denied";
    case ELOOP:
        return "too many symbolic links";
    case ENAMETOOLONG:
        return "the name is too long";
    default:
        return "it could not be opened";
    }
}

// Reads a regular file whole. The size is checked before the buffer is made;
// the file must still end where its size said.
KWRESULT ReadRegularFile(const WideString& path, std::vector<std::uint8_t>& bytes, ReadStage& stage,
                         std::string* why)
{
    // Set first, so that each early return reports it. A failed resize reports it too, since the
    // stage moves on after the allocation.
    stage = ReadStage::BeforeAllocation;
    // A path is bytes (FileNameText), UTF-8 or not.
    std::string name;
    if (path.IsEmpty() || !FileNameText::ToBytes(path, name))
        return Refuse(why, "no such file");
    const std::string posix = Platform::Path::ToPosix(name);
    // Non-blocking, so that opening a FIFO never waits for a writer.
    Descriptor file(::open(posix.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0)
        return Refuse(why, OpenFailure(errno));
    struct stat info {};
    // Asks the open descriptor, not the path, so type and size belong to the file being read even
    // if the path is replaced meanwhile.
    if (::fstat(file.Get(), &info) != 0)
        return Refuse(why, "it could not be examined");
    if (!S_ISREG(info.st_mode))
        return Refuse(why, "not a regular file");
    // Exactly 16777216 bytes still pass; one more is refused.
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > kMaxFileOrResourceSize)
        return Refuse(why, "larger than 16 MiB");
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    std::vector<std::uint8_t> data;
    try {
        data.resize(size);
    } catch (const std::bad_alloc&) {
        return Refuse(why, "out of memory");
    }
    stage = ReadStage::AfterAllocation;
    // Calling an empty std::function would throw, hence the test.
    if (FileReadHook())
        FileReadHook()();
    std::size_t done = 0;
    // A read may deliver less than asked: with size 10 and a first read of 6, the next asks for 4
    // at offset 6. An empty file skips the loop.
    while (done < size) {
        const ssize_t got = ::read(file.Get(), data.data() + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Refuse(why, "it could not be read");
        // The end came before the announced size, so the file has shrunk.
        if (got == 0)
            return Refuse(why, "changed while it was read");
        done += static_cast<std::size_t>(got);
    }
    // Probes one byte past the announced size. Getting a byte means the file has grown; 0 confirms
    // the end.
    std::uint8_t extra = 0;
    for (;;) {
        const ssize_t got = ::read(file.Get(), &extra, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Refuse(why, "it could not be read");
        if (got != 0)
            return Refuse(why, "changed while it was read");
        break;
    }
    // The caller's vector is first touched here, so a failure above leaves it as it was.
    bytes = std::move(data);
    return S_OK;
}

} // namespace

void SetFileReadHookForTesting(std::function<void()> hook)
{
    FileReadHook() = std::move(hook);
}

KWRESULT LoadModuleResource(const WideString& name, const WideString& type, const std::uint8_t*& data,
                            std::uint32_t& size)
{
    std::string narrowName;
    std::string narrowType;
    if (name.IsEmpty() || !ToUpperUtf8(name, narrowName) || !ToUpperUtf8(type, narrowType))
        return E_FAIL;
    const Platform::EmbeddedResource* resource = Platform::EmbeddedResources::Find(narrowType, narrowName);
    // The size is checked against 32 bits because it is narrowed below. The outputs are written on
    // success alone.
    if (resource == nullptr || resource->size == 0 || resource->size > UINT32_MAX)
        return E_FAIL;
    data = resource->bytes;
    size = static_cast<std::uint32_t>(resource->size);
    return S_OK;
}

WideString GetResourceNameFromPath(const WideString& path)
{
    if (!IsResourcePath(path))
        return WideString();
    // Several paths can share a name: "::a.b" and "::a b" both give A_B.
    std::u16string name(path.GetView().substr(2));
    for (char16_t& unit : name) {
        unit = CaseMapping::ToUpper(unit);
        if (unit == u'.' || unit == u' ')
            unit = u'_';
    }
    return WideString(std::u16string_view(name));
}

KWRESULT LoadFileOrResource(const WideString& path, const WideString& type, std::vector<std::uint8_t>& bytes,
                            std::string* why)
{
    if (!IsResourcePath(path)) {
        ReadStage stage;
        return ReadRegularFile(path, bytes, stage, why);
    }
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    const KWRESULT result = LoadModuleResource(GetResourceNameFromPath(path), type, data, size);
    if (Failed(result)) {
        // Stands for all lookup failures, including an empty name or text that does not convert.
        // The lookup's own result is returned.
        Refuse(why, "no such resource");
        return result;
    }
    try {
        bytes.assign(data, data + size);
    } catch (const std::bad_alloc&) {
        return Refuse(why, "out of memory");
    }
    return result;
}

KWRESULT LoadBitmapFileOrResource(const WideString& path, const WideString& type, GlobalMemoryBlock& block)
{
    std::vector<std::uint8_t> bytes;
    // Calls ReadRegularFile directly, since LoadFileOrResource does not pass the stage on.
    if (!IsResourcePath(path)) {
        ReadStage stage;
        const KWRESULT result = ReadRegularFile(path, bytes, stage, nullptr);
        if (Failed(result)) {
            if (stage == ReadStage::AfterAllocation)
                block.Release();
            return result;
        }
        block.Assign(std::move(bytes));
        return result;
    }
    // A failure here leaves the block untouched, even when the copy ran out of memory.
    const KWRESULT result = LoadFileOrResource(path, type, bytes);
    if (Failed(result))
        return result;
    block.Assign(std::move(bytes));
    return result;
}

} // namespace KW
