// The colour selector and the colorizer edit panel, made from the editor's
// own skin: what they show, what they report and what they leave behind.

#include "KWFramework/SkinEditor/EditorTestSupport.h"

#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LCheckedComboBox.h"
#include "KWFramework/SkinEditor/LColorizerColorSelectorPanel.h"
#include "KWFramework/SkinEditor/LColorizerEditPanel.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/Controls/LTextBox.h"

#include <cstdio>
#include <functional>
#include <string>

namespace {

using namespace EditorTest;

// Makes the colour selector and the colorizer edit panel from the editor's skin and drives them
// through their child controls, as a user would. A test makes a panel, looks up its children as
// raw pointers, starts a notification log, acts on a child and then compares the panel's value,
// what the children show and the number of reports. The log is started after set-up, so that only
// the step under test is counted. Sections of the colorizer panel open and close over time, so
// Settle has to run before their heights are read. Panels in the second window are tracked in
// mOthers and let go before that window.
class ColourPanels : public EditorFixture {
protected:
    // The body runs before otherWindow and the base fixture are destroyed, so the extra panels are
    // taken out of a window that still exists.
    ~ColourPanels() override
    {
        // The loop variable is a copy on purpose: DropOther clears the handle it is given and also
        // the matching entry of mOthers, and the copy keeps the control alive until both are done.
        for (RCPtr<LControl> panel : mOthers)
            DropOther(panel);
    }

    RCPtr<LColorizerColorSelectorPanel> MakeSelector()
    {
        return MakeEditor<LColorizerColorSelectorPanel>(u"colorSelectorPanel");
    }
    RCPtr<LColorizerEditPanel> MakeColorizerPanel() { return MakeEditor<LColorizerEditPanel>(u"colorizerEditPanel"); }
    // A selector beside the window's root control, in a window of its own.
    RCPtr<LColorizerColorSelectorPanel> MakeOtherSelector()
    {
        // Stays null when the skin has no such descriptor; the cast of null then gives a null
        // result, which the caller has to assert on. The null entry this leaves in mOthers does no
        // harm in DropOther.
        RCPtr<LControl> control;
        if (const RCPtr<LControlDescriptor> descriptor = EditorDescriptor(u"colorSelectorPanel")) {
            factory->CreateRootControl(control, descriptor, otherWindow.root);
            otherWindow.root->SetRootControl(control);
        }
        // Kept here as well, so that the destructor can close the panel when a test stops early at
        // a failed assertion.
        mOthers.push_back(control);
        return RCPtr<LColorizerColorSelectorPanel>(dynamic_cast<LColorizerColorSelectorPanel*>(control.Get()));
    }
    // Lets go of the three references the fixture knows of: the window's root control, the entry
    // in mOthers and the caller's own handle, which is why the handle comes by reference. A test
    // that counts registries depends on none of them being left.
    void DropOther(RCPtr<LControl>& panel)
    {
        // The window is emptied only if it still shows this panel, so dropping an older panel does
        // not close a newer one that took its place.
        if (panel && otherWindow.root->GetRootControl().Get() == panel.Get())
            otherWindow.root->SetRootControl(nullptr);
        for (RCPtr<LControl>& made : mOthers)
            if (made.Get() == panel.Get())
                made = nullptr;
        panel = nullptr;
    }
    // Closes the window's root control.
    void DropMain() { window.root->SetRootControl(nullptr); }
    // Lets every growing and shrinking section reach its end.
    void Settle()
    {
        // Several rounds rather than one: the clock is moved on and the idle pass then acts on it,
        // and a section that starts moving in one round gets the next rounds to finish.
        for (int i = 0; i < 3; ++i) {
            app.Advance(1000);
            window.Idle();
        }
    }

