#!/usr/bin/env python3
"""Writes the Topcon .pt3 fixtures of the import tests, laid out by hand from
the format's tables (little-endian, 18-byte block headers, 128 records a
block, UTF-16LE texts), independently of the program's reader and writer.
Run it from anywhere; the files land beside it."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def utf16(text, units):
    raw = text.encode("utf-16-le")[: 2 * units]
    return raw + b"\0" * (2 * units - len(raw))


def block(kind, records, size):
    body = b"".join(r.ljust(size, b"\0")[:size] for r in records)
    return struct.pack("<HHHHHii", kind, 18, 128, len(records), size, -2, -2) + body


def header(first_block):
    title = "fixture"
    out = b"Topcon PT3".ljust(16, b"\0") + struct.pack("<iii", 1, 7, 0)
    out += struct.pack("<H", len(title)) + title.encode("utf-16-le")
    out += struct.pack("<H", 1)  # directory entries
    out += struct.pack("<HII", 2, 18, first_block)
    return out


def pt3(blocks, padding=0):
    """The header, `padding` zero bytes, then the blocks."""
    size = len(header(0))
    return header(size + padding) + b"\0" * padding + b"".join(blocks)


def layer(name, east=0.0, north=0.0):
    r = bytearray(186)
    r[2:132] = utf16(name, 65)
    struct.pack_into("<dd", r, 138, east, north)
    return bytes(r)


def point(i, layer_index):
    """Point object i: coordinates and text references both entry i."""
    return struct.pack("<13H", 2, i // 128, i % 128, 5, i // 128, i % 128, layer_index, 0, 0, 0, 0, 0, 0)


def links(name, second):
    """name / second: (kind, block, index)."""
    return struct.pack("<6H", *name, *second)


# Points named 17, (none), 40, 5, 5 and A1; the second text of each from the
# kind-8 list; points 1 and 2 on a layer moved by (1000, 2000).
COORDS = [(10.0, 20.0, 1.5), (11.0, 21.0, 2.5), (12.0, 22.0, 3.5), (13.0, 23.0, 4.5), (14.0, 24.0, 5.5),
          (15.0, 25.0, -9999.0)]
NAMES = ["17", "40", "5", "5", "A1"]
DESCRIPTIONS = ["first", "second", "third", "fourth", "fifth", "sixteen chars ab"]


def points_file(padding=0, coords=COORDS):
    name_refs = [(6, 0, 0), (0, 0, 0), (6, 0, 1), (6, 0, 2), (6, 0, 3), (6, 0, 4)]
    second_refs = [(8, 0, k) for k in range(6)]
    second_refs[1] = (0, 65534, 0)  # points nowhere
    blocks = [
        block(11, [layer("GROUND"), layer("MOVED", 1000.0, 2000.0)], 186),
        block(2, [struct.pack("<ddd", *c) for c in coords], 24),
        block(6, [utf16(n, 5) for n in NAMES], 10),
        block(8, [utf16(d, 17) for d in DESCRIPTIONS], 34),
        block(5, [links(n, s) for n, s in zip(name_refs, second_refs)], 18),
        block(1, [point(i, 1 if i in (1, 2) else 0) for i in range(6)], 30),
        block(16, [b"\xff" * 20] * 2, 20),  # a kind the reader skips
    ]
    return pt3(blocks, padding)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    full = points_file()
    write("points.pt3", full)
    # The first block beyond the first 64 KiB of the file.
    write("far.pt3", points_file(padding=70000))
    # Cut in the middle of the last block: the points before it are whole.
    cut = full.index(struct.pack("<HHHHH", 16, 18, 128, 2, 20)) + 18 + 10
    write("truncated.pt3", full[:cut])
    write("header.pt3", full[:31])
    # Points the job cannot keep: the third has a height that is no number,
    # the fifth lies far beyond any field.
    refused = list(COORDS)
    refused[2] = (12.0, 22.0, float("nan"))
    refused[4] = (1e300, 24.0, 5.5)
    write("refused.pt3", points_file(coords=refused))
