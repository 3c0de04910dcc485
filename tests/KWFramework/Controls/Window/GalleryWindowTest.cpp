// The control gallery: every control of the framework's second set, loaded
// from a description on disk into a real window on the test's own X server,
// driven by real input and compared with golden pictures.

#include "GalleryHarness.h"

#include "KWFramework/Controls/LCancelArgs.h"
#include "KWFramework/Controls/LDialog.h"
#include "KWFramework/Controls/LDropper.h"
#include "KWFramework/Controls/LFileDropper.h"
#include "KWFramework/Controls/LGraph.h"
#include "KWFramework/Controls/LLabel.h"
#include "KWFramework/Controls/LLevelMeter.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Controls/LMultiStateButton.h"
#include "KWFramework/Controls/LRadioButtonPanel.h"
#include "KWFramework/Controls/LSplitterBase.h"
#include "KWFramework/Controls/LTabControl.h"
#include "KWFramework/Controls/LTreeView.h"
#include "KWFramework/Controls/LTreeViewItem.h"
#include "KWFramework/Utilities/Storage/LHolder.h"

#include <atomic>
#include <thread>

namespace {

class GalleryWindowTest : public GalleryFixture {
protected:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 380;

    GalleryWindowTest() : GalleryFixture("panels", u"gallery", kWidth, kHeight) {}

