#!/usr/bin/env python3
"""Regenerates the 1927 state plane zone table from PROJ's public definitions.

Reads the defining parameters of every NAD27 state plane system (and the Old
Hawaiian and Puerto Rico 1927 systems, which use the same Clarke 1866 tables)
from PROJ's database through `projinfo EPSG:<code>`, and turns them into the
constants that the 1927 table formulas work with: arcs in seconds and minutes,
radii and false eastings in US survey feet.

  transverse Mercator: C, CM, M, S, k0, ab
  Lambert:             C, CM, R0, Rb, k0, l, P0m, P0s, L1, L2, L3
  Alaska 5002-5009:    C, CM

Writes coords/StatePlane27Table.cpp (the table the program uses) and
tests/coords/StatePlane27Sources.h (zone, EPSG code, area of use and the
definition as a bare projection on Clarke 1866, for the
tests that compare every zone with PROJ). Eight rows are the ones quoted in
the coordinate system's own design notes; they are kept as written there, and
the script checks that its own values agree with them.

Usage: tools/make-stateplane27-table.py   (run from the repository root)
"""

import math
import re
import subprocess
import sys

# Zone -> EPSG code of the 1927 system.
ZONES = {
    101: 26729, 102: 26730,
    201: 26748, 202: 26749, 203: 26750,
    301: 26751, 302: 26752,
    401: 26741, 402: 26742, 403: 26743, 404: 26744, 405: 26745, 406: 26746, 407: 26799,
    501: 26753, 502: 26754, 503: 26755,
    600: 26756, 700: 26757,
    901: 26758, 902: 26759, 903: 26760,
    1001: 26766, 1002: 26767,
    1101: 26768, 1102: 26769, 1103: 26770,
    1201: 26771, 1202: 26772,
    1301: 26773, 1302: 26774,
    1401: 26775, 1402: 26776,
    1501: 26777, 1502: 26778,
    1601: 26779, 1602: 26780,
    1701: 26781, 1702: 26782, 1703: 32099,
    1801: 26783, 1802: 26784,
    1900: 26785,
    2001: 26786, 2002: 26787,
    2101: 5623, 2102: 5624, 2103: 5625, 2111: 6966, 2112: 6201, 2113: 6202,
    2201: 26791, 2202: 26792, 2203: 26793,
    2301: 26794, 2302: 26795,
    2401: 26796, 2402: 26797, 2403: 26798,
    2501: 32001, 2502: 32002, 2503: 32003,
    2601: 32005, 2602: 32006,
    2701: 32007, 2702: 32008, 2703: 32009,
    2800: 32010, 2900: 32011,
    3001: 32012, 3002: 32013, 3003: 32014,
    3101: 32015, 3102: 32016, 3103: 32017, 3104: 4456,
    3200: 32019,
    3301: 32020, 3302: 32021,
    3401: 32022, 3402: 32023,
    3501: 32024, 3502: 32025,
    3601: 32026, 3602: 32027,
    3701: 32028, 3702: 4455,
    3800: 32030,
    3901: 32031, 3902: 32033,
    4001: 32034, 4002: 32035,
    4100: 2204,
    4201: 32037, 4202: 32038, 4203: 32039, 4204: 32040, 4205: 32041,
    4301: 32042, 4302: 32043, 4303: 32044,
    4400: 32045,
    4501: 32046, 4502: 32047,
    4601: 32048, 4602: 32049,
    4701: 32050, 4702: 32051,
    4801: 32052, 4802: 32053, 4803: 32054,
    4901: 32055, 4902: 32056, 4903: 32057, 4904: 32058,
    5001: 26731, 5002: 26732, 5003: 26733, 5004: 26734, 5005: 26735, 5006: 26736,
    5007: 26737, 5008: 26738, 5009: 26739, 5010: 26740,
    5101: 3561, 5102: 3562, 5103: 3563, 5104: 3564, 5105: 3565,
    5201: 3991, 5202: 3992,
}

