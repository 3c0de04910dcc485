#!/usr/bin/env python3
"""Writes the control galleries' user interfaces: panels/Application.dsc
for the buttons, lists and indicators, entry/Application.dsc for the text
and value entry controls, and the small pictures their looks use (*.png
beside each), drawn here pixel by pixel.

Run it after changing a gallery; the output is committed.
"""
import json
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PANELS = os.path.join(HERE, "panels")
ENTRY = os.path.join(HERE, "entry")
EN = 9
W, H = 640, 380


# --- Pictures -------------------------------------------------------------------------------

def write_png(name, width, height, pixel, folder=PANELS):
    """pixel(x, y) gives (r, g, b, a), straight alpha."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(bytes(pixel(x, y)))
    chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data +
                                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))
    with open(os.path.join(folder, name), "wb") as out:
        out.write(png)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def coverage(distance):
    """How much of a pixel lies inside an edge at that signed distance."""
    return max(0.0, min(1.0, 0.5 - distance))


def meter_bar(x, y):
    # Green, lighter along the top and darker along the bottom, so that the
    # bar reads the same at any length.
    green = (46, 170, 80)
    if y < 2:
        return mix(green, (255, 255, 255), 0.35) + (255,)
    if y == 7:
        return mix(green, (0, 0, 0), 0.25) + (255,)
    return green + (255,)


def lamp(on):
    def pixel(x, y):
        d = math.hypot(x - 5.5, y - 5.5) - 5.0
        a = coverage(d)
        core = (255, 70, 50) if on else (90, 30, 30)
        shine = math.hypot(x - 4.0, y - 4.0) < 2.0
        colour = mix(core, (255, 220, 210), 0.6) if shine and on else core
        return colour + (int(round(255 * a)),)
    return pixel


def dot(x, y):
    d = math.hypot(x - 3.5, y - 3.5)
    ring = coverage(d - 4.0)
    inner = coverage(d - 2.5)
    colour = mix((20, 60, 140), (250, 250, 255), inner)
    return colour + (int(round(255 * ring)),)


def triangle(points):
    """A filled triangle, four samples a pixel."""
    (ax, ay), (bx, by), (cx, cy) = points

    def inside(px, py):
        d1 = (px - bx) * (ay - by) - (ax - bx) * (py - by)
        d2 = (px - cx) * (by - cy) - (bx - cx) * (py - cy)
        d3 = (px - ax) * (cy - ay) - (cx - ax) * (py - ay)
        negative = d1 < 0 or d2 < 0 or d3 < 0
        positive = d1 > 0 or d2 > 0 or d3 > 0
        return not (negative and positive)

    def pixel(x, y):
        hits = sum(inside(x + sx, y + sy) for sx in (0.25, 0.75) for sy in (0.25, 0.75))
        return (60, 60, 70, int(round(255 * hits / 4)))
    return pixel


def file_icon(x, y):
    # A sheet with a folded corner and three lines of "text".
    if x < 2 or x > 13 or y < 1 or y > 14:
        return (0, 0, 0, 0)
    if x + (14 - y) > 24:
        return (0, 0, 0, 0)
    edge = x == 2 or x == 13 or y == 1 or y == 14 or x + (14 - y) == 24
    if edge:
        return (70, 80, 100, 255)
    if y in (5, 8, 11) and 4 <= x <= 10:
        return (120, 140, 180, 255)
    return (255, 255, 255, 255)


def box_icon(x, y):
    # A parcel: a brown box with a lighter band.
    if x < 1 or x > 14 or y < 3 or y > 14:
        return (0, 0, 0, 0)
    if x in (1, 14) or y in (3, 14):
        return (110, 70, 30, 255)
    if 7 <= x <= 8:
        return (235, 205, 140, 255)
    return (200, 145, 70, 255)


def draw_pictures():
    write_png("MeterBar.png", 8, 8, meter_bar)
    write_png("LampOff.png", 12, 12, lamp(False))
    write_png("LampOn.png", 12, 12, lamp(True))
    write_png("PointDot.png", 8, 8, dot)
    write_png("Collapsed.png", 12, 12, triangle([(3.5, 2), (9.5, 6), (3.5, 10)]))
    write_png("Expanded.png", 12, 12, triangle([(2, 3.5), (10, 3.5), (6, 9.5)]))
    write_png("FileIcon.png", 16, 16, file_icon)
    write_png("BoxIcon.png", 16, 16, box_icon)


# --- Description ----------------------------------------------------------------------------

def strings(entries):
    return [{"id": k, "strings": [{"lcid": EN, "text": v}]} for k, v in entries]


def fixed_axis(pos, size, reference="client", rel=0.0, anchor=0.0):
    return {
        "position": {"anchor": anchor, "docked": False, "reference": reference, "relOffset": rel, "absOffset": pos},
        "size": {"reference": "self", "relOffset": 0.0, "absOffset": size},
        "minSize": {"reference": "self", "relOffset": 0.0, "absOffset": 0},
        "maxSize": {"reference": "self", "relOffset": 0.0, "absOffset": 0},
    }


def reaching_axis(pos, reference="client", rel=0.0, minimum=0, maximum=0):
    """From the position to the end of the parent's client area."""
    return {
        "position": {"anchor": 0.0, "docked": False, "reference": reference, "relOffset": rel, "absOffset": pos},
        "size": {"reference": "client", "relOffset": 1.0, "absOffset": 0},
        "minSize": {"reference": "self", "relOffset": 0.0, "absOffset": minimum},
        "maxSize": {"reference": "self", "relOffset": 0.0, "absOffset": maximum},
    }


def limited_axis(pos, size, minimum, maximum):
    axis = fixed_axis(pos, size)
    axis["minSize"]["absOffset"] = minimum
    axis["maxSize"]["absOffset"] = maximum
    return axis


ORDER = [0]


def placed(x_axis, y_axis, visible=True, z=0, tab=0, clip=True):
    ORDER[0] += 1
    return {"clip": clip, "zOrder": z, "lOrder": ORDER[0], "tabStop": tab, "visible": visible,
            "xPlacement": x_axis, "yPlacement": y_axis}


def at(x, y, w, h, **flags):
    return placed(fixed_axis(x, w), fixed_axis(y, h), **flags)


def child(name, cls, skin, layout, table=None, font=None, params=None):
    entry = {"name": name, "class": cls, "skin": skin, "layout": layout}
    if table:
        entry["stringTable"] = strings(table)
    if font:
        entry["font"] = font
    if params:
        entry["createParams"] = [{"id": k, "type": t, "value": v} for k, t, v in params]
    return entry


def font(size, style=0):
    return {"inheritsFromParent": False, "sizeIsRelative": False, "family": "DejaVu Sans", "size": size,
            "style": style, "xOverflow": "clip", "yOverflow": "clip"}


SMALL, NORMAL, BOLD = font(9.0), font(10.0), font(10.0, 1)

colorizers = []
parts = []
looks = []


