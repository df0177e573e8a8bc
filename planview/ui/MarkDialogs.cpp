/*
 * Collects a mark's kind and its position, which comes from a point number, from coordinates or
 * from latitude and longitude. The caller sets the public members, including m_pivot, before
 * DoModal. wxWidgets first shows them through TransferDataToWindow; Initialise then runs from the
 * event loop and enables the controls that fit. On OK, TransferDataFromWindow reads the boxes of
 * the chosen source and stores the result, or returns false to keep the dialog open.
 */
#include "planview/ui/MarkDialogs.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/Ddx.h"
#include "platform/Prompt.h"
#include "kit/ui/Companions.h"
#include "kit/ui/NumberBoxes.h"

namespace planviewui {

CAddBenchMark::CAddBenchMark(wxWindow* parent)
    : wxDialog(parent, 171, "Add Mark", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto box = [this](int id) {
        return new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(130, -1));
    };
    // The kind: one group, so that the pivot's button clears both mark buttons.
    auto* kindBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Mark");
    m_pMaster = new wxRadioButton(this, IDC_MASTER_BENCH, "Master Bench", wxDefaultPosition,
                                  wxDefaultSize, wxRB_GROUP);
    m_pBench = new wxRadioButton(this, IDC_BENCH_MARK, "Bench Mark");
    m_pPivot = new wxRadioButton(this, IDC_PIVOT_POINT, "Pivot Point");
    for (wxRadioButton* b : {m_pMaster, m_pBench, m_pPivot}) kindBox->Add(b, 0, wxALL, 4);

    // wxRB_GROUP starts a second group here, so choosing a source does not clear the chosen kind.
    m_pSource[0] = new wxRadioButton(this, IDC_EXISTING, "Existing Point", wxDefaultPosition,
                                     wxDefaultSize, wxRB_GROUP);
    m_pSource[1] = new wxRadioButton(this, IDC_COORDINATES, "Coordinates");
    m_pSource[2] = new wxRadioButton(this, IDC_LATLONG, "Lat / Lng Decimal Degree's");
    m_pNumber = box(IDC_NUMBER);
    m_pNorthing = box(IDC_NORTHING);
    m_pEasting = box(IDC_EASTING);
    m_pHeight = box(IDC_HEIGHT);
    m_pLatitude = box(IDC_LATITUDE);
    m_pLongitude = box(IDC_LONGITUDE);
    m_pGeoHeight = box(IDC_GEO_HEIGHT);

    auto* grid = new wxFlexGridSizer(3, 6, 8);
    auto row = [&](wxWindow* first, const char* label, wxWindow* edit) {
        if (first)
            grid->Add(first, 0, wxALIGN_CENTER_VERTICAL);
        else
            grid->AddSpacer(0);
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(edit);
    };
    row(m_pSource[0], "Number", m_pNumber);
    row(m_pSource[1], "Northing", m_pNorthing);
    row(nullptr, "Easting", m_pEasting);
    row(nullptr, "Height", m_pHeight);
    row(m_pSource[2], "Lat", m_pLatitude);
    row(nullptr, "Lng", m_pLongitude);
    row(nullptr, "Height", m_pGeoHeight);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(kindBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(grid, 0, wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);

    // s is captured by value, so each button keeps its own source number after the loop has ended.
    for (int s = 0; s < 3; ++s)
        m_pSource[s]->Bind(wxEVT_RADIOBUTTON, [this, s](wxCommandEvent&) { EnableFor(s); });
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
        // Skipping lets the standard handler go on to call TransferDataToWindow. CallAfter delays
        // Initialise until that is done, so its changes are not overwritten.
        e.Skip();
        CallAfter([this] { Initialise(); });
    });
}

CAddBenchMark::~CAddBenchMark()
{
    kit::HideKeyboard();
}

int CAddBenchMark::DoModal()
{
    return ShowModal();
}

