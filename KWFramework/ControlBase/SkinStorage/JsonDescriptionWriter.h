#pragma once

#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionContext.h"
#include "KWFramework/ControlBase/SkinStorage/JsonDocument.h"
#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/ColorRGBA.h"
#include "KWFramework/Utilities/Storage/LRCPtrArray.h"
#include "KWFramework/Utilities/Storage/FileOrResource.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace KW {

class LAppSkin;
class LApplicationDescriptor;
struct DescriptionItems;
class LControlDescriptor;
class LSkinDescriptor;
class LStringTable;

// Where a control skin is kept: in a control-skin file of its own, or only
// inside the description that uses it.
enum SkinStorage : std::int32_t {
    SkinStorageExternal = 0,
    SkinStorageInternal = 1,
};

// The folder of an application skin file: location/AppSkins or
// location/SharedComponents/Skins.
enum SkinFileFolder : std::int32_t {
    SkinFileFolderAppSkins = 0,
    SkinFileFolderSharedSkins = 1,
};

// What a writer raises for a model it cannot write: a missing object or a
// value the format has no text for. Every entry point below turns it into
// E_FAIL.
class JsonWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A save the loader could not read back: the text says why, for the user.
class JsonSaveRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A save that failed while its files were being written or put in place:
// the text says, for the user, which file or folder failed and why, and
// names every file that could not be put back as it was.
class JsonSaveFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a save does with one file: write it, remove it once every file of
// the save is written (a skin file left behind by a rename), or leave it as
// it is (a control-skin file that could not be read, whose skin is
// unchanged), which no other file of the save may then be.
enum class PendingFileAction {
    Write,
    Remove,
    Keep,
};

// What a file of a save holds, as a refusal names it: its kind ("control
// skin", "skin", "description"), its name and, for a control skin, its
// class.
struct PendingFileItem {
    std::string kind;
    std::string name;
    std::string className;
};

// One file of a save, built and serialised but not yet written.
struct PendingJsonFile {
    WideString folder;
    WideString path;
    std::string text;
    PendingFileAction action = PendingFileAction::Write;
    PendingFileItem item = {};
    // A control-skin file: its class folder and file name
    // ("<class>/<skin>.skn"), by which the loader finds it ignoring case.
    WideString searchName = {};
    // The file at path was there but could not be read: it is kept beside
    // the new one, under the first free name of "<path>.unreadable",
    // "<path>.unreadable.2" and so on, rather than written over or removed.
    // A symbolic link there is kept as the link, and a file written there is
    // a file of its own: what the link points to is left as it is.
    bool keepAside = false;
    // A control skin read from a file of its own: the description's key of
    // that file, and the class and skin name the file now written is for.
    std::pair<WideString, WideString> heldFileKey = {};
    std::pair<WideString, WideString> writtenFor = {};
};

// The state of one document being written: the name maps and control map of
// the description context, whether external control skins are collected,
// and where the files of the whole save are gathered. A save builds every
// document first and writes nothing until all of them are built.
class JsonWriterContext : public JsonDescriptionContext {
public:
    JsonWriterContext(std::u16string location, std::int32_t separateFiles, std::set<SkinKey>* savedSkinKeys,
                      std::vector<PendingJsonFile>* files);

    std::int32_t separateFiles;
    std::set<SkinKey>* savedSkinKeys;
    std::vector<PendingJsonFile>* files;
    // Control skins the description held that no collected control uses;
    // written in key order among the collected ones.
    std::map<SkinKey, RCPtr<LSkinDescriptor>> heldControlSkins;
    // The description being saved, and what the file of this document held
    // when it was read; both may be null.
    const LApplicationDescriptor* description = nullptr;
    const DescriptionItems* heldItems = nullptr;
};

// Adds what the description held besides its skins to the document's maps:
// every control skin (with its looks and the control skins its sub-controls
// use) not collected already, then every look, non-client list, part and
// colorizer under a name still free.
void AddHeldItems(JsonWriterContext& context, const DescriptionItems& items);

// Saving. Each builds every document of the save, checks it and only then
// writes the files together (WritePendingJsonFiles): the skin files, then
// the control-skin files, then the description file. 0, or E_FAIL for any
// failure; nothing is thrown, and only a failure while writing the files
// is logged. A failure leaves every file as it was. The description
// file holds what the controls reach and everything the description was
// read with (its held items), so a save loses nothing no control uses.
KWRESULT WriteApplicationDescriptorFile(const RCPtr<LApplicationDescriptor>& descriptor,
                                        const WideString& location, const WideString& fileName,
                                        std::int32_t separateFiles);
KWRESULT SaveSkinFile(const RCPtr<LAppSkin>& skin, const WideString& location, std::int32_t folderKind,
                      std::int32_t separateFiles, std::set<SkinKey>& savedSkinKeys);
KWRESULT SaveControlSkinFile(const RCPtr<LSkinDescriptor>& skin, const WideString& className,
                             const WideString& location, std::set<SkinKey>& savedSkinKeys);

