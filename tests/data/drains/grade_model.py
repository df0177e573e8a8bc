#!/usr/bin/env python3
"""Writes the LP model of a drain's grade line from its samples.

Written from the rules of the grade model alone (not from the program):
    grade_model.py SAMPLES MINDEPTH IDEAL MAXDEPTH MINGRADE MAXGRADE MINHEIGHT MAXHEIGHT SMOOTH
SAMPLES holds one "chainage height" pair a line; a limit given as "-" is
switched off. The model goes to stdout with "\n" line ends.
"""
import sys

MISSING = 1e10


def main(argv):
    samples = [tuple(float(v) for v in line.split()) for line in open(argv[1]) if line.strip()]
    limits = [None if v == "-" else float(v) for v in argv[2:11]]
    min_depth, ideal, max_depth, min_grade, max_grade, min_height, max_height, smooth = (
        limits[0], limits[1], limits[2], limits[3], limits[4], limits[5], limits[6], limits[7])
    s = [c for c, _ in samples]
    h = [v for _, v in samples]
    n = len(samples)
    have = [abs(v) <= MISSING for v in h]
    out = []
    out.append("min: " + "".join((" " if i == 0 else " +") + f" X{i} + Y{i}" for i in range(n)) + ";\n")
    if min_grade is not None and max_grade is not None and min_grade > max_grade:
        min_grade, max_grade = max_grade, min_grade
    for j in range(n - 1):
        if not (have[j] and have[j + 1]):
            continue
        dx = s[j + 1] - s[j]
        rise = h[j + 1] - h[j]
        if min_grade is not None:
            out.append(f" {rise:.6f} + X{j + 1} - X{j} + Y{j} - Y{j + 1} >= {dx * min_grade / 100:.6f};\n")
        if max_grade is not None:
            out.append(f" {rise:.6f} + X{j + 1} - X{j} + Y{j} - Y{j + 1} <= {dx * max_grade / 100:.6f};\n")
    for limit, op in ((min_depth, ">="), (max_depth, "<=")):
        if limit is None:
            continue
        for k in range(n):
            if have[k]:
                out.append(f" {ideal:.6f} - X{k} + Y{k} {op} {limit:.6f};\n")
    for limit, op in ((min_height, ">="), (max_height, "<=")):
        if limit is None:
            continue
        for k in range(n):
            if have[k]:
                out.append(f" {h[k] - ideal:.6f} + X{k} - Y{k} {op} {limit:.6f};\n")
    if smooth is not None and smooth > 1.0:
        L = 0.02 / smooth
        for i in range(1, n - 1):
            if not (have[i - 1] and have[i] and have[i + 1]):
                continue
            d1 = s[i] - s[i - 1]
            d2 = s[i + 1] - s[i]
            if d1 < 0.001 or d2 < 0.001:
                continue
            a, b = 1 / d1, 1 / d2
            C = (h[i + 1] / d2 - ideal / d2 - h[i] / d2 + ideal / d2) - (
                h[i] / d1 - ideal / d1 - h[i - 1] / d1 + ideal / d1)
            body = (f" {C:.6f} + {b:f}X{i + 1} - {b:f}Y{i + 1} - {b:f}X{i} + {b:f}Y{i}"
                    f" - {a:f}X{i} + {a:f}Y{i} + {a:f}X{i - 1} - {a:f}Y{i - 1}")
            out.append(f"{body} >= {-L:f};\n")
            out.append(f"{body} <= {L:f};\n")
    sys.stdout.write("".join(out))


if __name__ == "__main__":
    main(sys.argv)
