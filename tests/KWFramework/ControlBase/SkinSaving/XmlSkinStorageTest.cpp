/*
 * Tests reading skins from XML, first through the storage back end alone and then through the
 * control factory. The back end tests write small stores into a temporary folder and check string
 * tables, attribute parsing, image paths, bad input and the order of child controls. The factory
 * tests load the fixture stores from a folder and from the embedded location, and compare a saved
 * XML description with its JSON twin. The last test lists the fixture's names with a Python script
 * and compares them with the loaded model. String stores are loaded before the skins that use
 * them.
 */
#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LDockedPart.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/ControlBase/SkinStorage/XMLSkinStorageBackend.h"

#include "SkinSavingTestSupport.h"
#include "Support/CompileCheck.h"

using namespace KW;
using namespace SkinSavingTest;

namespace {

std::string XmlFixtures()
{
    return std::string(KW_TEST_DATA_DIR) + "/xml";
}

// One back end over documents written into a temporary folder.
class XmlBackend : public testing::Test {
protected:
    // Repeated calls in one test feed the same back end, so tables from an earlier store are still
    // there when the next one is read.
    KWRESULT LoadStrings(const std::string& name, const std::string& text)
    {
        return mBackend.LoadStringStore(Wide(mFolder.Write(name, text)));
    }
    KWRESULT LoadSkins(const std::string& text)
    {
        return mBackend.LoadResource(Wide(mFolder.Write("Skins.xml", text)));
    }
    // Each step of the lookup has its own marker text, so a failed comparison tells whether the
    // table, the id or the language was missing. A null table counts as no table.
    std::string Text(const XmlStringTableKey& key, const char* id, std::uint32_t language) const
    {
        const auto table = mBackend.GetCurrentSkinList().find(key);
        if (table == mBackend.GetCurrentSkinList().end() || !table->second)
            return "<no table>";
        const auto entry = table->second->GetEntries().find(Wide(id));
        if (entry == table->second->GetEntries().end())
            return "<no id>";
        const auto text = entry->second.texts.find(language);
        return text == entry->second.texts.end() ? "<no text>" : Narrow(text->second);
    }