def solid(name, colour, w=8, h=8):
    colorizers.append({"name": name, "type": "solid", "color": colour})
    parts.append({"name": name, "width": w, "height": h, "resize": "stretch", "colorizer": name})


def picture(name, file, w, h, resize="stretch"):
    parts.append({"name": name, "width": w, "height": h, "resize": resize, "imageFile": file, "imageLocX": 0,
                  "imageLocY": 0})


def look(name, client, text=None, x_align=0.0, y_align=0.5, inset=(0, 0, 0, 0), text_left=0, frame=None):
    """inset: how far the client area lies inside each edge (left, top, right,
    bottom). A client part's right and bottom offsets are added to those
    edges, so they are written negated."""
    entry = {"name": name,
             "clientPart": {"name": client, "offsetLeft": inset[0], "offsetTop": inset[1],
                            "offsetRight": -inset[2], "offsetBottom": -inset[3]}}
    if frame:
        entry["nonClientList"] = frame
    if text:
        entry["text"] = {"xAlignment": x_align, "xRelOffset": [0.0, 1.0], "xAbsOffset": [text_left, -2],
                         "yAlignment": y_align, "yRelOffset": [0.0, 1.0], "yAbsOffset": [0, 0], "part": text}
    looks.append(entry)
    return name


# Colours: a light window, blue selection, one accent per kind of state.
solid("Clear", "#00000000")
solid("Window", "#ECEEF2FF")
solid("Well", "#FFFFFFFF")
solid("Border", "#9AA3B2FF")
solid("Ink", "#1E232BFF")
solid("InkLight", "#FFFFFFFF")
solid("InkDim", "#8A909AFF")
solid("Face", "#D9DDE4FF")
solid("FaceHover", "#E6EAF0FF")
solid("FacePressed", "#B9C0CCFF")
solid("Blue", "#3D6FD1FF")
solid("BlueHover", "#5583DCFF")
solid("BluePressed", "#2D58ADFF")
solid("Green", "#3E9E57FF")
solid("GreenHover", "#52B06AFF")
solid("GreenPressed", "#2F7E45FF")
solid("Amber", "#D9962BFF")
solid("AmberHover", "#E3A847FF")
solid("AmberPressed", "#B57A1EFF")
solid("Track", "#2A2F38FF")
solid("Peak", "#F4F4F4FF")
solid("RowAlt", "#F3F5F9FF")
solid("RowHover", "#E4ECFAFF")
solid("Selected", "#3D6FD1FF")
solid("SelectedHover", "#4A7BDBFF")
solid("Header", "#C9CFD9FF")
solid("HeaderHover", "#D6DBE3FF")
solid("Splitter", "#B3BAC6FF")
solid("SplitterHover", "#8E97A6FF")
solid("SplitterDrag", "#3D6FD1FF")
solid("PaneLeft", "#DDE7F6FF")
solid("PaneTop", "#E5F2E3FF")
solid("PaneBottom", "#F6EDDDFF")
solid("Page", "#FFFFFFFF")
solid("DropZone", "#F7F9FCFF")
picture("MeterBar", "MeterBar.png", 8, 8)
picture("LampOff", "LampOff.png", 12, 12)
picture("LampOn", "LampOn.png", 12, 12)
picture("PointDot", "PointDot.png", 8, 8)
picture("Collapsed", "Collapsed.png", 12, 12)
picture("Expanded", "Expanded.png", 12, 12)
picture("FileIcon", "FileIcon.png", 16, 16)
picture("BoxIcon", "BoxIcon.png", 16, 16)


def frame(name, part, width=1):
    return {"name": name, "parts": [
        {"name": part, "offsetLeft": 0, "offsetTop": 0, "offsetRight": 0, "height": width},
        {"name": part, "offsetLeft": 0, "offsetBottom": 0, "offsetRight": 0, "height": width},
        {"name": part, "offsetLeft": 0, "offsetTop": 0, "offsetBottom": 0, "width": width},
        {"name": part, "offsetRight": 0, "offsetTop": 0, "offsetBottom": 0, "width": width},
    ]}


def icon_frame(name, part):
    # The outline, and the icon at the left, 3 pixels in.
    outline = frame(name, "Border")
    outline["parts"].append({"name": part, "offsetLeft": 3, "offsetTop": 3, "width": 16, "height": 16})
    return outline


non_client_lists = [frame("Outline", "Border"), icon_frame("FileTokenFrame", "FileIcon"),
                    icon_frame("BoxTokenFrame", "BoxIcon")]

look("Background", "Window")
look("Well", "Well", inset=(1, 1, 1, 1), frame="Outline")
look("Label", "Clear", "Ink", 0.0, 0.5)
look("LabelDim", "Clear", "InkDim", 0.0, 0.5)
look("Hidden", "Clear")


def button_looks(prefix, faces, ink="Ink"):
    """Normal, hover, pressed, then the same three for the focused button,
    then disabled: the seven looks of one kind of button state."""
    normal, hover, pressed = faces
    names = []
    for i, face in enumerate([normal, hover, pressed, normal, hover, pressed, normal]):
        names.append(look(f"{prefix}{i}", face, ink if i < 6 else "InkDim", 0.5, 0.5, inset=(1, 1, 1, 1),
                          frame="Outline"))
    return names


GREY = button_looks("ButtonOff", ("Face", "FaceHover", "FacePressed"))
BLUE = button_looks("ButtonBlue", ("Blue", "BlueHover", "BluePressed"), "InkLight")
GREEN = button_looks("ButtonGreen", ("Green", "GreenHover", "GreenPressed"), "InkLight")
AMBER = button_looks("ButtonAmber", ("Amber", "AmberHover", "AmberPressed"), "InkLight")
HEADER = button_looks("Header", ("Header", "HeaderHover", "FacePressed"))

ROW_FACES = ["Well", "RowHover", "RowHover", "RowAlt", "RowHover", "RowHover", "Well",
             "Selected", "SelectedHover", "SelectedHover", "Selected", "SelectedHover", "SelectedHover", "Well"]


def row_looks(prefix, text_left):
    names = []
    for i, face in enumerate(ROW_FACES):
        ink = "InkLight" if 7 <= i <= 12 else ("InkDim" if i in (6, 13) else "Ink")
        names.append(look(f"{prefix}{i}", face, ink, 0.0, 0.5, text_left=text_left))
    return names


