// The one shapefile writer every shapefile export uses: a main file (.shp),
// its index (.shx) and a dBASE III attribute table (.dbf) under one stem,
// written through shapelib.
//
// Every line or polygon record has exactly one part; PointZ, PolyLineZ and
// PolygonZ records carry M values of 0. The attribute table is dated
// 1 January 2004 whatever the day, declares no code page, and ends with the
// byte 0x1A; each field's text is formatted by the export and written as it
// is, cut or padded with blanks to the field's width.
//
// The three files are written under temporary names in the target's folder
// and take their real names only when all of them were written, so a failed
// export leaves the files it was to replace as they were.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace exportfmt {

inline constexpr const char* kUnableToOpenOutput = "unable to open output file";

struct DbfField {
    std::string name;  // at most 10 characters
    char type;         // 'C', 'N' or 'D'
    int width;
    int decimals;
};

class CShapefileWriter {
public:
    // stem: the path without extension; the files are stem + ".shp", ".shx"
    // and ".dbf" (no table when fields is empty).
    CShapefileWriter(std::string stem, int shapeType, std::vector<DbfField> fields);
    ~CShapefileWriter();
    CShapefileWriter(const CShapefileWriter&) = delete;
    CShapefileWriter& operator=(const CShapefileWriter&) = delete;

    // Creates the files; false with Error() telling why.
    bool Open();
    // One record: a point (x, y, z of one element) or one part through every
    // point given; the table's texts in field order.
    bool Add(const std::vector<double>& x, const std::vector<double>& y,
             const std::vector<double>& z, const std::vector<std::string>& values);
    // Closes the files and gives them their names; with a projection text
    // also writes stem + ".prj". False with Error() when anything failed (no
    // file of the set is then left behind).
    bool Finish(const std::string& projection = "");

    int Records() const { return m_records; }
    const std::string& Error() const { return m_error; }
    std::string ShpPath() const { return m_stem + ".shp"; }
    std::string ShxPath() const { return m_stem + ".shx"; }
    std::string DbfPath() const { return m_stem + ".dbf"; }

    // A field's text as the table holds it: cut or padded to the width.
    static std::string Fit(const std::string& text, int width);

private:
    void Discard();

    std::string m_stem;
    std::string m_temp;  // the temporary stem in the same folder
    int m_type;
    std::vector<DbfField> m_fields;
    void* m_shp = nullptr;
    void* m_dbf = nullptr;
    int m_records = 0;
    bool m_failed = false;
    std::string m_error;
};

// The ".prj" text of the job's grid when it is UTM on WGS84 (georeference
// type 0 with a zone of 1 to 60), in the job's length unit; empty otherwise.
std::string UtmProjectionText(int zone, bool northern, int lengthUnit);
// The ".prj" text of longitudes and latitudes on WGS84.
std::string GeographicProjectionText();

}  // namespace exportfmt