    // The gallery's contents: table rows, tree entries, graph points.
    void Fill()
    {
        auto* table = Find<LMultiColumnListBox>({u"table"});
        ASSERT_NE(table, nullptr);
        const std::pair<const char16_t*, const char16_t*> rows[] = {
            {u"bootloader.kfw", u"48 KB"}, {u"Application.kfw", u"512 KB"}, {u"_backup.kfw", u"1 KB"},
            {u"settings.kfw", u"2 KB"},    {u"Display.kfw", u"96 KB"},      {u"midi-map.kfw", u"4 KB"},
        };
        for (const auto& [name, size] : rows) {
            ASSERT_GE(table->InsertRow(table->GetItemCount(), {Text(name), Text(size)}), 0);
        }
        table->SetRowAlternate(1, true);
        table->SetRowAlternate(3, true);
        table->SetRowAlternate(5, true);

        auto* tree = Find<LTreeView>({u"treeView"});
        ASSERT_NE(tree, nullptr);
        StringArray texts;
        for (const char16_t* text :
             {u"Device", u"Firmware", u"Bootloader", u"Application", u"Settings", u"MIDI", u"Display", u"Library"})
            texts.Add(WideString(text));
        ASSERT_GE(tree->SetItems(texts), 0);
        // Device { Firmware { Bootloader, Application }, Settings { MIDI, Display } }, Library
        EXPECT_EQ(tree->MoveItem(1, 0), 1);
        EXPECT_EQ(tree->MoveItem(2, 1), 2);
        EXPECT_EQ(tree->MoveItem(3, 1), 3);
        EXPECT_EQ(tree->MoveItem(4, 0), 4);
        EXPECT_EQ(tree->MoveItem(5, 4), 5);
        EXPECT_EQ(tree->MoveItem(6, 4), 6);
        // Every entry starts collapsed.
        for (std::uint32_t i = 0; i < tree->GetItemCount(); ++i)
            tree->SetItemChecked(i, false);
        tree->UpdateSubtreeVisibility(0);
        tree->RefreshRows(0);
        tree->UpdateClientExtent();
    }
    void SetMeterAndGraph()
    {
        auto* meter = Find<LLevelMeter>({u"levelMeter"});
        ASSERT_NE(meter, nullptr);
        ASSERT_EQ(meter->SetLevelsAndClipState(0.62, 0.8, meter->GetClipState() + 1), 0);
        auto* graph = Find<LGraph>({u"graph"});
        ASSERT_NE(graph, nullptr);
        graph->ClearPoints();
        const PointT<double> points[] = {{12, 90}, {50, 40}, {90, 62}, {130, 20}, {184, 48}};
        for (const PointT<double>& p : points)
            ASSERT_GE(graph->AppendPointAt(p), 0);
        ColorRGBA blue;
        blue.FromARGB(0xFF3D6FD1u);
        graph->SetLineColor(blue);
        ASSERT_GE(graph->SetLineWidth(2.0f), 0);
    }

};

TEST_F(GalleryWindowTest, EveryControlLoadsAndReachesItsFixedStatesByClicks)
{
    // Every control of the description is the real one.
    EXPECT_NE(Find<LMultiStateButton>({u"stateButton"}), nullptr);
    EXPECT_NE(Find<LRadioButtonPanel>({u"radioPanel"}), nullptr);
    EXPECT_NE(Find<LLevelMeter>({u"levelMeter"}), nullptr);
    EXPECT_NE(Find<LGraph>({u"graph"}), nullptr);
    EXPECT_NE(Find<LFileDropper>({u"fileDropper"}), nullptr);
    EXPECT_NE(Find<LDropper>({u"dropper"}), nullptr);
    EXPECT_NE(Find<LSplitterBase>({u"splitArea", u"splitterV"}), nullptr);
    EXPECT_NE(Find<LSplitterBase>({u"splitArea", u"rightPane", u"splitterH"}), nullptr);
    EXPECT_NE(Find<LTabControl>({u"tabControl"}), nullptr);
    EXPECT_NE(Find<LTreeView>({u"treeView"}), nullptr);
    EXPECT_NE(Find<LMultiColumnListBox>({u"table"}), nullptr);
    ASSERT_FALSE(HasFailure());
    Fill();
    ASSERT_FALSE(HasFailure());
    Settle();
    Shoot("1-start");

    // The multi-state button goes 0, 1, 2, 0 and the radio panel reports
    // the one change.
    auto* states = Find<LMultiStateButton>({u"stateButton"});
    std::vector<long> seen;
    for (int i = 0; i < 3; ++i) {
        ClickOn(states);
        seen.push_back(std::lround(states->ValueFromNormalized(states->GetValue())));
        if (i == 0)
            Shoot("2-state-1");
    }
    EXPECT_EQ(seen, (std::vector<long>{1, 2, 0}));
    // Left in its third state, whose looks are the skin's third group.
    ClickOn(states);
    ClickOn(states);
    EXPECT_DOUBLE_EQ(states->GetValue(), 1.0);
    RCPtr<Listener> listener(new Listener());
    std::vector<std::string> ids;
    std::vector<unsigned> selections;
    listener->onNotification = [&](const std::string& id, const RCPtr<LRefCountedObject>& payload) {
        ids.push_back(id);
        if (const auto* holder = dynamic_cast<const LHolder<unsigned int>*>(payload.Get()))
            selections.push_back(holder->GetValue());
    };
    auto* radio = Find<LRadioButtonPanel>({u"radioPanel"});
    listener->Listen(RCPtr<LControl>(radio), u"NID_SELECTION_CHANGE");
    ClickOn(Find<LControl>({u"radioPanel", u"radioMid"}));
    ClickOn(Find<LControl>({u"radioPanel", u"radioMid"}));
    EXPECT_EQ(selections, (std::vector<unsigned>{1}));

    // Tab B: its page alone is shown.
    auto* tabs = Find<LTabControl>({u"tabControl"});
    listener->Listen(RCPtr<LControl>(tabs), u"NID_TAB_SELECTED");
    ClickOn(Find<LControl>({u"tabControl", u"buttonHolder", u"B"}));
    EXPECT_EQ(Utf8(tabs->GetSelectedName()), "B");
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "NID_TAB_SELECTED"), 1);
    EXPECT_TRUE(Find<LControl>({u"tabControl", u"pageHolder", u"B"})->IsShowing(false));
    EXPECT_FALSE(Find<LControl>({u"tabControl", u"pageHolder", u"A"})->IsShowing(false));
    Shoot("3-tab-b");

    // The tree: "Device", then "Firmware" below it, expanded by their
    // expanders; "Settings" stays collapsed.
    auto* tree = Find<LTreeView>({u"treeView"});
    auto expander = [&](std::uint32_t index) -> LControl* {
        const std::int32_t position = tree->GetItemControlIndex(index);
        const RCPtr<LTreeViewItem> row = tree->GetTreeItemControl(position);
        return row ? row->GetChild(u"checkBox").Get() : nullptr;
    };
    ASSERT_NE(expander(0), nullptr);
    ClickOn(expander(0));
    EXPECT_TRUE(tree->IsItemChecked(0));
    ASSERT_NE(expander(1), nullptr);
    ClickOn(expander(1));
    EXPECT_TRUE(tree->IsItemChecked(1));
    EXPECT_FALSE(tree->IsItemChecked(4));
    for (std::uint32_t i : {0u, 1u, 2u, 3u, 4u, 7u})
        EXPECT_FALSE(tree->EntryAt(i).hidden) << i;
    for (std::uint32_t i : {5u, 6u})
        EXPECT_TRUE(tree->EntryAt(i).hidden) << i;
    Shoot("4-tree-expanded");

    // Two clicks on the "Name" header: ascending, then descending, the
    // second column and the selection moving with the rows.
    auto* table = Find<LMultiColumnListBox>({u"table"});
    table->SetSelection(3, -1, true);
    auto column = [&](std::uint32_t c) {
        std::vector<std::string> texts;
        for (std::uint32_t r = 0; r < table->GetItemCount(); ++r)
            texts.push_back(Utf8(table->GetItemText(c, r)));
        return texts;
    };
    LControl* nameHeader = Find<LControl>({u"table", u"buttonColumnHeader1"});
    ClickOn(nameHeader);
    EXPECT_EQ(column(0), (std::vector<std::string>{"_backup.kfw", "Application.kfw", "bootloader.kfw", "Display.kfw",
                                                   "midi-map.kfw", "settings.kfw"}));
    Shoot("5-sorted-ascending");
    ClickOn(nameHeader);
    EXPECT_EQ(column(0), (std::vector<std::string>{"settings.kfw", "midi-map.kfw", "Display.kfw", "bootloader.kfw",
                                                   "Application.kfw", "_backup.kfw"}));
    EXPECT_EQ(column(1), (std::vector<std::string>{"2 KB", "4 KB", "96 KB", "48 KB", "512 KB", "1 KB"}));
    EXPECT_EQ(table->GetSelectedIndex(), 0);

    // The meter and the graph set from the owner.
    SetMeterAndGraph();
    Settle();
    EXPECT_TRUE(Find<LLevelMeter>({u"levelMeter"})->IsClipped());
    Shoot("6-fixed-states", "gallery-fixed-states");

    // A latching clip light stays on over level updates until it is
    // clicked; the click turns it off and is reported once.
    auto* meter = Find<LLevelMeter>({u"levelMeter"});
    listener->Listen(RCPtr<LControl>(meter), u"NID_CLIPLIGHT_UNLATCHED");
    ASSERT_EQ(meter->SetClipLatching(true), 0);
    meter->SetLevelsAndClipState(0.95, 0.95, meter->GetClipState() + 1);
    meter->SetLevels(0.3, 0.5);
    Settle();
    EXPECT_TRUE(meter->IsClipped());
    Shoot("7-clip-latched");
    LControl* lamp = Find<LControl>({u"levelMeter", u"clipButton"});
    ClickOn(lamp);
    ClickOn(lamp);
    EXPECT_FALSE(meter->IsClipped());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "NID_CLIPLIGHT_UNLATCHED"), 1);
    Shoot("8-clip-unlatched");
    root->SetRootControl(nullptr);
}

