/*
 * Builds a KML document as a list of text lines from the parts of the job chosen in the options.
 * KmlExport::Lines writes the header, then each chosen layer in turn, then the footer; a layer
 * gathers grid coordinates, turns them into latitude and longitude with Convert or ConvertAll, and
 * hands them to a placemark writer. Placemarks are appended at the end, while styles found
 * necessary on the way are inserted near the top, before the styles already there. Positions in
 * the list therefore shift whenever a style is added and must not be kept.
 */
#include "export/KmlExport.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/Arcs.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "export/ExportFile.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "gridlp/GradingGrid.h"
#include "hydrology/DrainageLines.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "platform/Prompt.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/ShadeBands.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"

using core::kUnitMetres;
using surface::kSurfaceDesign;
using surface::kSurfacePonding;
using surface::SurfaceColourBand;

namespace exportfmt {

namespace {

// Infinite and not-a-number values count as missing, and so does anything beyond 1e10 in size,
// which no real height reaches.
bool Missing(double v)
{
    return !std::isfinite(v) || std::fabs(v) > 1e10;
}

// The band cutter's pieces collected as interleaved corners.
class PieceSink : public surface::ShadeSink {
public:
    // Keeps a reference, so the vector must outlive the sink.
    explicit PieceSink(std::vector<ShadePiece>& out) : m_out(out) {}
    void FillPolygon(const surface::ShadePoint* corners, int count, std::uint32_t colour) override
    {
        ShadePiece piece;
        piece.colour = colour;
        // Only x and y are kept, two numbers per corner; the heights have done their work once the
        // triangle is cut.
        for (int i = 0; i < count; ++i) {
            piece.xy.push_back(corners[i].x);
            piece.xy.push_back(corners[i].y);
        }
        m_out.push_back(std::move(piece));
    }

private:
    std::vector<ShadePiece>& m_out;
};

}  // namespace

// Cuts the current surface's triangles along its height bands and returns the coloured pieces. The
// result is empty, not an error, when there is no surface or model, no bands or triangles, or when
// the surface is shaded by something other than height.
std::vector<ShadePiece> BuildShadeBands(CBrantlowDoc& doc)
{
    std::vector<ShadePiece> pieces;
    CSurfaceParamsList* list = surface::GetSurfaceList(doc);
    CSurfaceParams* params = list ? list->FindByNumber(doc.m_nCurrentSurface) : nullptr;
    if (!params || params->GetColourBandCount() <= 0) return pieces;
    FormTri* model = surface::CurrentSurfaceModel(doc);
    if (!model || params->GetShadingMode() != surface::kShadeByHeight ||
        model->GetTriangleCount() <= 0)
        return pieces;
    // The bands are copied out once, since the cutter wants them together for every triangle.
    std::vector<SurfaceColourBand> bands(static_cast<std::size_t>(params->GetColourBandCount()));
    for (std::size_t k = 0; k < bands.size(); ++k)
        params->GetColourBand(static_cast<int>(k), bands[k].height, bands[k].colour);
    PieceSink sink(pieces);
    for (int s = 0; s < model->GetTriangleCount(); ++s) {
        if (model->IsDeleted(s) || !model->ValidateTriangle(s)) continue;
        surface::ShadePoint c[3];
        if (!model->GetTriangleCoordinates(s, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y))
            continue;
        model->GetVertexHeights(s, c[0].z, c[1].z, c[2].z);
        // One missing corner height rules out the whole triangle, as its bands could not be
        // placed.
        if (Missing(c[0].z) || Missing(c[1].z) || Missing(c[2].z)) continue;
        // The pieces come back through the sink, which appends them to the result during the call.
        surface::SplitTriangleByBands(c, bands, false, 0.0, &sink, nullptr);
    }
    return pieces;
}

// Puts a ring of interleaved x, y corners into counter-clockwise order, reversing it only when
// needed. Fewer than three corners are left alone.
void MakeCounterClockwise(std::vector<double>& xy)
{
    const std::size_t n = xy.size() / 2;
    if (n < 3) return;
    double s = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        // Sums twice the signed area, positive for a clockwise ring: the square (0,0), (0,1),
        // (1,1), (1,0) gives 0 + 2 + 0 + 0 = 2 and is reversed.
        s += (xy[2 * j] - xy[2 * i]) * (xy[2 * j + 1] + xy[2 * i + 1]);
    }
    // A ring without area has no direction and keeps its order.
    if (s <= 0) return;
    for (std::size_t i = 0; i < n / 2; ++i) {
        // Corners are swapped in pairs from both ends, x with x and y with y; with an odd count
        // the middle one stays.
        std::swap(xy[2 * i], xy[2 * (n - 1 - i)]);
        std::swap(xy[2 * i + 1], xy[2 * (n - 1 - i) + 1]);
    }
}

