"""The part edit panel and the non-client list edit panel.

The part panel: a header, the name row (an editable name box and the
expand button), then the sections that grow and shrink in height, each
placed right under the one before and holding the gap after it, so that a
closed section takes no room: the image switch, the image file and offset,
the size, the resize type, the alpha-mask switch and its (empty) section,
and the colorizer panel last.

The non-client list panel: the override switch, the name row, the docked
part chooser with its add and remove buttons and the count, then the sides,
offsets and sizes of the chosen docked part and its part in a part panel.
"""

from editorskin import F, at, button, check_box, child, combo_box, fitting_children, fixed_axis, label, placed

PART = F + "PartPanel"
LIST = F + "NonClientListPanel"
PART_EDITOR = F + "ControlEditorDialog.LookEditorPanel.PartEditorPanel"
LIST_EDITOR = F + "ControlEditorDialog.LookEditorPanel.NonClientListEditorPanel"
XY = F + "ControlEditorDialog.ColorizorEditorPanel.XYValuesPanel"

ROW, GAP = 22, 4
INNER_W = 280
# The colorizer panel as the colour panels' entries make it.
COLORIZER_H = 314
IMAGE_H = ROW + GAP + ROW
EDITOR_H = 6 * (ROW + GAP) + IMAGE_H - ROW + COLORIZER_H + 8
PART_W = INNER_W + 16
PART_H = 4 + ROW + GAP + 24 + GAP + EDITOR_H + 8
DOCKING_H = 6 * (ROW + GAP)
LIST_H = 4 + ROW + GAP + 24 + GAP + ROW + GAP + DOCKING_H + GAP + PART_H + 8
LIST_W = PART_W + 16
# Below a group's last section: its margin and its frame.
GROUP_END = 7


def collapsible(size):
    """A height of its own that grows back to size and shrinks to nothing."""
    axis = fixed_axis(0, size)
    axis["maxSize"]["absOffset"] = size
    return axis


def wide_axis(x, width):
    """A width of its own at x that grows back to width and shrinks to nothing."""
    axis = fixed_axis(x, width)
    axis["maxSize"]["absOffset"] = width
    return axis


def under(sibling, gap, axis):
    """The axis placed gap pixels under the sibling's bottom edge."""
    axis["position"]["reference"] = sibling
    axis["position"]["relOffset"] = 1.0
    axis["position"]["absOffset"] = gap
    return axis


def first(gap, axis):
    axis["position"]["absOffset"] = gap
    return axis


def section(name, cls, skin, x, width, height, above=None, tab=0, shrinks_across=False, top=4):
    """A section at x, right under the named sibling (or top pixels from the
    top). The gap after it is its own lowest GAP pixels, so that a closed
    section leaves no gap behind."""
    y_axis = collapsible(height + GAP)
    y_axis = under(above, 0, y_axis) if above else first(top, y_axis)
    x_axis = collapsible(width) if shrinks_across else fixed_axis(x, width)
    if shrinks_across:
        x_axis["position"]["absOffset"] = x
    return child(name, cls, skin, placed(x_axis, y_axis, tab=tab))


def number_box(name, x, y, w, tab=0):
    return child(name, F + "NumericUpDown", "Editor.NumericUpDown", at(x, y, w, ROW, tab=tab))


def toggle(name, x, y, tab=0):
    """The expand button: a small toggle showing "+"."""
    return child(name, F + "Button", "Editor.Button", at(x, y, 24, 24, tab=tab), [("LABEL", "+")])


