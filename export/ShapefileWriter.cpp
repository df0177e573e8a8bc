/*
 * Writes one shapefile set through shapelib under temporary names and moves it to the real names
 * at the end. The calls must come in the order Open, Add for each record, Finish. A failure on the
 * way sets m_failed and m_error, after which Add refuses records and the temporary files are
 * removed. Geometry and table rows are tied together by the record number shapelib returns for
 * each shape. The two functions at the end build the projection texts that a caller can hand to
 * Finish.
 */
#include "export/ShapefileWriter.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <shapefil.h>

#include "core/Units.h"
#include "export/ExportFile.h"
#include "import/ShapefileImport.h"

using core::kUnitFeet;
using core::kUnitFeetInches;
using core::kUnitMetres;
using core::kUnitUsSurveyFeet;

namespace exportfmt {

namespace {

// The header keeps both handles as void*, so that a file including it does not need shapefil.h;
// the casts back are confined to these two helpers.
SHPHandle Shp(void* p)
{
    return static_cast<SHPHandle>(p);
}
DBFHandle Dbf(void* p)
{
    return static_cast<DBFHandle>(p);
}

std::string TempStem(const std::string& stem)
{
    // The process id keeps two running programs apart and the counter keeps two writers in one
    // program apart. With process 812 and the first writer, "/out/road" becomes
    // "/out/.road~812_0"; a stem without a slash stays relative to the current folder.
    static std::atomic<int> counter{0};
    // A name in the target's folder, so that the renames stay on one file system.
    const auto slash = stem.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : stem.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? stem : stem.substr(slash + 1);
    return folder + "." + name + "~" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

}  // namespace

CShapefileWriter::CShapefileWriter(std::string stem, int shapeType, std::vector<DbfField> fields)
    : m_stem(std::move(stem)), m_type(shapeType), m_fields(std::move(fields))
{
}

CShapefileWriter::~CShapefileWriter()
{
    // Does nothing after a successful Finish, which has closed the handles and cleared m_temp.
    // Otherwise the abandoned export is closed and its temporary files are deleted.
    Discard();
}

std::string CShapefileWriter::Fit(const std::string& text, int width)
{
    // A negative width counts as 0. With width 4, "12.345" becomes "12.3" and "AB" gets two blanks
    // after it; a number that is too long loses its last characters and is not rounded.
    std::string out = text.substr(0, static_cast<std::size_t>(std::max(width, 0)));
    out.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
    return out;
}

bool CShapefileWriter::Open()
{
    // The hooks' error text is cleared before the first file is created, because Finish reads it
    // to learn whether a write failed and must not see one left by earlier work.
    m_temp = TempStem(m_stem);
    import::ClearError();
    m_shp = SHPCreateLL((m_temp + ".shp").c_str(), m_type, import::Hooks());
    if (!m_shp) {
        m_error = std::string(kUnableToOpenOutput) + "\n" + ShpPath();
        m_failed = true;
        return false;
    }
    if (!m_fields.empty()) {
        m_dbf = DBFCreateLL((m_temp + ".dbf").c_str(), nullptr, import::Hooks());
        if (!m_dbf) {
            m_error = std::string(kUnableToOpenOutput) + "\n" + DbfPath();
            m_failed = true;
            Discard();
            return false;
        }
        // The table says when it was written.
        const std::time_t now = std::time(nullptr);
        std::tm today{};
        localtime_r(&now, &today);
        // tm_year counts from 1900, which is the form shapelib takes, while tm_mon counts from 0
        // and needs the 1 added: 5 March 2024 is passed as 124, 3, 5.
        DBFSetLastModifiedDate(Dbf(m_dbf), today.tm_year, today.tm_mon + 1, today.tm_mday);
        DBFSetWriteEndOfFileChar(Dbf(m_dbf), 1);
        for (const DbfField& f : m_fields)
            if (DBFAddNativeFieldType(Dbf(m_dbf), f.name.c_str(), f.type, f.width, f.decimals) <
                0) {
                m_error = "The field " + f.name + " could not be added to " + DbfPath();
                m_failed = true;
                Discard();
                return false;
            }
    }
    return true;
}

bool CShapefileWriter::Add(const std::vector<double>& x, const std::vector<double>& y,
                           const std::vector<double>& z, const std::vector<std::string>& values)
{
    if (!m_shp || m_failed) return false;
    // x gives the number of vertices, so y must hold at least as many values. z may be shorter or
    // empty; the missing heights become 0.
    const int n = static_cast<int>(x.size());
    std::vector<double> zs(z);
    zs.resize(x.size(), 0.0);
    std::vector<double> m(x.size(), 0.0);
    const int start = 0;
    const bool point = m_type == SHPT_POINT || m_type == SHPT_POINTZ;
    SHPObject* object = point ? SHPCreateObject(m_type, -1, 0, nullptr, nullptr, n, x.data(),
                                                y.data(), zs.data(), m.data())
                              : SHPCreateObject(m_type, -1, 1, &start, nullptr, n, x.data(),
                                                y.data(), zs.data(), m.data());
    // The shape number -1 appends. The record number that comes back is also the row used in the
    // table below, which keeps shape and attributes in step.
    const int written = object ? SHPWriteObject(Shp(m_shp), -1, object) : -1;
    if (object) SHPDestroyObject(object);
    if (written < 0) {
        m_error = "A record could not be written to " + ShpPath();
        m_failed = true;
        return false;
    }
    if (m_dbf) {
        for (std::size_t f = 0; f < m_fields.size(); ++f) {
            std::string text = Fit(f < values.size() ? values[f] : "", m_fields[f].width);
            if (!DBFWriteAttributeDirectly(Dbf(m_dbf), written, static_cast<int>(f), text.data())) {
                m_error = "A record could not be written to " + DbfPath();
                m_failed = true;
                return false;
            }
        }
    }
    ++m_records;
    return true;
}

bool CShapefileWriter::Finish(const std::string& projection)
{
    if (!m_shp) {
        if (m_error.empty()) m_error = std::string(kUnableToOpenOutput) + "\n" + ShpPath();
        return false;
    }
    // Closing comes before the error check because shapelib writes the final headers on closing,
    // so a full disk may show only here.
    SHPClose(Shp(m_shp));
    m_shp = nullptr;
    if (m_dbf) {
        DBFClose(Dbf(m_dbf));
        m_dbf = nullptr;
    }
    if (!import::LastError().empty() && !m_failed) {
        m_error =
            "The shapefile " + ShpPath() + " could not be written (" + import::LastError() + ")";
        m_failed = true;
    }
    if (m_failed) {
        Discard();
        return false;
    }
    if (!projection.empty()) {
        std::string reason;
        if (!WriteWholeFile(m_stem + ".prj", projection, &reason)) {
            m_error = CannotCreateText(m_stem + ".prj", reason);
            Discard();
            return false;
        }
    }
    // Without fields Open made no table, so a ".dbf" must not be renamed. rename replaces an
    // existing target, which is how an earlier export gives way to this one.
    std::vector<const char*> extensions = {".shp", ".shx"};
    if (!m_fields.empty()) extensions.push_back(".dbf");
    for (const char* ext : extensions) {
        if (std::rename((m_temp + ext).c_str(), (m_stem + ext).c_str()) != 0) {
            m_error = std::string(kUnableToOpenOutput) + "\n" + m_stem + ext + " (" +
                      std::strerror(errno) + ")";
            Discard();
            return false;
        }
    }
    m_temp.clear();
    return true;
}

void CShapefileWriter::Discard()
{
    if (m_shp) SHPClose(Shp(m_shp));
    if (m_dbf) DBFClose(Dbf(m_dbf));
    m_shp = m_dbf = nullptr;
    if (!m_temp.empty())
        for (const char* ext : {".shp", ".shx", ".dbf"}) std::remove((m_temp + ext).c_str());
    m_temp.clear();
}

std::string UtmProjectionText(int zone, bool northern, int lengthUnit)
{
    if (zone < 1 || zone > 60) return "";
    const char* unit = nullptr;
    double metresPerUnit = 1;
    switch (lengthUnit) {
    case kUnitMetres:
        unit = "UNIT[\"Meter\",1.0]";
        break;
    case kUnitFeet:
    case kUnitFeetInches:
        unit = "UNIT[\"Foot\",0.3048]";
        metresPerUnit = 0.3048;
        break;
    case kUnitUsSurveyFeet:
        unit = "UNIT[\"Foot_US\",0.3048006096012192]";
        // False easting and northing have to be given in the grid's own unit: 500000 m becomes
        // about 1640416.667 US survey feet, or 1640419.948 international feet.
        metresPerUnit = 1200.0 / 3937.0;
        break;
    default:
        return "";
    }
    // The central meridian follows from the zone: zone 1 gives -177, zone 33 gives 15 and zone 60
    // gives 177 degrees.
    return Format(
        "PROJCS[\"WGS_1984_UTM_Zone_%d%c\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
        "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
        "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
        "PARAMETER[\"False_Easting\",%.10g],PARAMETER[\"False_Northing\",%.10g],"
        "PARAMETER[\"Central_Meridian\",%.1f],PARAMETER[\"Scale_Factor\",0.9996],"
        "PARAMETER[\"Latitude_Of_Origin\",0.0],%s]",
        zone, northern ? 'N' : 'S', 500000.0 / metresPerUnit,
        northern ? 0.0 : 10000000.0 / metresPerUnit, 6.0 * zone - 183.0, unit);
}

std::string GeographicProjectionText()
{
    return "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298."
           "257223563]],"
           "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
}

}  // namespace exportfmt
