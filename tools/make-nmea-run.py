#!/usr/bin/env python3
"""Writes a recorded NMEA run: a tractor driving rows over the sample field.

The receiver sits 2 m above the ground on a tractor that drives rows running
east-west, 12 m apart, across the south-west of the field of samples/field.csv
(UTM zone 55 south), turning at the row ends, at 3 m/s. It reports GGA (from
the GN talker), a GSV cycle and RMC every second, at 1 to 10 fixes a second.
On the way the receiver drops out (nothing at all for 6 s, then 4 s without a
fix), loses RTK (float, then DGPS, then plain GPS), sees only four satellites
for a while, and sends one sentence with a bad checksum and a burst of
garbage. Every value is computed, so the file is the same on every run.

Each line is one sentence with CR LF, in the order it was sent; the UTC of a
GGA or RMC sentence tells when. A replayer paces the lines by it.

Usage: make-nmea-run.py OUTPUT [--list]   (--list also prints the schedule)
"""
import importlib.util
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# The survey's ground (tools/make-field-survey.py).
_spec = importlib.util.spec_from_file_location(
    "field_survey", os.path.join(HERE, "make-field-survey.py"))
field = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(field)

ZONE = 55
ANTENNA = 2.0           # metres above the ground
SPEED = 3.0             # m/s
ROW_START_X = 40.0      # from the field's south-west corner
ROW_LENGTH = 300.0
ROW_SPACING = 12.0
FIRST_ROW_Y = 20.0
START_UTC = 2 * 3600 + 30 * 60  # 02:30:00
DATE = "161226"

# (start, end, rate Hz, quality, satellites, hdop); a rate of 0 is silence.
SCHEDULE = [
    (0, 40, 10, 4, 14, 0.7),
    (40, 60, 5, 4, 13, 0.8),
    (60, 66, 0, 0, 0, 0.0),       # drop-out: nothing comes
    (66, 70, 5, 0, 0, 99.9),      # no fix: empty position fields
    (70, 90, 5, 4, 12, 0.8),
    (90, 100, 2, 5, 11, 0.9),     # RTK lost: float
    (100, 115, 2, 2, 9, 1.6),     # DGPS
    (115, 122, 1, 1, 7, 2.4),     # plain GPS
    (122, 150, 1, 4, 12, 0.8),
    (150, 200, 10, 4, 14, 0.7),
    (200, 206, 10, 4, 4, 1.9),    # four satellites: an alarm
    (206, 240, 10, 4, 13, 0.7),
]
BAD_CHECKSUM_AT = 160.0
GARBAGE_AT = 165.0

# WGS84.
A_AXIS = 6378137.0
FLATTENING = 1 / 298.257223563
K0 = 0.9996


def utm_to_latlong(easting, northing, zone=ZONE, south=True):
    """Inverse transverse Mercator (Krueger's series to n^4): degrees."""
    n = FLATTENING / (2 - FLATTENING)
    a_ = A_AXIS / (1 + n) * (1 + n ** 2 / 4 + n ** 4 / 64)
    beta = [n / 2 - 2 * n ** 2 / 3 + 37 * n ** 3 / 96 - n ** 4 / 360,
            n ** 2 / 48 + n ** 3 / 15 - 437 * n ** 4 / 1440,
            17 * n ** 3 / 480 - 37 * n ** 4 / 840,
            4397 * n ** 4 / 161280]
    delta = [2 * n - 2 * n ** 2 / 3 - 2 * n ** 3 + 116 * n ** 4 / 45,
             7 * n ** 2 / 3 - 8 * n ** 3 / 5 - 227 * n ** 4 / 45,
             56 * n ** 3 / 15 - 136 * n ** 4 / 35,
             4279 * n ** 4 / 630]
    xi = (northing - (10000000.0 if south else 0.0)) / (K0 * a_)
    eta = (easting - 500000.0) / (K0 * a_)
    xi_, eta_ = xi, eta
    for j, b in enumerate(beta, 1):
        xi_ -= b * math.sin(2 * j * xi) * math.cosh(2 * j * eta)
        eta_ -= b * math.cos(2 * j * xi) * math.sinh(2 * j * eta)
    chi = math.asin(math.sin(xi_) / math.cosh(eta_))
    phi = chi + sum(d * math.sin(2 * j * chi) for j, d in enumerate(delta, 1))
    lam0 = math.radians(zone * 6 - 183)
    lam = lam0 + math.atan2(math.sinh(eta_), math.cos(xi_))
    return math.degrees(phi), math.degrees(lam)


