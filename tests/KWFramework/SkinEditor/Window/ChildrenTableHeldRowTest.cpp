// The children table of the control editor while a cell's number editor is
// open: the edited row keeps its place and its child, whatever the steps do
// to the children's order in the description, and the rows take the
// description's order when the edit ends. Clicks on "+" and "-" at one
// point, at a hand's pace or faster, each step that child once; a held
// button steps it until it is let go; a press inside the editor's text
// places the caret and the edit goes on. Each case is judged by what the
// child got, read back in the description and in the files a save writes.

#include "KWFramework/SkinEditor/Window/ChildrenTableFixture.h"

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace EditorTest;
using namespace std::chrono_literals;

namespace {

// SDL counts a click that follows the one before at the same point within
// this time as the next of a series (a double click, a triple click ...).
constexpr std::chrono::milliseconds kDoubleClickTime{500};

// The lOrder editor of a child opened, with a number typed and not entered
// or with nothing typed.
struct Start {
    const char* what;
    const char* child;
    const char* typed; // nothing typed when null
    int value;         // the lOrder the editor shows
};
// 77 would move buttonApply (row 1) to the end and 5 would move
// probeChild05 (row 7) near the top; from probeChild02's 8 each step passes
// a neighbour (7, 9, 10 ...), and so does each step down from
// probeChild20's 26.
constexpr Start kTypedDown{"typed-down", "buttonApply", "77", 77};
constexpr Start kTypedUp{"typed-up", "probeChild05", "5", 5};
constexpr Start kUntyped{"untyped", "probeChild02", nullptr, 8};
constexpr Start kUntypedHigh{"untyped", "probeChild20", nullptr, 26};
constexpr Start kTypedAtTheTop{"typed-up", "probeChild05", "3", 3};

enum class Kind { Clicks, Held, PressInText, FocusLost };
struct Case {
    std::string what;
    Kind kind;
    const Start* start;
    int sign; // "+" or "-"
    int times;
    std::chrono::milliseconds apart;
};

// The cases, in two halves that run as two tests: after a typed number,
// and the others.
std::vector<Case> Cases(bool typed)
{
    std::vector<Case> cases;
    for (const Start* start : {&kTypedDown, &kTypedUp, &kUntyped}) {
        if ((start->typed != nullptr) != typed)
            continue;
        for (const int sign : {1, -1})
            for (const int times : {3, 5})
                for (const std::chrono::milliseconds apart : {30ms, 150ms, 1000ms})
                    cases.push_back({std::string(start->what) + (sign > 0 ? "-plus-" : "-minus-") +
                                         std::to_string(times) + "x" + std::to_string(apart.count()) + "ms",
                                     Kind::Clicks, start, sign, times, apart});
    }
    if (!typed) {
        cases.push_back({"held-plus-2s", Kind::Held, &kUntyped, 1, 0, 2000ms});
        cases.push_back({"held-minus-2s", Kind::Held, &kUntypedHigh, -1, 0, 2000ms});
        cases.push_back({"press-at-the-end-of-the-text", Kind::PressInText, &kTypedAtTheTop, 0, 0, 0ms});
        cases.push_back({"window-loses-the-focus", Kind::FocusLost, &kUntyped, 1, 3, 150ms});
    }
    return cases;
}

class ChildrenTableHeldRow : public ChildrenTableWindows {
protected:
    // A button of the mouse pressed or let go at the point, as the click of
    // that number in a series.
    void PushButton(const PointT<int>& at, bool pressed, int clicks)
    {
        SDL_Event event{};
        event.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = Sdl();
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = static_cast<Uint8>(clicks);
        event.button.x = at.x;
        event.button.y = at.y;
        SDL_PushEvent(&event);
    }

    // Clicks at the point the times given, that long apart, as SDL reports
    // them: a click soon after the one before counts on from it.
    void ClickRepeatedly(const PointT<int>& at, int times, std::chrono::milliseconds apart)
    {
        TestSupport::PushPointerMove(Sdl(), at.x, at.y);
        int clicks = 0;
        for (int i = 0; i < times; ++i) {
            clicks = i > 0 && apart < kDoubleClickTime ? clicks + 1 : 1;
            PushButton(at, true, clicks);
            PushButton(at, false, clicks);
            if (i + 1 < times)
                Pump(apart);
        }
    }

