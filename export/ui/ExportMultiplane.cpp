/*
 * Asks for a georeference, a file and a height source, and writes the job's multiplane text file
 * from them. One options struct carries the state: OnInitDialog fills it from the starting
 * coordinates and copies it to the controls, and ReadControls copies the controls back before a
 * convergence or an export is computed. Georeference numbers are shared by the buttons, the
 * options and the remembered coordinates: 0 UTM, 1 state plane, 2 master bench. The dialog ends
 * with OK only once the file is written, so a failed attempt can be corrected and repeated.
 */
#include "export/ui/ExportMultiplane.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "coords/ui/CoordUiSupport.h"
#include "export/ui/ExportUiSupport.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/NumberBoxes.h"
#include "document/ui/BrantlowDocument.h"
#include "export/MultiplaneExport.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FormatWindows.h"
#include "kit/ui/CoordinateStart.h"
#include "kit/ui/WxText.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"

using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

namespace {

using kit::W;

}  // namespace

CExportMultiplane::CExportMultiplane(CBrantlowDoc* doc, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Export Multiplane File"), m_pDoc(doc)
{
    auto* georef = new wxStaticBoxSizer(wxVERTICAL, this, "Georeference");
    wxWindow* gb = georef->GetStaticBox();
    const char* const texts[3] = {"UTM", "State Plane", "Lat Lon of MB"};
    const int ids[3] = {IDC_UTM, IDC_STATE_PLANE, IDC_LATLON_MB};
    // The index doubles as the georeference number stored in the options and passed to
    // OnGeoreference, so the order of texts and ids can't change alone.
    for (int i = 0; i < 3; ++i) {
        m_pGeoref[i] = new wxRadioButton(gb, ids[i], texts[i], wxDefaultPosition, wxDefaultSize,
                                         i == 0 ? wxRB_GROUP : 0);
        m_pGeoref[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { OnGeoreference(i); });
        georef->Add(m_pGeoref[i], 0, wxALL, 3);
    }

    auto* utm = new wxStaticBoxSizer(wxVERTICAL, this, "UTM");
    wxWindow* ub = utm->GetStaticBox();
    m_pUtmZone = new wxTextCtrl(ub, IDC_UTM_ZONE, "", wxDefaultPosition, wxSize(60, -1));
    // Starts its own radio group, which keeps the hemisphere pair separate from other radio
    // buttons.
    m_pSouth =
        new wxRadioButton(ub, IDC_SOUTH, "South", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pNorth = new wxRadioButton(ub, IDC_NORTH, "North");
    utm->Add(coordsui::LabelledRow(ub, "UTM zone", m_pUtmZone), 0, wxALL, 3);
    auto* hemisphere = new wxBoxSizer(wxHORIZONTAL);
    hemisphere->Add(m_pSouth, 0, wxRIGHT, 8);
    hemisphere->Add(m_pNorth);
    utm->Add(hemisphere, 0, wxALL, 3);

    auto* state = new wxStaticBoxSizer(wxVERTICAL, this, "State Plane");
    // Created empty; OnInitDialog fills the list before it looks for a zone to select.
    m_pStateZone =
        new wxChoice(state->GetStaticBox(), IDC_STATE_ZONE, wxDefaultPosition, wxSize(260, -1));
    state->Add(m_pStateZone, 0, wxALL | wxEXPAND, 3);

    auto* bench = new wxStaticBoxSizer(wxVERTICAL, this, "Lat Lon of MB (dec degs)");
    wxWindow* bb = bench->GetStaticBox();
    m_pLat = new wxTextCtrl(bb, IDC_LAT, "", wxDefaultPosition, wxSize(120, -1));
    m_pLon = new wxTextCtrl(bb, IDC_LON, "", wxDefaultPosition, wxSize(120, -1));
    bench->Add(coordsui::LabelledRow(bb, "Lat", m_pLat), 0, wxALL, 3);
    bench->Add(coordsui::LabelledRow(bb, "Lon", m_pLon), 0, wxALL, 3);

    m_pRotate = new wxCheckBox(this, IDC_ROTATE, "rotate to match Trimble Local ");
    auto* help = new wxButton(this, IDC_ROTATE_HELP, "???", wxDefaultPosition, wxSize(40, -1));
    help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRotateHelp(); });
    auto* rotate = new wxBoxSizer(wxHORIZONTAL);
    rotate->Add(m_pRotate, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    rotate->Add(help);

    auto* convergenceButton = new wxButton(this, IDC_CONVERGENCE, "Convergence");
    convergenceButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnConvergence(); });
    // Read-only, as it just shows the text OnConvergence obtains.
    m_pConvergence = new wxTextCtrl(this, IDC_CONVERGENCE_RESULT, "", wxDefaultPosition,
                                    wxSize(160, -1), wxTE_READONLY);
    auto* convergence = new wxBoxSizer(wxHORIZONTAL);
    convergence->Add(convergenceButton, 0, wxRIGHT, 6);
    convergence->Add(m_pConvergence, 1);

    m_pFile = new wxTextCtrl(this, IDC_FILE, "", wxDefaultPosition, wxSize(320, -1));
    auto* browse = new wxButton(this, IDC_BROWSE, "Browse");
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    auto* file = new wxBoxSizer(wxHORIZONTAL);
    file->Add(new wxStaticText(this, wxID_ANY, "Export File"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
              6);
    file->Add(m_pFile, 1, wxRIGHT, 6);
    file->Add(browse);

    auto* heights = new wxStaticBoxSizer(wxHORIZONTAL, this, "Heights");
    m_pNatural = new wxRadioButton(heights->GetStaticBox(), IDC_NATURAL, "Natural Surface Height",
                                   wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pDesign = new wxRadioButton(heights->GetStaticBox(), IDC_DESIGN, "Design Surface Height");
    heights->Add(m_pNatural, 0, wxALL, 3);
    heights->Add(m_pDesign, 0, wxALL, 3);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(utm, 0, wxEXPAND | wxBOTTOM, 4);
    right->Add(state, 0, wxEXPAND | wxBOTTOM, 4);
    right->Add(bench, 0, wxEXPAND);
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(georef, 0, wxALL, 6);
    body->Add(right, 1, wxALL, 6);

    auto* create = new wxButton(this, wxID_OK, "Create");
    create->SetDefault();
    create->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // The handler doesn't skip the event, so wxDialog's own closing on wxID_OK never runs. A
        // failed read or write therefore leaves the dialog open with its entries intact.
        if (WriteMultiplaneFile()) EndModal(wxID_OK);
    });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(create, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 0, wxEXPAND);
    top->Add(rotate, 0, wxALL, 6);
    top->Add(convergence, 0, wxALL | wxEXPAND, 6);
    top->Add(file, 0, wxALL | wxEXPAND, 6);
    top->Add(heights, 0, wxALL | wxEXPAND, 6);
    top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 6);
    SetSizerAndFit(top);
    // Runs after all the controls exist, because it sets values through their pointers.
    OnInitDialog();
}

