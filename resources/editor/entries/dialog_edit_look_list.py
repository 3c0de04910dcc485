"""The look list dialog: one row per look index, its label at the left and
the look chosen in a drop-down at the right, with Insert and Remove under the
table and OK and Cancel at the bottom. The table has no header buttons: a
header click would sort the rows, and a row's place is its look index."""
from editorskin import (F, NORMAL, button, child, fixed_axis, label, ok_cancel, placed, reaching_axis, table_children,
                        table_height, window)

W, H = 440, 360
ROW_H = 20
TABLE_X, TABLE_Y = 12, 34
# The table holds whole rows, its columns right under its frame.
TABLE_W, TABLE_H = W - 24, table_height(H - TABLE_Y - 84, 0, ROW_H)
LABEL_W = 150


def add(skin):
    s = skin
    # The choice column: rows whose look is chosen in a drop-down.
    s.control(F + "ComboBoxEditableListBoxItem", "Editor.LookList.ChoiceRow",
              ["Editor.Row" + str(i) for i in range(14)], [
                  child("editable", F + "ComboBox", "Editor.ComboBox", placed(reaching_axis(0), reaching_axis(0))),
              ])
    row = child("templateItem", F + "ComboBoxEditableListBoxItem", "Editor.LookList.ChoiceRow",
                placed(reaching_axis(0), fixed_axis(0, ROW_H)))
    s.control(F + "ListBox", "Editor.LookList.ChoiceColumn", ["Editor.Hidden"], [row])
    s.control(F + "ListBox", "Editor.LookList.LabelColumn", ["Editor.Hidden"], [
        child("templateItem", F + "ListBoxItem", "Editor.Row", placed(reaching_axis(0), fixed_axis(0, ROW_H))),
    ])
    s.control(F + "ListBox2ColumnSortableEditable", "Editor.LookList.Table", ["Editor.Well"], table_children([
        (None, LABEL_W, "Editor.LookList.LabelColumn", NORMAL),
        (None, None, "Editor.LookList.ChoiceColumn", NORMAL),
    ], 0))
    s.control("Framework.Skinning.DialogEditLookList", "Editor.EditLookList", ["Editor.Dialog"], [
        label("labelLookIndex", "Look index", TABLE_X + 4, 12, LABEL_W - 4),
        label("labelLook", "Look", TABLE_X + LABEL_W + 4, 12, 200),
        child("multiColumnListBoxLooksLookNames", F + "ListBox2ColumnSortableEditable", "Editor.LookList.Table",
              placed(fixed_axis(TABLE_X, TABLE_W), fixed_axis(TABLE_Y, TABLE_H), tab=1)),
        button("buttonAddLook", "Insert", TABLE_X, TABLE_Y + TABLE_H + 8, w=96, tab=2),
        button("buttonRemoveLook", "Remove", TABLE_X + 104, TABLE_Y + TABLE_H + 8, w=96, tab=3),
    ] + ok_cancel(W, H - 38, tab=4))
    skin.top_level(child("dialogEditLookList", "Framework.Skinning.DialogEditLookList", "Editor.EditLookList",
                         window(W, H), [("LABEL", "Edit Look List")]))
