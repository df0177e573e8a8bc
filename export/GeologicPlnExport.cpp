/*
 * Turns the job's pipe network into the bracketed text of a PLN file and writes it in one go.
 * GeologicPlnText builds the text without touching the disk or the user and counts what it took
 * and what it left out. WriteGeologicPln goes round it: it settles the path, writes the text and
 * reports through the prompt. The static object at the end declares the export to the table of
 * commands.
 */
#include "export/GeologicPlnExport.h"

#include <algorithm>

#include "core/Text.h"
#include "export/ExportFile.h"
#include "export/ExportFormats.h"
#include "export/PipeShapeExport.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "platform/Prompt.h"

namespace exportfmt {

std::string PlnTag(int kind, const std::string& name)
{
    const bool main = kind == pipes::CPipe::kMain || kind == pipes::CPipe::kSubmain;
    return std::string("2") + (main ? "M" : "L") + "3" + name;
}

PlnResult GeologicPlnText(const CBrantlowDoc& doc)
{
    PlnResult out;
    const pipes::CPipes* network = pipes::GetPipes(doc);
    if (!network) return out;
    for (int i = 0; i < network->GetPipeCount(); ++i) {
        const pipes::CPipe& p = network->GetPipe(i);
        // The two design arrays are read in step, so the shorter one sets the number of nodes; a
        // pipe without nodes gives no block and is not counted.
        const std::size_t n = std::min(p.designChainages.size(), p.designHeights.size());
        if (n == 0) continue;
        const std::string open = "[ '" + PlnTag(p.kind, p.name) + "',";
        const double first = p.designHeights[0];
        double x0 = 0, y0 = 0;
        p.GetPointAtChainage(0, x0, y0);
        std::string block;
        block += open + Format("good_pos,xyh(%.3f,%.3f,%.3f) ]\r\n", x0, y0, first);
        block += open + Format("min_depth,%.1f ]\r\n", p.idealDepth);
        block += open + Format("absolute_min_depth,%.1f ]\r\n", p.minDepth);
        // The grade is held in percent: 0.5 is written as 0.0050.
        block += open + Format("min_slope,%.4f ]\r\n", p.minGrade / 100.0);
        for (std::size_t j = 0; j < n; ++j) {
            const double c = p.designChainages[j], h = p.designHeights[j];
            // The ground at the node's own chainage, not at the j-th natural
            // station (the two profiles are sampled apart).
            const double natural = p.GetNaturalHeightAt(c);
            double x = 0, y = 0;
            // A dropped node loses only its own item: the pipe's four leading items stay and the
            // pipe still counts.
            if (pipes::IsNoValue(natural) || pipes::IsNoValue(h) ||
                !p.GetPointAtChainage(c, x, y)) {
                ++out.nodesWithoutGround;
                continue;
            }
            // With a first height of 50, a node at chainage 100 with height 49.5 and ground 51
            // gives xyh(100.000000,-0.500,0) and xyh(100.000000,1.50,0).
            block += open + Format("xyh(%.2f,%.2f,%.2f),xyh(%.6f,%.3f,0),xyh(%.6f,%.2f,0) ]\r\n", x,
                                   y, h, c, h - first, c, natural - h);
        }
        out.text += block;
        ++out.pipes;
    }
    return out;
}

std::string PlnFileName(const std::string& fileName)
{
    return EndsWithNoCase(fileName, ".pln") ? fileName : fileName + ".pln";
}

std::string WriteGeologicPln(CBrantlowDoc& doc, const std::string& fileName,
                             platform::Prompt& prompt)
{
    const pipes::CPipes* network = pipes::GetPipes(doc);
    if (!network || network->GetPipeCount() == 0) {
        prompt.Message(kNoPipesToExport);
        return {};
    }
    const std::string path = PlnFileName(fileName);
    const PlnResult pln = GeologicPlnText(doc);
    std::string reason;
    if (!WriteWholeFile(path, pln.text, &reason)) {
        prompt.Message(CannotCreateText(path, reason));
        return {};
    }
    std::string message = Format(kPlnCreated, path.c_str());
    if (pln.nodesWithoutGround > 0)
        message +=
            "\n" + core::Format(kPlnNodesWithoutGround, std::to_string(pln.nodesWithoutGround));
    prompt.Message(message);
    return path;
}

}  // namespace exportfmt

// ---- the export, as the export commands see it ------------------------------------

namespace exportfmt {
namespace {

// Members not named here keep their defaults: run by a dialog, built, and one of the document's
// commands.
const DeclareExportFormat kGeologicPlnExport{{
    .command = kCommandExportPipesPln,
    .label = "Geologic PLN",
    .runs = "CExportPipeGeologic",
    .extension = "pln",
}};

}  // namespace
}  // namespace exportfmt
