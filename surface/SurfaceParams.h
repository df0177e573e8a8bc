// The parameters of one ground surface: number, kind and name, the extent and
// height range it covers, the limits of its triangulation, the point, code and
// layer selections, boundary polylines, the minor and major contour sets with
// their colours and widths, the shading bands, the legend and the bump map.
//
// The job's surfaces live in CSurfaceParamsList, which writes them field by
// field to the stream "SurfaceParametersList". Setters that "mark" set the
// modified flag the list asks for before it writes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "surface/SurfaceKind.h"

class CAttributeTable;
class CPointDatabase;

// One boundary polyline; its vertex count is fixed for its life.
class CPolyline {
public:
    explicit CPolyline(std::int32_t count);
    virtual ~CPolyline() = default;

    std::int32_t GetCount() const { return m_count; }
    // Indexes outside 0..count-1 are ignored (set) or answer 0 (get).
    void SetVertex(std::int32_t index, double x, double y);
    double GetX(std::int32_t index) const;
    double GetY(std::int32_t index) const;

private:
    std::int32_t m_count = 0;
    std::vector<double> m_x;
    std::vector<double> m_y;
};

namespace surface {

struct SurfacePointRange {
    std::int32_t from = 0;
    std::int32_t to = 0;
    std::int32_t status = 1;  // 1 include, 0 exclude
};

struct SurfaceCodeRange {
    std::string from;  // at most 32 characters
    std::string to;
    std::int32_t status = 1;
};

struct SurfaceLayerSelection {
    std::string name;  // at most 32 characters
    std::int32_t status = 1;
};

struct SurfaceContourSet {
    double interval = 0;
    std::string name;  // at most 30 characters: "minor" or "major"
    double lowest = 0;
    double highest = 0;
};

struct SurfaceColourBand {
    double height = 0;
    std::uint32_t colour = 0;  // 0x00BBGGRR
};

}  // namespace surface

class CSurfaceParams {
public:
    // Longest name kept (the stream's field holds it with its terminator).
    static constexpr std::size_t kNameLength = 30;
    // Longest code or layer name kept in a selection.
    static constexpr std::size_t kCodeLength = 32;
    // A minimum height of this magnitude or more means the range is not set.
    static constexpr double kUnsetLimit = 1e10;

    CSurfaceParams();
    virtual ~CSurfaceParams();
    CSurfaceParams(const CSurfaceParams&) = delete;
    CSurfaceParams& operator=(const CSurfaceParams&) = delete;

    // ---- scalar members ---------------------------------------------------
    std::int16_t GetShadingMode() const { return m_shadingMode; }
    // A negative value or one above 6 stores 0.
    void SetShadingMode(std::int16_t mode);

    bool IsModified() const { return m_modified != 0; }
    void ClearModified() { m_modified = 0; }

    std::string GetName() const { return m_name; }
    void SetName(const std::string& name);      // does not mark
    void SetNameText(const std::string& name);  // marks

    double GetMinEast() const { return m_minEast; }
    double GetMaxEast() const { return m_maxEast; }
    double GetMinNorth() const { return m_minNorth; }
    double GetMaxNorth() const { return m_maxNorth; }
    void SetMinEast(double v);
    void SetMaxEast(double v);
    void SetMinNorth(double v);
    void SetMaxNorth(double v);

    double GetMinHeight() const { return m_minHeight; }
    double GetMaxHeight() const { return m_maxHeight; }
    void SetMinHeight(double v);
    void SetMaxHeight(double v);

    std::uint16_t GetNumber() const { return m_number; }
    void SetNumber(std::uint16_t number);
    surface::SurfaceKind GetKind() const { return static_cast<surface::SurfaceKind>(m_kind); }
    // "Natural", "Design", "Combined", "Difference", "Ponding"; else "Unknown".
    std::string GetKindName() const;
    void SetKind(std::uint16_t kind);

