// The font selection panel and the size or position panel: what they show
// for each request or record, what they give back, and the notifications
// their owners hear.

#include "KWFramework/Controls/StandardControlsTestSupport.h"
#include "KWFramework/SkinEditor/EditorTestSupport.h"

#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/SkinEditor/LFontSelectionPanel.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/SkinEditor/LSizeOrPositionPanel.h"
#include "KWFramework/Renderer/LFont.h"
#include "Platform/Graphics/TextFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace StandardControlsTest;
using namespace KW;

// --- Descriptors of the two panels ------------------------------------------------------------

RCPtr<LControlDescriptor> FontPanelToggle(const char16_t* name, const RCPtr<LStringTable>& table = nullptr)
{
    // The optional table reaches only the button built here. The looks, the 16 by 16 box and
    // AUTO_VALUE_SET are the same for each toggle, so tests can tell toggles apart by name alone.
    return Make({u"Framework.Button", name, FixedLayout(0, 0, 16, 16), Looks(14), table,
                 Params({{u"AUTO_VALUE_SET", u"true"}})});
}

// Builds a combo box with the nested list it needs: a ListBox named listBox, which itself carries
// one row template.
RCPtr<LControlDescriptor> FontPanelCombo(const char16_t* name)
{
    RCPtr<LLayoutDescriptor> listLayout = FixedLayout(0, 0, 100, 40);
    // The list is placed against its parent with a relative offset of 1.0, so it starts at the
    // combo's bottom edge: the combo is 16 high and the 40 high list begins at y 16. As that lies
    // outside the combo's own box, clipping is turned off as well.
    listLayout->y.position.kind = PositionParent;
    listLayout->y.position.relOffset = 1.0f;
    listLayout->clip = false;
    return Make({u"Framework.ComboBox", name, FixedLayout(20, 0, 100, 16), Looks(7), nullptr, nullptr,
                 {Make({u"Framework.ListBox", u"listBox", listLayout, Looks(3), nullptr, nullptr, {RowTemplate()}})}});
}

RCPtr<LControlDescriptor> PanelNumberEditor(const char16_t* name)
{
    return Make({u"Framework.NumericUpDown", name, FixedLayout(0, 0, 60, 16), Looks(1)});
}

// The font panel's children; one can be left out.
RCPtr<LControlDescriptor> FontPanelDescriptor(const char16_t* className, const char16_t* name,
                                              const std::u16string& without = u"",
                                              const RCPtr<LStringTable>& overrideTexts = nullptr)
{
    // The two source toggles are collected apart from the other children because they sit one
    // level deeper, inside inheritsFromPanel. The fixture's Button helper searches that level too.
    std::vector<RCPtr<LControlDescriptor>> inherits;
    for (const char16_t* child : {u"buttonFromParent", u"buttonFromApp"})
        if (without != child)
            inherits.push_back(FontPanelToggle(child));
    std::vector<RCPtr<LControlDescriptor>> children;
    // The override texts go to these three toggles alone; the toggles made further down get no
    // string table.
    for (const char16_t* child : {u"buttonOverrideFontName", u"buttonOverrideFontStyle", u"buttonOverrideFontSize"})
        if (without != child)
            children.push_back(FontPanelToggle(child, overrideTexts));
    children.push_back(Make({u"Framework.ControlEditorDialog.LayoutEditPanel.FontEditPanel.InheritsFromPanel",
                             u"inheritsFromPanel", FixedLayout(0, 0, 100, 20), Looks(1), nullptr, nullptr, inherits}));
    for (const char16_t* child : {u"buttonIsRelative", u"buttonOverrideXTextOverflow", u"buttonOverrideYTextOverflow"})
        if (without != child)
            children.push_back(FontPanelToggle(child));
    for (const char16_t* child : {u"comboBoxFont", u"comboBoxStyle", u"comboBoxXTextOverflow", u"comboBoxYTextOverflow"})
        if (without != child)
            children.push_back(FontPanelCombo(child));
    // The number editor is built by another helper than the toggles and combos, so it needs its
    // own check against the name to leave out.
    if (without != u"numericUpDownFontSize")
        children.push_back(PanelNumberEditor(u"numericUpDownFontSize"));
    return Make({className, name, FixedLayout(0, 0, 300, 200), Looks(1), nullptr, nullptr, children});
}

// Selects the child set in PlacementPanelDescriptor and the editor skin's panel in
// MakePlacementPanel. Size and SizeLimit share the combo box name comboBoxSizeToControl, while
// Position has comboBoxPositionToControl.
enum class PlacementKind { Position, Size, SizeLimit };

// The height of the editor skin's sibling-measure section when open.
constexpr double kMeasuresHeight = 24.0;

// The placement panel of a kind; one child can be left out.
RCPtr<LControlDescriptor> PlacementPanelDescriptor(PlacementKind kind, const std::u16string& without = u"")
{
    // All kinds get a reference combo box and the relativeAbsolutePanel. Position adds the dock
    // toggle and the anchor editor, Size adds the sibling-measure section, and SizeLimit adds
    // nothing. A name in without that belongs to another kind leaves the result complete.
    std::vector<RCPtr<LControlDescriptor>> children;
    const char16_t* className = u"Framework.ControlEditorDialog.LayoutEditPanel.PositionPanel";
    if (kind == PlacementKind::Position) {
        children.push_back(FontPanelCombo(u"comboBoxPositionToControl"));
        if (without != u"buttonIsDocked")
            children.push_back(FontPanelToggle(u"buttonIsDocked"));
        children.push_back(PanelNumberEditor(u"numericUpDownAnchor"));
    } else {
        className = kind == PlacementKind::Size
                        ? u"Framework.ControlEditorDialog.LayoutEditPanel.SizeToControlPanel"
                        : u"Framework.ControlEditorDialog.LayoutEditPanel.MinMaxSizeToControlPanel";
        children.push_back(FontPanelCombo(u"comboBoxSizeToControl"));
    }
    // Both amount editors are children of this nested panel, so tests reach them with the two-step
    // path relativeAbsolutePanel, then the editor's name.
    children.push_back(Make({u"Framework.ControlEditorDialog.RelativeAbsolutePanel", u"relativeAbsolutePanel",
                             FixedLayout(0, 20, 200, 20), Looks(1), nullptr, nullptr,
                             {PanelNumberEditor(u"numericUpDownAbsSize"), PanelNumberEditor(u"numericUpDownRelativeSize")}}));
    if (kind == PlacementKind::Size) {
        // The section starts with height 0 and a maximum of 20, which is the closed state. The 20
        // belongs to this hand-built descriptor; kMeasuresHeight describes the editor skin's
        // section instead.
        RCPtr<LLayoutDescriptor> section = FixedLayout(0, 40, 200, 0);
        section->y.maxSize.absOffset = 20;
        std::vector<RCPtr<LControlDescriptor>> measures;
        for (const char16_t* child : {u"toSibLayout", u"toSibWidth", u"toSibHeight"})
            if (without != child)
                measures.push_back(FontPanelToggle(child));
        children.push_back(Make({u"Framework.ControlEditorDialog.LayoutEditPanel.SizeToSibTypePanel",
                                 u"sizeToSibTypePanel", section, Looks(1), nullptr, nullptr, measures}));
    }
    return Make({className, u"placementPanel", FixedLayout(0, 0, 300, 80), Looks(1), nullptr, nullptr, children});
}

// A panel class that keeps what its Initialize answered.
template <class Panel>
class InitializeRecordingPanel : public Panel {
public:
    using Panel::Panel;
    // Passes the base result on unchanged, so the framework sees the same answer as from the plain
    // panel. The copy is needed because the control is made inside the factory, where a test
    // cannot read the return value.
    KWRESULT Initialize() override
    {
        LastResult() = Panel::Initialize();
        return LastResult();
    }
    // The static is one per Panel type and shared by all instances of that type. A test has to
    // reset it before making a panel, or a failure left by an earlier loop round would satisfy the
    // next check even if Initialize did not run.
    static KWRESULT& LastResult()
    {
        static KWRESULT result = 0;
        return result;
    }
};

