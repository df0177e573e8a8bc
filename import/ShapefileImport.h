// ESRI shapefiles: the main file (.shp), its index (.shx) and the dBASE III
// attribute table (.dbf), read and written through shapelib.
//
// This header holds what the reader and the exports share: opening the
// partner files of a shapefile whatever the case of their names (a file
// "POINTS.SHP" has its table in "points.DBF" just as well), and shapelib's
// complaints caught as text instead of going to standard error.
//
// The import (CShapeFileReader) reads the whole file before it touches the
// job: every record and the attribute table are checked first, so that a
// damaged file is refused with a message and nothing of it lands in the job.
// Shapes become survey points numbered on from the job's highest number;
// lines and (when the user wants them so) polygon rings become strings of
// the folder "Esri" ("Discon1" for natural breaklines, "Discon2" for design
// ones). Heights come from the shapes' Z values or from a column of the
// attribute table the user chooses. Longitudes and latitudes are projected
// into the job's UTM grid.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <shapefil.h>

#include "import/ImportReader.h"
#include "platform/LargeBuffer.h"

class CBrantlowDoc;

namespace import {

// ---- shared by reader and writers -------------------------------------------------

// shapelib's file hooks: a file to read that does not exist under the name
// asked for is looked for in its folder without regard to case; shapelib's
// error messages are kept (LastError) instead of printed.
SAHooks* Hooks();
// The last message shapelib gave on this thread (cleared by ClearError).
std::string LastError();
void ClearError();

// The file in path's folder whose name is path's stem followed by the
// extension (".dbf"), compared without case; empty when there is none.
std::string FindPartner(const std::string& path, const std::string& extension);

// Whether the text ends in the extension, without regard to case.
bool EndsWithNoCase(const std::string& text, const std::string& extension);

// ---- the import ----------------------------------------------------------------------

inline constexpr double kShapeNoValue = 1e15;
// Heights outside this window, in metres, are no value.
inline constexpr double kLowestHeight = -1000.0;
inline constexpr double kHighestHeight = 9999.0;

inline constexpr const char* kShapeInitialName = "*.shp";
inline constexpr const char* kShapeFilter = "SHP files (*.shp)|*.shp||";
inline constexpr const char* kMessageStart =
    "Reading Shape File\nThis message displayed if no valid heights are found\n";
inline constexpr const char* kPolygonQuestion = "Do we store polygons as string ?";
inline constexpr const char* kNaturalDesignQuestion =
    "Are we importing Natural / Design strings ?\n\nYes: Design strings\nNo: Natural strings";
inline constexpr const char* kBreaklineQuestion = "Are they breaklines Yes / No ?";
inline constexpr const char* kLatLongQuestion =
    "Every position of %s lies within 180 degrees of longitude and 90 of latitude.\n"
    "Are they longitudes and latitudes (to be projected into the job's UTM grid)?";
inline constexpr const char* kNoDbf = "No elevation data in shape file and no database file (.dbf)";
inline constexpr const char* kNoHeights = "Warning - shape file contains no height data.";

// What the user chose in the attribute-table chooser (indexes into the
// field names; -1 for none).
struct DbfChoice {
    int height = -1;
    int designHeight = -1;
};

// The questions of the import that need more than yes or no. The import
// dialog's windows answer them (import/ui/ShapeFileDialogs); without them
// the import takes the defaults below.
class ShapeUi {
public:
    virtual ~ShapeUi() = default;
    // The attribute-table chooser ("Select DBF header for height."): false
    // on Cancel (no column chosen).
    virtual bool ChooseDbfColumns(const std::vector<std::string>& names, DbfChoice& choice) = 0;
    // The length unit of the file's grid coordinates and heights (0 metres,
    // 1 feet, 4 US survey feet), starting at the job's; false on Cancel.
    virtual bool ChooseFileUnit(int jobUnit, int& fileUnit) = 0;
};
// Installed by the program's import windows; null restores the defaults.
void SetShapeUi(std::shared_ptr<ShapeUi> ui);
ShapeUi* CurrentShapeUi();

// The column the chooser selects when it opens: the first field whose
// lower-cased name contains "elevation", else "height", else "elev"; -1 when
// none does.
int PreselectedHeightColumn(const std::vector<std::string>& names);

// The attribute table of a shapefile.
struct DbfTable {
    std::vector<std::string> names;  // field names as stored (at most 11 characters)
    std::int32_t records = 0;
    // By record (both empty when only the header was read):
    std::vector<bool> deleted;
    std::vector<std::vector<std::string>> values;  // by record, then field: the trimmed texts
};

// Reads the whole table (with `values` false only the field names and the
// record count, which are checked all the same); false with a reason when it
// cannot be opened or is damaged (a header or record count the file's length
// cannot hold).
bool ReadDbfTable(const std::string& path, DbfTable& table, std::string& error, bool values = true);

// A dBASE number as the import reads a height: optional sign, digits with a
// decimal point, optional exponent; reading stops at the first character
// that cannot continue the number. Blanks only read as no value; a text
// without a number, or with an exponent without digits, is not a number
// (NaN), which the job refuses.
double DbfNumber(const std::string& text);

class CShapeFileReader {
public:
    // One shape of the file: where its vertices and its parts' starts lie in
    // the reader's columns (Z and M where the type has them; no Z for types
    // without).
    struct Shape {
        std::int32_t record = 0;  // index in the file (and in the attribute table)
        std::int32_t vertices = 0;
        std::int32_t parts = 0;
        std::int64_t firstVertex = 0;
        std::int64_t firstPart = 0;
    };

