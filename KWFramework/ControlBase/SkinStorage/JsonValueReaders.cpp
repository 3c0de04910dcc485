/*
 * Turns values of a parsed description into checked integers, reals, texts and colours, and builds
 * the records for looks, parts and colorizers from them. The converters take a bare value and
 * throw JsonDescriptionError when its kind or range is wrong. The key readers run them through
 * ConvertKey, which finds the value and adds its key to the error. The optional readers ask
 * JsonHasKey first and leave their target alone when the key is absent. The record readers are put
 * together from these, and the last two functions make a colorizer object from a finished record.
 * No state is kept between calls.
 */
#include "KWFramework/ControlBase/SkinStorage/JsonValueReaders.h"

#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"

#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/SkinNames.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>

namespace KW {
namespace {

// About 1/255, so byte 255 becomes about 1.0 and byte 0x80 about 0.502.
constexpr float kByteScale = 0.003921569f;

// A text where a number belongs gives "type must be number, but is string". Being noreturn, it can
// end a converter that has no value left to return.
[[noreturn]] void ThrowWrongKind(const char* expected, const Json& value)
{
    throw JsonDescriptionError(302, std::string("type must be ") + expected + ", but is " + value.type_name());
}

[[noreturn]] void ThrowOutOfRange(const char* kind, const Json& value)
{
    throw JsonDescriptionError(406, std::string("number out of range for ") + kind + ": " + value.dump());
}

// Reads hex digits of either case up to the first other character and raises no error there: "1F"
// gives 31, "1Fx2" also 31, and an empty text 0.
template <class Char>
std::uint32_t ScanHex(std::basic_string_view<Char> digits)
{
    std::uint32_t value = 0;
    int count = 0;
    for (const Char c : digits) {
        int digit;
        if (c >= Char('0') && c <= Char('9'))
            digit = c - Char('0');
        else if (c >= Char('a') && c <= Char('f'))
            digit = c - Char('a') + 10;
        else if (c >= Char('A') && c <= Char('F'))
            digit = c - Char('A') + 10;
        else
            break;
        // A ninth digit ends the scan before it is shifted in, so the 32-bit value cannot lose its
        // upper digits. Longer texts do get here, because ColorFromText scans before it looks at
        // the length.
        if (++count > 8)
            break;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

float ByteToChannel(std::uint32_t byte)
{
    // The mask lets callers pass a colour number that is merely shifted, with the higher channels
    // still in it.
    return static_cast<float>(byte & 0xFF) * kByteScale;
}

// The text of a string value that holds only ASCII characters other than
// NUL: its wide form has the same units, so a keyword or a colour is read
// without making that form. Null for any other value.
const std::string* PlainAsciiText(const Json& value)
{
    if (!value.is_string())
        return nullptr;
    const std::string& text = value.get_ref<const std::string&>();
    for (const char c : text) {
        // Plain char may be signed, in which case bytes from 0x80 up would be negative and pass
        // the test below.
        const auto unit = static_cast<unsigned char>(c);
        if (unit == 0 || unit >= 0x80)
            return nullptr;
    }
    // The pointer leads into the JSON value itself, so it may be used only while that value exists
    // unchanged.
    return &text;
}

// The length, counted with the '#', selects the form. "#80" sets alpha alone, to about 0.502, and
// leaves the colour black. "#FF8000" sets red 1.0, green 0.502 and blue 0 and leaves alpha at 0.
// "#FF800080" holds red, green, blue and alpha in that order.
template <class Char>
ColorRGBA ColorFromText(std::basic_string_view<Char> text)
{
    if (text.empty() || text[0] != Char('#'))
        ThrowDescriptionError("color must start with '#'");
    const std::uint32_t number = ScanHex(text.substr(1));
    ColorRGBA color(0.0f, 0.0f, 0.0f, 0.0f);
    switch (text.size()) {
    case 3:
        color.alpha = ByteToChannel(number);
        break;
    case 7:
        color.red = ByteToChannel(number >> 16);
        color.green = ByteToChannel(number >> 8);
        color.blue = ByteToChannel(number);
        break;
    case 9:
        color.red = ByteToChannel(number >> 24);
        color.green = ByteToChannel(number >> 16);
        color.blue = ByteToChannel(number >> 8);
        color.alpha = ByteToChannel(number);
        break;
    default:
        throw JsonDescriptionError(399, "unexpected color length");
    }
    return color;
}

std::int32_t ColorizerTypeOf(const Json& value)
{
    if (const std::string* text = PlainAsciiText(value)) {
        if (*text == "solid")
            return kColorizerSolid;
        if (*text == "linearGradient")
            return kColorizerLinearGradient;
        if (*text == "radialGradient")
            return kColorizerRadialGradient;
    }
    // Any other value takes the slow way, which raises the error: wrong kind for a value that is
    // no string, otherwise a message that quotes the text.
    return ParseColorizerType(JsonToText(value));
}

// The value of the key, converted; an error of the value names the key. A
// missing key is an error of the object.
template <class Convert>
auto ConvertKey(const Json& object, const char* key, Convert convert)
{
    // The lookup stands outside the try block, so the library's error for a missing key passes on
    // without the key being added.
    const Json& value = object.at(key);
    try {
        return convert(value);
    } catch (JsonDescriptionError& error) {
        // Nested calls add their keys from the inside out, so the pointer ends up reading from the
        // outer key to the inner one. The bare throw passes on the same error object, now with its
        // key.
        error.PrependKey(key);
        throw;
    }
}

// Serves the image and the mask of a part, which differ only in their keys and message. The size
// is handed in from the part, since the object has no separate size for either of them.
ImageRecord ReadImageRecord(const Json& object, const char* fileKey, const char* xKey, const char* yKey,
                            std::int32_t width, std::int32_t height, const char* emptyMessage)
{
    ImageRecord image;
    image.fileName = ReadJsonText(object, fileKey);
    // Checked after ReadJsonText has returned, so this error carries no key and counts as one of
    // the whole object.
    if (image.fileName.IsEmpty())
        ThrowDescriptionError(emptyMessage);
    image.x = ReadJsonInteger(object, xKey);
    image.y = ReadJsonInteger(object, yKey);
    image.width = width;
    image.height = height;
    return image;
}

} // namespace

void ThrowDescriptionError(const std::string& message)
{
    throw JsonDescriptionError(1000, message);
}

// Messages are kept as UTF-8, so the wide text is converted before it is appended.
void ThrowDescriptionError(const std::string& message, const WideString& text)
{
    throw JsonDescriptionError(1000, message + SkinUtils::ToUtf8(text));
}

std::int32_t JsonToInteger(const Json& value)
{
    // The unsigned test must come first, because is_number_integer is also true for unsigned
    // values. Read as signed, 18446744073709551615 would turn into -1 and pass the range check.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX))
            ThrowOutOfRange("an integer", value);
        return static_cast<std::int32_t>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer()) {
        const std::int64_t number = value.get<std::int64_t>();
        if (number < INT32_MIN || number > INT32_MAX)
            ThrowOutOfRange("an integer", value);
        return static_cast<std::int32_t>(number);
    }
    if (value.is_number_float()) {
        // The fraction is dropped before the range check: -2.7 gives -2, and 2147483647.9 is still
        // accepted as 2147483647. The check has to precede the cast, which is undefined for a
        // double outside the range.
        const double number = std::trunc(value.get<double>());
        if (!std::isfinite(number) || number < static_cast<double>(INT32_MIN) || number > static_cast<double>(INT32_MAX))
            ThrowOutOfRange("an integer", value);
        return static_cast<std::int32_t>(number);
    }
    ThrowWrongKind("number", value);
}

std::uint32_t JsonToUnsigned(const Json& value)
{
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > UINT32_MAX)
            ThrowOutOfRange("an unsigned integer", value);
        return static_cast<std::uint32_t>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer())
        ThrowOutOfRange("an unsigned integer", value); // the library keeps only negative numbers signed
    if (value.is_number_float()) {
        const double number = value.get<double>();
        const double whole = std::trunc(number);
        // The sign is tested on the untruncated number, so -0.5 is refused although it would
        // truncate to zero. The upper limit is tested on the whole part, so 4294967295.5 gives
        // 4294967295.
        if (!std::isfinite(number) || number < 0.0 || whole > static_cast<double>(UINT32_MAX))
            ThrowOutOfRange("an unsigned integer", value);
        return static_cast<std::uint32_t>(whole);
    }
    ThrowWrongKind("number", value);
}

