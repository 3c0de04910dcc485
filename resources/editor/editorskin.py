"""Helpers for the skin editor's own app skin, "Framework.Skinning".

make-editor-skin.py builds the skin: the shared colours, parts, looks and
control skins below, then every module in entries/ in the order of its file
name. A module defines add(skin) and adds its windows and panels with the
helpers here: skin.control(...) for a control skin, skin.top_level(...) for a
window or panel that code creates by name. Every name here begins "Editor."
so that it never meets a name of the description being edited.
"""

EN = 9
F = "Framework."


def strings(entries):
    """[(id, English text)] as a string table."""
    return [{"id": k, "strings": [{"lcid": EN, "text": v}]} for k, v in entries]


def fixed_axis(pos, size, reference="client", rel=0.0, anchor=0.0):
    return {
        "position": {"anchor": anchor, "docked": False, "reference": reference, "relOffset": rel, "absOffset": pos},
        "size": {"reference": "self", "relOffset": 0.0, "absOffset": size},
        "minSize": {"reference": "self", "relOffset": 0.0, "absOffset": 0},
        "maxSize": {"reference": "self", "relOffset": 0.0, "absOffset": 0},
    }


def reaching_axis(pos, reference="client", rel=0.0, end=0):
    """From the position to end pixels before the end of the parent's client area.
    A size of another reference than "self" names the far edge, not a length."""
    return {
        "position": {"anchor": 0.0, "docked": False, "reference": reference, "relOffset": rel, "absOffset": pos},
        "size": {"reference": "client", "relOffset": 1.0, "absOffset": -end},
        "minSize": {"reference": "self", "relOffset": 0.0, "absOffset": 0},
        "maxSize": {"reference": "self", "relOffset": 0.0, "absOffset": 0},
    }


def reaching_sibling_axis(pos, sibling):
    """From the position to the near edge of the sibling of that name (its
    left or top edge), wherever the sibling is laid out; the sibling comes
    first among the children, so that a change of it lays this one out
    again."""
    return {
        "position": {"anchor": 0.0, "docked": False, "reference": "client", "relOffset": 0.0, "absOffset": pos},
        "size": {"reference": sibling, "relOffset": 0.0, "absOffset": 0},
        "minSize": {"reference": "self", "relOffset": 0.0, "absOffset": 0},
        "maxSize": {"reference": "self", "relOffset": 0.0, "absOffset": 0},
    }


def fitting_children(axis, margin=0):
    """The axis no taller (or wider) than its children need, plus margin
    pixels after the last of them: a group follows its sections as they
    open and close, up to the size the axis gives it."""
    axis["maxSize"] = {"reference": "children", "relOffset": 1.0, "absOffset": margin}
    return axis


SCROLL_BAR_W = 16
# The room at the right of a drop-down box that its arrow takes.
COMBO_ARROW_W = 20


def vertical_scroll_bar(frame=0, top=0):
    """A scroll view's "vBar": along its right edge, from top pixels below
    its client area's top to its bottom, inside a frame of that many pixels,
    staying in place as the view scrolls."""
    x_axis = {
        "position": {"anchor": 1.0, "docked": True, "reference": "parent", "relOffset": 1.0, "absOffset": -frame},
        "size": {"reference": "self", "relOffset": 0.0, "absOffset": SCROLL_BAR_W},
        "minSize": {"reference": "self", "relOffset": 0.0, "absOffset": 0},
        "maxSize": {"reference": "self", "relOffset": 0.0, "absOffset": 0},
    }
    y_axis = {
        "position": {"anchor": 0.0, "docked": True, "reference": "parent", "relOffset": 0.0,
                     "absOffset": frame + top},
        "size": {"reference": "parent", "relOffset": 1.0, "absOffset": -frame},
        "minSize": {"reference": "self", "relOffset": 0.0, "absOffset": 0},
        "maxSize": {"reference": "self", "relOffset": 0.0, "absOffset": 0},
    }
    return child("vBar", F + "ScrollBar", "Editor.VScrollBar", placed(x_axis, y_axis, z=10))


def table_height(room, top, row_h):
    """The height of a table inside a one-pixel frame, with top pixels of
    headers, that holds as many whole rows of row_h pixels as fit in room
    pixels: its last row that shows is drawn whole, and scrolled to its end
    it leaves no part of a row under its last one."""
    return 2 + top + (room - 2 - top) // row_h * row_h


