/*
 * Exports the job to a Tillvane file from one command: path first, then the dialog, then the
 * writer, then the hand-over to the guidance program. DoModal prepares the controls before showing
 * anything, so preparation can still end the run as cancelled. The dialog and the writer share one
 * georeference context, which the dialog fills only for a Trimble job. OnOK copies the surface and
 * the options into public members, and the command reads them once the dialog has ended.
 */
#include "export/ui/ExportTillvane.h"

#include <wx/checkbox.h>

#include <algorithm>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "coords/ui/CoordUiSupport.h"
#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "export/GuidanceHandOff.h"
#include "export/ui/ExportTillvaneMultiSurface.h"
#include "export/ui/ExportUiSupport.h"
#include "kit/ui/PlanView.h"
#include "platform/Prompt.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/NumberBoxes.h"
#include "kit/ui/CoordinateStart.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "kit/ui/FormatWindows.h"
#include "kit/ui/WxText.h"

using core::LowerAscii;
using exportui::RegisterTillvaneMultiSurfaceCommand;
using exportui::TillvaneDefaultFileName;
using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

namespace {

using kit::W;

// Builds the text that identifies a surface in the combo. OnInitDialog fills the box with it and
// OnOK compares against it, so both must go on using this one function.
std::string EntryOf(const CSurfaceParams& s)
{
    return s.GetName() + " (" + s.GetKindName() + ")";
}

// Strips spaces and tabs from both ends only: " MB 1 " gives "MB 1".
std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    // Text with nothing but blanks must leave here, since substr with npos as its start would
    // throw.
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

}  // namespace