float JsonToReal(const Json& value)
{
    if (!value.is_number())
        ThrowWrongKind("number", value);
    const double number = value.get<double>();
    // A double such as 1e300 is finite but does not fit a float, and converting it would be
    // undefined. Values within the range may still lose precision.
    if (!std::isfinite(number) || std::fabs(number) > static_cast<double>(FLT_MAX))
        ThrowOutOfRange("a real", value);
    return static_cast<float>(number);
}

WideString JsonToText(const Json& value)
{
    if (!value.is_string())
        ThrowWrongKind("string", value);
    const std::string& utf8 = value.get_ref<const std::string&>();
    WideString text;
    // The length is tested first because the converter takes it as a 32-bit integer; a longer text
    // would be cut or turn negative in the cast. Both failures give the same error.
    if (utf8.size() > static_cast<std::size_t>(INT32_MAX) ||
        Failed(ConvertUtf8ToWide(text, utf8.data(), static_cast<std::int32_t>(utf8.size()))))
        throw JsonDescriptionError(316, "invalid UTF-8 text");
    return text;
}

std::int32_t ReadJsonInteger(const Json& object, const char* key)
{
    return ConvertKey(object, key, JsonToInteger);
}

std::uint32_t ReadJsonUnsigned(const Json& object, const char* key)
{
    return ConvertKey(object, key, JsonToUnsigned);
}

