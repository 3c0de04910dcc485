#!/usr/bin/env python3
"""Writes resources/Application.dsc, the updater's embedded user interface.

Run it after changing the layout or a text here; the output is committed.
"""
import json
import os

W, H = 800, 630
EN = 9


def strings(entries):
    return [{"id": k, "strings": [{"lcid": EN, "text": v}]} for k, v in entries]


def axis(pos, size, anchor=0.0):
    return {
        "position": {"anchor": anchor, "docked": False, "reference": "parent", "relOffset": 0.0, "absOffset": pos},
        "size": {"reference": "parent", "relOffset": 0.0, "absOffset": size},
        "minSize": {"reference": "self", "relOffset": 0.0, "absOffset": size},
        "maxSize": {"reference": "self", "relOffset": 0.0, "absOffset": size},
    }


def layout(x, y, w, h, visible=True, z=0, order=0, clip=True, tab=0):
    return {"clip": clip, "zOrder": z, "lOrder": order, "tabStop": tab, "visible": visible,
            "xPlacement": axis(x, w), "yPlacement": axis(y, h)}


ORDER = [0]


def child(name, cls, skin, rect, table=None, visible=True, font=None, **extra):
    ORDER[0] += 1
    entry = {"name": name, "class": cls, "skin": skin,
             "layout": layout(*rect, visible=visible, order=ORDER[0], tab=extra.pop("tab", 0))}
    if table:
        entry["stringTable"] = strings(table)
    if font:
        entry["font"] = font
    entry.update(extra)
    return entry


WRAP = {"inheritsFromParent": False, "sizeIsRelative": False, "family": "DejaVu Sans", "size": 12.0, "style": 0,
        "xOverflow": "wrap", "yOverflow": "clip"}
SMALL = {"inheritsFromParent": False, "sizeIsRelative": False, "family": "DejaVu Sans", "size": 10.0, "style": 0,
         "xOverflow": "clip", "yOverflow": "clip"}
BOLD = {"inheritsFromParent": False, "sizeIsRelative": False, "family": "DejaVu Sans", "size": 11.0, "style": 1,
        "xOverflow": "clip", "yOverflow": "clip"}

