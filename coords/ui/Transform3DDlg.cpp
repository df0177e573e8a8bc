/*
 * Collects pairs of old and new point numbers, fits a 3D transformation to them and either reports
 * the fit or applies it to the job. Both buttons take the same path: ReadControls copies the edits
 * into the text arrays, Texts arranges them for the fit, and WhyNoFit explains a failure from the
 * same arrays. The fit is made anew on each press, so OK does not depend on an earlier report.
 */
#include "coords/ui/Transform3DDlg.h"

#include <optional>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "coords/ui/CoordUiSupport.h"
#include "document/BrantlowDoc.h"
#include "kit/ui/Companions.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/NumberBoxes.h"

using coords::Apply3DTransformation;
using coords::Fit3DTransformation;
using coords::Transform3DReport;
using coords::Transform3DTexts;
using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

C3DTransformation::C3DTransformation(CBrantlowDoc* doc, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "3D Transformation"), m_pDoc(doc)
{
    // Three columns, with gaps of 4 down and 8 across. The sizer fills row by row, so the empty
    // text in the heading row is needed to put the headings over the edits.
    auto* grid = new wxFlexGridSizer(3, 4, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, ""));
    grid->Add(new wxStaticText(this, wxID_ANY, "Old System"));
    grid->Add(new wxStaticText(this, wxID_ANY, "New System"));
    for (int row = 0; row < 8; ++row) {
        const char* label = row == 0 ? "Master Bench" : row == 1 ? "Points" : "";
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        // The ids come from the tables because they cannot be computed from the row: the last new
        // point has 1017, not 1015.
        m_pOld[row] = new wxTextCtrl(this, kOldIds[row], "", wxDefaultPosition, wxSize(100, -1));
        m_pNew[row] = new wxTextCtrl(this, kNewIds[row], "", wxDefaultPosition, wxSize(100, -1));
        grid->Add(m_pOld[row]);
        grid->Add(m_pNew[row]);
    }
    auto* ok = new wxButton(this, wxID_OK, "OK");
    auto* report = new wxButton(this, IDC_REPORT, "Report");
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(ok, 0, wxBOTTOM, 6);
    buttons->Add(report, 0, wxBOTTOM, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(grid, 0, wxALL, 10);
    top->Add(buttons, 0, wxALL, 10);
    SetSizerAndFit(top);
    ok->SetDefault();

    report->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReport(); });
    // The event is not skipped, so the standard wxDialog handling of wxID_OK does not close the
    // dialog; it ends here, and after a successful OnOK.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (OnOK()) EndModal(wxID_OK);
    });
    OnInitDialog();
}

C3DTransformation::~C3DTransformation()
{
    // Counterpart of ShowKeyboard in OnInitDialog, which the constructor calls.
    kit::HideKeyboard();
}

int C3DTransformation::DoModal()
{
    return ShowModal() == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

void C3DTransformation::OnInitDialog()
{
    for (int row = 0; row < 8; ++row) {
        // ChangeValue, unlike SetValue, sends no text event while the edits are being filled.
        m_pOld[row]->ChangeValue(wxString::FromUTF8(m_oldTexts[row]));
        m_pNew[row]->ChangeValue(wxString::FromUTF8(m_newTexts[row]));
    }
    kit::ShowKeyboard(this);
}

void C3DTransformation::ReadControls()
{
    for (int row = 0; row < 8; ++row) {
        m_oldTexts[row] = m_pOld[row]->GetValue().utf8_string();
        m_newTexts[row] = m_pNew[row]->GetValue().utf8_string();
    }
}

Transform3DTexts C3DTransformation::Texts() const
{
    Transform3DTexts t;
    t.oldMaster = m_oldTexts[0];
    t.newMaster = m_newTexts[0];
    // Row 0 is the master, so point k sits in row k + 1: the edits of row 3 become index 2.
    for (int k = 0; k < 7; ++k) {
        t.oldPoints[k] = m_oldTexts[k + 1];
        t.newPoints[k] = m_newTexts[k + 1];
    }
    return t;
}

// Goes through the rows from the top, old before new, and names the first text that is no positive
// integer or no point of the job. Blank edits are skipped. It reads the text arrays, not the
// edits, so ReadControls must have run before. If every number is good, the fault lies in the
// number or the position of the pairs, and the last message says so.
std::string C3DTransformation::WhyNoFit() const
{
    bool any = false;
    for (int row = 0; row < 8; ++row)
        for (const std::string* text : {&m_oldTexts[row], &m_newTexts[row]}) {
            const std::string t = kit::Trimmed(*text);
            if (t.empty()) continue;
            any = true;
            const std::optional<int> number = kit::ParseInteger(t);
            if (!number || *number <= 0) return "\"" + t + "\" is not a point number.";
            if (m_pDoc->m_points.FindPoint(*number) < 0)
                return "Point " + t + " is not in the job.";
        }
    if (!any) return "Enter the old and the new point number of each point to match.";
    return "These points do not fix a transformation: give the master point and at least two more "
           "pairs of old and new points, not all in one line.";
}

bool C3DTransformation::OnReport()
{
    ReadControls();
    const auto fit = Fit3DTransformation(Texts(), m_pDoc->m_points);
    if (!fit) {
        coordsui::Tell(WhyNoFit());
        return false;
    }
    coordsui::Tell(Transform3DReport(*fit));
    return true;
}

bool C3DTransformation::OnOK()
{
    ReadControls();
    const auto fit = Fit3DTransformation(Texts(), m_pDoc->m_points);
    if (!fit) {
        coordsui::Tell(WhyNoFit());
        return false;
    }
    // The archive must come before the points are moved, or it would hold the new coordinates. If
    // it returns false, the job is left as it was.
    if (!coordsui::ArchiveBeforeConversion(*m_pDoc, "before 3D trans")) return false;
    Apply3DTransformation(*fit, m_pDoc->m_points);
    coordsui::AfterConversion(*m_pDoc);
    return true;
}
