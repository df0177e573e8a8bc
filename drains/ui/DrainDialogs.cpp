/*
 * Builds the drain properties and volume dialogs and carries their values between the drains and
 * the controls. RunDrainProperties copies the drains' settings into the dialog's public members,
 * TransferDataToWindow shows them, and after OK the members are read back and written to the
 * drains. Delete and Rename do not wait for OK: they change the drains at once and mark the
 * document. The name list follows the drains' order, so one index serves the list box, m_names and
 * the drains, and the three must change together.
 */
#include "drains/ui/DrainDialogs.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/BrantlowDoc.h"
#include "drains/DrainJobPart.h"
#include "drains/Drains.h"
#include "drains/ui/DrainCommands.h"
#include "kit/ui/Companions.h"
#include "kit/ui/NumberBoxes.h"
#include "kit/ui/SharedDialogs.h"

namespace drainsui {

namespace {

// Must keep its %s: RenameSelected looks for it and replaces those two characters, and
// std::string::replace throws when the position is not found.
constexpr const char* kRenameQuestion = "Enter new drain name [%s]?";

}  // namespace

// Lays out the controls and binds the buttons; the values come later, through
// TransferDataToWindow. The controls are children of the dialog, which destroys them, so the
// member pointers do not own them. Creation order is also the tab order.
CDrainageProperties::CDrainageProperties(CBrantlowDoc& doc, wxWindow* parent)
    : wxDialog(parent, 182, "Drainage Properties", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      m_doc(doc)
{
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    // The grid has two columns, so a label must be followed by exactly one control, or the later
    // rows shift.
    auto label = [&](const char* text) {
        grid->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
    };
    auto box = [&](int id) {
        auto* b = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(120, -1));
        grid->Add(b);
        return b;
    };
    label("Drain Name");
    // Made without a sorting style, so a position in the list is also the drain's index. Sorted
    // names would make Delete and Rename act on the wrong drain.
    m_pName = new wxChoice(this, IDC_DRAIN_NAME, wxDefaultPosition, wxSize(160, -1));
    grid->Add(m_pName);
    label("Start Station / Chainage");
    m_pStart = box(IDC_START_STATION);
    label("Maximum Contour Interval");
    m_pMax = box(IDC_MAX_CONTOUR);
    label("Minimum Contour Interval");
    m_pMin = box(IDC_MIN_CONTOUR);
    label("Corridor Width");
    m_pCorridor = box(IDC_CORRIDOR);
    label("Cut Fill ratio %");
    m_pRatio = box(IDC_CUT_FILL);
    auto* checks = new wxBoxSizer(wxVERTICAL);
    auto check = [&](int id, const char* text) {
        auto* c = new wxCheckBox(this, id, text);
        checks->Add(c, 0, wxBOTTOM, 4);
        return c;
    };
    m_pDisplay = check(IDC_DISPLAY, "Display Drain");
    m_pClear = check(IDC_CLEAR_BACKGROUND, "Clear Background");
    m_pTriangles = check(IDC_SHOW_TRIANGLES, "Show Triangles");
    m_pContours = check(IDC_SHOW_CONTOURS, "Show Contours");
    m_pAllWay = check(IDC_ALL_WAY, "Include in AllWay Grading (drain needs to be merged)");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IDC_DELETE, "Delete"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, IDC_RENAME, "Rename"));
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 10);
    top->Add(checks, 0, wxLEFT | wxRIGHT, 10);
    top->Add(buttons, 0, wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    m_pName->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_selected = m_pName->GetSelection(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteSelected(); }, IDC_DELETE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { RenameSelected(); }, IDC_RENAME);
    // Skip lets wxWidgets' own handler run too, the one that calls TransferDataToWindow when the
    // dialog is shown.
    Bind(wxEVT_INIT_DIALOG, [](wxInitDialogEvent& e) {
        e.Skip();
        kit::ShowKeyboard();
    });
}

// The keyboard shown when the dialog opened is hidden here, so it goes away whichever button
// closed the dialog.
CDrainageProperties::~CDrainageProperties()
{
    kit::HideKeyboard();
}

