"""The rename dialog: a new name for a skin, a class, a look, a part or a
non-client list; for a skin also the way the new name is applied."""
from editorskin import F, button, check_box, child, label, ok_cancel, text_box, window

W, H = 380, 196


def add(skin):
    skin.top_level(child("dialogRenameSkin", "Framework.Skinning.DialogRenameSkin", "Editor.RenameSkin",
                         window(W, H), [("LABEL", "Rename")]))
    skin.control("Framework.Skinning.DialogRenameSkin", "Editor.RenameSkin", ["Editor.Dialog"], [
        label("labelCurrentName", "Current name:", 12, 14, 100),
        text_box("textBoxCurrentSkinName", 116, 12, W - 128),
        label("labelNewName", "New name:", 12, 44, 100),
        text_box("textBoxNewSkinName", 116, 42, W - 128, tab=1),
        # The three ways a new skin name is applied: one at a time.
        check_box("buttonRenameAllInstances", "Rename the skin everywhere it is used", 12, 76, W - 24, tab=2,
                  radio=True),
        check_box("buttonBranchToNewSkin", "Make a new skin of this name", 12, 98, W - 24, tab=3, radio=True),
        check_box("buttonBranchAndRevertAllOthers", "Make a new skin and return the others to the old one",
                  12, 120, W - 24, tab=4, radio=True),
    ] + ok_cancel(W, H - 38, tab=5))
