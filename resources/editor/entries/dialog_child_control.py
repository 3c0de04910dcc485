"""The child control dialog: class, name and skin of a control."""
from editorskin import child, combo_box, label, list_box, ok_cancel, text_box, window

W, H = 440, 250


def add(skin):
    skin.top_level(child("dialogAddEditChildControl", "Framework.Skinning.DialogAddEditChildControl",
                         "Editor.AddEditChildControl", window(W, H),
                         [("LABEL", "Add Child Control"), ("LABEL_EDIT_CHILD_DIALOG", "Edit Child Control")]))
    skin.control("Framework.Skinning.DialogAddEditChildControl", "Editor.AddEditChildControl", ["Editor.Dialog"], [
        label("labelControlClass", "Class:", 12, 14, 80),
        combo_box("comboTextBoxControlClassName", 96, 12, W - 108, tab=1, editable=True),
        label("labelControlName", "Name:", 12, 44, 80),
        text_box("textBoxControlName", 96, 42, W - 108, tab=2),
        label("labelSkinName", "Skin:", 12, 74, 80),
        list_box("listBoxSkinName", 96, 72, W - 108, H - 124, tab=3),
    ] + ok_cancel(W, H - 38, tab=4))
