/*
 * Turns a field_level document into a FieldLevelFile and then, as a separate step, into points, a
 * boundary string, pipes or drains, and a georeference in the job. ReadFieldLevel never sees the
 * job, so a failed parse leaves it untouched. AddFieldLevelToJob works in the job's length unit as
 * it stands, so a new unit has to be settled through ApplyFieldLevelJobUnit beforehand. Its steps
 * build on each other: the boundary string refers to points by number, and the designs find their
 * pipe or drain by the id set when the section line was added. Positions stay in the file's unit
 * until that second step converts them.
 */
#include "import/TrimbleXmlImport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "coords/GeoidSettings.h"
#include "coords/Utm.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "core/Text.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "drains/DrainJobPart.h"
#include "drains/DrainView.h"
#include "drains/Drains.h"
#include "import/ImportedPipes.h"
#include "import/PointBatch.h"
#include "import/VariableAscii.h"
#include "import/XmlText.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "platform/Prompt.h"

using core::kUnitMetres;

namespace import {

namespace {

using pugi::xml_node;

// Only elements match, so the text and comment nodes met in a walk over siblings are passed over;
// a null node is turned away too.
bool Named(xml_node n, std::string_view name)
{
    return n.type() == pugi::node_element && LocalName(n.name()) == name;
}

// The first element of that name at or below n (n itself excluded), in
// document order.
xml_node FirstBelow(xml_node n, std::string_view name)
{
    // A child is tested before what lies inside it, and its whole subtree before its next sibling,
    // so a match nested in the first child wins over a direct child further on.
    for (xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (Named(c, name)) return c;
        if (xml_node found = FirstBelow(c, name)) return found;
    }
    // The null node tests false and has no children, so callers may pass it on to another search
    // without checking.
    return {};
}

// Every element of that name below n, in document order, not looking inside
// one found.
void AllBelow(xml_node n, std::string_view name, std::vector<xml_node>& out)
{
    // Appends to `out` without clearing it. The walk does not enter a match, so a pt nested inside
    // another pt is not listed.
    for (xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (Named(c, name))
            out.push_back(c);
        else
            AllBelow(c, name, out);
    }
}

// Joins the node's direct text and CDATA pieces, since a comment in the middle of a value splits
// it in two. Text inside child elements is not taken.
std::string TextOf(xml_node n)
{
    std::string text;
    for (xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
    return text;
}

// Takes off line ends as well as blanks, so a value on a line of its own inside its element is
// still found.
std::string Trim(std::string_view s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return "";
    const auto e = s.find_last_not_of(" \t\r\n");
    // `e` is the place of the last character kept, hence the + 1.
    return std::string(s.substr(b, e - b + 1));
}

// The number in the first child element of that name; `missing` when there
// is none.
double ChildNumber(xml_node n, std::string_view name, double missing)
{
    // Looks at direct children only, and the first match decides. An element that is present but
    // holds no number gives 0, not `missing`.
    for (xml_node c = n.first_child(); c; c = c.next_sibling())
        if (Named(c, name)) return FieldLevelNumber(TextOf(c));
    return missing;
}

// An absent attribute and an empty one both come back as empty text.
std::string AttributeText(xml_node n, const char* name)
{
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (LocalName(a.name()) == name) return a.value();
    return "";
}

// A coordinate of a position: 0 without its element, NaN when the element
// holds no number (or one no double holds).
double Coordinate(xml_node pt, std::string_view name)
{
    for (xml_node c = pt.first_child(); c; c = c.next_sibling()) {
        // NumberOrNaN skips blanks but not line ends, so the text is trimmed first. An empty
        // element counts as 0, while "abc" gives NaN.
        if (Named(c, name)) return NumberOrNaN(Trim(TextOf(c)), 0);
    }
    return 0;
}

// Takes the transform off in the file's unit: x 105.5 with a transform of 100 becomes 5.5. The
// transform must therefore be in `file` before any point is read. A NaN coordinate stays NaN
// through the subtraction.
FieldLevelPoint ReadPt(xml_node pt, const FieldLevelFile& file, const CXmlText& xml)
{
    FieldLevelPoint p;
    p.id = Trim(AttributeText(pt, "id"));
    p.x = Coordinate(pt, "x") - file.transformX;
    p.y = Coordinate(pt, "y") - file.transformY;
    p.z = Coordinate(pt, "z") - file.transformZ;
    // pugixml gives -1 when it knows no offset; the line then stays 0 instead of being worked out
    // from a huge unsigned number.
    if (pt.offset_debug() >= 0)
        p.line = LineOf(xml.Text(), static_cast<std::size_t>(pt.offset_debug()));
    return p;
}

void ReadPts(xml_node list, const FieldLevelFile& file, const CXmlText& xml,
             std::vector<FieldLevelPoint>& out)
{
    // A survey part the file does not have arrives as a null node and adds nothing.
    if (!list) return;
    std::vector<xml_node> pts;
    AllBelow(list, "pt", pts);
    for (xml_node pt : pts) out.push_back(ReadPt(pt, file, xml));
}

// One comparison turns away three cases: kFieldLevelNoValue (1e15), infinity, and NaN, for which
// every comparison is false.
bool Usable(double v)
{
    return std::fabs(v) <= 1e10;
}

// ConvertUnits changes the value in place, so this works on its own copy and can be used inside an
// expression.
double ToJob(double v, int from, int to)
{
    ConvertUnits(from, to, &v);
    return v;
}

}  // namespace

// ParseNumber skips blanks only, so line ends are removed here as well. Whatever follows the
// number is ignored: "12.5 m" gives 12.5.
double FieldLevelNumber(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' ||
                             text.front() == '\n'))
        text.remove_prefix(1);
    bool ok = false;
    const double v = ParseNumber(text, &ok);
    return ok ? v : 0;
}

