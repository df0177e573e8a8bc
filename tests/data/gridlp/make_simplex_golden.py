#!/usr/bin/env python3
"""Writes the golden raster-grading LP texts of tests/gridlp (simplex_*.lpx).

Made from the model descriptions alone, without the C++ writers: the same
rasters as SimplexModelsTest.cpp are built here and every row is formatted as
the LP text the grid and section models are to carry.
Run it from anywhere: python3 tests/data/gridlp/make_simplex_golden.py [folder]
(the files go beside the script when no folder is given).
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def raster(rows, cols):
    """Rows step east (bearing 90), columns north (bearing 0), 10 apart."""
    x = [[1000.0 + 10.0 * i for j in range(cols)] for i in range(rows)]
    y = [[2000.0 + 10.0 * j for j in range(cols)] for i in range(rows)]
    z = [[100.0 + 0.02 * 10 * i + 0.01 * 10 * j + ((i * 7 + j * 3) % 5) * 0.01
          for j in range(cols)] for i in range(rows)]
    return x, y, z


def dist(x, y, a, b):
    return math.hypot(x[b[0]][b[1]] - x[a[0]][a[1]], y[b[0]][b[1]] - y[a[0]][a[1]])


def grid_model(rows, cols, minx, maxx, miny, maxy, ratio):
    x, y, d = raster(rows, cols)
    r = ratio / 100.0
    rlo, rhi = r - 0.05, r + 0.05
    minx, maxx, miny, maxy = minx / 100, maxx / 100, miny / 100, maxy / 100
    out = []
    n = [1]

    def row(fmt, *v):
        out.append(("ROW%d: " % n[0]) + (fmt % v))
        n[0] += 1

    out.append("min:" + "".join(" X%d" % (i * cols + j)
                                for i in range(rows) for j in range(cols)) + ";\n")
    s = dist(x, y, (0, 0), (0, 1))
    for i in range(rows):
        for j in range(cols - 1):
            k = i * cols + j
            v = d[i][j + 1] - d[i][j]
            if miny > -1e-9:
                row("-X%d +X%d + %.3f Y%d - %.3f Y%d + %.3f C%d = %8.6f;\n",
                    k, k + 1, r, k, r, k + 1, s, k, v)
            elif maxy < 1e-9:
                row("-X%d +X%d + %.3f Y%d - %.3f Y%d - %.3f D%d = %8.6f;\n",
                    k, k + 1, r, k, r, k + 1, s, k, v)
            else:
                row("-X%d +X%d + %.3f Y%d - %.3f Y%d + %.3f C%d - %.3f D%d = %8.6f;\n",
                    k, k + 1, r, k, r, k + 1, s, k, s, k, v)
    s = dist(x, y, (0, 0), (1, 0))
    for i in range(rows - 1):
        for j in range(cols):
            a = i * cols + j
            b = a + cols
            v = d[i + 1][j] - d[i][j]
            if minx > -1e-9:
                row("-X%d +X%d + %.3f Y%d - %.3f Y%d + %.3f E%d = %8.6f;\n",
                    a, b, r, a, r, b, s, a, v)
            elif maxx < 1e-9:
                row("-X%d +X%d + %.3f Y%d - %.3f Y%d - %.3f F%d = %8.6f;\n",
                    a, b, r, a, r, b, s, a, v)
            else:
                row("-X%d +X%d + %.3f Y%d - %.3f Y%d + %.3f E%d - %.3f F%d = %8.6f;\n",
                    a, b, r, a, r, b, s, a, s, a, v)

    def bounds(k, lo, hi, up, down):
        if lo > -1e-9:
            row("%s%d >= %8.6f;\n", up, k, lo)
            row("%s%d <= %8.6f;\n", up, k, hi)
        elif hi < 1e-9:
            row("%s%d <= %8.6f;\n", down, k, -lo)
            row("%s%d >= %8.6f;\n", down, k, -hi)
        else:
            row("%s%d >= 0.0;\n", up, k)
            row("%s%d <= %8.6f;\n", up, k, hi)
            row("%s%d <= %8.6f;\n", down, k, -lo)
            row("%s%d >= 0.0;\n", down, k)

    for i in range(rows):
        for j in range(cols - 1):
            bounds(i * cols + j, miny, maxy, "C", "D")
    for i in range(rows - 1):
        for j in range(cols):
            bounds(i * cols + j, minx, maxx, "E", "F")
    row("R >= %8.3f;\n", rlo)
    row("R <= %8.3f;\n", rhi)
    out.append(ratio_row(n, rows, cols, rlo, " >= 0;\n"))
    return "".join(out)


def ratio_row(n, rows, cols, ratio, end):
    text = "ROW%d:" % n[0]
    n[0] += 1
    ks = [i * cols + j for i in range(rows) for j in range(cols - 1)]
    for k in ks:
        text += (" " if k == 0 else " +") + "X%d" % k
    for k in ks:
        text += " -%.3f Y%d" % (ratio, k)
    return text + end


def section_model(rows, cols, minx, maxx, ratio):
    x, y, d = raster(rows, cols)
    r = ratio / 100.0
    rlo, rhi = r - 0.05, r + 0.05
    gmin, gmax = abs(minx), abs(maxx)
    out = []
    n = [1]

    def row(fmt, *v):
        out.append(("ROW%d: " % n[0]) + (fmt % v))
        n[0] += 1

    inner = [(i, j) for i in range(1, rows - 1) for j in range(1, cols - 1)]
    out.append("min:" + "".join(" X%d" % (i * cols + j)
                                for i in range(rows) for j in range(cols))
               + "".join(" -Z%d" % (i * cols + j) for i, j in inner) + ";\n")
    s = dist(x, y, (0, 0), (0, 1))
    for i in range(rows):
        for j in range(cols - 1):
            k = i * cols + j
            row("-X%d +X%d + %.3f Y%d - %.3f Y%d + %.3f C%d - %.3f D%d = %8.6f;\n",
                k, k + 1, r, k, r, k + 1, s, k, s, k, d[i][j + 1] - d[i][j])
            if i < rows - 1:
                b = k + cols
                row("-X%d +X%d + %.3f Y%d - %.3f Y%d + %.3f E%d - %.3f F%d = %8.6f;\n",
                    k, b, r, k, r, b, s, k, s, k, d[i + 1][j] - d[i][j])
    for i, j in inner:
        k = i * cols + j
        for a, b in ((i, j), (i - 1, j), (i + 1, j), (i, j - 1), (i, j + 1)):
            m = a * cols + b
            row("Z%d -X%d +Y%d <= %.6f;\n", k, m, m, d[a][b])
    for i in range(rows):
        for j in range(cols):
            k = i * cols + j
            lo, hi = gmin / 100, gmax / 100
            for v in "CDEF":
                row(v + "%d >= " + ("%8.6f" if v == "F" else "%.6f") + ";\n", k, lo)
                row(v + "%d <= %.6f;\n", k, hi)
    row("R >= %8.3f;\n", rlo)
    row("R <= %8.3f;\n", rhi)
    out.append(ratio_row(n, rows, cols, rlo, " >= 0;\n"))
    out.append(ratio_row(n, rows, cols, rhi, " <= 0;\n"))
    return "".join(out)


MODELS = {
    "simplex_grid_2x2.lpx": lambda: grid_model(2, 2, -1.0, 1.0, 0.5, 2.0, 150.0),
    "simplex_grid_3x4_falling.lpx": lambda: grid_model(3, 4, 0.2, 1.5, -2.0, -0.5, 100.0),
    "simplex_section_3rows.lpx": lambda: section_model(3, 4, -1.0, 2.0, 120.0),
}

if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else HERE
    for name, make in MODELS.items():
        with open(os.path.join(folder, name), "w", newline="\n") as f:
            f.write(make())
