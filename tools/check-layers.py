#!/usr/bin/env python3
"""Checks the layer order of brantlow's folders.

From the bottom up:
  resources/ and platform/ (the stand-ins for the operating system);
  core/, with the small text and message helpers every layer may use;
  document/, the job and its file;
  shell/, the program's rules that need no window (command line, job opening
      and its pending import, frame and ribbon rules, worker progress), built
      on the job alone;
  reports/, the report writers, low enough for every engine to use them;
  the subsystem engines, each building only on those before it:
      surface/ coords/ planview/ fields/ gridlp/ hydrology/ drains/ pipes/ gps/;
  gradingreports/, the reports that read the grading field, grids and surfaces;
  import/ and export/, which fill and read the job through those engines;
  fuzz/, the fuzzing targets, which may call any engine.
Engine files (those outside every ui/ folder) never include a wx header nor a
header from a ui/ folder.

Above all engines sit the ui/ folders:
  platform/ui/ and document/ui/, the wx bindings of the stand-ins and the job;
  kit/ui/, the UI kit: shared dialogs, the command registry, progress in
      the status bar, and the frame-services interface the main frame
      implements;
  each subsystem's ui/, which includes engines, the kit and the ui/ folders of
      the subsystems it builds on, never the main frame or the application;
  shell/ui/, which alone assembles the program.
keyboard/ is the separate on-screen keyboard program: it may include wx and
the folders below core/, and nothing includes it.

A folder includes only itself and folders below it; a cycle between folders is
a defect. Run from anywhere; the exit code is the number of faults (at most 1).
"""
import os
import re
import sys

ENGINE_ORDER = [
    "resources", "platform", "core", "document", "kit", "reports",
    "surface", "coords", "planview", "fields", "gridlp", "hydrology", "drains", "pipes", "gps",
    "gradingreports",
    "import", "export", "shell", "fuzz",
]
UI_ORDER = [
    "platform/ui", "document/ui", "kit/ui",
    "surface/ui", "coords/ui", "planview/ui", "fields/ui", "gridlp/ui", "hydrology/ui",
    "drains/ui", "pipes/ui", "gps/ui", "import/ui", "export/ui",
    "reports/ui",
    "shell/ui",
]
# The separate keyboard program sits beside the rest: wx, plus the lowest layers.
KEYBOARD = "keyboard"
KEYBOARD_MAY_INCLUDE = {"resources", "platform", "platform/ui"}

RANK = {name: i for i, name in enumerate(ENGINE_ORDER + UI_ORDER)}
SKIP_TOP = {"build", "tests", "bench", "tools", "samples", ".git"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(path):
    """The layer a file (or an included header) belongs to, or None."""
    parts = path.split("/")
    if len(parts) < 2:
        return None
    for depth in (3, 2, 1):
        name = "/".join(parts[:depth])
        if len(parts) > depth and (name in RANK or name == KEYBOARD):
            return name
    return None


def is_ui(folder):
    return folder.endswith("/ui")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = []
    for top in sorted(os.listdir(root)):
        if top in SKIP_TOP or top.startswith("build") or not os.path.isdir(os.path.join(root, top)):
            continue
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".hpp", ".cpp", ".cc")):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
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
                            if header.startswith("wx/") and own != KEYBOARD and not is_ui(own):
                                faults.append(where + f"engine file includes <{header}>")
                            continue
                        target = folder_of(header)
                        if target is None or target == own:
                            continue
                        if own == KEYBOARD:
                            if target not in KEYBOARD_MAY_INCLUDE:
                                faults.append(where + f"the keyboard program includes {header}")
                            continue
                        if target == KEYBOARD:
                            faults.append(where + f"includes the keyboard program's {header}")
                        elif not is_ui(own) and is_ui(target):
                            faults.append(where + f"engine file includes the ui header {header}")
                        elif RANK[target] > RANK[own]:
                            faults.append(where + f"{own}/ includes {header} of {target}/, "
                                          "a folder above it")
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} include(s) break the layer order")
        return 1
    print("check-layers: the layer order holds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
