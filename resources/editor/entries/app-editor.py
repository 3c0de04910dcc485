"""The application editor: its main menu, the application's name, the list of
app skins with the selected skin's font, its string table and its top-level
controls.

The skins list and the children list are panels of their own modules; this
window takes their control skins (and the children panel's string table,
which carries its context menu) from those modules when the skin is
written. A plain panel stands in for one that no module describes yet.
"""
from editorskin import (F, NORMAL, Orders, child, fixed_axis, label, placed, reaching_axis, row_faces, text_box,
                        window)

W, H = 808, 524
SKINS_CLASS = F + "DiaplogAppSkinEditor.SkinsPanel"
CHILDREN_CLASS = F + "AppChildrenPanel"

# The main menu: "File" holds the save; the second title's second entry is
# the go-to-child sub-menu that the editor fills with the shown skin's
# top-level controls.
MENU = [
    ("MENU_LABEL.00", "File"),
    ("MENU_LABEL.01", "Edit"),
    ("CONTEXT_MENU0.00.NID_MENU_FILE_EXPORT", "Save Skin Files"),
    ("CONTEXT_MENU1.00.NID_MENU_GOTO_STRING_TABLE_EDITOR", "Export Localization Spreadsheet..."),
    ("CONTEXT_MENU1.01.CHILDREN.", "Go To Control"),
    ("CONTEXT_MENU1.CHILDREN.00.NID_MENU_GOTO_CHILD", "(none)"),
    ("CONTEXT_MENU1.02.NID_MENU_IMPORT_STRING_TABLES", "Import Localization Spreadsheet..."),
]

CHILDREN_MENU = [
    ("CONTEXT_MENU.00.NID_MENU_GOTO_CONTROL", "Edit Running Control..."),
    ("CONTEXT_MENU.01.NID_MENU_GOTO_CHILD", "Edit Control Description..."),
]


def add_menu_skins(skin):
    s = skin
    titles = [
        s.look("Editor.MenuTitle0", "Editor.Face", "Editor.Ink", 0.5, 0.5),
        s.look("Editor.MenuTitle1", "Editor.RowHover", "Editor.Ink", 0.5, 0.5),
        s.look("Editor.MenuTitle2", "Editor.Selection", "Editor.InkLight", 0.5, 0.5),
        s.look("Editor.MenuTitle3", "Editor.Face", "Editor.InkDim", 0.5, 0.5),
    ]
    # A row with a sub-menu shows an arrow at its right.
    s.control(F + "MenuItem", "Editor.MenuRow", s.menu_row_looks("Editor.MenuRow", row_faces(), 4), [
        child("checkBox", F + "Button", "Editor.MenuCheck", placed(fixed_axis(5, 10), fixed_axis(5, 10))),
    ])
    row = child("templateItem", F + "MenuItem", "Editor.MenuRow", placed(reaching_axis(0), fixed_axis(0, 20)))
    s.control(F + "PopupMenu", "Editor.Popup", ["Editor.Well"] * 3, [row])
    popup = child("popupMenu", F + "PopupMenu", "Editor.Popup",
                  placed(fixed_axis(0, 260), fixed_axis(0, 60, reference="parent", rel=1.0), visible=False, z=1000,
                         clip=False), font=NORMAL)
    s.control(F + "ComboMenu", "Editor.MenuTitle", titles, [popup])
    s.control(F + "MainMenu", "Editor.MainMenu", ["Editor.Face"], [
        child("templateMenu", F + "ComboMenu", "Editor.MenuTitle", placed(fixed_axis(0, 64), fixed_axis(0, 22)),
              font=NORMAL),
    ])


def add(skin):
    # The layout orders this window takes are given back, so that the
    # modules after this one keep theirs.
    first_order = Orders.value
    s = skin
    add_menu_skins(s)
    s.control(F + "DialogAppSkinEditor.PanelAppName", "Editor.AppName", ["Editor.Face"], [
        label("labelAppName", "Application name", 6, 5, 120),
        text_box("textBox", 130, 3, 360, tab=1),
    ])
    s.control(F + "DialogAppSkinEditor.SkinAndFontPanel", "Editor.SkinFont", ["Editor.Group"], [
        child("panelFont", F + "ControlEditorDialog.LayoutEditPanel.FontEditPanel", "Editor.FontSelection",
              at_panel(4, 22, 336, 164, tab=1)),
    ])
    panel_skins = child("panelSkins", SKINS_CLASS, "Editor.AppSkins", at_panel(8, 64, 344, 246, tab=2))
    panel_children = child("panelAppChildren", CHILDREN_CLASS, "Editor.AppChildren",
                           at_panel(360, 332, 440, 184, tab=5), CHILDREN_MENU)
    s.control(F + "Skinning.DialogAppSkinEditor", "Editor.AppEditor", ["Editor.Dialog"], [
        child("mainMenu", F + "MainMenu", "Editor.MainMenu", at_panel(1, 1, W - 2, 22, z=10, clip=False), MENU,
              font=NORMAL),
        child("panelAppName", F + "DialogAppSkinEditor.PanelAppName", "Editor.AppName",
              at_panel(8, 28, W - 16, 30, tab=1)),
        panel_skins,
        child("panelSkinAndFont", F + "DialogAppSkinEditor.SkinAndFontPanel", "Editor.SkinFont",
              at_panel(8, 318, 344, 198, tab=3), [("LABEL", "Font of the selected skin")]),
        child("panelStringTable", F + "ControlEditorDialog.StringEditPanel", "Editor.Strings.StringTable",
              at_panel(360, 64, 440, 260, tab=4),
              [("COLUMN_LEFT_HEADER", "STRING ID"), ("COLUMN_RIGHT_HEADER", "VALUE")]),
        panel_children,
    ])
    s.top_level(child("dialogAppSkinEditor", F + "Skinning.DialogAppSkinEditor", "Editor.AppEditor",
                      window(W, H), [("LABEL", "Edit Application")]))
    Orders.value = first_order

    # The panels' own modules may come later in the order of the files:
    # their skins are looked up when the document is written.
    write = s.document

    def document():
        take_panel_skin(s, panel_skins, SKINS_CLASS, "Editor.AppSkins")
        take_panel_skin(s, panel_children, CHILDREN_CLASS, "Editor.AppChildren")
        return write()

    s.document = document


def at_panel(x, y, w, h, tab=0, z=0, clip=True):
    return placed(fixed_axis(x, w), fixed_axis(y, h), tab=tab, z=z, clip=clip)


def take_panel_skin(skin, entry, cls, stand_in):
    """The first control skin of the class names the panel's skin; a panel
    module's own top-level panel of that class gives its string table."""
    for control in skin.controls:
        if control["class"] == cls:
            entry["skin"] = control["skin"]
            break
    else:
        skin.control(cls, stand_in, ["Editor.Well"])
        entry["skin"] = stand_in
    for top in skin.top:
        if top["class"] == cls and top.get("stringTable"):
            entry["stringTable"] = top["stringTable"]
            break
