#include "export/DrawingExport.h"

#include "core/StringStore.h"
#include "document/BrantlowDoc.h"
#include "export/ExportFile.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "platform/Prompt.h"

namespace exportfmt {

namespace {

std::string PointLine(double northing, double easting, double height, int pen)
{
    return Format("%13.3f%15.3f%15.3f%3d  \r\n", northing, easting, height, pen);
}

std::string ColourLine(std::uint32_t value)
{
    return Format("color : rgb(%d,%d,%d)\r\n", static_cast<int>(value & 0xFF),
                  static_cast<int>((value >> 8) & 0xFF), static_cast<int>((value >> 16) & 0xFF));
}

}  // namespace

std::string StringsDrwText(CBrantlowDoc& doc)
{
    std::string text;
    for (const auto& folder : doc.m_folders) {
        CStringStore* store = folder ? folder->GetStore() : nullptr;
        if (!store) continue;
        for (int i = 0; i < store->GetStringCount(); ++i) {
            const int V = store->GetVertexCount(i);
            if (V <= 1) continue;
            std::string lines;
            int pen = 1;
            for (int j = 0; j < V; ++j) {
                double x = 0, y = 0, z = 0;
                if (!store->GetVertexCoordinates(i, j, &x, &y, &z, 0)) continue;
                lines += PointLine(y, x, z, pen);
                pen = 0;
            }
            if (lines.empty()) continue;
            // In the string's own colour (its layer's when it takes the
            // layer's), as the plan draws it; black by name.
            const auto colour = static_cast<std::uint32_t>(store->GetStringColour(i)) & 0xFFFFFF;
            text += (colour == 0 ? std::string("color : black\r\n") : ColourLine(colour)) + lines;
        }
    }
    return text;
}

std::string PipesDrwText(const std::vector<std::vector<PipeBreakPoint>>& pipes)
{
    std::string text;
    for (const auto& points : pipes) {
        if (points.empty()) continue;
        std::uint32_t previous = points.front().run;
        text += ColourLine(previous);
        for (std::size_t j = 0; j < points.size(); ++j) {
            const PipeBreakPoint& p = points[j];
            int pen = j == 0 ? 1 : 0;
            if (p.run != previous) {
                text += PointLine(p.northing, p.easting, p.height, 0);
                text += ColourLine(p.run);
                pen = 1;
            }
            previous = p.run;
            text += PointLine(p.northing, p.easting, p.height, pen);
        }
    }
    return text;
}

bool ExportStringsDrw(CBrantlowDoc& doc, const std::string& path)
{
    return WriteDocumentExport(path, StringsDrwText(doc), "File %s created");
}

std::vector<std::vector<PipeBreakPoint>> PipeBreakPoints(const CBrantlowDoc& doc)
{
    std::vector<std::vector<PipeBreakPoint>> out;
    const pipes::CPipes* network = pipes::GetPipes(doc);
    if (!network) return out;
    for (int i = 0; i < network->GetPipeCount(); ++i) {
        std::vector<double> y, x, heights;
        std::vector<std::uint32_t> colours;
        network->GetPipe(i).GetDiameterBreaks(y, x, heights, colours);
        std::vector<PipeBreakPoint>& points = out.emplace_back();
        for (std::size_t j = 0; j < y.size(); ++j)
            points.push_back({y[j], x[j], heights[j], colours[j]});
    }
    return out;
}

bool HasPipes(const CBrantlowDoc& doc)
{
    const pipes::CPipes* network = pipes::GetPipes(doc);
    return network && network->GetPipeCount() > 0;
}

bool ExportPipesDrw(const CBrantlowDoc& doc, const std::string& path)
{
    if (!HasPipes(doc)) {
        platform::CurrentPrompt().Message(kNoPipes);
        return false;
    }
    return WriteDocumentExport(path, PipesDrwText(PipeBreakPoints(doc)), "DRW file %s created");
}

}  // namespace exportfmt

// ---- the DRW exports, as the export commands see them -------------------------------

namespace exportfmt {
namespace {

const DeclareExportFormat kStringsDrwExport{{
    .command = kCommandExportStringsDrw,
    .label = "DRW",
    .runs = "ExportStringsDrw",
    .action = ExportAction::Document,
    .extension = "drw",
}};
const DeclareExportFormat kPipesDrwExport{{
    .command = kCommandExportPipesDrw,
    .label = "Geologic DRW",
    .runs = "ExportPipesDrw",
    .action = ExportAction::Document,
    .extension = "drw",
}};

}  // namespace
}  // namespace exportfmt
