// The look edit panel, made from the editor's own skin: what it shows for a
// look entry in either mode, what it builds and writes back, and what its
// owner hears.

#include "KWFramework/SkinEditor/EditorTestSupport.h"

#include "KWFramework/ControlBase/ImageSource.h"
#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/LDockedPart.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LLookTextDescriptor.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/SkinEditor/LColorizerColorSelectorPanel.h"
#include "KWFramework/SkinEditor/LFontSelectionPanel.h"
#include "KWFramework/SkinEditor/LLookEditPanel.h"
#include "KWFramework/SkinEditor/LNonClientListEditPanel.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/SkinEditor/LPartEditPanel.h"

#include <array>
#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace EditorTest;

// The panel's children, found by their paths in the editor skin.
struct LookPanelView {
    // These are plain pointers that do not keep the controls alive, so a view can be used only
    // while its panel lives. They are null until ViewOf() fills them.
    LControl* clientPosition = nullptr;
    LControl* part = nullptr;
    LButton* overrideClient = nullptr;
    LNumericUpDown* offsetLeft = nullptr;
    LNumericUpDown* offsetTop = nullptr;
    LNumericUpDown* offsetRight = nullptr;
    LNumericUpDown* offsetBottom = nullptr;
    LButton* overrideText = nullptr;
    LButton* isEnabled = nullptr;
    LButton* copyToAll = nullptr;
    LControl* editText = nullptr;
    LColorizerColorSelectorPanel* colour = nullptr;
    LFontSelectionPanel* font = nullptr;
    // Top, left, bottom, right; each absolute, then relative.
    std::array<LNumericUpDown*, 8> edges{};
    LNumericUpDown* hAlignment = nullptr;
    LNumericUpDown* vAlignment = nullptr;
    LControl* partLabel = nullptr;
};

// The value shown, to six decimals: a number entry keeps its value as a
// fraction of its range.
double LookShown(const LControl* upDown)
{
    // Converting to a fraction and back can turn 9 into 8.999999999. Six decimals remove that
    // error and still keep the four that the relative entries show, so the tests can compare
    // exactly.
    return std::round(upDown->ValueFromNormalized(upDown->GetValue()) * 1e6) / 1e6;
}

// The number is written as alpha, red, green, blue: 0xFF102030 is opaque with red 0x10, green 0x20
// and blue 0x30.
ColorRGBA LookColour(std::uint32_t argb)
{
    ColorRGBA colour;
    colour.FromARGB(argb);
    return colour;
}

// Left and top are passed as zero or more, right and bottom as zero or less, which is what the
// panel's offset entries allow.
RCPtr<LDockedPart> LookClientPart(std::uint32_t argb, std::int32_t left, std::int32_t top, std::int32_t right,
                                  std::int32_t bottom)
{
    DockedPartLayout layout;
    // All four side bits are set, so the area follows its parent on every side and needs no width
    // or height of its own.
    layout.sideMask = 15;
    layout.left = left;
    layout.top = top;
    layout.right = right;
    layout.bottom = bottom;
    // Client parts are 8 x 8 and text parts 4 x 4, so the two stay different objects even in the
    // same colour.
    return MakeDockedPart(MakePartFromColorizer(MakeColorizer(LookColour(argb)), 8, 8, 0, 1.0f, ImageSource()),
                          layout);
}

RCPtr<LNonClientList> LookFrame(std::uint32_t argb)
{
    DockedPartLayout layout;
    // Three of the four side bits are set, and the height is fixed at 1 instead.
    layout.sideMask = 1 | 2 | 4;
    layout.hasHeight = true;
    layout.height = 1;
    // The list has exactly one part; a test that adds one expects two.
    ConstRCPtrArray<LDockedPart> parts;
    parts.Add(MakeDockedPart(MakePartFromColorizer(MakeColorizer(LookColour(argb)), 4, 4, 0, 1.0f, ImageSource()),
                             layout));
    return MakeNonClientList(parts);
}

// A text descriptor as the panel makes one: a 4 x 4 stretched solid part.
RCPtr<LLookTextDescriptor> LookText(const LookTextBox& box, std::uint32_t argb, float fontSize = 0.0f)
{
    // A font descriptor is made even for size 0, so texts from this helper have one. The test that
    // needs a text without font or part builds it directly.
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    font->SetSize(fontSize);
    // Equal arguments give the same shared part, so a test may compare the pointer of a part the
    // panel made with one made here.
    const RCPtr<LVisualPartDescriptor> part =
        MakePartFromColorizer(MakeColorizer(LookColour(argb)), 4, 4, 0, 1.0f, ImageSource());
    return RCPtr<LLookTextDescriptor>(new LLookTextDescriptor(box, part, font.Get()));
}

// The horizontal values come first, and each relative value stands before its absolute one.
// TextShown() uses another order: LookBox(0.25, 7, 0.75, -8, 0.5, 0.125, 9, 0.875, -10, 1) is
// shown as {9, 0.125, 7, 0.25, -10, 0.875, -8, 0.75, 0.5, 1}.
LookTextBox LookBox(float leftRel, std::int32_t leftAbs, float rightRel, std::int32_t rightAbs, float hAlign,
                    float topRel, std::int32_t topAbs, float bottomRel, std::int32_t bottomAbs, float vAlign)
{
    LookTextBox box;
    box.xNearRelative = leftRel;
    box.xNearAbsolute = leftAbs;
    box.xFarRelative = rightRel;
    box.xFarAbsolute = rightAbs;
    box.xAlignment = hAlign;
    box.yNearRelative = topRel;
    box.yNearAbsolute = topAbs;
    box.yFarRelative = bottomRel;
    box.yFarAbsolute = bottomAbs;
    box.yAlignment = vAlign;
    return box;
}

// The three parts go into the base look, where list and text may be null. The entry starts without
// overrides; a test adds them with SetParts().
RCPtr<LLookDescriptor> LookEntry(const RCPtr<LDockedPart>& client, const RCPtr<LNonClientList>& list,
                                 const RCPtr<LLookTextDescriptor>& text)
{
    return LLookDescriptor::Create(MakeLookDescriptorBase(client, list, text));
}

// The entry's three overrides.
struct LookOverrides {
    // The fields stand in the order SetParts() takes them. Null means that the entry does not
    // override that part.
    RCPtr<LDockedPart> client;
    RCPtr<LNonClientList> list;
    RCPtr<LLookTextDescriptor> text;
};

// The log counts from the moment it is made. A test that wants counts for a single action makes a
// new log just before it.
RCPtr<NotificationLog> ListenToLookPanel(LControl* panel)
{
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(panel), {u"NID_VALUE_CHANGE", u"NID_COPY_TEXT_DESCRIPTOR_REQ"});
    return log;
}

