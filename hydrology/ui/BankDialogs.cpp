/*
 * Builds and runs the two bank dialogs by hand-placed controls. In both, the boxes are read into
 * members first, the members go to the hydrology functions for tracing, and the traced result is
 * stored as drains. Bank Alignment Properties edits whichever bank is current in the job's bank
 * list, so changing the choice also changes the list's current bank; its tracing runs on a worker
 * behind a progress dialog. Contour Bank traces directly, and reports through m_pick and m_made
 * what its caller must do next.
 */
#include "hydrology/ui/BankDialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <cstdlib>

#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "drains/DrainJobPart.h"
#include "drains/DrainView.h"
#include "drains/Drains.h"
#include "hydrology/HydrologyJobParts.h"
#include "hydrology/ui/OutletParameters.h"
#include "platform/Prompt.h"
#include "kit/ui/Companions.h"
#include "kit/ui/NumberBoxes.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/UPDialog.h"
#include "core/NumberEntry.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

namespace {

// The format must hold exactly one floating-point conversion. Text beyond 95 characters is cut
// off, not overrun.
std::string Printf(const char* format, double v)
{
    char text[96];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// What the calculation's worker gets and gives back.
struct BankWork {
    CBrantlowDoc* doc = nullptr;
    // A copy, so the worker does not read the bank object that the dialog edits.
    CBankAlignment bank;
    // Written by the worker and read by the dialog only after the progress dialog has returned.
    hydrology::BankRun run;
};

bool TraceOnWorker(ProgressWorkerContext* context)
{
    // The argument must be the BankWork that OnCalculate hands to the progress dialog; the cast
    // checks nothing.
    auto* work = static_cast<BankWork*>(context->pUserArg);
    work->run = hydrology::TraceBanks(*work->doc, work->bank,
                                      [context](int percent, const std::string& text) {
                                          context->SetTextAndPos(text, percent);
                                          // False asks the trace to stop, so a cancel takes effect
                                          // at the next progress report.
                                          return !context->IsTerminateRequested();
                                      });
    return !work->run.cancelled;
}

void TellAll(const std::vector<std::string>& messages)
{
    if (messages.empty()) return;
    std::string text;
    // Joins with a line break between messages but none in front, so "a" and "b" make one prompt
    // of two lines.
    for (const std::string& m : messages) text += (text.empty() ? "" : "\n") + m;
    platform::CurrentPrompt().Message(text);
}

}  // namespace

// ---- Bank Alignment Properties -------------------------------------------------------------

CBankAlignmentProperties::CBankAlignmentProperties(CBrantlowDoc& doc, wxWindow* parent)
    : wxDialog(parent, IDD, kCaption), m_doc(doc), m_banks(hydrology::GetBanks(doc))
{
    if (m_banks) {
        m_banks->GetNames(m_names, true);
        m_current = m_banks->GetCurrentIndex();
        m_settings = m_banks->GetCurrentSettings();
    }
    // The controls must exist before FillNames and the transfer below, which use them unchecked.
    Build();
    FillNames();
    // The entry of the current bank among the names shown (stop lines not
    // counted): the first one when none is current.
    int shown = -1;
    if (m_banks && m_banks->IsCurrentValid()) {
        const std::string& name = m_banks->GetCurrent()->name;
        // Matched by name because m_names leaves out the stop lines, so a bank's index in the list
        // can differ from its row here.
        for (std::size_t i = 0; i < m_names.size(); ++i)
            if (m_names[i] == name) shown = static_cast<int>(i);
    }
    if (shown < 0 && !m_names.empty()) {
        shown = 0;
        // Makes the list's current bank agree with the row shown; otherwise edits would go to no
        // bank or to a stop line.
        m_banks->SetCurrentByName(m_names[0]);
        m_settings = m_banks->GetCurrentSettings();
    }
    if (shown >= 0) m_combo->SetSelection(shown);
    TransferDataToWindow();
    // Setting a check box from code sends no event, so the grade boxes are enabled or greyed by
    // hand here.
    OnLeftClicked();
    OnRightClicked();
}

wxTextCtrl* CBankAlignmentProperties::Edit(int id) const
{
    // Gives null when the id is missing or is not a text box. Callers use the result unchecked, so
    // each id they pass must be created in Build.
    return dynamic_cast<wxTextCtrl*>(FindWindow(id));
}

void CBankAlignmentProperties::Build()
{
    // Positions and sizes are in dialog units, which scale with the dialog's font.
    auto at = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto size = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };
    SetClientSize(size(330, 250));
    auto label = [&](const char* text, int x, int y, int w) {
        new wxStaticText(this, wxID_ANY, text, at(x, y + 2), size(w, 8));
    };
    auto edit = [&](int id, int x, int y) {
        return new wxTextCtrl(this, id, wxEmptyString, at(x, y), size(60, 14));
    };
    label("Bank Name", 10, 10, 50);
    m_combo = new wxChoice(this, IDC_NAME, at(65, 10), size(100, 14));
    new wxButton(this, IDC_RENAME, "Rename", at(170, 10), size(45, 14));
    new wxButton(this, IDC_DELETE, "Delete", at(220, 10), size(45, 14));
    new wxCheckBox(this, IDC_LEFT, "Left", at(10, 32), size(40, 10));
    label("Grade Left", 55, 30, 45);
    edit(IDC_LEFT_GRADE, 105, 30);
    new wxCheckBox(this, IDC_RIGHT, "Right", at(10, 50), size(40, 10));
    label("Grade Right", 55, 48, 45);
    edit(IDC_RIGHT_GRADE, 105, 48);
    label("Smoothing Distance", 10, 68, 90);
    edit(IDC_SMOOTHING, 105, 66);
    label("Spacing", 10, 86, 40);
    // wxRB_GROUP starts a new group and the next button joins it, so that choosing one clears the
    // other.
    new wxRadioButton(this, IDC_BY_DISTANCE, "by Distance", at(55, 86), size(55, 10), wxRB_GROUP);
    new wxRadioButton(this, IDC_BY_HEIGHT, "by Height", at(115, 86), size(55, 10));
    // This box and the next only display the range worked out by OnByDistance or OnByHeight, and
    // are never read back.
    edit(IDC_LOWEST, 10, 100)->Disable();
    edit(IDC_HIGHEST, 105, 100)->Disable();
    label("Distance Between Points", 10, 120, 90);
    edit(IDC_POINT_DISTANCE, 105, 118);
    label("Drain Height", 10, 138, 90);
    edit(IDC_DRAIN_HEIGHT, 105, 136);
    label("Drain Width", 10, 156, 90);
    edit(IDC_DRAIN_WIDTH, 105, 154);
    label("Grade Up", 10, 174, 90);
    edit(IDC_GRADE_UP, 105, 172);
    label("Grade Down", 10, 192, 90);
    edit(IDC_GRADE_DOWN, 105, 190);
    auto* progress = new wxTextCtrl(this, IDC_PROGRESS, wxEmptyString, at(10, 210), size(155, 14));
    progress->Disable();