    TempFolder mFolder;
    // The name given here holds only until a store has an Application element; the first test sees
    // it replaced by "App".
    XmlSkinStorageBackend mBackend{Wide("Start")};
};

XmlStringTableKey Key(const char* first, const char* second)
{
    return XmlStringTableKey(Wide(first), Wide(second));
}

TEST_F(XmlBackend, StringStoresFillTablesByTheirTwoPartIds)
{
    // Only the first two parts of a table id form the key, so "A|B|C" is stored under A and B, and
    // "|App" has an empty first part. The Locale without an LCID must neither replace "zero" nor
    // change the current locale.
    ASSERT_EQ(S_OK, LoadStrings("a.xml", R"(<Root><Application Name="App"/>
        <StringTable ID="A|B|C"><String ID="S1"><Locale LCID="0x409">one more</Locale></String>
          <String ID="S2"><Locale LCID="9">A&amp;B
second line</Locale></String></StringTable>
        <StringTable ID="|App"><String ID="S3"><Locale LCID="0x">zero</Locale><Locale>no language</Locale>
          </String></StringTable></Root>)"));
    EXPECT_EQ(Wide("App"), mBackend.GetAppName());
    // The LCID was written as 0x409, which is 4 * 256 + 9 = 1033.
    EXPECT_EQ("one more", Text(Key("A", "B"), "S1", 1033));
    EXPECT_EQ("A&B\nsecond line", Text(Key("A", "B"), "S2", 9));
    EXPECT_EQ("zero", Text(Key("", "App"), "S3", 0));
    // The last Locale with a language was "0x".
    EXPECT_EQ(0, mBackend.GetCurrentLocale());

    // A second store adds to the tables of the first.
    ASSERT_EQ(S_OK, LoadStrings("b.xml", R"(<Root><Locale LCID="7">outside any table</Locale>
        <StringTable ID="A|B"><String ID="S4"><Locale LCID="9">four</Locale></String></StringTable></Root>)"));
    // "A|B" names the same table as "A|B|C" did in the first store, so S1 must survive next to the
    // new S4.
    EXPECT_EQ("one more", Text(Key("A", "B"), "S1", 1033));
    EXPECT_EQ("four", Text(Key("A", "B"), "S4", 9));
    EXPECT_EQ(9, mBackend.GetCurrentLocale());
}

TEST_F(XmlBackend, AMalformedStoreFailsWithExpatsLine)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(E_FAIL, LoadStrings("bad.xml", "<Root>\n<StringTable ID=\"A\">\n\n\n\n\n<String ID=\"x\" </Root>\n"));
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(7, mBackend.GetErrorLine());
    EXPECT_FALSE(mBackend.GetErrorText().IsEmpty());
    EXPECT_NE(std::string::npos, logged.find("line 7")) << logged;
    EXPECT_EQ(E_FAIL, mBackend.LoadStringStore(Wide(mFolder.Path("missing.xml"))));
    // External entities are never read: the reference is left out and the
    // text around it kept.
    EXPECT_EQ(S_OK, LoadStrings("entity.xml", "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                                              "<r><StringTable ID=\"E|E\"><String ID=\"e\"><Locale LCID=\"9\">a&e;b"
                                              "</Locale></String></StringTable></r>"));
    EXPECT_EQ("ab", Text(Key("E", "E"), "e", 9));
}

struct IntCase {
    const char* text;
    std::int32_t value;
};

TEST(XmlAttributes, ReadNumbersAndFlagsAsTheFormatSays)
{
    // After a lower-case 0x at most four hex digits are read, so 0x12345 gives 0x1234. An
    // upper-case 0X is not taken as a prefix: decimal reading stops at the X and gives 0. Leading
    // blanks and trailing letters are skipped, and a number too large for 32 bits gives 0.
    for (const IntCase& c : {IntCase{"0x1F", 31}, IntCase{"0xFFFF", 65535}, IntCase{"0x12345", 0x1234},
                             IntCase{"0x", 0}, IntCase{"12", 12}, IntCase{"abc", 0}, IntCase{"0X1F", 0},
                             IntCase{"-5", -5}, IntCase{" 7x", 7}, IntCase{"99999999999", 0}}) {
        // The odd start value shows that the call really stores a 0 for unreadable text. The
        // return value only tells that the attribute is there, not that its text was a number.
        std::int32_t value = -99;
        EXPECT_TRUE(XmlSkinStorageBackend::GetIntAttribute({{Wide("N"), Wide(c.text)}}, u"N", value));
        EXPECT_EQ(c.value, value) << c.text;
    }
    std::int32_t wide = -99;
    // This reader knows no hex prefix, so 0x1F ends at the x and gives 0. A missing attribute is
    // told apart by the false returned below.
    EXPECT_TRUE(XmlSkinStorageBackend::GetWideIntAttribute({{Wide("N"), Wide("0x1F")}}, u"N", wide));
    EXPECT_EQ(0, wide);
    EXPECT_FALSE(XmlSkinStorageBackend::GetWideIntAttribute({}, u"N", wide));
    EXPECT_EQ(0, wide);

    struct FloatCase {
        const char* text;
        float value;
    };
    // 1e50 lies beyond the largest float, about 3.4e38, and becomes 0 instead of infinity; the
    // words inf and nan give 0 as well. That keeps values that are not finite out of layout sums.
    for (const FloatCase& c : {FloatCase{"1.5", 1.5f}, FloatCase{" 2.5px", 2.5f}, FloatCase{"abc", 0.0f},
                               FloatCase{"1e50", 0.0f}, FloatCase{"-1e50", 0.0f}, FloatCase{"inf", 0.0f},
                               FloatCase{"nan", 0.0f}, FloatCase{"-0.25", -0.25f}}) {
        float value = -99.0f;
        EXPECT_TRUE(XmlSkinStorageBackend::GetFloatAttribute({{Wide("F"), Wide(c.text)}}, u"F", value));
        EXPECT_EQ(c.value, value) << c.text;
    }
    // The flag starts as the opposite of what each call should store, so a call that left it alone
    // would fail. Only the spelling with a capital T counts as true; "true" reads as false.
    bool flag = true;
    EXPECT_TRUE(XmlSkinStorageBackend::GetBoolAttribute({{Wide("B"), Wide("true")}}, u"B", flag));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(XmlSkinStorageBackend::GetBoolAttribute({{Wide("B"), Wide("True")}}, u"B", flag));
    EXPECT_TRUE(flag);
    // Locale ids follow their own rules: both 0x and 0X start a hex number here, unlike in
    // GetIntAttribute. Empty text, a bare prefix and a number that overflows give 0, while -1 is
    // kept.
    for (const IntCase& c : {IntCase{"1033", 1033}, IntCase{"0x409", 1033}, IntCase{"0X409", 1033},
                             IntCase{"0x", 0}, IntCase{"-1", -1}, IntCase{"", 0}, IntCase{"99999999999", 0}})
        EXPECT_EQ(c.value, XmlSkinStorageBackend::ParseLocaleId(Wide(c.text))) << c.text;
}

TEST(XmlLocation, FoldersGetASeparatorAndImagesTheirPlace)
{
    XmlSkinStorageBackend backend(Wide("App"));
    struct LocationCase {
        const char* given;
        const char* stored;
    };
    // A folder gets exactly one closing slash. The bare "::" stays as it is, because image names
    // follow it directly, but a name after it is treated like a folder.
    for (const LocationCase& c : {LocationCase{"/skins", "/skins/"}, LocationCase{"/skins/", "/skins/"},
                                  LocationCase{"::", "::"}, LocationCase{"::Res", "::Res/"}}) {
        backend.SetLocation(Wide(c.given));
        EXPECT_EQ(Wide(c.stored), backend.GetLocation()) << c.given;
    }
    backend.SetLocation(Wide("::"));
    EXPECT_EQ(Wide("::Knob.png"), backend.GetImageFilePath(Wide("Knob.png")));
    WideString name = Wide("Knob.PNG");
    // Under "::" the name is lower-cased, and the change is written back through the reference. In
    // a real folder the case is kept, so the name has to be set again before the next call.
    EXPECT_EQ(Wide("::knob.png"), backend.ResolveImagePath(name));
    EXPECT_EQ(Wide("knob.png"), name);
    backend.SetLocation(Wide("/skins"));
    name = Wide("Knob.PNG");
    EXPECT_EQ(Wide("/skins/Knob.PNG"), backend.ResolveImagePath(name));
    // A name must stay below the location. In a/../../b.png the first step up only undoes a, and
    // the second leaves the folder, so the answer is an empty path.
    for (const char* unsafe : {"../Knob.png", "/etc/Knob.png", "a/../../b.png"}) {
        name = Wide(unsafe);
        EXPECT_TRUE(backend.ResolveImagePath(name).IsEmpty()) << unsafe;
    }
}

TEST_F(XmlBackend, BadSkinStoresFailOrDoNothing)
{
    const std::string parts = R"(<Parts><Part Name="BadFill" Width="1" Height="1" ResizeType="Stretch"
        ColorizerName="BadRed"/></Parts>)";
    // Defines the colorizer, part and look that the cases below refer to, so a result comes from
    // the case's own body and not from an unknown name.
    const std::string prefix = R"(<R><Colorizers><Colorizer Name="BadRed" ColorType="Solid" Color="FFFF0000"/>
        </Colorizers>)" + parts + R"(<Looks><Look Name="BadLook"><ClientPart Name="BadFill" OffsetLeft="0"
        OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look></Looks>)";
    struct BadCase {
        const char* what;
        std::string body;
        KWRESULT result;
    };
    // Three hundred controls, one inside the other, with matching end tags. The document is well
    // formed, so its failure can come only from the depth and not from the XML parser.
    std::string nested = "<Skins><Skin Name=\"Deep\">";
    for (int i = 0; i < 300; ++i)
        nested += "<SubControl Class=\"C\" Name=\"n\"><Skin Name=\"S\"/>";
    for (int i = 0; i < 300; ++i)
        nested += "</SubControl>";
    nested += "</Skin></Skins>";
    // Broken numbers and misplaced elements are passed over with S_OK, while a control without a
    // skin to belong to, a control without a class and too deep nesting fail the load. With
    // NumLooks 2 the valid indexes are 0 and 1, so 2 and -1 must not be stored. HugeAnchor has to
    // stay last, because the checks after the loop look at the last descriptor loaded.
    const BadCase cases[] = {
        {"IndexPastNumLooks",
         R"(<LookLists><LookList Name="L2" NumLooks="2"><Look Name="BadLook" Index="2"/><Look Name="BadLook"
            Index="-1"/><Look Name="BadLook" Index="1"/></LookList></LookLists>)",
         S_OK},
        {"NegativeNumLooks", R"(<LookLists><LookList Name="Lm" NumLooks="-1"><Look Name="BadLook" Index="0"/>
            </LookList></LookLists>)", S_OK},
        {"HugeNumLooks", R"(<LookLists><LookList Name="Lh" NumLooks="1000000000"/></LookLists>)", S_OK},
        {"DeepNesting", nested, E_FAIL},
        {"SubControlBeforeItsParentsSkin", R"(<Skins><SubControl Class="C" Name="n"/></Skins>)", E_FAIL},
        {"SubControlWithoutClass", R"(<Skins><Skin Name="S"><SubControl Name="n"/></Skin></Skins>)", E_FAIL},
        {"LooseElements", R"(<ClientPart Name="BadFill" OffsetLeft="0" OffsetTop="0" OffsetRight="0"
            OffsetBottom="0"/><NonClientParts/><FontXLat Name="a" XLat="b"/><Look Name="x" Index="0"/>
            <TextProperties/><Skin/>)", S_OK},
        {"HugeAnchor", R"(<Skins><Skin Name="S"><SubControl Class="C" Name="n" XPlacementAnchor="1e50"
            XPositionAbs="99999999999"><Skin Name="S2"/></SubControl></Skin></Skins>)", S_OK},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        const KWRESULT result = LoadSkins(prefix + c.body + "</R>");
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.result, result);
        // Asked after failed loads too: a look left open by one case would otherwise be carried
        // into the next load.
        EXPECT_FALSE(IsLookUnderConstruction());
    }
    const RCPtrArray<LControlDescriptor>& loaded = mBackend.GetLoadedDescriptor();
    ASSERT_GE(loaded.GetCount(), 1u);
    const RCPtr<LControlDescriptor>& last = loaded.GetAt(loaded.GetCount() - 1);
    ASSERT_TRUE(last->GetSkin());
    const SubControlList& children = *last->GetSkin()->GetSubControls();
    ASSERT_EQ(1u, children.GetCount());
    // 1e50 and 99999999999 do not fit their types, so both the anchor and the offset fall back to
    // 0, as in the attribute tests above.
    EXPECT_EQ(0.0f, children.GetAt(0)->GetLayout()->x.position.anchor);
    EXPECT_EQ(0.0, children.GetAt(0)->GetLayout()->x.position.absOffset);
}

