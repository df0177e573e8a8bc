// Trimble field-level XML import (root element field_level): benchmarks,
// boundary and survey points in a local frame tied to a geographic origin,
// section lines that become pipes or drains, and the autoslope designs that
// give each section line its depth and slope constraints.
//
// The file is parsed whole by pugixml (import/XmlText.h) and read into a
// FieldLevelFile without touching the job; AddFieldLevelToJob then places
// the points on the job's grid through the origin's UTM position, makes the
// pipes or drains, applies the designs by section-line id and writes the
// job's georeference (Trimble FL2 at the origin). The program's own pipe
// network export (export/TrimbleXmlExport.h) writes this format.
//
// Vocabulary read:
//   field_level
//     origin lat= lon= alt=      (decimal degrees, metres)
//       transform x y z          (local position of the origin, file unit)
//     survey
//       benchmarks / boundary / survey_points: pt id= with x y z
//       section_lines: section_line id= name= with pt x y z
//     designs
//       autoslope_design section_line= with min_slope (a fraction),
//         min_depth, max_depth, optimal_depth, outlet_depth (file unit),
//         pipe_type (main, submain, lateral)
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "import/ImportReader.h"

class CBrantlowDoc;

namespace import {

inline constexpr int kCommandTrimbleXml = 33440;
inline constexpr const char* kTrimbleXmlInitialName = "*.xml";
inline constexpr const char* kTrimbleXmlFilter = "xml files (*.xml) | *.xml||";
inline constexpr const char* kPipesOrDrainsQuestion = "Are we importing pipes or drains ?";
inline constexpr const char* kPipesAnswer = "pipes";
inline constexpr const char* kNoFieldLevel =
    "The file %s holds no field_level element - nothing was imported.";
inline constexpr const char* kNoOrigin =
    "The file has no origin (latitude and longitude of the master bench): the points are placed "
    "about the grid origin and the job's georeference is left as it was.";
inline constexpr const char* kUnitKept =
    "The job already holds points measured in %s; it stays in %s and the file is converted into "
    "it.";

// A value the file did not give.
inline constexpr double kFieldLevelNoValue = 1e15;

// One pt element: its id (benchmarks only), its position less the origin's
// transform, in the file's unit.
struct FieldLevelPoint {
    std::string id;
    // A coordinate whose element holds no number is NaN (the job refuses
    // such a point; a section line leaves the position out).
    double x = 0, y = 0, z = 0;
    std::int64_t line = 0;  // of the file
};

struct FieldLevelLine {
    std::string id, name;
    std::vector<FieldLevelPoint> positions;
};

// One autoslope design; an element the file left out is kFieldLevelNoValue
// (the pipe type empty).
struct FieldLevelDesign {
    std::string sectionLine;
    double minSlope = kFieldLevelNoValue;  // a fraction
    double minDepth = kFieldLevelNoValue, maxDepth = kFieldLevelNoValue;
    double optimalDepth = kFieldLevelNoValue, outletDepth = kFieldLevelNoValue;
    std::string pipeType;
};

struct FieldLevelFile {
    bool hasOrigin = false;
    double latitude = 0, longitude = 0, altitude = 0;
    std::int64_t originLine = 0;  // the line of the origin element
    double transformX = 0, transformY = 0, transformZ = 0;
    std::vector<FieldLevelPoint> benchmarks, boundary, survey;
    std::vector<FieldLevelLine> lines;
    bool hasDesigns = false;
    std::vector<FieldLevelDesign> designs;
};

// Parses the bytes (any encoding import/XmlText.h knows). False with a
// message naming the line when they are not well-formed XML, or when no
// field_level element is found (`error` then empty and `noFieldLevel` set).
bool ReadFieldLevel(std::string_view bytes, FieldLevelFile& file, std::string& error,
                    bool* noFieldLevel = nullptr);
// A plain decimal number at the start of a text (blanks skipped); 0 when none.
double FieldLevelNumber(std::string_view text);

enum class SectionLineKind { Pipes, Drains };

// The answer to "Are we importing pipes or drains ?": "pipes" in any case
// makes pipes, anything else drains.
SectionLineKind SectionLineKindOfAnswer(const std::string& answer);

struct FieldLevelOptions {
    // Unit of the file's coordinates and depths: 0 metres, 1 feet, 4 US survey feet.
    int xmlUnits = 0;
    SectionLineKind lines = SectionLineKind::Drains;
    // Run once the points are in, before the designs are applied, when the
    // file holds designs (the surfaces question).
    std::function<void()> beforeDesigns;
};

struct FieldLevelResult {
    ReadStatus status = ReadStatus::NothingImported;
    std::int64_t points = 0;
    int pipes = 0, drains = 0;
    int linesSkipped = 0;    // section lines with fewer than two positions
    int designsApplied = 0;  // designs whose section line was imported
    int designsUnmatched = 0;
    bool georeferenced = false;
    // The points the job could not keep (by their lines), and why.
    ImportSummary refused;
};

// Adds what was read to the job, in the job's length unit.
FieldLevelResult AddFieldLevelToJob(CBrantlowDoc& doc, const FieldLevelFile& file,
                                    const FieldLevelOptions& options);

// The message that ends an import ("12 points, 3 pipes ..."), with what was
// left out.
std::string FieldLevelResultText(const FieldLevelResult& result);

// "meters", "feet", "survey feet" to 0, 1, 4; -1 for another text.
int FieldLevelUnitOfText(const std::string& text);
std::string FieldLevelTextOfUnit(int unit);

// The job unit chosen in the import window: taken when the job holds no live
// point yet; a job with points keeps its unit (and is told why), so nothing
// already in it changes meaning. Returns the job's unit afterwards.
int ApplyFieldLevelJobUnit(CBrantlowDoc& doc, int chosen, platform::Prompt& prompt);

}  // namespace import