    // The window manager's word that the window lost or got the focus.
    void PushWindowEvent(SDL_WindowEventID what)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = Sdl();
        event.window.event = static_cast<Uint8>(what);
        SDL_PushEvent(&event);
    }

    static PointT<int> Middle(const LControl& control)
    {
        const RectT<double> r = TestSupport::ClientRectOf(&control);
        return {static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2)};
    }

    void RunCases(const std::vector<Case>& cases)
    {
        ASSERT_TRUE(OpenEditor());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            RunCase(c);
            if (HasFatalFailure())
                return;
        }
    }

    // Opens the lOrder editor of the case's child, acts on it, then ends
    // the edit with Return (or the window losing the focus): while the
    // editor is open the child keeps its row, every other row keeps its
    // child, and the child alone takes every step made; once the edit has
    // ended the rows stand in the description's order, the child selected
    // and in view. Read back in the description and the saved files.
    void RunCase(const Case& c)
    {
        LMultiColumnListBox& table = *mTable;
        StartAgain();
        const std::string child = c.start->child;
        if (c.start->typed != nullptr) {
            TypeUnentered(child, kLOrderColumn, c.start->typed);
        } else {
            const std::int32_t at = Row(child);
            ASSERT_GE(at, 0);
            // The wheel brings a child below the view into it.
            const PointT<int> over = OverColumn(table, kNameColumn);
            const auto shown = [&] { return static_cast<bool>(RowDrawnWhole(table, static_cast<std::uint32_t>(at))); };
            for (int notch = 0; notch < kProbeChildren && !shown(); ++notch) {
                const std::uint32_t top = TopRow(table);
                TestSupport::PushWheelNotch(Sdl(), over.x, over.y, true);
                ASSERT_TRUE(Until([&] { return TopRow(table) != top; })) << "the wheel moved the table";
            }
            ClickCell(table, kLOrderColumn, static_cast<std::uint32_t>(at));
            ASSERT_TRUE(Until([&] { return EditingIn(kLOrderColumn) == child; })) << "the editor opened";
        }
        const std::vector<std::string> rowsBefore = ShownNames();
        const std::int32_t row = Row(child);
        ASSERT_GE(row, 0);
        LNumericUpDown* upDown = NumberEditor(CellRow(table, kLOrderColumn, static_cast<std::uint32_t>(row)));
        ASSERT_NE(upDown, nullptr);
        const RCPtr<LButton> button = c.sign >= 0 ? upDown->GetButtonUp() : upDown->GetButtonDown();
        ASSERT_TRUE(button);
        const StepCount steps(*button);
        Shoot(c.what + "-open");

        int want = c.start->value;
        switch (c.kind) {
        case Kind::FocusLost:
        case Kind::Clicks:
            ClickRepeatedly(Middle(*button), c.times, c.apart);
            EXPECT_TRUE(Until([&] { return steps.Steps() >= c.times && !StepPending(); }))
                << steps.Steps() << " steps";
            EXPECT_EQ(steps.Steps(), c.times) << "one step a click";
            want += c.sign * c.times;
            break;
        case Kind::Held: {
            const PointT<int> at = Middle(*button);
            TestSupport::PushMouseButton(Sdl(), at.x, at.y, SDL_BUTTON_LEFT, true);
            Pump(c.apart);
            TestSupport::PushMouseButton(Sdl(), at.x, at.y, SDL_BUTTON_LEFT, false);
            EXPECT_TRUE(Until([&] { return !StepPending(); })) << "the button was let go";
            // The first step at the press, the next 0.3 s later, then one
            // every 0.1 s: at least a few in 2 s on any machine.
            EXPECT_GE(steps.Steps(), 4);
            want += c.sign * steps.Steps();
            break;
        }
        case Kind::PressInText: {
            // In the editor's text box, right of the text: the caret goes
            // to the end of it.
            const RectT<double> box = TestSupport::ClientRectOf(upDown->GetTextBox().Get());
            TestSupport::PushClick(Sdl(), static_cast<int>(box.x + box.width) - 4,
                                   static_cast<int>(box.y + box.height / 2));
            EXPECT_TRUE(Until([&] { return LiveOrder(child, kLOrderColumn) == c.start->value; }))
                << "the press stored the typed number; lOrder " << LiveOrder(child, kLOrderColumn);
            Pump(100ms);
            EXPECT_EQ(EditingIn(kLOrderColumn), child) << "the edit goes on";
            TestSupport::PushText(Sdl(), "55");
            EXPECT_TRUE(Until([&] { return Utf8(upDown->GetTextBox()->GetText()) == "355"; }))
                << "the editor shows " << Utf8(upDown->GetTextBox()->GetText());
            want = 355;
            break;
        }
        }
        EXPECT_TRUE(Until([&] { return TableShowsTheDescription(); })) << "the reload reached the table";
        Shoot(c.what);

        // The edit goes on, on the child's row, which holds still.
        EXPECT_EQ(EditingIn(kLOrderColumn), child) << "the editor stays open on " << child;
        EXPECT_EQ(Row(child), row) << child << " keeps its row";
        EXPECT_TRUE(ShownNames() == rowsBefore) << "every row keeps its child";
        if (c.kind != Kind::PressInText) {
            EXPECT_EQ(LiveOrder(child, kLOrderColumn), want) << "every step went to " << child;
            EXPECT_EQ(NumberOf(*upDown), want) << "the editor shows " << child << "'s number";
            EXPECT_EQ(Utf8(mEditor->GetTitle()).rfind("(*", 0), 0u) << "the title marks the edit";
        }

        // Return, or the window losing the focus, ends the edit: the rows
        // take the description's order.
        if (c.kind == Kind::FocusLost) {
            PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        } else {
            TestSupport::PushKey(Sdl(), SDLK_RETURN);
        }
        EXPECT_TRUE(Until([&] { return !AnyEditorShowing(table) && ShownNames() == DescriptionNames(); }))
            << "the rows took their places";
        const std::int32_t placed = Row(child);
        ASSERT_GE(placed, 0);
        Shoot(c.what + "-ended");
        EXPECT_EQ(SelectedName(), child);
        EXPECT_TRUE(RowDrawnWhole(table, static_cast<std::uint32_t>(placed))) << child << " shows";
        EXPECT_TRUE(ColumnsAgree());

        Orders expected = mOriginal;
        expected[child][0] = want;
        const Orders live = LiveOrders();
        EXPECT_TRUE(live == expected) << "stored:" << OrdersText(live, expected);
        const Orders saved = SavedOrders();
        EXPECT_TRUE(saved == expected) << "saved:" << OrdersText(saved, expected);
        if (c.kind == Kind::FocusLost) {
            PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
            Pump(150ms);
            Shoot(c.what + "-back");
            EXPECT_EQ(EditingIn(kLOrderColumn), "") << "back in the window, no editor is open";
            EXPECT_TRUE(ShownNames() == DescriptionNames());
            EXPECT_EQ(SelectedName(), child);
        }
    }
};

// "+" and "-" clicked 3 and 5 times at one point, 30, 150 and 1000 ms
// apart, after a number typed into buttonApply's lOrder that would move it
// down and one typed into probeChild05's that would move it up.
TEST_F(ChildrenTableHeldRow, ClicksAfterATypedNumberStepOnlyTheEditedChildWhileItsRowHoldsStill)
{
    RunCases(Cases(true));
}

// The same clicks with nothing typed; "+" and "-" held for 2 s; a press at
// the end of a typed number's text, then typing and Return; steps, then the
// window losing the focus.
TEST_F(ChildrenTableHeldRow, ClicksHeldButtonsAndAPressInTheTextStepOnlyTheEditedChild)
{
    RunCases(Cases(false));
}

} // namespace
