/*
 * Reads string stores and skin stores from XML with Expat and builds string tables and a tree of
 * control descriptors with their skins. ParseXml runs the parser; its callbacks convert UTF-8 and
 * pass elements to XMLStartElement, XMLEndElement and XMLCharacterData, where mStringStoreMode
 * picks the string or the skin handlers. The handlers share "current" members and depend on
 * document order: a part looks up its colorizer by name, a look its parts and a look list its
 * looks, so each must have been read before. Child controls wait in mPendingChildren and are
 * stored in one go. A handler refuses a document by throwing, which ParseXml turns into a failed
 * result with text, line and column.
 */
#include "KWFramework/ControlBase/SkinStorage/XMLSkinStorageBackend.h"

#include "KWFramework/ControlBase/ExpandedControlCount.h"
#include "KWFramework/ControlBase/ImageSource.h"
#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LDockedPart.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LLookTextDescriptor.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/ControlBase/SkinStorage/JsonValueReaders.h"
#include "KWFramework/ControlBase/SkinStorage/SkinItemFiles.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"
#include "KWFramework/System/DebugLog.h"
#include "KWFramework/Utilities/Storage/FileOrResource.h"

// The system's Expat is built with DTD support; its header declares the
// limits on entity amplification only when told so.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>

namespace KW {
namespace {

// One message for three cases: a SubControl without Class or Name, one whose parent has no skin to
// hold it, and a child list that cannot grow in FlushPendingChildren.
const char kBadSubControl[] = "Runtime Error : Bad Subcontrol Element : KW::XmlSkinStorageBackend::XMLStartElement : "
                              "KWFramework/ControlBase/XMLSkinStorageBackend";

// The text need not end in a zero, since only the length counts. The length is narrowed to a
// signed 32-bit number, so callers must stay below 2 GiB.
WideString FromUtf8(const char* text, std::size_t length)
{
    WideString wide;
    if (length == 0)
        return wide;
    ConvertUtf8ToWide(wide, text, static_cast<std::int32_t>(length));
    return wide;
}

// Spelled out instead of calling the C library, whose answer depends on the locale and which must
// not be given a negative char.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The C library's decimal text-to-int: leading white space, a sign, digits
// up to the first other character; false for a value beyond 32 bits.
bool ParseDecimalIntInRange(const std::string& text, std::int32_t& value)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // The bound lets 2147483648 through because that is the magnitude of the smallest int:
        // "-2147483648" is a value in range, while "2147483648" passes here and is refused below
        // once the sign is known. Checking after each digit also keeps the 64-bit magnitude from
        // overflowing on a long run of digits.
        if (magnitude > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1)
            return false;
    }
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<std::int32_t>::max() ||
        signedValue < std::numeric_limits<std::int32_t>::min())
        return false;
    // Text without any digit arrives here with magnitude 0, so "abc" gives true and 0. On false
    // the caller's value is left as it was.
    value = static_cast<std::int32_t>(signedValue);
    return true;
}

// The same reading, where a value beyond 32 bits reads 0.
std::int32_t ParseDecimalInt(const std::string& text)
{
    // "12px" reads 12, and "2147483648" reads 0. A caller that must tell an overflow from a real 0
    // has to use ParseDecimalIntInRange.
    std::int32_t value = 0;
    return ParseDecimalIntInRange(text, value) ? value : 0;
}

// Gives -1 for any other character, which the callers take as the end of the number.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The leading decimal number of the text, as the C library reads it, but
// independent of the locale. Not finite or outside the float range reads 0.
float ParseFloat(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    // std::from_chars accepts neither leading white space nor a plus sign, so both are stepped
    // over first.
    if (i < text.size() && text[i] == '+')
        ++i;
    double value = 0.0;
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
    // Covers text that does not begin with a number as well as a number beyond the range of a
    // double. Characters after the number are no error: "1.5em" reads 1.5.
    if (result.ec != std::errc())
        return 0.0f;
    // from_chars also accepts "inf" and "nan". A value such as 1e39 fits a double but no float,
    // and converting it would be undefined behaviour, so the range is tested before the cast.
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return 0.0f;
    return static_cast<float>(value);
}

// Null means the attribute is missing, which the callers keep apart from an empty value. The
// pointer leads into the map and holds only as long as the map does.
const WideString* FindAttribute(const XmlAttributes& attributes, const char16_t* name)
{
    const auto found = attributes.find(std::u16string_view(name));
    return found == attributes.end() ? nullptr : &found->second;
}

WideString JoinLocation(const WideString& location, const WideString& name)
{
    // A location that starts with "::" gets the name put straight behind it. For others a
    // separator is added if none is there: "skins" and "a.png" give "skins/a.png", while an empty
    // location gives the bare name.
    if (location.GetView().starts_with(u"::"))
        return location + name;
    WideString path = location;
    const std::u16string_view view = location.GetView();
    if (!view.empty() && view.back() != u'/' && view.back() != u'\\')
        path.Append(WideString(u"/"));
    path.Append(name);
    return path;
}

// Expat's side: converts what it reports and hands it to the back end. No
// exception reaches Expat: the first one is kept and the parser stopped.
struct ParseState {
    // Not owned. ParseXml keeps the state on its stack, points it at itself and hands its address
    // to Expat, so the state has to stay alive until XML_Parse has returned.
    XmlSkinStorageBackend* backend = nullptr;
    XML_Parser parser = nullptr;
    std::string error;
    // Guards the error fields, which mean nothing while this is false. Each callback tests it
    // first, because Expat may still deliver a few events after it has been told to stop.
    bool failed = false;
    // Where the first error came, as Expat saw it (both counted from 1).
    std::int32_t line = 0;
    std::int32_t column = 0;
    // The text the parser has handed over so far (character data and
    // attribute values, entities expanded), in UTF-8 bytes.
    std::uint64_t textBytes = 0;
    // Element and attribute names recur all through a document: each is
    // converted once and its text shared. The first kMaxCachedNames are
    // kept; names past them are converted each time.
    std::map<std::string, WideString, std::less<>> names;
};

constexpr std::size_t kMaxCachedNames = 1024;

// The key is only a view of Expat's buffer, so a lookup allocates nothing; std::less<> makes that
// possible. The text is copied into a std::string when the name is added to the cache.
WideString NameFromUtf8(ParseState& state, const char* text, std::size_t length)
{
    const std::string_view key(text, length);
    const auto found = state.names.find(key);
    if (found != state.names.end())
        return found->second;
    WideString name = FromUtf8(text, length);
    if (state.names.size() < kMaxCachedNames)
        state.names.emplace(std::string(key), name);
    return name;
}

void Stop(ParseState& state, const std::string& message)
{
    // Only the first error is kept, with the position at which it came. Expat counts lines from 1
    // but columns from 0, hence the 1 added to the column alone.
    if (!state.failed) {
        state.failed = true;
        state.error = message;
        state.line = static_cast<std::int32_t>(XML_GetCurrentLineNumber(state.parser));
        state.column = static_cast<std::int32_t>(XML_GetCurrentColumnNumber(state.parser)) + 1;
    }
    // XML_FALSE makes the stop final instead of a pause that could be resumed. XML_Parse then
    // returns an error status, and ParseXml reports the message stored here.
    XML_StopParser(state.parser, XML_FALSE);
}

// Counts text against the document's bound; false, with the parser
// stopped, once the document has given more.
bool CountText(ParseState& state, std::size_t bytes)
{
    // Added before the test, so a document that gives exactly kMaxDocumentText bytes still passes
    // and the next byte stops it.
    state.textBytes += bytes;
    if (state.textBytes <= XmlSkinStorageBackend::kMaxDocumentText)
        return true;
    Stop(state, "the text of the document is larger than 64 MiB");
    return false;
}

// Where a UTF-16 document (by its byte-order mark or its first character,
// as Expat decides without a given encoding) holds a surrogate without its
// pair: Expat would join a lone high surrogate with the unit after it. The
// line and column (from 1) of the first such unit; false when there is none
// or the document is not UTF-16.
bool FindLoneSurrogate(const std::uint8_t* bytes, std::size_t length, std::int32_t& line, std::int32_t& column)
{
    if (length < 2)
        return false;
    bool bigEndian = false;
    // FE FF is the big-endian byte-order mark, and 00 3C is '<' written big-endian. The two
    // little-endian forms are tested next, and anything else is not taken for UTF-16.
    if ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0x00 && bytes[1] == 0x3C))
        bigEndian = true;
    else if (!((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0x3C && bytes[1] == 0x00)))
        return false;
    // Joins two bytes in the document's order. The byte at i + 1 must exist, which each call makes
    // sure of beforehand.
    const auto unitAt = [&](std::size_t i) -> std::uint32_t {
        return bigEndian ? (std::uint32_t{bytes[i]} << 8) | bytes[i + 1] : (std::uint32_t{bytes[i + 1]} << 8) | bytes[i];
    };
    line = 1;
    column = 1;
    // Goes two bytes at a time. A single byte left at the end is no whole unit and is not looked
    // at here.
    for (std::size_t i = 0; i + 1 < length; i += 2) {
        const std::uint32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // The partner would take the bytes i + 2 and i + 3. When the second of these lies past
            // the end, the high surrogate has no pair.
            if (i + 3 >= length)
                return true;
            const std::uint32_t next = unitAt(i + 2);
            if (next < 0xDC00 || next > 0xDFFF)
                return true;
            // Steps over the low half, so that the loop's own step lands behind the pair. Without
            // it the low half would be reported as a lone one. The pair counts as one column.
            i += 2;
            ++column;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            // A low surrogate reached here had no high one before it, since proper pairs are
            // stepped over whole.
            return true;
        } else if (unit == u'\n' || (unit == u'\r' && !(i + 3 < length && unitAt(i + 2) == u'\n'))) {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return false;
}