// MakeLookPanel() has to come first in a test, because TextShown() and Sections() read the view
// without checking its pointers.
class LookPanelTest : public EditorFixture {
protected:
    RCPtr<LLookEditPanel> MakeLookPanel()
    {
        RCPtr<LLookEditPanel> panel = MakeEditor<LLookEditPanel>(u"lookEditPanel");
        // The view follows the panel made last. If no panel was made it keeps its null pointers,
        // and the test has to stop on the null panel.
        if (panel)
            view = ViewOf(RCPtr<LControl>(panel.Get()));
        return panel;
    }

    LookPanelView ViewOf(const RCPtr<LControl>& panel)
    {
        LookPanelView v;
        v.clientPosition = Find<LControl>(panel, {u"panelClientAreaDefinition", u"panelClientPosition"});
        v.part = Find<LControl>(panel, {u"panelClientAreaDefinition", u"panelPart"});
        v.overrideClient = Find<LButton>(
            panel, {u"panelClientAreaDefinition", u"panelHeader", u"buttonOverrideClientAreaDefinition"});
        // The four offset entries share one parent, so only the last step of the path differs.
        const auto offset = [&](const char16_t* name) {
            return Find<LNumericUpDown>(
                panel, {u"panelClientAreaDefinition", u"panelClientPosition", u"panelEditPosition", name});
        };
        v.offsetLeft = offset(u"numericUpDownClientOffsetLeft");
        v.offsetTop = offset(u"numericUpDownClientOffsetTop");
        v.offsetRight = offset(u"numericUpDownClientOffsetRight");
        v.offsetBottom = offset(u"numericUpDownClientOffsetBottom");
        v.overrideText = Find<LButton>(panel, {u"panelTextDescriptor", u"panelHeader", u"buttonOverrideTextDescriptor"});
        v.isEnabled = Find<LButton>(panel, {u"panelTextDescriptor", u"panelHeader", u"buttonIsEnabled"});
        v.copyToAll = Find<LButton>(panel, {u"panelTextDescriptor", u"panelHeader", u"buttonCopyToAllOtherLooks"});
        v.editText = Find<LControl>(panel, {u"panelTextDescriptor", u"panelEditTextDescriptor"});
        // The children of the text editor are looked up from here, with paths relative to it. The
        // counted pointer adds its own reference, so dropping it does not free a control the panel
        // owns.
        const RCPtr<LControl> edit(v.editText);
        v.colour = Find<LColorizerColorSelectorPanel>(edit, {u"colorSelectorPanelFontPartColorizor"});
        v.font = Find<LFontSelectionPanel>(edit, {u"font"});
        std::size_t i = 0;
        for (const char16_t* edge : {u"relativeAbsolutePanelTextTop", u"relativeAbsolutePanelTextLeft",
                                     u"relativeAbsolutePanelTextBottom", u"relativeAbsolutePanelTextRight"}) {
            // The index rises twice per edge, which gives top 0 and 1, left 2 and 3, bottom 4 and
            // 5, right 6 and 7, the absolute entry at the even index.
            v.edges[i++] = Find<LNumericUpDown>(edit, {edge, u"numericUpDownAbsSize"});
            v.edges[i++] = Find<LNumericUpDown>(edit, {edge, u"numericUpDownRelativeSize"});
        }
        v.hAlignment = Find<LNumericUpDown>(edit, {u"numericUpDownHAlignment"});
        v.vAlignment = Find<LNumericUpDown>(edit, {u"numericUpDownVAlignment"});
        v.partLabel = Find<LControl>(panel, {u"panelClientAreaDefinition", u"panelPart", u"panelHeader", u"labelPart"});
        return v;
    }

    // Lets every growing and shrinking section reach its end.
    void Settle()
    {
        // Sections change size over time, so widths and heights are meaningful only after this.
        // Switch states and numbers can be read without it.
        for (int i = 0; i < 3; ++i) {
            app.Advance(1000);
            window.Idle();
        }
    }

    // The ten text values shown: top abs, rel, left abs, rel, bottom abs,
    // rel, right abs, rel, then the two alignments.
    std::vector<double> TextShown() const
    {
        // The result lines up value by value with the expected lists, including kLookDefaults, so
        // one comparison covers the whole text box.
        std::vector<double> shown;
        for (const LNumericUpDown* edge : view.edges)
            shown.push_back(LookShown(edge));
        shown.push_back(LookShown(view.hAlignment));
        shown.push_back(LookShown(view.vAlignment));
        return shown;
    }

    // Which sections are open: client position, part, text editors; then
    // whether buttonIsEnabled and the copy button are shown.
    std::string Sections() const
    {
        // "PATec" means everything is open and shown, and "---e-" is a text override that is
        // switched off. The sections are judged by their height and the two buttons by their
        // visible flag, so call Settle() first.
        std::string open;
        open += view.clientPosition->GetBounds().height > 0 ? "P" : "-";
        open += view.part->GetBounds().height > 0 ? "A" : "-";
        open += view.editText->GetBounds().height > 0 ? "T" : "-";
        open += view.isEnabled->GetLayout()->visible ? "e" : "-";
        open += view.copyToAll->GetLayout()->visible ? "c" : "-";
        return open;
    }

    // This asks the panel what it would write by applying it to a throwaway entry that has no
    // overrides, so whatever comes back was put there by the panel. It works only in override
    // mode; in base mode ApplyToLookDescriptor() refuses and the check fails.
    static LookOverrides Applied(const LLookEditPanel& panel)
    {
        // The base differs from those the tests load, which shows that the written overrides do
        // not depend on the entry they are applied to.
        const RCPtr<LLookDescriptor> entry = LookEntry(LookClientPart(0xFF010101u, 1, 1, -1, -1), nullptr, nullptr);
        EXPECT_TRUE(entry);
        LookOverrides overrides;
        if (!entry)
            return overrides;
        EXPECT_EQ(panel.ApplyToLookDescriptor(entry), 0);
        overrides.client = entry->GetClientPartOverride();
        overrides.list = entry->GetNonClientListOverride();
        overrides.text = entry->GetTextOverride();
        return overrides;
    }

    LookPanelView view;
};

// In the order of TextShown(): the top and left edges lie 2 inside the near side (relative 0), the
// bottom and right edges 2 inside the far side (relative 1), and both alignments are 0.
const std::vector<double> kLookDefaults = {2, 0, 2, 0, -2, 1, -2, 1, 0, 0};

