#!/usr/bin/env python3
"""Checks the layer order of brantlow's folders.

Folders form layers, and a folder includes only itself and folders below it;
a cycle between folders is a defect. From the bottom up, the engine layers:
  resources/ and platform/, the stand-ins for the operating system;
  core/, the job data core, with the small text and message helpers every
      layer may use and the LP run every grade design solves its model with;
  document/, the job and its file;
  kit/, the UI kit's rules that need no window (display modes, the progress
      worker, the companion programs' link);
  reports/, the report writers (CSV, RTF, PDF), low enough for every engine;
  the subsystem engines, each including only the subsystems it builds on:
      surface/, coords/, planview/, then drains/ and pipes/, which the grading
      and hydrology engines use, then fields/, gridlp/, hydrology/;
  gradingreports/, the reports that read the grading field, grids and surfaces;
  gps/, above what it feeds;
  import/ and export/, which fill and read the job through those engines;
  shell/, the program's own rules that need no window (command line, job
      opening, the ribbon's table, the frame's tiling);
  fuzz/, the fuzzing targets, which may call any engine.
Engine files (those outside every ui/ folder) never include a wx header nor a
header from a ui/ folder.

Above all engines sit the ui/ folders, in the same order:
  platform/ui/ and document/ui/, the wx bindings of the stand-ins and the job;
  kit/ui/, the UI kit: shared dialogs, the command registry, progress in the
      status bar, the frame-services interface the main frame implements and
      the plan-view interface the plan view implements;
  each subsystem's ui/, which includes engines, the kit and the ui/ folders of
      the subsystems it builds on, never the main frame or the application:
      surface/ui/, coords/ui/, planview/ui/, drains/ui/, pipes/ui/, fields/ui/,
      gridlp/ui/, hydrology/ui/, gps/ui/, import/ui/, export/ui/, reports/ui/;
  shell/ui/, which alone assembles the program.
The plan view's class (planview/ui/BrantlowView.h) is its own folder's: other
subsystems' windows reach a plan view through the kit (kit/ui/PlanView.h).

keyboard/ is the separate on-screen keyboard program: it may include wx and
the folders below core/, and nothing includes it.

Tests and benchmarks:
  tests/support/ holds the builders more than one test folder uses; it
      includes engines and itself;
  tests/<folder>/ (the engine tests) include engines, tests/support/ and their
      own folder, never wx, a ui/ header or another test folder;
  tests/ui/ (the UI tests) include any folder, tests/support/ and themselves;
  bench/ includes engines, tests/support/ and itself, never wx or a ui/ header.
Nothing outside tests/ and bench/ includes them.

Run from anywhere; the exit code is the number of faults (at most 1). The
order above is also docs/ARCHITECTURE.md's, word for word: the script fails
when the two differ.
"""
import os
import re
import sys

ENGINE_ORDER = [
    "resources", "platform", "core", "document", "kit", "reports",
    "surface", "coords", "planview", "drains", "pipes", "fields", "gridlp", "hydrology",
    "gradingreports", "gps",
    "import", "export", "shell", "fuzz",
]
UI_ORDER = [
    "platform/ui", "document/ui", "kit/ui",
    "surface/ui", "coords/ui", "planview/ui", "drains/ui", "pipes/ui",
    "fields/ui", "gridlp/ui", "hydrology/ui", "gps/ui", "import/ui", "export/ui",
    "reports/ui",
    "shell/ui",
]
# The separate keyboard program sits beside the rest: wx, plus the lowest layers.
KEYBOARD = "keyboard"
KEYBOARD_MAY_INCLUDE = {"resources", "platform", "platform/ui"}
# Headers that only some folders may include, and who may.
PRIVATE = {
    "planview/ui/BrantlowView.h": {"planview/ui", "shell/ui", "tests/ui"},
}
TEST_SUPPORT = "tests/support"
TEST_UI = "tests/ui"
BENCH = "bench"

