// The editor's own app skin: where the reader finds it, how the editor finds
// it in the description, and that its windows and panels can be made.

#include "KWFramework/SkinEditor/EditorTestSupport.h"

#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LListBoxItem.h"

#include <filesystem>
#include <set>
#include <sstream>

namespace {

using namespace EditorTest;

std::vector<std::string> EditorSkinNames(const LApplicationDescriptor& description)
{
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < description.mAppSkins.GetCount(); ++i)
        names.push_back(Utf8(description.mAppSkins.GetAt(i)->GetNameText()));
    return names;
}

using EditorSkin = EditorFixture;

TEST_F(EditorSkin, IsAppendedAfterTheDescriptionsSkinsAndFoundByName)
{
    const RCPtr<LApplicationDescriptor>& description = factory->GetApplicationDescriptor();
    ASSERT_TRUE(description);
    const std::vector<std::string> expected{"Default", "Default--Big", "Framework.Skinning"};
    EXPECT_EQ(EditorSkinNames(*description), expected);
    const RCPtr<LAppSkin>& skin = GetFrameworkSkinningSkin();
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin.Get(), description->mAppSkins.GetAt(2).Get());
    ASSERT_TRUE(skin->GetFont());
    EXPECT_EQ(Utf8(skin->GetFont()->GetFamily()), "DejaVu Sans");
}

TEST(EditorSkinLoading, ComesFromTheProgramsResourcesForAResourceLoad)
{
    const RCPtr<LControlFactory> factory = LControlFactory::Create(u"EditorTest");
    ASSERT_EQ(factory->LoadApplicationDescriptor(u"::", 9), S_OK);
    EXPECT_EQ(EditorSkinNames(*factory->GetApplicationDescriptor()),
              (std::vector<std::string>{"Default", "Default--Big", "Framework.Skinning"}));
}

TEST(EditorSkinLoading, WithoutTheFileThereIsNoEditorSkin)
{
    EditorSkinRoot root;
    std::filesystem::remove(root.Path(kEditorSkinInRoot));
    const RCPtr<LControlFactory> factory = MakeEditorFactory();
    SetCurrentControlFactory(factory);
    const std::vector<std::string> expected{"Default", "Default--Big"};
    EXPECT_EQ(EditorSkinNames(*factory->GetApplicationDescriptor()), expected);
    EXPECT_FALSE(GetFrameworkSkinningSkin());
    SetCurrentControlFactory(nullptr);
}

TEST(EditorSkinLoading, WithoutAFactoryThereIsNoEditorSkin)
{
    SetCurrentControlFactory(nullptr);
    EXPECT_FALSE(GetFrameworkSkinningSkin());
}

// Every window and panel of the editor skin is made, laid out and painted,
// and leaves the skin model's registries as they were when it goes.
TEST_F(EditorSkin, EveryWindowAndPanelIsMadeAndLeavesNothingBehind)
{
    const RCPtr<LAppSkin>& skin = GetFrameworkSkinningSkin();
    ASSERT_TRUE(skin);
    const RCPtrArray<LControlDescriptor>& top = skin->GetControlDescriptors();
    for (std::uint32_t i = 0; i < top.GetCount(); ++i) {
        const WideString name = top.GetAt(i)->GetInstanceName();
        SCOPED_TRACE(Utf8(name));
        const RegistryCounts before;
        {
            const RCPtr<LControl> control = MakeEditorControl(name);
            ASSERT_TRUE(control);
            window.PaintAll();
            window.root->SetRootControl(nullptr);
            control->Close();
        }
        EXPECT_EQ(RegistryCounts(), before);
    }
}


// A control's rectangle in its root's coordinates.
RectT<double> InRoot(const LControl& control)
{
    const PointT<double> at = control.GetPositionInRoot();
    return {at.x, at.y, control.GetBounds().width, control.GetBounds().height};
}

