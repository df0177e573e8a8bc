#!/usr/bin/env python3
"""Writes the guidance file tree the guidance reader tests copy: a job's
guidance lines and marks and a survey with its marks, under mixed-case
names, and an older folder with a backup and a shapefile.

    Farm North/JOB.Path           three path lines (a header, a southern and a
                                  northern northing), CR LF ends, the last
                                  line without an end
    Farm North/Mark.PATH          two mark lines: an MB mark and a quoted name
    Farm North/Survey.path        two path lines, LF ends
    Farm North/SURVEY_MARK.path   one mark line, CR ends
    Old/a.path.bak                one path line
    Old/drains.shp                not read by the guidance reader

Run from this folder: python3 make_guidance.py
"""
import os


def write(name, text):
    os.makedirs(os.path.dirname(name), exist_ok=True)
    with open(name, 'wb') as f:
        f.write(text.encode('ascii'))


write('tree/Farm North/JOB.Path',
      'easting,northing,height,a,b,c,d,e\r\n'
      '500100.5,6100200.25,12.5,1,2,3,4,5\r\n'
      '500110,16100210,12.75,1,2,3,4,5')
write('tree/Farm North/Mark.PATH',
      '500120,6100220,13,4,5,6,7,8,mb1,10\r\n'
      '500130,6100230,14,4,5,6,7,8, "Gate" ,10\r\n')
write('tree/Farm North/Survey.path',
      '500200,6100300,20,1,2,3,4,5\n'
      '500210,6100310,21,1,2,3,4,5\n')
write('tree/Farm North/SURVEY_MARK.path', '500220,6100320,22,4,5,6,7,8,BM7,10\r')
write('tree/Old/a.path.bak', '500300,6100400,30,1,2,3,4,5\n')
write('tree/Old/drains.shp', 'not a shape\n')