bool ReadFieldLevel(std::string_view bytes, FieldLevelFile& file, std::string& error,
                    bool* noFieldLevel)
{
    // Starts from an empty result, so nothing of an earlier file survives a failure.
    file = FieldLevelFile{};
    if (noFieldLevel) *noFieldLevel = false;
    CXmlText xml;
    if (!xml.Load(bytes, error)) return false;
    xml_node root = xml.Root();
    // The element may be the root itself or lie anywhere below it.
    xml_node level = Named(root, "field_level") ? root : FirstBelow(root, "field_level");
    if (!level) {
        // The empty error text is what sets a well-formed document without field_level apart from
        // one that does not parse.
        error.clear();
        if (noFieldLevel) *noFieldLevel = true;
        return false;
    }
    // Has to come before the survey, because ReadPt subtracts the transform read here. Without an
    // origin the transform stays 0.
    if (xml_node origin = FirstBelow(level, "origin")) {
        file.hasOrigin = true;
        file.latitude = FieldLevelNumber(AttributeText(origin, "lat"));
        file.longitude = FieldLevelNumber(AttributeText(origin, "lon"));
        file.altitude = FieldLevelNumber(AttributeText(origin, "alt"));
        if (origin.offset_debug() >= 0)
            file.originLine = LineOf(xml.Text(), static_cast<std::size_t>(origin.offset_debug()));
        if (xml_node t = FirstBelow(origin, "transform")) {
            file.transformX = ChildNumber(t, "x", 0);
            file.transformY = ChildNumber(t, "y", 0);
            file.transformZ = ChildNumber(t, "z", 0);
        }
    }
    if (xml_node survey = FirstBelow(level, "survey")) {
        // A missing group makes FirstBelow return a null node, which ReadPts accepts.
        ReadPts(FirstBelow(survey, "benchmarks"), file, xml, file.benchmarks);
        ReadPts(FirstBelow(survey, "boundary"), file, xml, file.boundary);
        ReadPts(FirstBelow(survey, "survey_points"), file, xml, file.survey);
        if (xml_node lines = FirstBelow(survey, "section_lines")) {
            std::vector<xml_node> found;
            // Each section line collects its own pt elements, in document order; that order
            // becomes the run of the pipe or drain.
            AllBelow(lines, "section_line", found);
            for (xml_node l : found) {
                FieldLevelLine line;
                line.id = AttributeText(l, "id");
                line.name = AttributeText(l, "name");
                ReadPts(l, file, xml, line.positions);
                file.lines.push_back(std::move(line));
            }
        }
    }
    if (xml_node designs = FirstBelow(level, "designs")) {
        // Set by the element alone, so an empty designs element still leads to the beforeDesigns
        // call.
        file.hasDesigns = true;
        std::vector<xml_node> found;
        AllBelow(designs, "autoslope_design", found);
        for (xml_node d : found) {
            FieldLevelDesign design;
            design.sectionLine = AttributeText(d, "section_line");
            // The "not given" marker lets the adding step tell a missing limit from a limit of 0.
            design.minSlope = ChildNumber(d, "min_slope", kFieldLevelNoValue);
            design.minDepth = ChildNumber(d, "min_depth", kFieldLevelNoValue);
            design.maxDepth = ChildNumber(d, "max_depth", kFieldLevelNoValue);
            design.optimalDepth = ChildNumber(d, "optimal_depth", kFieldLevelNoValue);
            design.outletDepth = ChildNumber(d, "outlet_depth", kFieldLevelNoValue);
            // The first pipe_type child decides, even when it is empty.
            for (xml_node c = d.first_child(); c; c = c.next_sibling())
                if (Named(c, "pipe_type")) {
                    design.pipeType = Trim(TextOf(c));
                    break;
                }
            file.designs.push_back(std::move(design));
        }
    }
    // Succeeds even when there is no survey at all; whether anything came in is judged when the
    // job is filled.
    return true;
}

