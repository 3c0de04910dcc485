// The part edit panel and the non-client list edit panel, made from the
// editor's own skin: what they show, the parts and lists they make, what
// they report and what they leave behind.

#include "KWFramework/SkinEditor/EditorTestSupport.h"

#include "KWFramework/Application/ApplicationTestSupport.h"
#include "KWFramework/Application/LMenuActivationParam.h"
#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/SkinEditor/LColorizerEditPanel.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LLabel.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/SkinEditor/LNonClientListEditPanel.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/SkinEditor/LPartEditPanel.h"
#include "KWFramework/SkinEditor/LRenameSkinDlg.h"
#include "KWFramework/Controls/StandardControlsTestSupport.h"
#include "KWFramework/Utilities/Storage/File.h"
#include "Platform/Graphics/Surface.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace EditorTest;

// --- Shared ----------------------------------------------------------------------------------

// The shown value to a thousandth: the normalised value carries rounding.
double PartPanelShown(const LControl* upDown)
{
    // The control holds its value as a fraction of its range, so turning it back can give
    // 69.9999996 where 70 was meant. Times 1000, rounded and divided again, that becomes exactly
    // 70.0, which lets the tests compare with EXPECT_EQ instead of a tolerance.
    return std::round(upDown->ValueFromNormalized(upDown->GetValue()) * 1000.0) / 1000.0;
}

// "low-high" of a number entry's range.
std::string PartPanelRange(const LControl* upDown)
{
    // The two ends are read by converting the fractions 0.0 and 1.0 back to values, so a range of
    // 1 to 70 gives "1-70". The casts drop decimals: the text suits ranges with whole-number ends.
    return std::to_string(static_cast<int>(upDown->ValueFromNormalized(0.0))) + "-" +
           std::to_string(static_cast<int>(upDown->ValueFromNormalized(1.0)));
}

// Takes alpha, red, green and blue from the highest byte down, so 0xFF008000 is an opaque green.
// FromARGB fills an existing object, hence the local.
ColorRGBA PartPanelColour(std::uint32_t argb)
{
    ColorRGBA colour;
    colour.FromARGB(argb);
    return colour;
}

// Gives the entry's index in the combo's list, or -1 when the combo has no list box. The tests
// also read -1 as "no such entry", so an index meant for SetSelectedIndex is checked for >= 0
// first.
std::int32_t PartPanelIndexOf(const LComboBox* combo, const char16_t* text)
{
    const RCPtr<LListBox> list = combo->GetListBox();
    return list ? list->FindItemByText(WideString(text), true) : -1;
}

// The children the tests reach, by path.
struct PartPanelView {
    // These are plain pointers into the panel's control tree and own nothing. They are valid while
    // the panel keeps its children, so a view must not be used after its panel is gone.
    LComboBox* name = nullptr;
    LButton* expand = nullptr;
    LButton* usesImage = nullptr;
    LComboBox* imageFile = nullptr;
    LNumericUpDown* x = nullptr;
    LNumericUpDown* y = nullptr;
    LNumericUpDown* width = nullptr;
    LNumericUpDown* height = nullptr;
    LComboBox* resize = nullptr;
    LColorizerEditPanel* colorizer = nullptr;
    LButton* colorizerOn = nullptr;

    // A wrong path or an unexpected control type leaves a null member. Tests assert this before
    // they use a view, so a renamed child in the skin ends the test with a failure instead of a
    // null access.
    bool Complete() const
    {
        return name && expand && usesImage && imageFile && x && y && width && height && resize && colorizer &&
               colorizerOn;
    }
};

// Walks down from one control by child name and casts the last one reached. The result is null
// when a step finds no child or when the end of the path is not a T.
template <class T>
T* PartPanelChild(LControl* from, std::initializer_list<const char16_t*> path)
{
    LControl* at = from;
    for (const char16_t* name : path) {
        // Checked before each step, this covers a null start as well as a child not found on the
        // way. If the last step finds nothing, the loop simply ends and the dynamic_cast of null
        // gives null.
        if (at == nullptr)
            return nullptr;
        // A raw pointer is kept from the handle that GetChild returns, so the walk relies on the
        // parent to hold its child.
        at = at->GetChild(name).Get();
    }
    return dynamic_cast<T*>(at);
}

// Paths start at the panel itself, not at the window. The same function therefore serves a part
// panel standing alone and the one nested inside the non-client list panel.
PartPanelView PartPanelViewOf(LControl* panel)
{
    PartPanelView v;
    v.name = PartPanelChild<LComboBox>(panel, {u"panelNameCollapseButton", u"comboTextBoxPartName"});
    v.expand = PartPanelChild<LButton>(panel, {u"panelNameCollapseButton", u"buttonExpandCollapse"});
    v.usesImage =
        PartPanelChild<LButton>(panel, {u"panelPartEditor", u"paneImageSettingsHeader", u"buttonUsesImageFile"});
    v.imageFile =
        PartPanelChild<LComboBox>(panel, {u"panelPartEditor", u"panelImageSettingsEditor", u"comboBoxImageFile"});
    v.x = PartPanelChild<LNumericUpDown>(
        panel, {u"panelPartEditor", u"panelImageSettingsEditor", u"xyValuesPanelOffset", u"numericUpDownX"});
    v.y = PartPanelChild<LNumericUpDown>(
        panel, {u"panelPartEditor", u"panelImageSettingsEditor", u"xyValuesPanelOffset", u"numericUpDownY"});
    v.width = PartPanelChild<LNumericUpDown>(panel, {u"panelPartEditor", u"panelPartSize", u"numericUpDownWidth"});
    v.height = PartPanelChild<LNumericUpDown>(panel, {u"panelPartEditor", u"panelPartSize", u"numericUpDownHeight"});
    v.resize = PartPanelChild<LComboBox>(panel, {u"panelPartEditor", u"panelResizeType", u"comboBoxResizeType"});
    v.colorizer = PartPanelChild<LColorizerEditPanel>(panel, {u"panelPartEditor", u"colorizorPanel"});
    // This button is a descendant of the colorizer panel found just above, reached by its full
    // path. The names, including the spelling "colorizorPanel", have to match the skin letter for
    // letter.
    v.colorizerOn =
        PartPanelChild<LButton>(panel, {u"panelPartEditor", u"colorizorPanel", u"panelHeader", u"buttonEnabled"});
    return v;
}

