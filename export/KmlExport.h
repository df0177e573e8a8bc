// The KML 2.2 design document (with the gx extension) of the latitude/longitude
// export (export/LatLongExport.h), which a globe viewer shows over its imagery.
// What it draws comes from the export's options; every position goes through
// the export's conversion to WGS-84 latitude and longitude.
//
// KML document, one tag per line, CR LF line ends, UTF-8:
//   header, five fixed styles (pushpin, cutfillpin, major, minor, white),
//   styles added on the way stand before them; a camera tour per grading
//   section; control points and points; strings (closed ones as filled
//   polygons); height-band shading; triangles; contours; pipes; section
//   lines; tributary flow lines and ponds.
// Job texts are escaped. Style ids and point ids are valid XML names
// ("c80BBGGRR" for a shading colour, "pt12" for point 12, "pos0_3" for a
// grid node), and triangle heights are written in metres, which is what KML's
// altitudes are.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "export/LatLongExport.h"

class CBrantlowDoc;
class CStringStore;
namespace gridlp {
class CGrid;
}
namespace hydrology {
class CDrainageLines;
}

namespace exportfmt {

// A shading piece: a band colour (0x00BBGGRR) and 3 or 4 corners, x and y
// interleaved, in job coordinates.
struct ShadePiece {
    std::uint32_t colour = 0;
    std::vector<double> xy;
};

// The pieces of the document's current surface that fall in each of its
// colour bands (cut by the plan view's own band cutter, so the export shows
// exactly what the plan shows). Empty unless the surface is shaded by height
// and has bands. The current surface becomes the document's working model.
std::vector<ShadePiece> BuildShadeBands(CBrantlowDoc& doc);
// Reverses an interleaved polygon whose corners run clockwise (north up).
void MakeCounterClockwise(std::vector<double>& xy);

// The writer of the document for one run of the latitude/longitude export.
class KmlExport {
public:
    // A job position (job units) to latitude and longitude; false when it
    // cannot be converted (the conversion has told why).
    using Conversion = std::function<bool(double x, double y, double& latitude, double& longitude)>;

    // The options, the conversion and the counter of the closed strings'
    // styles are the export's own, which outlive the writer.
    KmlExport(CBrantlowDoc& doc, const LatLongOptions& options, Conversion convert,
              int& styleCounter)
        : m_doc(doc), options(options), m_convert(std::move(convert)), m_styleCounter(styleCounter)
    {
    }

    // What the plan view holds (see LatLongExport).
    std::vector<const gridlp::CGrid*> grids;
    hydrology::CDrainageLines* drainageLines = nullptr;

    // The document's lines, every position converted; false when a
    // conversion that must succeed fails.
    bool Lines(std::vector<std::string>& lines);

    // Pieces of the document.
    static void WriteKmlHeader(std::vector<std::string>& lines);
    static void WriteKmlFooter(std::vector<std::string>& lines);
    // Inserts before the first "<Style" line.
    static void InsertFlowStyle(std::vector<std::string>& lines, const std::string& id, int width,
                                std::uint32_t lineColour, std::uint32_t fillColour);
    std::string InsertFillStyle(std::vector<std::string>& lines, std::uint32_t lineColour,
                                std::uint32_t fillColour);
    static void InsertShadeStyle(std::vector<std::string>& lines, const std::string& id,
                                 const std::string& colour);

private:
    bool Convert(double x, double y, double& latitude, double& longitude)
    {
        return m_convert(x, y, latitude, longitude);
    }
    bool ConvertAll(const std::vector<double>& X, const std::vector<double>& Y,
                    std::vector<double>& lat, std::vector<double>& lon);
    bool WriteString(std::vector<std::string>& lines, CStringStore& store, int i);

    CBrantlowDoc& m_doc;
    const LatLongOptions& options;
    Conversion m_convert;
    int& m_styleCounter;
};

}  // namespace exportfmt
