// Descriptions written to hurt the loader: each is refused with its reason,
// or loads with the result it must give. How long each takes is measured by
// bench/SkinLoad.cpp, never here.

#include "KWFramework/ControlBase/ExpandedControlCount.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LDockedPart.h"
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
#include <string_view>

using namespace KW;
using namespace SkinStorageTest;

namespace {

// Control skins S0 ... S<levels - 1> where each holds the next twice, the
// last two labels; the skin Skin1's mainControl uses S0, so creating it would
// make 2^(levels+1) - 1 controls from a few hundred bytes.
Json DoublingDescription(int levels)
{
    // With two levels S0 holds two S1 panels and each of these two labels: 1 + 2 + 4 = 7 controls
    // out of three control skins. One more level doubles the result but adds a single entry to the
    // document.
    Json document = MinimalDescription();
    for (int i = 0; i < levels; ++i) {
        Json skin = {{"class", "Framework.Panel"}, {"skin", "S" + std::to_string(i)}, {"lookList", Json::array()}};
        const bool last = i == levels - 1;
        const std::string className = last ? "Framework.Label" : "Framework.Panel";
        const std::string next = last ? "Leaf" : "S" + std::to_string(i + 1);
        // Both entries name the same control skin, which is what makes the graph shared. Except
        // for the first skin, each is named before its own definition follows, so the loader also
        // has to resolve names that come later in the array.
        skin["subControls"] = Json::array({Entry("a", className, next), Entry("b", className, next)});
        document["controls"].push_back(skin);
    }
    document["controls"].push_back(Json{{"class", "Framework.Label"}, {"skin", "Leaf"}, {"lookList", Json::array()}});
    // Replaces the controls MinimalDescription gave the skin, so that the expanded count comes
    // from the doubling graph alone.
    document["skins"][0]["subControls"] = Json::array({Entry("mainControl", "Framework.Panel", "S0")});
    return document;
}

TEST(HostileJson, SharedControlSkinsThatWouldMakeTooManyControlsAreRefusedByName)
{
    // 2^16 - 1 controls load; 2^17 - 1 pass the limit.
    const LoadResult within = Load(DoublingDescription(15));
    ASSERT_EQ(S_OK, within.result) << within.error.ToString();
    const LAppSkin& skin = *within.descriptor->mAppSkins.GetAt(0);
    // The levels add up to 1 + 2 + 4 + ... + 32768 = 65535, the control at the top included. One
    // level more gives 131071, so the limit of 100000 lies between the two documents.
    EXPECT_EQ(65535u, CountExpandedControls(skin.GetControlDescriptors()));

    const LoadResult past = Load(DoublingDescription(16));
    EXPECT_EQ(E_FAIL, past.result);
    EXPECT_NE(std::string::npos, past.error.message.find("\"mainControl\" would make more than 100000 controls"))
        << past.error.ToString();
    EXPECT_NE(std::string::npos, past.error.message.find("\"Skin1\"")) << past.error.ToString();
    // The position is that of the skin whose control would be expanded, not of one of the shared
    // control skins, as none of those is too large by its own entry.
    EXPECT_EQ("/skins/0", past.error.position);

    // A walk over the same graph meets each shared list once: the two
    // labels are collected once each, not 2^15 times.
    RCPtrArray<LControlDescriptor> found;
    // The panel at the top is the starting point, and the labels lie 15 levels below it. A walk
    // that followed each entry again would pass over tens of thousands of controls to reach the
    // same two descriptors.
    SkinUtils::CollectControlDescriptorsOfClass(skin.GetControlDescriptors().GetAt(0), Wide("Framework.Label"),
                                                found);
    ASSERT_EQ(2u, found.GetCount());
    EXPECT_EQ(Wide("a"), found.GetAt(0)->GetInstanceName());
    EXPECT_EQ(Wide("b"), found.GetAt(1)->GetInstanceName());
}

TEST(HostileJson, ExpandedCountsStopAboveTheirLimit)
{
    // Ten levels make 2^11 - 1 = 2047 controls, a number small enough to put limits right below,
    // at and far above it.
    const LoadResult load = Load(DoublingDescription(10));
    ASSERT_EQ(S_OK, load.result) << load.error.ToString();
    const RCPtrArray<LControlDescriptor>& top = load.descriptor->mAppSkins.GetAt(0)->GetControlDescriptors();
    struct CountCase {
        std::uint64_t limit;
        std::uint64_t count;
    };
    // Up to the limit the count is exact; beyond it the answer is the limit plus one, which says
    // "too many" without counting on. A limit of 2047 still gives 2047, 2046 gives 2047 as its
    // overflow value, 10 gives 11 and 0 gives 1.
    for (const CountCase& c : {CountCase{100000, 2047}, CountCase{2047, 2047}, CountCase{2046, 2047},
                               CountCase{10, 11}, CountCase{0, 1}})
        EXPECT_EQ(c.count, CountExpandedControls(top, c.limit)) << c.limit;
    // Reaching the limit exactly is allowed and gives an empty description; a text appears from
    // one control above it.
    EXPECT_EQ("", DescribeControlsPastLimit(top, Wide("Skin1"), 2047));
    EXPECT_NE("", DescribeControlsPastLimit(top, Wide("Skin1"), 2046));
}

class RefusedReads : public ::testing::Test {
protected:
    // Expects the load to fail without leaving a descriptor, and returns the error for the caller
    // to compare. The checks do not stop the test, so the reason is still compared when one of
    // them fails.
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
    // Each case prepares the folder "case" in its own way, and the reason has to match the error
    // message in full, not just occur in it.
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
             // One byte past the bound is enough. Resizing sets the length without writing 16 MiB
             // of content, so the case stays cheap.
             std::filesystem::resize_file(path, kMaxFileOrResourceSize + 1);
         },
         "larger than 16 MiB"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases use the same folder, and the second one puts a folder where the third one
        // writes a file. Without removing the tree first, a case would meet what the one before it
        // left behind.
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
    // The text breaks off after its 17th character, the opening bracket of the array. The error is
    // therefore expected at column 18, just behind the end.
    folder.Write("Broken.appskin", "{\"subControls\": [");
    Json document = MinimalDescription();
    // An entry with nothing but a name is read from a file of that name with the ending ".appskin"
    // in the folder of the document. The second entry has no such file, so both a damaged and an
    // absent file are covered.
    document["skins"].push_back(Json{{"name", "Broken"}});
    document["skins"].push_back(Json{{"name", "Missing"}});
    testing::internal::CaptureStderr();
    const LoadResult load = Load(document, folder.Path());
    const std::string logged = testing::internal::GetCapturedStderr();
    ASSERT_EQ(S_OK, load.result) << load.error.ToString();
    // Just the skin written in the document itself remains. One unusable skin file does not make
    // the whole load fail; it costs that skin and a line in the log.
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
    // Parses a string store out of memory and keeps what was logged meanwhile. The back end is the
    // fixture's own, so several calls in one test build on each other's texts.
    KWRESULT Strings(const std::string& text)
    {
        testing::internal::CaptureStderr();
        const KWRESULT result =
            mBackend.ParseStringStore(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        mLogged = testing::internal::GetCapturedStderr();
        return result;
    }
    // The same for a skins store. Only one capture of the error stream can be active at a time, so
    // a test must not start its own around this call.
    KWRESULT Skins(const std::string& text)
    {
        testing::internal::CaptureStderr();
        const KWRESULT result = mBackend.ParseSkinsStore(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        mLogged = testing::internal::GetCapturedStderr();
        return result;
    }
    // Gives the text of language 9. The key with an empty first part belongs to the table the
    // stores write as "|App". A missing table or id yields a readable marker, so the comparison
    // that fails shows which step found nothing.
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

// Wraps the body as the text of language 9 of the string T. The body goes in as it is, so
// references and markup in it are seen by the parser, and a doctype defining the entities comes in
// front of the root element.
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

std::u16string Repeat16(const std::u16string& text, std::size_t times)
{
    std::u16string out;
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

TEST_F(HostileXml, NestedEntitiesFailOnTheirAmplification)
{
    // Each entity names the one below it ten times, so "&a10;" stands for 10^10 copies of "lol",
    // about 30 GB out of less than a kilobyte. The parser has to give up on the ratio, long before
    // the text is complete.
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
    // The text a later store gives a string follows the text of the store
    // before.
    ASSERT_EQ(S_OK, Strings(StringStore(Repeat("ab", 200000))));
    EXPECT_EQ(std::u16string(800000, u'&') + u"end" + Repeat16(u"ab", 200000), Text("T"));

    // The reference stands for one character, so a line of 12 written characters becomes 7 units,
    // the line end included. That gives the expected length of 100000 times 7.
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
    // The first 21 units are three whole lines. They show that the pieces around the references
    // were joined in order, which the length alone would not tell.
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
    // A chain in which each element needs the one before: the look uses the part, and the part
    // uses the colorizer. With a working look in place, an empty slot can be put down to the index
    // or the list.
    const std::string items = R"(<R><Colorizers><Colorizer Name="HRed" ColorType="Solid" Color="FFFF0000"/></Colorizers>
        <Parts><Part Name="HFill" Width="1" Height="1" ResizeType="Stretch" ColorizerName="HRed"/></Parts>
        <Looks><Look Name="HLook"><ClientPart Name="HFill" OffsetLeft="0" OffsetTop="0" OffsetRight="0"
        OffsetBottom="0"/></Look></Looks>)";
    // The two flags say whether a look is expected in the slot of that index of the list "Good".
    struct IndexCase {
        const char* what;
        const char* lists;
        bool slot0;
        bool slot1;
    };
    // In the first case the look belongs to the refused list; had "Good" stayed current, it would
    // land in slot 1 there. The other numbers do not fit 32 bits: cut down to that width,
    // 4294967296 would become 0 and fill the first slot, and 2147483648 would turn negative.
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
        // A new back end for each case, since all of them define the same names and a look left by
        // an earlier list would hide a missing one.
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
        // NumLooks alone fixes the size of the list, so both slots exist even when no look was put
        // in them.
        ASSERT_EQ(2u, looks->GetCount());
        EXPECT_EQ(c.slot0, static_cast<bool>(looks->GetAt(0)));
        EXPECT_EQ(c.slot1, static_cast<bool>(looks->GetAt(1)));
    }
}

// Descriptions whose cost grew faster than their size: each shape once, at a
// size where that growth took seconds to load or free. Each must load (or be
// refused) with the right result and be freed again.
std::string Numbered(const std::string& prefix, int i)
{
    return prefix + std::to_string(i);
}

std::string JsonEntry(const std::string& name, const std::string& className, const std::string& skin)
{
    // The layout is turned into text once and reused, because the shapes below call this for
    // thousands of entries. They build plain text and not a document object, so that the time goes
    // into loading.
    static const std::string layout = Layout().dump();
    return R"({"name": ")" + name + R"(", "class": ")" + className + R"(", "skin": ")" + skin + R"(", "layout": )" +
           layout + "}";
}

// Leaves the array of controls, the skin, the array of skins and the document open. Whoever uses
// it has to close them with "]}]}" after the entries.
const char kOneSkin[] = R"("skins": [{"name": "Skin1", "subControls": [)";

// A description of one part P, one look L (client P, optionally with the
// list N) and the control skin Main with the given look list.
std::string LookDescription(const std::string& extraArrays, const std::string& lookList, bool withList)
{
    // The extra arrays are placed between the parts and the looks, so the argument is either empty
    // or ends with a comma. With the list N used by the look, they also have to define N.
    return R"({"colorizers": [{"name": "C", "type": "solid", "color": "#FF0000FF"}],)"
           R"("parts": [{"name": "P", "width": 4, "height": 4, "resize": "stretch", "colorizer": "C"}],)" +
           extraArrays + R"("looks": [{"name": "L", )" + (withList ? R"("nonClientList": "N", )" : "") +
           R"("clientPart": {"name": "P", "offsetLeft": 0, "offsetTop": 0, "offsetRight": 0, "offsetBottom": 0}}],)"
           R"("controls": [{"class": "Framework.Panel", "skin": "Main", "lookList": [)" + lookList + "]}]," +
           kOneSkin + JsonEntry("mainControl", "Framework.Panel", "Main") + "]}]}";
}

// A new object is a snapshot: each member asks its registry for the current number when the object
// is made. Taking one before and one after some work shows whether anything stayed registered.
struct RegistrySizes {
    std::uint32_t colorizers = LColorizer::GetRegisteredCount();
    std::uint32_t dockedParts = LDockedPart::GetRegisteredCount();
    std::uint32_t looks = LLookDescriptorBase::GetRegisteredCount();
    std::uint32_t controls = LControlDescriptor::GetRegisteredCount();

    bool operator==(const RegistrySizes&) const = default;
};

// The sanitizer build reads the shapes at a tenth of their size: it looks
// for memory faults there, and its instrumented code is many times slower.
#ifdef KW_SANITIZER_BUILD
constexpr int kShapeScale = 10;
#else
constexpr int kShapeScale = 1;
#endif

TEST(HostileShapes, LargeDescriptionsLoadAndFreeWhole)
{
    // The size is the full number of items before the scale is applied; run gets the scaled number
    // and builds, loads and checks its own description.
    struct ShapeCase {
        const char* what;
        int size;
        std::function<void(int)> run;
    };
    const ShapeCase cases[] = {
        {"sibling controls of one XML skin, in falling layout order", 10000,
         [](int n) {
             // The layout order falls as the controls are read: c0 gets n and the last one gets 1.
             // Each new control therefore belongs in front of all those before it, which is the
             // costly order for a list kept sorted while it grows.
             std::string text = R"(<R><Skins><Skin Name="S">)";
             for (int i = 0; i < n; ++i)
                 text += R"(<SubControl Class="C" Name=")" + Numbered("c", i) + R"(" LayoutOrder=")" +
                         std::to_string(n - i) + R"("><Skin Name="M"/></SubControl>)";
             text += "</Skin></Skins></R>";
             XmlSkinStorageBackend backend(Wide("App"));
             testing::internal::CaptureStderr();
             ASSERT_EQ(S_OK, backend.ParseSkinsStore(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
             testing::internal::GetCapturedStderr();
             const SubControlList& list = *backend.GetLoadedDescriptor().GetAt(0)->GetSkin()->GetSubControls();
             ASSERT_EQ(static_cast<std::uint32_t>(n), list.GetCount());
             // In the finished list the control read last comes first: with 10000 controls c9999
             // has order 1, and c0 with order 10000 stands at the end.
             EXPECT_EQ(Wide(Numbered("c", n - 1).c_str()), list.GetAt(0)->GetInstanceName());
             EXPECT_EQ(Wide("c0"), list.GetAt(list.GetCount() - 1)->GetInstanceName());
             for (std::uint32_t i = 1; i < list.GetCount(); ++i)
                 ASSERT_LT(list.GetAt(i - 1)->GetLayout()->lOrder, list.GetAt(i)->GetLayout()->lOrder) << i;
         }},
        {"entries of one look list", 150000,
         [](int n) {
             // The first entry is written outside the loop so that each further one can bring its
             // own comma. All entries name the same look, and still each of them has to take a
             // place in the list.
             std::string lookList = "\"L\"";
             for (int i = 1; i < n; ++i)
                 lookList += ", \"L\"";
             LoadResult load = LoadText(LookDescription("", lookList, false));
             ASSERT_EQ(S_OK, load.result) << load.error.ToString();
             EXPECT_EQ(static_cast<std::uint32_t>(n),
                       ControlSkin(load, "Framework.Panel", "Main")->GetLooks()->GetCount());
         }},
        {"control skins each named before it is defined", 8000,
         [](int n) {
             // The entries belong to Main, the first control skin of the array, while the skins
             // they name follow after it. When an entry is read, its skin is still unknown, so n
             // open references wait to be filled in.
             std::string entries;
             std::string skins;
             for (int i = 0; i < n; ++i) {
                 entries += std::string(i ? ", " : "") + JsonEntry(Numbered("c", i), "Framework.Label", Numbered("S", i));
                 skins += R"(, {"class": "Framework.Label", "skin": ")" + Numbered("S", i) + R"(", "lookList": []})";
             }
             const std::string text = R"({"controls": [{"class": "Framework.Panel", "skin": "Main", "lookList": [],)"
                                      R"("subControls": [)" + entries + "]}" + skins + "]," + kOneSkin +
                                      JsonEntry("mainControl", "Framework.Panel", "Main") + "]}]}";
             LoadResult load = LoadText(text);
             ASSERT_EQ(S_OK, load.result) << load.error.ToString();
             const SubControlList& list = *ControlSkin(load, "Framework.Panel", "Main")->GetSubControls();
             ASSERT_EQ(static_cast<std::uint32_t>(n), list.GetCount());
             // The last entry has to end up with its own skin, S7999 at full size, and not with
             // one that another waiting entry asked for.
             EXPECT_EQ(Wide(Numbered("S", n - 1).c_str()), list.GetAt(list.GetCount() - 1)->GetSkin()->GetSkinName());
         }},
        {"colorizers, each sorting before the ones read", 100000,
         [](int n) {
             std::string colorizers;
             char color[16];
             for (int i = 0; i < n; ++i) {
                 // The colour value falls by one for each colorizer: #FFFFFFFF, then #FFFFFEFF and
                 // so on, so no two are equal. With at most 100000 steps it stays within six
                 // digits, and the text needs 10 of the 16 bytes.
                 std::snprintf(color, sizeof color, "#%06XFF", 0xFFFFFF - i);
                 colorizers += std::string(i ? ", " : "") + R"({"name": ")" + Numbered("C", i) +
                               R"(", "type": "solid", "color": ")" + color + "\"}";
             }
             const std::string text = R"({"colorizers": [)" + colorizers + "]," + kOneSkin + "]}]}";
             LoadResult load = LoadText(text);
             ASSERT_EQ(S_OK, load.result) << load.error.ToString();
         }},
        {"docked parts of one non-client list", 100000,
         [](int n) {
             std::string parts;
             // The offsets run from n down to 1, and the client part of the look has 0, so no two
             // docked parts of the document are alike.
             for (int i = 0; i < n; ++i)
                 parts += std::string(i ? ", " : "") + R"({"name": "P", "offsetLeft": )" + std::to_string(n - i) + "}";
             // Taken before this load and apart from the snapshot of the outer loop, because the
             // growth is checked while the description is still alive.
             const RegistrySizes before;
             LoadResult load = LoadText(LookDescription(R"("nonClientLists": [{"name": "N", "parts": [)" + parts +
                                                            "]}],",
                                                        "\"L\"", true));
             ASSERT_EQ(S_OK, load.result) << load.error.ToString();
             // The n parts of the list and the one client part of the look make n + 1 new entries:
             // 100001 at full size.
             EXPECT_EQ(before.dockedParts + static_cast<std::uint32_t>(n) + 1u, LDockedPart::GetRegisteredCount());
         }},
    };
    const RegistrySizes before;
    for (const ShapeCase& c : cases) {
        const int n = c.size / kShapeScale;
        SCOPED_TRACE(std::to_string(n) + " " + c.what);
        // The back end or the loaded description is local to the case and is destroyed when this
        // returns. A failed assertion inside leaves the case alone, so the comparison of the
        // registries still takes place.
        c.run(n);
        // Everything the description made is gone again with it.
        EXPECT_EQ(before, RegistrySizes());
    }
}

// A 2 MiB entity named in a number of strings (or attribute values): each
// string and the expansion stay within their own bounds.
std::string StringsOfOneEntity(int count, bool inAttributes)
{
    // The entity is defined once with its full 2 MiB in the document. That keeps the growth low
    // enough for the bound on text to be reached before the one on amplification.
    std::string text = "<!DOCTYPE Root [<!ENTITY e \"" + std::string(2u << 20, 'x') +
                       "\">]><Root><StringTable ID=\"|App\">";
    // In the first form the entity is the text of the strings T0, T1 and so on; in the second it
    // is the value of their ID attribute. A single use is far below the 16 MiB allowed for one
    // element.
    for (int i = 0; i < count; ++i)
        text += inAttributes ? std::string(R"(<String ID="&e;"/>)")
                             : R"(<String ID=")" + Numbered("T", i) + R"("><Locale LCID="9">&e;</Locale></String>)";
    return text + "</StringTable></Root>";
}

TEST_F(HostileXml, TheTextOfOneDocumentStopsAtSixtyFourMebibytes)
{
    // 33 times 2 MiB are 66 MiB, the first odd count whose text passes 64 MiB. No single string is
    // too long, so the message has to be the one about the whole document.
    EXPECT_EQ(E_FAIL, Strings(StringsOfOneEntity(33, false)));
    EXPECT_EQ("the text of the document is larger than 64 MiB", Narrow(mBackend.GetErrorText()));
}

TEST_F(HostileXml, AttributeValuesCountAsTextOfTheDocument)
{
    // The same 66 MiB with no text between the tags at all, so values of attributes have to be
    // added to the same sum.
    EXPECT_EQ(E_FAIL, Strings(StringsOfOneEntity(33, true)));
    EXPECT_EQ("the text of the document is larger than 64 MiB", Narrow(mBackend.GetErrorText()));
}

// Element names from an entity are text of the document like any other.
TEST_F(HostileXml, ElementNamesCountAsTextOfTheDocument)
{
    // The entity holds a whole empty element whose name is 2 MiB long. Each reference then
    // delivers a name and neither text nor an attribute.
    const std::string doctype =
        "<!DOCTYPE Root [<!ENTITY e \"<" + std::string(2u << 20, 'n') + "/>\">]><Root><StringTable ID=\"|App\">";
    EXPECT_EQ(E_FAIL, Strings(doctype + Repeat("&e;", 33) + "</StringTable></Root>"));
    EXPECT_EQ("the text of the document is larger than 64 MiB", Narrow(mBackend.GetErrorText()));
}

// The attributes of one element are expanded whole before any is handed
// over: the expansion itself is refused, long before the bound on text
// could count them.
TEST_F(HostileXml, OneElementsAttributesAreRefusedWhileExpanded)
{
    std::string attributes;
    // The names a0 to a39 differ, because XML does not allow an attribute twice in one element.
    // Together the values would expand to 80 MiB within a single start tag.
    for (int i = 0; i < 40; ++i)
        attributes += " " + Numbered("a", i) + "=\"&e;\"";
    const std::string document = "<!DOCTYPE Root [<!ENTITY e \"" + std::string(2u << 20, 'x') +
                                 "\">]><Root><StringTable ID=\"|App\"><String" + attributes +
                                 "/></StringTable></Root>";
    EXPECT_EQ(E_FAIL, Strings(document));
    EXPECT_NE(std::string::npos, Narrow(mBackend.GetErrorText()).find("amplification")) << Narrow(mBackend.GetErrorText());
}

TEST_F(HostileXml, ADocumentOfJustUnderSixtyFourMebibytesLoads)
{
    // 31 times 2 MiB are 62 MiB, which leaves room for the names and ids that count as text too.
    // With 32 the entity alone would fill the 64 MiB.
    EXPECT_EQ(S_OK, Strings(StringsOfOneEntity(31, false))) << Narrow(mBackend.GetErrorText());
    // T30 is the last of the strings. Its full length shows that the text was not cut as the sum
    // came near the bound.
    EXPECT_EQ(2u << 20, Text("T30").size());
}

// Writes each unit as it is, without pairing surrogates, so a broken one reaches the parser
// unchanged. The letter A becomes the bytes 41 00 in little-endian order and 00 41 in big-endian
// order.
std::string Utf16(std::u16string_view text, bool bigEndian, bool byteOrderMark)
{
    std::string bytes;
    const auto put = [&](char16_t unit) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    };
    if (byteOrderMark)
        put(u'\uFEFF');
    for (const char16_t unit : text)
        put(unit);
    return bytes;
}