    Window otherWindow;
    std::vector<RCPtr<LControl>> mOthers;
};

// --- Colour selector ---------------------------------------------------------------------------

std::uint32_t ColourPacked(const LColorizerColorSelectorPanel* panel)
{
    // The return code is only expected, not asserted, because a function with a return value
    // cannot use the fatal form. A failure is still recorded, and the caller goes on with whatever
    // the colour holds.
    ColorRGBA colour;
    EXPECT_EQ(panel->GetColor(colour), 0);
    return colour.ToARGB();
}

// Packed colours are written 0xAARRGGBB throughout: 0xFF4682B4 is alpha 255, red 0x46, green 0x82
// and blue 0xB4. This is also the order of the eight digits in the hex box.
ColorRGBA ColourFromArgb(std::uint32_t argb)
{
    ColorRGBA colour;
    colour.FromARGB(argb);
    return colour;
}

// Plain pointers into a panel's children. They own nothing, so they may be used only while the
// panel they came from is alive.
struct ColourSelectorChildren {
    LCheckedComboBox* combo = nullptr;
    LTextBox* text = nullptr;
    LControl* red = nullptr;
    LControl* green = nullptr;
    LControl* blue = nullptr;
    LControl* alpha = nullptr;
};

// Walks the skin's nesting: the combo box hangs directly below the panel, the text box below
// hexPanel and the four number entries below rgbPanel. A missing container or a child of another
// type leaves its field null instead of failing here, so tests assert on the fields they cannot do
// without.
ColourSelectorChildren ColourViewOf(LControl* panel)
{
    ColourSelectorChildren view;
    view.combo = dynamic_cast<LCheckedComboBox*>(panel->GetChild(u"comboBoxColor").Get());
    const RCPtr<LControl>& hex = panel->GetChild(u"hexPanel");
    view.text = hex ? dynamic_cast<LTextBox*>(hex->GetChild(u"textBox").Get()) : nullptr;
    const RCPtr<LControl>& rgb = panel->GetChild(u"rgbPanel");
    if (rgb) {
        view.red = rgb->GetChild(u"numericUpDownR").Get();
        view.green = rgb->GetChild(u"numericUpDownG").Get();
        view.blue = rgb->GetChild(u"numericUpDownB").Get();
        view.alpha = rgb->GetChild(u"numericUpDownA").Get();
    }
    return view;
}

// An entry stores its value in normalized form; it has to be mapped back through the control's own
// range before it can be compared with a channel of 0 to 255.
double ColourShown(const LControl* upDown)
{
    return upDown->ValueFromNormalized(upDown->GetValue());
}

std::string ColourComboText(const ColourSelectorChildren& view)
{
    return Utf8(view.combo->GetText());
}

// Gives -1 both when the combo box has no list and when the name is not in it. That is also the
// index of an empty selection, so comparing a selected index with this result proves something
// only for a name known to be listed.
std::int32_t ColourIndexOf(const ColourSelectorChildren& view, const char16_t* name)
{
    const RCPtr<LListBox> list = view.combo->GetListBox();
    return list ? list->FindItemByText(WideString(name), true) : -1;
}

// Types one character into the box as a key press would; 0 when taken.
KWRESULT ColourType(LTextBox* box, char16_t character)
{
    // Goes through the key preview, where the box may refuse a character, instead of setting the
    // text directly. The callers ignore the result and look at the text that came of it.
    return box->PreviewKey(LKeyParam::Create(KeyCode::FromCharacter(character, 0), true));
}

// Replaces the box's text and commits it, as typing and Enter do.
void ColourCommit(LTextBox* box, const char16_t* text)
{
    box->SetTextEx(WideString(text), false);
    box->Validate();
}

// Pins the starting state that the later cases build on: 0xFF000000, shown alike by the number
// entries, the hex box and the name. The 141 entries of the combo box match the list that
// selectors share.
TEST_F(ColourPanels, ANewSelectorShowsOpaqueBlackByName)
{
    const RCPtr<LColorizerColorSelectorPanel> panel = MakeSelector();
    ASSERT_TRUE(panel);
    const ColourSelectorChildren view = ColourViewOf(panel.Get());
    ASSERT_NE(view.combo, nullptr);
    ASSERT_NE(view.text, nullptr);
    EXPECT_EQ(ColourPacked(panel.Get()), 0xFF000000u);
    EXPECT_EQ(ColourShown(view.red), 0.0);
    EXPECT_EQ(ColourShown(view.green), 0.0);
    EXPECT_EQ(ColourShown(view.blue), 0.0);
    EXPECT_EQ(ColourShown(view.alpha), 255.0);
    EXPECT_EQ(Utf8(view.text->GetText()), "FF000000");
    EXPECT_EQ(view.combo->GetItemCount(), 141);
    EXPECT_EQ(ColourComboText(view), "Black");
    EXPECT_EQ(view.combo->GetSelectedIndex(), ColourIndexOf(view, u"Black"));
    EXPECT_EQ(LColorizerColorSelectorPanel::GetSharedColorCount(), 141u);
}

// Each way of changing the colour has to reach the other children too. Setting the hex box, the
// entries and the name to match must not be reported as further changes, or the count would exceed
// the one report per user action.
TEST_F(ColourPanels, EveryChangeThroughAChildIsShownEverywhereAndReportedOnce)
{
    struct Case {
        const char* what;
        std::function<void(const ColourSelectorChildren&)> act;
        std::uint32_t packed;
        const char* hex;
        const char* name;  // the combo box's text; empty: no entry selected
        std::size_t changes = 1;
    };
    // A name is shown only when all four channels match. Six digits give 0x00FF0000, which has
    // Red's channels but alpha 0, so no entry is selected. Picking a name takes over red, green
    // and blue and keeps the current alpha: Transparent is 0x00FFFFFF, and at alpha 255 it becomes
    // 0xFFFFFFFF, which is White.
    const Case cases[] = {
        {"hex FF0000: six digits leave alpha 0",
         [](const ColourSelectorChildren& v) { ColourCommit(v.text, u"FF0000"); }, 0x00FF0000u, "00FF0000", ""},
        {"hex 80: two digits set alpha only", [](const ColourSelectorChildren& v) { ColourCommit(v.text, u"80"); },
         0x80000000u, "80000000", ""},
        {"hex of eight digits", [](const ColourSelectorChildren& v) { ColourCommit(v.text, u"FF4682B4"); },
         0xFF4682B4u, "FF4682B4", "SteelBlue"},
        {"hex of another length: transparent black",
         [](const ColourSelectorChildren& v) { ColourCommit(v.text, u"12345"); }, 0x00000000u, "00000000", ""},
        {"Transparent at alpha 255 is opaque white",
         [](const ColourSelectorChildren& v) { v.combo->SetSelectedIndex(ColourIndexOf(v, u"Transparent")); },
         0xFFFFFFFFu, "FFFFFFFF", "White"},
        {"Red at alpha 128 keeps the alpha and selects nothing",
         [](const ColourSelectorChildren& v) {
             // The alpha has to be set before the name is picked, since the pick keeps the alpha
             // it finds: 128 is 0x80, which with Red gives 0x80FF0000. These are two user actions
             // and so two reports.
             v.alpha->SetScaledValue(128.0);
             v.combo->SetSelectedIndex(ColourIndexOf(v, u"Red"));
         },
         0x80FF0000u, "80FF0000", "", 2},
        {"Transparent at alpha 0 stays Transparent",
         [](const ColourSelectorChildren& v) {
             // With alpha 0 in place first, the pick gives exactly 0x00FFFFFF, so Transparent
             // keeps its own name instead of turning into White.
             v.alpha->SetScaledValue(0.0);
             v.combo->SetSelectedIndex(ColourIndexOf(v, u"Transparent"));
         },
         0x00FFFFFFu, "00FFFFFF", "Transparent", 2},
        {"red number to 255 names Red", [](const ColourSelectorChildren& v) { v.red->SetScaledValue(255.0); },
         0xFFFF0000u, "FFFF0000", "Red"},
    };
    // A new selector for each case, so that each starts from opaque black. The last case relies on
    // it: red 255 on 0xFF000000 gives 0xFFFF0000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<LColorizerColorSelectorPanel> panel = MakeSelector();
        ASSERT_TRUE(panel);
        const ColourSelectorChildren view = ColourViewOf(panel.Get());
        // Attached after the panel is made and before the action, so nothing from set-up is
        // counted.
        const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());
        c.act(view);
        EXPECT_EQ(ColourPacked(panel.Get()), c.packed);
        EXPECT_EQ(Utf8(view.text->GetText()), c.hex);
        EXPECT_EQ(ColourComboText(view), c.name);
        // An empty name must mean that nothing is selected, not that an entry with empty text is.
        // Looking up the empty name would not tell these apart.
        if (std::string(c.name).empty())
            EXPECT_EQ(view.combo->GetSelectedIndex(), -1);
        else
            EXPECT_EQ(view.combo->GetSelectedIndex(), ColourIndexOf(view, Wide(c.name).GetText()));
        // Unpacks the expected value: for 0x80FF0000 the shift by 16 and the mask give red 255,
        // and the shift by 24 gives alpha 128.
        EXPECT_EQ(ColourShown(view.red), static_cast<double>((c.packed >> 16) & 0xFF));
        EXPECT_EQ(ColourShown(view.alpha), static_cast<double>(c.packed >> 24));
        EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), c.changes) << "a case that sets the alpha first makes two";
    }
}

