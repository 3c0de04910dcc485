/*
 * Exercises control descriptors, the trees they form through the sub-control lists of their skins,
 * and the operations that walk or edit whole application descriptions. The first tests build small
 * trees by hand to pin down identifiers, ordering, cloning, equality and the refusal of cycles.
 * The later ones share a description of three application skins whose children carry equal
 * identifiers, and collect, rename and merge across them. Much of the checking compares object
 * addresses, because whether two descriptors share a part decides whether an edit to one shows in
 * the other.
 */
#include "ControlDescriptorTestSupport.h"

#include "KWFramework/ControlBase/AppSkinName.h"
#include "KWFramework/ControlBase/DescriptorOperations.h"

namespace {

using namespace ControlDescriptorTestSupport;

// Gives the names in list order, as plain strings that a failed comparison can print.
std::vector<std::string> InstanceNames(const SubControlList& list)
{
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i)
        names.push_back(Utf8(list.GetAt(i)->GetInstanceName()));
    return names;
}

// Catches objects that stay registered after a test. The counts are taken when the fixture is
// constructed, before SetUp, and compared once the test body's own variables are gone. A fixture
// built on this one has to release its members before calling this TearDown.
class ControlDescriptorTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(RegistryCounts(), mBefore) << "something built here outlived the test"; }

    RegistryCounts mBefore;
};

// Asking for the same three parts twice returns one object and raises the registered count by just
// one. Equality of identifiers can therefore be tested by address, as the later tests do. An empty
// instance name gives no identifier at all.
TEST_F(ControlDescriptorTest, IdentifiersAreInternedByText)
{
    const std::uint32_t before = LControlIdentifier::GetRegisteredCount();
    {
        RCPtr<LControlIdentifier> a = MakeControlIdentifier(W(u"Tidewell.MainControl"), W(u"Gantry.Master"), W(u"label"));
        RCPtr<LControlIdentifier> b = MakeControlIdentifier(W(u"Tidewell.MainControl"), W(u"Gantry.Master"), W(u"label"));
        EXPECT_EQ(a.Get(), b.Get());
        EXPECT_EQ(Utf8(a->ToString()), "Tidewell.MainControl:Gantry.Master:label");
        EXPECT_EQ(LControlIdentifier::GetRegisteredCount(), before + 1);
        EXPECT_FALSE(MakeControlIdentifier(W(u"X"), W(u"Y"), WideString()));

        // An empty class and "-App-" name the same application skin.
        RCPtr<LSkinIdentifier> app = MakeSkinIdentifier(WideString(), W(u"Skin1"));
        EXPECT_EQ(app.Get(), MakeSkinIdentifier(W(u"-App-"), W(u"Skin1")).Get());
        EXPECT_EQ(Utf8(app->ToString()), "-App-:Skin1");
        // Different splits of the same text are one identifier.
        RCPtr<LSkinIdentifier> split = MakeSkinIdentifier(W(u"Framework"), W(u"Button:Small"));
        EXPECT_EQ(split.Get(), MakeSkinIdentifier(W(u"Framework:Button"), W(u"Small")).Get());
    }
    // The registry does not keep identifiers alive: once the last reference goes, the entry goes
    // too.
    EXPECT_EQ(LControlIdentifier::GetRegisteredCount(), before);
}

// Pins the exact texts. An empty owner class is written as -App-, the skin's own table is filed
// under -Root-, and suffixes follow the name after two hyphens, joined by an underscore.
// GetNameText includes them, whereas ToString gives the bare name, so the two cannot be exchanged.
TEST_F(ControlDescriptorTest, GoldenIdentifierTexts)
{
    RCPtrArray<LControlDescriptor> none;
    RCPtr<LControlDescriptor> main = MakeDescriptor(u"Tidewell.MainControl", u"mainControl", u"", u"Skin1");
    RCPtrArray<LControlDescriptor> list;
    list.Add(main);
    StringArray suffixes;
    suffixes.Add(W(u"Big"));
    suffixes.Add(W(u"Dark"));
    RCPtr<LAppSkin> skin = MakeAppSkin(AppSkinName(W(u"Skin1")), nullptr, nullptr, list);
    RCPtr<LAppSkin> suffixed = MakeAppSkin(AppSkinName(W(u"Skin1"), suffixes), nullptr, nullptr, none);
    EXPECT_EQ(Utf8(main->GetIdentifier()->ToString()), "-App-:Skin1:mainControl");
    EXPECT_EQ(Utf8(skin->GetRootIdentifier()->ToString()), "-App-:Skin1:-Root-");
    EXPECT_EQ(Utf8(suffixed->GetNameText()), "Skin1--Big_Dark");
    EXPECT_EQ(Utf8(suffixed->ToString()), "Skin1");

    // A top-level descriptor takes the skin's name text as its owner.
    RCPtr<LControlDescriptor> other = MakeDescriptor(u"Framework.Label", u"toolTip", u"", u"Somewhere");
    // Replaces the owner "Somewhere" given at construction, and the identifier is rebuilt to
    // match. The nameless descriptor below takes the same owner and still has no identifier.
    other->SetOwnerAppSkin(suffixed.Get());
    EXPECT_EQ(Utf8(other->GetIdentifier()->ToString()), "-App-:Skin1--Big_Dark:toolTip");
    RCPtr<LControlDescriptor> nameless(new LControlDescriptor(W(u"Framework.Label"), WideString(), W(u""), W(u"")));
    nameless->SetOwnerAppSkin(suffixed.Get());
    EXPECT_FALSE(nameless->GetIdentifier());
}

// A fresh descriptor has a font, with zero overflow on both axes, but no layout, tables or create
// function, so code that reads those has to expect null. An empty owner skin name leaves it
// without an identifier.
TEST_F(ControlDescriptorTest, NewDescriptorClipsItsText)
{
    RCPtr<LControlDescriptor> descriptor = MakeDescriptor(u"Framework.Label", u"l", u"C", u"S", 0, false);
    ASSERT_TRUE(descriptor->GetFont());
    EXPECT_EQ(descriptor->GetFont()->GetXOverflow(), 0);
    EXPECT_EQ(descriptor->GetFont()->GetYOverflow(), 0);
    EXPECT_FALSE(descriptor->GetLayout());
    EXPECT_FALSE(descriptor->GetStringTable());
    EXPECT_FALSE(descriptor->GetCreateParams());
    EXPECT_EQ(descriptor->GetCreateFunction(), nullptr);
    EXPECT_FALSE(MakeDescriptor(u"Framework.Label", u"l", u"C", u"", 0, false)->GetIdentifier());
}

