"""The control editor: a window of its own for one control.

Along the top the menu bar (File: save; Navigate: the parent, and the
children as a sub-menu that the editor fills), under it the line naming the
control and the class of the running control. The rest is three tabs:
- Class: the class name with its rename button, then the creation
  parameters, the string table and the child controls;
- Layout: the four switches, the font, and the position, size and size
  limits of each axis, x at the left and y at the right;
- Looks: the skin and its rename button, the stored-apart switch, the
  active suffixes, the look list (how many, which entry, its look and the
  list dialog), and the look of the entry itself and its overrides on two
  tabs of their own.
"""

from editorskin import (F, BOLD, NORMAL, SCROLL_BAR_W, at, button, check_box, child, combo_box, fitting_children,
                        fixed_axis, label, placed, reaching_axis, row_faces, text_box, vertical_scroll_bar, window)

DIALOG = "Framework.Skinning.ControlEditorDialog"
CE = F + "ControlEditorDialog."
W, H = 900, 720
MENU_H = 22
TABS_Y = 50
BUTTONS_H = 26
PAGE_Y = BUTTONS_H + 2
PAGE_W = W - 8
PAGE_H = H - TABS_Y - 4 - PAGE_Y
# The look panel's full height: all its groups open.
LOOK_PANEL_W, LOOK_PANEL_H = 440, 3000
LOOK_TABS_Y = 134
LOOK_HOLDER_H = PAGE_H - LOOK_TABS_Y - 4 - PAGE_Y


def menu_bar(skin):
    s = skin
    titles = [s.look(f"Editor.CE.Title{i}", face, ink, 0.5, 0.5)
              for i, (face, ink) in enumerate([("Editor.Face", "Editor.Ink"), ("Editor.RowHover", "Editor.Ink"),
                                               ("Editor.Selection", "Editor.InkLight"),
                                               ("Editor.Face", "Editor.InkDim")])]
    # A row with a sub-menu shows an arrow at its right.
    rows = s.menu_row_looks("Editor.CE.MenuRow", row_faces(), 22)
    # A row: its check mark at the left (shown only for checked items), the
    # text after it.
    s.control(F + "MenuItem", "Editor.CE.MenuRow", rows, [
        child("checkBox", F + "Button", "Editor.MenuCheck", placed(fixed_axis(5, 10), fixed_axis(5, 10))),
    ])
    s.control(F + "PopupMenu", "Editor.CE.Popup", ["Editor.Well"] * 3, [
        child("templateItem", F + "MenuItem", "Editor.CE.MenuRow", placed(reaching_axis(0), fixed_axis(0, 20))),
    ])
    s.control(F + "ComboMenu", "Editor.CE.MenuTitle", titles, [
        child("popupMenu", F + "PopupMenu", "Editor.CE.Popup",
              placed(fixed_axis(0, 180), fixed_axis(0, 60, reference="parent", rel=1.0), visible=False, z=999,
                     clip=False), font=NORMAL),
    ])
    s.control(F + "MainMenu", "Editor.CE.MainMenu", ["Editor.Face"], [
        child("templateMenu", F + "ComboMenu", "Editor.CE.MenuTitle", at(0, 0, 80, MENU_H), font=NORMAL),
    ])
    return child("mainMenu", F + "MainMenu", "Editor.CE.MainMenu", at(0, 0, W, MENU_H), [
        ("MENU_LABEL.00", "File"),
        ("MENU_LABEL.01", "Navigate"),
        ("CONTEXT_MENU0.00.NID_MENU_FILE_EXPORT", "Save Skin Files"),
        ("CONTEXT_MENU1.00.NID_MENU_GOTO_PARENT", "Go to Parent"),
        ("CONTEXT_MENU1.01.CHILDREN.", "Go to Child"),
        ("CONTEXT_MENU1.CHILDREN.00.NID_MENU_GOTO_CHILD", "(no children)"),
    ], font=NORMAL)


def tabs(skin, cls, skin_name, names, pages, rect, page_h, scrolls=False):
    """A tab control: a row of tab buttons and the pages under them; pages
    that may be taller than their holder scroll in it."""
    x, y, w, h = rect
    buttons = [child(name, F + "Button", "Editor.Button", at(4 + i * 124, 2, 120, BUTTONS_H - 4, tab=i + 1),
                     [("LABEL", text)], params=[("AUTO_VALUE_SET", "bool", "true"), ("IS_RADIO", "bool", "true")])
               for i, (name, text) in enumerate(names)]
    skin.control(cls + ".ButtonHolder", skin_name + ".Buttons", ["Editor.Hidden"], buttons)
    skin.control(cls + ".PageHolder", skin_name + ".Pages", ["Editor.Hidden"],
                 pages + ([vertical_scroll_bar()] if scrolls else []))
    skin.control(cls, skin_name, ["Editor.Hidden"], [
        child("buttonHolder", cls + ".ButtonHolder", skin_name + ".Buttons", at(0, 0, w, BUTTONS_H)),
        child("pageHolder", cls + ".PageHolder", skin_name + ".Pages", at(0, PAGE_Y, w, page_h),
              params=[("AUTO_CLIENT_EXTENT_Y", "bool", "true")] if scrolls else None),
    ])
    return child("tabControl", cls, skin_name, at(x, y, w, h), font=NORMAL)