// The panels as the editor's own app skin describes them, each made in a
// top panel of a headless window; a factory that loads the fixture's
// description and the editor skin from a temporary skin root.
class FontAndSizePanelsTest : public ControlsFixture {
protected:
    FontAndSizePanelsTest()
    {
        // The member root is constructed before this body runs, so the temporary skin folder is in
        // place when the description is loaded further down.
        RCPtr<LControlFactory> factory = LControlFactory::Create(u"FontAndSizePanelsTest");
        EditorTest::RegisterStandardClasses(factory);
        // The recording classes are registered beside the standard ones, under names of their own.
        // Descriptors that use the normal class names keep getting the plain panels.
        factory->RegisterControlClass(u"Test.RecordingFontPanel",
                                      &LControl::Create<InitializeRecordingPanel<LFontSelectionPanel>>);
        factory->RegisterControlClass(u"Test.RecordingPlacementPanel",
                                      &LControl::Create<InitializeRecordingPanel<LSizeOrPositionPanel>>);
        EXPECT_EQ(S_OK, factory->LoadApplicationDescriptor(SkinUtils::GetSkinFolder(), 9));
        factory->SetCurrentSkinIndex(0);
        // The same factory is stored in the application and made the current one, so that explicit
        // calls through app.factory and code that asks for the current factory agree.
        app.factory = factory;
        SetCurrentControlFactory(factory);
        // A fixed family list keeps the combo contents independent of the machine. It is unsorted
        // and has Test Sans twice on purpose: the panel is expected to show four sorted names from
        // these five.
        Platform::SetFontFamilySource([] {
            return std::vector<std::string>{"Test Serif", "DejaVu Sans", "Test Sans", "Test Mono", "Test Sans"};
        });
    }
    ~FontAndSizePanelsTest() override
    {
        // A null source puts the font system's own list back, so later tests do not see these
        // made-up families.
        Platform::SetFontFamilySource(nullptr);
        // The controls are let go while their factory is still current; the factory is cleared
        // after them.
        window.root->SetRootControl(nullptr);
        SetCurrentControlFactory(nullptr);
    }

    // The editor skin's panel of that name.
    RCPtr<LControlDescriptor> EditorPanel(const char16_t* name)
    {
        // The checks here are EXPECT ones because a fatal ASSERT cannot be used in a function that
        // returns a value. After a failure the function therefore still returns, possibly with a
        // null descriptor.
        const RCPtr<LAppSkin>& skin = GetFrameworkSkinningSkin();
        EXPECT_TRUE(skin);
        RCPtr<LControlDescriptor> descriptor =
            skin ? app.factory->FindTopLevelDescriptor(WideString(name), skin.Get()) : nullptr;
        EXPECT_TRUE(descriptor) << Utf8(WideString(name));
        return descriptor;
    }
    // The panel in a top panel of that name, heard by the log.
    template <class Panel>
    Panel* MakePanel(const char16_t* panelName, const char16_t* topName = u"top")
    {
        // This reference ends with the function. Afterwards the panel lives through the window's
        // root control, so the raw pointer handed out is usable until the next MakePanel call or
        // SetRootControl replaces that root.
        RCPtr<LControl> top;
        app.factory->CreateRootControl(top,
                                       Make({u"Framework.Panel", topName, FixedLayout(0, 0, 400, 300),
                                             {SolidLook(0xFF000000)}, nullptr, nullptr, {EditorPanel(panelName)}}),
                                       window.root);
        window.root->SetRootControl(top);
        // The panel keeps the name of its top-level descriptor, so the same string finds both the
        // description and the control made from it.
        Panel* panel = Find<Panel>(top, {panelName});
        EXPECT_NE(panel, nullptr) << Utf8(WideString(panelName));
        // Listening starts after the panel has been created and filled. The log thus holds what
        // happens from here on and nothing raised during initialization.
        if (panel != nullptr)
            log->Listen(RCPtr<LNotificationDistributor>(panel), {u"NID_VALUE_CHANGE"});
        return panel;
    }
    LFontSelectionPanel* MakeFontPanel(const char16_t* topName = u"top")
    {
        return MakePanel<LFontSelectionPanel>(u"fontSelectionPanel", topName);
    }
    LSizeOrPositionPanel* MakePlacementPanel(PlacementKind kind)
    {
        return MakePanel<LSizeOrPositionPanel>(kind == PlacementKind::Position ? u"positionPanel"
                                               : kind == PlacementKind::Size   ? u"sizePanel"
                                                                               : u"minMaxSizePanel");
    }
    template <class T>
    T* Child(LControl* panel, std::initializer_list<const char16_t*> path)
    {
        return Find<T>(RCPtr<LControl>(panel), path);
    }
    LButton* Button(LControl* panel, const char16_t* name)
    {
        // Looks among the direct children first and then inside inheritsFromPanel, so callers need
        // not know that buttonFromParent and buttonFromApp sit deeper. The result may be null. The
        // panel argument can also be a section such as sizeToSibTypePanel.
        LButton* button = Child<LButton>(panel, {name});
        return button != nullptr ? button : Child<LButton>(panel, {u"inheritsFromPanel", name});
    }
    LComboBox* Combo(LControl* panel, const char16_t* name) { return Child<LComboBox>(panel, {name}); }
    static std::vector<std::string> Entries(LComboBox* combo)
    {
        // Texts come back in list order, so an index into this vector is the same as the combo's
        // selection index.
        std::vector<std::string> texts;
        for (std::int32_t i = 0; i < combo->GetItemCount(); ++i)
            texts.push_back(Utf8(combo->GetItemData(i)->ToString()));
        return texts;
    }
    // Editors hold a normalized value from 0.0 to 1.0, which each maps to its own range. For the
    // font size editor 0.0 stands for -10 and 1.0 for 96. Comparing GetValue directly with a size
    // would therefore be wrong.
    static double NumberOf(LControl* editor) { return editor->ValueFromNormalized(editor->GetValue()); }
    // The inverse of NumberOf: a value in the editor's own units is normalized before it is set.
    static void SetNumber(LControl* editor, double value) { editor->SetValue(editor->NormalizedFromValue(value)); }

    EditorTest::EditorSkinRoot root;
    RCPtr<NotificationLog> log{new NotificationLog()};
};

// Builds a font request in which some values mean "not overridden": an empty family, a style or
// overflow of -1, and a size of 0 or below. The tests use these both as input and as the expected
// result of GetFont.
RCPtr<LFontDescriptor> FontRequest(const char16_t* family, std::int32_t style, float size, bool relative,
                                   std::int32_t x, std::int32_t y)
{
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    font->SetFamily(WideString(family));
    font->SetStyle(style);
    font->SetSize(size);
    font->SetSizeRelative(relative);
    font->SetXOverflow(x);
    font->SetYOverflow(y);
    return font;
}

// --- Font families ----------------------------------------------------------------------------

TEST(FontFamilyList, EachFamilyOnceSortedByUtf16UnitsAndReadOnce)
{
    // U+FF21 sorts before U+1F600 in UTF-8 but after it in UTF-16 units.
    Platform::SetFontFamilySource([] {
        // Upper case sorts before lower case because plain units are compared: Z is 0x5A and b is
        // 0x62. The emoji starts with the surrogate 0xD83D, which is below 0xFF21. The empty name
        // and the second Alpha are dropped.
        return std::vector<std::string>{"beta", "Alpha", "\xEF\xBC\xA1", "\xF0\x9F\x98\x80", "", "Alpha", "Zulu"};
    });
    // The count is taken after the source was replaced and before the list is asked for. Two
    // requests may then raise it by one, which shows that the second is answered from the stored
    // list.
    const int reads = Platform::GetFontFamilyReadCount();
    const std::vector<std::string> expected = {"Alpha", "Zulu", "beta", "\xF0\x9F\x98\x80", "\xEF\xBC\xA1"};
    EXPECT_EQ(expected, Platform::GetFontFamilies());
    EXPECT_EQ(expected, Platform::GetFontFamilies());
    EXPECT_EQ(reads + 1, Platform::GetFontFamilyReadCount());

    // Setting a source also discards the stored list, otherwise the names read above would still
    // be returned here.
    Platform::SetFontFamilySource([] { return std::vector<std::string>{}; });
    StringArray names = Strings({u"left over"});
    // An empty family list counts as failure, and the output array is emptied all the same: the
    // entry put in beforehand must be gone.
    EXPECT_EQ(E_FAIL, LFontSelectionPanel::GetFontFamilyNames(names));
    EXPECT_EQ(0u, names.GetCount());

    // The font system's own list: DejaVu is installed for the tests.
    Platform::SetFontFamilySource(nullptr);
    // Fatal on failure, since the checks below would say nothing useful about an array that was
    // not filled.
    ASSERT_EQ(S_OK, LFontSelectionPanel::GetFontFamilyNames(names));
    std::vector<std::u16string> listed;
    for (std::uint32_t i = 0; i < names.GetCount(); ++i)
        listed.push_back(std::u16string(names.GetAt(i).GetView()));
    EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), u"DejaVu Sans"));
    // Comparing u16string values compares UTF-16 units, the same order the list promises. Because
    // the list is sorted, equal names would be neighbours, so adjacent_find is enough to rule out
    // duplicates.
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    EXPECT_EQ(listed.end(), std::adjacent_find(listed.begin(), listed.end()));
}