TEST_F(HostileXml, UnpairedSurrogatesOfUtf16AreRefusedAtTheirLine)
{
    // Line and column are those of the unpaired unit and count from 1. For the document that loads
    // they are 0 and are not compared.
    struct SurrogateCase {
        const char* what;
        std::u16string text;
        bool bigEndian;
        bool byteOrderMark;
        KWRESULT result;
        std::int32_t line;
        std::int32_t column;
    };
    // The second line of this head is 55 characters long. With an "a" behind it at column 56, the
    // surrogate stands at column 57, as the first two cases expect.
    const std::u16string head = u"<Root>\n<StringTable ID=\"|App\"><String ID=\"T\"><Locale LCID=\"9\">";
    const std::u16string tail = u"</Locale></String></StringTable></Root>";
    const SurrogateCase cases[] = {
        {"a lone high surrogate, little-endian", head + u"a\xD800" u"b" + tail, false, true, E_FAIL, 2, 57},
        {"a lone high surrogate, big-endian without a mark", head + u"a\xD800" u"b" + tail, true, false, E_FAIL, 2, 57},
        {"a lone low surrogate", head + u"\r\na\xDC00" + tail, false, true, E_FAIL, 3, 2},
        {"a high surrogate at the end", u"<Root>\n\n\n\xD800", false, true, E_FAIL, 4, 1},
        {"a pair", head + u"a\xD83D\xDE00" u"b" + tail, false, true, S_OK, 0, 0},
    };
    for (const SurrogateCase& c : cases) {
        SCOPED_TRACE(c.what);
        const KWRESULT result = Strings(Utf16(c.text, c.bigEndian, c.byteOrderMark));
        EXPECT_EQ(c.result, result) << Narrow(mBackend.GetErrorText());
        if (Failed(result)) {
            EXPECT_EQ("the document holds a UTF-16 surrogate without its pair", Narrow(mBackend.GetErrorText()));
            EXPECT_EQ(c.line, mBackend.GetErrorLine());
            EXPECT_EQ(c.column, mBackend.GetErrorColumn());
        } else {
            // The pair is the last case and shares the back end with the refused ones. The exact
            // text shows that none of their letters stayed in T.
            EXPECT_EQ(u"a\xD83D\xDE00" u"b", Text("T"));
        }
    }
}

