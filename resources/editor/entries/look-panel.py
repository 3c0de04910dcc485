"""The look edit panel: three groups one under the other.

The client area: a header with the override switch, the four client offsets
and the part of the client area, each section growing and shrinking in
height. The non-client list. The text: a header with the override and text
switches and the copy button, then the text's colour, its four edges, its
alignments and its font, which grow and shrink together.

The client area's part is a part edit panel and the non-client list a
non-client list edit panel, each at the size its own entry gives it.
"""

import importlib.util
import os

from editorskin import F, at, button, check_box, child, fitting_children, fixed_axis, label, placed


def _part_and_list_panels():
    """The entry of the part and non-client list panels, for their names and sizes."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "part-and-list-panels.py")
    place = importlib.util.spec_from_file_location("editor_entries_look_panel_parts", path)
    module = importlib.util.module_from_spec(place)
    place.loader.exec_module(module)
    return module


PANELS = _part_and_list_panels()

PANEL = F + "ControlEditorDialog.LookEditorPanel"
AMOUNTS = F + "ControlEditorDialog.RelativeAbsolutePanel"

ROW, GAP = 22, 4
WIDTH = 440
INNER = WIDTH - 16
LABEL_W = 70
FIELD_X = LABEL_W + 6
SELECTOR_H = 3 * ROW + 2 * GAP
FONT_W, FONT_H = 336, 164
POSITION_H = 2 * ROW + GAP
PART_W, PART_H = PANELS.PART_W, PANELS.PART_H
LIST_W, LIST_H = PANELS.LIST_W, PANELS.LIST_H
EDIT_H = SELECTOR_H + GAP + 4 * (ROW + GAP) + ROW + GAP + FONT_H
CLIENT_H = 6 + ROW + GAP + POSITION_H + GAP + PART_H + 8
TEXT_H = 6 + ROW + GAP + EDIT_H + 8
# Below a group's last section: its margin and its frame.
GROUP_END = 7


def collapsible(size, pos=0):
    """An axis of its own size that grows back to it and shrinks to nothing."""
    axis = fixed_axis(pos, size)
    axis["maxSize"]["absOffset"] = size
    return axis


def under(sibling, gap, axis):
    """The axis placed gap pixels under the sibling's bottom edge."""
    axis["position"]["reference"] = sibling
    axis["position"]["relOffset"] = 1.0
    axis["position"]["absOffset"] = gap
    return axis


def number_box(name, x, y, w, tab=0):
    return child(name, F + "NumericUpDown", "Editor.Layout.NumberBox", at(x, y, w, ROW, tab=tab))


def client_area(skin):
    skin.control(PANEL + ".ClientAreaDefinitionPanel.HeaderPanel", "Editor.Look.ClientHeader", ["Editor.Hidden"], [
        label("labelClientArea", "Client area", 0, 2, 200),
        child("buttonOverrideClientAreaDefinition", F + "Button", "Editor.CheckBox",
              placed(collapsible(100, INNER - 100), fixed_axis(1, 20), tab=1), [("LABEL", "Override")],
              params=[("AUTO_VALUE_SET", "bool", "true")]),
    ])
    skin.control(F + "Panel", "Editor.Look.EditPosition", ["Editor.Hidden"], [
        label("labelOffsetLeft", "Left", 0, 2, LABEL_W),
        number_box("numericUpDownClientOffsetLeft", FIELD_X, 0, 110, tab=1),
        label("labelOffsetTop", "Top", 200, 2, LABEL_W),
        number_box("numericUpDownClientOffsetTop", 200 + FIELD_X, 0, 110, tab=2),
        label("labelOffsetRight", "Right", 0, ROW + GAP + 2, LABEL_W),
        number_box("numericUpDownClientOffsetRight", FIELD_X, ROW + GAP, 110, tab=3),
        label("labelOffsetBottom", "Bottom", 200, ROW + GAP + 2, LABEL_W),
        number_box("numericUpDownClientOffsetBottom", 200 + FIELD_X, ROW + GAP, 110, tab=4),
    ])
    skin.control(PANEL + ".ClientPositionPanel", "Editor.Look.ClientPosition", ["Editor.Hidden"], [
        child("panelEditPosition", F + "Panel", "Editor.Look.EditPosition", at(0, 0, INNER, POSITION_H, tab=1)),
    ])
    skin.control(PANEL + ".ClientAreaDefinitionPanel", "Editor.Look.ClientArea", ["Editor.Group"], [
        child("panelHeader", PANEL + ".ClientAreaDefinitionPanel.HeaderPanel", "Editor.Look.ClientHeader",
              at(8, 6, INNER, ROW, tab=1)),
        # The offsets hold the gap under them, so that closed they leave none.
        child("panelClientPosition", PANEL + ".ClientPositionPanel", "Editor.Look.ClientPosition",
              placed(fixed_axis(8, INNER), under("panelHeader", GAP, collapsible(POSITION_H + GAP)), tab=2)),
        # The part panel's caption ("labelPart") names the client area here.
        # The part panel follows its own sections; the look panel closes it
        # (height 0) for a look without a client part of its own.
        child("panelPart", PANELS.PART, "Editor.Part",
              placed(fixed_axis(8, PART_W),
                     under("panelClientPosition", 0, fitting_children(fixed_axis(0, PART_H), GROUP_END)), tab=3)),
    ])
    return child("panelClientAreaDefinition", PANEL + ".ClientAreaDefinitionPanel", "Editor.Look.ClientArea",
                  placed(fixed_axis(0, WIDTH), fitting_children(fixed_axis(0, CLIENT_H), GROUP_END), tab=1))


