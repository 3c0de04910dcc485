// Descriptions written to hurt the loader: each is refused with its reason,
// or loads with the result it must give. How long each takes is measured by
// bench/SkinLoad.cpp, never here.

#include "KWFramework/ControlBase/ExpandedControlCount.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"
#include "KWFramework/ControlBase/SkinStorage/XMLSkinStorageBackend.h"
#include "KWFramework/Utilities/Storage/FileOrResource.h"

#include "JsonReaderTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace KW;
using namespace SkinStorageTest;

namespace {

// Control skins S0 ... S<levels - 1> where each holds the next twice, the
// last two labels; the skin Skin1's mainControl uses S0, so creating it would
// make 2^(levels+1) - 1 controls from a few hundred bytes.
Json DoublingDescription(int levels)
{
    Json document = MinimalDescription();
    for (int i = 0; i < levels; ++i) {
        Json skin = {{"class", "Framework.Panel"}, {"skin", "S" + std::to_string(i)}, {"lookList", Json::array()}};
        const bool last = i == levels - 1;
        const std::string className = last ? "Framework.Label" : "Framework.Panel";
        const std::string next = last ? "Leaf" : "S" + std::to_string(i + 1);
        skin["subControls"] = Json::array({Entry("a", className, next), Entry("b", className, next)});
        document["controls"].push_back(skin);
    }
    document["controls"].push_back(Json{{"class", "Framework.Label"}, {"skin", "Leaf"}, {"lookList", Json::array()}});
    document["skins"][0]["subControls"] = Json::array({Entry("mainControl", "Framework.Panel", "S0")});
    return document;
}

TEST(HostileJson, SharedControlSkinsThatWouldMakeTooManyControlsAreRefusedByName)
{
    // 2^16 - 1 controls load; 2^17 - 1 pass the limit.
    const LoadResult within = Load(DoublingDescription(15));
    ASSERT_EQ(S_OK, within.result) << within.error.ToString();
    const LAppSkin& skin = *within.descriptor->mAppSkins.GetAt(0);
    EXPECT_EQ(65535u, CountExpandedControls(skin.GetControlDescriptors()));

    const LoadResult past = Load(DoublingDescription(16));
    EXPECT_EQ(E_FAIL, past.result);
    EXPECT_NE(std::string::npos, past.error.message.find("\"mainControl\" would make more than 100000 controls"))
        << past.error.ToString();
    EXPECT_NE(std::string::npos, past.error.message.find("\"Skin1\"")) << past.error.ToString();
    EXPECT_EQ("/skins/0", past.error.position);

    // A walk over the same graph meets each shared list once: the two
    // labels are collected once each, not 2^15 times.
    RCPtrArray<LControlDescriptor> found;
    SkinUtils::CollectControlDescriptorsOfClass(skin.GetControlDescriptors().GetAt(0), Wide("Framework.Label"),
                                                found);
    ASSERT_EQ(2u, found.GetCount());
    EXPECT_EQ(Wide("a"), found.GetAt(0)->GetInstanceName());
    EXPECT_EQ(Wide("b"), found.GetAt(1)->GetInstanceName());
}

TEST(HostileJson, ExpandedCountsStopAboveTheirLimit)
{
    const LoadResult load = Load(DoublingDescription(10));
    ASSERT_EQ(S_OK, load.result) << load.error.ToString();
    const RCPtrArray<LControlDescriptor>& top = load.descriptor->mAppSkins.GetAt(0)->GetControlDescriptors();
    struct CountCase {
        std::uint64_t limit;
        std::uint64_t count;
    };
    for (const CountCase& c : {CountCase{100000, 2047}, CountCase{2047, 2047}, CountCase{2046, 2047},
                               CountCase{10, 11}, CountCase{0, 1}})
        EXPECT_EQ(c.count, CountExpandedControls(top, c.limit)) << c.limit;
    EXPECT_EQ("", DescribeControlsPastLimit(top, Wide("Skin1"), 2047));
    EXPECT_NE("", DescribeControlsPastLimit(top, Wide("Skin1"), 2046));
}

class RefusedReads : public ::testing::Test {
protected:
    JsonLoadError LoadFrom(const std::string& folder)
    {
        RCPtr<LApplicationDescriptor> descriptor;
        ControlSkinMap skins;
        JsonLoadError error;
        EXPECT_EQ(E_FAIL, LoadApplicationJson(Wide(folder), Wide("Application.dsc"), descriptor, skins, &error));
        EXPECT_FALSE(descriptor);
        return error;
    }