// Children are kept sorted by lOrder, whatever the order of insertion, and those without a layout
// go last since they have no order. B and a both have 0, and B comes out first although it was
// inserted later. Names are matched with their case: c is found at index 2, C is not.
TEST_F(ControlDescriptorTest, SubControlsKeepTheirOrder)
{
    RCPtr<LControlDescriptor> parent = MakeDescriptor(u"Framework.Panel", u"panel", u"", u"Skin1");
    GiveSkin(parent, u"PanelSkin");
    const struct {
        const char16_t* name;
        std::int32_t lOrder;
        bool layout;
    } children[] = {{u"b", 2, true}, {u"noLayout", 0, false}, {u"a", 0, true}, {u"c", 1, true}, {u"B", 0, true}};
    for (const auto& child : children)
        EXPECT_GE(parent->InsertSubControl(MakeDescriptor(u"Framework.Label", child.name, u"Framework.Panel",
                                                          u"PanelSkin", child.lOrder, child.layout)),
                  0);
    // One reference serves the whole test, so the reordering further down must happen in this very
    // list and not in a new one.
    const SubControlList& list = *parent->GetSkin()->GetSubControls();
    EXPECT_EQ(InstanceNames(list), (std::vector<std::string>{"B", "a", "c", "b", "noLayout"}));
    EXPECT_EQ(parent->GetSkin()->FindSubControl(W(u"c")), 2);
    EXPECT_EQ(parent->GetSkin()->FindSubControl(W(u"C")), -1);

    std::int32_t lOrder = 0;
    std::int32_t tabStop = 0;
    std::int32_t zOrder = 0;
    parent->GetSkin()->GetMaxOrders(lOrder, tabStop, zOrder);
    EXPECT_EQ(lOrder, 2);

    // The arguments are lOrder, tabStop and zOrder, as the maxima below confirm. With 5, B moves
    // behind b, which has 2.
    EXPECT_EQ(parent->SetSubControlOrders(W(u"B"), 5, 3, 7), S_OK);
    EXPECT_EQ(InstanceNames(list), (std::vector<std::string>{"a", "c", "b", "B", "noLayout"}));
    EXPECT_EQ(parent->SetSubControlOrders(W(u"missing"), 1, 1, 1), E_FAIL);
    // The orders live in the layout, so a child without one is refused just like a name that is
    // not there.
    EXPECT_EQ(parent->SetSubControlOrders(W(u"noLayout"), 1, 1, 1), E_FAIL);
    parent->GetSkin()->GetMaxOrders(lOrder, tabStop, zOrder);
    EXPECT_EQ(lOrder, 5);
    EXPECT_EQ(tabStop, 3);
    EXPECT_EQ(zOrder, 7);
}

// The outputs start at 9 to prove that they are written even when there is no child to look at.
TEST_F(ControlDescriptorTest, MaxOrdersOfNoneOrNegativeTabStops)
{
    RCPtr<LControlDescriptor> parent = MakeDescriptor(u"Framework.Panel", u"panel", u"", u"Skin1");
    GiveSkin(parent, u"PanelSkin");
    std::int32_t lOrder = 9;
    std::int32_t tabStop = 9;
    std::int32_t zOrder = 9;
    parent->GetSkin()->GetMaxOrders(lOrder, tabStop, zOrder);
    EXPECT_EQ(lOrder, 0);
    EXPECT_EQ(tabStop, 0);
    EXPECT_EQ(zOrder, 0);
    // With a single layout at -4, -15 and -2 the maxima are -4, 0 and -2: lOrder and zOrder give
    // the true maximum even below zero, while tabStop does not fall under 0. The second child has
    // no layout and is passed over.
    RCPtr<LControlDescriptor> child = MakeDescriptor(u"Framework.Label", u"x", u"Framework.Panel", u"PanelSkin", -4);
    child->GetLayout()->tabStop = -15;
    child->GetLayout()->zOrder = -2;
    parent->InsertSubControl(child);
    parent->InsertSubControl(MakeDescriptor(u"Framework.Label", u"y", u"Framework.Panel", u"PanelSkin", 0, false));
    parent->GetSkin()->GetMaxOrders(lOrder, tabStop, zOrder);
    EXPECT_EQ(lOrder, -4);
    EXPECT_EQ(tabStop, 0);
    EXPECT_EQ(zOrder, -2);
}

// An empty name keeps the source's name, and so its interned identifier. The clone gets its own
// skin object and its own look entries, but shares the sub-control list, layout, string table,
// font and base looks. Changing one of those shared objects in place would therefore change both
// descriptors.
TEST_F(ControlDescriptorTest, CloneSharesWhatItShouldAndComparesEqual)
{
    RCPtr<LControlDescriptor> source = MakeDescriptor(u"Framework.Panel", u"panel", u"Tidewell.Main", u"Master");
    RCPtr<LSkinDescriptor> skin = GiveSkin(source, u"PanelSkin");
    RCPtr<LookDescriptorList> looks(new LookDescriptorList());
    looks->Add(LLookDescriptor::Create(MakeLook(0.25f)));
    // A null entry marks a position without a look of its own. Cloning has to keep it, or the
    // entries behind it would move to other indices.
    looks->Add(RCPtr<LLookDescriptor>());
    skin->SetLooks(looks);
    source->SetStringTable(MakeTable({{u"LABEL", u"Panel"}}));
    source->SetCreateParams(MakeCreateParamTable({}));
    source->SetFontInheritsFromParent(true);

    RCPtr<LControlDescriptor> copy = source->Clone(WideString());
    EXPECT_EQ(copy->GetIdentifier().Get(), source->GetIdentifier().Get());
    EXPECT_NE(copy->GetSkin().Get(), source->GetSkin().Get());
    EXPECT_EQ(copy->GetSkin()->GetSubControls().Get(), source->GetSkin()->GetSubControls().Get());
    // The new skin object must name the clone as its owner, not merely carry over whatever its
    // source had.
    EXPECT_EQ(copy->GetSkin()->GetOwnerIdentifier().Get(), copy->GetIdentifier().Get());
    EXPECT_EQ(copy->GetLayout().Get(), source->GetLayout().Get());
    EXPECT_EQ(copy->GetStringTable().Get(), source->GetStringTable().Get());
    EXPECT_EQ(copy->GetFont().Get(), source->GetFont().Get());
    EXPECT_TRUE(copy->GetFontInheritsFromParent());
    ASSERT_EQ(copy->GetSkin()->GetLooks()->GetCount(), 2u);
    EXPECT_NE(copy->GetSkin()->GetLooks()->GetAt(0).Get(), looks->GetAt(0).Get());
    EXPECT_EQ(copy->GetSkin()->GetLooks()->GetAt(0)->GetBaseLook().Get(), looks->GetAt(0)->GetBaseLook().Get());
    EXPECT_FALSE(copy->GetSkin()->GetLooks()->GetAt(1));
    EXPECT_TRUE(source->IsEqual(copy.Get()));
    EXPECT_TRUE(copy->IsEqual(source.Get()));

    // The skin clone drops the storage flag and the suffixes.
    skin->SetStoredExternally(true);
    skin->GetSuffixes().Add(W(u"Big"));
    RCPtr<LSkinDescriptor> skinCopy = skin->Clone(W(u"Renamed"), false);
    EXPECT_FALSE(skinCopy->IsStoredExternally());
    EXPECT_EQ(skinCopy->GetSuffixes().GetCount(), 0u);
    EXPECT_EQ(Utf8(skinCopy->GetSkinIdentifier()->ToString()), "Framework.Panel:Renamed");
    EXPECT_EQ(skinCopy->GetOwnerIdentifier().Get(), skin->GetOwnerIdentifier().Get());

    RCPtr<LControlDescriptor> renamed = source->Clone(W(u"other"));
    EXPECT_EQ(Utf8(renamed->GetIdentifier()->ToString()), "Tidewell.Main:Master:other");
    // Nothing but the name differs here, so the identifier takes part in the comparison.
    EXPECT_FALSE(source->IsEqual(renamed.Get()));

    // Separate sub-control lists: one more child on one side differs.
    RCPtr<LControlDescriptor> a = MakeDescriptor(u"Framework.Panel", u"p", u"Tidewell.Main", u"Master");
    RCPtr<LControlDescriptor> b = MakeDescriptor(u"Framework.Panel", u"p", u"Tidewell.Main", u"Master");
    GiveSkin(a, u"PanelSkin");
    GiveSkin(b, u"PanelSkin");
    // Gives both sides one layout, so that the sub-control lists are the one thing left that can
    // differ. They are separate objects and still equal while both are empty.
    b->SetLayoutDescriptor(a->GetLayout());
    EXPECT_TRUE(a->IsEqual(b.Get()));
    a->AddSubControl(MakeDescriptor(u"Framework.Label", u"x", u"Framework.Panel", u"PanelSkin"));
    EXPECT_FALSE(a->IsEqual(b.Get()));
}

