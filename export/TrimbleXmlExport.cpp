/*
 * Turns the job's points and pipe network into a list of XML lines and writes them to a file.
 * BuildTrimbleXml checks the coordinate choice and the master bench first, then adds the origin,
 * the points, one section line per pipe and one design per pipe, all into a local list that
 * reaches the caller only on success. WriteTrimbleXml joins those lines, saves them, reports the
 * result and may open the file. Both take the options by reference and can change them.
 */
#include "export/TrimbleXmlExport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "coords/MasterBench.h"
#include "coords/StatePlane.h"
#include "core/PointDatabase.h"
#include "core/Text.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "export/ExportFile.h"
#include "export/ExportFormats.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"

using core::kUnitMetres;

namespace exportfmt {

namespace {

// Holds the replaceable opener in a function-local static, created on first use. While it is
// empty, WriteTrimbleXml falls back to the desktop's default application.
TrimbleXmlOpener& OpenerSlot()
{
    static TrimbleXmlOpener opener;
    return opener;
}

// Tells a real value from a missing one by size: anything beyond 1e10 either way counts as
// unknown. NaN is unknown too, because its comparison is false.
bool Known(double v)
{
    return std::fabs(v) <= 1e10;
}

// Changes only ASCII a to z, so the bytes of UTF-8 letters pass through untouched whatever the
// locale.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

// Passing an empty function restores the default application.
void SetTrimbleXmlOpenerForTesting(TrimbleXmlOpener opener)
{
    OpenerSlot() = std::move(opener);
}

// Every refusal shows its message before returning false and leaves lines and countsOut as they
// were. The options may still have changed by then, since the trimble flag is cleared early.
bool BuildTrimbleXml(CBrantlowDoc& doc, LatLongOptions& options, std::vector<std::string>& lines,
                     TrimbleXmlCounts* countsOut)
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    TrimbleXmlCounts counts;
    if (options.choice == kLatLongStatePlane) {
        if (options.statePlaneZone.empty()) {
            prompt.Message(kLatLongNoStateZone);
            return false;
        }
        const int zone = ZoneNumberOfEntry(options.statePlaneZone);
        if (zone < 1 || zone > 9999) {
            prompt.Message(kLatLongBadStateZone);
            return false;
        }
        // Stored before the conversion below runs, because the conversion takes the zone from the
        // settings. It stays stored even if a later check refuses the export.
        platform::CurrentSettings().SetString("TrimbleGPS", "StatePlane", options.statePlaneZone);
        if (options.trimble) {
            prompt.Message(kLatLongTrimbleStatePlane);
            options.trimble = false;
        }
    }
    if (options.choice == kLatLongUtm && (options.utmZone < 1 || options.utmZone > 60)) {
        prompt.Message(kLatLongBadUtmZone);
        return false;
    }

    // The master bench: the first live point coded "mb", the same one the
    // Lat/Lon of MB conversion ties the grid to.
    const CPointDatabase& points = doc.m_points;
    const std::int32_t mb = coords::FindMasterBench(points);
    if (mb < 0) {
        prompt.Message(kTrimbleXmlNoMasterBench);
        return false;
    }
    // The bench height becomes the origin's altitude, so the file cannot be written without it.
    if (!Known(points.GetHeight(mb))) {
        prompt.Message(
            core::Format(kTrimbleXmlBenchWithoutHeight, std::to_string(points.GetPointNumber(mb))));
        return false;
    }
    // The options are handed over only after the checks above, so the conversion sees the trimble
    // flag as finally settled.
    LatLongExport conversion(doc);
    conversion.options = options;
    double latitude = 0, longitude = 0;
    // A conversion can report success and still give NaN or infinity, which would be printed into
    // the origin as text that is not a number.
    if (!conversion.LocalToLatLong(points.GetX(mb), points.GetY(mb), latitude, longitude) ||
        !std::isfinite(latitude) || !std::isfinite(longitude)) {
        prompt.Message(kTrimbleXmlNoOrigin);
        return false;
    }
    const int unit = doc.m_nLengthUnit;
    // Takes its argument by value, so the conversion in place never touches the job's data.
    auto metres = [unit](double v) {
        ConvertLength(unit, kUnitMetres, &v);
        return v;
    };
    // Offsets are formed after both positions are in metres. With the bench at 1000, 2000 and a
    // point at 1010, 1995, the file gets x 10 and y -5.
    const double mbX = metres(points.GetX(mb)), mbY = metres(points.GetY(mb));
    const double mbZ = metres(points.GetHeight(mb));

