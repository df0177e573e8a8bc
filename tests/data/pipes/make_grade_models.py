#!/usr/bin/env python3
"""Writes the grade design's model texts from the sampled pipes alone.

Reads grade_samples.txt beside this script: for each pipe a line
  pipe NAME
  request natural step minDepthOn minDepth idealDepth maxDepthOn maxDepth
          minGradeOn minGrade maxGradeOn maxGrade outletOn outletHeight
          maxHeightOn maxHeight smoothOn smooth offsetOn offset
then one "chainage height" line per sample and "end". Writes grade_NAME.lpx
for each, in lp_solve's LP format, by these rules:
  objective  min: X0 + Y0 + X1 + Y1 ... (Xi above, Yi below the ideal line)
  grade      rise + X(i+1) - Xi + Yi - Y(i+1) >= / <= run x grade / 100
             (min and max swapped when both are on and min > max)
  depth      D - Xi + Yi >= min depth, <= max depth
  outlet     h0 - D [- O0] + X0 - Y0 = outlet height
  ceiling    hi - D + Xi - Yi <= max height
  rise       O0 <= offset
  smoothing  the change of grade at i within +-0.02 / smooth
A height above 1e10 is a sample without ground; a value beyond 1e10 in size
is not set. Run from anywhere; the files land beside this script.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
BIG = 1e10


def ground(h):
    return not h > BIG


def is_set(v):
    return abs(v) < BIG


def model(req, c, h):
    (natural, step, min_depth_on, min_depth, D, max_depth_on, max_depth,
     min_grade_on, min_grade, max_grade_on, max_grade, outlet_on, outlet,
     max_height_on, max_height, smooth_on, smooth, offset_on, offset) = req
    n = len(c)
    rows = []
    line = "min: "
    for i in range(n):
        line += (" " if i == 0 else " +") + " X%d + Y%d" % (i, i)
    out = line + ";\r\n"
    if min_grade_on and max_grade_on and min_grade > max_grade:
        min_grade, max_grade = max_grade, min_grade
    for i in range(n - 1):
        if not (ground(h[i]) and ground(h[i + 1])):
            continue
        run = c[i + 1] - c[i]
        rise = h[i + 1] - h[i]
        if min_grade_on:
            rows.append(" %.6f + X%d - X%d + Y%d - Y%d >= %.6f"
                        % (rise, i + 1, i, i, i + 1, run * min_grade / 100))
        if max_grade_on:
            rows.append(" %.6f + X%d - X%d + Y%d - Y%d <= %.6f"
                        % (rise, i + 1, i, i, i + 1, run * max_grade / 100))
    for on, value, sign in ((min_depth_on, min_depth, ">="),
                            (max_depth_on, max_depth, "<=")):
        if on and is_set(value):
            for i in range(n):
                if ground(h[i]):
                    rows.append(" %.6f - X%d + Y%d %s %.6f" % (D, i, i, sign, value))
    with_offset = offset_on and is_set(offset)
    if outlet_on and is_set(outlet) and n:
        if with_offset:
            rows.append(" %.6f - O0 + X0 - Y0 = %.6f" % (h[0] - D, outlet))
        else:
            rows.append(" %.6f + X0 - Y0 = %.6f" % (h[0] - D, outlet))
    if max_height_on and is_set(max_height):
        for i in range(n):
            if ground(h[i]):
                rows.append(" %.6f + X%d - Y%d <= %.6f" % (h[i] - D, i, i, max_height))
    if with_offset:
        rows.append("O0 <= %.6f" % offset)
    if smooth_on and smooth > 1.0:
        for i in range(1, n - 1):
            if not (ground(h[i - 1]) and ground(h[i]) and ground(h[i + 1])):
                continue
            d1, d2 = c[i] - c[i - 1], c[i + 1] - c[i]
            if d1 < 0.001 or d2 < 0.001:
                continue
            a, b, s = 1 / d1, 1 / d2, 0.02 / smooth
            K = ((h[i + 1] - D) / d2 - (h[i] - D) / d2) - ((h[i] - D) / d1 - (h[i - 1] - D) / d1)
            terms = (" %.6f + %fX%d - %fY%d - %fX%d + %fY%d - %fX%d + %fY%d + %fX%d - %fY%d"
                     % (K, b, i + 1, b, i + 1, b, i, b, i, a, i, a, i, a, i - 1, a, i - 1))
            rows.append(terms + " >= %f" % -s)
            rows.append(terms + " <= %f" % s)
    return out + "".join(r + ";\r\n" for r in rows)


def main():
    with open(os.path.join(HERE, "grade_samples.txt")) as f:
        lines = [l.split() for l in f if l.strip()]
    k = 0
    while k < len(lines):
        assert lines[k][0] == "pipe"
        name = lines[k][1]
        req = [float(v) for v in lines[k + 1][1:]]
        assert len(req) == 19
        k += 2
        c, h = [], []
        while lines[k][0] != "end":
            c.append(float(lines[k][0]))
            h.append(float(lines[k][1]))
            k += 1
        k += 1
        with open(os.path.join(HERE, "grade_%s.lpx" % name), "w", newline="") as out:
            out.write(model(req, c, h))


if __name__ == "__main__":
    main()
