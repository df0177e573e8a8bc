#!/usr/bin/env python3
"""Runs the speed benchmarks once and prints the comparison table: the work,
today's figure, its reference run in the same program (like for like: the
same points and work), their ratio, the machine's load average when the row
was measured, and the aim.

    tools/bench-compare.py [build-folder [program ...]]

With programs named (contours, lp_solvers, ...), only their rows are measured
and shown.

Times are the medians of alternating repetitions of ours and the reference,
in the thread's processor time (elapsed time in brackets). Each benchmark
program runs once, with only the benchmarks the table needs (Google
Benchmark's JSON output); a program or benchmark that is missing, or a
reference whose library was not at hand when the benchmarks were built,
shows as "-" in its row.
"""
import json
import os
import re
import subprocess
import sys

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
ONLY = set(sys.argv[2:])
ERRORS = []


def cpu_ms(entry):
    unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry.get("time_unit", "ns")]
    return entry["cpu_time"] * unit


def real_ms(entry):
    unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry.get("time_unit", "ns")]
    return entry["real_time"] * unit


def counter(name):
    return lambda entry: entry.get(name)


def ratio_below(limit):
    return lambda today, ratio: ratio is not None and ratio <= limit


def today_below(limit):
    return lambda today, ratio: today is not None and today < limit


# Each row: the work; ours as (program, benchmark, processor figure, elapsed
# figure or None, unit); the reference the same way or None; the aim's text
# and its test on (today, ratio).
def paired(program, bench, unit="ms"):
    """Ours and the reference of a benchmark that sets the paired counters."""
    return ((program, bench, counter("cpu_ms"), counter("ms"), unit),
            (program, bench, counter("ref_cpu_ms"), counter("ref_ms"), unit))


