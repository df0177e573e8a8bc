/*
 * Asks for a ring of sections around a pivot point and adds them to the field. The constructor
 * builds the controls and fills them from the saved settings. OK then runs three steps in order:
 * TakeControls checks the entries and moves them to the members, WriteSettings saves them, and
 * BuildSections works from the members alone. A refusal in the first or last step leaves the
 * dialog open. Previous sections are removed only after the entries have been checked, the user
 * has agreed and the job has been archived.
 */
#include "fields/ui/CircularSectionsDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdio>

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "fields/SectionLayouts.h"
#include "fields/ui/SectionLayoutCommands.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/DialogFit.h"
#include "kit/ui/NumberBoxes.h"

namespace fieldsui {

namespace {

std::string Fixed(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Every piece between commas is empty or starts with a number.
bool IsMarginList(const std::string& text)
{
    std::size_t from = 0;
    for (;;) {
        // The text 5, ,7 gives the pieces 5, a blank and 7, and passes; 5,x fails at x. An empty
        // text is one blank piece and passes.
        const std::size_t comma = text.find(',', from);
        const std::string piece =
            text.substr(from, comma == std::string::npos ? comma : comma - from);
        if (piece.find_first_not_of(" \t") != std::string::npos) {
            bool read = false;
            fields::LeadingNumber(piece, &read);
            if (!read) return false;
        }
        if (comma == std::string::npos) return true;
        from = comma + 1;
    }
}

// A blank limit is allowed and differs from 0, so the limits are carried as text from the control
// to the layout.
bool IsLimit(const std::string& text)
{
    if (text.find_first_not_of(" \t") == std::string::npos) return true;
    bool read = false;
    fields::LeadingNumber(text, &read);
    return read;
}

}  // namespace

CCircularSections::CCircularSections(CBrantlowDoc& job, CField& field, wxWindow* parent)
    : wxDialog(parent, kDialogId, "Circular Sections"), m_job(job), m_field(field)
{
    auto* left = new wxFlexGridSizer(2, 6, 8);
    // The control is found again by its id through Edit, so an id may be used for one row only.
    auto row = [this](wxFlexGridSizer* grid, const char* label, int id) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(110, -1)), 0);
    };
    row(left, "Pivot Point #", IDC_PIVOT);
    row(left, "Radius", IDC_RADIUS);
    row(left, "Inner Radius", IDC_INNER_RADIUS);
    row(left, "Start Bearing", IDC_START_BEARING);
    row(left, "Number", IDC_NUMBER);
    row(left, "Margin", IDC_MARGIN);
    row(left, "Angle ", IDC_ANGLE);
    row(left, "Cut / Fill", IDC_CUTFILL);

    auto* right = new wxBoxSizer(wxVERTICAL);
    m_plane = new wxRadioButton(this, IDC_PLANE, "Plane Solution", wxDefaultPosition, wxDefaultSize,
                                wxRB_GROUP);
    m_variable = new wxRadioButton(this, IDC_VARIABLE, "Variable Grade Solution");
    right->Add(m_plane, 0, wxBOTTOM, 4);
    right->Add(m_variable, 0, wxBOTTOM, 10);
    auto* limits = new wxFlexGridSizer(2, 6, 8);
    row(limits, "Xmin", IDC_XMIN);
    row(limits, "Xmax", IDC_XMAX);
    row(limits, "Ymin", IDC_YMIN);
    row(limits, "Ymax", IDC_YMAX);
    right->Add(limits, 0, wxBOTTOM, 10);
    m_remove = new wxCheckBox(this, IDC_REMOVE, "Remove Previous Sections");
    right->Add(m_remove, 0);

    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(left, 0, wxALL, 10);
    columns->Add(right, 0, wxALL, 10);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(columns, 0);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 10);
    SetSizerAndFit(sizer);
    kit::FitToTitle(this);
    // OnOk takes the place of the default handling of the OK button, which would close the dialog
    // even when BuildSections refuses. ReadSettings must come last, as it writes to the controls
    // made above.
    Bind(wxEVT_BUTTON, &CCircularSections::OnOk, this, wxID_OK);
    ReadSettings();
}

// Gives null when no text control has this id. Callers rely on a control being there, so pass only
// ids the constructor gave to a row.
wxTextCtrl* CCircularSections::Edit(int id) const
{
    return dynamic_cast<wxTextCtrl*>(FindWindow(id));
}

void CCircularSections::ReadSettings()
{
    const platform::Settings& s = platform::CurrentSettings();
    m_cutFill = s.GetInt(kSection, "CutFill", 120);
    m_solution = s.GetInt(kSection, "PlaneSolution", 1) == 0 ? 0 : 1;
    m_xmin = s.GetString(kSection, "xmin", "");
    m_xmax = s.GetString(kSection, "xmax", "");
    m_ymin = s.GetString(kSection, "ymin", "");
    m_ymax = s.GetString(kSection, "ymax", "");
    m_pivotPoint = s.GetInt(kSection, "PivotPoint", 1);
    m_radius = fields::LeadingNumber(s.GetString(kSection, "Radius", "100"));
    m_innerRadius = fields::LeadingNumber(s.GetString(kSection, "InnerRadius", "10"));
    m_startBearing = fields::LeadingNumber(s.GetString(kSection, "StartBearing", "0"));
    m_number = s.GetInt(kSection, "Number", 1);
    m_margins = s.GetString(kSection, "Margin", "");
    m_angle = s.GetString(kSection, "Angle", "30");
    // Removing the field's sections is never the default.
    m_removePrevious = false;
    FillControls();
}