    double GetMinPointDistance() const { return m_minPointDistance; }
    void SetMinPointDistance(float v);
    double GetMaxTriangleSide() const { return m_maxTriangleSide; }
    void SetMaxTriangleSide(float v);
    bool GetTriangleSideCheck() const { return m_triangleSideCheck == 1; }
    // 1 stores 1, anything else 0.
    void SetTriangleSideCheck(std::int16_t check);
    std::uint16_t GetRemoveSkinny() const { return m_removeSkinny; }
    void SetRemoveSkinny(std::uint16_t v) { m_removeSkinny = v; }
    double GetSkinnyFactor() const { return m_skinnyFactor; }
    void SetSkinnyFactor(double v) { m_skinnyFactor = v; }
    std::uint16_t GetInterpolation() const { return m_interpolation; }
    void SetInterpolation(std::uint16_t v);

    bool GetShowColours() const { return m_showColours != 0; }
    void SetShowColours(std::int32_t v);
    bool GetShowLegend() const { return m_showLegend != 0; }
    void SetShowLegend(std::int32_t v);
    // A NaN is replaced by 0, stored and returned.
    double GetLegendEasting() const;
    double GetLegendNorthing() const;
    void SetLegendEasting(double v);
    void SetLegendNorthing(double v);
    // A NaN, a value below 0.001 or above 1000 is replaced by 5, stored and returned.
    double GetLegendSpacing() const;
    void SetLegendSpacing(double v);
    bool GetShowArea() const { return m_showArea != 0; }
    void SetShowArea(std::int16_t v);

    bool GetLocked() const { return m_locked != 0; }
    void SetLocked(std::int32_t v) { m_locked = v != 0 ? 1 : 0; }

    // Values kept only to be written back.
    std::uint8_t GetStoredFlag() const { return m_storedFlag; }
    void SetStoredFlag(std::int32_t v) { m_storedFlag = v != 0 ? 1 : 0; }
    bool GetStoredSwitch() const { return m_storedSwitch != 0; }
    void SetStoredSwitch(bool v) { m_storedSwitch = v ? 1 : 0; }
    double GetStoredFactor() const { return m_storedFactor; }
    void SetStoredFactor(double v) { m_storedFactor = v; }
    double GetStoredValue() const { return m_storedValue; }
    void SetStoredValue(double v) { m_storedValue = v; }
    bool GetStoredOption() const { return m_storedOption != 0; }
    void SetStoredOption(bool v) { m_storedOption = v ? 1 : 0; }

    bool GetBumpMap() const { return m_bumpMap != 0; }
    std::uint8_t GetBumpMapByte() const { return static_cast<std::uint8_t>(m_bumpMap); }
    // Only the low byte is kept.
    void SetBumpMap(std::int32_t v) { m_bumpMap = v & 0xFF; }
    // Below 0 gives 0, above 1000 gives 1000 (stored and returned); a NaN gives 0.
    double GetBumpScale() const;
    void SetBumpScale(double v) { m_bumpScale = v; }

    double GetMinorWidth() const { return m_minorWidth; }
    double GetMajorWidth() const { return m_majorWidth; }
    void SetMinorWidth(double v) { m_minorWidth = v; }
    void SetMajorWidth(double v) { m_majorWidth = v; }
    std::uint32_t GetPosMinorColor() const { return m_posMinorColor; }
    std::uint32_t GetPosMajorColor() const { return m_posMajorColor; }
    std::uint32_t GetNegMinorColor() const { return m_negMinorColor; }
    std::uint32_t GetNegMajorColor() const { return m_negMajorColor; }
    void SetPosMinorColor(std::uint32_t c) { m_posMinorColor = c; }
    void SetPosMajorColor(std::uint32_t c) { m_posMajorColor = c; }
    void SetNegMinorColor(std::uint32_t c) { m_negMinorColor = c; }
    void SetNegMajorColor(std::uint32_t c) { m_negMajorColor = c; }

    // ---- boundary polylines -------------------------------------------------
    int GetPolylineCount() const { return static_cast<int>(m_polylines.size()); }
    // 0 when there is no polyline at the position.
    std::int32_t GetPolylineVertexCount(int position) const;
    // Copies the vertices into the arrays (resized to the vertex count).
    // A position outside the list throws std::invalid_argument.
    void GetPolyline(int position, std::vector<double>& x, std::vector<double>& y) const;
    const CPolyline& GetPolylineAt(int position) const;
    void AddPolyline(std::unique_ptr<CPolyline> polyline);
    void DeletePolylines() { m_polylines.clear(); }

