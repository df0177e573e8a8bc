// LandXML import: survey points (CgPoints with their Features, Monuments),
// linework (Parcels, Alignments, PlanFeatures) and surfaces (a triangle
// network of Pnts and Faces, data points, boundaries and breaklines).
//
// The import runs in two steps so that nothing reaches the job until the
// whole file has been read and found sound:
//   Read      parses the file (import/XmlText) and gathers everything it
//             holds; it touches no job, so it may run on a worker thread,
//             and the progress token cancels it;
//   AddToJob  asks the questions (the kind of each surface, what to do about
//             point numbers the job has already) and then adds the points,
//             strings and surfaces, on the user-interface thread.
// A file that is not well-formed, or a face that names a point its surface
// does not hold, is refused by Read with a message, and the job stays as it
// was; so does a cancelled question.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "import/ImportReader.h"
#include "import/PointNameMap.h"
#include "surface/SurfaceKind.h"

class CBrantlowDoc;

namespace platform {
class Progress;
class Prompt;
}  // namespace platform
namespace import {
class CXmlText;
}
namespace import {

// What to do with file points whose numbers live points of the job have.
enum class NumberClash { Replace, Renumber, Cancel };

// The questions of an import. The dialog answers them with windows, tests
// with scripted answers.
class LandXmlUi {
public:
    virtual ~LandXmlUi() = default;
    // The kind of the index-th surface of the file (from 1, of count);
    // nothing cancels the import.
    virtual std::optional<surface::SurfaceKind> AskSurfaceKind(const std::string& name, int index,
                                                               int count) = 0;
    // count points of the file have numbers of live job points, the first
    // of them `first`.
    virtual NumberClash AskNumberClash(int count, std::int32_t first) = 0;
};

// One CgPoint of the file.
struct CgPointRecord {
    // 0: no name (numbered when added); otherwise as the name gives it, the
    // job refusing a number it cannot keep.
    std::int64_t number = 0;
    std::int64_t line = 0;  // of the file
    double easting = 0, northing = 0, height = 1e15;
    std::string code, textName, description;
    std::string state, pntSurv, oID, role, timeStamp;
    std::vector<std::string> labels, values;
};

struct MonumentRecord {
    std::int32_t number = 0;
    std::string name, type, state, originSurvey, description;
};

// A point of a line: a named point, or a position that becomes a job point
// within 0.001 of it or a new point coded "$string".
struct PointRef {
    std::int32_t number = 0;  // named by pntRef; 0 for a position
    double northing = 0, easting = 0, height = 1e15;
};

struct Segment {
    PointRef start, end;
    int arc = 0;  // 0 straight, 1 clockwise arc, -1 counter-clockwise arc about the centre
    PointRef centre;
};

struct LineworkRecord {
    std::string folder;  // "parcels", "alignment", "planfeature"
    std::string name;
    std::vector<std::string> keys, values;
    std::vector<Segment> segments;
};

struct Position3 {
    double northing, easting, height;
    std::int64_t line = 0;  // of the file
};

// One PntList3D of a boundary or a breakline.
struct PointLine {
    std::string name;
    std::vector<Position3> points;
    std::vector<double> chainages;
};

struct SurfaceRecord {
    std::string name;
    bool hasPnts = false;
    std::vector<std::int64_t> ids;  // of the P elements, in file order
    std::vector<Position3> pnts;
    std::vector<std::array<std::int64_t, 3>> faces;
    std::vector<Position3> dataPoints;
    std::vector<PointLine> boundaries, breaklines;
};

// What an import added, and what it left out.
struct LandXmlResult {
    import::ReadStatus status = import::ReadStatus::NothingImported;
    std::int64_t points = 0;  // all points added (CgPoints, line and surface points)
    std::int64_t strings = 0;
    std::int64_t surfaces = 0;
    std::int64_t triangles = 0;
    std::int64_t replaced = 0;    // job points replaced by file points of the same number
    std::int64_t renumbered = 0;  // file points given new numbers
    std::string message;          // a failure, already worded for the user
    // The points the job could not keep (by their lines), and why.
    import::ImportSummary refused;
};

class CLandXmlImport {
public:
    CLandXmlImport();

    // ---- step 1: reading (no job) ---------------------------------------------------
    bool Read(const std::string& path, platform::Progress& progress);
    bool ReadBytes(std::string_view bytes, platform::Progress& progress);
    // Why Read failed ("" when it was cancelled).
    const std::string& Error() const { return m_strError; }
    bool WasCancelled() const { return m_bCancelled; }

