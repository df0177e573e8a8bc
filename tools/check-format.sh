#!/usr/bin/env bash
# Checks that every C++ source of the tree follows .clang-format: clang-format
# --dry-run --Werror over the tracked .cpp and .h files (outside tests/data/).
# Lists the files that differ and exits 1 when there is one; `clang-format -i
# FILE` puts a file right. Run from anywhere.
set -euo pipefail
cd "$(dirname "$0")/.."

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files -z -- '*.cpp' '*.h' ':!:tests/data/**'; }
else
  list() { find . -path ./build -prune -o -path './build-*' -prune -o -path ./tests/data -prune \
             -o \( -name '*.cpp' -o -name '*.h' \) -print0; }
fi

bad=$(list | xargs -0 -n 50 -P "$(nproc)" sh -c \
  'for f; do clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh | sort)
if [ -n "$bad" ]; then
  echo "$bad"
  echo "check-format: $(echo "$bad" | wc -l) file(s) differ from .clang-format (clang-format -i puts them right)"
  exit 1
fi
echo "check-format: every source follows .clang-format"
