#!/usr/bin/env python3
"""Writes the report writer's expected files from the documented RTF and CSV
forms, independently of the program's code. Run from this folder."""

HEADER = ("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}"
          "\\fs18 "
          "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue255;"
          "\\red0\\green255\\blue0;\\red255\\green0\\blue255;\\red255\\green0\\blue0;\\red255\\green255\\blue0;"
          "\\red255\\green255\\blue255;\\red0\\green0\\blue127;\\red0\\green127\\blue127;\\red0\\green127\\blue0;"
          "\\red127\\green0\\blue127;\\red127\\green0\\blue0;\\red127\\green127\\blue0;\\red127\\green127\\blue127;"
          "\\red192\\green192\\blue192;}")
LANDSCAPE = "\\landscape\\paperw15840\\paperh12240 "
MARKERS = [("$tab$", "\\tab "), ("$cf0$", "\\cf0 "), ("$cf2$", "\\cf2 "), ("$cf4$", "\\cf4 "),
           ("$cf6$", "\\cf6 "), ("$b$", "\\b "), ("$b0$", "\\b0 ")]


def body_line(text):
    text = text.replace("\\", "\\\\")
    for a, b in MARKERS:
        text = text.replace(a, b)
    return text + "\\par \r\n"


def document(lines, landscape=False):
    head = HEADER if not landscape else HEADER.replace("\\fs18 ", "\\fs18 " + LANDSCAPE)
    return head + "".join(body_line(l) for l in lines) + "}"


def write(name, text):
    with open(name, "wb") as f:
        f.write(text.encode("latin-1"))


write("tab_line.rtf", document(["one$tab$two"]))
write("markup.rtf", document(["path C:\\jobs\\farm", "$b$Total$b0$", "$cf2$F .40$tab$$cf6$C1.00$tab$$cf4$C.00",
                              "", "$cf0$A$tab$ B"]))
write("landscape.rtf", document(["wide"], landscape=True))
# Two lines appended to a document of one: the old closing brace gives way.
write("appended.rtf", document(["one"])[:-1] + body_line("two") + body_line("three") + "}")
write("lines.csv", "a$tab$b,1\r\n\r\nc\r\n")

# The field edge list of two square sections sharing the link 1 -> 2, the
# second with a link number past the field's links, and a third section
# without links.
edge = []
edge += ["", "", "Field 1", "link 0  nodes 0 to 1", "link 1  nodes 1 to 2", "link 2  nodes 2 to 3",
         "link 3  nodes 3 to 0"]
edge += ["", "", "Field 2", "Warning - Field is not closed", "link 1  nodes 1 to 2", "link 9  nodes error"]
edge += ["", "", "Field 3", "Warning - Field is not closed", "No links"]
write("FieldReport.rtf", document(edge))

# The cut/fill report of job "farm" on a grid of 3 x 1 cells of 10 (origin
# 1000, 2000, X axis east, Y axis north: no mirroring) for the whole job, with
# stored cell values: (-12.5, 3.25), (0, 0.4), (-150.25, 0). It has a file
# of its own, beside the elevation report's PrintElevations.
cut_fill = ["", "     Brantlow - Cut Fill Report", ""]
cut_fill.append("     Job:    %-22.22s Section:                      Area:  %6.3f Hectares" % ("farm", 3.0))
cut_fill.append("     Cut:    %10.0f Fill:    %10.0f Cut/Fill:      " % (-200.0, 100.0))
cut_fill.append("     N:      %-22.3f E:       %-22.3f Grid Size: %1.0f * %1.0f" % (2000.0, 1000.0, 10.0, 10.0))
cut_fill.append("     # stn's %d" % 20)
cut_fill += ["", ""]
cut_fill.append("$cf0$" + "".join("$tab$ " + c for c in "ABC"))
cells = [(-12.5, 3.25), (0.0, 0.4), (-150.25, 0.0)]
cut, fill, net = "$tab$", "$tab$", "$cf0$1$tab$"
for c, f in cells:
    n = f + c
    colour, letter = ("$cf2$", "F") if n > 0 else ("$cf6$", "C")
    cut += colour + "%6.*f" % (1 if abs(c) > 100 else 2, c) + "$tab$"
    fill += colour + "%6.*f" % (1 if abs(f) > 100 else 2, f) + "$tab$"
    net += colour + letter + "%5.*f" % (1 if abs(n) > 100 else 2, abs(n)) + "$tab$"
net = net.replace("$F 0.", "$F .").replace("$C 0.", "$C .")
cut = cut.replace("$0.", "$.")
fill = fill.replace("$0.", "$.")
cut_fill += ["", cut, fill, net]
write("PrintCutFill.rtf", document(cut_fill))

# The design report of a grading run (grid 20, smoothing 40 and 80) over one
# section "Back": graded to a maximum main grade of 0.5, bearing 90, ratio
# 150, its Smooth switch on at 40, cut 5000 m2 / -1200 m3, fill 5000 m2 /
# 1000 m3, haul 35. The main grade runs along the bearing (X), the cross
# grade at right angles to it (Y).
design = ["Design Report for Grading", "", "Grid size for calculation used is %.0f" % 20,
          "Each section has smoothing applied", "Smoothing distances are %.0f and %.0f" % (40, 80), ""]
design += ["", "\tGraded surface to specified grades", "\tField Name: Back", "\tField Desc: north end",
           "\tDesign Values:", "",
           "\tMain Bearing:  " + "%8.4f dms" % 90.0, "\tCross Bearing: " + "%8.4f dms" % 0.0,
           "\tSmoothing distance: %.0f" % 40,
           "\tCut/Fill Ratio: %8.1f" % 150,
           "\tMain Grades (X) : Min -------- Max %8.3f%%" % 0.5,
           "\tCross Grades (Y) : Min -------- Max --------",
           "\tHaul Distance: %.0f m" % 35,
           "Borrow:  %8.0f m**3 " % 0,
           "Cut Area:   %8.3f ha  Cut Volume:  %8.0f m**3" % (0.5, -1200),
           "Fill Area:  %8.3f ha  Fill Volume: %8.0f m**3" % (0.5, 1000),
           "Total Area: %8.3f ha" % 1.0, ""]
write("farm_grading_report.rtf", document(design))