ROWS = row_looks("Row", 4)
TREE_ROWS = row_looks("TreeRow", 18)
look("MeterTrack", "Track")
look("MeterBar", "MeterBar")
look("MeterPeak", "Peak")
look("LampOff", "LampOff")
look("LampOn", "LampOn")
look("GraphBack", "Well", inset=(1, 1, 1, 1), frame="Outline")
look("PointDot", "PointDot")
look("ExpanderClosed", "Collapsed")
look("ExpanderOpen", "Expanded")
look("SplitterIdle", "Splitter")
look("SplitterHover", "SplitterHover")
look("SplitterDrag", "SplitterDrag")
look("PaneLeft", "PaneLeft", "Ink", 0.5, 0.5)
look("PaneTop", "PaneTop", "Ink", 0.5, 0.5)
look("PaneBottom", "PaneBottom", "Ink", 0.5, 0.5)
look("Page", "Page", "Ink", 0.5, 0.5, inset=(1, 1, 1, 1), frame="Outline")
look("FileToken", "Well", "Ink", 0.0, 0.5, text_left=22, frame="FileTokenFrame")
look("BoxToken", "Well", "Ink", 0.0, 0.5, text_left=22, frame="BoxTokenFrame")
look("DropZone", "DropZone", "InkDim", 0.5, 0.5, inset=(1, 1, 1, 1), frame="Outline")
look("Dialog", "Window", inset=(1, 1, 1, 1), frame="Outline")

# A button of two states: the seven looks of "off", then those of "on";
# the last two of the fourteen are the disabled ones again.
TWO_STATE = GREY + BLUE
SPLITTER = ["SplitterIdle", "SplitterHover", "SplitterDrag"] * 2 + ["SplitterIdle"]
EXPANDER = ["ExpanderClosed"] * 6 + ["Hidden"] + ["ExpanderOpen"] * 6 + ["Hidden"]
LAMP = ["LampOff"] * 7 + ["LampOn"] * 7

F = "Framework."
controls = [
    {"class": F + "Panel", "skin": "Gallery.Background", "lookList": ["Background"]},
    {"class": F + "Panel", "skin": "Gallery.Clear", "lookList": ["Hidden"]},
    {"class": F + "Panel", "skin": "Gallery.Page", "lookList": ["Page"]},
    {"class": F + "Panel", "skin": "Gallery.PaneLeft", "lookList": ["PaneLeft"]},
    {"class": F + "Panel", "skin": "Gallery.PaneTop", "lookList": ["PaneTop"]},
    {"class": F + "Panel", "skin": "Gallery.PaneBottom", "lookList": ["PaneBottom"]},
    {"class": F + "Panel", "skin": "Gallery.DropZone", "lookList": ["DropZone"]},
    {"class": F + "Panel", "skin": "Gallery.MeterBar", "lookList": ["MeterBar"]},
    {"class": F + "Panel", "skin": "Gallery.MeterPeak", "lookList": ["MeterPeak"]},
    {"class": F + "Panel", "skin": "Gallery.PointDot", "lookList": ["PointDot"]},
    {"class": F + "Label", "skin": "Gallery.Label", "lookList": ["Label"]},
    {"class": F + "Label", "skin": "Gallery.Caption", "lookList": ["LabelDim"]},
    {"class": F + "Button", "skin": "Gallery.Button", "lookList": TWO_STATE},
    {"class": F + "Button", "skin": "Gallery.Header", "lookList": HEADER + HEADER},
    {"class": F + "Button", "skin": "Gallery.Lamp", "lookList": LAMP},
    {"class": F + "Button", "skin": "Gallery.Expander", "lookList": EXPANDER},
    {"class": F + "MultiStateButton", "skin": "Gallery.MultiStateButton", "lookList": GREY + BLUE + GREEN},
    {"class": F + "SplitterV", "skin": "Gallery.Splitter", "lookList": SPLITTER},
    {"class": F + "SplitterH", "skin": "Gallery.Splitter", "lookList": SPLITTER},
    {"class": F + "FileDropper", "skin": "Gallery.FileDropper", "lookList": ["FileToken"]},
    {"class": F + "Dropper", "skin": "Gallery.Dropper", "lookList": ["BoxToken"]},
    {"class": F + "ListBoxItem", "skin": "Gallery.Row", "lookList": ROWS},
]

# The radio panel: three buttons, in their tab order.
RADIO_W = 64
controls.append({"class": F + "RadioButtonPanel", "skin": "Gallery.RadioPanel", "lookList": ["Hidden"],
                 "subControls": [
                     child(name, F + "Button", "Gallery.Button", at(i * (RADIO_W + 4), 0, RADIO_W, 24, tab=i + 1),
                           [("LABEL", text)], NORMAL)
                     for i, (name, text) in enumerate([("radioLow", "Low"), ("radioMid", "Mid"),
                                                       ("radioHigh", "High")])]})

# The level meter: the bar and the peak marker over a dark track, the clip
# light at the far end (the bar never reaches it below 0.9).
METER_W, METER_H = 200, 16
controls.append({"class": F + "LevelMeter", "skin": "Gallery.LevelMeter", "lookList": ["MeterTrack"],
                 "subControls": [
                     child("activeOverlay", F + "Panel", "Gallery.MeterBar", at(0, 0, METER_W, METER_H)),
                     child("peakLo", F + "Panel", "Gallery.MeterPeak", at(0, 0, 3, METER_H, z=1)),
                     child("peakHi", F + "Panel", "Gallery.MeterPeak", at(METER_W - 22, 0, 3, METER_H, z=1)),
                     child("clipButton", F + "Button", "Gallery.Lamp", at(METER_W - 14, 2, 12, 12, z=2)),
                 ]})

# The graph: its points are copies of the template, centred on their place.
controls.append({"class": F + "Graph", "skin": "Gallery.Graph", "lookList": ["GraphBack"],
                 "subControls": [
                     child("pointTemplate", F + "Panel", "Gallery.PointDot",
                           placed(fixed_axis(0, 8, anchor=0.5), fixed_axis(0, 8, anchor=0.5))),
                 ]})

# The tab control: tabs "A" and "B", each a radio button over its page.
TAB_W, TAB_H = 200, 150
controls.append({"class": F + "Panel", "skin": "Gallery.TabButtons", "lookList": ["Hidden"],
                 "subControls": [
                     child("A", F + "Button", "Gallery.Button", at(0, 0, 64, 22, tab=1), [("LABEL", "Tab A")],
                           NORMAL, [("IS_RADIO", "bool", "true"), ("AUTO_VALUE_SET", "bool", "true")]),
                     child("B", F + "Button", "Gallery.Button", at(66, 0, 64, 22, tab=2), [("LABEL", "Tab B")],
                           NORMAL, [("IS_RADIO", "bool", "true"), ("AUTO_VALUE_SET", "bool", "true")]),
                 ]})
controls.append({"class": F + "Panel", "skin": "Gallery.TabPages", "lookList": ["Hidden"],
                 "subControls": [
                     child("A", F + "Panel", "Gallery.Page", at(0, 0, TAB_W, TAB_H - 24),
                           [("LABEL", "Page A: firmware")], NORMAL),
                     child("B", F + "Panel", "Gallery.Page", at(0, 0, TAB_W, TAB_H - 24),
                           [("LABEL", "Page B: settings")], NORMAL),
                 ]})
controls.append({"class": F + "TabControl", "skin": "Gallery.TabControl", "lookList": ["Hidden"],
                 "subControls": [
                     child("buttonHolder", F + "Panel", "Gallery.TabButtons", at(0, 0, TAB_W, 22)),
                     child("pageHolder", F + "Panel", "Gallery.TabPages", at(0, 24, TAB_W, TAB_H - 24)),
                 ]})

