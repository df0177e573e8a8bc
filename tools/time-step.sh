#!/bin/sh
# Compiler and linker launcher of tools/build-time.sh: runs one build step and
# appends its CPU time (user + system, seconds), its wall time and its output
# file to $BRANTLOW_STEP_LOG. CPU time stays meaningful on a loaded machine,
# where the wall times of .ninja_log do not.
set -u
log=${BRANTLOW_STEP_LOG:-/dev/null}
out=
prev=
for a in "$@"; do
    [ "$prev" = "-o" ] && out=$a
    prev=$a
done
t=$(mktemp "${TMPDIR:-/tmp}/brantlow-step.XXXXXX") || exit 1
/usr/bin/time -f '%U %S %e' -o "$t" "$@"
status=$?
if read -r user sys wall <"$t"; then
    echo "$user $sys $wall $out" >>"$log"
fi
rm -f "$t"
exit $status