def page(name, cls, skin_name, w, h):
    return child(name, cls, skin_name, placed(fixed_axis(0, w), fixed_axis(0, h)))


def class_page(skin):
    # The list panels keep the height their tables are made for.
    panel_w, panel_h = 440, 260
    right = 8 + panel_w + 4
    children = [
        label("labelClassName", "Class", 8, 8, 60),
        text_box("textBoxClassName", 72, 6, 380),
        button("renameClassButton", "Rename Class...", 462, 5, w=140, tab=1),
        label("labelCreateParams", "Creation parameters", 8, 36, 300, skin="Editor.Caption"),
        child("createParamsEditPanel", CE + "CreateParamsEditPanel", "Editor.Strings.CreateParams",
              at(8, 54, panel_w, panel_h, tab=2),
              [("COLUMN_LEFT_HEADER", "CREATE PARAM ID"), ("COLUMN_RIGHT_HEADER", "VALUE")], font=NORMAL),
        label("labelStrings", "String table", 8, 322, 300, skin="Editor.Caption"),
        child("strings", CE + "StringEditPanel", "Editor.Strings.StringTable", at(8, 340, panel_w, panel_h, tab=3),
              [("COLUMN_LEFT_HEADER", "STRING ID"), ("COLUMN_RIGHT_HEADER", "VALUE")], font=NORMAL),
        label("labelChildren", "Child controls", right, 36, 300, skin="Editor.Caption"),
        child("panelViewChildren", CE + "ChildViewPanel", "Editor.Strings.Children",
              at(right, 54, panel_w, panel_h, tab=4),
              [("COLUMN_LEFT_HEADER", "CHILD CLASS"), ("COLUMN_RIGHT_HEADER", "CHILD NAME"),
               ("CONTEXT_MENU.00.NID_MENU_GOTO_CHILD", "Edit This Child")], font=NORMAL),
    ]
    skin.control(CE + "ClassEditPanel", "Editor.CE.ClassPage", ["Editor.Face"], children)
    return page("class", CE + "ClassEditPanel", "Editor.CE.ClassPage", PAGE_W, PAGE_H)


def layout_page(skin):
    skin.control(CE + "LayoutEditPanel.AppearancePanel", "Editor.CE.Appearance", ["Editor.Hidden"], [
        check_box("buttonClipToParent", "Clip to parent", 0, 2, 120, tab=1),
        check_box("buttonIsVisible", "Visible", 124, 2, 80, tab=2),
        check_box("buttonIsEnabled", "Enabled", 208, 2, 80, tab=3),
        check_box("buttonIsScaled", "Scaled", 292, 2, 80, tab=4),
    ])
    left, right = 8, 360
    children = [
        child("appearance", CE + "LayoutEditPanel.AppearancePanel", "Editor.CE.Appearance", at(left, 4, 400, 24)),
        label("labelFont", "Font", left, 32, 300, skin="Editor.Caption"),
        child("font", CE + "LayoutEditPanel.FontEditPanel", "Editor.FontSelection", at(left, 50, 336, 164, tab=5),
              font=NORMAL),
    ]
    y_left, y_right = 220, 32
    panels = [
        ("xPosition", "PositionPanel", "Editor.Position", 86, "X position", True),
        ("xSizeToControl", "SizeToControlPanel", "Editor.Size", 86, "X size", True),
        ("xMinSizeToControl", "MinMaxSizeToControlPanel", "Editor.SizeLimit", 60, "X minimum size", True),
        ("xMaxSizeToControl", "MinMaxSizeToControlPanel", "Editor.SizeLimit", 60, "X maximum size", True),
        ("yPosition", "PositionPanel", "Editor.Position", 86, "Y position", False),
        ("ySizeToControl", "SizeToControlPanel", "Editor.Size", 86, "Y size", False),
        ("yMinSizeToControl", "MinMaxSizeToControlPanel", "Editor.SizeLimit", 60, "Y minimum size", False),
        ("yMaxSizeToControl", "MinMaxSizeToControlPanel", "Editor.SizeLimit", 60, "Y maximum size", False),
    ]
    for i, (name, cls, skin_name, height, caption, at_left) in enumerate(panels):
        x = left if at_left else right
        y = y_left if at_left else y_right
        table = None
        if name == "yPosition":
            table = [("LABEL_Y_POSITION", "Y position")]
        elif name == "ySizeToControl":
            table = [("LABEL_Y_SIZE_TO_CONTROL", "Y size")]
        children.append(label("label" + name[0].upper() + name[1:], caption, x, y, 300, skin="Editor.Caption"))
        children.append(child(name, CE + "LayoutEditPanel." + cls, skin_name, at(x, y + 18, 336, height, tab=6 + i),
                              table, font=NORMAL))
        if at_left:
            y_left += 18 + height + 8
        else:
            y_right += 18 + height + 8
    skin.control(CE + "LayoutEditPanel", "Editor.CE.LayoutPage", ["Editor.Face"], children)
    return page("layout", CE + "LayoutEditPanel", "Editor.CE.LayoutPage", PAGE_W, PAGE_H)