float ReadJsonReal(const Json& object, const char* key)
{
    return ConvertKey(object, key, JsonToReal);
}

bool ReadJsonBool(const Json& object, const char* key)
{
    return ConvertKey(object, key, [](const Json& value) {
        // Nothing is converted to a boolean: 0, 1 and "true" are refused as the wrong kind.
        if (!value.is_boolean())
            ThrowWrongKind("boolean", value);
        return value.get<bool>();
    });
}

WideString ReadJsonText(const Json& object, const char* key)
{
    return ConvertKey(object, key, JsonToText);
}

namespace {

// Elements after the second are ignored, so [1, 2, 3] gives 1 and 2. An error in either element
// names the key of the pair but not the index.
template <class Element, class Convert>
std::pair<Element, Element> ReadPair(const Json& object, const char* key, Convert convert)
{
    return ConvertKey(object, key, [convert](const Json& value) {
        if (!value.is_array())
            ThrowWrongKind("array", value);
        // Needed before the indexing below, which does not check bounds on a constant array.
        if (value.size() < 2)
            throw JsonDescriptionError(401, "a pair needs two elements");
        return std::pair<Element, Element>(convert(value[0]), convert(value[1]));
    });
}

} // namespace

std::pair<std::int32_t, std::int32_t> ReadJsonIntegerPair(const Json& object, const char* key)
{
    return ReadPair<std::int32_t>(object, key, JsonToInteger);
}

std::pair<float, float> ReadJsonRealPair(const Json& object, const char* key)
{
    return ReadPair<float>(object, key, JsonToReal);
}

// Gives false for a value that is no object, so the optional readers treat it as having no keys. A
// key whose value is null does count as present, and reading it then fails as the wrong kind.
bool JsonHasKey(const Json& value, const char* key)
{
    return value.is_object() && value.contains(key);
}

// An absent key leaves the value as the caller set it, so defaults go in before the call. A key
// that is present but wrong still throws; false means absent, not invalid. The other optional
// readers keep the same rule.
bool ReadOptionalJsonInteger(const Json& object, const char* key, std::int32_t& value)
{
    if (!JsonHasKey(object, key))
        return false;
    value = ReadJsonInteger(object, key);
    return true;
}

bool ReadOptionalJsonReal(const Json& object, const char* key, float& value)
{
    if (!JsonHasKey(object, key))
        return false;
    value = ReadJsonReal(object, key);
    return true;
}

bool ReadOptionalJsonText(const Json& object, const char* key, WideString& value)
{
    if (!JsonHasKey(object, key))
        return false;
    value = ReadJsonText(object, key);
    return true;
}

bool ReadOptionalJsonBool(const Json& object, const char* key, bool& value)
{
    if (!JsonHasKey(object, key))
        return false;
    value = ReadJsonBool(object, key);
    return true;
}

bool ReadOptionalJsonTextOverflow(const Json& object, const char* key, std::int32_t& value)
{
    if (!JsonHasKey(object, key))
        return false;
    // The keywords must match exactly, case included. The error is thrown inside the conversion so
    // that ConvertKey can add the key to it.
    value = ConvertKey(object, key, [](const Json& element) {
        const WideString text = JsonToText(element);
        if (text == u"clip")
            return 0;
        if (text == u"expand")
            return 1;
        if (text == u"wrap")
            return 2;
        ThrowDescriptionError("unexpected text overflow type value");
    });
    return true;
}