// A missing part is compared as well. Two descriptors without skins count as different even though
// all else matches, and a layout on one side alone makes them differ in both directions.
TEST_F(ControlDescriptorTest, EqualityCountsMissingLayouts)
{
    RCPtr<LControlDescriptor> a = MakeDescriptor(u"Framework.Panel", u"p", u"C", u"S", 0, false);
    RCPtr<LControlDescriptor> b = MakeDescriptor(u"Framework.Panel", u"p", u"C", u"S", 0, false);
    EXPECT_FALSE(a->IsEqual(b.Get())); // no skin descriptors yet
    GiveSkin(a, u"PanelSkin");
    GiveSkin(b, u"PanelSkin");
    b->GetSkin()->ShareSubControls(a->GetSkin()->GetSubControls());
    EXPECT_TRUE(a->IsEqual(b.Get()));
    b->SetLayoutDescriptor(RCPtr<LLayoutDescriptor>(new LLayoutDescriptor()));
    EXPECT_FALSE(a->IsEqual(b.Get()));
    EXPECT_FALSE(b->IsEqual(a.Get()));
    // b already holds a layout at this point. Another one is answered with S_FALSE, which still
    // passes as success, while null is an error.
    EXPECT_EQ(b->SetLayoutDescriptor(RCPtr<LLayoutDescriptor>(new LLayoutDescriptor())), S_FALSE);
    EXPECT_EQ(b->SetLayoutDescriptor(nullptr), E_INVALIDARG);
}

// The list receives a copy whose identifier is built from the parent's class and skin. The object
// passed in keeps its own owner, so one template can be added to several parents.
TEST_F(ControlDescriptorTest, AddSubControlMakesAnOwnedCopy)
{
    RCPtr<LControlDescriptor> parent = MakeDescriptor(u"Framework.Panel", u"panel", u"", u"Skin1");
    GiveSkin(parent, u"PanelSkin");
    RCPtr<LControlDescriptor> template_ = MakeDescriptor(u"Framework.Label", u"label", u"Other.Class", u"OtherSkin");
    EXPECT_EQ(parent->AddSubControl(template_), 0);
    const RCPtr<LControlDescriptor>& added = parent->GetSkin()->GetSubControls()->GetAt(0);
    EXPECT_NE(added.Get(), template_.Get());
    EXPECT_EQ(Utf8(added->GetIdentifier()->ToString()), "Framework.Panel:PanelSkin:label");
    EXPECT_EQ(Utf8(template_->GetIdentifier()->ToString()), "Other.Class:OtherSkin:label");
}

// When a descriptor that already has a skin takes another, the result depends on who owns the
// children. They belong to Framework.Group:G1 here, so panel gets copies renamed to its own class
// and skin in a list of its own. Its class name changes from Framework.Old to that of the skin.
TEST_F(ControlDescriptorTest, SetSkinReownsChildrenOfAnotherOwner)
{
    // A panel skin whose children are owned by another class and skin.
    RCPtr<LSkinDescriptor> shared(new LSkinDescriptor(W(u"PanelSkin"), W(u"Framework.Panel"), nullptr));
    RCPtrArray<LControlDescriptor> children;
    children.Add(MakeDescriptor(u"Framework.Label", u"first", u"Framework.Group", u"G1", 0));
    children.Add(MakeDescriptor(u"Framework.Label", u"second", u"Framework.Group", u"G1", 1));
    shared->SetSubControls(children);

    RCPtr<LControlDescriptor> panel = MakeDescriptor(u"Framework.Old", u"panel", u"Tidewell.Main", u"Master");
    GiveSkin(panel, u"Earlier");
    EXPECT_EQ(panel->SetSkin(shared), S_OK);
    EXPECT_EQ(Utf8(panel->GetClassName()), "Framework.Panel");
    const RCPtr<LSkinDescriptor>& own = panel->GetSkin();
    EXPECT_NE(own.Get(), shared.Get());
    EXPECT_NE(own->GetSubControls().Get(), shared->GetSubControls().Get());
    EXPECT_EQ(own->GetOwnerIdentifier().Get(), panel->GetIdentifier().Get());
    ASSERT_EQ(own->GetSubControls()->GetCount(), 2u);
    EXPECT_EQ(Utf8(own->GetSubControls()->GetAt(0)->GetIdentifier()->ToString()), "Framework.Panel:PanelSkin:first");
    EXPECT_EQ(Utf8(own->GetSubControls()->GetAt(1)->GetIdentifier()->ToString()), "Framework.Panel:PanelSkin:second");
    // The shared skin keeps its own children.
    EXPECT_EQ(shared->GetSubControls()->GetAt(0).Get(), children.GetAt(0).Get());
    EXPECT_EQ(shared->GetSubControls()->GetCount(), 2u);

    // A first skin is taken as a clone sharing its children.
    RCPtr<LControlDescriptor> fresh = MakeDescriptor(u"Framework.Panel", u"fresh", u"Tidewell.Main", u"Master");
    // Here the children's foreign owner does not matter: a descriptor without an earlier skin
    // shares the list as it stands, unlike panel above.
    fresh->SetSkin(shared);
    EXPECT_NE(fresh->GetSkin().Get(), shared.Get());
    EXPECT_EQ(fresh->GetSkin()->GetSubControls().Get(), shared->GetSubControls().Get());
    // Without identifier the descriptor refers to the skin itself.
    RCPtr<LControlDescriptor> anonymous = MakeDescriptor(u"Framework.Panel", u"", u"", u"");
    anonymous->SetSkin(shared);
    EXPECT_EQ(anonymous->GetSkin().Get(), shared.Get());
    EXPECT_EQ(anonymous->SetSkin(nullptr), E_INVALIDARG);
}