TEST(FontFamilyList, OverflowNamesPerAxis)
{
    // The name put in first shows two rules: an axis other than 0 or 1 leaves the array as it was,
    // and a valid axis appends to it. GetFontFamilyNames, in contrast, replaces the contents.
    StringArray names = Strings({u"kept"});
    EXPECT_EQ(E_FAIL, LFontSelectionPanel::GetTextOverflowNames(2, names));
    EXPECT_EQ(E_FAIL, LFontSelectionPanel::GetTextOverflowNames(-1, names));
    EXPECT_EQ(1u, names.GetCount());
    EXPECT_EQ(S_OK, LFontSelectionPanel::GetTextOverflowNames(0, names));
    EXPECT_EQ(S_OK, LFontSelectionPanel::GetTextOverflowNames(1, names));
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i < names.GetCount(); ++i)
        texts.push_back(Utf8(names.GetAt(i)));
    // Wrap exists for axis 0 alone. Overflow value 2 therefore has an entry in the horizontal list
    // but none in the vertical one.
    EXPECT_EQ((std::vector<std::string>{"kept", "Clip", "Expand", "Wrap", "Clip", "Expand"}), texts);
}

// --- Font panel -------------------------------------------------------------------------------

TEST_F(FontAndSizePanelsTest, FontPanelFillsItsListsOnce)
{
    LFontSelectionPanel* panel = MakeFontPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ((std::vector<std::string>{"DejaVu Sans", "Test Mono", "Test Sans", "Test Serif"}),
              Entries(Combo(panel, u"comboBoxFont")));
    // The position in this list is the style number itself. Sixteen entries are the combinations
    // of four flags: 5 is 4 + 1 and its name has two words, and 15 has all four.
    const std::vector<std::string> styles = Entries(Combo(panel, u"comboBoxStyle"));
    ASSERT_EQ(16u, styles.size());
    EXPECT_EQ("REGULAR", styles[0]);
    EXPECT_EQ("UNDERLINE_BOLD", styles[5]);
    EXPECT_EQ("STRIKEOUT_UNDERLINE_BOLD_ITALIC", styles[15]);
    EXPECT_EQ((std::vector<std::string>{"Clip", "Expand", "Wrap"}), Entries(Combo(panel, u"comboBoxXTextOverflow")));
    EXPECT_EQ((std::vector<std::string>{"Clip", "Expand"}), Entries(Combo(panel, u"comboBoxYTextOverflow")));
    LNumericUpDown* size = Child<LNumericUpDown>(panel, {u"numericUpDownFontSize"});
    ASSERT_NE(size, nullptr);
    // Two decimals and steps of a half, over a range from -10 to 96. The bounds are read by
    // converting the two ends of the normalized range, and sizes beyond them are clamped when a
    // font is loaded.
    EXPECT_EQ(2, size->GetDecimalPlaces());
    EXPECT_EQ(0.5, size->GetIncrement());
    EXPECT_EQ(-10.0, size->ValueFromNormalized(0.0));
    EXPECT_EQ(96.0, size->ValueFromNormalized(1.0));
    EXPECT_TRUE(log->ids.empty());
}

// One load of the panel and the state expected afterwards. The request and the two parent flags
// are the input; the other fields are compared with the controls or with the result of GetFont.
struct FontPanelCase {
    const char* what;
    RCPtr<LFontDescriptor> request;
    // Whether SetFont is given a parent font at all; otherwise null is passed. It also decides
    // whether buttonFromParent is enabled.
    bool withParent;
    // The source choice passed to SetFont. GetFont must return the same value, even when no parent
    // font was given.
    bool fromParent;
    // On and enabled, in the order name, style, size, x overflow, y overflow.
    std::vector<bool> toggles;
    // Empty when nothing is selected in the combo box.
    std::string family; // the text comboBoxFont shows
    std::int32_t style; // comboBoxStyle's selection
    double size; // numericUpDownFontSize's value
    std::int32_t xShown;
    std::int32_t yShown;
    // On and enabled are checked apart: with a size of 0 and the relative flag set, the button is
    // on but disabled, because the size is not overridden.
    bool relativeOn;
    bool relativeEnabled;
    // What GetFont gives back: family, style, size, relative, x, y.
    RCPtr<LFontDescriptor> back;
};

