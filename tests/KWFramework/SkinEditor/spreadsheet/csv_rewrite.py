"""Reads a localisation spreadsheet as a CSV reader of a spreadsheet program
does (tab-separated, UTF-8 after a byte order mark), writes its rows as
JSON, and writes them again the way such programs save "Unicode text": UTF-16LE
with CR LF line ends and quotes only where a cell needs them, once with the
byte order mark and once without.

    csv_rewrite.py SHEET WITH_MARK WITHOUT_MARK ROWS_JSON
"""
import csv
import json
import sys

source, with_mark, without_mark, rows_json = sys.argv[1:5]
with open(source, encoding="utf-8-sig", newline="") as sheet:
    rows = list(csv.reader(sheet, dialect="excel-tab"))
for path, mark in ((with_mark, "\ufeff"), (without_mark, "")):
    with open(path, "w", encoding="utf-16-le", newline="") as out:
        out.write(mark)
        csv.writer(out, dialect="excel-tab").writerows(rows)
with open(rows_json, "w", encoding="utf-8") as out:
    json.dump(rows, out, ensure_ascii=True)