RANK = {name: i for i, name in enumerate(ENGINE_ORDER + UI_ORDER)}
SKIP_TOP = {"build", "tools", "samples", ".git", ".ci"}
SKIP_BELOW = {"tests/data", "fuzz/corpus", "resources/help", "resources/icons"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(path):
    """The layer a file (or an included header) belongs to, or None."""
    parts = path.split("/")
    if len(parts) < 2:
        return None
    if parts[0] == "tests":
        return "/".join(parts[:2]) if len(parts) > 2 else "tests"
    if parts[0] == BENCH:
        return BENCH
    for depth in (2, 1):
        name = "/".join(parts[:depth])
        if len(parts) > depth and (name in RANK or name == KEYBOARD):
            return name
    return None


def is_ui(folder):
    return folder.endswith("/ui")


def is_test(folder):
    return folder == "tests" or folder.startswith("tests/") or folder == BENCH


def check_test_include(own, header, target):
    """The fault of a test's or benchmark's include, or None."""
    if is_test(target):
        if target in (own, TEST_SUPPORT):
            return None
        return f"includes {header} of {target}/, another test folder"
    if own == TEST_UI:
        return None
    if is_ui(target) or target == KEYBOARD and header.startswith("keyboard/ui/"):
        return f"includes the ui header {header} outside tests/ui/"
    return None


def check_include(own, header, target):
    """The fault of one include of a product file, or None."""
    if is_test(target):
        return f"includes the test or benchmark header {header}"
    if own == KEYBOARD:
        if target not in KEYBOARD_MAY_INCLUDE:
            return f"the keyboard program includes {header}"
        return None
    if target == KEYBOARD:
        return f"includes the keyboard program's {header}"
    if not is_ui(own) and is_ui(target):
        return f"engine file includes the ui header {header}"
    if RANK[target] > RANK[own]:
        return f"{own}/ includes {header} of {target}/, a folder above it"
    return None


def source_files(root):
    for top in sorted(os.listdir(root)):
        if top in SKIP_TOP or top.startswith("build") or not os.path.isdir(os.path.join(root, top)):
            continue
        for dirpath, dirnames, files in os.walk(os.path.join(root, top)):
            rel_dir = os.path.relpath(dirpath, root).replace(os.sep, "/")
            dirnames[:] = sorted(d for d in dirnames if f"{rel_dir}/{d}" not in SKIP_BELOW)
            for name in sorted(files):
                if name.endswith((".h", ".hpp", ".cpp", ".cc")):
                    yield f"{rel_dir}/{name}"


def check_documented_order(root, faults):
    """docs/ARCHITECTURE.md holds the order of this docstring, word for word."""
    order = __doc__[__doc__.index("Folders form layers"):__doc__.index("\nRun from anywhere")]
    path = os.path.join(root, "docs", "ARCHITECTURE.md")
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError:
        faults.append("docs/ARCHITECTURE.md: missing; it holds the layer order")
        return
    m = re.search(r"<!-- layer-order begin -->\n```\n(.*?)```\n<!-- layer-order end -->", text,
                  re.S)
    if not m or m.group(1).strip("\n") != order.strip("\n"):
        faults.append("docs/ARCHITECTURE.md: its layer order is not the one "
                      "tools/check-layers.py checks, word for word")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = []
    check_documented_order(root, faults)
    for rel in source_files(root):
        own = folder_of(rel)
        if own is None:
            faults.append(f"{rel}: lies in no folder of the layer order")
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, header = m.groups()
                where = f"{rel}:{number}: "
                if kind == "<":
                    wx_allowed = own in (KEYBOARD, TEST_UI) or is_ui(own)
                    if header.startswith("wx/") and not wx_allowed:
                        faults.append(where + f"{own}/ includes <{header}>")
                    continue
                target = folder_of(header)
                if target is None:
                    continue
                if not os.path.isfile(os.path.join(root, header)):
                    faults.append(where + f"includes {header}, which is not in the tree "
                                  "(moved?)")
                    continue
                if target == own:
                    continue
                allowed = PRIVATE.get(header)
                if allowed is not None and own not in allowed:
                    faults.append(where + f"includes {header}, which only "
                                  + ", ".join(sorted(allowed)) + " may include")
                    continue
                if is_test(own):
                    fault = check_test_include(own, header, target)
                else:
                    fault = check_include(own, header, target)
                if fault:
                    faults.append(where + fault)
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} fault(s) against the layer order")
        return 1
    print("check-layers: the layer order holds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