TEST_F(LookPanelTest, ItsChildrenAreBoundAndThePartCaptionNamesTheClientArea)
{
    const RCPtr<LLookEditPanel> panel = MakeLookPanel();
    ASSERT_TRUE(panel);
    ASSERT_NE(view.overrideClient, nullptr);
    ASSERT_NE(view.offsetBottom, nullptr);
    ASSERT_NE(view.colour, nullptr);
    ASSERT_NE(view.font, nullptr);
    // A child that was not found leaves a null pointer, and the other tests use these entries
    // without checking.
    for (const LNumericUpDown* edge : view.edges)
        ASSERT_NE(edge, nullptr);
    ASSERT_NE(view.partLabel, nullptr);
    EXPECT_EQ(Utf8(view.partLabel->GetText()), "Part of the client area");
    // A panel that has not been given a look starts in base mode.
    EXPECT_FALSE(panel->IsOverrideMode());
}

TEST_F(LookPanelTest, TheNumberRangesAndPrecisions)
{
    const RCPtr<LLookEditPanel> panel = MakeLookPanel();
    ASSERT_TRUE(panel);
    struct Case {
        const char* what;
        LNumericUpDown* upDown;
        double low;
        double high;
        std::int32_t decimals;
    };
    // The edges are sampled: one absolute entry and two relative ones stand for all eight. The
    // offsets are all listed, because top and left take the positive range and bottom and right
    // the negative one.
    const Case cases[] = {
        {"offset top", view.offsetTop, 0, 9999, 0},
        {"offset left", view.offsetLeft, 0, 9999, 0},
        {"offset bottom", view.offsetBottom, -9999, 0, 0},
        {"offset right", view.offsetRight, -9999, 0, 0},
        {"top absolute", view.edges[0], -9999, 9999, 0},
        {"top relative", view.edges[1], -1, 1, 4},
        {"right relative", view.edges[7], -1, 1, 4},
        {"horizontal alignment", view.hAlignment, 0, 1, 3},
        {"vertical alignment", view.vAlignment, 0, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.upDown, nullptr);
        // A value outside the range is clamped, not refused: the relative top is set to -6 and
        // shows -1, then set to 6 and shows 1.
        c.upDown->SetScaledValue(c.low - 5);
        EXPECT_DOUBLE_EQ(LookShown(c.upDown), c.low);
        c.upDown->SetScaledValue(c.high + 5);
        EXPECT_DOUBLE_EQ(LookShown(c.upDown), c.high);
        EXPECT_EQ(c.upDown->GetDecimalPlaces(), c.decimals);
    }
    // A step of 0.005 needs the three decimals checked above; with two, a single step could not be
    // seen.
    EXPECT_DOUBLE_EQ(view.hAlignment->GetIncrement(), 0.005);
    EXPECT_DOUBLE_EQ(view.vAlignment->GetIncrement(), 0.005);
}

// In base mode the panel edits the base look itself. BuildLookDescriptor() is the way to get the
// result, and ApplyToLookDescriptor() is refused.
TEST_F(LookPanelTest, BaseModeShowsTheBaseAndBuildsTheSameLook)
{
    const RCPtr<LLookEditPanel> panel = MakeLookPanel();
    ASSERT_TRUE(panel);
    const RCPtr<NotificationLog> log = ListenToLookPanel(panel.Get());
    struct Case {
        const char* what;
        RCPtr<LLookDescriptor> entry;
        std::vector<double> text;
        // The order is left, top, right, bottom, unlike the text values, which begin with the top
        // edge.
        std::int32_t offsets[4];
    };
    // The second case has no text and must show the defaults, although the case before it has
    // filled every text entry of the same panel. A value left over from the earlier load would
    // fail here.
    const Case cases[] = {
        {"all three parts",
         LookEntry(LookClientPart(0xFF102030u, 3, 4, -5, -6), LookFrame(0xFF00FF00u),
                   LookText(LookBox(0.25f, 7, 0.75f, -8, 0.5f, 0.125f, 9, 0.875f, -10, 1.0f), 0xFFFF0000u)),
         {9, 0.125, 7, 0.25, -10, 0.875, -8, 0.75, 0.5, 1.0},
         {3, 4, -5, -6}},
        {"no text", LookEntry(LookClientPart(0xFF405060u, 0, 1, -2, -3), nullptr, nullptr), kLookDefaults,
         {0, 1, -2, -3}},
        {"no list", LookEntry(LookClientPart(0xFF708090u, 11, 12, -13, -14), nullptr,
                              LookText(LookBox(0, 1, 1, -1, 0, 0, 2, 1, -2, 0.5f), 0x80000000u)),
         {2, 0, 1, 0, -2, 1, -1, 1, 0, 0.5}, {11, 12, -13, -14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.entry);
        EXPECT_EQ(panel->SetLook(c.entry, false, nullptr), 0);
        Settle();
        EXPECT_FALSE(panel->IsOverrideMode());
        // There is no override to choose in base mode. Both switches are held on so that the
        // editors count as active, and they are shrunk to no width so that they cannot be used.
        EXPECT_TRUE(view.overrideClient->IsOn());
        EXPECT_TRUE(view.overrideText->IsOn());
        EXPECT_EQ(view.overrideClient->GetBounds().width, 0.0) << "shrunk away";
        EXPECT_EQ(view.overrideText->GetBounds().width, 0.0) << "shrunk away";
        // With the override switches fixed, this switch alone tells whether the base has a text.
        EXPECT_EQ(view.isEnabled->IsOn(), c.entry->GetBaseLook()->GetText() != nullptr);
        EXPECT_EQ(TextShown(), c.text);
        EXPECT_EQ(LookShown(view.offsetLeft), c.offsets[0]);
        EXPECT_EQ(LookShown(view.offsetTop), c.offsets[1]);
        EXPECT_EQ(LookShown(view.offsetRight), c.offsets[2]);
        EXPECT_EQ(LookShown(view.offsetBottom), c.offsets[3]);

        RCPtr<LLookDescriptor> built;
        EXPECT_EQ(panel->BuildLookDescriptor(built), 0);
        ASSERT_TRUE(built);
        EXPECT_NE(built.Get(), c.entry.Get()) << "a new entry";
        // The entry is new but its base look is the same object, because a base built from
        // unchanged parts is the shared one already in use.
        EXPECT_EQ(built->GetBaseLook().Get(), c.entry->GetBaseLook().Get());
        EXPECT_FALSE(built->GetClientPartOverride());
        EXPECT_FALSE(built->GetNonClientListOverride());
        EXPECT_FALSE(built->GetTextOverride());
        // Applying belongs to override mode. The refusal must also leave the entry untouched,
        // which the next line samples on the client part.
        EXPECT_EQ(panel->ApplyToLookDescriptor(c.entry), E_INVALIDARG);
        EXPECT_FALSE(c.entry->GetClientPartOverride()) << "left alone";
    }
    // One log covers every load of the loop, so a report from any of them fails here.
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 0u) << "loading reports nothing";

    // No look at all: nothing to build.
    EXPECT_EQ(panel->SetLook(nullptr, false, nullptr), 0);
    // The result starts on a real entry, so the null found below must have been written by the
    // call. Having nothing to build counts as success.
    RCPtr<LLookDescriptor> built = cases[0].entry;
    EXPECT_EQ(panel->BuildLookDescriptor(built), 0);
    EXPECT_FALSE(built);
    EXPECT_EQ(TextShown(), kLookDefaults);
}

