#include "export/ui/ExportUiSupport.h"

#include <wx/filedlg.h>

#include "document/ui/BrantlowDocument.h"
#include "export/LatLongExport.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/CoordinateStart.h"
#include "kit/ui/FrameInterfaces.h"
#include "kit/ui/FrameServices.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceChooser.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"

namespace exportui {

KeepShownSurface::KeepShownSurface(const kit::Context& context) : m_document(context.document)
{
    if (!m_document) return;
    m_plan = dynamic_cast<kit::IPlanSurfaceView*>(context.view);
    for (wxView* v : m_document->GetViewsVector())
        if (!m_plan) m_plan = dynamic_cast<kit::IPlanSurfaceView*>(v);
    const FormTri* model = surface::GetWorkingModel(m_document->GetJob());
    m_number = m_plan ? m_plan->GetCurrentSurfaceNumber() : model ? model->GetModelNumber() : -1;
}

KeepShownSurface::~KeepShownSurface()
{
    if (!m_document || m_number < 0) return;
    CBrantlowDoc& job = m_document->GetJob();
    CSurfaceParamsList* list = surface::GetSurfaceList(job);
    if (!list || !list->SurfaceByNumber(m_number)) return;
    const FormTri* model = surface::GetWorkingModel(job);
    const CContours* contours = surface::GetContours(job);
    if ((!m_plan || m_plan->GetCurrentSurfaceNumber() == m_number) &&
        (!model || model->GetModelNumber() == m_number) &&
        (!contours || contours->GetSurfaceNumber() == m_number))
        return;
    // As the surface chooser does it.
    if (m_plan) m_plan->SetCurrentSurfaceNumber(m_number);
    surface::MakeCurrent(job, m_number);
    if (CContours* shown = surface::GetContours(job)) shown->Invalidate();
    if (kit::IFrameServices* frame = kit::GetFrameServices();
        frame && frame->GetActiveJob() == m_document)
        frame->SetSurfaceComboSel(surface::PositionOfNumber(*list, m_number));
    m_document->UpdateAllViews();
}

namespace {

ExportFileChooser& Chooser()
{
    static ExportFileChooser chooser;
    return chooser;
}

}  // namespace

std::string ChooseExportFile(wxWindow* parent, const std::string& extension,
                             const std::string& initialName)
{
    if (Chooser()) return Chooser()(parent, extension, initialName);
    const wxString wildcard = wxString::FromUTF8(extension + " files (*." + extension + ")|*." +
                                                 extension + "|All files (*)|*");
    wxFileDialog dialog(parent, "Save As", "", wxString::FromUTF8(initialName), wildcard,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return "";
    std::string path = dialog.GetPath().utf8_string();
    // A name typed without an extension gets the default one.
    const auto slash = path.find_last_of('/');
    if (path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos)
        path += "." + extension;
    return path;
}

void SetExportFileChooserForTesting(ExportFileChooser chooser)
{
    Chooser() = std::move(chooser);
}

void PresetLatLongOptions(exportfmt::LatLongOptions& o, const kit::CoordinateStart& start)
{
    if (!start.known) return;
    o.choice = start.system;
    if (start.utmZone >= 1) o.utmZone = start.utmZone;
    o.hemisphere = start.northern ? 0 : 1;
    o.trimble = start.system == kit::CoordinateStart::kUtm && start.trimble;
    if (start.system == kit::CoordinateStart::kMasterBench) {
        o.benchLatitude = start.benchLatitude;
        o.benchLongitude = start.benchLongitude;
        o.rotation = start.rotation;
    }
}

}  // namespace exportui
