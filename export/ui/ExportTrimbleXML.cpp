/*
 * Lets the user choose an output path and a coordinate system, then writes the pipe network as
 * Trimble XML. The class mostly lays out controls: their pointers are kept in m_coords, their
 * values in m_options, and the exportui helpers move data between the two. OnOK runs a fixed
 * sequence of reading the controls, settling the path, remembering the choice and writing. A false
 * result at any point leaves the dialog open with its entries in place.
 */
#include "export/ui/ExportTrimbleXML.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "coords/ui/CoordUiSupport.h"
#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "export/TrimbleXmlExport.h"
#include "export/ui/ExportUiSupport.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/CoordinateStart.h"
#include "kit/ui/FormatWindows.h"
#include "kit/ui/NumberBoxes.h"
#include "kit/ui/WxText.h"

namespace {

using kit::W;

}  // namespace

// The job is held by reference and must outlive the dialog. The controls are created first,
// because OnInitDialog at the end works through the pointers in m_coords.
CExportTrimbleXML::CExportTrimbleXML(CBrantlowDoc& doc, wxWindow* parent)
    : wxDialog(parent, IDD, kCaption), m_Document(doc)
{
    m_coords.file = new wxTextCtrl(this, IDC_FILE, "", wxDefaultPosition, wxSize(360, -1));
    auto* fileButton = new wxButton(this, IDC_FILE_BUTTON, "Export File Name");
    fileButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnExportFileName(); });
    auto* file = new wxBoxSizer(wxHORIZONTAL);
    file->Add(fileButton, 0, wxRIGHT, 6);
    file->Add(m_coords.file, 1);

    auto* geoid = new wxStaticBoxSizer(wxVERTICAL, this, "Geoid data");
    wxWindow* box = geoid->GetStaticBox();
    // The position in these two arrays is the choice number itself: 0, 1 or 2 goes to OnChoice and
    // is what ReadLatLongControls stores. Reordering the entries would change the meaning of the
    // choice.
    const char* const texts[3] = {"UTM", "State Plane", "Lat/Lon of MB"};
    const int ids[3] = {IDC_UTM, IDC_STATE_PLANE, IDC_LATLON_MB};
    auto* choices = new wxBoxSizer(wxHORIZONTAL);
    for (int i = 0; i < 3; ++i) {
        // Only the first button carries wxRB_GROUP, which makes the three exclusive among
        // themselves.
        m_coords.choice[i] = new wxRadioButton(box, ids[i], texts[i], wxDefaultPosition,
                                               wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        m_coords.choice[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { OnChoice(i); });
        choices->Add(m_coords.choice[i], 0, wxRIGHT, 10);
    }
    geoid->Add(choices, 0, wxALL, 3);
    m_coords.utmZone = new wxTextCtrl(box, IDC_UTM_ZONE, "", wxDefaultPosition, wxSize(60, -1));
    // A second wxRB_GROUP starts a separate group, so picking a hemisphere does not clear the
    // coordinate choice.
    m_coords.north =
        new wxRadioButton(box, IDC_NORTH, "North", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_coords.south = new wxRadioButton(box, IDC_SOUTH, "South");
    auto* zone = coordsui::LabelledRow(box, "Zone Number", m_coords.utmZone);
    zone->Add(m_coords.north, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);
    zone->Add(m_coords.south, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 6);
    geoid->Add(zone, 0, wxALL, 3);
    m_coords.trimble = new wxCheckBox(box, IDC_TRIMBLE, "Using Trimble Data");
    geoid->Add(m_coords.trimble, 0, wxALL, 3);
    m_coords.stateZone = new wxComboBox(box, IDC_STATE_ZONE, "", wxDefaultPosition, wxSize(280, -1),
                                        0, nullptr, wxCB_READONLY);
    geoid->Add(m_coords.stateZone, 0, wxALL | wxEXPAND, 3);
    m_coords.rotation = new wxTextCtrl(box, IDC_ROTATION, "", wxDefaultPosition, wxSize(80, -1));
    geoid->Add(coordsui::LabelledRow(box, "Rotate manual (dec degs)", m_coords.rotation), 0, wxALL,
               3);
    m_coords.latitude = new wxTextCtrl(box, IDC_LAT, "", wxDefaultPosition, wxSize(120, -1));
    m_coords.longitude = new wxTextCtrl(box, IDC_LON, "", wxDefaultPosition, wxSize(130, -1));
    auto* latlon = coordsui::LabelledRow(box, "Lat", m_coords.latitude);
    latlon->Add(new wxStaticText(box, wxID_ANY, "Lon"), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);
    latlon->Add(m_coords.longitude, 0, wxLEFT, 4);
    latlon->Add(new wxStaticText(box, wxID_ANY, "dec degs"), 0, wxLEFT | wxALIGN_CENTER_VERTICAL,
                6);
    geoid->Add(latlon, 0, wxALL, 3);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(file, 0, wxALL | wxEXPAND, 8);
    top->Add(geoid, 0, wxALL | wxEXPAND, 8);
    top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 8);
    SetSizerAndFit(top);
    // Called directly, so the controls are already filled when the constructor returns, even if
    // the dialog is never shown.
    OnInitDialog();
}

void CExportTrimbleXML::OnInitDialog()
{
    exportui::FillLatLongControls(m_coords, m_options, &m_Document);
}

void CExportTrimbleXML::OnChoice(int choice)
{
    exportui::EnableLatLongChoice(m_coords, choice);
}

// Used by the button and also by OnOK when the path is empty. Cancel leaves the previous path and
// box text in place.
void CExportTrimbleXML::OnExportFileName()
{
    const std::string path = exportui::ChooseExportFile(this, "xml", "*.xml");
    if (path.empty()) return;
    // The path goes into both the options and the box. OnOK reads the box again on each press, so
    // a path kept only in the options would be lost at the next one.
    m_options.path = path;
    m_coords.file->ChangeValue(W(path));
}

// Writes into the options as it goes, so after a false result some fields may already hold new
// values.
bool CExportTrimbleXML::ReadControls(exportfmt::LatLongOptions& o)
{
    return exportui::ReadLatLongControls(m_coords, o);
}

// Each early return leaves the dialog open for another try.
bool CExportTrimbleXML::OnOK()
{
    if (!ReadControls(m_options)) return false;
    // An empty path opens the file chooser instead of failing. The second test catches Cancel
    // there.
    if (m_options.path.empty()) {
        OnExportFileName();
        if (m_options.path.empty()) return false;
    }
    // Done before the write, so the coordinate choice is kept even when the file cannot be
    // written.
    exportui::RememberLatLongChoice(&m_Document, m_options);
    const bool written = exportfmt::WriteTrimbleXml(m_Document, m_options);
    // The box is set from the options before the result is tested, so it agrees with them after a
    // refused write too.
    m_coords.trimble->SetValue(m_options.trimble);
    if (!written) return false;
    // EndModal is valid only while the dialog runs modally. When OnOK is called on a dialog that
    // was never shown, the result alone reports success.
    if (IsModal()) EndModal(wxID_OK);
    return true;
}

namespace {

const kit::DeclareFormatWindow kExportTrimbleXMLWindow(kit::FormatKind::Export, [] {
    kit::Register(
        exportfmt::kCommandExportPipesTrimbleXml,
        [](const kit::Context& context, int) {
            if (!context.document) return;
            CExportTrimbleXML dialog(context.document->GetJob(), context.frame);
            dialog.ShowModal();
        },
        {}, kit::Needs::Job);
});

}  // namespace