// The same steps, gathering the files into the context's list instead of
// writing them; they raise on failure.
void AddSkinFile(JsonWriterContext& parent, const RCPtr<LAppSkin>& skin, std::int32_t folderKind);
void AddControlSkinFile(JsonWriterContext& parent, const RCPtr<LSkinDescriptor>& skin, const WideString& className);

// The files of a save of the description, built and serialised, in the
// order they are written; raises on failure.
void BuildApplicationDescriptorFiles(const RCPtr<LApplicationDescriptor>& descriptor, const WideString& location,
                                     const WideString& fileName, std::int32_t separateFiles,
                                     std::vector<PendingJsonFile>& files);

// Writes the gathered files as one: each file is written to a temporary
// beside it, its folder made just before, and only when all are written are
// they renamed over the old ones, in order. A failure before that removes
// the temporaries and the folders the save made, leaves every file as it
// was, and raises JsonSaveFailed naming the folder or file and the system's
// reason. The temporaries an earlier save left when its process ended are
// removed first. Before anything is written, two files of the save that are
// one file where case is ignored (RefuseFilesThatAreOne) refuse the save.
// The files that could not be read are kept aside just before the new ones
// take their place; keptAside, when given, receives one sentence per file
// kept, else the log gets it. Should a rename fail, the files renamed
// before it and those kept aside are put back as they were, and
// JsonSaveFailed names the file that failed and any file that could not be
// put back. The files to remove are removed last (RemoveLeftBehindFiles).
void WritePendingJsonFiles(const std::vector<PendingJsonFile>& files, std::vector<std::string>* keptAside = nullptr);

// Test seam: called by WritePendingJsonFiles once every file is written to
// its temporary and the files that could not be read are kept aside, just
// before the renames, so that a test can make one of them fail. No program
// sets it; an empty function removes it.
void SetBeforeRenamesHookForTesting(std::function<void()> hook);

// Raises JsonSaveRefused, naming both items and their file, when two files
// the save writes or keeps have paths equal after case folding, or when two
// control-skin files have search names equal after case folding: the loader
// finds a control-skin file by its name ignoring case, and a disk that
// ignores case holds one file for both.
void RefuseFilesThatAreOne(const std::vector<PendingJsonFile>& files);

// Removes each file of the list marked Remove and not kept aside, unless the
// list writes it:
// under the same path, or under another name that is the same file (device
// and inode), as a disk that ignores case makes of two names that differ
// only in case. Called once the written files are in place; one that cannot
// be removed is logged.
void RemoveLeftBehindFiles(const std::vector<PendingJsonFile>& files);

// After the files of a save of the description below location are written:
// each renamed skin's file, and each renamed control skin's, is from now on
// the one under its new name, and a control-skin file that could not be read
// and was written is one that was.
void NoteSkinFilesSaved(const RCPtr<LApplicationDescriptor>& descriptor, const WideString& location,
                        const std::vector<PendingJsonFile>& files = {});

// Replaces the file whole; raises "failed to write file".
void WriteJsonFile(const WideString& path, const void* bytes, std::size_t count);

// Each of < > : " / \ | ? * becomes '#'.
WideString MakeSafeFileName(const WideString& text);

// Document builders.
Json WriteApplicationDescriptorJson(JsonWriterContext& context, const RCPtr<LApplicationDescriptor>& descriptor);
Json WriteSkinFileJson(JsonWriterContext& context, const RCPtr<LAppSkin>& skin);
Json WriteControlSkinFileJson(JsonWriterContext& context, const RCPtr<LSkinDescriptor>& skin);

// The text of a document: one tab per level, non-ASCII unescaped, no line
// feed after the last brace. A text longer than the limit (by default the
// most the loader reads) is written without indentation or line feeds; when
// even that is longer, JsonSaveRefused is raised. Raises for text that is
// not UTF-8.
std::string SerializeJsonDocument(const Json& document, std::size_t limit = kMaxFileOrResourceSize);

// Object writers.
Json WriteSkins(JsonWriterContext& context, const RCPtr<LApplicationDescriptor>& descriptor);
Json WriteSkinElement(JsonWriterContext& context, const RCPtr<LAppSkin>& skin);
void WriteItemArrays(JsonWriterContext& context, Json& object);
Json WriteControlEntries(JsonWriterContext& context, const RCPtr<LRCPtrArray<LControlDescriptor>>& list,
                         bool collect);
Json WriteControlEntry(JsonWriterContext& context, const RCPtr<LControlDescriptor>& descriptor, bool collect);
Json WriteLookList(const LSkinDescriptor& skin);
Json WriteCreateParams(const LControlDescriptor& descriptor);
Json WriteStringTable(const RCPtr<LStringTable>& table);
void CollectControl(JsonWriterContext& context, const RCPtr<LControlDescriptor>& descriptor);

// Value forms.
Json StringToJson(const WideString& text);
// "#RRGGBBAA".
std::string ColorToJsonText(const ColorRGBA& color);
// A float widened to a double; raises for a value that is not finite.
Json RealToJson(double value);
// "::" names lose the prefix; other names keep their last path component.
WideString ImageFileNameForJson(const WideString& name);

} // namespace KW
