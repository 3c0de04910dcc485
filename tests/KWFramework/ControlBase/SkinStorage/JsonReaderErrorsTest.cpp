/*
 * Loads descriptions that are wrong in one way each and checks the reason and the place the reader
 * gives. Faults in values start from the minimal good description: a patch changes the JSON tree,
 * the tree is dumped to text, and the reader gets that text along with outputs a good load has
 * already filled, which the failure must leave as they were. Faults in the text itself cannot be
 * made from a tree, so those tests hand strings to LoadText. Places come in two forms: a JSON
 * pointer such as /parts/0/width for a value, a line and column for text that does not parse.
 */
#include "JsonReaderTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace KW;
using namespace SkinStorageTest;

namespace {

// The patch gets the good description and changes it in place. The message may be any part of the
// error's text, but the position must match in full, so a case also fails when the right reason is
// given for the wrong value.
struct BrokenCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and made of
    // letters, digits and underscores.
    const char* name;
    std::function<void(Json&)> patch;
    const char* message;  // the message contains it
    const char* position; // the error's place exactly
};

// GoogleTest finds this overload through the namespace of its argument, so it must stay in the
// same one as BrokenCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const BrokenCase& c, std::ostream* os)
{
    *os << c.name;
}

class BrokenDescriptions : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenDescriptions, FailWithTheirMessageAndPlaceLeavingOutputsAlone)
{
    const BrokenCase& test = GetParam();
    TempFolder folder;
    // The unpatched description is loaded first. This shows that the base is valid, so the failure
    // below comes from the patch, and it gives real values to put into the outputs.
    LoadResult good = Load(MinimalDescription(), folder.Path());
    ASSERT_EQ(S_OK, good.result) << good.error.ToString();

    Json document = MinimalDescription();
    test.patch(document);
    // The outputs go in filled. With a null descriptor and an empty map, a reader that cleared
    // them on failure would still pass the checks below.
    RCPtr<LApplicationDescriptor> descriptor = good.descriptor;
    ControlSkinMap controlSkins = good.controlSkins;
    JsonLoadError error;
    // Kept in a variable because the call gets only a pointer into the text and its length.
    const std::string text = document.dump();
    EXPECT_EQ(E_FAIL, LoadApplicationJsonFromBytes(Wide(folder.Path()), Wide("Application.dsc"),
                                                   reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                                   descriptor, controlSkins, &error));
    // Compares the pointers: the very same object must still be there, and an equal one built anew
    // would not do. For the map only the number of skins is compared.
    EXPECT_EQ(good.descriptor.Get(), descriptor.Get());
    EXPECT_EQ(good.controlSkins.size(), controlSkins.size());
    EXPECT_NE(std::string::npos, error.message.find(test.message)) << error.ToString();
    EXPECT_EQ(test.position, error.position) << error.ToString();
    EXPECT_EQ("Application.dsc", error.file);
}

// These four return references, so an assignment in a patch lands in the document and not in a
// copy. Each picks the first entry of its list, hence the zeros in the expected places.
Json& Colorizer(Json& d) { return d["colorizers"][0]; }
Json& Part(Json& d) { return d["parts"][0]; }
Json& Look(Json& d) { return d["looks"][0]; }
// Two lists deep: its values are placed under /skins/0/subControls/0.
Json& MainEntry(Json& d) { return d["skins"][0]["subControls"][0]; }