def part_panel(s):
    s.control(PART + ".HeaderPanel", "Editor.Part.Header", ["Editor.Hidden"], [
        # A look panel names its part after the client area.
        child("labelPart", F + "Label", "Editor.Label", at(0, 2, 200, 18),
              [("LABEL", "Visual part"), ("LABEL_CLIENT_AREA_DEFINITION", "Part of the client area")]),
    ])
    s.control(PART + ".NameAndCollapseButtonPanel", "Editor.Part.Name", ["Editor.Hidden"], [
        combo_box("comboTextBoxPartName", 0, 1, INNER_W - 30, tab=1, editable=True),
        toggle("buttonExpandCollapse", INNER_W - 24, 0, tab=2),
    ])
    s.control(PART_EDITOR + ".ImageSettingsEditPanel.HeaderPanel", "Editor.Part.ImageHeader", ["Editor.Hidden"], [
        check_box("buttonUsesImageFile", "Image file", 0, 1, 200, tab=1),
    ])
    s.control(PART_EDITOR + ".ImageSettingsEditPanel.SettingsPanel", "Editor.Part.Image", ["Editor.Hidden"], [
        label("labelImageFile", "File", 0, 2, 76),
        combo_box("comboBoxImageFile", 80, 0, INNER_W - 96, tab=1),
        child("xyValuesPanelOffset", XY, "Editor.Colour.XYPanel", at(0, ROW + GAP, INNER_W - 16, ROW, tab=2),
              [("LABEL", "Offset X, Y")]),
    ])
    s.control(PART_EDITOR + ".SizePanelEdit", "Editor.Part.Size", ["Editor.Hidden"], [
        label("labelSize", "Size", 0, 2, 80),
        number_box("numericUpDownWidth", 80, 0, 88, tab=1),
        number_box("numericUpDownHeight", 176, 0, 88, tab=2),
    ])
    s.control(PART_EDITOR + ".ResizeTypePanel", "Editor.Part.Resize", ["Editor.Hidden"], [
        label("labelResizeType", "Resize", 0, 2, 76),
        combo_box("comboBoxResizeType", 80, 0, INNER_W - 96, tab=1,
                  table=[("ITEM.0", "Stretch"), ("ITEM.1", "Tile"), ("ITEM.2", "Center")]),
    ])
    s.control(PART_EDITOR + ".AlphaMaskHeaderPanel", "Editor.Part.MaskHeader", ["Editor.Hidden"], [
        check_box("buttonUsesAlphaMask", "Alpha mask", 0, 1, 200, tab=1),
    ])
    s.control(F + "Panel", "Editor.Part.Mask", ["Editor.Hidden"], [
        label("labelNoAlphaMask", "No alpha-mask image", 20, 2, 200, skin="Editor.Caption"),
    ])
    w = INNER_W
    s.control(PART_EDITOR, "Editor.Part.Editor", ["Editor.Hidden"], [
        section("paneImageSettingsHeader", PART_EDITOR + ".ImageSettingsEditPanel.HeaderPanel",
                "Editor.Part.ImageHeader", 0, w, ROW, tab=1, top=0),
        section("panelImageSettingsEditor", PART_EDITOR + ".ImageSettingsEditPanel.SettingsPanel",
                "Editor.Part.Image", 0, w, IMAGE_H, "paneImageSettingsHeader", tab=2),
        section("panelPartSize", PART_EDITOR + ".SizePanelEdit", "Editor.Part.Size", 0, w, ROW,
                "panelImageSettingsEditor", tab=3),
        section("panelResizeType", PART_EDITOR + ".ResizeTypePanel", "Editor.Part.Resize", 0, w, ROW,
                "panelPartSize", tab=4),
        section("panelAlphaMaskSettingsHeader", PART_EDITOR + ".AlphaMaskHeaderPanel", "Editor.Part.MaskHeader",
                0, w, ROW, "panelResizeType", tab=5),
        section("panelAlphaMaskSetingsEditor", F + "Panel", "Editor.Part.Mask", 0, w, ROW,
                "panelAlphaMaskSettingsHeader", tab=6),
        child("colorizorPanel", F + "ColorizorPanel", "Editor.Colour.Colorizer",
              placed(fixed_axis(0, w),
                     under("panelAlphaMaskSetingsEditor", 0, fitting_children(fixed_axis(0, COLORIZER_H), GROUP_END)),
                     tab=7)),
    ])
    s.control(PART, "Editor.Part", ["Editor.Group"], [
        section("panelHeader", PART + ".HeaderPanel", "Editor.Part.Header", 8, w, ROW, tab=1),
        section("panelNameCollapseButton", PART + ".NameAndCollapseButtonPanel", "Editor.Part.Name", 8, w, 24,
                "panelHeader", tab=2),
        child("panelPartEditor", PART_EDITOR, "Editor.Part.Editor",
              placed(fixed_axis(8, w), under("panelNameCollapseButton", 0, fitting_children(fixed_axis(0, EDITOR_H))),
                     tab=3)),
    ])