// Typed characters and pasted text go through different calls, the key preview and the text
// filter, and both have to apply the same rule.
TEST_F(ColourPanels, TheHexBoxTakesOnlyUpperCaseDigitsAndEightOfThem)
{
    const RCPtr<LColorizerColorSelectorPanel> panel = MakeSelector();
    ASSERT_TRUE(panel);
    LTextBox* box = ColourViewOf(panel.Get()).text;
    // The box starts with the eight characters FF000000 and is therefore full. Without emptying
    // it, digits would be refused for length and the test would say nothing about which characters
    // are allowed.
    box->SetText(WideString());
    for (const char16_t refused : {u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'x', u' ', u'-'})
        ColourType(box, refused);
    EXPECT_EQ(Utf8(box->GetText()), "") << "lower-case digits are refused, not upper-cased";
    // Sixteen allowed digits are typed and the first eight stay; the later ones are refused rather
    // than pushing out the earlier ones.
    for (const char16_t taken : std::u16string(u"0123456789ABCDEF"))
        ColourType(box, taken);
    EXPECT_EQ(Utf8(box->GetText()), "01234567") << "at most eight";
    // The filter drops a and c and keeps the rest in order, so a1B2c3 becomes 1B23.
    EXPECT_EQ(Utf8(box->FilterTypedText(u"a1B2c3")), "1B23") << "pasted text is filtered alike";
}