TEST_F(HostileXml, HandlerErrorsSayWhereTheParserWas)
{
    // The control has no class, and the error points to the start of its element: the third line,
    // behind three blanks, so column 4. The place comes from the parser although the complaint is
    // the loader's own.
    EXPECT_EQ(E_FAIL, Skins("<R><Skins><Skin Name=\"S\">\n\n   <SubControl Name=\"x\"/></Skin></Skins></R>"));
    EXPECT_NE(std::string::npos, Narrow(mBackend.GetErrorText()).find("Bad Subcontrol Element"));
    EXPECT_EQ(3, mBackend.GetErrorLine());
    EXPECT_EQ(4, mBackend.GetErrorColumn());
    EXPECT_NE(std::string::npos, mLogged.find("line 3, column 4: Runtime Error : Bad Subcontrol")) << mLogged;
    // Expat's own errors carry both as well.
    EXPECT_EQ(E_FAIL, Skins("<R>\n  <Skins></R>"));
    // The second line has two blanks, the seven characters of "<Skins>" and "</" before the name
    // that does not match, which puts the error at column 12.
    EXPECT_EQ(2, mBackend.GetErrorLine());
    EXPECT_EQ(12, mBackend.GetErrorColumn());
}

TEST_F(HostileXml, ANameIsDefinedOnceInAStore)
{
    const std::string colorizer = R"(<Colorizer Name="C" ColorType="Solid" Color="FFFF0000"/>)";
    const std::string part = R"(<Part Name="P" Width="1" Height="1" ResizeType="Stretch" ColorizerName="C"/>)";
    const std::string look = R"(<Look Name="L"><ClientPart Name="P" OffsetLeft="0" OffsetTop="0" OffsetRight="0")"
                             R"( OffsetBottom="0"/></Look>)";
    // The store defines one thing twice, and the error is the whole text expected.
    struct TwiceCase {
        const char* what;
        std::string store;
        const char* error;
    };
    const TwiceCase cases[] = {
        {"a colorizer", "<R><Colorizers>" + colorizer + "\n" + colorizer + "</Colorizers></R>",
         R"(the colorizer "C" is defined twice)"},
        {"a part", "<R><Colorizers>" + colorizer + "</Colorizers><Parts>" + part + "\n" + part + "</Parts></R>",
         R"(the part "P" is defined twice)"},
        {"a look", "<R><Colorizers>" + colorizer + "</Colorizers><Parts>" + part + "</Parts><Looks>" + look + "\n" +
                       look + "</Looks></R>",
         R"(the look "L" is defined twice)"},
    };
    for (const TwiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The stores reuse the names C and P, so each case gets its own back end and can fail only
        // for the repetition inside its own store.
        XmlSkinStorageBackend backend(Wide("App"));
        testing::internal::CaptureStderr();
        EXPECT_EQ(E_FAIL, backend.ParseSkinsStore(reinterpret_cast<const std::uint8_t*>(c.store.data()), c.store.size()));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.error, Narrow(backend.GetErrorText()));
        EXPECT_EQ(2, backend.GetErrorLine());
    }
    // The same store read again defines its names again.
    const std::string store = "<R><Colorizers>" + colorizer + "</Colorizers><Parts>" + part + "</Parts><Looks>" +
                              look + "</Looks></R>";
    // The rule holds within one store. The second round reads the same names into the same back
    // end and must not take them for repetitions.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(S_OK, Skins(store)) << Narrow(mBackend.GetErrorText());
    // One name may stand for a colorizer, a part and a look at once.
    const std::string sameName =
        R"(<R><Colorizers><Colorizer Name="X" ColorType="Solid" Color="FFFF0000"/></Colorizers>)"
        R"(<Parts><Part Name="X" Width="1" Height="1" ResizeType="Stretch" ColorizerName="X"/></Parts>)"
        R"(<Looks><Look Name="X"><ClientPart Name="X" OffsetLeft="0" OffsetTop="0" OffsetRight="0")"
        R"( OffsetBottom="0"/></Look></Looks></R>)";
    // Colorizers, parts and looks each have names of their own. The part X finds the colorizer X
    // and the look X finds the part X, without one hiding the other.
    EXPECT_EQ(S_OK, Skins(sameName)) << Narrow(mBackend.GetErrorText());
}