    m_grid = new wxGrid(this, IDC_GRID, at(180, 30), size(140, 195));
    m_grid->CreateGrid(kGridRows, 1);
    m_grid->SetColLabelValue(0, "Distance or Height");
    m_grid->SetColSize(0, size(95, 10).x);
    m_grid->SetRowLabelSize(size(30, 10).x);

    auto* ok = new wxButton(this, wxID_OK, "OK", at(210, 230), size(50, 14));
    new wxButton(this, wxID_CANCEL, "Cancel", at(268, 230), size(50, 14));
    ok->SetDefault();

    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnLeftClicked(); }, IDC_LEFT);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnRightClicked(); }, IDC_RIGHT);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnByDistance(); }, IDC_BY_DISTANCE);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnByHeight(); }, IDC_BY_HEIGHT);
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { OnNameChanged(); }, IDC_NAME);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRename(); }, IDC_RENAME);
    // The handler does not skip the event, so wxWidgets' own OK handling does not close the
    // dialog. OnCalculate closes it itself, and a refused input leaves it open.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCalculate(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancelClicked(); }, wxID_CANCEL);
    // This takes the place of the default handler, which would call TransferDataToWindow; the
    // constructor has done that already.
    Bind(wxEVT_INIT_DIALOG, [](wxInitDialogEvent&) { kit::ShowKeyboard(); });
}