TEST_F(FontAndSizePanelsTest, FontPanelShowsOverridesAndInheritedValues)
{
    // Application and parent differ in each field that is compared, so a shown value tells where
    // it came from. For example, horizontal overflow 1 comes from the application and 2 would come
    // from the parent.
    const RCPtr<LFontDescriptor> application = FontRequest(u"Test Serif", 2, 11.0f, false, 1, 1);
    const RCPtr<LFontDescriptor> parent = FontRequest(u"Test Mono", 1, 14.0f, false, 2, 0);
    // Nothing is overridden here. The same object serves as request and as expected result, since
    // a request without overrides must come back without any.
    const RCPtr<LFontDescriptor> inherited = FontRequest(u"", -1, 0.0f, false, -1, -1);
    // Two traces: size 200 is above the range, so the editor shows 96 and GetFont returns 96
    // rather than the request's number. Vertical overflow 2 has no entry, so its override is on
    // with selection -1, and GetFont returns -1, which means inherited.
    const FontPanelCase cases[] = {
        {"all inherited from the application", inherited, true, false, {false, false, false, false, false},
         "Test Serif", 2, 11.0, 1, 1, false, false, inherited},
        {"all inherited from the parent; overflows still the application's", inherited, true, true,
         {false, false, false, false, false}, "Test Mono", 1, 14.0, 1, 1, false, false, inherited},
        {"from parent without a parent font keeps the default cache", inherited, false, true,
         {false, false, false, false, false}, "", 0, 0.0, 0, 0, false, false, inherited},
        {"every field overridden", FontRequest(u"Test Sans", 5, 20.5f, false, 2, 0), true, false,
         {true, true, true, true, true}, "Test Sans", 5, 20.5, 2, 0, false, false,
         FontRequest(u"Test Sans", 5, 20.5f, false, 2, 0)},
        {"a relative size", FontRequest(u"", -1, 3.0f, true, -1, -1), true, false,
         {false, false, true, false, false}, "Test Serif", 2, 3.0, 1, 1, true, true,
         FontRequest(u"", -1, 3.0f, true, -1, -1)},
        {"a size of 0 is inherited, also when relative", FontRequest(u"", -1, 0.0f, true, -1, -1), true, false,
         {false, false, false, false, false}, "Test Serif", 2, 11.0, 1, 1, true, false, inherited},
        {"a negative size is inherited", FontRequest(u"", -1, -4.0f, false, -1, -1), true, false,
         {false, false, false, false, false}, "Test Serif", 2, 11.0, 1, 1, false, false, inherited},
        {"a size past the range is clamped", FontRequest(u"", -1, 200.0f, false, -1, -1), true, false,
         {false, false, true, false, false}, "Test Serif", 2, 96.0, 1, 1, false, false,
         FontRequest(u"", -1, 96.0f, false, -1, -1)},
        {"vertical wrap cannot be shown and reads back inherited", FontRequest(u"", -1, 0.0f, false, -1, 2), true,
         false, {false, false, false, false, true}, "Test Serif", 2, 11.0, 1, -1, false, false, inherited},
        {"only the vertical overflow", FontRequest(u"", -1, 0.0f, false, -1, 0), true, false,
         {false, false, false, false, true}, "Test Serif", 2, 11.0, 1, 0, false, false,
         FontRequest(u"", -1, 0.0f, false, -1, 0)},
        {"a family that is not listed selects nothing", FontRequest(u"Not Listed", -1, 0.0f, false, -1, -1), true,
         false, {true, false, false, false, false}, "", 2, 11.0, 1, 1, false, false, nullptr},
    };
    for (const FontPanelCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh panel per case keeps fonts stored by one SetFont from showing up in the next
        // case.
        LFontSelectionPanel* panel = MakeFontPanel();
        if (!c.withParent && c.fromParent) {
            // Nothing given: the inherited values are the system's font.
            WideString family;
            // Filled by GetSystemFont together with family and style. The system font depends on
            // the machine, so the expectations for this case are read at run time instead of being
            // written in the table.
            float size = 0.0f;
            std::int32_t style = 0;
            GetApplicationServices().GetSystemFont(family, size, style);
            // Neither an application nor a parent font is passed, which leaves the panel with its
            // initial inherited values.
            EXPECT_EQ(S_OK, panel->SetFont(c.request, nullptr, nullptr, c.fromParent));
            const std::vector<std::string> listed = Entries(Combo(panel, u"comboBoxFont"));
            const bool familyListed = std::find(listed.begin(), listed.end(), Utf8(family)) != listed.end();
            // The system family need not be among the fixture's made-up families; in that case no
            // entry may be selected. The text is compared only when something is selected, because
            // a combo without a selection may still hold text.
            EXPECT_EQ(familyListed ? Utf8(family) : "", Combo(panel, u"comboBoxFont")->GetSelectedIndex() >= 0
                                                            ? Utf8(Combo(panel, u"comboBoxFont")->GetText())
                                                            : "");
            EXPECT_EQ(style, Combo(panel, u"comboBoxStyle")->GetSelectedIndex());
            // The size has gone through the normalized form and back, so the comparison allows the
            // tiny rounding that EXPECT_DOUBLE_EQ tolerates.
            EXPECT_DOUBLE_EQ(size, NumberOf(Child<LControl>(panel, {u"numericUpDownFontSize"})));
            EXPECT_EQ(0, Combo(panel, u"comboBoxXTextOverflow")->GetSelectedIndex());
            EXPECT_EQ(0, Combo(panel, u"comboBoxYTextOverflow")->GetSelectedIndex());
        } else {
            // The application font is passed in each of these cases and the parent only where the
            // case asks for one. The overflow fields take their inherited values from the
            // application whatever the source is.
            EXPECT_EQ(S_OK, panel->SetFont(c.request, application, c.withParent ? parent : nullptr, c.fromParent));
            const std::int32_t familyIndex = Combo(panel, u"comboBoxFont")->GetSelectedIndex();
            EXPECT_EQ(c.family, familyIndex >= 0 ? Utf8(Combo(panel, u"comboBoxFont")->GetText()) : "");
            EXPECT_EQ(c.style, Combo(panel, u"comboBoxStyle")->GetSelectedIndex());
            EXPECT_DOUBLE_EQ(c.size, NumberOf(Child<LControl>(panel, {u"numericUpDownFontSize"})));
            EXPECT_EQ(c.xShown, Combo(panel, u"comboBoxXTextOverflow")->GetSelectedIndex());
            EXPECT_EQ(c.yShown, Combo(panel, u"comboBoxYTextOverflow")->GetSelectedIndex());
        }
        const char16_t* toggles[] = {u"buttonOverrideFontName", u"buttonOverrideFontStyle",
                                     u"buttonOverrideFontSize", u"buttonOverrideXTextOverflow",
                                     u"buttonOverrideYTextOverflow"};
        // Same order as the toggles array and the case's toggles, since the loop below pairs them
        // by index.
        LControl* editors[] = {Combo(panel, u"comboBoxFont"), Combo(panel, u"comboBoxStyle"),
                               Child<LControl>(panel, {u"numericUpDownFontSize"}),
                               Combo(panel, u"comboBoxXTextOverflow"), Combo(panel, u"comboBoxYTextOverflow")};
        for (std::size_t i = 0; i < 5; ++i) {
            // The cast gives a plain bool, as an element of a vector<bool> may be a proxy object.
            EXPECT_EQ(bool(c.toggles[i]), Button(panel, toggles[i])->IsOn()) << Utf8(WideString(toggles[i]));
            // An editor is enabled exactly when its override is on. An inherited value is shown
            // but cannot be edited.
            EXPECT_EQ(bool(c.toggles[i]), editors[i]->IsEnabled(false)) << Utf8(WideString(toggles[i]));
        }
        EXPECT_EQ(c.relativeOn, Button(panel, u"buttonIsRelative")->IsOn());
        EXPECT_EQ(c.relativeEnabled, Button(panel, u"buttonIsRelative")->IsEnabled(false));
        EXPECT_EQ(c.fromParent, Button(panel, u"buttonFromParent")->IsOn());
        EXPECT_EQ(!c.fromParent, Button(panel, u"buttonFromApp")->IsOn());
        // The button depends on a parent font being there, not on the choice. With the parent
        // chosen but none given it is on and disabled at once.
        EXPECT_EQ(c.withParent, Button(panel, u"buttonFromParent")->IsEnabled(false));

        RCPtr<LFontDescriptor> back;
        // Starts as the opposite of the expected value, so the check fails if GetFont does not
        // write it.
        bool fromParent = !c.fromParent;
        EXPECT_EQ(S_OK, panel->GetFont(back, fromParent));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(c.fromParent, fromParent);
        // The case with an unlisted family has no expected font here, because its result depends
        // on the text left in the combo box. FontPanelWritesWhateverFamilyTheComboShows covers
        // that rule.
        if (c.back) {
            EXPECT_TRUE(back->IsEqual(*c.back)) << Utf8(back->ToString()) << " against " << Utf8(c.back->ToString());
        }
        EXPECT_TRUE(log->ids.empty()) << "loading a font notifies nobody";
        // The log is shared by all cases. Clearing it keeps a failure in one case from being
        // reported again in the following ones.
        log->ids.clear();
    }
}

TEST_F(FontAndSizePanelsTest, FontPanelWritesWhateverFamilyTheComboShows)
{
    LFontSelectionPanel* panel = MakeFontPanel();
    // A listed family is loaded first so that the combo has had a text before its selection is
    // taken away by the next call.
    panel->SetFont(FontRequest(u"Test Sans", -1, 0.0f, false, -1, -1), nullptr, nullptr, false);
    panel->SetFont(FontRequest(u"Not Listed", -1, 0.0f, false, -1, -1), nullptr, nullptr, false);
    EXPECT_EQ(-1, Combo(panel, u"comboBoxFont")->GetSelectedIndex());
    RCPtr<LFontDescriptor> back;
    bool fromParent = false;
    panel->GetFont(back, fromParent);
    // GetFont takes the family from the combo's text and not from its selection. The two sides are
    // compared with each other because the text itself is not fixed by this test.
    EXPECT_EQ(Utf8(Combo(panel, u"comboBoxFont")->GetText()), Utf8(back->GetFamily()));
}

TEST_F(FontAndSizePanelsTest, FontPanelTogglesShowParentOrApplicationValues)
{
    const RCPtr<LFontDescriptor> application = FontRequest(u"Test Serif", 2, 11.0f, false, 1, 1);
    // The parent's overflows are 0 where the application's are 1, which makes the source of an
    // inherited overflow visible below.
    const RCPtr<LFontDescriptor> parent = FontRequest(u"Test Mono", 1, 14.0f, false, 0, 0);
    LFontSelectionPanel* panel = MakeFontPanel();
    // Every field is overridden at the start, so switching an override off below is a real change
    // for each editor. The parent is the chosen source.
    panel->SetFont(FontRequest(u"Test Sans", 3, 20.0f, false, 2, 0), application, parent, true);
    LComboBox* family = Combo(panel, u"comboBoxFont");
    LComboBox* style = Combo(panel, u"comboBoxStyle");
    LControl* size = Child<LControl>(panel, {u"numericUpDownFontSize"});

    // Each override switched off shows the parent's value: one notification
    // for the toggle and one for the editor it changed.
    Button(panel, u"buttonOverrideFontName")->SetOn(false);
    EXPECT_EQ("Test Mono", Utf8(family->GetText()));
    EXPECT_FALSE(family->IsEnabled(false));
    EXPECT_EQ(2u, log->Count("NID_VALUE_CHANGE"));
    Button(panel, u"buttonOverrideFontStyle")->SetOn(false);
    EXPECT_EQ(1, style->GetSelectedIndex());
    Button(panel, u"buttonOverrideXTextOverflow")->SetOn(false);
    // The parent is still the source here, yet the value is 1 from the application and not the
    // parent's 0.
    EXPECT_EQ(1, Combo(panel, u"comboBoxXTextOverflow")->GetSelectedIndex()) << "overflows are the application's";
    log->ids.clear();

    // Switching the source itself changes nothing shown.
    Button(panel, u"buttonFromParent")->SetOn(false);
    EXPECT_EQ(1u, log->Count("NID_VALUE_CHANGE"));
    EXPECT_EQ("Test Mono", Utf8(family->GetText()));
    EXPECT_EQ(1, style->GetSelectedIndex());

    // With the parent off, the same toggles show the application's values.
    Button(panel, u"buttonOverrideFontName")->SetOn(true);
    EXPECT_TRUE(family->IsEnabled(false));
    Button(panel, u"buttonOverrideFontName")->SetOn(false);
    EXPECT_EQ("Test Serif", Utf8(family->GetText()));
    Button(panel, u"buttonOverrideFontStyle")->SetOn(true);
    Button(panel, u"buttonOverrideFontStyle")->SetOn(false);
    EXPECT_EQ(2, style->GetSelectedIndex());
    // The size override is still on from the request, so a single step is enough here: 20 is
    // replaced by the application's 11.
    Button(panel, u"buttonOverrideFontSize")->SetOn(false);
    EXPECT_DOUBLE_EQ(11.0, NumberOf(size));
    EXPECT_FALSE(size->IsEnabled(false));

    RCPtr<LFontDescriptor> back;
    bool fromParent = true;
    panel->GetFont(back, fromParent);
    EXPECT_FALSE(fromParent);
    // Only the vertical overflow was left alone, so it alone survives from the request, with value
    // 0. The other fields come back as inherited.
    EXPECT_TRUE(back->IsEqual(*FontRequest(u"", -1, 0.0f, false, -1, 0))) << Utf8(back->ToString());
}

