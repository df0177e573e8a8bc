#!/usr/bin/env python3
"""Writes the background-image fixtures from the stream layouts alone:
little-endian ints and doubles, counted texts (one length byte below 255) and
16-bit element counts.

  image_names.bin     version 1, the names map01 and map02
  map01_v1.bin        a version-1 descriptor (no upper-left / lower-right corners)
  map01_v2.bin        the same image written at version 2 (those corners 1e15)
  map02_v2.bin        a version-2 descriptor with all four corners
  red16.png           a 16 x 12 opaque red PNG
  blue16.png          a 16 x 12 opaque blue PNG
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def text(s):
    b = s.encode("cp1252")
    assert len(b) < 255
    return bytes([len(b)]) + b


def descriptor(version, name, nums, pixels, extra):
    out = struct.pack("<i", version) + text(name)
    out += struct.pack("<12d", *nums)
    out += struct.pack("<2i", *pixels)
    if version >= 2:
        out += struct.pack("<4d", *extra)
    return out


def png(w, h, rgb):
    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(rgb) * w for _ in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


# lat/lon corners, world corners (llX, llY, urX, urY), centre, rotation, reserved
map01 = [-27.5, 151.9, -27.49, 151.91, 1000.0, 2000.0, 1100.0, 2075.0, 0.0, 0.0, 0.0, 0.0]
map02 = [-27.6, 152.0, -27.59, 152.01, 1050.0, 2010.0, 1150.0, 2085.0, 1100.0, 2047.5,
         0.0125, 0.0]

write("image_names.bin", struct.pack("<i", 1) + struct.pack("<H", 2) + text("map01") + text("map02"))
write("map01_v1.bin", descriptor(1, "map01", map01, (1280, 1280), None))
write("map01_v2.bin", descriptor(2, "map01", map01, (1280, 1280), (1e15, 1e15, 1e15, 1e15)))
write("map02_v2.bin", descriptor(2, "map02", map02, (1280, 1000), (1048.0, 2084.0, 1152.0, 2011.0)))
write("red16.png", png(16, 12, (255, 0, 0)))
write("blue16.png", png(16, 12, (0, 0, 255)))