// In override mode the panel shows the base's value wherever the entry has no override.
// ApplyToLookDescriptor() writes the overrides back, and BuildLookDescriptor() is the one refused.
TEST_F(LookPanelTest, OverrideModeShowsWhatTheEntryOverridesAndWritesItBack)
{
    const RCPtr<LLookEditPanel> panel = MakeLookPanel();
    ASSERT_TRUE(panel);
    const RCPtr<NotificationLog> log = ListenToLookPanel(panel.Get());
    // Base and override parts differ in colour and in numbers, so a left offset of 1 can only come
    // from the base and 5 only from the override.
    const RCPtr<LDockedPart> baseClient = LookClientPart(0xFF111111u, 1, 2, -3, -4);
    const RCPtr<LNonClientList> baseList = LookFrame(0xFF222222u);
    const RCPtr<LLookTextDescriptor> baseText = LookText(LookBox(0, 1, 1, -1, 0, 0, 1, 1, -1, 0), 0xFF333333u);
    const RCPtr<LDockedPart> client = LookClientPart(0xFF444444u, 5, 6, -7, -8);
    const RCPtr<LNonClientList> list = LookFrame(0xFF555555u);
    const RCPtr<LLookTextDescriptor> text = LookText(LookBox(0.5f, 3, 1, -3, 1, 0, 4, 1, -4, 0.25f), 0xFF666666u);

    struct Case {
        const char* what;
        LookOverrides overrides;
        bool clientOn;
        bool textOn;
        bool enabledOn;
        std::string sections;
        std::vector<double> text;
        double offsetLeft;
    };
    // A section opens only for a part that is overridden. The list case opens none of those
    // listed, because the list has a panel of its own. The text switched off keeps its override
    // switch on but closes the editor, hides the copy button and shows the defaults instead of the
    // base's text.
    const Case cases[] = {
        {"no overrides", {}, false, false, true, "-----", {1, 0, 1, 0, -1, 1, -1, 1, 0, 0}, 1},
        {"client part", {client, nullptr, nullptr}, true, false, true, "PA---", {1, 0, 1, 0, -1, 1, -1, 1, 0, 0}, 5},
        {"list", {nullptr, list, nullptr}, false, false, true, "-----", {1, 0, 1, 0, -1, 1, -1, 1, 0, 0}, 1},
        {"text", {nullptr, nullptr, text}, false, true, true, "--Tec", {4, 0, 3, 0.5, -4, 1, -3, 1, 1, 0.25}, 1},
        {"text off", {nullptr, nullptr, LLookTextDescriptor::GetNoText()}, false, true, false, "---e-", kLookDefaults,
         1},
        {"all three", {client, list, text}, true, true, true, "PATec", {4, 0, 3, 0.5, -4, 1, -3, 1, 1, 0.25}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh entry, since SetParts() changes it. The panel is shared, so each
        // load must also clear what the previous case showed.
        const RCPtr<LLookDescriptor> entry = LookEntry(baseClient, baseList, baseText);
        ASSERT_TRUE(entry);
        entry->SetParts(c.overrides.client, c.overrides.list, c.overrides.text);
        EXPECT_EQ(panel->SetLook(entry, true, nullptr), 0);
        Settle();
        EXPECT_TRUE(panel->IsOverrideMode());
        EXPECT_EQ(view.overrideClient->IsOn(), c.clientOn);
        EXPECT_EQ(view.overrideText->IsOn(), c.textOn);
        // The switches have a width again, because here overriding is a choice.
        EXPECT_GT(view.overrideClient->GetBounds().width, 0.0);
        EXPECT_GT(view.overrideText->GetBounds().width, 0.0);
        // Without a text override the base's text is shown, switched on.
        EXPECT_EQ(view.isEnabled->IsOn(), c.enabledOn);
        EXPECT_EQ(Sections(), c.sections);
        EXPECT_EQ(TextShown(), c.text);
        EXPECT_EQ(LookShown(view.offsetLeft), c.offsetLeft);

        // A load followed by a write has to give back the very same objects, and null where
        // nothing was overridden. Comparing pointers also catches a panel that makes an equal
        // copy.
        const LookOverrides applied = Applied(*panel);
        EXPECT_EQ(applied.client.Get(), c.overrides.client.Get());
        EXPECT_EQ(applied.list.Get(), c.overrides.list.Get());
        EXPECT_EQ(applied.text.Get(), c.overrides.text.Get());

        RCPtr<LLookDescriptor> built = entry;
        // Building belongs to base mode. The result pointer starts on the entry to show that a
        // refused call does not clear it.
        EXPECT_EQ(panel->BuildLookDescriptor(built), E_INVALIDARG);
        EXPECT_EQ(built.Get(), entry.Get()) << "left as it was";
        EXPECT_EQ(panel->ApplyToLookDescriptor(nullptr), E_INVALIDARG);
    }
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 0u) << "loading reports nothing";
}

