"""The app skin dialog: the name and the suffixes of a new or renamed app
skin, the suffixes typed as one text with a dot between them."""
from editorskin import child, label, ok_cancel, text_box, window

W, H = 380, 150


def add(skin):
    skin.top_level(child("dialogAddEditSkin", "Framework.Skinning.DialogAddEditSkin", "Editor.AddEditSkin",
                         window(W, H), [("LABEL", "Add Skin"), ("LABEL_EDIT_SKIN_DIALOG", "Edit Skin")]))
    skin.control("Framework.Skinning.DialogAddEditSkin", "Editor.AddEditSkin", ["Editor.Dialog"], [
        label("labelSkinName", "Name:", 12, 14, 80),
        text_box("textBoxSkinName", 96, 12, W - 108, tab=1),
        label("labelSkinSuffixes", "Suffixes:", 12, 44, 80),
        text_box("textBoxSkinSuffixes", 96, 42, W - 108, tab=2),
        label("labelSuffixHint", "A dot between suffixes, as in Large.Dark", 96, 70, W - 108,
              skin="Editor.Caption"),
    ] + ok_cancel(W, H - 38, tab=3))