void XMLCALL OnStart(void* userData, const XML_Char* name, const XML_Char** attributes)
{
    ParseState& state = *static_cast<ParseState*>(userData);
    if (state.failed)
        return;
    // Expat is C code, and an exception must not unwind through it. What the back end throws to
    // refuse a document is therefore turned into Stop with the exception's message.
    try {
        // Names count as text too: an entity may hold markup.
        const std::size_t nameLength = std::strlen(name);
        if (!CountText(state, nameLength))
            return;
        XmlAttributes map;
        // Expat passes one flat array of name, value, name, value, ended by a null pointer, hence
        // the step of two.
        for (const XML_Char** a = attributes; a[0] != nullptr && a[1] != nullptr; a += 2) {
            const std::size_t attributeLength = std::strlen(a[0]);
            const std::size_t valueLength = std::strlen(a[1]);
            if (!CountText(state, attributeLength) || !CountText(state, valueLength))
                return;
            // Names go through the shared cache, values do not, as they seldom repeat the way
            // names do. The map keeps the attributes sorted by name, which ReadLayoutAttributes
            // uses to skip a whole axis.
            map.emplace(NameFromUtf8(state, a[0], attributeLength), FromUtf8(a[1], valueLength));
        }
        state.backend->XMLStartElement(NameFromUtf8(state, name, nameLength), map);
    } catch (const std::exception& error) {
        Stop(state, error.what());
    } catch (...) {
        Stop(state, "unknown error");
    }
}

void XMLCALL OnEnd(void* userData, const XML_Char* name)
{
    ParseState& state = *static_cast<ParseState*>(userData);
    if (state.failed)
        return;
    // The name is counted at the end tag as well as at the start tag, so an element costs the
    // document's bound twice the length of its name.
    const std::size_t nameLength = std::strlen(name);
    if (!CountText(state, nameLength))
        return;
    try {
        state.backend->XMLEndElement(NameFromUtf8(state, name, nameLength));
    } catch (const std::exception& error) {
        Stop(state, error.what());
    } catch (...) {
        Stop(state, "unknown error");
    }
}

void XMLCALL OnText(void* userData, const XML_Char* text, int length)
{
    ParseState& state = *static_cast<ParseState*>(userData);
    // The text has no terminating zero, so its length must be used. One text can come in several
    // calls, and the bound is therefore applied to the running total.
    if (state.failed || length <= 0 || !CountText(state, static_cast<std::size_t>(length)))
        return;
    try {
        state.backend->XMLCharacterData(FromUtf8(text, static_cast<std::size_t>(length)));
    } catch (const std::exception& error) {
        Stop(state, error.what());
    } catch (...) {
        Stop(state, "unknown error");
    }
}

// Marks the look under construction for as long as the skins store is read.
class LookConstructionScope {
public:
    LookConstructionScope() = default;
    LookConstructionScope(const LookConstructionScope&) = delete;
    LookConstructionScope& operator=(const LookConstructionScope&) = delete;
    // The work of this class is done here: LookStart sets the mark and LookEnd clears it. A
    // document that breaks off between the two never reaches LookEnd, and this destructor then
    // keeps the mark from outliving the load.
    ~LookConstructionScope() { SetLookUnderConstruction(false); }
};

void SortSubControls(SubControlList& list)
{
    // The sort is stable, so controls that SubControlLess holds equal stay in document order.
    RCPtr<LControlDescriptor>* begin = list.GetData();
    std::stable_sort(begin, begin + list.GetCount(),
                     [](const RCPtr<LControlDescriptor>& a, const RCPtr<LControlDescriptor>& b) {
                         // Empty entries go behind all others, and two empty ones count as equal.
                         // This keeps the order consistent, as std::stable_sort requires, and
                         // keeps SubControlLess from being given an empty pointer.
                         if (!a || !b)
                             return a && !b;
                         return SubControlLess(*a, *b);
                     });
}

// Must run after FlushPendingChildren for the same list, since children still pending are not in
// it and would be added behind the sorted ones.
void SortCompleteSubControls(LControlDescriptor& descriptor)
{
    if (descriptor.GetSkin() && descriptor.GetSkin()->GetSubControls() &&
        descriptor.GetSkin()->GetSubControls()->GetCount() > 1)
        SortSubControls(*descriptor.GetSkin()->GetSubControls());
}

} // namespace

XmlSkinStorageBackend::XmlSkinStorageBackend(const WideString& appName) : mAppName(appName) {}

XmlSkinStorageBackend::~XmlSkinStorageBackend() = default;

void XmlSkinStorageBackend::SetLocation(const WideString& location)
{
    mLocation = location;
    // An empty location and a bare "::" stay as they are. Any other gets its separator here:
    // "skins" becomes "skins/" and "::app" becomes "::app/". The latter matters because
    // JoinLocation adds no separator to a location that starts with "::".
    const std::u16string_view view = location.GetView();
    if (view.empty() || view == u"::")
        return;
    if (view.back() != u'/' && view.back() != u'\\')
        mLocation.Append(WideString(u"/"));
}

// Both names are string stores, and no skins are read here. When the first store fails the second
// is not read, but the strings the first one gave before its error remain.
KWRESULT XmlSkinStorageBackend::LoadStringsAndSkins(const WideString& firstStore, const WideString& secondStore)
{
    const KWRESULT result = LoadStringStore(firstStore);
    if (Failed(result))
        return result;
    return LoadStringStore(secondStore);
}

KWRESULT XmlSkinStorageBackend::LoadStringStores(const WideString& appStrings, const WideString& frameworkStrings,
                                                 std::uint32_t)
{
    return LoadStringsAndSkins(appStrings, frameworkStrings);
}

KWRESULT XmlSkinStorageBackend::LoadStringStore(const WideString& storeName)
{
    std::vector<std::uint8_t> bytes;
    const KWRESULT result = ReadDocument(storeName, bytes);
    if (Failed(result))
        return result;
    return ParseStringStore(bytes.data(), bytes.size());
}

KWRESULT XmlSkinStorageBackend::ReadDocument(const WideString& name, std::vector<std::uint8_t>& bytes)
{
    std::string why;
    const KWRESULT result = LoadFileOrResource(name, WideString(u"KWXML"), bytes, &why);
    if (Failed(result)) {
        mErrorText = name + WideString(u": ") + FromUtf8(why.data(), why.size());
        mErrorLine = 0;
        mErrorColumn = 0;
    }
    return result;
}

KWRESULT XmlSkinStorageBackend::ParseStringStore(const std::uint8_t* bytes, std::size_t length)
{
    // Stays set after this call, and ResetSkinsState turns it off again before a skins store is
    // parsed. The other assignments drop whatever an earlier parse left half done.
    mStringStoreMode = true;
    mInCreateParam = false;
    mInLocale = false;
    mCurrentLocale = -1;
    mCurrentStringTable = nullptr;
    mCurrentTextSlot = nullptr;
    StartElementText();
    if (bytes == nullptr || length == 0)
        return E_FAIL;
    // Both collections are keyed by the addresses of text slots and belong to a single document.
    // Clearing them lets a later store give text for a string and language that an earlier one has
    // given.
    mGatheredTexts.clear();
    mLocaleSlotsRead.clear();
    const KWRESULT parsed = ParseXml(bytes, length);
    mLocaleSlotsRead.clear();
    // Done whether or not the parse succeeded, so the texts completed before an error are kept and
    // show up in the tables rebuilt below.
    StoreGatheredTexts();
    mCurrentStringTable = nullptr;
    mCurrentTextSlot = nullptr;
    mInLocale = false;
    StartElementText();
    // Gives back the buffer, which may have grown to the size of the largest text in the store.
    mElementText.shrink_to_fit();
    RebuildStringTables();
    return parsed;
}

// Makes the table of each key anew from its entries, which add up over the stores read, so keys
// that the last store did not touch are rebuilt too.
void XmlSkinStorageBackend::RebuildStringTables()
{
    for (const auto& [key, entries] : mStringEntries)
        mStringTables[key] = MakeStringTable(entries);
}