TEST_F(FontAndSizePanelsTest, FontPanelSwitchedToTheParentShowsTheParentGivenBefore)
{
    // Loaded with the application's values, then switched to the parent:
    // the parent font given with the request is what an override switched
    // off shows.
    LFontSelectionPanel* panel = MakeFontPanel();
    // The parent font is passed although the application is the chosen source. The panel has to
    // keep it, because switching the source later supplies no font.
    panel->SetFont(FontRequest(u"", -1, 0.0f, false, -1, -1), FontRequest(u"Test Serif", 2, 11.0f, false, 1, 1),
                   FontRequest(u"Test Mono", 1, 14.0f, false, 0, 0), false);
    EXPECT_EQ("Test Serif", Utf8(Combo(panel, u"comboBoxFont")->GetText()));
    Button(panel, u"buttonFromParent")->SetOn(true);
    // The overrides start off. Turning each on and off again makes its editor fetch the inherited
    // value, which the source button does not do by itself. The size goes from 11 to 14 this way.
    for (const char16_t* toggle : {u"buttonOverrideFontName", u"buttonOverrideFontStyle", u"buttonOverrideFontSize"}) {
        Button(panel, toggle)->SetOn(true);
        Button(panel, toggle)->SetOn(false);
    }
    EXPECT_EQ("Test Mono", Utf8(Combo(panel, u"comboBoxFont")->GetText()));
    EXPECT_EQ(1, Combo(panel, u"comboBoxStyle")->GetSelectedIndex());
    EXPECT_DOUBLE_EQ(14.0, NumberOf(Child<LControl>(panel, {u"numericUpDownFontSize"})));
}

TEST_F(FontAndSizePanelsTest, FontPanelCascadeNotifiesOncePerChangedEditor)
{
    const RCPtr<LFontDescriptor> application = FontRequest(u"Test Serif", 0, 11.0f, false, 0, 0);
    LFontSelectionPanel* panel = MakeFontPanel();
    // A relative size of 4 over an application size of 11. The values differ, so falling back to
    // the inherited size changes the editor and causes a notification of its own.
    panel->SetFont(FontRequest(u"", -1, 4.0f, true, -1, -1), application, nullptr, false);
    LControl* size = Child<LControl>(panel, {u"numericUpDownFontSize"});
    LButton* relative = Button(panel, u"buttonIsRelative");
    ASSERT_TRUE(relative->IsOn());

    // The size override off turns the relative size off, which shows the
    // inherited size: the size editor, the relative button and the
    // override each report.
    Button(panel, u"buttonOverrideFontSize")->SetOn(false);
    EXPECT_EQ(3u, log->Count("NID_VALUE_CHANGE"));
    EXPECT_FALSE(relative->IsOn());
    EXPECT_FALSE(relative->IsEnabled(false));
    EXPECT_DOUBLE_EQ(11.0, NumberOf(size));
    // The log is cleared between the steps so that each count covers one user action with all that
    // follows from it.
    log->ids.clear();

    // On again: the editors are enabled, the value stays.
    Button(panel, u"buttonOverrideFontSize")->SetOn(true);
    EXPECT_EQ(1u, log->Count("NID_VALUE_CHANGE"));
    EXPECT_TRUE(relative->IsEnabled(false));
    log->ids.clear();

    // A relative size starts at 0; absolute again shows the inherited size.
    relative->SetOn(true);
    // The editor goes from 11 to 0, so two notifications are expected: one from the button and one
    // from the editor.
    EXPECT_DOUBLE_EQ(0.0, NumberOf(size));
    EXPECT_EQ(2u, log->Count("NID_VALUE_CHANGE"));
    relative->SetOn(false);
    EXPECT_DOUBLE_EQ(11.0, NumberOf(size));
    log->ids.clear();

    // Editors notify alone.
    SetNumber(size, 12.5);
    // The override for this editor is off, so the editor is disabled. A selection made from code
    // is still accepted and notifies, but GetFont leaves it out.
    Combo(panel, u"comboBoxXTextOverflow")->SetSelectedIndex(2);
    EXPECT_EQ(2u, log->Count("NID_VALUE_CHANGE"));
    RCPtr<LFontDescriptor> back;
    bool fromParent = true;
    panel->GetFont(back, fromParent);
    // The size override is still on from the step above, so the typed size is returned.
    EXPECT_FLOAT_EQ(12.5f, back->GetSize());
    EXPECT_EQ(-1, back->GetXOverflow()) << "the overflow editor without its override";
}

TEST_F(FontAndSizePanelsTest, FontPanelInTheApplicationEditorNamesTheApplicationFont)
{
    // Makes the panel below a top control with a given name, either directly or with one more
    // panel in between. The pointer it returns lasts until the next call, which replaces the root
    // control.
    const auto make = [&](const char16_t* parentName, bool nested) {
        RCPtr<LControlDescriptor> panel = EditorPanel(u"fontSelectionPanel");
        if (nested)
            panel = Make({u"Framework.Panel", u"holder", FixedLayout(0, 0, 340, 200), Looks(1), nullptr, nullptr,
                          {panel}});
        RCPtr<LControl> top;
        app.factory->CreateRootControl(top,
                                       Make({u"Framework.Panel", parentName, FixedLayout(0, 0, 400, 300), Looks(1),
                                             nullptr, nullptr, {panel}}),
                                       window.root);
        window.root->SetRootControl(top);
        return nested ? Find<LFontSelectionPanel>(top, {u"holder", u"fontSelectionPanel"})
                      : Find<LFontSelectionPanel>(top, {u"fontSelectionPanel"});
    };
    const char16_t* overrides[] = {u"buttonOverrideFontName", u"buttonOverrideFontStyle", u"buttonOverrideFontSize"};
    std::vector<std::string> own;
    // Two near misses: another name on the direct parent, and the right name one level too far up.
    // Both must keep the plain texts, so the direct parent's name is what decides.
    for (const auto& [parentName, nested] :
         {std::pair{u"dialogControlEditor", false}, std::pair{u"dialogAppSkinEditor", true}}) {
        LFontSelectionPanel* elsewhere = make(parentName, nested);
        ASSERT_NE(elsewhere, nullptr);
        std::vector<std::string> texts;
        for (const char16_t* name : overrides)
            texts.push_back(Utf8(Button(elsewhere, name)->GetText()));
        EXPECT_EQ((std::vector<std::string>{"Family", "Style", "Size"}), texts) << Utf8(WideString(parentName));
    }
    // The direct parent now has the deciding name, and the same three buttons get the application
    // texts.
    LFontSelectionPanel* inEditor = make(u"dialogAppSkinEditor", false);
    ASSERT_NE(inEditor, nullptr);
    std::vector<std::string> texts;
    for (const char16_t* name : overrides)
        texts.push_back(Utf8(Button(inEditor, name)->GetText()));
    EXPECT_EQ((std::vector<std::string>{"Application family", "Application style", "Application size"}), texts);
}