Q = '"'
DEVICE_TEXTS = [
    ("LABEL_NO_DEVICE_FOUND", "No Vantor TORVEX device was found.\n\nTurn on and connect your Vantor TORVEX and click "
     "the " + Q + "SCAN FOR DEVICE" + Q + " button."),
    ("LABEL_SCANNING_FOR_DEVICE", "Looking for device."),
    ("LABEL_DEVICES_AVAILABLE_NONE_SELECTED", "  "),
    ("LABEL_DEVICE_NOT_IN_UPDATE_MODE", "  "),
    ("LABEL_DEVICE_IN_UPDATE_MODE", "  "),
]
FILE_TEXTS = [
    ("LABEL_NO_FILE_DEFINED", "Use the file menu to open a firmware file."),
    ("LABEL_FIRMARE_FILE_INVALID", "The firmware update file is missing or invalid."),
    ("LABEL_FIRMARE_FILE_FOUND_VERSION_KNOWN", "   "),
]
PROCESS_TEXTS = [
    ("LABEL_UPDATE_TRANSITIONING_TO_UPDATE_MODE", "Your Vantor TORVEX is resetting."),
    ("LABEL_READY_FOR_UPDATE", "Click the " + Q + "UPDATE FIRMWARE" + Q + " button to start the update process."),
    ("LABEL_READY_FOR_DOWNGRADE_UPDATE", "WARNING: You are attempting to update the firmware to a version that is "
     "either lower or the same as what is currently on the device."),
    ("LABEL_UPDATE_IN_PROGRESS", "Firmware update in progress. Do not disconnect the Vantor TORVEX."),
    ("LABEL_UPDATE_ABORTED", "Update aborted."),
    ("LABEL_UPDATE_SUCCEEDED", "Your Vantor TORVEX has been successfully updated. You may now close this application."),
    ("LABEL_UPDATE_SENT_BUT_NOT_SUCCESSFUL", "The update does not appear to have been successful. Click the "
     + Q + "TRY AGAIN" + Q + " button to try again."),
    ("LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE", "Your Vantor TORVEX is resetting."),
    ("LABEL_UPDATE_SUCESS_UNKNOWN", "Your Vantor TORVEX is not responding after an update. The success of the update "
     "is unknown. Unplug and replug in the device and click " + Q + "TRY AGAIN" + Q),
]
CANNOT_TEXTS = [
    ("LABEL_DEVICE_CANNOT_BE_UPDATED_NO_REASON", "The device can not be updated because of an unknown error. Click the "
     + Q + "TRY AGAIN" + Q + " button to attempt restart the update process."),
    ("LABEL_DRIVER_IS_TOO_OLD", "To proceed with this firmware update, you must first install the latest Vantor TORVEX "
     "driver software. It is available from the support pages of Vantor's web site."),
    ("LABEL_CANNOT_UPDATE_SYSTEM_FAILURE", "The device can not be updated because of a system failure. Click the "
     + Q + "TRY AGAIN" + Q + " button to attempt restart the update process."),
    ("LABEL_CANNOT_UPDATE_FILE_ACCESS_FAILURE", "The device can not be updated because of a file access error. Click "
     "the " + Q + "TRY AGAIN" + Q + " button to attempt restart the update process."),
    ("LABEL_DEVICE_DEVICE_ACCESS_FAILURE", "The update has failed because the device can not be accessed. Unplug and "
     "replug in the device and click " + Q + "TRY AGAIN" + Q),
    ("LABEL_UPDATE_NOT_NEEDED", "The Vantor TORVEX device is up to date. An update is not needed."),
]
APP_TEXTS = [
    ("WAITING_FOR_DEVICE_TO_ENTER_UPDATE_MODE_CURSOR_TITLE", "Putting Device in Update Mode..."),
    # The status bar's words for a close refused while the image is written.
    ("CLOSE_REFUSED_WHILE_WRITING_FIRMWARE", "The window cannot be closed while the firmware is being written. "
     "Close it when the update has ended."),
    # Its words for a close, or any press or key, refused while it waits for
    # the device: why, and for how long at most.
    ("CLOSE_REFUSED_WHILE_DEVICE_ENTERS_UPDATE_MODE", "The window cannot be closed while the device restarts into "
     "its bootloader (up to about 10 s). It takes no clicks or keys until then."),
    ("CLOSE_REFUSED_WHILE_DEVICE_RESTARTS", "The window cannot be closed while the device restarts after the update "
     "(up to about 15 s). It takes no clicks or keys until then."),
    ("CLOSE_REFUSED_WHILE_LOOKING_FOR_DEVICE", "The window cannot be closed while the program looks for the device "
     "(up to about 10 s). It takes no clicks or keys until then."),
    ("SELECT_FIRMWARE_FILE_DIALOG_TITLE", "Select Firmware File"),
    ("SELECT_FIRMWARE_FILE_DIALOG_FILE_FILTER", "Firmware Files (*.kfw)|*.kfw|All files (*.*)|*.*"),
    ("SELECT_FIRMWARE_FILE_DEFAULT_FILE_EXTENSION", "kfw"),
    ("STARTUP_ERROR", "The application encountered problems during startup and will now close."),
    ("STARTUP_ERROR_CAPTION", "Error"),
]


def colorizer(name, color):
    return {"name": name, "type": "solid", "color": color}


def part(name, colorizer_name, w=16, h=16):
    return {"name": name, "width": w, "height": h, "resize": "stretch", "colorizer": colorizer_name}


def image_part(name, file, x, y, w, h, resize="stretch"):
    return {"name": name, "width": w, "height": h, "resize": resize, "imageFile": file, "imageLocX": x,
            "imageLocY": y}


def look(name, client, text_part=None, x_align=0.0, y_align=0.0, non_client=None):
    entry = {"name": name,
             "clientPart": {"name": client, "offsetLeft": 0, "offsetTop": 0, "offsetRight": 0, "offsetBottom": 0}}
    if non_client:
        entry["nonClientList"] = non_client
    if text_part:
        entry["text"] = {"xAlignment": x_align, "xRelOffset": [0.0, 1.0], "xAbsOffset": [0, 0],
                         "yAlignment": y_align, "yRelOffset": [0.0, 1.0], "yAbsOffset": [0, 0], "part": text_part}
    return entry


