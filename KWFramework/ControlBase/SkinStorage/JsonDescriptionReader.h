#pragma once

#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionContext.h"
#include "KWFramework/ControlBase/SkinStorage/JsonDocument.h"
#include "KWFramework/ControlBase/SkinStorage/SkinFileIndex.h"
#include "KWFramework/ControlBase/SkinStorage/SkinKey.h"
#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace KW {

class LAppSkin;
class LApplicationDescriptor;
class LSkinDescriptor;

using ControlSkinMap = std::map<SkinKey, RCPtr<LSkinDescriptor>>;

// More control skins than this being read at once, nested files included,
// fail the load: a description cannot make the reader recurse without end.
inline constexpr std::size_t kMaxControlSkinsInReading = 64;

// What one load shares with every file read under it: the control skins read
// from control-skin files, the control skins being read (to refuse cycles),
// where the reader is (for the error's place), and the listings of the
// control-skin folders.
struct JsonLoadState {
    ControlSkinMap externalSkinCache;
    // Control-skin files that are there and could not be read, with why:
    // each is read once however many entries use its skin.
    std::map<SkinKey, JsonLoadError> unreadControlSkinFiles;
    // The control-skin folders, each listed once per load.
    SkinFileIndex skinFileIndex;
    // (document, key): a document's own "controls" entries, or, for a null
    // document, control-skin files.
    std::set<std::pair<const void*, SkinKey>> reading;
    JsonReadTrace trace;
    // The skin files read, with what each held, for a later save.
    std::map<WideString, HeldSkinFile> skinFiles;
    std::map<std::pair<WideString, WideString>, HeldSkinFile> controlSkinFiles;
    // The skins named by the description whose files could not be read.
    std::vector<UnreadSkinFile> unreadSkinFiles;
    // The control skins kept in files of their own whose files are not
    // there (class, skin): each is told once.
    std::set<std::pair<WideString, WideString>> missingControlSkinFiles;
};

// The application description reader. The entry points read the whole
// document or nothing: any error ends the load with E_FAIL and leaves the
// outputs unchanged; the reason, with its file and place, goes to error when
// one is given. The objects made while reading stay in the skin model's
// registries. GUI thread only.

// Reads the description named by fileName below location (a folder, or "::"
// for the program's own resources). On success sets descriptor and replaces
// controlSkins by the control skins of the description's "controls".
KWRESULT LoadApplicationJson(const WideString& location, const WideString& fileName,
                             RCPtr<LApplicationDescriptor>& descriptor, ControlSkinMap& controlSkins,
                             JsonLoadError* error = nullptr);

// The same for a description already in memory; fileName only names it in
// the error.
KWRESULT LoadApplicationJsonFromBytes(const WideString& location, const WideString& fileName,
                                      const std::uint8_t* data, std::size_t size,
                                      RCPtr<LApplicationDescriptor>& descriptor, ControlSkinMap& controlSkins,
                                      JsonLoadError* error = nullptr);

// Reads one skin file (<name>.appskin) found below location. When held is
// given, it receives the file's path and everything the file held.
KWRESULT LoadSkinJsonFile(const WideString& location, const WideString& fileName, RCPtr<LAppSkin>& skin,
                          JsonLoadError* error = nullptr, HeldSkinFile* held = nullptr);

// Reads the control-skin file of the class and skin that best fits the
// suffixes (empty ones are removed from the array), or takes it from the
// state's cache, which keeps it for the rest of the load.
KWRESULT LoadExternalControlSkin(const WideString& location, const WideString& className,
                                 const WideString& skinName, StringArray& suffixes, JsonLoadState& state,
                                 RCPtr<LSkinDescriptor>& skin);

} // namespace KW