// Writes a PNG of that size into the skin root's images.
void WritePartPanelImage(const EditorSkinRoot& root, const char* name, int width, int height)
{
    // ASSERT_TRUE needs a function returning void and leaves just this helper. A failure here is
    // recorded while the calling constructor runs on; GoogleTest then skips the test body.
    const std::unique_ptr<Platform::Surface> surface = Platform::Surface::Create(width, height);
    ASSERT_TRUE(surface);
    ASSERT_TRUE(surface->WritePng(root.Path(std::string("Images/") + name).c_str()));
}

// Fixture for both panels. The constructor writes Block40.png, 40 by 30, before a test can make a
// panel, because a panel made earlier would not list it. The factory helpers can return null, so
// each test asserts the result first.
class PartPanels : public EditorFixture {
protected:
    PartPanels()
    {
        // A second image, for the panel's image list made with the panel.
        WritePartPanelImage(root, "Block40.png", 40, 30);
    }

    RCPtr<LPartEditPanel> MakePartPanel() { return MakeEditor<LPartEditPanel>(u"partEditPanel"); }
    RCPtr<LNonClientListEditPanel> MakeListPanel()
    {
        return MakeEditor<LNonClientListEditPanel>(u"nonClientListEditPanel");
    }
    // Ends the window's hold on its root control. After that the panel lives on just through
    // references the test still has, which the registry tests and the per-case loop depend on.
    void DropMain() { window.root->SetRootControl(nullptr); }
    // Lets every growing and shrinking section reach its end.
    void Settle()
    {
        // The clock moves on before each idle pass, and there are three rounds, so a change set
        // off in one pass still has later ones to finish in. Heights measured without this could
        // be those of a section still moving.
        for (int i = 0; i < 3; ++i) {
            app.Advance(1000);
            window.Idle();
        }
    }
};

// Finds a part the fixture skin defines. ASSERT cannot be used in a function that returns a value,
// so a failed lookup is recorded with the name and null is returned. Passed to SetPart, that null
// would show the default part, and this message tells why later checks fail.
RCPtr<LVisualPartDescriptor> FixturePart(const char16_t* name)
{
    RCPtr<LVisualPartDescriptor> part = FindVisualPartDescriptor(WideString(name), true);
    EXPECT_TRUE(part) << Utf8(WideString(name));
    return part;
}

// --- Part edit panel -------------------------------------------------------------------------

TEST_F(PartPanels, APartShownIsThePartReadBackAndNothingIsReported)
{
    const RCPtr<LPartEditPanel> panel = MakePartPanel();
    ASSERT_TRUE(panel);
    const PartPanelView v = PartPanelViewOf(panel.Get());
    ASSERT_TRUE(v.Complete());
    // An unnamed part without image, 200 by 9. Its width is above the 100 pixels of the stripe
    // image, so it can be shown whole just when the limits of the image before it have been
    // lifted.
    const RCPtr<LVisualPartDescriptor> automatic =
        MakePartFromColorizer(MakeColorizer(PartPanelColour(0xFF008000u)), 200, 9, kResizeCenter, 0.5f,
                              ImageSource());
    // Starts at x 10, y 2 in the stripe image, which is 100 by 20, and takes the remaining 90 by
    // 18. The width range expected for it is therefore 1-90, while x may still go up to 99.
    const RCPtr<LVisualPartDescriptor> offsetStripe = MakePartFromImage(
        ImageSource{FixturePart(u"Fixture.Stripe")->GetImage().fileName, 10, 2, 90, 18}, kResizeStretch, nullptr,
        1.0f, ImageSource());
    struct Case {
        const char* what;
        RCPtr<LVisualPartDescriptor> part;
        bool image;
        bool listed;  // the name is an entry of the name box
        const char* xRange;
        const char* widthRange;
    };
    // The order matters, as one panel shows all the cases in turn and each starts with the ranges
    // left by the one before. After the stripe's 1-100 the automatic part needs 1-9999 again, and
    // after the offset part's 1-90 the whole stripe needs its 100 back; a range set too late would
    // cut the new width.
    const Case cases[] = {
        {"a named colorizer part", FixturePart(u"Fixture.Back"), false, true, "0-9999", "1-9999"},
        {"a named image part", FixturePart(u"Fixture.Stripe"), true, true, "0-99", "1-100"},
        {"an automatic part wider than the image before", automatic, false, false, "0-9999", "1-9999"},
        {"an offset image part", offsetStripe, true, false, "0-99", "1-90"},
        {"the whole image after the offset one", FixturePart(u"Fixture.Stripe"), true, true, "0-99", "1-100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.part);
        // A new log for each case, attached before SetPart, so that changes the panel makes to its
        // own children while loading would be counted.
        const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());
        EXPECT_EQ(panel->SetPart(c.part), 0);
        EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 0u);
        EXPECT_EQ(Utf8(v.name->GetText()), Utf8(c.part->GetName()));
        // An unnamed part still shows its generated name as text, but that name is no entry of the
        // list, so nothing is selected.
        EXPECT_EQ(v.name->GetSelectedIndex() >= 0, c.listed);
        EXPECT_EQ(v.usesImage->IsOn(), c.image);
        EXPECT_EQ(PartPanelShown(v.width), c.part->GetWidth());
        EXPECT_EQ(PartPanelShown(v.height), c.part->GetHeight());
        EXPECT_EQ(v.resize->GetSelectedIndex(), c.part->GetResizeType());
        EXPECT_EQ(PartPanelRange(v.x), c.xRange);
        EXPECT_EQ(PartPanelRange(v.width), c.widthRange);
        EXPECT_FALSE(v.expand->IsOn()) << "a part is shown with its details closed";
        if (c.image) {
            EXPECT_EQ(Utf8(v.imageFile->GetText()), "Stripe100.png");
        }
        RCPtr<LVisualPartDescriptor> read;
        EXPECT_EQ(panel->GetPart(read), 0);
        // Compares pointers, so an equal copy would not pass: showing a part and reading it must
        // give back the very same object.
        EXPECT_EQ(read.Get(), c.part.Get()) << Utf8(read ? read->GetName() : WideString(u"null"));
        // Counted a second time because GetPart has run since: reading must be as silent as
        // loading.
        EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 0u);
    }
}

