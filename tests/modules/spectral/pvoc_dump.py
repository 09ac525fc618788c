#!/usr/bin/python3
"""Prints a phase-vocoder analysis file as text, read with struct alone.

Usage: pvoc_dump.py FILE. The first line holds the 14 header fields, the
floats in repr form; then one line per frame: "amplitude frequency" pairs
for bins 0 to N/2, all in repr form. Exits with 1 when the file is shorter
than its header says.
"""
import struct
import sys


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    header = struct.unpack("<iiiifiiiiiffi4s", data[:56])
    fields = list(header[:13]) + [int.from_bytes(header[13], "little")]
    print(" ".join(repr(v) for v in fields))
    size, n, frame_bytes = header[2], header[6], header[8]
    if len(data) != 56 + size:
        return 1
    for start in range(56, 56 + size, frame_bytes):
        values = struct.unpack("<%df" % (n + 2), data[start:start + frame_bytes])
        print(" ".join(repr(v) for v in values))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
