"""The list panels of the control editor: child controls, string table and
creation parameters.

One panel class in three kinds, told apart by the names of their buttons:
Add, Edit and Remove along the top, the sortable table under them filling
the rest. The string-table panel has the language choice (a combo of
checked languages) at the right of the buttons. The child table's lOrder,
tabStop and zOrder cells are edited with a number entry.
"""

from editorskin import F, NORMAL, BOLD, button, child, fixed_axis, placed, reaching_axis, table_children, table_height

PANEL = F + "ControlEditorDialog."
PANEL_W, PANEL_H = 440, 260
ROW_H, HEADER_H, TOP = 18, 20, 32


def table(cls, skin, columns):
    """A sortable table: [(header text, width, column skin)]; the last column
    reaches the table's scroll bar, the columns its bottom."""
    return {"class": cls, "skin": skin, "lookList": ["Editor.Well"],
            "subControls": table_children([(text, w, column_skin, NORMAL) for text, w, column_skin in columns],
                                          HEADER_H, ("Editor.Strings.Header", HEADER_H, BOLD))}


def buttons(suffix):
    return [button(f"button{kind}{suffix}", f"{kind}...", 4 + i * 86, 4, 82, tab=i + 1)
            for i, kind in enumerate(("Add", "Edit", "Remove"))]


def panel(name, cls, skin, children, headers):
    return child(name, cls, skin, placed(fixed_axis(0, PANEL_W), fixed_axis(0, PANEL_H)), headers)