# The rows quoted in the design notes, kept as they stand there.
QUOTED = {
    101: ("tm", [500000, 309000, 1822, 21.00903, 0.99996, 0.3817065]),
    102: ("tm", [500000, 315000, 1792, 25.53386, 0.9999333333, 0.3817477]),
    5105: ("tm", [500000, 576600, 1294, 0.0528, 0.9999999999, 0.3824867]),
    301: ("lambert", [2000000, 331200, 29277593.61, 29732882.87, 0.999935937, 0.5818991407,
                      2126, 46.35656, 3.81452, 3.26432, 0]),
    407: ("lambert", [4186692.58, 426000, 30891382.1, 35055396.31, 0.999988535, 0.5612432071,
                      2040, 22.88096, 3.81572, 3.0952, 0]),
    1703: ("lambert", [2000000, 328800, 41091749.54, 41576762.39, 0.9998947956, 0.4540068519,
                       1612, 59.30342, 3.82138, 2.27436, 25]),
    2111: ("lambert", [2000000, 313200, 20041716.18, 20589420.09, 0.9999410344, 0.7227899381,
                       2768, 22.25085, 3.80501, 4.6843, 36]),
    5010: ("lambert", [3000000, 633600, 15893950.36, 16564628.77, 0.9998480641, 0.796922394,
                       3161, 47.87068, 3.79919, 5.9155, 44]),
}

# The Lambert zones whose tables carry the fifth-order term.
WITH_L3 = {1703, 2111, 2112, 2113, 5010}

# Clarke 1866, lengths in US survey feet; e squared as the table formulas use it.
A_FT = 6378206.4 * 3937 / 1200
INV_F = 294.978698213898
F = 1 / INV_F
E2_EXACT = 2 * F - F * F
E_EXACT = math.sqrt(E2_EXACT)
E2_TABLES = 0.006768658
M_TO_FT = 3937 / 1200


def projinfo(code):
    def run(fmt):
        return subprocess.run(["projinfo", f"EPSG:{code}", "-o", fmt, "-q"],
                              check=True, capture_output=True, text=True).stdout
    proj = run("PROJ").splitlines()[0]
    out = run("WKT2:2019")
    params = {}
    for token in proj.split():
        if token.startswith("+") and "=" in token:
            k, v = token[1:].split("=", 1)
            params[k] = v
    m = re.search(r"BBOX\[([-\d.]+),([-\d.]+),([-\d.]+),([-\d.]+)\]", out)
    bbox = tuple(float(x) for x in m.groups())  # south, west, north, east
    name = re.search(r'PROJCRS\["([^"]+)"', out).group(1)
    return proj, params, bbox, name


def angle(text):
    """Degrees of a PROJ parameter, snapped to the whole second it was defined in."""
    d = float(text)
    s = round(d * 3600)
    return s / 3600 if abs(d * 3600 - s) < 1e-6 else d


def feet(metres_text):
    return round(float(metres_text) * M_TO_FT, 2)


def arc_correction(phi):
    """The tables' arc correction in seconds at latitude phi (radians)."""
    c, s = math.cos(phi), math.sin(phi)
    return (1052.893882 - (4.483344 - 0.02352 * c * c) * c * c) * s * c


def arc_constant(lat_deg):
    t = lat_deg * 3600 - arc_correction(math.radians(lat_deg))
    m = math.floor(t / 60)
    return m, t - 60 * m


N3 = F / (2 - F)


def meridian_arc(phi):
    n = N3
    return A_FT / (1 + n) * ((1 + n**2 / 4 + n**4 / 64) * phi
                             - 1.5 * (n - n**3 / 8) * math.sin(2 * phi)
                             + 15 / 16 * (n**2 - n**4 / 4) * math.sin(4 * phi)
                             - 35 / 48 * n**3 * math.sin(6 * phi)
                             + 315 / 512 * n**4 * math.sin(8 * phi))


def tm_row(p, bbox):
    lat0 = angle(p["lat_0"])
    lon0 = angle(p["lon_0"])
    k0 = float(p["k"])
    if float(p.get("y_0", "0")) != 0:
        raise SystemExit("transverse Mercator zone with a false northing")
    m, s = arc_constant(lat0)
    # ab: what the easting's cubic term needs beyond the 4.0831 of H', at the
    # zone's middle latitude: (2 + eta^2) / (6 nu^2) in metres, turned into the
    # coefficient of (x'/100000)^3 with x' in feet.
    phi = math.radians((bbox[0] + bbox[2]) / 2)
    sn, cs = math.sin(phi), math.cos(phi)
    nu = 6378206.4 / math.sqrt(1 - E2_TABLES * sn * sn)
    eta2 = E2_TABLES / (1 - E2_TABLES) * cs * cs
    ab = ((2 + eta2) / (6 * nu * nu) - 4.0831e-15) / (1e-15 * 3.28083333**2 * k0 * k0)
    return [feet(p["x_0"]), round(-lon0 * 3600, 4), m, round(s, 6), k0, round(ab, 7)]