TEST_F(GalleryWindowTest, SplitterAndTokenDragsFollowTheRealPointer)
{
    Fill();
    Settle();
    // The vertical splitter, dragged 40 pixels right: the left pane grows
    // by as much, and the splitter follows it again afterwards.
    auto* left = Find<LControl>({u"splitArea", u"leftPane"});
    auto* splitter = Find<LSplitterBase>({u"splitArea", u"splitterV"});
    ASSERT_NE(left, nullptr);
    ASSERT_NE(splitter, nullptr);
    const double before = left->GetBounds().width;
    const RectT<double> bar = ScreenOf(splitter);
    const int x = static_cast<int>(bar.x + bar.width / 2);
    const int y = static_cast<int>(bar.y + bar.height / 2);
    PointerTo(x, y);
    Xdotool({"mousedown", "1"});
    // The last step is short, so the pointer is still over the splitter
    // when it arrives: the splitter shows its dragging look.
    for (int to : {10, 20, 30, 39, 40})
        PointerTo(x + to, y);
    Shoot("1-splitter-dragging");
    Xdotool({"mouseup", "1"});
    EXPECT_EQ(left->GetBounds().width, before + 40);
    EXPECT_EQ(splitter->GetLayout()->x.position.kind, PositionSibling);
    EXPECT_EQ(Utf8(splitter->GetLayout()->x.position.name), "leftPane");
    EXPECT_EQ(ScreenOf(splitter).x, ScreenOf(left).x + left->GetBounds().width);
    // Past its maximum (120) the pane stops.
    PointerTo(x + 40, y);
    Xdotool({"mousedown", "1"});
    for (int step = 1; step <= 6; ++step)
        PointerTo(x + 40 + 20 * step, y);
    Xdotool({"mouseup", "1"});
    EXPECT_EQ(left->GetBounds().width, 120);
    // The horizontal one, 20 pixels up.
    auto* topPane = Find<LControl>({u"splitArea", u"rightPane", u"topPane"});
    auto* splitterH = Find<LSplitterBase>({u"splitArea", u"rightPane", u"splitterH"});
    const double topBefore = topPane->GetBounds().height;
    const RectT<double> hBar = ScreenOf(splitterH);
    const int hx = static_cast<int>(hBar.x + hBar.width / 2);
    const int hy = static_cast<int>(hBar.y + hBar.height / 2);
    PointerTo(hx, hy);
    Xdotool({"mousedown", "1"});
    PointerTo(hx, hy - 10);
    PointerTo(hx, hy - 20);
    Xdotool({"mouseup", "1"});
    EXPECT_EQ(topPane->GetBounds().height, topBefore - 20);
    Shoot("2-splitters-dragged");

    // The file token: the drag starts at the press, without a move; the
    // token is hidden when it ends and gone after the next idle pass.
    for (const char16_t* name : {u"fileDropper", u"dropper"}) {
        SCOPED_TRACE(Utf8(WideString(name)));
        RCPtr<LControl> token = top->GetChild(name);
        ASSERT_TRUE(token);
        const RectT<double> start = ScreenOf(token.Get());
        const int tx = static_cast<int>(start.x + 10);
        const int ty = static_cast<int>(start.y + 10);
        PointerTo(tx, ty);
        Xdotool({"mousedown", "1"});
        EXPECT_EQ(token->GetDragMode(), 1);
        // One pixel of movement moves the token by one pixel.
        PointerTo(tx + 1, ty);
        EXPECT_EQ(ScreenOf(token.Get()).x, start.x + 1);
        const RectT<double> zone = ScreenOf(Find<LControl>({u"dropZone"}));
        PointerTo(static_cast<int>(zone.x + 60), static_cast<int>(zone.y + 20));
        Shoot(std::string("3-dragging-") + Utf8(WideString(name)));
        // The release ends the drag: the token hides at once, before any
        // idle pass (pumping runs none), and the next idle pass removes it.
        RunTool({"xdotool", "mouseup", "1"}, Pumper());
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return !token->IsShowing(false); }, 5s, Pumper()));
        EXPECT_EQ(top->GetChild(name).Get(), token.Get());
        EXPECT_TRUE(RunUntil([&] { return !top->GetChild(name); }));
    }
    Shoot("4-tokens-dropped");
    root->SetRootControl(nullptr);
}