// ChangeValue, unlike SetValue, sends no text event, so filling the controls does not look like
// typing.
void CCircularSections::FillControls()
{
    Edit(IDC_PIVOT)->ChangeValue(wxString::Format("%d", m_pivotPoint));
    Edit(IDC_RADIUS)->ChangeValue(FormatNumber(m_radius));
    Edit(IDC_INNER_RADIUS)->ChangeValue(FormatNumber(m_innerRadius));
    Edit(IDC_START_BEARING)->ChangeValue(FormatNumber(m_startBearing));
    Edit(IDC_NUMBER)->ChangeValue(wxString::Format("%d", m_number));
    Edit(IDC_MARGIN)->ChangeValue(m_margins);
    Edit(IDC_ANGLE)->ChangeValue(m_angle);
    Edit(IDC_CUTFILL)->ChangeValue(FormatNumber(m_cutFill));
    (m_solution == 0 ? m_plane : m_variable)->SetValue(true);
    Edit(IDC_XMIN)->ChangeValue(m_xmin);
    Edit(IDC_XMAX)->ChangeValue(m_xmax);
    Edit(IDC_YMIN)->ChangeValue(m_ymin);
    Edit(IDC_YMAX)->ChangeValue(m_ymax);
    m_remove->SetValue(m_removePrevious);
}

// Reads into local variables and copies them to the members only when the last check has passed,
// so a refused entry leaves the members as they were. For margins and limits a refusal also puts
// the focus on the entry.
bool CCircularSections::TakeControls()
{
    int pivot = 0, number = 0;
    double radius = 0, inner = 0, start = 0, cutFill = 0;
    // This range lets through practically any integer; whether a pivot or a number of sections
    // makes sense is left to BuildSections.
    constexpr int kAny = 2147483647;
    if (!kit::ReadInteger(Edit(IDC_PIVOT), "pivot point number", pivot, -kAny, kAny) ||
        !kit::ReadNumber(Edit(IDC_RADIUS), "radius", radius) ||
        !kit::ReadNumber(Edit(IDC_INNER_RADIUS), "inner radius", inner) ||
        !kit::ReadNumber(Edit(IDC_START_BEARING), "start bearing", start) ||
        !kit::ReadInteger(Edit(IDC_NUMBER), "number of sections", number, -kAny, kAny))
        return false;
    const std::string margins = Edit(IDC_MARGIN)->GetValue().ToStdString();
    if (!IsMarginList(margins)) {
        platform::CurrentPrompt().Message(fieldsui::kBadMargins);
        Edit(IDC_MARGIN)->SetFocus();
        return false;
    }
    const std::string angle = Edit(IDC_ANGLE)->GetValue().ToStdString();
    bool angleRead = false;
    fields::LeadingNumber(angle, &angleRead);
    if (!angleRead)
        return kit::Refuse(Edit(IDC_ANGLE), kit::NumberMessage("angle", kit::kAnyNumber));
    if (!kit::ReadNumber(Edit(IDC_CUTFILL), "cut / fill", cutFill)) return false;
    std::string limits[4];
    // The order xmin, xmax, ymin, ymax must match the copying from limits[0] to limits[3] below.
    const int ids[4] = {IDC_XMIN, IDC_XMAX, IDC_YMIN, IDC_YMAX};
    for (int i = 0; i < 4; ++i) {
        limits[i] = Edit(ids[i])->GetValue().ToStdString();
        if (!IsLimit(limits[i])) {
            platform::CurrentPrompt().Message(fieldsui::kBadLimit);
            Edit(ids[i])->SetFocus();
            return false;
        }
    }
    m_pivotPoint = pivot;
    m_radius = radius;
    m_innerRadius = inner;
    m_startBearing = start;
    m_number = number;
    m_margins = margins;
    m_angle = angle;
    m_cutFill = cutFill;
    m_solution = m_plane->GetValue() ? 0 : 1;
    m_xmin = limits[0];
    m_xmax = limits[1];
    m_ymin = limits[2];
    m_ymax = limits[3];
    m_removePrevious = m_remove->GetValue();
    return true;
}