TEST_F(PartPanels, NoPartShowsTheDefaultPart)
{
    const RCPtr<LPartEditPanel> panel = MakePartPanel();
    ASSERT_TRUE(panel);
    const PartPanelView v = PartPanelViewOf(panel.Get());
    ASSERT_TRUE(v.Complete());
    // Null is valid input here. The panel then shows a part of its own: 16 by 16, tiled, opaque
    // black, full alpha and no image, with a generated name that begins with "*" and is not in the
    // list.
    EXPECT_EQ(panel->SetPart(nullptr), 0);
    RCPtr<LVisualPartDescriptor> read;
    panel->GetPart(read);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetWidth(), 16);
    EXPECT_EQ(read->GetHeight(), 16);
    EXPECT_EQ(read->GetResizeType(), kResizeTile);
    ASSERT_TRUE(read->GetColorizer());
    EXPECT_EQ(read->GetColorizer()->GetColor().ToARGB(), 0xFF000000u);
    EXPECT_EQ(read->GetAlphaModifier(), 1.0f);
    EXPECT_TRUE(read->GetImage().fileName.IsEmpty());
    EXPECT_TRUE(Utf8(v.name->GetText()).starts_with("*")) << Utf8(v.name->GetText());
    EXPECT_EQ(v.name->GetSelectedIndex(), -1);
    // The button is on and disabled at once: with no image to draw, the user must not be able to
    // switch the colorizer off.
    EXPECT_TRUE(v.colorizerOn->IsOn());
    EXPECT_FALSE(v.colorizerOn->IsEnabled(false)) << "a part without image needs its colorizer";
}

TEST_F(PartPanels, TheOffsetLimitsTheSizeToTheImage)
{
    const RCPtr<LPartEditPanel> panel = MakePartPanel();
    ASSERT_TRUE(panel);
    const PartPanelView v = PartPanelViewOf(panel.Get());
    ASSERT_TRUE(v.Complete());
    // Loaded before the log is attached, so the count below holds just what the edit causes.
    panel->SetPart(FixturePart(u"Fixture.Stripe"));
    const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());
    // The image is 100 wide, so an offset of 30 leaves 100 - 30 = 70 and the shown width drops
    // from 100 to 70. That cut is a result of the same edit and must not be reported as a second
    // one.
    v.x->SetScaledValue(30.0);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u);
    EXPECT_EQ(PartPanelRange(v.width), "1-70");
    // The offset's own range does not shrink with the width. It ends one pixel before the image's
    // edge, 99 for a width of 100 and 19 for a height of 20, so that at least one pixel is left to
    // show.
    EXPECT_EQ(PartPanelRange(v.x), "0-99");
    EXPECT_EQ(PartPanelRange(v.y), "0-19");
    EXPECT_EQ(PartPanelShown(v.width), 70.0) << "the width is cut to what the image holds";
    RCPtr<LVisualPartDescriptor> read;
    panel->GetPart(read);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetImage().x, 30);
    EXPECT_EQ(read->GetWidth(), 70);
    EXPECT_EQ(Utf8(File::ExtractFileName(read->GetImage().fileName)), "Stripe100.png");
    EXPECT_TRUE(Utf8(v.name->GetText()).starts_with("*")) << "an edited part is a new, unnamed one";
}

TEST_F(PartPanels, AnotherImageResetsOffsetAndSizeWithOneReport)
{
    const RCPtr<LPartEditPanel> panel = MakePartPanel();
    ASSERT_TRUE(panel);
    const PartPanelView v = PartPanelViewOf(panel.Get());
    ASSERT_TRUE(v.Complete());
    panel->SetPart(FixturePart(u"Fixture.Stripe"));
    // Moves the offset to 30, 5 first. The stripe has at most 70 by 15 left there, so the 0, 0 and
    // 40 by 30 expected later can come from neither the old offset nor the old size.
    v.x->SetScaledValue(30.0);
    v.y->SetScaledValue(5.0);
    const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());
    const std::int32_t block = PartPanelIndexOf(v.imageFile, u"Block40.png");
    // An index of -1 would clear the selection instead of choosing an image, so the test stops
    // here if the file is not listed.
    ASSERT_GE(block, 0);
    v.imageFile->SetSelectedIndex(block);
    // Offset x and y, width and height all change with the image, yet the listener hears of it
    // once. It must not be told of half-changed states in between.
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u);
    EXPECT_EQ(PartPanelShown(v.x), 0.0);
    EXPECT_EQ(PartPanelShown(v.y), 0.0);
    EXPECT_EQ(PartPanelShown(v.width), 40.0);
    EXPECT_EQ(PartPanelShown(v.height), 30.0);
    RCPtr<LVisualPartDescriptor> read;
    panel->GetPart(read);
    ASSERT_TRUE(read);
    EXPECT_EQ(Utf8(File::ExtractFileName(read->GetImage().fileName)), "Block40.png");
    EXPECT_EQ(read->GetWidth(), 40);
    EXPECT_EQ(read->GetHeight(), 30);
}