    // ---- point ranges (positions outside the list throw std::invalid_argument)
    int GetPointRangeCount() const { return static_cast<int>(m_pointRanges.size()); }
    std::int32_t GetPointRangeFrom(int position) const;
    std::int32_t GetPointRangeTo(int position) const;
    std::int32_t GetPointRangeStatus(int position) const;
    void SetPointRangeFrom(int position, std::int32_t v);
    void SetPointRangeTo(int position, std::int32_t v);
    void SetPointRangeStatus(int position, std::int32_t v);
    void RemovePointRange(int position);
    void ClearPointRanges() { m_pointRanges.clear(); }
    void AddPointRange(std::int32_t from, std::int32_t to, std::int32_t status, bool noMark);
    // Replaces every selection by include ranges of runs of consecutive
    // numbers of the list, which is sorted ascending in place. An empty list
    // leaves no range (every point admitted).
    void SetPointRangesFromSelection(std::vector<std::int32_t>& numbers);

    // ---- code ranges -----------------------------------------------------------
    int GetCodeRangeCount() const { return static_cast<int>(m_codeRanges.size()); }
    std::string GetCodeRangeFrom(int position) const;
    std::string GetCodeRangeTo(int position) const;
    std::int32_t GetCodeRangeStatus(int position) const;
    void SetCodeRangeFrom(int position, const std::string& code);
    void SetCodeRangeTo(int position, const std::string& code);
    void SetCodeRangeStatus(int position, std::int32_t v);
    void RemoveCodeRange(int position);
    void ClearCodeRanges() { m_codeRanges.clear(); }
    void AddCodeRange(const std::string& from, const std::string& to, std::int32_t status,
                      bool noMark);

    // ---- layer selections --------------------------------------------------------
    int GetLayerCount() const { return static_cast<int>(m_layers.size()); }
    std::string GetLayerName(int position) const;
    std::int32_t GetLayerStatus(int position) const;
    void SetLayerStatus(int position, std::int32_t v);
    void RemoveLayer(int position);
    void ClearLayers() { m_layers.clear(); }
    void AddLayer(const std::string& name, std::int32_t status, bool noMark);

    // ---- contour sets (set 0 "minor", set 1 "major"; a missing set answers 0)
    int GetContourSetCount() const { return static_cast<int>(m_contourSets.size()); }
    double GetContourInterval(int set) const;
    double GetMinContourLevel(int set) const;
    double GetMaxContourLevel(int set) const;
    std::string GetContourSetName(int set) const;
    void SetContourInterval(int set, double v);
    void SetMinContourLevel(int set, double v);
    void SetMaxContourLevel(int set, double v);
    void ClearContourSets() { m_contourSets.clear(); }
    void AddContourSet(double interval, const std::string& name, double lowest, double highest,
                       bool noMark);

    // ---- colour bands --------------------------------------------------------------
    int GetColourBandCount() const { return static_cast<int>(m_colourBands.size()); }
    // A position outside the list throws std::invalid_argument.
    void GetColourBand(int position, double& height, std::uint32_t& colour) const;
    void AddColourBand(double height, std::uint32_t colour);
    void ClearColourBands() { m_colourBands.clear(); }

    // ---- set-up ------------------------------------------------------------------
    // Extent and height range from the points when the range is not set yet;
    // clears the selections.
    void InitRange(const CPointDatabase& points);
    // InitRange, then the stored values and the line widths 1 and 2.
    void InitDefaults(const CPointDatabase& points);
    // As InitRange, ponding surfaces from "PondDepth"; full point and code
    // ranges; the "Contours" defaults. `attributes` may be null.
    void InitRangeWithAttributes(const CAttributeTable* attributes, const CPointDatabase& points);
    // Always recomputes extent, height range, intervals and levels; clears
    // the point and code ranges; the "Contours" defaults.
    void ResetRange(const CAttributeTable* attributes, const CPointDatabase& points);
    // Fills a new surface completely.
    void Setup(std::uint16_t kind, std::uint16_t number, const CPointDatabase& points,
               bool withSelections);
    // As Setup, ponding surfaces from "PondDepth".
    void SetupWithAttributes(const CAttributeTable* attributes, std::uint16_t kind,
                             std::uint16_t number, const CPointDatabase& points,
                             bool withSelections);
    // Colours, widths and intervals from the settings section "Contours".
    void LoadContourDefaults();
    // The values Save Defaults stores in "Contours" for surfaces of a kind
    // (difference and ponding surfaces keep their own colours; only natural
    // and design surfaces store intervals).
    struct ContourDefaults {
        std::uint32_t posMajor = 0, posMinor = 0, negMajor = 0, negMinor = 0;
        double majorWidth = 1.0, minorWidth = 1.0;
        double minorInterval = 0.0, majorInterval = 0.0;
    };
    static void SaveContourDefaults(int kind, const ContourDefaults& values);

