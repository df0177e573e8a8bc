/*
 * Translates between a list position, counted from 0, and a surface's own number, and carries a
 * chosen number over to the job, its contours and its working model.
 */
#include "surface/SurfaceChooser.h"

#include <cstdint>

#include "document/BrantlowDoc.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"

namespace surface {

std::vector<std::string> Entries(const CSurfaceParamsList& list)
{
    std::vector<std::string> entries;
    entries.reserve(static_cast<size_t>(list.GetCount()));
    for (int i = 0; i < list.GetCount(); ++i) {
        const CSurfaceParams* surface = list.PeekAt(i);
        entries.push_back(surface->GetName() + " (" + surface->GetKindName() + ")");
    }
    return entries;
}

int PositionOfNumber(const CSurfaceParamsList& list, int number)
{
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.PeekAt(i)->GetNumber() == number) return i;
    // This can lie past the end of the list: number 4 in a list of three gives 3, which
    // NumberAtPosition answers with 1.
    return number - 1;
}

int NumberAtPosition(const CSurfaceParamsList* list, int position)
{
    const CSurfaceParams* surface = list ? list->PeekAt(position) : nullptr;
    return surface ? surface->GetNumber() : 1;
}

void MakeCurrent(CBrantlowDoc& job, int number)
{
    job.m_nCurrentSurface = static_cast<std::int16_t>(number);
    if (CContours* contours = surface::GetContours(job)) contours->SetSurfaceNumber(number);
    if (FormTri* model = surface::GetWorkingModel(job);
        model && model->GetModelNumber() != number) {
        // The number goes first because ReadModel is given none; a model already on this surface
        // is not read again.
        model->SetModelNumber(number);
        model->ReadModel(false);
    }
}

}  // namespace surface
