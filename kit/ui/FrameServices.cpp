/*
 * Holds plain pointers to the running frame and to the application's import state, without owning
 * them. Whoever sets a pointer must keep its target alive until it is replaced or cleared.
 */
#include "kit/ui/FrameServices.h"

#include <wx/window.h>

#include "kit/ui/FrameInterfaces.h"
#include "kit/ui/ShellIds.h"

namespace kit {

namespace {

IFrameServices*& Installed()
{
    static IFrameServices* services = nullptr;
    return services;
}

}  // namespace

IFrameServices* GetFrameServices()
{
    return Installed();
}

void SetFrameServices(IFrameServices* services)
{
    Installed() = services;
}

namespace {

CPendingImport* g_pending = nullptr;
// Points at the application's own flag, so each query reads its present value.
const std::uint8_t* g_startedWithImports = nullptr;

}  // namespace

CPendingImport* GetPendingImport()
{
    return g_pending;
}

bool StartedWithImports()
{
    return g_startedWithImports && *g_startedWithImports != 0;
}

void SetPendingImportSource(CPendingImport* pending, const std::uint8_t* startedWithImports)
{
    g_pending = pending;
    g_startedWithImports = startedWithImports;
}

void ShowFieldInPane(CField& field, int section)
{
    IFrameServices* frame = GetFrameServices();
    wxWindow* top = frame ? frame->GetFrameWindow() : nullptr;
    if (!top) return;
    // A frame without the pane gives null here, and the cast keeps it null.
    if (auto* pane = dynamic_cast<kit::IFieldPane*>(wxWindow::FindWindowById(kFieldPane, top)))
        pane->SetField(&field, section);
}

}  // namespace kit