BUTTON_W, BUTTON_H = 200, 44
# The progress bars: a track strip across the top, the fill over it, and
# below the strip the percentage at the left and the time remaining at the
# right.
BAR_W, BAR_H = 600, 54
TRACK_H = 24
BAR_TEXT_Y, BAR_TEXT_H = TRACK_H + 4, 22
colorizers = [
    colorizer("Transparent", "#00000000"),
    colorizer("TextLight", "#F2F2F2FF"),
    colorizer("TextDark", "#1E1E1EFF"),
    colorizer("TextDim", "#A8A8A8FF"),
    colorizer("TooltipBack", "#FFFFE1FF"),
]
parts = [
    image_part("Background", "UpdaterBackground.png", 0, 0, W, H),
    image_part("ButtonNormal", "UpdaterButton.png", 0, 0, BUTTON_W, BUTTON_H),
    image_part("ButtonHover", "UpdaterButton.png", 0, BUTTON_H, BUTTON_W, BUTTON_H),
    image_part("ButtonPressed", "UpdaterButton.png", 0, 2 * BUTTON_H, BUTTON_W, BUTTON_H),
    image_part("ButtonFocused", "UpdaterButton.png", 0, 3 * BUTTON_H, BUTTON_W, BUTTON_H),
    image_part("ButtonFocusedHover", "UpdaterButton.png", 0, 4 * BUTTON_H, BUTTON_W, BUTTON_H),
    image_part("ButtonFocusedPressed", "UpdaterButton.png", 0, 5 * BUTTON_H, BUTTON_W, BUTTON_H),
    image_part("BarTrack", "UpdaterProgress.png", 0, 0, BAR_W, TRACK_H),
    image_part("BarFill", "UpdaterProgress.png", 0, TRACK_H, BAR_W, TRACK_H),
    part("Clear", "Transparent"),
    part("LightText", "TextLight"),
    part("DarkText", "TextDark"),
    part("DimText", "TextDim"),
    part("TipBack", "TooltipBack"),
]
# The track is drawn only across the top of the bar, whose client area
# stays whole for the texts under it.
non_client_lists = [
    {"name": "BarTrackStrip",
     "parts": [{"name": "BarTrack", "offsetLeft": 0, "offsetTop": 0, "offsetRight": 0, "height": TRACK_H}]},
]
looks = [
    look("MasterBackground", "Background"),
    look("InfoLabel", "Clear", "LightText", 0.0, 0.0),
    look("CenteredLabel", "Clear", "LightText", 0.5, 0.5),
    look("VersionLabel", "Clear", "DimText", 1.0, 0.5),
    look("LeftLabel", "Clear", "LightText", 0.0, 0.5),
    look("RightLabel", "Clear", "LightText", 1.0, 0.5),
    look("ButtonNormal", "ButtonNormal", "DarkText", 0.5, 0.5),
    look("ButtonHover", "ButtonHover", "DarkText", 0.5, 0.5),
    look("ButtonPressed", "ButtonPressed", "DarkText", 0.5, 0.5),
    look("ButtonFocused", "ButtonFocused", "DarkText", 0.5, 0.5),
    look("ButtonFocusedHover", "ButtonFocusedHover", "DarkText", 0.5, 0.5),
    look("ButtonFocusedPressed", "ButtonFocusedPressed", "DarkText", 0.5, 0.5),
    look("BarTrack", "Clear", non_client="BarTrackStrip"),
    look("BarFill", "BarFill"),
    look("ToolTip", "TipBack", "DarkText", 0.5, 0.5),
    look("StatusLabel", "Clear", "DimText", 0.0, 0.5),
    look("Hidden", "Clear"),
]
# A button picks one of fourteen looks from its state: off, then on, each
# as normal, hover and pressed, the same three with the keyboard focus, and
# disabled. The focused ones carry a ring, so that a user sees which button
# Return presses. The updater's buttons are never on nor disabled: those
# states look as off and normal do.
FOCUS_AND_STATES = ["ButtonNormal", "ButtonHover", "ButtonPressed",
                    "ButtonFocused", "ButtonFocusedHover", "ButtonFocusedPressed", "ButtonNormal"]
button_looks = FOCUS_AND_STATES * 2

