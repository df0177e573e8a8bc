#!/usr/bin/env python3
"""Writes the Topcon .gc3 fixtures of the import tests, laid out by hand from
the format's tables (little-endian, control points one per 278-byte block in
a chain of file offsets, UTF-16LE texts), independently of the program's
reader and writer. The files land beside this script."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def utf16(text, units):
    raw = text.encode("utf-16-le")[: 2 * units]
    return raw + b"\0" * (2 * units - len(raw))


def header(entries):
    """Identification, two texts, 26 bytes the reader passes over, then the
    directory entries (kind, block size, first offset)."""
    out = b"Topcon GC3".ljust(16, b"\0") + struct.pack("<iii", 2, 4, 0)
    title, second = "fixture", "controls"
    out += struct.pack("<H", len(title)) + title.encode("utf-16-le")
    out += struct.pack("<H", len(second)) + second.encode("utf-16-le")
    out += b"\0" * 26
    for kind, size, offset in entries:
        out += struct.pack("<Hii", kind, size, offset)
    # The rest of the twenty entries the reader looks at stay empty.
    return out + b"\0" * 10 * (20 - len(entries))


def control(name, north, east, height, flags=0, lat=0.0, lon=0.0, wgs=0.0, kind=1, next_=-2, code=""):
    rec = bytearray(264)
    rec[0:66] = utf16(name, 33)
    rec[66:196] = utf16(code, 65)
    struct.pack_into("<dddddd", rec, 196, math.radians(lat), math.radians(lon), wgs, north, east, height)
    struct.pack_into("<I", rec, 260, flags)
    return struct.pack("<Hiii", kind, 278, next_, -2) + bytes(rec)


def gc3(controls, order, kind=1, size=278):
    """The control blocks stand in the file in the given order; the chain
    runs through them in list order."""
    n = len(controls)
    base = len(header([(0, 0, 0), (0, 0, 0)]))  # two entries: one dummy, then ours
    at = {k: base + 278 * pos for pos, k in enumerate(order)}
    blocks = {}
    for k, c in enumerate(controls):
        blocks[k] = control(*c[0], **dict(c[1], next_=at[k + 1] if k + 1 < n else -2))
    out = header([(5, 414, 0), (kind, size, at[0])])
    for k in order:
        out += blocks[k]
    return out


CONTROLS = [
    (("MB1", 6100000.0, 400000.0, 55.25), dict(flags=1, lat=-35.25, lon=149.125, wgs=75.5)),
    (("BM 2", 6100010.0, 400020.0, 20000.0), dict(flags=0)),
    (("three", 6100030.0, 400040.0, 57.0), dict(flags=1, lat=-35.5, lon=149.5, wgs=-999.0, code="bm7")),
]

if __name__ == "__main__":
    def write(name, data):
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)

    # The chain visits the blocks out of file order.
    full = gc3(CONTROLS, order=[1, 2, 0])
    write("controls.gc3", full)
    write("wrongsize.gc3", gc3(CONTROLS, order=[0, 1, 2], size=264))
    # The third block's next offset points back to the first.
    looped = bytearray(gc3(CONTROLS, order=[0, 1, 2]))
    base = len(header([(0, 0, 0), (0, 0, 0)]))
    struct.pack_into("<i", looped, base + 2 * 278 + 6, base)
    write("loop.gc3", bytes(looped))
    # The second block of the chain is of another kind.
    other = bytearray(gc3(CONTROLS, order=[0, 1, 2]))
    struct.pack_into("<H", other, base + 278, 3)
    write("unsupported.gc3", bytes(other))
    write("truncated.gc3", full[: len(full) - 100])