TEST_F(LookPanelTest, ALookWithoutTextShowsTheDefaultsInBothModes)
{
    const RCPtr<LLookEditPanel> panel = MakeLookPanel();
    ASSERT_TRUE(panel);
    const RCPtr<LDockedPart> client = LookClientPart(0xFF123123u, 0, 0, 0, 0);
    // Each value differs from the default in its place (9 against 2 or -2, 0.5 against 0 or 1), so
    // an entry that the load forgot would be seen.
    const RCPtr<LLookTextDescriptor> text = LookText(LookBox(0.5f, 9, 0.5f, 9, 0.5f, 0.5f, 9, 0.5f, 9, 0.5f), 0xFFFFFFFFu);
    struct Case {
        const char* what;
        RCPtr<LLookDescriptor> entry;
        bool overrideMode;
    };
    // Here the base does have a text. The override that switches it off must win, so the base's
    // values may not be shown.
    const RCPtr<LLookDescriptor> switchedOff = LookEntry(client, nullptr, text);
    switchedOff->SetParts(nullptr, nullptr, LLookTextDescriptor::GetNoText());
    const Case cases[] = {
        {"base without text", LookEntry(client, nullptr, nullptr), false},
        {"override without text", LookEntry(client, nullptr, nullptr), true},
        {"text switched off by the override", switchedOff, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Something else shown first, so that the defaults are written.
        panel->SetLook(LookEntry(client, nullptr, text), c.overrideMode, nullptr);
        EXPECT_TRUE(view.isEnabled->IsOn());
        EXPECT_EQ(panel->SetLook(c.entry, c.overrideMode, nullptr), 0);
        EXPECT_FALSE(view.isEnabled->IsOn());
        EXPECT_EQ(TextShown(), kLookDefaults);
    }
}

// The owner is told once for each change that affects the result. Opening or closing the client
// section and loading a look are not such changes.
TEST_F(LookPanelTest, EachChangeIsReportedAsThePanelCountsIt)
{
    const RCPtr<LLookEditPanel> panel = MakeLookPanel();
    ASSERT_TRUE(panel);
    const RCPtr<LLookDescriptor> entry =
        LookEntry(LookClientPart(0xFF111111u, 1, 2, -3, -4), LookFrame(0xFF222222u), nullptr);
    const RCPtr<LDockedPart> client = LookClientPart(0xFF444444u, 5, 6, -7, -8);
    // Client part and text are overridden, so their editors are active. The list is left out,
    // which is checked again at the end.
    entry->SetParts(client, nullptr, LookText(LookBox(0, 1, 1, -1, 0, 0, 1, 1, -1, 0), 0xFF0000FFu));
    ASSERT_EQ(panel->SetLook(entry, true, nullptr), 0);
    struct Case {
        const char* what;
        std::function<void()> act;
        std::size_t valueChanges;
        std::size_t copyRequests;
    };
    // The cases run in order on one panel and build on each other: each "on" needs the "off"
    // before it to be a change at all. The numbers set differ from those loaded, for example the
    // left offset goes from 5 to 12. The last case loads the entry again, so the checks after the
    // loop start from its values.
    const Case cases[] = {
        {"client offset", [&] { view.offsetLeft->SetScaledValue(12); }, 1, 0},
        {"text edge", [&] { view.edges[2]->SetScaledValue(20); }, 1, 0},
        {"text relative edge", [&] { view.edges[3]->SetScaledValue(0.1234); }, 1, 0},
        {"alignment", [&] { view.vAlignment->SetScaledValue(0.5); }, 1, 0},
        {"colour", [&] {
             // The loaded text colour is pure blue, so setting red to 255 is a real change.
             Find<LNumericUpDown>(RCPtr<LControl>(view.colour), {u"rgbPanel", u"numericUpDownR"})->SetScaledValue(255);
         }, 1, 0},
        {"font size override", [&] {
             Find<LButton>(RCPtr<LControl>(view.font), {u"buttonOverrideFontSize"})->SetOn(true);
         }, 1, 0},
        {"the part's section reports", [&] { view.part->Notify(u"NID_VALUE_CHANGE"); }, 1, 0},
        {"copy", [&] { Click(*view.copyToAll); }, 0, 1},
        {"client override off only moves sections", [&] { view.overrideClient->SetOn(false); }, 0, 0},
        {"client override on", [&] { view.overrideClient->SetOn(true); }, 0, 0},
        {"text off", [&] { view.isEnabled->SetOn(false); }, 1, 0},
        {"text on", [&] { view.isEnabled->SetOn(true); }, 1, 0},
        {"text override off", [&] { view.overrideText->SetOn(false); }, 1, 0},
        {"text override on", [&] { view.overrideText->SetOn(true); }, 1, 0},
        {"a load", [&] { panel->SetLook(entry, true, nullptr); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new log for each case starts at zero, so the expected counts are those of this one
        // action.
        const RCPtr<NotificationLog> log = ListenToLookPanel(panel.Get());
        c.act();
        EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), c.valueChanges);
        EXPECT_EQ(log->Count("NID_COPY_TEXT_DESCRIPTOR_REQ"), c.copyRequests);
    }

    // What the changes made.
    view.offsetLeft->SetScaledValue(12);
    view.edges[2]->SetScaledValue(20);
    view.edges[3]->SetScaledValue(0.1234);
    view.hAlignment->SetScaledValue(0.755);
    view.colour->SetColor(LookColour(0xFFFF8000u));
    view.vAlignment->SetScaledValue(0.5);
    const LookOverrides applied = Applied(*panel);
    ASSERT_TRUE(applied.client);
    const DockedPartLayout& layout = applied.client->GetLayout();
    EXPECT_EQ(layout.sideMask, 15);
    EXPECT_EQ(layout.left, 12);
    // Only the left offset was edited. The other three keep the values 6, -7 and -8 of the loaded
    // client part.
    EXPECT_EQ(layout.top, 6);
    EXPECT_EQ(layout.right, -7);
    EXPECT_EQ(layout.bottom, -8);
    // The area is docked on all four sides, so the layout the panel makes must not carry a size as
    // well.
    EXPECT_FALSE(layout.hasWidth);
    EXPECT_FALSE(layout.hasHeight);
    EXPECT_EQ(layout.width, 0);
    EXPECT_EQ(layout.height, 0);
    // Editing an offset makes a new layout around the same part object; the part is not rebuilt.
    EXPECT_EQ(applied.client->GetPart().Get(), client->GetPart().Get()) << "the part shown";
    EXPECT_FALSE(applied.list) << "the list is not overridden";
    ASSERT_TRUE(applied.text);
    const LookTextBox& box = applied.text->GetTextBox();
    EXPECT_EQ(box.xNearAbsolute, 20);
    // The entry keeps the value as a fraction of its range, so the float read back is compared
    // with a tolerance.
    EXPECT_FLOAT_EQ(box.xNearRelative, 0.1234f);
    EXPECT_FLOAT_EQ(box.xAlignment, 0.755f);
    EXPECT_FLOAT_EQ(box.yAlignment, 0.5f);
    const RCPtr<LVisualPartDescriptor>& textPart = applied.text->GetTextPart();
    ASSERT_TRUE(textPart);
    // The part is a shared object, so one made here from the same colour, size 4 x 4 and modifier
    // must be the one the panel uses. This fixes all those arguments with a single comparison.
    EXPECT_EQ(textPart.Get(), MakePartFromColorizer(MakeColorizer(LookColour(0xFFFF8000u)), 4, 4, 0, 1.0f,
                                                    ImageSource())
                                  .Get());
    ASSERT_TRUE(textPart->GetColorizer());
    EXPECT_EQ(textPart->GetColorizer()->GetType(), kColorizerSolid);
    EXPECT_FLOAT_EQ(textPart->GetAlphaModifier(), 1.0f);
}

TEST_F(LookPanelTest, AbsoluteValuesAreReadRoundedHalfAwayFromZero)
{
    const RCPtr<LLookEditPanel> panel = MakeLookPanel();
    ASSERT_TRUE(panel);
    const RCPtr<LLookDescriptor> entry = LookEntry(LookClientPart(0xFF111111u, 0, 0, 0, 0), nullptr,
                                                   LookText(LookBox(0, 1, 1, -1, 0, 0, 1, 1, -1, 0), 0xFF000000u));
    // Base mode is used so that the edited text can be read from the base look that
    // BuildLookDescriptor() makes.
    ASSERT_EQ(panel->SetLook(entry, false, nullptr), 0);
    struct Case {
        double value;
        std::int32_t read;
    };
    // The negative halves settle the rule: -2.5 gives -3, where adding 0.5 and rounding down would
    // give -2. Likewise 2.5 gives 3, where rounding to the even neighbour would give 2.
    const Case cases[] = {{2.5, 3}, {-2.5, -3}, {2.4, 2}, {-2.6, -3}, {0.5, 1}, {-0.5, -1}, {7.0, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        view.edges[0]->SetScaledValue(c.value);
        RCPtr<LLookDescriptor> built;
        ASSERT_EQ(panel->BuildLookDescriptor(built), 0);
        ASSERT_TRUE(built);
        const RCPtr<LLookTextDescriptor>& text = built->GetBaseLook()->GetText();
        ASSERT_TRUE(text);
        // edges[0] is the absolute top entry, which is the near vertical value of the text box.
        EXPECT_EQ(text->GetTextBox().yNearAbsolute, c.read);
    }
    // The client offsets, within their ranges.
    view.offsetTop->SetScaledValue(2.5);
    view.offsetBottom->SetScaledValue(-2.5);
    RCPtr<LLookDescriptor> built;
    ASSERT_EQ(panel->BuildLookDescriptor(built), 0);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->GetBaseLook()->GetClientPart()->GetLayout().top, 3);
    EXPECT_EQ(built->GetBaseLook()->GetClientPart()->GetLayout().bottom, -3);
}

// Null in an override means "use the base's text", so switching the text off there needs an object
// that says "no text". A base look has nothing beneath it, and null is enough.
TEST_F(LookPanelTest, ATextSwitchedOffIsTheSharedEmptyOneOnlyInAnOverride)
{
    const RCPtr<LLookEditPanel> panel = MakeLookPanel();
    ASSERT_TRUE(panel);
    const RCPtr<LDockedPart> client = LookClientPart(0xFF111111u, 0, 0, 0, 0);
    const RCPtr<LLookTextDescriptor> text = LookText(LookBox(0, 1, 1, -1, 0, 0, 1, 1, -1, 0), 0xFF00FF00u);

    // Override mode: the entry's text override becomes the shared empty one.
    const RCPtr<LLookDescriptor> entry = LookEntry(client, nullptr, nullptr);
    // The base has no text while the entry overrides it with one, so all the text in this first
    // half comes from the override.
    entry->SetParts(nullptr, nullptr, text);
    ASSERT_EQ(panel->SetLook(entry, true, nullptr), 0);
    view.isEnabled->SetOn(false);
    Settle();
    EXPECT_EQ(Sections(), "---e-");
    EXPECT_EQ(panel->ApplyToLookDescriptor(entry), 0);
    // The pointer is compared because the shared object itself is the marker; an equal copy would
    // not show that the panel uses the shared one.
    EXPECT_EQ(entry->GetTextOverride().Get(), LLookTextDescriptor::GetNoText().Get());
    // Loading it again shows the text off and the defaults.
    view.edges[0]->SetScaledValue(55);
    ASSERT_EQ(panel->SetLook(entry, true, nullptr), 0);
    EXPECT_TRUE(view.overrideText->IsOn());
    EXPECT_FALSE(view.isEnabled->IsOn());
    EXPECT_EQ(TextShown(), kLookDefaults);
    // The text override switched off: no override at all.
    view.overrideText->SetOn(false);
    EXPECT_EQ(panel->ApplyToLookDescriptor(entry), 0);
    EXPECT_FALSE(entry->GetTextOverride());

    // Base mode: the same switch gives no text.
    ASSERT_EQ(panel->SetLook(LookEntry(client, nullptr, text), false, nullptr), 0);
    view.isEnabled->SetOn(false);
    RCPtr<LLookDescriptor> built;
    ASSERT_EQ(panel->BuildLookDescriptor(built), 0);
    ASSERT_TRUE(built);
    EXPECT_FALSE(built->GetBaseLook()->GetText());
    // A base look built with a null text and the same client part is the same shared object, so
    // switching the text off leaves no trace in the result.
    EXPECT_EQ(built->GetBaseLook().Get(), LookEntry(client, nullptr, nullptr)->GetBaseLook().Get());
}

TEST_F(LookPanelTest, TheTextReadBackEqualsTheTextShown)
{
    const RCPtr<LLookEditPanel> panel = MakeLookPanel();
    ASSERT_TRUE(panel);
    const RCPtr<LDockedPart> client = LookClientPart(0xFF111111u, 0, 0, 0, 0);
    struct Case {
        const char* what;
        RCPtr<LLookTextDescriptor> text;
    };
    // The values sit at the limits of the entries and within their precision: absolute values of
    // -9999 and 9999, relative ones with four decimals, alignments with three. Nothing may be lost
    // in rounding, so the text read back can be expected to be equal. The colours add a
    // half-transparent ink and a fully transparent one.
    const Case cases[] = {
        {"full box", LookText(LookBox(0, 2, 1, -2, 0, 0, 2, 1, -2, 0), 0xFF000000u)},
        {"fractions", LookText(LookBox(0.1234f, -9999, 0.9876f, 9999, 0.125f, -1, 0, 1, 0, 0.875f), 0x80FF0000u)},
        {"transparent ink", LookText(LookBox(0.5f, 0, 0.5f, 0, 1, 0.5f, 0, 0.5f, 0, 1), 0x00000000u)},
        {"a font size", LookText(LookBox(0, 4, 1, -4, 0.5f, 0, 4, 1, -4, 0.5f), 0xFF336699u, 14.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(panel->SetLook(LookEntry(client, nullptr, c.text), false, nullptr), 0);
        // Off and on again: the text is made anew from what is shown.
        view.isEnabled->SetOn(false);
        view.isEnabled->SetOn(true);
        RCPtr<LLookDescriptor> built;
        ASSERT_EQ(panel->BuildLookDescriptor(built), 0);
        ASSERT_TRUE(built);
        const RCPtr<LLookTextDescriptor>& made = built->GetBaseLook()->GetText();
        ASSERT_TRUE(made);
        // A different object proves that the text was rebuilt from the entries. Without that, the
        // equality below could just compare the loaded text with itself.
        EXPECT_NE(made.Get(), c.text.Get());
        EXPECT_TRUE(made->IsEqual(c.text.Get())) << Utf8(made->ToString()) << " against " << Utf8(c.text->ToString());
    }
}

TEST_F(LookPanelTest, ATextPartWithoutColorizerIsOpaqueBlack)
{
    const RCPtr<LLookEditPanel> panel = MakeLookPanel();
    ASSERT_TRUE(panel);
    // Green is set first, so black can only come from loading the text and not from an earlier
    // state of the selector.
    view.colour->SetColor(LookColour(0xFF00FF00u));
    // The text is built directly because LookText() gives its texts a part and a font.
    const RCPtr<LLookTextDescriptor> text(
        new LLookTextDescriptor(LookBox(0, 2, 1, -2, 0, 0, 2, 1, -2, 0), nullptr, nullptr));
    ASSERT_EQ(panel->SetLook(LookEntry(LookClientPart(0xFF111111u, 0, 0, 0, 0), nullptr, text), false, nullptr), 0);
    ColorRGBA shown;
    ASSERT_EQ(view.colour->GetColor(shown), 0);
    // 0xFF000000 is alpha 255 with red, green and blue at 0, so a missing colour is shown as
    // opaque and not as transparent.
    EXPECT_EQ(shown.ToARGB(), 0xFF000000u);
    // An edit makes the panel build the text from what it shows. The loaded text had no part, and
    // the new one gets a part in the colour shown.
    view.hAlignment->SetScaledValue(0.5);
    RCPtr<LLookDescriptor> built;
    ASSERT_EQ(panel->BuildLookDescriptor(built), 0);
    ASSERT_TRUE(built);
    const RCPtr<LLookTextDescriptor>& made = built->GetBaseLook()->GetText();
    ASSERT_TRUE(made);
    ASSERT_TRUE(made->GetTextPart());
    EXPECT_EQ(made->GetTextPart()->GetColorizer()->GetColor().ToARGB(), 0xFF000000u);
}

// The part and the list are edited in panels of their own inside this one. The test reads those
// panels directly after each load, and then edits in them to see the change arrive in the look and
// be reported by the outer panel.
TEST_F(LookPanelTest, ThePartAndListPanelsShowTheLookAndTheirEditsAreTheLooks)
{
    const RCPtr<LLookEditPanel> panel = MakeLookPanel();
    ASSERT_TRUE(panel);
    auto* part = dynamic_cast<LPartEditPanel*>(view.part);
    auto* list = Find<LNonClientListEditPanel>(RCPtr<LControl>(panel.Get()), {u"panelNonClientList"});
    ASSERT_NE(part, nullptr) << "the client part is edited in a part panel";
    ASSERT_NE(list, nullptr) << "the non-client list is edited in a list panel";
    // Find() starts from a counted pointer, so the two inner panels are wrapped here to look up
    // their children.
    const RCPtr<LControl> partControl(part);
    const RCPtr<LControl> listControl(list);
    auto* width = Find<LNumericUpDown>(partControl, {u"panelPartEditor", u"panelPartSize", u"numericUpDownWidth"});
    auto* partHeader = Find<LControl>(partControl, {u"panelHeader"});
    auto* listOverride = Find<LButton>(listControl, {u"panelHeader", u"buttonOverrideNonClientList"});
    ASSERT_TRUE(width && partHeader && listOverride);

    const RCPtr<LDockedPart> baseClient = LookClientPart(0xFF111111u, 1, 2, -3, -4);
    const RCPtr<LNonClientList> baseList = LookFrame(0xFF222222u);
    const RCPtr<LDockedPart> client = LookClientPart(0xFF444444u, 5, 6, -7, -8);
    const RCPtr<LNonClientList> ownList = LookFrame(0xFF555555u);
    const RCPtr<NotificationLog> log = ListenToLookPanel(panel.Get());

    // Base mode: the base's part and list, the list's override not offered.
    ASSERT_EQ(panel->SetLook(LookEntry(baseClient, baseList, nullptr), false, nullptr), 0);
    Settle();
    RCPtr<LVisualPartDescriptor> shownPart;
    ASSERT_EQ(part->GetPart(shownPart), 0);
    // The part panel holds the very part of the base, not an equal copy.
    EXPECT_EQ(shownPart.Get(), baseClient->GetPart().Get());
    RCPtr<LNonClientList> shownList;
    ASSERT_EQ(list->GetNonClientList(shownList), 0);
    EXPECT_EQ(shownList.Get(), baseList.Get());
    EXPECT_TRUE(listOverride->IsOn());
    EXPECT_EQ(listOverride->GetBounds().width, 0.0) << "no override offered in base mode";
    EXPECT_GT(partHeader->GetBounds().height, 0.0) << "the part panel is open";

    // Override mode on the same panel: the list's override is offered
    // again, off, with the base's list shown; the client part is not
    // overridden, so the part panel is collapsed.
    const RCPtr<LLookDescriptor> entry = LookEntry(baseClient, baseList, nullptr);
    // The new entry has the same base parts as the one before, so what changes in the inner panels
    // comes from the change of mode.
    ASSERT_EQ(panel->SetLook(entry, true, nullptr), 0);
    Settle();
    EXPECT_FALSE(listOverride->IsOn());
    EXPECT_GT(listOverride->GetBounds().width, 0.0) << "the override is offered again";
    ASSERT_EQ(list->GetNonClientList(shownList), 0);
    // The list pointer still held the base's list from the earlier read, so null must have been
    // written by this call. Null is how the list panel says that nothing is overridden.
    EXPECT_FALSE(shownList) << "the base's list is shown but not the look's own";
    EXPECT_EQ(partHeader->GetBounds().height, 0.0) << "the part panel is collapsed";
    // This is the same control as the part panel, so the header and the panel as a whole must both
    // have closed.
    EXPECT_EQ(view.part->GetBounds().height, 0.0);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 0u) << "loading reports nothing";

    // Switching the list's override on makes the shown list the look's own.
    listOverride->SetOn(true);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u);
    LookOverrides applied = Applied(*panel);
    // No copy is made when the override goes on: the entry's own list is the base's list object
    // until an edit replaces it.
    EXPECT_EQ(applied.list.Get(), baseList.Get());
    EXPECT_FALSE(applied.client);

    // A docked part added in the list panel is the look's list.
    EXPECT_EQ(list->AddDockedPart(), 0);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 2u);
    applied = Applied(*panel);
    ASSERT_TRUE(applied.list);
    // The base's list has one part, so the look's own list now has two. Counting the base's list
    // again also shows that it did not grow with the edit.
    EXPECT_EQ(applied.list->GetCount(), baseList->GetCount() + 1);

    // An entry overriding the client part: the part panel opens with its
    // part, and a size typed there is the client part's.
    entry->SetParts(client, ownList, nullptr);
    // The load discards the edits made above, and the panel now shows the entry's own part and
    // list.
    ASSERT_EQ(panel->SetLook(entry, true, nullptr), 0);
    Settle();
    EXPECT_GT(partHeader->GetBounds().height, 0.0) << "the part panel is open";
    ASSERT_EQ(part->GetPart(shownPart), 0);
    EXPECT_EQ(shownPart.Get(), client->GetPart().Get());
    EXPECT_TRUE(listOverride->IsOn());
    // The log has been running since the start of the test, so only the difference is checked. The
    // edit passes through the inner panel and must not be reported twice.
    const std::size_t before = log->Count("NID_VALUE_CHANGE");
    width->SetScaledValue(30);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), before + 1) << "one edit, one report";
    applied = Applied(*panel);
    ASSERT_TRUE(applied.client);
    ASSERT_TRUE(applied.client->GetPart());
    EXPECT_EQ(applied.client->GetPart()->GetWidth(), 30);
    // The width goes from 8 to 30 while the height keeps the 8 it was made with.
    EXPECT_EQ(applied.client->GetPart()->GetHeight(), 8);
    EXPECT_EQ(applied.client->GetLayout().left, 5) << "the offsets stay";
    // Editing the part leaves the list override as the same object that was loaded.
    EXPECT_EQ(applied.list.Get(), ownList.Get());
}