// SetColor is the way for code to load a colour, so it updates the children without a report. One
// panel and one log serve all cases, and the count is read once after the loop.
TEST_F(ColourPanels, SetColorShowsTheColourByNameAndReportsNothing)
{
    const RCPtr<LColorizerColorSelectorPanel> panel = MakeSelector();
    ASSERT_TRUE(panel);
    const ColourSelectorChildren view = ColourViewOf(panel.Get());
    const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());
    struct Case {
        std::uint32_t packed;
        const char* name;
    };
    // White is also two of the editor skin's own colours; the name shows
    // all the same.
    const Case cases[] = {{0xFF000000u, "Black"},        {0xFFFFFFFFu, "White"},   {0x00FFFFFFu, "Transparent"},
                          {0xFF00FFFFu, "Aqua"},         {0xFFFF00FFu, "Fuchsia"}, {0xFF8FBC8Bu, "DarkSeaGreen"},
                          {0xFF808080u, "Gray"},         {0x7F010203u, ""},        {0x01FEFDFCu, ""},
                          {0x00000000u, ""},             {0x80FF0000u, ""},        {0xFF9ACD32u, "YellowGreen"},
                          {0xFFF0F8FFu, "AliceBlue"}};
    // The cases follow each other on the same panel, so a colour without a name also has to clear
    // the name left by the case before. 0x00000000 has no name, because Transparent has white
    // channels, and neither has 0x80FF0000, which differs from Red in alpha alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packed);
        EXPECT_EQ(panel->SetColor(ColourFromArgb(c.packed)), 0);
        EXPECT_EQ(ColourPacked(panel.Get()), c.packed);
        EXPECT_EQ(ColourComboText(view), c.name);
        // Tests the first character: an empty name means no selected entry, index -1.
        EXPECT_EQ(view.combo->GetSelectedIndex(), *c.name ? ColourIndexOf(view, Wide(c.name).GetText()) : -1);
        char hex[16];
        // Padded to eight digits, as the box shows leading zeros: 0x00FFFFFF has to read 00FFFFFF.
        std::snprintf(hex, sizeof hex, "%08X", c.packed);
        EXPECT_EQ(Utf8(view.text->GetText()), hex);
    }
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 0u);
}

// The list of named colours is shared by the open selectors, so closing one must not take the
// names from another, and closing the last has to release them all.
TEST_F(ColourPanels, ClosingOneOfTwoSelectorsLeavesTheOtherItsNames)
{
    // Taken before any selector exists in the test, as the state to come back to.
    const RegistryCounts before;
    {
        const RCPtr<LColorizerColorSelectorPanel> kept = MakeSelector();
        RCPtr<LControl> closed(MakeOtherSelector().Get());
        ASSERT_TRUE(kept);
        ASSERT_TRUE(closed);
        // Closes the second selector completely, handle included; merely clearing the window would
        // leave it alive through closed and mOthers.
        DropOther(closed);
        const ColourSelectorChildren view = ColourViewOf(kept.Get());
        EXPECT_EQ(view.combo->GetItemCount(), 141);
        EXPECT_EQ(LColorizerColorSelectorPanel::GetSharedColorCount(), 141u)
            << "the list stays while a selector is open";
        kept->SetColor(ColourFromArgb(0xFFFFFFFFu));
        EXPECT_EQ(ColourComboText(view), "White") << "the remaining selector still finds its names";
        const RCPtr<NotificationLog> log = ListenForValueChanges(kept.Get());
        view.combo->SetSelectedIndex(ColourIndexOf(view, u"Navy"));
        EXPECT_EQ(ColourPacked(kept.Get()), 0xFF000080u);
        EXPECT_EQ(ColourComboText(view), "Navy");
        EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u);
    }
    // The handles of the inner block are gone by now, so emptying the window releases the last
    // selector. Done inside the block, kept would still hold it and the shared list would stay
    // filled.
    DropMain();
    EXPECT_EQ(LColorizerColorSelectorPanel::GetSharedColorCount(), 0u) << "the last one empties the list";
    EXPECT_EQ(RegistryCounts(), before);
    // The returned handle is dropped at the end of this statement; the window's root control keeps
    // the selector alive for the count below.
    ASSERT_TRUE(MakeSelector());
    EXPECT_EQ(LColorizerColorSelectorPanel::GetSharedColorCount(), 141u) << "and the next one fills it again";
}

// A colour name can be taken already by a colorizer with another value. The selector then leaves
// that name out and does without it, instead of changing the existing entry or failing.
TEST_F(ColourPanels, ANameTheDescriptionUsesForAnotherColourIsLeftOut)
{
    ColorRGBA black;
    black.FromARGB(0x00000000u);
    // Has to exist before the selector is made, and the handle keeps it alive meanwhile. Its value
    // 0x00000000 differs from the selector's own Transparent, 0x00FFFFFF, and that is what makes
    // the names clash: 141 entries become 140.
    const RCPtr<LColorizer> own = MakeNamedColorizer(u"Transparent", black);
    ASSERT_TRUE(own);
    const RCPtr<LColorizerColorSelectorPanel> panel = MakeSelector();
    ASSERT_TRUE(panel);
    const ColourSelectorChildren view = ColourViewOf(panel.Get());
    EXPECT_EQ(view.combo->GetItemCount(), 140);
    EXPECT_EQ(ColourIndexOf(view, u"Transparent"), -1);
    EXPECT_EQ(ColourComboText(view), "Black") << "the panel works on";
    DropMain();
}

