/*
 * Settings live in memory as one XNode tree per open file, and the handle given by Open leads
 * later calls to that tree. A call looks the handle up, puts the section prefix before the key,
 * then reads or changes the node found there. Setters only mark the file as modified; the disk is
 * written when Save, Close with saving or CloseAll reaches MemberData::Save. Getters set their
 * output before they can fail, so a caller is not left with an old value.
 */
#include "KWFramework/Utilities/Storage/CIniFileManagerProxy.h"

#include "KWFramework/Utilities/Storage/FileNameText.h"
#include "KWFramework/Utilities/Storage/StorageLog.h"
#include "KWFramework/Utilities/Storage/XNode.h"
#include "Platform/System/FileHandle.h"
#include "Platform/System/FileSystem.h"
#include "Platform/System/Path.h"
#include "Platform/System/UserFolders.h"

#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace KW {

namespace {

// Keys, section names and values become the UTF-8 of XNode here and return through FromUtf8; file
// paths go through FileNameText instead.
std::string ToUtf8(const WideString& text)
{
    NarrowString narrow;
    ConvertWideToUtf8(narrow, text.GetText(), static_cast<std::int32_t>(text.GetLength()));
    return std::string(narrow.GetView());
}

WideString FromUtf8(const std::string& text)
{
    WideString wide;
    if (!text.empty()) {
        ConvertUtf8ToWide(wide, text.data(), static_cast<std::int32_t>(text.size()));
    }
    return wide;
}

// A real truncated toward zero; out of reach values stop at the limits.
std::int32_t TruncateReal(float value)
{
    // NaN fails both range tests below, and converting it to an integer is undefined, so it needs
    // its own case.
    if (std::isnan(value)) {
        return 0;
    }
    // The float nearest to 2147483647 is 2147483648, so this catches 2^31 itself; the largest
    // float below it, 2147483520, still fits the cast. 3e9 gives 2147483647 and -2.75 gives -2.
    if (value >= 2147483647.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

// String and data nodes both count as text; for other types the string getters give empty text.
bool IsTextNode(const XNode& node)
{
    return node.GetType() == XNode::TypeString || node.GetType() == XNode::TypeData;
}

} // namespace

// Owns the open files. Each IniFileInfo sits behind its own pointer, so a pointer from Lookup
// stays valid when the vector grows and ends only when that file is removed.
class CIniFileManagerProxy::MemberData {
public:
    struct IniFileInfo {
        std::string path;
        // Ends in a dot, with dots of the section name turned into underscores: section "a.b"
        // gives "a_b.", and key "x" is looked up as "a_b.x".
        std::string sectionPrefix;
        // Not null once Open has stored the file, so the other methods use it unchecked.
        std::unique_ptr<XNode> document;
        // Set by the setters and cleared only after a successful write, so a failed save can be
        // tried again.
        bool modified = false;
        // Something stood at the path that could not be read as a settings
        // document: the first save keeps it aside instead of replacing it.
        bool keepUnread = false;
        // The line that tells a file of another account's that could not be
        // read, held until it is known where the file will be: its command
        // names the file, but the first save keeps it aside, and the new
        // file there is the user's already.
        std::string untold;
        // The negative errno value of that read.
        int readError = 0;
        std::int32_t handle = 0;
    };

    explicit MemberData(CIniFileManagerProxy* owner) : proxy(owner) {}
    // Files still open here are dropped unsaved, but a held line must still reach the log or the
    // read failure would go unreported.
    ~MemberData()
    {
        for (const std::unique_ptr<IniFileInfo>& file : files)
            TellUntold(*file);
    }
    MemberData(const MemberData&) = delete;
    MemberData& operator=(const MemberData&) = delete;

    // The held line, once, as it stands: the file is still where it was.
    static void TellUntold(IniFileInfo& file)
    {
        if (!file.untold.empty())
            WriteStorageLog(file.untold);
        // Clearing makes a second call do nothing, so Remove can call this even after Save has
        // told the line.
        file.untold.clear();
    }

    // Null for handle 0, which Open uses for "no file", and for a handle that is not open.
    IniFileInfo* Lookup(std::int32_t handle) const
    {
        if (handle == 0) {
            return nullptr;
        }
        for (auto file = files.rbegin(); file != files.rend(); ++file) {
            if ((*file)->handle == handle) {
                return file->get();
            }
        }
        return nullptr;
    }

    // Counts up from 1 and wraps from the largest value back to 1, so 0 and negative numbers are
    // not given out. After a wrap, handles still open are skipped: with 1 and 2 open, the next is
    // 3.
    std::int32_t NextHandle()
    {
        do {
            lastHandle = lastHandle == std::numeric_limits<std::int32_t>::max() ? 1 : lastHandle + 1;
        } while (Lookup(lastHandle) != nullptr);
        return lastHandle;
    }

    // With options 0 a missing key gives null; setters pass kFindCreate to have the node made, and
    // still check for null.
    static XNode* Find(IniFileInfo& file, const WideString& key, unsigned options)
    {
        return file.document->Find(file.sectionPrefix + ToUtf8(key), options);
    }

    // Works in two steps: an unreadable old file is moved aside, then the document is written. A
    // failure in either returns kFailed with modified still set, so a later Save resumes at the
    // step that failed.
    static std::int32_t Save(IniFileInfo& file)
    {
        if (!file.modified) {
            return kOk;
        }
        if (file.keepUnread) {
            std::string kept;
            const int result = Platform::FileSystem::KeepAside(file.path, kept);
            // ENOENT means the old file has gone since Open, so nothing is left to protect and the
            // write may go on. After another error, writing would replace the only copy, so Save
            // stops here.
            if (result < 0 && result != -ENOENT) {
                TellUntold(file);
                const std::string remedy = Platform::UserFolders::OthersInTheWay(file.path, -result);
                WriteStorageLog("Settings file " + file.path + " could not be read and could not be kept aside: " +
                                std::strerror(-result) + "; it was not replaced" + (remedy.empty() ? "" : "; " + remedy));
                return kFailed;
            }
            // Cleared before the write, so a retry after a failed SaveFile does not keep a file
            // aside a second time.
            file.keepUnread = false;
            // An empty name means nothing was moved and there is no copy to report. The read error
            // is added only while its line is still held; otherwise that line has already been
            // logged or there was none.
            if (!kept.empty()) {
                const std::string remedy = Platform::UserFolders::GiveBackKeptCopy(kept);
                WriteStorageLog("Settings file " + file.path + " could not be read" +
                                (file.untold.empty() ? std::string()
                                                     : " (" + Platform::FileHandle::ErrorText(file.readError, XNode::kMaxFileSize) + ")") +
                                "; it was kept as " + kept + (remedy.empty() ? "" : "; " + remedy));
            }
            // Kept aside or gone, the file is no longer where the held line
            // sends the user.
            file.untold.clear();
        }
        // SaveFile gives a positive errno value, unlike the negative results of KeepAside and
        // LoadFile, so strerror takes it as it is.
        const std::int32_t error = file.document->SaveFile(file.path, 0);
        if (error != 0) {
            const std::string remedy = Platform::UserFolders::OthersInTheWay(file.path, error);
            WriteStorageLog("Settings file " + file.path + " could not be saved: " + std::strerror(error) +
                            (remedy.empty() ? "" : "; " + remedy));
            return kFailed;
        }
        file.modified = false;
        return kOk;
    }

    // The file leaves the list even when its save fails: the caller gets the error, but the handle
    // is dead and the changes are gone. To be able to retry, call Save first and close after it
    // succeeds.
    std::int32_t Remove(std::int32_t handle, bool save)
    {
        for (auto file = files.rbegin(); file != files.rend(); ++file) {
            if ((*file)->handle == handle) {
                const std::int32_t result = save ? Save(**file) : kOk;
                TellUntold(**file);
                // The base of a reverse iterator lies one element past the one it refers to. For
                // the last of three files, file.base() is the end and next(file).base() is index
                // 2, the one to erase.
                files.erase(std::next(file).base());
                return result;
            }
        }
        return kInvalidHandle;
    }

    CIniFileManagerProxy* proxy;
    std::vector<std::unique_ptr<IniFileInfo>> files;
    std::int32_t lastHandle = 0;
};

CIniFileManagerProxy::CIniFileManagerProxy()
    : mData(std::make_unique<MemberData>(this))
{
}

// Defined here, where MemberData is complete; unique_ptr cannot delete a type that the header only
// declares.
CIniFileManagerProxy::~CIniFileManagerProxy() = default;

std::int32_t CIniFileManagerProxy::Initialize(void*)
{
    return kOk;
}

// Works from the newest file to the oldest and takes each out of the list before saving it, so the
// loop ends whatever Save returns. The result is kOk even when a write failed.
std::int32_t CIniFileManagerProxy::CloseAll()
{
    while (!mData->files.empty()) {
        std::unique_ptr<MemberData::IniFileInfo> file = std::move(mData->files.back());
        mData->files.pop_back();
        // A failure is logged by Save; the other files are still written.
        (void)MemberData::Save(*file);
        MemberData::TellUntold(*file);
    }
    return kOk;
}

// Returns kOk for a missing or unreadable file too, with a new document in its place; a read
// failure shows only in the log.
std::int32_t CIniFileManagerProxy::Open(const WideString& path, const WideString& sectionName,
                                        const WideString& applicationName, std::int32_t& handle)
{
    handle = 0;
    // A path is bytes (FileNameText): a folder whose name is not UTF-8 is
    // kept whole, never cut at its first byte that is not.
    const std::string filePath = Platform::Path::ToPosix(FileNameText::ToNameBytes(path));
    // A path already open shares its handle and keeps its first section; sectionName and
    // applicationName are ignored then. Openers are not counted, so one Close ends the handle for
    // all of them.
    for (auto file = mData->files.rbegin(); file != mData->files.rend(); ++file) {
        if ((*file)->path == filePath) {
            handle = (*file)->handle;
            return kAlreadyOpen;
        }
    }

    auto file = std::make_unique<MemberData::IniFileInfo>();
    file->path = filePath;
    file->sectionPrefix = ToUtf8(sectionName);
    // Dots separate the levels of a key path, so one inside the section name would split it into
    // nested levels.
    for (char& c : file->sectionPrefix) {
        if (c == '.') {
            c = '_';
        }
    }
    file->sectionPrefix += '.';
    int readError = 0;
    file->document.reset(XNode::LoadFile(filePath, nullptr, readError));
    // A missing file is the normal first start and is not reported.
    if (readError < 0 && readError != -ENOENT) {
        std::string line = XNode::ReadErrorLine(filePath, readError);
        file->readError = readError;
        if (Platform::UserFolders::IsAnotherAccounts(filePath))
            file->untold = std::move(line);
        else
            WriteStorageLog(line);
    }
    if (!file->document) {
        struct stat info {};
        // lstat does not follow links, so a dangling link counts as something at the path although
        // reading through it finds no file.
        file->keepUnread = ::lstat(filePath.c_str(), &info) == 0;
        // The name is stored as a value, so markup in it is escaped when the
        // document is written.
        file->document = std::make_unique<XNode>(nullptr, XNode::TypeDictionary);
        XNode* application = new XNode(file->document.get(), XNode::TypeString);
        application->SetName("Application");
        application->SetString(ToUtf8(applicationName));
        // The application name alone is no change, and modified stays false too: opening a missing
        // file and closing it again writes nothing.
        file->document->ClearDirty();
    }
    // Copied to the caller before the move below, which leaves the local pointer null.
    file->handle = mData->NextHandle();
    handle = file->handle;
    mData->files.push_back(std::move(file));
    return kOk;
}

std::int32_t CIniFileManagerProxy::Save(std::int32_t handle)
{
    MemberData::IniFileInfo* file = mData->Lookup(handle);
    return file == nullptr ? kInvalidHandle : MemberData::Save(*file);
}

// An unknown handle reads as a missing key; the result cannot tell them apart.
bool CIniFileManagerProxy::HasKey(std::int32_t handle, const WideString& key)
{
    MemberData::IniFileInfo* file = mData->Lookup(handle);
    return file != nullptr && MemberData::Find(*file, key, 0) != nullptr;
}

std::int32_t CIniFileManagerProxy::Close(std::int32_t handle, CloseMode mode)
{
    return mData->Remove(handle, mode == CloseMode::Save);
}

// A missing key gives the default with kOk, but an existing node that is not a number gives 0, not
// the default. True reads as 1 and a real of 2.9 as 2.
std::int32_t CIniFileManagerProxy::GetInt(std::int32_t handle, const WideString& key, std::int32_t defaultValue,
                                          std::int32_t& value)
{
    value = defaultValue;
    MemberData::IniFileInfo* file = mData->Lookup(handle);
    if (file == nullptr) {
        return kInvalidHandle;
    }
    const XNode* node = MemberData::Find(*file, key, 0);
    if (node == nullptr) {
        return kOk;
    }
    switch (node->GetType()) {
    case XNode::TypeBoolean: value = node->GetBoolean() ? 1 : 0; break;
    case XNode::TypeInteger: value = node->GetInteger(); break;
    case XNode::TypeReal: value = TruncateReal(node->GetReal()); break;
    default: value = 0; break;
    }
    return kOk;
}

std::int32_t CIniFileManagerProxy::SetInt(std::int32_t handle, const WideString& key, std::int32_t value)
{
    MemberData::IniFileInfo* file = mData->Lookup(handle);
    if (file == nullptr) {
        return kInvalidHandle;
    }
    XNode* node = MemberData::Find(*file, key, XNode::kFindCreate);
    if (node == nullptr) {
        return kFailed;
    }
    // The key may already hold another type, so the type is set before the value.
    node->SetType(XNode::TypeInteger);
    node->SetInteger(value);
    file->modified = true;
    return kOk;
}

// As in GetInt, only a missing key gives the default; a node without text gives an empty string,
// also with kOk.
std::int32_t CIniFileManagerProxy::GetString(std::int32_t handle, const WideString& key,
                                             const WideString& defaultText, WideString& text)
{
    text = defaultText;
    MemberData::IniFileInfo* file = mData->Lookup(handle);
    if (file == nullptr) {
        return kInvalidHandle;
    }
    const XNode* node = MemberData::Find(*file, key, 0);
    if (node != nullptr) {
        text = IsTextNode(*node) ? FromUtf8(node->GetText()) : WideString();
    }
    return kOk;
}

std::int32_t CIniFileManagerProxy::SetString(std::int32_t handle, const WideString& key, const WideString& text)
{
    MemberData::IniFileInfo* file = mData->Lookup(handle);
    if (file == nullptr) {
        return kInvalidHandle;
    }
    XNode* node = MemberData::Find(*file, key, XNode::kFindCreate);
    if (node == nullptr) {
        return kFailed;
    }
    node->SetString(ToUtf8(text));
    file->modified = true;
    return kOk;
}

std::int32_t CIniFileManagerProxy::GetEntryCount(std::int32_t handle, const WideString& key, std::int32_t& count)
{
    count = 0;
    MemberData::IniFileInfo* file = mData->Lookup(handle);
    if (file == nullptr) {
        return kInvalidHandle;
    }
    // An empty key means the section itself, whose path is the prefix less its final dot: "Main."
    // becomes "Main".
    const XNode* node = key.IsEmpty()
                            ? file->document->Find(std::string_view(file->sectionPrefix).substr(
                                                       0, file->sectionPrefix.size() - 1),
                                                   0)
                            : MemberData::Find(*file, key, 0);
    // A missing node fails here, which tells it apart from an existing one with no entries.
    if (node == nullptr) {
        return kFailed;
    }
    count = static_cast<std::int32_t>(node->CountChildren(true));
    return kOk;
}

std::int32_t CIniFileManagerProxy::GetEntryName(std::int32_t handle, const WideString& key, std::int32_t index,
                                                WideString& name)
{
    name = WideString();
    MemberData::IniFileInfo* file = mData->Lookup(handle);
    if (file == nullptr) {
        return kInvalidHandle;
    }
    const XNode* node = MemberData::Find(*file, key, 0);
    // A negative index is refused before the cast, which would turn -1 into 4294967295.
    if (node == nullptr || !node->IsContainer() || index < 0 ||
        static_cast<std::uint32_t>(index) >= node->CountChildren(true)) {
        return kFailed;
    }
    if (const XNode* child = node->GetChild(static_cast<std::uint32_t>(index))) {
        name = FromUtf8(child->GetName());
    }
    return kOk;
}

std::int32_t CIniFileManagerProxy::GetArrayCount(std::int32_t handle, const WideString& key, std::int32_t& count)
{
    count = 0;
    MemberData::IniFileInfo* file = mData->Lookup(handle);
    if (file == nullptr) {
        return kInvalidHandle;
    }
    const XNode* node = MemberData::Find(*file, key, 0);
    // Only a real array will do; a dictionary's entries are counted by GetEntryCount.
    if (node == nullptr || node->GetType() != XNode::TypeArray) {
        return kFailed;
    }
    count = static_cast<std::int32_t>(node->CountChildren(true));
    return kOk;
}

// Turns the key into an array whatever it held before, then sets its length.
std::int32_t CIniFileManagerProxy::SetArrayCount(std::int32_t handle, const WideString& key, std::int32_t count)
{
    MemberData::IniFileInfo* file = mData->Lookup(handle);
    if (file == nullptr) {
        return kInvalidHandle;
    }
    // Tested before the lookup, so a negative count does not create the key.
    if (count < 0) {
        return kFailed;
    }
    XNode* node = MemberData::Find(*file, key, XNode::kFindCreate);
    if (node == nullptr) {
        return kFailed;
    }
    node->SetType(XNode::TypeArray);
    node->ResizeArray(static_cast<std::uint32_t>(count));
    // A slot without a node gets a string node, because SetArrayString fails on a null element.
    for (std::uint32_t i = 0; i < node->CountChildren(true); ++i) {
        if (node->GetChild(i) == nullptr) {
            XNode* element = new XNode(nullptr, XNode::TypeString);
            node->SetElement(i, element);
        }
    }
    file->modified = true;
    return kOk;
}

std::int32_t CIniFileManagerProxy::GetArrayString(std::int32_t handle, const WideString& key, std::int32_t index,
                                                  WideString& text)
{
    text = WideString();
    MemberData::IniFileInfo* file = mData->Lookup(handle);
    if (file == nullptr) {
        return kInvalidHandle;
    }
    const XNode* node = MemberData::Find(*file, key, 0);
    if (node == nullptr || node->GetType() != XNode::TypeArray || index < 0 ||
        static_cast<std::uint32_t>(index) >= node->CountChildren(true)) {
        return kFailed;
    }
    const XNode* element = node->GetChild(static_cast<std::uint32_t>(index));
    // An empty slot or an element without text still returns kOk, with the text left empty.
    if (element != nullptr && IsTextNode(*element)) {
        text = FromUtf8(element->GetText());
    }
    return kOk;
}

std::int32_t CIniFileManagerProxy::SetArrayString(std::int32_t handle, const WideString& key, std::int32_t index,
                                                  const WideString& text)
{
    MemberData::IniFileInfo* file = mData->Lookup(handle);
    if (file == nullptr) {
        return kInvalidHandle;
    }
    XNode* node = MemberData::Find(*file, key, XNode::kFindCreate);
    if (node == nullptr) {
        return kFailed;
    }
    node->SetType(XNode::TypeArray);
    // Writing past the end grows the array: index 4 in an array of 2 asks SetArrayCount for 5
    // elements.
    if (index >= 0 && static_cast<std::uint32_t>(index) >= node->CountChildren(true)) {
        if (SetArrayCount(handle, key, index + 1) != kOk) {
            return kFailed;
        }
    }
    // Refuses a negative index, which skips the growth above, and confirms that the array now
    // reaches the index.
    if (index < 0 || static_cast<std::uint32_t>(index) >= node->CountChildren(true)) {
        return kFailed;
    }
    XNode* element = node->GetChild(static_cast<std::uint32_t>(index));
    if (element == nullptr) {
        return kFailed;
    }
    element->SetString(ToUtf8(text));
    file->modified = true;
    return kOk;
}

std::int32_t CIniFileManagerProxy::RemoveArrayItem(std::int32_t handle, const WideString& key, std::int32_t index)
{
    MemberData::IniFileInfo* file = mData->Lookup(handle);
    if (file == nullptr) {
        return kInvalidHandle;
    }
    // Looked up without kFindCreate, so removing from a missing array fails and does not create
    // it.
    XNode* node = MemberData::Find(*file, key, 0);
    if (node == nullptr || node->GetType() != XNode::TypeArray || index < 0 ||
        static_cast<std::uint32_t>(index) >= node->CountChildren(true)) {
        return kFailed;
    }
    XNode* element = node->GetChild(static_cast<std::uint32_t>(index));
    if (element == nullptr) {
        return kFailed;
    }
    node->RemoveChild(element);
    file->modified = true;
    return kOk;
}

} // namespace KW
