#!/usr/bin/env bash
# A cold build's time: configures a fresh build folder, builds everything that
# `make test` builds without the compiler cache, and prints the wall and CPU
# time of the whole build and its ten slowest steps by CPU time.
#   tools/build-time.sh [FOLDER [JOBS]]      (make build-time)
# The folder (build-time/ by default) is emptied first. Other builds on the same
# machine slow the wall time; the CPU figures hold regardless.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
dir=${1:-build-time}
jobs=${2:-$(nproc)}
flags=${CMAKE_FLAGS:--DCMAKE_BUILD_TYPE=RelWithDebInfo}

rm -rf "$dir"
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
log=$dir/steps.log
: >"$log"
export BRANTLOW_STEP_LOG=$log CCACHE_DISABLE=1

# shellcheck disable=SC2086
cmake -S "$src" -B "$dir" -G Ninja $flags \
    -DCMAKE_C_COMPILER_LAUNCHER="$src/tools/time-step.sh" \
    -DCMAKE_CXX_COMPILER_LAUNCHER="$src/tools/time-step.sh" \
    -DCMAKE_CXX_LINKER_LAUNCHER="$src/tools/time-step.sh" >/dev/null

/usr/bin/time -f '%e %U %S' -o "$dir/build.time" cmake --build "$dir" -j "$jobs" >"$dir/build.out" 2>&1 || {
    tail -n 40 "$dir/build.out"
    echo "build-time: the build failed (whole output in $dir/build.out)" >&2
    exit 1
}

read -r wall user sys <"$dir/build.time"
python3 - "$log" "$dir" "$wall" "$user" "$sys" "$jobs" <<'PY'
import os, sys
log, root, wall, user, sys_, jobs = sys.argv[1:]
wall, user, sys_ = float(wall), float(user), float(sys_)
steps = []
for line in open(log):
    parts = line.split(maxsplit=3)
    if len(parts) < 4:
        continue
    u, s, w, out = parts
    steps.append((float(u) + float(s), float(w), out.strip()))
def mmss(t):
    return "%dm%02ds" % (t // 60, t % 60)
cpu = user + sys_
compiles = [s for s in steps if s[2].endswith(".o") or s[2].endswith(".gch")]
links = [s for s in steps if s not in compiles]
print("cold build, %d jobs: %s wall, %s CPU (%s user + %s sys)" % (
    int(jobs), mmss(wall), mmss(cpu), mmss(user), mmss(sys_)))
print("  %d compile steps %s CPU, %d link steps %s CPU" % (
    len(compiles), mmss(sum(s[0] for s in compiles)), len(links), mmss(sum(s[0] for s in links))))
print("  on 2 cores about %s (CPU / 2)" % mmss(cpu / 2))
print("ten slowest steps (CPU seconds, wall seconds, output):")
for c, w, out in sorted(steps, reverse=True)[:10]:
    print("  %7.1f %7.1f  %s" % (c, w, os.path.relpath(out, root) if out.startswith("/") else out))
PY
echo "(every step's times: $log)"