// Converts the points one by one and stops at the first that fails; the rest of the output is then
// still zero, so the caller must drop it. Y must be at least as long as X.
bool KmlExport::ConvertAll(const std::vector<double>& X, const std::vector<double>& Y,
                           std::vector<double>& lat, std::vector<double>& lon)
{
    lat.assign(X.size(), 0.0);
    lon.assign(X.size(), 0.0);
    for (std::size_t i = 0; i < X.size(); ++i)
        if (!Convert(X[i], Y[i], lat[i], lon[i])) return false;
    return true;
}

// ---- the KML pieces --------------------------------------------------------------------

void KmlExport::WriteKmlHeader(std::vector<std::string>& l)
{
    // Must come first in the list: the styles added later are placed by looking for the first
    // style written here. KML colours are alpha, blue, green, red, so ffff00ff is magenta and
    // ffff0000 is blue.
    l.insert(l.end(), {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                       "<kml xmlns=\"http://www.opengis.net/kml/2.2\"",
                       "xmlns:gx=\"http://www.google.com/kml/ext/2.2\">",
                       "<Document>",
                       "<Style id=\"pushpin\">",
                       "<IconStyle>",
                       "<scale>0.2</scale>",
                       "</IconStyle>",
                       "<LabelStyle>",
                       "<scale>0.2</scale>",
                       "</LabelStyle>",
                       "</Style>",
                       "<Style id=\"cutfillpin\">",
                       "<IconStyle>",
                       "<scale>0.3</scale>",
                       "<color>ff000000</color>",
                       "</IconStyle>",
                       "<LabelStyle>",
                       "<scale>0.4</scale>",
                       "<color>ff000000</color>",
                       "</LabelStyle>",
                       "</Style>",
                       "<Style id=\"major\">",
                       "<LineStyle>",
                       "<color>ffff00ff</color>",
                       "</LineStyle>",
                       "</Style>",
                       "<Style id=\"minor\">",
                       "<LineStyle>",
                       "<color>ffff0000</color>",
                       "</LineStyle>",
                       "</Style>",
                       "<Style id=\"white\">",
                       "<LineStyle>",
                       "<color>ffffffff</color>",
                       "</LineStyle>",
                       "</Style>"});
}

void KmlExport::WriteKmlFooter(std::vector<std::string>& l)
{
    l.push_back("</Document>");
    l.push_back("</kml>");
}