void CBankAlignmentProperties::FillNames()
{
    // Clearing also drops the selection, so callers set it again. The entries are appended in the
    // order of m_names and left unsorted, which lets a selection index serve directly as an index
    // into m_names.
    m_combo->Clear();
    for (const std::string& n : m_names) m_combo->Append(wxString::FromUTF8(n));
}

bool CBankAlignmentProperties::TransferDataToWindow()
{
    dynamic_cast<wxCheckBox*>(FindWindow(IDC_LEFT))->SetValue(m_settings.leftOn);
    dynamic_cast<wxCheckBox*>(FindWindow(IDC_RIGHT))->SetValue(m_settings.rightOn);
    kit::ShowNumber(Edit(IDC_LEFT_GRADE), m_settings.leftGrade);
    kit::ShowNumber(Edit(IDC_RIGHT_GRADE), m_settings.rightGrade);
    kit::ShowNumber(Edit(IDC_SMOOTHING), m_settings.smoothingDistance);
    dynamic_cast<wxRadioButton*>(FindWindow(IDC_BY_DISTANCE))
        ->SetValue(m_settings.spacingMode == 0);
    dynamic_cast<wxRadioButton*>(FindWindow(IDC_BY_HEIGHT))->SetValue(m_settings.spacingMode != 0);
    // ChangeValue, unlike SetValue, sends no text event.
    Edit(IDC_LOWEST)->ChangeValue(wxString::FromUTF8(m_lowest));
    Edit(IDC_HIGHEST)->ChangeValue(wxString::FromUTF8(m_highest));
    kit::ShowNumber(Edit(IDC_POINT_DISTANCE), m_settings.pointDistance);
    Edit(IDC_PROGRESS)->ChangeValue(wxString::FromUTF8(m_progress));
    kit::ShowNumber(Edit(IDC_DRAIN_HEIGHT), m_settings.drainHeight);
    kit::ShowNumber(Edit(IDC_DRAIN_WIDTH), m_settings.drainWidth);
    kit::ShowNumber(Edit(IDC_GRADE_UP), m_settings.drainGradeUp);
    kit::ShowNumber(Edit(IDC_GRADE_DOWN), m_settings.drainGradeDown);
    FillGrid();
    return true;
}

void CBankAlignmentProperties::FillGrid()
{
    if (!m_grid) return;
    const int current = m_banks ? m_banks->GetCurrentIndex() : -1;
    // The grid is refilled only when the current bank changes. Other refreshes, such as a click on
    // a spacing button, thus leave values typed into the grid but not yet stored in place.
    if (current == m_gridBank) return;
    m_gridBank = current;
    // The spacing values of the current bank, one a row.
    m_grid->ClearGrid();
    if (const CBankAlignment* bank = m_banks ? m_banks->GetCurrent() : nullptr)
        for (std::size_t r = 0; r < bank->spacingValues.size() && r < kGridRows; ++r)
            m_grid->SetCellValue(static_cast<int>(r), 0, Printf("%.3f", bank->spacingValues[r]));
    m_grid->ForceRefresh();
}