ColorRGBA ParseColorText(const Json& value)
{
    if (const std::string* text = PlainAsciiText(value))
        return ColorFromText(std::string_view(*text));
    // Reached by texts with a NUL or a non-ASCII character, whose length must be counted in wide
    // units, and by values that are no string, which JsonToText refuses.
    const WideString text = JsonToText(value);
    return ColorFromText(text.GetView());
}

// Never throws: on false the type is untouched, and the caller decides whether the value is an
// error. Its numbers must stay equal to those of ParseResizeType, which handles what is not
// matched here.
bool ReadResizeKeyword(const Json& value, std::int32_t& type)
{
    const std::string* text = PlainAsciiText(value);
    if (text == nullptr)
        return false;
    if (*text == "stretch")
        type = 0;
    else if (*text == "tile")
        type = 1;
    else if (*text == "center")
        type = 2;
    else
        return false;
    return true;
}

std::int32_t ParseColorizerType(const WideString& text)
{
    if (text == u"solid")
        return kColorizerSolid;
    if (text == u"linearGradient")
        return kColorizerLinearGradient;
    if (text == u"radialGradient")
        return kColorizerRadialGradient;
    ThrowDescriptionError("unexpected color type: ", text);
}

std::int32_t ParseResizeType(const WideString& text)
{
    if (text == u"stretch")
        return 0;
    if (text == u"tile")
        return 1;
    if (text == u"center")
        return 2;
    ThrowDescriptionError("unexpected resize type: ", text);
}

ColorizerRecord ReadColorizerRecord(const Json& object, ColorizerName name)
{
    ColorizerRecord record;
    // With ColorizerName::Skip the name is not looked up, so an object without one is no error.
    if (name == ColorizerName::Read)
        record.name = ReadJsonText(object, "name");
    record.type = ConvertKey(object, "type", ColorizerTypeOf);
    record.color = ConvertKey(object, "color", ParseColorText);
    // For a solid colour the gradient keys are not looked at, so even malformed ones raise no
    // error. For a gradient each of them is optional and leaves the record's initial value when
    // absent.
    if (record.type == kColorizerLinearGradient || record.type == kColorizerRadialGradient) {
        if (JsonHasKey(object, "gradientEndColor"))
            record.endColor = ConvertKey(object, "gradientEndColor", ParseColorText);
        ReadOptionalJsonReal(object, "gradientStartX", record.startX);
        ReadOptionalJsonReal(object, "gradientStartY", record.startY);
        ReadOptionalJsonReal(object, "gradientEndX", record.endX);
        ReadOptionalJsonReal(object, "gradientEndY", record.endY);
    }
    return record;
}

ClientPartRecord ReadClientPartRecord(const Json& object)
{
    ClientPartRecord record;
    record.partName = ReadJsonText(object, "name");
    record.left = ReadJsonInteger(object, "offsetLeft");
    record.top = ReadJsonInteger(object, "offsetTop");
    record.right = ReadJsonInteger(object, "offsetRight");
    record.bottom = ReadJsonInteger(object, "offsetBottom");
    return record;
}

TextPlacementRecord ReadTextPlacementRecord(const Json& object)
{
    TextPlacementRecord record;
    record.xAlignment = ReadJsonReal(object, "xAlignment");
    // Each pair is stored as start and end. Relative offsets are reals and absolute ones integers,
    // so a fraction in an absolute offset is cut off.
    std::tie(record.xRelStart, record.xRelEnd) = ReadJsonRealPair(object, "xRelOffset");
    std::tie(record.xAbsStart, record.xAbsEnd) = ReadJsonIntegerPair(object, "xAbsOffset");
    record.yAlignment = ReadJsonReal(object, "yAlignment");
    std::tie(record.yRelStart, record.yRelEnd) = ReadJsonRealPair(object, "yRelOffset");
    std::tie(record.yAbsStart, record.yAbsEnd) = ReadJsonIntegerPair(object, "yAbsOffset");
    record.partName = ReadJsonText(object, "part");
    return record;
}

