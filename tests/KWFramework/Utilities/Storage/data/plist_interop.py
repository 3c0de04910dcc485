#!/usr/bin/env python3
"""An independent property-list reader and writer for the settings tests.

  plist_interop.py dump IN.plist OUT.json   read IN with plistlib, write its values as JSON
  plist_interop.py write OUT.plist          write a document of every value type with plistlib
"""
import json
import plistlib
import sys


def to_json(value):
    if isinstance(value, dict):
        return {key: to_json(item) for key, item in value.items()}
    if isinstance(value, list):
        return [to_json(item) for item in value]
    if isinstance(value, bool):
        return {"bool": value}
    if isinstance(value, int):
        return {"int": value}
    if isinstance(value, float):
        return {"real": value}
    if isinstance(value, str):
        return {"string": value}
    if isinstance(value, bytes):
        return {"data": list(value)}
    raise TypeError(type(value).__name__)


WRITTEN = {
    "Application": "Torvex <Updater> & 'friends'",
    "1_0_0": {
        "CurrentSkinIndex": 3,
        "Negative": -2147483648,
        "Name": "Grüße \"quoted\" \u65e5\u672c",
        "Empty": "",
        "Half": 1.5,
        "Flag": True,
        "Off": False,
        "Recent": ["a.kfw", "b & c.kfw", ""],
        "Nested": {"Depth": {"Value": 7}},
        "EmptyList": [],
        "EmptyDict": {},
    },
}


def main(argv):
    if len(argv) == 4 and argv[1] == "dump":
        with open(argv[2], "rb") as source:
            value = plistlib.load(source, fmt=plistlib.FMT_XML)
        with open(argv[3], "w", encoding="utf-8") as target:
            json.dump(to_json(value), target, ensure_ascii=False, sort_keys=True)
        return 0
    if len(argv) == 3 and argv[1] == "write":
        with open(argv[2], "wb") as target:
            plistlib.dump(WRITTEN, target, fmt=plistlib.FMT_XML, sort_keys=False)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
