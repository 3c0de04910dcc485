/*
 * Checks how single JSON values and whole descriptions turn into model objects. The first tests
 * call the value readers and the document parser directly; the later ones patch the minimal
 * description, load it through LoadPatched and walk from a control skin to its looks, parts,
 * colorizers, layouts and sub-controls. SubControl, SubControlNames and ChildLayout do the common
 * part of that walk. Each load yields its own LoadResult, so the tests share no state, but objects
 * reached by plain reference are read only while their LoadResult is alive.
 */
#include "KWFramework/ControlBase/LAppSkin.h"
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
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/ControlBase/SkinStorage/JsonValueReaders.h"

#include "JsonReaderTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace KW;
using namespace SkinStorageTest;

namespace {

// One step of an 8-bit colour channel, about 1/255. Expected colours are written as products with
// it because they are compared exactly, not within a tolerance.
constexpr float kStep = 0.003921569f;

struct ColorCase {
    const char* text;
    ColorRGBA expected;
};

// Six digits give red, green and blue with alpha 0, eight digits add alpha, and two digits give
// alpha alone, so "#80" is black with alpha 0x80. Digits that are not hexadecimal do not raise an
// error. In "#FFZZ00" the number ends at the first Z with the value 0xFF, which falls in the
// lowest byte of the six-digit form: blue, not red.
TEST(DescriptionValues, ColourTexts)
{
    const ColorCase cases[] = {
        {"#FF0000", ColorRGBA(255 * kStep, 0, 0, 0)},
        {"#FF0000FF", ColorRGBA(255 * kStep, 0, 0, 255 * kStep)},
        {"#2B2A2AFF", ColorRGBA(0x2B * kStep, 0x2A * kStep, 0x2A * kStep, 255 * kStep)},
        {"#80", ColorRGBA(0, 0, 0, 0x80 * kStep)},
        {"#ff00ff", ColorRGBA(255 * kStep, 0, 255 * kStep, 0)},
        {"#FFZZ00", ColorRGBA(0, 0, 0xFF * kStep, 0)},
        {"#ZZZZZZZZ", ColorRGBA(0, 0, 0, 0)},
    };
    for (const ColorCase& test : cases) {
        const ColorRGBA color = ParseColorText(Json(test.text));
        EXPECT_EQ(test.expected, color) << test.text;
    }
    // The length counts UTF-16 units of the text up to a NUL, not bytes.
    const ColorCase wide[] = {
        {"#FF\u00E9000", ColorRGBA(0, 0, 0xFF * kStep, 0)},
        {"#\u00E9\u00E9", ColorRGBA(0, 0, 0, 0)},
    };
    for (const ColorCase& test : wide) {
        const ColorRGBA color = ParseColorText(Json::parse(std::string("\"") + test.text + "\""));
        EXPECT_EQ(test.expected, color) << test.text;
    }
    // The explicit length of 10 keeps the NUL and the six letters after it in the string. Only
    // "#12" is read, so the result is the two-digit form with alpha 0x12.
    EXPECT_EQ(ColorRGBA(0, 0, 0, 0x12 * kStep), ParseColorText(Json(std::string("#12\0FFFFFF", 10))));
    EXPECT_THROW(ParseColorText(Json(7)), JsonDescriptionError);
    // Caught by hand because EXPECT_THROW checks only the type, and here the error's id matters
    // too. The text has four digits, a length with no colour form.
    try {
        ParseColorText(Json("#FF00"));
        FAIL();
    } catch (const JsonDescriptionError& error) {
        EXPECT_EQ(399, error.GetId());
    }
}

// One JSON text with what the signed and the unsigned reader make of it. An empty optional means
// that reader must throw.
struct IntegerCase {
    const char* json;
    std::optional<std::int32_t> integer;
    std::optional<std::uint32_t> unsignedValue;
};

// Converting a floating-point value that does not fit an integer type is undefined in C++, so the
// range has to be checked first. Fractions are cut towards zero: "60.9" gives 60 and "-60.9" gives
// -60, while the unsigned reader refuses the negative one. 18446744073709551616 is 2^64, one more
// than a 64-bit unsigned integer holds. Booleans, strings and null are not taken as numbers.
TEST(DescriptionValues, NumbersAreRangeCheckedBeforeConversion)
{
    const IntegerCase cases[] = {
        {"7", 7, 7u},
        {"-7", -7, std::nullopt},
        {"2147483647", 2147483647, 2147483647u},
        {"2147483648", std::nullopt, 2147483648u},
        {"-2147483648", std::numeric_limits<std::int32_t>::min(), std::nullopt},
        {"-2147483649", std::nullopt, std::nullopt},
        {"4294967295", std::nullopt, 4294967295u},
        {"4294967296", std::nullopt, std::nullopt},
        {"18446744073709551616", std::nullopt, std::nullopt},
        {"60.9", 60, 60u},
        {"-60.9", -60, std::nullopt},
        {"1e10", std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt},
        {"\"7\"", std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt},
    };
    for (const IntegerCase& test : cases) {
        const Json object{{"v", Json::parse(test.json)}};
        if (test.integer) {
            EXPECT_EQ(*test.integer, ReadJsonInteger(object, "v")) << test.json;
        } else {
            EXPECT_ANY_THROW(ReadJsonInteger(object, "v")) << test.json;
        }
        if (test.unsignedValue) {
            EXPECT_EQ(*test.unsignedValue, ReadJsonUnsigned(object, "v")) << test.json;
        } else {
            EXPECT_ANY_THROW(ReadJsonUnsigned(object, "v")) << test.json;
        }
    }
    EXPECT_FLOAT_EQ(0.5f, ReadJsonReal(Json{{"v", 0.5}}, "v"));
    EXPECT_FLOAT_EQ(3.0f, ReadJsonReal(Json{{"v", 3}}, "v"));
    // 1e39 is a valid double but lies above the largest float, about 3.4e38, so it is refused
    // rather than turned into infinity.
    EXPECT_ANY_THROW(ReadJsonReal(Json{{"v", 1e39}}, "v"));
    EXPECT_ANY_THROW(ReadJsonReal(Json{{"v", false}}, "v"));
    // A missing optional key returns false and leaves the output alone, so a caller can put its
    // default there first.
    std::int32_t untouched = 5;
    EXPECT_FALSE(ReadOptionalJsonInteger(Json{{"w", 1}}, "v", untouched));
    EXPECT_EQ(5, untouched);
    EXPECT_FALSE(JsonHasKey(Json::array({1}), "v"));
}

TEST(DescriptionValues, ATopLevelObjectWithOnlySkinsIsValid)
{
    const LoadResult load = LoadText(R"({"skins": []})");
    ASSERT_EQ(S_OK, load.result) << load.error.ToString();
    // Without a "name" the descriptor is called "Application", and without "locales" it gets the
    // single locale 9.
    EXPECT_EQ(Wide("Application"), load.descriptor->mName);
    ASSERT_EQ(1u, load.descriptor->mLocales.GetCount());
    EXPECT_EQ(9u, load.descriptor->mLocales.GetAt(0));
    EXPECT_EQ(0u, load.descriptor->mAppSkins.GetCount());
    EXPECT_TRUE(load.controlSkins.empty());

    // A key given twice keeps its last value.
    const LoadResult twice = LoadText(R"({"name": "A", "name": "B"})");
    ASSERT_EQ(S_OK, twice.result) << twice.error.ToString();
    EXPECT_EQ(Wide("B"), twice.descriptor->mName);
}

// Small objects and large ones look for a repeated key in different ways;
// both keep the key at its first place with its last value.
TEST(DescriptionValues, RepeatedKeysKeepTheirFirstPlaceAndLastValue)
{
    // With a and b the objects hold 2, 5, 17, 18, 19 and 42 different keys, so both ways of
    // searching run, and the counts lie close together around 16.
    for (const int extraKeys : {0, 3, 15, 16, 17, 40}) {
        std::string text = R"({"a": 1, "b": 2)";
        std::vector<std::string> order = {"a", "b"};
        for (int i = 0; i < extraKeys; ++i) {
            text += ", \"k" + std::to_string(i) + "\": " + std::to_string(i);
            order.push_back("k" + std::to_string(i));
        }
        // The repeats come after the extra keys, so a search must reach back to the very first
        // entries. Further repeats sit in a nested object and in an object inside an array, since
        // the rule has to hold at every depth.
        text += R"(, "a": 3, "b": {"a": 4, "a": [5, {"x": 6, "x": 7}]}})";
        const Json document = ParseJsonDocument(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        std::vector<std::string> keys;
        for (const auto& [key, value] : document.items())
            keys.push_back(key);
        EXPECT_EQ(order, keys) << extraKeys;
        EXPECT_EQ(Json(3), document["a"]) << extraKeys;
        EXPECT_EQ(Json::parse(R"({"a": [5, {"x": 7}]})"), document["b"]) << extraKeys;
        // With no extra keys there is nothing to look up. Otherwise the last one must still hold
        // its own number, for example 39 under "k39", which shows that replacing a and b left its
        // value alone.
        if (extraKeys > 0) {
            EXPECT_EQ(Json(extraKeys - 1), document["k" + std::to_string(extraKeys - 1)]);
        }
    }
}

// An empty list counts like a missing one and gives locale 9. Given locales keep their order, and
// 7.9 is cut to 7 as in the integer reader.
TEST(DescriptionValues, Locales)
{
    const std::pair<const char*, std::vector<std::uint32_t>> cases[] = {
        {R"({"locales": []})", {9}},
        {R"({"locales": [9, 4]})", {9, 4}},
        {R"({"locales": [7.9]})", {7}},
        {R"({})", {9}},
    };
    for (const auto& [text, expected] : cases) {
        const LoadResult load = LoadText(text);
        ASSERT_EQ(S_OK, load.result) << text << load.error.ToString();
        std::vector<std::uint32_t> locales;
        for (std::uint32_t i = 0; i < load.descriptor->mLocales.GetCount(); ++i)
            locales.push_back(load.descriptor->mLocales.GetAt(i));
        EXPECT_EQ(expected, locales) << text;
    }
}

// The description read from "minimal" with one patch, which must load.
LoadResult LoadPatched(const std::function<void(Json&)>& patch)
{
    Json document = MinimalDescription();
    patch(document);
    LoadResult load = Load(document);
    // EXPECT, because the fatal ASSERT macros need a function returning void. After a failed load
    // the caller therefore still runs on and gets a result with the error in it.
    EXPECT_EQ(S_OK, load.result) << load.error.ToString();
    return load;
}

// Gives a null pointer when the skin is not loaded or the index is past its last sub-control. The
// index counts in the loaded order, which follows "lOrder" and not the place in the JSON.
RCPtr<LControlDescriptor> SubControl(const LoadResult& load, const char* className, const char* skin,
                                     std::uint32_t index)
{
    const RCPtr<LSkinDescriptor> owner = ControlSkin(load, className, skin);
    if (!owner || index >= owner->GetSubControls()->GetCount())
        return RCPtr<LControlDescriptor>();
    return owner->GetSubControls()->GetAt(index);
}

std::vector<std::string> SubControlNames(const LoadResult& load, const char* className, const char* skin)
{
    std::vector<std::string> names;
    const RCPtr<LSkinDescriptor> owner = ControlSkin(load, className, skin);
    // A skin that was not loaded gives an empty list, because the loop tests the owner before each
    // step.
    for (std::uint32_t i = 0; owner && i < owner->GetSubControls()->GetCount(); ++i)
        names.push_back(Narrow(owner->GetSubControls()->GetAt(i)->GetInstanceName()));
    return names;
}

// Needs a description in which Framework.Panel:Main has at least one sub-control, as the minimal
// one does. The caller keeps the LoadResult for as long as it uses the reference.
const LLayoutDescriptor& ChildLayout(const LoadResult& load)
{
    return *SubControl(load, "Framework.Panel", "Main", 0)->GetLayout();
}

// For a size, "parent", "client" and "self" become kinds 0, 1 and 2 with no name. A sibling's name
// becomes kind 3, 4 or 5, chosen by the prefix ~POS~, ~WID~ or ~HGT~, which is stripped; a name
// without a prefix counts as ~POS~. So "~WID~a" gives kind 4 and name "a". A limit is either
// unnamed, for "self", or named, and "children" in lower case is stored as "Children".
TEST(DescriptionValues, LayoutReferences)
{
    struct ReferenceCase {
        const char* sizeReference;
        const char* limitReference;
        std::int32_t sizeKind;
        const char* sizeName;
        bool limitNamed;
        const char* limitName;
    };
    const ReferenceCase cases[] = {
        {"~HGT~labelDeviceInformation", "children", 5, "labelDeviceInformation", true, "Children"},
        {"~WID~a", "Children", 4, "a", true, "Children"},
        {"~POS~a", "self", 3, "a", false, ""},
        {"a", "b", 3, "a", true, "b"},
        {"client", "self", 1, "", false, ""},
        {"parent", "self", 0, "", false, ""},
        {"self", "self", 2, "", false, ""},
    };
    for (const ReferenceCase& test : cases) {
        const LoadResult load = LoadPatched([&](Json& d) {
            d["controls"][0]["subControls"][0]["layout"] = Layout(0, test.sizeReference, test.limitReference);
        });
        const LLayoutDescriptor& layout = ChildLayout(load);
        EXPECT_EQ(test.sizeKind, layout.x.size.kind) << test.sizeReference;
        EXPECT_EQ(Wide(test.sizeName), layout.x.size.name) << test.sizeReference;
        EXPECT_EQ(test.limitNamed, layout.x.minSize.named) << test.limitReference;
        EXPECT_EQ(Wide(test.limitName), layout.x.minSize.name) << test.limitReference;
    }
    const LoadResult load = LoadPatched([](Json& d) {
        Json& position = d["controls"][0]["subControls"][0]["layout"]["xPlacement"]["position"];
        position["reference"] = "sibling";
        position["absOffset"] = 60.7;
        position["anchor"] = 0.5;
        position["docked"] = true;
    });
    const LLayoutDescriptor& layout = ChildLayout(load);
    // Positions number their kinds differently from sizes: a named sibling is kind 2 here, while
    // kind 2 of a size means "self".
    EXPECT_EQ(2, layout.x.position.kind);
    EXPECT_EQ(Wide("sibling"), layout.x.position.name);
    // Absolute offsets are whole numbers, so 60.7 is cut to 60, while the anchor keeps its
    // fraction.
    EXPECT_EQ(60.0, layout.x.position.absOffset);
    EXPECT_FLOAT_EQ(0.5f, layout.x.position.anchor);
    EXPECT_TRUE(layout.x.position.docked);
}

TEST(DescriptionValues, LookListsKeepEmptySlots)
{
    const LoadResult load = LoadPatched([](Json& d) { d["controls"][0]["lookList"] = Json::parse(R"([null, "L"])"); });
    const RCPtr<LSkinDescriptor> skin = ControlSkin(load, "Framework.Panel", "Main");
    ASSERT_TRUE(skin);
    // The null entry must hold its place. If it were dropped, L would move from index 1 to index
    // 0, and code that picks looks by index would get another one.
    ASSERT_EQ(2u, skin->GetLooks()->GetCount());
    EXPECT_FALSE(skin->GetLooks()->GetAt(0));
    ASSERT_TRUE(skin->GetLooks()->GetAt(1));
    EXPECT_EQ(Wide("L"), skin->GetLooks()->GetAt(1)->GetBaseLook()->GetName());
}

// The orders 3, 1, 2, 1 become 1, 1, 2, 3. The two entries with order 1 keep their order from the
// JSON; oneB is listed first on purpose, so that a sort by name would fail the test.
TEST(DescriptionValues, SubControlsSortStablyByLayoutOrder)
{
    const LoadResult load = LoadPatched([](Json& d) {
        Json& list = d["controls"][0]["subControls"];
        list = Json::array({Entry("three", "Framework.Button", "Small", 3), Entry("oneB", "Framework.Button", "Small", 1),
                            Entry("two", "Framework.Button", "Small", 2), Entry("oneA", "Framework.Button", "Small", 1)});
    });
    EXPECT_EQ((std::vector<std::string>{"oneB", "oneA", "two", "three"}),
              SubControlNames(load, "Framework.Panel", "Main"));
}

TEST(DescriptionValues, ForwardReferencesAndRepeatedNames)
{
    // The sub-control's skin is defined by a later "controls" element. (A
    // second colorizer named C is refused: see the hostile descriptions.)
    const LoadResult load = LoadPatched([](Json& d) {
        // Refers to a skin that only the next statement adds, at the end of "controls", so the
        // reader cannot resolve sub-controls while it goes through the list once.
        d["controls"][0]["subControls"][0] = Entry("child", "Framework.Button", "Later");
        d["controls"].push_back(Json{{"class", "Framework.Button"}, {"skin", "Later"}, {"lookList", Json::array()}});
        d["colorizers"].push_back(
            Json{{"name", "Round"}, {"type", "radialGradient"}, {"color", "#80"}, {"gradientEndColor", "#FF"}, {"gradientEndX", 0.5}});
        d["parts"].push_back(Json{{"name", "R"}, {"width", 1}, {"height", 1}, {"resize", "tile"}, {"colorizer", "Round"}});
        d["looks"].push_back(Json{{"name", "RL"},
                                  {"clientPart", {{"name", "R"}, {"offsetLeft", 0}, {"offsetTop", 0}, {"offsetRight", 0}, {"offsetBottom", 0}}}});
        d["controls"][1]["lookList"].push_back("RL");
        // Unknown keys, at the top level and inside an item, must not stop the load.
        d["unknownKey"] = Json{{"anything", 1}};
        d["colorizers"][0]["unknown"] = true;
    });
    const RCPtr<LControlDescriptor> child = SubControl(load, "Framework.Panel", "Main", 0);
    ASSERT_TRUE(child);
    EXPECT_EQ(Wide("Later"), child->GetSkin()->GetSkinIdentifier()->GetSkinName());
    EXPECT_TRUE(ControlSkin(load, "Framework.Button", "Later"));

    const RCPtr<LLookDescriptor> look = ControlSkin(load, "Framework.Panel", "Main")->GetLooks()->GetAt(0);
    const RCPtr<LColorizer> colorizer = look->GetBaseLook()->GetClientPart()->GetPart()->GetColorizer();
    ASSERT_TRUE(colorizer);
    // Colorizer C keeps its colour although an unknown key was added to it.
    EXPECT_EQ(ColorRGBA(255 * kStep, 0, 0, 255 * kStep), colorizer->GetColor());

    // A radial gradient keeps its kind and its gradient values.
    const RCPtr<LVisualPartDescriptor> round =
        ControlSkin(load, "Framework.Button", "Small")->GetLooks()->GetAt(1)->GetBaseLook()->GetClientPart()->GetPart();
    ASSERT_TRUE(round);
    EXPECT_EQ(kColorizerRadialGradient, round->GetColorizer()->GetType());
    EXPECT_FLOAT_EQ(0x80 * kStep, round->GetColorizer()->GetColor().alpha);
    EXPECT_FLOAT_EQ(0xFF * kStep, round->GetColorizer()->GetEndColor().alpha);
    EXPECT_FLOAT_EQ(0.5f, round->GetColorizer()->GetEndX());
}

TEST(DescriptionValues, ItemsReachTheModel)
{
    const LoadResult load = LoadPatched([](Json& d) { d["nonClientLists"][0]["parts"][0]["width"] = 0; });
    const RCPtr<LLookDescriptorBase> look = ControlSkin(load, "Framework.Panel", "Main")->GetLooks()->GetAt(0)->GetBaseLook();
    // The mask has one bit for each side that is given. All four offsets are 0 here and still
    // count, which makes 15; the non-client part names only "offsetLeft" and gets 1.
    EXPECT_EQ(15, look->GetClientPart()->GetLayout().sideMask);
    ASSERT_TRUE(look->GetNonClientList());
    const DockedPartLayout& docked = look->GetNonClientList()->GetParts().GetAt(0)->GetLayout();
    EXPECT_EQ(1, docked.sideMask);
    // Unlike an offset, a width of 0 counts as no width at all, the same as leaving the key out.
    EXPECT_FALSE(docked.hasWidth);
    EXPECT_TRUE(docked.hasHeight);
    EXPECT_EQ(1, docked.height);
    ASSERT_TRUE(look->GetText());
    // The far edge is the second number of "xRelOffset", which is [0.0, 1.0] in the minimal
    // description.
    EXPECT_FLOAT_EQ(1.0f, look->GetText()->GetTextBox().xFarRelative);
    EXPECT_EQ(Wide("P"), look->GetText()->GetTextPart()->GetName());
}

TEST(DescriptionValues, ControlEntries)
{
    const LoadResult load = LoadPatched([](Json& d) {
        Json& entry = d["controls"][0]["subControls"][0];
        entry["name"] = "\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80"; // é, 日本 and an astral character
        entry["font"] = Json{{"inheritsFromParent", false}, {"family", "DejaVu Sans"}, {"size", 9.5},
                             {"style", 1}, {"xOverflow", "wrap"}, {"yOverflow", "expand"}, {"sizeIsRelative", true}};
        entry["createParams"] = Json::parse(
            R"([{"id": "A", "type": "bool", "value": "1"}, {"id": "A", "type": "integer", "value": "4"},
                {"id": "", "type": "string", "value": "x"}])");
        entry["stringTable"] = Json::parse(
            R"([{"id": "LABEL", "help": "h", "strings": [{"lcid": 9, "text": "Go"}, {"lcid": 7, "text": "Los"}]},
                {"id": "OTHER", "strings": [{"lcid": 9, "text": "Second"}]}])");
    });
    const RCPtr<LControlDescriptor> child = SubControl(load, "Framework.Panel", "Main", 0);
    ASSERT_TRUE(child);
    // The UTF-8 name has 12 bytes and becomes 5 UTF-16 units: one for each of the first three
    // characters and a surrogate pair for U+1F600.
    EXPECT_EQ(std::u16string(u"\u00e9\u65e5\u672c\U0001F600"), std::u16string(child->GetInstanceName().GetView()));
    EXPECT_FALSE(child->GetFontInheritsFromParent());
    EXPECT_EQ(Wide("DejaVu Sans"), child->GetFont()->GetFamily());
    EXPECT_FLOAT_EQ(9.5f, child->GetFont()->GetSize());
    // The overflow words are stored as numbers: "wrap" is 2 and "expand" is 1.
    EXPECT_EQ(2, child->GetFont()->GetXOverflow());
    EXPECT_EQ(1, child->GetFont()->GetYOverflow());
    EXPECT_TRUE(child->GetFont()->IsSizeRelative());
    ASSERT_TRUE(child->GetCreateParams());
    // Three parameters go in and one remains: the two with id "A" share one entry, and the one
    // with an empty id is not stored.
    EXPECT_EQ(1u, child->GetCreateParams()->GetEntries().size());
    ASSERT_NE(nullptr, child->GetCreateParams()->Find(Wide("A")));
    WideString text;
    ASSERT_TRUE(child->GetStringTable());
    ASSERT_TRUE(child->GetStringTable()->GetString(Wide("LABEL"), text));
    // LABEL has texts for lcid 9 and lcid 7, and the one for 9 comes back.
    EXPECT_EQ(Wide("Go"), text);