TEST_F(HostileXml, ALanguageOfAStringIsDefinedOnceInAStore)
{
    // A second text of one string and language is refused at its place,
    // not appended to the first.
    const std::string twice = "<Root><StringTable ID=\"|App\"><String ID=\"T\"><Locale LCID=\"9\">Go</Locale>\n"
                              "<Locale LCID=\"0x9\">Later</Locale></String></StringTable></Root>";
    EXPECT_EQ(E_FAIL, Strings(twice));
    // The second language is written "0x9" and still counts as language 9, so the comparison is
    // made on the number and not on the way it is written.
    EXPECT_EQ(R"(the text of language 9 of the string "T" is defined twice)", Narrow(mBackend.GetErrorText()));
    EXPECT_EQ(2, mBackend.GetErrorLine());
    // A String element of an id read before in the same table counts as well.
    XmlSkinStorageBackend backend(Wide("App"));
    const std::string again = "<Root><StringTable ID=\"|App\"><String ID=\"T\"><Locale LCID=\"9\">Go</Locale>"
                              "</String>\n<String ID=\"T\"><Locale LCID=\"9\">Later</Locale></String>"
                              "</StringTable></Root>";
    testing::internal::CaptureStderr();
    EXPECT_EQ(E_FAIL, backend.ParseStringStore(reinterpret_cast<const std::uint8_t*>(again.data()), again.size()));
    testing::internal::GetCapturedStderr();
    // Here the second line starts with the repeated String element. A check that remembered
    // languages only while one element was open would miss this repetition.
    EXPECT_EQ(2, backend.GetErrorLine());
    // Other languages of the string, the same language in another table and
    // the same store read again are each one text.
    const std::string apart = "<Root><StringTable ID=\"|App\"><String ID=\"T\"><Locale LCID=\"9\">Go</Locale>"
                              "<Locale LCID=\"7\">Los</Locale></String></StringTable>"
                              "<StringTable ID=\"Other|App\"><String ID=\"T\"><Locale LCID=\"9\">Go</Locale>"
                              "</String></StringTable></Root>";
    XmlSkinStorageBackend fresh(Wide("App"));
    // The second round meets texts the first one stored under the same table, string and language.
    // They do not count as repetitions, because each parse starts its own record of what was
    // defined.
    for (int i = 0; i < 2; ++i) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(S_OK, fresh.ParseStringStore(reinterpret_cast<const std::uint8_t*>(apart.data()), apart.size()))
            << Narrow(fresh.GetErrorText());
        testing::internal::GetCapturedStderr();
    }
}

