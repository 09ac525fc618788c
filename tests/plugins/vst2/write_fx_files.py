#!/usr/bin/python3
"""Writes the bank (.fxb) and program (.fxp) files the file tests compare
with and load, field by field from the published layouts: every field a
big-endian 32-bit integer, magics as four characters, values big-endian
floats.

    write_fx_files.py FOLDER
"""

import os
import struct
import sys

TEST_ID = 0x54737441  # the test plug-ins' unique ID
OTHER_ID = 0x54737442
FX_VERSION = 1


def number(value):
    return struct.pack(">I", value & 0xFFFFFFFF)


def header(fx_magic, byte_size, fx_id, count, version=1):
    return (b"CcnK" + number(byte_size) + fx_magic + number(version) + number(fx_id) +
            number(FX_VERSION) + number(count))


def name_field(name):
    return name.encode("ascii")[:27].ljust(28, b"\0")


def program(name, values, fx_id=TEST_ID, count=None):
    count = len(values) if count is None else count
    return (header(b"FxCk", 48 + 4 * count, fx_id, count) + name_field(name) +
            b"".join(struct.pack(">f", v) for v in values))


def bank(programs, fx_id=TEST_ID, version=1, count=None):
    records = b"".join(programs)
    count = len(programs) if count is None else count
    return header(b"FxBk", 148 + len(records), fx_id, count, version) + bytes(128) + records


def chunk_bank(chunk, fx_id=TEST_ID, size=None):
    size = len(chunk) if size is None else size
    return header(b"FBCh", len(chunk) + 152, fx_id, 1) + bytes(128) + number(size) + chunk


def chunk_program(name, chunk, fx_id=TEST_ID):
    return header(b"FPCh", len(chunk) + 52, fx_id, 1) + name_field(name) + number(len(chunk)) + chunk


def pattern(count, step, start):
    return bytes((i * step + start) & 0xFF for i in range(count))


def main():
    folder = sys.argv[1]
    long_name = "A program name of forty characters long!"
    assert len(long_name) == 40
    saved_values = [0.25, 0.5, 0.75]
    loaded = [program("Alpha", [0.125, 0.25, 0.375]), program("Beta", [0.5, 0.625, 0.875])]
    files = {
        # What the module writes.
        "saved-bank.fxb": bank([program("Init", saved_values), program(long_name, saved_values)]),
        "saved-program.fxp": program("Init", saved_values),
        "saved-chunk-bank.fxb": chunk_bank(pattern(1000, 7, 3)),
        "saved-chunk-program.fxp": chunk_program("Init", pattern(100, 5, 1)),
        # What it reads.
        "bank.fxb": bank(loaded),
        "bank-version-0.fxb": bank(loaded, version=0),
        "bank-version-2.fxb": bank(loaded, version=2),
        "bank-cut-short.fxb": bank(loaded)[:-4],
        "bank-trailing.fxb": bank(loaded) + b"trailing bytes",
        "bank-other-id.fxb": bank(loaded, fx_id=OTHER_ID),
        "bank-mixed.fxb": bank([program("Alpha", [0.125, 0.25, 0.375]), program("Short", [0.5])]),
        "bank-mixed-overrun.fxb": bank([program("Alpha", [0.125]),
                                        program("Beta", [0.5, 0.625, 0.875], count=1000)]),
        "bank-programs-minus-1.fxb": bank(loaded, count=-1),
        "bank-programs-huge.fxb": bank(loaded, count=0x7FFFFFFF),
        "chunk-bank-huge-size.fxb": chunk_bank(pattern(1000, 7, 3), size=0xFFFFFFF0),
        "chunk-bank.fxb": chunk_bank(pattern(1000, 7, 3)),
        "program.fxp": program("Solo", [0.125, 0.25, 0.375]),
        "program-other-id.fxp": program("Solo", [0.125, 0.25, 0.375], fx_id=OTHER_ID),
        "chunk-program.fxp": chunk_program("Chunky", pattern(100, 5, 1)),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    print(len(files))


if __name__ == "__main__":
    main()
