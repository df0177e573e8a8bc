#!/usr/bin/env python3
"""Writes the hand-made Topcon AG3 fixtures of the import tests.

Each file holds a few records of the kinds one test looks at, laid out from
the format's tables (little-endian, 18-byte block headers, UTF-16LE texts),
independently of the program's own reader and writer. Run it from anywhere;
it writes the .ag3 files beside itself (and the fuzz seeds when asked with
--seeds DIR).
"""
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def utf16(text, units):
    raw = text.encode("utf-16-le")[: 2 * units]
    return raw + b"\0" * (2 * units - len(raw))


def header(entries=1, first_kind=2):
    """File header: identification, two texts, 28 bytes, a directory of
    `entries` entries whose first gives the offset of the first block (patched
    in by ag3())."""
    out = b"Topcon AG3".ljust(16, b"\0") + struct.pack("<iii", 4, 1, 16)
    name = "fixture"
    out += struct.pack("<H", len(name)) + name.encode("utf-16-le")
    second = "made by hand"
    out += struct.pack("<H", len(second)) + second.encode("utf-16-le")
    out += b"\0" * 28
    out += struct.pack("<H", entries)
    directory_at = len(out)
    out += b"\0" * (10 * entries)
    return bytearray(out), directory_at


def block(kind, records, size, declared_size=None, count=None):
    """One block: the header and the records (each padded to `size`)."""
    body = b"".join(r.ljust(size, b"\0")[:size] for r in records)
    n = len(records) if count is None else count
    rec_size = size if declared_size is None else declared_size
    return struct.pack("<HHHHHii", kind, 18, 128, n, rec_size, -2, -2) + body


def ag3(blocks):
    out, directory_at = header()
    first = len(out)
    struct.pack_into("<HII", out, directory_at, 16, 18, first)
    for b in blocks:
        out += b
    return bytes(out)


def coords(*xyz):
    return [struct.pack("<ddd", *p) for p in xyz]


def layer(name, east=0.0, north=0.0):
    r = bytearray(210)
    r[2:132] = utf16(name, 65)
    struct.pack_into("<dd", r, 138, east, north)
    return bytes(r)


def point(coord_block, coord_index, layer_index):
    words = [2, coord_block, coord_index, 5, 0, 0, layer_index, 9, 0, 0, 0, 0, 0]
    return struct.pack("<13H", *words)


def links(name, second):
    return struct.pack("<6H", *name, *second)


def line(coord_block, coord_index, vertices, layer_index):
    r = bytearray(28)
    struct.pack_into("<6H", r, 0, 2, coord_block, coord_index, 27, 0, 0)
    struct.pack_into("<i", r, 12, vertices)
    struct.pack_into("<h", r, 20, layer_index)
    return bytes(r)


def triangle(a, b, c):
    return struct.pack("<iii", a, b, c)


def triangle_set(vertices, triangles, east=0.0, north=0.0):
    r = bytearray(342)
    struct.pack_into("<i", r, 18, vertices)
    struct.pack_into("<H", r, 22, triangles)
    struct.pack_into("<dd", r, 160, east, north)
    return bytes(r)


def control(name, north, east, height, lat_deg, lon_deg):
    r = bytearray(264)
    r[0:98] = utf16(name, 49)
    lat = lat_deg if isinstance(lat_deg, float) and math.isnan(lat_deg) else math.radians(lat_deg)
    lon = lon_deg if isinstance(lon_deg, float) and math.isnan(lon_deg) else math.radians(lon_deg)
    struct.pack_into("<dd", r, 196, lat, lon)
    struct.pack_into("<ddd", r, 220, north, east, height)
    return bytes(r)