bool CBankAlignmentProperties::TransferDataFromWindow()
{
    struct Box {
        int id;
        const char* field;
        kit::NumberRange range;
        double* member;
    };
    // Reads into a copy, so a bad box leaves m_settings as it was. Starting from m_settings also
    // carries along maxLength, which has no box here.
    BankSettings s = m_settings;
    // The member pointers lead into the local copy, not into m_settings.
    const Box boxes[] = {
        {IDC_LEFT_GRADE, "left grade", kit::kAnyNumber, &s.leftGrade},
        {IDC_RIGHT_GRADE, "right grade", kit::kAnyNumber, &s.rightGrade},
        {IDC_SMOOTHING, "smoothing distance", kit::NotNegative(), &s.smoothingDistance},
        {IDC_POINT_DISTANCE, "distance between points", kit::kAnyNumber, &s.pointDistance},
        {IDC_DRAIN_HEIGHT, "drain height", kit::kAnyNumber, &s.drainHeight},
        {IDC_DRAIN_WIDTH, "drain width", kit::NotNegative(), &s.drainWidth},
        {IDC_GRADE_UP, "grade up", kit::kAnyNumber, &s.drainGradeUp},
        {IDC_GRADE_DOWN, "grade down", kit::kAnyNumber, &s.drainGradeDown},
    };
    // Stops at the first box that is refused.
    for (const Box& b : boxes)
        if (!kit::ReadNumberOrNull(Edit(b.id), b.field, *b.member, b.range, kit::EmptyBox::NoValue))
            return false;
    s.leftOn = dynamic_cast<wxCheckBox*>(FindWindow(IDC_LEFT))->GetValue();
    s.rightOn = dynamic_cast<wxCheckBox*>(FindWindow(IDC_RIGHT))->GetValue();
    // Mode 0 is by distance and 1 by height, matching the test in TransferDataToWindow.
    s.spacingMode = dynamic_cast<wxRadioButton*>(FindWindow(IDC_BY_HEIGHT))->GetValue() ? 1 : 0;
    m_settings = s;
    return true;
}

void CBankAlignmentProperties::OnLeftClicked()
{
    Edit(IDC_LEFT_GRADE)->Enable(dynamic_cast<wxCheckBox*>(FindWindow(IDC_LEFT))->GetValue());
}

void CBankAlignmentProperties::OnRightClicked()
{
    Edit(IDC_RIGHT_GRADE)->Enable(dynamic_cast<wxCheckBox*>(FindWindow(IDC_RIGHT))->GetValue());
}

void CBankAlignmentProperties::OnByDistance()
{
    // If a box is refused, m_settings stays unchanged and the transfer at the end shows those
    // earlier values again.
    TransferDataFromWindow();
    const CBankAlignment* bank = m_banks ? m_banks->GetCurrent() : nullptr;
    if (!bank) return;
    m_lowest = "min: 0";
    // Rounded to a whole number: a length of 123.6 shows as "max: 124".
    m_highest = Printf("max: %.0f", bank->GetLength());
    TransferDataToWindow();
}

void CBankAlignmentProperties::OnByHeight()
{
    TransferDataFromWindow();
    const CBankAlignment* bank = m_banks ? m_banks->GetCurrent() : nullptr;
    FormTri* model = surface::GetWorkingModel(m_doc);
    // At least two nodes are needed to make a segment to sample, and a surface to take heights
    // from.
    if (!bank || bank->nodes.size() < 2 || !model) return;
    // Started the wrong way round, so the first accepted height replaces both limits.
    double low = 1e15, high = -1e15;
    for (std::size_t k = 1; k < bank->nodes.size(); ++k)
        for (int part = 0; part < 10; ++part) {
            const auto& a = bank->nodes[k - 1];
            const auto& b = bank->nodes[k];
            // Samples lie at tenths of each segment counted from its first node: for x from 100 to
            // 150 they fall at 100, 105, 110 and so on up to 145.
            const double h =
                model->HeightAt(a.x + (b.x - a.x) * part / 10.0, a.y + (b.y - a.y) * part / 10.0);
            // The ground the alignment crosses; places off the surface have none.
            if (!(std::fabs(h) <= 1e10)) continue;
            low = std::min(low, h);
            high = std::max(high, h);
        }
    // Fails when no sample hit the surface, since low is then still 1e15 and high -1e15; the range
    // texts stay as they were.
    if (low <= high) {
        m_lowest = Printf("min: %.3f", low);
        m_highest = Printf("max: %.3f", high);
    }
    TransferDataToWindow();
}

void CBankAlignmentProperties::LoadSettings()
{
    // The drain's fields keep what the dialog shows.
    const BankSettings from = m_banks->GetCurrentSettings();
    // Starting from m_settings is what preserves the drain height, width and two grades when
    // another bank is chosen; the remaining fields are overwritten one by one. A new field in
    // BankSettings that belongs to the bank must be added to this list.
    BankSettings s = m_settings;
    s.leftOn = from.leftOn;
    s.leftGrade = from.leftGrade;
    s.rightOn = from.rightOn;
    s.rightGrade = from.rightGrade;
    s.spacingMode = from.spacingMode;
    s.smoothingDistance = from.smoothingDistance;
    s.pointDistance = from.pointDistance;
    s.maxLength = from.maxLength;
    m_settings = s;
}