// Each control as name:XPositionAbs, its children in brackets.
std::string DescribeChildren(const LControlDescriptor& descriptor)
{
    // A control without children adds nothing after its own entry, so leaves print as x:6 without
    // empty brackets.
    if (!descriptor.GetSkin() || descriptor.GetSkin()->GetSubControls()->GetCount() == 0)
        return "";
    const SubControlList& children = *descriptor.GetSkin()->GetSubControls();
    std::string text = "[";
    for (std::uint32_t i = 0; i < children.GetCount(); ++i) {
        const LControlDescriptor& child = *children.GetAt(i);
        // The position serves as a tag that tells controls of the same name apart. The cast drops
        // fractions, so test documents should use whole numbers.
        text += (i ? " " : "") + Narrow(child.GetInstanceName()) + ":" +
                std::to_string(static_cast<int>(child.GetLayout()->x.position.absOffset)) + DescribeChildren(child);
    }
    return text + "]";
}

TEST_F(XmlBackend, SiblingsEndInLayoutOrderWithTiesInDocumentOrder)
{
    struct OrderCase {
        const char* what;
        const char* skin;
        KWRESULT result;
        const char* tree;
    };
    // Siblings are sorted by LayoutOrder, then by name, then by place in the document, and a
    // missing order counts as 0. In the first case b:7 has order -1 and comes first; b:9 and z:4
    // share order 0 and go by name; the four with order 2 follow as a:2, then b:1, b:3 and b:8 as
    // read. A list is sorted when its control or skin ends, so in the failed load the closed b has
    // sorted children, while the open a and the top list do not.
    const OrderCase cases[] = {
        {"EqualOrdersByNameThenDocument",
         R"(<SubControl Class="C" Name="b" LayoutOrder="2" XPositionAbs="1"><Skin Name="M"/></SubControl>
            <SubControl Class="C" Name="a" LayoutOrder="2" XPositionAbs="2"><Skin Name="M"/></SubControl>
            <SubControl Class="C" Name="b" LayoutOrder="2" XPositionAbs="3"><Skin Name="M"/></SubControl>
            <SubControl Class="C" Name="z" LayoutOrder="0" XPositionAbs="4"><Skin Name="M"/>
              <SubControl Class="D" Name="y" LayoutOrder="5" XPositionAbs="5"><Skin Name="N"/></SubControl>
              <SubControl Class="D" Name="x" LayoutOrder="1" XPositionAbs="6"><Skin Name="N"/></SubControl>
            </SubControl>
            <SubControl Class="C" Name="b" LayoutOrder="-1" XPositionAbs="7"><Skin Name="M"/></SubControl>
            <SubControl Class="C" Name="b" LayoutOrder="2" XPositionAbs="8"><Skin Name="M"/></SubControl>
            <SubControl Class="C" Name="b" XPositionAbs="9"><Skin Name="M"/></SubControl>)",
         S_OK, "[b:7 b:9 z:4[x:6 y:5] a:2 b:1 b:3 b:8]"},
        // A control's second skin holds only the controls read after it.
        {"ASecondSkinStartsAFreshList",
         R"(<SubControl Class="C" Name="p" LayoutOrder="1" XPositionAbs="1"><Skin Name="M1"/>
              <SubControl Class="D" Name="c" LayoutOrder="2" XPositionAbs="2"><Skin Name="N"/></SubControl>
              <Skin Name="M2"/>
              <SubControl Class="D" Name="e" LayoutOrder="3" XPositionAbs="3"><Skin Name="N"/></SubControl>
              <SubControl Class="D" Name="f" LayoutOrder="0" XPositionAbs="4"><Skin Name="N"/></SubControl>
            </SubControl>)",
         S_OK, "[p:1[f:4 e:3]]"},
        // LookLists lets go of the open control, whose list stays as read.
        {"LookListsLeaveTheOpenListUnsorted",
         R"(<SubControl Class="C" Name="p" LayoutOrder="1" XPositionAbs="1"><Skin Name="M"/>
              <SubControl Class="D" Name="c" LayoutOrder="2" XPositionAbs="2"><Skin Name="N"/></SubControl>
              <SubControl Class="D" Name="d" LayoutOrder="1" XPositionAbs="3"><Skin Name="N"/></SubControl>
              <LookLists/>
            </SubControl>
            <SubControl Class="C" Name="q" LayoutOrder="0" XPositionAbs="4"><Skin Name="M"/></SubControl>)",
         S_OK, "[q:4 p:1[c:2 d:3]]"},
        // What was read before a bad control stays, in document order.
        {"AFailedLoadKeepsTheControlsReadBefore",
         R"(<SubControl Class="C" Name="b" LayoutOrder="2" XPositionAbs="1"><Skin Name="M"/>
              <SubControl Class="D" Name="y" LayoutOrder="2" XPositionAbs="2"><Skin Name="N"/></SubControl>
              <SubControl Class="D" Name="x" LayoutOrder="1" XPositionAbs="3"><Skin Name="N"/></SubControl>
            </SubControl>
            <SubControl Class="C" Name="a" LayoutOrder="1" XPositionAbs="4"><Skin Name="M"/>
              <SubControl Class="D" Name="w" LayoutOrder="2" XPositionAbs="5"><Skin Name="N"/></SubControl>
              <SubControl Class="D" Name="v" LayoutOrder="1" XPositionAbs="6"><Skin Name="N"/></SubControl>
              <SubControl Name="bad"/>
            </SubControl>)",
         E_FAIL, "[b:1[x:3 y:2] a:4[w:5 v:6]]"},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        // The wrapper puts the case's controls directly into the skin Top, whose child list is the
        // outer pair of brackets in the expected tree.
        const KWRESULT result =
            LoadSkins(std::string(R"(<R><Skins><Skin Name="Top">)") + c.skin + "</Skin></Skins></R>");
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.result, result);
        // One back end serves all the cases, so the descriptor that belongs to the current case is
        // the last in the list.
        const RCPtrArray<LControlDescriptor>& loaded = mBackend.GetLoadedDescriptor();
        ASSERT_GE(loaded.GetCount(), 1u);
        EXPECT_EQ(c.tree, DescribeChildren(*loaded.GetAt(loaded.GetCount() - 1)));
    }
}

