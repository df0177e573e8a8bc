#!/bin/sh
# Runs a command on an X server of its own (Xvfb, 1600x1000, 24 bits). The
# server picks a free display number itself (-displayfd), so any number of
# these can start at once, as the UI tests do under `ctest -j`. The server has
# no GLX and GTK is told to use no OpenGL: nothing the program draws goes through
# OpenGL, and loading the software GL driver into the server and into every test
# program took about 0.9 s of each UI test's 1.5 s of starting.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/brantlow-xvfb.XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -extension GLX 3>"$dir/display" 2>"$dir/log" &
server=$!
tries=0
while [ ! -s "$dir/display" ]; do
    if ! kill -0 "$server" 2>/dev/null || [ $tries -ge 200 ]; then
        echo "run-under-xvfb: Xvfb did not start" >&2
        cat "$dir/log" >&2
        kill "$server" 2>/dev/null
        rm -rf "$dir"
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.05
done
DISPLAY=":$(head -n 1 "$dir/display")"
GDK_GL=disable
export DISPLAY GDK_GL
# A runtime folder of its own too, so the programs a test starts (the keyboard,
# messenger peers) meet only that test's programs.
mkdir -m 700 "$dir/runtime" && XDG_RUNTIME_DIR="$dir/runtime" && export XDG_RUNTIME_DIR
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit $status