void CBankAlignmentProperties::OnNameChanged()
{
    const int selection = m_combo->GetSelection();
    if (!m_banks || selection == wxNOT_FOUND) return;
    // The current bank must change before the settings are loaded and shown, since LoadSettings
    // and FillGrid both work on the list's current bank.
    m_banks->SetCurrentByName(m_names[static_cast<std::size_t>(selection)]);
    m_current = m_banks->GetCurrentIndex();
    LoadSettings();
    TransferDataToWindow();
    OnLeftClicked();
    OnRightClicked();
}

void CBankAlignmentProperties::OnRename()
{
    const int selection = m_combo->GetSelection();
    if (!m_banks || selection == wxNOT_FOUND) return;
    const std::string old = m_names[static_cast<std::size_t>(selection)];
    // SetCurrentName below acts on the current bank, so the chosen one is made current first.
    m_banks->SetCurrentByName(old);
    CAskQuestion ask(this);
    ask.m_strQuestion = core::Format(kRenameQuestion, old);
    ask.m_strQuestion2.clear();
    ask.m_strAnswer.clear();
    ask.TransferDataToWindow();
    if (hydrologyui::RunDialog(ask) != wxID_OK) return;
    ask.TransferDataFromWindow();
    const std::string answer = core::Trimmed(ask.m_strAnswer);
    // A blank answer, or one of spaces only, keeps the old name.
    if (answer.empty()) return;
    m_banks->SetCurrentName(answer);
    m_doc.SetModifiedFlag(true);
    // The names are fetched afresh so that m_names and the choice stay in step, row for row.
    m_names.clear();
    m_banks->GetNames(m_names, true);
    FillNames();
    // The renamed bank stays chosen.
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == answer) m_combo->SetSelection(static_cast<int>(i));
}

void CBankAlignmentProperties::StoreSpacing()
{
    CBankAlignment* bank = m_banks ? m_banks->GetCurrent() : nullptr;
    if (!bank || !m_grid) return;
    // The rows that hold a value, in order, are the bank's spacing values.
    std::vector<double> values;
    for (int r = 0; r < m_grid->GetNumberRows(); ++r) {
        const std::string text = core::Trimmed(m_grid->GetCellValue(r, 0).utf8_string());
        // Blank rows close up: 5, blank, 12 is stored as two values, 5 and 12.
        if (text.empty()) continue;
        values.push_back(std::atof(text.c_str()));
    }
    // Replaces the bank's whole list, so an emptied grid leaves the bank with no spacing values.
    bank->spacingValues = std::move(values);
}

void CBankAlignmentProperties::StoreSettings()
{
    // Stores what m_settings holds and does not read the boxes; callers run TransferDataFromWindow
    // first.
    if (!m_banks || !m_banks->IsCurrentValid()) return;
    m_banks->SetCurrentSettings(m_settings);
    StoreSpacing();
    m_doc.SetModifiedFlag(true);
}

void CBankAlignmentProperties::OnCancelClicked()
{
    // Cancel still keeps the entries: it gives up the calculation, not the settings. When a box is
    // refused nothing is stored, but the dialog closes all the same.
    if (TransferDataFromWindow()) StoreSettings();
    // EndModal is valid only for a dialog shown by ShowModal, hence the test.
    if (IsModal()) EndModal(wxID_CANCEL);
}

