"""The colour selector and the colorizer edit panel.

The colour selector: the named colours with swatches, the packed value as
eight hexadecimal digits and four numbers of 0 to 255. The colorizer panel:
a header with the on/off switch, then the sections that grow and shrink in
height (fill type, colour, gradient), each placed right under the one before
and holding the gap after it, so that a collapsed section takes no room, and
the alpha modifier last.
"""

from editorskin import (COMBO_ARROW_W, F, at, button, check_box, child, fitting_children, fixed_axis, label, placed,
                        reaching_axis, text_box, vertical_scroll_bar)

SELECTOR = F + "ControlEditorDialog.ColorSelectorPanel"
EDITOR = F + "ControlEditorDialog.ColorizorEditorPanel"

ROW, GAP = 22, 4
SELECTOR_W = 264
SELECTOR_H = 3 * ROW + 2 * GAP
GRADIENT_H = 18 + SELECTOR_H + GAP + ROW + GAP + ROW
EDIT_H = ROW + GAP + SELECTOR_H + GAP + GRADIENT_H + GAP + ROW
PANEL_W = SELECTOR_W + 16
SWATCH_W = 28
HEADER_H = 22
PANEL_H = 6 + HEADER_H + GAP + EDIT_H + 8


def collapsible_axis(size):
    """A height of its own that grows back to size and shrinks to nothing."""
    axis = fixed_axis(0, size)
    axis["maxSize"]["absOffset"] = size
    return axis


def under(sibling, gap, axis):
    """The axis placed gap pixels under the sibling's bottom edge."""
    axis["position"]["reference"] = sibling
    axis["position"]["relOffset"] = 1.0
    axis["position"]["absOffset"] = gap
    return axis


def up_down(name, x, y, w, tab=0):
    return child(name, F + "NumericUpDown", "Editor.Colour.NumericUpDown", at(x, y, w, ROW, tab=tab))