// A selector whose skin lacks a needed child must say so by E_FAIL from set-up and from both
// colour calls, and must not reach for the missing entries.
TEST_F(ColourPanels, WithAChildMissingTheSelectorFailsAndTouchesNothing)
{
    const RCPtr<LControlDescriptor> descriptor = EditorDescriptor(u"colorSelectorPanel");
    ASSERT_TRUE(descriptor);
    // The same skin without its number entries.
    RCPtr<LControlDescriptor> lacking(new LControlDescriptor(descriptor->GetClassName(), u"lacking",
                                                             u"Test.Owner", u"TestSkin"));
    lacking->SetLayoutDescriptor(FixedLayout(0, 0, 264, 74));
    RCPtr<LSkinDescriptor> skin(new LSkinDescriptor(u"Lacking", descriptor->GetClassName(), nullptr));
    lacking->SetSkin(skin);
    const SubControlList& children = *descriptor->GetSkin()->GetSubControls();
    // Takes over the child descriptors of the real skin except rgbPanel, so the missing number
    // entries are the one difference in the children that matters here.
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
        if (children.GetAt(i)->GetInstanceName() != u"rgbPanel")
            lacking->InsertSubControl(children.GetAt(i));
    RCPtr<LControl> control;
    factory->CreateRootControl(control, lacking, window.root);
    auto* panel = dynamic_cast<LColorizerColorSelectorPanel*>(control.Get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Initialize(), E_FAIL);
    ColorRGBA colour;
    EXPECT_EQ(panel->GetColor(colour), E_FAIL);
    EXPECT_EQ(panel->SetColor(colour), E_FAIL);
    // This control was never made the window's root control, so DropMain would not reach it and it
    // is closed by hand.
    control->Close();
}

// --- Colorizer panel -------------------------------------------------------------------------

struct ColorizerChildren {
    LButton* enabled = nullptr;
    LComboBox* fillType = nullptr;
    LControl* header = nullptr;
    LControl* fillTypePanel = nullptr;
    LColorizerColorSelectorPanel* colour = nullptr;
    LControl* gradient = nullptr;
    LColorizerColorSelectorPanel* endColour = nullptr;
    LNumericUpDown* alphaMod = nullptr;
    LNumericUpDown* startX = nullptr;
    LNumericUpDown* endY = nullptr;
};

// Finds the children by their path of names in the skin. A field stays null when a step of its
// path is missing or the control is of another type. As with the selector, the pointers own
// nothing and last as long as the panel.
ColorizerChildren ColorizerViewOf(const RCPtr<LControl>& panel)
{
    ColorizerChildren v;
    // Once a step finds nothing, the remaining steps pass the null on, so a missing container
    // gives null at the end instead of a call on nothing.
    const auto find = [&](std::initializer_list<const char16_t*> path) {
        RCPtr<LControl> at = panel;
        for (const char16_t* name : path)
            at = at ? at->GetChild(name) : RCPtr<LControl>();
        return at.Get();
    };
    v.enabled = dynamic_cast<LButton*>(find({u"panelHeader", u"buttonEnabled"}));
    v.header = find({u"panelHeader"});
    v.fillTypePanel = find({u"panelEditColorizer", u"panelFillType"});
    v.fillType = dynamic_cast<LComboBox*>(find({u"panelEditColorizer", u"panelFillType", u"comboBoxFillType"}));
    v.colour = dynamic_cast<LColorizerColorSelectorPanel*>(find({u"panelEditColorizer", u"colorSelector"}));
    v.gradient = find({u"panelEditColorizer", u"gradientEditPanel"});
    v.endColour = dynamic_cast<LColorizerColorSelectorPanel*>(
        find({u"panelEditColorizer", u"gradientEditPanel", u"colorSelectorPanelGradientEndColor"}));
    v.alphaMod =
        dynamic_cast<LNumericUpDown*>(find({u"panelEditColorizer", u"panelAlphaMod", u"numericUpDownAlphaMod"}));
    v.startX = dynamic_cast<LNumericUpDown*>(
        find({u"panelEditColorizer", u"gradientEditPanel", u"xyValuesPanelGradientStart", u"numericUpDownX"}));
    v.endY = dynamic_cast<LNumericUpDown*>(
        find({u"panelEditColorizer", u"gradientEditPanel", u"xyValuesPanelGradientEnd", u"numericUpDownY"}));
    return v;
}