namespace {

// Finds where new styles go. The search minds case, so the styleUrl lines of placemarks do not
// match; without any style the end of the list is returned.
std::size_t FirstStyleLine(const std::vector<std::string>& l)
{
    for (std::size_t i = 0; i < l.size(); ++i)
        if (l[i].find("<Style") != std::string::npos) return i;
    return l.size();
}

void InsertStyle(std::vector<std::string>& l, std::vector<std::string> style)
{
    // Each new style goes in front of the earlier ones, which keeps the styles together and ahead
    // of the placemarks.
    l.insert(l.begin() + static_cast<std::ptrdiff_t>(FirstStyleLine(l)), style.begin(),
             style.end());
}

std::string Hex(std::uint32_t v)
{
    // Eight digits with leading zeros, as KML wants all four colour bytes: 0 becomes 00000000.
    return Format("%08X", v);
}

void Coordinates(std::vector<std::string>& l, const std::vector<double>& lat,
                 const std::vector<double>& lon, const char* suffix)
{
    // KML puts longitude before latitude, the reverse of the parameter order used throughout here.
    for (std::size_t i = 0; i < lat.size(); ++i)
        l.push_back(Format("%.10f,%.10f%s", lon[i], lat[i], suffix));
}

void LinePlacemark(std::vector<std::string>& l, const std::string& name, const std::string& style,
                   const std::vector<double>& lat, const std::vector<double>& lon)
{
    l.insert(l.end(), {"<Placemark>", "<name>" + XmlEscape(name) + "</name>",
                       "<styleUrl>#" + style + "</styleUrl>", "<LineString>", "<coordinates>"});
    Coordinates(l, lat, lon, "");
    l.insert(l.end(), {"</coordinates>", "</LineString>", "</Placemark>"});
}

void ExtrudedLinePlacemark(std::vector<std::string>& l, const std::string& name,
                           const std::string& style, const std::vector<double>& lat,
                           const std::vector<double>& lon, double altitude)
{
    // The extruded line hangs at the given altitude above the ground with a wall down to it; the
    // altitude is written as passed, in metres for KML.
    l.insert(l.end(), {"<Placemark>", "<name>" + XmlEscape(name) + "</name>",
                       "<styleUrl>#" + style + "</styleUrl>", "<LineString>",
                       "<extrude>1</extrude>", "<tessellate>1</tessellate>",
                       "<altitudeMode>relativeToGround</altitudeMode>", "<coordinates>"});
    for (std::size_t i = 0; i < lat.size(); ++i)
        l.push_back(Format("%.10f,%.10f,%.3f", lon[i], lat[i], altitude));
    l.insert(l.end(), {"</coordinates>", "</LineString>", "</Placemark>"});
}

// A ring: heights empty gives ",0.0" corners, else each corner's height + 2.0.
void PolygonPlacemark(std::vector<std::string>& l, const std::string& name,
                      const std::string& style, const std::vector<double>& lat,
                      const std::vector<double>& lon, const std::vector<double>* heights = nullptr,
                      const char* altitudeMode = nullptr)
{
    l.insert(l.end(), {"<Placemark>", "<name>" + XmlEscape(name) + "</name>",
                       "<styleUrl>#" + style + "</styleUrl>", "<Polygon>"});
    if (altitudeMode) l.push_back(std::string("<altitudeMode>") + altitudeMode + "</altitudeMode>");
    l.insert(l.end(), {"<outerBoundaryIs>", "<LinearRing>", "<coordinates>"});
    const std::size_t n = lat.size();
    // Runs one step past the last corner so that the first is repeated, as a KML ring must close:
    // four corners give 0, 1, 2, 3, 0. Callers therefore pass the ring open. An empty ring writes
    // no corners, and the n > 0 test also guards the remainder.
    for (std::size_t k = 0; k <= n && n > 0; ++k) {
        const std::size_t i = k % n;
        if (heights)
            l.push_back(Format("%.10f,%.10f,%.3f", lon[i], lat[i], (*heights)[i] + 2.0));
        else
            l.push_back(Format("%.10f,%.10f,0.0", lon[i], lat[i]));
    }
    l.insert(l.end(), {"</coordinates>", "</LinearRing>", "</outerBoundaryIs>", "</Polygon>",
                       "</Placemark>"});
}

void KmlPoint(std::vector<std::string>& l, const std::string& id, double lat, double lon)
{
    // Without an id the attribute is left out altogether, not written empty.
    l.push_back(id.empty() ? "<Point>" : "<Point id=\"" + id + "\">");
    l.push_back(Format("<coordinates>%.10f,%.10f</coordinates>", lon, lat));
    l.push_back("</Point>");
}

// Opens a placemark that may take several points; it must be closed with EndPointPlacemark.
void BeginPointPlacemark(std::vector<std::string>& l, const std::string& name)
{
    l.insert(l.end(), {"<Placemark>", "<name>" + XmlEscape(name) + "</name>",
                       "<styleUrl>#pushpin</styleUrl>", "<MultiGeometry>"});
}

void EndPointPlacemark(std::vector<std::string>& l)
{
    l.insert(l.end(), {"</MultiGeometry>", "</Placemark>"});
}

}  // namespace