TEST_F(PartPanels, AnImageThatDoesNotLoadLeavesTheRangesOfNoImage)
{
    // A source text under a .png name: it is listed like an image but cannot be decoded as one. It
    // has to be copied before the panel is made, since the panel fills its image list then.
    std::filesystem::copy_file(SourcePath("tests/KWFramework/SkinEditor/PartPanelsTest.cpp"),
                               root.Path("Images/Broken.png"));
    const RCPtr<LPartEditPanel> panel = MakePartPanel();
    ASSERT_TRUE(panel);
    const PartPanelView v = PartPanelViewOf(panel.Get());
    ASSERT_TRUE(v.Complete());
    panel->SetPart(FixturePart(u"Fixture.Stripe"));
    const std::int32_t broken = PartPanelIndexOf(v.imageFile, u"Broken.png");
    ASSERT_GE(broken, 0);
    v.imageFile->SetSelectedIndex(broken);
    EXPECT_EQ(PartPanelRange(v.width), "1-9999");
    // An edit after the failed load makes the panel work out its limits again. With no image size
    // to subtract from, the width keeps 1-9999 and is not reduced to 9999 - 12 = 9987.
    v.x->SetScaledValue(12.0);
    EXPECT_EQ(PartPanelRange(v.x), "0-9999");
    EXPECT_EQ(PartPanelRange(v.width), "1-9999");
    EXPECT_EQ(PartPanelShown(v.x), 12.0);
}

TEST_F(PartPanels, EachEditIsReportedOnceAndReadBack)
{
    // Each case pairs one edit with the check for what it must change in the part read back. The
    // lambdas capture nothing, so they can be run against a new panel every time.
    struct Case {
        const char* what;
        std::function<void(const PartPanelView&)> act;
        std::function<void(const LVisualPartDescriptor&)> check;
    };
    const Case cases[] = {
        {"width", [](const PartPanelView& v) { v.width->SetScaledValue(21.0); },
         [](const LVisualPartDescriptor& p) { EXPECT_EQ(p.GetWidth(), 21); }},
        {"height", [](const PartPanelView& v) { v.height->SetScaledValue(13.0); },
         [](const LVisualPartDescriptor& p) { EXPECT_EQ(p.GetHeight(), 13); }},
        {"resize type", [](const PartPanelView& v) { v.resize->SetSelectedIndex(kResizeCenter); },
         [](const LVisualPartDescriptor& p) { EXPECT_EQ(p.GetResizeType(), kResizeCenter); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own panel starting from Fixture.Back, so an edit made in one case
        // cannot show up in the next.
        const RCPtr<LPartEditPanel> panel = MakePartPanel();
        ASSERT_TRUE(panel);
        const PartPanelView v = PartPanelViewOf(panel.Get());
        ASSERT_TRUE(v.Complete());
        panel->SetPart(FixturePart(u"Fixture.Back"));
        const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());
        c.act(v);
        EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u);
        RCPtr<LVisualPartDescriptor> read;
        panel->GetPart(read);
        ASSERT_TRUE(read);
        c.check(*read);
        // An edit leads to a different part, and the name box must follow it. Comparing the text
        // with the part read back avoids relying on how generated names are formed.
        EXPECT_EQ(Utf8(v.name->GetText()), Utf8(read->GetName()));
        // Empties the window before the next case puts its own panel there.
        DropMain();
    }
}

TEST_F(PartPanels, AnImageTurnsTheColorizerOff)
{
    const RCPtr<LPartEditPanel> panel = MakePartPanel();
    ASSERT_TRUE(panel);
    const PartPanelView v = PartPanelViewOf(panel.Get());
    ASSERT_TRUE(v.Complete());
    panel->SetPart(FixturePart(u"Fixture.Back"));
    // These two are the starting state the test depends on: without an image the colorizer is on
    // and locked. Otherwise the checks after the switch would prove nothing.
    ASSERT_TRUE(v.colorizerOn->IsOn());
    ASSERT_FALSE(v.colorizerOn->IsEnabled(false));
    const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());
    v.usesImage->SetOn(true);
    // At least one, not exactly one: this switch changes the image and the colorizer together, and
    // the test leaves open how many reports that gives.
    EXPECT_GE(log->Count("NID_VALUE_CHANGE"), 1u);
    EXPECT_FALSE(v.colorizerOn->IsOn());
    EXPECT_TRUE(v.colorizerOn->IsEnabled(false)) << "with an image the colorizer is a choice";
    RCPtr<LVisualPartDescriptor> read;
    panel->GetPart(read);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->GetColorizer());
    // The test does not say which image the panel picks by itself. It does ask that the part uses
    // the one shown in the box.
    EXPECT_EQ(Utf8(File::ExtractFileName(read->GetImage().fileName)), Utf8(v.imageFile->GetText()));
    v.usesImage->SetOn(false);
    EXPECT_TRUE(v.colorizerOn->IsOn()) << "without an image the colorizer comes back";
    panel->GetPart(read);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->GetImage().fileName.IsEmpty());
}