def points_file():
    """Five point records: named through kinds 6 and 8 with a second text of
    kind 7, a name reference of an unknown kind, coordinates past the list
    and a point without a text-reference record. The coordinates block claims
    32-byte records (they are 24 bytes each); a reserved and a settings block
    are skipped."""
    return ag3([
        block(16, [b""] * 2, 96),
        block(11, [layer("Field", 100.0, 200.0), layer("Other")], 210),
        block(6, [utf16("A1", 5)], 10),
        block(7, [utf16("desc one", 17)], 34),
        block(8, [utf16("B2", 5)], 10),
        block(5, [links((6, 0, 0), (7, 0, 0)),
                  links((8, 0, 0), (0, 0, 0)),
                  links((9, 0, 0), (7, 65534, 0))], 18),
        block(2, coords((1.0, 2.0, 3.0), (10.0, 20.0, 30.5), (-5.0, -6.0, -7.25), (7.0, 8.0, 9.0)), 24,
              declared_size=32),
        block(1, [point(0, 0, 0), point(0, 1, 5), point(0, 2, 1), point(0, 99, 0), point(0, 3, 0)], 26),
        block(20, [b""], 378),
    ])


def refused_file():
    """Three points of which the job can keep only the first: the second has
    a height that is no number, the third lies far beyond any field."""
    return ag3([
        block(2, coords((1.0, 2.0, 3.0), (4.0, 5.0, float("nan")), (1e300, 8.0, 9.0)), 24),
        block(1, [point(0, 0, 0), point(0, 1, 0), point(0, 2, 0)], 26),
    ])


def linework_file():
    """One point, then three lines: three vertices on the layer with offsets,
    five vertices of which only two exist (layer -1), and none."""
    return ag3([
        block(11, [layer("Field", 1000.0, 2000.0)], 210),
        block(2, coords((0.0, 0.0, 50.0), (1.0, 0.0, 51.0), (2.0, 0.0, 52.0), (3.0, 0.0, 53.0),
                        (4.0, 1.0, 54.0), (5.0, 1.0, 55.0)), 24),
        block(1, [point(0, 0, 0)], 26),
        block(12, [line(0, 1, 3, 0), line(0, 4, 5, -1), line(0, 0, 0, 0)], 28),
    ])


def surfaces_file():
    """A natural set (a 10 m square with a centre vertex, heights 20 to 30,
    four triangles and one with a negative corner) and a later set over the
    same square between 20.5 and 29.5 (near the natural ground: design, also
    kept as difference). Both sets lie 500 east and 600 north of their
    coordinates."""
    natural = coords((0.0, 0.0, 20.0), (10.0, 0.0, 25.0), (10.0, 10.0, 30.0), (0.0, 10.0, 25.0),
                     (5.0, 5.0, 26.0))
    later = coords((0.0, 0.0, 20.5), (10.0, 0.0, 25.0), (10.0, 10.0, 29.5), (0.0, 10.0, 25.0),
                   (5.0, 5.0, 25.5))
    fan = [triangle(0, 1, 4), triangle(1, 2, 4), triangle(2, 3, 4), triangle(3, 0, 4)]
    return ag3([
        block(2, natural + later, 24),
        block(17, [triangle_set(5, 5, 500.0, 600.0), triangle_set(5, 4, 500.0, 600.0)], 342),
        block(14, fan[:1] + [triangle(-1, 2, 3)] + fan[1:] + fan, 24),
    ])


def control_file():
    """Control points: a master bench with a latitude and longitude, a base
    station (not imported) and one whose latitude is not a number."""
    return ag3([
        block(15, [control("MB", 6000100.0, 500200.0, 101.5, -35.25, 149.125),
                   control("Base Station 1", 6000000.0, 500000.0, 100.0, -35.0, 149.0),
                   control("CP2", 6000300.0, 500400.0, 102.0, float("nan"), 149.0)], 264),
    ])


def truncated_file():
    """The points file cut off inside its last block (the settings)."""
    whole = points_file()
    return whole[: len(whole) - 40]


FIXTURES = {
    "points.ag3": points_file,
    "linework.ag3": linework_file,
    "surfaces.ag3": surfaces_file,
    "control.ag3": control_file,
    "truncated.ag3": truncated_file,
    "refused.ag3": refused_file,
}


def main():
    target = HERE
    if len(sys.argv) == 3 and sys.argv[1] == "--seeds":
        target = sys.argv[2]
        os.makedirs(target, exist_ok=True)
    for name, make in FIXTURES.items():
        with open(os.path.join(target, name), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()
