#!/usr/bin/env python3
"""Writes grading-grid stream images of versions 1 to 4, a version 4 image
with texts long enough for the 0xFF/uint16 length form, and one whose first
list count runs past the end. Run from this folder; written without the
program's own code, from the stream layout alone."""
import struct


def text(s):
    b = s.encode("cp1252")
    if len(b) < 255:
        return bytes([len(b)]) + b
    if len(b) < 0xFFFE:
        return b"\xff" + struct.pack("<H", len(b)) + b
    return b"\xff\xff\xff" + struct.pack("<I", len(b)) + b


def count(n):
    if n < 0xFFFF:
        return struct.pack("<H", n)
    return struct.pack("<HI", 0xFFFF, n)


def dlist(values):
    return count(len(values)) + b"".join(struct.pack("<d", v) for v in values)


FIXED = (1000.5, 2000.25, 90.0, 0.0, 300.0, 200.0, 50.0, 50.0)
AREA = [2500.0 - i for i in range(24)]
NET = [0.5 * i for i in range(24)]
CUT = [-1.0 * i for i in range(24)]
FILL = [2.0 * i for i in range(24)]
NAT = [10.0 + 0.01 * i for i in range(24)]
DES = [10.5 - 0.01 * i for i in range(24)]


def grid(version, t1="north block", t2="", lists=None):
    b = struct.pack("<i", version) + struct.pack("<8d", *FIXED) + text(t1) + text(t2)
    if lists is None:
        lists = [AREA, NET, CUT, FILL, NAT, DES][: {1: 0, 2: 2, 3: 4}.get(version, 6)]
    for l in lists:
        b += dlist(l)
    return b


for v in (1, 2, 3, 4):
    open(f"grid_v{v}.bin", "wb").write(grid(v))
open("grid_v4_longtext.bin", "wb").write(grid(4, "x" * 300, "caf\xe9"))
# Version 5 reads as 4.
open("grid_v5.bin", "wb").write(grid(5))
# A version 2 grid whose area list counts 60000 doubles with 24 present.
bad = grid(2, lists=[]) + count(60000) + b"".join(struct.pack("<d", v) for v in AREA)
open("grid_badcount.bin", "wb").write(bad)