def list_panel(s):
    w = INNER_W + 16
    s.control(LIST + ".HeaderPanel", "Editor.NonClient.Header", ["Editor.Hidden"], [
        label("labelNonClientList", "Non-client list", 0, 2, 120),
        # Shrinks away where no override is offered and grows back where it is.
        child("buttonOverrideNonClientList", F + "Button", "Editor.CheckBox",
              placed(wide_axis(130, 120), fixed_axis(1, 20), tab=1), [("LABEL", "Own list")],
              params=[("AUTO_VALUE_SET", "bool", "true")]),
    ])
    s.control(LIST + ".NameAndCollapseButtonPanel", "Editor.NonClient.Name", ["Editor.Hidden"], [
        combo_box("comboTextBoxName", 0, 1, w - 30, tab=1, editable=True),
        toggle("buttonExpandCollapse", w - 24, 0, tab=2),
    ])
    s.control(LIST + ".DockedPartSelectionPanel", "Editor.NonClient.Selection", ["Editor.Hidden"], [
        combo_box("comboBoxShowDockedPart", 0, 0, 120, tab=1),
        child("labelNumberDockedParts", F + "Label", "Editor.Label", at(126, 2, 80, 18),
              [("LABEL", "of %d")]),
        button("buttonAddDockedPart", "Add", w - 130, 0, 62, ROW, tab=2),
        button("buttonRemoveDockedPart", "Remove", w - 64, 0, 64, ROW, tab=3),
    ])
    rows = []
    sides = [("Left", "Left"), ("Top", "Top"), ("Right", "Right"), ("Bottom", "Bottom")]
    for i, (side, text) in enumerate(sides):
        y = i * (ROW + GAP)
        rows.append(check_box("buttonEnabled" + side, text, 0, y + 1, 90, tab=2 * i + 1))
        rows.append(label("label" + side + "Offset", "offset", 96, y + 2, 60))
        rows.append(number_box("numericUpDownDocking" + side, 160, y, 100, tab=2 * i + 2))
    for i, (size, text) in enumerate([("Width", "Own width"), ("Height", "Own height")]):
        y = (4 + i) * (ROW + GAP)
        rows.append(check_box("buttonEnabled" + size, text, 0, y + 1, 150, tab=9 + 2 * i))
        rows.append(number_box("numericUpDownDocking" + size, 160, y, 100, tab=10 + 2 * i))
    s.control(LIST_EDITOR + ".DockingPanel", "Editor.NonClient.Docking", ["Editor.Hidden"], rows)
    # The docking rows one pixel down: with them and the part closed, the
    # editor still has children reaching below its top, which is what lets
    # it fit them (a limit by children of no extent limits nothing).
    s.control(LIST_EDITOR, "Editor.NonClient.Editor", ["Editor.Hidden"], [
        section("panelDocking", LIST_EDITOR + ".DockingPanel", "Editor.NonClient.Docking", 0, w, DOCKING_H, tab=1,
                top=1),
        child("panelPart", PART, "Editor.Part",
              placed(fixed_axis(0, PART_W), under("panelDocking", 0, fitting_children(fixed_axis(0, PART_H), GROUP_END)),
                     tab=2)),
    ])
    header = section("panelHeader", LIST + ".HeaderPanel", "Editor.NonClient.Header", 8, w, ROW, tab=1)
    s.control(LIST, "Editor.NonClient", ["Editor.Group"], [
        header,
        section("panelNameCollapseButton", LIST + ".NameAndCollapseButtonPanel", "Editor.NonClient.Name", 8, w, 24,
                "panelHeader", tab=2),
        section("panelDockedPartSelection", LIST + ".DockedPartSelectionPanel", "Editor.NonClient.Selection", 8, w,
                ROW, "panelNameCollapseButton", tab=3),
        child("panelEditNonClientList", LIST_EDITOR, "Editor.NonClient.Editor",
              placed(fixed_axis(8, w),
                     under("panelDockedPartSelection", 0, fitting_children(fixed_axis(0, DOCKING_H + GAP + PART_H))),
                     tab=4)),
    ])


def add(skin):
    part_panel(skin)
    list_panel(skin)
    # Made by name: each panel alone, as the editor's windows hold them.
    skin.top_level(child("partEditPanel", PART, "Editor.Part", placed(fixed_axis(0, PART_W), fixed_axis(0, PART_H))))
    skin.top_level(child("nonClientListEditPanel", LIST, "Editor.NonClient",
                         placed(fixed_axis(0, LIST_W), fixed_axis(0, LIST_H))))