bool CBankAlignmentProperties::OnCalculate()
{
    if (!TransferDataFromWindow()) return false;
    // Stored before the run, so the settings stay in the job even when the calculation is
    // cancelled, and the copy taken below includes the spacing values just typed.
    StoreSettings();
    const CBankAlignment* bank = m_banks ? m_banks->GetCurrent() : nullptr;
    if (!bank) return false;
    BankWork work;
    work.doc = &m_doc;
    work.bank = *bank;
    // The worker holds a plain pointer to work, a local of this function, so DoModal must not
    // return before the worker is done with it.
    CUPDialog progress(this, TraceOnWorker, &work, "Calculating Banks", true);
    const int result = progress.DoModal();
    // Either sign of a cancel leaves the drains untouched and this dialog open for another try.
    if (result == CUPDialog::kCancelled || work.run.cancelled) return false;
    // The worker has ended: the banks become drains here.
    drains::CDrainView view(&m_doc);
    // The count is a member because the command reads it after the dialog closes, to decide
    // whether the document changed.
    m_drainsMade = hydrology::StoreBanks(m_doc, view, work.run);
    m_messages = work.run.messages;
    if (m_drainsMade > 0) m_doc.SetModifiedFlag(true);
    TellAll(m_messages);
    // Closes with OK even when no drain came out; the messages have told the user why or what
    // happened.
    if (IsModal()) EndModal(wxID_OK);
    return true;
}

// ---- Contour Bank ----------------------------------------------------------------------------

CContourBank::CContourBank(CBrantlowDoc& doc, wxWindow* parent)
    : wxDialog(parent, IDD, kCaption), m_doc(doc)
{
    // Only the controls are made here. The caller fills the members and then calls
    // TransferDataToWindow.
    Build();
}

wxTextCtrl* CContourBank::Edit(int id) const
{
    return dynamic_cast<wxTextCtrl*>(FindWindow(id));
}

void CContourBank::Build()
{
    auto at = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto size = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };
    SetClientSize(size(250, 190));
    // Makes a label and its box in one go; the label sits 2 units lower to line up with the text
    // in the box.
    auto row = [&](const char* text, int id, int y) {
        new wxStaticText(this, wxID_ANY, text, at(10, y + 2), size(120, 8));
        new wxTextCtrl(this, id, wxEmptyString, at(135, y), size(60, 14));
    };
    row("Contour Grade", IDC_GRADE, 10);
    row("Minimum distance between points", IDC_MIN_DISTANCE, 28);
    row("Drain Name", IDC_DRAIN_NAME, 46);
    row("Total Distance", IDC_TOTAL, 64);
    new wxStaticText(this, wxID_ANY, "Start Coordinates", at(10, 84), size(80, 8));
    new wxButton(this, IDC_PICK_START, "Pick", at(200, 96), size(40, 14));
    row("E:", IDC_EAST, 96);
    row("N:", IDC_NORTH, 114);
    row("Initial Direction:", IDC_DIRECTION, 132);
    new wxButton(this, IDC_PICK_DIRECTION, "Pick", at(200, 132), size(40, 14));
    row("Smoothing Distance", IDC_SMOOTHING, 150);
    auto* ok = new wxButton(this, wxID_OK, "OK", at(130, 170), size(50, 14));
    new wxButton(this, wxID_CANCEL, "Cancel", at(188, 170), size(50, 14));
    ok->SetDefault();
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnPickStart(); }, IDC_PICK_START);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnPickDirection(); }, IDC_PICK_DIRECTION);
    // Here too the default handler is replaced, so opening the dialog does not itself fill the
    // boxes.
    Bind(wxEVT_INIT_DIALOG, [](wxInitDialogEvent&) { kit::ShowKeyboard(); });
}

bool CContourBank::TransferDataToWindow()
{
    kit::ShowPlainNumber(Edit(IDC_GRADE), m_grade);
    kit::ShowPlainNumber(Edit(IDC_MIN_DISTANCE), m_minDistance);
    Edit(IDC_DRAIN_NAME)->ChangeValue(wxString::FromUTF8(m_name));
    kit::ShowPlainNumber(Edit(IDC_TOTAL), m_total);
    kit::ShowNumber(Edit(IDC_EAST), m_east);
    kit::ShowNumber(Edit(IDC_NORTH), m_north);
    kit::ShowPlainNumber(Edit(IDC_DIRECTION), m_direction);
    kit::ShowPlainNumber(Edit(IDC_SMOOTHING), m_smoothing);
    return true;
}