// The fixture folder through the control factory.
class XmlThroughFactory : public SkinRootFixture {
protected:
    // The result goes out through a parameter so that the factory comes back even after a failed
    // load, and a test can still ask it for its storage kind.
    RCPtr<LControlFactory> LoadXml(const std::string& location, KWRESULT& result)
    {
        RCPtr<LControlFactory> factory = LControlFactory::Create(Wide("Test"));
        testing::internal::CaptureStderr();
        result = factory->LoadApplicationDescriptor(Wide(location), 9);
        testing::internal::GetCapturedStderr();
        return factory;
    }
};

TEST_F(XmlThroughFactory, TheFixtureFolderAndTheEmbeddedStoresLoadAsXml)
{
    mFolder.Write("Images/Back.png", "png");
    // Both locations go through the same checks, so the embedded stores and the fixture folder
    // must be changed together.
    for (const std::string& location : {XmlFixtures(), std::string("::")}) {
        SCOPED_TRACE(location);
        // A failure code to start with, so a load that never set the result could not pass.
        KWRESULT result = E_FAIL;
        RCPtr<LControlFactory> factory = LoadXml(location, result);
        ASSERT_GE(result, 0);
        EXPECT_EQ(SkinStorageXml, factory->GetStorageKind());
        const RCPtr<LApplicationDescriptor>& descriptor = factory->GetApplicationDescriptor();
        ASSERT_TRUE(descriptor);
        ASSERT_EQ(1u, descriptor->mAppSkins.GetCount());
        const RCPtr<LAppSkin>& skin = descriptor->mAppSkins.GetAt(0);
        EXPECT_EQ(Wide("XmlSkin"), skin->GetName().name);
        ASSERT_TRUE(skin->GetStringTable());
        WideString text;
        // This succeeds only if the skin was tied to the string table stored under the
        // application's own name.
        EXPECT_TRUE(skin->GetStringTable()->GetString(Wide("MENU.FILE-OPEN"), text));
        ASSERT_EQ(1u, skin->GetControlDescriptors().GetCount());
        const RCPtr<LControlDescriptor>& main = skin->GetControlDescriptors().GetAt(0);
        EXPECT_EQ(Wide("Framework.Panel"), main->GetClassName());
        EXPECT_EQ(Wide("DejaVu Sans"), main->GetFont()->GetFamily());
        EXPECT_EQ(1.5f, main->GetFont()->GetSize());
        EXPECT_TRUE(main->GetFont()->IsSizeRelative());
        ASSERT_TRUE(main->GetCreateParams());
        const CreateParamEntry* title = main->GetCreateParams()->Find(Wide("Title"));
        ASSERT_NE(nullptr, title);
        EXPECT_EQ(Wide("Fish & Chips"), title->value);
        EXPECT_EQ(nullptr, main->GetCreateParams()->Find(Wide("Ignored")));
        const RCPtr<LookDescriptorList>& looks = main->GetSkin()->GetLooks();
        ASSERT_TRUE(looks);
        // The list keeps both slots although only the first is filled. Code that walks the looks
        // must expect a null entry.
        ASSERT_EQ(2u, looks->GetCount());
        ASSERT_TRUE(looks->GetAt(0));
        EXPECT_EQ(Wide("XPanelLook"), looks->GetAt(0)->GetBaseLook()->GetName());
        EXPECT_FALSE(looks->GetAt(1));
        const SubControlList& labels = *main->GetSkin()->GetSubControls();
        ASSERT_EQ(2u, labels.GetCount());
        EXPECT_EQ(Wide("labelA"), labels.GetAt(0)->GetInstanceName());
        EXPECT_EQ(Wide("labelB"), labels.GetAt(1)->GetInstanceName());
        EXPECT_EQ(kOverflowWrap, labels.GetAt(0)->GetFont()->GetXOverflow());
        EXPECT_EQ(kOverflowClip, labels.GetAt(0)->GetFont()->GetYOverflow());
        const LLayoutDescriptor& layout = *labels.GetAt(1)->GetLayout();
        EXPECT_EQ(PositionSibling, layout.x.position.kind);
        EXPECT_EQ(Wide("labelA"), layout.x.position.name);
        EXPECT_EQ(PositionClient, layout.y.position.kind);
        EXPECT_EQ(SizeSibling, layout.y.size.kind);
        // The flag tells a size bound given by name from one that is not, and the fixture has one
        // of each on the same axis.
        EXPECT_FALSE(layout.y.minSize.named);
        EXPECT_TRUE(layout.y.maxSize.named);
        const RCPtr<LColorizer> round = labels.GetAt(0)->GetSkin()->GetLooks()->GetAt(0)->GetBaseLook()
                                            ->GetText()->GetTextPart()->GetColorizer();
        EXPECT_EQ(kColorizerRadialGradient, round->GetType());
        EXPECT_EQ(1.0f, round->GetEndColor().blue);
    }
}