TEST_F(FontAndSizePanelsTest, FontPanelWithoutAChildFailsAndTouchesNothing)
{
    // One child is taken from the nested source panel, one from the combos and one is the number
    // editor, so a failed lookup is tried for each sort of child.
    for (const char16_t* missing : {u"buttonFromApp", u"comboBoxYTextOverflow", u"numericUpDownFontSize"}) {
        SCOPED_TRACE(Utf8(WideString(missing)));
        // 0 is the success value. E_FAIL below can therefore come only from the panel made in this
        // round.
        InitializeRecordingPanel<LFontSelectionPanel>::LastResult() = 0;
        LFontSelectionPanel* panel = Find<LFontSelectionPanel>(
            Install({FontPanelDescriptor(u"Test.RecordingFontPanel", u"font", missing)}), {u"font"});
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(E_FAIL, InitializeRecordingPanel<LFontSelectionPanel>::LastResult());
        // An incomplete font panel still answers S_OK but ignores the request. GetFont then gives
        // the default font instead of the values passed here. The placement panel behaves
        // differently and returns E_FAIL.
        EXPECT_EQ(S_OK, panel->SetFont(FontRequest(u"Test Sans", 1, 9.0f, false, 0, 0), nullptr, nullptr, false));
        RCPtr<LFontDescriptor> back;
        bool fromParent = true;
        EXPECT_EQ(S_OK, panel->GetFont(back, fromParent));
        EXPECT_TRUE(back->IsEqual(LFontDescriptor::GetDefault()));
    }
}

// --- Size or position panel -----------------------------------------------------------------

TEST_F(FontAndSizePanelsTest, PlacementPanelModeComesFromItsSkin)
{
    // The mode is known before any record has been set, which is why it must come from the skin's
    // children.
    LSizeOrPositionPanel* position = MakePlacementPanel(PlacementKind::Position);
    EXPECT_EQ(LSizeOrPositionPanel::kPositionMode, position->GetMode());
    // What Initialize is expected to set on one number editor: its range, decimals and step.
    struct PlacementEditorSetUp {
        std::initializer_list<const char16_t*> path;
        double minimum;
        double maximum;
        std::int32_t places;
        double step;
    };
    // The absolute editor has no decimals, which is why fractional pixel amounts come back as
    // whole numbers. The anchor is a fraction from 0 to 1, while the relative amount goes up to
    // four digits on either side of the point.
    for (const PlacementEditorSetUp& e : {PlacementEditorSetUp{{u"numericUpDownAnchor"}, 0.0, 1.0, 4, 0.05},
                                 PlacementEditorSetUp{{u"relativeAbsolutePanel", u"numericUpDownAbsSize"}, -9999.0, 9999.0, 0, 1.0},
                                 PlacementEditorSetUp{{u"relativeAbsolutePanel", u"numericUpDownRelativeSize"}, -999.9999,
                                             999.9999, 4, 0.05}}) {
        LNumericUpDown* editor = Child<LNumericUpDown>(position, e.path);
        ASSERT_NE(editor, nullptr);
        // Placed after the null check because it already uses the editor.
        SCOPED_TRACE(Utf8(editor->GetName()));
        EXPECT_DOUBLE_EQ(e.minimum, editor->ValueFromNormalized(0.0));
        EXPECT_DOUBLE_EQ(e.maximum, editor->ValueFromNormalized(1.0));
        EXPECT_EQ(e.places, editor->GetDecimalPlaces());
        EXPECT_EQ(e.step, editor->GetIncrement());
    }
    PositionSpec p;
    SizeSpec s;
    SizeLimitSpec l;
    const StringArray none;
    // A position panel refuses the size and size limit calls in both directions. Its own getter
    // works even though no position has been set yet.
    EXPECT_EQ(E_FAIL, position->SetSize(s, none, false));
    EXPECT_EQ(E_FAIL, position->SetMinMaxSize(l, none));
    EXPECT_EQ(E_FAIL, position->GetSize(s));
    EXPECT_EQ(E_FAIL, position->GetMinMaxSize(l));
    EXPECT_EQ(S_OK, position->GetPosition(p));

    LSizeOrPositionPanel* size = MakePlacementPanel(PlacementKind::Size);
    EXPECT_EQ(LSizeOrPositionPanel::kSizeMode, size->GetMode());
    EXPECT_EQ(E_FAIL, size->SetPosition(p, none, false));
    EXPECT_EQ(E_FAIL, size->GetPosition(p));
    // A size panel takes both sizes and size limits. The last successful setter decides the mode,
    // and the getter for the other record fails until its own setter is called.
    EXPECT_EQ(S_OK, size->SetMinMaxSize(l, none));
    SizeSpec untouched;
    // The marker shows that a failing getter leaves the caller's record as it was.
    untouched.name = WideString(u"kept");
    EXPECT_EQ(E_FAIL, size->GetSize(untouched)) << "a size limit is loaded";
    EXPECT_EQ(u"kept", std::u16string(untouched.name.GetView()));
    EXPECT_EQ(S_OK, size->GetMinMaxSize(l));
    // Switches the panel back from limits to sizes, after which the two getters change roles.
    EXPECT_EQ(S_OK, size->SetSize(s, none, false));
    EXPECT_EQ(S_OK, size->GetSize(s));
    EXPECT_EQ(E_FAIL, size->GetMinMaxSize(l));
    EXPECT_TRUE(log->ids.empty()) << "setters notify nobody";
}

// A position record to load, the list and selection it should produce, and what GetPosition should
// return. Input and result differ where a reference cannot be kept.
struct PlacementPositionCase {
    const char* what;
    bool topLevel;
    // The meaning depends on topLevel: 2 is a sibling for a child control but the mouse position
    // for a top-level one.
    std::int32_t kind;
    const char16_t* name;
    bool docked;
    std::vector<std::string> entries;
    std::int32_t selected;
    // Read back.
    std::int32_t kindBack;
    const char16_t* nameBack;
    bool dockedBack;
};

TEST_F(FontAndSizePanelsTest, PositionReferencesReadBack)
{
    // Two names differ in case alone, so a comparison that ignored case would select alpha at
    // index 2 instead of Alpha at index 4.
    const StringArray siblings = Strings({u"alpha", u"beta", u"Alpha"});
    // Two fixed entries come first, then the siblings in the order given. A sibling's index is 2
    // plus its place, so Alpha, at place 2, is entry 4. A top-level control gets three fixed
    // entries and no siblings.
    const std::vector<std::string> child = {"PARENT", "CLIENT", "alpha", "beta", "Alpha"};
    const std::vector<std::string> top = {"SCREEN", "ACTIVE_WINDOW", "MOUSE_POSITION"};
    // Three results are not plain copies. A sibling that is not listed falls back to PARENT with
    // an empty name. The mouse position returns its entry text as the name. A top-level record
    // comes back undocked even if it was docked.
    const PlacementPositionCase cases[] = {
        {"parent", false, 0, u"", true, child, 0, 0, u"", true},
        {"client", false, 1, u"", false, child, 1, 1, u"", false},
        {"a sibling, compared exactly", false, 2, u"Alpha", false, child, 4, 2, u"Alpha", false},
        {"a missing sibling selects the first entry", false, 2, u"gamma", true, child, 0, 0, u"", true},
        {"screen", true, 0, u"", true, top, 0, 0, u"", false},
        {"the mouse position", true, 2, u"", true, top, 2, 2, u"MOUSE_POSITION", false},
        {"nothing for an unknown kind", true, 7, u"", false, top, -1, -1, u"", false},
    };
    for (const PlacementPositionCase& c : cases) {
        SCOPED_TRACE(c.what);
        LSizeOrPositionPanel* panel = MakePlacementPanel(PlacementKind::Position);
        PositionSpec record;
        record.kind = c.kind;
        record.name = WideString(c.name);
        record.docked = c.docked;
        record.anchor = 0.25f;
        record.relOffset = 0.125f;
        // Comes back as 3, since the editor for absolute offsets has no decimals.
        record.absOffset = 2.6;
        ASSERT_EQ(S_OK, panel->SetPosition(record, siblings, c.topLevel));
        LComboBox* list = Combo(panel, u"comboBoxPositionToControl");
        EXPECT_EQ(c.entries, Entries(list));
        EXPECT_EQ(c.topLevel ? 3 : 2, panel->GetFixedEntryCount());
        EXPECT_EQ(c.selected, list->GetSelectedIndex());
        // Docking applies to child controls, so the button is disabled for a top-level one.
        EXPECT_EQ(!c.topLevel, Button(panel, u"buttonIsDocked")->IsEnabled(false));
        PositionSpec back;
        // GetPosition must overwrite the name even when the result has none; otherwise the old
        // text would remain.
        back.name = WideString(u"stale");
        ASSERT_EQ(S_OK, panel->GetPosition(back));
        EXPECT_EQ(c.kindBack, back.kind);
        EXPECT_EQ(std::u16string(c.nameBack), std::u16string(back.name.GetView()));
        EXPECT_EQ(c.dockedBack, back.docked);
        EXPECT_FLOAT_EQ(0.25f, back.anchor);
        EXPECT_FLOAT_EQ(0.125f, back.relOffset);
        EXPECT_EQ(3.0, back.absOffset);
        EXPECT_TRUE(log->ids.empty());
    }
}

