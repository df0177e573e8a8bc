#include "fields/NaturalGradeRanges.h"

#include <cstddef>
#include <memory>

#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/GradingJobOfDocument.h"
#include "platform/Prompt.h"
#include "surface/FormTri.h"
#include "surface/SurfaceServices.h"

namespace fields {

bool FillNaturalGradeRanges(CBrantlowDoc& doc)
{
    CField* field = GetField(doc);
    if (!field || !TakeGradeRangesToFill(doc)) return false;
    std::unique_ptr<FormTri> natural = CSurfaceServices(doc).LoadNaturalSurface();
    if (!natural) return false;

    // The section grade command on a copy of the field, over the natural
    // surface: only its grid ranges are taken (the copy's limits and
    // least-squares grades go with it), and what it would tell is not shown.
    CField copy(*field);
    copy.SetSectionDefaults();
    GradingJob job = GradingJobOf(doc);
    job.field = &copy;
    job.model = natural.get();
    job.grids = nullptr;
    job.updateFieldPane = nullptr;
    {
        const platform::ScopedPrompt quiet;
        CSectionGrading(job).OnGetSectionGrades();
    }
    const auto count = static_cast<std::size_t>(field->GetSectionCount());
    for (auto list :
         {&CField::m_resMinX, &CField::m_resMaxX, &CField::m_resMinY, &CField::m_resMaxY}) {
        const std::vector<double>& from = copy.*list;
        std::vector<double>& to = (*field).*list;
        if (to.size() < count) to.resize(count, 0.0);
        for (std::size_t s = 0; s < from.size() && s < to.size(); ++s) to[s] = from[s];
    }
    return true;
}

}  // namespace fields