SectionLineKind SectionLineKindOfAnswer(const std::string& answer)
{
    return core::LowerAscii(Trim(answer)) == kPipesAnswer ? SectionLineKind::Pipes
                                                          : SectionLineKind::Drains;
}

// The match is exact, capitals included. The -1 for other text counts as "no choice" in
// ApplyFieldLevelJobUnit.
int FieldLevelUnitOfText(const std::string& text)
{
    if (text == "meters") return core::kUnitMetres;
    if (text == "feet") return core::kUnitFeet;
    if (text == "survey feet") return core::kUnitUsSurveyFeet;
    return -1;
}

// A unit other than the two kinds of feet comes out as "meters".
std::string FieldLevelTextOfUnit(int unit)
{
    if (unit == core::kUnitUsSurveyFeet) return "survey feet";
    if (unit == core::kUnitFeet) return "feet";
    return "meters";
}

int ApplyFieldLevelJobUnit(CBrantlowDoc& doc, int chosen, platform::Prompt& prompt)
{
    // A negative choice or the unit already in use changes nothing and shows no message.
    if (chosen < 0 || chosen == doc.m_nLengthUnit) return doc.m_nLengthUnit;
    bool live = false;
    // A row is live when its number is above 0, and the first such row ends the search. Rows
    // numbered 0 or below do not hold the unit back.
    for (std::int32_t r = 0; r < doc.m_points.GetCount() && !live; ++r)
        live = doc.m_points.GetPointNumber(r) > 0;
    if (live) {
        const std::string unit = FieldLevelTextOfUnit(doc.m_nLengthUnit);
        prompt.Message(core::Format(kUnitKept, unit, unit));
        return doc.m_nLengthUnit;
    }
    doc.SetLengthUnit(chosen);
    return chosen;
}