TEST_F(GalleryWindowTest, DialogEndsByCancelAndByTheCloseBoxUnlessVetoed)
{
    // The dialog button opens the dialog in a window of its own, modal over
    // the gallery, and writes the result to the status label.
    OSWindow* dialogWindow = nullptr;
    std::atomic<std::uint64_t> dialogHandle{0};
    std::atomic<std::uint32_t> dialogSdl{0};
    std::atomic<bool> dialogPainted{false};
    std::atomic<int> closing{0};
    std::atomic<int> ended{0};
    std::atomic<bool> veto{false};
    std::vector<KWRESULT> results;
    std::vector<int> closingAtEnd;
    std::vector<bool> closingInsideLoop;
    bool inModal = false;
    RCPtr<Listener> dialogListener(new Listener());
    dialogListener->onNotification = [&](const std::string& id, const RCPtr<LRefCountedObject>& payload) {
        if (id != "NID_DIALOG_CLOSING")
            return;
        closingInsideLoop.push_back(inModal);
        if (auto* args = dynamic_cast<LCancelArgs*>(payload.Get()); args != nullptr && veto)
            args->cancel = 1;
        ++closing;
    };
    // The button's click opens the dialog at once, inside the click.
    int paints = 0;
    std::function<void()> openDialog;
    RCPtr<Listener> opener(new Listener());
    opener->onNotification = [&](const std::string& id, const RCPtr<LRefCountedObject>&) {
        if (id == "NID_LEFT_CLICK" && !inModal)
            openDialog();
    };
    openDialog = [&] {
        std::string error;
        OSWindow::Style style;
        style.owner = window;
        dialogWindow = OSWindow::Create(u"Gallery dialog", {200, 150, 280, 120}, style, error);
        ASSERT_NE(dialogWindow, nullptr) << error;
        ASSERT_EQ(dialogWindow->AttachRenderer(window->GetRenderer()), 0);
        RCPtr<LControl> control;
        app.factory->CreateTopLevelControl(control, u"dialog", dialogWindow->GetRootWindow());
        RCPtr<LDialog> dialog(dynamic_cast<LDialog*>(control.Get()));
        ASSERT_TRUE(dialog);
        dialogWindow->GetRootWindow()->SetRootControl(control);
        dialogListener->Listen(control, u"NID_DIALOG_CLOSING");
        dialogSdl = SdlId(dialogWindow);
        dialogHandle = dialogWindow->GetWindowHandle();
        paints = 0;
        inModal = true;
        // The loop deletes its window when it ends.
        results.push_back(dialog->RunModal());
        inModal = false;
        closingAtEnd.push_back(closing);
        dialogWindow = nullptr;
        dialogHandle = 0;
        dialogPainted = false;
        ++ended;
        Find<LLabel>({u"statusLabel"})->SetText(Wide("Dialog result: " + std::to_string(results.back())));
    };
    LControl* openButton = Find<LControl>({u"buttonOpenDialog"});
    opener->Listen(RCPtr<LControl>(openButton), u"NID_LEFT_CLICK");
    // Once the dialog's window shows, and again at the next idle pass after
    // that (by then the server's exposure of the new window has been
    // handled), the GUI thread paints it whole; then it says so.
    onIdle = [&] {
        if (dialogWindow != nullptr && paints < 2 && dialogWindow->GetNative().IsVisible()) {
            dialogWindow->RedrawWindow();
            dialogPainted = ++paints == 2;
        }
    };

    // The steps inside the modal loops run on a thread of their own: they
    // wait for what the GUI thread reports and use only the X server and
    // SDL's event queue. A step waits for its event as long as a loaded
    // machine may need; the first that waits in vain ends the steps and is
    // named.
    std::string dialogPicture;
    std::string vetoedPicture;
    std::atomic<bool> stepsDone{false};
    std::atomic<bool> stepsFailed{false};
    std::string failedStep;
    std::thread steps([&] {
        auto waitFor = [&](const char* step, const std::function<bool()>& condition) {
            if (!stepsFailed && !TestSupport::WaitUntil(condition, 30s)) {
                failedStep = step;
                stepsFailed = true;
                // A dialog left open would keep the test in its loop.
                veto = false;
                if (dialogHandle != 0)
                    TestSupport::SendDeleteWindow(dialogHandle);
            }
            return !stepsFailed;
        };
        // First: Cancel, at (178 + 43, 76 + 13) in the dialog.
        if (waitFor("the dialog painted", [&] { return dialogPainted.load(); })) {
            dialogPicture = TestSupport::Screenshot(TestName(), "1-dialog-open", dialogHandle);
            TestSupport::Screenshot(TestName(), "1-dialog-over-gallery");
            PushClick(dialogSdl, 178 + 43, 76 + 13);
        }
        // Then the close box, vetoed once.
        if (waitFor("Cancel ended the dialog", [&] { return ended == 1; }) &&
            waitFor("the second dialog painted", [&] { return dialogPainted.load(); })) {
            veto = true;
            TestSupport::SendDeleteWindow(dialogHandle);
        }
        if (waitFor("the vetoed close box's notice", [&] { return closing == 2; })) {
            vetoedPicture = TestSupport::Screenshot(TestName(), "2-close-vetoed", dialogHandle);
            veto = false;
            TestSupport::SendDeleteWindow(dialogHandle);
        }
        waitFor("the close box ended the dialog", [&] { return ended == 2; });
        stepsDone = true;
    });
    ClickOn(openButton);
    if (!stepsFailed)
        ClickOn(openButton);
    RunUntil([&] { return stepsDone.load(); }, 150s);
    steps.join();
    onIdle = nullptr;
    ASSERT_FALSE(stepsFailed) << "the steps waited in vain for: " << failedStep;
    // Cancel gives 2 after one closing notice; the close box gives 2 after
    // the vetoed notice and the one that let it close, all delivered while
    // the dialog's loop ran.
    EXPECT_EQ(results, (std::vector<KWRESULT>{2, 2}));
    EXPECT_EQ(closingAtEnd, (std::vector<int>{1, 3}));
    EXPECT_EQ(closingInsideLoop, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(vetoedPicture.empty());
    ASSERT_FALSE(dialogPicture.empty());
    CompareWithGolden(dialogPicture, "gallery-dialog");
    EXPECT_EQ(Utf8(Find<LLabel>({u"statusLabel"})->GetText()), "Dialog result: 2");
    Shoot("3-after-dialogs");
    root->SetRootControl(nullptr);
}

} // namespace