# The tree view: rows of the tree's own item class, the expander at the
# left, moved right by the entry's depth.
TREE_W, TREE_H, ROW_H = 200, 130, 18
controls.append({"class": F + "TreeViewItem", "skin": "Gallery.TreeRow", "lookList": TREE_ROWS,
                 "subControls": [child("checkBox", F + "Button", "Gallery.Expander", at(3, 3, 12, 12))]})
controls.append({"class": F + "TreeView", "skin": "Gallery.TreeView", "lookList": ["Well"],
                 "subControls": [child("templateItem", F + "TreeViewItem", "Gallery.TreeRow",
                                       placed(reaching_axis(0), fixed_axis(0, ROW_H)))]})

# The table: two list boxes side by side under their header buttons. Rows
# are as wide as their list.
TABLE_W, TABLE_H, COL1 = 190, 150, 110
controls.append({"class": F + "ListBox", "skin": "Gallery.Column1", "lookList": ["Hidden"],
                 "subControls": [child("templateItem", F + "ListBoxItem", "Gallery.Row",
                                       placed(reaching_axis(0), fixed_axis(0, ROW_H)))]})
controls.append({"class": F + "ListBox", "skin": "Gallery.Column2", "lookList": ["Hidden"],
                 "subControls": [child("templateItem", F + "ListBoxItem", "Gallery.Row",
                                       placed(reaching_axis(0), fixed_axis(0, ROW_H)))]})
controls.append({"class": F + "listbox2ColumnSortable", "skin": "Gallery.Table", "lookList": ["Well"],
                 "subControls": [
                     child("buttonColumnHeader1", F + "Button", "Gallery.Header", at(0, 0, COL1, 20),
                           [("LABEL", "Name")], BOLD),
                     child("buttonColumnHeader2", F + "Button", "Gallery.Header", at(COL1, 0, TABLE_W - 2 - COL1, 20),
                           [("LABEL", "Size")], BOLD),
                     child("listboxNoScroll1", F + "ListBox", "Gallery.Column1", at(0, 20, COL1, TABLE_H - 22),
                           font=NORMAL),
                     child("listboxNoScroll2", F + "ListBox", "Gallery.Column2",
                           at(COL1, 20, TABLE_W - 2 - COL1, TABLE_H - 22), font=NORMAL),
                 ]})

# The splitters: a vertical one after the left pane (60 to 120 pixels
# wide), and in the right pane a horizontal one after the top pane.
SPLIT_W, SPLIT_H = 190, 120
controls.append({"class": F + "Panel", "skin": "Gallery.RightPane", "lookList": ["Hidden"],
                 "subControls": [
                     child("topPane", F + "Panel", "Gallery.PaneTop",
                           placed(reaching_axis(0), limited_axis(0, 50, 20, 90)), [("LABEL", "Top")], NORMAL),
                     child("splitterH", F + "SplitterH", "Gallery.Splitter",
                           placed(reaching_axis(0), fixed_axis(0, 5, reference="topPane", rel=1.0))),
                     child("bottomPane", F + "Panel", "Gallery.PaneBottom",
                           placed(reaching_axis(0), reaching_axis(0, reference="splitterH", rel=1.0, minimum=20)),
                           [("LABEL", "Bottom")], NORMAL),
                 ]})
controls.append({"class": F + "Panel", "skin": "Gallery.SplitArea", "lookList": ["Well"],
                 "subControls": [
                     child("leftPane", F + "Panel", "Gallery.PaneLeft",
                           placed(limited_axis(0, 80, 60, 120), reaching_axis(0)), [("LABEL", "Left")], NORMAL),
                     child("splitterV", F + "SplitterV", "Gallery.Splitter",
                           placed(fixed_axis(0, 5, reference="leftPane", rel=1.0), reaching_axis(0))),
                     child("rightPane", F + "Panel", "Gallery.RightPane",
                           placed(reaching_axis(0, reference="splitterV", rel=1.0, minimum=30), reaching_axis(0))),
                 ]})

# The dialog: a question, OK and Cancel.
DIALOG_W, DIALOG_H = 280, 120
controls.append({"class": F + "Dialog", "skin": "Gallery.Dialog", "lookList": ["Dialog"],
                 "subControls": [
                     child("question", F + "Label", "Gallery.Label", at(16, 14, DIALOG_W - 32, 44),
                           [("LABEL", "Write the settings to the device?")], NORMAL),
                     child("buttonOK", F + "Button", "Gallery.Button", at(DIALOG_W - 196, 76, 86, 26, tab=1),
                           [("LABEL", "OK")], NORMAL),
                     child("buttonCancel", F + "Button", "Gallery.Button", at(DIALOG_W - 102, 76, 86, 26, tab=2),
                           [("LABEL", "Cancel")], NORMAL),
                 ]})

X1, X2, X3 = 12, 226, 440
gallery_children = [
    child("captionButtons", F + "Label", "Gallery.Caption", at(X1, 6, 200, 16), [("LABEL", "Buttons")], SMALL),
    child("stateButton", F + "MultiStateButton", "Gallery.MultiStateButton", at(X1, 24, 110, 26, tab=1),
          [("LABEL", "Three states")], NORMAL, [("NUMBER_OF_STATES", "integer", "3"), ("AUTO_VALUE_SET", "bool", "true")]),
    child("buttonOpenDialog", F + "Button", "Gallery.Button", at(X1 + 116, 24, 84, 26, tab=2),
          [("LABEL", "Dialog...")], NORMAL),
    child("radioPanel", F + "RadioButtonPanel", "Gallery.RadioPanel", at(X1, 56, 200, 24, tab=3)),
    child("captionMeter", F + "Label", "Gallery.Caption", at(X1, 86, 200, 16), [("LABEL", "Level meter")], SMALL),
    child("levelMeter", F + "LevelMeter", "Gallery.LevelMeter", at(X1, 104, METER_W, METER_H)),
    child("captionGraph", F + "Label", "Gallery.Caption", at(X1, 126, 200, 16), [("LABEL", "Graph")], SMALL),
    child("graph", F + "Graph", "Gallery.Graph", at(X1, 144, 200, 110)),
    child("captionTabs", F + "Label", "Gallery.Caption", at(X2, 6, 200, 16), [("LABEL", "Tab control")], SMALL),
    child("tabControl", F + "TabControl", "Gallery.TabControl", at(X2, 24, TAB_W, TAB_H, tab=4)),
    child("captionTree", F + "Label", "Gallery.Caption", at(X2, 180, 200, 16), [("LABEL", "Tree view")], SMALL),
    child("treeView", F + "TreeView", "Gallery.TreeView", at(X2, 198, TREE_W, TREE_H, tab=5), font=NORMAL),
    child("captionTable", F + "Label", "Gallery.Caption", at(X3, 6, 200, 16), [("LABEL", "Multi-column list")],
          SMALL),
    child("table", F + "listbox2ColumnSortable", "Gallery.Table", at(X3, 24, TABLE_W, TABLE_H, tab=6)),
    child("captionSplitters", F + "Label", "Gallery.Caption", at(X3, 180, 200, 16), [("LABEL", "Splitters")], SMALL),
    child("splitArea", F + "Panel", "Gallery.SplitArea", at(X3, 198, SPLIT_W, SPLIT_H)),
    child("captionDrag", F + "Label", "Gallery.Caption", at(X1, 262, 200, 16), [("LABEL", "Drag tokens")], SMALL),
    child("dropZone", F + "Panel", "Gallery.DropZone", at(X1, 280, 200, 48), [("LABEL", "Drop here")], SMALL),
    child("fileDropper", F + "FileDropper", "Gallery.FileDropper", at(X1, 336, 96, 22, z=10),
          [("LABEL", "notes.kfw")], SMALL),
    child("dropper", F + "Dropper", "Gallery.Dropper", at(X1 + 104, 336, 96, 22, z=10), [("LABEL", "parcel")],
          SMALL),
    child("statusLabel", F + "Label", "Gallery.Label", at(X2, 336, 400, 22), [("LABEL", "Ready")], NORMAL),
]
controls.insert(0, {"class": F + "Panel", "skin": "Gallery.Main", "lookList": ["Background"],
                    "subControls": gallery_children})

