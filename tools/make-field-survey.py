#!/usr/bin/env python3
"""Writes samples/field.csv: a synthetic GPS survey of a 40-hectare field.

The field is an 800 m x 500 m rectangle in UTM zone 55 (south), driven in
rows running east-west 10 to 15 m apart, with a point logged about every
1.5 m along each row. The ground falls gently to the north-east (about
0.15 %), with a shallow swell, and holds a low corner in the south-west.
Two bench marks stand just outside the field. Every value comes from a fixed
seed, so the file is the same on every run.

Columns: point number, easting, northing, height, code (no header line).
"""
import math
import os
import random

SEED = 20261215
ORIGIN_E = 401250.0
ORIGIN_N = 6123400.0
WIDTH = 800.0    # east-west, metres
DEPTH = 500.0    # north-south, metres
STEP = 1.5       # along a row
BASE_HEIGHT = 112.0


def ground(x, y):
    """Height at a position inside the field (x, y from the south-west corner)."""
    fall = -0.0012 * x - 0.0009 * y                      # gentle fall to the north-east
    swell = 0.18 * math.sin(x / 140.0) * math.cos(y / 110.0)
    # A low corner: a shallow bowl about 0.45 m deep in the south-west.
    d = math.hypot(x - 60.0, y - 55.0)
    bowl = -0.45 * math.exp(-(d / 75.0) ** 2)
    return BASE_HEIGHT + fall + swell + bowl


def main():
    rng = random.Random(SEED)
    here = os.path.dirname(os.path.abspath(__file__))
    out_path = os.path.join(here, "..", "samples", "field.csv")
    rows = []
    number = 1
    # Two bench marks outside the field's south-west and north-east corners.
    benches = [("BM1", -12.0, -9.0), ("BM2", WIDTH + 11.0, DEPTH + 8.0)]
    for code, x, y in benches:
        rows.append((number, ORIGIN_E + x, ORIGIN_N + y, ground(x, y) + 0.35, code))
        number += 1
    y = 4.0
    row = 0
    while y < DEPTH - 2.0:
        forward = row % 2 == 0
        x = 1.0 + rng.uniform(0.0, 1.0)
        line = []
        while x < WIDTH - 1.0:
            # The receiver wanders a little off the row's line.
            wander = 0.35 * math.sin(x / 37.0 + row) + rng.gauss(0.0, 0.05)
            py = y + wander
            h = ground(x, py) + rng.gauss(0.0, 0.012)
            line.append((x, py, h))
            x += STEP + rng.uniform(-0.15, 0.15)
        if not forward:
            line.reverse()
        for px, py, h in line:
            rows.append((number, ORIGIN_E + px, ORIGIN_N + py, h, "GND"))
            number += 1
        y += rng.uniform(10.0, 15.0)
        row += 1
    with open(out_path, "w", newline="\n") as out:
        for n, e, nn, h, code in rows:
            out.write("%d,%.3f,%.3f,%.3f,%s\n" % (n, e, nn, h, code))
    print("%s: %d points in %d rows" % (os.path.normpath(out_path), len(rows), row))


if __name__ == "__main__":
    main()