bar_children = [
    {"name": "activeOverlay", "class": "Framework.Panel", "skin": "Gantry.ProgressBar.Fill",
     "layout": {"clip": True, "zOrder": 0, "lOrder": 0, "tabStop": 0, "visible": True,
                "xPlacement": {"position": {"anchor": 0.0, "docked": False, "reference": "parent", "relOffset": 0.0,
                                            "absOffset": 0},
                               "size": {"reference": "parent", "relOffset": 0.0, "absOffset": 0},
                               "minSize": {"reference": "self", "relOffset": 0.0, "absOffset": 0},
                               "maxSize": {"reference": "self", "relOffset": 1.0, "absOffset": 0}},
                "yPlacement": axis(0, TRACK_H)}},
]

PERCENT_W = 44
STATUS_W = 400


def bar_labels(visible):
    # The bar writes the bare number; the sign is a label of its own that
    # follows the right-aligned number (over the room the glyphs leave).
    return [
        {"name": "percentCompleteLabel", "class": "Framework.Label", "skin": "Gantry.Label.Right",
         "font": BOLD, "layout": {**layout(0, BAR_TEXT_Y, PERCENT_W, BAR_TEXT_H, visible=visible, order=1)}},
        {"name": "percentSignLabel", "class": "Framework.Label", "skin": "Gantry.Label.Left",
         "font": BOLD, "stringTable": strings([("LABEL", "%")]),
         "layout": {**layout(PERCENT_W - 3, BAR_TEXT_Y, 20, BAR_TEXT_H, visible=visible, order=2)}},
        {"name": "timeRemainingLabel", "class": "Framework.Label", "skin": "Gantry.Label.Right",
         "font": SMALL, "layout": {**layout(BAR_W - 360, BAR_TEXT_Y, 360, BAR_TEXT_H, visible=visible, order=3)}},
    ]


controls = [
    {"class": "Framework.Label", "skin": "Gantry.Label.Info", "lookList": ["InfoLabel"]},
    {"class": "Framework.Label", "skin": "Gantry.Label.Centered", "lookList": ["CenteredLabel"]},
    {"class": "Framework.Label", "skin": "Gantry.Label.Version", "lookList": ["VersionLabel"]},
    {"class": "Framework.Label", "skin": "Gantry.Label.Left", "lookList": ["LeftLabel"]},
    {"class": "Framework.Label", "skin": "Gantry.Label.Right", "lookList": ["RightLabel"]},
    {"class": "Framework.Button", "skin": "Gantry.Button.UpdaterButton", "lookList": button_looks},
    {"class": "Framework.Panel", "skin": "Gantry.ProgressBar.Fill", "lookList": ["BarFill"]},
    {"class": "Framework.ProgressBar", "skin": "Gantry.ProgressBar", "lookList": ["BarTrack"],
     "subControls": bar_children + bar_labels(True)},
    {"class": "Framework.ProgressBar", "skin": "Gantry.ProgressBar.Indicator", "lookList": ["BarTrack"],
     "subControls": bar_children + bar_labels(False)},
    {"class": "Framework.MainMenu", "skin": "Gantry.MainMenu", "lookList": ["Hidden"]},
    {"class": "Framework.Label", "skin": "Gantry.Label.Status", "lookList": ["StatusLabel"]},
    # One line of status text: what the program is waiting for.
    {"class": "Framework.StatusBar", "skin": "Gantry.StatusBar", "lookList": ["Hidden"],
     "subControls": [{"name": "label1", "class": "Framework.Label", "skin": "Gantry.Label.Status", "font": SMALL,
                      "layout": layout(0, 0, STATUS_W, 22, order=1)}]},
    {"class": "Framework.ToolTip", "skin": "Gantry.ToolTip", "lookList": ["ToolTip"]},
]