TEST(HostileJson, ANameIsDefinedOnceInADocumentAndHoldsNoNul)
{
    // Each case changes one thing in a valid description. The position is a path into the document
    // that has to point to the second or faulty entry, so that a user finds the one to remove.
    struct NameCase {
        const char* what;
        std::function<void(Json&)> change;
        const char* message;
        const char* position;
    };
    // Indices in the positions count from 0: the basic description has one colorizer, part,
    // non-client list and look, so the added one is number 1. It has two control skins, which
    // makes an added one number 2.
    const NameCase cases[] = {
        {"a second colorizer C",
         [](Json& d) { d["colorizers"].push_back(Json{{"name", "C"}, {"type", "solid"}, {"color", "#00FF00FF"}}); },
         R"(the colorizer "C" is defined twice)", "/colorizers/1"},
        {"a second part P",
         [](Json& d) {
             // Width, height and resize are free to differ from the first part; the name alone
             // decides that it is a repetition.
             d["parts"].push_back(Json{{"name", "P"}, {"width", 2}, {"height", 2}, {"resize", "tile"}, {"colorizer", "C"}});
         },
         R"(the part "P" is defined twice)", "/parts/1"},
        {"a second non-client list N", [](Json& d) { d["nonClientLists"].push_back(d["nonClientLists"][0]); },
         R"(the non-client list "N" is defined twice)", "/nonClientLists/1"},
        {"a second look L", [](Json& d) { d["looks"].push_back(d["looks"][0]); }, R"(the look "L" is defined twice)",
         "/looks/1"},
        {"a colorizer name with a NUL",
         [](Json& d) {
             // The length of 5 takes in the NUL and what follows it. Without it the string would
             // end at the NUL and be the harmless name "X".
             d["colorizers"].push_back(
                 Json{{"name", std::string("X\0one", 5)}, {"type", "solid"}, {"color", "#00FF00FF"}});
         },
         "a colorizer name holds a NUL character", "/colorizers/1"},
        {"a look name with a NUL",
         [](Json& d) {
             Json look = d["looks"][0];
             look["name"] = std::string("X\0two", 5);
             d["looks"].push_back(look);
         },
         "a look name holds a NUL character", "/looks/1"},
        {"a second control skin of one class and name",
         [](Json& d) {
             // The copy gets an empty look list, so it differs from the first in content. Class
             // and name together identify a control skin, and both are still the same.
             Json again = d["controls"][0];
             again["lookList"] = Json::array();
             d["controls"].push_back(again);
         },
         R"(the control skin "Framework.Panel/Main" is defined twice)", "/controls/2"},
        {"a control skin name with a NUL",
         [](Json& d) {
             // Seven characters: "Small", the NUL and an "x". Code that stops at the NUL would
             // take this for the name "Small".
             Json other = d["controls"][1];
             other["skin"] = std::string("Small\0x", 7);
             d["controls"].push_back(other);
         },
         "a control skin name holds a NUL character", "/controls/2"},
        {"a control entry naming a control skin with a NUL",
         [](Json& d) { d["controls"][0]["subControls"][0]["skin"] = std::string("Small\0x", 7); },
         "a control skin name holds a NUL character", "/controls/0/subControls/0"},
        {"a second string id",
         [](Json& d) {
             // The repeated id is refused even though its languages differ from those of the first
             // entry. The position ends in "/id", one step deeper than for an id that holds a NUL.
             d["skins"][0]["stringTable"] = Json::parse(R"([{"id": "A", "strings": [{"lcid": 9, "text": "Go"}]},
                                                            {"id": "A", "strings": [{"lcid": 7, "text": "Los"}]}])");
         },
         R"(the string "A" is defined twice)", "/skins/0/stringTable/1/id"},
        {"a second text of one language",
         [](Json& d) {
             // The string tables of control entries follow the same rule as those of skins, and
             // the position names the second text inside the string.
             d["controls"][0]["subControls"][0]["stringTable"] = Json::parse(
                 R"([{"id": "A", "strings": [{"lcid": 9, "text": "Go"}, {"lcid": 9, "text": "Later"}]}])");
         },
         R"(the text of language 9 of the string "A" is defined twice)",
         "/controls/0/subControls/0/stringTable/0/strings/1"},
        {"a string id with a NUL",
         [](Json& d) {
             d["skins"][0]["stringTable"] = Json::parse(R"([{"id": "A", "strings": []}])");
             // Added as an object and not as text, since the NUL can then be put into the id
             // directly.
             d["skins"][0]["stringTable"].push_back(Json{{"id", std::string("A\0B", 3)}, {"strings", Json::array()}});
         },
         "a string id holds a NUL character", "/skins/0/stringTable/1"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new copy for each case, so that one change cannot be the reason why a later case
        // fails.
        Json document = MinimalDescription();
        c.change(document);
        const LoadResult load = Load(document);
        EXPECT_EQ(E_FAIL, load.result);
        EXPECT_EQ(c.message, load.error.message) << load.error.ToString();
        EXPECT_EQ(c.position, load.error.position) << load.error.ToString();
    }
}

} // namespace
