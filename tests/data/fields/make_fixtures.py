#!/usr/bin/env python3
"""Writes the grading field stream fixtures of tests/fields/.

The bytes are laid out from the stream's item table (MFC serialising archive
encodings: little-endian numbers, 16-bit counts with the 0xFFFF escape, texts
with a one-byte length below 255, Windows-1252 characters), independently of
the program's reader and writer. Run it from this folder:

    python3 make_fixtures.py
"""
import struct

E0, N0 = 500000.0, 6200000.0

# Two rectangles sharing one edge; link 1 (the shared edge) is a hinge link,
# link 5 a fence link.
VX = [E0 + 0, E0 + 100, E0 + 100, E0 + 0, E0 + 200, E0 + 200]
VY = [N0 + 0, N0 + 0, N0 + 50, N0 + 50, N0 + 0, N0 + 50]
STARTS = [0, 1, 2, 3, 1, 4, 5]
ENDS = [1, 2, 3, 0, 4, 5, 2]
FLAGS = [0, 2, 0, 0, 0, 1, 0]
IDS = [3, 5, 7, 9, 11, 13, 15]
SECTIONS = [[0, 1, 2, 3], [4, 5, 6, 1]]
DESCRIPTIONS = ["north paddock", "S\u00fcd"]
NAMES = ["Block A", "Block B"]
CUTFILL = [150.0, 120.0]
BORROW = [0.0, 250.5]


def dl(base):
    """A per-section double list with distinct values."""
    return [base + 0.25, base + 1.5]


class Writer:
    def __init__(self):
        self.b = bytearray()

    def int32(self, v):
        self.b += struct.pack('<i', v)

    def double(self, v):
        self.b += struct.pack('<d', v)

    def byte(self, v):
        self.b += struct.pack('<B', v)

    def count(self, n):
        if n < 0xFFFF:
            self.b += struct.pack('<H', n)
        else:
            self.b += struct.pack('<HI', 0xFFFF, n)

    def doubles(self, values):
        self.count(len(values))
        for v in values:
            self.double(v)

    def words(self, values):
        self.count(len(values))
        for v in values:
            self.b += struct.pack('<H', v)

    def dwords(self, values):
        self.count(len(values))
        for v in values:
            self.b += struct.pack('<I', v)

    def text(self, s):
        raw = s.encode('cp1252')
        assert len(raw) < 255
        self.b += struct.pack('<B', len(raw)) + raw


def sections(w):
    w.int32(len(SECTIONS))
    for i, links in enumerate(SECTIONS):
        w.words(links)
        w.text(DESCRIPTIONS[i])
        w.text(NAMES[i])
        w.double(CUTFILL[i])
        w.double(BORROW[i])


def alignments(w):
    w.int32(2)
    w.doubles([E0 + 10, E0 + 50, E0 + 90])
    w.doubles([N0 + 25, N0 + 30, N0 + 25])
    w.doubles([])
    w.doubles([])


def smooth(v):
    """A "gradingfieldssmooth" stream of version v."""
    w = Writer()
    w.int32(v)
    w.doubles(VX)
    w.doubles(VY)
    w.words(STARTS)
    w.words(ENDS)
    # cutArea fillArea cutVol fillVol
    for base in (1000, 2000, 3000, 4000):
        w.doubles(dl(base))
    # aa bb cc me mn hc
    w.doubles([12.5, 13.25])
    w.doubles([0.001, -0.002])
    w.doubles([0.0005, 0.003])
    w.doubles([E0, E0 + 100])
    w.doubles([N0, N0])
    w.doubles([0.1, -0.1])
    # cutPerHa haul bearing
    w.doubles(dl(500))
    w.doubles(dl(60))
    w.doubles([90.0, 45.5])
    w.words([0, 1])                       # type
    for vals in ([1, 0], [0, 1], [1, 1], [0, 0]):   # useMinX useMinY useMaxX useMaxY
        w.words(vals)
    for vals in ([0.1, 0.2], [0.3, 0.4], [0.5, 0.6], [0.7, 0.8]):  # minX minY maxX maxY
        w.doubles(vals)
    if v >= 3:
        w.words([1, 0])
        w.doubles([10.0, 11.0])
        w.words([0, 1])
        w.doubles([20.0, 21.0])
    sections(w)
    if v >= 2:
        w.words(FLAGS)
    if v >= 5:
        w.doubles([0.05, -0.05])          # heightShift
    if v >= 6:
        w.words([1, 0])                   # useMaxCut
        w.doubles([0.75, 1.0])            # maxCut
    if v >= 7:
        w.doubles(dl(7000))               # matchArea
    if v >= 8:
        alignments(w)
    if v >= 9:
        w.words([1, 0])                   # useSmooth
        w.doubles([15.0, 20.0])           # smoothHalf
        w.doubles([30.0, 40.0])           # smooth
    if v >= 10:
        w.doubles([0.11, 0.22])
        w.doubles([0.33, 0.44])
        w.text("Design for Quillmar \u2013 trial")
    if v >= 11:
        w.words(IDS)
    if v >= 12:
        w.doubles([150.0, 120.0])
        w.doubles([0.0, 0.0])
        w.doubles([148.5, 119.25])
    if v >= 13:
        w.dwords([1, 0])
        w.doubles([0.1, 0.2])
        w.doubles([0.05, 0.3])
    if v >= 14:
        w.byte(1)
        w.double(35.0)
    return bytes(w.b)


def older(v):
    """An older "gradingfields" stream of version v."""
    w = Writer()
    w.int32(v)
    w.doubles(VX)
    w.doubles(VY)
    w.words(STARTS)
    w.words(ENDS)
    if v >= 2:
        for base in (1000, 2000, 3000, 4000):
            w.doubles(dl(base))
        w.doubles([12.5, 13.25])
        w.doubles([0.001, -0.002])
        w.doubles([0.0005, 0.003])
        w.doubles([E0, E0 + 100])
        w.doubles([N0, N0])
        w.doubles([0.1, -0.1])
    if v >= 3:
        w.doubles(dl(500))
        w.doubles(dl(60))
        w.words([7, 7, 7])                # read and discarded
        w.words([8])
    if v >= 4:
        w.doubles([9.0, 9.0])             # read and discarded
        w.doubles([])
    if v >= 5:
        w.words([1, 2])                   # read and discarded
        w.doubles([3.0])
    sections(w)
    if v >= 5:
        w.words(FLAGS)
    if v >= 6:
        w.doubles([0.05, -0.05])
        w.words([1, 0])
        w.doubles([0.75, 1.0])
    if v >= 7:
        w.doubles(dl(7000))
    if v >= 8:
        alignments(w)
    if v >= 9:
        w.words([1, 0])
        w.doubles([15.0, 20.0])
        w.doubles([30.0, 40.0])
    if v >= 10:
        w.doubles([0.11, 0.22])
        w.doubles([0.33, 0.44])
        w.text("old header")
    return bytes(w.b)


def main():
    files = {}
    for v in (1, 2, 5, 8, 12, 14):
        files['smooth_v%d.bin' % v] = smooth(v)
    for v in (3, 10):
        files['older_v%d.bin' % v] = older(v)
    # Cut short inside the section records.
    whole = smooth(14)
    files['smooth_v14_short.bin'] = whole[:len(whole) * 2 // 3]
    for name, data in files.items():
        with open(name, 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
