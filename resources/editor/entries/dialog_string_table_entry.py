"""The string-table entry dialog: id, text and help text of one entry."""
from editorskin import child, combo_box, label, ok_cancel, text_box, window

W, H = 440, 176


def add(skin):
    skin.top_level(child("dialogAddEditStringTableEntry", "Framework.Skinning.DialogAddEditStringTableEntry",
                         "Editor.AddEditStringTableEntry", window(W, H),
                         [("LABEL", "Add String Table Entry"),
                          ("LABEL_EDIT_STRING_TABLE_ENTRY", "Edit String Table Entry")]))
    skin.control("Framework.Skinning.DialogAddEditStringTableEntry", "Editor.AddEditStringTableEntry",
                  ["Editor.Dialog"], [
                      label("labelEntryId", "Id:", 12, 14, 80),
                      combo_box("comboTextBoxStringTableEntryID", 96, 12, W - 108, tab=1, editable=True),
                      label("labelEntryValue", "Text:", 12, 44, 80),
                      text_box("textBoxStringTableEntryValue", 96, 42, W - 108, tab=2),
                      label("labelEntryHelp", "Help:", 12, 74, 80),
                      text_box("textBoxStringTableEntryHelp", 96, 72, W - 108, tab=3),
                      label("labelEntryEscapes", "In the text, \\n starts a new line and \\t is a tab.",
                            96, 100, W - 108, skin="Editor.Caption"),
                  ] + ok_cancel(W, H - 38, tab=4))
