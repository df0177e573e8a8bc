#!/usr/bin/env python3
"""Writes the golden LP model texts of tests/gridlp (plane_*.lpx, section_*.lpx).

Made from the model descriptions alone, without the C++ writers: the same
fixtures as PlaneModelsTest.cpp and SectionModelTest.cpp are built here and
every row is formatted as lp_solve's LP format text the models are to carry.
Run it from anywhere: python3 tests/data/gridlp/make_golden.py [output folder]
(the files go beside the script when no folder is given).
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def bearing(x1, y1, x2, y2):
    dx, dy = x2 - x1, y2 - y1
    if abs(dx) < 1e-6 and abs(dy) < 1e-6:
        return -1.0
    b = math.atan2(dx, dy)
    return b + 2 * math.pi if b < 0 else b


def heron(xs, ys):
    a = math.dist((xs[0], ys[0]), (xs[1], ys[1]))
    b = math.dist((xs[1], ys[1]), (xs[2], ys[2]))
    c = math.dist((xs[2], ys[2]), (xs[0], ys[0]))
    s = (a + b + c) / 2
    q = s * (s - a) * (s - b) * (s - c)
    return math.sqrt(q) if q > 0 else 0.0


# ---- plane models ---------------------------------------------------------------

def plane_field():
    pts = {}
    for r in range(3):
        for c in range(5):
            n = r * 5 + c + 1
            x, y = 1000 + 10.0 * c, 2000 + 10.0 * r
            h = 100 + 0.02 * (x - 1000) + 0.01 * (y - 2000) + ((n * 37) % 7) * 0.01
            pts[n] = dict(n=n, x=x, y=y, h=h, col=c)
    return pts


def plane_section(pts, c0, c1, sec, points, tris):
    for n in sorted(pts):
        p = pts[n]
        if c0 <= p['col'] <= c1 and n not in points:
            points[n] = sec
    for r in range(2):
        for c in range(c0, c1):
            a, b = r * 5 + c + 1, r * 5 + c + 2
            d, e = a + 5, b + 5
            tris.append((a, b, e))
            tris.append((a, e, d))


def plane_model(hinged):
    pts = plane_field()
    points, tris = {}, []
    plane_section(pts, 0, 2, 0, points, tris)
    secs = {0: dict(i=0, bearing=90.0, mx=True, gx=0.5, my=False, gy=0.0, ratio=150.0)}
    fixed = {}
    hinges = []
    if hinged:
        plane_section(pts, 2, 4, 1, points, tris)
        secs[1] = dict(i=1, bearing=120.0, mx=False, gx=0.0, my=True, gy=-0.3, ratio=120.0)
        for r in range(2):
            a, b = r * 5 + 3, (r + 1) * 5 + 3
            hinges.append((0, 1, pts[a]['x'], pts[a]['y'], pts[b]['x'], pts[b]['y']))
    else:
        fixed[2] = pts[2]['h'] + 0.25
    order = sorted(points)
    xs = min(pts[t[0]]['x'] for t in tris)
    ys = min(pts[t[0]]['y'] for t in tris)
    x0, y0 = pts[order[0]]['x'] - xs, pts[order[0]]['y'] - ys

    def rotate(x, y, brg):
        d = math.dist((x0, y0), (x, y)) if (abs(x - x0) >= 1e-6 or abs(y - y0) >= 1e-6) else 0.0
        t = bearing(x0, y0, x, y) + (90 - brg) * math.pi / 180
        return x0 + d * math.sin(t), y0 + d * math.cos(t)

    w = {n: 1.0 for n in order}
    for t in tris:
        area = heron([pts[n]['x'] - xs for n in t], [pts[n]['y'] - ys for n in t])
        for n in t:
            w[n] += area / 3
    top = max(w.values())
    w = {n: max(v, top / 100) for n, v in w.items()}

    out = ["min: "]
    for k, n in enumerate(order):
        if w[n] < 1e-9:
            continue
        out.append((" " if k == 0 else " +") + " %.6f X%d" % (w[n], n))
    out.append(";\n")

    def point_row(n):
        p, s = pts[n], secs[points[n]]
        xr, yr = rotate(p['x'] - xs, p['y'] - ys, s['bearing'])
        f = ("_%d" % s['i']) if hinged else ""
        h = p['h']
        if s['mx'] and s['my']:
            return "%.6f + X%d - Y%d + %.6f + %.6f + AA1%s - AA2%s = 0.0;\n" % (
                h, n, n, xr * (-s['gx'] / 100), yr * (-s['gy'] / 100), f, f)
        if s['mx']:
            return "%.6f + X%d - Y%d + %.6f + %.6f CC1%s - %.6f CC2%s + AA1%s - AA2%s = 0.0;\n" % (
                h, n, n, xr * (-s['gx'] / 100), yr, f, yr, f, f, f)
        if s['my']:
            return "%.6f + X%d - Y%d + %.6f BB1%s - %.6f BB2%s + %.6f  + AA1%s - AA2%s = 0.0;\n" % (
                h, n, n, xr, f, xr, f, yr * (-s['gy'] / 100), f, f)
        return ("%.6f + X%d - Y%d + %.6f BB1%s - %.6f BB2%s + %.6f CC1%s - %.6f CC2%s + AA1%s - AA2%s"
                " = 0.0;\n") % (h, n, n, xr, f, xr, f, yr, f, yr, f, f, f)

    def hinge_row(h, end):
        s0, s1 = secs[h[0]], secs[h[1]]
        x, y = h[2 + 2 * end] - xs, h[3 + 2 * end] - ys
        xr0, yr0 = rotate(x, y, s0['bearing'])
        xr1, yr1 = rotate(x, y, s1['bearing'])
        row = ""

        def const(v):
            return "+%.6f " % v if abs(v) > 1e-9 else ""
        if s0['mx']:
            row += const(xr0 * (-s0['gx'] / 100))
        else:
            row += ("%.6f BB1_%d - %.6f BB2_%d " if end == 0 else "+%.6f BB1_%d - %.6f BB2_%d ") % (
                xr0, s0['i'], xr0, s0['i'])
        row += const(xr1 * s1['gx'] / 100) if s1['mx'] else "- %.6f BB1_%d + %.6f BB2_%d " % (
            xr1, s1['i'], xr1, s1['i'])
        row += const(yr0 * (-s0['gy'] / 100)) if s0['my'] else "+%.6f CC1_%d - %.6f CC2_%d " % (
            yr0, s0['i'], yr0, s0['i'])
        row += const(yr1 * s1['gy'] / 100) if s1['my'] else "- %.6f CC1_%d + %.6f CC2_%d " % (
            yr1, s1['i'], yr1, s1['i'])
        return row + "+AA1_%d - AA2_%d - AA1_%d + AA2_%d = 0.0;\n" % (s0['i'], s0['i'], s1['i'], s1['i'])

    def fixed_rows():
        rows = []
        for n in order:
            if n not in fixed:
                continue
            d = fixed[n] - pts[n]['h']
            if d > 0.001:
                rows.append("X%d = %.6f;\nY%d = 0.0;\n" % (n, abs(d), n))
            elif d < -0.001:
                rows.append("Y%d = %.6f;\nX%d = 0.0;\n" % (n, abs(d), n))
            else:
                rows.append("X%d = 0.0;\nY%d = 0.0;\n" % (n, n))
        return rows

    nonneg = ["X%d >= 0.0;\nY%d >= 0.0;\n" % (n, n) for n in order]
    if hinged:
        out.append("// hinge points if present\n")
        for h in hinges:
            out.append(hinge_row(h, 0))
            out.append(hinge_row(h, 1))
        out.append("// points in the job\n")
        out += [point_row(n) for n in order]
        out.append("// constrained points if present\n")
        # A later bound on one variable replaces an earlier one, so the fixed
        # values follow the ">= 0" lines.
        out += nonneg + fixed_rows()
        for s in sorted(secs):
            out.append("".join("%s_%d >= 0.0;\n" % (v, s) for v in ("AA1", "AA2", "BB1", "BB2", "CC1", "CC2")))
        ratio = secs[max(secs)]['ratio']
    else:
        out += [point_row(n) for n in order]
        out += nonneg + fixed_rows()
        out.append("".join("%s >= 0.0;\n" % v for v in ("AA1", "AA2", "BB1", "BB2", "CC1", "CC2")))
        ratio = secs[0]['ratio']
    r = ratio / 100 - 0.05
    for k, n in enumerate(order):
        if w[n] < 1e-9:
            continue
        out.append((" " if k == 0 else " +") + "X%d - %.6f Y%d" % (n, 1 / r, n))
    out.append(" >= 0;\n")
    return "".join(out)


# ---- constrained section model --------------------------------------------------

def limit(on=False, value=0.0):
    return dict(on=on, v=value)


def grid_section():
    db = {}
    for r in range(4):
        for c in range(4):
            n = r * 4 + c + 1
            db[n] = dict(x=500 + 10.0 * c, y=800 + 10.0 * r,
                         z=50 + 0.012 * 10 * c + 0.004 * 10 * r + ((n * 37) % 7) * 0.02,
                         fixed=False, dht=1e15)
    tris = []
    for r in range(3):
        for c in range(3):
            a = r * 4 + c + 1
            for p in ((a, a + 1, a + 5), (a, a + 5, a + 4)):
                tris.append(dict(p=p, s=0, edge=False))
    sec = dict(bearing=90.0, ratio=120.0, borrow=0.0, type=1, ls=None)
    for k in ("minX", "maxX", "minY", "maxY", "minRL", "maxRL", "maxCut"):
        sec[k] = limit()
    return dict(db=db, points=sorted(db), tris=tris, across=[], along=[], secs={0: sec},
                mode="single", run=0, hinged=[], tol=0.005)


def grade_limits(m, s):
    sec = m['secs'][s]
    clo, chi, mlo, mhi = -20.0, 20.0, -20.0, 20.0
    hinged = m['mode'] == "hinged"
    if (hinged and sec['type'] == 2) or m['mode'] == "allway":
        g = abs(sec['maxX']['v'])
        clo, chi, mlo, mhi = -g, g, -g, g
    elif hinged and sec['type'] == 0:
        ls = sec['ls']
        clo = chi = sec['minY']['v'] if sec['minY']['on'] else (ls[1] if ls else 9999.0)
        mlo = mhi = sec['minX']['v'] if sec['minX']['on'] else (ls[0] if ls else 9999.0)
    else:
        def rng(lo, hi, a, b):
            if lo['on'] and hi['on']:
                a, b = lo['v'], hi['v']
            elif lo['on']:
                a, b = lo['v'], 20.0
            elif hi['on']:
                a, b = -20.0, hi['v']
            else:
                return a, b
            return (b, a) if a > b else (a, b)
        clo, chi = rng(sec['minY'], sec['maxY'], clo, chi)
        mlo, mhi = rng(sec['minX'], sec['maxX'], mlo, mhi)

    def widen(lo, hi):
        if abs(lo) < 1000 and abs(hi) < 1000 and abs(hi - lo) < 0.001:
            return lo - m['tol'], hi + m['tol']
        return lo, hi
    clo, chi = widen(clo, chi)
    mlo, mhi = widen(mlo, mhi)
    return clo, chi, mlo, mhi


def free(lo, hi):
    return lo < -19 and hi > 19


def unusable(lo, hi):
    return abs(lo) > 1000 and abs(hi) > 1000


def suffix(lo, hi, k, cross):
    up, down = ("C", "D") if cross else ("E", "F")
    if lo > -1e-9:
        return " + %s%d" % (up, k) if hi - lo >= 1e-4 else " + %s" % up
    if hi >= 1e-9:
        return " + %s%d - %s%d" % (up, k, down, k)
    return " - %s%d" % (down, k) if hi - lo >= 1e-4 else " - %s" % down


def section_model(m):
    db, tris = m['db'], m['tris']
    rows = [1]
    out = []

    def next_row():
        rows[0] += 1
        return rows[0] - 1

    def corners(t):
        return [db[n]['x'] for n in t['p']], [db[n]['y'] for n in t['p']], [db[n]['z'] for n in t['p']]

    w = {n: 1.0 for n in db}
    for t in tris:
        xs, ys, _ = corners(t)
        for n in t['p']:
            w[n] += heron(xs, ys) / 3
    top = max(w.values())
    out.append("min: " + "".join((" " if k == 0 else " +") + " %.6f X%d" % (max(w[n], top / 100), n)
                                 for k, n in enumerate(m['points'])) + ";\n")

    def tri_row(t, direction, lo, hi, i, cross):
        P = t['p']
        if len(set(P)) < 3:
            return
        x, y, z = corners(t)
        J = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0])
        if abs(J) < 1e-9:
            return
        s, c = math.sin(direction * math.pi / 180), math.cos(direction * math.pi / 180)
        a0 = (c * (x[2] - x[1]) - s * (y[2] - y[1])) / J
        a1 = (c * (x[0] - x[2]) - s * (y[0] - y[2])) / J
        a2 = (c * (x[1] - x[0]) - s * (y[1] - y[0])) / J
        k = -(a0 * z[0] + a1 * z[1] + a2 * z[2])
        row = next_row()
        four = "ROW%d: +%.12f X%d + %.12f Y%d + %.12f X%d + %.12f Y%d + %.12f"
        if abs(a2) < 1e-6:
            text = (four if not cross else four.replace(": +", ": ")) % (row, a1, P[1], -a1, P[1], a0, P[0], -a0, P[0], k)
        elif abs(a1) < 1e-6:
            text = four % (row, a2, P[2], -a2, P[2], a0, P[0], -a0, P[0], k)
        elif abs(a0) < 1e-6:
            text = four % (row, a2, P[2], -a2, P[2], a1, P[1], -a1, P[1], k)
        else:
            text = ("ROW%d: +%.12f X%d + %.12f Y%d + %.12f X%d + %.12f Y%d + %.12f X%d + %.12f Y%d + %.12f"
                    % (row, a2, P[2], -a2, P[2], a1, P[1], -a1, P[1], a0, P[0], -a0, P[0], k))
        if not unusable(lo, hi):
            out.append(text + suffix(lo, hi, i, cross) + (" = 0;\n" if cross else " = 0.0;\n"))
        else:
            line = text + ((" + CSECT%d - DSECT%d" if cross else " + ESECT%d - FSECT%d") % (t['s'], t['s']))
            out.append(line + " > -0.000005;\n" + line + " < 0.000005;\n")

    for i, t in enumerate(tris):
        if t['edge']:
            continue
        theta = m['secs'][t['s']]['bearing']
        clo, chi, mlo, mhi = grade_limits(m, t['s'])
        if not free(clo, chi):
            tri_row(t, theta - 90, clo, chi, i, True)
        if not free(mlo, mhi):
            tri_row(t, theta, mlo, mhi, i, False)

    def usable_edges(edges, cross):
        k = len(tris)
        for e in edges:
            s, a, b = e
            if a == b or a not in db or b not in db:
                continue
            clo, chi, mlo, mhi = grade_limits(m, s)
            lo, hi = (clo, chi) if cross else (mlo, mhi)
            if free(lo, hi):
                continue
            yield k, a, b, lo, hi
            k += 1

    for edges, cross in ((m['across'], True), (m['along'], False)):
        for k, a, b, lo, hi in usable_edges(edges, cross):
            q = 1 / math.dist((db[a]['x'], db[a]['y']), (db[b]['x'], db[b]['y']))
            text = "ROW%d:  %.12f X%d - %.12f Y%d - %.12f X%d + %.12f Y%d + %.12f" % (
                next_row(), q, b, q, b, q, a, q, a, -q * (db[b]['z'] - db[a]['z'])) + suffix(lo, hi, k, cross)
            out.append(text + " > -0.000005;\n" + text + " < 0.000005;\n" if unusable(lo, hi) else text + " = 0;\n")

    out += ["X%d >= 0.0;\nY%d >= 0.0;\n" % (n, n) for n in m['points']]
    for n in m['points']:
        p = db[n]
        if not p['fixed'] or abs(p['dht']) > 99999:
            continue
        v = p['dht'] - p['z']
        if v > 0.001:
            out.append("Y%d = %.12f;\nX%d = 0.0;\n" % (n, abs(v), n))
        elif v < -0.001:
            out.append("X%d = %.12f;\nY%d = 0.0;\n" % (n, abs(v), n))
        else:
            out.append("X%d = 0.0;\nY%d = 0.0;\n" % (n, n))

    hinged = m['mode'] == "hinged"
    run = m['secs'][m['run']]

    def cut_ok(lim):
        return lim['on'] and 0.001 < abs(lim['v']) < 1000
    if hinged:
        for s in m['hinged']:
            lim = m['secs'][s]['maxCut']
            if cut_ok(lim):
                out += ["X%d <= %.3f;\n" % (n, abs(lim['v'])) for t in tris if t['s'] == s for n in t['p']]
    elif cut_ok(run['maxCut']):
        out += ["X%d <= %.3f;\n" % (n, abs(run['maxCut']['v'])) for n in m['points']]
    for key, op in (("minRL", ">"), ("maxRL", "<")):
        groups = [(s, m['secs'][s][key]) for s in m['hinged']] if hinged else [(None, run[key])]
        for s, lim in groups:
            if not lim['on']:
                continue
            for t in tris:
                if s is None or t['s'] == s:
                    out += ["%.3f - X%d + Y%d %s %.3f;\n" % (db[n]['z'], n, n, op, lim['v']) for n in t['p']]

    def bounds(lo, hi, k, cross, once):
        up, down = ("C", "D") if cross else ("E", "F")
        if lo > -1e-9 and hi - lo < 1e-4:
            if not once[0]:
                out.append("%s = %.12f;\n" % (up, lo / 100))
            once[0] = True
        elif lo > -1e-9:
            out.append("%s%d >= %.12f;\n%s%d <= %.12f;\n" % (up, k, lo / 100, up, k, hi / 100))
        elif hi < 1e-9 and hi - lo < 1e-4:
            if not once[1]:
                out.append("%s = %.12f;\n" % (down, -hi / 100))
            once[1] = True
        elif hi < 1e-9:
            out.append("%s%d >= %.12f;\n%s%d <= %.12f;\n" % (down, k, -hi / 100, down, k, -lo / 100))
        else:
            out.append("%s%d >= 0.0;\n%s%d <= %.12f;\n%s%d <= %.12f;\n%s%d >= 0.0;\n"
                       % (up, k, up, k, hi / 100, down, k, -lo / 100, down, k))

    cross_once, main_once = [False, False], [False, False]
    for i, t in enumerate(tris):
        if t['edge']:
            continue
        clo, chi, mlo, mhi = grade_limits(m, t['s'])
        if not unusable(clo, chi):
            bounds(clo, chi, i, True, cross_once)
        if abs(mlo) < 1e10 and abs(mhi) < 1e10 and not unusable(mlo, mhi):
            bounds(mlo, mhi, i, False, main_once)
    for edges, cross in ((m['across'], True), (m['along'], False)):
        once = [False, False]
        for k, a, b, lo, hi in usable_edges(edges, cross):
            if not unusable(lo, hi):
                bounds(lo, hi, k, cross, once)

    r = run['ratio'] / 100
    for f, op in ((r - 0.1, " >= 0;\n"), (r + 0.1, " <= 0;\n")):
        row = "ROW%d:" % next_row()
        for s in (m['hinged'] if hinged else [m['run']]):
            b = m['secs'][s]['borrow']
            if abs(b) > 10:
                row += " %.3f" % -b
        for i, t in enumerate(tris):
            x, y, _ = corners(t)
            w3 = heron(x, y) / 3
            P = t['p']
            row += (" " if i == 0 else " +") + (
                " %.6f X%d -%.6f Y%d +%.6f X%d -%.6f Y%d +%.6f X%d -%.6f Y%d"
                % (w3, P[0], w3 * f, P[0], w3, P[1], w3 * f, P[1], w3, P[2], w3 * f, P[2]))
        out.append(row + op)
    return "".join(out)


def form(name):
    m = grid_section()
    s = m['secs'][0]
    if name == "minx_only":
        s['minX'] = limit(True, 0.2)
    elif name == "fixed_main_grade":
        s['minX'], s['maxX'] = limit(True, 0.5), limit(True, 0.5)
    elif name == "shared_fixed_grade":
        m['tol'] = 0
        s['minX'], s['maxX'] = limit(True, 0.5), limit(True, 0.5)
    elif name == "falling_cross_range":
        s['maxY'], s['minX'], s['maxX'] = limit(True, -0.1), limit(True, -0.4), limit(True, 0.6)
    elif name == "hinged_plane_no_grades":
        m['mode'], m['hinged'] = "hinged", [0]
        s['type'] = 0
        s['maxCut'] = limit(True, 0.3)
    elif name == "edges_fixed_point_levels":
        s['minX'], s['maxX'] = limit(True, 0.1), limit(True, 0.8)
        s['minY'], s['maxY'] = limit(True, -0.5), limit(True, 0.5)
        s['borrow'] = 25
        s['minRL'], s['maxRL'] = limit(True, 49.5), limit(True, 52)
        m['db'][6]['fixed'] = True
        m['db'][6]['dht'] = m['db'][6]['z'] + 0.05
        for t in m['tris'][:6]:
            t['edge'] = True
        m['across'] = [(0, 1, 5), (0, 2, 6), (0, 3, 3)]
        m['along'] = [(0, 1, 2), (0, 5, 6)]
    elif name == "oblique_fixed_points":
        # A bearing off the grid: every row takes the full three-corner form;
        # fixed points below, at and above their natural heights.
        s['bearing'] = 120.0
        s['minX'], s['maxX'] = limit(True, -0.3), limit(True, 0.4)
        s['minY'] = limit(True, 0.05)
        s['maxCut'] = limit(True, 0.75)
        for n, dz in ((4, -0.2), (9, 0.0005), (16, 0.1)):
            m['db'][n]['fixed'] = True
            m['db'][n]['dht'] = m['db'][n]['z'] + dz
    elif name == "all_way":
        m['mode'] = "allway"
        s['type'] = 2
        s['maxX'] = limit(False, 1.5)
        s['borrow'] = -40
        s['maxRL'] = limit(True, 50.9)
    else:
        raise KeyError(name)
    return section_model(m)


SECTION_FORMS = ["minx_only", "fixed_main_grade", "shared_fixed_grade", "falling_cross_range",
                 "hinged_plane_no_grades", "edges_fixed_point_levels", "oblique_fixed_points", "all_way"]

if __name__ == "__main__":
    files = {"plane_single.lpx": plane_model(False), "plane_hinged.lpx": plane_model(True)}
    for f in SECTION_FORMS:
        files["section_%s.lpx" % f] = form(f)
    folder = sys.argv[1] if len(sys.argv) > 1 else HERE
    for name, text in files.items():
        with open(os.path.join(folder, name), "w", newline="\n") as out:
            out.write(text)
        print(name, len(text.splitlines()), "lines")