skin = {
    "name": "Gallery",
    "font": {"family": "DejaVu Sans", "size": 10.0, "style": 0},
    "subControls": [
        child("gallery", F + "Panel", "Gallery.Main", at(0, 0, W, H), font=NORMAL),
        child("dialog", F + "Dialog", "Gallery.Dialog", at(0, 0, DIALOG_W, DIALOG_H), font=NORMAL),
    ],
}

description = {"version": 2, "name": "Control Gallery", "locales": [EN], "colorizers": list(colorizers),
               "parts": list(parts), "nonClientLists": list(non_client_lists), "looks": list(looks),
               "controls": list(controls), "skins": [skin]}


# --- The entry gallery ----------------------------------------------------------------------
# Text boxes, combo boxes, sliders and the knob. It shares the colours and
# the button and row looks above, not their pictures: its own are drawn into
# entry/.

EW, EH = 640, 400
KNOB, KNOB_FRAMES = 48, 32


def combo_arrow(x, y):
    return triangle([(1, 1.5), (9, 1.5), (5, 6.5)])(x, y)


def check_box(mark):
    def pixel(x, y):
        if x in (0, 11) or y in (0, 11):
            return (90, 98, 112, 255)
        if mark == "all" and (abs((x - 2) - (y - 5)) <= 0 and 2 <= x <= 5 or
                              abs((x - 5) + (y - 8)) <= 0 and 5 <= x <= 9):
            return (61, 111, 209, 255)
        if mark == "all" and (abs((x - 2) - (y - 4)) <= 0 and 2 <= x <= 5 or
                              abs((x - 5) + (y - 7)) <= 0 and 5 <= x <= 9):
            return (61, 111, 209, 255)
        if mark == "some" and 3 <= x <= 8 and 5 <= y <= 6:
            return (61, 111, 209, 255)
        return (255, 255, 255, 255)
    return pixel


def knob_strip(x, y):
    """KNOB_FRAMES frames side by side: a round knob whose pointer turns
    clockwise from 225 degrees (value 0) to 135 degrees (value 1), angles
    counted clockwise from straight up."""
    frame_index, fx = divmod(x, KNOB)
    c = (KNOB - 1) / 2.0
    dx, dy = fx - c, y - c
    d = math.hypot(dx, dy)
    edge = coverage(d - (KNOB / 2.0 - 2))
    if edge <= 0:
        return (0, 0, 0, 0)
    ring = coverage(d - (KNOB / 2.0 - 3.5))
    face = mix((217, 221, 228), (154, 163, 178), 1 - ring)
    angle = math.radians(225 + 270 * frame_index / (KNOB_FRAMES - 1))
    ux, uy = math.sin(angle), -math.cos(angle)
    along = dx * ux + dy * uy
    across = abs(dx * uy - dy * ux)
    if 4 <= along <= KNOB / 2.0 - 6:
        face = mix(face, (30, 35, 43), coverage(across - 1.5))
    return face + (int(round(255 * edge)),)


def draw_entry_pictures():
    write_png("ComboArrow.png", 10, 8, combo_arrow, ENTRY)
    write_png("CheckOff.png", 12, 12, check_box("none"), ENTRY)
    write_png("CheckSome.png", 12, 12, check_box("some"), ENTRY)
    write_png("CheckOn.png", 12, 12, check_box("all"), ENTRY)
    write_png("KnobFrames.png", KNOB * KNOB_FRAMES, KNOB, knob_strip, ENTRY)
    write_png("ArrowUp.png", 8, 5, triangle([(0, 4.5), (8, 4.5), (4, 0.5)]), ENTRY)
    write_png("ArrowDown.png", 8, 5, triangle([(0, 0.5), (8, 0.5), (4, 4.5)]), ENTRY)


# Only the solid parts and the looks built of them come along.
picture_parts = {p["name"] for p in parts if "imageFile" in p}
picture_frames = {"FileTokenFrame", "BoxTokenFrame"}
entry_colorizers = list(colorizers)
entry_parts = [p for p in parts if p["name"] not in picture_parts]
entry_non_client = [f for f in non_client_lists if f["name"] not in picture_frames]
entry_looks = [l for l in looks if l["clientPart"]["name"] not in picture_parts and
               l.get("nonClientList") not in picture_frames]


def entry_picture(name, file, w, h, x=0):
    entry_parts.append({"name": name, "width": w, "height": h, "resize": "stretch", "imageFile": file,
                        "imageLocX": x, "imageLocY": 0})


def entry_solid(name, colour):
    entry_colorizers.append({"name": name, "type": "solid", "color": colour})
    entry_parts.append({"name": name, "width": 8, "height": 8, "resize": "stretch", "colorizer": name})


def entry_look(name, client, text=None, x_align=0.0, inset=(0, 0, 0, 0), text_left=0, text_right=-2, frame=None):
    entry = {"name": name,
             "clientPart": {"name": client, "offsetLeft": inset[0], "offsetTop": inset[1],
                            "offsetRight": -inset[2], "offsetBottom": -inset[3]}}
    if frame:
        entry["nonClientList"] = frame
    if text:
        entry["text"] = {"xAlignment": x_align, "xRelOffset": [0.0, 1.0], "xAbsOffset": [text_left, text_right],
                         "yAlignment": 0.5, "yRelOffset": [0.0, 1.0], "yAbsOffset": [0, 0], "part": text}
    entry_looks.append(entry)
    return name


def entry_frame(name, part, extra=()):
    outline = frame(name, part)
    outline["parts"].extend(extra)
    entry_non_client.append(outline)
    return name


