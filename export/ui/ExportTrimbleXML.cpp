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

namespace {

wxString W(const std::string& s)
{
    return wxString::FromUTF8(s);
}

}  // namespace

CExportTrimbleXML::CExportTrimbleXML(CBrantlowDoc& doc, wxWindow* parent)
    : wxDialog(parent, IDD, kCaption), m_Document(doc)
{
    m_pFile = new wxTextCtrl(this, IDC_FILE, "", wxDefaultPosition, wxSize(360, -1));
    auto* fileButton = new wxButton(this, IDC_FILE_BUTTON, "Export File Name");
    fileButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnExportFileName(); });
    auto* file = new wxBoxSizer(wxHORIZONTAL);
    file->Add(fileButton, 0, wxRIGHT, 6);
    file->Add(m_pFile, 1);

    auto* geoid = new wxStaticBoxSizer(wxVERTICAL, this, "Geoid data");
    wxWindow* box = geoid->GetStaticBox();
    const char* const texts[3] = {"UTM", "State Plane", "Lat/Lon of MB"};
    const int ids[3] = {IDC_UTM, IDC_STATE_PLANE, IDC_LATLON_MB};
    auto* choices = new wxBoxSizer(wxHORIZONTAL);
    for (int i = 0; i < 3; ++i) {
        m_pChoice[i] = new wxRadioButton(box, ids[i], texts[i], wxDefaultPosition, wxDefaultSize,
                                         i == 0 ? wxRB_GROUP : 0);
        m_pChoice[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { OnChoice(i); });
        choices->Add(m_pChoice[i], 0, wxRIGHT, 10);
    }
    geoid->Add(choices, 0, wxALL, 3);
    m_pUtmZone = new wxTextCtrl(box, IDC_UTM_ZONE, "", wxDefaultPosition, wxSize(60, -1));
    m_pNorth =
        new wxRadioButton(box, IDC_NORTH, "North", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pSouth = new wxRadioButton(box, IDC_SOUTH, "South");
    auto* zone = coordsui::LabelledRow(box, "Zone Number", m_pUtmZone);
    zone->Add(m_pNorth, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);
    zone->Add(m_pSouth, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 6);
    geoid->Add(zone, 0, wxALL, 3);
    m_pTrimble = new wxCheckBox(box, IDC_TRIMBLE, "Using Trimble Data");
    geoid->Add(m_pTrimble, 0, wxALL, 3);
    m_pStateZone = new wxComboBox(box, IDC_STATE_ZONE, "", wxDefaultPosition, wxSize(280, -1), 0,
                                  nullptr, wxCB_READONLY);
    geoid->Add(m_pStateZone, 0, wxALL | wxEXPAND, 3);
    m_pRotation = new wxTextCtrl(box, IDC_ROTATION, "", wxDefaultPosition, wxSize(80, -1));
    geoid->Add(coordsui::LabelledRow(box, "Rotate manual (dec degs)", m_pRotation), 0, wxALL, 3);
    m_pLat = new wxTextCtrl(box, IDC_LAT, "", wxDefaultPosition, wxSize(120, -1));
    m_pLon = new wxTextCtrl(box, IDC_LON, "", wxDefaultPosition, wxSize(130, -1));
    auto* latlon = coordsui::LabelledRow(box, "Lat", m_pLat);
    latlon->Add(new wxStaticText(box, wxID_ANY, "Lon"), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);
    latlon->Add(m_pLon, 0, wxLEFT, 4);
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
    OnInitDialog();
}