def looks_page(skin):
    s = skin
    s.control(CE + "LookListEditorPanel.AddRemoveSelectLookPanel", "Editor.CE.LookSelection", ["Editor.Hidden"], [
        child("labelNumLooks", F + "Label", "Editor.Label", at(0, 4, 120, 18), [("LABEL", "Looks: %u")]),
        combo_box("comboBoxSelectedLook", 124, 2, 220, tab=1),
        child("labelEditLookListHeader", F + "Label", "Editor.Label", at(0, 34, 120, 18),
              [("LABEL", "Look"), ("LABEL_OVERRIDES", "Look (overridden)")]),
        combo_box("comboBoxLookName", 124, 32, 220, tab=2),
        button("buttonEditLookList", "Edit Look List...", 354, 31, w=140, tab=3),
    ])
    # A look panel is as tall as its open groups; its holder shows what fits
    # under the rows above and scrolls the rest.
    look_pages = [
        child(name, CE + "LookEditorPanel", "Editor.Look.Panel",
              placed(fixed_axis(0, LOOK_PANEL_W), fitting_children(fixed_axis(0, LOOK_PANEL_H), 4)))
        for name in ("originalLook", "overrideLook")
    ]
    inner = tabs(s, CE + "LookListEditorPanel.TabControl", "Editor.CE.LookTabs",
                 [("originalLook", "Look"), ("overrideLook", "Overrides")], look_pages,
                 (4, LOOK_TABS_Y, LOOK_PANEL_W + 8 + SCROLL_BAR_W, PAGE_Y + LOOK_HOLDER_H), LOOK_HOLDER_H, scrolls=True)
    children = [
        label("labelSkin", "Skin", 8, 8, 60),
        combo_box("comboTextBoxSkin", 72, 6, 240, editable=True, tab=1),
        button("buttonRenameSkin", "Rename/Branch Skin...", 322, 5, w=170, tab=2),
        check_box("buttonIsExternalFile", "Kept in a file of its own", 502, 7, 200, tab=3),
        label("labelSuffixes", "Suffixes", 8, 38, 60),
        combo_box("comboBoxShowActiveSuffixes", 72, 36, 240, tab=4, table=[("LABEL", "Active suffixes")]),
        child("panelAddRemoveSelectLook", CE + "LookListEditorPanel.AddRemoveSelectLookPanel",
              "Editor.CE.LookSelection", at(8, 68, 600, 60, tab=5)),
        inner,
    ]
    s.control(CE + "LookListEditorPanel", "Editor.CE.LooksPage", ["Editor.Face"], children)
    return page("looklist", CE + "LookListEditorPanel", "Editor.CE.LooksPage", PAGE_W, PAGE_H)


def add(skin):
    s = skin
    pages = [class_page(s), layout_page(s), looks_page(s)]
    main_tabs = tabs(s, CE + "TabControl", "Editor.CE.Tabs", [("class", "Class"), ("layout", "Layout"),
                                                                ("looklist", "Looks")],
                     pages, (4, TABS_Y, PAGE_W, H - TABS_Y - 4), PAGE_H)
    s.control(DIALOG, "Editor.ControlEditor", ["Editor.Dialog"], [
        menu_bar(s),
        child("controlInfoLabel", F + "Label", "Editor.Label", at(8, MENU_H + 4, W - 16, 20),
              [("LABEL", "Control %s    Class %s")], font=BOLD),
        main_tabs,
    ])
    s.top_level(child("dialogControlEditor", DIALOG, "Editor.ControlEditor", window(W, H),
                      [("LABEL", "Control Editor")], font=NORMAL))