def add(skin):
    s = skin
    # Columns: plain rows, and rows whose number is edited in place.
    s.control(F + "Button", "Editor.Strings.Header", [
        s.look("Editor.Strings.Header", "Editor.Button", "Editor.Ink", 0.0, 0.5, inset=(0, 0, 1, 1), text_left=4,
               frame="Editor.Outline")] * 7)
    row = child("templateItem", F + "ListBoxItem", "Editor.Row", placed(reaching_axis(0), fixed_axis(0, ROW_H)))
    s.control(F + "ListBox", "Editor.Strings.Column", ["Editor.Hidden"], [row])
    s.control(F + "EditableListBoxItem", "Editor.Strings.NumberRow", ["Editor.Row" + str(i) for i in range(14)], [
        child("editable", F + "NumericUpDown", "Editor.NumberCell", placed(reaching_axis(0), reaching_axis(0)),
              params=[("DECIMAL_PLACES", "integer", "0")]),
    ])
    number_row = child("templateItem", F + "EditableListBoxItem", "Editor.Strings.NumberRow",
                       placed(reaching_axis(0), fixed_axis(0, ROW_H)))
    s.control(F + "ListBox", "Editor.Strings.NumberColumn", ["Editor.Hidden"], [number_row])

    s.controls.append(table(F + "listbox2ColumnSortable", "Editor.Strings.Table",
                            [("ID", 200, "Editor.Strings.Column"), ("VALUE", None, "Editor.Strings.Column")]))
    s.controls.append(table(PANEL + "ChildViewPanel.ChildViewMultiColumnListBox", "Editor.Strings.ChildTable",
                            [("CHILD CLASS", 130, "Editor.Strings.Column"), ("CHILD NAME", 116, "Editor.Strings.Column"),
                             ("lOrder", 62, "Editor.Strings.NumberColumn"),
                             ("tabStop", 62, "Editor.Strings.NumberColumn"),
                             ("zOrder", None, "Editor.Strings.NumberColumn")]))

    # The language choice: a combo whose list rows carry check boxes.
    s.control(F + "CheckedListBoxItem", "Editor.Strings.LanguageRow",
              [s.look(f"Editor.Strings.LanguageRow{i}", face, ink, 0.0, 0.5, text_left=22)
               for i, (face, ink) in enumerate(
                   [("Editor.Well", "Editor.Ink"), ("Editor.RowHover", "Editor.Ink"), ("Editor.RowHover", "Editor.Ink"),
                    ("Editor.Well", "Editor.Ink"), ("Editor.RowHover", "Editor.Ink"), ("Editor.RowHover", "Editor.Ink"),
                    ("Editor.Well", "Editor.InkDim"), ("Editor.RowHover", "Editor.Ink"),
                    ("Editor.SelectionHover", "Editor.InkLight"), ("Editor.SelectionHover", "Editor.InkLight"),
                    ("Editor.RowHover", "Editor.Ink"), ("Editor.SelectionHover", "Editor.InkLight"),
                    ("Editor.SelectionHover", "Editor.InkLight"), ("Editor.Well", "Editor.InkDim")])], [
        child("checkBox", F + "Button", "Editor.CheckBox", placed(fixed_axis(3, 16), fixed_axis(-1, 20)),
              params=[("AUTO_VALUE_SET", "bool", "true")]),
    ])
    language_row = child("templateItem", F + "CheckedListBoxItem", "Editor.Strings.LanguageRow",
                         placed(reaching_axis(0), fixed_axis(0, ROW_H)))
    s.control(F + "CheckedListBox", "Editor.Strings.LanguageList", ["Editor.Well"], [language_row])
    # The shared drop-down looks: the field with its arrow at the right.
    combo = ["Editor.ComboField", "Editor.ComboFieldFocused", "Editor.ComboField", "Editor.ComboFieldFocused",
             "Editor.ComboFieldFocused", "Editor.ComboFieldFocused", "Editor.ComboFieldDisabled"]
    s.control(F + "CheckedComboBox", "Editor.Strings.LanguageCombo", combo + combo, [
        child("listBox", F + "CheckedListBox", "Editor.Strings.LanguageList",
              placed(reaching_axis(0), fixed_axis(0, 15 * ROW_H + 2, rel=1.0), visible=False, z=1000, clip=False)),
    ])

    # The tables hold whole rows in the room under the buttons.
    table_h = table_height(PANEL_H - TOP - 4, HEADER_H, ROW_H)

    def table_child(name, cls, skin_name):
        return child(name, cls, skin_name, placed(reaching_axis(4, end=4), fixed_axis(TOP, table_h)), font=NORMAL)

    s.control(PANEL + "CreateParamsEditPanel", "Editor.Strings.CreateParams", ["Editor.Face"], buttons("CreateParam") + [
        table_child("listBox2ColumnSortableCreateParams", F + "listbox2ColumnSortable", "Editor.Strings.Table"),
    ])
    s.control(PANEL + "StringEditPanel", "Editor.Strings.StringTable", ["Editor.Face"], buttons("StringTableEntry") + [
        child("checkedComboBoxLanguage", F + "CheckedComboBox", "Editor.Strings.LanguageCombo",
              placed(fixed_axis(-164, 160, rel=1.0), fixed_axis(5, 22)), font=NORMAL),
        table_child("listBox2ColumnSortableStringTable", F + "listbox2ColumnSortable", "Editor.Strings.Table"),
    ])
    s.control(PANEL + "ChildViewPanel", "Editor.Strings.Children", ["Editor.Face"], buttons("Child") + [
        table_child("childViewMultiColumnListBox", PANEL + "ChildViewPanel.ChildViewMultiColumnListBox",
                    "Editor.Strings.ChildTable"),
    ])

    s.top_level(panel("createParamsEditPanel", PANEL + "CreateParamsEditPanel", "Editor.Strings.CreateParams",
                      None, [("COLUMN_LEFT_HEADER", "CREATE PARAM ID"), ("COLUMN_RIGHT_HEADER", "VALUE")]))
    s.top_level(panel("stringEditPanel", PANEL + "StringEditPanel", "Editor.Strings.StringTable",
                      None, [("COLUMN_LEFT_HEADER", "STRING ID"), ("COLUMN_RIGHT_HEADER", "VALUE")]))
    s.top_level(panel("childViewPanel", PANEL + "ChildViewPanel", "Editor.Strings.Children",
                      None, [("COLUMN_LEFT_HEADER", "CHILD CLASS"), ("COLUMN_RIGHT_HEADER", "CHILD NAME")]))