    // Reads and checks the main file (with its index) and, when it has one,
    // the attribute table. False, with Error() telling why, when the file
    // cannot be opened or is damaged; nothing is kept then.
    bool Read(const std::string& path);
    const std::string& Error() const { return m_strError; }

    int ShapeType() const { return m_nShapeType; }
    // The shapes with vertices, in file order.
    const platform::LargeVector<Shape>& Shapes() const { return m_Shapes; }
    std::span<const double> X(const Shape& s) const { return Column(m_x, s); }
    std::span<const double> Y(const Shape& s) const { return Column(m_y, s); }
    // Empty for types without Z.
    std::span<const double> Z(const Shape& s) const
    {
        return m_z.empty() ? std::span<const double>() : Column(m_z, s);
    }
    // The first vertex of each part, counted within the shape.
    std::span<const int> PartStarts(const Shape& s) const
    {
        return {m_partStarts.data() + s.firstPart, static_cast<std::size_t>(s.parts)};
    }
    bool HasZ() const;
    bool HasDbf() const { return m_bHasDbf; }
    const DbfTable& Dbf() const { return m_Dbf; }
    // The .prj beside the file, empty when there is none.
    const std::string& Projection() const { return m_strPrj; }
    std::int64_t VertexCount() const { return static_cast<std::int64_t>(m_x.size()); }

    // The line of the message text that names the shape type ("Polyline\n").
    static std::string TypeLine(int shapeType);
    // Whether the import reads this type (1, 3, 5, 11, 13, 15, 25).
    static bool IsReadType(int shapeType);

private:
    bool ReadOpened(SHPHandle shp, const std::string& name);
    void Clear();
    static std::span<const double> Column(const platform::LargeVector<double>& c, const Shape& s)
    {
        return {c.data() + s.firstVertex, static_cast<std::size_t>(s.vertices)};
    }

    std::string m_strError;
    int m_nShapeType = 0;
    platform::LargeVector<Shape> m_Shapes;
    // Every vertex of the shapes, shape after shape.
    platform::LargeVector<double> m_x, m_y, m_z;
    std::vector<int> m_partStarts;
    bool m_bHasDbf = false;
    DbfTable m_Dbf;
    std::string m_strPrj;
};

// The user's answers, gathered before anything is added.
struct ShapeImportOptions {
    bool polygonsAsStrings = true;  // type 5: rings become strings, else one point per polygon
    bool zIsDesign = false;         // type 13: Z values are design heights
    int stringKind = 0;             // 0 ordinary strings, 1 natural, 2 design breaklines
    bool geographic = false;        // X and Y are longitude and latitude
    int fileUnit = 0;               // of grid coordinates and heights
    DbfChoice columns;              // attribute-table columns for the heights
};

struct ShapeImportResult {
    std::int64_t points = 0;
    std::int64_t strings = 0;
    std::int64_t withHeight = 0;    // points given a height or design height
    std::int64_t notProjected = 0;  // positions that could not be projected (left out)
    int zone = 0;                   // the UTM zone of projected positions
    std::string folder;             // the string folder filled, empty when none
    // The positions the job could not keep (by their place among the file's
    // positions), and why.
    import::ImportSummary refused;
};

// Whether every position of the file lies within 180 and 90 degrees.
bool LooksGeographic(const CShapeFileReader& reader);
// Whether the .prj text names a geographic (GEOGCS) or projected (PROJCS)
// system: 1 geographic, 0 projected, -1 none or not told.
int ProjectionKind(const std::string& prj);

// Adds what the reader holds to the job with the options given. Every
// position is converted before anything is added.
ShapeImportResult AddShapesToJob(CBrantlowDoc& doc, const CShapeFileReader& reader,
                                 const ShapeImportOptions& options, platform::Progress& progress);

// The import dialog's reader (flag m_bShape, button 1041): the file, the
// questions, the points and strings, and the messages.
import::ImportSummary ButtonShape(import::ImportContext& context);

}  // namespace import