ROWS = [
    ("state plane to lat/long, service, 1M points vs PROJ proj_trans_generic",
     *paired("stateplane", "BM_ServiceVsProj"), "<= 0.5x", ratio_below(0.5)),
    ("triangulation, 1M uniform, our X sort charged vs CGAL range insert",
     *paired("triangulation_cgal", "BM_TriangulationVsCgalRandom/1000000"), "<= 1.0x", ratio_below(1.0)),
    ("triangulation, real rover survey tiled to 500k vs CGAL",
     *paired("triangulation_cgal", "BM_TriangulationVsCgalRover/500000"), "<= 1.0x", ratio_below(1.0)),
    ("triangulation, 500k synthetic survey in passes vs CGAL (extra)",
     *paired("triangulation_cgal", "BM_TriangulationVsCgalSurvey/500000"), "<= 1.0x", ratio_below(1.0)),
    ("forming, whole command, 1M uniform vs CGAL",
     *paired("triangulation_cgal", "BM_FormVsCgal/1000000"), "<= 1.2x", ratio_below(1.2)),
    ("forming, whole command, real rover survey tiled to 500k vs CGAL",
     *paired("triangulation_cgal", "BM_FormVsCgalRover/500000"), "<= 1.2x", ratio_below(1.2)),
    ("forming, whole command, 500k synthetic survey vs CGAL (extra)",
     *paired("triangulation_cgal", "BM_FormVsCgalSurvey/500000"), "<= 1.2x", ratio_below(1.2)),
    ("peak resident memory forming 1M vs CGAL's triangulation",
     ("triangulation_cgal", "BM_FormPeakMemory/1000000", counter("peak_bytes_per_point"), None, "B/pt"),
     ("triangulation_cgal", "BM_FormPeakMemory/1000000", counter("ref_peak_bytes_per_point"), None, "B/pt"),
     "<= 200 B/pt", today_below(200.001)),
    ("peak resident memory re-forming (old model held) vs a first forming",
     ("triangulation_cgal", "BM_FormPeakMemory/1000000", counter("reform_peak_bytes_per_point"), None, "B/pt"),
     ("triangulation_cgal", "BM_FormPeakMemory/1000000", counter("peak_bytes_per_point"), None, "B/pt"),
     "<= 1.1x", ratio_below(1.1)),
    ("full plan redraw, points + edges, 1M, 1920x1080",
     ("planview_draw", "BM_FullRedraw", cpu_ms, None, "ms"), None, "< 250 ms", today_below(250)),
    ("full plan redraw as the view runs it (every layer, copied to the window), 1M uniform",
     ("planview_draw", "BM_PassFull/0", cpu_ms, real_ms, "ms"), None, "< 250 ms", today_below(250)),
    ("full plan redraw as the view runs it, rover survey tiled to 1M",
     ("planview_draw", "BM_PassFull/1", cpu_ms, real_ms, "ms"), None, "< 250 ms", today_below(250)),
    ("a pan step (cache moved, new strips drawn), 1M uniform",
     ("planview_draw", "BM_PassPan/0", cpu_ms, real_ms, "ms"), None, "< 50 ms", today_below(50)),
    ("a pan step, rover survey tiled to 1M",
     ("planview_draw", "BM_PassPan/1", cpu_ms, real_ms, "ms"), None, "< 50 ms", today_below(50)),
    ("the first pan step after the points or model changed (a look at each point and edge; starts the indexes' making on a thread of its own), 1M uniform",
     ("planview_draw", "BM_PassPanFirst/0", cpu_ms, real_ms, "ms"), None, "< 50 ms",
     today_below(50)),
    ("the first pan step after a change, rover survey tiled to 1M",
     ("planview_draw", "BM_PassPanFirst/1", cpu_ms, real_ms, "ms"), None, "< 50 ms",
     today_below(50)),
    ("the making of the strips' indexes on its own thread (not the drawing's), 1M uniform",
     ("planview_draw", "BM_IndexMaking/0", cpu_ms, real_ms, "ms"), None, "(off the drawing)",
     lambda today, ratio: today is not None),
    ("the making of the strips' indexes on its own thread, rover survey tiled to 1M",
     ("planview_draw", "BM_IndexMaking/1", cpu_ms, real_ms, "ms"), None, "(off the drawing)",
     lambda today, ratio: today is not None),
    ("a zoom step (cache scaled; the fresh redraw after is the full redraw), 1M uniform",
     ("planview_draw", "BM_PassZoom/0", cpu_ms, real_ms, "ms"), None, "< 50 ms", today_below(50)),
    ("a zoom step, rover survey tiled to 1M",
     ("planview_draw", "BM_PassZoom/1", cpu_ms, real_ms, "ms"), None, "< 50 ms", today_below(50)),
    ("contours at 0.1, the commands' path, real rover survey (120,959 points) vs GDAL's generator in process",
     *paired("contours", "BM_ContoursVsGdal/1"), "<= 1.5x", ratio_below(1.5)),
    ("contours at 0.1, the commands' path, 500k synthetic survey vs GDAL (extra)",
     *paired("contours", "BM_ContoursVsGdal/0"), "<= 1.5x", ratio_below(1.5)),
    ("contours at 0.1, rover survey vs GDAL on a raster 3x finer each way, about as many line points (extra)",
     *paired("contours", "BM_ContoursVsGdal/2"), "<= 1.5x", ratio_below(1.5)),
    ("CSV import, 1M lines vs whole read + memchr + from_chars into columns",
     *paired("import_csv", "BM_ImportCsvVsFromChars/0"), "<= 1.5x", ratio_below(1.5)),
    ("CSV import, real rover survey tiled to 1M lines vs the same plain reader",
     *paired("import_csv", "BM_ImportCsvVsFromChars/1"), "<= 1.5x", ratio_below(1.5)),
    ("shapefile import, 1M PointZ vs OGR's C API reading every feature",
     *paired("shapefile", "BM_ImportPointZVsOgr"), "<= 1.0x", ratio_below(1.0)),
    ("LandXML import, 1M faces vs pugixml parse + points and faces pulled out",
     *paired("import_landxml", "BM_ImportLandXmlVsPugixml"), "<= 1.5x", ratio_below(1.5)),
    ("LAS import, 10M points vs a reserved plain read",
     *paired("import_las", "BM_LasImportVsPlainRead"), "<= 2x", ratio_below(2.0)),
    ("LAS import, resident memory beyond the 123-byte point records",
     ("import_las", "BM_LasImportVsPlainRead", counter("above_records_bytes_per_point"), None, "B/pt"),
     None,
     "<= 60 B/pt", today_below(60.001)),
    ("4M-point job, uniform: open vs a plain read of the file",
     *paired("job_files", "BM_OpenJobVsRead/0"), "<= 2x", ratio_below(2.0)),
    ("4M-point job, rover survey tiled: open vs a plain read of the file",
     *paired("job_files", "BM_OpenJobVsRead/1"), "<= 2x", ratio_below(2.0)),
    ("4M-point job, uniform: Save vs read + write + fsync of the file",
     *paired("job_files", "BM_SaveJobVsCopy/0"), "<= 2x", ratio_below(2.0)),
    ("4M-point job, rover survey tiled: Save vs read + write + fsync",
     *paired("job_files", "BM_SaveJobVsCopy/1"), "<= 2x", ratio_below(2.0)),
    ("4M-point job, uniform: Save and close vs read + write + fsync",
     *paired("job_files", "BM_SaveAndCloseJobVsCopy/0"), "<= 3x", ratio_below(3.0)),
    ("4M-point job, rover survey tiled: Save and close vs read + write + fsync",
     *paired("job_files", "BM_SaveAndCloseJobVsCopy/1"), "<= 3x", ratio_below(3.0)),
    ("4M-point job, uniform: the twelfth save vs read + write + fsync",
     *paired("job_files", "BM_TwelfthSaveVsCopy/0"), "<= 2x", ratio_below(2.0)),
    ("4M-point job, rover survey tiled: the twelfth save vs read + write + fsync",
     *paired("job_files", "BM_TwelfthSaveVsCopy/1"), "<= 2x", ratio_below(2.0)),
    ("4M-point job: peak memory of Save and close over the file's size",
     ("job_files", "BM_SaveAndCloseJobVsCopy/0", counter("peak_over_file"), None, "x file"), None,
     "(none)", None),
    ("1M-point job, uniform: the twelfth save of a session vs its first (two sessions)",
     *paired("job_files", "BM_TwelveSaves/0"), "<= 1.2x", ratio_below(1.2)),
    ("1M-point job, rover survey tiled: the twelfth save vs the first (two sessions)",
     *paired("job_files", "BM_TwelveSaves/1"), "<= 1.2x", ratio_below(1.2)),
    ("1M-point job, uniform: the twelfth save vs read + write + fsync of the file",
     ("job_files", "BM_TwelveSaves/0", counter("cpu_ms"), counter("ms"), "ms"),
     ("job_files", "BM_TwelveSaves/0", counter("copy_cpu_ms"), counter("copy_ms"), "ms"),
     "<= 2x", ratio_below(2.0)),
    ("1M-point job, rover survey tiled: the twelfth save vs read + write + fsync",
     ("job_files", "BM_TwelveSaves/1", counter("cpu_ms"), counter("ms"), "ms"),
     ("job_files", "BM_TwelveSaves/1", counter("copy_cpu_ms"), counter("copy_ms"), "ms"),
     "<= 2x", ratio_below(2.0)),
    ("1M-point job, uniform: a save's resident peak over the job file (open job included)",
     ("job_files", "BM_TwelveSaves/0", counter("peak_over_file"), None, "x file"), None,
     "<= 2x", today_below(2.0001)),
    ("1M-point job, rover survey tiled: a save's resident peak over the job file",
     ("job_files", "BM_TwelveSaves/1", counter("peak_over_file"), None, "x file"), None,
     "<= 2x", today_below(2.0001)),
    # 0 (shown as "-") for a solve that did not finish within the limit.
    ("LP grading, 20k points (39,424 triangles), the LP run vs CLP on the same model",
     ("lp_constrained", "BM_FieldGrading20kLp", counter("run_cpu_s"), counter("run_s"), "s"),
     ("lp_constrained", "BM_FieldGrading20kLp", counter("clp_s"), None, "s"),
     "< 30 s", today_below(30)),
    ("LP grading of the 40-ha field (21k columns): the LP run vs the faster of lp_solve and CLP",
     *paired("lp_solvers", "BM_Grading40haVsFastest"), "<= 1.2x", ratio_below(1.2)),
    ("a plane of fixed slopes, 20k points: model, LP run, design vs CLP's solve of the model",
     *paired("lp_solvers", "BM_PlaneFixedSlopes20k"), "< 10 s", today_below(10000)),
    ("the constrained LP, 20k points: model, LP run, design vs CLP's solve of the model",
     *paired("lp_solvers", "BM_ConstrainedLp20k"), "< 30 s", today_below(30000)),
    ("joining laterals, 500 pipes (re-join after a drag) vs a uniform grid of segments",
     *paired("pipes", "BM_JoinLateralsVsGrid/500"), "grows as n log n", None),
    ("joining laterals, 5,000 pipes vs a uniform grid of segments",
     *paired("pipes", "BM_JoinLateralsVsGrid/5000"), "grows as n log n", None),
    ("joining laterals, 50,000 pipes vs a uniform grid of segments",
     *paired("pipes", "BM_JoinLateralsVsGrid/50000"), "grows as n log n", None),
    ("Fix Ponding, real rover survey sub-sampled to 50k, formed vs a point-graph priority flood",
     *paired("ponding", "BM_FixPondingVsFlood/50000"), "<= 1.5x", ratio_below(1.5)),
    ("Fix Ponding, real rover survey tiled to 500k, formed vs a point-graph priority flood",
     *paired("ponding", "BM_FixPondingVsFlood/500000"), "<= 1.5x", ratio_below(1.5)),
    ("HeightAt along rows, 100k-point survey vs CGAL locate hinted by the last face",
     *paired("triangulation_cgal", "BM_HeightAtAlongRowsVsCgal/100000"), "<= 1.0x", ratio_below(1.0)),
    # The sections' ground samples (201 a half section) beside CGAL's locate
    # hinted by the last face and the plane, on the same sample positions;
    # "mismatches" (heights differing from point-by-point queries) must be 0.
    ("drain sections, 5,836 stations: the sections' sampling vs hinted CGAL locate + plane, same samples",
     *paired("drain_sections_cgal", "BM_DrainStationsAndSections"), "<= 1.5x", ratio_below(1.5)),
    ("FindWithin radius query (a few found)",
     ("points", "BM_FindWithinRadius10", counter("us_per_query"), None, "us"),
     ("points", "BM_FindWithinRadius10", counter("walk_us_per_query"), None, "us (old walk)"),
     "< 10 us", today_below(10)),
    ("HeightAt query (1M random places on a 100k-point model)",
     ("triangulation", "BM_HeightAt/1000000", counter("cpu_us_per_query"), None, "us"), None,
     "< 0.5 us", today_below(0.5)),
]