// Which sections are open: fill type, colour, gradient.
std::string ColorizerSections(const ColorizerChildren& v)
{
    // A closed section has height 0, so the height tells what is open: FC- means fill type and
    // colour open, gradient closed. Call Settle first, since a section still moving has a height
    // above 0 whichever way it is going. The three controls must have been found.
    std::string open;
    open += v.fillTypePanel->GetBounds().height > 0 ? "F" : "-";
    open += v.colour->GetBounds().height > 0 ? "C" : "-";
    open += v.gradient->GetBounds().height > 0 ? "G" : "-";
    return open;
}

// Puts the type first for easier reading in the tables: 1 is linear and 2 is radial, while
// MakeColorizer without a type makes a solid one, type 0.
RCPtr<LColorizer> Gradient(std::int32_t type, std::uint32_t colour, std::uint32_t end, float sx, float sy, float ex,
                           float ey)
{
    return MakeColorizer(ColourFromArgb(colour), type, ColourFromArgb(end), sx, sy, ex, ey);
}

// Two conditions open the sections: the button opens fill type and colour, and a gradient type
// opens the gradient as well. Loading a colorizer sets both without a report; the same changes
// made through the children give one report each.
TEST_F(ColourPanels, TheColorizerPanelShowsItsSectionsByButtonAndFillType)
{
    const RCPtr<LColorizerEditPanel> panel = MakeColorizerPanel();
    ASSERT_TRUE(panel);
    const ColorizerChildren v = ColorizerViewOf(RCPtr<LControl>(panel.Get()));
    ASSERT_NE(v.enabled, nullptr);
    ASSERT_NE(v.fillType, nullptr);
    Settle();
    EXPECT_EQ(ColorizerSections(v), "---") << "all closed after set-up";
    EXPECT_EQ(v.fillType->GetSelectedIndex(), -1);
    const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());

    struct Case {
        const char* what;
        RCPtr<LColorizer> colorizer;
        bool on;
        std::int32_t fillType;
        const char* sections;
    };
    // The order of the rows matters, as one panel takes them all. The first row has no fill type
    // yet, index -1; the last comes after the radial one and keeps index 2, since switching off
    // closes the sections but does not forget the type.
    const Case cases[] = {
        {"none", nullptr, false, -1, "---"},
        {"solid", MakeColorizer(ColourFromArgb(0xFF123456u)), true, 0, "FC-"},
        {"linear", Gradient(1, 0xFFFF0000u, 0xFF0000FFu, 0.25f, 0.5f, 1.0f, 0.0f), true, 1, "FCG"},
        {"radial", Gradient(2, 0xFF00FF00u, 0x00000000u, 0.5f, 0.5f, 1.0f, 1.0f), true, 2, "FCG"},
        {"none again", nullptr, false, 2, "---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(panel->SetColorizer(c.colorizer, 0.5f), 0);
        Settle();
        EXPECT_EQ(v.enabled->IsOn(), c.on);
        EXPECT_EQ(v.fillType->GetSelectedIndex(), c.fillType);
        EXPECT_EQ(ColorizerSections(v), c.sections);
    }
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 0u) << "loading reports nothing";

    // The user's changes: each one report.
    panel->SetColorizer(Gradient(1, 0xFFFF0000u, 0xFF0000FFu, 0.0f, 0.0f, 0.0f, 1.0f), 1.0f);
    // Loading the gradient added no report, so the counts below start from 0 and grow by one with
    // each change.
    Settle();
    v.fillType->SetSelectedIndex(0);
    Settle();
    EXPECT_EQ(ColorizerSections(v), "FC-") << "solid closes the gradient";
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u);
    RCPtr<LColorizer> colorizer;
    float alphaModifier = 0.0f;
    panel->GetColorizer(colorizer, alphaModifier);
    // Compares pointers, not values: a colorizer made again with the same values is expected to be
    // the very object the panel returned. The gradient's start colour has become the solid colour.
    EXPECT_EQ(colorizer.Get(), MakeColorizer(ColourFromArgb(0xFFFF0000u)).Get());
    v.fillType->SetSelectedIndex(2);
    Settle();
    EXPECT_EQ(ColorizerSections(v), "FCG");
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 2u);
    v.enabled->SetOn(false);
    Settle();
    EXPECT_EQ(ColorizerSections(v), "---") << "off closes everything";
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 3u);
    // A value the panel does not hold, which was loaded with 1.0, so an untouched argument can be
    // told from one that was written. The colorizer handle, in contrast, still holds the solid one
    // and has to be emptied.
    alphaModifier = 0.25f;
    panel->GetColorizer(colorizer, alphaModifier);
    EXPECT_FALSE(colorizer);
    EXPECT_EQ(alphaModifier, 0.25f) << "left as it was";
}

