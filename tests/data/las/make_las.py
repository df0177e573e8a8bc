#!/usr/bin/env python3
"""Writes the LAS test clouds and, beside each, the coordinates its points
stand for (X*scale+offset, as a LAS reader must compute them), one point a
line as "x,y,z" with Python's shortest round-trip form.

    v12.las  LAS 1.2, point format 1, records of 32 bytes (4 extra bytes each),
             one variable-length record between the header and the points
    v14.las  LAS 1.4, point format 6, records of 30 bytes, the point count only
             in the 64-bit field (the legacy count is 0)

Run from this folder: python3 make_las.py
"""
import struct


def header(minor, header_size, offset_to_points, nvlr, fmt, rec_len, legacy_count,
           scale, offset, extents, count64=None):
    h = bytearray(header_size)
    struct.pack_into('<4sHH', h, 0, b'LASF', 0, 0)  # signature, source id, encoding
    struct.pack_into('<BB', h, 24, 1, minor)
    struct.pack_into('<32s', h, 26, b'test system')
    struct.pack_into('<32s', h, 58, b'make_las.py')
    struct.pack_into('<HH', h, 90, 100, 2026)  # day, year
    struct.pack_into('<HIIBHI', h, 94, header_size, offset_to_points, nvlr, fmt, rec_len, legacy_count)
    struct.pack_into('<3d', h, 131, *scale)
    struct.pack_into('<3d', h, 155, *offset)
    max_x, min_x, max_y, min_y, max_z, min_z = extents
    struct.pack_into('<6d', h, 179, max_x, min_x, max_y, min_y, max_z, min_z)
    if count64 is not None:
        struct.pack_into('<Q', h, 247, count64)
    return h


def cloud(name, minor, fmt, rec_len, header_size, scale, offset, ints, vlr=b''):
    coords = [(x * scale[0] + offset[0], y * scale[1] + offset[1], z * scale[2] + offset[2])
              for x, y, z in ints]
    xs, ys, zs = zip(*coords)
    extents = (max(xs), min(xs), max(ys), min(ys), max(zs), min(zs))
    n = len(ints)
    offset_to_points = header_size + len(vlr)
    if minor >= 4:
        h = header(minor, header_size, offset_to_points, 1 if vlr else 0, fmt, rec_len, 0,
                   scale, offset, extents, count64=n)
    else:
        h = header(minor, header_size, offset_to_points, 1 if vlr else 0, fmt, rec_len, n,
                   scale, offset, extents)
    body = bytearray()
    for i, (x, y, z) in enumerate(ints):
        rec = bytearray(rec_len)
        struct.pack_into('<iiiH', rec, 0, x, y, z, 100 + i)  # intensity after XYZ
        # The rest of the record (flags, classification, time, extra bytes)
        # is filler the reader must skip.
        for k in range(14, rec_len):
            rec[k] = (i * 7 + k) & 0xFF
        body += rec
    with open(name, 'wb') as f:
        f.write(h + vlr + body)
    with open(name.replace('.las', '.xyz'), 'w') as f:
        for x, y, z in coords:
            f.write(f'{x!r},{y!r},{z!r}\n')


def vlr_record():
    # user id, record id, length after header, description; then the payload
    payload = b'brantlow test payload'
    return struct.pack('<H16sHH32s', 0, b'brantlow', 1, len(payload), b'test record') + payload


ints12 = [(1000 * i + 7, -500 * i + 3, 12345 + 11 * i) for i in range(30)]
cloud('v12.las', 2, 1, 32, 227, (0.01, 0.01, 0.001), (500000.0, 6900000.0, 100.0), ints12, vlr_record())

ints14 = [(-2500 * i - 1, 333 * i, -40 * i) for i in range(25)]
cloud('v14.las', 4, 6, 30, 375, (0.001, 0.001, 0.0001), (300000.0, 5000000.0, 20.0), ints14)
