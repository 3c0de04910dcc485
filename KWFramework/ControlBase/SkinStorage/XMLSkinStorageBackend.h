#pragma once

#include "KWFramework/ControlBase/DockedPartLayout.h"
#include "KWFramework/ControlBase/LookTextBox.h"
#include "KWFramework/ControlBase/StringTableEntry.h"
#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/ConstRCPtrArray.h"
#include "KWFramework/Utilities/Storage/LRCPtrArray.h"
#include "KWFramework/Utilities/Storage/RCPtrArray.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace KW {

class LColorizer;
class LControlDescriptor;
class LCreateParamTable;
class LDockedPart;
class LLookDescriptor;
class LLookTextDescriptor;
class LNonClientList;
class LStringTable;
class LVisualPartDescriptor;

// The string tables an XML load gives, by (owner name, table name); the
// application's own table is under (empty, application name).
using XmlStringTableKey = std::pair<WideString, WideString>;
using XmlStringTableMap = std::map<XmlStringTableKey, RCPtr<LStringTable>>;
// Attribute names in UTF-16 code-unit order; a name is looked up as a view,
// without making a string of it.
struct XmlAttributeNameLess {
    using is_transparent = void;
    bool operator()(const WideString& a, const WideString& b) const { return a.GetView() < b.GetView(); }
    bool operator()(const WideString& a, std::u16string_view b) const { return a.GetView() < b; }
    bool operator()(std::u16string_view a, const WideString& b) const { return a < b.GetView(); }
};
// The attributes of one element by name; a repeated name keeps its first
// value.
using XmlAttributes = std::map<WideString, WideString, XmlAttributeNameLess>;

// The application description kept as three XML documents: two string stores
// (application and framework texts) and the skins store, each a file or a
// "KWXML" resource. The control factory uses it when the JSON storage has no
// description.
//
// Each document gets its own Expat parser, without external entities; a
// document whose entities expand past kMaxEntityAmplification times its own
// size, or by much more than kMaxDocumentText in all (checked once
// kEntityCheckThreshold bytes have come out of entities), fails. The text of one element is gathered in one buffer and stored at its
// end tag, and may hold at most kMaxElementText UTF-16 units; all the text of
// one document at most kMaxDocumentText bytes. A UTF-16 document must pair
// its surrogates. Within one skins store a colorizer, part or look name is
// defined once. A handler
// never lets an exception reach Expat: it records the error and stops the
// parser, and the load fails with E_FAIL. Why a load failed goes to the debug
// log. Names defined by the skins store (colorizers, parts, looks, look
// lists) stay defined for later loads; a document must define each name
// before it uses it.
//
// The control factory owns one. GUI thread only; while a skins store is
// parsed the process-wide look-under-construction mark is set, so two parses
// must never run at once.
class XmlSkinStorageBackend {
public:
    // The deepest SubControl nesting a skins store may have.
    static constexpr std::size_t kMaxSubControlDepth = 256;
    // The most slots a look list may have.
    static constexpr std::int32_t kMaxLookListSlots = 1024;
    // The most UTF-16 units the text of one element may hold: what a file
    // of the loader's size bound could hold.
    static constexpr std::size_t kMaxElementText = 16u * 1024u * 1024u;
    // The most text, in UTF-8 bytes, that one document may give in all its
    // character data, element and attribute names and attribute values,
    // entities expanded.
    static constexpr std::uint64_t kMaxDocumentText = 64u * 1024u * 1024u;
    // Entity expansion: the most output per byte of the document, and the
    // output from which that is checked.
    static constexpr float kMaxEntityAmplification = 100.0f;
    static constexpr unsigned long long kEntityCheckThreshold = 1024u * 1024u;

    explicit XmlSkinStorageBackend(const WideString& appName);
    XmlSkinStorageBackend(const XmlSkinStorageBackend&) = delete;
    XmlSkinStorageBackend& operator=(const XmlSkinStorageBackend&) = delete;
    ~XmlSkinStorageBackend();

    // The last Application element's name, or the constructor's text.
    const WideString& GetAppName() const { return mAppName; }

    // A folder, kept with a '/' at its end, or "::" for the embedded
    // resources.
    void SetLocation(const WideString& location);
    const WideString& GetLocation() const { return mLocation; }