// Loading and reading back must lose nothing on the way through the number entries, hence the
// negative, fractional and very large positions and the small modifier 0.005.
TEST_F(ColourPanels, TheColorizerPanelGivesBackWhatItWasGiven)
{
    const RCPtr<LColorizerEditPanel> panel = MakeColorizerPanel();
    ASSERT_TRUE(panel);
    struct Case {
        const char* what;
        RCPtr<LColorizer> colorizer;
        float alphaModifier;
    };
    const Case cases[] = {
        {"solid", MakeColorizer(ColourFromArgb(0x80102030u)), 1.0f},
        {"linear", Gradient(1, 0xFFFF0000u, 0xFF0000FFu, 0.25f, 0.5f, 1.0f, 0.0f), 0.5f},
        {"radial", Gradient(2, 0xFF00FF00u, 0x00000000u, -2.5f, 0.125f, 9999.0f, -9999.0f), 0.005f},
        {"named solid", MakeNamedColorizer(u"Fixture.Grey", ColourFromArgb(0xFFC0C0C0u)), 0.0f},
    };
    const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.colorizer);
        EXPECT_EQ(panel->SetColorizer(c.colorizer, c.alphaModifier), 0);
        RCPtr<LColorizer> colorizer;
        // Outside the values used in the table, so that the case with modifier 0.0 cannot pass by
        // the argument being left alone.
        float alphaModifier = -1.0f;
        EXPECT_EQ(panel->GetColorizer(colorizer, alphaModifier), 0);
        ASSERT_TRUE(colorizer);
        // Compared by value, since the panel may return another object for the named colorizer
        // than the one it was given.
        EXPECT_TRUE(colorizer->IsValueEqual(c.colorizer.Get())) << Utf8(colorizer->ToString());
        EXPECT_FLOAT_EQ(alphaModifier, c.alphaModifier);
    }
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 0u);
}

// A change inside either nested selector or a number entry has to surface as a single report of
// the outer panel, even though the selector updates several children of its own.
TEST_F(ColourPanels, EachChangeOfAColourOrNumberIsOneReportOfTheColorizerPanel)
{
    const RCPtr<LColorizerEditPanel> panel = MakeColorizerPanel();
    ASSERT_TRUE(panel);
    const ColorizerChildren v = ColorizerViewOf(RCPtr<LControl>(panel.Get()));
    panel->SetColorizer(Gradient(1, 0xFFFF0000u, 0xFF0000FFu, 0.0f, 0.0f, 0.0f, 1.0f), 1.0f);
    struct Case {
        const char* what;
        std::function<void()> act;
        std::uint32_t colour;
        std::uint32_t endColour;
        float startX;
        float alphaModifier;
    };
    // Each row builds on the one before, so the expected values accumulate: green 200 is 0xC8 and
    // turns 0xFF102030 into 0xFF10C830, and the end colour 40 sets alpha alone, giving 0x40000000.
    // Reordering the rows would break the later ones.
    const Case cases[] = {
        {"colour by name", [&] {
             const ColourSelectorChildren c = ColourViewOf(v.colour);
             c.combo->SetSelectedIndex(ColourIndexOf(c, u"Gold"));
         }, 0xFFFFD700u, 0xFF0000FFu, 0.0f, 1.0f},
        {"colour by hex", [&] { ColourCommit(ColourViewOf(v.colour).text, u"FF102030"); }, 0xFF102030u,
         0xFF0000FFu, 0.0f, 1.0f},
        {"colour by number", [&] { ColourViewOf(v.colour).green->SetScaledValue(200.0); }, 0xFF10C830u,
         0xFF0000FFu, 0.0f, 1.0f},
        {"end colour by name", [&] {
             const ColourSelectorChildren c = ColourViewOf(v.endColour);
             c.combo->SetSelectedIndex(ColourIndexOf(c, u"White"));
         }, 0xFF10C830u, 0xFFFFFFFFu, 0.0f, 1.0f},
        {"end colour by hex", [&] { ColourCommit(ColourViewOf(v.endColour).text, u"40"); }, 0xFF10C830u,
         0x40000000u, 0.0f, 1.0f},
        {"start x", [&] { v.startX->SetScaledValue(0.75); }, 0xFF10C830u, 0x40000000u, 0.75f, 1.0f},
        {"alpha modifier", [&] { v.alphaMod->SetScaledValue(0.25); }, 0xFF10C830u, 0x40000000u, 0.75f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new log for each row, so the expected count is 1 every time instead of a running
        // total.
        const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());
        c.act();
        EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u);
        RCPtr<LColorizer> colorizer;
        float alphaModifier = -1.0f;
        panel->GetColorizer(colorizer, alphaModifier);
        ASSERT_TRUE(colorizer);
        EXPECT_EQ(colorizer->GetType(), 1);
        EXPECT_EQ(colorizer->GetColor().ToARGB(), c.colour);
        EXPECT_EQ(colorizer->GetEndColor().ToARGB(), c.endColour);
        EXPECT_FLOAT_EQ(colorizer->GetStartX(), c.startX);
        EXPECT_FLOAT_EQ(colorizer->GetEndY(), 1.0f);
        EXPECT_FLOAT_EQ(alphaModifier, c.alphaModifier);
    }
}

