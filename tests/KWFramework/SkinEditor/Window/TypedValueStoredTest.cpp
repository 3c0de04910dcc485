// A value typed into a field of an editor window and not entered belongs to
// the designer as it shows: the window losing the focus to the other editor
// window stores it, and so do a close of either editor and a save from
// either. The closing question then counts it, Yes saves it and No drops
// it; each case is read back in the description and in the saved files.
// The focus moves between the program's own windows as the X server moves
// it (no window manager runs), and the fields get real clicks and keys.

#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LDockedPart.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LTabControl.h"
#include "KWFramework/SkinEditor/Window/ChildrenTableFixture.h"

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include <sys/stat.h>

using namespace EditorTest;
using namespace std::chrono_literals;

namespace {

class TypedValueStored : public ChildrenTableWithAppEditor {
protected:
    // The page of that name of the control editor's tabs, chosen.
    RCPtr<LControl> ShowTab(const char16_t* name)
    {
        auto* tabs = dynamic_cast<LTabControl*>(mEditor->GetChild(u"tabControl").Get());
        if (tabs == nullptr || tabs->SelectTab(WideString(name)) < 0)
            return nullptr;
        Pump(150ms);
        return tabs->GetPage(WideString(name));
    }

    // The looks tab's panel of the selected look itself (not its overrides).
    RCPtr<LControl> ShowOriginalLook()
    {
        const RCPtr<LControl> page = ShowTab(u"looklist");
        auto* lookTabs = page ? dynamic_cast<LTabControl*>(page->GetChild(u"tabControl").Get()) : nullptr;
        return lookTabs != nullptr ? lookTabs->GetPage(WideString(u"originalLook")) : nullptr;
    }

    // The client part of a control's first look; null when it has none.
    static RCPtr<LDockedPart> ClientPartOfFirstLook(const LControlDescriptor& control)
    {
        const RCPtr<LSkinDescriptor>& skin = control.GetSkin();
        if (!skin || !skin->GetLooks() || skin->GetLooks()->GetCount() == 0 || !skin->GetLooks()->GetAt(0))
            return nullptr;
        RCPtr<LDockedPart> client;
        RCPtr<LNonClientList> nonClient;
        RCPtr<LLookTextDescriptor> text;
        skin->GetLooks()->GetAt(0)->GetBaseParts(client, nonClient, text);
        return client;
    }

    // The description's file that a save writes anew, told by its inode.
    ino_t SavedFile() const
    {
        struct stat status {};
        return ::stat(root->Path("AppSkins/Application.dsc").c_str(), &status) == 0 ? status.st_ino : 0;
    }