// The context is held by reference and written by OnInitDialog, so it must outlive the dialog.
CExportTillvane::CExportTillvane(CBrantlowDoc* doc, exportfmt::TillvaneGeoContext& context,
                                 wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Export to Tillvane"), m_pDoc(doc), m_context(context)
{
    m_pChoice[0] =
        new wxRadioButton(this, IDC_UTM, "UTM", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pChoice[1] = new wxRadioButton(this, IDC_STATE_PLANE, "State Plane");
    m_pChoice[2] = new wxRadioButton(this, IDC_LATLON_MB, "Lat Lon of MB");
    m_pStateZone = new wxComboBox(this, IDC_STATE_ZONE, "", wxDefaultPosition, wxSize(300, -1), 0,
                                  nullptr, wxCB_DROPDOWN | wxCB_SORT);
    m_pZone = new wxTextCtrl(this, IDC_ZONE, "", wxDefaultPosition, wxSize(80, -1));
    // wxRB_GROUP starts a second radio group; without it, picking a hemisphere would clear the
    // georeference choice above.
    m_pHemisphere[0] =
        new wxRadioButton(this, IDC_SOUTH, "South", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pHemisphere[1] = new wxRadioButton(this, IDC_NORTH, "North");
    m_pRotateManual = new wxCheckBox(this, IDC_ROTATE_MANUAL, "Rotate manual (dec degs)");
    m_pRotation = new wxTextCtrl(this, IDC_ROTATION, "", wxDefaultPosition, wxSize(90, -1));
    m_pLat = new wxTextCtrl(this, IDC_LAT, "", wxDefaultPosition, wxSize(110, -1));
    m_pLon = new wxTextCtrl(this, IDC_LON, "", wxDefaultPosition, wxSize(110, -1));
    m_pNullDesign =
        new wxCheckBox(this, IDC_NULL_DESIGN, "Set any null Design Heights to Natural Height");
    m_pInterpolate = new wxCheckBox(this, IDC_INTERPOLATE,
                                    "Interpolate any Null Natural Heights from Natural Surface");
    // The box is sorted, so a row's position says nothing about the surface's place in the list.
    // It is also editable, so its text may match no surface at all.
    m_pSurface = new wxComboBox(this, IDC_SURFACE, "", wxDefaultPosition, wxSize(240, -1), 0,
                                nullptr, wxCB_DROPDOWN | wxCB_SORT);
    m_pStrings = new wxCheckBox(this, IDC_STRINGS, "Visible Strings");

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* choice = new wxBoxSizer(wxHORIZONTAL);
    for (auto* r : m_pChoice) choice->Add(r, 0, wxRIGHT, 10);
    sizer->Add(choice, 0, wxALL, 8);
    sizer->Add(m_pStateZone, 0, wxLEFT | wxRIGHT, 8);
    auto* zone = new wxBoxSizer(wxHORIZONTAL);
    zone->Add(new wxStaticText(this, wxID_ANY, "UTM zone"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
              6);
    zone->Add(m_pZone, 0, wxRIGHT, 12);
    zone->Add(m_pHemisphere[0], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    zone->Add(m_pHemisphere[1], 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(zone, 0, wxALL, 8);
    auto* rotate = new wxBoxSizer(wxHORIZONTAL);
    rotate->Add(m_pRotateManual, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    rotate->Add(m_pRotation);
    sizer->Add(rotate, 0, wxLEFT | wxRIGHT, 8);
    auto* latlon = new wxBoxSizer(wxHORIZONTAL);
    latlon->Add(new wxStaticText(this, wxID_ANY, "Lat"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    latlon->Add(m_pLat, 0, wxRIGHT, 10);
    latlon->Add(new wxStaticText(this, wxID_ANY, "Lon"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    latlon->Add(m_pLon, 0, wxRIGHT, 6);
    latlon->Add(new wxStaticText(this, wxID_ANY, "dec degs"), 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(latlon, 0, wxALL, 8);
    sizer->Add(m_pNullDesign, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    sizer->Add(m_pInterpolate, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    auto* surface = new wxBoxSizer(wxHORIZONTAL);
    surface->Add(new wxStaticText(this, wxID_ANY, "Surface"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                 6);
    surface->Add(m_pSurface);
    sizer->Add(surface, 0, wxALL, 8);
    sizer->Add(m_pStrings, 0, wxLEFT | wxRIGHT, 8);
    sizer->Add(coordsui::OkCancelButtons(this,
                                         [this] {
                                             OnOK();
                                             return true;
                                         }),
               0, wxALL | wxALIGN_RIGHT, 8);
    SetSizerAndFit(sizer);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnUtm(); }, IDC_UTM);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnStatePlane(); }, IDC_STATE_PLANE);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnLatLonOfMb(); }, IDC_LATLON_MB);
}

// Both arrays run in parallel and must hold at least n elements. An id without a window is
// skipped.
void CExportTillvane::Enable(const int* ids, const bool* on, int n)
{
    for (int k = 0; k < n; ++k)
        if (wxWindow* w = FindWindow(ids[k])) w->Enable(on[k]);
}

// The order here fixes the meaning of the on[] arrays in the three handlers below: state zone, UTM
// zone, south, north, latitude, longitude, manual rotation, rotation. A control added here needs a
// flag in each of them and a higher count in each call.
static const int kGeoIds[] = {CExportTillvane::IDC_STATE_ZONE,    CExportTillvane::IDC_ZONE,
                              CExportTillvane::IDC_SOUTH,         CExportTillvane::IDC_NORTH,
                              CExportTillvane::IDC_LAT,           CExportTillvane::IDC_LON,
                              CExportTillvane::IDC_ROTATE_MANUAL, CExportTillvane::IDC_ROTATION};

void CExportTillvane::OnUtm()
{
    // UTM needs the zone number and the hemisphere, flags 1 to 3.
    const bool on[] = {false, true, true, true, false, false, false, false};
    Enable(kGeoIds, on, 8);
}

void CExportTillvane::OnStatePlane()
{
    const bool on[] = {true, false, false, false, false, false, false, false};
    Enable(kGeoIds, on, 8);
}

void CExportTillvane::OnLatLonOfMb()
{
    // Only this choice opens the rotation controls, together with latitude and longitude.
    const bool on[] = {false, false, false, false, true, true, true, true};
    Enable(kGeoIds, on, 8);
}

// Works in two stages: it first settles the member values from the starting coordinates, then puts
// them into the controls. It returns false only for a Trimble job without a master bench, before
// any control but the state zone box has been filled.
bool CExportTillvane::OnInitDialog()
{
    m_CoordinateChoice = 0;
    coordsui::FillStatePlaneZoneBox(m_pStateZone);
    // The job's georeference, else the last choice.
    const kit::CoordinateStart start = kit::StartingCoordinates(m_pDoc);
    if (start.known) {
        m_CoordinateChoice = start.system;
        // A zone below 1 is not taken over, so m_ZoneNumber keeps its value, 0 in a new dialog.
        if (start.utmZone >= 1) m_ZoneNumber = start.utmZone;
        m_Hemisphere = start.northern ? 1 : 0;
        // Latitude, longitude and rotation are taken only for a master bench start; otherwise the
        // boxes show the members' initial zeros.
        if (start.system == kit::CoordinateStart::kMasterBench) {
            m_Latitude = start.benchLatitude;
            m_Longitude = start.benchLongitude;
            m_Rotation = start.rotation;
        }
        kit::SelectZoneByPrefix(m_pStateZone, start.statePlaneZone);
    }
    // A Trimble FL2 job converts about its master bench.
    if (start.fromJob && start.trimble) {
        // This must follow the block above, which settles the zone and hemisphere copied here.
        m_context.m_UtmZone = m_ZoneNumber;
        m_context.m_North = m_Hemisphere != 0;
        std::int32_t bench = -1;
        // Finds the first point with a positive number whose code is "mb", ignoring case and outer
        // blanks: " MB" matches, "MB1" does not. The test on bench ends the loop at the first hit,
        // so later benches are ignored.
        for (std::int32_t i = 0; i < m_pDoc->m_points.GetCount() && bench < 0; ++i)
            if (m_pDoc->m_points.GetPointNumber(i) > 0 &&
                LowerAscii(Trim(m_pDoc->m_points.GetCode(i))) == "mb")
                bench = i;
        if (bench < 0) {
            platform::CurrentPrompt().Message(
                "We need a MB point to do a conversion from Trimble Pickup.");
            // DoModal turns this into a cancel, and the dialog is never shown.
            return false;
        }
        m_context.m_MasterBenchX = m_pDoc->m_points.GetX(bench);
        m_context.m_MasterBenchY = m_pDoc->m_points.GetY(bench);
    }
    // Setting a radio button from code sends no event, so the matching handler is called directly
    // to enable the right controls.
    switch (m_CoordinateChoice) {
    case kit::CoordinateStart::kStatePlane:
        OnStatePlane();
        break;
    case kit::CoordinateStart::kMasterBench:
        OnLatLonOfMb();
        break;
    default:
        OnUtm();
        break;
    }
    if (CSurfaceParamsList* list = m_pDoc ? surface::GetSurfaceList(*m_pDoc) : nullptr)
        for (int i = 0; i < list->GetCount(); ++i)
            if (const CSurfaceParams* s = list->PeekAt(i)) m_pSurface->Append(W(EntryOf(*s)));
    // The clamp keeps the index inside the three buttons: a choice of 5 would select the last one.
    m_pChoice[std::clamp(m_CoordinateChoice, 0, 2)]->SetValue(true);
    m_pZone->ChangeValue(wxString::Format("%d", m_ZoneNumber));
    // Index 0 is South and 1 is North, matching the values given to m_Hemisphere above.
    m_pHemisphere[m_Hemisphere ? 1 : 0]->SetValue(true);
    kit::ShowLatLong(m_pLat, m_Latitude);
    kit::ShowLatLong(m_pLon, m_Longitude);
    m_pRotation->ChangeValue(wxString::Format("%.6f", m_Rotation));
    return true;
}

// Reads back only the height options, the surface and the strings flag. The georeference controls
// are not read, so edits to them change no member.
void CExportTillvane::OnOK()
{
    m_NullDesignToNatural = m_pNullDesign->GetValue();
    m_InterpolateNatural = m_pInterpolate->GetValue();
    // Stays -1 when the text matches no entry, which includes an empty box.
    m_SurfaceNumber = -1;
    const std::string text = m_pSurface->GetValue().utf8_string();
    // The search by text is needed because the combo is sorted. It stops at the first match, so of
    // two surfaces with the same name and kind the earlier in the list is taken.
    if (CSurfaceParamsList* list = m_pDoc ? surface::GetSurfaceList(*m_pDoc) : nullptr)
        for (int i = 0; i < list->GetCount() && m_SurfaceNumber < 0; ++i)
            if (const CSurfaceParams* s = list->PeekAt(i); s && EntryOf(*s) == text)
                m_SurfaceNumber = s->GetNumber();
    m_Strings = m_pStrings->GetValue();
}

int CExportTillvane::DoModal()
{
    // Preparation runs before ShowModal so that a failure can end the export without the window
    // appearing.
    if (!OnInitDialog()) return IDCANCEL_RESULT;
    return ShowModal() == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

// Cuts at the first ".qrvdat" and drops whatever follows: "pit.qrvdat" gives "pit.brantlow", and
// "pit.qrvdat.bak" gives the same. The search is case-sensitive, so "pit.QRVDAT" comes back
// unchanged.
std::string exportui::TillvaneDefaultFileName(const std::string& jobPath)
{
    const auto at = jobPath.find(".qrvdat");
    return at == std::string::npos ? jobPath : jobPath.substr(0, at) + ".brantlow";
}

void exportui::RegisterTillvaneExportCommand()
{
    kit::Register(
        exportfmt::kCommandExportTillvane,
        [](const kit::Context& context, int) {
            if (!context.document) return;
            CBrantlowDoc& job = context.document->GetJob();
            const std::string path = exportui::ChooseExportFile(
                context.frame, "brantlow", TillvaneDefaultFileName(job.GetPathName()));
            if (path.empty()) return;
            // The same object goes to the dialog and to the writer, which is how the master bench
            // found by OnInitDialog reaches the export. Being static, it keeps its contents
            // between runs of the command.
            static exportfmt::TillvaneGeoContext geo;
            CExportTillvane dialog(&job, geo, context.frame);
            if (dialog.DoModal() != IDOK_RESULT) return;
            exportfmt::TillvaneOptions options;
            options.path = path;
            options.surface = dialog.m_SurfaceNumber;
            options.strings = dialog.m_Strings;
            options.interpolate = dialog.m_InterpolateNatural;
            options.nullDesign = dialog.m_NullDesignToNatural;
            // A view that is missing or is not a plan view gives a null cast, and the export goes
            // out without grids.
            if (auto* view = dynamic_cast<kit::IPlanView*>(context.view))
                for (int i = 0; i < view->GetGridList().GetCount(); ++i) {
                    const CPlanGrid& g = view->GetGridList().GetAt(i);
                    // The values are matched by position, so their order must follow the fields of
                    // the grid type in TillvaneOptions.
                    options.grids.push_back(
                        {g.originX, g.originY, g.xBearing, g.extentX, g.extentY, g.cellX, g.cellY});
                }
            platform::Prompt& prompt = platform::CurrentPrompt();
            exportfmt::CTillvaneJobFile writer(job, geo);
            if (!writer.Export(options, prompt))
                return;  // nothing is handed over after a failed export
            // The frame closes only when the hand-over reports Delivered; with any other result
            // the program stays open. The text the writer produced is passed along with the path.
            if (exportfmt::HandOffToGuidance(path, writer.Text(), kit::StartedWithImports(),
                                             prompt) == exportfmt::HandOffResult::Delivered &&
                context.frame)
                context.frame->Close();  // the normal close: a changed job is offered for saving
        },
        {}, kit::Needs::Job);
    // The command for several surfaces is registered from here, so the one declaration below
    // brings in both.
    RegisterTillvaneMultiSurfaceCommand();
}

namespace {

// The Tillvane job file exports (one surface and several) register their commands with the export
// commands.
const kit::DeclareFormatWindow kExportTillvaneWindow(kit::FormatKind::Export,
                                                     exportui::RegisterTillvaneExportCommand);

}  // namespace