// A copy of the descriptor whose skin lacks the child at the end of the
// path; the children on the way are copied the same way, the others shared.
RCPtr<LControlDescriptor> LookPanelWithout(const RCPtr<LControlDescriptor>& descriptor,
                                           std::vector<std::u16string> path)
{
    // The path must name at least one child and the descriptor must have a skin, as both are used
    // unchecked. The descriptor passed in is not changed; the copy has its own skin, to which the
    // children are added.
    RCPtr<LControlDescriptor> copy(new LControlDescriptor(descriptor->GetClassName(), descriptor->GetInstanceName(),
                                                          u"Test.Owner", u"TestSkin"));
    copy->SetLayoutDescriptor(descriptor->GetLayout());
    RCPtr<LSkinDescriptor> skin(new LSkinDescriptor(WideString(u"Lacking.") + descriptor->GetInstanceName(),
                                                    descriptor->GetClassName(), nullptr));
    copy->SetSkin(skin);
    // The first name is taken off the path, which is a copy of this call's own. What remains is
    // the path for the matching child.
    const std::u16string name = path.front();
    path.erase(path.begin());
    const SubControlList& children = *descriptor->GetSkin()->GetSubControls();
    for (std::uint32_t i = 0; i < children.GetCount(); ++i) {
        const RCPtr<LControlDescriptor>& child = children.GetAt(i);
        // Children with another name are shared as they are, in their old order. For a path of
        // panelTextDescriptor, panelHeader, buttonCopyToAllOtherLooks, the first two levels are
        // copied through the recursion and the button, met with an empty path, is not added.
        if (child->GetInstanceName() != WideString(std::u16string_view(name)))
            copy->InsertSubControl(child);
        else if (!path.empty())
            copy->InsertSubControl(LookPanelWithout(child, path));
    }
    return copy;
}