    // A click into the text box, all of its text chosen and the text typed
    // over it, not entered.
    void TypeInto(LTextBox& box, const std::string& text)
    {
        ASSERT_TRUE(box.GetRootWindow());
        const std::uint32_t sdl = TestSupport::SdlWindowId(*box.GetRootWindow());
        TestSupport::PushClickOn(box);
        ASSERT_TRUE(Until([&] { return box.HasFocus(); })) << "the box took the focus";
        TestSupport::PushKey(sdl, SDLK_a, KMOD_CTRL);
        TestSupport::PushText(sdl, text);
        ASSERT_TRUE(Until([&] { return Utf8(box.GetText()) == text; })) << Utf8(box.GetText());
    }
};

// A number as the description holds it, without a fraction when it has none.
std::string NumberText(double value)
{
    if (value == std::floor(value))
        return std::to_string(static_cast<long long>(value));
    return std::to_string(value);
}

// The window losing the focus to the application editor's window stores a
// number typed into the children table on its own child, as an edit; back
// in the window no cell editor is open and Down moves the selection, as
// after Return; a close with Yes saves the number.
TEST_F(TypedValueStored, TheWindowLosingTheFocusStoresATypedNumber)
{
    struct Case {
        const char* what;
        std::uint32_t column;
        // Typed into buttonApply's cell: 2 puts it before labelTitle (4).
        const char* typed;
    };
    const Case cases[] = {
        {"lorder-that-moves-its-child", kLOrderColumn, "2"},
        {"zorder", kZOrderColumn, "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReopenEditors();
        if (HasFatalFailure())
            return;
        const RCPtr<LRootWindow> editorWindow = mEditor->GetRootWindow();
        const RCPtr<LRootWindow> appWindow = GetOpenAppEditor()->GetRootWindow();

        TypeUnentered("buttonApply", c.column, c.typed);
        Shoot(std::string(c.what) + "-typed");
        Orders expected = mOriginal;
        expected["buttonApply"][c.column - kLOrderColumn] = std::stoi(c.typed);

        ASSERT_TRUE(FocusWindow(appWindow));
        ASSERT_TRUE(Until([&] { return !editorWindow->GetServices()->IsActive(); }));
        Pump(150ms);
        // The whole screen: the control editor lies partly under the other.
        EXPECT_FALSE(TestSupport::Screenshot(TestName(), std::string(c.what) + "-focus-away", 0).empty());
        EXPECT_EQ(LiveOrders(), expected) << "stored as the window lost the focus";
        EXPECT_TRUE(mEditor->HasUnsavedEdits());
        EXPECT_EQ(mEditor->GetTitle().GetView().substr(0, 2), u"(*") << Utf8(mEditor->GetTitle());
        EXPECT_FALSE(AnyEditorShowing(*mTable)) << "the cell's editor closed";

        ASSERT_TRUE(FocusWindow(editorWindow));
        Pump(150ms);
        Shoot(std::string(c.what) + "-focus-back");
        EXPECT_FALSE(AnyEditorShowing(*mTable)) << "no cell editor opened as the focus came back";
        EXPECT_EQ(SelectedName(), "buttonApply");
        const std::int32_t row = Row("buttonApply");
        ASSERT_GE(row, 0);
        if (c.column == kLOrderColumn) {
            EXPECT_EQ(row, 0) << "ordered by its new lOrder";
        }
        const std::string below = NameAt(static_cast<std::uint32_t>(row) + 1);
        TestSupport::PushKey(Sdl(), SDLK_DOWN);
        EXPECT_TRUE(Until([&] { return SelectedName() == below; })) << "Down selected " << SelectedName();
        Pump(150ms);
        Shoot(std::string(c.what) + "-down");
        EXPECT_FALSE(AnyEditorShowing(*mTable));
        EXPECT_EQ(LiveOrders(), expected) << "Down moved the selection alone";

        app->boxes.answers = {kAnswerYes, kAnswerNo};
        ASSERT_TRUE(TestSupport::SendDeleteWindow(editorWindow->GetServices()->GetWindowHandle()));
        ASSERT_TRUE(Until([] { return LControlEditDlg::GetOpenEditors().empty(); }, 10s)) << "the editor closed";
        mEditor = nullptr;
        mPanel = nullptr;
        mTable = nullptr;
        Pump(150ms);
        ASSERT_FALSE(app->boxes.shown.empty()) << "the closing question was asked";
        EXPECT_EQ(app->boxes.shown[0].caption, "Save Changes ");
        EXPECT_EQ(LiveOrders(), expected) << "in the description";
        EXPECT_EQ(OrdersOnDisk(), expected) << "in the saved file";
    }
}

// A field typed into and not entered, then its editor closed by the window
// manager (Yes or No), the application editor closed so (which closes the
// control editor first), or the skin files saved from the other editor's
// File menu.
TEST_F(TypedValueStored, ACloseOrASaveStoresATypedValueFirst)
{
    enum class Editor { Control, App };
    enum class Way { CloseControlEditor, CloseAppEditor, SaveFromOther };
    // What a field reads in a description and its mainControl.
    using Reader = std::function<std::string(const LApplicationDescriptor&, const LControlDescriptor&)>;
    struct Field {
        const char* what;
        Editor editor;
        // Makes the field take a typed value (an entered edit of its own,
        // which the closing question counts too); may be empty.
        std::function<void()> prepare;
        // Types the text into the field of the open editors, not entered.
        std::function<void(const std::string&)> type;
        Reader read;
        // The text typed in the case of that index.
        std::function<std::string(int)> typed;
    };
    // The box of a numeric up-down found by its name below a page.
    auto numberBox = [](const RCPtr<LControl>& page, const char16_t* name) -> LTextBox* {
        auto* upDown = TestSupport::FindControlAs<LNumericUpDown>(page, name);
        return upDown != nullptr ? upDown->GetTextBox().Get() : nullptr;
    };
    const Field fields[] = {
        {"cell", Editor::Control, nullptr,
         [this](const std::string& text) { TypeUnentered("buttonApply", kLOrderColumn, text); },
         [](const LApplicationDescriptor&, const LControlDescriptor& main) {
             const std::int32_t at = main.GetSkin()->FindSubControl(WideString(u"buttonApply"));
             return at < 0 ? std::string("(none)")
                           : std::to_string(
                                 main.GetSkin()->GetSubControls()->GetAt(static_cast<std::uint32_t>(at))->GetLayout()->lOrder);
         },
         [](int i) { return std::to_string(70 + i); }},
        {"layout-x", Editor::Control, nullptr,
         [this, numberBox](const std::string& text) {
             const RCPtr<LControl> page = ShowTab(u"layout");
             const RCPtr<LControl> x = TestSupport::FindControlByName(page, u"xPosition");
             LTextBox* box = numberBox(x, u"numericUpDownAbsSize");
             ASSERT_NE(box, nullptr);
             TypeInto(*box, text);
         },
         [](const LApplicationDescriptor&, const LControlDescriptor& main) {
             return NumberText(main.GetLayout()->x.position.absOffset);
         },
         [](int i) { return std::to_string(37 + i); }},
        {"look-client-left", Editor::Control, nullptr,
         [this, numberBox](const std::string& text) {
             LTextBox* box = numberBox(ShowOriginalLook(), u"numericUpDownClientOffsetLeft");
             ASSERT_NE(box, nullptr);
             TypeInto(*box, text);
         },
         [](const LApplicationDescriptor&, const LControlDescriptor& main) {
             const RCPtr<LDockedPart> client = ClientPartOfFirstLook(main);
             return client ? std::to_string(client->GetLayout().left) : std::string("(none)");
         },
         [](int i) { return std::to_string(7 + i); }},
        {"look-part", Editor::Control, nullptr,
         [this](const std::string& text) {
             auto* combo = TestSupport::FindControlAs<LComboBox>(ShowOriginalLook(), u"comboTextBoxPartName");
             ASSERT_NE(combo, nullptr);
             ASSERT_TRUE(combo->GetTextBox());
             TypeInto(*combo->GetTextBox(), text);
         },
         [](const LApplicationDescriptor&, const LControlDescriptor& main) {
             const RCPtr<LDockedPart> client = ClientPartOfFirstLook(main);
             return client && client->GetPart() ? Utf8(client->GetPart()->GetName()) : std::string("(none)");
         },
         [](int) { return std::string("Fixture.Ink"); }},
        {"font-size", Editor::Control,
         [this] {
             const RCPtr<LControl> font = TestSupport::FindControlByName(ShowTab(u"layout"), u"font");
             auto* tick = TestSupport::FindControlAs<LButton>(font, u"buttonOverrideFontSize");
             ASSERT_NE(tick, nullptr);
             if (!tick->IsOn()) {
                 TestSupport::PushClickOn(*tick, PointT<int>{7, 10});
                 ASSERT_TRUE(Until([&] { return tick->IsOn(); })) << "the size's tick was set";
             }
         },
         [this, numberBox](const std::string& text) {
             const RCPtr<LControl> font = TestSupport::FindControlByName(ShowTab(u"layout"), u"font");
             LTextBox* box = numberBox(font, u"numericUpDownFontSize");
             ASSERT_NE(box, nullptr);
             TypeInto(*box, text);
         },
         [](const LApplicationDescriptor&, const LControlDescriptor& main) {
             return main.GetFont() ? NumberText(main.GetFont()->GetSize()) : std::string("(none)");
         },
         [](int i) { return std::to_string(23 + i); }},
        {"application-name", Editor::App, nullptr,
         [this](const std::string& text) {
             const RCPtr<LAppEditDlg> appEditor = GetOpenAppEditor();
             ASSERT_TRUE(FocusWindow(appEditor->GetRootWindow()));
             auto* box = TestSupport::FindControlAs<LTextBox>(RCPtr<LControl>(appEditor.Get()), u"textBox");
             ASSERT_NE(box, nullptr);
             TypeInto(*box, text);
         },
         [](const LApplicationDescriptor& description, const LControlDescriptor&) {
             return Utf8(description.mName);
         },
         [](int i) { return "Typed App " + std::to_string(i); }},
        {"application-font-size", Editor::App, nullptr,
         [this, numberBox](const std::string& text) {
             const RCPtr<LAppEditDlg> appEditor = GetOpenAppEditor();
             ASSERT_TRUE(FocusWindow(appEditor->GetRootWindow()));
             const RCPtr<LControl> font = TestSupport::FindControlByName(RCPtr<LControl>(appEditor.Get()), u"panelFont");
             LTextBox* box = numberBox(font, u"numericUpDownFontSize");
             ASSERT_NE(box, nullptr);
             TypeInto(*box, text);
         },
         [](const LApplicationDescriptor& description, const LControlDescriptor&) {
             const RCPtr<LAppSkin>& skin = description.mAppSkins.GetAt(0);
             return skin && skin->GetFont() ? NumberText(skin->GetFont()->GetSize()) : std::string("(none)");
         },
         [](int i) { return std::to_string(14 + i); }},
    };
    struct Case {
        const char* field;
        Way way;
        // The answer to the closing question.
        std::int32_t answer;
    };
    const Case cases[] = {
        {"cell", Way::SaveFromOther, 0},
        {"layout-x", Way::CloseControlEditor, kAnswerYes},
        {"layout-x", Way::CloseControlEditor, kAnswerNo},
        {"layout-x", Way::CloseAppEditor, kAnswerYes},
        {"layout-x", Way::CloseAppEditor, kAnswerNo},
        {"layout-x", Way::SaveFromOther, 0},
        {"look-client-left", Way::CloseControlEditor, kAnswerYes},
        {"look-client-left", Way::CloseControlEditor, kAnswerNo},
        {"look-client-left", Way::CloseAppEditor, kAnswerYes},
        {"look-client-left", Way::CloseAppEditor, kAnswerNo},
        {"look-client-left", Way::SaveFromOther, 0},
        {"look-part", Way::CloseControlEditor, kAnswerYes},
        {"font-size", Way::CloseControlEditor, kAnswerYes},
        {"font-size", Way::CloseControlEditor, kAnswerNo},
        {"font-size", Way::CloseAppEditor, kAnswerYes},
        {"font-size", Way::CloseAppEditor, kAnswerNo},
        {"font-size", Way::SaveFromOther, 0},
        {"application-name", Way::CloseAppEditor, kAnswerYes},
        {"application-name", Way::CloseAppEditor, kAnswerNo},
        {"application-name", Way::SaveFromOther, 0},
        {"application-font-size", Way::CloseAppEditor, kAnswerYes},
    };
    int index = 0;
    for (const Case& c : cases) {
        const Field* field = nullptr;
        for (const Field& each : fields)
            if (std::string(each.what) == c.field)
                field = &each;
        ASSERT_NE(field, nullptr) << c.field;
        const char* way = c.way == Way::CloseControlEditor ? "close-control-editor"
                          : c.way == Way::CloseAppEditor   ? "close-app-editor"
                                                           : "save-from-other";
        const std::string what = std::string(c.field) + "-" + way +
                                 (c.answer == kAnswerYes ? "-yes" : c.answer == kAnswerNo ? "-no" : "");
        SCOPED_TRACE(what);
        const std::string typed = field->typed(index++);

        ReopenEditors();
        if (HasFatalFailure())
            return;
        const RCPtr<LControlEditDlg> editor = mEditor;
        const RCPtr<LAppEditDlg> appEditor = GetOpenAppEditor();
        const auto live = [&] {
            const RCPtr<LApplicationDescriptor>& description = factory->GetApplicationDescriptor();
            return field->read(*description, *MainControl());
        };
        const std::string liveBefore = live();
        const std::string savedBefore = ReadSaved<std::string>(field->read);
        ASSERT_NE(liveBefore, typed);
        ASSERT_NE(savedBefore, typed);

        if (field->prepare)
            field->prepare();
        if (HasFatalFailure())
            return;
        const std::string prepared = live();
        field->type(typed);
        if (HasFatalFailure())
            return;
        const RCPtr<LRootWindow> typedIn = field->editor == Editor::Control ? editor->GetRootWindow()
                                                                             : appEditor->GetRootWindow();
        EditorAppFixture::Shoot(typedIn, what + "-typed");
        EXPECT_EQ(live(), prepared) << "not entered yet";

        const bool closes = c.way == Way::CloseControlEditor || c.way == Way::CloseAppEditor;
        if (closes) {
            app->boxes.answers = {c.answer, kAnswerNo};
            const RCPtr<LRootWindow> closed =
                c.way == Way::CloseControlEditor ? editor->GetRootWindow() : appEditor->GetRootWindow();
            ASSERT_TRUE(TestSupport::SendDeleteWindow(closed->GetServices()->GetWindowHandle()));
            ASSERT_TRUE(Until([&] {
                return LControlEditDlg::GetOpenEditors().empty() &&
                       (c.way == Way::CloseControlEditor || !GetOpenAppEditor());
            }, 10s)) << "the editor closed";
            mEditor = nullptr;
            mPanel = nullptr;
            mTable = nullptr;
            Pump(150ms);
            EXPECT_FALSE(app->boxes.shown.empty()) << "the closing question was asked";
            if (!app->boxes.shown.empty()) {
                EXPECT_EQ(app->boxes.shown[0].caption,
                          field->editor == Editor::Control ? "Save Changes " : "Save Changes");
            }
        } else {
            const bool fromControlEditor = field->editor == Editor::App;
            const RCPtr<LControl> saver = fromControlEditor ? RCPtr<LControl>(editor.Get())
                                                            : RCPtr<LControl>(appEditor.Get());
            ASSERT_TRUE(FocusWindow(saver->GetRootWindow()));
            const ino_t written = SavedFile();
            ChooseFromFileMenu(*saver, "Save Skin Files");
            ASSERT_TRUE(Until([&] { return SavedFile() != written; }, 10s)) << "the files were written";
            Pump(150ms);
            EditorAppFixture::Shoot(saver->GetRootWindow(), what + "-saved");
            // The whole screen: the window typed in lies partly under the other.
            EXPECT_FALSE(TestSupport::Screenshot(TestName(), what + "-saved-screen", 0).empty());
            EXPECT_TRUE(app->boxes.shown.empty()) << app->boxes.shown[0].text;
            EXPECT_FALSE(editor->HasUnsavedEdits());
        }

        const bool saved = !closes || c.answer == kAnswerYes;
        // No at either editor's question puts the description back too.
        EXPECT_EQ(live(), saved ? typed : liveBefore) << "in the description";
        EXPECT_EQ(ReadSaved<std::string>(field->read), saved ? typed : savedBefore) << "in the saved file";
    }
}

} // namespace
