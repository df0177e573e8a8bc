#!/usr/bin/env python3
"""Writes the drain stream fixtures from the stream layouts alone.

drain_v1.bin      one drain's stream of version 1 (fields 1 to 48)
drain_v5.bin      version 5: adds the right batter type, the intersect
                  surfaces, four reserved numbers and both banks
drain_v10.bin     version 10: adds the constraints, the tables, the start
                  chainage, the all-way flag and the section-line id
drain_v11.bin     version 11 (the version written): adds the cut/fill ratio,
                  the variable flags and the twelve limits; its spare arrays
                  are empty, as the program writes them (the older ones hold
                  values there, which a reader skips)
drain_short.bin   drain_v11.bin cut inside its left table codes
drains_v1.bin     the list stream "drains" naming "Main Drain" and "d2"
template_v1.bin   a section template of version 1 (no tables, no ranges)
template_v2.bin   version 2: adds both 20-row tables
template_v3.bin   version 3 (the version written): adds the variable flags
                  and ranges
usage_v1.bin      a template usage table of three rows (a gap in the middle)
Run from anywhere; the files land beside this script.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def i16(v): return struct.pack('<h', v)
def i32(v): return struct.pack('<i', v)
def u16(v): return struct.pack('<H', v)
def f64(v): return struct.pack('<d', v)
def flag(v): return bytes([1 if v else 0])


def text(s):
    raw = s.encode('cp1252')
    assert len(raw) < 255
    return bytes([len(raw)]) + raw


def count(n):
    assert n < 0xFFFF
    return u16(n)


def doubles(values):
    return count(len(values)) + b''.join(f64(v) for v in values)


def texts(values):
    return count(len(values)) + b''.join(text(v) for v in values)


def drain(version, name='Main Drain', spares=True):
    # The spare arrays and the spare int hold values in the older fixtures
    # (a reader skips them); the newest is as the program writes it.
    spare = [7.0] if spares else []
    out = i32(version) + text(name)
    out += doubles([100.0, 150.0, 150.0]) + doubles([200.0, 200.0, 260.0])   # nodes
    out += doubles([100.0, 110.0]) + doubles([240.0, 240.0])                 # left edge
    out += doubles([100.0, 110.0]) + doubles([200.0, 200.0])                 # centre
    out += doubles([50.25, 50.0])                                            # grade heights
    out += doubles([100.0, 110.0]) + doubles([160.0, 160.0])                 # right edge
    out += doubles([0.0, 10.0]) + doubles([51.5, 51.25])                     # ground profile
    out += doubles([0.0, 110.0]) + doubles([50.25, 49.5])                    # grade line
    out += doubles(spare) * 8                                                # spare arrays
    out += f64(6.0) + f64(25.0) + f64(33.0)                                  # width, left batters
    out += i32(0)                                                            # V drain
    out += flag(True) + flag(False)                                          # sides
    out += i32(1)                                                            # left batter type
    out += f64(30.0) + i32(9 if spares else 0)                               # corridor, spare int
    out += flag(False) + flag(True)                                          # triangles, contours
    out += f64(0.25) + f64(2.0)                                              # contour intervals
    out += doubles([1.5]) + doubles([2.5, 3.5])                              # reserved 1, 2
    out += doubles([8.0] if spares else []) + doubles([])                    # spare
    out += doubles([4.5])                                                    # reserved 3
    out += doubles([]) + doubles([9.0, 9.5] if spares else [])               # spare
    out += f64(4.0)                                                          # left batter width
    out += f64(20.0) + f64(15.0) + f64(3.0)                                  # right batters, width
    out += flag(True)                                                        # locked
    if version >= 2:
        out += i32(2)                                                        # right batter type
    if version >= 3:
        out += i32(0) + i32(1)                                               # intersect surfaces
    if version >= 4:
        out += f64(11.0) + f64(12.0) + f64(13.0) + f64(14.0)                 # reserved 4..7
    if version >= 5:
        out += flag(True) + f64(2.0) + f64(40.0) + f64(0.5)                  # left bank
        out += flag(False) + f64(1.0) + f64(20.0) + f64(0.25)                # right bank
    if version >= 6:
        out += i16(1) + f64(20.0)                                            # type, dist
        out += flag(False) + f64(0.4) + f64(0.9)                             # min depth, ideal
        out += flag(True) + f64(1.6)                                         # max depth
        out += flag(True) + f64(-0.05)                                       # min grade
        out += flag(False) + f64(-2.0)                                       # max grade
        out += flag(True) + f64(48.0)                                        # min height
        out += flag(False) + f64(1e15)                                       # max height
        out += flag(True) + f64(30.0)                                        # smooth
    if version >= 7:
        out += flag(True) + flag(False)                                      # tables
        out += doubles([0.0, 2.0, 6.0]) + doubles([0.0, -0.5, 0.75])
        out += texts(['toe', '', 'top'])
        out += doubles([1.0]) + doubles([-0.25]) + texts(['r1'])
    if version >= 8:
        out += f64(1000.0)                                                   # start chainage
    if version >= 9:
        out += flag(False)                                                   # all-way
    if version >= 10:
        out += text('SL-7')                                                  # section-line id
    if version >= 11:
        out += f64(110.0) + i32(1) + i32(0)                                  # ratio, variables
        out += b''.join(f64(v) for v in [5.0, 30.0, 10.0, 25.0, 20.0, 40.0,
                                         10.0, 20.0, 2.0, 6.0, 1.0, 4.0])
    return out


def template(version):
    out = i32(version)
    out += f64(4.0) + f64(12.0) + f64(15.0)                                  # width, left batters
    out += i32(1) + i32(0) + i32(2) + i32(1) + i32(0)                        # types, sides
    out += f64(18.0) + f64(22.0) + f64(3.5)                                  # right batters, width
    out += i32(0) + i32(1)                                                   # intersect surfaces
    out += f64(2.5)                                                          # left batter width
    out += i32(1) + i32(0)                                                   # banks
    out += f64(0.6) + f64(35.0) + f64(1.5) + f64(0.3) + f64(25.0) + f64(1.0)
    if version >= 2:
        out += i32(1) + i32(0) + i32(2)                                      # tables, left rows
        out += b''.join(f64(v) for v in [1.0, 3.0] + [0.0] * 18)
        out += b''.join(f64(v) for v in [-0.5, 0.25] + [0.0] * 18)
        out += b''.join(text(s) for s in ['a', 'b'] + [''] * 18)
        out += i32(1)                                                        # right rows
        out += b''.join(f64(v) for v in [2.0] + [0.0] * 19)
        out += b''.join(f64(v) for v in [0.5] + [0.0] * 19)
        out += b''.join(text(s) for s in ['c'] + [''] * 19)
    if version >= 3:
        out += i32(1) + i32(1)
        out += b''.join(f64(v) for v in [8.0, 16.0, 10.0, 20.0, 12.0, 24.0,
                                         15.0, 30.0, 2.0, 3.0, 3.0, 4.0])
    return out


def usage():
    rows = [['Main Drain', '0', '200', '100', '50', 'wide'],
            ['', '', '', '', '', ''],
            ['Main Drain', '20', '200', '120', '49.9', ' narrow ']]
    out = i32(1) + i32(len(rows))
    for row in rows:
        out += b''.join(text(t) for t in row)
    return out


def write(name, data):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)


write('drain_v1.bin', drain(1))
write('drain_v5.bin', drain(5))
write('drain_v10.bin', drain(10))
v11 = drain(11, spares=False)
write('drain_v11.bin', v11)
cut = v11.index(text('toe') + text('')) + 3
write('drain_short.bin', v11[:cut])
write('drains_v1.bin', i32(1) + texts(['Main Drain', 'd2']))
write('template_v1.bin', template(1))
write('template_v2.bin', template(2))
write('template_v3.bin', template(3))
write('usage_v1.bin', usage())
