/*
 * Ties the grading field to the job document. A part object owns the field and loads and saves it
 * with the job, and the registered callbacks let drains and surface shading query it. Each
 * callback looks the field up through GetField when it runs, so it works for whichever document it
 * is given. Load also leaves a flag that TakeGradeRangesToFill hands out once.
 */
#include "fields/FieldJobPart.h"

#include <memory>

#include "document/BrantlowDoc.h"
#include "drains/DrainView.h"
#include "fields/Field.h"
#include "fields/NaturalGradeRanges.h"
#include "surface/ShadeBands.h"

using document::JobPart;
using document::RegisterJobPart;

namespace fields {

namespace {

class FieldPart : public CJobPartObject {
public:
    bool Load(CBrantlowDoc&, platform::Storage& job) override
    {
        // Load returns true whatever the state of the stream; a damaged one only keeps the grade
        // ranges from being marked for filling.
        field.Load(job);
        // The sections' grade ranges are not in the stream.
        gradeRangesToFill = !field.WasStreamDamaged();
        return true;
    }
    void Save(CBrantlowDoc&, platform::Storage& job) override { field.Save(job); }

    CField field;
    bool gradeRangesToFill = false;
};

}  // namespace

void RegisterFieldJobPart()
{
    RegisterJobPart(JobPart::GradingField,
                    [](CBrantlowDoc&) { return std::make_unique<FieldPart>(); });
    // A drain's batters that run to the field's edge meet its links.
    drains::SetFieldLinkFinders(
        [](const CBrantlowDoc& doc, double x1, double y1, double x2, double y2, double& x,
           double& y) {
            const CField* field = GetField(doc);
            return field && field->IntersectLinks(x1, y1, x2, y2, x, y);
        },
        [](const CBrantlowDoc& doc, double x1, double y1, double x2, double y2, double& x,
           double& y) {
            const CField* field = GetField(doc);
            double height = 0;
            return field && field->IntersectLinksEx(x1, y1, x2, y2, x, y, height);
        });
    // Shading by main and cross grade colours a triangle by the main bearing
    // of the section it lies in.
    surface::SetSectionBearingProvider([](const CBrantlowDoc& doc) -> surface::SectionBearingFn {
        const CField* field = GetField(doc);
        if (!field) return {};
        // The returned function keeps a bare pointer into the document's part, so it must not be
        // used after the document is gone.
        return [field](double x, double y, double& bearing) {
            const int s = field->FindSectionContaining(x, y);
            // The bearing list is checked apart from the section count because it may be shorter.
            if (s < 0 || s >= field->GetSectionCount() ||
                static_cast<std::size_t>(s) >= field->m_bearing.size())
                return false;
            bearing = field->m_bearing[static_cast<std::size_t>(s)];
            return true;
        };
    });
}

bool TakeGradeRangesToFill(CBrantlowDoc& doc)
{
    auto* part = dynamic_cast<FieldPart*>(doc.GetJobPart(JobPart::GradingField));
    if (!part || !part->gradeRangesToFill) return false;
    // Clearing the flag makes a second call return false until the next load.
    part->gradeRangesToFill = false;
    return true;
}

CField* GetField(const CBrantlowDoc& doc)
{
    auto* part = dynamic_cast<FieldPart*>(doc.GetJobPart(JobPart::GradingField));
    return part ? &part->field : nullptr;
}

}  // namespace fields
