// A job's plot and display settings: the plot sheet (bearing, origin, scale,
// offsets and sheet size), whether linework strings are drawn, the label
// styles of the strings' bearing and distance annotations on paper, and a
// large block of further drawing settings (contour and triangle layers and
// colours, point-label styles, label grids) that are carried unchanged.
//
// Each plan view owns one, made at its first update. It is read from the job
// stream "plotcontrolparameters" when the job has one (the older programs
// wrote it; QRV carries it) and set to defaults from the job's points
// otherwise. This program never writes the stream into a job; Store gives the
// newest form (version 39) all the same.
//
// Reading is all or nothing: the stream is parsed into a separate object and
// taken over only when it was read to its end; a wrong tag, an old version,
// a stream cut short or damaged leaves exactly the defaults. Reading touches
// nothing outside the object (no program settings).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CBrantlowDoc;
class CPointDatabase;

namespace platform {
class ArchiveReader;
class ArchiveWriter;
}  // namespace platform

namespace planview {

inline constexpr const char* kPlotControlStream = "plotcontrolparameters";
inline constexpr std::int32_t kPlotControlVersion = 39;
inline constexpr std::int32_t kPlotControlOldestVersion = 29;

struct PlotPointRange {
    std::uint32_t first = 0, last = 0;
    std::int32_t flag = 0;
    bool operator==(const PlotPointRange&) const = default;
};

struct PlotCodeRange {
    std::string first, last;
    std::int32_t flag = 0;
    bool operator==(const PlotCodeRange&) const = default;
};

struct PlotNamedEntry {
    std::string name;
    std::int32_t flag = 0;
    bool operator==(const PlotNamedEntry&) const = default;
};

// One of the six string annotations ("STR_ID", "AREA", "BEAR", "DIST",
// "ANGLES", "HAO").
struct PlotAnnotation {
    std::int32_t flag = 0;
    std::uint32_t colour = 0;  // 0x00BBGGRR
    std::string font;
    std::string text;
    double size = 0.0;
    double textHeight = 0.0;
    std::string name;
    double precision = 0.0;
    bool operator==(const PlotAnnotation&) const = default;
};

// One of the ten point-label kinds ("pt", "height", "code", "chainage",
// "offset", "desc", then four "dsnht").
struct PlotPointLabelStyle {
    std::int32_t flag = 0;
    std::uint32_t colour = 0;
    std::string font;
    // Size, text height, and three further values.
    std::array<double, 5> values{};
    std::string name;
    // Decimals of the numeric kinds (kept only by those).
    std::int32_t decimals = 0;
    bool operator==(const PlotPointLabelStyle&) const = default;
};

// One of the ten label grids: a placed origin with two labelled axes.
struct PlotLabelGrid {
    double x = 0.0, y = 0.0;  // -1e15: not placed
    double bearing = 0.0;
    std::string spacing1, firstLabel1;
    std::int32_t option1 = 0;
    std::uint32_t colour1 = 0;
    std::int32_t flag1 = 0;
    double value2 = 0.0;
    std::string spacing2, firstLabel2;
    std::int32_t option2 = 0;
    std::uint32_t colour2 = 0;
    std::int32_t flag2 = 0;
    bool operator==(const PlotLabelGrid&) const = default;
};

// The annotations the strings' drawing uses on paper.
inline constexpr int kAnnotationBearing = 2;   // "BEAR"
inline constexpr int kAnnotationDistance = 3;  // "DIST"
// Whether the point-label kind at index i carries its number of decimals.
bool PointLabelHasDecimals(int index);

class CPlotControlParams {
public:
    // How a read ended.
    enum class LoadResult {
        Read,      // the stream was read to its end
        NoStream,  // the job has no such stream: defaults
        Refused,   // not a stream of these settings (tag) or too old: defaults
        Damaged,   // cut short or damaged: defaults
    };