// The button can be switched on before a fill type was ever picked. The panel then has to treat
// index -1 as solid rather than return nothing or a type of -1.
TEST_F(ColourPanels, WithNoFillTypeChosenTheColorizerIsSolid)
{
    const RCPtr<LColorizerEditPanel> panel = MakeColorizerPanel();
    ASSERT_TRUE(panel);
    const ColorizerChildren v = ColorizerViewOf(RCPtr<LControl>(panel.Get()));
    ASSERT_EQ(v.fillType->GetSelectedIndex(), -1);
    const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());
    v.enabled->SetOn(true);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u);
    // Set on the nested selector directly, which reports nothing, so GetColorizer has to read the
    // selector's present colour and cannot rely on having been told.
    v.colour->SetColor(ColourFromArgb(0xFF336699u));
    RCPtr<LColorizer> colorizer;
    float alphaModifier = -1.0f;
    panel->GetColorizer(colorizer, alphaModifier);
    ASSERT_TRUE(colorizer);
    EXPECT_EQ(colorizer->GetType(), 0);
    EXPECT_EQ(colorizer->GetColor().ToARGB(), 0xFF336699u);
    Settle();
    EXPECT_EQ(ColorizerSections(v), "FC-");
}

// Making the colorizer required switches the panel on if it was off, which is a change and is
// reported, and locks the button. If it was on already, the value stays the same and nothing is
// reported.
TEST_F(ColourPanels, ARequiredColorizerIsSwitchedOnAndLocked)
{
    struct Case {
        const char* what;
        bool startsOn;
        std::size_t reports;
    };
    const Case cases[] = {{"off: switched on, one report", false, 1}, {"on: only locked", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<LColorizerEditPanel> panel = MakeColorizerPanel();
        ASSERT_TRUE(panel);
        const ColorizerChildren v = ColorizerViewOf(RCPtr<LControl>(panel.Get()));
        panel->SetColorizer(c.startsOn ? MakeColorizer(ColourFromArgb(0xFF000000u)) : nullptr, 1.0f);
        const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());
        EXPECT_EQ(panel->SetColorizerOptional(false), 0);
        EXPECT_TRUE(v.enabled->IsOn());
        EXPECT_FALSE(v.enabled->IsEnabled(false));
        EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), c.reports);
        Settle();
        EXPECT_EQ(ColorizerSections(v), "FC-");
        // Making it optional again unlocks the button.
        EXPECT_EQ(panel->SetColorizerOptional(true), 0);
        EXPECT_TRUE(v.enabled->IsEnabled(false));
    }
}

// Collapsing is separate from the on and off button: it hides the header as well, and expanding
// has to bring back just what the button and the fill type ask for.
TEST_F(ColourPanels, CollapsingTheColorizerPanelHidesTheHeaderToo)
{
    const RCPtr<LColorizerEditPanel> panel = MakeColorizerPanel();
    ASSERT_TRUE(panel);
    const ColorizerChildren v = ColorizerViewOf(RCPtr<LControl>(panel.Get()));
    panel->SetColorizer(nullptr, 1.0f);
    Settle();
    // The skin's own height, kept so that the header can be compared with it after it comes back.
    const double headerHeight = v.header->GetBounds().height;
    EXPECT_GT(headerHeight, 0.0);
    panel->SetCollapsed(true);
    Settle();
    EXPECT_EQ(v.header->GetBounds().height, 0.0);
    EXPECT_EQ(ColorizerSections(v), "---");
    panel->SetCollapsed(false);
    Settle();
    EXPECT_EQ(v.header->GetBounds().height, headerHeight) << "the header comes back";
    EXPECT_EQ(ColorizerSections(v), "---") << "the sections stay closed with the colorizer off";
    panel->SetColorizer(MakeColorizer(ColourFromArgb(0xFF000000u)), 1.0f);
    // Collapsed and expanded with no time between, so the second call arrives while the sections
    // are still moving. The last call has to win.
    panel->SetCollapsed(true);
    panel->SetCollapsed(false);
    Settle();
    EXPECT_EQ(ColorizerSections(v), "FC-");
}

// Checks that making, painting, filling and closing each panel leaves the registry counts as they
// were.
TEST_F(ColourPanels, MakingAndDroppingThePanelsLeavesTheRegistries)
{
    for (const char16_t* name : {u"colorSelectorPanel", u"colorizerEditPanel"}) {
        SCOPED_TRACE(Utf8(WideString(name)));
        const RegistryCounts before;
        {
            const RCPtr<LControl> control = MakeEditorControl(name);
            ASSERT_TRUE(control);
            window.PaintAll();
            if (auto* colorizer = dynamic_cast<LColorizerEditPanel*>(control.Get()))
                colorizer->SetColorizer(Gradient(2, 0xFF010203u, 0xFF040506u, 0.1f, 0.2f, 0.3f, 0.4f), 0.5f);
            // The handle control is still held here; the panel can go only at the end of the
            // block, which is why the counts are compared after it.
            DropMain();
        }
        EXPECT_EQ(RegistryCounts(), before);
    }
}

} // namespace
