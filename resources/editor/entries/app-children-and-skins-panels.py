"""The application editor's two list panels: its app skins ("panelSkins")
and the shown skin's top-level controls ("panelAppChildren").

Each panel has its buttons along the top and a two-column table under them.
In the skins table the row of the application's current skin is drawn with
the rows' alternate looks, tinted. The children panel's string table holds
its context menu. The application editor's dialog takes the two entries
made here by name (they are the first top-level entries of those names).
"""
from editorskin import F, NORMAL, BOLD, button, child, fixed_axis, placed, reaching_axis, table_children, table_height

# Sized for the application editor's window, which places them.
SKINS_W, SKINS_H = 344, 246
CHILDREN_W, CHILDREN_H = 440, 184
ROW_H, HEADER_H, TOP = 18, 20, 32

SKINS_CLASS = F + "DiaplogAppSkinEditor.SkinsPanel"
CHILDREN_CLASS = F + "AppChildrenPanel"
TABLE_CLASS = F + "listbox2ColumnSortable"

# Context-menu entries of the children panel: menu 0, item number, id.
CHILDREN_MENU = [
    ("CONTEXT_MENU0.00.NID_MENU_GOTO_CHILD", "Edit Control..."),
    ("CONTEXT_MENU0.01.NID_MENU_GOTO_CONTROL", "Edit Running Control..."),
]


def table(skin_name, left_width):
    """A two-column table: headers over columns that reach its bottom; the
    second column fills the rest of the width up to the scroll bar."""
    columns = [("", left_width, "Editor.AppPanels.Column", NORMAL), ("", None, "Editor.AppPanels.Column", NORMAL)]
    return {"class": TABLE_CLASS, "skin": skin_name, "lookList": ["Editor.Well"],
            "subControls": table_children(columns, HEADER_H, ("Editor.AppPanels.Header", HEADER_H, BOLD))}


def add(skin):
    s = skin
    s.solid("Editor.AppPanels.Current", "#FFF0BEFF")
    s.solid("Editor.AppPanels.CurrentHover", "#FFE79CFF")
    s.solid("Editor.AppPanels.CurrentSelection", "#2E8A62FF")
    s.solid("Editor.AppPanels.CurrentSelectionHover", "#3AA274FF")

    header = s.look("Editor.AppPanels.Header", "Editor.Button", "Editor.Ink", 0.0, 0.5, inset=(0, 0, 1, 1),
                    text_left=4, frame="Editor.Outline")
    s.control(F + "Button", "Editor.AppPanels.Header", [header] * 7)

    # Rows: 0-2 normal, 3-5 the alternate (current skin), 6 disabled, 7-9
    # selected, 10-12 selected alternate, 13 disabled selected.
    faces = ["Editor.Well", "Editor.RowHover", "Editor.RowHover",
             "Editor.AppPanels.Current", "Editor.AppPanels.CurrentHover", "Editor.AppPanels.CurrentHover",
             "Editor.Well", "Editor.Selection", "Editor.SelectionHover", "Editor.SelectionHover",
             "Editor.AppPanels.CurrentSelection", "Editor.AppPanels.CurrentSelectionHover",
             "Editor.AppPanels.CurrentSelectionHover", "Editor.Well"]
    rows = []
    for i, face in enumerate(faces):
        ink = "Editor.InkLight" if 7 <= i <= 12 else ("Editor.InkDim" if i in (6, 13) else "Editor.Ink")
        rows.append(s.look(f"Editor.AppPanels.Row{i}", face, ink, 0.0, 0.5, text_left=4))
    s.control(F + "ListBoxItem", "Editor.AppPanels.Row", rows)
    row = child("templateItem", F + "ListBoxItem", "Editor.AppPanels.Row",
                placed(reaching_axis(0), fixed_axis(0, ROW_H)))
    s.control(F + "ListBox", "Editor.AppPanels.Column", ["Editor.Hidden"], [row])

    # Each table holds whole rows in the room under the buttons.
    skins_table_h = table_height(SKINS_H - TOP - 4, HEADER_H, ROW_H)
    children_table_h = table_height(CHILDREN_H - TOP - 4, HEADER_H, ROW_H)
    s.controls.append(table("Editor.AppPanels.SkinTable", 150))
    s.controls.append(table("Editor.AppPanels.ChildTable", 200))

    def table_child(skin_name, height):
        return child("multiColumnListBox", TABLE_CLASS, skin_name,
                     placed(reaching_axis(4, end=4), fixed_axis(TOP, height)), font=NORMAL)

    s.control(SKINS_CLASS, "Editor.AppPanels.Skins", ["Editor.Face"], [
        button("buttonAddSkin", "Add...", 4, 4, 80, tab=1),
        button("buttonEditSkin", "Edit...", 88, 4, 80, tab=2),
        button("buttonRemoveSkin", "Remove", 172, 4, 80, tab=3),
        button("buttonLoadSelectedSkin", "Load", 256, 4, 80, tab=4),
        table_child("Editor.AppPanels.SkinTable", skins_table_h),
    ])
    s.control(CHILDREN_CLASS, "Editor.AppPanels.Children", ["Editor.Face"], [
        button("buttonAddChild", "Add...", 4, 4, 82, tab=1),
        button("buttonEditChild", "Edit...", 90, 4, 82, tab=2),
        button("buttonRemoveChild", "Remove", 176, 4, 82, tab=3),
        table_child("Editor.AppPanels.ChildTable", children_table_h),
    ])

    s.top_level(child("panelSkins", SKINS_CLASS, "Editor.AppPanels.Skins",
                      placed(fixed_axis(0, SKINS_W), fixed_axis(0, SKINS_H))))
    s.top_level(child("panelAppChildren", CHILDREN_CLASS, "Editor.AppPanels.Children",
                      placed(fixed_axis(0, CHILDREN_W), fixed_axis(0, CHILDREN_H)), CHILDREN_MENU))
