/*
 * Edits a job's georeference settings: the kind of coordinate system and the values belonging to
 * each kind. The constructor builds the controls and then loads the stored settings into the
 * members and from there into the boxes. OK reads the boxes into locals, checks those of the
 * chosen kind strictly, copies them to the members and writes everything to the storage. The type
 * number 0 to 4 ties the radio buttons, their texts and the enabling table together.
 */
#include "coords/ui/GeoidDlg.h"

#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "coords/GeoidSettings.h"
#include "coords/ui/CoordUiSupport.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/NumberBoxes.h"

using coords::GeoidStatus;
using coords::GeoidStatusText;
using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

namespace {

// The index is the type number that is stored and that kTypeIds, kEnabling and OnOK use, so a
// change of order must be made in all of them and would give stored jobs another meaning.
const char* const kTypeTexts[5] = {
    "UTM WGS84 (same Google Earth)", "State Plane", "Trimble FL2 (MB in WGS84 UTM)",
    "Lat Lon of Master Bench",       "Not defined",
};
const int kTypeIds[5] = {CGeoidDlg::IDC_TYPE_UTM, CGeoidDlg::IDC_TYPE_STATE_PLANE,
                         CGeoidDlg::IDC_TYPE_TRIMBLE, CGeoidDlg::IDC_TYPE_BENCH,
                         CGeoidDlg::IDC_TYPE_NONE};

// The ten value controls and the types that enable them.
struct Enabling {
    int id;
    int type;
};
// Type 4, "Not defined", has no row, so choosing it disables all ten controls.
const Enabling kEnabling[] = {
    {CGeoidDlg::IDC_UTM_ZONE, 0},        {CGeoidDlg::IDC_UTM_SOUTH, 0},
    {CGeoidDlg::IDC_UTM_NORTH, 0},       {CGeoidDlg::IDC_STATE_ZONE, 1},
    {CGeoidDlg::IDC_TRIMBLE_ZONE, 2},    {CGeoidDlg::IDC_TRIMBLE_SOUTH, 2},
    {CGeoidDlg::IDC_TRIMBLE_NORTH, 2},   {CGeoidDlg::IDC_BENCH_LATITUDE, 3},
    {CGeoidDlg::IDC_BENCH_LONGITUDE, 3}, {CGeoidDlg::IDC_ROTATION, 3},
};

// A box of a UTM zone number and its hemisphere ("South" first).
wxSizer* ZoneBox(wxWindow* dialog, const char* caption, int zoneId, int southId, int northId,
                 wxTextCtrl*& zone, wxRadioButton*& south, wxRadioButton*& north)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, dialog, caption);
    // Controls inside a static box are created as children of the box itself, which is why the
    // callers' ids are looked up through the dialog later.
    wxWindow* parent = box->GetStaticBox();
    zone = new wxTextCtrl(parent, zoneId, "", wxDefaultPosition, wxSize(60, -1));
    // wxRB_GROUP starts a new group here, so this pair switches independently of the type buttons
    // and of the other zone box. "North" carries no flag and so joins "South".
    south =
        new wxRadioButton(parent, southId, "South", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    north = new wxRadioButton(parent, northId, "North");
    box->Add(coordsui::LabelledRow(parent, "Zone Number", zone), 0, wxALL | wxEXPAND, 3);
    auto* hemisphere = new wxBoxSizer(wxHORIZONTAL);
    hemisphere->Add(south, 0, wxRIGHT, 8);
    hemisphere->Add(north);
    box->Add(hemisphere, 0, wxALL, 3);
    return box;
}

}  // namespace