    TempFolder mFolder;
};

TEST_F(RefusedReads, SayWhyTheDescriptionWasNotRead)
{
    struct ReadCase {
        const char* what;
        std::function<void(const TempFolder&)> make;
        const char* reason;
    };
    const ReadCase cases[] = {
        {"nothing there", [](const TempFolder&) {}, "no such file"},
        {"a folder of that name", [](const TempFolder& f) { f.MakeFolder("case/Application.dsc"); },
         "not a regular file"},
        {"a file past the bound",
         [](const TempFolder& f) {
             const std::string path = f.Write("case/Application.dsc", "{}");
             std::filesystem::resize_file(path, kMaxFileOrResourceSize + 1);
         },
         "larger than 16 MiB"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(mFolder.Path("case"));
        std::filesystem::create_directories(mFolder.Path("case"));
        c.make(mFolder);
        const JsonLoadError error = LoadFrom(mFolder.Path("case"));
        EXPECT_EQ(c.reason, error.message) << error.ToString();
        EXPECT_NE(std::string::npos, error.file.find("Application.dsc")) << error.ToString();
    }
}

TEST(HostileJson, ABrokenSkinFileIsLeftOutAndLogged)
{
    TempFolder folder;
    folder.Write("Broken.appskin", "{\"subControls\": [");
    Json document = MinimalDescription();
    document["skins"].push_back(Json{{"name", "Broken"}});
    document["skins"].push_back(Json{{"name", "Missing"}});
    testing::internal::CaptureStderr();
    const LoadResult load = Load(document, folder.Path());
    const std::string logged = testing::internal::GetCapturedStderr();
    ASSERT_EQ(S_OK, load.result) << load.error.ToString();
    ASSERT_EQ(1u, load.descriptor->mAppSkins.GetCount());
    EXPECT_NE(std::string::npos, logged.find("The skin \"Broken\" is left out: ")) << logged;
    EXPECT_NE(std::string::npos, logged.find("Broken.appskin: line 1, column 18: ")) << logged;
    EXPECT_NE(std::string::npos, logged.find("The skin \"Missing\" is left out: Missing.appskin: no such file"))
        << logged;
}

// XML documents: each case is a string store or a skins store, with what
// the load gives.
class HostileXml : public ::testing::Test {
protected:
    KWRESULT Strings(const std::string& text)
    {
        testing::internal::CaptureStderr();
        const KWRESULT result =
            mBackend.ParseStringStore(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        mLogged = testing::internal::GetCapturedStderr();
        return result;
    }
    KWRESULT Skins(const std::string& text)
    {
        testing::internal::CaptureStderr();
        const KWRESULT result = mBackend.ParseSkinsStore(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        mLogged = testing::internal::GetCapturedStderr();
        return result;
    }
    std::u16string Text(const char* id)
    {
        const auto table = mBackend.GetCurrentSkinList().find(XmlStringTableKey(WideString(), Wide("App")));
        if (table == mBackend.GetCurrentSkinList().end())
            return u"<no table>";
        const auto entry = table->second->GetEntries().find(Wide(id));
        if (entry == table->second->GetEntries().end())
            return u"<no id>";
        return std::u16string(entry->second.texts.at(9).GetView());
    }

    XmlSkinStorageBackend mBackend{Wide("App")};
    std::string mLogged;
};

std::string StringStore(const std::string& body, const std::string& doctype = "")
{
    return doctype + R"(<Root><StringTable ID="|App"><String ID="T"><Locale LCID="9">)" + body +
           "</Locale></String></StringTable></Root>";
}

std::string Repeat(const std::string& text, std::size_t times)
{
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

TEST_F(HostileXml, NestedEntitiesFailOnTheirAmplification)
{
    std::string doctype = "<!DOCTYPE Root [<!ENTITY a0 \"lol\">";
    for (int i = 1; i <= 10; ++i)
        doctype += "<!ENTITY a" + std::to_string(i) + " \"" + Repeat("&a" + std::to_string(i - 1) + ";", 10) + "\">";
    doctype += "]>";
    EXPECT_EQ(E_FAIL, Strings(StringStore("&a10;", doctype)));
    EXPECT_NE(std::string::npos, Narrow(mBackend.GetErrorText()).find("amplification")) << Narrow(mBackend.GetErrorText());
}

TEST_F(HostileXml, LongTextsInManyRunsAreKeptWhole)
{
    // 4 MiB of references, each a run of its own.
    ASSERT_EQ(S_OK, Strings(StringStore(Repeat("&amp;", 800000) + "end")));
    EXPECT_EQ(std::u16string(800000, u'&') + u"end", Text("T"));
    // 200,000 Locale elements of one string append to one text, after the
    // text of the store before.
    ASSERT_EQ(S_OK, Strings(StringStore("x</Locale>" + Repeat("<Locale LCID=\"9\">ab</Locale>", 200000) +
                                        "<Locale LCID=\"9\">")));
    std::u16string many = u"x";
    for (int i = 0; i < 200000; ++i)
        many += u"ab";
    EXPECT_EQ(std::u16string(800000, u'&') + u"end" + many, Text("T"));

    const std::string value = Repeat("line &#169;\n", 100000);
    ASSERT_EQ(S_OK, Skins(R"(<R><Skins><Skin Name="S"><SubControl Class="C" Name="n"><Skin Name="M"/>)"
                          R"(<CreateParamList><CreateParam ID="Big" Type="String">)" + value +
                          "</CreateParam><CreateParam ID=\"Empty\" Type=\"String\"></CreateParam>"
                          "</CreateParamList></SubControl></Skin></Skins></R>"));
    const RCPtr<LControlDescriptor>& control =
        mBackend.GetLoadedDescriptor().GetAt(0)->GetSkin()->GetSubControls()->GetAt(0);
    ASSERT_TRUE(control->GetCreateParams());
    const CreateParamEntry* big = control->GetCreateParams()->Find(Wide("Big"));
    ASSERT_NE(nullptr, big);
    EXPECT_EQ(100000u * 7u, big->value.GetLength());
    EXPECT_EQ(Wide(Repeat("line \xC2\xA9\n", 3)), big->value.Mid(0, 21));
    // An element without text stores nothing, as before.
    EXPECT_EQ(nullptr, control->GetCreateParams()->Find(Wide("Empty")));
}

TEST_F(HostileXml, OneElementsTextStopsAtSixteenMebibytes)
{
    // 17 Mi units out of a document large enough that the expansion stays
    // under the amplification limit.
    const std::string doctype = "<!DOCTYPE Root [<!ENTITY e \"" + std::string(16384, 'x') + "\">]><!--" +
                                std::string(400000, ' ') + "-->";
    EXPECT_EQ(E_FAIL, Strings(StringStore(Repeat("&e;", 17 * 64), doctype)));
    EXPECT_EQ("the text of one element is larger than 16 MiB", Narrow(mBackend.GetErrorText()));
    // Just under the cap is fine.
    EXPECT_EQ(S_OK, Strings(StringStore(Repeat("&e;", 16 * 64 - 1), doctype))) << Narrow(mBackend.GetErrorText());
}

// Look lists: a refused list leaves no list current, and an index the
// format cannot hold is ignored.
TEST_F(HostileXml, LookIndicesLandOnlyInTheirOwnListAndSlot)
{
    const std::string items = R"(<R><Colorizers><Colorizer Name="HRed" ColorType="Solid" Color="FFFF0000"/></Colorizers>
        <Parts><Part Name="HFill" Width="1" Height="1" ResizeType="Stretch" ColorizerName="HRed"/></Parts>
        <Looks><Look Name="HLook"><ClientPart Name="HFill" OffsetLeft="0" OffsetTop="0" OffsetRight="0"
        OffsetBottom="0"/></Look></Looks>)";
    struct IndexCase {
        const char* what;
        const char* lists;
        bool slot0;
        bool slot1;
    };
    const IndexCase cases[] = {
        {"a refused list after a good one",
         R"(<LookList Name="Good" NumLooks="2"/><LookList Name="Huge" NumLooks="5000"><Look Name="HLook" Index="1"/>
            </LookList>)", false, false},
        {"an index past 2^31", R"(<LookList Name="Good" NumLooks="2"><Look Name="HLook" Index="2147483648"/>
            </LookList>)", false, false},
        {"an index of 2^32", R"(<LookList Name="Good" NumLooks="2"><Look Name="HLook" Index="4294967296"/>
            </LookList>)", false, false},
        {"an index below -2^31", R"(<LookList Name="Good" NumLooks="2"><Look Name="HLook" Index="-2147483649"/>
            </LookList>)", false, false},
        {"a good index", R"(<LookList Name="Good" NumLooks="2"><Look Name="HLook" Index="1"/></LookList>)", false,
         true},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.what);
        XmlSkinStorageBackend backend(Wide("App"));
        const std::string text = items + "<LookLists>" + c.lists +
                                 R"(</LookLists><Skins><Skin Name="S"><SubControl Class="C" Name="n">)"
                                 R"(<Skin Name="M" LookList="Good"/></SubControl></Skin></Skins></R>)";
        testing::internal::CaptureStderr();
        ASSERT_EQ(S_OK, backend.ParseSkinsStore(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        testing::internal::GetCapturedStderr();
        const RCPtr<LControlDescriptor>& control =
            backend.GetLoadedDescriptor().GetAt(0)->GetSkin()->GetSubControls()->GetAt(0);
        const RCPtr<LookDescriptorList>& looks = control->GetSkin()->GetLooks();
        ASSERT_TRUE(looks);
        ASSERT_EQ(2u, looks->GetCount());
        EXPECT_EQ(c.slot0, static_cast<bool>(looks->GetAt(0)));
        EXPECT_EQ(c.slot1, static_cast<bool>(looks->GetAt(1)));
    }
}

} // namespace