void CCircularSections::WriteSettings() const
{
    platform::Settings& s = platform::CurrentSettings();
    // CutFill is kept as an integer: 120.7 is saved as 120. A non-finite value becomes 0, and one
    // beyond 2e9 either way is held at that bound, since casting a double outside the range of int
    // is undefined.
    const double ratio = std::isfinite(m_cutFill) ? std::trunc(m_cutFill) : 0.0;
    s.SetInt(kSection, "CutFill",
             static_cast<int>(std::fabs(ratio) < 2e9 ? ratio : (ratio < 0 ? -2e9 : 2e9)));
    s.SetInt(kSection, "PlaneSolution", m_solution);
    s.SetString(kSection, "xmin", m_xmin);
    s.SetString(kSection, "xmax", m_xmax);
    s.SetString(kSection, "ymin", m_ymin);
    s.SetString(kSection, "ymax", m_ymax);
    s.SetInt(kSection, "PivotPoint", m_pivotPoint);
    s.SetString(kSection, "Radius", Fixed("%.3f", m_radius));
    s.SetString(kSection, "InnerRadius", Fixed("%.3f", m_innerRadius));
    s.SetString(kSection, "StartBearing", Fixed("%.4f", m_startBearing));
    s.SetInt(kSection, "Number", m_number);
    s.SetString(kSection, "Margin", m_margins);
    s.SetString(kSection, "Angle", m_angle);
}

// The checks run before the question, so an entry they refuse does not cost the user the sections
// in the field. m_added holds the count from this try.
bool CCircularSections::BuildSections()
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    m_added = 0;
    if (m_pivotPoint == 0) {
        prompt.Message(fieldsui::kPivotNotSet);
        return false;
    }
    if (m_number < 1) {
        prompt.Message(fieldsui::kNumberTooSmall);
        return false;
    }
    // The negated test refuses NaN too. A finite outer radius also bounds the inner one, which
    // needs no such test of its own. Radii 100 and 0 pass; 100 and 100 do not.
    if (!(m_innerRadius >= 0 && m_radius > m_innerRadius) || !std::isfinite(m_radius)) {
        prompt.Message(fieldsui::kRadii);
        return false;
    }
    const double angle = fields::LeadingNumber(m_angle);
    // A negative angle is allowed; only values within 1e-9 of zero, NaN and infinity are refused.
    if (!(std::fabs(angle) > 1e-9) || !std::isfinite(angle)) {
        prompt.Message(fieldsui::kAngleZero);
        return false;
    }
    // What stays of the field must leave room for the new corners.
    const bool clearing =
        m_removePrevious && (m_field.GetSectionCount() > 0 || m_field.GetLinkCount() > 0 ||
                             m_field.GetVertexCount() > 0);
    // When the old sections go, their corners and links do not count. With 12 sectors a field that
    // keeps 100 links would reach 148. The sums are long long because four times a large number of
    // sectors exceeds int.
    const long long vertices = (clearing ? 0 : m_field.GetVertexCount()) +
                               static_cast<long long>(fields::CircularVertexCount(m_number));
    const long long links = (clearing ? 0 : m_field.GetLinkCount()) + 4LL * m_number;
    if (vertices > CField::kMaxVertices || links > CField::kMaxLinks) {
        prompt.Message(fieldsui::kTooMany);
        return false;
    }
    const std::int32_t pivot = m_job.m_points.FindPoint(m_pivotPoint);
    if (pivot < 0) {
        prompt.Message(fieldsui::kPivotNotFound);
        return false;
    }

    // The order matters: ask, archive, then remove. A No or a failed archive returns with the
    // sections still in the field.
    if (clearing) {
        char question[256];
        std::snprintf(question, sizeof question, fieldsui::kAskRemove, m_field.GetSectionCount());
        if (prompt.Question(question, platform::QuestionButtons::YesNo) != platform::Answer::Yes)
            return false;
        // The archive copy is the way back to the sections removed here.
        if (!m_job.ArchiveJob(kArchiveLabel)) {
            prompt.Message(fieldsui::kNotArchived);
            return false;
        }
        RemoveAllSectionsOfJob(m_job, m_field);
    }

    fields::CircularLayout layout;
    layout.pivotX = m_job.m_points.GetX(pivot);
    layout.pivotY = m_job.m_points.GetY(pivot);
    layout.radius = m_radius;
    layout.innerRadius = m_innerRadius;
    layout.startBearing = m_startBearing;
    layout.sectors = m_number;
    layout.angle = angle;
    // The margins are split only now, because the list is made for the number of sectors.
    layout.margins = fields::MarginList(m_margins, m_number);
    layout.cutFill = m_cutFill;
    layout.type = m_solution == 1 ? CField::kVariable : CField::kPlane;
    layout.minX = m_xmin;
    layout.maxX = m_xmax;
    layout.minY = m_ymin;
    layout.maxY = m_ymax;
    m_added = fields::AddCircularSections(m_field, layout);
    // Adding no section counts as a failure, so OnOk keeps the dialog open.
    return m_added > 0;
}

// The settings are saved before building, so entries that BuildSections refuses are still offered
// the next time.
void CCircularSections::OnOk(wxCommandEvent&)
{
    if (!TakeControls()) return;
    WriteSettings();
    if (!BuildSections()) return;
    EndModal(wxID_OK);
}

}  // namespace fieldsui