// Looks only at lists that are already stored, so the pending children must be flushed first. An
// empty text from DescribeControlsPastLimit means that the skin is within the limit. The first
// skin past it fails the load and gives the error text.
KWRESULT XmlSkinStorageBackend::RefuseSkinsPastControlLimit()
{
    for (std::uint32_t i = 0; i < mTopLevelDescriptors.GetCount(); ++i) {
        const RCPtr<LControlDescriptor>& element = mTopLevelDescriptors.GetAt(i);
        if (!element || !element->GetSkin() || !element->GetSkin()->GetSubControls())
            continue;
        const std::string why =
            DescribeControlsPastLimit(*element->GetSkin()->GetSubControls(), element->GetSkin()->GetSkinName());
        if (why.empty())
            continue;
        mErrorText = FromUtf8(why.data(), why.size());
        mErrorLine = 0;
        mErrorColumn = 0;
        DebugLog::GetInstance().GetNarrowStream() << "An XML skin document could not be loaded: " << why << std::endl;
        return E_FAIL;
    }
    return S_OK;
}

// Resets only what belongs to one document. The colorizers, parts, looks, look lists and top-level
// descriptors are left alone, so a later store can refer by name to what an earlier one defined.
void XmlSkinStorageBackend::ResetSkinsState()
{
    StartElementText();
    mStringStoreMode = false;
    mInCreateParam = false;
    mInLooks = false;
    mInLocale = false;
    mCurrentDescriptor = nullptr;
    mDescriptorStack.RemoveAll();
    mPendingChildren.clear();
    mLook = PendingLook();
    mCurrentLookList = nullptr;
    mCreateParamTable = nullptr;
    mPendingDockedParts.RemoveAll();
}

KWRESULT XmlSkinStorageBackend::LoadResource(const WideString& skinsStoreName)
{
    // Cleared before reading, so that a store that cannot be read does not leave the image names
    // of the store before.
    mImageNames.clear();
    std::vector<std::uint8_t> bytes;
    const KWRESULT result = ReadDocument(skinsStoreName, bytes);
    if (Failed(result))
        return result;
    return ParseSkinsStore(bytes.data(), bytes.size());
}

KWRESULT XmlSkinStorageBackend::ParseSkinsStore(const std::uint8_t* bytes, std::size_t length)
{
    mImageNames.clear();
    if (bytes == nullptr || length == 0)
        return E_FAIL;
    // Starts as a failure, and the handler below sets it again, so an exception at any point of
    // the load comes out as E_FAIL.
    KWRESULT parsed = E_FAIL;
    ForgetDefinedNames();
    // A definition takes some tens of bytes of the document: a set of names
    // is given room for them at once instead of growing step by step.
    mDefinitionRoom = std::min<std::size_t>(length / 128, std::size_t{1} << 19);
    try {
        ResetSkinsState();
        LookConstructionScope lookScope;
        parsed = ParseXml(bytes, length);
        // Needed before the limit is checked, which sees stored lists only. After a parse error it
        // also stores the children of elements whose end tag never came.
        FlushAllPendingChildren();
        if (Succeeded(parsed))
            parsed = RefuseSkinsPastControlLimit();
    } catch (...) {
        parsed = E_FAIL;
    }
    // A second attempt for children that an exception above left pending. If it throws as well,
    // the rest is dropped, since FlushPendingChildren keeps the entry it failed on and would fail
    // on it again.
    try {
        FlushAllPendingChildren();
    } catch (...) {
        mPendingChildren.clear();
    }
    // Nothing of an unfinished element survives the load.
    mInCreateParam = false;
    StartElementText();
    mElementText.shrink_to_fit();
    ForgetDefinedNames();
    mCurrentDescriptor = nullptr;
    mDescriptorStack.RemoveAll();
    mLook = PendingLook();
    mCurrentTopLevelIndex = 0;
    return parsed;
}

KWRESULT XmlSkinStorageBackend::ParseXml(const std::uint8_t* bytes, std::size_t length)
{
    // The root element only wraps the content: XMLStartElement swallows the first start tag of the
    // document, whatever its name. This has to be set again for each parse.
    mSkipNextElement = true;
    if (bytes == nullptr)
        return E_FAIL;
    // A length of 0 stands for text that ends in a zero byte, so the caller must guarantee that
    // byte. Both store parsers return before this call when their length is 0.
    if (length == 0)
        length = std::strlen(reinterpret_cast<const char*>(bytes));
    // XML_Parse takes its length as an int, and a larger document would be cut or turn negative in
    // the cast below.
    if (length > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return E_FAIL;
    std::ostream& log = DebugLog::GetInstance().GetNarrowStream();
    std::int32_t line = 0;
    std::int32_t column = 0;
    // Has to come before the parser, which would already have joined the lone unit with its
    // neighbour by the time a handler saw the text.
    if (FindLoneSurrogate(bytes, length, line, column)) {
        const char message[] = "the document holds a UTF-16 surrogate without its pair";
        mErrorText = FromUtf8(message, sizeof message - 1);
        mErrorLine = line;
        mErrorColumn = column;
        log << "An XML skin document could not be loaded: line " << line << ", column " << column << ": " << message
            << std::endl;
        return E_FAIL;
    }
    // With no encoding given, Expat goes by the document's byte-order mark, first characters or
    // XML declaration.
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr)
        return E_FAIL;
    ParseState state;
    state.backend = this;
    state.parser = parser;
    XML_SetUserData(parser, &state);
    // Expat expands all the attributes of an element before it hands any
    // over, so the document's bound on text is also set as its bound on
    // expansion: a document of n bytes may expand by about the bound on
    // text, and no further, before the handlers see anything.
    const double textAmplification =
        2.0 + static_cast<double>(kMaxDocumentText) / static_cast<double>(std::max<std::size_t>(length, 1));
    // The smaller of the two factors applies. Taking kMaxDocumentText as the 64 MiB of CountText's
    // message, a document of 1 MiB gets 2 + 64 = 66, and one of 64 MiB gets 2 + 1 = 3. For short
    // documents the quotient becomes huge, and kMaxEntityAmplification takes over.
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(
        parser, static_cast<float>(std::min<double>(kMaxEntityAmplification, textAmplification)));
    // Expat applies the factor only once this many bytes have been processed, so a small document
    // may go past it until then.
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, kEntityCheckThreshold);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
    // The whole document is given in one call and marked as final, so Expat also reports elements
    // left open at its end.
    const XML_Status status =
        XML_Parse(parser, reinterpret_cast<const char*>(bytes), static_cast<int>(length), XML_TRUE);
    KWRESULT result = S_OK;
    // Must be asked before the status: after Stop the status is an error too, but Expat's own
    // message would say only that parsing was aborted.
    if (state.failed) {
        mErrorText = FromUtf8(state.error.data(), state.error.size());
        mErrorLine = state.line;
        mErrorColumn = state.column;
        log << "An XML skin document could not be loaded: line " << mErrorLine << ", column " << mErrorColumn << ": "
            << state.error << std::endl;
        result = E_FAIL;
    } else if (status != XML_STATUS_OK) {
        // XML_ErrorString gives null for a code it does not know. The code, line and column all
        // come from the parser and must be read before it is freed.
        const char* message = XML_ErrorString(XML_GetErrorCode(parser));
        if (message == nullptr)
            message = "unknown error";
        mErrorText = FromUtf8(message, std::strlen(message));
        mErrorLine = static_cast<std::int32_t>(XML_GetCurrentLineNumber(parser));
        mErrorColumn = static_cast<std::int32_t>(XML_GetCurrentColumnNumber(parser)) + 1;
        log << "An XML skin document could not be loaded: line " << mErrorLine << ", column " << mErrorColumn << ": "
            << message << std::endl;
        result = E_FAIL;
    }
    XML_ParserFree(parser);
    return result;
}

KWRESULT XmlSkinStorageBackend::GetImageNames(StringArray& names)
{
    names.RemoveAll();
    for (const WideString& name : mImageNames)
        names.Add(name);
    return S_OK;
}

KWRESULT XmlSkinStorageBackend::GetImageFilePath(WideString& path, const WideString& imageName)
{
    // An empty path is the sign that the name was refused, and it becomes the failed result here.
    path = GetImageFilePath(imageName);
    return path.IsEmpty() ? E_FAIL : S_OK;
}

WideString XmlSkinStorageBackend::GetImageFilePath(const WideString& imageName) const
{
    // When there is a skin folder, SkinItemFileStore decides on the path and the location plays no
    // part. Otherwise the name is checked here and put behind the location.
    if (SkinUtils::SkinFolderExists())
        return SkinItemFileStore::GetImageFilePath(imageName);
    if (!SkinUtils::IsSafeImageName(imageName))
        return WideString();
    return JoinLocation(mLocation, imageName);
}

