/*
 * Keeps a job's working triangle model, contour set and surface list as three part objects owned
 * by the document, which loads, saves and releases them. Each part takes the storage, drive,
 * directory and job name from the document when it is loaded, and lets go of the storage on
 * release. The contours hold plain pointers to the model and the list, so the list part clears
 * their pointer when it goes. The accessors look a part up by its slot and give null when it is
 * absent.
 */
#include "surface/SurfaceJobParts.h"

#include <memory>

#include "document/BrantlowDoc.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceParamsList.h"

using document::JobPart;
using document::RegisterJobPart;

namespace surface {

namespace {

class ModelPart : public CJobPartObject {
public:
    explicit ModelPart(CBrantlowDoc& doc)
    {
        // The model works on the document's own points, attributes and layers through pointers, so
        // the document must outlive this part.
        model.SetDocument(FormTriDocument{&doc.m_points, &doc.m_attributes, &doc.m_layers});
        model.SetPointDatabase(&doc.m_points);
    }

    bool Load(CBrantlowDoc& doc, platform::Storage&) override
    {
        Wire(doc);
        // The number is set before reading because it selects which surface is read; without a
        // storage the model keeps the number but reads nothing.
        model.SetModelNumber(doc.m_nCurrentSurface);
        if (model.GetStorage()) model.ReadModel(false);
        return true;
    }
    void Save(CBrantlowDoc& doc, platform::Storage&) override
    {
        Wire(doc);
        // A model that could not be read whole is not written over its stream.
        if (model.GetStorage() && !model.WasStreamDamaged()) model.WriteModel();
    }

    void Release() override { model.SetStorage(nullptr, {}, {}, {}); }

    // Run before each load and save, so the model follows the storage and job name the document
    // has at that moment rather than those of an earlier load.
    void Wire(CBrantlowDoc& doc)
    {
        model.SetStorage(doc.GetSurfaceStorage(), doc.GetDrive(), doc.GetDirectory(),
                         doc.GetJobName());
    }

    FormTri model;
};

class ContoursPart : public CJobPartObject {
public:
    explicit ContoursPart(CBrantlowDoc& doc) { contours.SetDocument(&doc, &doc.m_points); }

    bool Load(CBrantlowDoc& doc, platform::Storage&) override
    {
        // The model and the list are looked up at load time; either pointer may be null here when
        // its part is absent or not yet loaded.
        contours.SetModel(GetWorkingModel(doc));
        contours.SetStorage(doc.GetSurfaceStorage(), doc.GetDrive(), doc.GetDirectory(),
                            doc.GetJobName(), GetSurfaceList(doc));
        contours.SetSurfaceNumber(doc.m_nCurrentSurface);
        contours.Invalidate();
        return true;
    }
    void Release() override
    {
        // Only the storage and its names are dropped; the list pointer is handed back unchanged,
        // because the list part clears it itself.
        contours.SetStorage(nullptr, {}, {}, {}, contours.GetSurfaceList());
        contours.Invalidate();
    }

    CContours contours;
};

// The job's surfaces. The list is made afresh whenever the job is read again
// (a restored archive copy, a Save As, the close); the contours, which keep
// the list they were loaded with, let go of it when it goes.
class SurfaceListPart : public CJobPartObject {
public:
    explicit SurfaceListPart(CBrantlowDoc& doc) : m_doc(doc) {}
    ~SurfaceListPart() override
    {
        // The pointers are compared so that contours already wired to another list keep it.
        if (CContours* contours = GetContours(m_doc);
            contours && list && contours->GetSurfaceList() == list.get())
            contours->SetSurfaceList(nullptr);
    }
    SurfaceListPart(const SurfaceListPart&) = delete;
    SurfaceListPart& operator=(const SurfaceListPart&) = delete;

    bool Load(CBrantlowDoc& doc, platform::Storage& job) override
    {
        list = std::make_unique<CSurfaceParamsList>(&job, doc.GetDrive(), doc.GetDirectory(),
                                                    doc.GetJobName(), std::string(), &doc.m_points,
                                                    doc.m_nCurrentSurface);
        return true;
    }
    void Save(CBrantlowDoc&, platform::Storage& job) override
    {
        if (!list) return;
        list->SetStorage(&job);
        list->Write();
    }
    void Release() override
    {
        if (list) list->SetStorage(nullptr);
    }
    std::vector<int> SurfaceNumbers() const override
    {
        std::vector<int> numbers;
        if (!list) return numbers;
        // Gives the stored numbers in list order; a number may differ from its place in the list.
        for (int i = 0; i < list->GetCount(); ++i) numbers.push_back(list->PeekAt(i)->GetNumber());
        return numbers;
    }

    std::unique_ptr<CSurfaceParamsList> list;

private:
    CBrantlowDoc& m_doc;
};

}  // namespace

void RegisterSurfaceJobParts()
{
    RegisterJobPart(JobPart::CurrentSurfaceModel,
                    [](CBrantlowDoc& doc) { return std::make_unique<ModelPart>(doc); });
    RegisterJobPart(JobPart::Contours,
                    [](CBrantlowDoc& doc) { return std::make_unique<ContoursPart>(doc); });
    RegisterJobPart(JobPart::SurfaceList,
                    [](CBrantlowDoc& doc) { return std::make_unique<SurfaceListPart>(doc); });
}

FormTri* GetWorkingModel(const CBrantlowDoc& doc)
{
    auto* part = dynamic_cast<ModelPart*>(doc.GetJobPart(JobPart::CurrentSurfaceModel));
    return part ? &part->model : nullptr;
}

FormTri* CurrentSurfaceModel(const CBrantlowDoc& doc)
{
    FormTri* model = GetWorkingModel(doc);
    if (!model) return nullptr;
    // Switches surface only on a mismatch. The old triangles are cleared first so that none remain
    // if the read brings nothing, and the number comes before the read that depends on it.
    if (model->GetModelNumber() != doc.m_nCurrentSurface) {
        model->Clear();
        model->SetModelNumber(doc.m_nCurrentSurface);
        model->ReadModel(false);
    }
    return model;
}

CContours* GetContours(const CBrantlowDoc& doc)
{
    auto* part = dynamic_cast<ContoursPart*>(doc.GetJobPart(JobPart::Contours));
    return part ? &part->contours : nullptr;
}

CSurfaceParamsList* GetSurfaceList(const CBrantlowDoc& doc)
{
    auto* part = dynamic_cast<SurfaceListPart*>(doc.GetJobPart(JobPart::SurfaceList));
    return part ? part->list.get() : nullptr;
}

}  // namespace surface
