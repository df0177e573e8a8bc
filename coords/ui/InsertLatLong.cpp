#include "coords/ui/InsertLatLong.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "coords/JobConversions.h"
#include "coords/ui/CoordUiSupport.h"
#include "core/Ddx.h"
#include "document/BrantlowDoc.h"
#include "kit/ui/DialogFit.h"
#include "kit/ui/SharedDialogs.h"

using coords::InsertLatLong;
using coords::JobContext;
using coords::JobConversionResult;
using coords::ReadLatLong;
using core::DdxDirection;
using core::DdxResult;
using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

CInsertLatLong::CInsertLatLong(CBrantlowDoc* doc, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Set latitude, longitude of existing points"), m_pDoc(doc)
{
    m_pPoint = new wxTextCtrl(this, IDC_POINT, "", wxDefaultPosition, wxSize(100, -1));
    m_pLatitude = new wxTextCtrl(this, IDC_LATITUDE, "", wxDefaultPosition, wxSize(160, -1));
    m_pLongitude = new wxTextCtrl(this, IDC_LONGITUDE, "", wxDefaultPosition, wxSize(160, -1));
    m_pHeight = new wxTextCtrl(this, IDC_HEIGHT, "", wxDefaultPosition, wxSize(160, -1));

    auto* grid = new wxFlexGridSizer(2, 6, 8);
    auto add = [&](const char* label, wxWindow* w) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(w);
    };
    add("Existing Pt:", m_pPoint);
    add("Latitude:", m_pLatitude);
    add("Longitude:", m_pLongitude);
    // The WGS84 height is kept in metres whatever the job's unit.
    add("Height (m):", m_pHeight);

    auto* apply = new wxButton(this, IDC_APPLY, "Apply");
    apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnApply(); });

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 10);
    top->Add(coordsui::ButtonRow(this, apply, [this] { return OnOK(); }), 0, wxALL | wxEXPAND, 8);
    SetSizerAndFit(top);
    kit::FitToTitle(this);

    m_pPoint->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        OnKillFocusPoint();
    });
    ShowMembers();
}

int CInsertLatLong::DoModal()
{
    return ShowModal() == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

bool CInsertLatLong::ReadControls()
{
    int number = m_nPointNumber;
    double latitude = m_dLatitude, longitude = m_dLongitude, height = m_dHeight;
    if (!coordsui::ReadIntBox(m_pPoint, number) ||
        !coordsui::ReadLatLongBox(m_pLatitude, latitude) ||
        !coordsui::ReadLatLongBox(m_pLongitude, longitude))
        return false;
    std::string text = m_pHeight->GetValue().utf8_string();
    const DdxResult r = DDX_DoubleNull(DdxDirection::FromText, text, height, 3);
    if (!r) {
        m_pHeight->SetFocus();
        coordsui::Tell(r.message);
        return false;
    }
    m_nPointNumber = number;
    m_dLatitude = latitude;
    m_dLongitude = longitude;
    m_dHeight = height;
    return true;
}

void CInsertLatLong::ShowMembers()
{
    m_pPoint->ChangeValue(wxString::Format("%d", m_nPointNumber));
    coordsui::ShowLatLong(m_pLatitude, m_dLatitude);
    coordsui::ShowLatLong(m_pLongitude, m_dLongitude);
    std::string text;
    double h = m_dHeight;
    DDX_DoubleNull(DdxDirection::ToText, text, h, 3);
    m_pHeight->ChangeValue(wxString::FromUTF8(text));
}

void CInsertLatLong::OnKillFocusPoint()
{
    // Only the number is needed here; the other boxes keep what was typed.
    int number = 0;
    std::string s = m_pPoint->GetValue().utf8_string();
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || end == s.c_str()) return;
    number = static_cast<int>(v);
    double latitude = m_dLatitude, longitude = m_dLongitude;
    const JobContext job = coordsui::JobOf(*m_pDoc);
    if (!ReadLatLong(job, number, &latitude, &longitude)) return;
    const bool both = m_pDoc->m_attributes.FindColumn("Latitude") >= 0 &&
                      m_pDoc->m_attributes.FindColumn("Longitude") >= 0;
    if (!both) return;
    m_nPointNumber = number;
    m_dLatitude = latitude;
    m_dLongitude = longitude;
    coordsui::ShowLatLong(m_pLatitude, m_dLatitude);
    coordsui::ShowLatLong(m_pLongitude, m_dLongitude);
}

bool CInsertLatLong::OnApply()
{
    if (!ReadControls()) return false;
    const JobConversionResult r = InsertLatLong(coordsui::JobOf(*m_pDoc), m_nPointNumber,
                                                m_dLatitude, m_dLongitude, m_dHeight);
    if (!r.ok) {
        coordsui::Tell(r.message);
        return false;
    }
    m_pDoc->SetModifiedFlag(true);
    return true;
}

bool CInsertLatLong::OnOK()
{
    if (!ReadControls()) return false;
    OnApply();
    return true;
}