TEST_F(FontAndSizePanelsTest, AbsoluteAmountsRoundHalfAwayFromZeroAndClamp)
{
    struct PlacementAmountCase {
        double absolute;
        float relative;
        double absoluteBack;
        float relativeBack;
    };
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3. Values beyond the range stop at
    // its end. -0.4 may give a negative zero, which still compares equal to 0.0.
    const PlacementAmountCase cases[] = {
        {2.6, 0.5f, 3.0, 0.5f},         {-2.6, -0.25f, -3.0, -0.25f},  {2.5, 1.0625f, 3.0, 1.0625f},
        {-2.5, 0.0f, -3.0, 0.0f},       {2.4, 0.0f, 2.0, 0.0f},         {0.5, 0.0f, 1.0, 0.0f},
        {-1.5, 0.0f, -2.0, 0.0f},       {-0.4, 0.0f, 0.0, 0.0f},         {20000.0, 5000.0f, 9999.0, 999.9999f},
        {-20000.0, -5000.0f, -9999.0, -999.9999f},
    };
    LSizeOrPositionPanel* panel = MakePlacementPanel(PlacementKind::Size);
    // One panel serves all cases, so each SetSize must fully replace the amounts of the case
    // before.
    for (const PlacementAmountCase& c : cases) {
        SCOPED_TRACE(c.absolute);
        SizeSpec record;
        // SELF is a fixed entry and needs no sibling, which keeps the reference out of a test that
        // is about amounts.
        record.kind = SizeSelf;
        record.absOffset = c.absolute;
        record.relOffset = c.relative;
        ASSERT_EQ(S_OK, panel->SetSize(record, StringArray(), false));
        SizeSpec back;
        ASSERT_EQ(S_OK, panel->GetSize(back));
        EXPECT_EQ(c.absoluteBack, back.absOffset);
        EXPECT_FLOAT_EQ(c.relativeBack, back.relOffset);
    }
}

// A size record to load and what it should select, open and return. The kind picks the measure
// button while the name picks the list entry, so the two are checked apart.
struct PlacementSizeCase {
    const char* what;
    bool topLevel;
    std::int32_t kind;
    const char16_t* name;
    std::int32_t selected;
    // Whether the sibling-measure section should be open once the panel has settled.
    bool opens;
    const char16_t* measureOn; // the sibling-measure button turned on, or null
    std::int32_t kindBack;
    const char16_t* nameBack;
};

TEST_F(FontAndSizePanelsTest, SizeReferencesAndSiblingMeasures)
{
    const StringArray siblings = Strings({u"alpha", u"beta"});
    // Three fixed entries come before the siblings, so alpha is 3 and beta is 4. With the unlisted
    // gamma the kind alone still opens the section and turns the width button on, but the entry
    // falls back to 0 and GetSize answers kind 0.
    const PlacementSizeCase cases[] = {
        {"self", false, 2, u"", 2, false, nullptr, 2, u""},
        {"client", false, 1, u"", 1, false, nullptr, 1, u""},
        {"a sibling's layout", false, 3, u"beta", 4, true, u"toSibLayout", 3, u"beta"},
        {"a sibling's width", false, 4, u"alpha", 3, true, u"toSibWidth", 4, u"alpha"},
        {"a sibling's height", false, 5, u"beta", 4, true, u"toSibHeight", 5, u"beta"},
        {"a missing sibling selects PARENT", false, 4, u"gamma", 0, true, u"toSibWidth", 0, u""},
        {"top level: active window", true, 1, u"", 1, false, nullptr, 1, u""},
        {"top level: nothing for a sibling kind", true, 4, u"alpha", -1, false, nullptr, -1, u""},
    };
    for (const PlacementSizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        LSizeOrPositionPanel* panel = MakePlacementPanel(PlacementKind::Size);
        LControl* section = Child<LControl>(panel, {u"sizeToSibTypePanel"});
        EXPECT_TRUE(Button(section, u"toSibLayout")->IsOn()) << "the layout measure is on from the start";
        // The layout button is on by default. Turning it off first means that finding it on later
        // can only be the work of SetSize.
        Button(section, u"toSibLayout")->SetOn(false);
        log->ids.clear();
        SizeSpec record;
        record.kind = c.kind;
        record.name = WideString(c.name);
        ASSERT_EQ(S_OK, panel->SetSize(record, siblings, c.topLevel));
        LComboBox* list = Combo(panel, u"comboBoxSizeToControl");
        EXPECT_EQ(c.topLevel ? (std::vector<std::string>{"SCREEN", "ACTIVE_WINDOW", "SELF"})
                             : (std::vector<std::string>{"PARENT", "CLIENT", "SELF", "alpha", "beta"}),
                  Entries(list));
        EXPECT_EQ(3, panel->GetFixedEntryCount());
        EXPECT_EQ(c.selected, list->GetSelectedIndex());
        for (const char16_t* measure : {u"toSibLayout", u"toSibWidth", u"toSibHeight"})
            EXPECT_EQ(c.measureOn != nullptr && std::u16string(c.measureOn) == measure,
                      Button(section, measure)->IsOn())
                << Utf8(WideString(measure));
        // The section's height is read after two idle rounds, so that the change of layout has
        // been carried out first.
        IdleAfter(100);
        IdleAfter(100);
        EXPECT_EQ(c.opens ? kMeasuresHeight : 0.0, section->GetBounds().height);
        SizeSpec back;
        back.name = WideString(u"stale");
        ASSERT_EQ(S_OK, panel->GetSize(back));
        EXPECT_EQ(c.kindBack, back.kind);
        EXPECT_EQ(std::u16string(c.nameBack), std::u16string(back.name.GetView()));
        EXPECT_TRUE(log->ids.empty());
    }
}

TEST_F(FontAndSizePanelsTest, SizeChoicesOpenTheSiblingMeasuresAndNotify)
{
    // Starts on PARENT, so picking the sibling below is a change that notifies and opens the
    // section.
    LSizeOrPositionPanel* panel = MakePlacementPanel(PlacementKind::Size);
    SizeSpec record;
    record.kind = SizeParent;
    ASSERT_EQ(S_OK, panel->SetSize(record, Strings({u"alpha"}), false));
    LComboBox* list = Combo(panel, u"comboBoxSizeToControl");
    LControl* section = Child<LControl>(panel, {u"sizeToSibTypePanel"});

    list->SetSelectedIndex(3);
    EXPECT_EQ(1u, log->Count("NID_VALUE_CHANGE"));
    IdleAfter(100);
    IdleAfter(100);
    EXPECT_EQ(kMeasuresHeight, section->GetBounds().height);
    SizeSpec back;
    panel->GetSize(back);
    // The layout measure is on by default, so choosing a sibling without touching the measures
    // gives the plain sibling kind.
    EXPECT_EQ(SizeSibling, back.kind);
    EXPECT_EQ(u"alpha", std::u16string(back.name.GetView()));

    // A measure going on notifies; one going off does not.
    Button(section, u"toSibWidth")->SetOn(true);
    EXPECT_EQ(2u, log->Count("NID_VALUE_CHANGE"));
    panel->GetSize(back);
    EXPECT_EQ(SizeSiblingWidth, back.kind);
    // Width and layout are both turned off, so height is the only measure on when the kind is read
    // again.
    Button(section, u"toSibWidth")->SetOn(false);
    Button(section, u"toSibLayout")->SetOn(false);
    EXPECT_EQ(2u, log->Count("NID_VALUE_CHANGE"));
    Button(section, u"toSibHeight")->SetOn(true);
    EXPECT_EQ(3u, log->Count("NID_VALUE_CHANGE"));
    panel->GetSize(back);
    EXPECT_EQ(SizeSiblingHeight, back.kind);

    // Each of the fixed entries closes the section again.
    for (std::int32_t fixed : {2, 1, 0}) {
        list->SetSelectedIndex(3);
        IdleAfter(100);
        IdleAfter(100);
        list->SetSelectedIndex(fixed);
        IdleAfter(100);
        IdleAfter(100);
        EXPECT_EQ(0.0, section->GetBounds().height) << fixed;
    }
    // The first round starts on the sibling already.
    EXPECT_EQ(8u, log->Count("NID_VALUE_CHANGE"));

    // The amounts notify as well; nothing selected reads as kind -1.
    log->ids.clear();
    SetNumber(Child<LControl>(panel, {u"relativeAbsolutePanel", u"numericUpDownAbsSize"}), 12.0);
    SetNumber(Child<LControl>(panel, {u"relativeAbsolutePanel", u"numericUpDownRelativeSize"}), 0.5);
    EXPECT_EQ(2u, log->Count("NID_VALUE_CHANGE"));
    // Without a selection there is no reference to return, so the kind is -1. The amounts do not
    // depend on it, and the 12 set above is still returned.
    list->SetSelectedIndex(-1);
    panel->GetSize(back);
    EXPECT_EQ(-1, back.kind);
    EXPECT_EQ(12.0, back.absOffset);
}