TEST_F(PartPanels, ExpandingShowsTheSectionsAndLoadingClosesThem)
{
    const RCPtr<LPartEditPanel> panel = MakePartPanel();
    ASSERT_TRUE(panel);
    const PartPanelView v = PartPanelViewOf(panel.Get());
    ASSERT_TRUE(v.Complete());
    // The two sections are taken directly because their heights tell whether they are open:
    // exactly 0 when closed, above 0 when open.
    LControl* size = PartPanelChild<LControl>(panel.Get(), {u"panelPartEditor", u"panelPartSize"});
    LControl* image = PartPanelChild<LControl>(panel.Get(), {u"panelPartEditor", u"panelImageSettingsEditor"});
    ASSERT_TRUE(size && image);
    panel->SetPart(FixturePart(u"Fixture.Back"));
    // Heights change over time, so every measurement in this test comes after a Settle.
    Settle();
    EXPECT_EQ(size->GetBounds().height, 0.0);
    v.expand->SetOn(true);
    Settle();
    EXPECT_TRUE(v.expand->IsOn());
    EXPECT_GT(size->GetBounds().height, 0.0);
    EXPECT_EQ(image->GetBounds().height, 0.0) << "a part without image keeps the image section closed";
    // Loaded while the details are open, and this part does have an image. Even so, loading closes
    // everything again, the size section included.
    panel->SetPart(FixturePart(u"Fixture.Stripe"));
    Settle();
    EXPECT_FALSE(v.expand->IsOn());
    EXPECT_EQ(size->GetBounds().height, 0.0);
}

// --- Renaming through the context menu ---------------------------------------------------------

// The panels in their window over a scripted application, which makes the
// rename dialog in the dialog window; the dialog's modal loop runs the
// test's steps there.
class PartPanelsRename : public ScriptedAppTest<> {
protected:
    // The dialog's modal loop: types the new name into it and ends with OK
    // (or Cancel), as the user would.
    void AnswerRename(const char16_t* typed, bool ok)
    {
        // This just prepares the steps; they run once the rename dialog opens. AnswerRename must
        // therefore be called before ChooseRename, and once for each dialog expected. The lambda
        // keeps the pointer to the text, not a copy, so the text must live until then; the tests
        // pass literals.
        ScriptDialog<LRenameSkinDlg>([this, typed, ok](LRenameSkinDlg& dialog) {
            shownKind = Utf8(dialog.GetKind());
            if (auto* box = dynamic_cast<LTextBox*>(dialog.GetChild(u"textBoxNewSkinName").Get()))
                TypeText(*box, typed);
            // Clicking either button also ends the modal loop, and without it the call that opened
            // the dialog would not return.
            ClickChild(dialog, ok ? u"buttonOK" : u"buttonCancel");
        });
    }

    // What choosing the name box's context-menu item tells its receiver.
    static void ChooseRename(LControl& panel, LComboBox& nameBox)
    {
        // The asserts leave just this helper, so after a failure here the test goes on and its own
        // checks fail too.
        const RCPtr<LMenuDescriptor>& menu = nameBox.GetContextMenu();
        ASSERT_TRUE(menu);
        ASSERT_EQ(menu->GetItemCount(), 1u);
        const RCPtr<LMenuActivationParam> param = LMenuActivationParam::Create(menu, 0);
        // Sends the panel the notification directly, with the menu and item index 0 as its
        // parameter, so no popup has to be opened. The dialog runs inside this call, and when it
        // returns the rename has been answered.
        LControl::SendNotification(&panel, u"NID_RENAME_COMPONENT", RCPtr<LRefCountedObject>(param.Get()));
    }

    // Copied out while the dialog is open, because the tests read it after the dialog has closed.
    std::string shownKind;
};

TEST_F(PartPanelsRename, RenamePartSelectsTheNewNameAndReportsNothing)
{
    const RCPtr<LPartEditPanel> panel = MakeEditorPanel<LPartEditPanel>(u"partEditPanel");
    ASSERT_TRUE(panel);
    const PartPanelView v = PartPanelViewOf(panel.Get());
    ASSERT_TRUE(v.Complete());
    EXPECT_EQ(Utf8(v.name->GetContextMenu()->GetItem(0)->text), "Rename Part...");
    const RCPtr<LVisualPartDescriptor> part = FixturePart(u"Fixture.Ink");
    panel->SetPart(part);
    const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());

    // Cancel is tried with the same text that OK uses afterwards, so the unchanged name is due to
    // the button and not to what was typed.
    AnswerRename(u"Fixture.Pen", false);
    ChooseRename(*panel, *v.name);
    EXPECT_EQ(shownKind, "Visual Part");
    EXPECT_EQ(Utf8(part->GetName()), "Fixture.Ink") << "Cancel renames nothing";

    AnswerRename(u"Fixture.Pen", true);
    ChooseRename(*panel, *v.name);
    EXPECT_EQ(Utf8(part->GetName()), "Fixture.Pen");
    EXPECT_EQ(Utf8(v.name->GetText()), "Fixture.Pen");
    EXPECT_EQ(v.name->GetSelectedIndex(), PartPanelIndexOf(v.name, u"Fixture.Pen"));
    // Needed beside the comparison above, which would also hold if both sides were -1.
    EXPECT_GE(v.name->GetSelectedIndex(), 0);
    EXPECT_EQ(PartPanelIndexOf(v.name, u"Fixture.Ink"), -1);
    // The log has been listening since before the cancelled dialog, so this covers both answers. A
    // rename keeps the same part object, as the pointer check below shows, and so is no change of
    // value.
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 0u);
    RCPtr<LVisualPartDescriptor> read;
    panel->GetPart(read);
    EXPECT_EQ(read.Get(), part.Get());
}