    // ---- step 2: into the job (user-interface thread) --------------------------------
    LandXmlResult AddToJob(CBrantlowDoc& doc, LandXmlUi& ui, platform::Progress& progress);

    // What the file held.
    std::vector<CgPointRecord> m_Points;
    std::vector<MonumentRecord> m_Monuments;
    std::vector<LineworkRecord> m_Linework;
    std::vector<SurfaceRecord> m_Surfaces;
    // Whether the file holds a Surface (the command then offers no automatic
    // surfaces).
    bool m_bSurfaceRead = false;
    // Lengths of the file to metres; 0 when the file names no unit (its
    // numbers are then taken in the job's unit).
    double m_metresPerUnit = 0;
    // Elements left out because they could not be read (a CgPoint without
    // coordinates, a line without its start or end, a point without an id).
    std::int64_t m_nSkipped = 0;

    // ---- the parts of the reading ---------------------------------------------------------
    // The numbers of a coordinate text in LandXML order (northing, easting,
    // height); values the text does not hold keep what they were. Returns
    // how many numbers were read (a fourth and later replace the height).
    static int ParseCoordinates(std::string_view text, double& northing, double& easting,
                                double& height);
    // The line of the file an element begins on (0 when unknown).
    std::int64_t LineOfNode(pugi::xml_node node) const;
    void ParseCgPoints(pugi::xml_node cgPoints);
    void ParseCgPoint(pugi::xml_node cgPoint);
    // Name, chainages and label/value pairs of a Feature's Properties.
    void ParseFeature(pugi::xml_node feature, std::string& name, std::vector<double>& chainages,
                      std::vector<std::string>& labels, std::vector<std::string>& values);
    void ParseProperty(pugi::xml_node property, std::vector<double>& chainages,
                       std::vector<std::string>& labels, std::vector<std::string>& values);
    void ParseMonument(pugi::xml_node monument);
    void ParseLinework(pugi::xml_node element, const char* folder);
    void ParseCoordGeom(pugi::xml_node coordGeom, std::vector<Segment>& segments);
    bool ParseLine(pugi::xml_node line, Segment& segment);
    bool ParseCurve(pugi::xml_node curve, Segment& segment);
    void ParseIrregularLine(pugi::xml_node line, std::vector<Segment>& segments);
    bool ResolvePoint(pugi::xml_node point, PointRef& ref);
    bool ParseSurface(pugi::xml_node surface);
    void ParsePntList3D(pugi::xml_node list, std::vector<Position3>& points);

private:
    bool ReadDocument(const import::CXmlText& xml, platform::Progress& progress);
    bool Fail(const std::string& message);
    bool Cancelled(platform::Progress& progress);

    CPointNameMap m_NameMap;
    std::string m_strError;
    bool m_bCancelled = false;
    std::int64_t m_nCounter = 0;
    // The text and progress of the read under way.
    const std::string* m_pText = nullptr;
    platform::Progress* m_pProgress = nullptr;
    // The last offset whose line was sought and that line: the nodes are met
    // in the order of the text, so each count goes on from the last.
    mutable std::size_t m_lineOffset = 0;
    mutable std::int64_t m_lineAtOffset = 1;
};

// The questions asked through the program's message boxes: the kind of a
// surface as Yes (design) / No (natural) / Cancel, the point numbers as
// Yes (replace) / No (renumber) / Cancel.
class PromptUi : public LandXmlUi {
public:
    explicit PromptUi(platform::Prompt& prompt) : m_prompt(prompt) {}
    std::optional<surface::SurfaceKind> AskSurfaceKind(const std::string& name, int index,
                                                       int count) override;
    NumberClash AskNumberClash(int count, std::int32_t first) override;

private:
    platform::Prompt& m_prompt;
};

// The whole import of one file without a window of its own (the import
// dialog's LandXML button): the file chosen through the context when it
// names none, messages and questions through its prompt.
import::ImportSummary ImportLandXml(import::ImportContext& context);

inline constexpr const char* kLandXmlInitialName = "*.xml";
inline constexpr const char* kLandXmlFilter = "xml files (*.xml) | *.xml||";

// The message that sums up an import for the user.
std::string ResultText(const LandXmlResult& result, std::int64_t skipped);

}  // namespace import