// Does not look for an existing style of that id, so it is to be called once per id in a document.
void KmlExport::InsertFlowStyle(std::vector<std::string>& l, const std::string& id, int width,
                                std::uint32_t lineColour, std::uint32_t fillColour)
{
    InsertStyle(l, {"<Style id=\"" + id + "\">", "<LineStyle>", Format("<width>%d</width>", width),
                    "<color>" + Hex(lineColour) + "</color>", "</LineStyle>", "<PolyStyle>",
                    "<color>" + Hex(fillColour) + "</color>", "</PolyStyle>", "</Style>"});
}

std::string KmlExport::InsertFillStyle(std::vector<std::string>& l, std::uint32_t lineColour,
                                       std::uint32_t fillColour)
{
    // The counter makes the id new on each call, so two strings of the same colours still get a
    // style each. The caller must use the id returned.
    const std::string id = Format("name%d", m_styleCounter++);
    InsertStyle(l, {"<Style id=\"" + id + "\">", "<LineStyle>",
                    "<color>" + Hex(lineColour) + "</color>", "</LineStyle>", "<PolyStyle>",
                    "<color>" + Hex(fillColour) + "</color>", "</PolyStyle>", "</Style>"});
    return id;
}

// Adds a fill style unless it is there already, so that thousands of pieces can share one per
// colour. The zero alpha of the line colour hides the outlines between neighbouring pieces.
void KmlExport::InsertShadeStyle(std::vector<std::string>& l, const std::string& id,
                                 const std::string& colour)
{
    const std::string open = "<Style id=\"" + id + "\">";
    for (const std::string& line : l) {
        // Styles stand ahead of the placemarks, so the search can end at the first one instead of
        // reading the whole document.
        if (line.find("<Placemark") != std::string::npos) break;
        if (line == open) return;
    }
    InsertStyle(l, {open, "<LineStyle>", "<color>00000000</color>", "</LineStyle>", "<PolyStyle>",
                    "<color>" + colour + "</color>", "</PolyStyle>", "</Style>"});
}