// May change the caller's name. PartStart records the name after this call, so for images in
// resources GetImageNames lists the lower-case form.
WideString XmlSkinStorageBackend::ResolveImagePath(WideString& imageName) const
{
    if (!SkinUtils::IsSafeImageName(imageName))
        return WideString();
    // Resource names ignore case; file names keep theirs.
    if (!SkinUtils::SkinFolderExists() && mLocation.GetView().starts_with(u"::"))
        imageName = imageName.ToLower();
    return GetImageFilePath(imageName);
}

// A missing attribute returns false and leaves the value untouched. Callers rely on this to keep
// their defaults, and the other attribute readers do the same.
bool XmlSkinStorageBackend::GetStringAttribute(const XmlAttributes& attributes, const char16_t* name,
                                               WideString& value)
{
    const WideString* found = FindAttribute(attributes, name);
    if (found == nullptr)
        return false;
    value = *found;
    return true;
}

bool XmlSkinStorageBackend::GetBoolAttribute(const XmlAttributes& attributes, const char16_t* name, bool& value)
{
    const WideString* found = FindAttribute(attributes, name);
    if (found == nullptr)
        return false;
    // Only the exact text "True" counts. "true" and "1" set the value to false, and the result
    // still says that the attribute was there.
    value = *found == u"True";
    return true;
}

bool XmlSkinStorageBackend::GetFloatAttribute(const XmlAttributes& attributes, const char16_t* name, float& value)
{
    const WideString* found = FindAttribute(attributes, name);
    if (found == nullptr)
        return false;
    // Text that is not a number gives 0 and still returns true, because the result tells only
    // whether the attribute exists.
    value = ParseFloat(SkinUtils::ToUtf8(*found));
    return true;
}

bool XmlSkinStorageBackend::GetIntAttribute(const XmlAttributes& attributes, const char16_t* name,
                                            std::int32_t& value)
{
    const WideString* found = FindAttribute(attributes, name);
    if (found == nullptr)
        return false;
    const std::string text = SkinUtils::ToUtf8(*found);
    // Only a small "0x" starts a hexadecimal value, and at most four digits are read. "0x0409"
    // goes 0, 4, 64, 1033; "0x12345" stops after 0x1234 and gives 4660; "0x" alone gives 0. Text
    // starting with "0X" is read as decimal and ends at the X with 0.
    if (text.starts_with("0x")) {
        std::int32_t result = 0;
        for (std::size_t i = 2; i < text.size() && i < 6; ++i) {
            const int digit = HexDigit(text[i]);
            if (digit < 0)
                break;
            result = result * 16 + digit;
        }
        value = result;
    } else {
        value = ParseDecimalInt(text);
    }
    return true;
}

// Decimal only, unlike GetIntAttribute: "0x10" stops at the x and gives 0.
bool XmlSkinStorageBackend::GetWideIntAttribute(const XmlAttributes& attributes, const char16_t* name,
                                                std::int32_t& value)
{
    const WideString* found = FindAttribute(attributes, name);
    if (found == nullptr)
        return false;
    value = ParseDecimalInt(SkinUtils::ToUtf8(*found));
    return true;
}