    // ---- copies ------------------------------------------------------------------
    // Every member of the other surface, the modified flag included (the
    // polylines are copied, not shared).
    void CopyFrom(const CSurfaceParams& other);
    std::unique_ptr<CSurfaceParams> Clone() const;

private:
    void Mark() { m_modified = 1; }
    void SetExtent(const CPointDatabase& points);
    // The lowest and highest height (unrounded): ponding surfaces from
    // "PondDepth" when `pondDepth`; natural and design lowest by a scan of the
    // records when `scan`, difference lowest by the difference scan when
    // `differenceScan`; every other case from the database's lookups.
    void FindHeights(const CAttributeTable* attributes, const CPointDatabase& points,
                     bool pondDepth, bool scan, bool differenceScan, double& low,
                     double& high) const;
    void StoreHeights(double low, double high);
    void SetLevelsOfBothSets(double low, double high);
    void AddFullRanges(const CPointDatabase& points);
    void SetStoredDefaults();
    // What Setup and SetupWithAttributes share: a whole new surface of the
    // kind, its heights from "PondDepth" when `attributes` is given.
    void SetupFrom(const CAttributeTable* attributes, bool pondDepth, bool differenceScan,
                   std::uint16_t kind, std::uint16_t number, const CPointDatabase& points,
                   bool withSelections, double smallMajorInterval);

    std::int16_t m_shadingMode = 0;
    std::int32_t m_modified = 0;
    std::string m_name;
    double m_minEast = 0;
    double m_maxEast = 0;
    double m_minNorth = 0;
    double m_maxNorth = 0;
    double m_minHeight = 0;
    double m_maxHeight = 0;
    std::uint16_t m_number = 0;
    std::uint16_t m_kind = 0;
    float m_minPointDistance = 0;
    float m_maxTriangleSide = 0;
    std::int16_t m_triangleSideCheck = 0;
    std::uint16_t m_removeSkinny = 0;
    double m_skinnyFactor = 0;
    std::uint16_t m_interpolation = 0;
    std::uint8_t m_showColours = 0;
    std::uint8_t m_showLegend = 0;
    mutable double m_legendEasting = 0;
    mutable double m_legendNorthing = 0;
    mutable double m_legendSpacing = 0;
    std::uint8_t m_showArea = 0;
    std::uint8_t m_locked = 0;
    std::uint8_t m_storedFlag = 0;
    std::uint8_t m_storedSwitch = 0;
    double m_storedFactor = 0;
    double m_storedValue = 0;
    std::uint8_t m_storedOption = 0;
    std::int32_t m_bumpMap = 0;
    mutable double m_bumpScale = 0;
    double m_minorWidth = 0;
    double m_majorWidth = 0;
    std::uint32_t m_posMinorColor = 0;
    std::uint32_t m_posMajorColor = 0;
    std::uint32_t m_negMinorColor = 0;
    std::uint32_t m_negMajorColor = 0;
    std::vector<std::unique_ptr<CPolyline>> m_polylines;
    std::vector<surface::SurfacePointRange> m_pointRanges;
    std::vector<surface::SurfaceCodeRange> m_codeRanges;
    std::vector<surface::SurfaceLayerSelection> m_layers;
    std::vector<surface::SurfaceContourSet> m_contourSets;
    std::vector<surface::SurfaceColourBand> m_colourBands;
};

namespace surface {

// Cuts a UTF-8 text to at most `length` characters of its Windows-1252 form.
std::string CutSurfaceText(const std::string& text, std::size_t length);

}  // namespace surface
