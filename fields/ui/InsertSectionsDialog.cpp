/*
 * Asks for a grid of sections, with counts, sizes, gaps and grades along Y and X, and remembers
 * the answers in the settings. The constructor builds the controls and then fills them from the
 * settings through the members. OK goes the other way: TakeControls checks the boxes and copies
 * them to the members, WriteSettings stores those, and only then does the dialog end. The members
 * are therefore what a caller can rely on after wxID_OK.
 */
#include "fields/ui/InsertSectionsDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdio>

#include "fields/SectionLayouts.h"
#include "fields/ui/SectionLayoutCommands.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/Companions.h"
#include "kit/ui/DialogFit.h"
#include "kit/ui/NumberBoxes.h"

namespace fieldsui {

namespace {

// Always three decimals, so 12.5 is stored as 12.500 and finer digits are lost.
std::string Fixed3(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    return buffer;
}

// Cuts toward zero: 119.9 gives 119 and -0.5 gives 0. Converting a double outside the range of int
// is undefined, so larger magnitudes are held at 2000000000 with their sign, and NaN or infinity
// gives 0.
int Truncated(double value)
{
    if (!std::isfinite(value)) return 0;
    const double t = std::trunc(value);
    return static_cast<int>(std::fabs(t) < 2e9 ? t : (t < 0 ? -2e9 : 2e9));
}

// A list of sizes: a number in every piece, and every value the bays use above 0.
bool IsSizeList(const std::string& text, int count)
{
    if (!fields::IsNumberList(text, false)) return false;
    const std::vector<double> values = fields::BayList(text, count);
    // Looks at the values the bays will really get, not just at the pieces typed. It reads count
    // entries, so BayList has to return at least that many. Writing the test as "not above 0" also
    // refuses NaN, which a plain "<= 0" would let through.
    for (int i = 0; i < count; ++i)
        if (!(values[static_cast<std::size_t>(i)] > 0) ||
            !std::isfinite(values[static_cast<std::size_t>(i)]))
            return false;
    return true;
}

}  // namespace

CInsertSections::CInsertSections(wxWindow* parent)
    : wxDialog(parent, kDialogId, "Insert Sections / Bays")
{
    auto row = [this](wxFlexGridSizer* grid, wxWindow* box, const char* label, int id) {
        grid->Add(new wxStaticText(box, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxTextCtrl(box, id, wxEmptyString, wxDefaultPosition, wxSize(140, -1)), 0);
    };
    auto* yAxis = new wxStaticBoxSizer(wxVERTICAL, this, "Y Axis");
    auto* yGrid = new wxFlexGridSizer(2, 6, 8);
    row(yGrid, yAxis->GetStaticBox(), "Sections Y axis", IDC_ROWS);
    row(yGrid, yAxis->GetStaticBox(), "Distance between Sections", IDC_ROW_DISTANCE);
    row(yGrid, yAxis->GetStaticBox(), "Height", IDC_HEIGHTS);
    row(yGrid, yAxis->GetStaticBox(), "Grades (Y direction)", IDC_GRADES_Y);
    yAxis->Add(yGrid, 0, wxALL, 6);
    auto* xAxis = new wxStaticBoxSizer(wxVERTICAL, this, "X Axis");
    auto* xGrid = new wxFlexGridSizer(2, 6, 8);
    row(xGrid, xAxis->GetStaticBox(), "Sections along X Axis", IDC_COLUMNS);
    row(xGrid, xAxis->GetStaticBox(), "Distance between Columns", IDC_COLUMN_DISTANCE);
    row(xGrid, xAxis->GetStaticBox(), "Length", IDC_LENGTHS);
    row(xGrid, xAxis->GetStaticBox(), "Grades (X direction)", IDC_GRADES_X);
    xAxis->Add(xGrid, 0, wxALL, 6);
    auto* axes = new wxBoxSizer(wxHORIZONTAL);
    axes->Add(yAxis, 0, wxRIGHT, 10);
    axes->Add(xAxis, 0);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(new wxStaticText(this, wxID_ANY, "Cut/Fill %"), 0,
                wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    bottom->Add(new wxTextCtrl(this, IDC_CUTFILL, wxEmptyString, wxDefaultPosition, wxSize(80, -1)),
                0, wxRIGHT, 20);
    m_delete = new wxCheckBox(this, IDC_DELETE, "Delete existing sections.");
    bottom->Add(m_delete, 0, wxALIGN_CENTER_VERTICAL);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, fieldsui::kLine1), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(new wxStaticText(this, wxID_ANY, fieldsui::kLine2), 0, wxLEFT | wxRIGHT | wxBOTTOM,
               10);
    sizer->Add(axes, 0, wxLEFT | wxRIGHT, 10);
    sizer->Add(bottom, 0, wxALL, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 10);
    SetSizerAndFit(sizer);
    kit::FitToTitle(this);
    Bind(wxEVT_BUTTON, &CInsertSections::OnOk, this, wxID_OK);
    // Typing on a tablet: the keyboard comes up with the dialog.
    Bind(wxEVT_INIT_DIALOG, [](wxInitDialogEvent& event) {
        kit::ShowKeyboard();
        event.Skip();
    });
    // Must come last: it writes into the text boxes and the tick box, so they all have to exist by
    // now.
    ReadSettings();
}

// FindWindow searches nested children too, so it reaches the boxes inside the two static boxes.
// The result is null for an id that is missing or not a text control, and the callers use it
// unchecked, so every id passed here must be created in the constructor.
wxTextCtrl* CInsertSections::Edit(int id) const
{
    return dynamic_cast<wxTextCtrl*>(FindWindow(id));
}

void CInsertSections::ReadSettings()
{
    const platform::Settings& s = platform::CurrentSettings();
    m_cutFill = s.GetInt(kSection, "CutFill", 120);
    m_rows = s.GetInt(kSection, "NumberRows", 1);
    m_lengths = s.GetString(kSection, "Length", "0");
    m_heights = s.GetString(kSection, "Height", "0");
    m_gradesX = s.GetString(kSection, "GradeX", "");
    m_gradesY = s.GetString(kSection, "GradeY", "");
    m_columns = s.GetInt(kSection, "NumberColumns", 1);
    // The two distances are kept as text because an integer setting would drop their fraction.
    m_columnDistance = fields::LeadingNumber(s.GetString(kSection, "ColDist", "0.0"));
    m_rowDistance = fields::LeadingNumber(s.GetString(kSection, "RowDist", "0.0"));
    // Not read from the settings, and WriteSettings does not store it: deleting the existing
    // sections has to be ticked afresh each time.
    m_deleteExisting = false;
    FillControls();
}

void CInsertSections::FillControls()
{
    // ChangeValue, unlike SetValue, sends no text event, so filling the boxes does not look like
    // typing.
    Edit(IDC_ROWS)->ChangeValue(wxString::Format("%d", m_rows));
    Edit(IDC_LENGTHS)->ChangeValue(m_lengths);
    Edit(IDC_HEIGHTS)->ChangeValue(m_heights);
    m_delete->SetValue(m_deleteExisting);
    Edit(IDC_COLUMNS)->ChangeValue(wxString::Format("%d", m_columns));
    Edit(IDC_COLUMN_DISTANCE)->ChangeValue(FormatNumber(m_columnDistance));
    Edit(IDC_ROW_DISTANCE)->ChangeValue(FormatNumber(m_rowDistance));
    Edit(IDC_GRADES_Y)->ChangeValue(m_gradesY);
    Edit(IDC_GRADES_X)->ChangeValue(m_gradesX);
    Edit(IDC_CUTFILL)->ChangeValue(FormatNumber(m_cutFill));
}

// Everything is read into locals first and the members are set only after the last check, so a
// refused entry leaves them all as they were.
bool CInsertSections::TakeControls()
{
    int rows = 0, columns = 0;
    double columnDistance = 0, rowDistance = 0, cutFill = 0;
    // The widest symmetric int range lets zero and negative counts through the reading, so that
    // the checks below can refuse them with their own message.
    constexpr int kAny = 2147483647;
    // The chain stops at the first box that fails, so the later ones are not read.
    if (!kit::ReadInteger(Edit(IDC_ROWS), "number of sections along Y", rows, -kAny, kAny) ||
        !kit::ReadInteger(Edit(IDC_COLUMNS), "number of sections along X", columns, -kAny, kAny) ||
        !kit::ReadNumber(Edit(IDC_COLUMN_DISTANCE), "distance between columns", columnDistance,
                         kit::NotNegative()) ||
        !kit::ReadNumber(Edit(IDC_ROW_DISTANCE), "distance between sections", rowDistance,
                         kit::NotNegative()) ||
        !kit::ReadNumber(Edit(IDC_CUTFILL), "cut/fill %", cutFill))
        return false;
    // The counts are checked before the lists because IsSizeList loops up to them: with a count of
    // 0 it would test no value at all.
    if (rows < 1) return kit::Refuse(Edit(IDC_ROWS), fieldsui::kCountTooSmall);
    if (columns < 1) return kit::Refuse(Edit(IDC_COLUMNS), fieldsui::kCountTooSmall);
    const std::string lengths = Edit(IDC_LENGTHS)->GetValue().ToStdString();
    const std::string heights = Edit(IDC_HEIGHTS)->GetValue().ToStdString();
    const std::string gradesX = Edit(IDC_GRADES_X)->GetValue().ToStdString();
    const std::string gradesY = Edit(IDC_GRADES_Y)->GetValue().ToStdString();
    // Heights run along Y and go with the rows, lengths run along X and go with the columns. With
    // 3 rows and 2 columns, three heights and two lengths are tested.
    if (!IsSizeList(heights, rows)) return kit::Refuse(Edit(IDC_HEIGHTS), fieldsui::kBadSizes);
    if (!IsSizeList(lengths, columns)) return kit::Refuse(Edit(IDC_LENGTHS), fieldsui::kBadSizes);
    // Grades get only the check of their form, with no test for values above 0 as the sizes have.
    if (!fields::IsNumberList(gradesY, true))
        return kit::Refuse(Edit(IDC_GRADES_Y), fieldsui::kBadGrades);
    if (!fields::IsNumberList(gradesX, true))
        return kit::Refuse(Edit(IDC_GRADES_X), fieldsui::kBadGrades);
    m_rows = rows;
    m_columns = columns;
    m_columnDistance = columnDistance;
    m_rowDistance = rowDistance;
    m_cutFill = cutFill;
    m_lengths = lengths;
    m_heights = heights;
    m_gradesX = gradesX;
    m_gradesY = gradesY;
    m_deleteExisting = m_delete->GetValue();
    return true;
}

void CInsertSections::WriteSettings() const
{
    platform::Settings& s = platform::CurrentSettings();
    // Stored as a whole number: 119.75 is used in full for this run but comes back as 119 when the
    // dialog is next opened.
    s.SetInt(kSection, "CutFill", Truncated(m_cutFill));
    s.SetInt(kSection, "NumberRows", m_rows);
    s.SetString(kSection, "Length", m_lengths);
    s.SetString(kSection, "Height", m_heights);
    s.SetString(kSection, "GradeX", m_gradesX);
    s.SetString(kSection, "GradeY", m_gradesY);
    s.SetInt(kSection, "NumberColumns", m_columns);
    s.SetString(kSection, "ColDist", Fixed3(m_columnDistance));
    s.SetString(kSection, "RowDist", Fixed3(m_rowDistance));
}

void CInsertSections::OnOk(wxCommandEvent&)
{
    // On a refusal the dialog stays open and the settings keep their old values. The event is not
    // skipped, so EndModal below is what closes the dialog, which must therefore be run with
    // ShowModal.
    if (!TakeControls()) return;
    WriteSettings();
    EndModal(wxID_OK);
}

}  // namespace fieldsui