// Writes one string as a line, or as a polygon when its ends meet. False means that a point could
// not be converted and nothing was added; a string with too few points is skipped with true.
bool KmlExport::WriteString(std::vector<std::string>& l, CStringStore& store, int i)
{
    const int n = store.GetVertexCount(i);
    if (n <= 0) return true;
    // The spacing passed for points along an arc, in the job's length unit: 5 for metres, 15
    // otherwise.
    const double step = m_doc.m_nLengthUnit == kUnitMetres ? 5.0 : 15.0;
    std::vector<double> X, Y, Z;
    for (int r = 0; r < n; ++r) {
        if (m_doc.m_points.FindPoint(store.GetVertexPoint(i, r)) < 0) continue;
        // The vertex before an arc vertex is left to the arc, which gets it as its start. With
        // types 0, 0, 1, 0, vertex 0 is added, vertex 1 is skipped, and vertex 2 adds the arc from
        // 1 through 2 to 3.
        if (r < n - 1 && store.GetVertexTypeByte(i, r + 1) != 0) continue;
        const int type = store.GetVertexTypeByte(i, r);
        double x = 0, y = 0, z = 0;
        // A vertex with a type is the middle of an arc and needs a neighbour on both sides; at
        // either end of the string it is treated as a plain point. The sign of the type gives the
        // direction passed on.
        if (type != 0 && r > 0 && r < n - 1) {
            double sx, sy, sz, ex, ey, ez;
            if (store.GetVertexCoordinates(i, r - 1, &sx, &sy, &sz, 0) &&
                store.GetVertexCoordinates(i, r, &x, &y, &z, 0) &&
                store.GetVertexCoordinates(i, r + 1, &ex, &ey, &ez, 0))
                AddArcPoints(X, Y, Z, sx, sy, sz, x, y, z, ex, ey, ez, type > 0 ? 1 : -1, step);
            continue;
        }
        if (!store.GetVertexCoordinates(i, r, &x, &y, &z, 0)) continue;
        // Drops a point equal to the one before, such as the end of an arc that the arc's own
        // points already reached.
        if (!X.empty() && X.back() == x && Y.back() == y) continue;
        X.push_back(x);
        Y.push_back(y);
    }
    std::vector<double> lat, lon;
    if (!ConvertAll(X, Y, lat, lon)) return false;  // this string only
    if (lat.size() < 2) return true;
    const std::string name = store.GetStringName(i);
    // Full alpha over the low 24 bits of the string's colour.
    const std::uint32_t line =
        0xFF000000u | (static_cast<std::uint32_t>(store.GetStringColour(i)) & 0xFFFFFFu);
    // Tested in degrees: 1e-6 of latitude is about 0.1 metres on the ground, so ends that close
    // make a ring.
    if (std::fabs(lat.front() - lat.back()) < 1e-6 && std::fabs(lon.front() - lon.back()) < 1e-6) {
        // Zero is fully transparent, so a ring that is not marked closed, or has no layer, shows
        // its outline only. Otherwise the layer's colour is used at about half strength, alpha 80.
        std::uint32_t fill = 0;
        std::uint32_t layerFill = 0;
        if (store.IsStringClosed(i) && store.FindStringLayer(i, &layerFill))
            fill = 0x80000000u | (layerFill & 0xFFFFFFu);
        const std::string style = InsertFillStyle(l, line, fill);
        // The last point repeats the first, and PolygonPlacemark adds the closing corner itself.
        lat.pop_back();
        lon.pop_back();
        PolygonPlacemark(l, name, style, lat, lon);
    } else {
        LinePlacemark(l, name, "major", lat, lon);
    }
    return true;
}