bool Inside(const RectT<double>& inner, const RectT<double>& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

std::string Text(const RectT<double>& r)
{
    std::ostringstream out;
    out << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
    return out.str();
}

// Every table below the control, by its path of names from it.
void CollectTables(LControl& control, const std::string& path,
                   std::vector<std::pair<std::string, LMultiColumnListBox*>>& tables)
{
    if (auto* table = dynamic_cast<LMultiColumnListBox*>(&control))
        tables.emplace_back(path, table);
    const LControl::ChildControlList& children = control.GetChildren();
    for (std::uint32_t i = 0; i < children.GetCount(); ++i) {
        const RCPtr<LControl>& child = children.GetAt(i);
        CollectTables(*child, path + "/" + Utf8(child->GetName()), tables);
    }
}

// The parts of a cell editor that are drawn in place: the editor and its
// descendants, leaving out those drawn outside their parent (a drop-down's
// list, shown below the box when it opens).
void CollectInPlaceParts(LControl& control, const std::string& path,
                         std::vector<std::pair<std::string, LControl*>>& parts)
{
    if (control.GetLayout() && !control.GetLayout()->clip)
        return;
    parts.emplace_back(path, &control);
    const LControl::ChildControlList& children = control.GetChildren();
    for (std::uint32_t i = 0; i < children.GetCount(); ++i) {
        const RCPtr<LControl>& child = children.GetAt(i);
        CollectInPlaceParts(*child, path + "/" + Utf8(child->GetName()), parts);
    }
}

// Every table of the editor's skin, at 96 and at 192 dpi, shows a whole
// number of rows below its headers, so that its last row that shows is drawn
// whole at the top and no part of a row is left under it at the end; and
// each cell editor's parts (a number's up and down buttons, a drop-down box)
// lie inside the row they edit.
TEST_F(EditorSkin, EveryTableHoldsWholeRowsAndEachCellEditorFitsItsRow)
{
    const RCPtr<LAppSkin>& skin = GetFrameworkSkinningSkin();
    ASSERT_TRUE(skin);
    const RCPtrArray<LControlDescriptor>& top = skin->GetControlDescriptors();
    for (const std::int32_t dpi : {96, 192}) {
        window.services.dpiX = window.services.dpiY = dpi;
        window.root->SetDpi(dpi, dpi);
        const double scale = dpi / 96.0;
        std::set<std::string> seen;
        std::uint32_t editorsChecked = 0;
        for (std::uint32_t i = 0; i < top.GetCount(); ++i) {
            const WideString name = top.GetAt(i)->GetInstanceName();
            // The window at the size the entry is made for, as the editor
            // opens it or places it in its holder.
            const RCPtr<LLayoutDescriptor>& layout = top.GetAt(i)->GetLayout();
            ASSERT_TRUE(layout);
            const PointT<int> size{static_cast<int>(layout->x.size.absOffset * scale),
                                   static_cast<int>(layout->y.size.absOffset * scale)};
            window.services.client = {0, 0, size.x, size.y};
            const RCPtr<LControl> control = MakeEditorControl(name);
            ASSERT_TRUE(control);
            window.root->WindowResized(size);
            window.PaintAll();
            std::vector<std::pair<std::string, LMultiColumnListBox*>> tables;
            CollectTables(*control, Utf8(name), tables);
            for (const auto& [path, table] : tables) {
                SCOPED_TRACE(path + " at " + std::to_string(dpi) + " dpi");
                seen.insert(table->GetDescriptor() && table->GetDescriptor()->GetSkin()
                                ? Utf8(table->GetDescriptor()->GetSkin()->GetSkinName())
                                : path);
                ASSERT_GT(table->GetColumnCount(), 0u);
                const RCPtr<LListBox> first = table->GetColumn(0);
                const std::int32_t rowHeight = first->GetRowHeight();
                ASSERT_GT(rowHeight, 0);
                EXPECT_EQ(rowHeight % static_cast<std::int32_t>(scale), 0) << "rows scale with the display";
                const double below = table->GetClientRect().height;
                const double rows = below / rowHeight;
                EXPECT_GE(rows, 1.0);
                EXPECT_EQ(rows, std::trunc(rows)) << below << " pixels below the headers hold " << rows
                                                  << " rows of " << rowHeight;
                for (std::uint32_t k = 0; k < table->GetColumnCount(); ++k) {
                    const RCPtr<LListBox> column = table->GetColumn(k);
                    EXPECT_EQ(InRoot(*column).height, InRoot(*first).height) << "column " << k;
                    for (std::uint32_t position = 0; position < column->GetRowCount(); ++position) {
                        const RCPtr<LListBoxItem> row = column->GetItemControl(static_cast<std::int32_t>(position));
                        if (!row || !row->GetEditor())
                            continue;
                        ++editorsChecked;
                        const RectT<double> rowRect = InRoot(*row);
                        std::vector<std::pair<std::string, LControl*>> parts;
                        CollectInPlaceParts(*row->GetEditor(), "column " + std::to_string(k) + " row " +
                                                                 std::to_string(position) + " editor",
                                          parts);
                        for (const auto& [part, control] : parts)
                            EXPECT_TRUE(Inside(InRoot(*control), rowRect))
                                << part << " at " << Text(InRoot(*control)) << ", its row at " << Text(rowRect);
                    }
                }
            }
            window.root->SetRootControl(nullptr);
            control->Close();
        }
        // The skins of table there are: the string and creation-parameter
        // tables', the child table's, the application editor's two and the
        // look list's.
        EXPECT_EQ(seen.size(), 5u) << dpi << " dpi";
        EXPECT_GT(editorsChecked, 0u) << dpi << " dpi";
    }
}

} // namespace