TEST_F(PartPanelsRename, RenameNonClientListKeepsTheNoListEntryFirst)
{
    const RCPtr<LNonClientListEditPanel> panel = MakeEditorPanel<LNonClientListEditPanel>(u"nonClientListEditPanel");
    ASSERT_TRUE(panel);
    auto* name = PartPanelChild<LComboBox>(panel.Get(), {u"panelNameCollapseButton", u"comboTextBoxName"});
    ASSERT_TRUE(name);
    const RCPtr<LNonClientList> list = FindNonClientList(u"Fixture.Frame", true);
    ASSERT_TRUE(list);
    // The second argument says whether the list may be inherited, the third whether the control
    // has one of its own. Here it is a plain list that cannot be inherited.
    panel->SetNonClientList(list, false, true);
    const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());
    AnswerRename(u"Fixture.Border", true);
    ChooseRename(*panel, *name);
    EXPECT_EQ(shownKind, "NonClientList");
    EXPECT_EQ(Utf8(list->GetName()), "Fixture.Border");
    // The entry that stands for no list must still be at index 0 once the renamed list is back in
    // the box.
    EXPECT_EQ(PartPanelIndexOf(name, u"<No NonClientList defined>"), 0);
    EXPECT_EQ(Utf8(name->GetText()), "Fixture.Border");
    EXPECT_EQ(name->GetSelectedIndex(), PartPanelIndexOf(name, u"Fixture.Border"));
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 0u);
}

// --- Non-client list edit panel ------------------------------------------------------------

struct ListPanelView {
    LComboBox* name = nullptr;
    // C++ gives "override" a meaning just after a member function's declarator, so it is allowed
    // as a member name here.
    LButton* override = nullptr;
    LButton* expand = nullptr;
    LComboBox* docked = nullptr;
    LLabel* count = nullptr;
    LButton* add = nullptr;
    LButton* remove = nullptr;
    LControl* docking = nullptr;

    bool Complete() const { return name && override && expand && docked && count && add && remove && docking; }
    // Side, Number and Label put a child's name together and look it up in the docking panel, so
    // "Left" gives buttonEnabledLeft. They use docking without a check; call them after Complete
    // has returned true. The result is null for a name the panel does not have.
    LButton* Side(const char16_t* side) const
    {
        return dynamic_cast<LButton*>(docking->GetChild(WideString(u"buttonEnabled") + WideString(side)).Get());
    }
    // Takes "Width" as well as the four sides, which gives numericUpDownDockingWidth. The base
    // type is enough for reading the value and the visibility.
    LControl* Number(const char16_t* side) const
    {
        return docking->GetChild(WideString(u"numericUpDownDocking") + WideString(side)).Get();
    }
    LControl* Label(const char16_t* side) const
    {
        return docking->GetChild(WideString(u"label") + WideString(side) + WideString(u"Offset")).Get();
    }
};

// The name, the override switch and the choice of docked part each sit in their own section of the
// panel. The docking controls are looked up later, through the view's helpers.
ListPanelView ListPanelViewOf(LControl* panel)
{
    ListPanelView v;
    v.name = PartPanelChild<LComboBox>(panel, {u"panelNameCollapseButton", u"comboTextBoxName"});
    v.override = PartPanelChild<LButton>(panel, {u"panelHeader", u"buttonOverrideNonClientList"});
    v.expand = PartPanelChild<LButton>(panel, {u"panelNameCollapseButton", u"buttonExpandCollapse"});
    v.docked = PartPanelChild<LComboBox>(panel, {u"panelDockedPartSelection", u"comboBoxShowDockedPart"});
    v.count = PartPanelChild<LLabel>(panel, {u"panelDockedPartSelection", u"labelNumberDockedParts"});
    v.add = PartPanelChild<LButton>(panel, {u"panelDockedPartSelection", u"buttonAddDockedPart"});
    v.remove = PartPanelChild<LButton>(panel, {u"panelDockedPartSelection", u"buttonRemoveDockedPart"});
    v.docking = PartPanelChild<LControl>(panel, {u"panelEditNonClientList", u"panelDocking"});
    return v;
}

// The counterpart of FixturePart for lists: a failed lookup is recorded by name, and the null
// returned would be shown as "no list".
RCPtr<LNonClientList> FixtureList(const char16_t* name)
{
    RCPtr<LNonClientList> list = FindNonClientList(WideString(name), true);
    EXPECT_TRUE(list) << Utf8(WideString(name));
    return list;
}

