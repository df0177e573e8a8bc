#!/usr/bin/env python3
"""Plays a recorded NMEA run into a pseudo-terminal, as a receiver would.

The program's receiver port ("Comms1", the GPS Serial Port dialog) is set to
the terminal this prints (or to the stable name given with --link); the
sentences then come at the pace their UTC gives, or faster with --pace.

Usage: replay-nmea.py RUN.nmea [--pace N] [--link PATH] [--wait SECONDS]

  --pace N      N times the run's own pace (default 1)
  --link PATH   a symbolic link to the terminal, made while it plays
  --wait S      seconds to wait before the first sentence (default 0)

Write a run with tools/make-nmea-run.py.
"""
import os
import sys
import time
import tty


def seconds_of(line):
    """Seconds of day of a GGA or RMC sentence's UTC, or None."""
    for kind in ("GGA,", "RMC,"):
        at = line.find(kind)
        if line.startswith("$") and at > 0:
            utc = line[at + 4:at + 13]
            try:
                return int(utc[0:2]) * 3600 + int(utc[2:4]) * 60 + float(utc[4:])
            except ValueError:
                return None
    return None


def main():
    args = sys.argv[1:]
    if not args or args[0].startswith("-"):
        sys.exit(__doc__)
    path = args[0]
    pace = float(args[args.index("--pace") + 1]) if "--pace" in args else 1.0
    link = args[args.index("--link") + 1] if "--link" in args else None
    wait = float(args[args.index("--wait") + 1]) if "--wait" in args else 0.0
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    device, terminal = os.openpty()
    # Raw both ways until the program sets the port up: nothing is echoed back.
    tty.setraw(terminal)
    name = os.ttyname(terminal)
    if link:
        if os.path.islink(link):
            os.unlink(link)
        os.symlink(name, link)
    print("receiver on %s%s" % (name, " (%s)" % link if link else ""), flush=True)
    time.sleep(wait)
    start = None
    began = time.monotonic()
    sent = 0
    try:
        for raw in lines:
            if not raw:
                continue
            line = raw.decode("latin-1")
            t = seconds_of(line)
            if t is not None:
                if start is None:
                    start = t
                due = began + (t - start) / pace
                delay = due - time.monotonic()
                if delay > 0:
                    time.sleep(delay)
            os.write(device, raw + b"\n")
            sent += 1
    finally:
        if link and os.path.islink(link):
            os.unlink(link)
    print("%d sentences sent" % sent, flush=True)
    # The far end stays a moment, so that the last sentences are read.
    time.sleep(2)


if __name__ == "__main__":
    main()