def run(program, names):
    path = os.path.join(BUILD, "bench_" + program)
    if not os.access(path, os.X_OK):
        return {}
    pattern = "^(" + "|".join(re.escape(n) for n in sorted(names)) + ")(/iterations:[0-9]+)?(/real_time)?$"
    try:
        out = subprocess.run([path, "--benchmark_filter=" + pattern, "--benchmark_format=json"],
                             check=False, capture_output=True, text=True).stdout
    except OSError as error:
        ERRORS.append("bench_%s: %s" % (program, error))
        return {}
    try:
        data = json.loads(out)
    except ValueError:
        # A program that prints beside its JSON loses all its rows: say so.
        ERRORS.append("bench_%s: its output is not JSON (something printed to stdout?)" % program)
        return {}
    # The whole output stays beside the benchmarks for a closer look.
    try:
        with open(os.path.join(BUILD, "bench-compare-%s.json" % program), "w") as f:
            f.write(out)
    except OSError:
        pass
    entries = {}
    for b in data.get("benchmarks", []):
        name = b["name"].split("/iterations:")[0].replace("/real_time", "")
        if "error_occurred" in b:
            ERRORS.append("%s %s: %s" % (program, name, b.get("error_message", "failed")))
        else:
            entries[name] = b
    return entries


def load_average():
    try:
        return os.getloadavg()[0]
    except OSError:
        return 0.0


