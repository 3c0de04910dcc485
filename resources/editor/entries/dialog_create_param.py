"""The creation-parameter dialog: id, type and value of one parameter."""
from editorskin import F, child, combo_box, label, number_box, ok_cancel, text_box, window

W, H = 440, 176


def add(skin):
    skin.top_level(child("dialogAddEditCreateParam", "Framework.Skinning.DialogAddEditCreateParam",
                         "Editor.AddEditCreateParam", window(W, H),
                         [("LABEL", "Add Creation Parameter"), ("LABEL_EDIT_CREATE_PARAM", "Edit Creation Parameter")]))
    # The four value controls share one place; the dialog shows the one of
    # the chosen type.
    skin.control("Framework.Skinning.DialogAddEditCreateParam", "Editor.AddEditCreateParam", ["Editor.Dialog"], [
        label("labelParamId", "Id:", 12, 14, 80),
        combo_box("comboTextBoxParamID", 96, 12, W - 108, tab=1, editable=True),
        label("labelParamType", "Type:", 12, 44, 80),
        combo_box("comboBoxCreateParamType", 96, 42, 160, tab=2),
        label("labelParamValue", "Value:", 12, 74, 80),
        combo_box("comboBoxParamValue", 96, 72, 160, tab=3, table=[("ITEM.0", "False"), ("ITEM.1", "True")]),
        number_box("numericUpDownParamValueInt", 96, 72, 160, tab=3),
        number_box("numericUpDownParamValueReal", 96, 72, 160, tab=3),
        text_box("textBoxParamValue", 96, 72, W - 108, tab=3),
    ] + ok_cancel(W, H - 38, tab=4))