void CExportTrimbleXML::OnInitDialog()
{
    exportfmt::LatLongOptions& o = m_options;
    coordsui::FillStatePlaneZoneBox(m_pStateZone);
    // The job's georeference, else the last choice, else the defaults.
    const kit::CoordinateStart start = kit::StartingCoordinates(&m_Document);
    exportui::PresetLatLongOptions(o, start);
    kit::SelectZoneByPrefix(m_pStateZone, start.statePlaneZone);
    m_pFile->ChangeValue(W(o.path));
    m_pChoice[o.choice]->SetValue(true);
    m_pUtmZone->ChangeValue(wxString::Format("%d", o.utmZone));
    (o.hemisphere == 1 ? m_pSouth : m_pNorth)->SetValue(true);
    m_pLat->ChangeValue(wxString::Format("%.9f", o.benchLatitude));
    m_pLon->ChangeValue(wxString::Format("%.9f", o.benchLongitude));
    m_pRotation->ChangeValue(wxString::Format("%.9f", o.rotation));
    m_pTrimble->SetValue(o.trimble);
    OnChoice(o.choice);
}

void CExportTrimbleXML::OnChoice(int choice)
{
    m_pUtmZone->Enable(choice == 0);
    m_pNorth->Enable(choice == 0);
    m_pSouth->Enable(choice == 0);
    m_pStateZone->Enable(choice == 1);
    m_pLat->Enable(choice == 2);
    m_pLon->Enable(choice == 2);
    m_pRotation->Enable(choice == 2);
}

void CExportTrimbleXML::OnExportFileName()
{
    const std::string path = exportui::ChooseExportFile(this, "xml", "*.xml");
    if (path.empty()) return;
    m_options.path = path;
    m_pFile->ChangeValue(W(path));
}

bool CExportTrimbleXML::ReadControls(exportfmt::LatLongOptions& o)
{
    o.path = kit::BoxText(m_pFile);
    for (int i = 0; i < 3; ++i)
        if (m_pChoice[i]->GetValue()) o.choice = i;
    if (o.choice != 0)
        kit::TakeInteger(m_pUtmZone, o.utmZone, 0, 60);
    else if (!kit::ReadInteger(m_pUtmZone, "UTM zone", o.utmZone, 1, 60))
        return false;
    o.hemisphere = m_pSouth->GetValue() ? 1 : 0;
    const int zone = m_pStateZone->GetSelection();
    o.statePlaneZone =
        zone == wxNOT_FOUND ? std::string() : m_pStateZone->GetString(zone).utf8_string();
    if (o.choice != 2) {
        kit::TakeNumber(m_pLat, o.benchLatitude, kit::Between(-90, 90));
        kit::TakeNumber(m_pLon, o.benchLongitude, kit::Between(-180, 180));
        kit::TakeNumber(m_pRotation, o.rotation, kit::Between(-360, 360));
    } else if (!kit::ReadNumber(m_pLat, "master bench latitude", o.benchLatitude,
                                kit::Between(-90, 90)) ||
               !kit::ReadNumber(m_pLon, "master bench longitude", o.benchLongitude,
                                kit::Between(-180, 180)) ||
               !kit::ReadNumber(m_pRotation, "rotation", o.rotation, kit::Between(-360, 360))) {
        return false;
    }
    o.trimble = m_pTrimble->GetValue();
    return true;
}

bool CExportTrimbleXML::OnOK()
{
    if (!ReadControls(m_options)) return false;
    if (m_options.path.empty()) {
        OnExportFileName();
        if (m_options.path.empty()) return false;
    }
    kit::CoordinateStart chosen = kit::StartingCoordinates(&m_Document);
    chosen.system = m_options.choice;
    chosen.utmZone = m_options.utmZone;
    chosen.northern = m_options.hemisphere == 0;
    if (!m_options.statePlaneZone.empty()) chosen.statePlaneZone = m_options.statePlaneZone;
    if (m_options.choice == exportfmt::kLatLongMasterBench) {
        chosen.benchLatitude = m_options.benchLatitude;
        chosen.benchLongitude = m_options.benchLongitude;
        chosen.rotation = m_options.rotation;
    }
    kit::RememberCoordinates(chosen);
    const bool written = exportfmt::WriteTrimbleXml(m_Document, m_options);
    m_pTrimble->SetValue(m_options.trimble);
    if (!written) return false;
    if (IsModal()) EndModal(wxID_OK);
    return true;
}

namespace {

const kit::DeclareFormatWindow kWindow(kit::FormatKind::Export, [] {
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