    // The first string store, then the second; the first failure ends it.
    KWRESULT LoadStringsAndSkins(const WideString& firstStore, const WideString& secondStore);
    // The control factory's name for the same; the language is not used here.
    KWRESULT LoadStringStores(const WideString& appStrings, const WideString& frameworkStrings,
                              std::uint32_t language);
    // One string store; its tables are added to those read before.
    KWRESULT LoadStringStore(const WideString& storeName);
    // The skins store.
    KWRESULT LoadResource(const WideString& skinsStoreName);
    // The same for a document already in memory.
    KWRESULT ParseStringStore(const std::uint8_t* bytes, std::size_t length);
    KWRESULT ParseSkinsStore(const std::uint8_t* bytes, std::size_t length);
    // Parses one document in the current mode; a length of 0 means a
    // NUL-terminated text. E_FAIL for malformed XML or a handler's error.
    KWRESULT ParseXml(const std::uint8_t* bytes, std::size_t length);

    // The string tables the string stores gave.
    const XmlStringTableMap& GetCurrentSkinList() const { return mStringTables; }
    // One descriptor per top-level Skin element: its skin carries the skin's
    // name, its sub-controls are the skin's top-level controls and its font
    // is the skin's font.
    const RCPtrArray<LControlDescriptor>& GetLoadedDescriptor() const { return mTopLevelDescriptors; }

    // The image and mask names the last skins store named, sorted.
    KWRESULT GetImageNames(StringArray& names);
    KWRESULT GetImageFilePath(WideString& path, const WideString& imageName);
    WideString GetImageFilePath(const WideString& imageName) const;
    // The path of an image or mask name of the skins store; "" for a name
    // that is absolute or holds "..". Below a resource location the name is
    // lower-cased first, in the caller's variable too.
    WideString ResolveImagePath(WideString& imageName) const;

    // Attribute readers: whether the attribute is there; the value is
    // written only then. Numbers are read without regard to the locale; a
    // value that does not fit (32 bits, the float range) or is not finite
    // reads 0.
    static bool GetStringAttribute(const XmlAttributes& attributes, const char16_t* name, WideString& value);
    // Only "True" is true.
    static bool GetBoolAttribute(const XmlAttributes& attributes, const char16_t* name, bool& value);
    // The leading decimal number; 0 when there is none.
    static bool GetFloatAttribute(const XmlAttributes& attributes, const char16_t* name, float& value);
    // "0x" and up to four hexadecimal digits, or a decimal integer.
    static bool GetIntAttribute(const XmlAttributes& attributes, const char16_t* name, std::int32_t& value);
    // A decimal integer only.
    static bool GetWideIntAttribute(const XmlAttributes& attributes, const char16_t* name, std::int32_t& value);
    // A language id: "0x"/"0X" and hexadecimal digits, else decimal; an
    // optional '-'; 0 without digits or beyond 32 bits.
    static std::int32_t ParseLocaleId(const WideString& text);

    // The parser's callbacks; they may throw, ParseXml catches.
    void XMLStartElement(const WideString& name, const XmlAttributes& attributes);
    void XMLEndElement(const WideString& name);
    void XMLCharacterData(const WideString& text);

    // Why the last load failed: Expat's text or the handler's error, with
    // the line and column (from 1) where the parser was; or the document's
    // name and why it could not be read, or a refusal of the whole store,
    // with line 0.
    const WideString& GetErrorText() const { return mErrorText; }
    std::int32_t GetErrorLine() const { return mErrorLine; }
    std::int32_t GetErrorColumn() const { return mErrorColumn; }
    std::int32_t GetCurrentLocale() const { return mCurrentLocale; }

private:
    struct NameHash {
        std::size_t operator()(const WideString& name) const
        {
            return std::hash<std::u16string_view>()(name.GetView());
        }
    };
    using DefinedNames = std::unordered_set<WideString, NameHash>;

    struct PendingLook {
        bool open = false;
        WideString name;
        RCPtr<LDockedPart> clientPart;
        RCPtr<LNonClientList> nonClientList;
        RCPtr<LLookTextDescriptor> text;
    };