// Appends the whole document to the list. Outside the strings, the first point that cannot be
// converted ends the export with false; the list then holds an unfinished document without a
// footer and must not be used.
bool KmlExport::Lines(std::vector<std::string>& l)
{
    WriteKmlHeader(l);
    // May be null in a job without a field; the section loops test it.
    CField* field = fields::GetField(m_doc);
    // Section tours: one FlyTo per outline vertex.
    for (int s = 0; field && s < field->GetSectionCount(); ++s) {
        std::vector<double> X, Y, lat, lon;
        if (!field->GetSectionOutline(s, X, Y) || X.size() < 2) continue;
        if (!ConvertAll(X, Y, lat, lon)) return false;
        l.insert(l.end(), {"<gx:Tour>", Format("<name>tour_section%d</name>", s), "<gx:Playlist>"});
        for (std::size_t i = 0; i < lat.size(); ++i) {
            l.insert(
                l.end(),
                {"<gx:FlyTo>", "<Camera>", Format("<longitude>%.8f</longitude>", lon[i]),
                 Format("<latitude>%.8f</latitude>", lat[i]), "<altitude>30.000</altitude>",
                 "<heading>0.000</heading>", "<tilt>0.000</tilt>", "</Camera>", "</gx:FlyTo>"});
        }
        l.insert(l.end(), {"</gx:Playlist>", "</gx:Tour>"});
    }
    // Cut/fill pins at the nodes of the plan view's grids.
    if (options.cutFills) {
        for (std::size_t k = 0; k < grids.size(); ++k) {
            std::vector<double> X, Y, D;
            if (grids[k]) grids[k]->GetNodeCutFill(X, Y, D);
            // A missing grid and one without nodes are treated alike: the user is told and the
            // other grids still go out.
            if (X.empty()) {
                platform::CurrentPrompt().Message(kLatLongNoGridCutFill);
                continue;
            }
            for (std::size_t i = 0; i < X.size(); ++i) {
                // Values below -995 get no pin instead of a label as a huge cut.
                if (D[i] < -995) continue;
                double lat = 0, lon = 0;
                if (!Convert(X[i], Y[i], lat, lon)) return false;
                // The sign becomes a letter: -0.35 gives C0.35 and 0.35 gives F0.35. Exactly zero
                // counts as a cut, C0.00.
                const std::string name =
                    D[i] < 1e-6 ? Format("C%.2f", std::fabs(D[i])) : Format("F%.2f", D[i]);
                l.insert(l.end(), {"<Placemark>", "<name>" + name + "</name>",
                                   "<styleUrl>#cutfillpin</styleUrl>", "<MultiGeometry>"});
                // Grid and node index together keep the ids apart between grids; skipped nodes
                // leave gaps in the numbers.
                KmlPoint(l, Format("pos%zu_%zu", k, i), lat, lon);
                EndPointPlacemark(l);
            }
        }
    }
    // Control points, then points, in number order.
    const CPointDatabase& points = m_doc.m_points;
    for (int block = 0; block < 2; ++block) {
        // Block 0 holds the control points and block 1 the points. Only block 0 filters by code,
        // so block 1 takes control points as well.
        if (block == 0 ? !options.controlPoints : !options.points) continue;
        // Without labels all the points of a block share a single unnamed placemark, opened here
        // and closed after the loop; with labels each point needs a placemark of its own to carry
        // its name.
        if (options.label == 0) BeginPointPlacemark(l, "");
        for (std::int32_t p = 0; p < points.GetCount(); ++p) {
            // Walks the index by number, not the records, to get number order; entries without a
            // record or with a number of zero or less are passed over.
            const std::int32_t rec = points.GetByNumberIndex(p);
            if (rec < 0 || points.GetPointNumber(rec) <= 0) continue;
            if (block == 0 && !IsControlCode(points.GetCode(rec))) continue;
            double lat = 0, lon = 0;
            if (!Convert(points.GetX(rec), points.GetY(rec), lat, lon)) return false;
            const int number = points.GetPointNumber(rec);
            if (options.label == 0) {
                KmlPoint(l, Format("pt%d", number), lat, lon);
                continue;
            }
            // Label 1 is the number, 2 the code, and any other value the description.
            const std::string label = options.label == 1   ? Format("%d", number)
                                      : options.label == 2 ? points.GetCode(rec)
                                                           : points.GetDescription(rec);
            BeginPointPlacemark(l, label);
            KmlPoint(l, "", lat, lon);
            EndPointPlacemark(l);
        }
        if (options.label == 0) EndPointPlacemark(l);
    }
    if (options.strings) {
        for (const auto& folder : m_doc.m_folders) {
            // Folders may be empty or have no store. The result of WriteString is not looked at
            // below, so a string that cannot be converted is left out and the rest go on.
            CStringStore* store = folder ? folder->GetStore() : nullptr;
            for (int i = 0; store && i < store->GetStringCount(); ++i)
                if (store->IsStringVisible(i)) WriteString(l, *store, i);
        }
    }
    if (options.background) {
        std::vector<ShadePiece> pieces = BuildShadeBands(m_doc);
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            // KML expects outer rings counter-clockwise, while the cut pieces may run either way.
            MakeCounterClockwise(pieces[k].xy);
            std::vector<double> X, Y, lat, lon;
            for (std::size_t j = 0; j + 1 < pieces[k].xy.size(); j += 2) {
                X.push_back(pieces[k].xy[j]);
                Y.push_back(pieces[k].xy[j + 1]);
            }
            if (!ConvertAll(X, Y, lat, lon)) return false;
            // Half-strength alpha and six digits of colour, which also name the style: 0xFF8000
            // gives 80FF8000 and the id c80FF8000, shared by the pieces of that colour.
            const std::string colour = Format("80%06X", pieces[k].colour & 0xFFFFFFu);
            InsertShadeStyle(l, "c" + colour, colour);
            PolygonPlacemark(l, Format("shade%zu", k), "c" + colour, lat, lon);
        }
    }
    if (options.triangles) {
        FormTri* model = surface::CurrentSurfaceModel(m_doc);
        const bool ponding = model && model->GetSurfaceKind() == kSurfacePonding;
        for (int s = 0; model && s < model->GetTriangleCount(); ++s) {
            if (model->IsDeleted(s) || !model->ValidateTriangle(s)) continue;
            std::vector<double> X(3), Y(3), H(3), lat, lon;
            if (!model->GetTriangleCoordinates(s, X[0], Y[0], X[1], Y[1], X[2], Y[2])) continue;
            model->GetVertexHeights(s, H[0], H[1], H[2]);
            if (Missing(H[0]) || Missing(H[1]) || Missing(H[2])) continue;
            // Swapping two corners turns the triangle round; the heights must move with them or
            // they would end up on the wrong corners.
            if (model->IsClockwise(s)) {
                std::swap(X[1], X[2]);
                std::swap(Y[1], Y[2]);
                std::swap(H[1], H[2]);
            }
            if (ponding) {
                // On a ponding surface, triangles within 0.005 of zero at all three corners hold
                // no water worth showing and are left out.
                if (std::fabs(H[0]) <= 0.005 && std::fabs(H[1]) <= 0.005 &&
                    std::fabs(H[2]) <= 0.005)
                    continue;
                // The sign is turned so that a value of -0.30 stands 0.30 above the ground,
                // matching the relativeToGround mode chosen below.
                for (double& h : H) h = -h;
            }
            // The nudge is added first, so it is in the job's unit. A height of 100 feet with no
            // nudge becomes 30.48 metres, and PolygonPlacemark adds its 2.0, giving 32.480.
            for (double& h : H) {
                h += options.triangleNudge;
                ConvertLength(m_doc.m_nLengthUnit, kUnitMetres, &h);  // KML altitudes are metres
            }
            if (!ConvertAll(X, Y, lat, lon)) return false;
            InsertShadeStyle(l, "c80000000", "80000000");
            PolygonPlacemark(l, Format("shade%d", s), "c80000000", lat, lon, &H,
                             ponding ? "relativeToGround" : "absolute");
        }
    }
    if (options.contours) {
        CContours* contours = surface::GetContours(m_doc);
        std::shared_ptr<platform::Stream> stream;
        std::int64_t position = 0;
        // Only a return of 1 means that the stream is open; otherwise the layer is left out
        // without a message.
        if (contours &&
            contours->OpenContourStream(m_doc.m_nCurrentSurface, stream, position) == 1) {
            int c = 1;
            std::int16_t major = 0, count = 0;
            double level = 0;
            std::vector<double> X, Y, lat, lon;
            // The comma clears both arrays before each read, so that one contour's points cannot
            // run into the next. Any result but 1 ends the loop.
            while (X.clear(), Y.clear(),
                   contours->ReadContour(stream, position, major, level, count, X, Y) == 1) {
                if (!ConvertAll(X, Y, lat, lon)) return false;
                // The name is a running number from 1 and the level rounded to a whole number: a
                // first contour at 104.6 is contour1_105.
                LinePlacemark(l, Format("contour%1d_%.0f", c++, level), major ? "major" : "minor",
                              lat, lon);
            }
        }
    }
    if (options.pipes) {
        if (const pipes::CPipes* network = pipes::GetPipes(m_doc)) {
            for (int p = 0; p < network->GetPipeCount(); ++p) {
                const pipes::CPipe& pipe = network->GetPipe(p);
                std::vector<double> lat, lon;
                if (!ConvertAll(pipe.alignmentX, pipe.alignmentY, lat, lon)) return false;
                LinePlacemark(l, pipe.name, "major", lat, lon);
            }
        }
    }
    if (options.sectionLines) {
        for (int s = 0; field && s < field->GetSectionCount(); ++s) {
            std::vector<double> X, Y, RX, RY, lat, lon;
            if (!field->GetSectionOutline(s, X, Y) || X.size() < 2) continue;
            for (std::size_t j = 1; j < X.size(); ++j) {
                const double dx = X[j] - X[j - 1], dy = Y[j] - Y[j - 1];
                const double d = std::hypot(dx, dy);
                // Long edges are split so that the raised line can follow the ground. An edge of
                // 60 gives m = 2 and points at 0 and 25; its end at 60 comes in as the start of
                // the next edge.
                const int m = static_cast<int>(d / 25.0);
                // An edge shorter than 25 gives only its start. As the loop below does not run
                // then, an edge of zero length is not divided by either.
                if (m == 0) {
                    RX.push_back(X[j - 1]);
                    RY.push_back(Y[j - 1]);
                }
                for (int k = 0; k < m; ++k) {
                    RX.push_back(X[j - 1] + dx * (25.0 * k / d));
                    RY.push_back(Y[j - 1] + dy * (25.0 * k / d));
                }
            }
            // Each edge added its start but not its end, so the last vertex is still owed.
            RX.push_back(X.back());
            RY.push_back(Y.back());
            if (!ConvertAll(RX, RY, lat, lon)) return false;
            ExtrudedLinePlacemark(l, Format("section%d", s), "major", lat, lon,
                                  options.sectionNudge);
        }
    }
    if (options.tributaries) {
        // The flow lines of the surface the plan view shows: the design
        // surface's when it is one, else the natural surface's.
        FormTri* model = surface::CurrentSurfaceModel(m_doc);
        hydrology::ExportLines flows;
        if (drainageLines) {
            // The surface must be chosen before the lines are fetched. Without drainage lines the
            // lists stay empty and only the styles below are written.
            drainageLines->UseSurface(model && model->GetSurfaceKind() == kSurfaceDesign);
            drainageLines->GetLinesForExport(flows);
        }
        // One style for each line width from 1 to 7, added once per document because
        // InsertFlowStyle does not check for doubles.
        for (int w = 1; w <= 7; ++w)
            InsertFlowStyle(l, Format("flow%d", w), w, 0xFFFF0000u, 0xFFFF0000u);
        for (std::size_t i = 0; i < flows.classes.size(); ++i) {
            std::vector<double> lat, lon;
            // The flow lists run in parallel: entry i of each belongs to the same two-point line.
            if (!ConvertAll({flows.x1[i], flows.x2[i]}, {flows.y1[i], flows.y2[i]}, lat, lon))
                return false;
            // Keeps the style name within those defined above: class 0 is drawn as flow1 and class
            // 9 as flow5.
            const int cls = std::clamp<int>(flows.classes[i], 1, 5);
            ExtrudedLinePlacemark(l, "flow", Format("flow%d", cls), lat, lon, 0.0);
        }
        for (std::size_t i = 0; i < flows.pondX1.size(); ++i) {
            // A pond entry holds two opposite corners, from which the rectangle is made: (0,0) and
            // (10,5) give (0,0), (10,0), (10,5), (0,5).
            const double a = flows.pondX1[i], b = flows.pondY1[i], c = flows.pondX2[i],
                         d = flows.pondY2[i];
            std::vector<double> lat, lon;
            // The ring's closing corner is added by the polygon writer.
            if (!ConvertAll({a, c, c, a}, {b, b, d, d}, lat, lon)) return false;
            PolygonPlacemark(l, "flow", "flow1", lat, lon);
        }
    }
    // Reached only when all the layers went through, so a finished document always has its closing
    // tags.
    WriteKmlFooter(l);
    return true;
}

}  // namespace exportfmt
