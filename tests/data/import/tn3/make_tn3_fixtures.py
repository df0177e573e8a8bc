#!/usr/bin/env python3
"""Writes the Topcon .tn3 fixtures of the import tests, laid out by hand from
the format's tables (little-endian, 22-byte block headers, vertices of 24
bytes and triangles of 36 bytes whatever a header says), independently of
the program's reader and writer. The files land beside this script."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def block(kind, records, size, declared=None):
    body = b"".join(records)
    return struct.pack("<HIIIII", kind, 22, len(records), size if declared is None else declared, 0, 0) + body


def header(first_block):
    title = "fixture surface"
    out = b"Topcon TN3".ljust(16, b"\0") + struct.pack("<iii", 0, 0, 0)
    out += struct.pack("<H", len(title)) + title.encode("utf-16-le")
    out += struct.pack("<H", 1)
    out += struct.pack("<HII", 1, 22, first_block)
    return out


def vertex(east, north, height):
    return struct.pack("<ddd", north, east, height)


def corner(block_, index):
    return struct.pack("<HHH", 1, block_, index)


def triangle(a, b, c):
    """Corners as (block, index); the neighbour half is left zero."""
    return corner(*a) + corner(*b) + corner(*c) + b"\0" * 18


def tn3(blocks):
    size = len(header(0))
    return header(size) + b"".join(blocks)


VERTICES = [vertex(0.0, 0.0, 10.0), vertex(10.0, 0.0, 11.0), vertex(10.0, 10.0, -9999.0), vertex(0.0, 10.0, 13.0)]

if __name__ == "__main__":
    surface = tn3([
        block(1, VERTICES, 24),
        block(6, [struct.pack("<i", 9)] * 4, 4),  # boundary flags, skipped
        # Record size 40 in the header; the records are still 36 bytes.
        block(2, [triangle((0, 0), (0, 1), (0, 3)), triangle((0, 1), (0, 2), (0, 3)),
                  triangle((0, 1), (0, 2), (1, 0))], 36, declared=40),
    ])
    with open(os.path.join(HERE, "surface.tn3"), "wb") as f:
        f.write(surface)
    with open(os.path.join(HERE, "truncated.tn3"), "wb") as f:
        f.write(surface[: len(surface) - 50])
    # Vertices the job cannot keep: a height that is no number and an
    # easting far beyond any field; the triangles on them go with them.
    refused = tn3([
        block(1, [vertex(0.0, 0.0, 10.0), vertex(10.0, 0.0, float("nan")), vertex(10.0, 10.0, 12.0),
                  vertex(1e40, 10.0, 13.0), vertex(0.0, 10.0, 14.0)], 24),
        block(2, [triangle((0, 0), (0, 1), (0, 2)), triangle((0, 0), (0, 2), (0, 3)),
                  triangle((0, 0), (0, 2), (0, 4))], 36),
    ])
    with open(os.path.join(HERE, "refused.tn3"), "wb") as f:
        f.write(refused)
