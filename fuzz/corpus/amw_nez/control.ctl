*NAME     Northing        Easting         Elevation    Description
mb            1000.000     2000.000    10.000       mb