    // Empty strings and lists, everything else zero.
    CPlotControlParams() = default;
    // For a job: keeps its path parts, points and document, takes the default
    // origin from the points' extents and reads the job's stream.
    CPlotControlParams(const std::string& drive, const std::string& folder,
                       const std::string& jobName, const CPointDatabase* points, CBrantlowDoc* doc);

    // Reads the job's stream, or sets the defaults when it has none.
    LoadResult LoadFromJob();
    // Reads the stream's bytes over this object (defaults unless read whole).
    LoadResult Load(std::span<const std::uint8_t> bytes);
    // The newest form of the stream (version 39).
    std::vector<std::uint8_t> Store() const;
    void Serialize(platform::ArchiveWriter& ar) const;
    LoadResult Serialize(platform::ArchiveReader& ar);

    // Every stream member to its default, with one point range and one code
    // range taken from the job's points (the lists are emptied first).
    void SetDefaults();

    void AddPointRange(std::uint32_t first, std::uint32_t last, std::int32_t flag);
    void AddCodeRange(const std::string& first, const std::string& last, std::int32_t flag);
    void AddNamedEntry(const std::string& name, std::int32_t flag);
    int GetPointRangeCount() const { return static_cast<int>(m_pointRanges.size()); }
    int GetCodeRangeCount() const { return static_cast<int>(m_codeRanges.size()); }
    int GetNamedEntryCount() const { return static_cast<int>(m_namedEntries.size()); }
    const std::vector<PlotPointRange>& PointRanges() const { return m_pointRanges; }
    const std::vector<PlotCodeRange>& CodeRanges() const { return m_codeRanges; }
    const std::vector<PlotNamedEntry>& NamedEntries() const { return m_namedEntries; }

    // What the plan view reads.
    std::int32_t GetVersion() const { return m_version; }
    double GetPlotBearing() const { return m_bearing; }
    double GetOriginX() const { return m_originX; }
    double GetOriginY() const { return m_originY; }
    std::uint32_t GetScale() const { return m_scale; }
    double GetOffsetX() const { return m_offsetX; }
    double GetOffsetY() const { return m_offsetY; }
    double GetSheetWidth() const { return m_sheetWidth; }
    double GetSheetHeight() const { return m_sheetHeight; }
    bool GetDisplayStrings() const { return m_displayStrings != 0; }
    const PlotAnnotation& GetAnnotation(int index) const { return m_annotations.at(index); }
    const PlotAnnotation& GetBearingLabelStyle() const { return m_annotations[kAnnotationBearing]; }
    const PlotAnnotation& GetDistanceLabelStyle() const
    {
        return m_annotations[kAnnotationDistance];
    }
    // The further values passed with the bearing and distance label styles.
    double GetAnnotationValue(int index) const { return m_annotationValues.at(index); }
    const PlotPointLabelStyle& GetPointLabelStyle(int index) const
    {
        return m_pointLabels.at(index);
    }
    const PlotLabelGrid& GetLabelGrid(int index) const { return m_labelGrids.at(index); }
    double GetAnnotationPrecision(int index) const { return m_annotations.at(index).precision; }
    std::int32_t GetCadBackgroundColour() const { return m_cadBackgroundColour; }
    std::int32_t GetCadVersion() const { return m_cadVersion; }
    const std::string& GetGridTextFont() const { return m_gridTextFont; }
    std::int32_t GetGridTextSize() const { return m_gridTextSize; }
    const std::string& GetPointFilePath() const { return m_pointFilePath; }
    double GetDefaultOriginX() const { return m_defaultOriginX; }
    double GetDefaultOriginY() const { return m_defaultOriginY; }

    // What the plan view writes: its transform's scale and plot offsets
    // before it draws strings on paper, and the "String Display" switch.
    void SetScale(std::uint32_t scale) { m_scale = scale; }
    void SetOffsets(double x, double y)
    {
        m_offsetX = x;
        m_offsetY = y;
    }
    void SetDisplayStrings(bool on) { m_displayStrings = on ? 1 : 0; }

private:
    template <class Io>
    void Exchange(Io& io);
    void TakeDefaultOrigin();