    // Without "font" the control inherits its parent's font.
    const RCPtr<LControlDescriptor> plain = load.descriptor->mAppSkins.GetAt(0)->GetControlDescriptors().GetAt(0);
    EXPECT_TRUE(plain->GetFontInheritsFromParent());
}

TEST(DescriptionValues, SkinsAndTheirReferences)
{
    const LoadResult load = LoadPatched([](Json& d) {
        d["skins"][0]["suffixes"] = Json::array({"Big", "Dark"});
        d["skins"][0]["font"] = Json{{"family", "DejaVu Sans"}, {"size", 10.0}, {"style", 2}};
        d["skins"].push_back(Json{{"name", "Extra"}});
    });
    // "Extra" has a name but no "subControls". The load succeeds, yet the skin does not appear in
    // the descriptor.
    ASSERT_EQ(1u, load.descriptor->mAppSkins.GetCount());
    const RCPtr<LAppSkin> skin = load.descriptor->mAppSkins.GetAt(0);
    // The full name is the skin's name, two hyphens and the suffixes joined by an underscore, in
    // the order of the JSON.
    EXPECT_EQ(Wide("Skin1--Big_Dark"), skin->GetName().ToString());
    EXPECT_EQ(2, skin->GetFont()->GetStyle());
    EXPECT_EQ(1u, skin->GetControlDescriptors().GetCount());
}

} // namespace
