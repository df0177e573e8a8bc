#!/usr/bin/env python3
"""Draws the program's own ribbon icons: resources/icons/<name>.svg.

One style for all of them: flat shapes in the Tango palette with a darker
outline of their own colour, on a 32 x 32 grid, so that they sit beside the
desktop theme's icons. An icon is a picture of what the command works on
(a surface, a field, a drain, a file of a vendor's format ...) and, where
the command does something to it, a small round badge in the lower right
corner saying what (add, remove, calculate, import, export ...).

Run it after changing a picture; it rewrites every file it draws and checks
that no two commands draw the same picture. The command table
(shell/RibbonTable.cpp) names each icon.
"""

import hashlib
import math
import os
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "icons")

# Fill and outline of each colour.
C = {
    "paper": ("#ffffff", "#888a85"),
    "earth": ("#e9b96e", "#8f5902"),
    "soil": ("#c17d11", "#8f5902"),
    "green": ("#8ae234", "#4e9a06"),
    "dgreen": ("#73d216", "#4e9a06"),
    "water": ("#729fcf", "#204a87"),
    "blue": ("#3465a4", "#204a87"),
    "steel": ("#d3d7cf", "#555753"),
    "grey": ("#babdb6", "#555753"),
    "dark": ("#555753", "#2e3436"),
    "red": ("#ef2929", "#a40000"),
    "orange": ("#fcaf3e", "#ce5c00"),
    "yellow": ("#fce94f", "#c4a000"),
    "purple": ("#ad7fa8", "#5c3566"),
    "sky": ("#dbe7f4", "#729fcf"),
}
INK = "#2e3436"
SW = 1.5  # outline width

# Vendor colours of the file formats (the band along the sheet's top).
VENDOR = {
    "trimble": "blue",
    "topcon": "orange",
    "amw": "green",
    "geologic": "purple",
    "esri": "dgreen",
    "google": "red",
    "guidance": "yellow",
    "optisurface": "water",
    "ditch": "soil",
    "open": "steel",
    "pdf": "red",
}