int CExportMultiplane::DoModal()
{
    return ShowModal() == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

// Settles the options first and shows them afterwards, so defaults remain wherever no better value
// is found. The height source becomes 1 (design) when the job has a design surface and otherwise
// keeps its default.
void CExportMultiplane::OnInitDialog()
{
    coordsui::FillStatePlaneZoneBox(m_pStateZone);
    // The job's georeference, else the last choice, else UTM 56 South; the
    // state plane zone last given to a conversion when nothing else names one.
    const kit::CoordinateStart start = kit::StartingCoordinates(m_pDoc);
    if (start.known) {
        m_options.georeference = start.system;
        // A zone below 1 means there is none to take: with 0 the default zone stays.
        if (start.utmZone >= 1) m_options.utmZone = start.utmZone;
        m_options.hemisphere = start.northern ? 1 : 0;
        // The bench position is copied only when it is the system in use; otherwise the options
        // keep their own latitude and longitude.
        if (start.system == kit::CoordinateStart::kMasterBench) {
            m_options.latitude = start.benchLatitude;
            m_options.longitude = start.benchLongitude;
        }
    }
    // The saved setting is tried only if the starting zone matches no list entry. The list must
    // already be filled, or neither search could succeed.
    if (!kit::SelectZoneByPrefix(m_pStateZone, start.statePlaneZone))
        kit::SelectZoneByPrefix(
            m_pStateZone, platform::CurrentSettings().GetString("TrimbleGPS", "StatePlane", ""));
    // The number indexes the button array, so it must be 0 to 2.
    m_pGeoref[m_options.georeference]->SetValue(true);
    m_pUtmZone->ChangeValue(wxString::Format("%d", m_options.utmZone));
    (m_options.hemisphere == 1 ? m_pNorth : m_pSouth)->SetValue(true);
    m_pLat->ChangeValue(wxString::Format("%g", m_options.latitude));
    m_pLon->ChangeValue(wxString::Format("%g", m_options.longitude));
    m_pRotate->SetValue(m_options.rotate);
    m_pFile->ChangeValue(W(m_options.path));
    // A job with a design offers its heights: the file is for the machine
    // that builds it.
    if (CSurfaceParamsList* list = m_pDoc ? surface::GetSurfaceList(*m_pDoc) : nullptr)
        if (surface::FirstSurfaceOfKind(list, surface::kSurfaceDesign)) m_options.heightSource = 1;
    (m_options.heightSource == 1 ? m_pDesign : m_pNatural)->SetValue(true);
    // Setting a radio button from code sends no event in wxWidgets, so the enabling has to be
    // started by hand.
    OnGeoreference(m_options.georeference);
}

// Disabled boxes keep their contents, so switching from UTM to state plane and back brings the
// typed zone back. Rotation is open to both projected systems but not to the master bench choice.
void CExportMultiplane::OnGeoreference(int choice)
{
    m_pStateZone->Enable(choice == 1);
    m_pUtmZone->Enable(choice == 0);
    m_pSouth->Enable(choice == 0);
    m_pNorth->Enable(choice == 0);
    m_pLat->Enable(choice == 2);
    m_pLon->Enable(choice == 2);
    m_pRotate->Enable(choice != 2);
}

// Strict about the fields of the chosen georeference and lenient about the rest, so leftover text
// in a disabled box can't block an export. On false, options read before the failing field have
// already changed.
bool CExportMultiplane::ReadControls(exportfmt::MultiplaneOptions& o)
{
    for (int i = 0; i < 3; ++i)
        if (m_pGeoref[i]->GetValue()) o.georeference = i;
    // With UTM chosen, a zone outside 1 to 60, such as 61, ends the read. With another choice the
    // result is ignored and the lower limit drops to 0.
    if (o.georeference != 0)
        kit::TakeInteger(m_pUtmZone, o.utmZone, 0, 60);
    else if (!kit::ReadInteger(m_pUtmZone, "UTM zone", o.utmZone, 1, 60))
        return false;
    o.hemisphere = m_pNorth->GetValue() ? 1 : 0;
    // Same pattern for the bench position. In the strict branch the longitude is read only after
    // the latitude has passed.
    if (o.georeference != 2) {
        kit::TakeNumber(m_pLat, o.latitude, kit::Between(-90, 90));
        kit::TakeNumber(m_pLon, o.longitude, kit::Between(-180, 180));
    } else if ((!kit::ReadNumber(m_pLat, "master bench latitude", o.latitude,
                                 kit::Between(-90, 90)) ||
                !kit::ReadNumber(m_pLon, "master bench longitude", o.longitude,
                                 kit::Between(-180, 180))))
        return false;
    o.rotate = m_pRotate->GetValue();
    // wxNOT_FOUND is not a valid index for GetString, so no selection becomes an empty zone name.
    // Otherwise the full list text is stored, and OnInitDialog can find it again by prefix.
    const int zone = m_pStateZone->GetSelection();
    o.statePlaneZone =
        zone == wxNOT_FOUND ? std::string() : m_pStateZone->GetString(zone).utf8_string();
    o.path = kit::BoxText(m_pFile);
    o.heightSource = m_pDesign->GetValue() ? 1 : 0;
    return true;
}

// An empty result leaves the file box as it was.
void CExportMultiplane::OnBrowse()
{
    const std::string path = exportui::ChooseExportFile(this, "txt");
    if (!path.empty()) m_pFile->ChangeValue(W(path));
}

// Reads the controls first, so the figure matches what is on screen and not the last export. It
// also stores those values in m_options.
void CExportMultiplane::OnConvergence()
{
    if (!ReadControls(m_options)) return;
    std::string text;
    // When the call fails for UTM or state plane, the box keeps its earlier text. For the master
    // bench the returned text is shown whether or not the call succeeds.
    if (exportfmt::MultiplaneConvergence(*m_pDoc, m_options, text) || m_options.georeference == 2)
        m_pConvergence->ChangeValue(W(text));
}

void CExportMultiplane::OnRotateHelp()
{
    platform::CurrentPrompt().Message(exportfmt::kRotateHelp);
}

// Reads, remembers, then writes. Since remembering comes before writing, the coordinates are kept
// even when the file can't be written.
bool CExportMultiplane::WriteMultiplaneFile()
{
    if (!ReadControls(m_options)) return false;
    // Starts from the current coordinates so that values this dialog leaves out survive: an empty
    // zone selection doesn't erase the known state plane zone.
    kit::CoordinateStart chosen = kit::StartingCoordinates(m_pDoc);
    chosen.system = m_options.georeference;
    chosen.utmZone = m_options.utmZone;
    chosen.northern = m_options.hemisphere == 1;
    if (!m_options.statePlaneZone.empty()) chosen.statePlaneZone = m_options.statePlaneZone;
    // For the other choices the bench boxes were read leniently, so their values don't replace the
    // remembered position.
    if (m_options.georeference == 2) {
        chosen.benchLatitude = m_options.latitude;
        chosen.benchLongitude = m_options.longitude;
    }
    kit::RememberCoordinates(chosen);
    return exportfmt::WriteMultiplaneFile(*m_pDoc, m_options).written;
}

namespace {

// The Multiplane text export: the command runs the dialog on the active job.
const kit::DeclareFormatWindow kExportMultiplaneWindow(kit::FormatKind::Export, [] {
    kit::Register(
        exportfmt::kCommandExportMultiplane,
        [](const kit::Context& context, int) {
            // Guards the dereference below, where the dialog gets the address of the document's
            // job.
            if (!context.document) return;
            const exportui::KeepShownSurface keep(context);
            CExportMultiplane dialog(&context.document->GetJob(), context.frame);
            // The result isn't needed, as the file is written inside the dialog before it closes.
            dialog.DoModal();
        },
        {}, kit::Needs::Job);
});

}  // namespace