entry_solid("FocusRing", "#3D6FD1FF")
entry_solid("Highlight", "#3D6FD1FF")
entry_solid("HighlightHover", "#4A7BDBFF")
entry_solid("Groove", "#9AA3B2FF")
entry_solid("LowFill", "#3D6FD1FF")
entry_solid("HighFill", "#D9962BFF")
entry_solid("Tick", "#1E232BFF")
entry_picture("ComboArrow", "ComboArrow.png", 10, 8)
entry_picture("CheckOff", "CheckOff.png", 12, 12)
entry_picture("CheckSome", "CheckSome.png", 12, 12)
entry_picture("CheckOn", "CheckOn.png", 12, 12)
for k in range(KNOB_FRAMES):
    entry_picture(f"Knob{k:02}", "KnobFrames.png", KNOB, KNOB, k * KNOB)
entry_picture("ArrowUp", "ArrowUp.png", 8, 5)
entry_picture("ArrowDown", "ArrowDown.png", 8, 5)

# Text box: 0 normal, 1 hover, 2 under the prompt, 3 focused, 4 focused
# with hover, 5 spare, 6 disabled, 7 and 8 spare, 9 the prompt, 10 and 11
# the selection highlight. The prompt and the highlight take the place of
# the look below them inside their masks, so they are whole looks.
entry_frame("Focus", "FocusRing")
BOX_INSET = (1, 1, 1, 1)
TEXT_BOX = [
    entry_look("BoxNormal", "Well", "Ink", inset=BOX_INSET, text_left=4, frame="Outline"),
    entry_look("BoxHover", "Well", "Ink", inset=BOX_INSET, text_left=4, frame="Outline"),
    entry_look("BoxPromptBase", "Well", inset=BOX_INSET, frame="Outline"),
    entry_look("BoxFocused", "Well", "Ink", inset=BOX_INSET, text_left=4, frame="Focus"),
    entry_look("BoxFocusedHover", "Well", "Ink", inset=BOX_INSET, text_left=4, frame="Focus"),
    "BoxFocused",
    entry_look("BoxDisabled", "Face", "InkDim", inset=BOX_INSET, text_left=4, frame="Outline"),
    "BoxNormal",
    "BoxNormal",
    entry_look("BoxPrompt", "Well", "InkDim", inset=BOX_INSET, text_left=4, frame="Outline"),
    entry_look("BoxHighlight", "Highlight", "InkLight", inset=BOX_INSET, text_left=4, frame="Focus"),
    entry_look("BoxHighlightHover", "HighlightHover", "InkLight", inset=BOX_INSET, text_left=4, frame="Focus"),
]

# Combo boxes: closed, closed focused, closed hover, closed hover focused,
# open focused, open hover focused, disabled; the arrow at the right.
combo_frame_names = {}


def combo_frames(width):
    """The outline and the arrow, 6 pixels in from the right edge; each
    width's frames are defined once, as the reader refuses a name twice."""
    if width not in combo_frame_names:
        arrow = {"name": "ComboArrow", "offsetLeft": width - 16, "offsetTop": 8, "width": 10, "height": 8}
        combo_frame_names[width] = (entry_frame(f"ComboOutline{width}", "Border", [arrow]),
                                    entry_frame(f"ComboFocus{width}", "FocusRing", [arrow]))
    return combo_frame_names[width]


def combo_looks(prefix, text_left, width):
    plain, focus = combo_frames(width)
    faces = [("Well", plain), ("Well", focus), ("FaceHover", plain), ("FaceHover", focus), ("Well", focus),
             ("FaceHover", focus), ("Face", plain)]
    # The client area is the whole control: the arrow is a part of the frame,
    # which is drawn outside the client area only.
    return [entry_look(f"{prefix}{i}", face, "Ink" if i < 6 else "InkDim", text_left=text_left,
                       text_right=-20, frame=outline) for i, (face, outline) in enumerate(faces)]


COMBO_W, COMBO_H, VIEW_COMBO_W = 200, 24, 100
COMBO = combo_looks("Combo", 6, COMBO_W)
CHECKED_COMBO = combo_looks("CheckedCombo", 22, COMBO_W)
VIEW_COMBO = combo_looks("ViewCombo", 6, VIEW_COMBO_W)
CHECK_OFF = [entry_look("CheckOff", "CheckOff")] * 7
CHECK_SOME = [entry_look("CheckSome", "CheckSome")] * 7
CHECK_ON = [entry_look("CheckOn", "CheckOn")] * 7
CHECK_ROWS = row_looks("CheckRow", 20)
entry_looks.extend(l for l in looks if l["name"].startswith("CheckRow"))

# Sliders: a groove along the middle; normal, focused, disabled.
for name, part in (("Groove", "Groove"), ("GrooveFocus", "FocusRing"), ("GrooveDisabled", "InkDim")):
    entry_non_client.append({"name": name, "parts": [
        {"name": part, "offsetLeft": 7, "offsetRight": 7, "offsetTop": 12, "height": 4},
        {"name": "Tick", "offsetLeft": 99, "offsetTop": 20, "width": 2, "height": 6}]})
SLIDER = [entry_look("Slider", "Clear", frame="Groove"), entry_look("SliderFocus", "Clear", frame="GrooveFocus"),
          entry_look("SliderDisabled", "Clear", frame="GrooveDisabled")]
entry_look("LowFill", "LowFill")
entry_look("HighFill", "HighFill")
KNOB_LOOKS = [entry_look(f"Knob{k:02}", f"Knob{k:02}") for k in range(KNOB_FRAMES)]

entry_controls = [c for c in controls if c["skin"] in (
    "Gallery.Background", "Gallery.Clear", "Gallery.Page", "Gallery.Label", "Gallery.Caption", "Gallery.Button",
    "Gallery.Header", "Gallery.Row")]
entry_controls += [
    {"class": F + "TextBox", "skin": "Gallery.TextBox", "lookList": TEXT_BOX},
    {"class": F + "Button", "skin": "Gallery.Check", "lookList": CHECK_OFF + CHECK_ON},
    {"class": F + "MultiStateButton", "skin": "Gallery.TriCheck", "lookList": CHECK_OFF + CHECK_SOME + CHECK_ON},
    {"class": F + "CheckedListBoxItem", "skin": "Gallery.CheckRow", "lookList": CHECK_ROWS,
     "subControls": [child("checkBox", F + "Button", "Gallery.Check", at(4, 3, 12, 12))]},
    {"class": F + "Panel", "skin": "Gallery.Fill", "lookList": ["LowFill"]},
    {"class": F + "Panel", "skin": "Gallery.HighFill", "lookList": ["HighFill"]},
]


def drop_list(cls, row_class, row_skin, width, maximum):
    """A combo box's list: under the combo box, unclipped, above everything."""
    y_axis = fixed_axis(0, 40, rel=1.0)
    y_axis["maxSize"]["absOffset"] = maximum
    return child("listBox", cls, "Gallery.DropList." + row_skin.split(".")[1],
                 placed(fixed_axis(0, width), y_axis, z=999, clip=False))


def inside_frame():
    """As wide as the list inside its one-pixel frame."""
    axis = reaching_axis(0)
    axis["size"]["absOffset"] = -2
    return axis


