#!/usr/bin/env python3
"""Writes a .vstpreset from the published layout, for the tests.

usage: write_vstpreset.py OUT CLASSID COMP_HEX [CONT_HEX]

The header: "VST3", version 1 (int32 LE), the class id as 32 ASCII
characters, the chunk list offset (int64 LE); then the chunks; then the
list: "List", the entry count (int32 LE), and per entry the id, its offset
and size (int64 LE each).
"""
import struct
import sys


def main():
    out, class_id, comp = sys.argv[1], sys.argv[2], bytes.fromhex(sys.argv[3])
    cont = bytes.fromhex(sys.argv[4]) if len(sys.argv) > 4 else None
    assert len(class_id) == 32
    body = b""
    entries = []
    offset = 48
    for chunk_id, data in ((b"Comp", comp), (b"Cont", cont)):
        if data is None:
            continue
        entries.append((chunk_id, offset + len(body), len(data)))
        body += data
    list_offset = 48 + len(body)
    header = b"VST3" + struct.pack("<i", 1) + class_id.encode("ascii") + struct.pack("<q", list_offset)
    chunk_list = b"List" + struct.pack("<i", len(entries))
    for chunk_id, at, size in entries:
        chunk_list += chunk_id + struct.pack("<qq", at, size)
    with open(out, "wb") as f:
        f.write(header + body + chunk_list)


if __name__ == "__main__":
    main()