// Rebuilds the list from m_names and keeps select as the chosen index. With -1 or an index past
// the end nothing is highlighted. Setting the selection from code raises no wxEVT_CHOICE, so
// m_selected is set here directly.
void CDrainageProperties::FillNames(int select)
{
    m_pName->Clear();
    for (const std::string& n : m_names) m_pName->Append(wxString::FromUTF8(n));
    m_selected = select;
    if (select >= 0 && select < static_cast<int>(m_names.size())) m_pName->SetSelection(select);
}

bool CDrainageProperties::TransferDataToWindow()
{
    // A corridor below 1 is no corridor: the default.
    if (m_corridor < 1) m_corridor = 40.0;
    // Without a current drain the dialog opens on the first one. OK then makes that drain current,
    // because RunDrainProperties writes the index back.
    if (m_selected == -1 && !m_names.empty()) m_selected = 0;
    FillNames(m_selected);
    m_pDisplay->SetValue(m_display != 0);
    m_pClear->SetValue(m_clearBackground != 0);
    m_pTriangles->SetValue(m_showTriangles != 0);
    m_pContours->SetValue(m_showContours != 0);
    m_pAllWay->SetValue(m_allWay != 0);
    kit::ShowNumber(m_pStart, m_startStation);
    kit::ShowNumber(m_pMax, m_maxContour);
    kit::ShowNumber(m_pMin, m_minContour);
    kit::ShowNumber(m_pCorridor, m_corridor);
    kit::ShowNumber(m_pRatio, m_cutFillRatio);
    return true;
}

// The numbers are read into locals and copied to the members only when all five are accepted, so a
// bad entry changes nothing. The || chain stops at the first failure, so one box is reported at a
// time. Returning false keeps a dialog shown by ShowModal open after OK.
bool CDrainageProperties::TransferDataFromWindow()
{
    double start = m_startStation, max = m_maxContour, min = m_minContour, corridor = m_corridor,
           ratio = m_cutFillRatio;
    if (!kit::ReadNumber(m_pStart, "start station", start) ||
        !kit::ReadNumber(m_pMax, "maximum contour interval", max, kit::NotNegative()) ||
        !kit::ReadNumber(m_pMin, "minimum contour interval", min, kit::NotNegative()) ||
        !kit::ReadNumber(m_pCorridor, "corridor width", corridor, kit::Positive()) ||
        !kit::ReadNumberOrNull(m_pRatio, "cut/fill ratio", ratio))
        return false;
    m_startStation = start;
    m_maxContour = max;
    m_minContour = min;
    m_corridor = corridor;
    m_cutFillRatio = ratio;
    m_display = m_pDisplay->GetValue();
    m_clearBackground = m_pClear->GetValue();
    m_showTriangles = m_pTriangles->GetValue();
    m_showContours = m_pContours->GetValue();
    m_allWay = m_pAllWay->GetValue();
    // GetSelection gives -1 when nothing is chosen, for example after the last drain was deleted,
    // and that becomes the current index on OK.
    m_selected = m_pName->GetSelection();
    return true;
}

// Deletes the chosen drain from the job straight away; a later Cancel does not bring it back. It
// needs the job's storage as well as its drains, and does nothing when either is missing or no
// name is chosen.
void CDrainageProperties::DeleteSelected()
{
    m_selected = m_pName->GetSelection();
    drains::CDrains* drains = drains::GetDrains(m_doc);
    platform::Storage* job = m_doc.GetJobStorage();
    if (!drains || !job || m_selected < 0) return;
    if (drains->DeleteDrain(*job, m_selected, true)) {
        // The name is removed at the same index as the drain to keep the two lists in step.
        // Deleting index 1 of A, B, C leaves A, C, and the refill below then selects A; an empty
        // list selects -1.
        if (m_selected < static_cast<int>(m_names.size()))
            m_names.erase(m_names.begin() + m_selected);
        m_doc.SetModifiedFlag(true);
    }
    FillNames(m_names.empty() ? -1 : 0);
}