ROW_H = 18
for row_class, row_skin in ((F + "ListBoxItem", "Gallery.Row"), (F + "CheckedListBoxItem", "Gallery.CheckRow")):
    list_class = F + ("CheckedListBox" if "Checked" in row_class else "ListBox")
    entry_controls.append({"class": list_class, "skin": "Gallery.DropList." + row_skin.split(".")[1],
                           "lookList": ["Well"] * 3,
                           "subControls": [child("templateItem", row_class, row_skin,
                                                 placed(inside_frame(), fixed_axis(0, ROW_H)))]})

ITEMS = [("ITEM.0", "Bootloader"), ("ITEM.1", "Application"), ("ITEM.2", "Settings"), ("ITEM.3", "MIDI map"),
         ("ITEM.4", "Display"), ("ITEM.5", "Library"), ("ITEM.6", "Factory data")]
entry_controls.append({"class": F + "ComboBox", "skin": "Gallery.ComboBox", "lookList": COMBO,
                       "subControls": [drop_list(F + "ListBox", F + "ListBoxItem", "Gallery.Row", COMBO_W,
                                                 5 * ROW_H + 2)]})
# The seven looks while no item is checked, then the seven while one is.
entry_controls.append({"class": F + "CheckedComboBox", "skin": "Gallery.CheckedComboBox",
                       "lookList": CHECKED_COMBO * 2,
                       "subControls": [
                           drop_list(F + "CheckedListBox", F + "CheckedListBoxItem", "Gallery.CheckRow", COMBO_W,
                                     5 * ROW_H + 2),
                           child("checkBox", F + "MultiStateButton", "Gallery.TriCheck", at(6, 6, 12, 12),
                                 params=[("NUMBER_OF_STATES", "integer", "3")])]})
entry_controls.append({"class": F + "ScrollView", "skin": "Gallery.View", "lookList": ["Well"],
                       "subControls": [child("viewCaption", F + "Label", "Gallery.Label", at(8, 4, 140, 20),
                                             [("LABEL", "The level editor")], NORMAL)]})
entry_controls.append({"class": F + "ComboView", "skin": "Gallery.ComboView", "lookList": VIEW_COMBO,
                       "subControls": [
                           child("view", F + "ScrollView", "Gallery.View",
                                 placed(fixed_axis(0, 160), fixed_axis(0, 48, rel=1.0), z=999, clip=False))]})

SLIDER_W, SLIDER_H, THUMB_W, THUMB_H = 200, 28, 14, 24


def slider_children(extra=()):
    return list(extra) + [
        child("thumbStart", F + "Button", "Gallery.Button", at(0, 2, THUMB_W, THUMB_H, z=5)),
        child("thumbEnd", F + "Button", "Gallery.Button", at(SLIDER_W - THUMB_W, 2, THUMB_W, THUMB_H, z=5)),
    ]


def range_panel(name, anchor, fill_skin):
    """A panel reaching from the thumb's centre to the end of the track on
    one side (anchor 1: its right edge at the centre)."""
    return child(name, F + "CenteredSliderBounds", "Gallery.RangeBounds." + name,
                 placed(fixed_axis(0, SLIDER_W, anchor=anchor), fixed_axis(12, 4)))


entry_controls.append({"class": F + "Slider", "skin": "Gallery.Slider", "lookList": SLIDER,
                       "subControls": slider_children()})
for name, fill in (("lowRangeBounds", "Gallery.Fill"), ("highRangeBounds", "Gallery.HighFill")):
    entry_controls.append({"class": F + "CenteredSliderBounds", "skin": "Gallery.RangeBounds." + name,
                           "lookList": ["Hidden"],
                           "subControls": [child("fill", F + "Panel", fill, placed(reaching_axis(0),
                                                                                    reaching_axis(0)))]})
entry_controls.append({"class": F + "CenteredSlider", "skin": "Gallery.CenteredSlider", "lookList": SLIDER,
                       "subControls": slider_children([range_panel("lowRangeBounds", 1.0, "Gallery.Fill"),
                                                       range_panel("highRangeBounds", 0.0, "Gallery.HighFill")])})
entry_controls.append({"class": F + "Knob", "skin": "Gallery.Knob", "lookList": KNOB_LOOKS})

# The numeric up-down: a text box and two arrow buttons at its right end.
UPDOWN_W, UPDOWN_H, ARROW_W = 120, 24, 20


def arrow_button_looks(prefix, arrow):
    """The seven looks of a grey button carrying an arrow in its middle."""
    outline = entry_frame(prefix + "Frame", "Border", [
        {"name": arrow, "offsetLeft": (ARROW_W - 8) // 2, "offsetTop": (UPDOWN_H // 2 - 5) // 2 + 1, "width": 8,
         "height": 5}])
    faces = ["Face", "FaceHover", "FacePressed", "Face", "FaceHover", "FacePressed", "Face"]
    return [entry_look(f"{prefix}{i}", face, frame=outline) for i, face in enumerate(faces)]


entry_controls.append({"class": F + "Button", "skin": "Gallery.ArrowUp",
                       "lookList": arrow_button_looks("ArrowUpButton", "ArrowUp") * 2})
entry_controls.append({"class": F + "Button", "skin": "Gallery.ArrowDown",
                       "lookList": arrow_button_looks("ArrowDownButton", "ArrowDown") * 2})