def main():
    wanted = {}
    for _, today, ref, _, _ in ROWS:
        for figure in (today, ref):
            if figure and (not ONLY or figure[0] in ONLY):
                wanted.setdefault(figure[0], set()).add(figure[1])
    start_load = load_average()
    results = {program: run(program, names) for program, names in sorted(wanted.items())}

    def entry(source):
        return results.get(source[0], {}).get(source[1]) if source else None

    def value(source, reader):
        e = entry(source)
        if e is None or reader is None:
            return None
        v = reader(e)
        return None if v is None or v == 0 else float(v)

    def shown(source):
        if not source:
            return "-", None
        cpu, wall = value(source, source[2]), value(source, source[3])
        if cpu is None:
            return "-", None
        text = "%.3g %s" % (cpu, source[4])
        if wall is not None:
            text += " (%.3g)" % wall
        return text, (cpu, wall)

    header = ("work", "today", "reference", "ratio", "load", "aim", "")
    lines = []
    for work, today_source, ref_source, aim, met in ROWS:
        if ONLY and not any(s and s[0] in ONLY for s in (today_source, ref_source)):
            continue
        today_text, today = shown(today_source)
        ref_text, ref = shown(ref_source)
        ratio_text, ratio = "-", None
        if today and ref:
            ratio = today[0] / ref[0]
            ratio_text = "%.2fx" % ratio
            if today[1] and ref[1]:
                ratio_text += " (%.2fx)" % (today[1] / ref[1])
        e = entry(today_source)
        load = e.get("load") if e else None
        lines.append((work, today_text, ref_text, ratio_text, "-" if load is None else "%.1f" % load,
                      aim, "" if today is None or met is None else
                      ("met" if met(today[0], ratio) else "not yet")))
    widths = [max(len(str(row[k])) for row in [header] + lines) for k in range(len(header))]
    print("load average %.1f at the start, %.1f at the end; times are thread processor time "
          "(elapsed in brackets), medians of alternating repetitions" % (start_load, load_average()))
    for row in [header] + lines:
        print(" | ".join(str(c).ljust(w) for c, w in zip(row, widths)).rstrip())
    for error in ERRORS:
        print("failed: " + error)


if __name__ == "__main__":
    main()
