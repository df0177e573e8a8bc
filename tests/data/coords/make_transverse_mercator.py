#!/usr/bin/env python3
"""Makes transverse_mercator_proj.txt, the transverse Mercator positions PROJ
gives, for the coordinate tests to hold the program's conversions to.

Run it from anywhere with PROJ's cs2cs on the path; it rewrites the file beside
itself. Each block starts with a line

    @ <face> <parameters...>    cs2cs definition

naming the program's conversion the block is for and its parameters, followed
by one line per place: latitude and longitude (decimal degrees, east
positive), then the easting and northing cs2cs gives for it (metres).

Faces:
    redfearn <zone> <north|south>       the UTM zones on WGS84
    gis <lon0> <falseEasting> <north|south>
                                        a WGS84 grid about a meridian, k 0.9996
    utm <zone> <north|south>            the UTM zones on GRS80
    tm <a> <1/f> <E0> <N0> <lat0> <k0> <lon0>
                                        a transverse Mercator record
"""

import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "transverse_mercator_proj.txt")

NORTH = [0.0, 1e-4, 1.0, 12.5, 33.5, 45.0, 60.0, 80.0, 84.0]
SOUTH = [-1e-4, -1.0, -12.5, -33.5, -45.0, -60.0, -80.0, -84.0]
# Offsets from the central meridian: on it, inside the zone and at its edges.
OFFSETS = [0.0, 0.25, -1.5, 2.5, -2.999999, 3.0, -3.0]


def meridian(zone):
    return 6.0 * zone - 183.0


def wrap(lon):
    while lon >= 180.0:
        lon -= 360.0
    while lon < -180.0:
        lon += 360.0
    return lon


def places(lon0, lats, offsets=OFFSETS):
    return [(lat, wrap(lon0 + d)) for lat in lats for d in offsets]


def run(definition, points):
    text = "".join("%.12f %.12f\n" % (lon, lat) for lat, lon in points)
    # The places are on the projection's own ellipsoid: no datum shift.
    ellps = [w for w in definition.split() if w.startswith("+ellps=")]
    if len(ellps) != 1:
        raise SystemExit("definition without one ellipsoid: " + definition)
    cmd = ["cs2cs", "-f", "%.10f", "+proj=longlat"] + ellps + ["+to"] + definition.split()
    out = subprocess.run(cmd, input=text, capture_output=True, text=True, check=True).stdout
    rows = []
    for (lat, lon), line in zip(points, out.splitlines()):
        x, y = line.split()[:2]
        rows.append("%.10f %.10f %s %s" % (lat, lon, x, y))
    if len(rows) != len(points):
        raise SystemExit("cs2cs gave %d lines for %d places" % (len(rows), len(points)))
    return rows


def hemisphere(south):
    return "south" if south else "north"


def main():
    blocks = []
    for zone, south in [(56, True), (55, True), (60, True), (1, False), (14, False),
                        (30, False), (31, False)]:
        d = "+proj=utm +zone=%d%s +ellps=WGS84" % (zone, " +south" if south else "")
        blocks.append(("redfearn %d %s" % (zone, hemisphere(south)), d,
                       places(meridian(zone), SOUTH if south else NORTH)))
    for lon0, x0, south in [(153.3, 612345.0, True), (-96.3, 0.0, False),
                            (0.0, 500000.0, False)]:
        d = "+proj=tmerc +lat_0=0 +lon_0=%.10g +k=0.9996 +x_0=%.10g +y_0=%d +ellps=WGS84" % (
            lon0, x0, 10000000 if south else 0)
        blocks.append(("gis %.10g %.10g %s" % (lon0, x0, hemisphere(south)), d,
                       places(lon0, SOUTH if south else NORTH)))
    # utm puts a place in the zone of its own longitude, so its blocks keep
    # clear of the eastern edge (which belongs to the zone to the east).
    inside = [d for d in OFFSETS if d < 3.0]
    for zone, south in [(56, True), (14, False), (31, False), (1, True)]:
        d = "+proj=utm +zone=%d%s +ellps=GRS80" % (zone, " +south" if south else "")
        blocks.append(("utm %d %s" % (zone, hemisphere(south)), d,
                       places(meridian(zone), SOUTH if south else NORTH, inside)))
    # Records of the kinds the 1983 state plane zones and the UTM stages
    # build: the UTM zones on GRS80 and Clarke 1866, three state plane zones
    # about their own latitude of origin.
    grs80 = (6378137.0, 298.257222101, "+ellps=GRS80")
    clarke = (6378206.4, 294.978698213898, "+ellps=clrk66")
    records = [
        (grs80, 500000, 0, 0.0, 0.9996, 153.0, NORTH + SOUTH, OFFSETS),
        (grs80, 500000, 0, 0.0, 0.9996, -177.0, NORTH + SOUTH, OFFSETS),
        (clarke, 500000, 0, 0.0, 0.9996, -99.0, NORTH, OFFSETS),
        (grs80, 200000, 0, 41.66666666666667, 0.999947368421, -112.16666666666667,
         [40.0, 41.66666666666667, 43.5, 45.0], [0.0, 0.5, -1.0, 1.5, -2.0]),
        (grs80, 300000, 250000, 30.5, 0.99996, -85.83333333333333,
         [30.0, 30.5, 32.0, 35.0], [0.0, 0.5, -1.0, 1.5, -2.0]),
        (grs80, 150000, 0, 38.83333333333333, 0.9999, -74.5,
         [38.5, 38.83333333333333, 40.0, 41.5], [0.0, 0.5, -1.0, 1.5, -2.0]),
    ]
    for (a, rf, ellps), e0, n0, lat0, k0, lon0, lats, offsets in records:
        d = "+proj=tmerc +lat_0=%.15g +lon_0=%.15g +k=%.15g +x_0=%d +y_0=%d %s" % (
            lat0, lon0, k0, e0, n0, ellps)
        blocks.append(("tm %.4f %.12f %d %d %.14f %.12f %.14f" % (a, rf, e0, n0, lat0, k0, lon0),
                       d, places(lon0, lats, offsets)))

    version = subprocess.run(["cs2cs"], capture_output=True, text=True).stderr.splitlines()[0]
    with open(OUT, "w") as f:
        f.write("# Transverse Mercator positions from PROJ's cs2cs (%s),\n" % version.strip())
        f.write("# made by make_transverse_mercator.py; see there for the layout.\n")
        for face, definition, points in blocks:
            f.write("@ %s    %s\n" % (face, definition))
            for row in run(definition, points):
                f.write(row + "\n")


if __name__ == "__main__":
    main()