bool CContourBank::TransferDataFromWindow()
{
    // Locals take the numbers first, so a refusal part way down leaves the members unchanged as a
    // group.
    double grade = m_grade, minDistance = m_minDistance, total = m_total, east = m_east,
           north = m_north, direction = m_direction, smoothing = m_smoothing;
    // The chain stops at the first refused box, so later boxes are not read.
    if (!kit::ReadNumber(Edit(IDC_GRADE), "contour grade", grade) ||
        !kit::ReadNumber(Edit(IDC_MIN_DISTANCE), "minimum distance between points", minDistance) ||
        !kit::ReadNumber(Edit(IDC_TOTAL), "total distance", total) ||
        !kit::ReadNumberOrNull(Edit(IDC_EAST), "start east", east) ||
        !kit::ReadNumberOrNull(Edit(IDC_NORTH), "start north", north) ||
        !kit::ReadNumber(Edit(IDC_DIRECTION), "initial direction", direction) ||
        !kit::ReadNumber(Edit(IDC_SMOOTHING), "smoothing distance", smoothing, kit::NotNegative()))
        return false;
    m_grade = grade;
    m_minDistance = minDistance;
    m_total = total;
    m_east = east;
    m_north = north;
    m_direction = direction;
    m_smoothing = smoothing;
    // The name is taken only once the numbers have passed. It may be empty here; OnOK puts in the
    // default.
    m_name = core::Trimmed(Edit(IDC_DRAIN_NAME)->GetValue().utf8_string());
    return true;
}

bool CContourBank::OnOK()
{
    if (!TransferDataFromWindow()) return false;
    platform::Prompt& prompt = platform::CurrentPrompt();
    // Compared with a tolerance: 0.0004 counts as zero and is refused.
    if (std::fabs(m_minDistance) < 0.001) {
        prompt.Message(hydrology::kContourBankNoDistance);
        return false;
    }
    // The command's settings begin with a total of 0, so the first use is refused here until a
    // length is entered.
    if (std::fabs(m_total) < 0.001) {
        prompt.Message(hydrology::kContourBankNoLength);
        return false;
    }
    if (m_name.empty()) m_name = "ContourBank";
    drains::CDrains* drains = drains::GetDrains(m_doc);
    if (!drains) return false;
    std::vector<std::string> names;
    drains->GetNames(names);
    // Names are compared without regard to ASCII case, so "contourbank" meets an existing
    // "ContourBank". Anything but Yes returns to the open dialog with nothing traced.
    for (const std::string& n : names)
        if (core::LowerAscii(n) == core::LowerAscii(m_name) &&
            prompt.Question(hydrology::kContourBankOverwrite, platform::QuestionButtons::YesNo,
                            platform::Answer::No) != platform::Answer::Yes)
            return false;
    hydrology::ContourBankRequest request;
    request.name = m_name;
    request.grade = m_grade;
    request.startX = m_east;
    request.startY = m_north;
    request.direction = m_direction;
    // The minimum distance between points becomes the step of the trace, and the total distance
    // its greatest length.
    request.step = m_minDistance;
    request.maxLength = m_total;
    request.smoothing = m_smoothing;
    hydrology::ContourBankPath path = hydrology::TraceContourBank(m_doc, request);
    drains::CDrainView view(&m_doc);
    // The caller treats a negative value as no drain made, so it must be set before the dialog
    // closes.
    m_made = hydrology::StoreContourBank(m_doc, view, request, path);
    if (m_made >= 0) m_doc.SetModifiedFlag(true);
    // Shown whether or not a drain was stored.
    if (!path.message.empty()) prompt.Message(path.message);
    if (IsModal()) EndModal(wxID_OK);
    return true;
}

void CContourBank::OnPickStart()
{
    // The entries are read first so the caller can keep them while the dialog is away; a refused
    // box keeps the dialog open and starts no pick.
    if (!TransferDataFromWindow()) return;
    m_pick = Pick::Start;
    // The cancel code only ends the dialog. The caller looks at m_pick first, arms the plan's tool
    // and opens a new dialog after the click.
    if (IsModal()) EndModal(wxID_CANCEL);
}

void CContourBank::OnPickDirection()
{
    if (!TransferDataFromWindow()) return;
    // Must be set before EndModal, since it is all that tells this close from a real cancel.
    m_pick = Pick::Direction;
    if (IsModal()) EndModal(wxID_CANCEL);
}
