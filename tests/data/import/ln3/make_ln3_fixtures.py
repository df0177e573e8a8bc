#!/usr/bin/env python3
"""Writes the Topcon .ln3 fixtures of the import tests, laid out by hand from
the format's tables (little-endian, 18-byte block headers, float vertices,
layers with an AutoCAD colour index, lines over the vertex list, a bulge per
vertex), independently of the program's reader and writer.

Beside them, lines_centres.txt holds the centre of every arc of lines.ln3,
worked out here from the DXF bulge definition (bulge = tan of a quarter of
the included angle, positive counter-clockwise): one "east north" line per
arc in the order the arcs stand in the file."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def utf16(text, units):
    raw = text.encode("utf-16-le")[: 2 * units]
    return raw + b"\0" * (2 * units - len(raw))


def block(kind, records, size):
    body = b"".join(r.ljust(size, b"\0")[:size] for r in records)
    return struct.pack("<HHHHHii", kind, 18, 128, len(records), size, -2, -2) + body


def header(first_block, entries=1):
    title = "fixture lines"
    out = b"Topcon LN3".ljust(16, b"\0") + struct.pack("<iii", 1, 2, 0)
    out += struct.pack("<H", len(title)) + title.encode("utf-16-le")
    out += struct.pack("<H", entries)
    for _ in range(entries):
        out += struct.pack("<Hii", 1, 18, first_block)
    return out


def layer(name, colour, east=0.0, north=0.0):
    r = bytearray(154)
    r[2:132] = utf16(name, 65)
    r[137] = colour
    struct.pack_into("<dd", r, 138, east, north)
    return bytes(r)


def line(first, count, layer_index, closed, size=22):
    r = bytearray(size)
    struct.pack_into("<HHHHHHHH", r, 0, 1, first // 128, first % 128, 7, first // 128, first % 128, count,
                     layer_index)
    r[16] = closed
    return bytes(r)


def centre(p1, p2, bulge):
    (x1, y1), (x2, y2) = p1, p2
    theta = 4 * math.atan(bulge)
    dx, dy = x2 - x1, y2 - y1
    d = math.hypot(dx, dy)
    h = (d / 2) / math.tan(theta / 2)  # from the chord's middle, to the left for a positive bulge
    return ((x1 + x2) / 2 - h * dy / d, (y1 + y2) / 2 + h * dx / d)


# Line 0: a closed square on ROAD, no bulges. Line 1: three vertices on
# FENCE (moved 100 east), an arc from its first to its second vertex
# (negative: clockwise) and one from its last back to its first (positive).
# Line 2: two vertices on ROAD with a bulge of 1e-7 (straight).
VERTICES = [(0, 0, 1), (10, 0, 2), (10, 10, 3), (0, 10, 4),
            (500000.0, 6000000.0, 50), (500020.0, 6000000.0, 51), (500020.0, 6000020.0, 52),
            (5, 5, 7), (6, 6, 8)]
BULGES = [0, 0, 0, 0, -0.5, 0, 0.25, 1e-7, 0]
LINES = [(0, 4, 0, 1), (4, 3, 1, 0), (7, 2, 0, 0)]
LAYERS = [("ROAD", 3, 0.0, 0.0), ("FENCE", 1, 100.0, 0.0)]


def lines_file():
    return block(5, [layer(*l) for l in LAYERS], 154) + block(1, [struct.pack("<fff", *v) for v in VERTICES], 12) + \
        block(7, [struct.pack("<f", b) for b in BULGES], 4) + block(9, [b"\0" * 8] * len(VERTICES), 8) + \
        block(6, [line(*l) for l in LINES], 22)


if __name__ == "__main__":
    first = len(header(0))
    data = header(first) + lines_file()
    with open(os.path.join(HERE, "lines.ln3"), "wb") as f:
        f.write(data)
    with open(os.path.join(HERE, "truncated.ln3"), "wb") as f:
        f.write(data[: len(data) - 30])
    with open(os.path.join(HERE, "nodirectory.ln3"), "wb") as f:
        f.write(header(0, entries=0) + lines_file())
    # Lines that share their vertices: more line vertices than the file holds.
    shared = block(1, [struct.pack("<fff", *v) for v in VERTICES], 12) + \
        block(6, [line(0, len(VERTICES), 0, 0), line(0, len(VERTICES), 0, 0)], 22)
    with open(os.path.join(HERE, "shared.ln3"), "wb") as f:
        f.write(header(first) + shared)
    # The arcs, in file order, with the vertices as the file stores them
    # (single precision) and the layers' offsets added.
    f32 = lambda v: struct.unpack("<f", struct.pack("<f", v))[0]
    out = []
    for first_v, count, layer_index, _ in LINES:
        east = LAYERS[layer_index][2]
        north = LAYERS[layer_index][3]
        for j in range(count):
            v = first_v + j
            if abs(f32(BULGES[v])) <= 1e-6:
                continue
            e = v + 1 if j + 1 < count else first_v
            p1 = (f32(VERTICES[v][0]) + east, f32(VERTICES[v][1]) + north)
            p2 = (f32(VERTICES[e][0]) + east, f32(VERTICES[e][1]) + north)
            out.append("%.6f %.6f" % centre(p1, p2, f32(BULGES[v])))
    with open(os.path.join(HERE, "lines_centres.txt"), "w") as f:
        f.write("\n".join(out) + "\n")