def lambert_row(zone, p):
    lat1, lat2, lat0 = (math.radians(angle(p[k])) for k in ("lat_1", "lat_2", "lat_0"))
    lon0 = angle(p["lon_0"])
    scale = float(p.get("k_0", "1"))  # Michigan's enlarged ellipsoid
    e, e2 = E_EXACT, E2_EXACT

    def t(phi):
        s = math.sin(phi)
        return math.tan(math.pi / 4 - phi / 2) / ((1 - e * s) / (1 + e * s)) ** (e / 2)

    def m(phi):
        s = math.sin(phi)
        return math.cos(phi) / math.sqrt(1 - e2 * s * s)

    n = math.log(m(lat1) / m(lat2)) / math.log(t(lat1) / t(lat2))
    big_f = m(lat1) / (n * t(lat1) ** n)
    phic = math.asin(n)
    r0 = scale * A_FT * big_f * t(phic) ** n
    rb = scale * A_FT * big_f * t(lat0) ** n + float(p.get("y_0", "0")) * M_TO_FT
    nu0 = A_FT / math.sqrt(1 - e2 * n * n)
    k0 = r0 * n / (nu0 * math.cos(phic))
    p0m, p0s = arc_constant(math.degrees(phic))

    # R - R0 = k0 q (1 + u^2 (L1 - u L2 + u^2 L3)), u = q / 1e8, q the meridian
    # arc south of the central parallel: fit the series to the exact radius.
    arc_c = meridian_arc(phic)

    def phi_of(q):
        phi = phic
        for _ in range(30):
            s = math.sin(phi)
            rho = A_FT * (1 - e2) / (1 - e2 * s * s) ** 1.5
            phi += (arc_c - meridian_arc(phi) - q) / rho
        return phi

    degrees = [2, 3, 4, 5, 6]
    span = 0.02
    normal = [[0.0] * 5 for _ in range(5)]
    rhs = [0.0] * 5
    for i in range(81):
        u = -span + 2 * span * i / 80
        if abs(u) < 1e-12:
            continue
        q = u * 1e8
        d_r = r0 * math.expm1(n * (math.log(t(phi_of(q))) - math.log(t(phic))))
        f = d_r / (k0 * q) - 1
        row = [(u / span) ** d for d in degrees]
        for a in range(5):
            rhs[a] += row[a] * f
            for b in range(5):
                normal[a][b] += row[a] * row[b]
    for a in range(5):
        for b in range(a + 1, 5):
            g = normal[b][a] / normal[a][a]
            for c in range(a, 5):
                normal[b][c] -= g * normal[a][c]
            rhs[b] -= g * rhs[a]
    x = [0.0] * 5
    for a in reversed(range(5)):
        x[a] = (rhs[a] - sum(normal[a][c] * x[c] for c in range(a + 1, 5))) / normal[a][a]
    coef = [x[a] / span ** degrees[a] for a in range(5)]
    l1, l2, l3 = coef[0], -coef[1], coef[2]
    if zone not in WITH_L3:
        # Without the fifth-order term, L1 and L2 are fitted to the exact
        # radius over the zone's belt (a quarter of the parallels' spacing
        # beyond each), so that the short series holds across the zone.
        lo, hi = sorted((lat1, lat2))
        margin = (hi - lo) / 4
        a11 = a12 = a22 = b1 = b2 = 0.0
        for i in range(201):
            phi = lo - margin + (hi - lo + 2 * margin) * i / 200
            q = arc_c - meridian_arc(phi)
            if abs(q) < 1:
                continue
            u = q / 1e8
            d_r = r0 * math.expm1(n * (math.log(t(phi)) - math.log(t(phic))))
            f = d_r / (k0 * q) - 1
            g1, g2 = u * u, -u ** 3
            a11 += g1 * g1
            a12 += g1 * g2
            a22 += g2 * g2
            b1 += g1 * f
            b2 += g2 * f
        det = a11 * a22 - a12 * a12
        l1 = (b1 * a22 - b2 * a12) / det
        l2 = (a11 * b2 - a12 * b1) / det
    return [feet(p["x_0"]), round(-lon0 * 3600, 4), round(r0, 4), round(rb, 4),
            round(k0, 10), round(n, 10), p0m, round(p0s, 6), round(l1, 5), round(l2, 5),
            round(l3) if zone in WITH_L3 else 0]


