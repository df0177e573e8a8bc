#include "fields/FieldJobPart.h"

#include <memory>

#include "document/BrantlowDoc.h"
#include "fields/Field.h"

using document::JobPart;
using document::RegisterJobPart;

namespace fields {

namespace {

class FieldPart : public CJobPartObject {
public:
    bool Load(CBrantlowDoc&, platform::Storage& job) override
    {
        field.Load(job);
        return true;
    }
    void Save(CBrantlowDoc&, platform::Storage& job) override { field.Save(job); }

    CField field;
};

}  // namespace

void RegisterFieldJobPart()
{
    RegisterJobPart(JobPart::GradingField,
                    [](CBrantlowDoc&) { return std::make_unique<FieldPart>(); });
}

CField* GetField(const CBrantlowDoc& doc)
{
    auto* part = dynamic_cast<FieldPart*>(doc.GetJobPart(JobPart::GradingField));
    return part ? &part->field : nullptr;
}

}  // namespace fields
