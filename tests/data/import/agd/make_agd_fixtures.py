#!/usr/bin/env python3
"""Writes the Optisurface .agd and AMW .ags fixtures of the import tests:
comma-separated latitude/longitude lines as those programs write them (an
.agd header line, .ags comment lines), with the codes the readers clean and
map. The files land beside this script."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

AGD = (
    "Latitude,Longitude,Existing,Design,Cutfill,Code\r\n"
    "-27.5,151.25,100.5,99.5,1,12PER3\r\n"
    "-27.501,151.251,15000,-1000.5,2,GRD\r\n"
    "-27.502,157.5,,,3,S1 \r\n"
    "-27.503,151.253,20,21,4,s1"  # the last line has no line break
)

AGS = (
    "* exported by AMW\n"
    "-27.5,151.25,100,\"PERIMETER\"\n"
    "-27.5005,151.2505,101,12PER3\n"
    "* another comment\n"
    "-30.0,153.1,5000,S2\n"
    "abc,151.0,1,x\n"
    "-27.501,151.251,102,3SPACING\n"
)

if __name__ == "__main__":
    for name, text in (("sample.agd", AGD), ("sample.ags", AGS)):
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(text.encode("ascii"))
