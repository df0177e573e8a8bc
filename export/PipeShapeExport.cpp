/*
 * Turns the job's pipe network into a line shapefile. WritePipeShapefile supplies the columns and
 * a callback that adds the pipes; WriteLineShapefile opens the writer, runs the callback, finishes
 * the files and shows its own message on failure. The values in the callback must keep the order
 * of the columns.
 */
#include "export/PipeShapeExport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "export/ExportFormats.h"
#include "export/ShapefileExport.h"
#include "export/ShapefileWriter.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "platform/Prompt.h"

namespace exportfmt {

namespace {

// snprintf cuts the text at 63 characters, so a huge value cannot run past the buffer.
std::string Number(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

const char* PipeKindName(int kind)
{
    return kind == pipes::CPipe::kMain      ? "main"
           : kind == pipes::CPipe::kSubmain ? "submain"
                                            : "lateral";
}

PipeShapeResult WritePipeShapefile(CBrantlowDoc& doc, const std::string& fileName,
                                   platform::Prompt& prompt)
{
    PipeShapeResult result;
    const pipes::CPipes* network = pipes::GetPipes(doc);
    if (!network || network->GetPipeCount() == 0) {
        prompt.Message(kNoPipesToExport);
        return result;
    }
    auto addLines = [&](CShapefileWriter& writer) {
        for (int i = 0; i < network->GetPipeCount(); ++i) {
            const pipes::CPipe& p = network->GetPipe(i);
            // Chainages and heights are paired by index, so 5 chainages with 4 heights give at
            // most 4 nodes.
            const std::size_t n = std::min(p.designChainages.size(), p.designHeights.size());
            std::vector<double> x, y, z;
            for (std::size_t j = 0; j < n; ++j) {
                double px = 0, py = 0;
                // A node without a position or a height is dropped from all three lists, and NODES
                // counts what remains.
                if (!p.GetPointAtChainage(p.designChainages[j], px, py)) continue;
                if (pipes::IsNoValue(p.designHeights[j])) continue;
                x.push_back(px);
                y.push_back(py);
                z.push_back(p.designHeights[j]);
            }
            if (x.empty()) continue;
            // A refused record ends the loop, but WriteLineShapefile still calls Finish and takes
            // the outcome from it.
            if (!writer.Add(
                    x, y, z,
                    {p.name, PipeKindName(p.kind), Number("%.3f", p.GetLength()),
                     Number("%.0f", static_cast<double>(x.size())), Number("%.1f", p.diameter)}))
                break;
        }
    };
    if (!WriteLineShapefile(fileName,
                            {DbfField{"NAME", 'C', 64, 0}, DbfField{"KIND", 'C', 8, 0},
                             DbfField{"LENGTH", 'N', 14, 3}, DbfField{"NODES", 'N', 6, 0},
                             DbfField{"DIAMETER", 'N', 10, 1}},
                            prompt, addLines, result))
        return result;
    prompt.Message(kPipeFilesCreated);
    return result;
}

}  // namespace exportfmt

// ---- the export, as the export commands see it ------------------------------------

namespace exportfmt {
namespace {

const DeclareExportFormat kPipeShapeExport{{
    .command = kCommandExportPipeShape,
    .label = "Pipes ESRI Shape",
    .runs = "CExportPipeShape",
    .extension = "shp",
}};

}  // namespace
}  // namespace exportfmt
