#pragma once

#include "KWFramework/ControlBase/SkinStorage/JsonDocument.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/ColorRGBA.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <utility>

namespace KW {

class LColorizer;

// Readers of the values of a description object. The required ones raise the
// library's error for a missing key (or an object that is no object) and an
// error for a value of another kind; the optional ones answer whether the key
// is there and write the value only then.
//
// Numbers: a number key takes only a JSON number (true is no number). An
// integer must fit 32 bits (a fraction is cut toward zero), an unsigned one
// must not be negative, and a real must lie within the float range;
// otherwise the read fails. Texts are UTF-8 in the document and become
// UTF-16.
std::int32_t ReadJsonInteger(const Json& object, const char* key);
std::uint32_t ReadJsonUnsigned(const Json& object, const char* key);
float ReadJsonReal(const Json& object, const char* key);
bool ReadJsonBool(const Json& object, const char* key);
WideString ReadJsonText(const Json& object, const char* key);
// The first two elements of an array; more are ignored, fewer fail.
std::pair<std::int32_t, std::int32_t> ReadJsonIntegerPair(const Json& object, const char* key);
std::pair<float, float> ReadJsonRealPair(const Json& object, const char* key);

bool ReadOptionalJsonInteger(const Json& object, const char* key, std::int32_t& value);
bool ReadOptionalJsonReal(const Json& object, const char* key, float& value);
bool ReadOptionalJsonText(const Json& object, const char* key, WideString& value);
bool ReadOptionalJsonBool(const Json& object, const char* key, bool& value);
// "clip" 0, "expand" 1, "wrap" 2; another text fails with
// "unexpected text overflow type value".
bool ReadOptionalJsonTextOverflow(const Json& object, const char* key, std::int32_t& value);

// Whether value is an object holding the key.
bool JsonHasKey(const Json& value, const char* key);

// The same conversions for a value already taken from its object.
std::int32_t JsonToInteger(const Json& value);
std::uint32_t JsonToUnsigned(const Json& value);
float JsonToReal(const Json& value);
WideString JsonToText(const Json& value);

// A colour text: "#AA" (alpha only), "#RRGGBB" (alpha 0) or "#RRGGBBAA".
// Fails with "color must start with '#'" or "unexpected color length".
ColorRGBA ParseColorText(const Json& value);

// "solid" 0, "linearGradient" 1, "radialGradient" 2, else
// "unexpected color type: " and the text.
std::int32_t ParseColorizerType(const WideString& text);
// "stretch" 0, "tile" 1, "center" 2, else "unexpected resize type: " and the text.
std::int32_t ParseResizeType(const WideString& text);
// The resize type of a value that is exactly one of those texts; false,
// with type unchanged, for any other value.
bool ReadResizeKeyword(const Json& value, std::int32_t& type);

// Raises JsonDescriptionError(1000, message).
[[noreturn]] void ThrowDescriptionError(const std::string& message);
// The same with a wide text appended.
[[noreturn]] void ThrowDescriptionError(const std::string& message, const WideString& text);

// Records of the items as they are read, before the skin model makes them.
struct ColorizerRecord {
    WideString name;
    std::int32_t type = 0;
    ColorRGBA color;
    ColorRGBA endColor;
    float startX = 0.0f;
    float startY = 0.0f;
    float endX = 0.0f;
    float endY = 0.0f;
};

struct ClientPartRecord {
    WideString partName;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct TextPlacementRecord {
    float xAlignment = 0.0f;
    float xRelStart = 0.0f;
    float xRelEnd = 0.0f;
    std::int32_t xAbsStart = 0;
    std::int32_t xAbsEnd = 0;
    float yAlignment = 0.0f;
    float yRelStart = 0.0f;
    float yRelEnd = 0.0f;
    std::int32_t yAbsStart = 0;
    std::int32_t yAbsEnd = 0;
    WideString partName;
};

// A docked part as given: which offsets are there (bits 1 left, 2 top,
// 4 right, 8 bottom) and whether "width" and "height" are there at all.
struct DockedPartRecord {
    WideString partName;
    std::int32_t offsetMask = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool hasWidth = false;
    std::int32_t width = 0;
    bool hasHeight = false;
    std::int32_t height = 0;
};

struct LookRecord {
    WideString name;
    ClientPartRecord clientPart;
    bool hasNonClientList = false;
    WideString nonClientListName;
    bool hasText = false;
    TextPlacementRecord text;
};

struct ImageRecord {
    WideString fileName;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A part of an item file, whose "colorizer" is a colorizer object.
struct PartRecord {
    WideString name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t resizeType = 0;
    bool hasImage = false;
    ImageRecord image;
    bool hasColorizer = false;
    ColorizerRecord colorizer;
    float alphaModifier = 1.0f;
    bool hasMask = false;
    ImageRecord mask;
};

// A colorizer object; "name" is read only when asked (item files have none).
enum class ColorizerName { Read, Skip };
ColorizerRecord ReadColorizerRecord(const Json& object, ColorizerName name);
// The value of "clientPart".
ClientPartRecord ReadClientPartRecord(const Json& object);
// The value of "text": all seven keys required.
TextPlacementRecord ReadTextPlacementRecord(const Json& object);
// One element of a non-client list's "parts", the name left unresolved.
DockedPartRecord ReadDockedPartRecord(const Json& object);
// A JSON array of them, in order; another kind fails with "array expected".
std::vector<DockedPartRecord> ReadDockedPartRecords(const Json& array);
// A look object without its own "name".
LookRecord ReadLookRecord(const Json& object);
// A part object of an item file, without its own "name". Fails with the
// texts of the format for an empty "imageFile" or "maskFile" and for neither
// a colorizer nor an image.
PartRecord ReadPartRecord(const Json& object);

// The colorizer of a record: registered under its name when that is not
// automatic and the model accepts it, else the unnamed one of its values. A
// radial gradient is made with the kind of a solid colorizer.
RCPtr<LColorizer> MakeColorizerFromRecord(const ColorizerRecord& record);
// Always the unnamed colorizer of the record's values (item files).
RCPtr<LColorizer> MakeUnnamedColorizerFromRecord(const ColorizerRecord& record);

} // namespace KW
