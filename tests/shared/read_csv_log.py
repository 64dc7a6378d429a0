#!/usr/bin/python3
"""Reads a CSV log as a researcher would, with Python's csv module and with
pandas, and prints what each saw as JSON: {"csv": [record, ...], "pandas":
{"columns": [...], "rows": [[field, or null where the row had none, ...], ...]}}, or {"error": ...}
for the reader that failed. Both read the file as UTF-8 text (strict), as
open(path, encoding="utf-8", newline="") and pandas.read_csv do.

Usage: read_csv_log.py <file.csv>
"""
import csv
import json
import sys

import pandas


def main():
    path = sys.argv[1]
    # A cut row may be long; the csv module's own limit (128 KiB a field) is not the log's.
    csv.field_size_limit(sys.maxsize)
    seen = {}
    try:
        with open(path, encoding="utf-8", newline="") as f:
            seen["csv"] = [row for row in csv.reader(f)]
    except (csv.Error, UnicodeDecodeError) as e:
        seen["csv"] = {"error": str(e)}
    try:
        frame = pandas.read_csv(path, encoding="utf-8", dtype=str, keep_default_na=False)
        rows = [[v if isinstance(v, str) else None for v in row] for row in frame.values.tolist()]
        seen["pandas"] = {"columns": list(frame.columns), "rows": rows}
    except (pandas.errors.ParserError, UnicodeDecodeError, ValueError) as e:
        seen["pandas"] = {"error": str(e)}
    json.dump(seen, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
