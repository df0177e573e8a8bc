#!/usr/bin/env python3
"""Writes the hand-made Trimble fixtures of this folder.

The bytes follow the file layouts alone (they are not made with the program):
  .svl/.svd  a table of named blocks: u32 offset of the table; at the table 8
             unused bytes, an i32 entry count, entries of i16 name length,
             the UTF-16LE name, u32 offset, u32 size. "TRMLINES" line work
             blocks (version byte pair, i32 origin, records) and "TRMSRFCE"
             surface blocks (i16 counts, i32 origin, points, edges, triangles).
  .ttm       a header with the origin at 57/65 and the table pointers at 109..128,
             then vertex and triangle tables.
  .gps       a big-endian machine file: header, chained bench records (52
             bytes), chained data blocks, a design grid and a cut/fill grid.
Run it from anywhere; it writes beside itself.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


# ---- .svl / .svd --------------------------------------------------------------------------

def pair(dx, dy):
    return struct.pack("<ii", dx, dy)


def rec_header(minor, rtype, colour):
    # 1.6: four header bytes (three for a point) with the colour in the third;
    # 1.4 and 1.2: three (two for a point) with the colour in the second.
    if minor == 6:
        size = 3 if rtype == 5 else 4
        h = bytearray(size)
        h[2] = colour
    else:
        size = 2 if rtype == 5 else 3
        h = bytearray(size)
        h[1] = colour
    return bytes([rtype]) + bytes(h)


def line(minor, colour, p1, p2):
    return rec_header(minor, 0, colour) + pair(*p1) + pair(*p2)


def polyline(minor, colour, pts):
    return rec_header(minor, 1, colour) + b"\x11" * 16 + struct.pack("<h", len(pts)) + b"".join(pair(*p) for p in pts)


def arc(minor, colour, p0, p1, p2):
    return rec_header(minor, 4, colour) + b"\x22" * 16 + pair(*p0) + pair(*p1) + pair(*p2) + b"\x33" * 12


def point(minor, p):
    return rec_header(minor, 5, 0) + pair(*p)


def rec6(minor, count):
    return rec_header(minor, 6, 0) + b"\x44" * 33 + struct.pack("<h", count) + b"\x55" * (2 * count)


def rec7(minor):
    return rec_header(minor, 7, 0) + b"\x66" * 12


END = b"\x08"


def lines_block(minor, ox, oy, records, tag=b"TRMLINES", major=1):
    return tag + bytes([major, minor]) + struct.pack("<ii", ox, oy) + b"".join(records) + END


def surface_block(ox, oy, points, edges, triangles, tag=b"TRMSRFCE"):
    out = tag + struct.pack("<i", 0) + struct.pack("<hhh", len(points), len(edges), len(triangles))
    out += b"\x00" * 8 + struct.pack("<ii", ox, oy)
    for (x, y, h) in points:
        out += struct.pack("<ddi", x, y, h)
    for (a, b) in edges:
        out += struct.pack("<hhhh", a, b, 0, 0)
    for t in triangles:
        out += struct.pack("<hhh", *t)
    return out


def container(blocks):
    """blocks: list of (name, bytes). The table follows the blocks."""
    body = bytearray(b"\x00" * 4)
    entries = []
    for name, data in blocks:
        entries.append((name, len(body), len(data)))
        body += data
    table = len(body)
    body += b"\x00" * 8 + struct.pack("<i", len(entries))
    for name, offset, size in entries:
        units = name.encode("utf-16-le")
        body += struct.pack("<h", len(units) // 2) + units + struct.pack("<II", offset, size)
    body[0:4] = struct.pack("<I", table)
    return bytes(body)


# Block LWK16 (version 1.6), origin (500, 2000):
#   line (dx 25 -> X 500.0025) colour 9, polyline of three colour 12, a second
#   polyline of two, arc P0 P1 P2 colour 3 (pink), point, records 6 and 7, end.
LWK16 = lines_block(6, 500, 2000, [
    line(6, 9, (25, 0), (10000, 20000)),
    polyline(6, 12, [(0, 0), (10000, 0), (10000, 10000)]),
    polyline(6, 0, [(-5000, -5000), (5000, 5000)]),
    arc(6, 3, (0, 0), (10000, 10000), (20000, 0)),
    rec6(6, 3),
    rec7(6),
    point(6, (123456, 654321)),
])
# Version 1.4 and 1.2 blocks read alike; 1.5 is skipped.
LWK14 = lines_block(4, 100, 200, [line(4, 10, (10000, 0), (20000, 0)), point(4, (5000, 5000))])
LWK12 = lines_block(2, 100, 200, [line(2, 10, (10000, 0), (20000, 0)), point(2, (5000, 5000))])
LWK15 = lines_block(5, 100, 200, [line(5, 10, (10000, 0), (20000, 0))])

# Surface block: four points, five edges; triangles (0,1,2) over edges 0-1,
# 1-2, 2-0, the second listed as edges 2, 4, 3 (2-0, 3-0, 2-3), one naming
# edge 0 three times, one naming an edge the block does not hold.
TSF = surface_block(1000, 3000,
                    [(0.0, 0.0, 123456), (10.0, 0.0, 100000), (0.0, 10.0, 110000), (-10.0, -10.0, 90000)],
                    [(0, 1), (1, 2), (2, 0), (3, 0), (2, 3)],
                    [(0, 1, 2), (2, 4, 3), (0, 0, 0), (0, 1, 9)])
TSF2 = surface_block(0, 0, [(0.0, 0.0, 0), (1.0, 0.0, 0), (0.0, 1.0, 0)], [(0, 1), (1, 2), (2, 0)], [(2, 0, 1)])

write("mixed.svd", container([("Block LWK16", LWK16), ("Block TSF1", TSF), ("Other", b"junk"),
                              ("LWK14", LWK14), ("LWK12", LWK12), ("LWK15", LWK15)]))
write("mixed.svl", container([("Block LWK16", LWK16), ("Block TSF1", TSF), ("Other", b"junk"),
                              ("LWK14", LWK14), ("LWK12", LWK12), ("LWK15", LWK15)]))
write("twosurfaces.svd", container([("TSF a", TSF2), ("TSF b", TSF2)]))
# A surface with a point far beyond any field: the job refuses it and the
# triangle on it.
write("refused.svd", container([("TSF far", surface_block(
    0, 0, [(0.0, 0.0, 0), (1e40, 0.0, 0), (1.0, 0.0, 0), (0.0, 1.0, 0)],
    [(0, 2), (2, 3), (3, 0), (0, 1), (1, 3)], [(0, 1, 2), (3, 4, 2)]))]))
# The second line work block has a wrong tag: the first stays, the third is not read.
write("badtag.svl", container([("LWK a", LWK14), ("LWK b", lines_block(4, 0, 0, [], tag=b"TRMLINEZ")),
                               ("LWK c", LWK12)]))
# A polyline that claims more vertices than the file holds: the line before it stays.
bad_polyline = rec_header(6, 1, 9) + b"\x11" * 16 + struct.pack("<h", 500)
truncated = bytearray(b"\x00" * 4)
blk = lines_block(6, 0, 0, [line(6, 9, (0, 0), (10000, 10000))])[:-1] + bad_polyline
truncated += blk
table = len(truncated)
truncated += b"\x00" * 8 + struct.pack("<i", 1)
name = "LWK".encode("utf-16-le")
truncated += struct.pack("<h", 3) + name + struct.pack("<II", 4, len(blk))
truncated[0:4] = struct.pack("<I", table)
write("truncated.svl", bytes(truncated))
# A block table entry whose name length is negative.
neg = bytearray(container([("LWK", LWK14)]))
table = struct.unpack("<I", neg[0:4])[0]
neg[table + 12:table + 14] = struct.pack("<h", -4)
write("badname.svl", bytes(neg))

# ---- .ttm -------------------------------------------------------------------------------------

def ttm(vertices, vsize, triangles, tsize, origin_y=600.0, origin_x=400.0):
    header = bytearray(b"\x00" * 149)
    struct.pack_into("<dd", header, 57, origin_y, origin_x)
    vtab = bytearray()
    for (n, e, z) in vertices:
        if vsize == 12:
            vtab += struct.pack("<fff", n, e, z)
        elif vsize == 20:
            vtab += struct.pack("<ddf", n, e, z)
        else:
            vtab += struct.pack("<ddd", n, e, z)
    ttab = bytearray()
    for t in triangles:
        if tsize == 24:
            ttab += struct.pack("<iii", *t) + b"\x77" * 12
        else:
            ttab += struct.pack("<hhh", *t) + b"\x77" * (tsize - 6)
    vat = len(header)
    tat = vat + len(vtab)
    struct.pack_into("<iiH", header, 109, vat, len(vertices), vsize)
    struct.pack_into("<iiH", header, 119, tat, len(triangles), tsize)
    return bytes(header + vtab + ttab)


V3 = [(12.5, 30.25, 101.2), (0.0, 0.0, 100.0), (20.0, 0.0, 99.5)]
write("model24_12.ttm", ttm(V3, 24, [(1, 2, 3)], 12))
write("model20_24.ttm", ttm(V3, 20, [(1, 2, 3)], 24))
write("model12_18.ttm", ttm(V3, 12, [(1, 2, 3)], 18))
# Vertex numbers 0 and 4 name no vertex of the model.
write("badcorners.ttm", ttm(V3, 24, [(1, 2, 3), (0, 1, 2), (2, 3, 4)], 12))
write("badsize.ttm", ttm(V3, 16, [(1, 2, 3)], 12))
# A vertex count that runs past the end of the file.
big = bytearray(ttm(V3, 24, [(1, 2, 3)], 12))
struct.pack_into("<i", big, 113, 1000)
write("toolong.ttm", bytes(big))
# Vertices the job cannot keep (a height that is no number, a northing far
# beyond any field) and the triangles on them.
write("refused.ttm", ttm([(12.5, 30.25, 101.2), (0.0, 0.0, float("nan")), (20.0, 0.0, 99.5),
                          (1e40, 0.0, 99.0), (5.0, 5.0, 100.0)], 24,
                         [(1, 2, 3), (1, 3, 4), (1, 3, 5)], 12))

# ---- .gps machine file ------------------------------------------------------------------------

def be(fmt, *v):
    return struct.pack(">" + fmt, *v)


def machine(feet=False, benches=(), blocks=(), design=None, cutfill=None, rotation=0,
            lat=-35.5, lon=149.25, height_mm=123456, cutfill_offset_override=None):
    """design/cutfill: (xmin, ymin, xmax, ymax, spacing, values row by row)."""
    out = bytearray(b"\x00" * 212)
    # benches after the header
    pos = 300
    out += b"\x00" * (pos - len(out))
    bench_head = pos if benches else 0
    for i, (name, e, n, h) in enumerate(benches):
        nxt = pos + 52 if i + 1 < len(benches) else 0
        rec = be("ii", 1 if nxt else 0, nxt) + name.encode("ascii").ljust(32, b"\x00")[:32] + be("hhh", e, n, h) + b"\x00" * 6
        out += rec
        pos += 52
    block_head = pos if blocks else 0
    for i, pts in enumerate(blocks):
        size = 24 + 6 * len(pts)
        nxt = pos + size if i + 1 < len(blocks) else 0
        out += be("ii", 1 if nxt else 0, nxt) + b"\x00" * 4 + be("i", len(pts)) + b"\x00" * 8
        for (e, n, h) in pts:
            out += be("hhh", e, n, h)
        pos += size

    def grid(g):
        xmin, ymin, xmax, ymax, s, values = g
        return b"\x00" * 24 + be("hhhhh", xmin, ymin, xmax, ymax, s) + b"\x00" * 14 + b"".join(be("h", v) for v in values)

    design_at = pos
    out += grid(design)
    pos = len(out)
    cut_at = 0
    if cutfill is not None:
        cut_at = pos
        out += grid(cutfill)
    if cutfill_offset_override is not None:
        cut_at = cutfill_offset_override
    struct.pack_into(">i", out, 116, block_head)
    struct.pack_into(">i", out, 124, design_at)
    struct.pack_into(">i", out, 128, cut_at)
    out[132:170] = b"field".ljust(38, b"\x00")
    struct.pack_into(">I", out, 170, rotation)
    out[185] = 8 if feet else 0
    struct.pack_into(">i", out, 186, bench_head)
    struct.pack_into(">i", out, 194, int(round(lat * 3600000)))
    struct.pack_into(">i", out, 198, int(round(lon * 3600000)))
    struct.pack_into(">i", out, 204, height_mm)
    return bytes(out)


NULL = -32768
# Design grid 0..12 by 4 in x (4 columns), 0..8 by 4 in y (3 rows); one node null.
DESIGN = (0, 0, 12, 8, 4, [400, 404, 408, 412,
                            NULL, 420, 424, 428,
                            440, 444, 448, 452])
CUTFILL = (0, 0, 12, 8, 4, [40, -40, 0, NULL,
                             10, 10, 10, 10,
                             -20, -20, -20, -20])
BENCHES = [("BM one", 8, 4, 200), ("BM two", -4, 0, NULL)]
BLOCKS = [[(0, 0, 100), (4, 4, 0)], [], [(8, 8, 50)]]
write("machine_m.gps", machine(benches=BENCHES, blocks=BLOCKS, design=DESIGN, cutfill=CUTFILL))
write("machine_design_only.gps", machine(benches=[], blocks=[], design=DESIGN))
write("machine_ft.gps", machine(feet=True, benches=BENCHES[:1], blocks=BLOCKS[:1], design=DESIGN,
                                rotation=300000000, height_mm=30480, lon=147.0))
# A cut/fill offset at the end of the file is ignored.
m = machine(benches=[], blocks=[], design=DESIGN)
write("machine_cutfill_past_end.gps", machine(benches=[], blocks=[], design=DESIGN, cutfill_offset_override=len(m)))
# A bench chain whose last record points back at the first.
loop = bytearray(machine(benches=BENCHES, blocks=[], design=DESIGN))
struct.pack_into(">ii", loop, 300 + 52, 1, 300)
write("machine_loop.gps", bytes(loop))
# A file that ends inside the design grid.
write("machine_short.gps", machine(benches=BENCHES, blocks=BLOCKS, design=DESIGN)[:-7])
# The design grid laid out from its far corner (a negative spacing), under a
# cut/fill grid laid out from the near one: the same nodes as machine_m.gps.
write("machine_reversed_design.gps",
      machine(benches=BENCHES, blocks=BLOCKS, design=(12, 8, 0, 0, -4, DESIGN[5][::-1]),
              cutfill=CUTFILL))
# The shape of a file the fuzzer found: a design grid of no rows (a negative
# spacing the wrong way) under a cut/fill grid that claims 2 x 257 values and
# holds 12 before the file ends.
write("machine_grid_claims_more.gps",
      machine(design=(0, 0, 0, 255, -1, []),
              cutfill=(0, 255, -1, -1, -1, [40, -40, 10, 10, 10, 10, -20, -20, -20, -20, 0, 0])))
print("fixtures written to", HERE)