TEST_F(FontAndSizePanelsTest, SizeLimitsNameSelfChildrenOrAControl)
{
    // A limit has no kind. A flag says whether it refers to a named target, and with the flag off
    // the name is ignored, as the first case shows with alpha.
    struct PlacementLimitCase {
        const char* what;
        bool named;
        const char16_t* name;
        std::int32_t selected;
        bool namedBack;
        const char16_t* nameBack;
    };
    // Listed controls start at index 2, after SELF and Children, so beta is 3. A name that is not
    // listed falls back to SELF and comes back as not named.
    const PlacementLimitCase cases[] = {
        {"self", false, u"alpha", 0, false, u""},
        {"the children", true, u"Children", 1, true, u"Children"},
        {"a control", true, u"beta", 3, true, u"beta"},
        {"a control that is not listed", true, u"gamma", 0, false, u""},
    };
    for (const PlacementLimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        LSizeOrPositionPanel* panel = MakePlacementPanel(PlacementKind::SizeLimit);
        SizeLimitSpec record;
        record.named = c.named;
        record.name = WideString(c.name);
        record.absOffset = -2.5;
        ASSERT_EQ(S_OK, panel->SetMinMaxSize(record, Strings({u"alpha", u"beta"})));
        EXPECT_EQ(LSizeOrPositionPanel::kSizeLimitMode, panel->GetMode());
        LComboBox* list = Combo(panel, u"comboBoxSizeToControl");
        EXPECT_EQ((std::vector<std::string>{"SELF", "Children", "alpha", "beta"}), Entries(list));
        // Just SELF counts as a fixed entry. Children is treated like a name, which is why it
        // reads back as named with its own text.
        EXPECT_EQ(1, panel->GetFixedEntryCount());
        EXPECT_EQ(c.selected, list->GetSelectedIndex());
        SizeLimitSpec back;
        back.name = WideString(u"stale");
        ASSERT_EQ(S_OK, panel->GetMinMaxSize(back));
        EXPECT_EQ(c.namedBack, back.named);
        EXPECT_EQ(std::u16string(c.nameBack), std::u16string(back.name.GetView()));
        EXPECT_EQ(-3.0, back.absOffset);
        // With nothing selected GetMinMaxSize still succeeds and reports no named target. Clearing
        // the selection from code does not notify either, as the empty log below confirms.
        list->SetSelectedIndex(-1);
        EXPECT_EQ(S_OK, panel->GetMinMaxSize(back));
        EXPECT_FALSE(back.named);
        EXPECT_TRUE(log->ids.empty());
    }
}

TEST_F(FontAndSizePanelsTest, PlacementPanelWithoutAChildFails)
{
    const std::pair<PlacementKind, const char16_t*> cases[] = {
        {PlacementKind::Position, u"buttonIsDocked"},
        {PlacementKind::Size, u"toSibWidth"},
        {PlacementKind::Size, u"toSibHeight"},
    };
    for (const auto& [kind, missing] : cases) {
        SCOPED_TRACE(Utf8(WideString(missing)));
        RCPtr<LControlDescriptor> descriptor = PlacementPanelDescriptor(kind, missing);
        // The descriptor was built with the normal class name. Replacing it makes the factory
        // create the recording class, so the result of Initialize can be read.
        descriptor->SetClassName(WideString(u"Test.RecordingPlacementPanel"));
        InitializeRecordingPanel<LSizeOrPositionPanel>::LastResult() = 0;
        LSizeOrPositionPanel* panel = Find<LSizeOrPositionPanel>(Install({descriptor}), {u"placementPanel"});
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(E_FAIL, InitializeRecordingPanel<LSizeOrPositionPanel>::LastResult());
        PositionSpec p;
        SizeSpec s;
        // The setters fail for positions and sizes alike, whichever kind of panel was being built,
        // so a panel that did not initialize accepts no record at all.
        EXPECT_EQ(E_FAIL, panel->SetPosition(p, StringArray(), false));
        EXPECT_EQ(E_FAIL, panel->SetSize(s, StringArray(), false));
        EXPECT_EQ(E_FAIL, panel->GetSize(s));
    }
}

// --- Host dialogs of the fixture -----------------------------------------------------------

TEST_F(FontAndSizePanelsTest, TheFixturesHostDialogsHoldWorkingPanels)
{
    RCPtr<LControl> fontHost;
    app.factory->CreateTopLevelControl(fontHost, WideString(u"dialogFontHost"), window.root);
    ASSERT_TRUE(fontHost);
    window.root->SetRootControl(fontHost);
    auto* font = Find<LFontSelectionPanel>(fontHost, {u"fontSelectionPanel"});
    ASSERT_NE(font, nullptr);
    // All fields are overridden, so the request can come back unchanged without any inherited
    // font.
    const RCPtr<LFontDescriptor> request = FontRequest(u"Test Mono", 4, 15.5f, false, 1, 0);
    font->SetFont(request, nullptr, nullptr, false);
    RCPtr<LFontDescriptor> back;
    bool fromParent = true;
    font->GetFont(back, fromParent);
    EXPECT_TRUE(back->IsEqual(*request)) << Utf8(back->ToString());

    RCPtr<LControl> placementHost;
    app.factory->CreateTopLevelControl(placementHost, WideString(u"dialogPlacementHost"), window.root);
    ASSERT_TRUE(placementHost);
    // Replaces the font dialog as root. The local fontHost reference keeps that dialog alive until
    // the test ends.
    window.root->SetRootControl(placementHost);
    auto* position = Find<LSizeOrPositionPanel>(placementHost, {u"positionPanel"});
    auto* size = Find<LSizeOrPositionPanel>(placementHost, {u"sizePanel"});
    auto* limit = Find<LSizeOrPositionPanel>(placementHost, {u"minMaxSizePanel"});
    ASSERT_TRUE(position && size && limit);
    // Default records are enough here: the point is that each panel found in the dialog accepts
    // the record of its own kind.
    EXPECT_EQ(S_OK, position->SetPosition(PositionSpec(), Strings({u"labelTitle"}), false));
    EXPECT_EQ(S_OK, size->SetSize(SizeSpec(), Strings({u"labelTitle"}), false));
    EXPECT_EQ(S_OK, limit->SetMinMaxSize(SizeLimitSpec(), Strings({u"labelTitle"})));
    // Nothing is compared afterwards; painting runs the drawing code of the dialog and its three
    // panels once.
    window.PaintAll();
}

// --- Lifetime -------------------------------------------------------------------------------

TEST_F(FontAndSizePanelsTest, MakingAndDroppingThePanelsLeavesTheRegistries)
{
    // The first panel may intern the looks every later one shares.
    MakeFontPanel();
    MakePlacementPanel(PlacementKind::Size);
    window.root->SetRootControl(nullptr);
    // The counts are taken after the first panels have been made and dropped, so entries that stay
    // registered for sharing are already part of them.
    const KWTest::RegistryCounts before;
    // Two rounds over the font panel and all three placement kinds. Anything left registered by a
    // round would add up and make the final counts differ.
    for (int round = 0; round < 2; ++round) {
        LFontSelectionPanel* font = MakeFontPanel();
        // The font panel is given a request, an application font and a parent font, so the
        // references it holds to them must also be released when it goes.
        font->SetFont(FontRequest(u"Test Sans", 1, 9.0f, true, 0, 1), FontRequest(u"Test Serif", 0, 10.0f, false, 0, 0),
                      FontRequest(u"Test Mono", 0, 12.0f, false, 0, 0), true);
        window.root->SetRootControl(nullptr);
        for (PlacementKind kind : {PlacementKind::Position, PlacementKind::Size, PlacementKind::SizeLimit}) {
            MakePlacementPanel(kind);
            window.root->SetRootControl(nullptr);
        }
    }
    EXPECT_EQ(before, KWTest::RegistryCounts());
}

} // namespace
