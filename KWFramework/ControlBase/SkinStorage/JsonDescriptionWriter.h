#pragma once

#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionContext.h"
#include "KWFramework/ControlBase/SkinStorage/JsonDocument.h"
#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/ColorRGBA.h"
#include "KWFramework/Utilities/Storage/LRCPtrArray.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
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

// One file of a save, built and serialised but not yet written.
struct PendingJsonFile {
    WideString folder;
    WideString path;
    std::string text;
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
};

// Adds what the description held besides its skins to the document's maps:
// every control skin (with its looks and the control skins its sub-controls
// use) not collected already, then every look, non-client list, part and
// colorizer under a name still free.
void AddHeldItems(JsonWriterContext& context, const DescriptionItems& items);

// Saving. Each builds every document of the save, checks it and only then
// writes the files, each replaced whole (a temporary file renamed over the
// old one): the skin files, then the control-skin files, then the
// description file. 0, or E_FAIL for any failure; nothing is thrown or
// logged. A failure before the writing leaves every file as it was; a
// failure while writing leaves each file whole, old or new. The description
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

// Writes the gathered files in order: each folder is made, each file
// replaced whole. Raises "failed to write file" at the first failure.
void WritePendingJsonFiles(const std::vector<PendingJsonFile>& files);

// Replaces the file whole; raises "failed to write file".
void WriteJsonFile(const WideString& path, const void* bytes, std::size_t count);

// Each of < > : " / \ | ? * becomes '#'.
WideString MakeSafeFileName(const WideString& text);

// Document builders.
Json WriteApplicationDescriptorJson(JsonWriterContext& context, const RCPtr<LApplicationDescriptor>& descriptor);
Json WriteSkinFileJson(JsonWriterContext& context, const RCPtr<LAppSkin>& skin);
Json WriteControlSkinFileJson(JsonWriterContext& context, const RCPtr<LSkinDescriptor>& skin);

// The text of a document: one tab per level, non-ASCII unescaped, no line
// feed after the last brace. Raises for text that is not UTF-8.
std::string SerializeJsonDocument(const Json& document);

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