def number(v):
    if isinstance(v, int) or float(v).is_integer():
        return str(int(v))
    return repr(float(v))


def main():
    rows = []
    sources = []
    for zone in sorted(ZONES):
        proj, p, bbox, name = projinfo(ZONES[zone])
        pure = re.sub(r"\s*\+(type=crs|towgs84=\S*|no_defs)", "", proj)
        pure = pure.replace("+datum=NAD27", "+ellps=clrk66").strip()
        sources.append((zone, ZONES[zone], bbox, name, pure))
        kind = p["proj"]
        if zone == 5001:
            if kind != "omerc":
                raise SystemExit("zone 5001 is not oblique Mercator")
            continue
        if 5002 <= zone <= 5009:
            if kind != "tmerc" or angle(p["lat_0"]) != 54 or float(p["k"]) != 0.9999:
                raise SystemExit(f"zone {zone} is not on the Alaska series")
            rows.append((zone, "alaska", [feet(p["x_0"]), round(-angle(p["lon_0"]) * 3600, 4)]))
            continue
        if kind == "tmerc":
            values = ("tm", tm_row(p, bbox))
        elif kind == "lcc":
            values = ("lambert", lambert_row(zone, p))
        else:
            raise SystemExit(f"zone {zone}: unexpected projection {kind}")
        if zone in QUOTED:
            quoted = QUOTED[zone]
            if quoted[0] != values[0]:
                raise SystemExit(f"zone {zone}: projection differs from the quoted row")
            for ours, theirs in zip(values[1], quoted[1]):
                if abs(ours - theirs) > max(20.0, abs(theirs)) * 5e-3:
                    raise SystemExit(f"zone {zone}: {ours} far from the quoted {theirs}")
            values = quoted
        rows.append((zone,) + values)

    with open("coords/StatePlane27Table.cpp", "w") as out:
        out.write("// The 1927 state plane zone constants. Generated by\n"
                  "// tools/make-stateplane27-table.py from PROJ's public definitions of the\n"
                  "// NAD27 state plane systems (projinfo EPSG:<code>); do not edit by hand.\n"
                  "//\n"
                  "// Transverse Mercator: C, CM, M, S, k0, ab.\n"
                  "// Lambert: C, CM, R0, Rb, k0, l, P0m, P0s, L1, L2, L3.\n"
                  "// Alaska 5002-5009: C, CM.\n"
                  "#include \"coords/StatePlane27.h\"\n\n"
                  "namespace coords {\n\n"
                  "const StatePlane27TableRow kStatePlane27Table[] = {\n")
        for zone, kind, values in rows:
            group = {"tm": "StatePlane27Group::TransverseMercator",
                     "lambert": "StatePlane27Group::Lambert",
                     "alaska": "StatePlane27Group::Alaska"}[kind]
            out.write(f"    {{{zone}, {group}, {{{', '.join(number(v) for v in values)}}}}},\n")
        out.write("};\n\n"
                  "const int kStatePlane27TableSize =\n"
                  "    static_cast<int>(sizeof kStatePlane27Table / sizeof kStatePlane27Table[0]);\n\n"
                  "}  // namespace coords\n")

    with open("tests/coords/StatePlane27Sources.h", "w") as out:
        out.write("// Where each 1927 state plane zone comes from in PROJ's database: its\n"
                  "// EPSG code and area of use (south, west, north, east). Generated by\n"
                  "// tools/make-stateplane27-table.py; do not edit by hand.\n"
                  "#pragma once\n\n"
                  "namespace sp27test {\n\n"
                  "struct ZoneSource {\n"
                  "    int zone;\n"
                  "    int epsg;\n"
                  "    double south, west, north, east;\n"
                  "    const char* name;\n"
                  "    // The definition as a bare projection on Clarke 1866, no datum.\n"
                  "    const char* proj;\n"
                  "};\n\n"
                  "inline constexpr ZoneSource kZoneSources[] = {\n")
        for zone, code, bbox, name, pure in sources:
            out.write(f"    {{{zone}, {code}, {bbox[0]}, {bbox[1]}, {bbox[2]}, {bbox[3]},\n"
                      f"     \"{name}\",\n     \"{pure}\"}},\n")
        out.write("};\n\n}  // namespace sp27test\n")
    print(f"{len(rows)} table rows, {len(sources)} zones", file=sys.stderr)


if __name__ == "__main__":
    main()