TEST_F(XmlThroughFactory, BrokenStoresLeaveNoStorage)
{
    // Just one store is broken in each folder, so the failing step is known: in "bad" the
    // StringTable tag is never closed, and in "badskins" the strings load but a control has no
    // class. The folder "missing" is never created.
    mFolder.Write("bad/StringTables.xml", "<Root><StringTable ID=\"|x\"></Root>");
    mFolder.Write("bad/FrameworkStrings.xml", "<Root/>");
    mFolder.Write("bad/Skins.xml", "<Root/>");
    mFolder.Write("badskins/StringTables.xml", "<Root/>");
    mFolder.Write("badskins/FrameworkStrings.xml", "<Root/>");
    mFolder.Write("badskins/Skins.xml", "<Root><Skins><Skin Name=\"S\"><SubControl Name=\"x\"/></Skin></Skins></Root>");
    for (const char* folder : {"bad", "badskins", "missing"}) {
        SCOPED_TRACE(folder);
        // Starts as success, so the check below fails if the load does not report its error.
        KWRESULT result = S_OK;
        RCPtr<LControlFactory> factory = LoadXml(Path(folder), result);
        EXPECT_LT(result, 0);
        EXPECT_EQ(SkinStorageNone, factory->GetStorageKind());
    }
}

// The XML fixture saves as the JSON description written by hand from the
// same XML, the writer's defaults aside; both load to one description.
// Each load takes the application's table under the name its own strings
// store gives: an earlier load in the process without one changes nothing.
TEST_F(XmlThroughFactory, EachLoadFindsItsApplicationsTableUnderItsOwnName)
{
    // This strings store has no Application element, so the first load runs without a name from
    // its store.
    mFolder.Write("plain/StringTables.xml", "<R/>");
    mFolder.Write("plain/FrameworkStrings.xml", "<R/>");
    mFolder.Write("plain/Skins.xml", R"(<R><Skins><Skin Name="S"><SubControl Class="Framework.Panel" Name="main"/>
        </Skin></Skins></R>)");
    KWRESULT result = E_FAIL;
    // The load is the condition, so it has finished and set the result before either branch is
    // read. A load without a descriptor is turned into E_FAIL. The factory is a temporary and is
    // gone by the next line.
    ASSERT_GE(LoadXml(Path("plain"), result)->GetApplicationDescriptor() ? result : E_FAIL, 0);
    mFolder.Write("Images/Back.png", "png");
    const RCPtr<LControlFactory> factory = LoadXml(XmlFixtures(), result);
    ASSERT_GE(result, 0);
    const RCPtr<LAppSkin>& skin = factory->GetApplicationDescriptor()->mAppSkins.GetAt(0);
    ASSERT_TRUE(skin->GetStringTable());
    WideString text;
    EXPECT_TRUE(skin->GetStringTable()->GetString(Wide("MENU.FILE-OPEN"), text));
}