// Sub-control lists hold counted references, so a tree that contained itself would keep itself
// alive and send a simple walk round for ever. The checks run before anything is changed: after
// the refusals the child's list still has 0 entries and the parent's still 1.
TEST_F(ControlDescriptorTest, TreesThatWouldHoldThemselvesAreRefused)
{
    RCPtr<LControlDescriptor> parent = MakeDescriptor(u"Framework.Panel", u"parent", u"", u"Skin1");
    GiveSkin(parent, u"ParentSkin");
    RCPtr<LControlDescriptor> child = MakeDescriptor(u"Framework.Panel", u"child", u"Framework.Panel", u"ParentSkin");
    GiveSkin(child, u"ChildSkin");
    // From here on parent holds child, so putting parent anywhere below child would close a ring.
    ASSERT_EQ(parent->InsertSubControl(child), 0);

    // The parent into its own list, or into its child's list.
    EXPECT_EQ(parent->InsertSubControl(parent), E_INVALIDARG);
    EXPECT_EQ(child->InsertSubControl(parent), E_INVALIDARG);
    EXPECT_EQ(child->AddSubControl(parent), E_INVALIDARG);
    RCPtrArray<LControlDescriptor> list;
    list.Add(parent);
    EXPECT_EQ(child->GetSkin()->SetSubControls(list), E_INVALIDARG);
    EXPECT_EQ(child->GetSkin()->GetSubControls()->GetCount(), 0u);
    EXPECT_EQ(parent->GetSkin()->GetSubControls()->GetCount(), 1u);
    // Behind children that share one skin, the one that closes the cycle is
    // still found; without it the list is taken.
    RCPtr<LControlDescriptor> other = MakeDescriptor(u"Framework.Panel", u"other", u"Framework.Panel", u"ChildSkin");
    GiveSkin(other, u"OtherSkin");
    ASSERT_EQ(other->InsertSubControl(MakeDescriptor(u"Framework.Label", u"leaf", u"Framework.Panel", u"OtherSkin")), 0);
    RCPtrArray<LControlDescriptor> many;
    for (const char16_t* name : {u"o1", u"o2", u"o3"})
        many.Add(other->Clone(W(name)));
    // Comes last, behind three clones that all share the list of other. The search may skip a list
    // it has seen before, but it must not stop there.
    many.Add(parent);
    EXPECT_EQ(child->GetSkin()->SetSubControls(many), E_INVALIDARG);
    // Takes out index 3, which is parent, and leaves o1 to o3.
    many.RemoveRange(3, 1);
    EXPECT_EQ(child->GetSkin()->SetSubControls(many), S_OK);
    EXPECT_EQ(child->GetSkin()->GetSubControls()->GetCount(), 3u);
    // Clears the list again so the checks below start with an empty child.
    child->GetSkin()->SetSubControls(RCPtrArray<LControlDescriptor>());

    // A descriptor sharing the parent's list is refused as well.
    RCPtr<LControlDescriptor> sharer = parent->Clone(W(u"sharer"));
    EXPECT_EQ(child->InsertSubControl(sharer), E_INVALIDARG);
    // Anything else is fine.
    EXPECT_EQ(child->InsertSubControl(MakeDescriptor(u"Framework.Label", u"leaf", u"Framework.Panel", u"ChildSkin")), 0);
}

// A walk has to end even on data that did not pass through the checked operations. One that meets
// a list again does not enter it twice, and one that goes too deep stops quietly without an error.
TEST_F(ControlDescriptorTest, WalksStopAtCyclesAndDepth)
{
    // A cycle made behind the operations' backs, as a file could describe.
    RCPtr<LControlDescriptor> node = MakeDescriptor(u"Framework.Panel", u"node", u"Framework.Panel", u"Loop");
    GiveSkin(node, u"Loop");
    node->SetStringTable(MakeTable({{u"LABEL", u"x"}}));
    // Adds straight to the list, past the check that InsertSubControl makes.
    node->GetSkin()->GetSubControls()->Add(node);
    EXPECT_EQ(node->SetLanguage(7, 9), S_OK);
    EXPECT_EQ(node->GetStringTable()->mCurrentLanguage, 7u);
    // The node refers to itself through its list; unless the ring is opened, it would never be
    // released and the fixture's count would fail.
    node->GetSkin()->GetSubControls()->RemoveAll();

    // A chain deeper than any walk goes.
    std::vector<RCPtr<LControlDescriptor>> chain;
    chain.push_back(MakeDescriptor(u"Framework.Panel", u"n", u"", u"Skin1"));
    GiveSkin(chain.back(), u"S0");
    // Each descriptor becomes the sole child of the one before, so an index in chain is also its
    // depth below the front.
    for (int i = 1; i < 300; ++i) {
        RCPtr<LControlDescriptor> next = MakeDescriptor(u"Framework.Panel", u"n", u"Framework.Panel", u"S");
        GiveSkin(next, u"S");
        next->SetStringTable(MakeTable({{u"LABEL", u"x"}}));
        chain.back()->GetSkin()->GetSubControls()->Add(next);
        chain.push_back(next);
    }
    chain.front()->SetLanguage(10, 9);
    // Depth 256 is still reached and gets language 10, while depth 299 keeps its initial 0.
    EXPECT_EQ(chain[256]->GetStringTable()->mCurrentLanguage, 10u);
    EXPECT_EQ(chain[299]->GetStringTable()->mCurrentLanguage, 0u);
    // The links are cut while chain still holds every descriptor, so no release can run down the
    // whole chain, one destructor inside the other.
    for (auto& entry : chain)
        entry->GetSkin()->GetSubControls()->RemoveAll();
}

