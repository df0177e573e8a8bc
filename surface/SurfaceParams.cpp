/*
 * Holds the parameters of one surface: extent, height range, forming and display options, and the
 * selections, contour sets, polylines and colour bands attached to it. The set-up methods share
 * one path: the extent comes from the points, FindHeights works out the range according to the
 * kind, StoreHeights keeps it, and the contour sets take their levels and intervals from it.
 * Contour defaults from the settings are loaded last where they apply, so they override computed
 * intervals. Contour set 0 is the minor and set 1 the major one, an order several methods rely on.
 * Most setters call Mark().
 */
#include "surface/SurfaceParams.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "core/AttributeTable.h"
#include "core/PointDatabase.h"
#include "platform/Cp1252.h"
#include "platform/Settings.h"

using surface::CutSurfaceText;
using surface::kSurfaceCombined;
using surface::kSurfaceDesign;
using surface::kSurfaceDifference;
using surface::kSurfaceNatural;
using surface::kSurfacePonding;
using surface::SurfaceColourBand;

namespace {

constexpr const char* kContoursSection = "Contours";
constexpr const char* kPondDepth = "PondDepth";

// Checked access for the range, layer, polyline and colour band lists: a bad position throws
// std::invalid_argument with the given text instead of reading outside the vector.
template <class T>
T& At(std::vector<T>& list, int position, const char* what)
{
    if (position < 0 || static_cast<std::size_t>(position) >= list.size())
        throw std::invalid_argument(what);
    return list[static_cast<std::size_t>(position)];
}

template <class T>
const T& At(const std::vector<T>& list, int position, const char* what)
{
    if (position < 0 || static_cast<std::size_t>(position) >= list.size())
        throw std::invalid_argument(what);
    return list[static_cast<std::size_t>(position)];
}

// A decimal text of the settings; a text that is no finite number gives 0,
// as the text-to-number conversion of the settings always has.
double DecimalOf(const std::string& text)
{
    // strtod takes the leading number, so "1.5 m" gives 1.5 and "abc" gives 0; the finite test
    // turns an infinite, overflowing or NaN result into 0 as well.
    double v = std::strtod(text.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

// Zero and anything smaller than 0.001 in magnitude count as no height, so a record without a
// height cannot pull the lowest value to 0. NaN fails both comparisons and is rejected too.
bool ValidScanHeight(double h)
{
    double a = std::fabs(h);
    return a >= 0.001 && a <= 1e10;
}

}  // namespace

std::string surface::CutSurfaceText(const std::string& text, std::size_t length)
{
    // The length counts Windows-1252 bytes, one for each character, so the cut cannot split a
    // UTF-8 sequence: "été1" cut to 3 gives "été", although that takes five bytes in UTF-8. A text
    // that fits is returned as it came, without the round trip through the code page.
    std::string bytes = platform::Utf8ToCp1252(text);
    if (bytes.size() <= length) return text;
    bytes.resize(length);
    return platform::Cp1252ToUtf8(bytes);
}

// ---- CPolyline ------------------------------------------------------------------

CPolyline::CPolyline(std::int32_t count)
    : m_count(count > 0 ? count : 0),
      m_x(static_cast<std::size_t>(m_count), 0.0),
      m_y(static_cast<std::size_t>(m_count), 0.0)
{
}

void CPolyline::SetVertex(std::int32_t index, double x, double y)
{
    // An index outside the line is ignored here and reads as 0.0 in the getters. A line made with
    // a negative count is empty, so this covers each index into it.
    if (index < 0 || index >= m_count) return;
    m_x[static_cast<std::size_t>(index)] = x;
    m_y[static_cast<std::size_t>(index)] = y;
}

double CPolyline::GetX(std::int32_t index) const
{
    return index >= 0 && index < m_count ? m_x[static_cast<std::size_t>(index)] : 0.0;
}

double CPolyline::GetY(std::int32_t index) const
{
    return index >= 0 && index < m_count ? m_y[static_cast<std::size_t>(index)] : 0.0;
}

// ---- CSurfaceParams ------------------------------------------------------------------

CSurfaceParams::CSurfaceParams()
{
    // A huge lowest height means the range has not been worked out yet; InitRange, InitDefaults
    // and InitRangeWithAttributes fill in a surface only while it is in that state.
    SetMinHeight(1e15);
}

CSurfaceParams::~CSurfaceParams() = default;

void CSurfaceParams::SetShadingMode(std::int16_t mode)
{
    // Modes 0 to 6 are kept; anything else, such as 7 or -1, falls back to 0.
    m_shadingMode = (mode < 0 || mode > 6) ? 0 : mode;
}

void CSurfaceParams::SetName(const std::string& name)
{
    // Cuts the name but does not mark the surface; SetNameText is the variant that also marks it.
    m_name = CutSurfaceText(name, kNameLength);
}

void CSurfaceParams::SetNameText(const std::string& name)
{
    SetName(name);
    Mark();
}

void CSurfaceParams::SetMinEast(double v)
{
    m_minEast = v;
    Mark();
}
void CSurfaceParams::SetMaxEast(double v)
{
    m_maxEast = v;
    Mark();
}
void CSurfaceParams::SetMinNorth(double v)
{
    m_minNorth = v;
    Mark();
}
void CSurfaceParams::SetMaxNorth(double v)
{
    m_maxNorth = v;
    Mark();
}
void CSurfaceParams::SetMinHeight(double v)
{
    m_minHeight = v;
    Mark();
}
void CSurfaceParams::SetMaxHeight(double v)
{
    m_maxHeight = v;
    Mark();
}
void CSurfaceParams::SetNumber(std::uint16_t number)
{
    m_number = number;
    Mark();
}
void CSurfaceParams::SetKind(std::uint16_t kind)
{
    m_kind = kind;
    Mark();
}
void CSurfaceParams::SetMinPointDistance(float v)
{
    m_minPointDistance = v;
    Mark();
}
void CSurfaceParams::SetMaxTriangleSide(float v)
{
    m_maxTriangleSide = v;
    Mark();
}
void CSurfaceParams::SetTriangleSideCheck(std::int16_t check)
{
    // Only exactly 1 switches the check on; 2 or -1 gives 0. Unlike its neighbours, this setter
    // does not call Mark().
    m_triangleSideCheck = check == 1 ? 1 : 0;
}
void CSurfaceParams::SetInterpolation(std::uint16_t v)
{
    m_interpolation = v;
    Mark();
}

void CSurfaceParams::SetShowColours(std::int32_t v)
{
    // Only the low 16 bits decide, so 0x10000 counts as off while 0x10001 counts as on.
    // SetShowLegend follows the same rule.
    m_showColours = (v & 0xFFFF) != 0 ? 1 : 0;
    Mark();
}

void CSurfaceParams::SetShowLegend(std::int32_t v)
{
    m_showLegend = (v & 0xFFFF) != 0 ? 1 : 0;
    Mark();
}

std::string CSurfaceParams::GetKindName() const
{
    // The contours-only kind has no case of its own and yields "Unknown", as does a number outside
    // the enumeration.
    switch (m_kind) {
    case kSurfaceNatural:
        return "Natural";
    case kSurfaceDesign:
        return "Design";
    case kSurfaceCombined:
        return "Combined";
    case kSurfaceDifference:
        return "Difference";
    case kSurfacePonding:
        return "Ponding";
    default:
        return "Unknown";
    }
}

double CSurfaceParams::GetLegendEasting() const
{
    // A NaN position is replaced in the member itself, so later direct uses and copies see 0 too.
    // The repair happens in a const getter and does not mark the surface.
    if (std::isnan(m_legendEasting)) m_legendEasting = 0;
    return m_legendEasting;
}

double CSurfaceParams::GetLegendNorthing() const
{
    if (std::isnan(m_legendNorthing)) m_legendNorthing = 0;
    return m_legendNorthing;
}

void CSurfaceParams::SetLegendEasting(double v)
{
    m_legendEasting = v;
    Mark();
}
void CSurfaceParams::SetLegendNorthing(double v)
{
    m_legendNorthing = v;
    Mark();
}

double CSurfaceParams::GetLegendSpacing() const
{
    // A spacing outside 0.001 to 1000 is replaced by 5, not clamped: both 0 and 2000 give 5. The
    // setter stores what it gets, so the range holds only for values read through this getter.
    if (std::isnan(m_legendSpacing) || m_legendSpacing < 0.001 || m_legendSpacing > 1000)
        m_legendSpacing = 5;
    return m_legendSpacing;
}

void CSurfaceParams::SetLegendSpacing(double v)
{
    m_legendSpacing = v;
    Mark();
}

void CSurfaceParams::SetShowArea(std::int16_t v)
{
    m_showArea = v != 0 ? 1 : 0;
    Mark();
}

double CSurfaceParams::GetBumpScale() const
{
    // Clamped here, in contrast to the legend spacing: -3 and NaN become 0, 1500 becomes 1000.
    if (std::isnan(m_bumpScale) || m_bumpScale < 0)
        m_bumpScale = 0;
    else if (m_bumpScale > 1000)
        m_bumpScale = 1000;
    return m_bumpScale;
}

// ---- polylines -------------------------------------------------------------------------

std::int32_t CSurfaceParams::GetPolylineVertexCount(int position) const
{
    // A bad position counts as a line without vertices, whereas GetPolylineAt and GetPolyline
    // throw for it.
    if (position < 0 || static_cast<std::size_t>(position) >= m_polylines.size()) return 0;
    return m_polylines[static_cast<std::size_t>(position)]->GetCount();
}

const CPolyline& CSurfaceParams::GetPolylineAt(int position) const
{
    // The reference points at a line owned by this surface and dies with it, for example when
    // CopyFrom replaces the lines.
    return *At(m_polylines, position, "polyline position");
}

void CSurfaceParams::GetPolyline(int position, std::vector<double>& x, std::vector<double>& y) const
{
    const CPolyline& line = GetPolylineAt(position);
    // Both vectors are resized to the vertex count, so whatever the caller left in them is
    // overwritten or dropped.
    x.resize(static_cast<std::size_t>(line.GetCount()));
    y.resize(static_cast<std::size_t>(line.GetCount()));
    for (std::int32_t i = 0; i < line.GetCount(); ++i) {
        x[static_cast<std::size_t>(i)] = line.GetX(i);
        y[static_cast<std::size_t>(i)] = line.GetY(i);
    }
}

void CSurfaceParams::AddPolyline(std::unique_ptr<CPolyline> polyline)
{
    // Takes ownership; a null pointer is ignored, so the stored entries can be dereferenced
    // without a test. The surface is not marked.
    if (polyline) m_polylines.push_back(std::move(polyline));
}

// ---- point ranges ------------------------------------------------------------------------

std::int32_t CSurfaceParams::GetPointRangeFrom(int p) const
{
    return At(m_pointRanges, p, "point range").from;
}
std::int32_t CSurfaceParams::GetPointRangeTo(int p) const
{
    return At(m_pointRanges, p, "point range").to;
}
std::int32_t CSurfaceParams::GetPointRangeStatus(int p) const
{
    return At(m_pointRanges, p, "point range").status;
}
void CSurfaceParams::SetPointRangeFrom(int p, std::int32_t v)
{
    At(m_pointRanges, p, "point range").from = v;
    Mark();
}
void CSurfaceParams::SetPointRangeTo(int p, std::int32_t v)
{
    At(m_pointRanges, p, "point range").to = v;
    Mark();
}
void CSurfaceParams::SetPointRangeStatus(int p, std::int32_t v)
{
    At(m_pointRanges, p, "point range").status = v;
    Mark();
}

void CSurfaceParams::RemovePointRange(int p)
{
    // Called only for its bounds check: it throws before erase could be given an invalid iterator.
    // RemoveCodeRange and RemoveLayer do the same.
    At(m_pointRanges, p, "point range");
    m_pointRanges.erase(m_pointRanges.begin() + p);
    Mark();
}

void CSurfaceParams::AddPointRange(std::int32_t from, std::int32_t to, std::int32_t status,
                                   bool noMark)
{
    // The range is stored as given, without ordering its ends or merging it with others. noMark
    // lets set-up code add it without a call to Mark().
    m_pointRanges.push_back({from, to, status});
    if (!noMark) Mark();
}

// ---- code ranges ---------------------------------------------------------------------------

std::string CSurfaceParams::GetCodeRangeFrom(int p) const
{
    return At(m_codeRanges, p, "code range").from;
}
std::string CSurfaceParams::GetCodeRangeTo(int p) const
{
    return At(m_codeRanges, p, "code range").to;
}
std::int32_t CSurfaceParams::GetCodeRangeStatus(int p) const
{
    return At(m_codeRanges, p, "code range").status;
}

void CSurfaceParams::SetCodeRangeFrom(int p, const std::string& code)
{
    // Codes are cut to the stored length on each way in, here as in AddCodeRange, so a code read
    // back may be shorter than the one passed.
    At(m_codeRanges, p, "code range").from = CutSurfaceText(code, kCodeLength);
    Mark();
}

void CSurfaceParams::SetCodeRangeTo(int p, const std::string& code)
{
    At(m_codeRanges, p, "code range").to = CutSurfaceText(code, kCodeLength);
    Mark();
}

void CSurfaceParams::SetCodeRangeStatus(int p, std::int32_t v)
{
    At(m_codeRanges, p, "code range").status = v;
    Mark();
}

void CSurfaceParams::RemoveCodeRange(int p)
{
    At(m_codeRanges, p, "code range");
    m_codeRanges.erase(m_codeRanges.begin() + p);
    Mark();
}

void CSurfaceParams::AddCodeRange(const std::string& from, const std::string& to,
                                  std::int32_t status, bool noMark)
{
    m_codeRanges.push_back(
        {CutSurfaceText(from, kCodeLength), CutSurfaceText(to, kCodeLength), status});
    if (!noMark) Mark();
}

// ---- layers --------------------------------------------------------------------------------

std::string CSurfaceParams::GetLayerName(int p) const
{
    return At(m_layers, p, "layer").name;
}
std::int32_t CSurfaceParams::GetLayerStatus(int p) const
{
    return At(m_layers, p, "layer").status;
}
void CSurfaceParams::SetLayerStatus(int p, std::int32_t v)
{
    At(m_layers, p, "layer").status = v;
    Mark();
}

void CSurfaceParams::RemoveLayer(int p)
{
    At(m_layers, p, "layer");
    m_layers.erase(m_layers.begin() + p);
    Mark();
}

void CSurfaceParams::AddLayer(const std::string& name, std::int32_t status, bool noMark)
{
    // Layer names obey the code length, not the longer or shorter limit used for surface names.
    m_layers.push_back({CutSurfaceText(name, kCodeLength), status});
    if (!noMark) Mark();
}

// ---- contour sets ----------------------------------------------------------------------------

double CSurfaceParams::GetContourInterval(int set) const
{
    // An absent set reads as 0.0 instead of throwing, unlike the ranges and layers; callers cannot
    // tell it from a set whose interval is 0.
    return set >= 0 && set < GetContourSetCount()
               ? m_contourSets[static_cast<std::size_t>(set)].interval
               : 0.0;
}

double CSurfaceParams::GetMinContourLevel(int set) const
{
    return set >= 0 && set < GetContourSetCount()
               ? m_contourSets[static_cast<std::size_t>(set)].lowest
               : 0.0;
}

double CSurfaceParams::GetMaxContourLevel(int set) const
{
    return set >= 0 && set < GetContourSetCount()
               ? m_contourSets[static_cast<std::size_t>(set)].highest
               : 0.0;
}

std::string CSurfaceParams::GetContourSetName(int set) const
{
    return set >= 0 && set < GetContourSetCount()
               ? m_contourSets[static_cast<std::size_t>(set)].name
               : std::string();
}

void CSurfaceParams::SetContourInterval(int set, double v)
{
    // An absent set is ignored without a mark. SetLevelsOfBothSets and LoadContourDefaults depend
    // on this, as they address sets 0 and 1 without checking that they exist.
    if (set < 0 || set >= GetContourSetCount()) return;
    m_contourSets[static_cast<std::size_t>(set)].interval = v;
    Mark();
}

void CSurfaceParams::SetMinContourLevel(int set, double v)
{
    if (set < 0 || set >= GetContourSetCount()) return;
    m_contourSets[static_cast<std::size_t>(set)].lowest = v;
    Mark();
}

void CSurfaceParams::SetMaxContourLevel(int set, double v)
{
    if (set < 0 || set >= GetContourSetCount()) return;
    m_contourSets[static_cast<std::size_t>(set)].highest = v;
    Mark();
}

void CSurfaceParams::AddContourSet(double interval, const std::string& name, double lowest,
                                   double highest, bool noMark)
{
    m_contourSets.push_back({interval, CutSurfaceText(name, kNameLength), lowest, highest});
    if (!noMark) Mark();
}

// ---- colour bands -------------------------------------------------------------------------------

void CSurfaceParams::GetColourBand(int p, double& height, std::uint32_t& colour) const
{
    const SurfaceColourBand& band = At(m_colourBands, p, "colour band");
    height = band.height;
    colour = band.colour;
}

void CSurfaceParams::AddColourBand(double height, std::uint32_t colour)
{
    // Bands stay in the order they are added, and adding one does not mark the surface.
    m_colourBands.push_back({height, colour});
}

// ---- set-up
// ----------------------------------------------------------------------------------------

void CSurfaceParams::SetExtent(const CPointDatabase& points)
{
    SetMinEast(points.GetMinX());
    SetMaxEast(points.GetMaxX());
    SetMinNorth(points.GetMinY());
    SetMaxNorth(points.GetMaxY());
}

// Works out the lowest and highest height for the surface's kind. The flags choose between the
// attribute table, a scan of the points and the point database's own minimum; nothing is stored,
// which is left to StoreHeights.
void CSurfaceParams::FindHeights(const CAttributeTable* attributes, const CPointDatabase& points,
                                 bool pondDepth, bool scan, bool differenceScan, double& low,
                                 double& high) const
{
    if (pondDepth && m_kind == kSurfacePonding) {
        // A ponding surface measures depths, not ground heights, so both ends come from the depth
        // column. Without a table both become 1e15, the value that stands for no height.
        low = attributes ? attributes->GetColumnMin(kPondDepth) : 1e15;
        high = attributes ? attributes->GetColumnMax(kPondDepth) : 1e15;
        return;
    }
    // The highest value comes from the point database even when the lowest is scanned below; the
    // scan replaces only the low end.
    high = points.GetMaxHeight(m_kind);
    bool natural = m_kind == kSurfaceNatural || m_kind == kSurfaceDesign;
    if ((scan && natural) || (differenceScan && m_kind == kSurfaceDifference)) {
        // Deleted records (negative numbers) are no part of any surface.
        low = 1e15;
        std::int32_t count = points.GetCount();
        for (std::int32_t i = 0; i < count; ++i) {
            if (points.GetPointNumber(i) < 0) continue;
            double v;
            if (m_kind == kSurfaceDifference) {
                double h = points.GetHeight(i);
                double d = points.GetDesignHeight(i);
                // A difference needs both heights; a point with only one usable height is skipped,
                // as it would otherwise yield a value as large as the height itself.
                if (!ValidScanHeight(h) || !ValidScanHeight(d)) continue;
                // Design minus natural: natural 100 and design 102.5 give 2.5, design 98 gives -2.
                // The result is not tested with ValidScanHeight, so a difference of 0 counts.
                v = d - h;
            } else {
                v = m_kind == kSurfaceDesign ? points.GetDesignHeight(i) : points.GetHeight(i);
                if (!ValidScanHeight(v)) continue;
            }
            // If no point qualifies, low keeps its starting 1e15.
            if (v < low) low = v;
        }
        return;
    }
    // Reached by the combined kind, by ponding without the depth flag, and by the other kinds when
    // their scan flag is off.
    low = points.GetMinHeight(m_kind);
}

void CSurfaceParams::StoreHeights(double low, double high)
{
    // The range is rounded to float precision, so 1234.56 is kept as 1234.56005859375. Contour
    // levels receive the unrounded values and may differ slightly from the stored range.
    SetMinHeight(static_cast<float>(low));
    SetMaxHeight(static_cast<float>(high));
}

void CSurfaceParams::SetLevelsOfBothSets(double low, double high)
{
    for (int set = 0; set < 2; ++set) {
        SetMinContourLevel(set, low);
        SetMaxContourLevel(set, high);
    }
}

void CSurfaceParams::AddFullRanges(const CPointDatabase& points)
{
    // Covers the whole job, from the lowest to the highest point number and from the first to the
    // last code, each with status 1. Existing ranges are kept, so callers that replace them clear
    // the lists first.
    AddPointRange(points.GetLowestNumber(), points.GetHighestNumber(), 1, true);
    AddCodeRange(points.GetFirstCode(), points.GetLastCode(), 1, true);
}

void CSurfaceParams::SetStoredDefaults()
{
    SetStoredSwitch(false);
    SetStoredFactor(50);
    SetStoredValue(20);
    SetStoredOption(false);
}

void CSurfaceParams::InitRange(const CPointDatabase& points)
{
    // A surface that already has a range is left untouched; the call fills in only an unset one.
    // It leaves the point, code and layer selections empty.
    if (std::fabs(m_minHeight) < kUnsetLimit) return;
    SetExtent(points);
    double low, high;
    FindHeights(nullptr, points, false, true, true, low, high);
    StoreHeights(low, high);
    SetLevelsOfBothSets(low, high);
    ClearLayers();
    ClearPointRanges();
    ClearCodeRanges();
}

void CSurfaceParams::InitDefaults(const CPointDatabase& points)
{
    // The same test as in InitRange has to come first: that method returns silently, and once it
    // has filled the range the unset state is gone. Without it, widths and stored values of a
    // finished surface would be reset.
    if (std::fabs(m_minHeight) < kUnsetLimit) return;
    InitRange(points);
    SetStoredDefaults();
    SetMinorWidth(1);
    SetMajorWidth(2);
}

void CSurfaceParams::InitRangeWithAttributes(const CAttributeTable* attributes,
                                             const CPointDatabase& points)
{
    if (std::fabs(m_minHeight) < kUnsetLimit) return;
    SetExtent(points);
    double low, high;
    // Ponding takes its depths from the table; the other kinds take the point database's minimum
    // and maximum without a scan.
    FindHeights(attributes, points, true, false, false, low, high);
    StoreHeights(low, high);
    SetLevelsOfBothSets(low, high);
    // The old ranges are cleared before the full ones are added, so they do not pile up. Layers
    // are kept, unlike in InitRange.
    ClearPointRanges();
    ClearCodeRanges();
    AddFullRanges(points);
    SetStoredDefaults();
    LoadContourDefaults();
}

void CSurfaceParams::ResetRange(const CAttributeTable* attributes, const CPointDatabase& points)
{
    // There is no test for an unset range here: extent, heights, levels and intervals are worked
    // out again, and the point and code ranges are emptied.
    SetExtent(points);
    double low, high;
    FindHeights(attributes, points, true, false, false, low, high);
    StoreHeights(low, high);
    // Intervals follow the height span: 100 to 112 gives 1 and 5, while 100 to 103 gives 0.1 and
    // 1. A span of exactly 5 still counts as small.
    bool large = std::fabs(m_maxHeight - m_minHeight) > 5;
    SetContourInterval(0, large ? 1.0 : 0.1);
    SetContourInterval(1, large ? 5.0 : 1.0);
    SetLevelsOfBothSets(low, high);
    ClearPointRanges();
    ClearCodeRanges();
    // Must follow the interval choice above, since an interval defined in the settings takes
    // precedence over the computed one.
    LoadContourDefaults();
}

// Common part of both set-ups, meant for a new entry: ranges and contour sets are appended, so a
// second call would add further sets while indices 0 and 1 still named the first pair.
void CSurfaceParams::SetupFrom(const CAttributeTable* attributes, bool pondDepth,
                               bool differenceScan, std::uint16_t kind, std::uint16_t number,
                               const CPointDatabase& points, bool withSelections,
                               double smallMajorInterval)
{
    // The kind decides how the heights are found, so it is known first.
    m_kind = kind;
    SetExtent(points);
    double low, high;
    FindHeights(attributes, points, pondDepth, true, differenceScan, low, high);
    StoreHeights(low, high);
    if (withSelections) AddFullRanges(points);
    SetNumber(number);
    SetKind(kind);
    char name[32];
    std::snprintf(name, sizeof name, "Surface%d", static_cast<int>(number));
    SetNameText(name);
    SetMinPointDistance(0.001f);
    SetMaxTriangleSide(0);
    SetInterpolation(0);
    bool large = std::fabs(m_maxHeight - m_minHeight) > 5;
    double minor = large ? 1.0 : 0.1;
    // Only the small-span major interval differs between the callers: with a span of 3, Setup gets
    // 0.5 and SetupWithAttributes 1.0, both with a minor interval of 0.1.
    double major = large ? 5.0 : smallMajorInterval;
    // Minor goes in before major, which fixes their indices as 0 and 1.
    AddContourSet(minor, "minor", low, high, true);
    SetMinContourLevel(GetContourSetCount() - 1, low);
    SetMaxContourLevel(GetContourSetCount() - 1, high);
    AddContourSet(major, "major", low, high, true);
    SetMinContourLevel(GetContourSetCount() - 1, low);
    SetMaxContourLevel(GetContourSetCount() - 1, high);
    SetLocked(0);
    SetStoredDefaults();
}

void CSurfaceParams::Setup(std::uint16_t kind, std::uint16_t number, const CPointDatabase& points,
                           bool withSelections)
{
    // No attribute table is used, so the lowest height of natural, design and difference surfaces
    // is scanned from the points.
    SetupFrom(nullptr, false, true, kind, number, points, withSelections, 0.5);
    SetTriangleSideCheck(1);
    SetRemoveSkinny(1);
    SetSkinnyFactor(0.05);
    SetBumpMap(1);
    SetBumpScale(20);
    LoadContourDefaults();
}

void CSurfaceParams::SetupWithAttributes(const CAttributeTable* attributes, std::uint16_t kind,
                                         std::uint16_t number, const CPointDatabase& points,
                                         bool withSelections)
{
    // The reverse choice for two kinds: ponding reads the depth column, and a difference surface
    // takes the database's minimum instead of scanning.
    SetupFrom(attributes, true, false, kind, number, points, withSelections, 1.0);
    LoadContourDefaults();
}

void CSurfaceParams::LoadContourDefaults()
{
    const platform::Settings& s = platform::CurrentSettings();
    auto colour = [&](const char* name, std::uint32_t def) {
        // Settings hold colours as signed integers; the casts carry the 32 bits through, matching
        // the cast in SaveContourDefaults.
        return static_cast<std::uint32_t>(s.GetInt(kContoursSection, name, static_cast<int>(def)));
    };
    if (m_kind == kSurfaceDifference) {
        SetPosMajorColor(colour("PosMajorColorDiff", 0));
        SetPosMinorColor(colour("PosMinorColorDiff", 0));
        SetNegMajorColor(colour("NegMajorColorDiff", 0));
        SetNegMinorColor(colour("NegMinorColorDiff", 0));
    } else if (m_kind == kSurfacePonding) {
        // Ponding has only the negative pair, and a missing entry keeps the surface's present
        // colour instead of turning it to 0.
        SetNegMajorColor(colour("NegMajorColorPonding", m_negMajorColor));
        SetNegMinorColor(colour("NegMinorColorPonding", m_negMinorColor));
    } else {
        SetPosMajorColor(colour("PosMajorColor", 0));
        SetPosMinorColor(colour("PosMinorColor", 0));
        SetNegMajorColor(colour("NegMajorColor", 0));
        SetNegMinorColor(colour("NegMinorColor", 0));
    }
    SetMajorWidth(DecimalOf(s.GetString(kContoursSection, "MajorWidth", "1.0")));
    SetMinorWidth(DecimalOf(s.GetString(kContoursSection, "MinorWidth", "1.0")));
    // "notdefined" marks a missing entry, in which case the interval already chosen from the
    // height span stays. A stored "0.25" replaces it, and a text that is no number sets it to 0.
    std::string minor = s.GetString(kContoursSection, "MinorInterval", "notdefined");
    if (minor.find("notdefined") == std::string::npos) SetContourInterval(0, DecimalOf(minor));
    std::string major = s.GetString(kContoursSection, "MajorInterval", "notdefined");
    if (major.find("notdefined") == std::string::npos) SetContourInterval(1, DecimalOf(major));
}

void CSurfaceParams::SaveContourDefaults(int kind, const ContourDefaults& v)
{
    platform::Settings& s = platform::CurrentSettings();
    auto colour = [&](const char* name, std::uint32_t c) {
        s.SetInt(kContoursSection, name, static_cast<int>(c));
    };
    auto decimal = [&](const char* name, double value, int precision) {
        char text[64];
        // Written as fixed decimals, so values are rounded: with precision 3 an interval of 0.0004
        // becomes "0.000", and with precision 1 a width of 1.26 becomes "1.3".
        std::snprintf(text, sizeof text, "%.*f", precision, value);
        s.SetString(kContoursSection, name, text);
    };
    if (kind == kSurfaceDifference) {
        colour("PosMajorColorDiff", v.posMajor);
        colour("PosMinorColorDiff", v.posMinor);
        colour("NegMajorColorDiff", v.negMajor);
        colour("NegMinorColorDiff", v.negMinor);
    } else if (kind == kSurfacePonding) {
        colour("NegMajorColorPonding", v.negMajor);
        colour("NegMinorColorPonding", v.negMinor);
    } else {
        colour("PosMajorColor", v.posMajor);
        colour("PosMinorColor", v.posMinor);
        // Intervals are written only for the ordinary kinds, under keys shared by all kinds;
        // LoadContourDefaults applies them to difference and ponding surfaces too.
        decimal("MinorInterval", v.minorInterval, 3);
        decimal("MajorInterval", v.majorInterval, 3);
    }
    decimal("MajorWidth", v.majorWidth, 1);
    decimal("MinorWidth", v.minorWidth, 1);
    s.Flush();
}

// Replaces the point, code and layer selections by ranges of consecutive numbers. The caller's
// vector is sorted in place: 7, 3, 4, 5, 9 becomes the ranges 3 to 5, 7 to 7 and 9 to 9.
void CSurfaceParams::SetPointRangesFromSelection(std::vector<std::int32_t>& numbers)
{
    ClearPointRanges();
    ClearCodeRanges();
    ClearLayers();
    std::sort(numbers.begin(), numbers.end());
    bool inRun = false;
    std::int32_t first = 0, last = 0;
    for (std::int32_t n : numbers) {
        // The INT32_MAX test keeps last + 1 from overflowing. A repeated number does not continue
        // a run, so 3, 4, 4, 5 gives 3 to 4 and 4 to 5.
        if (inRun && last != INT32_MAX && n == last + 1) {
            last = n;
            continue;
        }
        if (inRun) AddPointRange(first, last, 1, false);
        first = last = n;
        inRun = true;
    }
    // The last run is still open when the loop ends; with an empty selection there is none, and
    // the lists stay empty.
    if (inRun) AddPointRange(first, last, 1, false);
    // Needed for an empty selection, where no AddPointRange call marks the surface.
    Mark();
}

// ---- copies ------------------------------------------------------------------------

void CSurfaceParams::CopyFrom(const CSurfaceParams& other)
{
    // Copying onto itself would clear the polylines before they were read. Members are assigned
    // directly rather than through setters, so nothing is cut or marked on the way and the
    // modified flag is the source's. A new member has to be added to this list by hand.
    if (&other == this) return;
    m_shadingMode = other.m_shadingMode;
    m_modified = other.m_modified;
    m_name = other.m_name;
    m_minEast = other.m_minEast;
    m_maxEast = other.m_maxEast;
    m_minNorth = other.m_minNorth;
    m_maxNorth = other.m_maxNorth;
    m_minHeight = other.m_minHeight;
    m_maxHeight = other.m_maxHeight;
    m_number = other.m_number;
    m_kind = other.m_kind;
    m_minPointDistance = other.m_minPointDistance;
    m_maxTriangleSide = other.m_maxTriangleSide;
    m_triangleSideCheck = other.m_triangleSideCheck;
    m_removeSkinny = other.m_removeSkinny;
    m_skinnyFactor = other.m_skinnyFactor;
    m_interpolation = other.m_interpolation;
    m_showColours = other.m_showColours;
    m_showLegend = other.m_showLegend;
    m_legendEasting = other.m_legendEasting;
    m_legendNorthing = other.m_legendNorthing;
    m_legendSpacing = other.m_legendSpacing;
    m_showArea = other.m_showArea;
    m_locked = other.m_locked;
    m_storedFlag = other.m_storedFlag;
    m_storedSwitch = other.m_storedSwitch;
    m_storedFactor = other.m_storedFactor;
    m_storedValue = other.m_storedValue;
    m_storedOption = other.m_storedOption;
    m_bumpMap = other.m_bumpMap;
    m_bumpScale = other.m_bumpScale;
    m_minorWidth = other.m_minorWidth;
    m_majorWidth = other.m_majorWidth;
    m_posMinorColor = other.m_posMinorColor;
    m_posMajorColor = other.m_posMajorColor;
    m_negMinorColor = other.m_negMinorColor;
    m_negMajorColor = other.m_negMajorColor;
    m_polylines.clear();
    for (const auto& line : other.m_polylines) {
        // Each surface owns its lines through unique pointers, so the vertices are copied into new
        // objects; the lists below hold plain values and copy by assignment.
        auto copy = std::make_unique<CPolyline>(line->GetCount());
        for (std::int32_t v = 0; v < line->GetCount(); ++v)
            copy->SetVertex(v, line->GetX(v), line->GetY(v));
        m_polylines.push_back(std::move(copy));
    }
    m_pointRanges = other.m_pointRanges;
    m_codeRanges = other.m_codeRanges;
    m_layers = other.m_layers;
    m_contourSets = other.m_contourSets;
    m_colourBands = other.m_colourBands;
}

std::unique_ptr<CSurfaceParams> CSurfaceParams::Clone() const
{
    auto copy = std::make_unique<CSurfaceParams>();
    // Also overwrites the range and the flag set by the constructor, so the clone's state is the
    // source's.
    copy->CopyFrom(*this);
    return copy;
}