def path_position(s):
    """Position (x, y from the field's corner) and heading after s metres."""
    turn = math.pi * ROW_SPACING / 2           # a half circle between rows
    leg = ROW_LENGTH + turn
    row = int(s // leg)
    along = s - row * leg
    y = FIRST_ROW_Y + row * ROW_SPACING
    east = row % 2 == 0
    if along <= ROW_LENGTH:
        x = ROW_START_X + (along if east else ROW_LENGTH - along)
        return x, y, 90.0 if east else 270.0
    # The turn: a half circle to the next row.
    a = (along - ROW_LENGTH) / (ROW_SPACING / 2)
    r = ROW_SPACING / 2
    end_x = ROW_START_X + (ROW_LENGTH if east else 0.0)
    dx = r * math.sin(a)
    x = end_x + dx if east else end_x - dx
    return x, y + r - r * math.cos(a), (90.0 - math.degrees(a)) if east else (270.0 + math.degrees(a))


def checksum(body):
    c = 0
    for ch in body.encode("ascii"):
        c ^= ch
    return "%02X" % c


def sentence(body):
    return "$%s*%s\r\n" % (body, checksum(body))


def angle(value, longitude):
    a = abs(value)
    d = int(a)
    minutes = (a - d) * 60.0
    if minutes >= 59.99999995:
        d, minutes = d + 1, 0.0
    return ("%03d%010.7f" if longitude else "%02d%010.7f") % (d, minutes)


def utc_text(t):
    whole = START_UTC + t
    h = int(whole // 3600) % 24
    m = int(whole // 60) % 60
    sec = whole - math.floor(whole / 60) * 60
    return "%02d%02d%05.2f" % (h, m, sec)


def segment_at(t):
    for seg in SCHEDULE:
        if seg[0] <= t < seg[1]:
            return seg
    return None


def gga(t, quality, sats, hdop):
    if quality == 0:
        return sentence("GNGGA,%s,,,,,0,00,99.9,,M,,M,," % utc_text(t))
    x, y, _ = path_position(SPEED * t)
    lat, lon = utm_to_latlong(field.ORIGIN_E + x, field.ORIGIN_N + y)
    alt = field.ground(x, y) + ANTENNA
    age = "1.0" if quality in (4, 5) else ""
    station = "0001" if quality in (2, 4, 5) else ""
    return sentence("GNGGA,%s,%s,%s,%s,%s,%d,%02d,%.1f,%.3f,M,2.1,M,%s,%s" % (
        utc_text(t), angle(lat, False), "S" if lat < 0 else "N", angle(lon, True),
        "W" if lon < 0 else "E", quality, sats, hdop, alt, age, station))


def rmc(t, valid):
    if not valid:
        return sentence("GNRMC,%s,V,,,,,,,%s,,,N" % (utc_text(t), DATE))
    x, y, heading = path_position(SPEED * t)
    lat, lon = utm_to_latlong(field.ORIGIN_E + x, field.ORIGIN_N + y)
    return sentence("GNRMC,%s,A,%s,%s,%s,%s,%.2f,%.1f,%s,,,R" % (
        utc_text(t), angle(lat, False), "S" if lat < 0 else "N", angle(lon, True),
        "W" if lon < 0 else "E", SPEED * 1.943844, heading % 360.0, DATE))


def gsv(t, sats):
    """One cycle: the GPS satellites in three sentences, GLONASS in one."""
    gps = [2, 5, 6, 12, 13, 15, 18, 19, 24, 25, 29]
    glonass = [66, 67, 75, 76]
    out = []
    tracked = max(0, sats - len(glonass))
    blocks = []
    for i, prn in enumerate(gps):
        snr = 38 + (prn * 7 + int(t)) % 12 if i < tracked else -1
        blocks.append((prn, 20 + (prn * 13) % 60, (prn * 37) % 360, snr))
    for k in range(3):
        part = blocks[4 * k:4 * k + 4]
        body = "GPGSV,3,%d,%02d" % (k + 1, len(gps))
        for prn, el, az, snr in part:
            # A satellite not tracked has an empty signal field.
            body += ",%02d,%02d,%03d,%s" % (prn, el, az, "%02d" % snr if snr >= 0 else "")
        out.append(sentence(body))
    body = "GLGSV,1,1,%02d" % len(glonass)
    for prn in glonass:
        body += ",%02d,%02d,%03d,%02d" % (prn, 30 + prn % 40, (prn * 11) % 360, 35 + prn % 9)
    out.append(sentence(body))
    return out


def build():
    lines = []
    schedule = []
    t = 0.0
    end = SCHEDULE[-1][1]
    next_second = 0.0
    bad_done = garbage_done = False
    while t < end - 1e-9:
        seg = segment_at(t)
        start, stop, rate, quality, sats, hdop = seg
        step = 1.0 / rate if rate else (stop - start)
        if rate:
            g = gga(t, quality, sats, hdop)
            if not bad_done and t >= BAD_CHECKSUM_AT:
                # The checksum of this one is wrong: the fix is refused.
                g = g[:-4] + ("00" if g[-4:-2] != "00" else "11") + "\r\n"
                bad_done = True
            lines.append(g)
            schedule.append((t, quality, sats, hdop, g.startswith("$") and checksum(
                g[1:g.index("*")]) == g[g.index("*") + 1:g.index("*") + 3]))
            if t + 1e-9 >= next_second:
                lines.append(rmc(t, quality > 0))
                lines.extend(gsv(t, sats))
                next_second = math.floor(t + 1e-9) + 1.0
            if not garbage_done and t >= GARBAGE_AT:
                lines.append("\x13\x11~~~#receiver noise#~~~$GNGGA,0233\r\n")
                garbage_done = True
        else:
            next_second = stop
        t = round(t + step, 6)
    return lines, schedule


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    lines, schedule = build()
    with open(sys.argv[1], "w", newline="") as out:
        out.writelines(lines)
    good = sum(1 for s in schedule if s[1] > 0 and s[4])
    if "--list" in sys.argv:
        for seg in SCHEDULE:
            print("%5.0f-%5.0f s  %2d Hz  quality %d  %2d satellites  HDOP %.1f" % seg)
    print("%s: %d sentences, %d position fixes" % (sys.argv[1], len(lines), good))


if __name__ == "__main__":
    main()
