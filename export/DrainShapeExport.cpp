#include "export/DrainShapeExport.h"

#include <cmath>
#include <vector>

#include "core/Text.h"
#include "drains/DrainJobPart.h"
#include "drains/Drains.h"
#include "export/ExportFormats.h"
#include "export/ShapefileExport.h"
#include "export/ShapefileWriter.h"
#include "platform/Prompt.h"

namespace exportfmt {

namespace {

constexpr int kNameWidth = 64;

}  // namespace

DrainShapeResult WriteDrainShapefile(CBrantlowDoc& doc, const std::string& fileName,
                                     platform::Prompt& prompt)
{
    DrainShapeResult result;
    const drains::CDrains* drains = drains::GetDrains(doc);
    if (!drains || drains->GetCount() == 0) {
        prompt.Message(kNoDrainsToExport);
        return result;
    }
    auto addLines = [&](CShapefileWriter& writer) {
        for (int i = 0; i < drains->GetCount(); ++i) {
            const drains::CDrain& d = drains->GetDrain(i);
            std::vector<double> x, y, z;
            const std::size_t n =
                std::min(d.m_SurfaceChainages.size(), d.m_SurfaceNaturalHeights.size());
            for (std::size_t k = 0; k < n; ++k) {
                const double h = d.m_SurfaceNaturalHeights[k];
                double px = 0, py = 0;
                d.GetPointAtChainage(d.m_SurfaceChainages[k], px, py);
                // A station without ground (or off the drain's stations) has no
                // height to give: it is left out, and told.
                if (!(std::fabs(h) <= 1e10) || !(std::fabs(px) <= 1e10) ||
                    !(std::fabs(py) <= 1e10)) {
                    ++result.stationsWithoutHeight;
                    continue;
                }
                x.push_back(px);
                y.push_back(py);
                z.push_back(h);
            }
            if (x.empty()) continue;
            if (!writer.Add(x, y, z, {d.m_Name})) break;
        }
    };
    if (!WriteLineShapefile(fileName, {DbfField{"NAME", 'C', kNameWidth, 0}}, prompt, addLines,
                            result))
        return result;
    std::string text = kDrainFilesCreated;
    if (result.stationsWithoutHeight > 0)
        text += "\n" + core::Format(kDrainStationsWithoutHeight,
                                    std::to_string(result.stationsWithoutHeight));
    prompt.Message(text);
    return result;
}

namespace {

// The drains' centre lines as one shapefile; the drain commands' export, not
// one of the job document's.
const DeclareExportFormat kDrainShapeExport{{
    .command = kCommandExportDrainShape,
    .label = "ESRI Shape (drains)",
    .runs = "CExportContourBanks",
    .documentCommand = false,
    .extension = "shp",
}};

}  // namespace

}  // namespace exportfmt
