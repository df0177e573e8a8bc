/*
 * Fits the local grid of a job to UTM from its control points and, once the user confirms,
 * converts the job by that fit. The constructor loads m_points and leaves OK disabled; OnCheck
 * works out the fit, keeps it in m_fit and fills the table and labels; OnOK applies the kept fit
 * without working it out again. m_bFitted ties the two together: it is true only after a
 * successful Check, and OnOK does nothing without it. The points are collected once, so the fit
 * and the conversion use the same list.
 */
#include "coords/ui/LocalToUTMLS.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "coords/Redfearn.h"
#include "coords/ui/CoordUiSupport.h"
#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"
#include "kit/ui/SharedDialogs.h"

using coords::ApplyLocalToUtmFit;
using coords::CollectControlPoints;
using coords::ControlPointConvergence;
using coords::ControlPointRow;
using coords::FitLocalToUtm;
using coords::JobConversionResult;
using coords::kNoControlPointsText;
using coords::LocalToUtmFit;
using coords::OnePointRotationQuestion;
using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

namespace {

// The order must match the cells that ControlPointRow returns. The array is sized by kColumns, so
// raising that number without adding a heading leaves a null pointer at the end.
const char* const kHeadings[CLocalToUTMLS::kColumns] = {"Point", "Lat (dec)", "Lon (dec)", "UTM E",
                                                        "UTM N", "error E",   "error N"};

}  // namespace

CLocalToUTMLS::CLocalToUTMLS(CBrantlowDoc* doc, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Local to UTM (least squares)", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pDoc(doc)
{
    m_pGrid = new CLocalToUTMLSCug(this, IDC_GRID);
    m_pGrid->SetMinSize(wxSize(720, 300));
    auto* check = new wxButton(this, IDC_CHECK, "Check");
    m_pScale = new wxStaticText(this, IDC_SCALE, "", wxDefaultPosition, wxSize(420, -1));
    m_pRotation = new wxStaticText(this, IDC_ROTATION, "", wxDefaultPosition, wxSize(420, -1));
    m_pHeight = new wxTextCtrl(this, IDC_HEIGHT, "", wxDefaultPosition, wxSize(240, -1));
    m_pAdjustHeight = new wxCheckBox(this, IDC_ADJUST_HEIGHT, "Adjust Height");
    m_pOk = new wxButton(this, wxID_OK, "OK");

    auto* results = new wxBoxSizer(wxVERTICAL);
    results->Add(m_pScale, 0, wxBOTTOM, 4);
    results->Add(m_pRotation, 0, wxBOTTOM, 4);
    auto* height = new wxBoxSizer(wxHORIZONTAL);
    height->Add(m_pHeight, 0, wxRIGHT, 8);
    height->Add(m_pAdjustHeight, 0, wxALIGN_CENTER_VERTICAL);
    results->Add(height);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(check, 0, wxRIGHT, 6);
    buttons->AddStretchSpacer();
    buttons->Add(m_pOk, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pGrid, 1, wxALL | wxEXPAND, 8);
    top->Add(results, 0, wxALL | wxEXPAND, 8);
    top->Add(buttons, 0, wxALL | wxEXPAND, 8);
    SetSizerAndFit(top);

    check->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCheck(); });
    m_pOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (OnOK()) EndModal(wxID_OK);
    });
    // Comes last because it fills the grid and disables the OK button created above.
    OnInitDialog();
}

