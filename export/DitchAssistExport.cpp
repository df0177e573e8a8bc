#include "export/DitchAssistExport.h"

#include <cmath>
#include <vector>

#include "coords/Redfearn.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "export/ExportFile.h"
#include "platform/Prompt.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

using core::kNullLimit;
using core::kUnitMetres;

namespace exportfmt {

DitchAssistText DitchAssistFileText(CBrantlowDoc& doc, const DitchAssistOptions& o)
{
    DitchAssistText out;
    FormTri* model = surface::GetWorkingModel(doc);
    if (!model) return out;
    if (o.surface != -1 && o.surface != model->GetModelNumber()) {
        model->Clear();
        model->SetModelNumber(o.surface);
        model->ReadModel(false);
    }
    std::vector<std::int32_t> used;
    model->GetUsedPoints(used);
    out.haveTriangles = !used.empty();
    const CPointDatabase& points = doc.m_points;
    for (std::int32_t number : used) {
        const std::int32_t i = points.FindPoint(number);
        if (i < 0) continue;
        const double design = points.GetDesignHeight(i);
        if (!(std::fabs(design) <= kNullLimit)) {
            ++out.withoutDesignHeight;
            continue;
        }
        double x = points.GetX(i), y = points.GetY(i);
        ConvertLength(doc.m_nLengthUnit3, kUnitMetres, &x);
        ConvertLength(doc.m_nLengthUnit3, kUnitMetres, &y);
        Redfearn r;
        if (r.GridToGeo(x, y, o.utmZone, !o.southern) != 0) continue;
        out.text += Format("%.8f\t%.8f\t%.3f\r\n", r.latitude, r.longitude, design);
        ++out.lines;
    }
    return out;
}

bool ExportDitchAssistText(CBrantlowDoc& doc, const DitchAssistOptions& o)
{
    if (o.utmZone < 1 || o.utmZone > 60) {
        platform::CurrentPrompt().Message(2133);
        return false;
    }
    const DitchAssistText text = DitchAssistFileText(doc, o);
    if (!text.haveTriangles) {
        platform::CurrentPrompt().Message(2148);
        return false;
    }
    return WriteDocumentExport(o.path, text.text, "File %s created");
}

namespace {

const DeclareExportFormat kDitchAssistExport{{
    .command = kCommandExportDitchAssist,
    .label = "Ditch Assist",
    .runs = "ExportDitchAssistText",
    .action = ExportAction::Document,
    .extension = "txt",
}};

}  // namespace
}  // namespace exportfmt
