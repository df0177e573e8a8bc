#!/usr/bin/env python3
"""Writes the hand-made "SurfaceParametersList" streams of the surface list
tests, byte by byte from the stream layout (little-endian, packed)."""
import struct, os

HERE = os.path.dirname(os.path.abspath(__file__))

def text(s, size):
    b = s.encode('cp1252')
    return b + b'\0' * (size - len(b))

def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]

def record(number, kind, name, ext, heights, mindist, maxside, interp, check,
           skinny, factor, colours, widths):
    r = struct.pack('<HH', number, kind) + text(name, 31)
    r += struct.pack('<hhhi', -1, -1, 0, 0)
    r += struct.pack('<6d', *ext, *heights)
    # Both are single precision in memory, so a writer stores float values.
    r += struct.pack('<dd', f32(mindist), f32(maxside))
    r += struct.pack('<hhh', interp, check, skinny)
    r += struct.pack('<d', factor)
    r += struct.pack('<4I', *colours) + struct.pack('<2d', *widths)
    r += b'\0' * (256 - len(r))
    assert len(r) == 256
    return r

def lists(version, points, codes, layers, polylines, sets, bands):
    b = struct.pack('<h', len(points))
    for p in points:
        b += struct.pack('<3i', *p)
    b += struct.pack('<h', len(codes))
    for f, t, st in codes:
        if version < 7:
            b += text(f, 9) + text(t, 9) + struct.pack('<i', st)
        else:
            b += text(f, 33) + text(t, 33) + struct.pack('<i', st)
    b += struct.pack('<h', len(layers))
    for n, st in layers:
        b += text(n, 33) + struct.pack('<i', st)
    b += struct.pack('<h', len(polylines))
    for line in polylines:
        b += struct.pack('<i', len(line))
        for x, y in line:
            b += struct.pack('<dd', x, y)
    b += struct.pack('<h', len(sets))
    for name, lo, hi, iv in sets:
        s = text(name, 31) + struct.pack('<dddd', lo, hi, lo, iv) + struct.pack('<hhi', -1, -1, 0)
        s += b'\0' * (128 - len(s))
        b += s
    if version >= 2:
        b += struct.pack('<h', len(bands))
        for h, c in bands:
            b += struct.pack('<dI', h, c)
    return b

def display(version, show_colours, legend, e, n, shading, spacing, area, locked):
    b = struct.pack('<h', show_colours)
    if version >= 3:
        b += struct.pack('<hdd', legend, e, n)
    if version >= 4:
        b += struct.pack('<h', shading)
    if version >= 5:
        b += struct.pack('<dh', spacing, area)
    if version == 8:
        b += struct.pack('<B', locked)
    return b

def header(version, count):
    return struct.pack('<hh', version, count) + b'\0' * 252

JUNK_COLOURS = (0x11111111, 0x22222222, 0x33333333, 0x44444444)

def v6():
    b = header(6, 1)
    b += record(2, 1, 'Old6', (100, 200, 300, 400), (10.5, 20.25), 0.01, 50.0, 0, 1,
                7, 0.3, JUNK_COLOURS, (9.0, 8.0))
    b += lists(6, [(1, 500, 1)], [('ABCDEFGH', 'ZZ', 1)], [('Ground', 0)],
               [[(0, 0), (10, 0), (10, 10)]],
               [('minor', 10.5, 20.25, 0.5), ('major', 10.5, 20.25, 1.0)],
               [(12.0, 0x0000FF), (18.0, 0x00FF00)])
    b += display(6, 1, 1, 150.0, 350.0, 3, 2.5, 1, 0)
    return b

def v8():
    b = header(8, 1)
    b += record(1, 0, 'Eight', (0, 1, 0, 1), (1, 2), 0.001, 0.0, 0, 0,
                1, 0.05, JUNK_COLOURS, (1.0, 1.0))
    b += lists(8, [], [], [], [], [('minor', 1, 2, 0.1), ('major', 1, 2, 1.0)], [])
    b += display(8, 0, 0, 0.0, 0.0, 0, 5.0, 0, 1)
    return b

def v10():
    b = header(10, 2)
    for number, name in ((1, 'Natural'), (4, 'Diff')):
        b += record(number, 0 if number == 1 else 4, name, (0, 10, 0, 20), (-1.5, 3.0),
                    0.001, 0.0, 1, 1, 0, 0.2, JUNK_COLOURS, (1.0, 2.0))
        b += lists(10, [(1, 99, 1), (50, 60, 0)], [('A', 'Z', 1)], [], [],
                   [('minor', -1.5, 3.0, 0.1), ('major', -1.5, 3.0, 1.0)], [])
        b += display(10, 0, 1, 5.0, 6.0, 1, 0.0005, 0, 0)
    b += bytes([1, 0])          # locked
    b += bytes([1, 0])          # stored flag
    return b

def v13():
    b = header(13, 1)
    b += record(3, 0, 'Thirteen', (0, 10, 0, 10), (0.5, 9.5), 0.001, 150.0, 0, 1,
                0, 0.125, JUNK_COLOURS, (7.0, 6.0))
    b += lists(13, [(1, 10, 1)], [('CODE1', 'CODE9', 1)], [('Top', 1)], [],
               [('minor', 0.5, 9.5, 0.25), ('major', 0.5, 9.5, 1.0)], [(1.0, 0x123456)])
    b += display(13, 1, 0, 0.0, 0.0, 2, 3.0, 0, 0)
    b += bytes([0])                                  # locked
    b += bytes([1])                                  # stored flag
    b += struct.pack('<hddh', 1, 33.0, 44.0, 1)      # stored switch, factor, value, option
    b += struct.pack('<Bd', 1, 2500.0)               # bump map, bump scale (read as stored)
    return b

def v14():
    b = header(14, 2)
    b += record(1, 0, 'A name of thirty characters!!!', (1000.5, 2000.25, 3000.125, 4000.0),
                (12.5, 48.75), 0.001, 150.0, 1, 1, 1, 0.05,
                (0x0000FF, 0x00FF00, 0xFF0000, 0x808080), (2.0, 1.0))
    b += lists(14, [(1, 1000, 1), (200, 300, 0)], [('AAA', 'ZZZ', 1), ('TREE', 'TREE', 0)],
               [('Ground', 1), ('Fence', 0)],
               [[(0, 0), (100, 0), (100, 100), (0, 0)], [(5.5, 6.5)]],
               [('minor', 12.5, 48.75, 0.5), ('major', 12.5, 48.75, 2.5)],
               [(10.0, 0x00FF00), (20.0, 0x00FFFF), (30.0, 0x0000FF)])
    b += display(14, 1, 1, 1500.0, 3500.0, 5, 7.5, 1, 0)
    b += record(7, 5, 'Ponds', (0, 1, 0, 1), (0.0, 0.5), 0.001, 0.0, 0, 0, 0, 0.05,
                (1, 2, 3, 4), (1.0, 1.0))
    b += lists(14, [], [], [], [], [('minor', 0, 0.5, 0.1), ('major', 0, 0.5, 1.0)], [])
    b += display(14, 0, 0, 0.0, 0.0, 0, 5.0, 0, 0)
    b += bytes([1, 0])
    b += bytes([0, 1])
    b += struct.pack('<hddh', 0, 50.0, 20.0, 0) + struct.pack('<hddh', 1, 12.0, 34.0, 1)
    b += struct.pack('<Bd', 1, 20.0) + struct.pack('<Bd', 0, 10.0)
    return b

for name, data in (('v6.bin', v6()), ('v8.bin', v8()), ('v10.bin', v10()),
                   ('v13.bin', v13()), ('v14.bin', v14())):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)
