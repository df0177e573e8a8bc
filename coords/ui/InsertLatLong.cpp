/*
 * Lets the user attach a latitude, longitude and height to one existing point at a time. The
 * members hold the accepted values while the boxes hold what is being typed; ReadControls moves
 * boxes to members and ShowMembers goes the other way. Leaving the point box looks the number up
 * in the job and refills the two angle boxes. Apply writes the members to the job and marks the
 * document modified, and OK goes through Apply before the dialog closes.
 */
#include "coords/ui/InsertLatLong.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "coords/JobConversions.h"
#include "coords/ui/CoordUiSupport.h"
#include "document/BrantlowDoc.h"
#include "kit/ui/DialogFit.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/NumberBoxes.h"

using coords::InsertLatLong;
using coords::JobContext;
using coords::JobConversionResult;
using coords::ReadLatLong;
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
        // The native text control needs the focus event as well, so it is passed on before the
        // lookup.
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
    // Everything is read into locals, and the members change only when all four boxes were
    // accepted. If the longitude is refused, the point number and latitude already read are
    // dropped.
    int number = m_nPointNumber;
    double latitude = m_dLatitude, longitude = m_dLongitude, height = m_dHeight;
    if (!kit::ReadPointNumber(m_pPoint, number) ||
        !kit::ReadLatLong(m_pLatitude, "latitude", 90, latitude) ||
        !kit::ReadLatLong(m_pLongitude, "longitude", 180, longitude) ||
        !kit::ReadNumberOrNull(m_pHeight, "height", height, kit::kAnyNumber,
                               kit::EmptyBox::NoValue))
        return false;
    m_nPointNumber = number;
    m_dLatitude = latitude;
    m_dLongitude = longitude;
    m_dHeight = height;
    return true;
}

void CInsertLatLong::ShowMembers()
{
    m_pPoint->ChangeValue(wxString::Format("%d", m_nPointNumber));
    kit::ShowLatLong(m_pLatitude, m_dLatitude);
    kit::ShowLatLong(m_pLongitude, m_dLongitude);
    kit::ShowNumber(m_pHeight, m_dHeight);
}

void CInsertLatLong::OnKillFocusPoint()
{
    // Only the number is needed here; the other boxes keep what was typed.
    const std::optional<int> typed = kit::ParseInteger(kit::BoxText(m_pPoint));
    if (!typed) return;
    const int number = *typed;
    double latitude = m_dLatitude, longitude = m_dLongitude;
    const JobContext job = coordsui::JobOf(*m_pDoc);
    if (!ReadLatLong(job, number, &latitude, &longitude)) return;
    // Column index 0 counts as found, hence >= 0. With only one of the two columns present, the
    // members and boxes stay as they were, the point number included.
    const bool both = m_pDoc->m_attributes.FindColumn("Latitude") >= 0 &&
                      m_pDoc->m_attributes.FindColumn("Longitude") >= 0;
    if (!both) return;
    m_nPointNumber = number;
    m_dLatitude = latitude;
    m_dLongitude = longitude;
    kit::ShowLatLong(m_pLatitude, m_dLatitude);
    kit::ShowLatLong(m_pLongitude, m_dLongitude);
}

bool CInsertLatLong::OnApply()
{
    if (!ReadControls()) return false;
    const JobConversionResult r = InsertLatLong(coordsui::JobOf(*m_pDoc), m_nPointNumber,
                                                m_dLatitude, m_dLongitude, m_dHeight);
    // A refusal returns before the modified flag is set, so only a change that went through marks
    // the document.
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
    // The result is not used: once the boxes could be read, a point the job refuses shows its
    // message and the dialog closes all the same.
    OnApply();
    return true;
}
