#!/usr/bin/env python3
"""Property lists shared with Python's plistlib, both ways.

plistlib_check.py PLIST_TOOL [FOLDER]

1. Documents plistlib writes read into the application as plistlib reads
   them (plist_tool dump), and what the application writes of them reads in
   plistlib as the same values (plist_tool rewrite).
2. A document of values the application makes (plist_tool sample) reads in
   plistlib as the expected values.
Prints one line per case and ends non-zero when any case differs.
"""

import datetime
import json
import math
import os
import plistlib
import subprocess
import sys
import tempfile

TOOL = sys.argv[1]
FOLDER = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="plistlib-check-")


def canonical(value):
    """The JSON form plist_tool dump prints for a value."""
    if isinstance(value, bool):
        return {"bool": value}
    if isinstance(value, int):
        return {"int": str(value)}
    if isinstance(value, float):
        if math.isnan(value):
            return {"real": "nan"}
        if math.isinf(value):
            return {"real": "inf" if value > 0 else "-inf"}
        return {"real": "%.17g" % value}
    if isinstance(value, str):
        return {"string": value.encode("utf-8").hex()}
    if isinstance(value, bytes):
        return {"data": value.hex()}
    if isinstance(value, datetime.datetime):
        return {"date": "%04d-%02d-%02dT%02d:%02d:%02d" % (value.year, value.month, value.day, value.hour,
                                                          value.minute, value.second)}
    if isinstance(value, list):
        return {"array": [canonical(item) for item in value]}
    if isinstance(value, dict):
        return {"dict": sorted([key.encode("utf-8").hex(), canonical(item)] for key, item in value.items())}
    raise TypeError(type(value))


def normalised(dumped):
    """A dump with dictionary entries in key order (plistlib sorts them)."""
    kind, value = next(iter(dumped.items()))
    if kind == "array":
        return {"array": [normalised(item) for item in value]}
    if kind == "dict":
        return {"dict": sorted([key, normalised(item)] for key, item in value)}
    return dumped


def tool(*arguments):
    return subprocess.run([TOOL, *arguments], capture_output=True, text=True)


def same(a, b):
    return json.dumps(canonical(a), sort_keys=True) == json.dumps(canonical(b), sort_keys=True)


DT = datetime.datetime
# Values plistlib writes; each reads into the application as the same value.
FROM_PLISTLIB = {
    "ints": {"values": [0, 1, -1, 2**31, -2**63, 2**63 - 1, 2**63, 2**64 - 1, 0x123456789]},
    "reals": {"values": [0.0, -0.0, 0.1, 1e300, 5e-324, -2.5, 1 / 3, float("inf"), float("-inf"), float("nan")]},
    "dates": {"values": [DT(2024, 2, 29, 13, 5, 9), DT(1, 1, 1), DT(9999, 12, 31, 23, 59, 59), DT(1904, 1, 1),
                         DT(1969, 12, 31, 23, 59, 59)]},
    "data": {"values": [b"", b"\x00\x01\xff", bytes(range(256)) * 3]},
    "nested": {"a": [1, [2, [3, {}]], {"b": {"c": []}}], "empty dict": {}, "empty array": [],
               "deep": [[[[[["x"]]]]]]},
    "unicode": {"Grüße": "東京 🙂", "private use": ["\ue000", "\U000f0000", "\U0010fe41", "x\U0010fe0ay",
                                                  "\U0010fec3\U0010fea9", "\U0010fffd"],
                "markup": "<&>'\" ]]>", "white": " \t\n ", "empty": "", "emoji key 🙂": True,
                "\U0010fe41 key": False},
    "bools": [True, False],
    "empty root dict": {},
    "array root": [1, "two", 3.5, True, b"four", DT(2001, 1, 1)],
}

# Characters of the private-use block that stand for bytes in the
# application's texts: they read as those bytes, and the application writes
# them back as the same characters.
ROUND_TRIP_ONLY = {
    "escape of a control byte": {"s": "\U0010fe01"},
    "escape of a stray byte": {"s": "a\U0010feffb"},
}

# What plistlib reads of the application's sample document (plist_tool sample).
SAMPLE = {
    "ints": [0, -1, -2**63, 2**63 - 1, 2**63, 2**64 - 1],
    "reals": [0.1, 1e300, -0.0, 5e-324, -2.5, float("inf"), float("-inf"), float("nan")],
    # Dates outside the years 1 to 9999 are written as the nearest date inside them; whole seconds.
    "dates": [DT(2024, 2, 29, 13, 5, 9), DT(1, 1, 1), DT(9999, 12, 31, 23, 59, 59), DT(9999, 12, 31, 23, 59, 59),
              DT(1, 1, 1), DT(2020, 1, 1)],
    "data": [b"", b"\x00\x01\xff"],
    "nested": {"empty dict": {}, "empty array": [], "deeper": [[1, []]]},
    "texts": ["Grüße", "東京 🙂", "\U0010fe41", "\ue000 \U000f0000", "a\rb\r\nc\td", "<&>'\"", "", "   "],
    "東 key \U0010fe41": True,
    "no": False,
}


def main():
    failures = 0

    def report(name, ok, detail=""):
        nonlocal failures
        print(("ok      " if ok else "FAILED  ") + name + ("" if ok else ": " + detail))
        failures += 0 if ok else 1

    for name, value in list(FROM_PLISTLIB.items()) + list(ROUND_TRIP_ONLY.items()):
        written = os.path.join(FOLDER, "plistlib-" + name.replace(" ", "_") + ".plist")
        rewritten = written + ".rewritten"
        with open(written, "wb") as out:
            plistlib.dump(value, out, fmt=plistlib.FMT_XML)
        if name in FROM_PLISTLIB:
            dumped = tool("dump", written)
            if dumped.returncode != 0:
                report("plistlib writes, the application reads: " + name, False, dumped.stderr.strip())
            else:
                got = normalised(json.loads(dumped.stdout))
                report("plistlib writes, the application reads: " + name, got == canonical(value),
                       json.dumps(got) + " != " + json.dumps(canonical(value)))
        result = tool("rewrite", written, rewritten)
        if result.returncode != 0:
            report("the application rewrites, plistlib reads: " + name, False, result.stderr.strip())
            continue
        with open(rewritten, "rb") as source:
            try:
                back = plistlib.load(source)
            except Exception as error:  # plistlib refused the document
                report("the application rewrites, plistlib reads: " + name, False, repr(error))
                continue
        report("the application rewrites, plistlib reads: " + name, same(back, value), repr(back))

    sample = os.path.join(FOLDER, "application-sample.plist")
    result = tool("sample", sample)
    if result.returncode != 0:
        report("the application writes, plistlib reads: sample", False, result.stderr.strip())
    else:
        with open(sample, "rb") as source:
            try:
                back = plistlib.load(source)
                for key in SAMPLE:
                    report("the application writes, plistlib reads: sample " + key, key in back and
                           same(back[key], SAMPLE[key]), repr(back.get(key)))
                report("the application writes, plistlib reads: sample keys", sorted(back) == sorted(SAMPLE),
                       repr(sorted(back)))
            except Exception as error:
                report("the application writes, plistlib reads: sample", False, repr(error))

    print("%d failed" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
