#!/usr/bin/env python3
"""Writes the "plotcontrolparameters" fixtures of the plot settings tests.

Built from the stream's item table alone, item by item in its order, with the
archive's little-endian forms (int/uint/colour 4 bytes, word 2, double 8,
strings with a one-byte length prefix, Windows-1252). Every item holds a value
made from its number, so a test can tell which item landed where:
  int, uint, word: n        colour: 0x10000 + n
  double: n + 0.5           string: "s<n>"
The title (item 4) is "plot \xe9" to carry one Windows-1252 letter.

Run from anywhere; it writes beside itself:
  v29.bin v37.bin v39.bin   whole streams of those versions
  v45.bin                   a newer version, read as 39
  v39_stored.bin            v39 as a store writes it back (spare values 0.0)
  cut_short.bin             v39 ending inside the point label styles
  bad_end_mark.bin          v39 whose end mark of the lists is 1
  tag_lower.bin             tag "version"
  v28.bin                   a version too old
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def cstring(text):
    data = text.encode("cp1252")
    assert len(data) < 255
    return bytes([len(data)]) + data


# (first item number, type, since) in stream order after tag and version.
# Types: i int, u uint32, c colour, w word, d double, s string, x spare double,
# P/C/N the three lists, E the end mark.
def items():
    t = [(3, "i", 0), (4, "s", 0), (5, "d", 0), (6, "d", 0), (7, "d", 0), (8, "u", 0),
         (9, "d", 0), (10, "d", 0), (11, "d", 0), (12, "d", 0), (13, "i", 32), (14, "i", 0),
         (15, "d", 35), (16, "d", 36), (17, "d", 36), (18, "i", 37), (19, "i", 37),
         (20, "i", 39), (21, "i", 0), (22, "s", 0), (23, "i", 0), (24, "i", 0), (25, "d", 0),
         (26, "i", 0), (27, "d", 0), (28, "c", 0), (29, "i", 0), (30, "i", 0), (31, "s", 0),
         (32, "c", 0), (33, "s", 0), (34, "d", 0), (35, "s", 0)]
    t += [(n, "i", 0) for n in range(36, 40)]
    t += [(n, "c", 0) for n in range(40, 47)]
    t += [(n, "w", 0) for n in range(47, 55)]
    t += [(55, "i", 0), (56, "d", 0), (57, "d", 0), (58, "d", 0), (59, "i", 0)]
    t += [(n, "s", 0) for n in range(60, 67)]
    t += [(67, "i", 0), (68, "i", 38)]
    t += [(n, "i", 0) for n in range(69, 75)]
    t += [(n, "c", 0) for n in range(75, 81)]
    t += [(n, "s", 0) for n in range(81, 93)]
    t += [(n, "d", 0) for n in range(93, 99)]
    t += [(n, "d", 30) for n in range(99, 105)]
    t += [(n, "s", 0) for n in range(105, 111)]
    t += [(n, "d", 0) for n in range(111, 116)]
    t += [(116, "d", 33)]
    t += [(n, "d", 0) for n in range(117, 121)]
    t += [(121, "i", 34), (122, "i", 0), (123, "i", 0), (124, "c", 0), (125, "d", 0),
          (126, "s", 0), (127, "i", 0), (128, "P", 0), (129, "C", 0), (130, "N", 0),
          (131, "E", 0), (132, "i", 0)]
    n = 133
    for kind in range(10):
        rec = ["i", "c", "s", "d", ("d", 30), "d", "d", "d", "s"]
        if kind not in (0, 2, 5):
            rec.append("i")
        for r in rec:
            typ, since = r if isinstance(r, tuple) else (r, 0)
            t.append((n, typ, since))
            n += 1
    assert n == 230
    t.append((230, "i", 0))
    n = 231
    for _ in range(10):
        for typ in ["d", "d", "d", "s", "s", "i", "c", "i", "x", "x", "d", "s", "s", "i", "c", "i"]:
            t.append((n, typ, 0))
            n += 1
    assert n == 391
    t += [(391, "i", 0), (392, "i", 0), (393, "d", 0), (394, "d", 0), (395, "d", 0),
          (396, "d", 0), (397, "d", 0), (398, "s", 0), (399, "s", 0)]
    t += [(n, "i", 0) for n in range(400, 405)]
    t += [(405, "w", 0), (406, "i", 31), (407, "c", 31), (408, "s", 31), (409, "i", 31),
          (410, "s", 31)]
    return t


def value_bytes(n, typ, end_mark, spare):
    if typ in ("i", "u"):
        return struct.pack("<i" if typ == "i" else "<I", n)
    if typ == "c":
        return struct.pack("<I", 0x10000 + n)
    if typ == "w":
        return struct.pack("<H", n)
    if typ == "d":
        return struct.pack("<d", n + 0.5)
    if typ == "x":
        return struct.pack("<d", spare)  # read and dropped; written as 0.0
    if typ == "s":
        return cstring("plot \xe9" if n == 4 else "s%d" % n)
    if typ == "P":  # two point ranges
        return struct.pack("<H", 2) + struct.pack("<IIi", 1, 500, 1) + struct.pack("<IIi", 1000, 1010, 0)
    if typ == "C":  # one code range
        return struct.pack("<H", 1) + cstring("FENCE") + cstring("TREE") + struct.pack("<i", 1)
    if typ == "N":  # no named entry
        return struct.pack("<H", 0)
    if typ == "E":
        return struct.pack("<i", end_mark)
    raise ValueError(typ)


def stream(version, end_mark=0, tag="VERSION", stop_at=None, spare=77.0):
    out = bytearray(cstring(tag) + struct.pack("<i", version))
    for n, typ, since in items():
        if stop_at is not None and n == stop_at:
            break
        if since > version:
            continue
        out += value_bytes(n, typ, end_mark, spare)
    return bytes(out)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


write("v29.bin", stream(29))
write("v37.bin", stream(37))
write("v39.bin", stream(39))
write("v45.bin", stream(45))
write("v39_stored.bin", stream(39, spare=0.0))
write("cut_short.bin", stream(39, stop_at=140))
write("bad_end_mark.bin", stream(39, end_mark=1))
write("tag_lower.bin", stream(39, tag="version"))
write("v28.bin", stream(28))