TEST_F(LookPanelTest, AMissingChildFailsTheSetUpButTheCopyButtonMayBeLeftOut)
{
    const RCPtr<LControlDescriptor> descriptor = EditorDescriptor(u"lookEditPanel");
    ASSERT_TRUE(descriptor);
    struct Case {
        const char* what;
        std::vector<std::u16string> path;
        KWRESULT initialized;
    };
    // The missing children lie at different depths: directly in the panel, three levels down, and
    // inside the text editor. The last case is the one child the panel can do without.
    const Case cases[] = {
        {"the non-client list", {u"panelNonClientList"}, E_FAIL},
        {"a client offset",
         {u"panelClientAreaDefinition", u"panelClientPosition", u"panelEditPosition", u"numericUpDownClientOffsetTop"},
         E_FAIL},
        {"the font", {u"panelTextDescriptor", u"panelEditTextDescriptor", u"font"}, E_FAIL},
        {"the copy button", {u"panelTextDescriptor", u"panelHeader", u"buttonCopyToAllOtherLooks"}, 0},
    };
    const RCPtr<LLookDescriptor> entry = LookEntry(LookClientPart(0xFF111111u, 1, 1, -1, -1), nullptr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RCPtr<LControl> control;
        // The panel is made by the factory from the changed descriptor and not by MakeLookPanel(),
        // which builds it from the editor's own.
        factory->CreateRootControl(control, LookPanelWithout(descriptor, c.path), window.root);
        auto* panel = dynamic_cast<LLookEditPanel*>(control.Get());
        ASSERT_NE(panel, nullptr);
        // Initialize() is called by the test only where it is expected to fail. For the copy
        // button, the load and the write below show that the set-up succeeded.
        if (c.initialized != 0) {
            EXPECT_EQ(panel->Initialize(), c.initialized);
        }
        if (c.initialized == 0) {
            EXPECT_EQ(panel->SetLook(entry, true, nullptr), 0);
            EXPECT_EQ(panel->ApplyToLookDescriptor(entry), 0);
        } else {
            // A panel whose set-up failed refuses every later call with E_FAIL, which differs from
            // the E_INVALIDARG given for a call in the wrong mode.
            EXPECT_EQ(panel->SetLook(entry, true, nullptr), E_FAIL);
            RCPtr<LLookDescriptor> built = entry;
            EXPECT_EQ(panel->BuildLookDescriptor(built), E_FAIL);
            // The failed build must not touch the caller's pointer, which was set to the entry for
            // this purpose.
            EXPECT_EQ(built.Get(), entry.Get());
        }
        // The panel is closed before the next round makes another in the same window.
        control->Close();
    }
}

