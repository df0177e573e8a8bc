#!/usr/bin/env python3
"""Writes the shapefile fixtures of the import tests, byte by byte from the
ESRI Shapefile Technical Description and the dBASE III layout (no shapefile
library involved), together with damaged copies of them.

Run from anywhere: python3 make_fixtures.py  (writes into its own folder and
the seeds of fuzz/corpus/shapefile)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def header(shape_type, file_words, box=(0, 0, 0, 0)):
    return (struct.pack(">7i", 9994, 0, 0, 0, 0, 0, file_words) +
            struct.pack("<2i", 1000, shape_type) + struct.pack("<4d", *box) + struct.pack("<4d", 0, 0, 0, 0))


def poly_content(shape_type, parts):
    """parts: list of lists of (x, y); one record of PolyLine (3) or Polygon (5)."""
    pts = [p for part in parts for p in part]
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    c = struct.pack("<i4d2i", shape_type, min(xs), min(ys), max(xs), max(ys), len(parts), len(pts))
    start = 0
    for part in parts:
        c += struct.pack("<i", start)
        start += len(part)
    for x, y in pts:
        c += struct.pack("<2d", x, y)
    return c


def point_content(x, y):
    return struct.pack("<i2d", 1, x, y)


def shapefile(shape_type, contents):
    """The main and index file bytes for the record contents."""
    body = b""
    index = b""
    offset = 50
    for i, c in enumerate(contents):
        words = len(c) // 2
        body += struct.pack(">2i", i + 1, words) + c
        index += struct.pack(">2i", offset, words)
        offset += 4 + words
    shp = header(shape_type, offset) + body
    shx = header(shape_type, 50 + 4 * len(contents)) + index
    return shp, shx


def dbf(fields, rows, deleted=()):
    """fields: (name, type, width, decimals); rows: lists of texts."""
    record_length = 1 + sum(f[2] for f in fields)
    head_length = 32 + 32 * len(fields) + 1
    out = struct.pack("<4BIHH20x", 3, 104, 1, 1, len(rows), head_length, record_length)
    for name, kind, width, decimals in fields:
        out += name.encode().ljust(11, b"\0") + kind.encode() + b"\0" * 4 + bytes([width, decimals]) + b"\0" * 14
    out += b"\r"
    for i, row in enumerate(rows):
        out += b"*" if i in deleted else b" "
        for (name, kind, width, decimals), text in zip(fields, row):
            out += text.encode().rjust(width) if kind == "N" else text.encode().ljust(width)
    return out + b"\x1a"


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    lines = [
        [[(1000.0, 2000.0), (1010.0, 2000.0), (1010.0, 2010.0), (1000.0, 2010.0)]],
        [[(1100.0, 2100.0), (1110.0, 2105.0)]],
        [[(1200.0, 2200.0), (1201.0, 2201.0)], [(1202.0, 2202.0), (1203.0, 2203.0), (1204.0, 2204.0)]],
    ]
    contents = [poly_content(3, parts) for parts in lines]
    shp, shx = shapefile(3, contents)
    fields = [("NAME", "C", 10, 0), ("ELEVATION", "N", 10, 3)]
    rows = [["first", "10.500"], ["second", "20.250"], ["third", "30.000"]]
    write("lines.shp", shp)
    write("lines.shx", shx)
    write("lines.dbf", dbf(fields, rows))

    # The same lines with the first attribute record deleted.
    write("deleted.shp", shp)
    write("deleted.shx", shx)
    write("deleted.dbf", dbf(fields, rows, deleted=(0,)))

    # One polygon with two rings (each closed).
    rings = [[(5000.0, 6000.0), (5100.0, 6000.0), (5100.0, 6100.0), (5000.0, 6100.0), (5000.0, 6000.0)],
             [(5020.0, 6020.0), (5040.0, 6020.0), (5040.0, 6040.0), (5020.0, 6020.0)]]
    pshp, pshx = shapefile(5, [poly_content(5, rings)])
    write("polygon.shp", pshp)
    write("polygon.shx", pshx)
    write("polygon.dbf", dbf([("ID", "N", 4, 0)], [["1"]]))

    # Points whose partner files differ in case from the main file's name.
    ushp, ushx = shapefile(1, [point_content(3000.0 + i, 4000.0 + i) for i in range(3)])
    write("UPPER.SHP", ushp)
    write("Upper.Shx", ushx)
    write("upper.DBF", dbf([("Height", "N", 8, 2)], [["1.25"], ["2.50"], [""]]))

    # Points the job cannot keep: an easting far beyond any field, a height
    # that is no number.
    rshp, rshx = shapefile(1, [point_content(3000.0, 4000.0), point_content(1e40, 4001.0),
                               point_content(3002.0, 4002.0)])
    write("refused.shp", rshp)
    write("refused.shx", rshx)
    write("refused.dbf", dbf([("Height", "N", 8, 2)], [["1.25"], ["2.50"], ["nan"]]))

    # Damaged copies of the lines.
    def damaged(name, shp_bytes, shx_bytes=shx, dbf_bytes=dbf(fields, rows)):
        write(name + ".shp", shp_bytes)
        if shx_bytes is not None:
            write(name + ".shx", shx_bytes)
        if dbf_bytes is not None:
            write(name + ".dbf", dbf_bytes)

    damaged("short_header", shp[:60], shx[:60])
    # The last record's content length reaches past the end of the file.
    past = bytearray(shp)
    last = 100 + sum(8 + len(c) for c in contents[:2])
    struct.pack_into(">i", past, last + 4, 4000)
    past_shx = bytearray(shx)
    struct.pack_into(">i", past_shx, 100 + 2 * 8 + 4, 4000)
    damaged("record_past_end", bytes(past), bytes(past_shx))
    # A part index beyond the record's points.
    beyond = bytearray(shp)
    struct.pack_into("<i", beyond, 100 + 8 + 44, 99)
    damaged("part_beyond", bytes(beyond))
    # A point count far larger than the record.
    huge = bytearray(shp)
    struct.pack_into("<i", huge, 100 + 8 + 40, 0x7FFFFFFF)
    damaged("huge_count", bytes(huge))
    # An index whose offsets point past the main file.
    far = bytearray(shx)
    struct.pack_into(">i", far, 100 + 8, 1000000)
    damaged("index_beyond", shp, bytes(far))
    # An attribute table of five records for three shapes.
    damaged("dbf_count", shp, shx, dbf(fields, rows + [["x", "1"], ["y", "2"]]))
    # An attribute table cut short in its second record.
    damaged("dbf_short", shp, shx, dbf(fields, rows)[: 32 + 32 * 2 + 1 + 21 + 5])
    # A main file without its index.
    damaged("no_index", shp, None)
    # Bytes turned over in the record headers and counts.
    flipped = bytearray(shp)
    for at in (100 + 4, 100 + 8 + 36, 100 + 8 + 40 + 2, len(shp) - 30):
        flipped[at] ^= 0xFF
    damaged("flipped", bytes(flipped))

    # Seeds of the fuzz target (fuzz/fuzz_shapefile.cpp): the lengths of the
    # main file and the index, then the three files one after another.
    corpus = os.path.join(HERE, "..", "..", "..", "fuzz", "corpus", "shapefile")
    os.makedirs(corpus, exist_ok=True)
    for stem in ("lines", "polygon", "deleted", "part_beyond"):
        parts = [open(os.path.join(HERE, stem + ext), "rb").read() for ext in (".shp", ".shx", ".dbf")]
        with open(os.path.join(corpus, stem + ".bin"), "wb") as f:
            f.write(struct.pack("<2I", len(parts[0]), len(parts[1])) + b"".join(parts))


if __name__ == "__main__":
    main()
