/*
 * Runs three whole-job conversions based on the master bench through one shared sequence. The base
 * class reads the boxes into members, calls the derived Convert and then either shows the listing
 * or applies the result; the derived classes supply the controls, starting values and job
 * function. Convert(false) only works out the result and Convert(true) changes the job; OnOK calls
 * them in that order with the archive copy in between. Finish must run once during construction,
 * after the dialog's own controls exist, because DoModal and ReadAll use the report name box it
 * creates.
 */
#include "coords/ui/MasterBenchDlgs.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "coords/ui/CoordUiSupport.h"
#include "document/BrantlowDoc.h"
#include "kit/ui/Companions.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/NumberBoxes.h"

using coords::JobConversionRefusal;
using coords::JobConversionResult;
using coords::kLocalToUtmReportName;
using coords::kTrimbleToUtmReportName;
using coords::kUtmToLocalReportName;
using coords::LocalToUtmJob;
using coords::TrimbleToUtmJob;
using coords::TrimbleToUtmStartValues;
using coords::UtmToLocalJob;
using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

namespace {

// String-table texts of the bench conversions.
constexpr int kIdConvertedToLocal = 2103;
constexpr int kIdNoMasterBench = 2222;

// Tells why a conversion was refused (nothing when the user stopped it).
void TellRefusal(const JobConversionResult& r)
{
    // The missing bench is tested first, so its string-table text takes the place of any message
    // in the result.
    if (r.refusal == JobConversionRefusal::NoMasterBench)
        coordsui::Tell(kIdNoMasterBench);
    else if (!r.message.empty())
        coordsui::Tell(r.message);
}

}  // namespace

// ---- CMasterBenchDlg ------------------------------------------------------------------

CMasterBenchDlg::CMasterBenchDlg(CBrantlowDoc* doc, wxWindow* parent, const char* caption,
                                 const char* reportName, const char* archiveLabel)
    : wxDialog(parent, wxID_ANY, caption),
      m_strReportName(reportName),
      m_pDoc(doc),
      m_strArchiveLabel(archiveLabel)
{
}

// Runs for all three dialogs however they end. CTrimbleToUTm raises the keyboard while it is being
// built, so it has to be taken down here even if the dialog was never shown.
CMasterBenchDlg::~CMasterBenchDlg()
{
    kit::HideKeyboard();
}

// Called from the derived constructors because their controls must exist before they can be laid
// out. Creation order is also the tab order, so the report name and the buttons follow the
// dialog's own boxes.
void CMasterBenchDlg::Finish(wxSizer* controls, const char* explanation)
{
    m_pReportName = new wxTextCtrl(this, IDC_REPORT_NAME, "", wxDefaultPosition, wxSize(200, -1));
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, explanation), 0, wxALL, 8);
    top->Add(controls, 0, wxALL | wxEXPAND, 8);
    top->Add(coordsui::LabelledRow(this, "Filename for report ", m_pReportName), 0,
             wxALL | wxEXPAND, 8);

    auto* report = new wxButton(this, IDC_REPORT, "Report");
    report->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReport(); });
    top->Add(coordsui::ButtonRow(this, report, [this] { return OnOK(); }), 0, wxALL | wxEXPAND, 8);
    SetSizerAndFit(top);
}