TEST_F(LookPanelTest, MakingAndDroppingThePanelLeavesTheRegistries)
{
    // The look's parts are made before the first count and outlive the second one, so they appear
    // in both and only what the panel itself registers can make a difference.
    const RCPtr<LDockedPart> client = LookClientPart(0xFF111111u, 1, 1, -1, -1);
    const RCPtr<LLookDescriptor> entry =
        LookEntry(client, LookFrame(0xFF222222u), LookText(LookBox(0, 1, 1, -1, 0, 0, 1, 1, -1, 0), 0xFF333333u));
    const RegistryCounts before;
    {
        const RCPtr<LControl> control = MakeEditorControl(u"lookEditPanel");
        ASSERT_TRUE(control);
        auto* panel = dynamic_cast<LLookEditPanel*>(control.Get());
        ASSERT_NE(panel, nullptr);
        // The look is loaded in both modes with a paint between them, so that what either mode and
        // the drawing register is included in the count.
        panel->SetLook(entry, true, nullptr);
        window.PaintAll();
        panel->SetLook(entry, false, nullptr);
        // The window root must release the panel as well as the local pointer, or the panel would
        // still be alive when the registries are counted again.
        window.root->SetRootControl(nullptr);
    }
    EXPECT_EQ(RegistryCounts(), before);
}

} // namespace