TEST_F(PartPanels, AListShownIsTheListReadBackAndNothingIsReported)
{
    const RCPtr<LNonClientListEditPanel> panel = MakeListPanel();
    ASSERT_TRUE(panel);
    const ListPanelView v = ListPanelViewOf(panel.Get());
    ASSERT_TRUE(v.Complete());
    const RCPtr<LNonClientList> frame = FixtureList(u"Fixture.Frame");
    const RCPtr<LNonClientList> band = FixtureList(u"Fixture.TopBand");
    // The empty list is not the same as null. Null stands for no list at all, while the empty one
    // is a list of the control's own with no parts, and the last case expects it back as such.
    const RCPtr<LNonClientList>& empty = LNonClientList::GetEmpty();
    // The fields allowed and on are the last two arguments of SetNonClientList, read is what
    // GetNonClientList must give, and dockedEntries of -1 marks the cases without docked parts.
    struct Case {
        const char* what;
        RCPtr<LNonClientList> shown;
        bool allowed;
        bool on;
        RCPtr<LNonClientList> read;
        const char* nameText;
        std::int32_t dockedEntries;
        bool removable;
    };
    // The fourth case is the telling one: an inherited list is displayed like any other, with its
    // name and parts, but reads back as null because the control does not own it.
    const Case cases[] = {
        {"two docked parts", frame, false, true, frame, "Fixture.Frame", 2, true},
        {"one docked part", band, false, true, band, "Fixture.TopBand", 1, false},
        {"an inheritable list of its own", frame, true, true, frame, "Fixture.Frame", 2, true},
        {"an inherited list", frame, true, false, nullptr, "Fixture.Frame", 2, true},
        {"no list", nullptr, false, true, nullptr, "<No NonClientList defined>", -1, false},
        {"no list, inheritable", nullptr, true, false, nullptr, "<No NonClientList defined>", -1, false},
        {"the empty list of its own", empty, true, false, empty, "<No NonClientList defined>", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());
        EXPECT_EQ(panel->SetNonClientList(c.shown, c.allowed, c.on), 0);
        EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 0u);
        // Starts as the opposite of what is expected: null when a list should come back, the frame
        // list when null should. A getter that left its argument untouched would fail either way.
        RCPtr<LNonClientList> read = c.read ? nullptr : frame;
        EXPECT_EQ(panel->GetNonClientList(read), 0);
        EXPECT_EQ(read.Get(), c.read.Get());
        EXPECT_EQ(Utf8(v.name->GetText()), c.nameText);
        EXPECT_EQ(PartPanelIndexOf(v.name, u"<No NonClientList defined>"), 0);
        // Without docked parts there is nothing to expand or count, so these cases stop after
        // checking that the selection is empty and the expand button hidden.
        if (c.dockedEntries < 0) {
            EXPECT_EQ(v.docked->GetSelectedIndex(), -1);
            EXPECT_FALSE(v.expand->IsShowing(false));
            continue;
        }
        EXPECT_TRUE(v.expand->IsShowing(false));
        EXPECT_EQ(v.docked->GetItemCount(), c.dockedEntries);
        EXPECT_EQ(PartPanelIndexOf(v.docked, u"Docked Part 1"), 0);
        EXPECT_EQ(Utf8(v.docked->GetText()), "Docked Part 1");
        EXPECT_EQ(Utf8(v.count->GetText()), "of " + std::to_string(c.dockedEntries));
        // With two docked parts one can be removed; with a single one the button is disabled.
        EXPECT_EQ(v.remove->IsEnabled(false), c.removable);
        // If inheriting is not allowed the list can just be the control's own, so the button is on
        // whatever was passed. It is off for the inherited list, where allowed is true and on is
        // false.
        EXPECT_EQ(v.override->IsOn(), c.on || !c.allowed);
    }
}

TEST_F(PartPanels, AddingAndRemovingADockedPartIsReported)
{
    const RCPtr<LNonClientListEditPanel> panel = MakeListPanel();
    ASSERT_TRUE(panel);
    const ListPanelView v = ListPanelViewOf(panel.Get());
    ASSERT_TRUE(v.Complete());
    const RCPtr<LNonClientList> frame = FixtureList(u"Fixture.Frame");
    panel->SetNonClientList(frame, false, true);
    v.expand->SetOn(true);
    const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());

    Click(*v.add);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u);
    RCPtr<LNonClientList> grown;
    panel->GetNonClientList(grown);
    ASSERT_TRUE(grown);
    ASSERT_EQ(grown->GetCount(), 3u);
    // The new entry at index 2 is the very object that was last in the old list, at index 1, so
    // adding repeats the last docked part.
    EXPECT_EQ(grown->GetParts().GetAt(2).Get(), frame->GetParts().GetAt(1).Get());
    EXPECT_TRUE(Utf8(grown->GetName()).starts_with("*"));
    EXPECT_EQ(Utf8(v.name->GetText()), Utf8(grown->GetName()));
    EXPECT_EQ(v.name->GetSelectedIndex(), -1);
    EXPECT_EQ(v.docked->GetItemCount(), 3);
    EXPECT_EQ(Utf8(v.count->GetText()), "of 3");

    // Selects the entry just added, since removing works on the selection.
    v.docked->SetSelectedIndex(2);
    Click(*v.remove);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 2u);
    RCPtr<LNonClientList> shrunk;
    panel->GetNonClientList(shrunk);
    // Taking the added part away leaves the same parts as the fixture's list, and the panel then
    // gives back that named object, not a new unnamed list with equal content.
    EXPECT_EQ(shrunk.Get(), frame.Get()) << "the list of the same parts is the named one";
    EXPECT_EQ(Utf8(v.name->GetText()), "Fixture.Frame");
    EXPECT_EQ(v.docked->GetItemCount(), 2);

    v.docked->SetSelectedIndex(-1);
    // A refused call returns a value other than 0, sends no report and leaves the list as it was.
    EXPECT_NE(panel->RemoveDockedPart(), 0) << "nothing is selected";
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 2u);
    panel->GetNonClientList(shrunk);
    EXPECT_EQ(shrunk.Get(), frame.Get());

    // No list and none of its own, so adding has nothing to extend. The unchanged count of 2 below
    // also shows that loading null is silent.
    panel->SetNonClientList(nullptr, true, false);
    EXPECT_NE(panel->AddDockedPart(), 0) << "no list to add to";
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 2u);
}