void CDrainageProperties::RenameSelected()
{
    m_selected = m_pName->GetSelection();
    drains::CDrains* drains = drains::GetDrains(m_doc);
    if (!drains || m_selected < 0 || m_selected >= static_cast<int>(m_names.size())) return;
    CAskQuestion ask(this);
    const std::string& old = m_names[static_cast<std::size_t>(m_selected)];
    const std::size_t at = std::string(kRenameQuestion).find("%s");
    // The old name is inserted as plain text and not through a format call, so a percent sign in
    // it does no harm. For "North" the question reads "Enter new drain name [North]?".
    ask.m_strQuestion = std::string(kRenameQuestion).replace(at, 2, old);
    ask.m_strQuestion2.clear();
    ask.m_strAnswer.clear();
    ask.TransferDataToWindow();
    if (RunDialog(ask) != wxID_OK) return;
    ask.TransferDataFromWindow();
    if (ask.m_strAnswer.empty()) return;
    // The list takes the new name only if the drains accepted it, so it goes on showing what the
    // job holds. The document is marked here, whatever button later closes the dialog.
    if (drains->RenameDrain(m_selected, ask.m_strAnswer)) {
        m_names[static_cast<std::size_t>(m_selected)] = ask.m_strAnswer;
        m_doc.SetModifiedFlag(true);
        FillNames(m_selected);
    }
}

CDrainageVolume::CDrainageVolume(wxWindow* parent)
    : wxDialog(parent, 377, "Drainage Volume", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pCsv = new wxCheckBox(this, IDC_CSV, "Create CSV file (excel)");
    m_pPdf = new wxCheckBox(this, IDC_PDF, "Create Mass / Haul diagram PDF");
    m_pSummary = new wxCheckBox(this, IDC_SUMMARY, "On Screen Summary");
    // The three boxes are independent of one another, so OnVolumes may be asked for several
    // outputs, or none.
    for (wxCheckBox* c : {m_pCsv, m_pPdf, m_pSummary}) top->Add(c, 0, wxALL, 6);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
}

bool CDrainageVolume::TransferDataToWindow()
{
    m_pCsv->SetValue(m_csv != 0);
    m_pPdf->SetValue(m_pdf != 0);
    m_pSummary->SetValue(m_summary != 0);
    return true;
}

bool CDrainageVolume::TransferDataFromWindow()
{
    m_csv = m_pCsv->GetValue();
    m_pdf = m_pPdf->GetValue();
    m_summary = m_pSummary->GetValue();
    return true;
}

// Cancel returns false before any setting is written to the drains, though a Delete or Rename
// already made stays. The caller does the recalculation and the redrawing.
bool RunDrainProperties(CBrantlowDoc& doc, wxWindow* parent)
{
    drains::CDrains* drains = drains::GetDrains(doc);
    if (!drains) return false;
    CDrainageProperties dialog(doc, parent);
    drains->GetNames(dialog.m_names);
    dialog.m_selected = drains->m_Current;
    dialog.m_display = drains->IsDisplayed();
    dialog.m_corridor = drains->GetCorridorWidth();
    dialog.m_showTriangles = drains->GetShowTriangles();
    dialog.m_showContours = drains->GetShowContours();
    dialog.m_clearBackground = drains->GetClearBackground();
    dialog.m_minContour = drains->GetMinContourInterval();
    dialog.m_maxContour = drains->GetMaxContourInterval();
    dialog.m_startStation = drains->GetStartChainage();
    dialog.m_allWay = drains->GetIncludeInAllWay();
    dialog.m_cutFillRatio = drains->GetCutFillRatio();
    // Called here as well as by wxWidgets on showing, so that the controls are filled even when a
    // test runner does not call ShowModal; otherwise the read after OK would find empty boxes.
    dialog.TransferDataToWindow();
    if (RunDialog(dialog) != wxID_OK) return false;
    dialog.TransferDataFromWindow();
    drains->m_Current = dialog.m_selected;
    // The display setting goes to all drains, not just to the one chosen by name.
    drains->SetDisplayedAll(dialog.m_display != 0);
    drains->SetCorridorWidth(dialog.m_corridor);
    drains->SetShowTriangles(dialog.m_showTriangles != 0);
    drains->SetShowContours(dialog.m_showContours != 0);
    drains->SetClearBackground(dialog.m_clearBackground != 0);
    drains->SetMinContourInterval(dialog.m_minContour);
    drains->SetMaxContourInterval(dialog.m_maxContour);
    drains->SetStartChainage(dialog.m_startStation);
    drains->SetIncludeInAllWay(dialog.m_allWay != 0);
    drains->SetCutFillRatio(dialog.m_cutFillRatio);
    return true;
}

}  // namespace drainsui
