#!/usr/bin/env python3
"""Writes the pipe stream fixtures from the stream layouts alone.

pipe_v1.bin     one pipe's stream of version 1 (the 28 first fields)
pipe_v11.bin    one pipe's stream of version 11 (all 47 fields)
pipe_short.bin  pipe_v11.bin cut inside its design chainages
pipes_v1.bin    the network stream "pipes" of version 1 (names only)
pipes_v3.bin    version 3: names, one pipe size and one fitting, no vendors
Run from anywhere; the files land beside this script.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def i32(v): return struct.pack('<i', v)
def u16(v): return struct.pack('<H', v)
def u32(v): return struct.pack('<I', v)
def f64(v): return struct.pack('<d', v)
def f32(v): return struct.pack('<f', v)
def b(v): return bytes([1 if v else 0])


def text(s):
    raw = s.encode('cp1252')
    assert len(raw) < 255
    return bytes([len(raw)]) + raw


def count(n):
    assert n < 0xFFFF
    return u16(n)


def doubles(values):
    return count(len(values)) + b''.join(f64(v) for v in values)


def colours(values):
    return count(len(values)) + b''.join(u32(v) for v in values)


def pipe(version, name, ax, ay, extra=True):
    out = i32(version) + text(name) + doubles(ax) + doubles(ay)
    out += doubles([0.0, 5.0]) + doubles([0.0, 0.0])            # samples
    out += doubles([0.0, 50.0]) + doubles([101.5, 100.25])        # natural profile
    out += doubles([100.0, 99.0])                                 # design heights
    out += u16(1) + f64(20.0)                                     # profile type, node spacing
    out += b(True) + f64(0.9) + f64(1.1)                          # min depth, ideal depth
    out += b(True) + f64(1.8)                                     # max depth
    out += b(True) + f64(0.1)                                     # min grade
    out += b(False) + f64(2.5)                                    # max grade
    out += b(True) + f64(98.7)                                    # min height
    out += b(False) + f64(1e15)                                   # max height
    out += b(False) + f64(1e15)                                   # smooth
    out += i32(2)                                                 # kind: lateral
    out += doubles([0.0, 50.0])                                   # design chainages
    if version >= 3:
        out += f64(100.0) + text('plastic') + f64(0.012) + f64(0.6)
    if version >= 4:
        out += u32(0x00336699) + f32(0.25)
    if version >= 5:
        out += f64(0.017)
    if version >= 6:
        out += doubles([30.0, 20.0]) + doubles([100.0, 80.0]) + colours([255, 65280])
        out += doubles([50.0]) + doubles([100.0]) + colours([0x00FF0000])
    if version >= 7:
        out += b(True)                                            # locked
    if version >= 8:
        out += b(True) + f64(0.15)                                # offset
    if version >= 9:
        out += b(False)                                           # solved
    if version >= 10:
        out += f64(12.5)                                          # catch width
    if version >= 11:
        out += f64(340.0)                                         # extra area
    return out


def pipes_v1(names):
    return i32(1) + count(len(names)) + b''.join(text(n) for n in names)


def pipes_v3(names):
    out = i32(3) + count(len(names)) + b''.join(text(n) for n in names)
    out += i32(1) + f64(120.0) + f64(100.0) + text('100mm slotted') + text('P100')
    out += f64(6.0) + f64(42.5) + text('') + f64(0.0)
    out += i32(1) + f64(3.0) + f64(100.0) + text('tee') + text('T100')
    out += f64(0.0) + f64(7.25) + text('x') + f64(1.5)
    return out


def write(name, data):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)


write('pipe_v1.bin', pipe(1, 'lat1', [100.0, 100.0], [200.0, 250.0]))
v11 = pipe(11, 'lat1', [100.0, 100.0, 130.0], [200.0, 250.0, 290.0])
write('pipe_v11.bin', v11)
# Cut inside the design chainages: the name, alignment, profiles and
# constraints are whole, the kind too.
cut = v11.index(i32(2) + doubles([0.0, 50.0])) + 4 + 10
write('pipe_short.bin', v11[:cut])
write('pipes_v1.bin', pipes_v1(['main', 'lat1']))
write('pipes_v3.bin', pipes_v3(['main', 'lat1']))
