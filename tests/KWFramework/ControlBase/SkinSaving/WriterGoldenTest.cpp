/*
 * Pins the exact text the JSON writer produces for an application description. Each test gets a
 * descriptor, either built by hand or loaded from a JSON document, passes it through WriteDocument
 * and compares the result with a golden file. The parameterized cases therefore cover reading and
 * writing together, so a change in either can alter the text.
 */
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionWriter.h"

#include "SkinSavingTestSupport.h"
#include <ostream>

using namespace KW;
using namespace SkinSavingTest;

namespace {

// The context keeps pointers to both locals, so they must outlive it. Only the main document is
// returned; what the writer puts into files is dropped.
std::string WriteDocument(const RCPtr<LApplicationDescriptor>& descriptor)
{
    std::vector<PendingJsonFile> files;
    std::set<SkinKey> saved;
    JsonWriterContext context(u"", 1, &saved, &files);
    return SerializeJsonDocument(WriteApplicationDescriptorJson(context, descriptor));
}

TEST(WriterGolden, AnEmptyDescriptionWritesOnlyItsFourKeys)
{
    RCPtr<LApplicationDescriptor> descriptor = MakeApplicationDescriptor(Wide("Empty"), RCPtrArray<LAppSkin>());
    // The locales are cleared so that the golden file shows a description without a single entry.
    descriptor->mLocales.RemoveAll();
    ExpectGolden("empty.dsc", WriteDocument(descriptor));
}

struct GoldenCase {
    const char* golden;
    // A function rather than a ready document, so the JSON is built when the test runs and not
    // while the cases are registered.
    Json (*source)();
};

// GoogleTest finds this by its name and argument type; without it, a failure would print the raw
// bytes of the two pointers.
void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << c.golden;
}

Json Kinds()
{
    Json document = MinimalDescription();
    document["locales"] = Json::array({9, 1031});
    document["colorizers"].push_back(Json::parse(R"({"name": "G", "type": "linearGradient", "color": "#FFFFFFFF",
        "gradientEndColor": "#80808080", "gradientStartX": 0.15, "gradientStartY": 0.0, "gradientEndX": 1.0,
        "gradientEndY": 0.5})"));
    document["parts"].push_back(Json::parse(R"({"name": "Img", "width": 8, "height": 6, "resize": "tile",
        "imageFile": "UpdaterBackground.png", "imageLocX": 2, "imageLocY": 3, "colorizer": "G",
        "colorizerAlphaMod": 0.5, "maskFile": "Mask.png", "maskLocX": 0, "maskLocY": 1})"));
    document["looks"].push_back(Json::parse(R"({"name": "ImgLook",
        "clientPart": {"name": "Img", "offsetLeft": 1, "offsetTop": 2, "offsetRight": -3, "offsetBottom": -4}})"));
    // The null in the middle is an empty slot: it must keep its place, or "L" would move from
    // index 2 to 1.
    document["controls"][1]["lookList"] = Json::array({"ImgLook", nullptr, "L"});
    Json& main = document["skins"][0]["subControls"][0];
    main["font"] = Json::parse(R"({"inheritsFromParent": false, "family": "DejaVu Sans", "size": 9.5,
        "style": 1, "xOverflow": "wrap", "yOverflow": "clip"})");
    main["createParams"] = Json::parse(R"([{"id": "Count", "type": "integer", "value": "42"},
        {"id": "Title", "type": "string", "value": "Fish & Chips"}])");
    // The locales stand in descending order, and the text has quotes and a line break, so the
    // golden file fixes both ordering and escaping.
    main["stringTable"] = Json::parse(R"([{"id": "LABEL", "help": "A label",
        "strings": [{"lcid": 1031, "text": "Marke"}, {"lcid": 9, "text": "Label \"quoted\"\n"}]}])");
    main["layout"]["xPlacement"]["position"]["absOffset"] = 60;
    main["layout"]["xPlacement"]["size"]["reference"] = "~WID~child";
    main["layout"]["yPlacement"]["minSize"]["reference"] = "children";
    document["skins"][0]["font"] = Json::parse(R"({"family": "DejaVu Sans", "size": 10.0})");
    document["skins"][0]["suffixes"] = Json::array({"Big", "Dark"});
    return document;
}

class WriterGoldenCases : public testing::TestWithParam<GoldenCase> {};

TEST_P(WriterGoldenCases, WritesTheExactText)
{
    // A failed load stops here with the loader's message, before its descriptor is used.
    const LoadResult load = Load(GetParam().source());
    ASSERT_EQ(S_OK, load.result) << load.error.ToString();
    ExpectGolden(GetParam().golden, WriteDocument(load.descriptor));
}

INSTANTIATE_TEST_SUITE_P(Descriptions, WriterGoldenCases,
                         testing::Values(GoldenCase{"minimal.dsc", MinimalDescription}, GoldenCase{"kinds.dsc", Kinds}),
                         [](const testing::TestParamInfo<GoldenCase>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "kinds.dsc" is cut at the dot to "kinds".
                             return std::string(info.param.golden).substr(0, std::string(info.param.golden).find('.'));
                         });

} // namespace