entry_controls.append({"class": F + "NumericUpDown", "skin": "Gallery.NumericUpDown", "lookList": ["Hidden"],
                       "subControls": [
                           child("textBox", F + "TextBox", "Gallery.TextBox",
                                 at(0, 0, UPDOWN_W - ARROW_W + 1, UPDOWN_H, tab=1)),
                           child("buttonUp", F + "Button", "Gallery.ArrowUp",
                                 at(UPDOWN_W - ARROW_W, 0, ARROW_W, UPDOWN_H // 2)),
                           child("buttonDown", F + "Button", "Gallery.ArrowDown",
                                 at(UPDOWN_W - ARROW_W, UPDOWN_H // 2, ARROW_W, UPDOWN_H // 2)),
                       ]})

# The combo slider: a closed box showing the number, and below it a panel
# holding a slider.
# The panel is wider than the room right of the combo slider: it opens
# moved left to end on the window's right edge.
PANEL_W, PANEL_H = SLIDER_W + 16, 40
entry_controls.append({"class": F + "ComboSlider.DropDownPanel", "skin": "Gallery.SliderPanel",
                       "lookList": ["Well"],
                       "subControls": [child("slider", F + "Slider", "Gallery.Slider",
                                             at(8, 5, SLIDER_W, SLIDER_H))]})
entry_controls.append({"class": F + "ComboSlider", "skin": "Gallery.ComboSlider", "lookList": VIEW_COMBO,
                       "subControls": [
                           child("dropDownPanel", F + "ComboSlider.DropDownPanel", "Gallery.SliderPanel",
                                 placed(fixed_axis(0, PANEL_W), fixed_axis(0, PANEL_H, rel=1.0), z=999,
                                        clip=False))]})

# The editable table: names, and values edited in place by a text box.
ETABLE_W, ETABLE_H, ECOL1 = 176, 132, 80
entry_controls.append({"class": F + "TextBoxEditableListBoxItem", "skin": "Gallery.EditRow", "lookList": ROWS,
                       "subControls": [child("editable", F + "TextBox", "Gallery.TextBox",
                                             placed(reaching_axis(0), reaching_axis(0)), font=NORMAL)]})
entry_controls.append({"class": F + "listboxNoScroll", "skin": "Gallery.NameColumn", "lookList": ["Hidden"],
                       "subControls": [child("templateItem", F + "ListBoxItem", "Gallery.Row",
                                             placed(reaching_axis(0), fixed_axis(0, ROW_H + 4)))]})
entry_controls.append({"class": F + "listboxNoScroll", "skin": "Gallery.ValueColumn", "lookList": ["Hidden"],
                       "subControls": [child("templateItem", F + "TextBoxEditableListBoxItem", "Gallery.EditRow",
                                             placed(reaching_axis(0), fixed_axis(0, ROW_H + 4)))]})
entry_controls.append({"class": F + "ListBox2ColumnSortableEditable", "skin": "Gallery.EditTable",
                       "lookList": ["Well"],
                       "subControls": [
                           child("buttonColumnHeader1", F + "Button", "Gallery.Header", at(0, 0, ECOL1, 20),
                                 [("LABEL", "Setting")], BOLD),
                           child("buttonColumnHeader2", F + "Button", "Gallery.Header",
                                 at(ECOL1, 0, ETABLE_W - 2 - ECOL1, 20), [("LABEL", "Value")], BOLD),
                           child("listboxNoScroll1", F + "listboxNoScroll", "Gallery.NameColumn",
                                 at(0, 20, ECOL1, ETABLE_H - 22), font=NORMAL),
                           child("listboxNoScroll2", F + "listboxNoScroll", "Gallery.ValueColumn",
                                 at(ECOL1, 20, ETABLE_W - 2 - ECOL1, ETABLE_H - 22), font=NORMAL),
                       ]})

EX1, EX2, EX3 = 12, 236, 452
entry_children = [
    child("captionText", F + "Label", "Gallery.Caption", at(EX1, 6, 200, 16), [("LABEL", "Text boxes")], SMALL),
    child("textBox", F + "TextBox", "Gallery.TextBox", at(EX1, 24, 200, 24, tab=1), font=NORMAL),
    child("promptBox", F + "TextBox", "Gallery.TextBox", at(EX1, 54, 200, 24, tab=2),
          [("LABEL", "Search the firmware")], NORMAL),
    child("doneButton", F + "Button", "Gallery.Button", at(EX1, 84, 80, 24, tab=3), [("LABEL", "Done")], NORMAL),
    child("captionCombos", F + "Label", "Gallery.Caption", at(EX1, 116, 200, 16), [("LABEL", "Combo boxes")], SMALL),
    child("comboBox", F + "ComboBox", "Gallery.ComboBox", at(EX1, 134, COMBO_W, COMBO_H, tab=4), ITEMS, NORMAL),
    child("checkedCombo", F + "CheckedComboBox", "Gallery.CheckedComboBox",
          at(EX1, 164, COMBO_W, COMBO_H, tab=5), ITEMS[:4], NORMAL),
    child("comboView", F + "ComboView", "Gallery.ComboView", at(EX1, 194, VIEW_COMBO_W, COMBO_H, tab=6),
          font=NORMAL),
    child("bottomCombo", F + "ComboBox", "Gallery.ComboBox", at(EX1, EH - 32, COMBO_W, COMBO_H, tab=7), ITEMS,
          NORMAL),
    child("captionSliders", F + "Label", "Gallery.Caption", at(EX2, 6, 200, 16), [("LABEL", "Sliders and knob")],
          SMALL),
    child("slider", F + "Slider", "Gallery.Slider", at(EX2, 24, SLIDER_W, SLIDER_H, tab=8)),
    child("centeredSlider", F + "CenteredSlider", "Gallery.CenteredSlider", at(EX2, 60, SLIDER_W, SLIDER_H, tab=9),
          params=[("INITIAL_VALUE", "real", "0.5")]),
    child("knob", F + "Knob", "Gallery.Knob", at(EX2, 98, KNOB, KNOB, tab=10),
          params=[("RADIAL_GESTURE_START_ANGLE", "real", "225"), ("RADIAL_GESTURE_END_ANGLE", "real", "135")]),
    child("statusLabel", F + "Label", "Gallery.Label", at(EX2, EH - 32, 390, 24), [("LABEL", "Ready")], NORMAL),
    child("captionNumbers", F + "Label", "Gallery.Caption", at(EX3, 6, 176, 16), [("LABEL", "Numbers")], SMALL),
    child("upDown", F + "NumericUpDown", "Gallery.NumericUpDown", at(EX3, 24, UPDOWN_W, UPDOWN_H, tab=11),
          font=NORMAL, params=[("RANGE_MIN", "real", "0"), ("RANGE_MAX", "real", "100"),
                               ("DECIMAL_PLACES", "integer", "1"), ("INCREMENT", "real", "0.5"),
                               ("INITIAL_VALUE", "real", "0.25")]),
    child("comboSlider", F + "ComboSlider", "Gallery.ComboSlider", at(EX3, 58, VIEW_COMBO_W, COMBO_H, tab=12),
          font=NORMAL),
    child("captionTable", F + "Label", "Gallery.Caption", at(EX3, 116, 176, 16), [("LABEL", "Editable list")],
          SMALL),
    child("editTable", F + "ListBox2ColumnSortableEditable", "Gallery.EditTable",
          at(EX3, 134, ETABLE_W, ETABLE_H, tab=13)),
]
entry_controls.insert(0, {"class": F + "Panel", "skin": "Gallery.Entry", "lookList": ["Background"],
                          "subControls": entry_children})

entry_skin = {
    "name": "Gallery",
    "font": {"family": "DejaVu Sans", "size": 10.0, "style": 0},
    "subControls": [child("entry", F + "Panel", "Gallery.Entry", at(0, 0, EW, EH), font=NORMAL)],
}

entry_description = {"version": 2, "name": "Entry Gallery", "locales": [EN], "colorizers": entry_colorizers,
                     "parts": entry_parts, "nonClientLists": entry_non_client, "looks": entry_looks,
                     "controls": entry_controls, "skins": [entry_skin]}

if __name__ == "__main__":
    os.makedirs(PANELS, exist_ok=True)
    os.makedirs(ENTRY, exist_ok=True)
    draw_pictures()
    draw_entry_pictures()
    for folder, written in ((PANELS, description), (ENTRY, entry_description)):
        with open(os.path.join(folder, "Application.dsc"), "w", encoding="utf-8") as out:
            json.dump(written, out, indent=1, ensure_ascii=False)
            out.write("\n")