    // The job (not in the stream).
    std::string m_drive, m_folder, m_jobName;
    const CPointDatabase* m_points = nullptr;
    CBrantlowDoc* m_doc = nullptr;
    double m_defaultOriginX = 0.0, m_defaultOriginY = 0.0;

    // The stream's items, in its order.
    std::string m_tag;
    std::int32_t m_version = 0;
    std::int32_t m_settingsFlag = 0;
    std::string m_title;
    double m_bearing = 0.0;
    double m_originX = 0.0, m_originY = 0.0;
    std::uint32_t m_scale = 0;
    double m_offsetX = 0.0, m_offsetY = 0.0;
    double m_sheetWidth = 0.0, m_sheetHeight = 0.0;
    std::int32_t m_plotOption13 = 0, m_plotOption14 = 0;
    std::array<double, 3> m_plotFactors{};
    std::int32_t m_cadBackgroundColour = 0, m_cadVersion = 0;
    std::int32_t m_plotOption20 = 0, m_plotOption21 = 0;
    std::string m_plotText;
    std::array<std::int32_t, 2> m_coordGridOptions{};
    double m_coordGridValue1 = 0.0;
    std::int32_t m_coordGridOption3 = 0;
    double m_coordGridValue2 = 0.0;
    std::uint32_t m_coordGridColour = 0;
    std::array<std::int32_t, 2> m_coordGridFlags{};
    std::string m_coordGridLayer;
    std::uint32_t m_coordGridTextColour = 0;
    std::string m_coordGridFont;
    double m_coordGridTextSize = 0.0;
    std::string m_coordGridTextLayer;
    std::array<std::int32_t, 4> m_contourOptions{};
    std::array<std::uint32_t, 7> m_contourColours{};
    std::array<std::uint16_t, 8> m_contourFlags{};
    std::int32_t m_contourOption = 0;
    double m_contourValue = 0.0;
    std::array<double, 2> m_contourTextSizes{};
    std::int32_t m_contourFlag = 0;
    std::array<std::string, 7> m_contourLayers;
    std::int32_t m_displayStrings = 0;
    std::int32_t m_plotOption68 = 0;
    std::array<PlotAnnotation, 6> m_annotations;
    std::array<double, 4> m_annotationValues{};
    std::int32_t m_pointSymbolOption = 0;
    std::array<std::int32_t, 2> m_pointSymbolFlags{};
    std::uint32_t m_pointSymbolColour = 0;
    double m_pointSymbolSize = 0.0;
    std::string m_pointSymbolLayer;
    std::int32_t m_selectionMode = 0;
    std::vector<PlotPointRange> m_pointRanges;
    std::vector<PlotCodeRange> m_codeRanges;
    std::vector<PlotNamedEntry> m_namedEntries;
    std::int32_t m_pointLabelOption = 0;
    std::array<PlotPointLabelStyle, 10> m_pointLabels;
    std::int32_t m_labelGridsFlag = 0;
    std::array<PlotLabelGrid, 10> m_labelGrids;
    std::array<std::int32_t, 2> m_sheetOptions{};
    std::array<double, 2> m_sheetValues{};
    std::array<double, 3> m_sheetFactors{};
    std::string m_pointFilePath, m_pointFilePathCopy;
    std::array<std::int32_t, 4> m_sheetOptions2{};
    std::int32_t m_sheetFlag = 0;
    std::uint16_t m_sheetWord = 0;
    std::int32_t m_gridTextFlag = 0;
    std::uint32_t m_gridTextColour = 0;
    std::string m_gridTextFont;
    std::int32_t m_gridTextSize = 0;
    std::string m_gridTextLayer;
};

}  // namespace planview
