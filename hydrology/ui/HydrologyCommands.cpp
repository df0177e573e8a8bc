#include "hydrology/ui/HydrologyCommands.h"

#include <wx/docview.h>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "hydrology/AllwayOutlet.h"
#include "hydrology/HydrologyJobParts.h"
#include "hydrology/HydrologyLayers.h"
#include "hydrology/OutletCommands.h"
#include "hydrology/ui/OutletParameters.h"
#include "shell/ui/kit/CommandRegistry.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

namespace {

constexpr int kCommandAutocreateSurfaces = 32860;

CAllwayOutletList* OutletsOf(const commands::Context& context)
{
    return context.document ? hydrology::GetOutlets(context.document->GetJob()) : nullptr;
}

// Runs an outlet command with the surfaces re-formed through the program's
// own command (so the plan view shows the forming), then redraws.
template <typename Work>
void WithOutlets(const commands::Context& context, Work work)
{
    CAllwayOutletList* outlets = OutletsOf(context);
    if (!outlets) return;
    outlets->reformSurfaces = [context](CBrantlowDoc&) {
        commands::Run(kCommandAutocreateSurfaces, context);
    };
    work(context.document->GetJob(), *outlets);
    outlets->reformSurfaces = nullptr;
    context.document->Modify(true);
    context.document->UpdateAllViews();
}

bool HasOutlets(const commands::Context& context, int)
{
    const CAllwayOutletList* outlets = OutletsOf(context);
    return outlets && outlets->GetCount() > 0;
}

// The view's re-form flag of the outlet gridding: set again after each Grid.
bool& ReformFlag()
{
    static bool reform = true;
    return reform;
}

void OnOutletParameters(const commands::Context& context)
{
    CAllwayOutletList* outlets = OutletsOf(context);
    if (!outlets) return;
    std::vector<std::string> names;
    outlets->GetNames(names);
    outlets->SetJoinsToNames();
    COutletParameters dialog(*outlets, names, context.frame);
    if (hydrologyui::RunDialog(dialog) == wxID_OK) context.document->Modify(true);
}

void OnSelectDrainTriangles(const commands::Context& context)
{
    if (!context.document) return;
    CBrantlowDoc& job = context.document->GetJob();
    FormTri* model = surface::GetWorkingModel(job);
    if (!model) return;
    job.m_selectedTriangles.clear();
    for (int s : hydrology::DrainTriangles(job, *model)) job.m_selectedTriangles.insert(s);
    context.document->UpdateAllViews();
}

}  // namespace

void RegisterHydrologyCommands()
{
    hydrology::RegisterHydrologyLayers();
    commands::Register(hydrology::kCommandOutletGrid, [](const commands::Context& c, int) {
        WithOutlets(c, [](CBrantlowDoc& job, CAllwayOutletList&) {
            hydrology::OutletGrid(job, ReformFlag());
        });
    }, HasOutlets);
    commands::Register(hydrology::kCommandOutletUngrid, [](const commands::Context& c, int) {
        WithOutlets(c, [](CBrantlowDoc& job, CAllwayOutletList&) { hydrology::OutletUngrid(job); });
    }, HasOutlets);
    commands::Register(hydrology::kCommandOutletGridAll, [](const commands::Context& c, int) {
        WithOutlets(c, [](CBrantlowDoc& job, CAllwayOutletList&) { hydrology::OutletGridAll(job); });
    }, HasOutlets);
    commands::Register(hydrology::kCommandOutletParameters,
                       [](const commands::Context& c, int) { OnOutletParameters(c); });
    commands::Register(hydrology::kCommandSelectDrainTriangles,
                       [](const commands::Context& c, int) { OnSelectDrainTriangles(c); });
    commands::Register(hydrology::kCommandFixPonding, [](const commands::Context& c, int) {
        if (!c.document) return;
        if (hydrology::FixPondingCommand(c.document->GetJob()) > 0) c.document->Modify(true);
        c.document->UpdateAllViews();
    });
    commands::Register(hydrology::kCommandCalculatePonding, [](const commands::Context& c, int) {
        if (!c.document) return;
        hydrology::CalculatePondingCommand(c.document->GetJob());
        c.document->Modify(true);
        c.document->UpdateAllViews();
    });
}