    std::vector<std::string> l;
    l.push_back("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
    l.push_back("<field_level>\r\n");
    l.push_back(Format("  <origin lat='%.8f' lon='%.8f' alt='%.8f'>", latitude, longitude, mbZ));
    l.insert(l.end(),
             {"    <gps_offset>", "      <x>0.000</x>", "      <y>0.000</y>", "      <z>0.000</z>",
              "    </gps_offset>", "    <transform>", "      <x>0.000</x>", "      <y>0.000</y>"});
    l.push_back(Format("      <z>%.3f</z>", mbZ));
    l.insert(l.end(), {"    </transform>", "  </origin>", "  <survey>", "    <benchmarks>"});

    // Live points by number.
    std::vector<std::int32_t> records;
    // A point number of zero or less marks a record that is not live.
    for (std::int32_t r = 0; r < points.GetCount(); ++r)
        if (points.GetPointNumber(r) > 0) records.push_back(r);
    // Stable, so points sharing a number keep their record order and the output is repeatable.
    std::stable_sort(records.begin(), records.end(), [&](std::int32_t a, std::int32_t b) {
        return points.GetPointNumber(a) < points.GetPointNumber(b);
    });
    // A prefix test that ignores case: "mb", "MB1" and "bm2" all match. The same test splits the
    // points between the two lists, so no point appears in both.
    auto isBench = [&](std::int32_t r) {
        const std::string code = Upper(points.GetCode(r));
        return code.rfind("MB", 0) == 0 || code.rfind("BM", 0) == 0;
    };
    // Ends with the closing pt tag, so the caller must already have added the opening one. Unlike
    // x and y, z is the full height in metres, not a difference from the bench.
    auto position = [&](std::int32_t r) {
        return std::vector<std::string>{Format("        <x>%.8f</x>", metres(points.GetX(r)) - mbX),
                                        Format("        <y>%.8f</y>", metres(points.GetY(r)) - mbY),
                                        Format("        <z>%.4f</z>", metres(points.GetHeight(r))),
                                        "      </pt>"};
    };
    for (std::int32_t r : records) {
        if (!isBench(r)) continue;
        // Counted so that WriteTrimbleXml can tell the user how many were left out.
        if (!Known(points.GetHeight(r))) {
            ++counts.benchMarksWithoutHeight;
            continue;
        }
        l.push_back("      <pt id=\"" + XmlEscape(Upper(points.GetCode(r))) + "\">");
        const auto p = position(r);
        l.insert(l.end(), p.begin(), p.end());
        ++counts.benchMarks;
    }
    l.insert(l.end(), {"    </benchmarks>", "    <survey_points>"});
    for (std::int32_t r : records) {
        // Survey points without a height are skipped here and do not enter any count.
        if (isBench(r) || !Known(points.GetHeight(r))) continue;
        l.push_back(Format("      <pt id=\"%d\">", points.GetPointNumber(r)));
        const auto p = position(r);
        l.insert(l.end(), p.begin(), p.end());
        ++counts.surveyPoints;
    }
    l.insert(l.end(), {"    </survey_points>", "    <section_lines>"});

    const pipes::CPipes* network = pipes::GetPipes(doc);
    // Without a network the count is zero, so neither pipe loop runs, the pointer is never
    // followed and both sections are written empty.
    const int count = network ? network->GetPipeCount() : 0;
    for (int i = 0; i < count; ++i) {
        const pipes::CPipe& p = network->GetPipe(i);
        const std::string name = XmlEscape(p.name);
        l.push_back("     <section_line id='" + name + "' name='" + name + "'>");
        // The two arrays are read in pairs, so the shorter one sets the limit.
        const std::size_t n = std::min(p.naturalChainages.size(), p.naturalHeights.size());
        for (std::size_t k = 0; k < n; ++k) {
            double x = 0, y = 0;
            if (!p.GetPointAtChainage(p.naturalChainages[k], x, y)) continue;
            if (!Known(p.naturalHeights[k])) continue;
            l.insert(l.end(),
                     {"       <pt>", Format("         <x>%.3f</x>", metres(x) - mbX),
                      Format("         <y>%.3f</y>", metres(y) - mbY),
                      Format("         <z>%.3f</z>", metres(p.naturalHeights[k])), "       </pt>"});
        }
        // The section line is written even if every point was skipped, because the design below
        // refers to it by name.
        l.push_back("      </section_line>");
        ++counts.pipes;
    }
    l.insert(l.end(), {"    </section_lines>", "  </survey>", "  <designs>"});
    for (int i = 0; i < count; ++i) {
        const pipes::CPipe& p = network->GetPipe(i);
        l.push_back("    <autoslope_design section_line='" + XmlEscape(p.name) + "'>");
        // The grade is held in percent and written as a fraction: 0.5 becomes 0.005000. Each limit
        // is written only when it is switched on and known.
        if (p.minGradeOn && Known(p.minGrade))
            l.push_back(Format("      <min_slope>%.6f</min_slope>", p.minGrade / 100.0));
        if (p.minDepthOn && Known(p.minDepth))
            l.push_back(Format("      <min_depth>%.4f</min_depth>", metres(p.minDepth)));
        if (p.maxDepthOn && Known(p.maxDepth))
            l.push_back(Format("      <max_depth>%.4f</max_depth>", metres(p.maxDepth)));
        // Always present, unlike the limits around it; an unknown ideal depth is written as 0.
        l.push_back(Format("      <optimal_depth>%.4f</optimal_depth>",
                           Known(p.idealDepth) ? metres(p.idealDepth) : 0.0));
        // GetOutletDepth is treated as a height here, in the same datum as the ground at chainage
        // 0. Ground at 102.4 and an outlet at 101.2 give a depth of 1.2.
        const double ground = p.GetNaturalHeightAt(0);
        if (p.minHeightOn && Known(p.GetOutletDepth()) && Known(ground))
            l.push_back(Format("      <outlet_depth>%.4f</outlet_depth>",
                               metres(ground - p.GetOutletDepth())));
        l.insert(l.end(), {"      <optimal_to_outlet>0.0</optimal_to_outlet>",
                           "      <filter_level>2</filter_level>",
                           "      <last_pt_outlet>2</last_pt_outlet>"});
        // Any kind other than main or submain is written as lateral.
        l.push_back(p.kind == pipes::CPipe::kMain      ? "      <pipe_type>main</pipe_type>"
                    : p.kind == pipes::CPipe::kSubmain ? "      <pipe_type>submain</pipe_type>"
                                                       : "      <pipe_type>lateral</pipe_type>");
        l.push_back("    </autoslope_design>");
    }
    l.insert(l.end(), {"  </designs>", "</field_level>"});
    lines = std::move(l);
    if (countsOut) *countsOut = counts;
    return true;
}

// A false from the build needs no further message, as the reason was already shown. The counts are
// passed on before the file is written, so the caller has them even when writing fails.
bool WriteTrimbleXml(CBrantlowDoc& doc, LatLongOptions& options, TrimbleXmlCounts* countsOut)
{
    TrimbleXmlCounts counts;
    std::vector<std::string> lines;
    if (!BuildTrimbleXml(doc, options, lines, &counts)) return false;
    if (countsOut) *countsOut = counts;
    std::string text;
    // The field_level line already carries its own line end, so adding another here produces the
    // empty line after it.
    for (const std::string& line : lines) text += line + "\r\n";
    platform::Prompt& prompt = platform::CurrentPrompt();
    std::string reason;
    if (!WriteWholeFile(options.path, text, &reason)) {
        prompt.Message(CannotCreateText(options.path, reason));
        return false;
    }
    std::string message = Format("file %s created", options.path.c_str());
    if (counts.benchMarksWithoutHeight > 0)
        message += "\n" + core::Format(kTrimbleXmlBenchMarksLeftOut,
                                       std::to_string(counts.benchMarksWithoutHeight));
    prompt.Message(message);
    // Only an XML file goes to the desktop's opener.
    if (EndsWithNoCase(options.path, ".xml")) {
        // Runs after the user has dismissed the result message; the extension test ignores case,
        // so ".XML" is opened too.
        if (OpenerSlot())
            OpenerSlot()(options.path);
        else
            platform::OpenWithDefaultApp(options.path);
    }
    return true;
}

}  // namespace exportfmt

// ---- the export, as the export commands see it ------------------------------------

namespace exportfmt {
namespace {

const DeclareExportFormat kTrimbleXmlExport{{
    .command = kCommandExportPipesTrimbleXml,
    .label = "Trimble XML",
    .runs = "CExportTrimbleXML",
    .extension = "xml",
}};

}  // namespace
}  // namespace exportfmt