def f(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def fill(c):
    return C[c][0]


def line(c):
    return C[c][1]


# ---- primitives ------------------------------------------------------------------------

def path(d, c=None, stroke=None, width=SW, extra=""):
    fc = fill(c) if c else "none"
    sc = stroke if stroke else (line(c) if c else INK)
    return ('<path d="%s" fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round" '
            'stroke-linecap="round"%s/>' % (d, fc, sc, f(width), extra))


def stroke(d, colour=INK, width=SW, extra=""):
    return ('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linejoin="round" '
            'stroke-linecap="round"%s/>' % (d, colour, f(width), extra))


def rect(x, y, w, h, c, r=0.0, width=SW):
    return ('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s" stroke="%s" '
            'stroke-width="%s"/>' % (f(x), f(y), f(w), f(h), f(r), fill(c), line(c), f(width)))


def circle(x, y, r, c, width=SW):
    return '<circle cx="%s" cy="%s" r="%s" fill="%s" stroke="%s" stroke-width="%s"/>' % (
        f(x), f(y), f(r), fill(c), line(c), f(width))


def dot(x, y, r=1.6, colour=INK):
    return '<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (f(x), f(y), f(r), colour)


def poly(pts, c, width=SW, closed=True):
    d = "M" + " L".join("%s %s" % (f(x), f(y)) for x, y in pts) + (" Z" if closed else "")
    return path(d, c, width=width)


def polyline(pts, colour=INK, width=SW):
    return stroke("M" + " L".join("%s %s" % (f(x), f(y)) for x, y in pts), colour, width)


def g(items, transform=None):
    t = ' transform="%s"' % transform if transform else ""
    return "<g%s>%s</g>" % (t, "".join(items))


def scaled(items, s, cx=16, cy=16):
    """The items drawn smaller about (cx, cy), so that a badge fits beside them."""
    return g(items, "translate(%s %s) scale(%s) translate(%s %s)" % (f(cx), f(cy), f(s), f(-cx),
                                                                   f(-cy)))


def moved(items, dx, dy, s=1.0):
    return g(items, "translate(%s %s) scale(%s)" % (f(dx), f(dy), f(s)))


# ---- badges (lower right corner) -------------------------------------------------------

BX, BY, BR = 24.5, 24.5, 6.8


def badge_disc(c):
    return ('<circle cx="%s" cy="%s" r="%s" fill="%s" stroke="#ffffff" stroke-width="1.4"/>'
            % (f(BX), f(BY), f(BR), fill(c)) +
            '<circle cx="%s" cy="%s" r="%s" fill="none" stroke="%s" stroke-width="0.8"/>'
            % (f(BX), f(BY), f(BR - 0.3), line(c)))


def white(d, width=2.0):
    return stroke(d, "#ffffff", width)


def b_plus():
    return badge_disc("dgreen") + white("M24.5 20.5 V28.5 M20.5 24.5 H28.5", 2.4)


def b_minus():
    return badge_disc("red") + white("M20.5 24.5 H28.5", 2.4)


def b_cross():
    return badge_disc("red") + white("M21.7 21.7 L27.3 27.3 M27.3 21.7 L21.7 27.3", 2.2)


def b_import():
    return badge_disc("dgreen") + white("M24.5 20 V28 M21 24.8 L24.5 28.3 L28 24.8", 2.0)


def b_export():
    return badge_disc("blue") + white("M21.3 27.7 L27.6 21.4 M22.8 21.2 H27.8 V26.2", 2.0)


def b_gear():
    pts = []
    for i in range(16):
        a = math.pi * 2 * i / 16
        r = 5.2 if i % 2 == 0 else 3.9
        pts.append((BX + r * math.cos(a), BY + r * math.sin(a)))
    d = "M" + " L".join("%s %s" % (f(x), f(y)) for x, y in pts) + " Z"
    return (badge_disc("dark") + '<path d="%s" fill="#ffffff"/>' % d +
            '<circle cx="%s" cy="%s" r="1.6" fill="%s"/>' % (f(BX), f(BY), fill("dark")))


def b_refresh():
    return (badge_disc("blue") +
            white("M28 23.5 A3.7 3.7 0 1 0 27.2 27.3", 1.8) +
            '<path d="M26 20.8 L29.2 23.8 L25.6 24.9 Z" fill="#ffffff"/>')


def b_refresh_all():
    return (badge_disc("purple") +
            white("M28 23.5 A3.7 3.7 0 1 0 27.2 27.3", 1.8) +
            '<path d="M26 20.8 L29.2 23.8 L25.6 24.9 Z" fill="#ffffff"/>' +
            '<circle cx="24.5" cy="24.5" r="1.1" fill="#ffffff"/>')


def b_calc():
    return (badge_disc("dark") + '<rect x="21.6" y="20.6" width="5.8" height="7.8" rx="0.8" '
            'fill="#ffffff"/>' + '<rect x="22.4" y="21.4" width="4.2" height="1.8" fill="%s"/>'
            % fill("green") + "".join(dot(22.9 + 1.6 * i, 25 + 1.7 * j, 0.55, fill("dark"))
                                      for i in range(3) for j in range(2)))


def b_pencil():
    return (badge_disc("orange") + '<path d="M21 28 L21.6 25.4 L26.6 20.4 L28.6 22.4 L23.6 27.4 Z" '
            'fill="#ffffff"/>')


def b_eye():
    return (badge_disc("dark") +
            '<path d="M20 24.5 Q24.5 19.6 29 24.5 Q24.5 29.4 20 24.5 Z" fill="#ffffff"/>' +
            '<circle cx="24.5" cy="24.5" r="1.7" fill="%s"/>' % fill("dark"))


def b_check():
    return badge_disc("dgreen") + white("M21.2 24.8 L23.6 27.2 L28 21.8", 2.2)


def b_lock():
    return (badge_disc("yellow") + white("M22.6 23.6 V22.2 A1.9 1.9 0 0 1 26.4 22.2 V23.6", 1.5) +
            '<rect x="21.3" y="23.6" width="6.4" height="4.6" rx="0.7" fill="#ffffff"/>')


def b_play():
    return badge_disc("dgreen") + '<path d="M22.6 21 L28.4 24.5 L22.6 28 Z" fill="#ffffff"/>'


def b_scissors():
    return (badge_disc("red") + white("M22 21 L27.5 27 M27 21 L21.5 27", 1.4) +
            '<circle cx="21.9" cy="27.3" r="1.4" fill="none" stroke="#ffffff" stroke-width="1.2"/>'
            '<circle cx="27.1" cy="27.3" r="1.4" fill="none" stroke="#ffffff" stroke-width="1.2"/>')


def b_pointer():
    return (badge_disc("blue") +
            '<path d="M22 20.5 L22 28.3 L24 26.4 L25.5 29 L26.8 28.3 L25.3 25.8 L28 25.6 Z" '
            'fill="#ffffff"/>')


def b_swap():
    return (badge_disc("orange") + white("M21 23 H28 M26 21 L28 23 L26 25", 1.6) +
            white("M28 26.5 H21 M23 24.5 L21 26.5 L23 28.5", 1.6))


def b_link():
    return (badge_disc("blue") +
            '<rect x="20.6" y="22.8" width="5" height="3.4" rx="1.7" fill="none" stroke="#ffffff" '
            'stroke-width="1.4"/>' +
            '<rect x="23.4" y="22.8" width="5" height="3.4" rx="1.7" fill="none" stroke="#ffffff" '
            'stroke-width="1.4"/>')


def b_unlink():
    return (badge_disc("red") +
            '<rect x="20.2" y="22.8" width="4.2" height="3.4" rx="1.7" fill="none" stroke="#ffffff" '
            'stroke-width="1.4"/>' +
            '<rect x="24.6" y="22.8" width="4.2" height="3.4" rx="1.7" fill="none" stroke="#ffffff" '
            'stroke-width="1.4"/>' + white("M24.5 20.6 V21.8 M24.5 27.2 V28.4", 1.2))


def b_all():
    """Every one: three small squares in the badge."""
    return badge_disc("purple") + "".join(
        '<rect x="%s" y="%s" width="2.6" height="2.6" fill="#ffffff"/>' % (f(x), f(y))
        for x, y in ((20.8, 20.8), (25.6, 20.8), (20.8, 25.6), (25.6, 25.6)))


def b_table():
    return (badge_disc("dgreen") +
            '<rect x="20.8" y="21.2" width="7.4" height="6.6" fill="#ffffff"/>' +
            stroke("M20.8 23.5 H28.2 M20.8 25.6 H28.2 M23.3 21.2 V27.8 M25.7 21.2 V27.8",
                   fill("dgreen"), 0.7))


def b_save():
    return (badge_disc("blue") + '<rect x="20.6" y="20.6" width="7.8" height="7.8" rx="0.8" '
            'fill="#ffffff"/>' + '<rect x="22.2" y="20.6" width="4.6" height="2.8" fill="%s"/>'
            % fill("blue") + '<rect x="22" y="25" width="5" height="3.4" fill="%s"/>'
            % fill("sky"))


def b_node():
    return (badge_disc("orange") + white("M20.5 27 L24.5 22 L28.5 26", 1.4) +
            '<circle cx="24.5" cy="22.3" r="1.9" fill="#ffffff"/>')


def b_undo():
    return badge_disc("steel") + stroke("M22 23 H26 A2.6 2.6 0 0 1 26 28.2 H22.5", INK, 1.5) + \
        '<path d="M20.3 23 L23 20.6 L23 25.4 Z" fill="%s"/>' % INK


# ---- pictures --------------------------------------------------------------------------

def sheet(band=None, x=5, y=2.5, w=20, h=26):
    """A sheet of paper with a folded corner; `band` colours its top edge."""
    fold = 6
    d = "M%s %s H%s L%s %s V%s H%s Z" % (f(x), f(y), f(x + w - fold), f(x + w), f(y + fold),
                                         f(y + h), f(x))
    out = [path(d, "paper")]
    out.append(stroke("M%s %s V%s H%s" % (f(x + w - fold), f(y), f(y + fold), f(x + w)),
                      line("paper"), 1.0))
    if band:
        out.append('<path d="M%s %s H%s V%s H%s Z" fill="%s"/>' %
                   (f(x + 0.75), f(y + 0.75), f(x + w - fold - 0.4), f(y + 4.2), f(x + 0.75),
                    fill(band)))
    return out


def points_cloud(n=7, seed=1, box=(7, 9, 16, 15), r=1.3, colour=INK):
    import random
    rnd = random.Random(seed)
    x0, y0, w, h = box
    return [dot(x0 + rnd.random() * w, y0 + rnd.random() * h, r, colour) for _ in range(n)]


def tin(box=(4, 5, 24, 21), c="earth", dots=True):
    x, y, w, h = box
    p = [(x, y + h), (x + w * 0.45, y), (x + w, y + h * 0.25), (x + w * 0.9, y + h),
         (x + w * 0.5, y + h * 0.55)]
    out = [poly([p[0], p[1], p[2], p[3]], c)]
    for a, b in ((0, 4), (1, 4), (2, 4), (3, 4)):
        out.append(stroke("M%s %s L%s %s" % (f(p[a][0]), f(p[a][1]), f(p[b][0]), f(p[b][1])),
                          line(c), 1.2))
    if dots:
        out += [dot(px, py, 1.4, INK) for px, py in p]
    return out


def contour_lines(box=(4, 6, 24, 20), colour=None, n=3):
    colour = colour or line("earth")
    x, y, w, h = box
    out = []
    for i in range(n):
        yy = y + h * (i + 0.5) / n
        out.append(stroke("M%s %s C%s %s %s %s %s %s S%s %s %s %s" % (
            f(x), f(yy), f(x + w * 0.2), f(yy - 4), f(x + w * 0.35), f(yy + 4), f(x + w * 0.55),
            f(yy), f(x + w * 0.8), f(yy - 3), f(x + w), f(yy)), colour, 1.8))
    return out


def terrain(c="earth"):
    """A block of ground seen from the side and above."""
    return [path("M3 18 L11 12 L18 15 L29 9 V22 L21 28 L3 24 Z", c),
            stroke("M3 18 L21 22 L29 16", line(c), 1.0),
            stroke("M21 22 V28", line(c), 1.0)]


def plane(c="green", grid=True):
    out = [poly([(3, 22), (12, 9), (29, 11), (22, 26)], c)]
    if grid:
        for t in (1 / 3, 2 / 3):
            a = (3 + 9 * t, 22 - 13 * t)
            b = (22 + 7 * t, 26 - 15 * t)
            out.append(stroke("M%s %s L%s %s" % (f(a[0]), f(a[1]), f(b[0]), f(b[1])),
                              line(c), 0.9))
            a = (3 + 19 * t, 22 + 4 * t)
            b = (12 + 17 * t, 9 + 2 * t)
            out.append(stroke("M%s %s L%s %s" % (f(a[0]), f(a[1]), f(b[0]), f(b[1])),
                              line(c), 0.9))
    return out


def field_shape(c="green"):
    return [poly([(4, 8), (22, 4), (28, 18), (14, 28), (3, 22)], c)]


def field_edge():
    return field_shape("green") + [stroke("M4 8 L22 4 L28 18 L14 28 L3 22 Z", INK, 2.2)] + [
        dot(x, y, 1.8, INK) for x, y in ((4, 8), (22, 4), (28, 18), (14, 28), (3, 22))]


def sections_lines(n=4, box=(4, 6, 24, 20)):
    x, y, w, h = box
    out = [rect(x, y, w, h, "green", 1.0)]
    for i in range(1, n):
        xx = x + w * i / n
        out.append(stroke("M%s %s V%s" % (f(xx), f(y), f(y + h)), line("green"), 1.3))
    return out


def grid_cells(box=(4, 4, 24, 24), n=4, c="paper", colour=None):
    x, y, w, h = box
    colour = colour or line("grey")
    out = [rect(x, y, w, h, c, 0.5)]
    for i in range(1, n):
        out.append(stroke("M%s %s V%s" % (f(x + w * i / n), f(y), f(y + h)), colour, 1.0))
        out.append(stroke("M%s %s H%s" % (f(x), f(y + h * i / n), f(x + w)), colour, 1.0))
    return out


def drain_channel(width=4.5):
    d = "M4 26 C10 20 12 12 18 10 S26 8 29 4"
    return [stroke(d, line("water"), width + 2), stroke(d, fill("water"), width)]


def drains_two():
    d1 = "M3 27 C9 21 11 14 17 12 S25 9 28 4"
    d2 = "M10 29 C14 25 18 22 29 20"
    return [stroke(d1, line("water"), 5.5), stroke(d1, fill("water"), 3.5),
            stroke(d2, line("water"), 5.5), stroke(d2, fill("water"), 3.5)]


def pipe_run(y=16, x0=3, x1=29, dia=5, c="grey"):
    return [rect(x0, y - dia / 2, x1 - x0, dia, c, dia / 2 - 0.3),
            stroke("M%s %s H%s" % (f(x0 + 2), f(y - dia / 4), f(x1 - 2)), "#ffffff", 0.9)]


def pipe_network():
    return (pipe_run(9, 3, 29, 5) + [rect(8, 11, 4, 16, "grey", 1.8), rect(19, 11, 4, 16, "grey",
                                                                            1.8)])


def outlet_box(c="steel"):
    return [path("M5 12 H27 V26 H5 Z", c), path("M10 17 H22 V26 H10 Z", "water"),
            stroke("M5 12 L9 8 H23 L27 12", line(c), 1.3)]


def bank(c="earth"):
    return [path("M2 26 L11 13 H21 L30 26 Z", c), stroke("M11 13 H21", line("green"), 2.4)]


def stop_gate():
    return [rect(5, 8, 22, 16, "red", 1.0), stroke("M9 8 V24 M14 8 V24 M18 8 V24 M23 8 V24",
                                                   line("red"), 1.0),
            stroke("M3 27 H29", line("water"), 2.0)]


def globe(cx=16, cy=16, r=12):
    return [circle(cx, cy, r, "water"),
            stroke("M%s %s H%s" % (f(cx - r), f(cy), f(cx + r)), line("water"), 1.0),
            stroke("M%s %s A%s %s 0 0 1 %s %s A%s %s 0 0 1 %s %s" % (
                f(cx), f(cy - r), f(r * 0.45), f(r), f(cx), f(cy + r), f(r * 0.45), f(r), f(cx),
                f(cy - r)), line("water"), 1.0),
            stroke("M%s %s Q%s %s %s %s" % (f(cx - r * 0.85), f(cy - r * 0.5), f(cx),
                                            f(cy - r * 0.75), f(cx + r * 0.85), f(cy - r * 0.5)),
                   line("water"), 1.0),
            stroke("M%s %s Q%s %s %s %s" % (f(cx - r * 0.85), f(cy + r * 0.5), f(cx),
                                            f(cy + r * 0.75), f(cx + r * 0.85), f(cy + r * 0.5)),
                   line("water"), 1.0),
            path("M%s %s q3 -3 6 -1 q1 3 -2 5 q-3 1 -4 -4 Z" % (f(cx - 6), f(cy - 3)), "green",
                 width=0.8)]


def satellite(cx=14, cy=14, s=1.0):
    items = [rect(-3.5, -3.5, 7, 7, "steel", 1.0),
             rect(-13, -2.5, 8, 5, "blue", 0.5), rect(5, -2.5, 8, 5, "blue", 0.5),
             stroke("M-5 0 H-3.5 M3.5 0 H5", INK, 1.0),
             stroke("M-9 -2.5 V2.5 M9 -2.5 V2.5", line("blue"), 0.8)]
    return [g(items, "translate(%s %s) rotate(-35) scale(%s)" % (f(cx), f(cy), f(s)))]


def receiver(cx=16, cy=18):
    return [path("M%s %s h8 l-4 9 z" % (f(cx - 4), f(cy)), "dark"),
            circle(cx, cy - 2, 4, "steel"),
            stroke("M%s %s a7 7 0 0 1 7 -7 M%s %s a11 11 0 0 1 11 -11" % (
                f(cx + 6), f(cy - 5), f(cx + 9), f(cy - 8)), line("blue"), 1.5)]


def picture(c="sky"):
    return [rect(3, 6, 26, 20, c, 1.0), path("M4 25 L12 15 L18 21 L22 17 L28 25 Z", "green",
                                             width=1.0),
            circle(22, 11.5, 2.6, "yellow", width=1.0)]


def ruler(c="yellow", ticks=10, long_every=5):
    out = [g([rect(1, 11, 30, 10, c, 1.0)], "rotate(-20 16 16)")]
    t = []
    for i in range(ticks + 1):
        x = 3 + 26 * i / ticks
        hgt = 5 if i % long_every == 0 else 2.6
        t.append("M%s 11 V%s" % (f(x), f(11 + hgt)))
    out.append(g([stroke(" ".join(t), line(c), 0.9)], "rotate(-20 16 16)"))
    return out


def windows(kind):
    if kind == "cascade":
        return [rect(3, 3, 17, 14, "paper", 1), rect(3, 3, 17, 3.5, "blue", 1),
                rect(8, 9, 17, 14, "paper", 1), rect(8, 9, 17, 3.5, "blue", 1),
                rect(13, 15, 17, 14, "paper", 1), rect(13, 15, 17, 3.5, "blue", 1)]
    if kind == "horizontal":
        return [rect(3, 3, 26, 12, "paper", 1), rect(3, 3, 26, 3, "blue", 1),
                rect(3, 17, 26, 12, "paper", 1), rect(3, 17, 26, 3, "blue", 1)]
    return [rect(3, 3, 12, 26, "paper", 1), rect(3, 3, 12, 3, "blue", 1),
            rect(17, 3, 12, 26, "paper", 1), rect(17, 3, 12, 3, "blue", 1)]


def keycap(glyph_items):
    return [rect(3, 4, 26, 24, "steel", 4), rect(6, 6, 20, 17, "paper", 3, width=0.8)] + \
        glyph_items


SEG = {  # seven segments: a b c d e f g
    "0": "abcdef", "1": "bc", "2": "abdeg", "3": "abcdg", "4": "bcfg", "5": "acdfg",
    "6": "acdefg", "7": "abc", "8": "abcdefg", "9": "abcdfg",
}


def seven_segment(ch, x=12.5, y=8.5, w=7, h=12):
    m = y + h / 2
    segs = {"a": (x, y, x + w, y), "b": (x + w, y, x + w, m), "c": (x + w, m, x + w, y + h),
            "d": (x, y + h, x + w, y + h), "e": (x, m, x, y + h), "f": (x, y, x, m),
            "g": (x, m, x + w, m)}
    d = " ".join("M%s %s L%s %s" % tuple(f(v) for v in segs[s]) for s in SEG[ch])
    return [stroke(d, INK, 2.2)]


def profile_graph(design=True):
    out = [rect(3, 5, 26, 22, "paper", 1),
           stroke("M6 20 C10 15 13 21 17 16 S24 12 27 14", line("earth"), 2.0)]
    if design:
        out.append(stroke("M6 17 L27 12", line("water"), 1.8))
    return out


def xsection(c="water"):
    return [path("M3 10 H9 L13 22 H19 L23 10 H29 V27 H3 Z", "earth"),
            path("M11.5 17.5 H20.5 L19 22 H13 Z", c, width=1.0)]


def table_sheet(c="dgreen"):
    out = [rect(4, 4, 24, 24, "paper", 1), '<rect x="4.75" y="4.75" width="22.5" height="4" fill="%s"/>'
           % fill(c)]
    out.append(stroke("M4 13 H28 M4 18 H28 M4 23 H28 M12 4 V28 M20 4 V28", line("grey"), 0.9))
    return out


def chart_sheet(band):
    return sheet(band) + [rect(8, 17, 3, 8, "blue", 0, 0.8), rect(12.5, 13, 3, 12, "green", 0, 0.8),
                          rect(17, 19, 3, 6, "orange", 0, 0.8)]


def tag(x=14, y=10, c="yellow"):
    return [path("M%s %s h9 l4 4 l-4 4 h-9 z" % (f(x), f(y)), c),
            dot(x + 10.5, y + 4, 1.1, line(c))]


def stake(x=16, y=6):
    return [path("M%s %s h4 v14 l-2 4 l-2 -4 z" % (f(x - 2), f(y)), "orange"),
            rect(x - 3, y - 2, 6, 3, "red", 0.5, 1.0)]


def crosshair(cx=16, cy=16, r=9):
    return [circle(cx, cy, r, "paper"), stroke("M%s %s V%s M%s %s H%s" % (
        f(cx), f(cy - r - 3), f(cy + r + 3), f(cx - r - 3), f(cy), f(cx + r + 3)), INK, 1.4)]


def axes3():
    return [stroke("M10 22 V5", line("blue"), 2.2), stroke("M10 22 H28", line("red"), 2.2),
            stroke("M10 22 L3 29", line("green"), 2.2),
            '<path d="M10 3 L7.5 7.5 H12.5 Z" fill="%s"/>' % line("blue"),
            '<path d="M30 22 L25.5 19.5 V24.5 Z" fill="%s"/>' % line("red"),
            '<path d="M2 30 L3.2 25.2 L6.8 28.8 Z" fill="%s"/>' % line("green")]


def serial_plug():
    return [path("M5 9 H27 L24 23 H8 Z", "steel"),
            ] + [dot(9.5 + 3.2 * i, 13.5, 1.1) for i in range(5)] + [
        dot(11 + 3.2 * i, 18.5, 1.1) for i in range(4)]


def chevrons(colour=INK):
    return [stroke("M10 12 L6 16.5 L10 21 M18 12 L22 16.5 L18 21", colour, 2.0),
            stroke("M15.6 11 L12.6 22", colour, 1.6)]


def shapes_glyph():
    return [poly([(7, 22), (11, 13), (15, 22)], "dgreen", 1.0), circle(19, 14, 3, "orange", 1.0),
            rect(16, 19, 6, 5, "water", 0, 1.0)]


def polyline_glyph(colour=None):
    colour = colour or INK
    return [polyline([(7, 23), (11, 15), (16, 19), (21, 11)], colour, 1.8)] + [
        dot(x, y, 1.5) for x, y in ((7, 23), (11, 15), (16, 19), (21, 11))]


def paths_glyph(n=3):
    out = []
    for i in range(n):
        out.append(stroke("M%s 25 C%s 19 %s 15 %s 10" % (f(8 + 4 * i), f(7 + 4 * i), f(11 + 4 * i),
                                                          f(10 + 4 * i)), line("yellow"), 1.8))
    return out


def building_glyph():
    return [rect(8, 14, 12, 10, "steel", 0, 1.0), path("M7 14 L14 9 L21 14 Z", "red", width=1.0)]


def tractor(x=0, y=0, s=1.0):
    items = [rect(8, 11, 9, 7, "green", 1, 1.0), rect(17, 13, 6, 5, "green", 0.5, 1.0),
             circle(11, 20, 4, "dark", 1.0), circle(21, 21, 2.6, "dark", 1.0),
             rect(9, 7, 6, 4, "sky", 0.5, 0.8)]
    return [moved(items, x, y, s)]


def blade_machine():
    return [rect(10, 11, 14, 8, "yellow", 1, 1.0), rect(12, 6, 7, 5, "sky", 0.5, 0.9),
            circle(13, 21, 2.6, "dark", 1.0), circle(21, 21, 2.6, "dark", 1.0),
            path("M3 14 H7 V24 H3 Z", "steel", width=1.0), stroke("M7 17 H10", INK, 1.4)]


def trench():
    return [path("M4 12 H10 L13 20 H19 L22 12 H28", None, INK, 1.8),
            path("M11.4 16 H20.6 L19 20 H13 Z", "water", width=0.9)]


def flag_swiss():
    return [rect(4, 6, 14, 14, "red", 1), '<path d="M9.5 9 H12.5 V11.5 H15 V14.5 H12.5 V17 H9.5 V14.5'
            ' H7 V11.5 H9.5 Z" fill="#ffffff"/>']


def state_outline():
    return [poly([(4, 7), (15, 6), (17, 10), (16, 19), (9, 20), (5, 15)], "yellow", 1.2)]


def utm_grid():
    return grid_cells((14, 12, 15, 15), 3, "sky", line("water"))


# ---- the icons -------------------------------------------------------------------------

def fmt(content, vendor=None, direction=None, scale=0.62):
    """A file of a format: the sheet, what it holds, the vendor band, in or out."""
    items = sheet(VENDOR.get(vendor) if vendor else None)
    items.append(scaled(content, scale, 15, 17))
    if direction == "in":
        items.append(b_import())
    elif direction == "out":
        items.append(b_export())
    return items


def with_badge(items, badge, s=0.82):
    return [scaled(items, s, 13, 13), badge]


ICONS = {}


def icon(name, items):
    if name in ICONS:
        raise SystemExit("icon drawn twice: " + name)
    ICONS[name] = items


def build():
    # ---- File and options
    icon("plot-window", [rect(3, 4, 26, 24, "sky", 1), stroke("M6 23 L12 14 L18 19 L26 9",
                                                              line("earth"), 1.6),
                         path("M9 8 H23 V20 H9 Z", None, line("red"), 1.6,
                              ' stroke-dasharray="2.4 1.6"'),
                         stroke("M16 11 V17 M13 14 H19", line("red"), 1.0)])
    icon("units-meters", ruler("yellow", 10, 5))
    icon("units-feet", ruler("orange", 12, 12) + [
        g([path("M21 17 q3 -1 4 2 q0 4 -2 6 q-2 1 -3 -2 q0 -3 1 -6 z", "dark", width=0.8)],
          "translate(-3 -11)")])
    icon("units-survey-feet", ruler("orange", 12, 12) + [
        path("M22 29 L25 18 L28 29 M25 18 V29", None, INK, 1.3), rect(23, 15, 4, 3.4, "yellow", 0.5,
                                                                       1.0)])
    icon("geoid", [path("M4 17 C4 8 10 4 17 5 C25 6 29 11 28 17 C27 25 21 28 15 27 C8 26 4 23 4 17 Z",
                        "green"),
                   stroke("M4 16 C10 13 20 20 28 15", line("green"), 1.0),
                   '<ellipse cx="16" cy="16" rx="13" ry="11" fill="none" stroke="%s" '
                   'stroke-width="1.2" stroke-dasharray="2 1.5"/>' % line("water")])
    icon("display-desktop", [rect(3, 5, 26, 17, "dark", 1.5), rect(5, 7, 22, 13, "sky", 0.5, 0.8),
                             path("M12 22 H20 L22 27 H10 Z", "grey")])
    icon("display-tablet", [rect(5, 3, 22, 26, "dark", 3), rect(7.5, 6, 17, 19.5, "sky", 0.5, 0.8),
                            dot(16, 27.2, 0.9, "#ffffff")])
    icon("display-tablet-small", [rect(9, 5, 14, 22, "dark", 2.5),
                                  rect(11, 7.5, 10, 16, "sky", 0.5, 0.8),
                                  dot(16, 25.4, 0.8, "#ffffff")])

    # ---- Import
    def imp(name, content, vendor=None):
        icon(name, fmt(content, vendor, "in"))

    def exp(name, content, vendor=None):
        icon(name, fmt(content, vendor, "out"))

    imp("import-landxml", chevrons() + [dot(15, 26, 1.6, line("earth"))], "open")
    imp("import-kml", globe(15, 17, 9) + [path("M20 5 a4 4 0 0 1 4 4 c0 3 -4 7 -4 7 c0 0 -4 -4 "
                                               "-4 -7 a4 4 0 0 1 4 -4 z", "red", width=1.0)],
        "google")
    imp("import-las", points_cloud(16, 3, (5, 8, 20, 18), 1.2, line("blue")))
    imp("import-shape", shapes_glyph(), "esri")
    imp("import-text", [stroke("M7 9 H23 M7 13 H23 M7 17 H23 M7 21 H23 M7 25 H17",
                               line("grey"), 1.6),
                        stroke("M12.5 7 V27 M18 7 V27", line("blue"), 0.9,
                               ' stroke-dasharray="1.5 1.5"')])
    imp("import-croplane", paths_glyph(3), "guidance")
    icon("import-croplane-multi", [moved(sheet(VENDOR["guidance"]), 3, 0, 0.9),
                                   moved(sheet(VENDOR["guidance"]), 0, 3, 0.9),
                                   scaled(paths_glyph(3), 0.55, 13, 19), b_import()])
    imp("import-agd", plane("water"), "optisurface")
    imp("import-ditch-assist", trench(), "ditch")
    imp("import-amw-ags", plane("green"), "amw")
    imp("import-amw-nez", axes3(), "amw")
    imp("import-sbg", [stroke("M7 10 H23 M7 15 H23 M7 20 H23 M7 25 H20", line("grey"), 1.6)] +
        [dot(9, 10, 1.5, line("red")), dot(9, 15, 1.5, line("red")), dot(9, 20, 1.5, line("red")),
         dot(9, 25, 1.5, line("red"))], "amw")
    imp("import-geologic-pln", polyline_glyph(line("purple")), "geologic")
    imp("import-geologic-drw", [path("M6 26 L8 20 L20 8 L24 12 L12 24 Z", "orange", width=1.0),
                                stroke("M6 26 L8 20", INK, 1.0)], "geologic")
    imp("import-multiplane", [moved(plane("green", False), 0, -5), moved(plane("dgreen", False), 0,
                                                                          3)], "trimble")
    imp("import-trimble-xml", chevrons(line("blue")), "trimble")
    imp("import-trimble-gps", satellite(16, 15, 1.0), "trimble")
    imp("import-trimble-ttm", tin(), "trimble")
    imp("import-trimble-svd", terrain(), "trimble")
    imp("import-trimble-svl", polyline_glyph(line("blue")), "trimble")
    imp("import-topcon-pt3", points_cloud(8, 5, (6, 8, 18, 17), 1.8), "topcon")
    imp("import-topcon-tn3", tin(), "topcon")
    imp("import-topcon-gc3", grid_cells((5, 6, 22, 21), 4, "earth", line("earth")), "topcon")
    imp("import-topcon-ln3", polyline_glyph(line("orange")), "topcon")
    imp("import-topcon-ag3", field_shape("green"), "topcon")

    # ---- Export
    exp("export-croplane", paths_glyph(3) + tractor(8, 6, 0.7), "guidance")
    exp("export-google-earth", globe(15, 17, 10), "google")
    exp("export-agd", grid_cells((5, 6, 22, 21), 4, "sky", line("water")), "optisurface")
    exp("export-smart-level", grid_cells((5, 6, 22, 21), 3, "green", line("green")) +
        [rect(12.3, 12.9, 7.3, 7, "yellow", 0, 1.0)], "esri")
    exp("export-ditch-assist", trench() + [stroke("M5 8 L27 8", line("red"), 1.4,
                                                  ' stroke-dasharray="2 1.4"')], "ditch")
    exp("export-shape-2d", shapes_glyph(), "esri")
    exp("export-topcon-civil", [path("M10 27 C12 18 18 12 26 6", None, INK, 6),
                                path("M10 27 C12 18 18 12 26 6", None, "#888a85", 4.5),
                                path("M10 27 C12 18 18 12 26 6", None, "#ffffff", 0.8,
                                     ' stroke-dasharray="2 2"')], "topcon")
    exp("export-topcon-ag3", field_shape("green"), "topcon")
    exp("export-trimble-multiplane", [moved(plane("green", False), 0, -5),
                                      moved(plane("dgreen", False), 0, 3)], "trimble")
    exp("export-trimble-machine", blade_machine(), "trimble")
    exp("export-amw-fbg", field_shape("green") + [stroke("M4 14 L26 10 M5 20 L27 16",
                                                          line("green"), 1.2)], "amw")
    exp("export-bitmap", picture() + [path("M12 4 a4 4 0 0 1 4 4 c0 3 -4 6 -4 6 c0 0 -4 -3 -4 -6 "
                                           "a4 4 0 0 1 4 -4 z", "red", width=1.0)], "geologic")
    exp("export-geologic-drw", [path("M6 26 L8 20 L20 8 L24 12 L12 24 Z", "orange", width=1.0)],
        "geologic")
    exp("export-pipes-shape", pipe_network() + [circle(24, 22, 3, "orange", 1.0)], "esri")
    exp("export-pipes-trimble-xml", pipe_network(), "trimble")
    exp("export-pipes-pln", pipe_network() + [polyline([(4, 27), (28, 27)], line("purple"), 1.4)],
        "geologic")
    exp("export-pipes-drw", pipe_network() + [path("M20 28 L21 24 L27 18 L29 20 L23 26 Z", "orange",
                                                   width=0.9)], "geologic")
    exp("export-drains-shape", drain_channel(4.0) + [circle(8, 9, 3, "orange", 1.0)], "esri")

    # ---- GPS
    icon("gps-utilities", with_badge(satellite(16, 15), b_pencil()))
    icon("gps-options", with_badge(satellite(16, 15), b_gear()))
    icon("gps-serial", serial_plug() + [stroke("M16 23 V29", INK, 2)])
    icon("gps-reset-local", with_badge(crosshair(), b_undo()))
    icon("gps-start-stop", with_badge(receiver(), b_play()))
    icon("gps-add-point", with_badge(receiver() + [dot(6, 24, 2.4, line("red"))], b_plus()))
    icon("gps-set-code", with_badge(receiver(10, 18) + tag(14, 4), b_pencil()))
    icon("gps-cut-fill", [stroke("M3 16 H29", line("earth"), 2.4),
                          path("M10 4 L15 11 H12 V15 H8 V11 H5 Z", "red", width=1.0),
                          path("M22 28 L17 21 H20 V17 H24 V21 H27 Z", "water", width=1.0)])
    icon("gps-stakeout", stake() + [stroke("M6 28 H26", line("earth"), 2.4)])
    icon("gps-stakeout-line", stake(11, 6) + [stroke("M3 29 L29 20", line("red"), 1.8,
                                                     ' stroke-dasharray="3 2"'),
                                              stroke("M6 28 H20", line("earth"), 2.2)])
    icon("gps-serial-output", with_badge(serial_plug(), b_export()))
    icon("gps-height-depth", [rect(12, 3, 8, 26, "paper", 0.5)] + [
        '<rect x="12.75" y="%s" width="6.5" height="2.5" fill="%s"/>' % (f(4 + 5 * i), fill("red"))
        for i in range(5)] + [stroke("M3 18 H29", line("water"), 2.0)])

    # ---- Fields
    icon("parallel-sections", sections_lines(4))
    icon("pivot-sections", [circle(16, 16, 12, "green")] + [
        stroke("M16 16 L%s %s" % (f(16 + 12 * math.cos(a)), f(16 + 12 * math.sin(a))),
               line("green"), 1.3) for a in (0, math.pi / 2, math.pi, 3 * math.pi / 2)] +
        [dot(16, 16, 2.2)])
    icon("field-edge", field_edge())
    icon("add-field", with_badge(field_shape("green") + [stroke("M4 8 L22 4 L28 18 L14 28 L3 22 Z",
                                                                INK, 1.8)], b_plus()))
    icon("redefine-field", with_badge(field_edge(), b_pencil()))
    icon("select-all-links", with_badge(field_shape("green") + [
        stroke("M4 8 L22 4 L28 18 L14 28 L3 22 Z", line("orange"), 2.6)], b_all()))
    icon("link-smoothing", sections_lines(3) + [stroke("M4 21 C10 21 12 11 18 11 S24 12 28 12",
                                                       line("blue"), 1.8)])
    icon("link-hinge", sections_lines(2) + [stroke("M16 6 V26", INK, 2.4),
                                            circle(16, 11, 2.2, "steel", 1.0),
                                            circle(16, 21, 2.2, "steel", 1.0)])
    icon("link-points-grid", with_badge(sections_lines(3) + [
        dot(4 + 8 * i, 6 + 5 * j, 1.3) for i in range(4) for j in range(5)], b_table()))
    icon("link-points-add", with_badge(sections_lines(3) + [dot(12, 11, 2.2), dot(12, 21, 2.2)],
                                       b_plus()))
    icon("link-points-remove", with_badge(sections_lines(3) + [dot(12, 11, 2.2)], b_minus()))
    icon("link-points-remove-all", with_badge(sections_lines(3) + [dot(12, 11, 2.2),
                                                                   dot(20, 16, 2.2)], b_cross()))
    icon("sections-to-strings", sections_lines(3, (3, 4, 14, 14)) + [
        path("M16 16 L29 16 M25 12 L29 16 L25 20", None, INK, 1.8)] + [
        polyline([(15, 29), (20, 22), (25, 26), (29, 20)], line("blue"), 1.8)])
    icon("strings-to-links", [polyline([(3, 12), (8, 5), (13, 9), (17, 3)], line("blue"), 1.8),
                              path("M8 15 L8 22 M4.5 18.5 L8 22 L11.5 18.5", None, INK, 1.8)] +
         sections_lines(2, (13, 15, 16, 13)))
    icon("field-defaults", with_badge(field_shape("green"), b_gear()))

    # ---- View
    icon("view-points", points_cloud(9, 11, (4, 4, 24, 24), 2.2))
    icon("view-point-numbers", [dot(8, 22, 2.6)] + tag(12, 9, "paper") + [
        stroke("M14.5 13 H21", INK, 1.4), stroke("M8 22 L14 17", INK, 1.0)])
    icon("view-heights", [dot(10, 26, 2.6), stroke("M10 24 V7", line("red"), 1.8),
                          '<path d="M10 4 L7 9 H13 Z" fill="%s"/>' % line("red"),
                          stroke("M4 26 H28", line("earth"), 2.0)])
    icon("view-design-heights", [dot(10, 26, 2.6), stroke("M10 24 V11", line("water"), 1.8),
                                 '<path d="M10 8 L7 13 H13 Z" fill="%s"/>' % line("water"),
                                 stroke("M3 10 L29 6", line("green"), 2.2),
                                 stroke("M4 26 H28", line("earth"), 2.0)])
    icon("view-difference-heights", [stroke("M3 9 H29", line("green"), 2.2),
                                     stroke("M3 24 H29", line("earth"), 2.2),
                                     path("M16 11 V22 M13 14 L16 11 L19 14 M13 19 L16 22 L19 19",
                                          None, line("red"), 1.8)])
    icon("view-codes", [dot(8, 22, 2.6)] + tag(12, 8, "yellow") + [stroke("M8 22 L14 16", INK,
                                                                          1.0)])
    icon("view-descriptions", [dot(8, 25, 2.6),
                               path("M11 5 H28 V18 H18 L13 22 V18 H11 Z", "paper", width=1.2),
                               stroke("M14 9 H25 M14 13 H22", line("grey"), 1.4)])
    icon("view-strings", polyline_glyph(line("blue")) + [dot(26, 6, 1.5)])
    icon("view-triangles", tin((3, 4, 26, 24)))
    icon("view-contours", contour_lines((3, 4, 26, 24), line("soil"), 4))
    icon("view-tributaries", [stroke("M16 29 V16 L7 5 M16 16 L26 6 M16 22 L24 17 M11 10 L14 4",
                                     line("water"), 2.2)])
    icon("view-catchments", [path("M4 12 C6 5 14 3 20 5 C27 7 29 15 26 22 C23 28 11 29 6 24 "
                                  "C3 21 3 16 4 12 Z", "green"),
                             stroke("M16 25 V16 L10 10 M16 16 L22 10", line("water"), 1.8)])
    icon("view-drains", drain_channel())
    icon("view-pipes", pipe_network())
    icon("view-image", with_badge(picture(), b_eye()))
    icon("text-small", [stroke("M8 13 H24 M8 17 H24 M8 21 H18", INK, 1.4)])
    icon("text-medium", [stroke("M6 11 H26 M6 17 H26 M6 23 H19", INK, 2.6)])
    icon("text-large", [stroke("M4 9 H28 M4 17.5 H28 M4 26 H20", INK, 4.2)])
    icon("tributary-calculate", with_badge([stroke("M16 29 V16 L7 5 M16 16 L26 6 M16 22 L24 17",
                                                   line("water"), 2.2)], b_calc()))
    icon("edge-heights", field_edge() + [stroke("M22 4 V0.5 M28 18 V13", line("red"), 1.6)])
    icon("grid-cut-fill", grid_cells((4, 4, 24, 24), 3) + [
        '<rect x="4.8" y="4.8" width="6.6" height="6.6" fill="%s"/>' % fill("red"),
        '<rect x="20.6" y="20.6" width="6.6" height="6.6" fill="%s"/>' % fill("water"),
        '<rect x="12.7" y="12.7" width="6.6" height="6.6" fill="%s"/>' % fill("red"),
        '<rect x="20.6" y="4.8" width="6.6" height="6.6" fill="%s"/>' % fill("water")])
    icon("grid-heights", grid_cells((4, 4, 24, 24), 3) + [
        dot(4 + 8 * i, 4 + 8 * j, 1.5, line("red")) for i in range(4) for j in range(4)])
    icon("grid-full-screen", grid_cells((7, 7, 18, 18), 3) + [
        stroke("M3 9 V3 H9 M23 3 H29 V9 M29 23 V29 H23 M9 29 H3 V23", INK, 2.0)])

    # ---- Grading
    icon("best-fit-plane", plane("green") + points_cloud(6, 4, (6, 10, 18, 12), 1.4, line("red")))
    icon("grid-based-grading", [scaled(grid_cells((4, 4, 24, 24), 4, "green", line("green")), 1.0)] +
         [path("M4 28 L28 4", None, line("red"), 1.2)])
    icon("triangle-based-grading", tin(c="green"))
    icon("smooth-link", [stroke("M3 24 L12 14 L20 19 L29 8", line("grey"), 1.4,
                                ' stroke-dasharray="2 1.6"'),
                         stroke("M3 24 C9 17 13 15 17 16 S25 12 29 8", line("blue"), 2.4)])
    icon("fill-ponds", [path("M3 12 C8 12 9 24 16 24 S24 12 29 12 V28 H3 Z", "earth"),
                        path("M8.5 18 H23.5 C22 22 19 24 16 24 S10 22 8.5 18 Z", "water", width=1.0),
                        path("M16 3 V12 M12.5 8.5 L16 12 L19.5 8.5", None, line("water"), 1.8)])

    # ---- Contour
    icon("surface-params", with_badge(terrain(), b_gear()))
    icon("surface-colors", [path("M3 18 L11 12 L18 15 L29 9 V22 L21 28 L3 24 Z", "earth"),
                            '<path d="M3.8 18.4 L11 13 L18 16 L28.2 10.4 V15 L18 20 L11 17.6 '
                            'L3.8 22 Z" fill="%s"/>' % fill("green"),
                            '<path d="M3.8 22 L11 17.6 L18 20 L28.2 15 V19 L18 24 L11 22 L3.8 '
                            '23.6 Z" fill="%s"/>' % fill("red")])
    icon("form-model", with_badge(points_cloud(5, 2, (4, 4, 20, 18), 1.8) + tin((4, 4, 20, 18),
                                                                                   "earth", False),
                                  b_play()))
    icon("edit-model", with_badge(tin((3, 4, 24, 22)), b_pencil()))
    icon("form-contours", with_badge(contour_lines((3, 4, 24, 20), line("soil"), 3), b_play()))
    icon("auto-create-surfaces", with_badge(terrain() + contour_lines((5, 12, 22, 10), line("soil"),
                                                                      2), b_all()))

    # ---- Measure
    icon("length-grade", [stroke("M4 26 L28 8", INK, 1.6), dot(4, 26, 2.4), dot(28, 8, 2.4),
                          stroke("M4 26 H28 V8", line("red"), 1.2, ' stroke-dasharray="2 1.5"')])
    icon("area-volume", [path("M4 12 L14 5 L28 10 L25 24 L8 27 Z", "sky"),
                         stroke("M4 12 L14 5 L28 10 L25 24 L8 27 Z", line("blue"), 1.6,
                                ' stroke-dasharray="3 1.5"'),
                         path("M10 14 L16 11 L23 13 L21 21 L12 22 Z", "earth", width=1.0)])
    icon("define-section", [rect(3, 3, 26, 26, "green", 1, 1.0),
                            stroke("M5 26 L27 6", line("red"), 2.2), dot(5, 26, 2.2), dot(27, 6, 2.2)])
    icon("section-drain", xsection("water"))
    icon("section-outlet", [path("M3 10 H9 L13 22 H19 L23 10 H29 V27 H3 Z", "earth"),
                            rect(11.5, 14, 9, 8.5, "steel", 0.5, 1.0),
                            path("M13.5 17 H18.5 V22.5 H13.5 Z", "water", width=0.8)])
    icon("section-display", with_badge(xsection("water"), b_eye()))
    icon("position-east-north", crosshair() + [dot(16, 16, 2.2, line("red"))])
    icon("position-decimal-latlon", globe() + [dot(20, 11, 2.4, line("red"))])
    icon("position-dms-latlon", globe() + [stroke("M16 16 L16 5 M16 16 L24 10", INK, 1.5),
                                           dot(16, 16, 1.6)])

    # ---- Tools
    icon("boundary-offset", [path("M8 8 H24 V24 H8 Z", "green"),
                             stroke("M4 4 H28 V28 H4 Z", line("red"), 1.6,
                                    ' stroke-dasharray="3 1.6"')])
    icon("thinning-simple", points_cloud(16, 7, (3, 3, 12, 26), 1.2) + [
        path("M15.5 12 L19 16 L15.5 20", None, INK, 1.6)] + points_cloud(4, 9, (21, 5, 8, 22), 1.6))
    icon("thinning-closest", points_cloud(12, 8, (3, 3, 26, 26), 1.2) + [
        '<circle cx="16" cy="16" r="7" fill="none" stroke="%s" stroke-width="1.4" '
        'stroke-dasharray="2 1.5"/>' % line("red"), dot(16, 16, 2.2, line("red"))])
    icon("transform-3d", axes3())
    icon("trimble-to-utm", [rect(3, 4, 12, 12, "blue", 1.5)] + utm_grid() + [
        path("M9 18 V24 H13 M11 22 L13 24 L11 26", None, INK, 1.5)])
    icon("utm-to-trimble", utm_grid() + [rect(3, 4, 12, 12, "blue", 1.5),
                                         path("M21 10 V4 H17 M19 2 L17 4 L19 6", None, INK, 1.5)])
    icon("state-to-utm", state_outline() + utm_grid())
    icon("local-translate", [rect(6, 6, 20, 20, "paper", 1), path(
        "M16 8 V24 M8 16 H24 M13 11 L16 8 L19 11 M13 21 L16 24 L19 21 M11 13 L8 16 L11 19 "
        "M21 13 L24 16 L21 19", None, line("blue"), 1.6)])
    icon("local-transform", [rect(6, 6, 20, 20, "paper", 1),
                             stroke("M10 16 A6 6 0 1 1 16 22", line("blue"), 1.8),
                             '<path d="M13 19 L17 22 L13 25 Z" fill="%s"/>' % line("blue")])
    icon("swiss-to-utm", flag_swiss() + utm_grid())
    icon("points-on-grid", grid_cells((4, 4, 24, 24), 3) + [
        dot(8 + 8 * i, 8 + 8 * j, 2.0, line("red")) for i in range(3) for j in range(3)])
    icon("natural-to-design", [stroke("M3 22 C9 17 13 24 18 19 S25 16 29 18", line("earth"), 2.2),
                               stroke("M3 10 L29 8", line("green"), 2.2),
                               path("M16 20 V11 M13 14 L16 11 L19 14", None, INK, 1.6)])
    icon("add-lat-long", with_badge(globe(), b_plus()))
    icon("point-constraint", [dot(16, 20, 3.2), stroke("M16 17 V5", INK, 1.4),
                              path("M10 5 H22 L16 10 Z", "red", width=1.0),
                              stroke("M4 27 H28", line("green"), 2.0)])
    icon("bench-mark", [path("M6 27 L10 12 H22 L26 27 Z", "steel"),
                        path("M16 4 L19 10 H13 Z", "red", width=1.0), stroke("M16 10 V12", INK, 1.2),
                        stroke("M9.5 20 H22.5", line("steel"), 1.0)])
    icon("pivot-point", [circle(16, 16, 12, "green"),
                         stroke("M16 16 L26 10", line("blue"), 2.4), dot(16, 16, 3.0)])
    icon("add-background", with_badge(picture(), b_plus()))
    icon("grid-along", [stroke("M3 29 L29 3", line("red"), 1.6)] + [
        g(grid_cells((8, 8, 16, 10), 3), "rotate(-45 16 16)")])
    icon("circular-grid", [circle(16, 16, 12, "paper"),
                           '<circle cx="16" cy="16" r="7" fill="none" stroke="%s" '
                           'stroke-width="1.0"/>' % line("grey")] + [
        stroke("M16 16 L%s %s" % (f(16 + 12 * math.cos(a)), f(16 + 12 * math.sin(a))),
               line("grey"), 1.0) for a in [i * math.pi / 4 for i in range(8)]] +
        [dot(16, 16, 1.8)])
    icon("remove-sections-links", with_badge(sections_lines(3), b_cross()))

    # ---- Outlets
    icon("insert-stop", with_badge(stop_gate(), b_plus()))
    icon("selected-tributary", [stroke("M16 29 V16 L7 5 M16 22 L24 17", line("water"), 1.6),
                                stroke("M16 16 L26 6", line("orange"), 3.2),
                                stroke("M16 16 L26 6", line("water"), 1.8)] + [b_pointer()])
    icon("insert-outlet", with_badge(outlet_box(), b_plus()))
    icon("outlet-node", with_badge(outlet_box(), b_node()))
    icon("outlet-grid", with_badge(outlet_box() + [stroke("M5 19 H27 M16 12 V26", line("steel"),
                                                          0.9)], b_table()))
    icon("outlet-ungrid", with_badge(outlet_box(), b_cross()))
    icon("outlet-grid-all", with_badge(outlet_box(), b_all()))

    # ---- Drain
    icon("insert-drain", with_badge(drain_channel(), b_plus()))
    icon("drain-node", with_badge(drain_channel() + [circle(18, 10, 2.8, "orange", 1.0)], b_node()))
    icon("auto-drain", with_badge(drain_channel(), b_play()))
    icon("select-tributaries", with_badge([stroke("M16 29 V16 L7 5 M16 16 L26 6 M16 22 L24 17",
                                                  line("water"), 2.2)], b_pointer()))
    icon("insert-stop-bank", with_badge(bank() + [rect(14, 6, 4, 9, "red", 0.5, 1.0)], b_plus()))
    icon("drain-properties", with_badge(drain_channel(), b_gear()))
    icon("drain-profile", profile_graph())
    icon("drain-sections", xsection() + [stroke("M16 3 V9", line("red"), 1.4,
                                                ' stroke-dasharray="1.6 1.2"')])
    icon("drain-recalculate", with_badge(drain_channel(), b_refresh()))
    icon("drain-recalculate-all", with_badge(drains_two(), b_refresh_all()))
    icon("drain-volumes", [path("M3 12 H8 L12 24 H20 L24 12 H29", None, INK, 1.6),
                           path("M8 12 H24 L20 24 H12 Z", "earth", width=1.0),
                           stroke("M10 16 H22 M11 20 H21", line("earth"), 0.9)])
    icon("merge-drain", [stroke("M3 8 C10 10 14 14 17 18", line("water"), 4),
                         stroke("M3 26 C10 24 14 20 17 18", line("water"), 4),
                         stroke("M17 18 H29", line("water"), 5), dot(17, 18, 2.4, line("orange"))])
    icon("merge-all-drains", with_badge([stroke("M3 8 C10 10 14 14 17 18", line("water"), 4),
                                         stroke("M3 26 C10 24 14 20 17 18", line("water"), 4),
                                         stroke("M17 18 H29", line("water"), 5)], b_all()))
    icon("unmerge-drain", [stroke("M3 8 C10 10 12 13 14 15", line("water"), 4),
                           stroke("M3 26 C10 24 12 21 14 19", line("water"), 4),
                           stroke("M20 18 H29", line("water"), 5),
                           stroke("M15.5 12 L18.5 22", line("red"), 1.8)])
    icon("unmerge-all-drains", with_badge([stroke("M3 8 C10 10 12 13 14 15", line("water"), 4),
                                           stroke("M3 26 C10 24 12 21 14 19", line("water"), 4),
                                           stroke("M20 18 H29", line("water"), 5)], b_cross()))
    icon("align-table", with_badge(table_sheet("water"), b_link()))
    icon("waterway-spreadsheet", table_sheet("water") + [
        path("M4.8 24 Q10 21 16 24 T27.2 24 V27.3 H4.8 Z", "water", width=0.6)])

    # ---- Banks
    icon("insert-bank", with_badge(bank(), b_plus()))
    icon("bank-calculate", with_badge(bank(), b_calc()))
    icon("insert-contour-bank", with_badge(bank() + contour_lines((4, 18, 24, 6), line("soil"), 1),
                                           b_node()))

    # ---- Pipes
    icon("insert-main", with_badge(pipe_run(16, 3, 29, 8), b_plus()))
    icon("insert-submain", with_badge(pipe_run(16, 3, 29, 5.5), b_plus()))
    icon("insert-lateral", with_badge(pipe_run(16, 3, 29, 3.2), b_plus()))
    icon("lateral-trim", with_badge(pipe_run(10, 3, 29, 3.2) + pipe_run(18, 3, 22, 3.2), b_scissors()))
    icon("lateral-select", with_badge(pipe_run(10, 3, 29, 3.2) + pipe_run(18, 3, 29, 3.2),
                                      b_pointer()))
    icon("lateral-reverse", with_badge(pipe_run(14, 3, 29, 5), b_swap()))
    icon("strings-to-pipes", [polyline([(3, 10), (9, 4), (15, 8), (21, 3)], line("blue"), 1.8),
                              path("M10 12 V18 M7 15 L10 18 L13 15", None, INK, 1.6)] +
         pipe_run(24, 3, 29, 5))
    icon("pipe-view-params", with_badge(pipe_network(), b_eye()))
    icon("pipe-defaults", with_badge(pipe_network(), b_gear()))
    icon("pipe-lock", with_badge(pipe_network(), b_lock()))
    icon("pipe-selected-constraints", with_badge(profile_graph(False) + [
        stroke("M6 13 L27 9", line("blue"), 1.8), stroke("M13 8 V16", line("red"), 1.8)],
        b_pointer()))
    icon("pipe-all-constraints", with_badge(profile_graph(False) + [
        stroke("M6 13 L27 9", line("blue"), 1.8), stroke("M10 8 V16 M17 7 V15 M24 6 V14",
                                                          line("red"), 1.6)], b_all()))
    icon("pipe-profile", profile_graph(False) + [stroke("M6 18 L27 14", line("grey"), 3.0),
                                                 stroke("M6 18 L27 14", "#ffffff", 0.8)])
    icon("pipe-recalculate-all", with_badge(pipe_network(), b_refresh_all()))
    icon("pipe-catchment", [path("M4 12 C6 5 14 3 20 5 C27 7 29 15 26 22 C23 28 11 29 6 24 "
                                 "C3 21 3 16 4 12 Z", "green")] + pipe_run(17, 7, 25, 4))
    icon("pipe-diameter", [circle(16, 16, 12, "grey"), circle(16, 16, 8.5, "paper", 1.0),
                           path("M8.5 16 H23.5 M11 13.5 L8.5 16 L11 18.5 M21 13.5 L23.5 16 L21 18.5",
                                None, line("red"), 1.5)])
    icon("pipe-design-surface", terrain("green") + pipe_run(26, 4, 28, 3.4))
    icon("pipe-report", sheet() + [scaled(pipe_network(), 0.55, 15, 17)])
    icon("fitting-report", sheet() + [g([rect(8, 13, 14, 5, "grey", 2), rect(12.5, 13, 5, 13, "grey",
                                                                              2)])])
    icon("pipe-pdf-report", sheet(VENDOR["pdf"]) + [scaled(pipe_network(), 0.5, 15, 18)] +
         [b_export()])
    icon("pipe-csv-report", sheet(VENDOR["amw"]) + [
        stroke("M8 11 H21 M8 15 H21 M8 19 H21 M8 23 H21 M12.5 9 V25 M17 9 V25", line("grey"), 0.9)]
        + [scaled(pipe_run(0, 0, 10, 3), 1.0, 0, 0)])

    # ---- Reports
    icon("combined-pdf-report", chart_sheet(VENDOR["pdf"]))
    icon("combined-csv-report", sheet(VENDOR["amw"]) + [
        stroke("M8 11 H21 M8 15 H21 M8 19 H21 M8 23 H21 M12.5 9 V25 M17 9 V25", line("grey"), 0.9)])
    icon("planar-report", sheet(VENDOR["pdf"]) + [scaled(plane("green"), 0.58, 15, 17)])

    # The grading reports: a report (PDF band) or a table (CSV band) of what
    # each lists, and the plots as drawings of what they show.
    csv_rules = [stroke("M8 11 H21 M8 15 H21 M8 19 H21 M8 23 H21 M12.5 9 V25 M17 9 V25", line("grey"), 0.9)]
    icon("point-report", sheet(VENDOR["pdf"]) + [scaled(points_cloud(7, 3), 0.8, 15, 17)])
    icon("point-csv", sheet(VENDOR["amw"]) + csv_rules + [dot(10, 13, 1.3), dot(19, 17, 1.3),
                                                          dot(14.5, 21, 1.3)])
    icon("elevation-report", sheet(VENDOR["pdf"]) + [scaled(contour_lines(), 0.58, 15, 17)])
    icon("elevation-csv", sheet(VENDOR["amw"]) + csv_rules +
         [stroke("M7 21 C10 17 14 19 22 12", line("earth"), 1.6)])
    cut_fill = [path("M4 12 H28 V20 H4 Z", "paper", width=1.0),
                path("M4 16 C9 10 13 10 16 16 Z", "red", width=1.0),
                path("M16 16 C19 22 23 22 28 16 Z", "water", width=1.0)]
    icon("cut-fill-report", sheet(VENDOR["pdf"]) + [scaled(cut_fill, 0.7, 15, 17)])
    icon("cut-fill-csv", sheet(VENDOR["amw"]) + csv_rules +
         [rect(8.5, 10, 3.5, 4, "red", 0, 0.8), rect(17.5, 20, 3.5, 4, "water", 0, 0.8)])
    icon("field-edge-list", table_sheet("green") + [scaled(field_edge(), 0.45, 22, 22)])
    icon("elevation-plot", [rect(3, 4, 26, 24, "sky", 1)] + [scaled(contour_lines(), 0.9, 16, 16)] +
         [stroke("M5 25 H12 M5 23.5 V26.5 M12 23.5 V26.5", INK, 1.0)])
    icon("section-plot", profile_graph(True) + [stroke("M6 24 H27", line("grey"), 0.9),
                                                 stroke("M6 8 V24", line("grey"), 0.9)])
    icon("gridded-heights-plot", [rect(3, 4, 26, 24, "sky", 1)] + [scaled(grid_cells((4, 4, 24, 24), 3), 0.75, 16, 16)] +
         [stroke("M9 10 H13 M19 10 H23 M9 21 H13 M19 21 H23", line("red"), 1.2)])

    # ---- Printing
    printer = [rect(4, 11, 24, 11, "steel", 2), rect(8, 4, 16, 8, "paper", 0.5),
               rect(8, 19, 16, 9, "paper", 0.5),
               stroke("M11 22.5 H21 M11 25 H18", line("grey"), 1.0),
               dot(24.5, 14.5, 1.2, line("dgreen"))]
    icon("quick-print", with_badge(printer, b_play()))

    # ---- Window
    icon("window-cascade", windows("cascade"))
    icon("window-tile-horizontal", windows("horizontal"))
    icon("window-tile-vertical", windows("vertical"))
    icon("layout-save", with_badge(windows("vertical"), b_save()))

    # ---- Keyboard
    icon("key-enter", keycap([path("M21 10 V16 H11 M14 13 L11 16 L14 19", None, INK, 2.0)]))
    icon("key-dot", keycap([dot(16, 18, 2.3)]))
    icon("key-minus", keycap([stroke("M11 14.5 H21", INK, 2.4)]))
    for d in "0123456789":
        icon("key-" + d, keycap(seven_segment(d)))


def svg(items):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">\n'
            + "\n".join(items) + "\n</svg>\n")


def main():
    build()
    os.makedirs(OUT, exist_ok=True)
    seen = {}
    for name, items in sorted(ICONS.items()):
        text = svg(items)
        digest = hashlib.sha1(text.encode()).hexdigest()
        if digest in seen:
            sys.exit("%s draws the same picture as %s" % (name, seen[digest]))
        seen[digest] = name
        with open(os.path.join(OUT, name + ".svg"), "w") as out:
            out.write(text)
    # Pictures no command names any more go.
    for old in os.listdir(OUT):
        if old.endswith(".svg") and old[:-4] not in ICONS:
            os.remove(os.path.join(OUT, old))
    print("%d icons in %s" % (len(ICONS), os.path.normpath(OUT)))


if __name__ == "__main__":
    main()