TEST_F(XmlThroughFactory, AnXmlDescriptionSavesAsItsJsonTwin)
{
    mFolder.Write("Images/Back.png", "png");
    mFolder.Write("Images/Mask.png", "png");
    const Json twin = Json::parse(ReadText(std::string(KW_TEST_DATA_DIR) + "/xml-twin/Application.dsc"));
    KWRESULT result = E_FAIL;
    RCPtr<LControlFactory> factory = LoadXml(XmlFixtures(), result);
    ASSERT_GE(result, 0);
    ASSERT_EQ(0, factory->SaveApplicationDescriptor(factory->GetApplicationDescriptor()));
    // The snapshot is taken before anything is removed; it is what the second save is measured
    // against.
    const auto saved = Tree();
    // Parsed documents are compared here, so spacing in the twin does not matter. An empty string
    // means no difference.
    EXPECT_EQ("", Differences(twin, Json::parse(saved.at("AppSkins/Application.dsc"))));
    factory = nullptr;

    // The twin, read as JSON in a fresh factory, saves to the same files.
    std::filesystem::remove_all(Path("AppSkins"));
    // With the first output gone, leftover files cannot pass for the second save's work. The
    // images stay, because the trees compared at the end must match in full.
    std::filesystem::remove_all(Path("GeneratedCode"));
    mFolder.Write("AppSkins/Application.dsc", twin.dump());
    ASSERT_EQ(0, LoadAndSave());
    EXPECT_EQ(saved, Tree());
}

} // namespace

