#!/usr/bin/env python3
"""Writes Framework.Skinning.appskin, the skin editor's own app skin: the
shared items of editorskin.py, then every module of entries/ by file name.

Run it after changing the editor's windows; the output is committed.
"""
import importlib.util
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)

import editorskin  # noqa: E402


def main():
    skin = editorskin.Skin()
    editorskin.add_shared(skin)
    entries = os.path.join(HERE, "entries")
    for name in sorted(os.listdir(entries)) if os.path.isdir(entries) else []:
        if not name.endswith(".py"):
            continue
        spec = importlib.util.spec_from_file_location("editor_entries_" + name[:-3], os.path.join(entries, name))
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        module.add(skin)
    with open(os.path.join(HERE, "Framework.Skinning.appskin"), "w", encoding="utf-8") as out:
        json.dump(skin.document(), out, indent=1, ensure_ascii=False)
        out.write("\n")


if __name__ == "__main__":
    main()
