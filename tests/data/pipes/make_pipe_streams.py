#!/usr/bin/env python3
"""Writes the pipe stream fixtures from the stream layouts alone.

pipe_v1.bin     one pipe's stream of version 1 (the 28 first fields)
pipe_v3.bin     version 3: adds diameter, description, full flow, velocity
pipe_v6.bin     version 6: adds catchment colour and opacity, coefficient, runs
pipe_v9.bin     version 9: adds locked, offset and solved
pipe_v11.bin    one pipe's stream of version 11 (all 47 fields)
pipe_short.bin  pipe_v11.bin cut inside its design chainages
pipes_v1.bin    the network stream "pipes" of version 1 (names only)
pipes_v3.bin    version 3: names, one pipe size and one fitting, no vendors
pipes_v4.bin    version 4: the records with colour and vendors, no switches
pipes_v5.bin    version 5: adds the three display switches
pipes_v6.bin    version 6: adds the drainage coefficient (the version written)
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


def pipes_list(version, names):
    """Versions 4 to 6: two pipe sizes with colour and vendor, one fitting."""
    out = i32(version) + count(len(names)) + b''.join(text(n) for n in names)
    out += i32(2)
    out += f64(120.0) + f64(100.0) + u32(0x000000FF) + text('Acme')
    out += text('100mm slotted') + text('P100') + f64(6.0) + f64(42.5) + text('') + f64(0.0)
    out += f64(80.0) + f64(150.0) + u32(0x0000FF00) + text('Acme')
    out += text('150mm') + text('P150') + f64(6.0) + f64(61.0) + text('spare') + f64(2.0)
    out += i32(1) + f64(3.0) + f64(100.0) + text('Pipeco') + text('tee') + text('T100')
    out += f64(0.0) + f64(7.25) + text('x') + f64(1.5)
    if version >= 5:
        out += b(True) + b(False) + b(True)                       # names, centred, diameters
    if version >= 6:
        out += f64(10.0)                                          # drainage coefficient
    return out


def write(name, data):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)


write('pipe_v1.bin', pipe(1, 'lat1', [100.0, 100.0], [200.0, 250.0]))
for version in (3, 6, 9):
    write('pipe_v%d.bin' % version,
          pipe(version, 'sub%d' % version, [10.0, 40.0, 40.0], [5.0, 5.0, 45.0]))
v11 = pipe(11, 'lat1', [100.0, 100.0, 130.0], [200.0, 250.0, 290.0])
write('pipe_v11.bin', v11)
# Cut inside the design chainages: the name, alignment, profiles and
# constraints are whole, the kind too.
cut = v11.index(i32(2) + doubles([0.0, 50.0])) + 4 + 10
write('pipe_short.bin', v11[:cut])
write('pipes_v1.bin', pipes_v1(['main', 'lat1']))
write('pipes_v3.bin', pipes_v3(['main', 'lat1']))
for version in (4, 5, 6):
    write('pipes_v%d.bin' % version, pipes_list(version, ['main', 'sub1', 'lat1']))
