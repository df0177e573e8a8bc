#!/usr/bin/env python3
"""Writes the small seed files of the fuzz targets whose formats are plain
byte layouts. The job-open seeds are jobs written by the program itself
(make_job_seeds.cpp beside this script), as are the seeds of the
streams that have an encoder of their own."""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "..", "tests", "data", "document")


def put(target, name, data):
    os.makedirs(os.path.join(HERE, target), exist_ok=True)
    with open(os.path.join(HERE, target, name), "wb") as f:
        f.write(data)


def counted(text):
    b = text.encode("cp1252")
    return bytes([len(b)]) + b


# Streams the document tests already keep as fixtures.
for target, names in {
    "strings": ["strings_v3.bin", "strings_v5.bin"],
    "modes_shared": ["modes_shared_v1.bin", "modes_shared_short.bin"],
    "plot_parameters": ["plot_brantlow_v1.bin", "plot_brantlow_v2.bin"],
}.items():
    for name in names:
        with open(os.path.join(FIXTURES, name), "rb") as f:
            put(target, name, f.read())

# model<n>: 256-byte header (version 2, slot count, kind) and 36-byte records.
header = struct.pack("<hih", 2, 2, 0).ljust(256, b"\0")
records = b"".join(struct.pack("<9i", a, b, c, -1, -1, -1, 0, 0, 0) for a, b, c in [(1, 2, 3), (2, 3, 4)])
put("model", "two_triangles.bin", header + records)
put("model", "header_only.bin", struct.pack("<hih", 2, 0, 0).ljust(256, b"\0"))

# contour<n>: 256-byte header, then records: closed, level, major, label
# count, labels (16 bytes each), point count, points (x, y doubles).
def contour(closed, level, major, labels, points):
    out = struct.pack("<hdhh", closed, level, major, len(labels))
    for d in labels:
        out += struct.pack("<dd", d, 0.0)
    out += struct.pack("<h", len(points))
    for x, y in points:
        out += struct.pack("<dd", x, y)
    return out

put("contours", "two_lines.bin", b"\0" * 256 +
    contour(0, 10.5, 1, [12.0], [(0, 0), (10, 0), (20, 5)]) +
    contour(1, 11.0, 0, [], [(0, 0), (5, 5), (0, 10), (0, 0)]))

# Survey text files; the first byte chooses the layout in the target.
put("survey_csv", "comma.csv", bytes([2 * 3]) + b"1,100.5,200.25,10.3,FENCE\n2,101,201,10.4,GATE\n")
put("survey_csv", "space.txt", bytes([3 * 3]) + b"1   100  200 5 A\n2 110 210 6 B\n")
put("survey_csv", "fixed.txt", bytes([1]) + b"1       100.0   200.0   10.0    CODE    \n")
put("survey_csv", "one_per_line.txt", bytes([2]) + b"1\n10\n20\n3\n2\n30\n40\n4\n")
put("survey_csv", "header_and_bad.csv", bytes([2 * 3 + 128]) + b"No,E,N,H,Code\n1,x,2,3,A\n\n3,4,5\n")

# The pipe streams' fixtures (written by tests/data/pipes/make_pipe_streams.py).
PIPES = os.path.join(HERE, "..", "..", "tests", "data", "pipes")
for target, names in {
    "pipe_stream": ["pipe_v1.bin", "pipe_v3.bin", "pipe_v6.bin", "pipe_v9.bin", "pipe_v11.bin",
                    "pipe_short.bin"],
    "pipes": ["pipes_v1.bin", "pipes_v3.bin", "pipes_v4.bin", "pipes_v5.bin", "pipes_v6.bin"],
}.items():
    for name in names:
        with open(os.path.join(PIPES, name), "rb") as f:
            put(target, name, f.read())

# The drain streams' fixtures (written by tests/data/drains/make_drain_streams.py); for the
# templates target the first byte chooses the reader (even: template, odd: usage table).
DRAINS = os.path.join(HERE, "..", "..", "tests", "data", "drains")
for name in ["drain_v1.bin", "drain_v5.bin", "drain_v10.bin", "drain_v11.bin", "drain_short.bin"]:
    with open(os.path.join(DRAINS, name), "rb") as f:
        put("drain_stream", name, f.read())
for name in ["template_v1.bin", "template_v2.bin", "template_v3.bin", "usage_v1.bin"]:
    with open(os.path.join(DRAINS, name), "rb") as f:
        put("drain_templates", name, bytes([1 if name.startswith("usage") else 0]) + f.read())

# One bank alignment's stream: version, name, node x and y, the switches,
# grades, spacing mode and values, distances and (version 2) the maximum length.
def bank(version, name, xs, ys, stop, values):
    def doubles(v):
        return struct.pack("<H", len(v)) + b"".join(struct.pack("<d", d) for d in v)
    body = struct.pack("<i", version) + counted(name) + doubles(xs) + doubles(ys)
    body += bytes([stop, 1]) + struct.pack("<d", 0.2) + bytes([1]) + struct.pack("<d", -0.3)
    body += struct.pack("<id", 0, 20.0) + doubles(values)
    body += struct.pack("<5d", 10.0, 0.3, 4.0, 10.0, 10.0)
    if version >= 2:
        body += struct.pack("<d", 500.0)
    return body


put("banks", "bank_v2.bin", bank(2, "North", [0, 50, 100], [0, 10, 0], 0, [10, 60, 110]))
put("banks", "bank_v1.bin", bank(1, "Old", [0, 80], [0, 0], 0, [0, 0]))
put("banks", "stop_v2.bin", bank(2, "stop1", [0, 0], [-10, 10], 1, [0, 0]))
