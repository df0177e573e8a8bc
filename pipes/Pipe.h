// One buried pipe of the job's pipe network: a plan polyline (its alignment,
// outlet first) with a name and a kind, the design constraints its grade
// design obeys, a natural profile sampled from the ground, a design profile
// of nodes, its hydraulic results and the runs of pipe sizes along it.
//
// Chainage runs along the alignment from the first vertex, the outlet end;
// water flows towards it. Lengths, heights, depths and chainages are in job
// units, grades in percent.
//
// Each pipe has its own stream in the job's root storage, named after the
// pipe. The writer writes version 11; the reader takes versions 1 to 11 (a
// higher version reads as 11). Layout, little-endian, texts and arrays as
// the archive writes them:
//   int32 version, name, alignment x[], alignment y[], sample x[],
//   sample y[], natural chainages[], natural heights[], design heights[],
//   uint16 profile type, double node spacing, then the on flag (byte) and
//   value (double) of min depth, the ideal depth (double), max depth,
//   min grade, max grade, min height, max height, smooth; int32 kind,
//   design chainages[];
//   v3: diameter, description, full flow, velocity;
//   v4: int32 catchment colour, float catchment opacity;  v5: coefficient;
//   v6: flow-run lengths[], diameters[], colours[] (uint32), size-run
//       lengths[], diameters[], colours[];
//   v7: locked;  v8: offset on, offset;  v9: solved;  v10: catch width;
//   v11: extra area.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {
class Storage;
}

namespace pipes {

// A height, depth or constraint value meaning "none".
inline constexpr double kNoValue = 1e15;

class CPipe {
public:
    static constexpr std::int32_t kStreamVersion = 11;
    enum Kind : int { kMain = 0, kSubmain = 1, kLateral = 2 };

    // The twenty values of SetConstraints / GetConstraints, in their order.
    struct Constraints {
        bool locked = false;
        std::uint16_t profileType = 0;
        double nodeSpacing = 10.0;
        bool minDepthOn = true;
        double minDepth = 0.0;
        double idealDepth = 0.0;
        bool maxDepthOn = false;
        double maxDepth = kNoValue;
        bool minGradeOn = true;
        double minGrade = 0.03;
        bool maxGradeOn = true;
        double maxGrade = 3.0;
        bool minHeightOn = false;
        double minHeight = kNoValue;
        bool maxHeightOn = false;
        double maxHeight = kNoValue;
        bool smoothOn = false;
        double smooth = kNoValue;
        bool offsetOn = false;
        double offset = 0.0;
    };

    // ---- plain accessors -----------------------------------------------------------
    bool IsSelected() const { return selected; }
    void SetSelected(bool flag) { selected = flag; }
    bool IsLocked() const { return locked; }
    void SetLocked(bool flag) { locked = flag; }
    bool IsSolved() const { return solved; }
    void SetSolved(bool flag) { solved = flag; }
    double GetCatchWidth() const { return catchWidth; }
    void SetCatchWidth(double width) { catchWidth = width; }
    double GetExtraArea() const { return extraArea; }
    void SetExtraArea(double area) { extraArea = area; }
    // The min height value only, not its on flag.
    void SetMinHeight(double height) { minHeight = height; }
    // The exporters' outlet figure: the min height value.
    double GetOutletDepth() const { return minHeight; }
    void SetJoinsTo(const std::string& name) { joinsTo = name; }
    std::string GetJoinsTo() const { return joinsTo; }
    void SetCatchmentColour(std::uint32_t colour, float opacity)
    {
        catchmentColour = colour;
        catchmentOpacity = opacity;
    }
    // Empties the samples, unless the pipe is locked.
    void ClearSamples();

    void SetConstraints(const Constraints& c);
    Constraints GetConstraints() const;

    // ---- alignment geometry ------------------------------------------------------
    // The point at a distance along the alignment from its first vertex,
    // passing over segments shorter than 0.001. A chainage before the start
    // or past the end lies on the prolongation of the first or last usable
    // segment. False, with kNoValue in both, when the alignment has no
    // segment of 0.001 or more.
    bool GetPointAtChainage(double chainage, double& x, double& y) const;

    // ---- the pipe's stream ---------------------------------------------------------
    // How far a stream could be read.
    enum class ReadResult {
        Complete,  // read to its last field
        Damaged,   // short or damaged: the fields after the damage keep their values
    };
    // Reads the fields a stream image holds (see the top of this file).
    ReadResult ReadBytes(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> WriteBytes() const;
    // A usable pipe has at least two vertices.
    bool IsUsable() const { return alignmentX.size() > 1 && alignmentY.size() > 1; }

    // True when the stream was read and the pipe has at least two vertices.
    // `damaged`, when given, tells whether the stream ended early or was damaged.
    bool LoadFromStorage(platform::Storage& storage, const std::string& streamName,
                         bool* damaged = nullptr);
    // False when the stream could not be created or written.
    bool SaveToStorage(platform::Storage& storage, const std::string& streamName) const;

    // ---- the record ------------------------------------------------------------------
    bool selected = false;
    double corridorMinX = 0, corridorMinY = 0, corridorMaxX = 0, corridorMaxY = 0;
    std::vector<double> corridorX, corridorY;  // closed
    std::vector<std::int32_t> catchmentCells;
    std::vector<double> flowRunLengths, flowRunDiameters;
    std::vector<std::uint32_t> flowRunColours;
    std::vector<double> sizeRunLengths, sizeRunDiameters;
    std::vector<std::uint32_t> sizeRunColours;  // 0x00BBGGRR
    bool showName = false;
    double catchmentOriginX = 0, catchmentOriginY = 0;
    double catchmentColumns = 0, catchmentRows = 0;
    double catchmentCellWidth = 0, catchmentCellHeight = 0;
    int kind = kSubmain;  // any value but 0 and 1 is a lateral
    bool locked = false;
    bool solved = false;
    double startChainage = 0;
    double dragX = 0, dragY = 0;
    std::vector<double> alignmentX, alignmentY;  // outlet first
    std::vector<double> sampleX, sampleY;
    std::vector<double> naturalHeights;  // kNoValue: missing
    std::vector<double> designChainages, designHeights;
    std::vector<double> naturalChainages;
    std::string name;
    std::string sectionLineId;  // given by an importer; not stored
    double diameter = 0;        // millimetres (metric jobs) or inches (feet jobs)
    std::string description;
    double fullFlow = 0;
    double velocity = 0;
    int draggedNode = -1;
    std::vector<std::uint8_t> nodeFlags;  // one per vertex
    std::uint16_t profileType = 0;        // 0 "Natural", 1 "Design"
    double nodeSpacing = 10.0;
    bool minDepthOn = true;
    double minDepth = 0;
    double idealDepth = 0;
    bool maxDepthOn = false;
    double maxDepth = kNoValue;
    bool minGradeOn = true;
    double minGrade = 0.03;
    bool maxGradeOn = true;
    double maxGrade = 3.0;
    bool minHeightOn = false;
    double minHeight = kNoValue;
    bool maxHeightOn = false;
    double maxHeight = kNoValue;
    bool smoothOn = false;
    double smooth = kNoValue;
    bool offsetOn = false;
    double offset = 0;
    std::string joinsTo;
    double catchWidth = 10.0;
    std::uint32_t catchmentColour = 0;
    float catchmentOpacity = 0.5f;
    double coefficient = 0;
    double extraArea = 0;  // square job units
};

}  // namespace pipes
