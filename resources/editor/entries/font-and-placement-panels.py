"""The font selection panel and the size or position panels."""

from editorskin import F, at, child, check_box, combo_box, label, placed, fixed_axis

PANEL = F + "ControlEditorDialog.LayoutEditPanel."


def number_box(name, x, y, w, tab=0):
    """A number entry; the panel gives it its range, decimals and step."""
    return child(name, F + "NumericUpDown", "Editor.Layout.NumberBox", at(x, y, w, 22, tab=tab))


def override(name, text, app_id, app_text, x, y, w, tab):
    entry = check_box(name, text, x, y, w, tab=tab)
    if app_id:
        entry["stringTable"].append({"id": app_id, "strings": [{"lcid": 9, "text": app_text}]})
    return entry


def add_number_box(skin):
    """The number entry: a text box with two arrow buttons at its right."""
    s = skin
    up = s.look("Editor.Layout.Arrow", "Editor.Button", "Editor.Ink", 0.5, 0.5, inset=(1, 1, 1, 1),
                frame="Editor.Outline")
    s.control(F + "Button", "Editor.Layout.ArrowButton", [up] * 14)
    s.control(F + "NumericUpDown", "Editor.Layout.NumberBox", ["Editor.Hidden"], [
        child("textBox", F + "TextBox", "Editor.TextBox",
              placed(fixed_axis(0, 0) | {"size": {"reference": "client", "relOffset": 1.0, "absOffset": -16}},
                     fixed_axis(0, 0) | {"size": {"reference": "client", "relOffset": 1.0, "absOffset": 0}})),
        child("buttonUp", F + "Button", "Editor.Layout.ArrowButton",
              placed(fixed_axis(-16, 16, rel=1.0), fixed_axis(0, 11)), [("LABEL", "+")]),
        child("buttonDown", F + "Button", "Editor.Layout.ArrowButton",
              placed(fixed_axis(-16, 16, rel=1.0), fixed_axis(11, 11)), [("LABEL", "-")]),
    ])


def font_panel(skin):
    rows = [
        ("buttonOverrideFontName", "Family", "LABEL_APP_FONT_NAME", "Application family",
         combo_box("comboBoxFont", 110, 4, 220, tab=2)),
        ("buttonOverrideFontStyle", "Style", "LABEL_APP_FONT_STYLE", "Application style",
         combo_box("comboBoxStyle", 110, 30, 220, tab=4)),
        ("buttonOverrideFontSize", "Size", "LABEL_APP_FONT_SIZE", "Application size",
         number_box("numericUpDownFontSize", 110, 56, 90, tab=6)),
        ("buttonOverrideXTextOverflow", "Horizontal", None, None,
         combo_box("comboBoxXTextOverflow", 110, 82, 220, tab=9)),
        ("buttonOverrideYTextOverflow", "Vertical", None, None,
         combo_box("comboBoxYTextOverflow", 110, 108, 220, tab=11)),
    ]
    children = []
    for i, (name, text, app_id, app_text, editor) in enumerate(rows):
        children.append(override(name, text, app_id, app_text, 6, 5 + 26 * i, 100, 2 * i + 1))
        children.append(editor)
    children.append(check_box("buttonIsRelative", "Relative", 210, 57, 110, tab=7))
    skin.control(PANEL + "FontEditPanel.InheritsFromPanel", "Editor.FontInherits", ["Editor.Hidden"], [
        label("labelInherits", "Inherit from", 0, 1, 100, 20),
        check_box("buttonFromParent", "Parent", 104, 1, 90, tab=13, radio=True),
        check_box("buttonFromApp", "Application", 200, 1, 110, tab=14, radio=True),
    ])
    children.append(child("inheritsFromPanel", PANEL + "FontEditPanel.InheritsFromPanel", "Editor.FontInherits",
                          at(6, 136, 324, 22)))
    skin.control(PANEL + "FontEditPanel", "Editor.FontSelection", ["Editor.Face"], children)
    return child("fontSelectionPanel", PANEL + "FontEditPanel", "Editor.FontSelection",
                 placed(fixed_axis(0, 336), fixed_axis(0, 164)))


def add_amounts(skin):
    """The absolute and relative amounts of a placement."""
    skin.control(F + "ControlEditorDialog.RelativeAbsolutePanel", "Editor.Amounts", ["Editor.Hidden"], [
        label("labelAbsSize", "Pixels", 0, 2, 50),
        number_box("numericUpDownAbsSize", 52, 0, 100, tab=1),
        label("labelRelativeSize", "Fraction", 166, 2, 60),
        number_box("numericUpDownRelativeSize", 228, 0, 96, tab=2),
    ])


def amounts(y, tab):
    return child("relativeAbsolutePanel", F + "ControlEditorDialog.RelativeAbsolutePanel", "Editor.Amounts",
                 at(6, y, 324, 22, tab=tab))


def position_panel(skin):
    skin.control(PANEL + "PositionPanel", "Editor.Position", ["Editor.Face"], [
        label("labelPositionTo", "Relative to", 6, 6, 100),
        combo_box("comboBoxPositionToControl", 110, 4, 220, tab=1),
        amounts(32, 2),
        label("labelAnchor", "Anchor", 6, 60, 50),
        number_box("numericUpDownAnchor", 58, 58, 100, tab=4),
        check_box("buttonIsDocked", "Docked", 172, 59, 100, tab=5),
    ])
    return child("positionPanel", PANEL + "PositionPanel", "Editor.Position",
                 placed(fixed_axis(0, 336), fixed_axis(0, 86)))


def size_panel(skin, name, cls, skin_name, siblings):
    height = 86 if siblings else 60
    children = [
        label("labelSizeTo", "Relative to", 6, 6, 100),
        combo_box("comboBoxSizeToControl", 110, 4, 220, tab=1),
        amounts(32, 2),
    ]
    if siblings:
        # Closed until a sibling is chosen; it grows to its maximum height.
        skin.control(PANEL + "SizeToSibTypePanel", "Editor.SiblingMeasures", ["Editor.Hidden"], [
            label("labelMeasure", "Measure", 0, 2, 100),
            check_box("toSibLayout", "Layout", 104, 1, 70, tab=4, radio=True),
            check_box("toSibWidth", "Width", 178, 1, 70, tab=5, radio=True),
            check_box("toSibHeight", "Height", 252, 1, 70, tab=6, radio=True),
        ])
        axis = fixed_axis(58, 0)
        axis["maxSize"]["absOffset"] = 24
        children.append(child("sizeToSibTypePanel", PANEL + "SizeToSibTypePanel", "Editor.SiblingMeasures",
                              placed(fixed_axis(6, 324), axis)))
    skin.control(PANEL + cls, skin_name, ["Editor.Face"], children)
    return child(name, PANEL + cls, skin_name, placed(fixed_axis(0, 336), fixed_axis(0, height)))


def add(skin):
    add_number_box(skin)
    add_amounts(skin)
    skin.top_level(font_panel(skin))
    skin.top_level(position_panel(skin))
    skin.top_level(size_panel(skin, "sizePanel", "SizeToControlPanel", "Editor.Size", True))
    skin.top_level(size_panel(skin, "minMaxSizePanel", "MinMaxSizeToControlPanel", "Editor.SizeLimit", False))