def table_children(columns, top, header=None):
    """The children of a table (a multi-column list box) inside a one-pixel
    frame. columns: [(header text, width, column skin, font)], placed side
    by side from x = 1; the last column's width is taken up to the table's
    vertical bar, which shows when the rows do not fit, and its header's up
    to the right edge. The columns reach from top to the bottom. header:
    (skin, height, font) of the header buttons above the columns, or None."""
    children = [vertical_scroll_bar(frame=1, top=top)]
    x = 1
    for i, (text, w, skin, column_font) in enumerate(columns, start=1):
        last = i == len(columns)
        if header:
            header_skin, header_h, header_font = header
            children.append(child(f"buttonColumnHeader{i}", F + "Button", header_skin,
                                  placed(reaching_axis(x) if last else fixed_axis(x, w), fixed_axis(0, header_h)),
                                  [("LABEL", text)], font=header_font))
        children.append(child(f"listboxNoScroll{i}", F + "ListBox", skin,
                              placed(reaching_sibling_axis(x, "vBar") if last else fixed_axis(x, w),
                                     reaching_axis(top)), font=column_font))
        x += w or 0
    return children


def window_axis(size):
    """A window's axis: fixed size, also as its minimum and maximum."""
    axis = fixed_axis(0, size, reference="parent")
    axis["minSize"]["absOffset"] = size
    axis["maxSize"]["absOffset"] = size
    return axis


class Orders:
    """Layout order, counted up through one skin."""
    value = 0


def placed(x_axis, y_axis, visible=True, z=0, tab=0, clip=True):
    Orders.value += 1
    return {"clip": clip, "zOrder": z, "lOrder": Orders.value, "tabStop": tab, "visible": visible,
            "xPlacement": x_axis, "yPlacement": y_axis}


def at(x, y, w, h, **flags):
    return placed(fixed_axis(x, w), fixed_axis(y, h), **flags)


def window(w, h):
    """The layout of a top-level window of fixed size."""
    return placed(window_axis(w), window_axis(h))


def font(size=9.0, style=0):
    return {"inheritsFromParent": False, "sizeIsRelative": False, "family": "DejaVu Sans", "size": size,
            "style": style, "xOverflow": "clip", "yOverflow": "clip"}


NORMAL, BOLD = font(9.0), font(9.0, 1)


def child(name, cls, skin, layout, table=None, font=None, params=None):
    """One child entry. params: [(id, "bool" | "integer" | "real" | "string", value text)]."""
    entry = {"name": name, "class": cls, "skin": skin, "layout": layout}
    if table:
        entry["stringTable"] = strings(table)
    if font:
        entry["font"] = font
    if params:
        entry["createParams"] = [{"id": k, "type": t, "value": v} for k, t, v in params]
    return entry


# Children of the shared kinds, by position and size.
def label(name, text, x, y, w, h=18, skin="Editor.Label"):
    return child(name, F + "Label", skin, at(x, y, w, h), [("LABEL", text)])


def button(name, text, x, y, w=80, h=24, tab=0, skin="Editor.Button"):
    return child(name, F + "Button", skin, at(x, y, w, h, tab=tab), [("LABEL", text)])


def check_box(name, text, x, y, w, h=20, tab=0, radio=False):
    params = [("AUTO_VALUE_SET", "bool", "true")]
    if radio:
        params.append(("IS_RADIO", "bool", "true"))
    return child(name, F + "Button", "Editor.CheckBox", at(x, y, w, h, tab=tab), [("LABEL", text)],
                 params=params)


def text_box(name, x, y, w, h=22, tab=0, table=None):
    return child(name, F + "TextBox", "Editor.TextBox", at(x, y, w, h, tab=tab), table)


def combo_box(name, x, y, w, h=22, tab=0, editable=False, table=None):
    return child(name, F + "ComboBox", "Editor.ComboBox.Editable" if editable else "Editor.ComboBox",
                 at(x, y, w, h, tab=tab), table)


def number_box(name, x, y, w, h=22, tab=0):
    return child(name, F + "NumericUpDown", "Editor.NumericUpDown", at(x, y, w, h, tab=tab))


def list_box(name, x, y, w, h, tab=0):
    return child(name, F + "ListBox", "Editor.List", at(x, y, w, h, tab=tab))


def ok_cancel(width, y, tab=90):
    """"buttonOK" and "buttonCancel" at the right of a dialog of that width."""
    return [button("buttonOK", "OK", width - 180, y, tab=tab),
            button("buttonCancel", "Cancel", width - 92, y, tab=tab + 1)]