// The storage pointer is kept and used again on OK, so the storage must outlive the dialog.
CGeoidDlg::CGeoidDlg(platform::Storage* storage, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Geoid"), m_pStorage(storage)
{
    auto* types = new wxStaticBoxSizer(wxVERTICAL, this, "Georeference");
    for (int t = 0; t < 5; ++t) {
        m_pType[t] = new wxRadioButton(types->GetStaticBox(), kTypeIds[t], kTypeTexts[t],
                                       wxDefaultPosition, wxDefaultSize, t == 0 ? wxRB_GROUP : 0);
        types->Add(m_pType[t], 0, wxALL, 3);
        // t is captured by value, so each button keeps its own type number after the loop has
        // ended.
        m_pType[t]->Bind(wxEVT_RADIOBUTTON, [this, t](wxCommandEvent&) { OnType(t); });
    }

    wxSizer* utm = ZoneBox(this, "UTM WGS84", IDC_UTM_ZONE, IDC_UTM_SOUTH, IDC_UTM_NORTH,
                           m_pUtmZone, m_pUtmSouth, m_pUtmNorth);

    auto* state = new wxStaticBoxSizer(wxVERTICAL, this, "State Plane");
    // The list is sorted and the box can be typed in, so a position in it says nothing about the
    // order of the zone list. The zone is therefore stored and found again by its text.
    m_pStateZone = new wxComboBox(state->GetStaticBox(), IDC_STATE_ZONE, "", wxDefaultPosition,
                                  wxSize(280, -1), 0, nullptr, wxCB_DROPDOWN | wxCB_SORT);
    state->Add(coordsui::LabelledRow(state->GetStaticBox(), "Zone", m_pStateZone), 0,
               wxALL | wxEXPAND, 3);

    wxSizer* trimble = ZoneBox(this, "Trimble FL2", IDC_TRIMBLE_ZONE, IDC_TRIMBLE_SOUTH,
                               IDC_TRIMBLE_NORTH, m_pTrimbleZone, m_pTrimbleSouth, m_pTrimbleNorth);

    auto* bench = new wxStaticBoxSizer(wxVERTICAL, this, "Master Bench");
    wxWindow* bb = bench->GetStaticBox();
    m_pLatitude = new wxTextCtrl(bb, IDC_BENCH_LATITUDE, "", wxDefaultPosition, wxSize(140, -1));
    m_pLongitude = new wxTextCtrl(bb, IDC_BENCH_LONGITUDE, "", wxDefaultPosition, wxSize(140, -1));
    m_pRotation = new wxTextCtrl(bb, IDC_ROTATION, "", wxDefaultPosition, wxSize(140, -1));
    bench->Add(coordsui::LabelledRow(bb, "Lat dec_degs", m_pLatitude), 0, wxALL | wxEXPAND, 3);
    bench->Add(coordsui::LabelledRow(bb, "Lon dec_degs", m_pLongitude), 0, wxALL | wxEXPAND, 3);
    bench->Add(coordsui::LabelledRow(bb, "Rotation", m_pRotation), 0, wxALL | wxEXPAND, 3);

    auto* values = new wxBoxSizer(wxVERTICAL);
    values->Add(utm, 0, wxEXPAND | wxBOTTOM, 4);
    values->Add(state, 0, wxEXPAND | wxBOTTOM, 4);
    values->Add(trimble, 0, wxEXPAND | wxBOTTOM, 4);
    values->Add(bench, 0, wxEXPAND);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(types, 0, wxALL, 6);
    body->Add(values, 1, wxALL, 6);

    wxSizer* buttons = coordsui::OkCancelButtons(this, [this] { return OnOK(); });

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND);
    top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 6);
    SetSizerAndFit(top);

    // Comes last because it fills controls that must all exist by now.
    OnInitDialog();
}