// The test is about ending at all. A walk that followed each path would never finish, while one
// that remembers the lists it has entered needs sixty steps.
TEST_F(ControlDescriptorTest, SharedListsAreWalkedOnce)
{
    // Sixty levels of two descriptors whose skins share the next level's
    // list: 2^60 paths, sixty lists.
    std::vector<RCPtr<LControlDescriptor>> all;
    RCPtr<LControlDescriptor> top = MakeDescriptor(u"Framework.Panel", u"top", u"", u"Skin1");
    GiveSkin(top, u"L0");
    all.push_back(top);
    // Always the list to be filled next; the two descriptors put into it both point on to the
    // following one.
    RCPtr<SubControlList> level = top->GetSkin()->GetSubControls();
    for (int i = 0; i < 60; ++i) {
        RCPtr<SubControlList> next(new SubControlList());
        for (const char16_t* name : {u"left", u"right"}) {
            RCPtr<LControlDescriptor> node = MakeDescriptor(u"Framework.Panel", name, u"Framework.Panel", u"L");
            GiveSkin(node, u"L")->ShareSubControls(next);
            node->SetStringTable(MakeTable({{u"LABEL", u"x"}}));
            level->Add(node);
            all.push_back(node);
        }
        level = next;
    }
    top->SetLanguage(12, 9);
    EXPECT_EQ(all.back()->GetStringTable()->mCurrentLanguage, 12u);
    RCPtr<LControlDescriptor> leaf = MakeDescriptor(u"Framework.Label", u"leaf", u"Framework.Panel", u"L");
    // The list at the bottom is shared by the last left and right, so the leaf appears below both.
    // The check for a cycle must also cope with the many paths, both when it accepts the leaf and
    // when it finds that top would close a ring.
    EXPECT_EQ(all.back()->InsertSubControl(leaf), 0);
    EXPECT_EQ(all.back()->InsertSubControl(top), E_INVALIDARG);
    for (auto& entry : all)
        entry->GetSkin()->GetSubControls()->RemoveAll();
}

// Skin1: mainControl (Tidewell.MainControl, Gantry.Master) with labelA and
// buttonB; Skin2: a mainControl of the same skin whose children are other
// objects (labelA's table equal, buttonB's different); Framework.Skinning:
// the editor's own skin.
class DescriptionTest : public ControlDescriptorTest {
protected:
    // The label text is the same in all three skins and the button text differs, which gives the
    // tests one pair of tables that can be shared and one that cannot.
    void SetUp() override
    {
        mSkin1 = BuildSkin(u"Skin1", u"A", u"B");
        mSkin2 = BuildSkin(u"Skin2", u"A", u"other B");
        mEditor = BuildSkin(kFrameworkSkinningSkinName, u"A", u"editor B");
        // Replaces the editor's TITLE by an id found nowhere else, so a test can tell whether the
        // editor's skin was visited.
        mEditor->GetControlDescriptors().GetAt(0)->SetStringTable(MakeTable({{u"EDITOR_ONLY", u"e"}}));
        RCPtrArray<LAppSkin> skins;
        skins.Add(mSkin1);
        skins.Add(mSkin2);
        skins.Add(mEditor);
        mDescription = MakeApplicationDescriptor(W(u"TestApp"), skins);
    }

    // The members must be released before the base class compares the counts, as they would
    // otherwise be reported as left over.
    void TearDown() override
    {
        mDescription = nullptr;
        mSkin1 = mSkin2 = mEditor = nullptr;
        ControlDescriptorTest::TearDown();
    }

    // The main control is owned by the application skin, so its identifier differs from skin to
    // skin. The children are owned by the class and skin of the main control, so labelA and
    // buttonB have the same identifiers in every skin built here. The operations tested below
    // depend on that. All string tables are new objects, even where their contents are equal.
    RCPtr<LAppSkin> BuildSkin(const char16_t* name, const char16_t* labelText, const char16_t* buttonText)
    {
        RCPtr<LControlDescriptor> main = MakeDescriptor(u"Tidewell.MainControl", u"mainControl", u"", name);
        GiveSkin(main, u"Gantry.Master");
        main->SetStringTable(MakeTable({{u"TITLE", u"Main"}}));
        RCPtr<LControlDescriptor> label =
            MakeDescriptor(u"Framework.Label", u"labelA", u"Tidewell.MainControl", u"Gantry.Master", 0);
        GiveSkin(label, u"Gantry.Label");
        label->SetStringTable(MakeTable({{u"LABEL", labelText}}));
        RCPtr<LControlDescriptor> button =
            MakeDescriptor(u"Framework.Button", u"buttonB", u"Tidewell.MainControl", u"Gantry.Master", 1);
        GiveSkin(button, u"Gantry.Button");
        button->SetStringTable(MakeTable({{u"LABEL", buttonText}}));
        main->InsertSubControl(label);
        main->InsertSubControl(button);
        RCPtrArray<LControlDescriptor> list;
        list.Add(main);
        return MakeAppSkin(AppSkinName(W(name)), nullptr, MakeTable({{u"APP_TITLE", u"Updater"}}), list);
    }

    // The index follows from the lOrder given in BuildSkin: 0 is labelA, 1 is buttonB.
    RCPtr<LControlDescriptor> Child(const RCPtr<LAppSkin>& skin, std::uint32_t index)
    {
        return skin->GetControlDescriptors().GetAt(0)->GetSkin()->GetSubControls()->GetAt(index);
    }

    RCPtr<LAppSkin> mSkin1;
    RCPtr<LAppSkin> mSkin2;
    RCPtr<LAppSkin> mEditor;
    RCPtr<LApplicationDescriptor> mDescription;
};

// The result counts descriptors whose identifier is already filed with another table object.
// Skin2's label and button clash with those of Skin1, which gives 2. With the flag set, a clashing
// table of equal contents is replaced by the one filed first: the label's is, the button's is not
// because its text differs. A second run then reports only the button.
TEST_F(DescriptionTest, CollectsAndSharesStringTables)
{
    StringTablesByIdentifier tables;
    EXPECT_EQ(mDescription->CollectStringTables(tables, false), 2);
    // Two roots, two top-level descriptors and the shared children's two.
    EXPECT_EQ(tables.size(), 6u);
    // Without the flag the clash is counted and nothing is changed.
    EXPECT_NE(Child(mSkin2, 0)->GetStringTable().Get(), Child(mSkin1, 0)->GetStringTable().Get());

    tables.clear();
    EXPECT_EQ(mDescription->CollectStringTables(tables, true), 2);
    EXPECT_EQ(Child(mSkin2, 0)->GetStringTable().Get(), Child(mSkin1, 0)->GetStringTable().Get());
    EXPECT_NE(Child(mSkin2, 1)->GetStringTable().Get(), Child(mSkin1, 1)->GetStringTable().Get());
    // The editor's skin was left out.
    EXPECT_NE(Child(mEditor, 0)->GetStringTable().Get(), Child(mSkin1, 0)->GetStringTable().Get());

    tables.clear();
    EXPECT_EQ(mDescription->CollectStringTables(tables, false), 1);

    EXPECT_EQ(mDescription->FindStringTable(mSkin1->GetRootIdentifier().Get()).Get(),
              mSkin1->GetStringTable().Get());
    // Both skins have a button under this identifier with different tables, and the one from
    // Skin1, which comes first, is returned.
    EXPECT_EQ(mDescription->FindStringTable(Child(mSkin1, 1)->GetIdentifier().Get()).Get(),
              Child(mSkin1, 1)->GetStringTable().Get());
    RCPtr<LControlIdentifier> unknown = MakeControlIdentifier(W(u"No"), W(u"Such"), W(u"thing"));
    EXPECT_FALSE(mDescription->FindStringTable(unknown.Get()));
}