class Skin:
    """The app skin being built: its named items and its control skins."""

    def __init__(self):
        self.colorizers = []
        self.parts = []
        self.non_client_lists = []
        self.looks = []
        self.controls = []
        self.top = []
        self.table = []

    # --- Items ------------------------------------------------------------------------

    def solid(self, name, colour, w=8, h=8):
        """A colorizer and a part of the same name."""
        self.colorizers.append({"name": name, "type": "solid", "color": colour})
        self.parts.append({"name": name, "width": w, "height": h, "resize": "stretch", "colorizer": name})
        return name

    def frame(self, name, part, width=1):
        self.non_client_lists.append({"name": name, "parts": [
            {"name": part, "offsetLeft": 0, "offsetTop": 0, "offsetRight": 0, "height": width},
            {"name": part, "offsetLeft": 0, "offsetBottom": 0, "offsetRight": 0, "height": width},
            {"name": part, "offsetLeft": 0, "offsetTop": 0, "offsetBottom": 0, "width": width},
            {"name": part, "offsetRight": 0, "offsetTop": 0, "offsetBottom": 0, "width": width},
        ]})
        return name

    def look(self, name, client, text=None, x_align=0.0, y_align=0.5, inset=(0, 0, 0, 0), text_left=0,
             text_right=0, frame=None):
        """inset: how far the client area lies inside each edge (left, top, right, bottom).
        A client part's right and bottom offsets are added to those edges, so they are
        written negated: an inset of 1 keeps a one-pixel frame free on every side."""
        entry = {"name": name,
                 "clientPart": {"name": client, "offsetLeft": inset[0], "offsetTop": inset[1],
                                "offsetRight": -inset[2], "offsetBottom": -inset[3]}}
        if frame:
            entry["nonClientList"] = frame
        if text:
            entry["text"] = {"xAlignment": x_align, "xRelOffset": [0.0, 1.0], "xAbsOffset": [text_left, -text_right],
                             "yAlignment": y_align, "yRelOffset": [0.0, 1.0], "yAbsOffset": [0, 0], "part": text}
        self.looks.append(entry)
        return name

    def menu_row_looks(self, prefix, faces, text_left):
        """The 14 looks of a menu row from (face, ink) pairs by look index; the
        sub-menu looks (3 to 5 and 10 to 12) carry an arrow at the right."""
        names = []
        for i, (face, ink) in enumerate(faces):
            arrow = None
            if 3 <= i <= 5:
                arrow = "Editor.SubMenuArrow"
            elif 10 <= i <= 12:
                arrow = "Editor.SubMenuArrowLight"
            names.append(self.look(f"{prefix}{i}", face, ink, 0.0, 0.5, text_left=text_left, frame=arrow))
        return names

    def arrow(self, name, part, row_h=20, right=8, depth=5):
        """A small triangle pointing right, made of one-pixel columns, its tip
        right pixels from the right edge and its middle on the row's middle."""
        columns = []
        for k in range(depth):
            height = 2 * (depth - k) - 1
            columns.append({"name": part, "offsetRight": -(right + depth - 1 - k), "width": 1,
                            "offsetTop": row_h // 2 - (depth - k), "height": height})
        self.non_client_lists.append({"name": name, "parts": columns})
        return name

    def drop_arrow(self, part, top=9, right=6, depth=4):
        """The parts of a small triangle pointing down, made of one-pixel rows,
        its widest row top pixels from the top edge and its middle column
        right + depth - 1 pixels from the right edge."""
        return [{"name": part, "offsetRight": -(right + k), "width": 2 * (depth - k) - 1,
                 "offsetTop": top + k, "height": 1} for k in range(depth)]

    # --- Controls ---------------------------------------------------------------------

    def control(self, cls, skin, looks, children=None):
        """A control skin: class, skin name, look names, sub-control entries."""
        entry = {"class": cls, "skin": skin, "lookList": list(looks)}
        if children:
            entry["subControls"] = children
        self.controls.append(entry)

    def top_level(self, entry):
        """A window or panel of the editor, created by its name."""
        self.top.append(entry)

    def strings(self, entries):
        """Ids of the editor skin's own string table: [(id, English text)]."""
        self.table.extend(entries)

    def document(self):
        doc = {"font": {"family": "DejaVu Sans", "size": 9.0, "style": 0},
               "colorizers": self.colorizers, "parts": self.parts, "nonClientLists": self.non_client_lists,
               "looks": self.looks, "controls": self.controls}
        if self.table:
            doc["stringTable"] = strings(self.table)
        doc["subControls"] = self.top
        return doc


def row_faces():
    """(face, ink) of a list row by look index: 0-2 plain, 3-5 alternate, 6
    disabled, 7-12 the same selected, 13 a separator."""
    faces = ["Editor.Well", "Editor.RowHover", "Editor.RowHover", "Editor.Well", "Editor.RowHover",
             "Editor.RowHover", "Editor.Well", "Editor.Selection", "Editor.SelectionHover",
             "Editor.SelectionHover", "Editor.Selection", "Editor.SelectionHover", "Editor.SelectionHover",
             "Editor.Well"]
    return [(face, "Editor.InkLight" if 7 <= i <= 12 else ("Editor.InkDim" if i in (6, 13) else "Editor.Ink"))
            for i, face in enumerate(faces)]


def add_shared(skin):
    """Colours, looks and the control skins every editor window uses."""
    s = skin
    s.solid("Editor.Clear", "#00000000")
    s.solid("Editor.Face", "#ECECECFF")
    s.solid("Editor.Well", "#FFFFFFFF")
    s.solid("Editor.Border", "#8C8C8CFF")
    s.solid("Editor.FocusBorder", "#3874D8FF")
    s.solid("Editor.Ink", "#1E1E1EFF")
    s.solid("Editor.InkLight", "#FFFFFFFF")
    s.solid("Editor.InkDim", "#8A8A8AFF")
    s.solid("Editor.Button", "#DCDCDCFF")
    s.solid("Editor.ButtonHover", "#E8E8F0FF")
    s.solid("Editor.ButtonPressed", "#C4C4D0FF")
    s.solid("Editor.On", "#3874D8FF")
    s.solid("Editor.OnHover", "#4C84E0FF")
    s.solid("Editor.OnPressed", "#2C5CB0FF")
    s.solid("Editor.RowHover", "#E4ECFAFF")
    s.solid("Editor.Selection", "#3874D8FF")
    s.solid("Editor.SelectionHover", "#4C84E0FF")
    s.solid("Editor.SelectionBlend", "#3874D880")
    s.frame("Editor.Outline", "Editor.Border")
    s.frame("Editor.FocusOutline", "Editor.FocusBorder")
    s.arrow("Editor.SubMenuArrow", "Editor.Ink")
    s.arrow("Editor.SubMenuArrowLight", "Editor.InkLight")
    # A check box: the box at the left, 3 pixels from the top, text after
    # it. A list's parts may be drawn in any order, so none overlaps.
    for name, part in (("Editor.CheckOff", "Editor.Well"), ("Editor.CheckOffHover", "Editor.RowHover"),
                       ("Editor.CheckOn", "Editor.On"), ("Editor.CheckOnHover", "Editor.OnHover")):
        s.non_client_lists.append({"name": name, "parts": [
            {"name": "Editor.Border", "offsetLeft": 0, "offsetTop": 3, "width": 14, "height": 1},
            {"name": "Editor.Border", "offsetLeft": 0, "offsetTop": 16, "width": 14, "height": 1},
            {"name": "Editor.Border", "offsetLeft": 0, "offsetTop": 4, "width": 1, "height": 12},
            {"name": "Editor.Border", "offsetLeft": 13, "offsetTop": 4, "width": 1, "height": 12},
            {"name": part, "offsetLeft": 1, "offsetTop": 4, "width": 12, "height": 12},
        ]})

    s.look("Editor.Hidden", "Editor.Clear")
    s.look("Editor.Face", "Editor.Face")
    s.look("Editor.Dialog", "Editor.Face", inset=(1, 1, 1, 1), frame="Editor.Outline")
    s.look("Editor.Group", "Editor.Face", "Editor.InkDim", 0.0, 0.0, inset=(1, 1, 1, 1), text_left=6,
           frame="Editor.Outline")
    s.look("Editor.Well", "Editor.Well", inset=(1, 1, 1, 1), frame="Editor.Outline")
    s.look("Editor.Label", "Editor.Clear", "Editor.Ink", 0.0, 0.5)
    s.look("Editor.LabelRight", "Editor.Clear", "Editor.Ink", 1.0, 0.5)
    s.look("Editor.Caption", "Editor.Clear", "Editor.InkDim", 0.0, 0.5)

    def button_looks(prefix, faces, ink):
        # Normal, hover, pressed; the same with the focus; disabled.
        normal, hover, pressed = faces
        names = []
        for i, face in enumerate([normal, hover, pressed, normal, hover, pressed, normal]):
            outline = "Editor.FocusOutline" if 3 <= i <= 5 else "Editor.Outline"
            names.append(s.look(f"{prefix}{i}", face, ink if i < 6 else "Editor.InkDim", 0.5, 0.5,
                                inset=(1, 1, 1, 1), frame=outline))
        return names

    off = button_looks("Editor.ButtonOff", ("Editor.Button", "Editor.ButtonHover", "Editor.ButtonPressed"),
                       "Editor.Ink")
    on = button_looks("Editor.ButtonOn", ("Editor.On", "Editor.OnHover", "Editor.OnPressed"), "Editor.InkLight")
    check = []
    for i, frame in enumerate(["Editor.CheckOff", "Editor.CheckOffHover", "Editor.CheckOffHover"] * 2 +
                              ["Editor.CheckOff"] +
                              ["Editor.CheckOn", "Editor.CheckOnHover", "Editor.CheckOnHover"] * 2 +
                              ["Editor.CheckOn"]):
        ink = "Editor.InkDim" if i in (6, 13) else "Editor.Ink"
        check.append(s.look(f"Editor.Check{i}", "Editor.Clear", ink, 0.0, 0.5, text_left=20, frame=frame))

    # Text box: 0 normal, 1 hover, 2 under the prompt, 3 and 4 focused, 6
    # disabled, 9 the prompt, 10 and 11 the selection over the text.
    field = s.look("Editor.Field", "Editor.Well", "Editor.Ink", 0.0, 0.5, inset=(1, 1, 1, 1), text_left=4,
                   text_right=4, frame="Editor.Outline")
    focused = s.look("Editor.FieldFocused", "Editor.Well", "Editor.Ink", 0.0, 0.5, inset=(1, 1, 1, 1),
                     text_left=4, text_right=4, frame="Editor.FocusOutline")
    disabled = s.look("Editor.FieldDisabled", "Editor.Face", "Editor.InkDim", 0.0, 0.5, inset=(1, 1, 1, 1),
                      text_left=4, text_right=4, frame="Editor.Outline")
    prompt = s.look("Editor.FieldPrompt", "Editor.Clear", "Editor.InkDim", 0.0, 0.5, inset=(1, 1, 1, 1),
                    text_left=4, text_right=4)
    highlight = s.look("Editor.FieldSelection", "Editor.SelectionBlend", "Editor.InkLight", 0.0, 0.5,
                       inset=(1, 1, 1, 1), text_left=4, text_right=4)
    text_box = [field, field, field, focused, focused, focused, disabled, field, field, prompt, highlight,
                highlight]

    rows = [s.look(f"Editor.Row{i}", face, ink, 0.0, 0.5, text_left=4) for i, (face, ink) in enumerate(row_faces())]

    # A drop-down box: the text box's field with an arrow at the right.
    def combo_look(name, face, ink, outline, arrow_ink):
        frame = name + "Frame"
        s.non_client_lists.append({"name": frame, "parts": [
            dict(p) for p in next(n for n in s.non_client_lists if n["name"] == outline)["parts"]
        ] + s.drop_arrow(arrow_ink)})
        return s.look(name, face, ink, 0.0, 0.5, inset=(1, 1, 1, 1), text_left=4, text_right=COMBO_ARROW_W,
                      frame=frame)

    combo_field = combo_look("Editor.ComboField", "Editor.Well", "Editor.Ink", "Editor.Outline", "Editor.Ink")
    combo_focused = combo_look("Editor.ComboFieldFocused", "Editor.Well", "Editor.Ink", "Editor.FocusOutline",
                               "Editor.Ink")
    combo_disabled = combo_look("Editor.ComboFieldDisabled", "Editor.Face", "Editor.InkDim", "Editor.Outline",
                                "Editor.InkDim")
    combo = [combo_field, combo_focused, combo_field, combo_focused, combo_focused, combo_focused, combo_disabled]

    s.control(F + "Dialog", "Editor.Dialog", ["Editor.Dialog"])
    s.control(F + "Panel", "Editor.Panel", ["Editor.Face"])
    s.control(F + "Panel", "Editor.Clear", ["Editor.Hidden"])
    s.control(F + "Panel", "Editor.Group", ["Editor.Group"])
    s.control(F + "Label", "Editor.Label", ["Editor.Label"])
    s.control(F + "Label", "Editor.Label.Right", ["Editor.LabelRight"])
    s.control(F + "Label", "Editor.Caption", ["Editor.Caption"])
    s.control(F + "Button", "Editor.Button", off + on)
    s.control(F + "Button", "Editor.CheckBox", check)
    s.control(F + "TextBox", "Editor.TextBox", text_box)
    s.control(F + "ListBoxItem", "Editor.Row", rows)
    row = child("templateItem", F + "ListBoxItem", "Editor.Row", placed(reaching_axis(0), fixed_axis(0, 18)))
    # Lists scroll with a bar inside their frame when their rows do not fit.
    s.control(F + "ListBox", "Editor.List", ["Editor.Well"], [row, vertical_scroll_bar(frame=1)])
    s.control(F + "ListBox", "Editor.DropList", ["Editor.Well"], [row, vertical_scroll_bar(frame=1)])

    def drop_list():
        # Below the closed box, as wide as it, above everything else.
        return child("listBox", F + "ListBox", "Editor.DropList",
                     placed(reaching_axis(0), fixed_axis(0, 110, rel=1.0), visible=False, z=1000, clip=False))

    # A number entry: its text box, and at the right the up and down
    # buttons, each half as high, so that the entry fits whatever height it
    # is given. "Editor.NumberCell" is the one edited in a table's row, whose
    # buttons are too low for the field's font.
    arrows = button_looks("Editor.Arrow", ("Editor.Button", "Editor.ButtonHover", "Editor.ButtonPressed"),
                          "Editor.Ink")
    s.control(F + "Button", "Editor.Arrow", arrows + arrows)
    upper_half = fixed_axis(0, 0) | {"size": {"reference": "client", "relOffset": 0.5, "absOffset": 0}}
    for skin_name, label_font in (("Editor.NumericUpDown", None), ("Editor.NumberCell", font(7.0))):
        s.control(F + "NumericUpDown", skin_name, ["Editor.Hidden"], [
            child("textBox", F + "TextBox", "Editor.TextBox", placed(reaching_axis(0, end=18), reaching_axis(0))),
            child("buttonUp", F + "Button", "Editor.Arrow", placed(fixed_axis(-18, 18, rel=1.0), upper_half),
                  [("LABEL", "+")], font=label_font),
            child("buttonDown", F + "Button", "Editor.Arrow",
                  placed(fixed_axis(-18, 18, rel=1.0), reaching_axis(0, rel=0.5)), [("LABEL", "-")], font=label_font),
        ])

    # A menu row's check mark: nothing while off, a filled square while on.
    s.control(F + "Button", "Editor.MenuCheck",
              ["Editor.Hidden"] * 7 + [s.look("Editor.MenuCheckOn", "Editor.On")] * 7)

    # A vertical scroll bar 16 pixels wide: the step buttons at its ends,
    # the channel between them with the thumb.
    s.control(F + "ScrollChannel", "Editor.ScrollChannel", ["Editor.Well"] * 2, [
        child("thumb", F + "Button", "Editor.Button", at(0, 0, SCROLL_BAR_W - 2, 20)),
    ])
    s.control(F + "ScrollBar", "Editor.VScrollBar", ["Editor.Face"], [
        child("dec", F + "Button", "Editor.Arrow", at(0, 0, SCROLL_BAR_W, SCROLL_BAR_W), [("LABEL", "\u25b2")]),
        child("channel", F + "ScrollChannel", "Editor.ScrollChannel",
              placed(fixed_axis(0, SCROLL_BAR_W), reaching_axis(SCROLL_BAR_W, end=SCROLL_BAR_W))),
        child("inc", F + "Button", "Editor.Arrow",
              placed(fixed_axis(0, SCROLL_BAR_W), fixed_axis(-SCROLL_BAR_W, SCROLL_BAR_W, rel=1.0)),
              [("LABEL", "\u25bc")]),
    ])

    s.control(F + "ComboBox", "Editor.ComboBox", combo, [drop_list()])
    s.control(F + "ComboBox", "Editor.ComboBox.Editable", combo, [
        drop_list(),
        child("textBox", F + "TextBox", "Editor.TextBox",
              placed(reaching_axis(0, end=COMBO_ARROW_W - 1), reaching_axis(0))),
    ])