int CGeoidDlg::DoModal()
{
    // Translates the wxWidgets result into the kit's codes, which callers such as RunGeoid compare
    // with; anything but OK counts as Cancel.
    return ShowModal() == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

void CGeoidDlg::OnInitDialog()
{
    // The list must be filled before the stored zone can be looked up in it below.
    coordsui::FillStatePlaneZoneBox(m_pStateZone);

    m_nUtmNorthern = 1;
    // Read into a local so that the member keeps its default of 1, north, when the settings cannot
    // be read. A successful read counts only 1 as north: a stored 2 becomes 0.
    int utmNorthern = 1;
    m_strStoredStateZone.clear();
    if (ReadGeoidSettings(m_pStorage, &m_nType, &m_nUtmZone, &utmNorthern, &m_strStoredStateZone,
                          &m_nTrimbleZone, &m_nTrimbleNorthern, &m_dBenchLatitude,
                          &m_dBenchLongitude, &m_dRotation))
        m_nUtmNorthern = utmNorthern == 1 ? 1 : 0;
    ShowMembers();

    const wxString stored = wxString::FromUTF8(m_strStoredStateZone);
    // The text is set first so that a zone missing from the list still shows. If it is listed,
    // selecting the entry as well lets OnOK take it from the selection.
    m_pStateZone->SetValue(stored);
    const int listed = m_pStateZone->FindString(stored, true);
    if (listed != wxNOT_FOUND) m_pStateZone->SetSelection(listed);
}

void CGeoidDlg::ShowMembers()
{
    // The range check guards the array index; a stored type outside 0 to 4 sets no button here.
    if (m_nType >= 0 && m_nType < 5) m_pType[m_nType]->SetValue(true);
    // ChangeValue, unlike SetValue, sends no text event, so filling the boxes does not look like
    // typing.
    m_pUtmZone->ChangeValue(wxString::Format("%d", m_nUtmZone));
    (m_nUtmNorthern != 0 ? m_pUtmNorth : m_pUtmSouth)->SetValue(true);
    m_pTrimbleZone->ChangeValue(wxString::Format("%d", m_nTrimbleZone));
    (m_nTrimbleNorthern != 0 ? m_pTrimbleNorth : m_pTrimbleSouth)->SetValue(true);
    kit::ShowLatLong(m_pLatitude, m_dBenchLatitude);
    kit::ShowLatLong(m_pLongitude, m_dBenchLongitude);
    kit::ShowLatLong(m_pRotation, m_dRotation);
}

void CGeoidDlg::OnType(int type)
{
    // Each control is enabled exactly when its row names the chosen type. Type 2 opens the three
    // Trimble controls and closes the other seven.
    for (const auto& e : kEnabling)
        if (wxWindow* w = FindWindow(e.id)) w->Enable(e.type == type);
}

bool CGeoidDlg::OnOK()
{
    // Starts from the loaded type, which therefore stays in force if no button is set.
    int type = m_nType;
    for (int t = 0; t < 5; ++t)
        if (m_pType[t]->GetValue()) type = t;
    // The boxes are read into locals, so a refusal at any of them leaves the members as they were.
    int utmZone = m_nUtmZone, trimbleZone = m_nTrimbleZone;
    double latitude = m_dBenchLatitude, longitude = m_dBenchLongitude, rotation = m_dRotation;
    // The chosen kind's boxes are open for typing and must hold what they
    // take; the other kinds' boxes are stored as they hold them.
    if (type != 0)
        kit::TakeInteger(m_pUtmZone, utmZone, 0, 60);
    else if (!kit::ReadInteger(m_pUtmZone, "UTM zone number", utmZone, 1, 60))
        return false;
    // Same rule as for the UTM zone: 0 is within the range while another type is chosen, but for
    // type 2 the zone must be 1 to 60.
    if (type != 2)
        kit::TakeInteger(m_pTrimbleZone, trimbleZone, 0, 60);
    else if (!kit::ReadInteger(m_pTrimbleZone, "Trimble zone number", trimbleZone, 1, 60))
        return false;
    if (type == 3) {
        // The tests stop at the first box that fails, so the later ones are not read. The limits
        // are 90 for latitude, 180 for longitude and 360 for rotation.
        if (!kit::ReadLatLong(m_pLatitude, "master bench latitude", 90, latitude) ||
            !kit::ReadLatLong(m_pLongitude, "master bench longitude", 180, longitude) ||
            !kit::ReadLatLong(m_pRotation, "rotation", 360, rotation))
            return false;
    } else {
        // The results are not examined, so a bench value cannot hold up OK while another type is
        // chosen.
        kit::TakeLatLong(m_pLatitude, 90, latitude);
        kit::TakeLatLong(m_pLongitude, 180, longitude);
        kit::TakeLatLong(m_pRotation, 360, rotation);
    }
    // From here on every needed box has been accepted. The members change before the write, so
    // after a failed write they already hold the new values while the dialog stays open.
    m_nType = type;
    m_nUtmZone = utmZone;
    m_nTrimbleZone = trimbleZone;
    m_nUtmNorthern = m_pUtmNorth->GetValue() ? 1 : 0;
    m_nTrimbleNorthern = m_pTrimbleNorth->GetValue() ? 1 : 0;
    m_dBenchLatitude = latitude;
    m_dBenchLongitude = longitude;
    m_dRotation = rotation;

    // The zone text is the selected item's. A stored text the list does not
    // hold stays as it was while the user leaves the box alone.
    std::string zoneText;
    // Typed text that is neither a selected entry nor the stored zone leaves zoneText empty, and
    // the empty text is what gets written.
    const int selection = m_pStateZone->GetSelection();
    if (selection != wxNOT_FOUND)
        zoneText = m_pStateZone->GetString(static_cast<unsigned>(selection)).utf8_string();
    else if (m_pStateZone->GetValue().utf8_string() == m_strStoredStateZone)
        zoneText = m_strStoredStateZone;

    if (!WriteGeoidSettings(m_pStorage, m_nType, m_nUtmZone, m_nUtmNorthern, zoneText,
                            m_nTrimbleZone, m_nTrimbleNorthern, m_dBenchLatitude, m_dBenchLongitude,
                            m_dRotation)) {
        // Returning false after the message keeps the dialog open, so the user can press OK again
        // or cancel.
        coordsui::Tell(GeoidStatusText(GeoidStatus::WriteFailed));
        return false;
    }
    // Updated only after a successful write, so the comparison above is made with what the storage
    // holds.
    m_strStoredStateZone = zoneText;
    return true;
}