DockedPartRecord ReadDockedPartRecord(const Json& object)
{
    DockedPartRecord record;
    record.partName = ReadJsonText(object, "name");
    // The mask records which offsets were given, which the numbers alone cannot tell: an offset of
    // 0 sets its bit, a missing one does not. Left and bottom together add 1 and 8, making 9.
    if (ReadOptionalJsonInteger(object, "offsetLeft", record.left))
        record.offsetMask |= 1;
    if (ReadOptionalJsonInteger(object, "offsetTop", record.top))
        record.offsetMask |= 2;
    if (ReadOptionalJsonInteger(object, "offsetRight", record.right))
        record.offsetMask |= 4;
    if (ReadOptionalJsonInteger(object, "offsetBottom", record.bottom))
        record.offsetMask |= 8;
    record.hasWidth = ReadOptionalJsonInteger(object, "width", record.width);
    record.hasHeight = ReadOptionalJsonInteger(object, "height", record.height);
    return record;
}

std::vector<DockedPartRecord> ReadDockedPartRecords(const Json& array)
{
    if (!array.is_array())
        ThrowDescriptionError("array expected");
    std::vector<DockedPartRecord> records;
    records.reserve(array.size());
    // An error in an element carries the keys within that element, not its index in the array. An
    // empty array gives an empty list.
    for (const Json& element : array)
        records.push_back(ReadDockedPartRecord(element));
    return records;
}

LookRecord ReadLookRecord(const Json& object)
{
    LookRecord record;
    // Read through at and not ConvertKey, so an error inside names the inner key alone, such as
    // "/offsetLeft". The same holds for "text" below.
    record.clientPart = ReadClientPartRecord(object.at("clientPart"));
    record.hasNonClientList = ReadOptionalJsonText(object, "nonClientList", record.nonClientListName);
    if (JsonHasKey(object, "text")) {
        record.hasText = true;
        record.text = ReadTextPlacementRecord(object.at("text"));
    }
    return record;
}

PartRecord ReadPartRecord(const Json& object)
{
    PartRecord record;
    // The size is read first because the image and mask records below take it over.
    record.width = ReadJsonInteger(object, "width");
    record.height = ReadJsonInteger(object, "height");
    record.resizeType = ConvertKey(object, "resize", [](const Json& value) {
        std::int32_t type = 0;
        return ReadResizeKeyword(value, type) ? type : ParseResizeType(JsonToText(value));
    });
    if (JsonHasKey(object, "imageFile")) {
        record.hasImage = true;
        record.image = ReadImageRecord(object, "imageFile", "imageLocX", "imageLocY", record.width, record.height,
                                       "'imageFile' is defined but empty");
    }
    if (JsonHasKey(object, "colorizer")) {
        const Json& colorizer = object.at("colorizer");
        // Tested here so that a colorizer of the wrong kind gives this format's own error and not
        // the library's from the first key lookup.
        if (!colorizer.is_object())
            ThrowWrongKind("object", colorizer);
        record.hasColorizer = true;
        record.colorizer = ReadColorizerRecord(colorizer, ColorizerName::Skip);
    }
    // A part may have both, but needs at least one. A mask does not count, and it is read only
    // after this check.
    if (!record.hasColorizer && !record.hasImage)
        ThrowDescriptionError("neither colorizer nor imageFile is defined");
    ReadOptionalJsonReal(object, "colorizerAlphaMod", record.alphaModifier);
    if (JsonHasKey(object, "maskFile")) {
        record.hasMask = true;
        record.mask = ReadImageRecord(object, "maskFile", "maskLocX", "maskLocY", record.width, record.height,
                                      "'maskFile' is defined but empty");
    }
    return record;
}

RCPtr<LColorizer> MakeUnnamedColorizerFromRecord(const ColorizerRecord& record)
{
    // A radial gradient keeps its kind and values: parts fill it with its
    // colour, and a save writes it back as it was read.
    return MakeColorizer(record.color, record.type, record.endColor, record.startX, record.startY, record.endX,
                         record.endY);
}

RCPtr<LColorizer> MakeColorizerFromRecord(const ColorizerRecord& record)
{
    // An automatic name never reaches MakeNamedColorizer. If that call gives null for another
    // name, the colorizer is still made from the same values, only without the name.
    if (!IsAutomaticName(record.name)) {
        RCPtr<LColorizer> named = MakeNamedColorizer(record.name, record.color, record.type, record.endColor,
                                                     record.startX, record.startY, record.endX, record.endY);
        if (named)
            return named;
    }
    return MakeUnnamedColorizerFromRecord(record);
}

} // namespace KW
