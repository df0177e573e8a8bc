#!/usr/bin/env python3
"""Writes the outlet and stop stream fixtures, byte by byte from the stream
layouts (little-endian int32 and float64, one-byte text lengths, 16-bit
counts), without the program's code.

outlet_v1.bin .. outlet_v6.bin: one outlet "Main" of three nodes written as
each version of the outlet stream; outlet_v6.bin carries every field.
stop_v1.bin: a stop of three nodes; stop_noname.bin: a stop with an empty name.
Run from this folder: python3 make_outlet_streams.py
"""
import struct


def i32(v):
    return struct.pack("<i", v)


def f64(v):
    return struct.pack("<d", v)


def text(s):
    b = s.encode("cp1252")
    assert len(b) < 255
    return bytes([len(b)]) + b


def count(n):
    assert n < 0xFFFF
    return struct.pack("<H", n)


def doubles(values):
    return count(len(values)) + b"".join(f64(v) for v in values)


def record(number, x, y, h, dh, ch, off, code, desc):
    def field(s):
        b = s.encode("cp1252")[:31]
        return b + bytes(32 - len(b))
    r = i32(number) + i32(0) + f64(x) + f64(y) + f64(h) + f64(dh) + f64(ch) + f64(off)
    r += field(code) + field(desc)
    assert len(r) == 120
    return r


X = [0.0, 50.0, 100.0]
Y = [0.0, 0.0, 20.0]
KEPT = [record(7, 10.0, 2.0, 100.25, 1e15, 0.0, 0.0, "ns", "survey")]
GRID = [record(1001, 0.0, 0.0, 100.0, 99.5, 0.0, 0.0, "outletcl", "Main"),
        record(1002, 0.0, -5.0, 100.1, 99.9, 0.0, -5.0, "outletledge", "Main")]


def outlet(version):
    b = i32(version) + text("Main") + f64(12.0)
    b += i32(1) + i32(0) + f64(0.0)          # V, box, box width
    b += i32(1) + f64(100.5)                 # inlet
    b += i32(0) + f64(0.0)                   # outlet
    b += f64(0.05) + f64(2.5)                # min, max grade
    b += i32(1) + f64(15.0)                  # smoothing
    b += doubles(X) + doubles(Y)
    b += count(len(KEPT)) + b"".join(KEPT)
    b += count(len(GRID)) + b"".join(GRID)
    if version >= 2:
        b += doubles([6.0, 6.5, 7.0]) + doubles([5.0, 5.5, 6.0])
    if version >= 3:
        b += i32(1) + f64(0.4)               # ideal depth
    if version >= 4:
        b += i32(0) + f64(0.25)              # min depth
    if version >= 5:
        b += count(3) + bytes([0, 1, 0])     # junction flags
    if version >= 6:
        b += doubles([1e15, -6.0, 1e15]) + doubles([1e15, 50.0, 1e15])
        b += doubles([1e15, 55.0, 1e15]) + doubles([1e15, -5.0, 1e15])
    return b


def stop(name):
    return i32(1) + text(name) + f64(30.0) + doubles([0.0, 40.0, 80.0]) + doubles([0.0, 0.0, 0.0])


for v in range(1, 7):
    with open("outlet_v%d.bin" % v, "wb") as f:
        f.write(outlet(v))
with open("stop_v1.bin", "wb") as f:
    f.write(stop("Bank A"))
with open("stop_noname.bin", "wb") as f:
    f.write(stop(""))