// The ids come sorted and without repeats, although LABEL occurs in two tables of each skin.
// Unlike the collection of tables, this one includes the editor's skin, hence EDITOR_ONLY.
TEST_F(DescriptionTest, CollectsStringIdsOfEverySkin)
{
    std::vector<std::string> ids;
    for (const WideString& id : mDescription->CollectStringIds())
        ids.push_back(Utf8(id));
    EXPECT_EQ(ids, (std::vector<std::string>{"APP_TITLE", "EDITOR_ONLY", "LABEL", "TITLE"}));
}

// A requested id may be listed itself, as 0x0407 is in the fourth case, or be covered by its low
// part: 0x0409 is served by 9 and 0x0407 by 7. If neither is listed, the second argument is used
// and the call returns E_FAIL. The tables are switched in that case too, so a failure still leaves
// a usable language.
TEST_F(DescriptionTest, ChoosesTheLanguage)
{
    struct Case {
        std::vector<std::uint32_t> locales;
        std::uint32_t requested;
        std::uint32_t language;
        KWRESULT result;
    };
    const Case cases[] = {
        {{9}, 0x0409, 9, S_OK},
        {{9, 7}, 0x0407, 7, S_OK},
        {{9}, 0x0407, 9, E_FAIL},
        {{9, 0x0407}, 0x0407, 0x0407, S_OK},
        {{}, 7, 9, E_FAIL},
    };
    for (const Case& c : cases) {
        // All cases work on one description, so the locales of the previous case have to go first.
        mDescription->mLocales.RemoveAll();
        for (std::uint32_t locale : c.locales)
            mDescription->mLocales.Add(locale);
        EXPECT_EQ(mDescription->SetLanguage(c.requested, 9), c.result) << c.requested;
        EXPECT_EQ(mDescription->mLanguage, c.language);
        for (const RCPtr<LAppSkin>* skin : {&mSkin1, &mSkin2}) {
            EXPECT_EQ((*skin)->GetStringTable()->mCurrentLanguage, c.language);
            // The second language stays at 9 whatever was chosen, and the choice reaches the
            // children's tables as well as the skins' own.
            EXPECT_EQ((*skin)->GetStringTable()->mSecondLanguage, 9u);
            EXPECT_EQ(Child(*skin, 1)->GetStringTable()->mCurrentLanguage, c.language);
        }
    }
}

// A descriptor stores the names of its owner and no pointer to it; the owner is looked up by those
// names in the current factory. Outside the scope the same calls on the same objects therefore
// give null.
TEST_F(DescriptionTest, OwnerQueriesReadTheCurrentFactory)
{
    RCPtr<LControlDescriptor> main = mSkin1->GetControlDescriptors().GetAt(0);
    RCPtr<LControlDescriptor> label = Child(mSkin1, 0);
    // No current factory: nothing is found.
    EXPECT_FALSE(label->FindOwnerDescriptor());
    EXPECT_FALSE(main->GetOwnerAppSkin());
    EXPECT_FALSE(label->FindCurrentInstance());
    EXPECT_FALSE(main->FindCurrentInstance());
    // A clone then keeps the source's owner names.
    EXPECT_EQ(Utf8(main->Clone(W(u"alone"))->GetIdentifier()->ToString()), "-App-:Skin1:alone");
    {
        CurrentFactoryScope scope(mDescription);
        // label is owned by a control and main by an application skin, so each of the two owner
        // queries answers for one of them and gives null for the other.
        EXPECT_EQ(label->FindOwnerDescriptor().Get(), main.Get());
        EXPECT_EQ(label->FindCurrentInstance().Get(), label.Get());
        EXPECT_FALSE(label->GetOwnerAppSkin());
        EXPECT_EQ(main->GetOwnerAppSkin().Get(), mSkin1.Get());
        EXPECT_EQ(main->FindCurrentInstance().Get(), main.Get());
        EXPECT_FALSE(main->FindOwnerDescriptor());
        // A clone of a top-level descriptor is made for its application skin.
        RCPtr<LControlDescriptor> copy = mSkin2->GetControlDescriptors().GetAt(0)->Clone(W(u"copy"));
        EXPECT_EQ(Utf8(copy->GetIdentifier()->ToString()), "-App-:Skin2:copy");
    }
    // With the scope gone the lookup fails again, so no answer was remembered from inside it.
    EXPECT_FALSE(main->GetOwnerAppSkin());
}

// The first name is the application skin and the rest are instance names going down. Each control
// name tried adds one entry, and the first that is not found adds a null and ends the walk:
// "missing" gives {true, false}, and "deeper" is not tried. That still counts as success. A wrong
// skin or first control gives E_FAIL and an empty list, and case matters.
TEST_F(DescriptionTest, ResolvesDescriptorPaths)
{
    CurrentFactoryScope scope(mDescription);
    struct Case {
        std::vector<const char16_t*> path;
        KWRESULT result;
        std::vector<bool> found;
    };
    const Case cases[] = {
        {{u"Skin1", u"mainControl", u"buttonB"}, S_OK, {true, true}},
        {{u"Skin1", u"mainControl", u"missing", u"deeper"}, S_OK, {true, false}},
        {{u"Skin9", u"mainControl"}, E_FAIL, {}},
        {{u"Skin1", u"MainControl"}, E_FAIL, {}},
    };
    for (const Case& c : cases) {
        StringArray path;
        for (const char16_t* name : c.path)
            path.Add(W(name));
        DescriptorList found;
        EXPECT_EQ(ResolveDescriptorPath(path, found), c.result);
        // Stops here if the sizes differ, since the loop below indexes both lists.
        ASSERT_EQ(found.GetCount(), c.found.size());
        for (std::uint32_t i = 0; i < found.GetCount(); ++i)
            EXPECT_EQ(static_cast<bool>(found.GetAt(i)), c.found[i]);
    }
}