    void StringStoreStart(const WideString& name, const XmlAttributes& attributes);
    void SkinsStart(const WideString& name, const XmlAttributes& attributes);
    void SkinsEnd(const WideString& name);
    void SkinStart(const XmlAttributes& attributes);
    void SubControlStart(const XmlAttributes& attributes);
    void SubControlEnd();
    void LookListStart(const XmlAttributes& attributes);
    void LookStart(const XmlAttributes& attributes);
    void LookEnd();
    void ClientPartStart(const XmlAttributes& attributes);
    void TextPropertiesStart(const XmlAttributes& attributes);
    void NonClientPartStart(const XmlAttributes& attributes);
    void NonClientPartsEnd();
    void PartStart(const XmlAttributes& attributes);
    void ColorizerStart(const XmlAttributes& attributes);
    void FontXLatStart(const XmlAttributes& attributes);
    void RefuseSecondDefinition(const char16_t* kind, DefinedNames& defined, const WideString& name);
    void ForgetDefinedNames();
    void ReadLayoutAttributes(LControlDescriptor& descriptor, const XmlAttributes& attributes);
    void ReadFontAttributes(LControlDescriptor& descriptor, const XmlAttributes& attributes);
    // The whole document; on failure the error text says why.
    KWRESULT ReadDocument(const WideString& name, std::vector<std::uint8_t>& bytes);
    void RebuildStringTables();
    void ResetSkinsState();
    // E_FAIL, with the reason as the error text, when a skin read would make
    // more controls than a description may.
    KWRESULT RefuseSkinsPastControlLimit();
    // Starts, extends and ends the text of the element being read.
    void StartElementText();
    void AppendElementText(const WideString& text);
    void StoreLocaleText();
    void StoreGatheredTexts();
    void StoreCreateParamText();
    // The controls read into an open control's list wait here and join it
    // when that control ends, or when anything else may look at the list.
    void AddPendingChild(const RCPtr<LRCPtrArray<LControlDescriptor>>& list,
                         const RCPtr<LControlDescriptor>& child);
    void FlushPendingChildren(const LRCPtrArray<LControlDescriptor>* list);
    void FlushAllPendingChildren();

    // Controls waiting for a list, in the order they were read. A list grows
    // one slot at a time, so adding a control at each start tag copied the
    // whole list every time. Each new control goes last: it has no layout
    // yet when it would be inserted, and every control before it has one.
    struct PendingChildren {
        RCPtr<LRCPtrArray<LControlDescriptor>> list;
        std::vector<RCPtr<LControlDescriptor>> children;
    };
    std::vector<PendingChildren> mPendingChildren;

    RCPtrArray<LControlDescriptor> mDescriptorStack;
    WideString mLocation;
    WideString mAppName;
    std::int32_t mCurrentLocale = -1;
    XmlStringTableMap mStringTables;
    // The entries as they are read; the tables are made from them after each
    // string store.
    std::map<XmlStringTableKey, StringTableMap> mStringEntries;
    RCPtrArray<LControlDescriptor> mTopLevelDescriptors;
    std::int32_t mCurrentTopLevelIndex = 0;
    bool mSkipNextElement = false;
    bool mStringStoreMode = false;
    bool mInCreateParam = false;
    StringTableMap* mCurrentStringTable = nullptr;
    WideString mCurrentId;
    WideString* mCurrentTextSlot = nullptr;
    WideString mCreateParamType;
    bool mInLocale = false;
    // The text of the open Locale or CreateParam element, and whether any
    // came.
    std::u16string mElementText;
    bool mElementHasText = false;
    // The texts of the string store being read, by the slot they go to.
    std::map<WideString*, std::u16string> mGatheredTexts;
    // The slots a Locale element of the string store being read opened: a
    // language of a string stands once in a store.
    std::set<const WideString*> mLocaleSlotsRead;

    RCPtr<LControlDescriptor> mCurrentDescriptor;
    PendingLook mLook;
    ConstRCPtrArray<LDockedPart> mPendingDockedParts;
    WideString mNonClientListName;
    RCPtr<LRCPtrArray<LLookDescriptor>> mCurrentLookList;
    RCPtr<LCreateParamTable> mCreateParamTable;
    bool mInLooks = false;
    std::map<WideString, RCPtr<LColorizer>> mColorizers;
    std::map<WideString, RCPtr<LVisualPartDescriptor>> mParts;
    std::map<WideString, RCPtr<LLookDescriptor>> mLooks;
    std::map<WideString, RCPtr<LRCPtrArray<LLookDescriptor>>> mLookLists;
    WideString mFontName;
    float mFontSize = 0.0f;
    std::int32_t mFontStyle = -1;
    bool mFontInheritsFromParent = false;
    bool mFontSizeIsRelative = false;
    std::map<WideString, WideString> mFontTranslation;
    std::int32_t mFontLocale = -1;

    WideString mErrorText;
    std::int32_t mErrorLine = 0;
    std::int32_t mErrorColumn = 0;
    // The names of the colorizers, parts and looks the skins store being
    // read defined, one set for each kind: only asked whether a name stands
    // already, so hashed. Each is given room for as many names as the
    // document could define at its first name (mDefinitionRoom).
    DefinedNames mDefinedColorizers;
    DefinedNames mDefinedParts;
    DefinedNames mDefinedLooks;
    std::size_t mDefinitionRoom = 0;
    std::set<WideString> mImageNames;
};

} // namespace KW