void CAddBenchMark::Initialise()
{
    // Setting a radio button from code sends no event, so the handlers bound in the constructor
    // have not run and the boxes must be matched to the source here.
    EnableFor(m_source);
    m_pPivot->Enable(false);
    // For a pivot the kind is forced to 2 and the controls are filled again, because the first
    // filling used the caller's m_kind. The two mark buttons are then disabled so that the kind
    // cannot be changed. Otherwise the pivot button stays disabled.
    if (m_pivot) {
        m_kind = 2;
        TransferDataToWindow();
        m_pMaster->Enable(false);
        m_pBench->Enable(false);
        m_pPivot->Enable(true);
    }
    kit::ShowKeyboard(this);
}

void CAddBenchMark::EnableFor(int source)
{
    m_pNumber->Enable(source == 0);
    for (wxTextCtrl* b : {m_pNorthing, m_pEasting, m_pHeight}) b->Enable(source == 1);
    for (wxTextCtrl* b : {m_pLatitude, m_pLongitude, m_pGeoHeight}) b->Enable(source == 2);
}

bool CAddBenchMark::TransferDataToWindow()
{
    m_pMaster->SetValue(m_kind == 0);
    m_pBench->SetValue(m_kind == 1);
    // Any kind other than 0 and 1 shows as the pivot, which covers both the 2 set by Initialise
    // and the -1 stored on OK.
    m_pPivot->SetValue(m_kind != 0 && m_kind != 1);
    // A source outside 0 to 2 would index past the three buttons, so it falls back to 0.
    const int source = m_source >= 0 && m_source <= 2 ? m_source : 0;
    m_pSource[source]->SetValue(true);
    m_pNumber->ChangeValue(wxString::Format("%d", m_number));
    kit::ShowNumber(m_pNorthing, m_northing);
    kit::ShowNumber(m_pEasting, m_easting);
    kit::ShowNumber(m_pHeight, m_height);
    kit::ShowLatLong(m_pLatitude, m_latitude);
    kit::ShowLatLong(m_pLongitude, m_longitude);
    kit::ShowNumber(m_pGeoHeight, m_geoHeight);
    return true;
}

bool CAddBenchMark::TransferDataFromWindow()
{
    int source = 0;
    for (int s = 0; s < 3; ++s)
        if (m_pSource[s]->GetValue()) source = s;
    // The locals start from the members, so values of the sources that are not chosen are stored
    // back unchanged. Nothing reaches the members until every box of the chosen source has been
    // read.
    int number = m_number;
    double n = m_northing, e = m_easting, h = m_height;
    double lat = m_latitude, lon = m_longitude, gh = m_geoHeight;
    using namespace kit;
    // Only the enabled boxes are checked: bad text left in the latitude box cannot block OK while
    // coordinates are chosen.
    switch (source) {
    case 0:
        if (!ReadPointNumber(m_pNumber, number)) return false;
        break;
    case 1:
        if (!ReadNumber(m_pNorthing, "northing", n) || !ReadNumber(m_pEasting, "easting", e) ||
            !ReadNumberOrNull(m_pHeight, "height", h))
            return false;
        break;
    default:
        if (!ReadLatLong(m_pLatitude, "latitude", 90.0, lat) ||
            !ReadLatLong(m_pLongitude, "longitude", 180.0, lon) ||
            !ReadNumberOrNull(m_pGeoHeight, "height", gh))
            return false;
        break;
    }
    // With neither mark button set the kind becomes -1. A pivot thus goes in as 2 and comes out as
    // -1, so callers should test for 0 and 1 and treat the rest as a pivot.
    m_kind = m_pMaster->GetValue() ? 0 : m_pBench->GetValue() ? 1 : -1;
    m_source = source;
    m_number = number;
    m_northing = n;
    m_easting = e;
    m_height = h;
    m_latitude = lat;
    m_longitude = lon;
    m_geoHeight = gh;
    return true;
}

}  // namespace planviewui