int CMasterBenchDlg::DoModal()
{
    // Refreshing here, not only at construction, brings in members that were set after the dialog
    // was built. The object is complete by now, so the call reaches the derived override.
    ShowMembers();
    m_pReportName->ChangeValue(wxString::FromUTF8(m_strReportName));
    return ShowModal() == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

bool CMasterBenchDlg::ReadAll()
{
    // Both Report and OK pass through here, so an empty report name stops the conversion too. In
    // that case m_strReportName keeps its old value, although the derived members have already
    // been updated.
    if (!ReadControls()) return false;
    const std::string name = kit::BoxText(m_pReportName);
    if (name.empty()) {
        m_pReportName->SetFocus();
        coordsui::Tell("Enter a file name for the report");
        return false;
    }
    m_strReportName = name;
    return true;
}

bool CMasterBenchDlg::OnReport()
{
    if (!ReadAll()) return false;
    const JobConversionResult r = Convert(false);
    if (!r.ok) {
        TellRefusal(r);
        return false;
    }
    // A conversion that worked out can still give false here, when the listing cannot be shown.
    return coordsui::ShowListing(*m_pDoc, m_strReportName, r.listing);
}

bool CMasterBenchDlg::OnOK()
{
    if (!ReadAll()) return false;
    // Everything is worked out before the job is touched; a conversion that
    // would be refused leaves no archive copy and no change behind.
    const JobConversionResult check = Convert(false);
    if (!check.ok) {
        TellRefusal(check);
        return false;
    }
    // The archive must hold the unconverted job, so it comes before Convert(true); if it fails,
    // the job is left alone.
    if (!coordsui::ArchiveBeforeConversion(*m_pDoc, m_strArchiveLabel)) return false;
    // Works everything out again from the same members, this time changing the job. If it is
    // refused even now, the archive copy is not removed here and neither of the two follow-up
    // calls runs.
    const JobConversionResult r = Convert(true);
    if (!r.ok) {
        TellRefusal(r);
        return false;
    }
    coordsui::AfterConversion(*m_pDoc);
    AfterConverted(r);
    return true;
}

// ---- CLocalToUTm ------------------------------------------------------------------------

CLocalToUTm::CLocalToUTm(CBrantlowDoc* doc, wxWindow* parent)
    : CMasterBenchDlg(doc, parent, "Local To UTM", kLocalToUtmReportName, "before local-UTM")
{
    m_pLatitude = new wxTextCtrl(this, IDC_LATITUDE, "", wxDefaultPosition, wxSize(140, -1));
    m_pLongitude = new wxTextCtrl(this, IDC_LONGITUDE, "", wxDefaultPosition, wxSize(140, -1));
    auto* controls = new wxBoxSizer(wxVERTICAL);
    controls->Add(coordsui::LabelledRow(this, "Latitude in dec degrees", m_pLatitude), 0,
                  wxBOTTOM | wxEXPAND, 4);
    controls->Add(coordsui::LabelledRow(this, "Longitude in dec degrees", m_pLongitude), 0,
                  wxEXPAND);
    Finish(controls,
           "Converts every point from the local grid to UTM.\n"
           "The master bench (code mb) is placed at the latitude and longitude given.");
}

bool CLocalToUTm::ReadControls()
{
    // Both values are stored or neither. A latitude of -33.9 with a longitude of 200, outside -180
    // to 180, leaves the old pair in place.
    double latitude = m_dBenchLatitude, longitude = m_dBenchLongitude;
    if (!kit::ReadNumber(m_pLatitude, "latitude", latitude, kit::Between(-90, 90)) ||
        !kit::ReadNumber(m_pLongitude, "longitude", longitude, kit::Between(-180, 180)))
        return false;
    m_dBenchLatitude = latitude;
    m_dBenchLongitude = longitude;
    return true;
}

void CLocalToUTm::ShowMembers()
{
    m_pLatitude->ChangeValue(wxString::Format("%g", m_dBenchLatitude));
    m_pLongitude->ChangeValue(wxString::Format("%g", m_dBenchLongitude));
}

// Only the pair 0, 0 is turned away here. Latitude 0 with longitude 151 lies on the equator and
// goes on to LocalToUtmJob.
JobConversionResult CLocalToUTm::Convert(bool apply)
{
    // Both still at 0 means the bench's position was never typed in.
    if (m_dBenchLatitude == 0 && m_dBenchLongitude == 0) {
        JobConversionResult r;
        r.message = "Enter the latitude and longitude of the master bench";
        return r;
    }
    return LocalToUtmJob(coordsui::JobOf(*m_pDoc), m_dBenchLatitude, m_dBenchLongitude, apply);
}

// ---- CUtmZoneDlg ------------------------------------------------------------------------

CUtmZoneDlg::CUtmZoneDlg(CBrantlowDoc* doc, wxWindow* parent, const char* caption,
                         const char* reportName, const char* archiveLabel, bool northFirst,
                         const char* explanation)
    : CMasterBenchDlg(doc, parent, caption, reportName, archiveLabel), m_bNorthFirst(northFirst)
{
    m_pZone = new wxTextCtrl(this, IDC_ZONE, "", wxDefaultPosition, wxSize(60, -1));
    // wxRB_GROUP on the button created first starts the group and the second one joins it. The
    // creation order therefore matches the radio index: 0 is North when northFirst is set and
    // South otherwise.
    if (northFirst) {
        m_pNorth = new wxRadioButton(this, IDC_NORTH, "North", wxDefaultPosition, wxDefaultSize,
                                     wxRB_GROUP);
        m_pSouth = new wxRadioButton(this, IDC_SOUTH, "South");
    } else {
        m_pSouth = new wxRadioButton(this, IDC_SOUTH, "South", wxDefaultPosition, wxDefaultSize,
                                     wxRB_GROUP);
        m_pNorth = new wxRadioButton(this, IDC_NORTH, "North");
    }
    auto* controls = new wxBoxSizer(wxVERTICAL);
    controls->Add(coordsui::LabelledRow(this, "UTM Zone", m_pZone), 0, wxBOTTOM | wxEXPAND, 4);
    auto* hemi = new wxBoxSizer(wxHORIZONTAL);
    hemi->Add(northFirst ? static_cast<wxWindow*>(m_pNorth) : m_pSouth, 0, wxRIGHT, 8);
    hemi->Add(northFirst ? static_cast<wxWindow*>(m_pSouth) : m_pNorth);
    controls->Add(hemi);
    Finish(controls, explanation);
}

bool CUtmZoneDlg::ReadControls()
{
    int zone = m_nZone;
    if (!kit::ReadInteger(m_pZone, "UTM zone", zone, 1, 60)) return false;
    m_nZone = zone;
    // Stores the position of the chosen button, not the hemisphere. Choosing South gives 1 in
    // CUtmToLocal but 0 in CTrimbleToUTm.
    const bool first = m_bNorthFirst ? m_pNorth->GetValue() : m_pSouth->GetValue();
    m_nHemisphere = first ? 0 : 1;
    return true;
}

void CUtmZoneDlg::ShowMembers()
{
    m_pZone->ChangeValue(wxString::Format("%d", m_nZone));
    // Setting one button of the group clears the other, so only the chosen one is set.
    wxRadioButton* first = m_bNorthFirst ? m_pNorth : m_pSouth;
    wxRadioButton* second = m_bNorthFirst ? m_pSouth : m_pNorth;
    (m_nHemisphere == 0 ? first : second)->SetValue(true);
}

// Turns the index back into a hemisphere. Index 1 means south when North comes first and north
// when South does, so the conversions must use this and not m_nHemisphere directly.
bool CUtmZoneDlg::Northern() const
{
    return m_bNorthFirst ? m_nHemisphere == 0 : m_nHemisphere != 0;
}

// ---- CUtmToLocal ------------------------------------------------------------------------

CUtmToLocal::CUtmToLocal(CBrantlowDoc* doc, wxWindow* parent)
    : CUtmZoneDlg(doc, parent, "UTM to Local", kUtmToLocalReportName, "before UTM-local", true,
                  "Converts every point from UTM to a local true-north grid.\n"
                  "The master bench (code mb) keeps its coordinates.")
{
    m_nZone = 56;
    // North comes first in this dialog, so index 1 starts it on South.
    m_nHemisphere = 1;
}

// Report and OK both read the boxes first, so the zone is within 1 to 60 by the time it gets here.
JobConversionResult CUtmToLocal::Convert(bool apply)
{
    return UtmToLocalJob(coordsui::JobOf(*m_pDoc), m_nZone, Northern(), apply);
}

void CUtmToLocal::AfterConverted(const JobConversionResult&)
{
    coordsui::Tell(kIdConvertedToLocal);
}

// ---- CTrimbleToUTm ----------------------------------------------------------------------

CTrimbleToUTm::CTrimbleToUTm(CBrantlowDoc* doc, wxWindow* parent)
    : CUtmZoneDlg(doc, parent, "Local To UTM", kTrimbleToUtmReportName, "before Trimble", false,
                  "Converts Trimble FL2 local data to UTM.\n"
                  "The master bench (code mb) holds its WGS84 UTM coordinates.")
{
    // Zone 0 is outside the 1 to 60 that ReadControls accepts, so when the job supplies no zone
    // the user has to type one before Report or OK will work. These defaults must be set before
    // OnInitDialog, which may replace them.
    m_nZone = 0;
    m_nHemisphere = 0;
    OnInitDialog();
}

void CTrimbleToUTm::OnInitDialog()
{
    int zone = 0;
    bool northern = false;
    if (TrimbleToUtmStartValues(m_pDoc->GetJobStorage(), &zone, &northern)) {
        m_nZone = zone;
        // South comes first here, so a northern job is index 1, the reverse of CUtmToLocal.
        m_nHemisphere = northern ? 1 : 0;
    }
    // Works during construction because CUtmZoneDlg has already created the zone box and radio
    // buttons.
    ShowMembers();
    kit::ShowKeyboard(this);
}

JobConversionResult CTrimbleToUTm::Convert(bool apply)
{
    return TrimbleToUtmJob(coordsui::JobOf(*m_pDoc), m_nZone, Northern(), apply);
}
