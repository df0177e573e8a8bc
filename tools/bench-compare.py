#!/usr/bin/env python3
"""Runs the speed benchmarks once and prints the comparison table: the work,
today's figure, the reference figure (run in the same program where there is
one), their ratio and the aim.

    tools/bench-compare.py [build-folder]

Each benchmark program runs once, with only the benchmarks the table needs
(Google Benchmark's JSON output); a program or benchmark that is missing shows
as "-" in its row.
"""
import json
import os
import re
import subprocess
import sys

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"

# How a figure is read from a benchmark's JSON entry.
def real_ms(entry):
    unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry.get("time_unit", "ns")]
    return entry["real_time"] * unit


def cpu_ms(entry):
    unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry.get("time_unit", "ns")]
    return entry["cpu_time"] * unit


def counter(name):
    return lambda entry: entry.get(name)


# work, (program, benchmark, reader, unit), reference or None, ratio aim or
# absolute aim text, and how to test the aim on (today, ratio).
ROWS = [
    # Ours and CGAL's side by side in one benchmark: the best processor time
    # of each (elapsed time on a loaded machine is mostly waiting).
    ("triangulation alone, uniform points",
     ("triangulation_cgal", "BM_TriangulationVsCgalRandom/1000000", counter("cpu_ms"), "ms cpu"),
     ("triangulation_cgal", "BM_TriangulationVsCgalRandom/1000000", counter("cgal_cpu_ms"), "ms cpu"),
     "<= 1.2x", lambda t, r: r is not None and r <= 1.2),
    ("triangulation alone, surveyed field in rows (500,000)",
     ("triangulation_cgal", "BM_TriangulationVsCgalRows/500000", counter("cpu_ms"), "ms cpu"),
     ("triangulation_cgal", "BM_TriangulationVsCgalRows/500000", counter("cgal_cpu_ms"), "ms cpu"),
     "<= 1.2x", lambda t, r: r is not None and r <= 1.2),
    ("forming a natural surface (whole command)",
     ("triangulation_cgal", "BM_FormVsCgal/1000000", counter("cpu_ms"), "ms cpu"),
     ("triangulation_cgal", "BM_FormVsCgal/1000000", counter("cgal_cpu_ms"), "ms cpu"),
     "<= 1.5x", lambda t, r: r is not None and r <= 1.5),
    ("peak memory forming that surface",
     ("triangulation_cgal", "BM_FormVsCgal/1000000", counter("peak_bytes_per_point"), "bytes/point"),
     None, "<= 300 bytes/point", lambda t, r: t <= 300),
    # The drawing runs on the benchmark's thread: its processor time.
    ("full plan redraw, 1920x1080",
     ("planview_draw", "BM_FullRedraw", cpu_ms, "ms cpu"),
     ("planview_draw", "BM_FullRedrawStroked", cpu_ms, "ms cpu (stroked)"),
     "< 500 ms", lambda t, r: t < 500),
    ("FindWithin radius query (a few found)",
     ("points", "BM_FindWithinRadius10", counter("us_per_query"), "us"),
     ("points", "BM_FindWithinRadius10", counter("walk_us_per_query"), "us (old walk)"),
     "< 10 us", lambda t, r: t < 10),
    ("HeightAt query (random places)",
     ("triangulation", "BM_HeightAt/1000000", counter("cpu_us_per_query"), "us cpu"),
     None, "< 0.5 us", lambda t, r: t < 0.5),
    ("HeightAt query (along rows)",
     ("triangulation", "BM_HeightAtAlongRows/1000000", counter("cpu_us_per_query"), "us cpu"),
     None, "< 0.5 us", lambda t, r: t < 0.5),
    # Processor times: ours on the benchmark's thread, gdal_contour's of its
    # process.
    ("contours at 0.1 (cuts and linking)",
     ("contours", "BM_ContoursOfAMillionPoints", lambda e: (e.get("cuts_cpu_ms") or 0) + (e.get("link_cpu_ms") or 0), "ms cpu"),
     ("contours", "BM_ContoursOfAMillionPoints", counter("gdal_contour_cpu_ms"), "ms cpu"),
     "<= 2x", lambda t, r: r is not None and r <= 2),
    ("CSV import, 1,000,000 lines",
     ("import_csv", "BM_ImportMillionLineCsv", real_ms, "ms"),
     ("import_csv", "BM_FromCharsReader", real_ms, "ms"),
     "<= 3x", lambda t, r: r is not None and r <= 3),
]


def run(program, names):
    path = os.path.join(BUILD, "bench_" + program)
    if not os.access(path, os.X_OK):
        return {}
    pattern = "^(" + "|".join(re.escape(n) for n in sorted(names)) + ")(/iterations:[0-9]+)?(/real_time)?$"
    try:
        out = subprocess.run([path, "--benchmark_filter=" + pattern, "--benchmark_format=json"],
                             check=False, capture_output=True, text=True).stdout
        data = json.loads(out)
    except (OSError, ValueError):
        return {}
    return {b["name"].split("/iterations:")[0].replace("/real_time", ""): b
            for b in data.get("benchmarks", []) if "error_occurred" not in b}


def main():
    wanted = {}
    for _, today, ref, _, _ in ROWS:
        for figure in (today, ref):
            if figure:
                wanted.setdefault(figure[0], set()).add(figure[1])
    results = {program: run(program, names) for program, names in sorted(wanted.items())}

    def figure(source):
        if not source:
            return None
        entry = results.get(source[0], {}).get(source[1])
        if entry is None:
            return None
        value = source[2](entry)
        return None if value is None or value == 0 else float(value)

    header = ("work", "today", "reference", "ratio", "aim", "")
    lines = []
    for work, today_source, ref_source, aim, met in ROWS:
        today, ref = figure(today_source), figure(ref_source)
        ratio = today / ref if today is not None and ref else None
        lines.append((work,
                      "-" if today is None else "%.3g %s" % (today, today_source[3]),
                      "-" if ref is None else "%.3g %s" % (ref, ref_source[3]),
                      "-" if ratio is None else "%.2fx" % ratio,
                      aim,
                      "" if today is None else ("met" if met(today, ratio) else "not yet")))
    widths = [max(len(str(row[k])) for row in [header] + lines) for k in range(len(header))]
    for row in [header] + lines:
        print(" | ".join(str(c).ljust(w) for c, w in zip(row, widths)).rstrip())


if __name__ == "__main__":
    main()
