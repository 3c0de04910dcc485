/*
 * Builds JSON skin descriptions for tests and runs the reader over them. A test takes
 * MinimalDescription, changes the keys it is about and passes the result to Load, which serialises
 * it and goes through LoadText to LoadApplicationJsonFromBytes. The outcome comes back in one
 * LoadResult, from which ControlSkin picks a single skin. Patches reach items by index, so the
 * positions in the minimal description are something the tests rely on.
 */
#pragma once

// Descriptions for the reader tests: a small valid one to patch, and helpers
// that load JSON text from memory or from a folder.

#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionReader.h"

#include "SkinStorageTestSupport.h"

#include <string>

namespace SkinStorageTest {

using KW::Json;

// A layout object with every key.
inline Json Layout(int lOrder = 0, const std::string& xSizeReference = "self",
                   const std::string& minReference = "self")
{
    // Builds one axis. The two arguments reach only "size" and "minSize"; "maxSize" stays at
    // "self" and the position at "parent", so a test varies just the references it names.
    const auto axis = [&](const std::string& sizeReference, const std::string& limitReference) {
        return Json{{"position",
                     {{"anchor", 0.0}, {"docked", false}, {"reference", "parent"}, {"relOffset", 0.0}, {"absOffset", 0}}},
                    {"size", {{"reference", sizeReference}, {"relOffset", 0.0}, {"absOffset", 20}}},
                    {"minSize", {{"reference", limitReference}, {"relOffset", 0.0}, {"absOffset", 0}}},
                    {"maxSize", {{"reference", "self"}, {"relOffset", 0.0}, {"absOffset", 0}}}};
    };
    // Only the x axis takes the caller's references. The y axis is fixed at "self", so tests of
    // references read their results from x.
    return Json{{"clip", true},       {"zOrder", 0},
                {"lOrder", lOrder},   {"tabStop", 0},
                {"visible", true},    {"xPlacement", axis(xSizeReference, minReference)},
                {"yPlacement", axis("self", "self")}};
}

inline Json Entry(const std::string& name, const std::string& className, const std::string& skin, int lOrder = 0)
{
    return Json{{"name", name}, {"class", className}, {"skin", skin}, {"layout", Layout(lOrder)}};
}

// Every kind of item once: colorizer C, part P, non-client list N, look L,
// the control skins Framework.Panel:Main (holding "child") and
// Framework.Button:Small, and the skin Skin1 with "mainControl".
inline Json MinimalDescription()
{
    // Framework.Button:Small starts with one null look, so a look appended by a test lands at
    // index 1, not 0.
    Json document = Json::parse(R"({
      "name": "Minimal",
      "colorizers": [{"name": "C", "type": "solid", "color": "#FF0000FF"}],
      "parts": [{"name": "P", "width": 4, "height": 4, "resize": "stretch", "colorizer": "C"}],
      "nonClientLists": [{"name": "N", "parts": [{"name": "P", "offsetLeft": 0, "height": 1}]}],
      "looks": [{"name": "L", "nonClientList": "N",
                 "clientPart": {"name": "P", "offsetLeft": 0, "offsetTop": 0, "offsetRight": 0, "offsetBottom": 0},
                 "text": {"xAlignment": 0.5, "xRelOffset": [0.0, 1.0], "xAbsOffset": [0, 0],
                          "yAlignment": 0.5, "yRelOffset": [0.0, 1.0], "yAbsOffset": [0, 0], "part": "P"}}],
      "controls": [{"class": "Framework.Panel", "skin": "Main", "lookList": ["L"], "subControls": []},
                   {"class": "Framework.Button", "skin": "Small", "lookList": [null]}],
      "skins": [{"name": "Skin1", "subControls": []}]
    })");
    // Added through Entry so that both layouts carry every key. The references form a chain:
    // mainControl uses Framework.Panel:Main, whose child uses Framework.Button:Small.
    document["controls"][0]["subControls"].push_back(Entry("child", "Framework.Button", "Small"));
    document["skins"][0]["subControls"].push_back(Entry("mainControl", "Framework.Panel", "Main"));
    return document;
}

struct LoadResult {
    // Starts as a failure, so a result that was never assigned cannot pass for a successful load.
    KW::KWRESULT result = KW::E_FAIL;
    KW::RCPtr<KW::LApplicationDescriptor> descriptor;
    KW::ControlSkinMap controlSkins;
    KW::JsonLoadError error;
};

inline LoadResult LoadText(const std::string& text, const std::string& location = "::")
{
    LoadResult load;
    // The size is passed next to the pointer, so a NUL inside the text does not shorten the input.
    load.result = KW::LoadApplicationJsonFromBytes(Wide(location), Wide("Application.dsc"),
                                                   reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                                   load.descriptor, load.controlSkins, &load.error);
    return load;
}

inline LoadResult Load(const Json& document, const std::string& location = "::")
{
    return LoadText(document.dump(), location);
}

inline KW::RCPtr<KW::LSkinDescriptor> ControlSkin(const LoadResult& load, const std::string& className,
                                                 const std::string& skin)
{
    // The third field of the key stays empty. A skin that was not loaded gives a null pointer,
    // which callers can test.
    const auto found = load.controlSkins.find(KW::SkinKey{Wide(className), Wide(skin), {}});
    return found == load.controlSkins.end() ? KW::RCPtr<KW::LSkinDescriptor>() : found->second;
}

} // namespace SkinStorageTest