FieldLevelResult AddFieldLevelToJob(CBrantlowDoc& doc, const FieldLevelFile& file,
                                    const FieldLevelOptions& options)
{
    FieldLevelResult result;
    const int from = options.xmlUnits;
    const int to = doc.m_nLengthUnit;

    // The origin on the job's grid.
    // Heights are the origin's altitude plus each point's height above the
    // origin (its z less the transform's), as the positions are the origin's
    // plus their offsets; the origin itself ("MB") lies at its altitude.
    double originE = 0, originN = 0;
    // The altitude is in metres whatever unit the file's points use, so it is converted apart from
    // them. With an altitude of 100 m, a point 10 ft above the origin and a job in feet, the
    // height is 328.08 + 10 = 338.08.
    const double originZ = file.hasOrigin ? ToJob(file.altitude, kUnitMetres, to) : 0.0;
    if (file.hasOrigin) {
        utm projection("AMG");
        const bool east = file.longitude >= 0;
        // The longitude goes in without its sign and the side as a flag: -93.5 becomes 93.5 with
        // `east` false. The latitude keeps its sign.
        projection.GeoToGrid(east, file.latitude, std::fabs(file.longitude), utm::kDecimalDegrees);
        originE = ToJob(projection.easting, kUnitMetres, to);
        originN = ToJob(projection.northing, kUnitMetres, to);
    }

    // The points: the origin as "MB" (at its altitude as read), the
    // benchmarks by their ids, the boundary as "B", the survey as "survey".
    struct Out {
        std::string code;
        double x, y, z;
        std::int64_t line;
    };
    // The order of this list decides the point numbers, so the origin, when there is one, takes
    // the first.
    std::vector<Out> out;
    if (file.hasOrigin)
        out.push_back(
            {"MB", originE, originN, ToJob(file.altitude, kUnitMetres, to), file.originLine});
    // A null code means each point is coded with its own id.
    auto place = [&](const std::vector<FieldLevelPoint>& pts, const char* code) {
        for (const FieldLevelPoint& p : pts)
            out.push_back({code ? std::string(code) : p.id, originE + ToJob(p.x, from, to),
                           originN + ToJob(p.y, from, to), originZ + ToJob(p.z, from, to), p.line});
    };
    place(file.benchmarks, nullptr);
    place(file.boundary, "B");
    place(file.survey, "survey");

    CPointDatabase& points = doc.m_points;
    // Numbering goes on from the job's highest: with 120 in use and an origin present, "MB"
    // becomes 121 and the first benchmark 122. A refused point still uses up its number.
    std::int32_t n = points.GetHighestNumber() + 1;
    CPointBatch batch(points);
    batch.Reserve(static_cast<std::int64_t>(out.size()));
    for (const Out& p : out)
        batch.Add("0", n++, p.x, p.y, p.z, p.code, "", 0, kFieldLevelNoValue, kFieldLevelNoValue,
                  kFieldLevelNoValue, 0, p.line);
    // The count of added points is read from what Finish fills in, so it is taken only after this
    // call.
    batch.Finish(result.refused);
    result.points = result.refused.pointsAdded;

    // The boundary string "o1" of the job's live points coded "B", closed.
    if (!file.boundary.empty()) {
        auto bound = std::make_unique<CStringStore>(
            std::string(doc.GetDrive()) + doc.GetDirectory() + "bound." + doc.GetJobName());
        bound->SetPointDatabase(&points);
        bound->AddStringEx("o1", 0, 0, 1, 1, "0", 1, 0, "");
        std::int32_t firstB = 0;
        // Walks the whole job rather than the points just added, so live points coded "B" from
        // before join the string too, in row order.
        for (std::int32_t r = 0; r < points.GetCount(); ++r) {
            const std::int32_t number = points.GetPointNumber(r);
            if (number <= 0 || points.GetCode(r) != "B") continue;
            bound->AddVertex(number, 0);
            if (!firstB) firstB = number;
        }
        // Repeating the first vertex closes the string: points 5, 6 and 7 give 5, 6, 7, 5.
        if (firstB) bound->AddVertex(firstB, 0);
        // The unique_ptr lets go here, so this function no longer frees the string.
        doc.AddStringsToFolder(bound.release(), 0, 0);
        if (doc.HasJobStorage()) doc.SaveStrings();
    }

    // The section lines as pipes or drains.
    pipes::CPipes* network = pipes::GetPipes(doc);
    drains::CDrains* drainList = drains::GetDrains(doc);
    drains::CDrainView drainView(&doc);
    CLentPipeView lent(network, doc);
    const bool makePipes = options.lines == SectionLineKind::Pipes;
    for (const FieldLevelLine& line : file.lines) {
        // The three lists run in step: a position enters all of them or none.
        std::vector<double> x, y, h;
        for (const FieldLevelPoint& p : line.positions) {
            const double px = originE + ToJob(p.x, from, to);
            const double py = originN + ToJob(p.y, from, to);
            // The height is not tested; only x and y decide whether a position is kept. Four
            // positions with one NaN easting give a run of three.
            if (!Usable(px) || !Usable(py)) continue;
            x.push_back(px);
            y.push_back(py);
            h.push_back(originZ + ToJob(p.z, from, to));
        }
        if (x.size() < 2) {
            ++result.linesSkipped;
            continue;
        }
        if (makePipes && network) {
            // The count before and after shows whether the pipe was taken; the index is used only
            // when the list has grown.
            const int before = network->GetPipeCount();
            const int index = network->AddPipeWithHeights(x, y, h, pipes::CPipe::kMain, false);
            if (network->GetPipeCount() == before) {
                ++result.linesSkipped;
                continue;
            }
            if (!line.name.empty()) network->RenamePipe(index, line.name);
            // The id is set even when the name is empty, because the designs below look the pipe
            // up by it.
            network->SetPipeId(index, line.id);
            ++result.pipes;
        } else if (!makePipes && drainList) {
            // The same check by count as for pipes, and the id set below serves the design search
            // in the same way.
            const int before = drainList->GetCount();
            const int index =
                drainList->AddDrainWithProfile(drainView, x, y, h, to == kUnitMetres ? 10.0 : 30.0);
            if (drainList->GetCount() == before) {
                ++result.linesSkipped;
                continue;
            }
            if (!line.name.empty()) drainList->RenameDrain(index, line.name);
            drainList->SetDrainId(index, line.id);
            ++result.drains;
        } else {
            // Reached when the job has no list of the kind asked for.
            ++result.linesSkipped;
        }
    }

    // The designs, by section-line id. A depth the file leaves out leaves
    // its constraint off rather than setting a depth of 0.
    if (file.hasDesigns) {
        // An empty std::function would throw when called, so it is tested first.
        if (options.beforeDesigns) options.beforeDesigns();
        for (const FieldLevelDesign& d : file.designs) {
            // A missing depth passes through unconverted, so the Usable tests below still
            // recognise it.
            const auto depth = [&](double v) {
                return Usable(v) ? ToJob(v, from, to) : kFieldLevelNoValue;
            };
            // The file gives a fraction and the constraints take a percentage: 0.002 becomes 0.2.
            // A missing slope becomes 0 here, and its switch is turned off below.
            const double minSlope = Usable(d.minSlope) ? d.minSlope * 100.0 : 0.0;
            const double minDepth = depth(d.minDepth), maxDepth = depth(d.maxDepth);
            const double idealDepth = depth(d.optimalDepth), outlet = depth(d.outletDepth);
            const double ideal = Usable(idealDepth) ? idealDepth : 0.0;
            if (makePipes && network) {
                const int i = network->FindById(d.sectionLine);
                if (i < 0) {
                    ++result.designsUnmatched;
                    continue;
                }
                network->SetConstraintsById(d.sectionLine, minSlope,
                                            Usable(minDepth) ? minDepth : 0, maxDepth, ideal,
                                            outlet);
                // The switches are set after the values, so that they follow what the file really
                // gave. The constraints are read into a copy and take effect only when handed back
                // through SetConstraints.
                pipes::CPipe& p = network->GetPipe(i);
                pipes::CPipe::Constraints c = p.GetConstraints();
                c.minDepthOn = Usable(minDepth);
                c.maxDepthOn = Usable(maxDepth);
                c.minGradeOn = Usable(d.minSlope);
                p.SetConstraints(c);
                if (!d.pipeType.empty()) network->SetKindById(d.sectionLine, d.pipeType);
                network->SetProfileTypeById(d.sectionLine, 0);
                ++result.designsApplied;
            } else if (!makePipes && drainList) {
                drains::CDrain* drain = nullptr;
                // The first drain carrying the id is the one whose switches are set.
                for (auto& candidate : drainList->m_Drains)
                    if (candidate->m_SectionLineId == d.sectionLine) {
                        drain = candidate.get();
                        break;
                    }
                if (!drain) {
                    ++result.designsUnmatched;
                    continue;
                }
                drainList->SetConstraintsById(drainView, d.sectionLine, minSlope,
                                              Usable(minDepth) ? minDepth : 0, maxDepth, ideal,
                                              outlet);
                // As with the pipes, the values go in first and the switches are corrected
                // afterwards on a copy.
                drains::CDrain::Constraints c = drain->GetConstraints();
                c.useMinDepth = Usable(minDepth);
                c.useMaxDepth = Usable(maxDepth);
                c.useMinGrade = Usable(d.minSlope);
                drain->SetConstraints(c);
                ++result.designsApplied;
            } else {
                ++result.designsUnmatched;
            }
        }
    }

    // The georeference: a Trimble FL2 control at the origin. Without an
    // origin there is nothing to tie the job to, and the job keeps its own.
    if (file.hasOrigin) {
        // Zones are 6 degrees wide, counted from 180 west: -93.5 gives 86.5 / 6 = 14.4, so zone
        // 15, and 151.2 gives 55.2, so zone 56.
        const int zone = static_cast<int>(std::floor((file.longitude + 180.0) / 6.0)) + 1;
        // The equator itself counts as northern.
        const int northern = file.latitude >= 0 ? 1 : 0;
        result.georeferenced =
            WriteGeoidSettings(doc.GetJobStorage(), coords::kGeoidTrimbleFl2, zone, northern, "",
                               zone, northern, file.latitude, file.longitude, 0.0);
    }
    // Only points, pipes or drains make the job modified and the status Imported; otherwise the
    // status keeps its default.
    if (result.points > 0 || result.pipes > 0 || result.drains > 0) {
        doc.SetModifiedFlag(true);
        result.status = ReadStatus::Imported;
    }
    return result;
}

