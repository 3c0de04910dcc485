#!/usr/bin/env python3
"""Writes the control gallery's user interface: panels/Application.dsc and
the small pictures its looks use (panels/*.png), drawn here pixel by pixel.

Run it after changing the gallery; the output is committed.
"""
import json
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PANELS = os.path.join(HERE, "panels")
EN = 9
W, H = 640, 380


# --- Pictures -------------------------------------------------------------------------------

def write_png(name, width, height, pixel):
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
    with open(os.path.join(PANELS, name), "wb") as out:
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
    entry = {"name": name,
             "clientPart": {"name": client, "offsetLeft": inset[0], "offsetTop": inset[1],
                            "offsetRight": inset[2], "offsetBottom": inset[3]}}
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

description = {"version": 2, "name": "Control Gallery", "locales": [EN], "colorizers": colorizers, "parts": parts,
               "nonClientLists": non_client_lists, "looks": looks, "controls": controls, "skins": [skin]}

if __name__ == "__main__":
    os.makedirs(PANELS, exist_ok=True)
    draw_pictures()
    with open(os.path.join(PANELS, "Application.dsc"), "w", encoding="utf-8") as out:
        json.dump(description, out, indent=1, ensure_ascii=False)
        out.write("\n")