def non_client_list():
    return child("panelNonClientList", PANELS.LIST, "Editor.NonClient",
                 placed(fixed_axis(0, LIST_W),
                        under("panelClientAreaDefinition", 6, fitting_children(fixed_axis(0, LIST_H), GROUP_END)),
                        tab=2))


def text(skin):
    skin.control(F + "TextDescriptorPanel.HeaderPanel", "Editor.Look.TextHeader", ["Editor.Hidden"], [
        label("labelText", "Text", 0, 2, 60),
        child("buttonOverrideTextDescriptor", F + "Button", "Editor.CheckBox",
              placed(collapsible(90, 64), fixed_axis(1, 20), tab=1), [("LABEL", "Override")],
              params=[("AUTO_VALUE_SET", "bool", "true")]),
        check_box("buttonIsEnabled", "Shown", 160, 1, 90, tab=2),
        button("buttonCopyToAllOtherLooks", "Copy to all looks", INNER - 130, 0, w=130, h=ROW, tab=3),
    ])
    rows = []
    y = SELECTOR_H + GAP
    for i, edge in enumerate(("Top", "Left", "Bottom", "Right")):
        rows.append(label("labelText" + edge, edge, 0, y + 2, LABEL_W))
        rows.append(child("relativeAbsolutePanelText" + edge, AMOUNTS, "Editor.Amounts",
                          at(FIELD_X, y, 324, ROW, tab=2 + i)))
        y += ROW + GAP
    rows += [
        label("labelHAlignment", "Align X", 0, y + 2, LABEL_W),
        number_box("numericUpDownHAlignment", FIELD_X, y, 100, tab=6),
        label("labelVAlignment", "Y", 190, y + 2, 20),
        number_box("numericUpDownVAlignment", 214, y, 100, tab=7),
    ]
    y += ROW + GAP
    skin.control(F + "Panel", "Editor.Look.EditText", ["Editor.Hidden"], [
        label("labelTextColour", "Colour", 0, 2, LABEL_W),
        child("colorSelectorPanelFontPartColorizor", F + "ControlEditorDialog.ColorSelectorPanel",
              "Editor.Colour.Selector", at(FIELD_X, 0, 264, SELECTOR_H, tab=1)),
    ] + rows + [
        label("labelFont", "Font", 0, y + 2, LABEL_W),
        child("font", F + "ControlEditorDialog.LayoutEditPanel.FontEditPanel", "Editor.FontSelection",
              at(FIELD_X, y, FONT_W, FONT_H, tab=8)),
    ])
    skin.control(PANEL + ".TextDescriptorPanel", "Editor.Look.Text", ["Editor.Group"], [
        child("panelHeader", F + "TextDescriptorPanel.HeaderPanel", "Editor.Look.TextHeader",
              at(8, 6, INNER, ROW, tab=1)),
        child("panelEditTextDescriptor", F + "Panel", "Editor.Look.EditText",
              placed(fixed_axis(8, INNER), under("panelHeader", GAP, collapsible(EDIT_H)), tab=2)),
    ])
    return child("panelTextDescriptor", PANEL + ".TextDescriptorPanel", "Editor.Look.Text",
                 placed(fixed_axis(0, WIDTH), under("panelNonClientList", 6, fitting_children(fixed_axis(0, TEXT_H), GROUP_END)),
                        tab=3))


def add(skin):
    children = [client_area(skin), non_client_list(), text(skin)]
    skin.control(PANEL, "Editor.Look.Panel", ["Editor.Face"], children)
    skin.top_level(child("lookEditPanel", PANEL, "Editor.Look.Panel",
                         placed(fixed_axis(0, WIDTH), fixed_axis(0, CLIENT_H + 6 + LIST_H + 6 + TEXT_H))))