// Counts of zero are left out except for the points: 12 points and 3 pipes give "12 points, 3
// pipes imported."
std::string FieldLevelResultText(const FieldLevelResult& r)
{
    std::string text = core::Format("%s points", std::to_string(r.points));
    if (r.pipes > 0) text += core::Format(", %s pipes", std::to_string(r.pipes));
    if (r.drains > 0) text += core::Format(", %s drains", std::to_string(r.drains));
    text += " imported.";
    if (r.linesSkipped > 0)
        text +=
            core::Format("\n%s section lines with fewer than two usable positions were left out.",
                         std::to_string(r.linesSkipped));
    if (r.designsUnmatched > 0)
        text += core::Format("\n%s designs name a section line that was not imported.",
                             std::to_string(r.designsUnmatched));
    if (r.refused.malformedLines > 0) text += "\n" + SkippedText(r.refused);
    return text;
}

}  // namespace import

// ---- the format, as the ribbon sees it -----------------------------------------------

namespace import {
namespace {

// The window (import/ui/TrimbleXmlDialog) runs the command.
const DeclareImportFormat kTrimbleXmlFormat{{
    .command = kCommandTrimbleXml,
    .label = "Trimble XML",
    .initialName = kTrimbleXmlInitialName,
    .filter = kTrimbleXmlFilter,
    .tail = Tail::OwnDialog,
}};

}  // namespace
}  // namespace import
