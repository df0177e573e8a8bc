#!/usr/bin/env bash
# Runs every fuzz target built in <build folder>/fuzzers for <seconds> each.
# A target fuzz_<name> starts from the seeds of fuzz/corpus/<name>/ (never
# written to); what it finds goes to <build folder>/corpus/<name>/, crashes to
# <build folder>/artifacts/<name>/. Exit status 1 when any target failed.
set -uo pipefail

build=${1:?build folder}
seconds=${2:-60}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$source_dir/tools/lsan.supp:print_suppressions=0}"
# The job-open target writes its jobs here.
export TMPDIR="$build/fuzz-tmp"
mkdir -p "$TMPDIR"

shopt -s nullglob
targets=("$build"/fuzzers/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $build/fuzzers" >&2
  exit 1
fi
# FUZZ_JOBS targets run side by side (one by default); each still gets its
# full <seconds>. A failed target leaves its name in $build/fuzz-failed/.
jobs=${FUZZ_JOBS:-1}
rm -rf "$build/fuzz-failed"
mkdir -p "$build/fuzz-failed"

run_one() {
  local target=$1 name work artifacts seeds
  name=$(basename "$target")
  name=${name#fuzz_}
  work="$build/corpus/$name"
  artifacts="$build/artifacts/$name/"
  mkdir -p "$work" "$artifacts"
  seeds=()
  [ -d "$source_dir/fuzz/corpus/$name" ] && seeds=("$source_dir/fuzz/corpus/$name")
  if ! "$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len=262144 \
        -print_final_stats=1 -artifact_prefix="$artifacts" "$work" "${seeds[@]}" \
        >"$build/fuzz_$name.log" 2>&1; then
    touch "$build/fuzz-failed/$name"
    echo "== fuzz_$name (${seconds}s): FAILED"
    tail -n 60 "$build/fuzz_$name.log"
  else
    echo "== fuzz_$name (${seconds}s): $(grep -E "^(stat::number_of_executed_units|stat::new_units_added)" \
      "$build/fuzz_$name.log" | tr '\n' ' ')"
  fi
}

running=0
for target in "${targets[@]}"; do
  [ -x "$target" ] || continue
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  run_one "$target" &
  running=$((running + 1))
done
wait
failed=()
for f in "$build"/fuzz-failed/*; do failed+=("$(basename "$f")"); done
rm -rf "$TMPDIR"
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz targets that failed: ${failed[*]} (logs and inputs in $build)" >&2
  exit 1
fi
echo "all ${#targets[@]} fuzz targets ran clean"
