/*
 * Holds three helpers for the export dialogs. KeepShownSurface notes the plan's surface when built
 * and restores it when destroyed, so its scope must enclose the work that may change it. The file
 * choosers return a path through one extension rule. The lat/long functions form a cycle:
 * FillLatLongControls presets options and shows them, ReadLatLongControls takes them back, and
 * RememberLatLongChoice stores them as the start for the next dialog.
 */
#include "export/ui/ExportUiSupport.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "coords/ui/CoordUiSupport.h"
#include "core/Text.h"
#include "document/ui/BrantlowDocument.h"
#include "export/LatLongExport.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/CoordinateStart.h"
#include "kit/ui/FrameInterfaces.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/NumberBoxes.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceChooser.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"

namespace exportui {

// The number comes from the plan view if there is one, else from the working model, else it is -1.
// The document and the view are kept as plain pointers, so both must outlive the guard.
KeepShownSurface::KeepShownSurface(const kit::Context& context) : m_document(context.document)
{
    if (!m_document) return;
    m_plan = dynamic_cast<kit::IPlanSurfaceView*>(context.view);
    // The context's own view is preferred. Only if it is no plan does the first plan among the
    // document's other views count.
    for (wxView* v : m_document->GetViewsVector())
        if (!m_plan) m_plan = dynamic_cast<kit::IPlanSurfaceView*>(v);
    const FormTri* model = surface::GetWorkingModel(m_document->GetJob());
    m_number = m_plan ? m_plan->GetCurrentSurfaceNumber() : model ? model->GetModelNumber() : -1;
}

// Restores nothing without a document or a known number, or when the surface has since left the
// list.
KeepShownSurface::~KeepShownSurface()
{
    if (!m_document || m_number < 0) return;
    CBrantlowDoc& job = m_document->GetJob();
    CSurfaceParamsList* list = surface::GetSurfaceList(job);
    if (!list || !list->SurfaceByNumber(m_number)) return;
    const FormTri* model = surface::GetWorkingModel(job);
    const CContours* contours = surface::GetContours(job);
    // A missing plan, model or contours counts as agreeing. If the plan shows 3 and an export
    // loaded 5 into the model, the second test fails and surface 3 is restored; if all are still
    // on 3, the views are spared a redraw.
    if ((!m_plan || m_plan->GetCurrentSurfaceNumber() == m_number) &&
        (!model || model->GetModelNumber() == m_number) &&
        (!contours || contours->GetSurfaceNumber() == m_number))
        return;
    // As the surface chooser does it.
    if (m_plan) m_plan->SetCurrentSurfaceNumber(m_number);
    surface::MakeCurrent(job, m_number);
    if (CContours* shown = surface::GetContours(job)) shown->Invalidate();
    // The frame's surface chooser follows the active job, so it is changed only when that is this
    // document. It selects by list position, hence the conversion from the surface number.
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

// The extension is passed without its dot, which is added here. A path from a replaced chooser
// goes through the same extension rule as one from the dialog.
std::string ChooseExportFile(wxWindow* parent, const std::string& extension,
                             const std::string& initialName)
{
    std::string typed;
    if (Chooser()) {
        typed = Chooser()(parent, extension, initialName);
    } else {
        // For "txt" this gives "txt files (*.txt)|*.txt|All files (*)|*": pairs of label and
        // pattern, as wxFileDialog expects.
        const wxString wildcard = wxString::FromUTF8(extension + " files (*." + extension + ")|*." +
                                                     extension + "|All files (*)|*");
        wxFileDialog dialog(parent, "Save As", "", wxString::FromUTF8(initialName), wildcard,
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() != wxID_OK) return "";
        typed = dialog.GetPath().utf8_string();
    }
    // The name as typed, with the default extension once.
    return core::TypedFileName(typed, "." + extension);
}

std::string TypedExportPath(wxTextCtrl* box, const std::string& extension)
{
    return core::TypedFileName(kit::BoxText(box), "." + extension);
}

void SetExportFileChooserForTesting(ExportFileChooser chooser)
{
    Chooser() = std::move(chooser);
}

void PresetLatLongOptions(exportfmt::LatLongOptions& o, const kit::CoordinateStart& start)
{
    // Without a known start the options stay untouched, so values from an earlier export survive.
    if (!start.known) return;
    o.choice = start.system;
    // A zone below 1 is no UTM zone, so the one already in the options is kept.
    if (start.utmZone >= 1) o.utmZone = start.utmZone;
    o.hemisphere = start.northern ? 0 : 1;
    // The flag is cleared for the other systems, even when the start carries it.
    o.trimble = start.system == kit::CoordinateStart::kUtm && start.trimble;
    if (start.system == kit::CoordinateStart::kMasterBench) {
        o.benchLatitude = start.benchLatitude;
        o.benchLongitude = start.benchLongitude;
        o.rotation = start.rotation;
    }
}

// The order counts: the zone list must be filled before a zone can be selected in it, and the
// options preset before the boxes are written from them.
void FillLatLongControls(const LatLongControls& c, exportfmt::LatLongOptions& o, CBrantlowDoc* doc)
{
    coordsui::FillStatePlaneZoneBox(c.stateZone);
    const kit::CoordinateStart start = kit::StartingCoordinates(doc);
    PresetLatLongOptions(o, start);
    kit::SelectZoneByPrefix(c.stateZone, start.statePlaneZone);
    c.file->ChangeValue(wxString::FromUTF8(o.path));
    // The choice indexes an array of three, so it must be 0, 1 or 2.
    c.choice[o.choice]->SetValue(true);
    c.utmZone->ChangeValue(wxString::Format("%d", o.utmZone));
    (o.hemisphere == 1 ? c.south : c.north)->SetValue(true);
    // Nine decimals of a degree of latitude resolve about 0.1 mm on the ground, so showing and
    // rereading the value does not shift the bench noticeably.
    c.latitude->ChangeValue(wxString::Format("%.9f", o.benchLatitude));
    c.longitude->ChangeValue(wxString::Format("%.9f", o.benchLongitude));
    c.rotation->ChangeValue(wxString::Format("%.9f", o.rotation));
    c.trimble->SetValue(o.trimble);
    // Setting a radio button from code sends no event, so the enabling has to be done explicitly.
    EnableLatLongChoice(c, o.choice);
}

// The file box and the Trimble box are not touched here and stay usable for each choice.
void EnableLatLongChoice(const LatLongControls& c, int choice)
{
    c.utmZone->Enable(choice == 0);
    c.north->Enable(choice == 0);
    c.south->Enable(choice == 0);
    c.stateZone->Enable(choice == 1);
    c.latitude->Enable(choice == 2);
    c.longitude->Enable(choice == 2);
    c.rotation->Enable(choice == 2);
}

// Boxes the choice needs must hold a valid number. The others are taken if they can be, and their
// result is ignored so that they cannot block the export. On false, fields read earlier are
// already changed.
bool ReadLatLongControls(const LatLongControls& c, exportfmt::LatLongOptions& o)
{
    o.path = kit::BoxText(c.file);
    for (int i = 0; i < 3; ++i)
        if (c.choice[i]->GetValue()) o.choice = i;
    // A zone of 0 is in range while State Plane is chosen, so reading goes on; with UTM the range
    // starts at 1 and the same 0 is refused.
    if (o.choice != 0)
        kit::TakeInteger(c.utmZone, o.utmZone, 0, 60);
    else if (!kit::ReadInteger(c.utmZone, "UTM zone", o.utmZone, 1, 60))
        return false;
    o.hemisphere = c.south->GetValue() ? 1 : 0;
    const int zone = c.stateZone->GetSelection();
    o.statePlaneZone =
        zone == wxNOT_FOUND ? std::string() : c.stateZone->GetString(zone).utf8_string();
    if (o.choice != 2) {
        kit::TakeNumber(c.latitude, o.benchLatitude, kit::Between(-90, 90));
        kit::TakeNumber(c.longitude, o.benchLongitude, kit::Between(-180, 180));
        // The checks stop at the first bad box: a latitude of 95 returns false before the
        // longitude is read.
        kit::TakeNumber(c.rotation, o.rotation, kit::Between(-360, 360));
    } else if (!kit::ReadNumber(c.latitude, "master bench latitude", o.benchLatitude,
                                kit::Between(-90, 90)) ||
               !kit::ReadNumber(c.longitude, "master bench longitude", o.benchLongitude,
                                kit::Between(-180, 180)) ||
               !kit::ReadNumber(c.rotation, "rotation", o.rotation, kit::Between(-360, 360))) {
        return false;
    }
    o.trimble = c.trimble->GetValue();
    return true;
}

void RememberLatLongChoice(CBrantlowDoc* doc, const exportfmt::LatLongOptions& o)
{
    // Starts from the coordinates already known, so whatever this choice does not set is carried
    // over.
    kit::CoordinateStart chosen = kit::StartingCoordinates(doc);
    chosen.system = o.choice;
    chosen.utmZone = o.utmZone;
    chosen.northern = o.hemisphere == 0;
    // An empty zone means none was selected, and must not wipe the one remembered earlier.
    if (!o.statePlaneZone.empty()) chosen.statePlaneZone = o.statePlaneZone;
    // Bench values are stored only when they were the choice and so were strictly checked;
    // otherwise the remembered ones stay.
    if (o.choice == exportfmt::kLatLongMasterBench) {
        chosen.benchLatitude = o.benchLatitude;
        chosen.benchLongitude = o.benchLongitude;
        chosen.rotation = o.rotation;
    }
    kit::RememberCoordinates(chosen);
}

}  // namespace exportui