// The number cases sit just outside or far outside a type: 4294967296 is 2 to the power of 32, one
// more than 32 bits can hold, -9 is refused for an unsigned value, and 1e300 fits a double but not
// a float. RepeatedNameStillRead adds a second colorizer whose own fault, a color of one digit,
// must still be found at index 1. For DocumentIsAnArray the place is empty, since that is the JSON
// pointer to the whole document.
INSTANTIATE_TEST_SUITE_P(
    Reader, BrokenDescriptions,
    ::testing::Values(
        BrokenCase{"ArrayExpected", [](Json& d) { d["colorizers"] = Json::object(); }, "array expected", "/colorizers"},
        BrokenCase{"LookListArrayExpected", [](Json& d) { d["controls"][0]["lookList"] = "L"; }, "array expected",
                   "/controls/0/lookList"},
        BrokenCase{"ColorWithoutHash", [](Json& d) { Colorizer(d)["color"] = "FF0000FF"; },
                   "color must start with '#'", "/colorizers/0/color"},
        BrokenCase{"EmptyColor", [](Json& d) { Colorizer(d)["color"] = ""; }, "color must start with '#'",
                   "/colorizers/0/color"},
        BrokenCase{"ColorLength", [](Json& d) { Colorizer(d)["color"] = "#FF00"; }, "unexpected color length",
                   "/colorizers/0/color"},
        BrokenCase{"LoneHash", [](Json& d) { Colorizer(d)["color"] = "#"; }, "unexpected color length",
                   "/colorizers/0/color"},
        BrokenCase{"ColorType", [](Json& d) { Colorizer(d)["type"] = "conic"; }, "unexpected color type: conic",
                   "/colorizers/0/type"},
        BrokenCase{"ResizeType", [](Json& d) { Part(d)["resize"] = "fit"; }, "unexpected resize type: fit",
                   "/parts/0/resize"},
        // Keywords are compared whole and exactly; the message carries the
        // text as the file has it.
        BrokenCase{"ColorTypeNotAscii", [](Json& d) { Colorizer(d)["type"] = "s\u00F6lid"; },
                   "unexpected color type: s\u00F6lid", "/colorizers/0/type"},
        BrokenCase{"ColorTypeCase", [](Json& d) { Colorizer(d)["type"] = "Solid"; }, "unexpected color type: Solid",
                   "/colorizers/0/type"},
        BrokenCase{"ColorTypeNotText", [](Json& d) { Colorizer(d)["type"] = 0; }, "type must be string",
                   "/colorizers/0/type"},
        BrokenCase{"ColorNotText", [](Json& d) { Colorizer(d)["color"] = Json::array(); }, "type must be string",
                   "/colorizers/0/color"},
        BrokenCase{"ResizeTypeNotAscii", [](Json& d) { Part(d)["resize"] = "t\u00EEle"; },
                   "unexpected resize type: t\u00EEle", "/parts/0/resize"},
        BrokenCase{"ResizeTypePrefix", [](Json& d) { Part(d)["resize"] = "stretched"; },
                   "unexpected resize type: stretched", "/parts/0/resize"},
        BrokenCase{"ResizeNotText", [](Json& d) { Part(d)["resize"] = 1; }, "type must be string", "/parts/0/resize"},
        BrokenCase{"MissingResize", [](Json& d) { Part(d).erase("resize"); }, "key 'resize' not found", "/parts/0"},
        BrokenCase{"EmptyImageFile", [](Json& d) { Part(d)["imageFile"] = ""; }, "'imageFile' is defined but empty",
                   "/parts/0/imageFile"},
        BrokenCase{"MissingImage",
                   [](Json& d) {
                       // The test's folder holds no such file. The two keys after it are filled in
                       // so that the absent image is what stops the load, not an absent key.
                       Part(d)["imageFile"] = "missing.png";
                       Part(d)["imageLocX"] = 0;
                       Part(d)["imageLocY"] = 0;
                   },
                   "image file could not be found", "/parts/0/imageFile"},
        BrokenCase{"ColorizerNotFound", [](Json& d) { Part(d)["colorizer"] = "Other"; }, "colorizer not found",
                   "/parts/0/colorizer"},
        BrokenCase{"AutomaticColorizerNotDefined", [](Json& d) { Part(d)["colorizer"] = "*0:0xffff0000"; },
                   "colorizer not found", "/parts/0/colorizer"},
        BrokenCase{"NeitherColorizerNorImage", [](Json& d) { Part(d).erase("colorizer"); },
                   "neither 'colorizer' nor 'imageFile' is defined", "/parts/0"},
        BrokenCase{"EmptyMaskFile", [](Json& d) { Part(d)["maskFile"] = ""; }, "'maskFile' is defined but empty",
                   "/parts/0/maskFile"},
        BrokenCase{"MissingMask",
                   [](Json& d) {
                       // As with the image above: only the file is absent, and the keys that go
                       // with it are there.
                       Part(d)["maskFile"] = "mask.png";
                       Part(d)["maskLocX"] = 0;
                       Part(d)["maskLocY"] = 0;
                   },
                   "mask file could not be found", "/parts/0/maskFile"},
        BrokenCase{"DockedPartNotFound", [](Json& d) { d["nonClientLists"][0]["parts"][0]["name"] = "Q"; },
                   "part not found", "/nonClientLists/0/parts/0/name"},
        BrokenCase{"ClientPartNotFound", [](Json& d) { Look(d)["clientPart"]["name"] = "Q"; }, "part not found",
                   "/looks/0/clientPart/name"},
        BrokenCase{"NonClientListNotFound", [](Json& d) { Look(d)["nonClientList"] = "Q"; },
                   "non-client list not found", "/looks/0/nonClientList"},
        BrokenCase{"TextPartNotFound", [](Json& d) { Look(d)["text"]["part"] = "Q"; },
                   "text foreground client part not found", "/looks/0/text/part"},
        BrokenCase{"LookNotFound", [](Json& d) { d["controls"][0]["lookList"][0] = "Q"; }, "look not found",
                   "/controls/0/lookList/0"},
        BrokenCase{"StorageType", [](Json& d) { MainEntry(d)["storage"] = "remote"; },
                   "unexpected component storage type: remote", "/skins/0/subControls/0/storage"},
        BrokenCase{"ControlSkinNowhere", [](Json& d) { MainEntry(d)["skin"] = "Nowhere"; },
                   "failed to load control skin", "/skins/0/subControls/0"},
        BrokenCase{"TextOverflow", [](Json& d) { MainEntry(d)["font"] = Json{{"xOverflow", "scroll"}}; },
                   "unexpected text overflow type value", "/skins/0/subControls/0/font/xOverflow"},
        BrokenCase{"CreateParamType",
                   [](Json& d) { MainEntry(d)["createParams"] = Json::parse(R"([{"id":"A","type":"int","value":"1"}])"); },
                   "unexpected create param type value", "/skins/0/subControls/0/createParams/0/type"},
        BrokenCase{"MissingKey", [](Json& d) { Colorizer(d).erase("name"); }, "key 'name' not found",
                   "/colorizers/0"},
        // A missing key is the object's fault; a bad value names its key.
        BrokenCase{"MissingLayoutKey", [](Json& d) { MainEntry(d)["layout"].erase("lOrder"); },
                   "key 'lOrder' not found", "/skins/0/subControls/0/layout"},
        BrokenCase{"BadLayoutOrder", [](Json& d) { MainEntry(d)["layout"]["lOrder"] = "first"; },
                   "type must be number", "/skins/0/subControls/0/layout/lOrder"},
        BrokenCase{"WrongKind", [](Json& d) { MainEntry(d)["layout"]["zOrder"] = "1"; }, "type must be number",
                   "/skins/0/subControls/0/layout/zOrder"},
        BrokenCase{"TrueIsNoNumber", [](Json& d) { MainEntry(d)["layout"]["zOrder"] = true; },
                   "type must be number", "/skins/0/subControls/0/layout/zOrder"},
        BrokenCase{"NumberIsNoBool", [](Json& d) { MainEntry(d)["layout"]["clip"] = 1; }, "type must be boolean",
                   "/skins/0/subControls/0/layout/clip"},
        BrokenCase{"BadAnchor", [](Json& d) { MainEntry(d)["layout"]["xPlacement"]["position"]["anchor"] = "0"; },
                   "type must be number", "/skins/0/subControls/0/layout/xPlacement/position/anchor"},
        BrokenCase{"OneElementPair", [](Json& d) { Look(d)["text"]["xRelOffset"] = Json::array({0.0}); },
                   "a pair needs two elements", "/looks/0/text/xRelOffset"},
        BrokenCase{"IntegerBeyond32Bits", [](Json& d) { Part(d)["width"] = 4294967296LL; }, "number out of range",
                   "/parts/0/width"},
        BrokenCase{"NegativeUnsigned", [](Json& d) { d["locales"] = Json::array({-9}); }, "number out of range",
                   "/locales/0"},
        BrokenCase{"RealBeyondFloat", [](Json& d) { Part(d)["colorizerAlphaMod"] = 1e300; }, "number out of range",
                   "/parts/0/colorizerAlphaMod"},
        BrokenCase{"DocumentIsAnArray", [](Json& d) { d = Json::array({1, 2}); }, "type must be object", ""},
        BrokenCase{"RepeatedNameStillRead",
                   [](Json& d) { d["colorizers"].push_back(Json{{"name", "C"}, {"type", "solid"}, {"color", "#1"}}); },
                   "unexpected color length", "/colorizers/1/color"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

struct SyntaxCase {
    const char* text;
    std::size_t line;
    // Lines and columns count from 1, and columns count bytes. When the text ends too early the
    // column is one past the last byte: the 12 bytes of the second case below give column 13.
    std::size_t column;
};

TEST(BrokenDescriptionText, SyntaxErrorsGiveLineAndColumn)
{
    const SyntaxCase cases[] = {
        {"{\n  \"name\": \"A\",\n  \"skins\": [,]\n}", 3, 13},
        {"{\"name\": \"A\"", 1, 13},
        {"{\"name\": \"\xC3\x28\"}", 1, 12},
        {"", 1, 1},
        {"{\"name\": \"A\"} // comment", 1, 15},
    };
    for (const SyntaxCase& test : cases) {
        const LoadResult load = LoadText(test.text);
        EXPECT_EQ(E_FAIL, load.result) << test.text;
        // There is no tree to point into when parsing fails, so the place is words and numbers
        // instead of a JSON pointer.
        EXPECT_EQ("line " + std::to_string(test.line) + ", column " + std::to_string(test.column),
                  load.error.position)
            << load.error.ToString();
        // The reason alone: neither the library's tag nor its own place.
        EXPECT_TRUE(load.error.message.starts_with("syntax error while parsing ")) << load.error.ToString();
    }
    // A number the library cannot hold is placed like any syntax error.
    const LoadResult overflow = LoadText("{\n  \"name\": 1e400}");
    EXPECT_EQ(E_FAIL, overflow.result);
    // Column 15 is the last digit of the number: the key with its quotes takes columns 3 to 8, the
    // colon 9, and 1e400 columns 11 to 15. RealBeyondFloat above is another matter: its number
    // parses, is refused only when the value is read, and so gets a JSON pointer.
    EXPECT_EQ("line 2, column 15", overflow.error.position) << overflow.error.ToString();
    EXPECT_TRUE(overflow.error.message.starts_with("number overflow")) << overflow.error.ToString();
    // A value of the wrong kind says so without the library's tag.
    Json wrongKind = MinimalDescription();
    wrongKind["colorizers"][0]["color"] = 1;
    const std::string text = wrongKind.dump();
    const LoadResult typeError = LoadText(text);
    // Checks the start of the message, not just that the words occur in it, because a tag left in
    // front would otherwise go unnoticed.
    EXPECT_TRUE(typeError.error.message.starts_with("type must be string")) << typeError.error.ToString();
}

TEST(BrokenDescriptionText, DeepNestingFailsBeforeParsing)
{
    // The brackets are balanced, so this is valid JSON and depth alone is at fault. The place is
    // the first bracket too many, number 257, and not the end of the text.
    const LoadResult flat = LoadText(std::string(100000, '[') + std::string(100000, ']'));
    EXPECT_EQ(E_FAIL, flat.result);
    EXPECT_EQ("line 1, column 257", flat.error.position);
    EXPECT_NE(std::string::npos, flat.error.message.find("nested deeper than 256")) << flat.error.ToString();

    // Brackets inside texts do not count; 256 levels are fine for the parser.
    std::string deep = "{\"name\": \"" + std::string(1000, '[') + "\", \"x\": " + std::string(255, '[') +
                       std::string(255, ']') + "}";
    // The object is one level and the arrays in "x" are 255 more, exactly 256. If the 1000
    // brackets inside the name were counted, the load would fail.
    EXPECT_EQ(S_OK, LoadText(deep).result) << LoadText(deep).error.ToString();
}

} // namespace