// The steps build on each other: each rename starts from the names the previous one left. The
// counts cover descriptors that have the class or skin themselves, not the children whose owner
// names are changed along with them.
TEST_F(DescriptionTest, RenamesCountWhatTheyRename)
{
    DescriptorList excluded;
    excluded.Add(Child(mEditor, 0));
    StringArray classes;
    GetControlClassNames(classes);
    EXPECT_GE(classes.Find(W(u"Framework.Label")), 0);

    // Labels exist in all three skins and the editor's is excluded, which leaves 2. The class
    // stored in each label's skin identifier has to change as well, or skin and control would no
    // longer match.
    EXPECT_EQ(RenameControlClass(W(u"Framework.Label"), W(u"Framework.Text"), excluded), 2);
    EXPECT_EQ(Utf8(Child(mSkin1, 0)->GetClassName()), "Framework.Text");
    EXPECT_EQ(Utf8(Child(mSkin1, 0)->GetSkin()->GetSkinIdentifier()->ToString()), "Framework.Text:Gantry.Label");
    EXPECT_EQ(Utf8(Child(mEditor, 0)->GetClassName()), "Framework.Label");
    // Renaming to the same name changes nothing but still counts the matches.
    EXPECT_EQ(RenameControlClass(W(u"Framework.Text"), W(u"Framework.Text"), excluded), 2);

    // Children owned by the renamed class follow it.
    EXPECT_EQ(RenameControlClass(W(u"Tidewell.MainControl"), W(u"Tidewell.Screen"), DescriptorList()), 3);
    EXPECT_EQ(Utf8(Child(mSkin1, 1)->GetIdentifier()->ToString()), "Tidewell.Screen:Gantry.Master:buttonB");

    RCPtr<LSkinIdentifier> master = MakeSkinIdentifier(W(u"Tidewell.Screen"), W(u"Gantry.Master"));
    // excluded holds the editor's label but not its main control, so the count is 3 again. That
    // label alone keeps Gantry.Master as its owner, as the check further down shows.
    EXPECT_EQ(RenameSkinName(master.Get(), W(u"Gantry.Main"), excluded), 3);
    EXPECT_EQ(Utf8(Child(mSkin2, 1)->GetIdentifier()->ToString()), "Tidewell.Screen:Gantry.Main:buttonB");
    EXPECT_EQ(Utf8(Child(mEditor, 0)->GetIdentifier()->ToString()), "Tidewell.Screen:Gantry.Master:labelA");
    StringArray skinNames;
    CollectSkinNames(W(u"Tidewell.Screen"), skinNames);
    EXPECT_GE(skinNames.Find(W(u"Gantry.Main")), 0);
}

// An edited copy is written back to the live descriptors with the same identifier. Skin1 and Skin2
// each have one, so the result is 2; both then hold the same string table object, while each keeps
// a font object of its own.
TEST_F(DescriptionTest, MergesEditedDescriptors)
{
    RCPtr<LControlDescriptor> edited = Child(mSkin1, 1)->Clone(WideString());
    edited->SetStringTable(MakeTable({{u"LABEL", u"Edited"}}));
    edited->GetStringTable()->mCurrentLanguage = 7;
    // The clone still shares its layout with the live button. Writing zOrder into that object
    // would change Skin1 before the merge and the test would prove nothing.
    RCPtr<LLayoutDescriptor> layout = edited->GetLayout()->Clone();
    layout->zOrder = 12;
    edited->SetLayoutDescriptor(layout);
    DescriptorList excluded;
    // The edited copy has the identifier that is searched for, so it has to be excluded itself or
    // it would be a target of its own merge.
    excluded.Add(edited);
    excluded.Add(Child(mEditor, 1));
    const RCPtr<LControlIdentifier> identifier = edited->GetIdentifier();
    EXPECT_EQ(MergeControlDescriptors(identifier.Get(), *edited, excluded), 2);
    EXPECT_EQ(Child(mSkin1, 1)->GetStringTable().Get(), Child(mSkin2, 1)->GetStringTable().Get());
    EXPECT_EQ(Child(mSkin1, 1)->GetStringTable()->mCurrentLanguage, 7u);
    EXPECT_EQ(Child(mSkin1, 1)->GetLayout()->zOrder, 12);
    EXPECT_NE(Child(mSkin1, 1)->GetFont().Get(), Child(mSkin2, 1)->GetFont().Get());
    EXPECT_NE(Child(mEditor, 1)->GetLayout()->zOrder, 12);

    // Without a layout the descriptors keep theirs.
    RCPtr<LControlDescriptor> bare = MakeDescriptor(u"Framework.Button", u"buttonB", u"Tidewell.MainControl",
                                                    u"Gantry.Master", 0, false);
    excluded.Add(bare);
    // bare brings no layout, and the 12 set by the first merge must survive.
    EXPECT_EQ(MergeControlDescriptors(identifier.Get(), *bare, excluded), 2);
    EXPECT_EQ(Child(mSkin1, 1)->GetLayout()->zOrder, 12);
}

// The writer keys a control's skin by its suffixes and keeps an external
// skin in a file of its own: an edit merged into the live descriptors must
// not move a skin into the description or onto another skin's key.
TEST_F(DescriptionTest, MergingKeepsEachDescriptorsSkinStorageAndSuffixes)
{
    RCPtr<LControlDescriptor> first = Child(mSkin1, 1);
    RCPtr<LControlDescriptor> second = Child(mSkin2, 1);
    first->GetSkin()->SetStoredExternally(true);
    first->GetSkin()->GetSuffixes().Add(W(u"Large"));
    second->GetSkin()->SetStoredExternally(false);
    second->GetSkin()->GetSuffixes().RemoveAll();

    RCPtr<LControlDescriptor> edited = first->Clone(WideString());
    DescriptorList excluded;
    excluded.Add(edited);
    excluded.Add(Child(mEditor, 1));
    EXPECT_EQ(MergeControlDescriptors(edited->GetIdentifier().Get(), *edited, excluded), 2);
    EXPECT_TRUE(first->GetSkin()->IsStoredExternally());
    ASSERT_EQ(first->GetSkin()->GetSuffixes().GetCount(), 1u);
    EXPECT_EQ(first->GetSkin()->GetSuffixes().GetAt(0), W(u"Large"));
    EXPECT_FALSE(second->GetSkin()->IsStoredExternally());
    EXPECT_EQ(second->GetSkin()->GetSuffixes().GetCount(), 0u);
    // Both were merged from one source and must still not end up with one skin object, since their
    // flags and suffixes differ.
    EXPECT_NE(first->GetSkin().Get(), second->GetSkin().Get());
}