TEST_F(PartPanels, SideMaskTwoShowsOnlyTheTopOffset)
{
    const RCPtr<LNonClientListEditPanel> panel = MakeListPanel();
    ASSERT_TRUE(panel);
    const ListPanelView v = ListPanelViewOf(panel.Get());
    ASSERT_TRUE(v.Complete());
    // The band is docked left, top and right, 4 pixels high.
    const RCPtr<LNonClientList> band = FixtureList(u"Fixture.TopBand");
    panel->SetNonClientList(band, false, true);
    v.expand->SetOn(true);
    for (const char16_t* side : {u"Left", u"Top", u"Right"})
        EXPECT_TRUE(v.Side(side)->IsOn()) << Utf8(WideString(side));
    EXPECT_FALSE(v.Side(u"Bottom")->IsOn());
    // The layout has no width, so the field is hidden but still holds a value, taken from the
    // part.
    EXPECT_FALSE(v.Number(u"Width")->IsShowing(false)) << "no width of its own";
    EXPECT_EQ(PartPanelShown(v.Number(u"Width")), 100.0) << "the part's width stands in";
    const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());
    // Two switches are two edits, each reported. Clearing left and right from left, top and right
    // leaves the top side alone, which is the mask value 2 checked below.
    v.Side(u"Left")->SetOn(false);
    v.Side(u"Right")->SetOn(false);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 2u);
    RCPtr<LNonClientList> edited;
    panel->GetNonClientList(edited);
    ASSERT_TRUE(edited);
    ASSERT_EQ(edited->GetCount(), 1u);
    EXPECT_EQ(edited->GetParts().GetAt(0)->GetLayout().sideMask, 2);
    EXPECT_EQ(edited->GetParts().GetAt(0)->GetLayout().height, 4);
    // Changing the sides makes a new list, but its docked entry must still refer to the same part
    // object and keep its height of 4.
    EXPECT_EQ(edited->GetParts().GetAt(0)->GetPart().Get(), band->GetParts().GetAt(0)->GetPart().Get());
    EXPECT_TRUE(v.Number(u"Top")->IsShowing(false));
    EXPECT_TRUE(v.Label(u"Top")->IsShowing(false));
    for (const char16_t* side : {u"Left", u"Right", u"Bottom"}) {
        SCOPED_TRACE(Utf8(WideString(side)));
        EXPECT_FALSE(v.Number(side)->IsShowing(false));
        EXPECT_FALSE(v.Label(side)->IsShowing(false));
    }
    EXPECT_TRUE(Utf8(v.name->GetText()).starts_with("*"));
}

TEST_F(PartPanels, AnEditOfTheDockedPartsPartIsApplied)
{
    const RCPtr<LNonClientListEditPanel> panel = MakeListPanel();
    ASSERT_TRUE(panel);
    const ListPanelView v = ListPanelViewOf(panel.Get());
    ASSERT_TRUE(v.Complete());
    panel->SetNonClientList(FixtureList(u"Fixture.Frame"), false, true);
    // The part panel is nested inside the list panel, under the name panelPart. Loading the list
    // has already shown its first docked part there.
    auto* part = PartPanelChild<LPartEditPanel>(panel.Get(), {u"panelEditNonClientList", u"panelPart"});
    ASSERT_TRUE(part);
    const PartPanelView p = PartPanelViewOf(part);
    ASSERT_TRUE(p.Complete());
    EXPECT_EQ(Utf8(p.name->GetText()), "Fixture.Ink");
    // The log listens to the outer panel while the edit is made in the inner one. The inner change
    // must come out as one report of the list, after the list has taken over the new part.
    const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());
    p.height->SetScaledValue(3.0);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u);
    RCPtr<LNonClientList> edited;
    panel->GetNonClientList(edited);
    ASSERT_TRUE(edited);
    bool found = false;
    // Looks through all the docked parts, so the check does not depend on the position of the
    // edited one.
    for (std::uint32_t i = 0; i < edited->GetCount(); ++i)
        found = found || edited->GetParts().GetAt(i)->GetPart()->GetHeight() == 3;
    EXPECT_TRUE(found) << Utf8(edited->ToString());
}

// A panel inside another control goes when that control goes: its name
// box's menu reports to it, a reference the panel counts as its own, and
// dropping it must not cut the panel's children from under the teardown.
TEST_F(PartPanels, APanelInsideAnotherControlGoesWithIt)
{
    for (const char16_t* name : {u"partEditPanel", u"nonClientListEditPanel"}) {
        SCOPED_TRACE(Utf8(WideString(name)));
        // Taken before the controls are made and compared after the inner block has ended. The
        // block matters: its references must be gone before the second count.
        const RegistryCounts before;
        {
            RCPtr<LControl> holder;
            factory->CreateRootControl(
                holder,
                StandardControlsTest::Make({u"Framework.Panel", u"holder", FixedLayout(0, 0, 400, 900),
                                            StandardControlsTest::Looks(1), nullptr, nullptr,
                                            {EditorDescriptor(name)}}),
                window.root);
            ASSERT_TRUE(holder);
            window.root->SetRootControl(holder);
            // Makes sure the panel really was made inside the holder; without it an empty holder
            // would pass the count as well.
            ASSERT_TRUE(holder->GetChild(WideString(name)));
            window.PaintAll();
            // The window lets go first, and the local holder at the closing brace, so the panel is
            // torn down as a child and not as the window's root.
            DropMain();
        }
        // A newly made RegistryCounts takes the counts of this moment, so equality means that
        // everything registered since has been given back.
        EXPECT_EQ(RegistryCounts(), before);
    }
}

TEST_F(PartPanels, MakingAndDroppingThePanelsLeavesTheRegistries)
{
    for (const char16_t* name : {u"partEditPanel", u"nonClientListEditPanel"}) {
        SCOPED_TRACE(Utf8(WideString(name)));
        const RegistryCounts before;
        {
            const RCPtr<LControl> control = MakeEditorControl(name);
            ASSERT_TRUE(control);
            // Both casts are tried on each control, and the one that fits runs. The edits make
            // unnamed parts and lists on top of what loading needs, and those have to leave the
            // registries too.
            if (auto* part = dynamic_cast<LPartEditPanel*>(control.Get())) {
                part->SetPart(nullptr);
                PartPanelViewOf(part).width->SetScaledValue(33.0);
            }
            if (auto* list = dynamic_cast<LNonClientListEditPanel*>(control.Get())) {
                // Inheritable but the control's own, so AddDockedPart has a list to extend; with
                // the last argument false it would be an inherited one.
                list->SetNonClientList(FixtureList(u"Fixture.Frame"), true, true);
                list->AddDockedPart();
            }
            window.PaintAll();
            DropMain();
        }
        EXPECT_EQ(RegistryCounts(), before);
    }
}

} // namespace