int CLocalToUTMLS::DoModal()
{
    return ShowModal() == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

void CLocalToUTMLS::OnInitDialog()
{
    for (int c = 0; c < kColumns; ++c) m_pGrid->SetTextAt(c, -1, kHeadings[c]);
    m_pOk->Enable(false);
    m_points.clear();
    const JobConversionResult r = CollectControlPoints(coordsui::JobOf(*m_pDoc), m_points);
    if (!r.ok) {
        // Whatever was collected before the failure is dropped, so a later Check finds an empty
        // list and stops instead of fitting part of the points.
        m_points.clear();
        coordsui::Tell(r.message);
        return;
    }
    FillRows(false);
}

void CLocalToUTMLS::FillRows(bool fitted)
{
    // The table grows when the job has more control points than rows.
    const int rows = std::max(kRows, static_cast<int>(m_points.size()));
    // The grid is never shrunk here: 130 points need 130 rows, while 20 points still leave the
    // usual 100.
    if (m_pGrid->GetNumberRows() < rows) m_pGrid->SetNumberRows(rows);
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const std::vector<std::string> cells = ControlPointRow(m_points[i], fitted);
        // A row with fewer cells than columns has the rest blanked, which also keeps the index
        // inside the vector.
        for (int c = 0; c < kColumns; ++c)
            m_pGrid->SetTextAt(c, static_cast<int>(i),
                               c < static_cast<int>(cells.size()) ? cells[c] : "");
    }
    m_pGrid->ForceRefresh();
}

bool CLocalToUTMLS::OnCheck()
{
    // Cleared before anything can fail. If an earlier Check enabled OK and this one fails, OnOK
    // still stops at its m_bFitted test.
    m_bFitted = false;
    if (m_points.empty()) {
        coordsui::Tell(kNoControlPointsText);
        return false;
    }
    bool applyRotation = false;
    // A single point fixes a shift but no rotation, so the user is asked whether to turn the grid
    // by the convergence at that point, taken in the point's own UTM zone. Once AskFreeText
    // succeeds, the listed spellings of no decline and other answers accept; when it returns false
    // the rotation stays off.
    if (m_points.size() == 1) {
        const int zone = Redfearn::OwnZone(m_points.front().longitude);
        m_dConvergence = ControlPointConvergence(m_points.front(), zone);
        std::string answer;
        if (coordsui::AskFreeText(this, OnePointRotationQuestion(m_dConvergence), answer))
            applyRotation = answer != "NO" && answer != "No" && answer != "no";
    }
    std::string error;
    // A fresh object takes the result, so a failed fit leaves m_fit and the other result members
    // as they were.
    LocalToUtmFit fit;
    if (!FitLocalToUtm(m_points, applyRotation, fit, &error)) {
        coordsui::Tell(error);
        return false;
    }
    m_fit = fit;
    m_bFitted = true;
    m_dA = fit.a;
    m_dB = fit.b;
    m_dTranslationEasting = fit.translationEasting;
    m_dTranslationNorthing = fit.translationNorthing;
    m_dHeightAdjustment = fit.heightAdjustment;
    if (m_points.size() == 1) m_dConvergence = fit.convergence;
    FillRows(true);
    m_pScale->SetLabel(wxString::FromUTF8(fit.scaleText));
    m_pRotation->SetLabel(wxString::FromUTF8(fit.rotationText));
    m_pOk->Enable(true);
    m_strHeightText = fit.heightText;
    m_pHeight->ChangeValue(wxString::FromUTF8(m_strHeightText));
    // With no height available the box is unticked as well as disabled, so OnOK asks for no height
    // adjustment.
    m_pAdjustHeight->Enable(fit.heightAvailable);
    m_pAdjustHeight->SetValue(fit.heightAvailable);
    return true;
}

bool CLocalToUTMLS::OnOK()
{
    if (!m_bFitted) return false;
    if (platform::CurrentPrompt().Question("Are you sure ?", platform::QuestionButtons::YesNo) !=
        platform::Answer::Yes)
        return false;
    m_nAdjustHeight = m_pAdjustHeight->GetValue() ? 1 : 0;
    m_strHeightText = m_pHeight->GetValue().utf8_string();
    // The copy has to be made while the points still have their old coordinates. If it fails,
    // nothing is converted and the dialog stays open.
    if (!coordsui::ArchiveBeforeConversion(*m_pDoc, "before LS fit")) return false;
    const JobConversionResult r =
        ApplyLocalToUtmFit(coordsui::JobOf(*m_pDoc), m_points, m_fit, m_nAdjustHeight != 0);
    if (!r.ok) {
        coordsui::Tell(r.message);
        return false;
    }
    coordsui::AfterConversion(*m_pDoc);
    // A successful conversion can carry a message too, so it is shown here as well as on refusal.
    if (!r.message.empty()) coordsui::Tell(r.message);
    return true;
}