def add(skin):
    s = skin
    hidden = ["Editor.Hidden"] * 14

    # A number entry: the text box and two arrow buttons at its right.
    s.control(F + "NumericUpDown", "Editor.Colour.NumericUpDown", ["Editor.Hidden"], [
        child("textBox", F + "TextBox", "Editor.TextBox", placed(reaching_axis(0, end=16), reaching_axis(0))),
        child("buttonUp", F + "Button", "Editor.Button",
              placed(fixed_axis(-16, 16, rel=1.0), fixed_axis(0, ROW // 2)), [("LABEL", "+")]),
        child("buttonDown", F + "Button", "Editor.Button",
              placed(fixed_axis(-16, 16, rel=1.0), fixed_axis(ROW // 2, ROW - ROW // 2)), [("LABEL", "-")]),
    ])

    # The named colours: rows with the swatch at the left in place of a
    # check box, in a list that drops below the closed box.
    s.control(F + "Button", "Editor.Colour.Swatch", hidden)
    faces = ["Editor.Well", "Editor.RowHover", "Editor.RowHover", "Editor.Well", "Editor.RowHover",
             "Editor.RowHover", "Editor.Well", "Editor.Selection", "Editor.SelectionHover",
             "Editor.SelectionHover", "Editor.Selection", "Editor.SelectionHover", "Editor.SelectionHover",
             "Editor.Well"]
    rows = []
    for i, face in enumerate(faces):
        ink = "Editor.InkLight" if 7 <= i <= 12 else ("Editor.InkDim" if i in (6, 13) else "Editor.Ink")
        rows.append(s.look(f"Editor.Colour.Row{i}", face, ink, 0.0, 0.5, text_left=SWATCH_W + 6))
    s.control(F + "ListBoxItemWithIcons", "Editor.Colour.Row", rows, [
        child("checkBox", F + "Button", "Editor.Colour.Swatch", at(3, 2, 24, 14)),
    ])
    row = child("templateItem", F + "ListBoxItemWithIcons", "Editor.Colour.Row",
                placed(reaching_axis(0), fixed_axis(0, 18)))
    s.control(F + "ListBoxWithIcons", "Editor.Colour.List", ["Editor.Well"], [row, vertical_scroll_bar(frame=1)])
    # The closed box shows the colour in a swatch at its left and the name
    # after it. The selector lays the colour over the look's whole client
    # area; the frame's parts, which must not overlap (they are drawn in no
    # set order), cover all of it but the swatch with white and draw the
    # outlines.
    sw = SWATCH_W

    def piece(part, x, y, w, h):
        return {"name": part, "offsetLeft": x, "offsetTop": y, "width": w, "height": h}

    # The drop-down arrow at the right, its rows between white pieces.
    arrow_left = SELECTOR_W - COMBO_ARROW_W

    def arrow_pieces(ink, well):
        rows = s.drop_arrow(ink)
        first, last = rows[0]["offsetTop"], rows[-1]["offsetTop"]
        pieces = [piece(well, arrow_left, 1, SELECTOR_W - 1 - arrow_left, first - 1),
                  piece(well, arrow_left, last + 1, SELECTOR_W - 1 - arrow_left, ROW - 2 - last)]
        for row in rows:
            end = SELECTOR_W + row["offsetRight"]
            start = end - row["width"]
            pieces += [piece(well, arrow_left, row["offsetTop"], start - arrow_left, 1),
                       piece(ink, start, row["offsetTop"], row["width"], 1),
                       piece(well, end, row["offsetTop"], SELECTOR_W - 1 - end, 1)]
        return pieces

    for name, outline, arrow in (("Editor.Colour.FieldFrame", "Editor.Border", "Editor.Ink"),
                                 ("Editor.Colour.FieldFocusFrame", "Editor.FocusBorder", "Editor.Ink"),
                                 ("Editor.Colour.FieldDisabledFrame", "Editor.Border", "Editor.InkDim")):
        well, border = "Editor.Well", "Editor.Border"
        s.non_client_lists.append({"name": name, "parts": [
            piece(outline, 0, 0, SELECTOR_W, 1), piece(outline, 0, ROW - 1, SELECTOR_W, 1),
            piece(outline, 0, 1, 1, ROW - 2), piece(outline, SELECTOR_W - 1, 1, 1, ROW - 2),
            piece(well, 1, 1, 2, ROW - 2), piece(well, 3, 1, sw + 2, 2), piece(well, 3, ROW - 3, sw + 2, 2),
            piece(border, 3, 3, sw + 2, 1), piece(border, 3, ROW - 4, sw + 2, 1),
            piece(border, 3, 4, 1, ROW - 8), piece(border, 4 + sw, 4, 1, ROW - 8),
            piece(well, 5 + sw, 1, arrow_left - 5 - sw, ROW - 2),
        ] + arrow_pieces(arrow, well)})
    swatch_field = s.look("Editor.Colour.Field", "Editor.Well", "Editor.Ink", 0.0, 0.5, inset=(1, 1, 1, 1),
                          text_left=sw + 10, text_right=COMBO_ARROW_W, frame="Editor.Colour.FieldFrame")
    swatch_focused = s.look("Editor.Colour.FieldFocused", "Editor.Well", "Editor.Ink", 0.0, 0.5, inset=(1, 1, 1, 1),
                            text_left=sw + 10, text_right=COMBO_ARROW_W, frame="Editor.Colour.FieldFocusFrame")
    swatch_disabled = s.look("Editor.Colour.FieldDisabled", "Editor.Face", "Editor.InkDim", 0.0, 0.5,
                             inset=(1, 1, 1, 1), text_left=sw + 10, text_right=COMBO_ARROW_W,
                             frame="Editor.Colour.FieldDisabledFrame")
    closed = [swatch_field, swatch_focused, swatch_field, swatch_focused, swatch_focused, swatch_focused,
              swatch_disabled]
    s.control(F + "ComboBoxWithIcons", "Editor.Colour.Combo", closed + closed, [
        child("listBox", F + "ListBoxWithIcons", "Editor.Colour.List",
              placed(reaching_axis(0), fixed_axis(0, 200, rel=1.0), visible=False, z=1000, clip=False)),
    ])

    # The colour selector.
    s.control(SELECTOR + ".HexPanel", "Editor.Colour.HexPanel", ["Editor.Hidden"], [
        label("labelHex", "ARGB", 0, 2, 40),
        text_box("textBox", 44, 0, 96, ROW, tab=1),
    ])
    numbers = []
    for i, letter in enumerate("RGBA"):
        numbers.append(label("label" + letter, letter, i * 66, 2, 12))
        numbers.append(up_down("numericUpDown" + letter, i * 66 + 14, 0, 50, tab=i + 1))
    s.control(SELECTOR + ".RGBEditPanel", "Editor.Colour.RGBPanel", ["Editor.Hidden"], numbers)
    s.control(SELECTOR, "Editor.Colour.Selector", ["Editor.Hidden"], [
        child("comboBoxColor", F + "ComboBoxWithIcons", "Editor.Colour.Combo", at(0, 0, SELECTOR_W, ROW, tab=1)),
        child("hexPanel", SELECTOR + ".HexPanel", "Editor.Colour.HexPanel", at(0, ROW + GAP, SELECTOR_W, ROW, tab=2)),
        child("rgbPanel", SELECTOR + ".RGBEditPanel", "Editor.Colour.RGBPanel",
              at(0, 2 * (ROW + GAP), SELECTOR_W, ROW, tab=3)),
    ])

    # The colorizer panel's sections.
    s.control(EDITOR + ".FillTypePanel", "Editor.Colour.FillTypePanel", ["Editor.Hidden"], [
        label("labelFillType", "Fill", 0, 2, 76),
        child("comboBoxFillType", F + "ComboBox", "Editor.ComboBox", at(80, 0, SELECTOR_W - 80, ROW, tab=1),
              [("ITEM.0", "Solid"), ("ITEM.1", "Linear gradient"), ("ITEM.2", "Radial gradient")],
              params=[("INITIAL_SELECTED_INDEX", "integer", "-1")]),
    ])
    s.control(EDITOR + ".XYValuesPanel", "Editor.Colour.XYPanel", ["Editor.Label"], [
        up_down("numericUpDownX", 80, 0, 88, tab=1),
        up_down("numericUpDownY", 176, 0, 88, tab=2),
    ])
    s.control(EDITOR + ".GardientEditPanel", "Editor.Colour.GradientPanel", ["Editor.Hidden"], [
        label("labelEndColor", "End colour", 0, 0, SELECTOR_W, 16),
        child("colorSelectorPanelGradientEndColor", SELECTOR, "Editor.Colour.Selector",
              placed(fixed_axis(0, SELECTOR_W), under("labelEndColor", 2, fixed_axis(0, SELECTOR_H)), tab=1)),
        child("xyValuesPanelGradientStart", EDITOR + ".XYValuesPanel", "Editor.Colour.XYPanel",
              placed(fixed_axis(0, SELECTOR_W), under("colorSelectorPanelGradientEndColor", GAP, fixed_axis(0, ROW)),
                     tab=2), [("LABEL", "Start X, Y")]),
        child("xyValuesPanelGradientEnd", EDITOR + ".XYValuesPanel", "Editor.Colour.XYPanel",
              placed(fixed_axis(0, SELECTOR_W), under("xyValuesPanelGradientStart", GAP, fixed_axis(0, ROW)),
                     tab=3), [("LABEL", "End X, Y")]),
    ])
    s.control(F + "ColorizorPanel.AlphaModPanel", "Editor.Colour.AlphaModPanel", ["Editor.Hidden"], [
        label("labelAlphaMod", "Alpha modifier", 0, 2, 100),
        up_down("numericUpDownAlphaMod", 104, 0, 88, tab=1),
    ])
    s.control(EDITOR, "Editor.Colour.EditPanel", ["Editor.Hidden"], [
        child("panelFillType", EDITOR + ".FillTypePanel", "Editor.Colour.FillTypePanel",
              placed(fixed_axis(0, SELECTOR_W), collapsible_axis(ROW + GAP), tab=1)),
        child("colorSelector", SELECTOR, "Editor.Colour.Selector",
              placed(fixed_axis(0, SELECTOR_W), under("panelFillType", 0, collapsible_axis(SELECTOR_H + GAP)), tab=2)),
        child("gradientEditPanel", EDITOR + ".GardientEditPanel", "Editor.Colour.GradientPanel",
              placed(fixed_axis(0, SELECTOR_W), under("colorSelector", 0, collapsible_axis(GRADIENT_H + GAP)), tab=3)),
        child("panelAlphaMod", F + "ColorizorPanel.AlphaModPanel", "Editor.Colour.AlphaModPanel",
              placed(fixed_axis(0, SELECTOR_W), under("gradientEditPanel", 0, fixed_axis(0, ROW)), tab=4)),
    ])
    s.control(F + "ColorizorPanel.HeaderPanel", "Editor.Colour.HeaderPanel", ["Editor.Hidden"], [
        check_box("buttonEnabled", "Colorizer", 0, 1, 200, tab=1),
    ])
    s.control(F + "ColorizorPanel", "Editor.Colour.Colorizer", ["Editor.Group"], [
        child("panelHeader", F + "ColorizorPanel.HeaderPanel", "Editor.Colour.HeaderPanel",
              placed(fixed_axis(8, SELECTOR_W), under_top(6, collapsible_axis(HEADER_H + GAP)), tab=1)),
        child("panelEditColorizer", EDITOR, "Editor.Colour.EditPanel",
              placed(fixed_axis(8, SELECTOR_W), under("panelHeader", 0, fitting_children(fixed_axis(0, EDIT_H))), tab=2)),
    ])

    # Made by name: each panel alone, as the editor's windows hold them.
    s.top_level(child("colorSelectorPanel", SELECTOR, "Editor.Colour.Selector",
                      placed(fixed_axis(0, SELECTOR_W), fixed_axis(0, SELECTOR_H))))
    s.top_level(child("colorizerEditPanel", F + "ColorizorPanel", "Editor.Colour.Colorizer",
                      placed(fixed_axis(0, PANEL_W), fixed_axis(0, PANEL_H))))


def under_top(gap, axis):
    axis["position"]["absOffset"] = gap
    return axis