namespace {

// Collects the names below the descriptor but not its own. Names used more than once fold into one
// entry, so this compares which names exist and not how often.
void CollectNames(const LControlDescriptor& descriptor, std::set<std::string>& names)
{
    if (!descriptor.GetSkin())
        return;
    const SubControlList& children = *descriptor.GetSkin()->GetSubControls();
    for (std::uint32_t i = 0; i < children.GetCount(); ++i) {
        names.insert(Narrow(children.GetAt(i)->GetInstanceName()));
        CollectNames(*children.GetAt(i), names);
    }
}

TEST(XmlFixture, AnotherXmlReaderListsTheNamesTheModelHolds)
{
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "python3 is not installed";
    TempFolder folder;
    // Colorizers, parts and looks are taken only from their own sections, but controls at any
    // depth. An element without a Name raises an error in the script, which shows as a nonzero
    // exit code.
    folder.Write("names.py", "import sys, xml.etree.ElementTree as ET\n"
                             "root = ET.parse(sys.argv[1]).getroot()\n"
                             "for kind, path in (('colorizer', 'Colorizers/Colorizer'), ('part', 'Parts/Part'),\n"
                             "                   ('look', 'Looks/Look'), ('control', './/SubControl')):\n"
                             "    for e in root.findall(path):\n"
                             "        print(kind + '\\t' + e.get('Name'))\n");
    const TestSupport::RunResult run = TestSupport::RunAndCapture(
        {"python3", folder.Path("names.py"), XmlFixtures() + "/Skins.xml"}, folder.Path("names.out"));
    ASSERT_EQ(0, run.exitCode) << run.output;

    XmlSkinStorageBackend backend(Wide("XmlApp"));
    backend.SetLocation(Wide("::"));
    // The strings go in before Skins.xml, the same order the factory tests rely on for their
    // tables.
    ASSERT_EQ(S_OK, backend.LoadStringsAndSkins(Wide(XmlFixtures() + "/StringTables.xml"),
                                                Wide(XmlFixtures() + "/FrameworkStrings.xml")));
    ASSERT_EQ(S_OK, backend.LoadResource(Wide(XmlFixtures() + "/Skins.xml")));
    std::map<std::string, std::set<std::string>> model;
    // The names are listed by hand because the model is asked one name at a time. A part or look
    // added to the fixture must be added here too, or the script lists it and the model does not.
    for (const auto* name : {"XBack", "XFadeFill", "XFill", "XHalfFill", "XRoundFill", "XIgnored"}) {
        const RCPtr<LVisualPartDescriptor> part = FindVisualPartDescriptor(Wide(name), false);
        if (!part)
            continue;
        model["part"].insert(name);
        // Colorizers are found only through the parts that use them, so one that no part refers to
        // would be missing from the model.
        if (part->GetColorizer())
            model["colorizer"].insert(Narrow(part->GetColorizer()->GetName()));
    }
    for (const auto* name : {"XPanelLook", "XLabelLook"}) {
        if (FindLookDescriptor(Wide(name), false))
            model["look"].insert(name);
    }
    ASSERT_EQ(1u, backend.GetLoadedDescriptor().GetCount());
    // Passing model["control"] creates the entry even if no name is found, and the set is then
    // filled in place.
    CollectNames(*backend.GetLoadedDescriptor().GetAt(0), model["control"]);

    std::map<std::string, std::set<std::string>> listed;
    std::istringstream lines(run.output);
    // Each line is a kind, a tab and a name: "look", tab, "XPanelLook" goes into the set for look.
    for (std::string line; std::getline(lines, line);)
        listed[line.substr(0, line.find('\t'))].insert(line.substr(line.find('\t') + 1));
    // The fixture's one part naming an undefined colorizer is ignored.
    listed["part"].erase("XIgnored");
    // Whole maps are compared, so a missing name, an extra name or a missing kind on either side
    // fails.
    EXPECT_EQ(listed, model);
}

} // namespace