std::int32_t XmlSkinStorageBackend::ParseLocaleId(const WideString& text)
{
    const std::string narrow = SkinUtils::ToUtf8(text);
    std::size_t i = 0;
    int base = 10;
    // The size test keeps a bare "0x" out, which then reads as the decimal 0. The minus sign is
    // looked for behind the prefix, so "-0x10" is decimal and ends at the x with 0.
    if (narrow.size() > 2 && narrow[0] == '0' && (narrow[1] == 'x' || narrow[1] == 'X')) {
        base = 16;
        i = 2;
    }
    bool negative = false;
    if (i < narrow.size() && narrow[i] == '-') {
        negative = true;
        ++i;
    }
    std::uint64_t value = 0;
    bool any = false;
    for (; i < narrow.size(); ++i) {
        const int digit = base == 16 ? HexDigit(narrow[i]) : (narrow[i] >= '0' && narrow[i] <= '9' ? narrow[i] - '0' : -1);
        if (digit < 0)
            break;
        any = true;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Tested after each digit, so the value is at most 0xFFFFFFFF before the next
        // multiplication and cannot overflow 64 bits. An id beyond 32 bits reads 0, as text
        // without digits does.
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    if (!any)
        return 0;
    // Negating the unsigned value is defined for all inputs. "-1" becomes 0xFFFFFFFF and comes
    // back as -1, and so does "4294967295"; "0x0409" gives 1033.
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

void XmlSkinStorageBackend::XMLStartElement(const WideString& name, const XmlAttributes& attributes)
{
    const std::u16string_view tag = name.GetView();
    if (mSkipNextElement) {
        mSkipNextElement = false;
        return;
    }
    // Handled alike for both kinds of store. A missing Name sets an empty application name. An
    // Application element that is itself the root was swallowed above and does not get here.
    if (tag == u"Application") {
        WideString appName;
        GetStringAttribute(attributes, u"Name", appName);
        mAppName = appName;
        return;
    }
    if (mStringStoreMode)
        StringStoreStart(name, attributes);
    else
        SkinsStart(name, attributes);
}

void XmlSkinStorageBackend::XMLEndElement(const WideString& name)
{
    // In a string store any end tag closes the current text, not just that of Locale. Text that
    // follows a nested element inside a Locale is therefore not gathered.
    if (mStringStoreMode) {
        StoreLocaleText();
        mInLocale = false;
        mCurrentTextSlot = nullptr;
        return;
    }
    SkinsEnd(name);
}

void XmlSkinStorageBackend::XMLCharacterData(const WideString& text)
{
    // Text counts only inside a Locale with a slot, or inside a CreateParam with a table. The
    // white space between elements is dropped here.
    if (mStringStoreMode) {
        if (mInLocale && mCurrentTextSlot != nullptr)
            AppendElementText(text);
        return;
    }
    if (mInCreateParam && mCreateParamTable)
        AppendElementText(text);
}

// Keeps the buffer's capacity for the next element; the parse functions give it back at the end of
// a load. mElementHasText records whether any run of text came.
void XmlSkinStorageBackend::StartElementText()
{
    mElementText.clear();
    mElementHasText = false;
}

// Expat delivers one text in many runs (every line break and reference
// starts one): they are gathered here and stored once, at the end tag.
void XmlSkinStorageBackend::AppendElementText(const WideString& text)
{
    const std::u16string_view view = text.GetView();
    // Written as a subtraction so that the sum cannot overflow. The gathered size never exceeds
    // kMaxElementText, because this test comes before each append, so the difference does not
    // wrap.
    if (view.size() > kMaxElementText - mElementText.size())
        throw std::runtime_error("the text of one element is larger than 16 MiB");
    mElementText.append(view);
    mElementHasText = true;
}

// The text of a Locale element is gathered apart and stored once the store
// is read.
void XmlSkinStorageBackend::StoreLocaleText()
{
    // Runs at each end tag of a string store, and outside a Locale it only empties the buffer. An
    // element without text adds nothing to the gathered texts.
    if (mInLocale && mCurrentTextSlot != nullptr && mElementHasText) {
        std::u16string& gathered = mGatheredTexts[mCurrentTextSlot];
        if (mElementText.size() > kMaxElementText - gathered.size())
            throw std::runtime_error("the text of one string is larger than 16 MiB");
        gathered.append(mElementText);
    }
    StartElementText();
}

void XmlSkinStorageBackend::StoreGatheredTexts()
{
    // Appends instead of assigning: text that an earlier store put into the slot stays in front of
    // the new one.
    for (auto& [slot, text] : mGatheredTexts)
        slot->Append(WideString(std::u16string_view(text)));
    mGatheredTexts.clear();
}

void XmlSkinStorageBackend::StoreCreateParamText()
{
    // An entry is made only if there was text and the type name is known. An empty CreateParam or
    // one with an unknown Type leaves no entry and raises no error.
    std::int32_t type = -1;
    if (mInCreateParam && mCreateParamTable && mElementHasText &&
        Succeeded(CreateParamTypeFromName(mCreateParamType, type)))
        mCreateParamTable->SetEntry(mCurrentId, WideString(std::u16string_view(mElementText)), type);
    StartElementText();
}

void XmlSkinStorageBackend::StringStoreStart(const WideString& name, const XmlAttributes& attributes)
{
    const std::u16string_view tag = name.GetView();
    if (tag == u"StringTable") {
        WideString id;
        GetStringAttribute(attributes, u"ID", id);
        const std::u16string_view view = id.GetView();
        // The id is split at the bars and the first two pieces form the key: "a|b|c" gives "a" and
        // "b", and "a" gives "a" and an empty second piece.
        const std::size_t bar = view.find(u'|');
        WideString first(view.substr(0, bar));
        WideString second;
        if (bar != std::u16string_view::npos) {
            const std::u16string_view rest = view.substr(bar + 1);
            second = WideString(rest.substr(0, rest.find(u'|')));
        }
        // Makes the table on first sight and finds it again later, so tables with the same key in
        // several elements or stores are merged. Clearing the slot keeps text from going to the
        // table before.
        mCurrentStringTable = &mStringEntries[XmlStringTableKey(first, second)];
        mCurrentTextSlot = nullptr;
    } else if (tag == u"String") {
        GetStringAttribute(attributes, u"ID", mCurrentId);
    } else if (tag == u"Locale") {
        WideString lcidText;
        // A Locale without a language or outside any table has no place.
        if (!GetStringAttribute(attributes, u"LCID", lcidText) || mCurrentStringTable == nullptr)
            return;
        mCurrentLocale = ParseLocaleId(lcidText);
        StringTableEntry& entry = (*mCurrentStringTable)[mCurrentId];
        // The address of this slot is the key for the gathered text until the parse ends, so
        // entries and their texts must not be removed or moved in the meantime. The language is
        // cast to unsigned, so -1 is filed under 4294967295.
        WideString* slot = &entry.texts[static_cast<std::uint32_t>(mCurrentLocale)];
        if (!mLocaleSlotsRead.insert(slot).second)
            throw std::runtime_error("the text of language " +
                                     std::to_string(static_cast<std::uint32_t>(mCurrentLocale)) + " of the string \"" +
                                     SkinUtils::ToUtf8(mCurrentId) + "\" is defined twice");
        mInLocale = true;
        StartElementText();
        mCurrentTextSlot = slot;
    }
}

// An element with an unknown name is ignored, but its children still come through here and are
// handled as if they stood one level higher.
void XmlSkinStorageBackend::SkinsStart(const WideString& name, const XmlAttributes& attributes)
{
    const std::u16string_view tag = name.GetView();
    if (tag == u"Skin") {
        SkinStart(attributes);
    } else if (tag == u"FontLocale") {
        GetIntAttribute(attributes, u"LCID", mFontLocale);
    } else if (tag == u"FontXLat") {
        FontXLatStart(attributes);
    } else if (tag == u"SubControl") {
        SubControlStart(attributes);
    } else if (tag == u"CreateParamList") {
        mCreateParamTable = MakeCreateParamTable(CreateParamMap());
    } else if (tag == u"CreateParam") {
        // The id is kept in mCurrentId until the end tag, where StoreCreateParamText uses it.
        // Without an ID mInCreateParam stays false, and the element's text is dropped.
        if (!GetStringAttribute(attributes, u"ID", mCurrentId))
            return;
        mCreateParamType = WideString();
        GetStringAttribute(attributes, u"Type", mCreateParamType);
        StartElementText();
        mInCreateParam = true;
    } else if (tag == u"LookLists") {
        // The lists that follow are only defined by name: with no current descriptor,
        // LookListStart ties them to no skin. The children gathered so far are stored first, while
        // the descriptor is still known.
        if (mCurrentDescriptor && mCurrentDescriptor->GetSkin())
            FlushPendingChildren(mCurrentDescriptor->GetSkin()->GetSubControls().Get());
        mCurrentDescriptor = nullptr;
    } else if (tag == u"LookList") {
        LookListStart(attributes);
    } else if (tag == u"Looks") {
        // Decides what a Look element means to LookStart: a definition inside Looks, a reference
        // by name and index inside a LookList.
        mInLooks = true;
    } else if (tag == u"Look") {
        LookStart(attributes);
    } else if (tag == u"ClientPart") {
        ClientPartStart(attributes);
    } else if (tag == u"TextProperties") {
        TextPropertiesStart(attributes);
    } else if (tag == u"NonClientParts") {
        GetStringAttribute(attributes, u"Name", mNonClientListName);
        mPendingDockedParts.RemoveAll();
    } else if (tag == u"NonClientPart") {
        NonClientPartStart(attributes);
    } else if (tag == u"Part") {
        PartStart(attributes);
    } else if (tag == u"Colorizer") {
        ColorizerStart(attributes);
    }
}

void XmlSkinStorageBackend::SkinsEnd(const WideString& name)
{
    const std::u16string_view tag = name.GetView();
    if (tag == u"Skin") {
        // Only the end of a top-level skin is handled here. The skin of a control ends while that
        // control is the current descriptor, so the comparison fails, and SubControlEnd completes
        // its list later.
        if (mCurrentDescriptor && mCurrentTopLevelIndex >= 0 &&
            static_cast<std::uint32_t>(mCurrentTopLevelIndex) < mTopLevelDescriptors.GetCount() &&
            mTopLevelDescriptors.GetAt(static_cast<std::uint32_t>(mCurrentTopLevelIndex)).Get() ==
                mCurrentDescriptor.Get()) {
            // The skin's top-level controls are complete: they are sorted
            // once, as each control's own list is at its end tag.
            if (mCurrentDescriptor->GetSkin())
                FlushPendingChildren(mCurrentDescriptor->GetSkin()->GetSubControls().Get());
            SortCompleteSubControls(*mCurrentDescriptor);
            mCurrentDescriptor = nullptr;
        }
    } else if (tag == u"SubControl") {
        SubControlEnd();
    } else if (tag == u"CreateParamList") {
        if (mCurrentDescriptor)
            mCurrentDescriptor->SetCreateParams(mCreateParamTable);
    } else if (tag == u"CreateParam") {
        StoreCreateParamText();
        mInCreateParam = false;
    } else if (tag == u"Looks") {
        mInLooks = false;
    } else if (tag == u"Look") {
        LookEnd();
    } else if (tag == u"NonClientParts") {
        NonClientPartsEnd();
    }
}

void XmlSkinStorageBackend::SkinStart(const XmlAttributes& attributes)
{
    // A nameless skin gets the empty name.
    WideString skinName;
    GetStringAttribute(attributes, u"Name", skinName);
    const WideString className = mCurrentDescriptor ? mCurrentDescriptor->GetClassName() : WideString();
    // A control's skin is made with the control as its owner, as the
    // control would otherwise make a copy that is; one that takes a look
    // list is made without, so that the copy gets look entries of its own.
    RCPtr<LookDescriptorList> looks;
    WideString lookListName;
    // The attribute is looked at only for the skin of a control. A list that has not been defined
    // yet leaves looks empty, and the skin is then made as if the attribute were missing.
    if (mCurrentDescriptor && GetStringAttribute(attributes, u"LookList", lookListName)) {
        const auto found = mLookLists.find(lookListName);
        if (found != mLookLists.end())
            looks = found->second;
    }
    RCPtr<LSkinDescriptor> skin(new LSkinDescriptor(
        skinName, className,
        mCurrentDescriptor && !looks ? mCurrentDescriptor->GetIdentifier() : RCPtr<LControlIdentifier>()));
    if (!mCurrentDescriptor) {
        mCurrentDescriptor = RCPtr<LControlDescriptor>(new LControlDescriptor(WideString(), WideString(),
                                                                              WideString(), WideString()));
        mTopLevelDescriptors.Add(mCurrentDescriptor);
        mCurrentTopLevelIndex = static_cast<std::int32_t>(mTopLevelDescriptors.GetCount()) - 1;
        // The font is changed only by attributes that are present, so the others keep the new
        // descriptor's own values. These steps come before the FontXLat elements of the skin are
        // read, which is why FontXLatStart goes back to this font.
        const RCPtr<LFontDescriptor>& font = mCurrentDescriptor->GetFont();
        WideString family;
        float size = 0.0f;
        std::int32_t style = -1;
        if (font && GetStringAttribute(attributes, u"FontName", family))
            font->SetFamily(family);
        if (font && GetFloatAttribute(attributes, u"FontSize", size))
            font->SetSize(size);
        if (font && GetIntAttribute(attributes, u"FontStyle", style))
            font->SetStyle(style);
        mFontTranslation.clear();
    } else {
        // Applies the font values that ReadFontAttributes left in members at the control's start
        // tag. By now the skin's translations are known, and a name without a translation is used
        // as it stands.
        const RCPtr<LFontDescriptor>& font = mCurrentDescriptor->GetFont();
        if (font) {
            const auto translated = mFontTranslation.find(mFontName);
            font->SetFamily(translated != mFontTranslation.end() ? translated->second : mFontName);
            font->SetSize(mFontSize);
            font->SetStyle(mFontStyle);
            font->SetSizeRelative(mFontSizeIsRelative);
        }
        mCurrentDescriptor->SetFontInheritsFromParent(mFontInheritsFromParent);
        if (looks)
            skin->SetLooks(looks);
    }
    // A second skin takes a list of its own; the first keeps what it holds.
    if (mCurrentDescriptor->GetSkin())
        FlushPendingChildren(mCurrentDescriptor->GetSkin()->GetSubControls().Get());
    mCurrentDescriptor->SetSkin(skin);
}

void XmlSkinStorageBackend::FontXLatStart(const XmlAttributes& attributes)
{
    // A translation counts only when the language of the last FontLocale equals the current
    // locale, which the Locale elements of a string store set.
    if (mFontLocale != mCurrentLocale || !mCurrentDescriptor)
        return;
    WideString from;
    WideString to;
    GetStringAttribute(attributes, u"Name", from);
    GetStringAttribute(attributes, u"XLat", to);
    // emplace keeps the first translation of a name, and later ones for the same name change
    // nothing in the map.
    mFontTranslation.emplace(from, to);
    const RCPtr<LFontDescriptor>& font = mCurrentDescriptor->GetFont();
    if (font && font->GetFamily() == from)
        font->SetFamily(to);
}

void XmlSkinStorageBackend::SubControlStart(const XmlAttributes& attributes)
{
    WideString className;
    WideString instanceName;
    // Both attributes are required, and a missing one fails the whole load, unlike most elements
    // here, which are skipped when incomplete.
    if (!GetStringAttribute(attributes, u"Class", className) || !GetStringAttribute(attributes, u"Name", instanceName))
        throw std::runtime_error(kBadSubControl);
    // A control needs a parent whose skin holds it.
    if (!mCurrentDescriptor || !mCurrentDescriptor->GetSkin())
        throw std::runtime_error(kBadSubControl);
    // The stack holds the controls and the top-level descriptor above the new one, so its count is
    // the depth reached. It is tested before anything is pushed.
    if (mDescriptorStack.GetCount() >= kMaxSubControlDepth)
        throw std::runtime_error("SubControl elements nested too deeply");
    const RCPtr<LSkinDescriptor>& parentSkin = mCurrentDescriptor->GetSkin();
    RCPtr<LControlDescriptor> descriptor(new LControlDescriptor(
        className, instanceName, mCurrentDescriptor->GetClassName(), parentSkin->GetSkinName()));
    // The child is queued before its own content is read. The queue shares the descriptor by
    // pointer, so the layout, font and skin set later reach the same object.
    AddPendingChild(parentSkin->GetSubControls(), descriptor);
    mDescriptorStack.Add(mCurrentDescriptor);
    mCurrentDescriptor = descriptor;
    RCPtr<LLayoutDescriptor> layout(new LLayoutDescriptor());
    descriptor->SetLayoutDescriptor(layout);
    ReadLayoutAttributes(*descriptor, attributes);
    ReadFontAttributes(*descriptor, attributes);
}

void XmlSkinStorageBackend::ReadLayoutAttributes(LControlDescriptor& descriptor, const XmlAttributes& attributes)
{
    // Dereferenced without a test, so the caller must have set a layout, as SubControlStart does
    // just before.
    LLayoutDescriptor& layout = *descriptor.GetLayout();
    // The owner class is the class of the parent, which is empty for the descriptor of a top-level
    // skin. TabStop and IsVisible are therefore ignored on controls that stand directly in such a
    // skin.
    const bool hasOwnerClass = !descriptor.GetOwnerClassName().IsEmpty();
    bool flag = false;
    std::int32_t number = 0;
    if (GetBoolAttribute(attributes, u"ClipToParent", flag))
        layout.clip = flag;
    if (GetWideIntAttribute(attributes, u"Z_Order", number))
        layout.zOrder = number;
    if (GetWideIntAttribute(attributes, u"TabStop", number) && hasOwnerClass)
        layout.tabStop = number;
    if (GetIntAttribute(attributes, u"LayoutOrder", number))
        layout.lOrder = number;
    if (GetBoolAttribute(attributes, u"IsVisible", flag) && hasOwnerClass)
        layout.visible = flag;

    // Holds the attribute names of one axis beside a reference into the layout, so that one loop
    // body serves X and Y. The rows below are filled by position and must follow the order of
    // these fields.
    struct AxisNames {
        LLayoutDescriptor::Axis& axis;
        char16_t letter;
        const char16_t* anchor;
        const char16_t* docked;
        const char16_t* positionTo;
        const char16_t* positionRel;
        const char16_t* positionAbs;
        const char16_t* sizeTo;
        const char16_t* sizeRel;
        const char16_t* sizeAbs;
        const char16_t* minTo;
        const char16_t* minRel;
        const char16_t* minAbs;
        const char16_t* maxTo;
        const char16_t* maxRel;
        const char16_t* maxAbs;
    };
    const AxisNames axes[] = {
        {layout.x, u'X', u"XPlacementAnchor", u"XIsDocked", u"XPositionToControl", u"XPositionRel", u"XPositionAbs",
         u"XSizeToControl", u"XSizeRel", u"XSizeAbs", u"XMinSizeToControl", u"XMinSizeRel", u"XMinSizeAbs",
         u"XMaxSizeToControl", u"XMaxSizeRel", u"XMaxSizeAbs"},
        {layout.y, u'Y', u"YPlacementAnchor", u"YIsDocked", u"YPositionToControl", u"YPositionRel", u"YPositionAbs",
         u"YSizeToControl", u"YSizeRel", u"YSizeAbs", u"YMinSizeToControl", u"YMinSizeRel", u"YMinSizeAbs",
         u"YMaxSizeToControl", u"YMaxSizeRel", u"YMaxSizeAbs"},
    };
    for (const AxisNames& names : axes) {
        // Every attribute of an axis begins with its letter; most controls
        // give none for one axis or both.
        const auto first = attributes.lower_bound(std::u16string_view(&names.letter, 1));
        // The map is sorted, so lower_bound finds the first name not below the letter, and if that
        // one does not begin with the letter, none does. For a control with just Class, Name and
        // Z_Order both axes find Z_Order and are skipped.
        if (first == attributes.end() || !first->first.GetView().starts_with(names.letter))
            continue;
        LLayoutDescriptor::Axis& axis = names.axis;
        float real = 0.0f;
        WideString text;
        if (GetFloatAttribute(attributes, names.anchor, real))
            axis.position.anchor = real;
        if (GetBoolAttribute(attributes, names.docked, flag))
            axis.position.docked = flag;
        // Any text other than the four fixed words is taken as the name of a sibling control,
        // which is not looked up here.
        if (GetStringAttribute(attributes, names.positionTo, text)) {
            if (text == u"Parent" || text == u"Screen") {
                axis.position.kind = PositionParent;
            } else if (text == u"Client" || text == u"Active Window") {
                axis.position.kind = PositionClient;
            } else {
                axis.position.kind = PositionSibling;
                axis.position.name = text;
            }
        }
        if (GetFloatAttribute(attributes, names.positionRel, real))
            axis.position.relOffset = real;
        if (GetWideIntAttribute(attributes, names.positionAbs, number))
            axis.position.absOffset = number;
        // Works as the position does, with "Self" as one more fixed word.
        if (GetStringAttribute(attributes, names.sizeTo, text)) {
            if (text == u"Parent" || text == u"Screen") {
                axis.size.kind = SizeParent;
            } else if (text == u"Client" || text == u"Active Window") {
                axis.size.kind = SizeClient;
            } else if (text == u"Self") {
                axis.size.kind = SizeSelf;
            } else {
                axis.size.kind = SizeSibling;
                axis.size.name = text;
            }
        }
        if (GetFloatAttribute(attributes, names.sizeRel, real))
            axis.size.relOffset = real;
        if (GetWideIntAttribute(attributes, names.sizeAbs, number))
            axis.size.absOffset = number;
        // Handles the smallest and the largest size alike. Each row holds a pointer to its limit,
        // so the assignments reach the axis even though the row itself is a copy.
        for (auto [limit, to, rel, abs] : {std::tuple<SizeLimitSpec*, const char16_t*, const char16_t*, const char16_t*>{
                                               &axis.minSize, names.minTo, names.minRel, names.minAbs},
                                           {&axis.maxSize, names.maxTo, names.maxRel, names.maxAbs}}) {
            if (GetStringAttribute(attributes, to, text)) {
                // "Self" means that the limit refers to no other control, and the name is emptied
                // to match. Any other text is kept as a name.
                limit->named = !(text == u"Self");
                limit->name = limit->named ? text : WideString();
            }
            if (GetFloatAttribute(attributes, rel, real))
                limit->relOffset = real;
            if (GetWideIntAttribute(attributes, abs, number))
                limit->absOffset = number;
        }
    }
}

void XmlSkinStorageBackend::ReadFontAttributes(LControlDescriptor& descriptor, const XmlAttributes& attributes)
{
    const RCPtr<LFontDescriptor>& font = descriptor.GetFont();
    WideString text;
    if (font && GetStringAttribute(attributes, u"TextDecoration", text))
        font->SetDecoration(text);
    // A word that is not listed leaves the font's setting alone. "Wrap" is known for the X
    // direction only.
    if (font && GetStringAttribute(attributes, u"TextOverflowXType", text)) {
        if (text == u"Clip")
            font->SetXOverflow(kOverflowClip);
        else if (text == u"Expand")
            font->SetXOverflow(kOverflowExpand);
        else if (text == u"Wrap")
            font->SetXOverflow(kOverflowWrap);
    }
    if (font && GetStringAttribute(attributes, u"TextOverflowYType", text)) {
        if (text == u"Clip")
            font->SetYOverflow(kOverflowClip);
        else if (text == u"Expand")
            font->SetYOverflow(kOverflowExpand);
    }
    // These members still hold the values of the control read before, so each one is reset before
    // its attribute is looked up. Otherwise a control without FontName would take over its
    // neighbour's font.
    mFontInheritsFromParent = false;
    GetBoolAttribute(attributes, u"FontInheritsFromParent", mFontInheritsFromParent);
    mFontSizeIsRelative = false;
    GetBoolAttribute(attributes, u"FontSizeIsRelative", mFontSizeIsRelative);
    mFontName = WideString();
    GetStringAttribute(attributes, u"FontName", mFontName);
    mFontSize = 0.0f;
    // Without a size there is nothing to be relative to, so FontSizeIsRelative is dropped even if
    // it was "True".
    if (!GetFloatAttribute(attributes, u"FontSize", mFontSize)) {
        mFontSize = 0.0f;
        mFontSizeIsRelative = false;
    }
    mFontStyle = -1;
    GetIntAttribute(attributes, u"FontStyle", mFontStyle);
}

void XmlSkinStorageBackend::SubControlEnd()
{
    // The control's list is complete here, and is sorted only now: sorting
    // the parent's list at every child's end made n siblings cost n sorts.
    if (mCurrentDescriptor) {
        if (mCurrentDescriptor->GetSkin())
            FlushPendingChildren(mCurrentDescriptor->GetSkin()->GetSubControls().Get());
        SortCompleteSubControls(*mCurrentDescriptor);
    }
    // Nothing is left to go back to, so no descriptor is current. Otherwise RemoveLast below makes
    // the parent current again, matching the push in SubControlStart.
    if (mDescriptorStack.GetCount() == 0) {
        mCurrentDescriptor = nullptr;
        return;
    }
    mDescriptorStack.RemoveLast(mCurrentDescriptor);
}

void XmlSkinStorageBackend::AddPendingChild(const RCPtr<SubControlList>& list, const RCPtr<LControlDescriptor>& child)
{
    // Only the last entry is compared. With a control A holding B and D, and B holding C, the
    // queue goes A:{B}, then A:{B} B:{C}. B's end tag flushes its own entry, so A's is last again
    // and D joins it as A:{B,D}.
    if (mPendingChildren.empty() || mPendingChildren.back().list.Get() != list.Get())
        mPendingChildren.push_back(PendingChildren{list, {}});
    mPendingChildren.back().children.push_back(child);
}

void XmlSkinStorageBackend::FlushPendingChildren(const SubControlList* list)
{
    for (auto pending = mPendingChildren.begin(); pending != mPendingChildren.end();) {
        if (pending->list.Get() != list) {
            ++pending;
            continue;
        }
        SubControlList& target = *pending->list;
        const std::uint32_t old = target.GetCount();
        // Subtracting on the right side avoids an overflow of the sum. The list grows once for all
        // its children, and if it cannot, the throw leaves this entry in the queue.
        if (pending->children.size() > target.GetMaxCount() - old ||
            Failed(target.SetCount(old + static_cast<std::uint32_t>(pending->children.size()))))
            throw std::runtime_error(kBadSubControl);
        // Fetched after SetCount, which may have moved the storage. The children fill the new
        // slots in document order.
        RCPtr<LControlDescriptor>* slots = target.GetData() + old;
        for (RCPtr<LControlDescriptor>& child : pending->children)
            *slots++ = std::move(child);
        pending = mPendingChildren.erase(pending);
    }
}

void XmlSkinStorageBackend::FlushAllPendingChildren()
{
    // Each round removes at least the front entry or throws, so the loop ends.
    while (!mPendingChildren.empty())
        FlushPendingChildren(mPendingChildren.front().list.Get());
}

void XmlSkinStorageBackend::LookListStart(const XmlAttributes& attributes)
{
    // The Look elements inside a list that is refused or already defined
    // belong to no list, least of all to the one before.
    mCurrentLookList = nullptr;
    WideString name;
    std::int32_t count = 0;
    // Without a name and a count the list is ignored, and so are its Look elements, as
    // mCurrentLookList stays empty.
    if (!GetStringAttribute(attributes, u"Name", name) || !GetIntAttribute(attributes, u"NumLooks", count))
        return;
    const auto found = mLookLists.find(name);
    // A list already defined is given to the current skin but not filled again: the first
    // definition stands.
    if (found != mLookLists.end()) {
        if (mCurrentDescriptor && mCurrentDescriptor->GetSkin())
            mCurrentDescriptor->GetSkin()->SetLooks(found->second);
        mCurrentLookList = nullptr;
        return;
    }
    if (count < 0 || count > kMaxLookListSlots)
        return;
    // The slots are made at once, because LookStart accepts only indices below the list's count
    // and may meet them in any order.
    RCPtr<LRCPtrArray<LLookDescriptor>> list(
        new LRCPtrArray<LLookDescriptor>(static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(count)));
    mCurrentLookList = list;
    mLookLists.emplace(name, list);
    if (mCurrentDescriptor && mCurrentDescriptor->GetSkin())
        mCurrentDescriptor->GetSkin()->SetLooks(list);
}

void XmlSkinStorageBackend::LookStart(const XmlAttributes& attributes)
{
    WideString name;
    // Inside Looks this opens a definition, which the child elements fill and LookEnd finishes.
    // Elsewhere it is a reference that puts a finished look into a slot of the current list.
    if (mInLooks) {
        if (!GetStringAttribute(attributes, u"Name", name))
            return;
        RefuseSecondDefinition(u"look", mDefinedLooks, name);
        mLook = PendingLook();
        mLook.open = true;
        mLook.name = name;
        SetLookUnderConstruction(true);
        return;
    }
    WideString indexText;
    if (!mCurrentLookList || !GetStringAttribute(attributes, u"Name", name) ||
        !GetStringAttribute(attributes, u"Index", indexText))
        return;
    // An index the format cannot hold is ignored, as one past the list is.
    std::int32_t index = 0;
    // The reader that reports overflow is needed here: ParseDecimalInt would turn 4294967296 into
    // 0, and the look would replace the one in the first slot.
    if (!ParseDecimalIntInRange(SkinUtils::ToUtf8(indexText), index))
        return;
    if (index < 0 || static_cast<std::uint32_t>(index) >= mCurrentLookList->GetCount())
        return;
    const auto found = mLooks.find(name);
    if (found == mLooks.end())
        return;
    RCPtr<LLookDescriptor> removed;
    // Removing and inserting at the same index replaces the slot and leaves the later ones at
    // their places.
    mCurrentLookList->RemoveItem(static_cast<std::uint32_t>(index), removed);
    mCurrentLookList->Insert(static_cast<std::uint32_t>(index), found->second);
}

// Names the store defined before stay defined for later stores; within one
// store a name stands once, and a second definition is refused rather than
// dropped.
void XmlSkinStorageBackend::RefuseSecondDefinition(const char16_t* kind, DefinedNames& defined,
                                                   const WideString& name)
{
    // Done at the first name of each kind. The room comes from the document's length divided by
    // 128, at most 524288: a document of 1 MiB gives 8192 names.
    if (defined.empty())
        defined.reserve(mDefinitionRoom);
    if (defined.insert(name).second)
        return;
    throw std::runtime_error("the " + SkinUtils::ToUtf8(WideString(kind)) + " \"" + SkinUtils::ToUtf8(name) +
                             "\" is defined twice");
}

void XmlSkinStorageBackend::ForgetDefinedNames()
{
    // Swapped out rather than cleared, so that the room is given back.
    DefinedNames().swap(mDefinedColorizers);
    DefinedNames().swap(mDefinedParts);
    DefinedNames().swap(mDefinedLooks);
}

void XmlSkinStorageBackend::LookEnd()
{
    // Also reached by the end tags of Look references in a list, which opened nothing.
    if (!mLook.open)
        return;
    SetLookUnderConstruction(false);
    // Taken out and reset before anything is made, so that an exception below leaves no open look
    // behind.
    const PendingLook look = mLook;
    mLook = PendingLook();
    // The look is made whole once its elements are read; a name the look
    // registry holds already for other content gives no look.
    RCPtr<LLookDescriptorBase> base =
        MakeNamedLookDescriptorBase(look.name, look.clientPart, look.nonClientList, look.text);
    RCPtr<LLookDescriptor> entry;
    if (base)
        entry = LLookDescriptor::Create(base);
    // An empty entry is stored too when no look could be made, so later references find the name
    // and put an empty entry into their slot. A look of that name from an earlier store is kept.
    mLooks.emplace(look.name, entry);
}

void XmlSkinStorageBackend::ClientPartStart(const XmlAttributes& attributes)
{
    if (!mLook.open)
        return;
    WideString name;
    DockedPartLayout layout;
    // All four offsets are required, since the client part is docked on all four sides. One
    // missing offset leaves the look without a client part.
    if (!GetStringAttribute(attributes, u"Name", name) || !GetIntAttribute(attributes, u"OffsetLeft", layout.left) ||
        !GetIntAttribute(attributes, u"OffsetTop", layout.top) ||
        !GetIntAttribute(attributes, u"OffsetRight", layout.right) ||
        !GetIntAttribute(attributes, u"OffsetBottom", layout.bottom))
        return;
    const auto found = mParts.find(name);
    if (found == mParts.end())
        return;
    layout.sideMask = kDockLeft | kDockTop | kDockRight | kDockBottom;
    mLook.clientPart = MakeDockedPart(found->second, layout);
}

void XmlSkinStorageBackend::TextPropertiesStart(const XmlAttributes& attributes)
{
    if (!mLook.open)
        return;
    LookTextBox box;
    WideString partName;
    // The text box is taken whole or not at all: if one of these eleven attributes is missing, the
    // look gets no text.
    if (!GetFloatAttribute(attributes, u"TextLeftRel", box.xNearRelative) ||
        !GetIntAttribute(attributes, u"TextLeftAbs", box.xNearAbsolute) ||
        !GetFloatAttribute(attributes, u"TextRightRel", box.xFarRelative) ||
        !GetIntAttribute(attributes, u"TextRightAbs", box.xFarAbsolute) ||
        !GetFloatAttribute(attributes, u"TextHAlign", box.xAlignment) ||
        !GetFloatAttribute(attributes, u"TextTopRel", box.yNearRelative) ||
        !GetIntAttribute(attributes, u"TextTopAbs", box.yNearAbsolute) ||
        !GetFloatAttribute(attributes, u"TextBottomRel", box.yFarRelative) ||
        !GetIntAttribute(attributes, u"TextBottomAbs", box.yFarAbsolute) ||
        !GetFloatAttribute(attributes, u"TextVAlign", box.yAlignment) ||
        !GetStringAttribute(attributes, u"TextForegroundPart", partName))
        return;
    const auto found = mParts.find(partName);
    if (found == mParts.end())
        return;
    mLook.text = RCPtr<LLookTextDescriptor>(new LLookTextDescriptor(box, found->second, nullptr));
}

void XmlSkinStorageBackend::NonClientPartStart(const XmlAttributes& attributes)
{
    WideString name;
    if (!GetStringAttribute(attributes, u"Name", name))
        return;
    const auto found = mParts.find(name);
    if (found == mParts.end())
        return;
    // A side is docked when its offset is present, even if that offset is 0. OffsetLeft="0"
    // OffsetTop="0" Height="20" docks left and top with a fixed height and no width.
    DockedPartLayout layout;
    if (GetIntAttribute(attributes, u"OffsetLeft", layout.left))
        layout.sideMask |= kDockLeft;
    if (GetIntAttribute(attributes, u"OffsetTop", layout.top))
        layout.sideMask |= kDockTop;
    if (GetIntAttribute(attributes, u"OffsetRight", layout.right))
        layout.sideMask |= kDockRight;
    if (GetIntAttribute(attributes, u"OffsetBottom", layout.bottom))
        layout.sideMask |= kDockBottom;
    GetIntAttribute(attributes, u"Width", layout.width);
    GetIntAttribute(attributes, u"Height", layout.height);
    // A missing, zero or negative size counts as not given and is set to 0, so no negative number
    // gets into the layout.
    layout.hasWidth = layout.width > 0;
    layout.hasHeight = layout.height > 0;
    if (!layout.hasWidth)
        layout.width = 0;
    if (!layout.hasHeight)
        layout.height = 0;
    mPendingDockedParts.Add(ConstRCPtr<LDockedPart>(MakeDockedPart(found->second, layout)));
}

void XmlSkinStorageBackend::NonClientPartsEnd()
{
    if (!mLook.open)
        return;
    RCPtr<LNonClientList> list = MakeNamedNonClientList(mNonClientListName, mPendingDockedParts);
    // If the named list cannot be had, the same parts go into a list without a name, so the look
    // still gets them.
    if (!list)
        list = MakeNonClientList(mPendingDockedParts);
    mLook.nonClientList = list;
}

void XmlSkinStorageBackend::PartStart(const XmlAttributes& attributes)
{
    WideString name;
    WideString resizeText;
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!GetStringAttribute(attributes, u"Name", name) || !GetIntAttribute(attributes, u"Width", width) ||
        !GetIntAttribute(attributes, u"Height", height) || !GetStringAttribute(attributes, u"ResizeType", resizeText))
        return;
    // Comes before the image and the colorizer are looked at, so a part that is dropped further
    // down still uses up its name within this store.
    RefuseSecondDefinition(u"part", mDefinedParts, name);
    std::int32_t resize = 0;
    // Any other text, misspelled words included, keeps the value 0.
    if (resizeText == u"Tile")
        resize = 1;
    else if (resizeText == u"Center")
        resize = 2;

    ImageSource image;
    WideString imageFile;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // The image counts only with a file name and both coordinates. The part's own width and height
    // give the size of the rectangle, whose corner is at these coordinates.
    if (GetStringAttribute(attributes, u"ImageFile", imageFile) && !imageFile.IsEmpty() &&
        GetIntAttribute(attributes, u"ImageLocX", x) && GetIntAttribute(attributes, u"ImageLocY", y)) {
        const WideString path = ResolveImagePath(imageFile);
        if (!path.IsEmpty()) {
            image = ImageSource{path, x, y, width, height};
            mImageNames.insert(imageFile);
        }
    }
    RCPtr<LColorizer> colorizer;
    WideString colorizerName;
    if (GetStringAttribute(attributes, u"ColorizerName", colorizerName)) {
        const auto found = mColorizers.find(colorizerName);
        if (found != mColorizers.end())
            colorizer = found->second;
    }
    // With neither an image nor a colorizer there is nothing to draw, so no part is stored, and
    // looks that name it skip it.
    if (!colorizer && image.fileName.IsEmpty())
        return;
    float alpha = 1.0f;
    GetFloatAttribute(attributes, u"ColorizerAlphaMod", alpha);
    ImageSource mask;
    WideString maskFile;
    // The mask needs its own coordinates but shares the size of the part. Its file is recorded
    // among the image names as well.
    if (GetStringAttribute(attributes, u"ColorizerMaskFile", maskFile) && GetIntAttribute(attributes, u"MaskLocX", x) &&
        GetIntAttribute(attributes, u"MaskLocY", y)) {
        const WideString path = ResolveImagePath(maskFile);
        if (!path.IsEmpty()) {
            mask = ImageSource{path, x, y, width, height};
            mImageNames.insert(maskFile);
        }
    }
    RCPtr<LVisualPartDescriptor> part =
        !image.fileName.IsEmpty() ? MakeNamedPartFromImage(name, image, resize, colorizer, alpha, mask)
                                  : MakeNamedPartFromColorizer(name, colorizer, width, height, resize, alpha, mask);
    // emplace keeps a part of the same name from an earlier store; RefuseSecondDefinition only
    // guards against repeats within one store.
    if (part)
        mParts.emplace(name, part);
}

void XmlSkinStorageBackend::ColorizerStart(const XmlAttributes& attributes)
{
    ColorizerRecord record;
    WideString colorText;
    WideString typeText;
    if (!GetStringAttribute(attributes, u"Name", record.name) ||
        !GetStringAttribute(attributes, u"ColorType", typeText) || !GetStringAttribute(attributes, u"Color", colorText))
        return;
    RefuseSecondDefinition(u"colorizer", mDefinedColorizers, record.name);
    record.color.Parse(SkinUtils::ToUtf8(colorText).c_str());
    // A ColorType that is neither gradient leaves the type the record was made with.
    if (typeText == u"LinearGradient")
        record.type = kColorizerLinearGradient;
    else if (typeText == u"RadialGradient")
        record.type = kColorizerRadialGradient;
    if (record.type != kColorizerSolid) {
        WideString endText;
        // A gradient needs the end colour and all four coordinates. If one is missing the
        // colorizer falls back to solid, and the coordinates read before the gap are cleared again
        // so that none of them stays in the record.
        if (GetStringAttribute(attributes, u"GradientEndColor", endText) &&
            GetFloatAttribute(attributes, u"GradientStartX", record.startX) &&
            GetFloatAttribute(attributes, u"GradientStartY", record.startY) &&
            GetFloatAttribute(attributes, u"GradientEndX", record.endX) &&
            GetFloatAttribute(attributes, u"GradientEndY", record.endY)) {
            record.endColor.Parse(SkinUtils::ToUtf8(endText).c_str());
        } else {
            record.type = kColorizerSolid;
            record.endColor = ColorRGBA();
            record.startX = record.startY = record.endX = record.endY = 0.0f;
        }
    }
    // A radial gradient is made as the JSON reader makes it.
    RCPtr<LColorizer> colorizer = MakeColorizerFromRecord(record);
    if (colorizer)
        mColorizers.emplace(record.name, colorizer);
}

} // namespace KW