// Merging replaces the base looks by position but leaves each live entry its own part overrides.
// Only labelA of Skin1 has one, at index 0, so the test can see both that it is kept there and
// that it does not spread to Skin2.
TEST_F(DescriptionTest, MergingLooksKeepsEachEntrysOverrides)
{
    RCPtr<LControlDescriptor> label1 = Child(mSkin1, 0);
    RCPtr<LControlDescriptor> label2 = Child(mSkin2, 0);
    RCPtr<LookDescriptorList> looks(new LookDescriptorList());
    looks->Add(LLookDescriptor::Create(MakeLook(0.5f)));
    label1->GetSkin()->SetLooks(looks);
    RCPtr<LDockedPart> override_ = MakeOverridePart(0.75f);
    // Set through the list already given to the skin, so label1 has the override from here on.
    looks->GetAt(0)->SetParts(override_, nullptr, nullptr);

    RCPtr<LSkinDescriptor> edited = label1->GetSkin()->Clone(WideString(), true);
    RCPtr<LookDescriptorList> editedLooks(new LookDescriptorList());
    editedLooks->Add(LLookDescriptor::Create(MakeLook(0.125f)));
    // A gap between two looks: the merged list must have its null at the same index, and index 2
    // must not move up.
    editedLooks->Add(RCPtr<LLookDescriptor>());
    editedLooks->Add(LLookDescriptor::Create(MakeLook(0.375f)));
    edited->SetLooks(editedLooks);

    DescriptorList excluded;
    const RCPtr<LSkinIdentifier> identifier = label1->GetSkin()->GetSkinIdentifier();
    // The exclusion list is empty, so the editor's label is merged too and the count is 3.
    EXPECT_EQ(MergeLookDescriptors(identifier.Get(), *edited, excluded), 3);
    const LookDescriptorList& merged = *label1->GetSkin()->GetLooks();
    ASSERT_EQ(merged.GetCount(), 3u);
    // The base look is shared with the edited skin but the entry around it is not; a shared entry
    // could hold only one set of overrides for all skins.
    EXPECT_EQ(merged.GetAt(0)->GetBaseLook().Get(), editedLooks->GetAt(0)->GetBaseLook().Get());
    EXPECT_NE(merged.GetAt(0).Get(), editedLooks->GetAt(0).Get());
    EXPECT_EQ(merged.GetAt(0)->GetClientPartOverride().Get(), override_.Get());
    EXPECT_FALSE(merged.GetAt(1));
    EXPECT_FALSE(merged.GetAt(2)->GetClientPartOverride());
    EXPECT_EQ(label1->GetSkin()->GetSubControls().Get(), edited->GetSubControls().Get());
    ASSERT_TRUE(label2->GetSkin()->GetLooks());
    EXPECT_FALSE(label2->GetSkin()->GetLooks()->GetAt(0)->GetClientPartOverride());

    // The override copy, and its removal where the given list is shorter.
    RCPtr<LookDescriptorList> sources(new LookDescriptorList());
    sources->Add(LLookDescriptor::Create(MakeLook(0.5f)));
    sources->GetAt(0)->SetParts(nullptr, nullptr, nullptr);
    sources->Add(LLookDescriptor::Create(MakeLook(0.5f)));
    sources->GetAt(1)->SetParts(override_, nullptr, nullptr);
    // Index 2 gets an override and sources ends at index 1, so the copy has to clear it. Index 0
    // is cleared because its source has none. At index 1 the source does have one but the live
    // entry is null, and the call still succeeds.
    merged.GetAt(2)->SetParts(override_, nullptr, nullptr);
    EXPECT_EQ(label1->GetSkin()->CopyLookOverrides(sources), S_OK);
    EXPECT_FALSE(merged.GetAt(0)->GetClientPartOverride());
    EXPECT_FALSE(merged.GetAt(2)->GetClientPartOverride());
    EXPECT_EQ(label1->GetSkin()->CopyLookOverrides(nullptr), E_INVALIDARG);

    // While a look is under construction the merge gives default entries.
    SetLookUnderConstruction(true);
    const std::int32_t pendingCount = MergeLookDescriptors(identifier.Get(), *edited, excluded);
    // The flag is global, so it is reset before any check; a failed assertion that left the test
    // early would otherwise leave it set for later tests.
    SetLookUnderConstruction(false);
    EXPECT_EQ(pendingCount, 3);
    ASSERT_EQ(label2->GetSkin()->GetLooks()->GetCount(), 3u);
    // The count and the length are those of a normal merge, but the entries are null although the
    // edited skin has looks at 0 and 2.
    EXPECT_FALSE(label2->GetSkin()->GetLooks()->GetAt(0));
    EXPECT_FALSE(label2->GetSkin()->GetLooks()->GetAt(2));
}

// Builds a large description with shared tables, looks and overrides, and requires every registry
// to return to its earlier counts. The snapshot is local, and all objects live in the inner block
// so that they are gone before the comparison.
TEST_F(DescriptionTest, AWholeDescriptionLeavesNothingBehind)
{
    const RegistryCounts before;
    {
        RCPtrArray<LAppSkin> skins;
        for (int s = 0; s < 3; ++s) {
            const std::u16string skinName = u"Big" + std::u16string(1, static_cast<char16_t>(u'0' + s));
            RCPtr<LControlDescriptor> main =
                MakeDescriptor(u"Tidewell.MainControl", u"mainControl", u"", skinName.c_str());
            RCPtr<LSkinDescriptor> mainSkin = GiveSkin(main, u"Gantry.Big");
            RCPtr<LookDescriptorList> mainLooks(new LookDescriptorList());
            mainLooks->Add(LLookDescriptor::Create(MakeLook(0.1f * static_cast<float>(s))));
            mainSkin->SetLooks(mainLooks);
            for (int i = 0; i < 100; ++i) {
                const std::string digits = std::to_string(i);
                // The digits are plain ASCII, so copying them one by one into 16-bit characters is
                // enough.
                const std::u16string name = u"child" + std::u16string(digits.begin(), digits.end());
                RCPtr<LControlDescriptor> child = MakeDescriptor(u"Framework.Button", name.c_str(),
                                                                 u"Tidewell.MainControl", u"Gantry.Big", i);
                RCPtr<LSkinDescriptor> childSkin = GiveSkin(child, u"Gantry.Button");
                RCPtr<LookDescriptorList> looks(new LookDescriptorList());
                // The values repeat, with seven opacities here and five in the overrides below, so
                // many children ask for looks of equal content.
                looks->Add(LLookDescriptor::Create(MakeLook(static_cast<float>(i % 7) / 7.0f, i % 2 == 0)));
                looks->GetAt(0)->SetParts(MakeOverridePart(static_cast<float>(i % 5) / 5.0f), nullptr, nullptr);
                childSkin->SetLooks(looks);
                child->SetStringTable(MakeTable({{u"LABEL", name.c_str()}}));
                main->InsertSubControl(child);
            }
            RCPtrArray<LControlDescriptor> list;
            list.Add(main);
            skins.Add(MakeAppSkin(AppSkinName(WideString(skinName.c_str())), nullptr, nullptr, list));
        }
        RCPtr<LApplicationDescriptor> description = MakeApplicationDescriptor(W(u"Big"), skins);
        // Declared after the description, so it ends first and the current factory is given up
        // while the description still exists.
        CurrentFactoryScope scope(description);
        StringTablesByIdentifier tables;
        // A child has the same identifier and the same text in all three skins, so their tables
        // are merged into one here and its release is tested with several holders.
        description->CollectStringTables(tables, true);
        description->SetLanguage(9, 9);
        // Three skins of one main control and 100 children make 303 descriptors. Without this
        // check the comparison at the end would also pass if nothing had been registered.
        EXPECT_GT(LControlDescriptor::GetRegisteredCount(), before.controls + 300);
        EXPECT_GT(LNonClientList::GetRegisteredCount(), before.lists);
    }
    EXPECT_EQ(RegistryCounts(), before);
}

} // namespace