LABEL, BUTTON = "Framework.Label", "Framework.Button"
INFO, BTN = "Gantry.Label.Info", "Gantry.Button.UpdaterButton"
row_y = 540
left_x, mid_x, right_x = 60, 300, 540
main_children = [
    child("labelFileFirmwareVersion", LABEL, "Gantry.Label.Info", (60, 150, 680, 24),
          [("LABEL", "Update to firmware version: %s")], font=BOLD),
    child("labelDeviceFirmwareVersion", LABEL, "Gantry.Label.Info", (60, 176, 680, 24),
          [("LABEL", "Device's current firmware version: %s")], font=BOLD),
    child("labelDeviceInformation", LABEL, INFO, (60, 220, 680, 90), DEVICE_TEXTS, font=WRAP),
    child("labelFirmwareFileInformation", LABEL, INFO, (60, 310, 680, 40), FILE_TEXTS, font=WRAP),
    child("labelUpdateProcessInformation", LABEL, INFO, (60, 350, 680, 80), PROCESS_TEXTS, font=WRAP),
    child("labelDeviceCannotUpdateError", LABEL, INFO, (60, 350, 680, 80), CANNOT_TEXTS, font=WRAP),
    child("progressBar", "Framework.ProgressBar", "Gantry.ProgressBar", (100, 440, BAR_W, BAR_H), visible=False),
    child("controlTransitioningToUpdateMode", "Framework.ProgressBar", "Gantry.ProgressBar.Indicator",
          (100, 440, BAR_W, BAR_H), visible=False),
    child("buttonReinitialize", BUTTON, BTN, (left_x, row_y, BUTTON_W, BUTTON_H), [("LABEL", "TRY AGAIN")], font=BOLD,
          visible=False, tab=1),
    child("buttonUpdateFirmware", BUTTON, BTN, (mid_x, row_y, BUTTON_W, BUTTON_H), [("LABEL", "UPDATE FIRMWARE")],
          font=BOLD, visible=False, tab=2),
    child("buttonScanForDevice", BUTTON, BTN, (mid_x, row_y, BUTTON_W, BUTTON_H), [("LABEL", "SCAN FOR DEVICE")],
          font=BOLD, visible=False, tab=3),
    child("buttonManualDeviceReadyForUpdateButton", BUTTON, BTN, (mid_x, row_y, BUTTON_W, BUTTON_H),
          [("LABEL", "DEVICE IS READY")], font=BOLD, visible=False, tab=4),
    child("buttonManualDeviceHasUpdatedRescanButton", BUTTON, BTN, (mid_x, row_y, BUTTON_W, BUTTON_H),
          [("LABEL", "RESCAN")], font=BOLD, visible=False, tab=5),
    # Shown whenever the image is not usable: the way to choose another.
    child("buttonSelectFirmwareFile", BUTTON, BTN, (mid_x, row_y, BUTTON_W, BUTTON_H),
          [("LABEL", "SELECT FILE")], font=BOLD, visible=False, tab=6),
    child("buttonExit", BUTTON, BTN, (right_x, row_y, BUTTON_W, BUTTON_H), [("LABEL", "EXIT")], font=BOLD, tab=7),
    child("statusBar", "Framework.StatusBar", "Gantry.StatusBar", (20, 600, STATUS_W, 22)),
    child("updaterVersionLabel", LABEL, "Gantry.Label.Version", (440, 600, 340, 22), [("LABEL", "Updater: %s")],
          font=SMALL),
    child("mainMenu", "Framework.MainMenu", "Gantry.MainMenu", (0, 0, W, 24),
          [("MENU_LABEL.00", "File"), ("CONTEXT_MENU0.00.NID_MENU_FILE_ITEM_1", "Select Firmware File")],
          visible=False),
]

controls.insert(0, {"class": "Tidewell.MainControl", "skin": "Gantry.MasterBackground",
                   "lookList": ["MasterBackground"], "subControls": main_children})

skin = {
    "name": "Skin1",
    "font": {"family": "DejaVu Sans", "size": 11.0, "style": 0},
    "stringTable": strings(APP_TEXTS),
    "subControls": [
        {"name": "mainControl", "class": "Tidewell.MainControl", "skin": "Gantry.MasterBackground",
         "stringTable": strings([("LABEL", "Vantor")]), "layout": layout(0, 0, W, H)},
        {"name": "toolTip", "class": "Framework.ToolTip", "skin": "Gantry.ToolTip",
         "layout": layout(0, 0, 200, 24, visible=False, z=1000, clip=False), "font": SMALL},
    ],
}

description = {"version": 2, "name": "TORVEX Updater", "locales": [EN], "colorizers": colorizers, "parts": parts,
               "nonClientLists": non_client_lists, "looks": looks, "controls": controls, "skins": [skin]}

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "Application.dsc"), "w", encoding="utf-8") as out:
    json.dump(description, out, indent=1, ensure_ascii=False)
    out.write("\n")
